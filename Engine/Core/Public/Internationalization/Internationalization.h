#pragma once

#include "Internationalization/Culture.h"

// The process's language settings. Texts are never translated here, so the current culture is fixed.
class FInternationalization
{
public:
	static FInternationalization& Get();

	FCultureRef GetCurrentCulture() const { return CurrentCulture; }

private:
	FInternationalization();

	FCultureRef CurrentCulture;
};
