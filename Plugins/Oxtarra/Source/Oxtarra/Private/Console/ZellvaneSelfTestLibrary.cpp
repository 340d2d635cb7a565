/*
 * Switches the manager to a temporary library, saves the test asset there, and checks that two
 * writes are refused: one over an entry file changed on disk, and one into a library whose folder
 * cannot exist. FLibraryPhase carries the report, the folders and the user's starting library
 * through the steps. The starting values are taken before anything is registered, since the last
 * step switches back and compares with them. All of it runs inside the handler call, without a
 * callback.
 */
#include "ZellvaneSelfTest.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "ZellvaneLog.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneWorkMarker.h"

namespace ZellvaneSelfTest
{
	namespace
	{
		// State of one run. TempFolder and BadBase are absolute, so they compare directly with
		// expanded roots; TempName is the name AddLibrary returned, and later calls use it instead
		// of the requested one.
		struct FLibraryPhase
		{
			FZellvaneSelfTestReport Report;
			FString StartName;
			FString StartRoot;
			int32 StartCount = 0;
			FString TempFolder;
			FString TempName;
			FString BadBase;
		};

		FString FullPath(const FString& Path)
		{
			return FPaths::ConvertRelativePathToFull(Path);
		}

		// Gives the first library when the active name matches none, and an empty name when none
		// is registered.
		FString FindStartingLibrary(const FZellvaneSettings& Settings)
		{
			if (const FZellvaneSettings::FZellvaneLocation* Active = Settings.FindLibrary(Settings.ActiveLibrary))
			{
				return Active->Name;
			}
			return Settings.Libraries.IsEmpty() ? FString() : Settings.Libraries[0].Name;
		}

		void CheckConcurrencyGuard(FZellvaneManager& Manager, FZellvaneEntry& Entry, FLibraryPhase& Phase)
		{
			const FString Json = FPaths::Combine(Entry.EntryFolder, TEXT("entry.json"));
			Phase.Report.Check(FPaths::FileExists(Json), TEXT("entry.json written into the temp library"));
			Phase.Report.Check(!FPaths::FileExists(ZellvaneWorkMarker::TemporaryPathFor(Json)), TEXT("atomic write left no entry.json.tmp behind"));
			Phase.Report.Check(Entry.EntryFolder.StartsWith(FullPath(Phase.TempFolder), ESearchCase::IgnoreCase),
				TEXT("entry folder is inside the temp library (not the user library)"));
			// Longer than the one-second tolerance of the change check, so the file time differs as well as its size.
			FPlatformProcess::Sleep(1.5f);
			FString Text;
			if (!FFileHelper::LoadFileToString(Text, *Json))
			{
				Phase.Report.Check(false, TEXT("could not read entry.json for the concurrency test"));
				return;
			}
			// The extra space keeps the JSON valid and changes its length. Entry still holds the
			// state from before this change, so it must not be reloaded ahead of the next line,
			// where the check passes only if the save returns false.
			FFileHelper::SaveStringToFile(Text + TEXT(" "), *Json, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM);
			Phase.Report.Check(!Manager.SaveEntryMetadata(Entry), TEXT("write refused because entry.json on disk changed (optimistic concurrency guard)"));
		}

		void CheckUnwritableLibrary(FZellvaneManager& Manager, const FAssetData& Asset, FLibraryPhase& Phase)
		{
			// A regular file cannot contain a folder, so a library below not_a_directory.txt
			// cannot be created, whatever rights the user has. Writing the file also creates
			// BadBase, which RestoreAndCleanUp removes.
			const FString Blocker = FPaths::Combine(Phase.BadBase, TEXT("not_a_directory.txt"));
			FFileHelper::SaveStringToFile(TEXT("x"), *Blocker, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM);
			const FString BadName = Manager.AddLibrary(TEXT("__SelfTestBad"), FPaths::Combine(Blocker, TEXT("sub")));
			Manager.SetActiveLibrary(BadName);
			Phase.Report.Check(!Manager.IsLibraryWritable(), FString::Printf(TEXT("unwritable library detected correctly (%s)"), *Manager.GetLibraryReadOnlyReason()));
			TArray<FZellvaneEntryPtr> Created;
			Phase.Report.Check(Manager.SaveAssetsToLibrary({Asset}, MakeSaveOptions(false), Created) == 0, TEXT("saving into a read-only library is refused"));
			Phase.Report.Check(!Manager.GetLastWarnings().IsEmpty(), TEXT("the refusal explains itself in the warnings/log"));
			// The temp library becomes active again before the bad one is removed, so the manager
			// is not left on a library that is no longer registered.
			Manager.SetActiveLibrary(Phase.TempName);
			Manager.RemoveLibrary(BadName);
		}

		void SaveIntoTempLibrary(FZellvaneManager& Manager, const FAssetData& Asset, FLibraryPhase& Phase)
		{
			TArray<FZellvaneEntryPtr> Created;
			const int32 Count = Manager.SaveAssetsToLibrary({Asset}, MakeSaveOptions(false), Created);
			Phase.Report.Check(Count == 1, FString::Printf(TEXT("saved into the temp library, created %d entry(ies)"), Count));
			// If the manager returned no entry, the library is searched, so a wrong count and a
			// missing entry are reported separately.
			FZellvaneEntryPtr Entry = Created.IsEmpty() ? FindTestEntry(Manager) : Created[0];
			Phase.Report.Check(Entry.IsValid(), TEXT("the entry exists in the temp library"));
			if (Entry.IsValid())
			{
				CheckConcurrencyGuard(Manager, *Entry, Phase);
			}
		}

		void RestoreAndCleanUp(FZellvaneManager& Manager, FLibraryPhase& Phase)
		{
			// Switching back comes first: the temp library must not be active while its
			// registration and folder are removed.
			Phase.Report.Check(Manager.SetActiveLibrary(Phase.StartName), FString::Printf(TEXT("switched back to the original library \"%s\""), *Phase.StartName));
			Phase.Report.Check(FZellvaneSettings::Get().GetLibraryRoot().Equals(FullPath(Phase.StartRoot), ESearchCase::IgnoreCase), TEXT("original library root restored"));
			Manager.RemoveLibrary(Phase.TempName);
			const int32 Left = FZellvaneSettings::Get().Libraries.Num();
			// The count must be back at the start value. With two libraries at the start, one of
			// them a leftover of the temp folder, StartCount is 1 and one must be left.
			Phase.Report.Check(Left == Phase.StartCount, FString::Printf(TEXT("temp library removed, %d library(ies) left"), Left));
			DeleteFolderTree(Phase.TempFolder);
			DeleteFolderTree(Phase.BadBase);
			DeleteTestAssetFromProject(GetTestPackageName());
			DeleteTestFolder();
			Phase.Report.Check(!IFileManager::Get().DirectoryExists(*Phase.TempFolder), TEXT("temp library folder cleaned up"));
		}

		void RegisterTempLibrary(FZellvaneManager& Manager, FLibraryPhase& Phase)
		{
			// Entries of an interrupted run would break the check that the new library starts
			// empty.
			DeleteFolderTree(Phase.TempFolder);
			Phase.TempName = Manager.AddLibrary(TEXT("__SelfTestLib"), Phase.TempFolder);
			const FZellvaneSettings& Settings = FZellvaneSettings::Get();
			Phase.Report.Check(Settings.Libraries.Num() >= 2, FString::Printf(TEXT("library registered as \"%s\", total %d"), *Phase.TempName, Settings.Libraries.Num()));
			Phase.Report.Check(Manager.SetActiveLibrary(Phase.TempName), FString::Printf(TEXT("switched to \"%s\""), *Phase.TempName));
			// Settings is a reference to the shared settings, so this reads the root after the
			// switch.
			const FString Root = Settings.GetLibraryRoot();
			Phase.Report.Check(Root.Equals(FullPath(Phase.TempFolder), ESearchCase::IgnoreCase), FString::Printf(TEXT("active library root is now %s"), *Root));
			Phase.Report.Check(Manager.GetEntries().IsEmpty(), TEXT("the new library starts empty"));
			Phase.Report.Check(Manager.IsLibraryWritable(), TEXT("the temp library is writable"));
		}
	}

	void HandleLibrary()
	{
		if (DeferWhileAsyncPhaseRuns(&HandleLibrary))
		{
			return;
		}
		UE_LOG(LogOxtarra, Display, TEXT("[SELFTEST] ==== PHASE 5/5: multiple libraries + concurrency guards ===="));
		FLibraryPhase Phase;
		FZellvaneManager& Manager = FZellvaneManager::Get();
		const FZellvaneSettings& Settings = FZellvaneSettings::Get();
		// Name and root are read while the user's library is still active; RegisterTempLibrary
		// changes what they return.
		Phase.StartName = FindStartingLibrary(Settings);
		Phase.StartRoot = Settings.GetLibraryRoot();
		Phase.TempFolder = FullPath(FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("ZellvaneSelfTestLib")));
		Phase.BadBase = FullPath(FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("ZellvaneSelfTestBad")));
		LogInfo(FString::Printf(TEXT("current library: \"%s\" -> %s"), *Phase.StartName, *Phase.StartRoot));
		// A leftover registration of the temp folder is reused below and must not count as the user's.
		Phase.StartCount = Settings.Libraries.Num() - (Settings.Libraries.ContainsByPredicate([&Phase](const FZellvaneSettings::FZellvaneLocation& Location)
			{ return FullPath(Location.Path).Equals(Phase.TempFolder, ESearchCase::IgnoreCase); }) ? 1 : 0);
		RegisterTempLibrary(Manager, Phase);
		const FAssetData Asset = CreateTestAsset(Phase.Report);
		if (!Asset.IsValid())
		{
			Phase.Report.Check(false, TEXT("abort: could not create the test asset"));
			Manager.SetActiveLibrary(Phase.StartName);
			Manager.RemoveLibrary(Phase.TempName);
			Phase.Report.LogSummary(TEXT("library"));
			return;
		}
		SaveIntoTempLibrary(Manager, Asset, Phase);
		// Uses the same asset again and returns with the temp library active, from which
		// RestoreAndCleanUp switches back.
		CheckUnwritableLibrary(Manager, Asset, Phase);
		RestoreAndCleanUp(Manager, Phase);
		Phase.Report.LogSummary(TEXT("library"));
	}
}
