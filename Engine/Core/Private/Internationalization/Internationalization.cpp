/*
 * Creates the one shared instance on first use, with "en" as its current culture.
 */
#include "Internationalization/Internationalization.h"

FInternationalization& FInternationalization::Get()
{
	static FInternationalization Instance;
	return Instance;
}

FInternationalization::FInternationalization()
	: CurrentCulture(MakeShared<const FCulture>(TEXT("en")))
{
}
