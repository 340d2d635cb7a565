#include "ZellvaneSubsystem.h"

#include "ZellvaneEntryClaim.h"
#include "ZellvaneFeedbackContext.h"
#include "ZellvaneLibraryLock.h"
#include "ZellvaneLog.h"
#include "ZellvaneRecordLock.h"
#include "ZellvaneRecovery.h"
#include "ZellvaneSelfContained.h"
#include "ZellvaneUtils.h"
#include "ZellvaneWorkMarker.h"

#include "AssetRegistry/AssetData.h"
#include "AssetToolsModule.h"
#include "Framework/Application/SlateApplication.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "IAssetTools.h"
#include "Misc/FeedbackContext.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Misc/ScopedSlowTask.h"
#include "ObjectTools.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#define LOCTEXT_NAMESPACE "ZellvaneSubsystem"

// A conversion touches the project first (an import when needed, then the rewritten copy), then the library's
// backup folder, and the entry folder last. Everything that can be checked is checked before the entry folder is
// written, and a write that fails midway is undone from the backup, so an entry is either fully converted or left
// as it was. The backup carries a marker while the entry's files and record disagree: should the editor die then,
// the next start puts the files back from the backup.
namespace
{
	struct FSelfContainedNames
	{
		FString CopyFolderName;
		// "/Game/Oxtarra/<copy folder>".
		FString PackageRoot;
		FString SafeName;
	};

	FSelfContainedNames MakeNames(const FZellvaneEntry& Entry)
	{
		const FString BaseName = !Entry.DisplayName.IsEmpty() ? Entry.DisplayName
			: !Entry.PrimaryClass.IsEmpty() ? Entry.PrimaryClass : FString(TEXT("Asset"));
		FSelfContainedNames Names;
		Names.CopyFolderName = ZellvanePaths::ProjectCopyFolderName(BaseName, Entry.Id);
		Names.PackageRoot = FString::Printf(TEXT("/Game/Oxtarra/%s"), *Names.CopyFolderName);
		Names.SafeName = ZellvanePaths::SanitizePathSegment(BaseName);
		return Names;
	}

	// Old long package name -> its name below the package root, for the entry's own /Game packages.
	TMap<FString, FString> BuildPackageMap(const FZellvaneEntry& Entry, const FString& PackageRoot)
	{
		TMap<FString, FString> Map;
		for (const FZellvaneFileRecord& Record : Entry.Files)
		{
			if (Record.IsAssetPackageFile() && Record.PackageName.StartsWith(TEXT("/Game/"), ESearchCase::IgnoreCase))
			{
				Map.Add(Record.PackageName, FString::Printf(TEXT("%s/%s"), *PackageRoot, *Record.PackageName.RightChop(6)));
			}
		}
		return Map;
	}

	void TickSlateOnce()
	{
		if (FSlateApplication::IsInitialized())
		{
			FSlateApplication::Get().Tick();
		}
	}

	// The engine's own slow tasks show as corner notifications while this is alive.
	class FScopedFeedbackContext
	{
	public:
		FScopedFeedbackContext() : Previous(GWarn) { GWarn = &Feedback; }
		~FScopedFeedbackContext() { GWarn = Previous; }
		FScopedFeedbackContext(const FScopedFeedbackContext&) = delete;
		FScopedFeedbackContext& operator=(const FScopedFeedbackContext&) = delete;

	private:
		FZellvaneFeedbackContext Feedback;
		FFeedbackContext* Previous;
	};

	void MakePackageFolders(const TMap<FString, FString>& Map)
	{
		for (const TPair<FString, FString>& Pair : Map)
		{
			FString File;
			if (FPackageName::TryConvertLongPackageNameToFilename(Pair.Value, File, FPackageName::GetAssetPackageExtension()))
			{
				IFileManager::Get().MakeDirectory(*FPaths::GetPath(File), true);
			}
		}
	}

	TArray<UPackage*> CollectPackages(const FDuplicatedObjects& Duplicated)
	{
		TArray<UPackage*> Packages;
		for (const TWeakObjectPtr<UObject>& Weak : Duplicated)
		{
			if (UObject* Object = Weak.Get())
			{
				if (UPackage* Package = Object->GetOutermost())
				{
					Packages.AddUnique(Package);
				}
			}
		}
		return Packages;
	}

	// A package is saved into the file it already has, so a level stays one ".umap" and never gains a ".uasset" twin.
	FString SaveTargetOf(const FString& PackageName)
	{
		FString Existing;
		if (FPackageName::DoesPackageExist(PackageName, &Existing))
		{
			return Existing;
		}
		FString File;
		return FPackageName::TryConvertLongPackageNameToFilename(PackageName, File, FPackageName::GetAssetPackageExtension()) ? File : FString();
	}

	void SaveRewrittenPackages(const FDuplicatedObjects& Duplicated, FSlowTask& Task)
	{
		const TArray<UPackage*> Packages = CollectPackages(Duplicated);
		for (UPackage* Package : Packages)
		{
			const FString Name = Package->GetName();
			const FString File = SaveTargetOf(Name);
			if (File.IsEmpty())
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[selfcontained] no filename for package %s"), *Name);
				continue;
			}
			IFileManager::Get().MakeDirectory(*FPaths::GetPath(File), true);
			Task.EnterProgressFrame(1.0f, FText::Format(LOCTEXT("UpgradePhaseSaveFmt", "正在保存 {0}"), FText::FromString(FPackageName::GetShortName(Name))));
			if (UPackage::SavePackage(Package, nullptr, RF_Public | RF_Standalone, *File, GWarn, nullptr, false, true, SAVE_NoError, nullptr, FDateTime(), true))
			{
				UE_LOG(LogOxtarra, Verbose, TEXT("[selfcontained] saved %s"), *Name);
			}
			else
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[selfcontained] failed to save %s"), *Name);
			}
		}
		UE_LOG(LogOxtarra, Display, TEXT("[selfcontained] wrote %d rewritten package(s) to disk"), Packages.Num());
	}

	// What the conversion adds to the project, so that a conversion that fails takes it out again: the packages of
	// the copy that were not in the project before, and the folders made for them. A package that was there before
	// is the user's (or an earlier copy's) and stays, overwritten or not.
	class FProjectCopyUndo
	{
	public:
		explicit FProjectCopyUndo(const TMap<FString, FString>& Map)
		{
			const FString Content = FPaths::ConvertRelativePathToFull(FPaths::ProjectContentDir());
			for (const TPair<FString, FString>& Pair : Map)
			{
				FString File;
				if (FPackageName::DoesPackageExist(Pair.Value) || !FPackageName::TryConvertLongPackageNameToFilename(Pair.Value, File, FPackageName::GetAssetPackageExtension()))
				{
					continue;
				}
				NewPackages.Add(Pair.Value);
				for (FString Folder = FPaths::GetPath(FPaths::ConvertRelativePathToFull(File)); Folder.Len() > Content.Len() && Folder.StartsWith(Content);
					 Folder = FPaths::GetPath(Folder))
				{
					if (!IFileManager::Get().DirectoryExists(*Folder))
					{
						NewFolders.AddUnique(Folder);
					}
				}
			}
		}

		void Run() const
		{
			TArray<UObject*> Objects;
			for (const FString& Package : NewPackages)
			{
				if (UPackage* Loaded = FindPackage(nullptr, *Package))
				{
					Objects.Append(Loaded->GetTopLevelObjects());
				}
			}
			// The editor's own delete: the objects leave memory and the registry, and their package files go.
			ObjectTools::DeleteObjects(Objects, false);
			int32 Removed = 0;
			for (const FString& Package : NewPackages)
			{
				Removed += DeleteLeftFiles(Package);
			}
			TArray<FString> Folders = NewFolders;
			Folders.Sort([](const FString& A, const FString& B) { return A.Len() > B.Len(); });
			for (const FString& Folder : Folders)
			{
				IFileManager::Get().DeleteDirectory(*Folder, false, false);
			}
			UE_LOG(LogOxtarra, Display, TEXT("[selfcontained] removed the unfinished project copy: %d package(s) and %d file(s) left by them"), NewPackages.Num(),
				Removed);
		}

	private:
		// Files of a package that was never loaded (the copy failed before it could load it).
		static int32 DeleteLeftFiles(const FString& Package)
		{
			int32 Removed = 0;
			for (const FString& Extension : {FPackageName::GetAssetPackageExtension(), FPackageName::GetMapPackageExtension(), FString(TEXT(".uexp"))})
			{
				FString File;
				if (FPackageName::TryConvertLongPackageNameToFilename(Package, File, Extension) && IFileManager::Get().FileExists(*File)
					&& IFileManager::Get().Delete(*File, false, true, true))
				{
					++Removed;
				}
			}
			return Removed;
		}

		TArray<FString> NewPackages;
		TArray<FString> NewFolders;
	};

	// Steps 7 to 10: the rewritten copy in the project, saved to disk.
	bool CopyIntoProject(const TMap<FString, FString>& Map, FSlowTask& Task, FString& OutError)
	{
		MakePackageFolders(Map);
		FScopedFeedbackContext Feedback;
		FDuplicatedObjects Duplicated;
		if (!FAssetToolsModule::GetModule().AdvancedCopyPackages(Map, true, true, &Duplicated, EMessageSeverity::Info))
		{
			OutError = TEXT("the engine copy (reference fixup) failed - the library was left untouched");
			return false;
		}
		SaveRewrittenPackages(Duplicated, Task);
		return true;
	}

	// One entry file to replace by its rewritten version, and the record it becomes.
	struct FWriteBack
	{
		int32 RecordIndex = INDEX_NONE;
		FString Source;
		FString Dest;
		// Older layout: the file the record named before its RelativePath changed; removed once the entry is saved.
		FString OldFile;
		FString NewPackage;
		FString NewRelativePath;
	};

	// The entry file a record is written to: its own name in the entry, or, in the older layout, "Files/" and its
	// new RelativePath, where every reader of that layout looks. Empty when the record names no file inside the entry.
	FString WriteBackDestination(const FString& EntryFolder, const FZellvaneFileRecord& Record, const FString& NewRelativePath, FString& OutOldFile)
	{
		if (!Record.FileNameInEntry.IsEmpty())
		{
			return ZellvanePaths::IsUnsafeRelativePath(Record.FileNameInEntry) ? FString() : FPaths::Combine(EntryFolder, Record.FileNameInEntry);
		}
		if (ZellvanePaths::IsUnsafeRelativePath(Record.RelativePath) || ZellvanePaths::IsUnsafeRelativePath(NewRelativePath))
		{
			return FString();
		}
		OutOldFile = FPaths::Combine(EntryFolder, TEXT("Files"), Record.RelativePath);
		return FPaths::Combine(EntryFolder, TEXT("Files"), NewRelativePath);
	}

	// Every file of every mapped package, companions included: a package whose companion did not come back would
	// be a broken package in the library. Returns the number of records that cannot be written back.
	int32 PlanWriteBack(const FZellvaneEntry& Entry, const FString& EntryFolder, const TMap<FString, FString>& Map, const FString& CopyFolderName,
		TArray<FWriteBack>& OutPlan)
	{
		int32 Failed = 0;
		for (int32 Index = 0; Index < Entry.Files.Num(); ++Index)
		{
			const FZellvaneFileRecord& Record = Entry.Files[Index];
			const FString* NewPackage = Record.PackageName.IsEmpty() || Record.RelativePath.IsEmpty() ? nullptr : Map.Find(Record.PackageName);
			if (!NewPackage)
			{
				continue;
			}
			FWriteBack Item;
			const FString Extension = ZellvanePaths::RecordFileExtension(Record);
			Item.RecordIndex = Index;
			Item.NewPackage = *NewPackage;
			Item.NewRelativePath = FString::Printf(TEXT("Game/Oxtarra/%s/%s%s"), *CopyFolderName, *Record.PackageName.RightChop(6), *Extension);
			Item.Source = FPackageName::LongPackageNameToFilename(Item.NewPackage, Extension);
			Item.Dest = WriteBackDestination(EntryFolder, Record, Item.NewRelativePath, Item.OldFile);
			if (Item.Source.IsEmpty() || !FPaths::FileExists(Item.Source))
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[selfcontained] rewritten file not found in the project: %s%s"), *Item.NewPackage, *Extension);
				++Failed;
			}
			else if (Item.Dest.IsEmpty())
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[selfcontained] could not write back: %s names no file inside the entry"), *Record.RelativePath);
				++Failed;
			}
			else
			{
				OutPlan.Add(MoveTemp(Item));
			}
		}
		return Failed;
	}

	FString BackupFileOf(const FString& EntryFolder, const FString& BackupFolder, const FString& File)
	{
		FString Relative = File;
		const FString Base = EntryFolder.EndsWith(TEXT("/")) ? EntryFolder : EntryFolder + TEXT("/");
		return FPaths::MakePathRelativeTo(Relative, *Base) && !ZellvanePaths::HasParentSegment(Relative) ? FPaths::Combine(BackupFolder, Relative) : FString();
	}

	// Copies every file below the entry folder into a staging folder that takes the backup's name once it is whole
	// (a start removes a staging folder an editor left behind); a backup that misses a file is removed, since it
	// could not undo the conversion.
	bool BackUpEntryFolder(const FString& EntryFolder, const FString& BackupFolder, const FString& DisplayName, FString& OutError)
	{
		const FString Staging = BackupFolder + ZellvaneRecovery::UnfinishedBackupSuffix;
		TArray<FString> Files;
		IFileManager::Get().FindFilesRecursive(Files, *EntryFolder, TEXT("*"), true, false);
		// The lock of the record is a writer's, for the moment of its write: no file of the entry.
		Files.RemoveAll([](const FString& File) { return FZellvaneRecordLock::IsLockFileName(FPaths::GetCleanFilename(File)); });
		// Marked while it is filled, so that another editor's start does not take it for one an editor left behind.
		ZellvaneWorkMarker::MarkFolder(Staging);
		int32 Copied = 0;
		for (const FString& File : Files)
		{
			const FString Target = BackupFileOf(EntryFolder, Staging, File);
			Copied += !Target.IsEmpty() && ZellvanePaths::CopyFileChecked(File, Target) ? 1 : 0;
		}
		UE_LOG(LogOxtarra, Display, TEXT("[selfcontained] backed up %d file(s) of \"%s\" -> %s"), Copied, *DisplayName, *BackupFolder);
		ZellvaneWorkMarker::UnmarkFolder(Staging);
		if (Copied == Files.Num() && IFileManager::Get().Move(*BackupFolder, *Staging, false, true))
		{
			return true;
		}
		IFileManager::Get().DeleteDirectory(*Staging, false, true);
		OutError = FString::Printf(TEXT("the backup of the entry could not be made whole (%d of %d file(s) copied to %s) - the entry was left untouched"),
			Copied, Files.Num(), *BackupFolder);
		return false;
	}

	// Puts the entry's files back as the backup holds them; files that the backup does not know were new and go.
	// Returns the number of files that could not be put back.
	int32 RestoreFromBackup(const TArray<FWriteBack>& Written, const FString& EntryFolder, const FString& BackupFolder)
	{
		int32 Failed = 0;
		for (const FWriteBack& Item : Written)
		{
			const FString Backup = BackupFileOf(EntryFolder, BackupFolder, Item.Dest);
			const bool bRestored = !Backup.IsEmpty() && FPaths::FileExists(Backup) ? ZellvanePaths::CopyFileChecked(Backup, Item.Dest)
				: IFileManager::Get().Delete(*Item.Dest, false, true, true);
			if (!bRestored)
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[selfcontained] could not put back %s from %s"), *Item.Dest, *BackupFolder);
				++Failed;
			}
		}
		return Failed;
	}

	// The end of a failed write-back's message: whether the entry is whole again.
	FString DescribeRestore(int32 Unrestored, const FString& BackupFolder)
	{
		return Unrestored == 0 ? FString::Printf(TEXT("the entry's files were put back from %s"), *BackupFolder)
			: FString::Printf(TEXT("%d file(s) could not be put back; the entry's earlier files are in %s"), Unrestored, *BackupFolder);
	}

	FString MarkerIn(const FString& BackupFolder) { return FPaths::Combine(BackupFolder, ZellvaneRecovery::UnfinishedConversionMarker); }

	bool MarkConversionUnfinished(const FString& BackupFolder, FString& OutError)
	{
		// Names the process, so that another editor starting meanwhile leaves a conversion under way alone.
		const FString Text = FString(TEXT("the entry's files are being replaced; this backup holds them as they were\n")) + FZellvaneProcessMark::Current().ToText();
		if (FFileHelper::SaveStringToFile(Text, *MarkerIn(BackupFolder)))
		{
			return true;
		}
		OutError = FString::Printf(TEXT("could not mark the backup %s - the entry was left untouched"), *BackupFolder);
		return false;
	}

	// Only once the entry is whole again (converted, or put back): a start that finds the marker rolls back.
	void ClearConversionMarker(const FString& BackupFolder) { IFileManager::Get().Delete(*MarkerIn(BackupFolder), false, true, true); }

	// Returns the items written; stops at nothing, so that every failure is logged.
	TArray<FWriteBack> RunWriteBack(const TArray<FWriteBack>& Plan, int32& OutFailed)
	{
		TArray<FWriteBack> Written;
		OutFailed = 0;
		for (const FWriteBack& Item : Plan)
		{
			if (ZellvanePaths::CopyFileChecked(Item.Source, Item.Dest))
			{
				Written.Add(Item);
			}
			else
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[selfcontained] could not write back: %s"), *Item.Dest);
				++OutFailed;
			}
		}
		return Written;
	}

	void ApplyWriteBack(FZellvaneEntry& Entry, const TArray<FWriteBack>& Written, const TMap<FString, FString>& Map)
	{
		for (const FWriteBack& Item : Written)
		{
			FZellvaneFileRecord& Record = Entry.Files[Item.RecordIndex];
			Record.PackageName = Item.NewPackage;
			Record.RelativePath = Item.NewRelativePath;
			Record.SizeBytes = IFileManager::Get().FileSize(*Item.Dest);
		}
		// The primary stays the same asset: the first package record only stands in when the old one is not mapped.
		const FString* Primary = Entry.PrimaryPackage.IsEmpty() ? nullptr : Map.Find(Entry.PrimaryPackage);
		const FZellvaneFileRecord* First = Entry.Files.FindByPredicate([](const FZellvaneFileRecord& Record) { return Record.IsAssetPackageFile(); });
		Entry.PrimaryPackage = Primary ? *Primary : First ? First->PackageName : Entry.PrimaryPackage;
		Entry.PrimaryObjectPath = FString::Printf(TEXT("%s.%s"), *Entry.PrimaryPackage, *FPackageName::GetShortName(Entry.PrimaryPackage));
		Entry.RecomputeTotalSize();
	}

	void RemoveOlderLayoutLeftovers(const TArray<FWriteBack>& Written)
	{
		for (const FWriteBack& Item : Written)
		{
			const bool bStillUsed = Written.ContainsByPredicate([&Item](const FWriteBack& Other) { return Other.Dest.Equals(Item.OldFile, ESearchCase::IgnoreCase); });
			if (!Item.OldFile.IsEmpty() && !bStillUsed && !Item.OldFile.Equals(Item.Dest, ESearchCase::IgnoreCase))
			{
				IFileManager::Get().Delete(*Item.OldFile, false, true, true);
			}
		}
	}
}

namespace ZellvaneSubsystem
{
	FString MakeSelfContainedBackupFolder(const FString& LibraryRoot, const FString& SafeName, const FString& EntryId)
	{
		const FString Stamp = ZellvanePaths::UtcNowString().Replace(TEXT(":"), TEXT("-")).Replace(TEXT("."), TEXT("-"));
		const FString ShortId = ZellvanePaths::ShortId(EntryId);
		const FString Name = ShortId.IsEmpty() ? FString::Printf(TEXT("%s_%s"), *SafeName, *Stamp) : FString::Printf(TEXT("%s__%s_%s"), *SafeName, *ShortId, *Stamp);
		const FString Base = FPaths::Combine(LibraryRoot, TEXT("_backup_before_selfcontained"), Name);
		FString Folder = Base;
		for (int32 Suffix = 2; IFileManager::Get().DirectoryExists(*Folder); ++Suffix)
		{
			Folder = FString::Printf(TEXT("%s_%d"), *Base, Suffix);
		}
		return Folder;
	}
}

namespace
{
	// The stamp and its same-second suffix behind "__<id8>_" in a backup folder's name; empty when the folder is
	// not a backup of that id.
	FString BackupStampOf(const FString& FolderName, const FString& ShortId)
	{
		const FString Marker = FString::Printf(TEXT("__%s_"), *ShortId);
		const int32 At = FolderName.Find(Marker, ESearchCase::IgnoreCase, ESearchDir::FromEnd);
		if (At == INDEX_NONE)
		{
			return FString();
		}
		const FString Rest = FolderName.RightChop(At + Marker.Len());
		const bool bStamp = Rest.Len() >= 5 && FChar::IsDigit(Rest[0]) && FChar::IsDigit(Rest[1]) && FChar::IsDigit(Rest[2]) && FChar::IsDigit(Rest[3])
			&& Rest[4] == TEXT('-');
		return bStamp ? Rest : FString();
	}

	// Oldest first: by stamp, then a longer same-second suffix ("_10") after a shorter one ("_9").
	bool IsOlderBackup(const FString& A, const FString& B)
	{
		return A.Len() != B.Len() && A.Left(20).Equals(B.Left(20), ESearchCase::IgnoreCase) ? A.Len() < B.Len() : A.Compare(B, ESearchCase::IgnoreCase) < 0;
	}
}

void ZellvaneSubsystem::PruneSelfContainedBackups(const FString& LibraryRoot, const FString& EntryId, int32 KeepCount, const FString& JustMade)
{
	const FString Root = FPaths::Combine(LibraryRoot, TEXT("_backup_before_selfcontained"));
	const FString ShortId = ZellvanePaths::ShortId(EntryId);
	if (ShortId.IsEmpty() || !IFileManager::Get().DirectoryExists(*Root))
	{
		return;
	}
	TArray<FString> Folders;
	IFileManager::Get().FindFiles(Folders, *FPaths::Combine(Root, TEXT("*")), false, true);
	TArray<TPair<FString, FString>> Backups;
	for (const FString& Folder : Folders)
	{
		const FString Stamp = BackupStampOf(Folder, ShortId);
		if (!JustMade.IsEmpty() && Folder.Equals(JustMade, ESearchCase::IgnoreCase))
		{
			--KeepCount;
		}
		else if (!Stamp.IsEmpty())
		{
			Backups.Add(TPair<FString, FString>(Stamp, Folder));
		}
	}
	Backups.Sort([](const TPair<FString, FString>& A, const TPair<FString, FString>& B) { return IsOlderBackup(A.Key, B.Key); });
	for (int32 Index = 0; Index < Backups.Num() - KeepCount; ++Index)
	{
		if (IFileManager::Get().DeleteDirectory(*FPaths::Combine(Root, Backups[Index].Value), false, true))
		{
			UE_LOG(LogOxtarra, Display, TEXT("[selfcontained] pruned old backup: %s"), *Backups[Index].Value);
		}
		else
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[selfcontained] could not prune old backup: %s"), *Backups[Index].Value);
		}
	}
}

bool FZellvaneManager::IsEntrySelfContained(const FZellvaneEntry& Entry) const
{
	FString Package = Entry.PrimaryPackage;
	if (Package.IsEmpty())
	{
		const FZellvaneFileRecord* First = Entry.Files.FindByPredicate([](const FZellvaneFileRecord& Record) { return Record.IsAssetPackageFile(); });
		Package = First ? First->PackageName : FString();
	}
	return !Package.IsEmpty() && Package.StartsWith(TEXT("/Game/Oxtarra/"), ESearchCase::IgnoreCase) && FPackageName::DoesPackageExist(Package, nullptr, true);
}

namespace
{
	bool RestoreEntryIntoProject(FZellvaneManager& Manager, const FZellvaneEntry& Entry)
	{
		const FZellvaneImportOptions Options = FZellvaneManager::MakeImportOptionsFromSettings();
		TArray<FAssetData> Imported;
		const bool bImported = Manager.ImportEntry(Entry, Options, Imported);
		Manager.InvalidateAvailabilityCache();
		return bImported;
	}

	// Returns the start toast, which the result replaces.
	TSharedPtr<SNotificationItem> ShowConversionStart(const FZellvaneEntry& Entry, FSlowTask& Task, bool bQuiet)
	{
		TSharedPtr<SNotificationItem> Toast;
		if (!bQuiet)
		{
			Toast = ZellvaneNotify::PostKept(FText::Format(LOCTEXT("UpgradeSelfContainedNotifyFmt",
				"正在把「{0}」做成自包含（改写包引用；依赖重的素材可能要等一分钟，之后导入这条素材就是秒级）"), FText::FromString(Entry.DisplayName)), 90.0f,
				SNotificationItem::CS_None);
			Task.MakeDialog(false);
		}
		TickSlateOnce();
		Task.EnterProgressFrame(1.0f, LOCTEXT("UpgradePhaseCopy", "正在拷贝包并改写引用（引擎在这一步是阻塞的）……"));
		return Toast;
	}

	// Steps after the backup: the entry's files, then its record; a failure at either puts the files back.
	bool StoreSelfContainedEntry(FZellvaneManager& Manager, FZellvaneEntry& Entry, const FString& EntryFolder, const FString& BackupFolder,
		const TMap<FString, FString>& Map, const TArray<FWriteBack>& Plan, FString& OutError)
	{
		int32 Failed = 0;
		const TArray<FWriteBack> Written = RunWriteBack(Plan, Failed);
		if (Failed > 0)
		{
			const int32 Unrestored = RestoreFromBackup(Written, EntryFolder, BackupFolder);
			if (Unrestored == 0)
			{
				ClearConversionMarker(BackupFolder);
			}
			OutError = FString::Printf(TEXT("write-back incomplete (%d rewritten, %d failed) - %s"), Written.Num(), Failed, *DescribeRestore(Unrestored, BackupFolder));
			UE_LOG(LogOxtarra, Error, TEXT("[selfcontained] %s"), *OutError);
			return false;
		}
		FZellvaneEntry Updated = Entry;
		ApplyWriteBack(Updated, Written, Map);
		Updated.ContentSignature = Manager.ComputeEntrySignature(Updated);
		if (!Manager.SaveEntryMetadata(Updated))
		{
			const int32 Unrestored = RestoreFromBackup(Written, EntryFolder, BackupFolder);
			if (Unrestored == 0)
			{
				ClearConversionMarker(BackupFolder);
			}
			OutError = Unrestored == 0 ? FString(TEXT("the files were rewritten but entry.json could not be written (the previous files were put back from the backup)"))
				: FString::Printf(TEXT("the files were rewritten but entry.json could not be written (%s)"), *DescribeRestore(Unrestored, BackupFolder));
			return false;
		}
		RemoveOlderLayoutLeftovers(Written);
		ClearConversionMarker(BackupFolder);
		Entry = Updated;
		// The list's own record, when the caller converted a copy of it, must not keep naming the old packages.
		const FZellvaneEntryPtr Listed = Manager.FindEntryById(Entry.Id);
		if (Listed.IsValid() && Listed.Get() != &Entry)
		{
			*Listed = Entry;
		}
		UE_LOG(LogOxtarra, Display, TEXT("[selfcontained] \"%s\" is now self-contained: %d file(s) rewritten into %s (package path %s)"), *Entry.DisplayName,
			Written.Num(), TEXT("/Game/Oxtarra/"), *Entry.PrimaryPackage);
		Manager.OnLibraryChanged.Broadcast();
		return true;
	}
}

namespace
{
	// Steps 1 to 4: what the records alone decide is checked before the project is touched, so an entry that cannot
	// be converted is neither imported nor copied for nothing. bOutDone: the entry turned out self-contained.
	bool PrepareConversion(FZellvaneManager& Manager, const FZellvaneEntry& Entry, const TMap<FString, FString>& Map, const FString& EntryFolder,
		bool& bOutDone, FString& OutError)
	{
		bOutDone = false;
		if (Map.IsEmpty())
		{
			OutError = TEXT("the entry has no /Game asset packages to rewrite");
			return false;
		}
		if (!IFileManager::Get().DirectoryExists(*EntryFolder))
		{
			OutError = FString::Printf(TEXT("the entry folder is missing: %s"), *EntryFolder);
			return false;
		}
		// A display name with a space, dot or '&' names a folder but not a package path; the engine's copy would
		// refuse it only after the import.
		for (const TPair<FString, FString>& Pair : Map)
		{
			FText Reason;
			if (!FPackageName::IsValidLongPackageName(Pair.Value, false, &Reason))
			{
				OutError = FString::Printf(TEXT("%s is not a valid package name (%s) - rename the entry without such characters first"), *Pair.Value, *Reason.ToString());
				return false;
			}
		}
		if (!Manager.IsEntryInProject(Entry) && !RestoreEntryIntoProject(Manager, Entry))
		{
			OutError = TEXT("could not restore the entry into this project first (the source packages are not loadable)");
			return false;
		}
		// An entry converted before whose copy had left the project is whole again once imported; mapping its
		// packages once more would nest a second copy folder inside the first.
		bOutDone = Manager.IsEntrySelfContained(Entry);
		if (bOutDone)
		{
			UE_LOG(LogOxtarra, Display, TEXT("[selfcontained] \"%s\" was self-contained already; its packages are back in the project"), *Entry.DisplayName);
		}
		return true;
	}
}

namespace
{
	// Steps 7 to 16, once the project holds the entry: every failure here leaves the entry as it was.
	bool ConvertWithProjectCopy(FZellvaneManager& Manager, FZellvaneEntry& Entry, const FSelfContainedNames& Names, const TMap<FString, FString>& Map,
		const FString& EntryFolder, FSlowTask& Task, FString& OutError)
	{
		if (!CopyIntoProject(Map, Task, OutError))
		{
			return false;
		}
		// Every file must be placeable before the first is written, and the backup whole before the entry is touched.
		TArray<FWriteBack> Plan;
		const int32 Unplaceable = PlanWriteBack(Entry, EntryFolder, Map, Names.CopyFolderName, Plan);
		if (Unplaceable > 0 || Plan.IsEmpty())
		{
			OutError = FString::Printf(TEXT("write-back not started (%d file(s) ready, %d missing from the rewritten copy or outside the entry) - the entry was left untouched"),
				Plan.Num(), Unplaceable);
			UE_LOG(LogOxtarra, Error, TEXT("[selfcontained] %s"), *OutError);
			return false;
		}
		const FString BackupFolder = ZellvaneSubsystem::MakeSelfContainedBackupFolder(Manager.GetLibraryRoot(), Names.SafeName, Entry.Id);
		if (!BackUpEntryFolder(EntryFolder, BackupFolder, Entry.DisplayName, OutError))
		{
			UE_LOG(LogOxtarra, Error, TEXT("[selfcontained] %s"), *OutError);
			return false;
		}
		ZellvaneSubsystem::PruneSelfContainedBackups(Manager.GetLibraryRoot(), Entry.Id, 1, FPaths::GetCleanFilename(BackupFolder));
		if (!MarkConversionUnfinished(BackupFolder, OutError))
		{
			UE_LOG(LogOxtarra, Error, TEXT("[selfcontained] %s"), *OutError);
			return false;
		}
		return StoreSelfContainedEntry(Manager, Entry, EntryFolder, BackupFolder, Map, Plan, OutError);
	}
}

bool FZellvaneManager::MakeEntrySelfContained(FZellvaneEntry& Entry, FString& OutError, bool bQuiet)
{
	const bool bMade = ConvertEntryToSelfContained(Entry, OutError, bQuiet);
	if (!bQuiet)
	{
		const FText Name = FText::FromString(Entry.DisplayName);
		if (bMade)
		{
			ShowSelfContainedResult(FText::Format(LOCTEXT("UpgradeSelfContainedDoneFmt", "「{0}」现在是自包含的了 —— 之后导入它是秒级"), Name),
				SNotificationItem::CS_Success, 5.0f);
		}
		else
		{
			ShowSelfContainedResult(FText::Format(LOCTEXT("UpgradeSelfContainedErrorFmt", "没能把「{0}」做成自包含：{1}"), Name, FText::FromString(OutError)),
				SNotificationItem::CS_Fail, 12.0f);
		}
	}
	return bMade;
}

void FZellvaneManager::ShowSelfContainedResult(const FText& Text, SNotificationItem::ECompletionState State, float Seconds)
{
	ZellvaneNotify::Replace(SelfContainedProgressToast, Text, Seconds, State);
	SelfContainedProgressToast.Reset();
}

bool FZellvaneManager::ConvertEntryToSelfContained(FZellvaneEntry& Entry, FString& OutError, bool bQuiet)
{
	OutError.Reset();
	SelfContainedProgressToast.Reset();
	if (IsEntrySelfContained(Entry))
	{
		return true;
	}
	// The conversion rewrites the entry's files and then its record: claimed as a save of them is, for as long as it
	// runs. A save of the entry in flight, here or in another editor, refuses it; one that starts meanwhile meets it.
	const TUniquePtr<FZellvaneEntryClaim> Claim = FZellvaneEntryClaim::Claim(GetLibraryRoot(), EZellvaneEntryWork::Save,
		{FZellvaneEntryClaim::FItem{Entry.Id, GetEntryFolder(Entry), true}}, OutError);
	if (!Claim)
	{
		return false;
	}
	const FSelfContainedNames Names = MakeNames(Entry);
	const TMap<FString, FString> Map = BuildPackageMap(Entry, Names.PackageRoot);
	const FString EntryFolder = GetEntryFolder(Entry);
	bool bDone = false;
	if (!PrepareConversion(*this, Entry, Map, EntryFolder, bDone, OutError) || bDone)
	{
		return bDone;
	}
	FScopedSlowTask Task((float)Map.Num() + 1.0f, FText::Format(LOCTEXT("UpgradingToSelfContainedFmt",
		"正在把「{0}」做成自包含 —— 只有首次导入需要，大素材可能要等一分钟（之后导入是秒级）"), FText::FromString(Entry.DisplayName)));
	SelfContainedProgressToast = ShowConversionStart(Entry, Task, bQuiet);
	const FProjectCopyUndo Undo(Map);
	if (!ConvertWithProjectCopy(*this, Entry, Names, Map, EntryFolder, Task, OutError))
	{
		Undo.Run();
		return false;
	}
	return true;
}

namespace
{
	bool UpgradeOneOfAll(FZellvaneManager& Manager, FZellvaneEntry& Entry, int32 Position, int32 Total, TArray<FString>& OutFailedNames)
	{
		const double Start = FPlatformTime::Seconds();
		FString Error;
		const bool bOk = Manager.MakeEntrySelfContained(Entry, Error, true);
		const double Seconds = FPlatformTime::Seconds() - Start;
		if (bOk)
		{
			UE_LOG(LogOxtarra, Display, TEXT("Oxtarra.UpgradeAllEntries: [%d/%d] \"%s\" -> ok in %.1f s"), Position, Total, *Entry.DisplayName, Seconds);
			return true;
		}
		OutFailedNames.Add(Entry.DisplayName);
		UE_LOG(LogOxtarra, Warning, TEXT("Oxtarra.UpgradeAllEntries: [%d/%d] \"%s\" -> FAILED in %.1f s: %s"), Position, Total, *Entry.DisplayName, Seconds, *Error);
		return false;
	}
}

int32 FZellvaneManager::UpgradeAllEntriesToSelfContained(TArray<FString>& OutFailedNames, bool& bOutCancelled)
{
	OutFailedNames.Reset();
	bOutCancelled = false;
	TArray<FZellvaneEntryPtr> Pending;
	for (const FZellvaneEntryPtr& Entry : Entries)
	{
		if (Entry.IsValid() && !IsEntrySelfContained(*Entry))
		{
			Pending.Add(Entry);
		}
	}
	if (Pending.IsEmpty())
	{
		UE_LOG(LogOxtarra, Display, TEXT("Oxtarra.UpgradeAllEntries: every entry is already self-contained"));
		ZellvaneNotify::Info(LOCTEXT("UpgradeAllNone", "库里所有条目都已经是自包含的，无需处理"), 10.0f);
		return 0;
	}
	const int32 Total = Pending.Num();
	UE_LOG(LogOxtarra, Display, TEXT("Oxtarra.UpgradeAllEntries: %d entr(ies) to upgrade; each one is a blocking engine copy that can take up to a minute"), Total);
	FScopedSlowTask Task((float)Total, FText::Format(LOCTEXT("UpgradeAllTaskFmt", "正在把 {0} 条素材升级为自包含（每条最多可能要一分钟；可以在条目之间取消）"), FText::AsNumber(Total)));
	Task.MakeDialog(true);
	TickSlateOnce();
	int32 Upgraded = 0;
	int32 Processed = 0;
	for (; Processed < Total && !Task.ShouldCancel(); ++Processed)
	{
		FZellvaneEntry& Entry = *Pending[Processed];
		Task.EnterProgressFrame(1.0f, FText::Format(LOCTEXT("UpgradeAllStepFmt", "{0} / {1}：{2}"), FText::AsNumber(Processed + 1), FText::AsNumber(Total),
			FText::FromString(Entry.DisplayName)));
		TickSlateOnce();
		if (UpgradeOneOfAll(*this, Entry, Processed + 1, Total, OutFailedNames))
		{
			++Upgraded;
		}
	}
	if (Processed < Total)
	{
		bOutCancelled = true;
		UE_LOG(LogOxtarra, Warning, TEXT("Oxtarra.UpgradeAllEntries: cancelled after %d / %d"), Processed, Total);
	}
	UE_LOG(LogOxtarra, Display, TEXT("Oxtarra.UpgradeAllEntries: done - %d upgraded, %d failed, cancelled=%d"), Upgraded, OutFailedNames.Num(), bOutCancelled ? 1 : 0);
	return Upgraded;
}

bool FZellvaneManager::UpgradeSavedEntriesToSelfContained(FZellvaneEntryPtr Entry)
{
	if (!Entry.IsValid())
	{
		return false;
	}
	FString Error;
	if (!MakeEntrySelfContained(*Entry, Error, false))
	{
		UE_LOG(LogOxtarra, Warning, TEXT("[selfcontained] save-time upgrade skipped for \"%s\": %s (the entry stays a verbatim copy)"), *Entry->DisplayName, *Error);
	}
	// A save copies files into the library and stages nothing in the project, so a "Content/Oxtarra/<name>"
	// folder is never this save's to remove: it is the user's content, or another entry's copy.
	return false;
}

#undef LOCTEXT_NAMESPACE
