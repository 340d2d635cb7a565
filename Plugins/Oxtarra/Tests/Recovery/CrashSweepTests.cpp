#include "Recovery/CrashSweep.h"

#include "ZellvaneEntryClaim.h"
#include "ZellvaneImportTypes.h"
#include "ZellvaneLibraryLock.h"
#include "ZellvaneSaveTypes.h"

#include "SZellvaneBrowser.h"

#include "HAL/PlatformProcess.h"
#include "Engine/Engine.h"
#include "Testing/PlatformProcessHooks.h"
#include "Testing/FramePump.h"
#include "Testing/PlatformProcessHooks.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/StandInTestAssetFactory.h"
#include "UObject/StandInPackageWriter.h"
#include "Widgets/SWindow.h"

// The operations that change the library, each with a library and project to work on. Each sweep test tries a
// spread of points; OXTARRA_CRASH_SWEEP_FULL=1 (scripts/crash-sweep) tries every point.
namespace
{
	FString ObjectPath(const FString& PackageName) { return PackageName + TEXT(".") + FPaths::GetCleanFilename(PackageName); }

	IAssetRegistry& Registry() { return FAssetRegistryModule::GetRegistry(); }

	void ScanProject() { Registry().ScanPathsSynchronous({TEXT("/Game/")}, true); }

	FAssetData Asset(const FString& PackageName)
	{
		TArray<FAssetData> Assets;
		Registry().GetAssetsByPackageName(FName(*PackageName), Assets);
		return Assets.IsEmpty() ? FAssetData() : Assets[0];
	}

	// A mesh "/Game/Props/<Name>" with its own material and, when asked, the material all such meshes share.
	void MakeMesh(const FString& Name, const FLinearColor& Colour, bool bShared)
	{
		const FString Own = TEXT("/Game/Props/M_") + Name;
		ASSERT_TRUE(UE::StandIn::Testing::MakeMaterialPackage(Own, Colour));
		TArray<FString> Materials = {ObjectPath(Own)};
		if (bShared)
		{
			Materials.Add(ObjectPath(TEXT("/Game/Props/M_Shared")));
		}
		ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/Props/") + Name, Materials));
	}

	void MakeSharedMaterial() { ASSERT_TRUE(UE::StandIn::Testing::MakeMaterialPackage(TEXT("/Game/Props/M_Shared"), FLinearColor(0.3f, 0.3f, 0.3f, 1.0f))); }

	FZellvaneSaveOptions QuietSaveOptions(bool bThumbnails)
	{
		FZellvaneSaveOptions Options;
		Options.bSkipSavePreview = true;
		Options.bSkipMissingDependencyPrompt = true;
		Options.bGenerateThumbnail = bThumbnails;
		return Options;
	}

	// Saves the meshes of the project as entries, one each.
	void SaveMeshes(const TArray<FString>& Names, bool bThumbnails = false)
	{
		ScanProject();
		TArray<FAssetData> Selection;
		for (const FString& Name : Names)
		{
			Selection.Add(Asset(TEXT("/Game/Props/") + Name));
		}
		TArray<FZellvaneEntryPtr> Saved;
		ASSERT_EQ(FZellvaneManager::Get().SaveAssetsToLibrary(Selection, QuietSaveOptions(bThumbnails), Saved), Names.Num());
	}

	FZellvaneEntryPtr EntryNamed(const FString& Name)
	{
		for (const FZellvaneEntryPtr& Entry : FZellvaneManager::Get().GetEntries())
		{
			if (Entry->DisplayName == Name)
			{
				return Entry;
			}
		}
		return nullptr;
	}

	void WriteFile(const FString& Path, const FString& Text)
	{
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, *Path)) << CrashSweep::U8(Path);
	}

	// Entries written as saves leave them, with small text files, for the operations that only move and relabel.
	void WriteTextEntries(const FString& Category, int32 Count, const TArray<TArray<FString>>& TagsPerEntry = {}, int32 FirstNumber = 0x100)
	{
		for (int32 Index = 0; Index < Count; ++Index)
		{
			FZellvaneEntry Entry;
			Entry.Id = FString::Printf(TEXT("%08X000000000000000000000000"), FirstNumber + Index);
			Entry.DisplayName = FString::Printf(TEXT("Item%02X"), FirstNumber + Index);
			Entry.Category = Category;
			Entry.PrimaryPackage = TEXT("/Game/Props/") + Entry.DisplayName;
			Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Category, Entry.DisplayName, Entry.Id);
			if (TagsPerEntry.IsValidIndex(Index))
			{
				Entry.Tags = TagsPerEntry[Index];
			}
			for (const TCHAR* Extension : {TEXT(".uasset"), TEXT(".uexp")})
			{
				FZellvaneFileRecord& Record = Entry.Files.AddDefaulted_GetRef();
				Record.PackageName = Entry.PrimaryPackage;
				Record.ClassName = TEXT("StaticMesh");
				Record.FileNameInEntry = Entry.DisplayName + Extension;
				Record.RelativePath = TEXT("Game/Props/") + Record.FileNameInEntry;
				const FString Bytes = FString::Printf(TEXT("bytes of %s%s"), *Entry.DisplayName, Extension);
				Record.SizeBytes = Bytes.Len();
				WriteFile(FPaths::Combine(Entry.EntryFolder, Record.FileNameInEntry), Bytes);
			}
			FString Error;
			FDateTime Time;
			int64 Size = 0;
			ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << CrashSweep::U8(Error);
		}
		FZellvaneManager::Get().RefreshLibrary();
	}

	// Entries as older versions left them: folders named without the id, and with bOlderFiles their files below
	// "Files" at project-relative paths.
	void WriteOlderEntries(int32 Count, bool bOlderFiles)
	{
		const FString Assets = FPaths::Combine(FZellvaneManager::Get().GetLibraryRoot(), TEXT("Assets"));
		for (int32 Index = 0; Index < Count; ++Index)
		{
			FZellvaneEntry Entry;
			Entry.Id = FString::Printf(TEXT("%08X000000000000000000000000"), 0x200 + Index);
			Entry.DisplayName = FString::Printf(TEXT("Old%02d"), Index);
			Entry.Category = TEXT("Props");
			Entry.PrimaryPackage = TEXT("/Game/Props/") + Entry.DisplayName;
			Entry.EntryFolder = FPaths::Combine(Assets, TEXT("Props"), Entry.DisplayName);
			const TArray<TPair<FString, FString>> Files = {{Entry.PrimaryPackage, TEXT("StaticMesh")}, {TEXT("/Game/Textures/T_") + Entry.DisplayName, TEXT("Texture2D")}};
			for (const TPair<FString, FString>& File : Files)
			{
				FZellvaneFileRecord& Record = Entry.Files.AddDefaulted_GetRef();
				Record.PackageName = File.Key;
				Record.ClassName = File.Value;
				Record.RelativePath = File.Key.RightChop(1) + TEXT(".uasset");
				const FString Bytes = TEXT("bytes of ") + File.Key;
				Record.SizeBytes = Bytes.Len();
				FString OnDisk;
				if (bOlderFiles)
				{
					OnDisk = FPaths::Combine(Entry.EntryFolder, TEXT("Files"), Record.RelativePath);
				}
				else
				{
					Record.FileNameInEntry = FPaths::GetCleanFilename(Record.RelativePath);
					OnDisk = FPaths::Combine(Entry.EntryFolder, Record.FileNameInEntry);
				}
				WriteFile(OnDisk, Bytes);
			}
			FString Error;
			FDateTime Time;
			int64 Size = 0;
			ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << CrashSweep::U8(Error);
		}
		FZellvaneManager::Get().RefreshLibrary();
	}

	// An update of one entry (its material changed in the project) and two new entries that share a material.
	void PrepareSave(const FCrashSweepFolders&)
	{
		MakeSharedMaterial();
		MakeMesh(TEXT("Crate"), FLinearColor(0.8f, 0.2f, 0.1f, 1.0f), true);
		MakeMesh(TEXT("Barrel"), FLinearColor(0.1f, 0.7f, 0.1f, 1.0f), true);
		MakeMesh(TEXT("Lamp"), FLinearColor(0.9f, 0.9f, 0.2f, 1.0f), false);
		SaveMeshes({TEXT("Crate")});
		MakeMesh(TEXT("Crate"), FLinearColor(0.2f, 0.2f, 0.9f, 1.0f), true);
	}

	bool RunSave(bool bThumbnails)
	{
		const TArray<FAssetData> Selection = {Asset(TEXT("/Game/Props/Crate")), Asset(TEXT("/Game/Props/Barrel")), Asset(TEXT("/Game/Props/Lamp"))};
		TArray<FZellvaneEntryPtr> Saved;
		return FZellvaneManager::Get().SaveAssetsToLibrary(Selection, QuietSaveOptions(bThumbnails), Saved) == 3;
	}

	// The save of "save" on another machine (李四): an editor of this one, which it shares the library with, may take
	// its work for left behind once it sleeps past the stale limit.
	void SaveOnAnotherMachine(const FCrashSweepFolders&) { FPlatformProcessTestHooks::SetComputerName(TEXT("李四")); }

	// Done when it saved everything, or stopped and said so (its work was settled while it slept).
	bool RunSaveThatMayBeSettled()
	{
		const TArray<FAssetData> Selection = {Asset(TEXT("/Game/Props/Crate")), Asset(TEXT("/Game/Props/Barrel")), Asset(TEXT("/Game/Props/Lamp"))};
		TArray<FZellvaneEntryPtr> Saved;
		FZellvaneManager& Manager = FZellvaneManager::Get();
		return Manager.SaveAssetsToLibrary(Selection, QuietSaveOptions(true), Saved) == 3
			|| Manager.GetLastWarnings().ContainsByPredicate([](const FString& Warning) { return Warning.StartsWith(TEXT("Saving stopped before ")); });
	}

	// An entry saved, then its assets changed in the project, so that an import over them backs them up.
	void PrepareImport(const FCrashSweepFolders& Folders)
	{
		MakeSharedMaterial();
		MakeMesh(TEXT("Crate"), FLinearColor(0.8f, 0.2f, 0.1f, 1.0f), true);
		SaveMeshes({TEXT("Crate")});
		MakeMesh(TEXT("Crate"), FLinearColor(0.2f, 0.2f, 0.9f, 1.0f), true);
		ASSERT_TRUE(UE::StandIn::Testing::MakeMaterialPackage(TEXT("/Game/Props/M_Shared"), FLinearColor(0.6f, 0.1f, 0.6f, 1.0f)));
		IFileManager::Get().MakeDirectory(*FPaths::Combine(Folders.Project, TEXT("Saved")), true);
	}

	bool RunImport()
	{
		const FZellvaneEntryPtr Entry = EntryNamed(TEXT("Crate"));
		FZellvaneImportOptions Options;
		Options.bInteractive = false;
		Options.ConflictPolicy = EZellvaneImportConflictPolicy::OverwriteWithBackup;
		TArray<FAssetData> Assets;
		return Entry.IsValid() && FZellvaneManager::Get().ImportEntry(*Entry, Options, Assets);
	}

	// The same import as a drag's: planned here, its journal taken to the storage device and its files copied on the
	// pool, its end in a later frame.
	bool RunImportCopiedOnThePool()
	{
		const FZellvaneEntryPtr Entry = EntryNamed(TEXT("Crate"));
		if (!Entry.IsValid())
		{
			return false;
		}
		FZellvaneImportOptions Options;
		Options.bInteractive = false;
		Options.ConflictPolicy = EZellvaneImportConflictPolicy::OverwriteWithBackup;
		// Shared with the import's end, which may come after a wait given up on.
		const TSharedRef<TOptional<bool>> Imported = MakeShared<TOptional<bool>>();
		FZellvaneManager::Get().ImportEntryThen(*Entry, Options, [Imported](bool bImported, const TArray<FAssetData>&) { *Imported = bImported; });
		FTestFrames::PumpUntil([Imported]() { return Imported->IsSet(); }, FTestFrames::GenerousWaitSeconds, 0.02);
		return Imported->Get(false);
	}

	FString BundlePath(const FCrashSweepFolders& Folders) { return FPaths::Combine(Folders.Root, TEXT("Bundles"), TEXT("Crate.zip")); }

	// The crate and the barrel saved, the crate packed into the bundle; the crate's entry, or null.
	FZellvaneEntryPtr SaveTwoAndPackTheCrate(const FCrashSweepFolders& Folders)
	{
		MakeSharedMaterial();
		MakeMesh(TEXT("Crate"), FLinearColor(0.8f, 0.2f, 0.1f, 1.0f), true);
		MakeMesh(TEXT("Barrel"), FLinearColor(0.1f, 0.7f, 0.1f, 1.0f), true);
		SaveMeshes({TEXT("Crate"), TEXT("Barrel")});
		const FZellvaneEntryPtr Crate = EntryNamed(TEXT("Crate"));
		if (!Crate.IsValid())
		{
			ADD_FAILURE() << "the crate was not saved";
			return nullptr;
		}
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(BundlePath(Folders)), true);
		FString Error;
		if (!FZellvaneManager::Get().ExportEntryToZip(*Crate, BundlePath(Folders), Error))
		{
			ADD_FAILURE() << "the crate was not packed: " << CrashSweep::U8(Error);
			return nullptr;
		}
		return Crate;
	}

	// A bundle of one entry that the library no longer holds, beside an entry that stays.
	void PrepareBundleImport(const FCrashSweepFolders& Folders)
	{
		const FZellvaneEntryPtr Crate = SaveTwoAndPackTheCrate(Folders);
		ASSERT_TRUE(Crate.IsValid());
		ASSERT_TRUE(FZellvaneManager::Get().DeleteEntry(*Crate));
	}

	// A bundle of an entry the library still holds, in an older state: the import replaces it. The user has given the
	// entry notes, a tag and the favourite mark since it was packed.
	void PrepareBundleReimport(const FCrashSweepFolders& Folders)
	{
		const FZellvaneEntryPtr Crate = SaveTwoAndPackTheCrate(Folders);
		ASSERT_TRUE(Crate.IsValid());
		Crate->Tags = {TEXT("edited")};
		Crate->Description = TEXT("oiled oak, keep dry");
		Crate->bFavorite = true;
		ASSERT_TRUE(FZellvaneManager::Get().SaveEntryMetadata(*Crate));
	}

	// Whether the bundle stood or not, the crate is listed with what the user gave it.
	void CheckBundleReimport(const FCrashSweepFolders&, TArray<FString>& OutViolations)
	{
		const FZellvaneEntryPtr Crate = EntryNamed(TEXT("Crate"));
		if (!Crate.IsValid())
		{
			OutViolations.Add(TEXT("the crate is no longer listed"));
			return;
		}
		if (Crate->Description != TEXT("oiled oak, keep dry") || !Crate->Tags.Contains(TEXT("edited")) || !Crate->bFavorite)
		{
			OutViolations.Add(FString::Printf(TEXT("the crate lost what the user gave it: notes \"%s\", tags %s, favourite %d"), *Crate->Description,
				*FString::Join(Crate->Tags, TEXT(",")), Crate->bFavorite ? 1 : 0));
		}
	}

	// The child is an editor of another machine on the same library: what it leaves is judged by its files' age.
	void PlayAnotherMachine(const FCrashSweepFolders&) { FPlatformProcessTestHooks::SetComputerName(TEXT("李四")); }

	bool RunBundleImport(const FCrashSweepFolders& Folders)
	{
		FString Name;
		FString Version;
		FString Error;
		return FZellvaneManager::Get().ImportZipBundle(BundlePath(Folders), Name, Version, Error);
	}

	// Four entries whose shared material is stored four times.
	void PrepareDedupe(const FCrashSweepFolders&)
	{
		MakeSharedMaterial();
		for (const TCHAR* Name : {TEXT("Crate"), TEXT("Barrel"), TEXT("Lamp"), TEXT("Chair")})
		{
			MakeMesh(Name, FLinearColor(0.5f, 0.4f, 0.3f, 1.0f), true);
		}
		SaveMeshes({TEXT("Crate"), TEXT("Barrel"), TEXT("Lamp"), TEXT("Chair")});
	}

	bool RunDedupe()
	{
		const FZellvaneDedupeStats Stats = ZellvaneDedupe::DedupeLibrary({});
		return Stats.bRan && Stats.Linked > 0;
	}

	void PrepareTextEntries(const FCrashSweepFolders&) { WriteTextEntries(TEXT("Props"), 4); }

	// As the panel moves a selection: the entries claimed together, their record locks linked in from one file.
	bool RunMove()
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		const TArray<FZellvaneEntryPtr> Entries = Manager.GetEntries();
		const TUniquePtr<FZellvaneEntryClaim> Claim = Manager.ClaimEntriesForBatch(Entries, EZellvaneEntryWork::Move);
		bool bAll = Claim.IsValid();
		for (const FZellvaneEntryPtr& Entry : Entries)
		{
			bAll &= Manager.MoveEntryToCategory(*Entry, TEXT("Moved/Props"));
		}
		return bAll;
	}

	void PrepareTags(const FCrashSweepFolders&)
	{
		WriteTextEntries(TEXT("Props"), 6,
			{{TEXT("wood"), TEXT("old")}, {TEXT("wood"), TEXT("oak")}, {TEXT("oak")}, {TEXT("old"), TEXT("metal")}, {TEXT("wood")}, {TEXT("timber"), TEXT("oak")}});
	}

	bool RunTags()
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		const int32 Renamed = Manager.RenameTag(TEXT("wood"), TEXT("timber"));
		const int32 Merged = Manager.RenameTag(TEXT("oak"), TEXT("timber"));
		const int32 Deleted = Manager.DeleteTag(TEXT("old"));
		return Renamed == 3 && Merged == 3 && Deleted == 2;
	}

	void PrepareIndex(const FCrashSweepFolders&) { WriteTextEntries(TEXT("Props"), 12); }

	bool RunIndexSave()
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		Manager.SaveLibraryIndex(Manager.GetLibraryRoot(), Manager.GetEntries());
		return FPaths::FileExists(Manager.GetLibraryIndexFilePath());
	}

	void PrepareSettings(const FCrashSweepFolders& Folders)
	{
		WriteTextEntries(TEXT("Props"), 2);
		const FString Old = FPaths::Combine(Folders.Root, TEXT("OldLibrary"));
		IFileManager::Get().MakeDirectory(*Old, true);
		ASSERT_FALSE(FZellvaneManager::Get().AddLibrary(TEXT("Old"), Old).IsEmpty());
	}

	bool RunSettings(const FCrashSweepFolders& Folders)
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		const FString Second = FPaths::Combine(Folders.Root, TEXT("SecondLibrary"));
		IFileManager::Get().MakeDirectory(*Second, true);
		const bool bAdded = !Manager.AddLibrary(TEXT("Second"), Second).IsEmpty();
		const bool bSwitched = Manager.SetActiveLibrary(TEXT("Second"));
		const bool bRemoved = Manager.RemoveLibrary(TEXT("Old"));
		const bool bBack = Manager.SetActiveLibrary(TEXT("Test"));
		return bAdded && bSwitched && bRemoved && bBack;
	}

	// The panel the category operations run in, made in the child before the crash point is armed.
	TUniquePtr<FSlateTestDriver> PanelDriver;
	TSharedPtr<SZellvaneBrowser> Panel;
	TSharedPtr<SWindow> PanelWindow;

	void OpenPanel(const FCrashSweepFolders&)
	{
		PanelDriver = MakeUnique<FSlateTestDriver>();
		Panel = SNew(SZellvaneBrowser).bNextLayout(true);
		PanelWindow = PanelDriver->OpenWindow(Panel.ToSharedRef(), FVector2D(1200.0, 700.0), FText::FromString(TEXT("Zellvane")));
		PanelDriver->Frame(2);
	}

	void PrepareCategories(const FCrashSweepFolders&)
	{
		WriteTextEntries(TEXT("Props"), 3);
		WriteTextEntries(TEXT("Props/Small"), 2, {}, 0x180);
	}

	void SelfContainedEntries(const FCrashSweepFolders&)
	{
		MakeSharedMaterial();
		MakeMesh(TEXT("Crate"), FLinearColor(0.8f, 0.2f, 0.1f, 1.0f), true);
		MakeMesh(TEXT("Barrel"), FLinearColor(0.1f, 0.7f, 0.1f, 1.0f), false);
		SaveMeshes({TEXT("Crate"), TEXT("Barrel")});
	}

	bool RunSelfContained()
	{
		bool bAll = true;
		for (const FZellvaneEntryPtr& Entry : TArray<FZellvaneEntryPtr>(FZellvaneManager::Get().GetEntries()))
		{
			FString Error;
			bAll &= FZellvaneManager::Get().MakeEntrySelfContained(*Entry, Error, true);
		}
		return bAll;
	}

	// The crate saved, its mesh stored as the engine stores one: the header in the .uasset, the exports in the .uexp
	// beside it.
	void SaveSplitCrate(const FCrashSweepFolders& Folders)
	{
		MakeSharedMaterial();
		MakeMesh(TEXT("Crate"), FLinearColor(0.8f, 0.2f, 0.1f, 1.0f), true);
		const FString CrateFile = FPaths::Combine(Folders.Project, TEXT("Content/Props/Crate.uasset"));
		TArray<uint8> Whole;
		TArray<uint8> Header;
		TArray<uint8> Exports;
		FString Error;
		ASSERT_TRUE(FFileHelper::LoadFileToArray(Whole, *CrateFile));
		ASSERT_TRUE(UE::StandIn::SplitPackageBytes(Whole, Header, Exports, Error)) << CrashSweep::U8(Error);
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Exports, *FPaths::ChangeExtension(CrateFile, TEXT(".uexp"))) && FFileHelper::SaveArrayToFile(Header, *CrateFile));
		SaveMeshes({TEXT("Crate")});
	}

	// The crate saved, with a large file of its own (several copy chunks) added to its entry, and gone from the
	// project: the import brings all of it back, and says so.
	void PrepareLargeImport(const FCrashSweepFolders& Folders)
	{
		SaveSplitCrate(Folders);
		if (::testing::Test::HasFatalFailure())
		{
			return;
		}
		const FZellvaneEntryPtr Crate = EntryNamed(TEXT("Crate"));
		ASSERT_TRUE(Crate.IsValid());
		TArray<uint8> Bytes;
		Bytes.SetNumUninitialized(3 * 1024 * 1024 + 1234);
		for (int32 Index = 0; Index < Bytes.Num(); ++Index)
		{
			Bytes[Index] = (uint8)(Index * 31 + Index / 4096);
		}
		FZellvaneFileRecord& Record = Crate->Files.AddDefaulted_GetRef();
		Record.PackageName = TEXT("/Game/Props/Crate");
		Record.ClassName = TEXT("StaticMesh");
		Record.RelativePath = TEXT("Game/Props/Crate.ubulk");
		Record.FileNameInEntry = TEXT("Crate.ubulk");
		Record.SizeBytes = Bytes.Num();
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *FPaths::Combine(Crate->EntryFolder, Record.FileNameInEntry)));
		ASSERT_TRUE(FZellvaneManager::Get().SaveEntryMetadata(*Crate));
		IFileManager::Get().DeleteDirectory(*FPaths::Combine(Folders.Project, TEXT("Content"), TEXT("Props")), false, true);
		// A user's file named as an earlier version named a copy to the crate's bulk file, by a process that is gone
		// (no process has the largest id): no journal names it, so no start or import may remove it.
		WriteFile(FPaths::Combine(Folders.Project, TEXT("Content/Props/Crate.ubulk.oxtarra-2147483647.copytmp")), TEXT("the user's own"));
	}

	bool RunLargeImport()
	{
		const FZellvaneEntryPtr Crate = EntryNamed(TEXT("Crate"));
		TArray<FAssetData> Assets;
		return Crate.IsValid() && FZellvaneManager::Get().CopyEntryIntoProjectFolder(*Crate, Assets, false);
	}

	// The crate saved with its mesh stored as the engine stores one (the header in the .uasset, the exports in the
	// .uexp beside it), and then gone from the project: a double-click import brings it back.
	void PrepareImportIntoEmptyProject(const FCrashSweepFolders& Folders)
	{
		SaveSplitCrate(Folders);
		if (::testing::Test::HasFatalFailure())
		{
			return;
		}
		IFileManager::Get().DeleteDirectory(*FPaths::Combine(Folders.Project, TEXT("Content"), TEXT("Props")), false, true);
	}

	// "Oxtarra.ImportAsync Crate", as typed in the console, run to its end; the line that reports how it went.
	FString RunImportAsyncCommand()
	{
		if (GEngine == nullptr)
		{
			GEngine = NewObject<UEngine>(GetTransientPackage());
		}
		FLogCapture Log;
		GEngine->Exec(nullptr, TEXT("Oxtarra.ImportAsync Crate"));
		const FString Reported = TEXT("Oxtarra.ImportAsync: \"Crate\" -> ");
		FTestFrames::PumpUntil([&Log, &Reported]() { return Log.Contains(Reported); }, FTestFrames::GenerousWaitSeconds, 0.02);
		for (const FCapturedLogLine& Line : Log.GetLines())
		{
			if (Line.Message.StartsWith(Reported))
			{
				return Line.Message;
			}
		}
		return TEXT("(no result)");
	}

	// The same import again, after the start: it reports the entry imported, and every file of the entry is in the
	// project with the library's bytes (the project had none of them).
	TArray<FString> ResumeImportIntoEmptyProject(const FCrashSweepFolders& Folders)
	{
		ScanProject();
		TArray<FString> Broken;
		const FString Result = RunImportAsyncCommand();
		if (!Result.Contains(TEXT("-> ok")))
		{
			Broken.Add(TEXT("the import after the crash reports: ") + Result + TEXT(" | ") + FString::Join(FZellvaneManager::Get().GetLastWarnings(), TEXT(" | ")));
		}
		const FZellvaneEntryPtr Crate = EntryNamed(TEXT("Crate"));
		for (const FZellvaneFileRecord& Record : Crate.IsValid() ? Crate->Files : TArray<FZellvaneFileRecord>())
		{
			const FString InProject = FPaths::Combine(Folders.Project, TEXT("Content"), Record.RelativePath.RightChop(FString(TEXT("Game/")).Len()));
			if (!FPaths::FileExists(InProject))
			{
				Broken.Add(TEXT("the project lacks a file of the imported entry: ") + InProject);
			}
			else if (CrashSweep::Hash(InProject) != CrashSweep::Hash(ZellvanePaths::ResolveRecordFileInEntry(Crate->EntryFolder, Record)))
			{
				Broken.Add(TEXT("a file of the imported entry differs from the library's: ") + InProject);
			}
		}
		return Broken;
	}

	// The crate saved in a folder named as older versions named it, beside two more such entries, and changed in the
	// project since: one editor moves the folders to their stable names while another saves the crate again.
	void PrepareSaveDuringMigration(const FCrashSweepFolders&)
	{
		MakeSharedMaterial();
		MakeMesh(TEXT("Crate"), FLinearColor(0.8f, 0.2f, 0.1f, 1.0f), true);
		SaveMeshes({TEXT("Crate")});
		const FZellvaneEntryPtr Crate = EntryNamed(TEXT("Crate"));
		ASSERT_TRUE(Crate.IsValid());
		ASSERT_TRUE(IFileManager::Get().Move(*FPaths::Combine(FPaths::GetPath(Crate->EntryFolder), TEXT("Crate")), *Crate->EntryFolder));
		WriteOlderEntries(2, false);
		MakeMesh(TEXT("Crate"), FLinearColor(0.2f, 0.2f, 0.9f, 1.0f), true);
	}

	// The migrating editor: starts the other editor (this program again, not cut by the crash point), waits until
	// that one has read the library, and migrates; the other saves the crate meanwhile.
	bool RunSaveDuringMigration(const FCrashSweepFolders& Folders)
	{
		char Self[4096] = {};
		if (readlink("/proc/self/exe", Self, sizeof(Self) - 1) <= 0)
		{
			return false;
		}
		const std::string Command = "env -u OXTARRA_ABORT_AT_FILE_OP OXTARRA_CRASH_SWEEP_PEER_OF=" + std::to_string(getpid()) + " " + std::string(Self)
			+ " --gtest_filter=CrashSweepChild.SavesAsTheOtherEditor > " + CrashSweep::Quote(Folders.Root + TEXT(".logs/peer.log")) + " 2>&1 &";
		CrashSweep::RunShell(Command);
		if (!CrashSweep::WaitForFile(Folders.PeerReadyFile(), 120.0))
		{
			ADD_FAILURE() << "the other editor did not start";
			return false;
		}
		TArray<FString> Lines;
		FZellvaneManager::Get().MigrateEntryFoldersToStableNames(false, Lines);
		const bool bStarted = !Lines.ContainsByPredicate([](const FString& Line) { return Line.StartsWith(TEXT("not started")); });
		FFileHelper::SaveStringToFile(TEXT("done"), *FPaths::Combine(Folders.Root, TEXT("migration.done")));
		FString Peer;
		return bStarted && CrashSweep::WaitForFile(Folders.PeerDoneFile(), 120.0) && FFileHelper::LoadFileToString(Peer, *Folders.PeerDoneFile()) && Peer == TEXT("saved");
}

	// A file of the crate's package large enough to be copied in several chunks, its bytes made from Seed.
	void WriteCrateBulk(int32 Size, int32 Seed)
	{
		TArray<uint8> Bytes;
		Bytes.SetNumUninitialized(Size);
		for (int32 Index = 0; Index < Size; ++Index)
		{
			Bytes[Index] = (uint8)(Index * Seed + Index / 4096);
		}
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *FPaths::Combine(FPaths::ProjectContentDir(), TEXT("Props"), TEXT("Crate.ubulk"))));
	}

	// The crate saved with a large file and the user's tag "crate", then changed in the project (its material and that
	// file), so that saving it again replaces its files one after another.
	void PrepareEditDuringUpdate(const FCrashSweepFolders&)
	{
		MakeSharedMaterial();
		MakeMesh(TEXT("Crate"), FLinearColor(0.8f, 0.2f, 0.1f, 1.0f), true);
		WriteCrateBulk(2 * 1024 * 1024 + 777, 31);
		SaveMeshes({TEXT("Crate")});
		const FZellvaneEntryPtr Crate = EntryNamed(TEXT("Crate"));
		ASSERT_TRUE(Crate.IsValid());
		Crate->Tags = {TEXT("crate")};
		ASSERT_TRUE(FZellvaneManager::Get().SaveEntryMetadata(*Crate));
		MakeMesh(TEXT("Crate"), FLinearColor(0.2f, 0.2f, 0.9f, 1.0f), true);
		WriteCrateBulk(2 * 1024 * 1024 + 4321, 57);
	}

	// Where the edit of "an edit during an update" notes that the console reported it (outside the library, written past
	// the file layers, so that it is no point of the sweep).
	FString EditReportedFile(const FCrashSweepFolders& Folders) { return FPaths::Combine(Folders.Root, TEXT("edit.reported")); }

	// The crate saved in the background, as the panel saves, its copy held at its third file (the first is in place by
	// then), so that what the user does meanwhile comes while the save is in flight.
	class FCrateSaveHeldMidway
	{
	public:
		bool Start()
		{
			Hold.HoldNth(EFileFault::Copy, 3);
			FZellvaneManager::Get().SaveAssetsToLibraryAsync({Asset(TEXT("/Game/Props/Crate"))}, QuietSaveOptions(false), [this](int32 Count, bool) {
				Created = Count;
				bDone = true;
			});
			const bool bHeld = FTestFrames::PumpUntil([this]() { return Hold.IsHolding(); }, FTestFrames::GenerousWaitSeconds, 0.001);
			EXPECT_TRUE(bHeld) << "the save's copy did not reach its third file";
			return bHeld;
		}

		// True once the save has made its entry.
		bool Finish()
		{
			Hold.ReleaseHeld();
			return FTestFrames::PumpUntil([this]() { return bDone; }, FTestFrames::GenerousWaitSeconds, 0.02) && Created == 1;
		}

	private:
		FFaultInjectingPlatformFile Hold;
		int32 Created = 0;
		bool bDone = false;
	};

	// The user renames the tag while the update copies. What it replaces, and the renamed tag, are what the sweep cuts.
	bool RunEditDuringUpdate(const FCrashSweepFolders& Folders)
	{
		FCrateSaveHeldMidway Save;
		if (!Save.Start())
		{
			return false;
		}
		const bool bRenamed = FZellvaneManager::Get().RenameTag(TEXT("crate"), TEXT("box")) == 1;
		if (bRenamed)
		{
			std::ofstream(CrashSweep::U8(EditReportedFile(Folders))) << "1 entr(ies) updated";
		}
		return Save.Finish() && bRenamed;
	}

	// An edit reported as made stays made, whether the update stood or not.
	void CheckEditDuringUpdate(const FCrashSweepFolders& Folders, TArray<FString>& OutViolations)
	{
		const FZellvaneEntryPtr Crate = EntryNamed(TEXT("Crate"));
		if (!Crate.IsValid() || !FPaths::FileExists(EditReportedFile(Folders)))
		{
			return;
		}
		if (Crate->Tags.Contains(TEXT("crate")) || !Crate->Tags.Contains(TEXT("box")))
		{
			OutViolations.Add(TEXT("the tag renamed during the update is lost; the entry's tags: ") + FString::Join(Crate->Tags, TEXT(",")));
		}
	}

	// The crate saved into "Props", its folder then named as older versions named it, beside two more such entries,
	// and changed in the project since.
	void PrepareSameEditorSaveWithReorganisation(const FCrashSweepFolders&)
	{
		MakeSharedMaterial();
		MakeMesh(TEXT("Crate"), FLinearColor(0.8f, 0.2f, 0.1f, 1.0f), true);
		ScanProject();
		FZellvaneSaveOptions Options = QuietSaveOptions(false);
		Options.Category = TEXT("Props");
		TArray<FZellvaneEntryPtr> Saved;
		ASSERT_EQ(FZellvaneManager::Get().SaveAssetsToLibrary({Asset(TEXT("/Game/Props/Crate"))}, Options, Saved), 1);
		ASSERT_TRUE(IFileManager::Get().Move(*FPaths::Combine(FPaths::GetPath(Saved[0]->EntryFolder), TEXT("Crate")), *Saved[0]->EntryFolder));
		WriteOlderEntries(2, false);
		MakeMesh(TEXT("Crate"), FLinearColor(0.2f, 0.2f, 0.9f, 1.0f), true);
	}

	// One editor saves the crate in the background and, while that copies, is asked to move the folders to their stable
	// names and the category elsewhere. Both are refused until the save is done; the migration then runs.
	bool RunSameEditorSaveWithReorganisation(const FCrashSweepFolders&)
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		FCrateSaveHeldMidway Save;
		if (!Save.Start())
		{
			return false;
		}
		TArray<FString> Lines;
		const int32 MovedDuringSave = Manager.MigrateEntryFoldersToStableNames(false, Lines);
		const bool bMigrationRefused = MovedDuringSave == 0 && Lines.Num() == 1 && Lines[0].StartsWith(TEXT("not started: This editor is still saving \"Crate\""));
		EXPECT_TRUE(bMigrationRefused) << CrashSweep::U8(FString::Join(Lines, TEXT(" | ")));
		const bool bCategoryMoveRefused = Panel->ApplyCategoryMove(TEXT("Props"), TEXT("Kit/Props")).Result == SZellvaneBrowser::ECategoryMoveResult::Refused;
		EXPECT_TRUE(bCategoryMoveRefused);
		const bool bSaved = Save.Finish();
		Lines.Reset();
		return bMigrationRefused && bCategoryMoveRefused && bSaved && Manager.MigrateEntryFoldersToStableNames(false, Lines) == 3;
	}

	bool RunDeleteEntries()
	{
		bool bAll = true;
		for (const TCHAR* Name : {TEXT("Item100"), TEXT("Item102")})
		{
			const FZellvaneEntryPtr Entry = EntryNamed(Name);
			bAll &= Entry.IsValid() && FZellvaneManager::Get().DeleteEntry(*Entry);
		}
		return bAll;
	}

	// Four entries, and a file of the user's named as the folder a delete moves entries into: no entry folder can
	// leave the library in one rename.
	void PrepareDeleteThatCannotMoveAside(const FCrashSweepFolders& Folders)
	{
		WriteTextEntries(TEXT("Props"), 4);
		WriteFile(FPaths::Combine(Folders.Library, ZellvaneRecovery::RemovalFolderName), TEXT("the user's own file"));
	}

	// Each delete refuses, and the entry stays listed.
	bool RunDeleteThatCannotMoveAside()
	{
		bool bAllRefused = true;
		for (const TCHAR* Name : {TEXT("Item100"), TEXT("Item102")})
		{
			const FZellvaneEntryPtr Entry = EntryNamed(Name);
			bAllRefused &= Entry.IsValid() && !FZellvaneManager::Get().DeleteEntry(*Entry) && EntryNamed(Name).IsValid();
		}
		return bAllRefused;
	}

	const TArray<FCrashOperation>& Operations()
	{
		static const TArray<FCrashOperation> List = {
			{TEXT("save"), &PrepareSave, [](const FCrashSweepFolders&) { return RunSave(false); }},
			{TEXT("save-with-thumbnails"), &PrepareSave, [](const FCrashSweepFolders&) { return RunSave(true); }},
			{TEXT("save-on-another-machine"), &PrepareSave, [](const FCrashSweepFolders&) { return RunSaveThatMayBeSettled(); }, &SaveOnAnotherMachine},
			{TEXT("import-with-backups"), &PrepareImport, [](const FCrashSweepFolders&) { return RunImport(); }},
			{TEXT("import-copied-on-the-pool"), &PrepareImport, [](const FCrashSweepFolders&) { return RunImportCopiedOnThePool(); }},
			{TEXT("bundle-import"), &PrepareBundleImport, &RunBundleImport},
			{TEXT("bundle-reimport"), &PrepareBundleReimport, &RunBundleImport, nullptr, nullptr, &CheckBundleReimport},
			{TEXT("bundle-reimport-on-another-machine"), &PrepareBundleReimport, &RunBundleImport, &PlayAnotherMachine, nullptr, &CheckBundleReimport},
			{TEXT("bundle-export"), &PrepareBundleImport, [](const FCrashSweepFolders& Folders) {
				 // The bundle's entry is gone; the one that stays is exported.
				 const FZellvaneEntryPtr Barrel = EntryNamed(TEXT("Barrel"));
				 const FString Out = FPaths::Combine(Folders.Root, TEXT("Out"));
				 IFileManager::Get().MakeDirectory(*Out, true);
				 FString Error;
				 return Barrel.IsValid() && FZellvaneManager::Get().ExportEntryToZip(*Barrel, FPaths::Combine(Out, TEXT("Barrel.zip")), Error);
			 }},
			{TEXT("dedupe"), &PrepareDedupe, [](const FCrashSweepFolders&) { return RunDedupe(); }},
			{TEXT("move-entries"), &PrepareTextEntries, [](const FCrashSweepFolders&) { return RunMove(); }},
			{TEXT("tags"), &PrepareTags, [](const FCrashSweepFolders&) { return RunTags(); }},
			{TEXT("index-save"), &PrepareIndex, [](const FCrashSweepFolders&) { return RunIndexSave(); }},
			{TEXT("settings"), &PrepareSettings, &RunSettings},
			{TEXT("layout-upgrade"), [](const FCrashSweepFolders&) { WriteOlderEntries(3, true); },
				[](const FCrashSweepFolders&) {
					TArray<FString> Lines;
					return FZellvaneManager::Get().UpgradeLibraryLayout(false, Lines) == 3;
				}},
			{TEXT("folder-migration"), [](const FCrashSweepFolders&) { WriteOlderEntries(3, false); },
				[](const FCrashSweepFolders&) {
					TArray<FString> Lines;
					return FZellvaneManager::Get().MigrateEntryFoldersToStableNames(false, Lines) == 3;
				}},
			{TEXT("category-rename"), &PrepareCategories,
				[](const FCrashSweepFolders&) { return Panel->ApplyCategoryMove(TEXT("Props"), TEXT("Kit/Props")).FailedEntries == 0; }, &OpenPanel},
			{TEXT("category-delete"), &PrepareCategories,
				[](const FCrashSweepFolders&) {
					FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
					Panel->DeleteCategory(TEXT("Props"));
					return !FPaths::DirectoryExists(FPaths::Combine(FZellvaneManager::Get().GetLibraryRoot(), TEXT("Assets"), TEXT("Props")));
				},
				&OpenPanel},
			{TEXT("self-contained"), &SelfContainedEntries, [](const FCrashSweepFolders&) { return RunSelfContained(); }},
			{TEXT("import-large-entry"), &PrepareLargeImport, [](const FCrashSweepFolders&) { return RunLargeImport(); }, nullptr,
				[](const FCrashSweepFolders&) {
					ScanProject();
					return RunLargeImport() ? TArray<FString>()
											: TArray<FString>{TEXT("the import after the crash does not report the entry imported: ")
												+ FString::Join(FZellvaneManager::Get().GetLastWarnings(), TEXT(" | "))};
				}},
			{TEXT("import-async-into-empty-project"), &PrepareImportIntoEmptyProject,
				[](const FCrashSweepFolders&) { return RunImportAsyncCommand().Contains(TEXT("-> ok")); }, nullptr, &ResumeImportIntoEmptyProject},
			{TEXT("save-during-migration"), &PrepareSaveDuringMigration, &RunSaveDuringMigration},
			{TEXT("delete-entries"), &PrepareTextEntries, [](const FCrashSweepFolders&) { return RunDeleteEntries(); }},
			{TEXT("delete-when-the-aside-move-fails"), &PrepareDeleteThatCannotMoveAside, [](const FCrashSweepFolders&) { return RunDeleteThatCannotMoveAside(); }},
			{TEXT("edit-during-update"), &PrepareEditDuringUpdate, &RunEditDuringUpdate, nullptr, nullptr, &CheckEditDuringUpdate},
			{TEXT("same-editor-save-with-reorganisation"), &PrepareSameEditorSaveWithReorganisation, &RunSameEditorSaveWithReorganisation, &OpenPanel},
		};
		return List;
	}
}

const FCrashOperation* FindCrashOperation(const FString& Name)
{
	return Operations().FindByPredicate([&Name](const FCrashOperation& Operation) { return Name.Equals(Operation.Name, ESearchCase::CaseSensitive); });
}

// A process of a sweep (the child or another editor beside it) works on the sweep's folders, as an editor started on
// that project with that home and settings folder would.
static FCrashSweepFolders EnterSweepFolders(const char* Root)
{
	const FCrashSweepFolders Folders = FCrashSweepFolders::At(UE::StandIn::Utf8ToFString(Root));
	setenv("XDG_CONFIG_HOME", TCHAR_TO_UTF8(*Folders.Settings), 1);
	setenv("HOME", TCHAR_TO_UTF8(*Folders.Home), 1);
	setenv("OXTARRA_ENGINE_DIR", TCHAR_TO_UTF8(*(Folders.Engine + TEXT("/"))), 1);
	FPaths::SetProjectFilePath(FPaths::Combine(Folders.Project, TEXT("TestProject.uproject")));
	return Folders;
}

// The child: started by a sweep with the folders, the operation and the crash point in its environment.
TEST(CrashSweepChild, RunsTheOperationItIsGiven)
{
	const char* Root = std::getenv("OXTARRA_CRASH_SWEEP_ROOT");
	const char* Name = std::getenv("OXTARRA_CRASH_SWEEP_OPERATION");
	if (!Root || !Name)
	{
		GTEST_SKIP() << "runs only as the child of a crash sweep";
	}
	const FCrashSweepFolders Folders = EnterSweepFolders(Root);
	FMessageDialogTestHooks::Reset();
	CVarOxtarraCopyWorkers->Set(1);
	const FCrashOperation* Operation = FindCrashOperation(UE::StandIn::Utf8ToFString(Name));
	ASSERT_NE(Operation, nullptr) << Name;
	(void)FZellvaneManager::Get();
	ScanProject();
	if (Operation->ChildSetup)
	{
		Operation->ChildSetup(Folders);
	}

	FFaultInjectingPlatformFile* Layer = FFaultInjectingPlatformFile::InstallAbortFromEnvironment();
	ASSERT_NE(Layer, nullptr);
	if (const char* Second = std::getenv("OXTARRA_SECOND_START_AT_FILE_OP"))
	{
		// Another editor starts on the same library at that point and runs its start to its end, as a user who opens
		// a second editor while the first is at work.
		const std::string Log = CrashSweep::U8(Folders.Root) + ".logs/second-start-" + Second + ".log";
		Layer->RunAtNthMutation(std::atoi(Second), [Log, Folders]() {
			if (std::getenv("OXTARRA_CRASH_SWEEP_SLEEP"))
			{
				// This machine sleeps past the stale limit first: nothing in the library was written for eleven minutes.
				CrashSweep::RunShell("find " + CrashSweep::Quote(Folders.Library) + " -exec touch -h -d '11 minutes ago' {} +");
			}
			char Self[4096] = {};
			const ssize_t Length = readlink("/proc/self/exe", Self, sizeof(Self) - 1);
			const int32 Status = Length > 0
				? CrashSweep::RunShell("OXTARRA_CRASH_SWEEP_SECOND_START=1 " + std::string(Self) + " --gtest_filter=CrashSweepChild.StartsOnTheSameLibrary > '" + Log + "' 2>&1")
				: -1;
			EXPECT_EQ(Status, 0) << "the second editor's start failed; see " << Log;
		});
	}
	EXPECT_TRUE(Operation->Run(Folders)) << "the operation did not do its work";
	const int32 Count = Layer->GetMutationCount();
	// The panel goes before the process's own teardown; whatever it writes meanwhile lies past the counted points.
	PanelWindow.Reset();
	Panel.Reset();
	PanelDriver.Reset();
	std::ofstream(CrashSweep::U8(Folders.ResultFile())) << Count;
}

// The other editor of "save-during-migration": once the migrating editor holds the library's lock (or has finished,
// or was killed), saves the crate, again while the lock holds it off.
TEST(CrashSweepChild, SavesAsTheOtherEditor)
{
	const char* Root = std::getenv("OXTARRA_CRASH_SWEEP_ROOT");
	const char* PeerOf = std::getenv("OXTARRA_CRASH_SWEEP_PEER_OF");
	if (!Root || !PeerOf)
	{
		GTEST_SKIP() << "runs only beside a crash sweep's child";
	}
	const FCrashSweepFolders Folders = EnterSweepFolders(Root);
	FMessageDialogTestHooks::Reset();
	CVarOxtarraCopyWorkers->Set(1);
	FZellvaneManager& Manager = FZellvaneManager::Get();
	ScanProject();
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("ready"), *Folders.PeerReadyFile()));

	FZellvaneProcessMark Migrating;
	Migrating.Host = FPlatformProcess::ComputerName();
	Migrating.ProcessId = (uint32)std::atoi(PeerOf);
	const FString Lock = FZellvaneLibraryLock::LockFilePath(Manager.GetLibraryRoot());
	const FString MigrationDone = FPaths::Combine(Folders.Root, TEXT("migration.done"));
	for (int32 Tick = 0; Tick < 24000 && !FPaths::FileExists(Lock) && !FPaths::FileExists(MigrationDone) && Migrating.IsRunning(); ++Tick)
	{
		usleep(5000);
	}
	FString Result = TEXT("refused until the end");
	for (int32 Attempt = 0; Attempt < 24000; ++Attempt)
	{
		TArray<FZellvaneEntryPtr> Saved;
		if (Manager.SaveAssetsToLibrary({Asset(TEXT("/Game/Props/Crate"))}, QuietSaveOptions(false), Saved) == 1)
		{
			Result = TEXT("saved");
			break;
		}
		if (!Manager.GetLastWarnings().ContainsByPredicate([](const FString& Warning) { return Warning.Contains(TEXT("reorganising this library")); }))
		{
			Result = TEXT("failed: ") + FString::Join(Manager.GetLastWarnings(), TEXT(" | "));
			break;
		}
		usleep(5000);
	}
	EXPECT_EQ(Result, TEXT("saved"));
	// Written beside and moved into place: the migrating editor reads it the moment it appears.
	const FString Written = Folders.PeerDoneFile() + TEXT(".part");
	ASSERT_TRUE(FFileHelper::SaveStringToFile(Result, *Written));
	ASSERT_TRUE(IFileManager::Get().Move(*Folders.PeerDoneFile(), *Written));
}

// The second editor of a two-editor case: starts on the library of the sweep and ends.
TEST(CrashSweepChild, StartsOnTheSameLibrary)
{
	const char* Root = std::getenv("OXTARRA_CRASH_SWEEP_ROOT");
	if (!Root || !std::getenv("OXTARRA_CRASH_SWEEP_SECOND_START"))
	{
		GTEST_SKIP() << "runs only as the second editor of a crash sweep";
	}
	const FCrashSweepFolders Folders = EnterSweepFolders(Root);
	EXPECT_FALSE(FZellvaneManager::Get().GetLibraryRoot().IsEmpty());
}

TEST_F(FCrashSweepTest, SaveOfSeveralAssetsWithDependencies) { Sweep(TEXT("save")); }
TEST_F(FCrashSweepTest, SaveWithSaveTimeThumbnails) { Sweep(TEXT("save-with-thumbnails")); }
// Another machine's save (an update and two new entries) sleeps past the stale limit at each point while an editor here
// starts and settles its work; woken, it writes nothing more over what was settled, and nothing is lost or left.
TEST_F(FCrashSweepTest, AnotherMachinesSaveWokenAfterItsWorkWasSettled) { SweepWithSleepAndSettle(TEXT("save-on-another-machine")); }
TEST_F(FCrashSweepTest, ImportIntoTheProjectWithBackups) { Sweep(TEXT("import-with-backups")); }
// The drag's import, whose copies run on the pool after its journal is on the device: each kill finds the journal.
TEST_F(FCrashSweepTest, ImportCopiedOnThePoolWithBackups) { Sweep(TEXT("import-copied-on-the-pool")); }
TEST_F(FCrashSweepTest, BundleImportCommit) { Sweep(TEXT("bundle-import")); }
TEST_F(FCrashSweepTest, BundleImportOverTheEntryItHolds) { Sweep(TEXT("bundle-reimport")); }
TEST_F(FCrashSweepTest, ExportToABundle) { Sweep(TEXT("bundle-export")); }
TEST_F(FCrashSweepTest, LiveDeduplication) { Sweep(TEXT("dedupe")); }
TEST_F(FCrashSweepTest, MoveOfEntriesBetweenCategories) { Sweep(TEXT("move-entries")); }
TEST_F(FCrashSweepTest, TagRenameMergeAndDelete) { Sweep(TEXT("tags")); }
TEST_F(FCrashSweepTest, IndexSave) { Sweep(TEXT("index-save")); }
// Killed after the switch to the second library was saved, the start opens that library, as the user asked; the
// entries of the first are checked there once it is made current again.
TEST_F(FCrashSweepTest, SettingsAndLibraryListEdits) { Sweep(TEXT("settings")); }
TEST_F(FCrashSweepTest, LayoutUpgrade) { Sweep(TEXT("layout-upgrade")); }
TEST_F(FCrashSweepTest, FolderMigrationToStableNames) { Sweep(TEXT("folder-migration")); }
TEST_F(FCrashSweepTest, CategoryRename) { Sweep(TEXT("category-rename")); }
TEST_F(FCrashSweepTest, CategoryDelete) { Sweep(TEXT("category-delete")); }
// Killed between the replacement of an entry's files and its record, the start puts the files back from the
// conversion's backup.
TEST_F(FCrashSweepTest, SelfContainedUpgrade) { Sweep(TEXT("self-contained")); }
// Killed part-way through the copy of a large file, the import leaves only its copy under a temporary name, which its
// journal names; the next start removes it, and the next import brings the whole file and reports that it did.
TEST_F(FCrashSweepTest, ImportOfALargeEntryIntoTheProject) { Sweep(TEXT("import-large-entry")); }
// Killed between the files of a package, the double-click import leaves half of it in the project; the same import
// afterwards completes it and reports the entry imported.
TEST_F(FCrashSweepTest, ImportAsyncIntoAnEmptyProject) { Sweep(TEXT("import-async-into-empty-project")); }
// Another editor saves an entry whose folder the migration moves: it waits for the lock, and the entry stays in one
// folder, whole.
TEST_F(FCrashSweepTest, SaveInAnotherEditorDuringAFolderMigration) { Sweep(TEXT("save-during-migration")); }
TEST_F(FCrashSweepTest, DeleteOfEntries) { Sweep(TEXT("delete-entries")); }
// A delete whose entry folder cannot be moved aside deletes nothing: no point leaves half an entry listed.
TEST_F(FCrashSweepTest, DeleteWhoseAsideMoveFails) { Sweep(TEXT("delete-when-the-aside-move-fails")); }
// The user renames a tag of an entry while its update copies: the update is not cut in a way that leaves some of its
// files new and some old, and the renamed tag is kept whether the update stood or not.
TEST_F(FCrashSweepTest, AnEditDuringAnUpdate) { Sweep(TEXT("edit-during-update")); }
// One editor saves in the background and is asked meanwhile to migrate the folders and move the category: both wait
// for the save, and the entry stays in one folder, whole.
TEST_F(FCrashSweepTest, ASameEditorSaveWithAReorganisation) { Sweep(TEXT("same-editor-save-with-reorganisation")); }
// A second editor started on the library at each point of a save (new entries and an update) takes nothing from it.
TEST_F(FCrashSweepTest, SecondEditorStartsDuringASave) { SweepWithSecondStart(TEXT("save")); }

// Another machine's work, killed at each point of its operation, is judged here twice: by a start while it is fresh,
// which must leave it alone and lose nothing of the entry (listed with its notes, or said to be being changed while its
// record lies set aside), and, with every file time of the library set back past the stale limit, by the checks of
// any start.
namespace
{
	void SetBackAllFileTimes(const FString& Folder, double Minutes)
	{
		TArray<FString> Paths = {Folder};
		IFileManager::Get().IterateDirectoryRecursively(*Folder, [&Paths](const TCHAR* Path, bool) {
			Paths.Add(Path);
			return true;
		});
		for (const FString& Path : Paths)
		{
			IFileManager::Get().SetTimeStamp(*Path, IFileManager::Get().GetTimeStamp(*Path) - FTimespan::FromMinutes(Minutes));
		}
	}

	// The crate and its notes after a start on this machine (already made) while the other's work is fresh.
	TArray<FString> CheckCrateWhileAnotherMachineWorks(const FCrashSweepFolders& Folders)
	{
		const FString Notes = TEXT("oiled oak, keep dry");
		const FZellvaneEntryPtr Crate = EntryNamed(TEXT("Crate"));
		if (Crate.IsValid() && Crate->Description == Notes)
		{
			return {};
		}
		TArray<FString> Violations;
		FLogCapture Log;
		ZellvaneCommands::HandleVerifyLibrary();
		if (!Log.Contains(TEXT("BEING CHANGED  Crate__")) && !Log.Contains(TEXT("BEING CHANGED  \"Crate\"")))
		{
			Violations.Add(TEXT("a start lists the library without the crate's notes and does not say that it is being changed"));
		}
		TArray<FString> Records;
		IFileManager::Get().FindFilesRecursive(Records, *Folders.Library, TEXT("entry.json"), true, false);
		const bool bKept = Records.ContainsByPredicate([&Notes](const FString& Record) {
			FZellvaneEntry OnDisk;
			return FZellvaneManager::ReadEntryJson(Record, OnDisk) && OnDisk.DisplayName == TEXT("Crate") && OnDisk.Description == Notes;
		});
		if (!bKept)
		{
			Violations.Add(TEXT("no record of the crate with its notes is left in the library"));
		}
		return Violations;
	}
}

// Another machine's bundle import over an entry with notes, a tag and the favourite mark, killed at each point: the
// entry and its notes are never lost, neither while the import is fresh nor once a start settles it.
TEST_F(FCrashSweepTest, AnotherMachinesBundleImportOverAnAnnotatedEntry)
{
	const FString Name = TEXT("bundle-reimport-on-another-machine");
	CrashSweep::FSnapshot Before;
	CrashSweep::FSnapshot After;
	int32 Total = 0;
	RunWholeFromPristine(Name, Before, After, Total);
	if (HasFatalFailure())
	{
		return;
	}
	TArray<FString> Failures;
	int32 Tried = 0;
	for (const int32 N : PointsToTry(Total, 6))
	{
		RestoreFromPristine();
		const int32 Status = RunChild(Name, N, FString::Printf(TEXT("point-%d.log"), N));
		if (WIFEXITED(Status) && WEXITSTATUS(Status) == 0)
		{
			break;
		}
		ASSERT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGKILL) << "point " << N << " ended otherwise than by the crash point (status " << Status << "); see "
			<< CrashSweep::U8(LogDir());
		++Tried;
		Restart();
		for (const FString& Violation : CheckCrateWhileAnotherMachineWorks(Folders))
		{
			Failures.Add(FString::Printf(TEXT("point %d of %d, while fresh: %s"), N, Total, *Violation));
		}
		SetBackAllFileTimes(Folders.Library, 11.0);
		for (const FString& Violation : CheckAfterRestart(Name, Before, After))
		{
			Failures.Add(FString::Printf(TEXT("point %d of %d, once stale: %s"), N, Total, *Violation));
		}
	}
	ReportSweep(Name, Tried, Total, Failures);
}
