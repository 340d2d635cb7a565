/*
 * Brackets a piece of work in a scratch library. Enter remembers the active library and switches
 * to the scratch one; Leave, called on the same object, undoes that and does nothing without a
 * preceding Enter.
 */
#include "ZellvaneSelfTestRunLibrary.h"

#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "ZellvaneLog.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"

FString FZellvaneSelfTestRunLibrary::GetFolder()
{
	return FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("ZellvaneSelfTestRun")));
}

bool FZellvaneSelfTestRunLibrary::Enter()
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	PreviousActive = Manager.GetActiveLibraryName();
	Name = Manager.AddLibrary(TEXT("__SelfTestRun"), GetFolder());
	bEntered = true;
	return Manager.SetActiveLibrary(Name);
}

void FZellvaneSelfTestRunLibrary::Leave(bool bDeleteFolderWhenEmpty)
{
	if (!bEntered)
	{
		return;
	}
	bEntered = false;
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	// Read after the refresh and before the switch back, while the manager still works on the
	// scratch library.
	const bool bEmpty = Manager.GetEntries().IsEmpty();
	if (!PreviousActive.IsEmpty() && !PreviousActive.Equals(Name, ESearchCase::IgnoreCase) && !Manager.SetActiveLibrary(PreviousActive))
	{
		UE_LOG(LogOxtarra, Warning, TEXT("[SELFTEST] could not switch back to the library \"%s\""), *PreviousActive);
	}
	Manager.RemoveLibrary(Name);
	if (bDeleteFolderWhenEmpty && bEmpty && IFileManager::Get().DirectoryExists(*GetFolder()))
	{
		// Removes the whole tree, including files that belong to no entry.
		IFileManager::Get().DeleteDirectory(*GetFolder(), false, true);
	}
}
