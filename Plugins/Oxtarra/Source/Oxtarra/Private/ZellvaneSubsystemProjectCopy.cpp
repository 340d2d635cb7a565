#include "ZellvaneSubsystem.h"

#include "ZellvaneLog.h"

#include "AssetRegistry/AssetData.h"

// The copy of an entry into the open project belongs to the import pipeline, which is not part of this
// build yet; until it is, the call fails and says so, and callers that do not look at the result go on.
bool FZellvaneManager::CopyEntryIntoProjectFolder(const FZellvaneEntry& Entry, TArray<FAssetData>& OutAssets, bool bShowProgressDialog)
{
	(void)bShowProgressDialog;
	OutAssets.Reset();
	UE_LOG(LogOxtarra, Warning, TEXT("copy into the project is not available in this build: \"%s\" was not copied"), *Entry.DisplayName);
	return false;
}
