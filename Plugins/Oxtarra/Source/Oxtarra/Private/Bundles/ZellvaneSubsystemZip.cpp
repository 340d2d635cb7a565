#include "ZellvaneSubsystem.h"

#include "ExternalProjectBrowser.h"
#include "ZellvaneBundleSwap.h"
#include "ZellvaneByteUnits.h"
#include "ZellvaneEntryClaim.h"
#include "ZellvaneLog.h"
#include "ZellvaneLibraryLock.h"
#include "ZellvaneRecordLock.h"
#include "ZellvaneRecovery.h"
#include "ZellvaneSavesInFlight.h"
#include "ZellvaneThumbnails.h"
#include "ZellvaneUtils.h"
#include "ZellvaneWorkMarker.h"
#include "ZellvaneZip.h"
#include "ZellvaneZipRead.h"

#include "Async/Async.h"
#include "AssetRegistry/AssetData.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/DateTime.h"
#include "Misc/EngineVersion.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"

namespace
{
	const TCHAR* const ImportTempFolderName = TEXT("_import_zip_tmp");

	// Step lines of prepare and commit: one per stage, with the milliseconds since the previous stage.
	class FBundleSteps
	{
	public:
		explicit FBundleSteps(const TCHAR* InFormat) : Format(InFormat), Mark(FPlatformTime::Seconds()) {}

		void Step(const TCHAR* Label)
		{
			const double Now = FPlatformTime::Seconds();
			UE_LOG(LogOxtarra, Display, Format, Label, (Now - Mark) * 1000.0);
			Mark = Now;
		}

	private:
		const TCHAR* Format;
		double Mark;
	};

	FString ImportTempRoot(const FString& LibraryRoot)
	{
		return FPaths::Combine(LibraryRoot, ImportTempFolderName);
	}

	FString NewGuidDigits()
	{
		return FGuid::NewGuid().ToString(EGuidFormats::Digits);
	}

	// Ids name files and folders below the library root, so only characters that are safe in any path pass.
	bool IsSafeEntryId(const FString& Id)
	{
		if (Id.IsEmpty())
		{
			return false;
		}
		for (const TCHAR C : Id)
		{
			const bool bAsciiAlnum = (C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
			if (!bAsciiAlnum && C != '-' && C != '_')
			{
				return false;
			}
		}
		return true;
	}

	// Every field of a received record that later becomes a path below the library, the entry or the project.
	bool CheckBundlePaths(const FZellvaneEntry& Entry, FString& OutError)
	{
		TArray<TPair<const TCHAR*, const FString*>> Fields;
		Fields.Add({TEXT("ThumbnailFile"), &Entry.ThumbnailFile});
		Fields.Add({TEXT("Category"), &Entry.Category});
		for (const FZellvaneFileRecord& File : Entry.Files)
		{
			Fields.Add({TEXT("FileNameInEntry"), &File.FileNameInEntry});
			Fields.Add({TEXT("RelativePath"), &File.RelativePath});
		}
		for (const TPair<const TCHAR*, const FString*>& Field : Fields)
		{
			if (ZellvanePaths::IsUnsafeRelativePath(*Field.Value))
			{
				OutError = FString::Printf(TEXT("unsafe path in the bundle's entry.json: %s = %s"), Field.Key, **Field.Value);
				return false;
			}
		}
		return true;
	}

	bool DeleteFolderTree(const FString& Folder)
	{
		ZellvanePaths::ClearReadOnlyBelow(Folder);
		IFileManager::Get().DeleteDirectory(*Folder, false, true);
		return !IFileManager::Get().DirectoryExists(*Folder);
	}

	bool ReadFileBytes(const FString& Path, TArray<uint8>& OutBytes)
	{
		OutBytes.Reset();
		return IFileManager::Get().FileExists(*Path) && FFileHelper::LoadFileToArray(OutBytes, *Path);
	}

	// The share readme: one fixed bilingual text; the three "%s" places all take the display name.
	const TCHAR* const ShareReadmeFormat =
		TEXT("Zellvane entry / Oxtarra条目: %s\n")
		TEXT("=====================================================================\n")
		TEXT("\n")
		TEXT("=== Recommended (with the plugin) ===\n")
		TEXT("1) Open the \"Zellvane\" panel: from the Window menu, or with the console command\n")
		TEXT("   \"Oxtarra.OpenPanel\".\n")
		TEXT("2) Click the \"Import\" button in the panel toolbar and pick this .zip file.\n")
		TEXT("   It is unzipped straight into your library: there is nothing to unzip\n")
		TEXT("   or copy by hand.\n")
		TEXT("3) The asset then shows in the wall with its thumbnail:\n")
		TEXT("   - select it to set its category, tags and note;\n")
		TEXT("   - double-click it to open it in its own editor;\n")
		TEXT("   - drag it into the viewport: it is first imported with all its dependencies into\n")
		TEXT("     the current project and then placed. Self-contained entries land in \"<Project>/Content/Oxtarra/<name>/\";\n")
		TEXT("     plain entries go back to the package paths recorded in \"entry.json\".\n")
		TEXT("\n")
		TEXT("=== Manual alternative (no plugin installed) ===\n")
		TEXT("1) Unzip this archive.\n")
		TEXT("2) Move the \"%s\" folder into <Your Library>/Assets/ (any category folder is fine).\n")
		TEXT("3) Reopen the Zellvane panel, or switch the library in its drop-down: the panel rescans when it opens.\n")
		TEXT("   There is no Refresh button; the panel refreshes itself when it opens or when the library changes.\n")
		TEXT("\n")
		TEXT("=== 中文说明 ===\n")
		TEXT("推荐做法(装了插件):\n")
		TEXT("1) 打开「Zellvane」面板:在窗口(Window)菜单里,或用控制台命令\n")
		TEXT("   \"Oxtarra.OpenPanel\"。\n")
		TEXT("2) 点面板工具栏上的「导入」按钮,选中这个 .zip 文件,\n")
		TEXT("   它会直接解压进素材库,不需要手动解压或复制。\n")
		TEXT("3) 素材随后带着缩略图出现在素材墙里:\n")
		TEXT("   - 选中它可以设置分类、标签和备注;\n")
		TEXT("   - 双击会在它自己的编辑器里打开;\n")
		TEXT("   - 拖进视口时会先连同全部依赖导入当前项目,再放置;自包含条目放在 \"<Project>/Content/Oxtarra/<name>/\",\n")
		TEXT("     普通条目回到 \"entry.json\" 里记录的包路径。\n")
		TEXT("\n")
		TEXT("手动做法(没装插件):\n")
		TEXT("1) 解压本压缩包。\n")
		TEXT("2) 把 \"%s\" 文件夹放进 <你的Oxtarra>/Assets/ 下(放哪个分类都行)。\n")
		TEXT("3) 重新打开 Zellvane 面板,或在下拉框里切换一次素材库:面板打开时会重新扫描。\n")
		TEXT("   面板没有刷新按钮,打开面板或切换素材库时会自动刷新。\n");
}

namespace ZellvaneZip
{
	void EnsureShareReadme(const FString& Folder, const FString& DisplayName)
	{
		const FString Text = FString::Printf(ShareReadmeFormat, *DisplayName, *DisplayName, *DisplayName);
		// Replaced through a temporary file and a move: after deduplication the readme may share its bytes with
		// the readme of another entry, which must not change with it.
		const FString Target = FPaths::Combine(Folder, TEXT("README-HowToUse.txt"));
		const FString Temp = ZellvaneWorkMarker::TemporaryPathFor(Target);
		if (!FFileHelper::SaveStringToFile(Text, *Temp, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM)
			|| !IFileManager::Get().Move(*Target, *Temp, true, true, false, true))
		{
			IFileManager::Get().Delete(*Temp, false, true, true);
		}
	}
}

namespace ZellvaneSubsystem
{
	bool IsRealThumbnailPng(const TArray<uint8>& Png)
	{
		return ZellvaneThumbnails::JudgeStoredPicture(Png) == ZellvaneThumbnails::EStoredPicture::Real;
	}

	void SweepStaleImportTempDirs(const FString& LibraryRoot)
	{
		SweepStaleImportTempDirs(LibraryRoot, nullptr);
	}

	void SweepStaleImportTempDirs(const FString& LibraryRoot, TFunction<bool(const FString& Id, const FString& Folder)> IsEntryListedElsewhere)
	{
		const FString TempRoot = ImportTempRoot(LibraryRoot);
		IFileManager& FileManager = IFileManager::Get();
		if (!FileManager.DirectoryExists(*TempRoot))
		{
			return;
		}
		TArray<FString> Folders;
		FileManager.FindFiles(Folders, *FPaths::Combine(TempRoot, TEXT("*")), false, true);
		const FDateTime Cutoff = FDateTime::UtcNow() - FTimespan::FromHours(24.0);
		TArray<FString> NamedBySwaps;
		bool bNamesKnown = true;
		bool bNamesRead = false;
		int32 Swept = 0;
		for (const FString& Name : Folders)
		{
			const FString Folder = FPaths::Combine(TempRoot, Name);
			const FDateTime Stamp = FileManager.GetTimeStamp(*Folder);
			// An import of a running editor (or of another host, which cannot be asked) may still be filling it,
			// however long ago it began.
			if (Stamp.GetTicks() == 0 || Stamp > Cutoff || ZellvaneWorkMarker::HoldsLiveMarker(Folder, LibraryRoot))
			{
				continue;
			}
			// What a swap mark names is the settlement's to put back or let go.
			if (!bNamesRead)
			{
				bNamesKnown = FZellvaneBundleSwap::FindNamedFolders(LibraryRoot, NamedBySwaps);
				bNamesRead = true;
			}
			const FString Full = FPaths::ConvertRelativePathToFull(Folder);
			if (!bNamesKnown || NamedBySwaps.ContainsByPredicate([&Full](const FString& Named) { return ZellvanePaths::IsSameOrBelow(Named, Full); }))
			{
				UE_LOG(LogOxtarra, Display, TEXT("[background-delete] kept %s: the mark of a bundle import's swap names it (or cannot be read)"), *Folder);
				continue;
			}
			// A folder an import set aside may be the last of its entry (a swap cut short whose mark was lost).
			FString OnlyFolderOf;
			if (Name.StartsWith(TEXT("trash_"), ESearchCase::CaseSensitive))
			{
				TArray<FString> Records;
				FileManager.FindFilesRecursive(Records, *Folder, TEXT("entry.json"), true, false);
				for (const FString& Record : Records)
				{
					FZellvaneEntry Kept;
					if (!FZellvaneManager::ReadEntryJson(Record, Kept) || Kept.Id.IsEmpty())
					{
						OnlyFolderOf = Record;
						break;
					}
					if (!IsEntryListedElsewhere || !IsEntryListedElsewhere(Kept.Id, Full))
					{
						OnlyFolderOf = Kept.Id;
						break;
					}
				}
			}
			if (!OnlyFolderOf.IsEmpty())
			{
				UE_LOG(LogOxtarra, Display, TEXT("[background-delete] kept %s: it holds an entry (%s) that the library does not list in a folder of its own"), *Folder,
					*OnlyFolderOf);
				continue;
			}
			UE_LOG(LogOxtarra, Display, TEXT("[background-delete] sweeping stale import temp dir: %s"), *Folder);
			DeleteFolderTree(Folder);
			++Swept;
		}
		if (Swept > 0)
		{
			UE_LOG(LogOxtarra, Display, TEXT("[background-delete] swept %d stale import temp dir(s)"), Swept);
		}
	}

	bool MoveEntryFolderToTrash(const FString& Folder, const FString& LibraryRoot)
	{
		IFileManager& FileManager = IFileManager::Get();
		if (Folder.IsEmpty() || !FileManager.DirectoryExists(*Folder))
		{
			return true;
		}
		const FString TempRoot = ImportTempRoot(LibraryRoot);
		FileManager.MakeDirectory(*TempRoot, true);
		const FString Trash = FPaths::Combine(TempRoot, TEXT("trash_") + NewGuidDigits());
		if (!FileManager.Move(*Trash, *Folder, true, true))
		{
			return false;
		}
		Async(EAsyncExecution::ThreadPool, [Trash]() { DeleteTrashFolderInBackground(Trash); });
		return true;
	}

	void DeleteTrashFolderInBackground(const FString& TrashFolder)
	{
		const double Start = FPlatformTime::Seconds();
		if (DeleteFolderTree(TrashFolder))
		{
			UE_LOG(LogOxtarra, Display, TEXT("[background-delete] replaced entry folder removed in %.0f ms: %s"), (FPlatformTime::Seconds() - Start) * 1000.0, *TrashFolder);
			return;
		}
		UE_LOG(LogOxtarra, Warning, TEXT("[background-delete] could not fully remove the replaced entry folder: %s (left under _import_zip_tmp/trash_*, swept later)"), *TrashFolder);
	}
}

FString FZellvaneManager::RestoreBundleThumbnail(const FString& EntryFolder, const FString& LibraryRoot, const FString& EntryId)
{
	const FString Source = FPaths::Combine(EntryFolder, TEXT("thumbnail.png"));
	if (EntryId.IsEmpty() || !IFileManager::Get().FileExists(*Source))
	{
		return FString();
	}
	const FString Relative = FString::Printf(TEXT("Thumbnails/%s.png"), *EntryId);
	IFileManager::Get().MakeDirectory(*FPaths::Combine(LibraryRoot, TEXT("Thumbnails")), true);
	if (IFileManager::Get().Copy(*FPaths::Combine(LibraryRoot, Relative), *Source, true, true) != COPY_OK)
	{
		return FString();
	}
	return Relative;
}

namespace
{
	bool FailPrepare(const FString& TempDir, const FString& Message, FString& OutError)
	{
		OutError = Message;
		DeleteFolderTree(TempDir);
		return false;
	}

	bool FindBundleEntryFolder(const FString& TempDir, FString& OutEntryFolder)
	{
		TArray<FString> Found;
		IFileManager::Get().FindFilesRecursive(Found, *TempDir, TEXT("entry.json"), true, false, true);
		if (Found.Num() == 0)
		{
			return false;
		}
		OutEntryFolder = FPaths::GetPath(Found[0]);
		return true;
	}

	// A file of this system's own work rather than of the entry: a record's lock, a write's temporary (with its
	// writer's mark, or named as earlier versions named them) or the mark of work under way. The pack leaves these out;
	// the marks among them are also what every clean-up of the library goes by.
	bool IsWorkFileName(const FString& Name)
	{
		return FZellvaneRecordLock::IsLockFileName(Name) || Name.Equals(FString(FZellvaneRecordLock::FileName) + TEXT(".broken"), ESearchCase::CaseSensitive)
			|| ZellvaneRecovery::IsOwnTemporaryFileName(Name) || ZellvaneRecovery::IsEarlierVersionsTemporaryFileName(Name) || ZellvaneWorkMarker::IsMarkerName(Name);
	}

	// Takes the work files that a bundle carries (packed by hand, or by a tool that kept them) out of its unpacked
	// entry folder, each said in the log: brought into the library, a lock would hold the entry's record for a holder
	// that is not there, and a mark would make the entry look like work cut short. The unpack's own mark stays. False,
	// with the error, when one cannot be taken out.
	bool LeaveOutWorkFiles(const FString& EntryFolder, const FString& TempDir, const FString& ZipPath, int32& InOutFileCount, FString& OutError)
	{
		const FString UnpackMark = FPaths::Combine(TempDir, ZellvaneWorkMarker::OwnMarkerName());
		TArray<FString> Files;
		IFileManager::Get().FindFilesRecursive(Files, *EntryFolder, TEXT("*"), true, false, false);
		for (const FString& File : Files)
		{
			if (!IsWorkFileName(FPaths::GetCleanFilename(File)) || File.Equals(UnpackMark, ESearchCase::CaseSensitive))
			{
				continue;
			}
			FString Relative = File;
			FPaths::MakePathRelativeTo(Relative, *(EntryFolder + TEXT("/")));
			if (!IFileManager::Get().Delete(*File, false, true, true))
			{
				OutError = FString::Printf(TEXT("the bundle holds %s, a work file of Oxtarra (a lock, a temporary or a mark of work) that is no part of the entry, and it could not be left out: %s"),
					*Relative, *File);
				return false;
			}
			--InOutFileCount;
			UE_LOG(LogOxtarra, Display, TEXT("[bundle-import] left out %s of %s: a work file of Oxtarra (a lock, a temporary or a mark of work), no part of the entry"),
				*Relative, *ZipPath);
		}
		return true;
	}

	bool ReadBundleRecord(const FString& EntryFolder, FZellvaneEntry& OutEntry, FString& OutError)
	{
		if (!FZellvaneManager::ReadEntryJson(FPaths::Combine(EntryFolder, TEXT("entry.json")), OutEntry))
		{
			OutError = TEXT("entry.json could not be read");
			return false;
		}
		if (!IsSafeEntryId(OutEntry.Id))
		{
			OutEntry.Id = NewGuidDigits();
		}
		return CheckBundlePaths(OutEntry, OutError);
	}

	// The record's sizes are what a settlement of an update cut short and the library's checks go by, so a bundle
	// whose record gives one of its files a size that file does not have is not taken in (a size of 0 gives none).
	bool CheckBundleFileSizes(const FString& EntryFolder, const FZellvaneEntry& Entry, FString& OutError)
	{
		for (const FZellvaneFileRecord& File : Entry.Files)
		{
			const FString Path = ZellvanePaths::ResolveRecordFileInEntry(EntryFolder, File);
			const int64 Size = Path.IsEmpty() ? -1 : IFileManager::Get().FileSize(*Path);
			if (File.SizeBytes > 0 && Size >= 0 && Size != File.SizeBytes)
			{
				const FString Named = File.FileNameInEntry.IsEmpty() ? FPaths::Combine(TEXT("Files"), File.RelativePath) : File.FileNameInEntry;
				OutError = FString::Printf(TEXT("the bundle's entry.json says %s holds %lld byte(s), but that file in the bundle holds %lld: its record does not describe its ")
										   TEXT("files, so the bundle was not imported"),
					*Named, (long long)File.SizeBytes, (long long)Size);
				return false;
			}
		}
		return true;
	}
}

bool FZellvaneManager::PrepareZipBundle(const FString& ZipPath, const FString& LibraryRoot, FZellvanePreparedBundle& OutBundle, FString& OutError)
{
	OutError.Reset();
	const double Start = FPlatformTime::Seconds();
	if (!IFileManager::Get().FileExists(*ZipPath))
	{
		OutError = FString::Printf(TEXT("file not found: %s"), *ZipPath);
		return false;
	}
	ZellvaneSubsystem::SweepStaleImportTempDirs(LibraryRoot);
	FBundleSteps Steps(TEXT("[perf]     %-24s %7.2f ms"));
	const FString TempDir = FPaths::Combine(ImportTempRoot(LibraryRoot), NewGuidDigits());
	IFileManager::Get().MakeDirectory(*ImportTempRoot(LibraryRoot), true);
	// Marked from the moment it exists, before anything is unpacked: the next start removes what an import cut short
	// left, once its process is gone.
	if (!ZellvaneWorkMarker::MakeMarkedFolder(TempDir))
	{
		OutError = FString::Printf(TEXT("cannot make the folder to unpack the bundle into: %s"), *TempDir);
		return false;
	}
	Steps.Step(TEXT("prepare: make temp dir"));

	int32 FileCount = 0;
	FString UnzipError;
	if (!ZellvaneZip::UnzipToDirectory(ZipPath, TempDir, FileCount, UnzipError))
	{
		return FailPrepare(TempDir, UnzipError, OutError);
	}
	Steps.Step(TEXT("prepare: unzip"));
	FString EntryFolder;
	if (!FindBundleEntryFolder(TempDir, EntryFolder))
	{
		return FailPrepare(TempDir, TEXT("this zip is not an Zellvane bundle (no entry.json inside)"), OutError);
	}
	Steps.Step(TEXT("prepare: find entry.json"));
	FZellvaneEntry Entry;
	FString ReadError;
	if (!LeaveOutWorkFiles(EntryFolder, TempDir, ZipPath, FileCount, ReadError) || !ReadBundleRecord(EntryFolder, Entry, ReadError)
		|| !CheckBundleFileSizes(EntryFolder, Entry, ReadError))
	{
		return FailPrepare(TempDir, ReadError, OutError);
	}
	Steps.Step(TEXT("prepare: read entry.json"));
	// The picture of an entry the library holds is replaced only once the commit has put the bundle in its place: a
	// refused or failed import leaves the entry as it was, picture included.
	bool bThumbnailAtCommit = false;
	const FString OwnThumbnail = FString::Printf(TEXT("Thumbnails/%s.png"), *Entry.Id);
	if (FPaths::FileExists(FPaths::Combine(EntryFolder, TEXT("thumbnail.png"))) && FPaths::FileExists(FPaths::Combine(LibraryRoot, OwnThumbnail)))
	{
		Entry.ThumbnailFile = OwnThumbnail;
		bThumbnailAtCommit = true;
	}
	else
	{
		const FString Thumbnail = RestoreBundleThumbnail(EntryFolder, LibraryRoot, Entry.Id);
		if (!Thumbnail.IsEmpty())
		{
			Entry.ThumbnailFile = Thumbnail;
			UE_LOG(LogOxtarra, Display, TEXT("restored thumbnail from bundle -> %s"), *Thumbnail);
		}
	}
	Steps.Step(TEXT("prepare: restore thumbnail"));

	OutBundle.ZipPath = ZipPath;
	OutBundle.LibraryRoot = LibraryRoot;
	OutBundle.TempDir = TempDir;
	OutBundle.EntryFolder = EntryFolder;
	OutBundle.FileCount = FileCount;
	OutBundle.PrepareStartSeconds = Start;
	OutBundle.bThumbnailAtCommit = bThumbnailAtCommit;
	OutBundle.Entry = MoveTemp(Entry);
	UE_LOG(LogOxtarra, Display, TEXT("[perf] import-prepare TOTAL: %.2f ms (zip %.2f MB, %d file(s), entry \"%s\")"), (FPlatformTime::Seconds() - Start) * 1000.0,
		(double)IFileManager::Get().FileSize(*ZipPath) / ZellvaneByteUnits::BytesPerMegabyte, FileCount, *OutBundle.Entry.DisplayName);
	return true;
}

namespace
{
	bool IsSameFolder(const FString& A, const FString& B)
	{
		return FPaths::ConvertRelativePathToFull(A).Equals(FPaths::ConvertRelativePathToFull(B), ESearchCase::IgnoreCase);
	}

	// The record of the entry with the given id that the folder holds; false when it holds none (or another entry).
	bool ReadEntryOfIdInFolder(const FString& Folder, const FString& Id, FZellvaneEntry& OutExisting)
	{
		const FString JsonPath = FPaths::Combine(Folder, TEXT("entry.json"));
		return IFileManager::Get().FileExists(*JsonPath) && FZellvaneManager::ReadEntryJson(JsonPath, OutExisting) && OutExisting.Id.Equals(Id, ESearchCase::IgnoreCase);
	}

	// A bundle carries what its packer wrote; what the user gave the entry in this library since (notes, tags, the
	// favourite mark) stays wherever the bundle's record has none. Tags are joined, the bundle's first.
	void KeepUserDataOfReplacedEntry(const FZellvaneEntry& Replaced, FZellvaneEntry& Record)
	{
		if (Record.Description.IsEmpty())
		{
			Record.Description = Replaced.Description;
		}
		for (const FString& Tag : Replaced.Tags)
		{
			if (!Record.Tags.ContainsByPredicate([&Tag](const FString& Kept) { return Kept.Equals(Tag, ESearchCase::IgnoreCase); }))
			{
				Record.Tags.Add(Tag);
			}
		}
		Record.bFavorite = Record.bFavorite || Replaced.bFavorite;
	}

	// The bundle takes the place of every listed entry of its id, and of the one its target folder holds when the
	// list does not know it yet. True when there was such an entry. A listed entry that holds a refused edit is this
	// editor's memory, not the library's: what is kept of it is what its record on disk holds.
	bool KeepUserDataOfReplacedEntries(const TArray<FZellvaneEntryPtr>& Entries, const FZellvaneEntry* TargetRecord, FZellvaneEntry& Record)
	{
		bool bReplaced = false;
		for (const FZellvaneEntryPtr& Listed : Entries)
		{
			if (Listed.IsValid() && Listed->Id.Equals(Record.Id, ESearchCase::IgnoreCase))
			{
				FZellvaneEntry OnDisk;
				if (!Listed->bHoldsRefusedEdit)
				{
					KeepUserDataOfReplacedEntry(*Listed, Record);
				}
				else if (ReadEntryOfIdInFolder(Listed->EntryFolder, Record.Id, OnDisk))
				{
					KeepUserDataOfReplacedEntry(OnDisk, Record);
				}
				bReplaced = true;
			}
		}
		if (TargetRecord != nullptr)
		{
			KeepUserDataOfReplacedEntry(*TargetRecord, Record);
			bReplaced = true;
		}
		return bReplaced;
	}

	// Other folders of the same entry, listed and still there: each one is a copy the bundle replaces.
	TArray<FString> OtherFoldersOfId(const TArray<FZellvaneEntryPtr>& Entries, const FString& Id, const FString& Target)
	{
		TArray<FString> Folders;
		for (const FZellvaneEntryPtr& Listed : Entries)
		{
			if (Listed.IsValid() && Listed->Id.Equals(Id, ESearchCase::IgnoreCase) && !Listed->EntryFolder.IsEmpty() && !IsSameFolder(Listed->EntryFolder, Target)
				&& FPaths::DirectoryExists(Listed->EntryFolder)
				&& !Folders.ContainsByPredicate([&Listed](const FString& Folder) { return IsSameFolder(Folder, Listed->EntryFolder); }))
			{
				Folders.Add(Listed->EntryFolder);
			}
		}
		return Folders;
	}

	// Whether a folder the list has for the id is gone: another editor moved (or removed) the entry since it was listed.
	bool IsListBehindOnId(const TArray<FZellvaneEntryPtr>& Entries, const FString& Id)
	{
		return Entries.ContainsByPredicate([&Id](const FZellvaneEntryPtr& Listed) {
			return Listed.IsValid() && Listed->Id.Equals(Id, ESearchCase::IgnoreCase) && !Listed->EntryFolder.IsEmpty()
				&& !FPaths::FileExists(FPaths::Combine(Listed->EntryFolder, TEXT("entry.json")));
		});
	}

	bool FailZipBundleCommit(const FZellvaneManager::FZellvanePreparedBundle& Bundle, const FString& Error, FString& OutError, bool bKeepUnpacked = false)
	{
		OutError = Error;
		UE_LOG(LogOxtarra, Warning, TEXT("%s"), *OutError);
		// While folders of the entry are still set aside, the unpacked folder shows the next start that the bundle never
		// took their place.
		if (!bKeepUnpacked)
		{
			DeleteFolderTree(Bundle.TempDir);
		}
		return false;
	}

	void LogCommitTotals(const FZellvaneManager::FZellvanePreparedBundle& Bundle, double CommitStart, const FString& Name, const FString& Category,
		const FString& Version)
	{
		const double Now = FPlatformTime::Seconds();
		const bool bKnown = Bundle.PrepareStartSeconds > 0.0;
		const double PrepareMs = bKnown ? (CommitStart - Bundle.PrepareStartSeconds) * 1000.0 : 0.0;
		const double WallMs = bKnown ? (Now - Bundle.PrepareStartSeconds) * 1000.0 : (Now - CommitStart) * 1000.0;
		UE_LOG(LogOxtarra, Display, TEXT("[perf] import-commit TOTAL: %.2f ms (prepare %.2f ms, import wall %.2f ms, files=%d)"), (Now - CommitStart) * 1000.0,
			PrepareMs, WallMs, Bundle.FileCount);
		UE_LOG(LogOxtarra, Display, TEXT("imported bundle from %s -> \"%s\" (category %s, version %s, %d file(s))"), *Bundle.ZipPath, *Name, *Category, *Version,
			Bundle.FileCount);
	}
}

namespace
{
	// Before each step that changes the library: the import's mark is still this editor's. One that another editor
	// broke (this editor held up past the stale limit) may have had its swap settled there already.
	bool IsBundleWorkStillOwn(const FString& Root, const TCHAR* Step, FString& OutError)
	{
		FString Why;
		if (FZellvaneLibraryLock::CheckWorkMark(Root, Why) == FZellvaneMarkRefresher::EHeldState::Kept)
		{
			return true;
		}
		OutError = FString::Printf(TEXT("the bundle import stopped before %s: %s"), Step, *Why);
		return false;
	}

	// The commit ends the import's work however it returns.
	struct FZipBundleWorkEnd
	{
		FZellvaneManager::FZellvanePreparedBundle& Bundle;
		~FZipBundleWorkEnd() { FZellvaneManager::EndZipBundleWork(Bundle); }
	};
}

bool FZellvaneManager::BeginZipBundleWork(FZellvanePreparedBundle& Bundle, FString& OutError)
{
	OutError.Reset();
	if (Bundle.WorkTicket != 0)
	{
		return true;
	}
	const FString Root = GetLibraryRoot();
	FString Message;
	bool bNotMarked = false;
	if (!FZellvaneLibraryLock::BeginWork(Root, Message, &bNotMarked))
	{
		OutError = FString::Printf(TEXT("the bundle was not imported: %s"), *Message);
		UE_LOG(LogOxtarra, Warning, TEXT("[lock] %s"), *OutError);
		return false;
	}
	// It names no entry until its record is read: other editors leave its unpacked files alone meanwhile, and refuse
	// no entry's change for it.
	Bundle.WorkTicket = FZellvaneSavesInFlight::Begin({});
	Bundle.WorkRoot = Root;
	FZellvaneLibraryLock::NoteWorkItems(Root, FZellvaneLibraryLock::FWorkNames{Bundle.WorkTicket, {}, {}, FString()});
	ZellvaneSubsystem::SweepStaleImportTempDirs(Root, [this](const FString& Id, const FString& Folder) {
		const FZellvaneEntryPtr Listed = FindEntryById(Id);
		return Listed.IsValid() && !Listed->EntryFolder.IsEmpty() && !IsSameFolder(Listed->EntryFolder, Folder) && FPaths::FileExists(FPaths::Combine(Listed->EntryFolder, TEXT("entry.json")));
	});
	return true;
}

void FZellvaneManager::EndZipBundleWork(FZellvanePreparedBundle& Bundle)
{
	if (Bundle.WorkTicket == 0)
	{
		return;
	}
	FZellvaneSavesInFlight::End(Bundle.WorkTicket);
	FZellvaneLibraryLock::ForgetWorkItems(Bundle.WorkRoot, Bundle.WorkTicket);
	FZellvaneLibraryLock::EndWork(Bundle.WorkRoot);
	Bundle.WorkTicket = 0;
}

bool FZellvaneManager::CommitZipBundle(FZellvanePreparedBundle& Bundle, FString& OutDisplayName, FString& OutEngineVersion, FString& OutError)
{
	OutError.Reset();
	const double Start = FPlatformTime::Seconds();
	FBundleSteps Steps(TEXT("[perf]     %-24s %7.2f ms"));
	FZellvaneEntry& Record = Bundle.Entry;
	const FString Name = Record.DisplayName.IsEmpty() ? FPaths::GetCleanFilename(Bundle.EntryFolder) : Record.DisplayName;
	const FString Category = Record.Category.IsEmpty()
		? (FZellvaneSettings::Get().DefaultCategory.IsEmpty() ? FString(TEXT("未分类")) : FZellvaneSettings::Get().DefaultCategory)
		: Record.Category;
	const FString Version = Record.EngineVersion.IsEmpty() ? FEngineVersion::Current().ToString() : Record.EngineVersion;
	Record.EngineVersion = Version;

	const FString Root = EnsureLibraryLayout();
	// The import's mark covers the commit: one begun in another library (switched meanwhile) gives way to one here.
	if (Bundle.WorkTicket != 0 && !FPaths::IsSamePath(Bundle.WorkRoot, Root))
	{
		EndZipBundleWork(Bundle);
	}
	FZipBundleWorkEnd WorkEnd{Bundle};
	if (!BeginZipBundleWork(Bundle, OutError))
	{
		DeleteFolderTree(Bundle.TempDir);
		return false;
	}
	const FString Target = MakeEntryFolderPath(Category, Name, Record.Id);
	// Claimed by the id the bundle carries before the entry is looked for: of two imports of one entry at once, the
	// later one finds the first's folder (its record noted) or is refused naming that import; a save of the entry, this
	// editor's or another's, holds it off too. Until then the mark says that the import protects no entry.
	const auto ClaimItems = [&Record](const TArray<FString>& Folders) {
		TArray<FZellvaneEntryClaim::FItem> Items;
		for (const FString& Folder : Folders)
		{
			Items.Add(FZellvaneEntryClaim::FItem{Record.Id, Folder, true});
		}
		return Items;
	};
	const auto Refused = [&Bundle, &OutError](const FString& Refusal, FZellvaneEntryClaim::ERefused Why) {
		OutError = Why == FZellvaneEntryClaim::ERefused::NotNamed || Why == FZellvaneEntryClaim::ERefused::Unsettled ? TEXT("the bundle was not imported: ") + Refusal
																														: Refusal;
		UE_LOG(LogOxtarra, Warning, TEXT("[lock] the bundle was not imported: %s"), *Refusal);
		DeleteFolderTree(Bundle.TempDir);
		return false;
	};
	FString Refusal;
	FZellvaneEntryClaim::ERefused Why = FZellvaneEntryClaim::ERefused::None;
	TArray<FString> OtherCopies = OtherFoldersOfId(Entries, Record.Id, Target);
	TArray<FString> Claimed = OtherCopies;
	Claimed.Insert(Target, 0);
	const TUniquePtr<FZellvaneEntryClaim> Claim = FZellvaneEntryClaim::Claim(Root, EZellvaneEntryWork::BundleCommit, ClaimItems(Claimed), Refusal, &Why, Bundle.WorkTicket);
	if (!Claim)
	{
		return Refused(Refusal, Why);
	}
	// What other editors noted of the entry until it was claimed: an import of it that ended meanwhile, a move.
	ApplyOtherEditorsChanges();
	FZellvaneEntry TargetRecord;
	const bool bTargetHoldsThisEntry = ReadEntryOfIdInFolder(Target, Record.Id, TargetRecord);
	if (!bTargetHoldsThisEntry && FPaths::DirectoryExists(Target))
	{
		// Only this entry's own folder is replaced: one that holds another entry or no readable record of this one
		// (the user's, or another entry whose name and first id characters are the same) stays as it is.
		OutError = FString::Printf(TEXT("the folder the bundle would go to holds no record of this entry, so it was left as it is and nothing was imported: %s"),
			*Target);
		UE_LOG(LogOxtarra, Warning, TEXT("%s"), *OutError);
		DeleteFolderTree(Bundle.TempDir);
		return false;
	}
	TArray<FString> Places = OtherFoldersOfId(Entries, Record.Id, Target);
	// Where the list is behind, the entry is looked for by its record: the bundle takes its place wherever it lives now,
	// so that the import never leaves the entry in two folders (its old category and the one it was moved to).
	TArray<FZellvaneEntry> FoundElsewhere;
	if (IsListBehindOnId(Entries, Record.Id))
	{
		for (const FString& Place : ZellvaneSubsystem::FindEntryFoldersOfId(Root, Record.Id))
		{
			FZellvaneEntry Read;
			if (!IsSameFolder(Place, Target) && !Places.ContainsByPredicate([&Place](const FString& Known) { return IsSameFolder(Known, Place); })
				&& ReadEntryOfIdInFolder(Place, Record.Id, Read))
			{
				UE_LOG(LogOxtarra, Display, TEXT("the entry the bundle replaces is no longer where this editor listed it; it is in %s"), *Place);
				Places.Add(Place);
				FoundElsewhere.Add(MoveTemp(Read));
			}
		}
	}
	TArray<FString> More = Places.FilterByPredicate([&OtherCopies](const FString& Place) {
		return !OtherCopies.ContainsByPredicate([&Place](const FString& Known) { return IsSameFolder(Known, Place); });
	});
	if (!More.IsEmpty() && !Claim->Widen(ClaimItems(More), Refusal, &Why))
	{
		return Refused(Refusal, Why);
	}
	OtherCopies = MoveTemp(Places);
	// A folder the bundle replaces goes aside whole: one that holds other entries too would take them with it.
	TArray<FString> Replaced = OtherCopies;
	if (bTargetHoldsThisEntry)
	{
		Replaced.Add(Target);
	}
	if (const FString* Holder = Replaced.FindByPredicate([](const FString& Folder) { return ZellvanePaths::FolderHoldsOtherEntries(Folder); }))
	{
		return FailZipBundleCommit(Bundle,
			FString::Printf(TEXT("the entry folder the bundle would replace holds other entries, so it was left as it is and nothing was imported: %s"), **Holder), OutError);
	}
	Bundle.bReplacedExisting = KeepUserDataOfReplacedEntries(Entries, bTargetHoldsThisEntry ? &TargetRecord : nullptr, Record);
	for (const FZellvaneEntry& Found : FoundElsewhere)
	{
		KeepUserDataOfReplacedEntry(Found, Record);
		Bundle.bReplacedExisting = true;
	}
	if (Bundle.bReplacedExisting)
	{
		UE_LOG(LogOxtarra, Display, TEXT("the bundle replaces the library's entry \"%s\": its notes, tags and favourite mark are kept where the bundle has none"),
			*Name);
	}
	Steps.Step(TEXT("commit: layout + dup scan"));

	// The record, with what the user gave the entry, goes into the unpacked folder before anything is moved: the
	// moment the bundle stands in the entry's place, it holds the record it keeps.
	{
		FZellvaneEntry Incoming = Record;
		Incoming.EntryFolder = Bundle.EntryFolder;
		FString WriteError;
		FDateTime Time;
		int64 Size = 0;
		if (!WriteEntryJsonFile(Incoming, WriteError, Time, Size))
		{
			return FailZipBundleCommit(Bundle, FString::Printf(TEXT("cannot write the entry's record, so nothing was imported: %s"), *WriteError), OutError);
		}
	}
	Steps.Step(TEXT("commit: write entry.json"));

	FString Stopped;
	if (!IsBundleWorkStillOwn(Root, TEXT("the entry's folders went aside"), Stopped))
	{
		return FailZipBundleCommit(Bundle, Stopped, OutError);
	}
	FZellvaneBundleSwap Swap(Root, Bundle.EntryFolder, Target);
	for (const FString& Copy : OtherCopies)
	{
		Swap.Add(Copy, false);
	}
	if (bTargetHoldsThisEntry)
	{
		Swap.Add(Target, true);
	}
	FString SwapError;
	if (!Swap.SetAside(SwapError))
	{
		return FailZipBundleCommit(Bundle, SwapError, OutError, Swap.HasFoldersAside());
	}
	Steps.Step(TEXT("commit: delete existing (rename -> background)"));

	IFileManager::Get().MakeDirectory(*FPaths::GetPath(Target), true);
	const bool bStillOwn = IsBundleWorkStillOwn(Root, TEXT("the bundle took the entry's place"), Stopped);
	// A bundle with its record at the top was unpacked straight into the marked folder: the mark stays behind.
	if (bStillOwn)
	{
		ZellvaneWorkMarker::UnmarkFolder(Bundle.EntryFolder);
	}
	if (!bStillOwn || !IFileManager::Get().Move(*Target, *Bundle.EntryFolder, true, true))
	{
		const bool bAllBack = Swap.PutBack();
		if (!bAllBack)
		{
			// Kept, and marked again: while it is there, the next start knows the swap did not happen.
			ZellvaneWorkMarker::WriteMarker(Bundle.EntryFolder);
		}
		return FailZipBundleCommit(Bundle, bStillOwn ? FString::Printf(TEXT("cannot move the bundle into the library: %s"), *Target) : Stopped, OutError, !bAllBack);
	}
	Swap.Commit();
	Steps.Step(TEXT("commit: move folder into library"));
	if (Bundle.bThumbnailAtCommit)
	{
		const FString Thumbnail = RestoreBundleThumbnail(Target, Root, Record.Id);
		if (!Thumbnail.IsEmpty())
		{
			UE_LOG(LogOxtarra, Display, TEXT("restored thumbnail from bundle -> %s"), *Thumbnail);
		}
	}

	FinishZipBundleCommit(Record, Name, Target, Bundle.TempDir);
	OutDisplayName = Name;
	OutEngineVersion = Version;
	LogCommitTotals(Bundle, Start, Name, Category, Version);
	return true;
}

void FZellvaneManager::FinishZipBundleCommit(FZellvaneEntry& Record, const FString& Name, const FString& Target, const FString& TempDir)
{
	FBundleSteps Steps(TEXT("[perf]     %-24s %7.2f ms"));
	// Its record was written before the bundle took this place.
	Record.EntryFolder = Target;
	DeletedEntryFolders.Remove(FPaths::ConvertRelativePathToFull(Target));
	if (!Record.ThumbnailFile.IsEmpty())
	{
		FZellvaneThumbnailCache::Get().Invalidate(Record.ThumbnailFile);
		FZellvaneThumbnailCache::Get().GetThumbnailDecodedEvent().Broadcast();
	}
	Steps.Step(TEXT("commit: thumb cache invalidate"));
	DeleteFolderTree(TempDir);
	Steps.Step(TEXT("commit: delete temp dir"));
	if (AddEntryIncremental(Record))
	{
		OnLibraryChanged.Broadcast();
	}
	Steps.Step(TEXT("commit: incremental library add"));

	// By id, never by name: two entries may share a display name, and only this one was just imported.
	const FZellvaneEntryPtr Committed = FindEntryById(Record.Id);
	TArray<FString> Ids;
	if (Committed.IsValid())
	{
		Ids.Add(Committed->Id);
	}
	UE_LOG(LogOxtarra, Display, TEXT("[thumb] thumbnail follow-up for the imported bundle \"%s\": %s"), *Name, Committed.IsValid() ? *Committed->Id : TEXT("(not listed)"));
	if (!OxtarraThumbRepair::ScheduleAfterImport(Ids, 3.0f, false))
	{
		QueueThumbnailGenerationDeferred(Committed, 2.0f);
	}
	Steps.Step(TEXT("commit: queue thumbnail"));
}

bool FZellvaneManager::ImportZipBundle(const FString& ZipPath, FString& OutDisplayName, FString& OutEngineVersion, FString& OutError)
{
	OutDisplayName.Reset();
	OutEngineVersion.Reset();
	OutError.Reset();
	FZellvanePreparedBundle Bundle;
	if (!BeginZipBundleWork(Bundle, OutError))
	{
		return false;
	}
	if (!PrepareZipBundle(ZipPath, FZellvaneSettings::Get().GetLibraryRoot(), Bundle, OutError))
	{
		EndZipBundleWork(Bundle);
		return false;
	}
	return CommitZipBundle(Bundle, OutDisplayName, OutEngineVersion, OutError);
}

namespace
{
	// Stores a found thumbnail (a real picture, whatever its size) as the entry's authoritative one, so later exports
	// and tiles reuse it.
	void StoreZipThumbnail(FZellvaneEntry& Entry, const TArray<uint8>& Png)
	{
		if (Entry.Id.IsEmpty())
		{
			return;
		}
		FZellvaneManager& Manager = FZellvaneManager::Get();
		const FString Relative = FString::Printf(TEXT("Thumbnails/%s.png"), *Entry.Id);
		if (ZellvaneThumbnails::WritePngFile(Png, FPaths::Combine(Manager.GetLibraryRoot(), Relative)))
		{
			Entry.ThumbnailFile = Relative;
			Entry.bThumbnailIsPlaceholder = false;
			Manager.SaveEntryMetadata(Entry, FZellvaneManager::ERecordWrite::Automatic);
		}
	}

	UObject* LoadThumbnailSubject(const FZellvaneEntry& Entry)
	{
		UObject* Asset = ZellvaneThumbnails::LoadAssetByObjectPath(Entry.PrimaryObjectPath);
		if (Asset == nullptr && !Entry.PrimaryPackage.IsEmpty())
		{
			TArray<FAssetData> Copies;
			if (FZellvaneManager::Get().GetProjectCopyAssets(Entry, Copies) && Copies.Num() > 0)
			{
				Asset = ZellvaneThumbnails::LoadAssetByObjectPath(Copies[0].GetObjectPathString());
			}
		}
		return Asset;
	}

	// Why the asset itself gave no picture to pack; the refusal's cause line names it.
	enum class ERenderedThumbnailMiss : uint8
	{
		NotLoadable,
		RenderFailed,
		// Rendered, but the picture is not a real one (JudgeStoredPicture says what it is).
		NotAPicture,
	};

	bool TryRenderedThumbnail(FZellvaneEntry& Entry, TArray<uint8>& OutPng, ERenderedThumbnailMiss& OutMiss, ZellvaneThumbnails::EStoredPicture& OutRendered)
	{
		UObject* Asset = LoadThumbnailSubject(Entry);
		if (Asset == nullptr)
		{
			OutMiss = ERenderedThumbnailMiss::NotLoadable;
			UE_LOG(LogOxtarra, Warning, TEXT("[thumb-pack] asset is not loadable for \"%s\" -> trying stored/embedded thumbnail"), *Entry.DisplayName);
			return false;
		}
		const bool bRendered = ZellvaneThumbnails::RenderAssetThumbnailPng(Asset, FZellvaneSettings::Get().ThumbnailSize, OutPng);
		// The picture drawn now, or the one the engine stored with the asset, is real at any size unless it is blank
		// (the texture backdrop on its own among them) or the placeholder.
		OutRendered = bRendered ? ZellvaneThumbnails::JudgeStoredPicture(OutPng) : ZellvaneThumbnails::EStoredPicture::Damaged;
		if (OutRendered != ZellvaneThumbnails::EStoredPicture::Real)
		{
			OutMiss = bRendered ? ERenderedThumbnailMiss::NotAPicture : ERenderedThumbnailMiss::RenderFailed;
			UE_LOG(LogOxtarra, Warning, TEXT("[thumb-pack] on-demand render gave no real thumbnail for \"%s\" -> trying stored/embedded"), *Entry.DisplayName);
			return false;
		}
		StoreZipThumbnail(Entry, OutPng);
		UE_LOG(LogOxtarra, Display, TEXT("[thumb-pack] rendered a REAL thumbnail before zipping \"%s\" (%d bytes)"), *Entry.DisplayName, OutPng.Num());
		return true;
	}

	bool TryStoredSources(FZellvaneEntry& Entry, TArray<uint8>& OutPng)
	{
		if (OxtarraExternalProjectUI::TryGetEntryEmbeddedThumbnailPng(Entry, OutPng) && ZellvaneSubsystem::IsRealThumbnailPng(OutPng))
		{
			StoreZipThumbnail(Entry, OutPng);
			UE_LOG(LogOxtarra, Display, TEXT("[thumb-pack] using the entry's embedded thumbnail for zipping \"%s\" (%d bytes)"), *Entry.DisplayName, OutPng.Num());
			return true;
		}
		if (OxtarraExternalProjectUI::TryGetAuthoritativeThumbnailPng(Entry, OutPng) && ZellvaneSubsystem::IsRealThumbnailPng(OutPng))
		{
			StoreZipThumbnail(Entry, OutPng);
			UE_LOG(LogOxtarra, Display, TEXT("[thumb-pack] using the authoritative stored thumbnail for zipping \"%s\" (%d bytes)"), *Entry.DisplayName, OutPng.Num());
			return true;
		}
		if (!Entry.EntryFolder.IsEmpty() && ReadFileBytes(FPaths::Combine(Entry.EntryFolder, TEXT("thumbnail.png")), OutPng) &&
			ZellvaneSubsystem::IsRealThumbnailPng(OutPng))
		{
			UE_LOG(LogOxtarra, Display, TEXT("[thumb-pack] using the entry-folder thumbnail.png for zipping \"%s\" (%d bytes)"), *Entry.DisplayName, OutPng.Num());
			return true;
		}
		OutPng.Reset();
		return false;
	}
}

namespace
{
	// The picture the entry's record names, when it is a real one, whatever its size. A ThumbnailFile that may not be
	// joined to the library root counts as none; the record drops it before the folder is packed, so the bundle's
	// "entry.json" is the one an entry without a thumbnail gives, with no path out of the library (which importers
	// refuse). OutDamaged names a listed file that is there but holds no picture.
	bool ReadListedThumbnail(FZellvaneEntry& Entry, TArray<uint8>& OutPng, FString& OutDamaged)
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		const FString File = ZellvanePaths::ResolveEntryThumbnailFile(Manager.GetLibraryRoot(), Entry);
		if (ZellvanePaths::HasUnsafeThumbnailFile(Manager.GetLibraryRoot(), Entry))
		{
			Entry.ThumbnailFile.Reset();
			Entry.bThumbnailIsPlaceholder = false;
			Manager.SaveEntryMetadata(Entry, FZellvaneManager::ERecordWrite::Automatic);
			return false;
		}
		if (File.IsEmpty() || !ReadFileBytes(File, OutPng))
		{
			return false;
		}
		const ZellvaneThumbnails::EStoredPicture Picture = ZellvaneThumbnails::JudgeEntryThumbnail(Entry, OutPng);
		if (Picture == ZellvaneThumbnails::EStoredPicture::Damaged)
		{
			OutDamaged = File;
			UE_LOG(LogOxtarra, Warning, TEXT("[thumb-pack] the stored thumbnail of \"%s\" is damaged (it does not decode as a PNG, %d bytes): %s -> trying the asset and other sources"),
				*Entry.DisplayName, OutPng.Num(), *File);
		}
		return Picture == ZellvaneThumbnails::EStoredPicture::Real;
	}
}

namespace ZellvaneSubsystem
{
	bool EnsureRealThumbnailForZip(FZellvaneEntry& Entry, TArray<uint8>& OutPng, FString& OutError)
	{
		OutPng.Reset();
		OutError.Reset();
		FString Damaged;
		if (ReadListedThumbnail(Entry, OutPng, Damaged))
		{
			return true;
		}
		ERenderedThumbnailMiss Miss = ERenderedThumbnailMiss::NotLoadable;
		ZellvaneThumbnails::EStoredPicture Rendered = ZellvaneThumbnails::EStoredPicture::Damaged;
		if (TryRenderedThumbnail(Entry, OutPng, Miss, Rendered) || TryStoredSources(Entry, OutPng))
		{
			return true;
		}
		OutPng.Reset();
		// The cause on a line of its own; the refusal's text is the one every refusal gives.
		FString Cause;
		switch (Miss)
		{
		case ERenderedThumbnailMiss::NotLoadable:
			Cause = TEXT("the asset is not loadable in this project");
			break;
		case ERenderedThumbnailMiss::RenderFailed:
			Cause = TEXT("the asset loaded but its render failed");
			break;
		case ERenderedThumbnailMiss::NotAPicture:
			Cause = Rendered == ZellvaneThumbnails::EStoredPicture::Backdrop
				? FString(TEXT("the asset loaded and rendered, but the picture is blank or one flat colour"))
				: FString::Printf(TEXT("the asset loaded and rendered, but the picture is %s"), ZellvaneThumbnails::DescribeStoredPicture(Rendered));
			break;
		}
		const FString DamagedNote = Damaged.IsEmpty() ? FString() : FString::Printf(TEXT(" (the stored thumbnail %s is damaged: it does not decode as a PNG)"), *Damaged);
		UE_LOG(LogOxtarra, Warning, TEXT("[thumb-pack] no real thumbnail for \"%s\": %s, and no stored or embedded picture is a real one%s"), *Entry.DisplayName, *Cause,
			*DamagedNote);
		OutError = FString::Printf(TEXT("拒绝打包「%s」：没有可用的真缩略图（资产不可加载/渲染失败，包内也没有内嵌图）。为避免产出只有类型图标的 zip，本条已跳过；可先在Oxtarra里执行 Oxtarra.RegenerateThumbnails 或导入该素材后再打包。"),
			*Entry.DisplayName);
		UE_LOG(LogOxtarra, Error, TEXT("[thumb-pack] %s"), *OutError);
		return false;
	}
}

namespace
{
	class FExportSteps
	{
	public:
		FExportSteps() : Mark(FPlatformTime::Seconds()) {}

		void Step(const TCHAR* Label)
		{
			const double Now = FPlatformTime::Seconds();
			UE_LOG(LogOxtarra, Display, TEXT("[perf]     %-26s %8.2f ms"), Label, (Now - Mark) * 1000.0);
			Mark = Now;
		}

		void Restart() { Mark = FPlatformTime::Seconds(); }

	private:
		double Mark;
	};

	// The segment sanitiser falls back to "Asset" for a name it empties; a bundle file wants its own fallback.
	bool SanitizesToNothing(const FString& DisplayName)
	{
		FString Trimmed = DisplayName.TrimStartAndEnd();
		while (Trimmed.EndsWith(TEXT("."), ESearchCase::CaseSensitive))
		{
			Trimmed.LeftChopInline(1);
		}
		return Trimmed.IsEmpty();
	}

	// What a save, a move or a roll-back of the entry changes in its folder: the size and the times of every file and
	// folder in it (a file renamed into place, or back, changes its own change time and its folder's times), and the
	// bytes of its record. Two looks that agree on all of it saw no such change between them. Links are looked at as
	// what they lead to, and not entered.
	struct FPackedFolderLook
	{
		bool bThere = false;
		TMap<FString, FFileStatData> Stats;
		TArray<uint8> Record;

		bool SameAs(const FPackedFolderLook& Other) const
		{
			if (bThere != Other.bThere || Record != Other.Record || Stats.Num() != Other.Stats.Num())
			{
				return false;
			}
			for (const TPair<FString, FFileStatData>& Each : Stats)
			{
				const FFileStatData* Then = Other.Stats.Find(Each.Key);
				if (Then == nullptr || Then->FileSize != Each.Value.FileSize || Then->ModificationTime != Each.Value.ModificationTime
					|| Then->CreationTime != Each.Value.CreationTime || Then->bIsDirectory != Each.Value.bIsDirectory)
				{
					return false;
				}
			}
			return true;
		}
	};

	void LookIntoPackedFolder(IPlatformFile& PlatformFile, const FString& Folder, FPackedFolderLook& Out)
	{
		TArray<FString> SubFolders;
		PlatformFile.IterateDirectoryStat(*Folder, [&PlatformFile, &Out, &SubFolders](const TCHAR* Path, const FFileStatData& Stat) {
			Out.Stats.Add(Path, Stat);
			if (Stat.bIsDirectory && PlatformFile.IsSymlink(Path) != ESymlinkResult::Symlink)
			{
				SubFolders.Add(Path);
			}
			return true;
		});
		for (const FString& SubFolder : SubFolders)
		{
			LookIntoPackedFolder(PlatformFile, SubFolder, Out);
		}
	}

	FPackedFolderLook LookAtPackedFolder(const FString& Folder)
	{
		FPackedFolderLook Look;
		IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
		Look.bThere = PlatformFile.DirectoryExists(*Folder);
		if (Look.bThere)
		{
			Look.Stats.Add(Folder, PlatformFile.GetStatData(*Folder));
			LookIntoPackedFolder(PlatformFile, Folder, Look);
			ReadFileBytes(FPaths::Combine(Folder, TEXT("entry.json")), Look.Record);
		}
		return Look;
	}

	// Whether the entry's files are in flight: an update of another editor (or one cut short there), by its backup, or
	// work on the entry by the one look at work in flight (FZellvaneEntryClaim::IsBeingWorkedOn: a save of this editor,
	// work of another whose mark names the entry, or one whose mark does not say which entries yet). OutError then
	// says so, naming that work. The pack reads the entry and names nothing: it proves the entry unchanged after it
	// read it instead, and packs again once when it was not.
	bool IsEntryBeingChangedForPack(const FZellvaneEntry& Entry, const FString& Folder, const FString& LibraryRoot, FString& OutError)
	{
		const TArray<ZellvaneRecovery::FUpdateElsewhere> Elsewhere = ZellvaneRecovery::FindUpdatesElsewhere(LibraryRoot, Entry.Id);
		if (!Elsewhere.IsEmpty())
		{
			OutError = FString::Printf(TEXT("\"%s\" was not packed: %s. Pack it once that has ended."), *Entry.DisplayName, *Elsewhere[0].Describe());
			return true;
		}
		FString Working;
		if (FZellvaneEntryClaim::IsBeingWorkedOn(LibraryRoot, EZellvaneEntryWork::Pack, Entry.Id, Folder, Working))
		{
			OutError = FString::Printf(TEXT("\"%s\" was not packed: %s"), *Entry.DisplayName, *Working);
			return true;
		}
		// A save or import that was cut short and not settled yet may have left old and new files side by side.
		const TArray<ZellvaneWorkMarker::FMarker> Markers = ZellvaneWorkMarker::FindMarkers(Folder);
		if (!Markers.IsEmpty())
		{
			OutError = FString::Printf(TEXT("\"%s\" was not packed: its folder holds the mark of work on it by %s (%s), under way or cut short and not settled yet. ")
									   TEXT("Pack it once that work has ended; work cut short is settled when an editor next starts on this library."),
				*Entry.DisplayName, *Markers[0].Process.Describe(), *Markers[0].File);
			return true;
		}
		return false;
	}

	enum class EPackOfFolder : uint8
	{
		Packed,
		Failed,
		// Packed, but a save or move of the entry ran while its files were read: the bundle was removed.
		ChangedMeanwhile,
	};

	// Packs the folder and proves that nothing changed it while it was read: no save of the entry is in flight once the
	// files are read, and the folder looks as it did before (a save that began and ended meanwhile, or was rolled back,
	// changed it). Otherwise the bundle may hold the files of two saves, or a record that does not describe them, and
	// it goes again.
	EPackOfFolder PackUnchangedFolder(const FZellvaneEntry& Entry, const FString& Folder, const FString& ZipPath, int32& OutFileCount, FString& OutError)
	{
		const FString LibraryRoot = FZellvaneManager::Get().GetLibraryRoot();
		const FPackedFolderLook Before = LookAtPackedFolder(Folder);
		// Deleted or moved away since the marks were looked at: what is there now (a picture the pack wrote) is no entry.
		if (Before.Record.IsEmpty())
		{
			OutError = FString::Printf(TEXT("\"%s\" was not packed: %s holds no entry.json (the entry was deleted or moved meanwhile)"), *Entry.DisplayName, *Folder);
			return EPackOfFolder::Failed;
		}
		// A temporary file of a write under way, or left by one cut short (its editor gone, or on another machine and not
		// yet stale), is no part of the entry; nor is the lock of its record.
		const auto IsTemporary = [](const FString& Path) {
			const FString Name = FPaths::GetCleanFilename(Path);
			return ZellvaneRecovery::IsOwnTemporaryFileName(Name) || ZellvaneRecovery::IsEarlierVersionsTemporaryFileName(Name)
				|| FZellvaneRecordLock::IsLockFileName(Name);
		};
		if (!ZellvaneZip::ZipDirectory(Folder, ZipPath, OutFileCount, OutError, IsTemporary))
		{
			return EPackOfFolder::Failed;
		}
		const bool bBeingChanged = IsEntryBeingChangedForPack(Entry, Folder, LibraryRoot, OutError);
		if (!bBeingChanged && LookAtPackedFolder(Folder).SameAs(Before))
		{
			return EPackOfFolder::Packed;
		}
		IFileManager::Get().Delete(*ZipPath, false, true, true);
		OutFileCount = 0;
		return bBeingChanged ? EPackOfFolder::Failed : EPackOfFolder::ChangedMeanwhile;
	}

	// Removes the picture the pack wrote into an entry folder that had none, and only that one: a picture of other bytes
	// there now was put there by someone else meanwhile (a save of the entry that began while it was packed).
	void RemovePackedThumbnail(const FString& ThumbPath, const TArray<uint8>& Png)
	{
		TArray<uint8> There;
		if (ReadFileBytes(ThumbPath, There) && There == Png)
		{
			IFileManager::Get().Delete(*ThumbPath, false, true, true);
		}
	}

	// A pack ended part way (its editor killed, or crashed, while it wrote) leaves its bundle under the temporary name
	// beside the bundle's own, in the user's folder: "<name>.zip.oxtarra@<host>@<pid>@<start>.tmp". A pack into that
	// folder removes such a file as the library's clean-up removes its own temporaries: when the mark in its name
	// names a process of this machine that is gone. Another machine's (nothing in a user's folder tells how long it
	// has been quiet), a running process's and a name without the mark stay.
	void RemoveLeftoverPackTemporaries(const FString& OutputFolder)
	{
		TArray<FString> Names;
		IFileManager::Get().FindFiles(Names, *FPaths::Combine(OutputFolder, TEXT("*.tmp")), true, false);
		for (const FString& Name : Names)
		{
			FString Target;
			ZellvaneWorkMarker::FMarker Writer;
			if (!ZellvaneWorkMarker::ParseMarkedName(Name, TEXT(".tmp"), Target, Writer) || !Target.EndsWith(TEXT(".zip"), ESearchCase::IgnoreCase)
				|| !Writer.Process.IsOfThisHost() || Writer.Process.IsRunning())
			{
				continue;
			}
			const FString File = FPaths::Combine(OutputFolder, Name);
			if (IFileManager::Get().Delete(*File, false, true, true))
			{
				UE_LOG(LogOxtarra, Log, TEXT("[recover] removed the bundle a pack by %s left part-written when it ended: %s"), *Writer.Process.Describe(), *File);
			}
			else
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[recover] could not remove the bundle a pack by %s left part-written: %s"), *Writer.Process.Describe(), *File);
			}
		}
	}

	// Writes the picture into the entry folder and proves it landed as a real thumbnail.
	bool PlaceBundleThumbnail(const TArray<uint8>& Png, const FString& ThumbPath, bool bHadThumbnail, FString& OutError)
	{
		if (!ZellvaneThumbnails::WritePngFile(Png, ThumbPath))
		{
			OutError = FString::Printf(TEXT("无法把缩略图写进条目文件夹：%s"), *ThumbPath);
			return false;
		}
		// The picture was judged before it was written; what is read back must be that picture.
		TArray<uint8> Written;
		if (!ReadFileBytes(ThumbPath, Written) || Written != Png || !ZellvaneSubsystem::IsRealThumbnailPng(Written))
		{
			OutError = TEXT("缩略图写入校验失败（不是真图），已取消打包该条目");
			if (!bHadThumbnail)
			{
				RemovePackedThumbnail(ThumbPath, Png);
			}
			return false;
		}
		return true;
	}
}

bool FZellvaneManager::ExportEntryToZip(FZellvaneEntry& Entry, const FString& ZipPath, FString& OutError, int32* OutFileCount)
{
	OutError.Reset();
	if (OutFileCount)
	{
		*OutFileCount = 0;
	}
	const double Start = FPlatformTime::Seconds();
	RemoveLeftoverPackTemporaries(FPaths::GetPath(ZipPath));
	const FString Folder = Entry.EntryFolder.IsEmpty() ? MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id) : Entry.EntryFolder;
	if (!FPaths::DirectoryExists(Folder))
	{
		OutError = FString::Printf(TEXT("entry folder not found: %s"), *Folder);
		return false;
	}
	// An entry that a save of this editor or another editor is updating may hold old and new files side by side: no
	// bundle of it, and nothing written into its folder. Or writing into it now: a save or a bundle import, by its mark
	// in the library.
	if (IsEntryBeingChangedForPack(Entry, Folder, GetLibraryRoot(), OutError))
	{
		return false;
	}
	FExportSteps Steps;
	ZellvaneZip::EnsureShareReadme(Folder, Entry.DisplayName);
	Steps.Step(TEXT("export-zip: share readme"));
	TArray<uint8> Png;
	if (!ZellvaneSubsystem::EnsureRealThumbnailForZip(Entry, Png, OutError))
	{
		return false;
	}
	Steps.Step(TEXT("export-zip: ensure real thumbnail"));
	const FString ThumbPath = FPaths::Combine(Folder, TEXT("thumbnail.png"));
	const bool bHadThumbnail = IFileManager::Get().FileExists(*ThumbPath);
	if (!PlaceBundleThumbnail(Png, ThumbPath, bHadThumbnail, OutError))
	{
		return false;
	}
	Steps.Step(TEXT("export-zip: write thumbnail"));
	int32 FileCount = 0;
	FString ZipError;
	// The bundle is written under a temporary name beside its own, and takes its own name only once the pack has
	// proved that nothing changed the entry while its files were read: an editor ended at any point of the pack (before
	// it could find the entry changed and throw the bundle away) leaves no bundle under that name that mixes two saves,
	// or whose record does not describe its files. A file the name held before stays until then.
	const FString Packing = ZellvaneWorkMarker::TemporaryPathFor(ZipPath);
	EPackOfFolder Pack = PackUnchangedFolder(Entry, Folder, Packing, FileCount, ZipError);
	if (Pack == EPackOfFolder::ChangedMeanwhile)
	{
		// Saved or moved while it was read: once more, from the marks' look on, as the files now are.
		UE_LOG(LogOxtarra, Log, TEXT("\"%s\" was changed while it was being packed (saved or moved meanwhile): packing it again"), *Entry.DisplayName);
		if (IsEntryBeingChangedForPack(Entry, Folder, GetLibraryRoot(), ZipError))
		{
			Pack = EPackOfFolder::Failed;
		}
		else if (!FPaths::DirectoryExists(Folder))
		{
			ZipError = FString::Printf(TEXT("entry folder not found: %s"), *Folder);
			Pack = EPackOfFolder::Failed;
		}
		else if (!IFileManager::Get().FileExists(*ThumbPath) && !PlaceBundleThumbnail(Png, ThumbPath, bHadThumbnail, ZipError))
		{
			Pack = EPackOfFolder::Failed;
		}
		else
		{
			Pack = PackUnchangedFolder(Entry, Folder, Packing, FileCount, ZipError);
		}
		if (Pack == EPackOfFolder::ChangedMeanwhile)
		{
			ZipError = FString::Printf(TEXT("\"%s\" was not packed: it was changed in another editor while it was being packed, twice (saved or moved meanwhile). ")
									   TEXT("Pack it once that has ended."),
				*Entry.DisplayName);
		}
	}
	bool bPacked = Pack == EPackOfFolder::Packed;
	if (bPacked && !IFileManager::Get().Move(*ZipPath, *Packing, true, true))
	{
		ZipError = FString::Printf(TEXT("could not put the bundle in its place: %s"), *ZipPath);
		bPacked = false;
	}
	Steps.Step(TEXT("export-zip: pack (ZipDirectory)"));
	if (!bHadThumbnail)
	{
		RemovePackedThumbnail(ThumbPath, Png);
	}
	if (!bPacked)
	{
		if (IFileManager::Get().FileExists(*Packing))
		{
			IFileManager::Get().Delete(*Packing, false, true, true);
		}
		OutError = ZipError;
		return false;
	}
	UE_LOG(LogOxtarra, Display, TEXT("[thumb-pack] packed a REAL thumbnail (%d bytes) into \"%s\" -> %s (%d file(s))"), Png.Num(), *Entry.DisplayName, *ZipPath, FileCount);
	UE_LOG(LogOxtarra, Display, TEXT("[perf] export-zip TOTAL: %.1f ms (entry \"%s\", %d file(s))"), (FPlatformTime::Seconds() - Start) * 1000.0, *Entry.DisplayName, FileCount);
	UE_LOG(LogOxtarra, Display, TEXT("exported \"%s\" -> %s (%d file(s))"), *Entry.DisplayName, *ZipPath, FileCount);
	if (OutFileCount)
	{
		*OutFileCount = FileCount;
	}
	return true;
}

bool FZellvaneManager::ExportEntryToZipIntoDir(FZellvaneEntry& Entry, const FString& OutputFolder, TSet<FString>& UsedZipPaths, FString& OutZipPath, FString& OutError,
	int32* OutFileCount)
{
	OutZipPath.Reset();
	OutError.Reset();
	if (OutputFolder.IsEmpty())
	{
		OutError = TEXT("输出目录为空");
		return false;
	}
	IFileManager::Get().MakeDirectory(*OutputFolder, true);
	const FString Base = SanitizesToNothing(Entry.DisplayName) ? FString(TEXT("ZellvaneEntry")) : ZellvanePaths::SanitizePathSegment(Entry.DisplayName);
	FString Candidate = FPaths::Combine(OutputFolder, Base + TEXT(".zip"));
	for (int32 Counter = 2; IFileManager::Get().FileExists(*Candidate) || UsedZipPaths.Contains(Candidate); ++Counter)
	{
		Candidate = FPaths::Combine(OutputFolder, FString::Printf(TEXT("%s_%d.zip"), *Base, Counter));
	}
	UsedZipPaths.Add(Candidate);
	OutZipPath = Candidate;
	return ExportEntryToZip(Entry, Candidate, OutError, OutFileCount);
}

void FZellvaneManager::DeleteTemporaryZipEntries(const TArray<FZellvaneEntryPtr>& Produced, const TSet<FString>& KeepIds)
{
	for (const FZellvaneEntryPtr& Entry : Produced)
	{
		if (Entry.IsValid() && !KeepIds.Contains(Entry->Id))
		{
			DeleteEntry(*Entry);
		}
	}
}
