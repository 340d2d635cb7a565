/*
 * Creates one SZellvaneBrowser with bNextLayout set and keeps it in Browser.
 */
#include "SZellvaneBrowserNext.h"

#include "SZellvaneBrowser.h"

SZellvaneBrowserNext::~SZellvaneBrowserNext() = default;

void SZellvaneBrowserNext::Construct(const FArguments& InArgs)
{
	(void)InArgs;
	ChildSlot[SAssignNew(Browser, SZellvaneBrowser).bNextLayout(true)];
}
