#include "ZellvaneSubsystem.h"

#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/Crc.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "ZellvaneLog.h"
#include "ZellvaneUtils.h"

// Whether an entry is in the open project, and whether the project's copy still matches the library. Tiles
// and filters ask for every entry on every pass, so answers are cached until the registry reports a change.
namespace
{
	const TCHAR* const ProjectCopyRoot = TEXT("/Game/Oxtarra/");
	constexpr double ModifiedMemoSeconds = 0.5;
	constexpr int32 ModifiedMemoMaxEntries = 512;

	IAssetRegistry& Registry()
	{
		return FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
	}

	// The first package file record of the entry's primary package.
	const FZellvaneFileRecord* FindPrimaryPackageRecord(const FZellvaneEntry& Entry)
	{
		for (const FZellvaneFileRecord& Record : Entry.Files)
		{
			if (Record.IsAssetPackageFile() && Record.PackageName.Equals(Entry.PrimaryPackage, ESearchCase::IgnoreCase))
			{
				return &Record;
			}
		}
		return nullptr;
	}

	// Drops the folder prefixes "Zellvane/<name>/" that older copy folders left in front of a path.
	FString DropNestedZellvaneFolders(FString Path)
	{
		const FString Prefix = TEXT("Zellvane/");
		while (Path.StartsWith(Prefix, ESearchCase::IgnoreCase))
		{
			const int32 Slash = Path.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromStart, Prefix.Len());
			if (Slash == INDEX_NONE)
			{
				break;
			}
			Path.RightChopInline(Slash + 1);
		}
		return Path;
	}

	TArray<FString> CopyFolderNames(const FZellvaneEntry& Entry)
	{
		return {ZellvanePaths::ProjectCopyFolderName(Entry.DisplayName, Entry.Id), ZellvanePaths::ProjectCopyFolderNameLegacy(Entry.DisplayName)};
	}

	// Relative paths below a copy folder at which the primary package may sit (without extension).
	TArray<FString> PrimaryCopyCandidates(const FZellvaneFileRecord& Record)
	{
		FString First = Record.RelativePath;
		for (const TCHAR* Root : {TEXT("Game/"), TEXT("Game\\")})
		{
			if (First.StartsWith(Root, ESearchCase::IgnoreCase))
			{
				First.RightChopInline(FCString::Strlen(Root));
			}
		}
		const int32 Dot = First.Find(TEXT("."), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
		if (Dot != INDEX_NONE)
		{
			First.LeftInline(Dot);
		}
		TArray<FString> Candidates;
		if (!First.IsEmpty())
		{
			Candidates.Add(First);
		}
		const FString Second = DropNestedZellvaneFolders(First);
		if (!Second.IsEmpty() && !Second.Equals(First, ESearchCase::CaseSensitive))
		{
			Candidates.Add(Second);
		}
		return Candidates;
	}

	// Where the copy of one record lies on disk when the entry was copied into CopyFolder: the package keeps its
	// path below "/Game/" (older "Zellvane/<name>/" prefixes dropped), other roots keep only the asset's name.
	// A self-contained entry already records the copy's own package. The id (which names the copy folder) and
	// PackageName come from "entry.json": an id with a separator or "..", or a package name that climbs with "..",
	// would name a place other than the entry's copy (outside the copy folder, even the project), so they name none.
	FString ProjectCopyFileOf(const FString& EntryId, const FZellvaneFileRecord& Record, const FString& CopyFolder)
	{
		if (ZellvanePaths::IsUnsafeEntryId(EntryId) || ZellvanePaths::HasParentSegment(Record.PackageName))
		{
			return FString();
		}
		if (Record.PackageName.IsEmpty())
		{
			// A loose file below "Game/" keeps its place below the copy folder, as packages do.
			FString FolderOnDisk;
			const bool bBelowGame = Record.RelativePath.StartsWith(TEXT("Game/"), ESearchCase::IgnoreCase)
				|| Record.RelativePath.StartsWith(TEXT("Game\\"), ESearchCase::IgnoreCase);
			return bBelowGame && !ZellvanePaths::IsUnsafeRelativePath(Record.RelativePath) && FPackageName::TryConvertLongPackageNameToFilename(CopyFolder, FolderOnDisk)
				? FPaths::Combine(FolderOnDisk, DropNestedZellvaneFolders(Record.RelativePath.RightChop(5)))
				: FString();
		}
		FString CopyPackage;
		if (Record.PackageName.StartsWith(CopyFolder + TEXT("/"), ESearchCase::IgnoreCase))
		{
			CopyPackage = Record.PackageName;
		}
		else if (Record.PackageName.StartsWith(TEXT("/Game/"), ESearchCase::IgnoreCase))
		{
			CopyPackage = CopyFolder / DropNestedZellvaneFolders(Record.PackageName.RightChop(6));
		}
		else
		{
			CopyPackage = CopyFolder / FPaths::GetCleanFilename(Record.PackageName);
		}
		FString File;
		return FPackageName::TryConvertLongPackageNameToFilename(CopyPackage, File, ZellvanePaths::RecordFileExtension(Record)) ? File : FString();
	}

	FString SignatureLine(const FZellvaneFileRecord& Record, int64 SizeBytes)
	{
		return FString::Printf(TEXT("%s|%lld"), *Record.RelativePath, (long long)SizeBytes);
	}

	// Lines sorted without regard to case, joined by single line feeds, CRC-32 as 8 lower-case hex digits.
	FString SignatureOfLines(TArray<FString>& Lines)
	{
		if (Lines.Num() == 0)
		{
			return FString();
		}
		Lines.Sort();
		const FString Text = FString::Join(Lines, TEXT("\n"));
		return FString::Printf(TEXT("%08x"), FCrc::StrCrc32(*Text, 0));
	}

	// Process-wide memo of IsEntryModifiedInProject: entry id to (expiry, answer).
	TMap<FString, TPair<double, bool>>& ModifiedMemo()
	{
		static TMap<FString, TPair<double, bool>> Memo;
		return Memo;
	}
}

namespace ZellvaneSubsystem
{
	bool FindPrimaryAssetInFolder(const FZellvaneEntry& Entry, const FString& Folder, TArray<FAssetData>& OutAssets, bool bSkipScan)
	{
		OutAssets.Reset();
		if (!FPackageName::IsValidLongPackageName(Folder))
		{
			return false;
		}
		IAssetRegistry& AssetRegistry = Registry();
		if (!bSkipScan)
		{
			double Mark = FPlatformTime::Seconds();
			AssetRegistry.ScanPathsSynchronous({Folder}, true);
			UE_LOG(LogOxtarra, Display, TEXT("[perf]   scanA: %.1f ms"), (FPlatformTime::Seconds() - Mark) * 1000.0);
			Mark = FPlatformTime::Seconds();
			AssetRegistry.WaitForCompletion();
			UE_LOG(LogOxtarra, Display, TEXT("[perf]   scanB: %.1f ms"), (FPlatformTime::Seconds() - Mark) * 1000.0);
		}
		TArray<FAssetData> Found;
		AssetRegistry.GetAssetsByPath(FName(*Folder), Found, true, false);
		const FString AssetName = FPaths::GetCleanFilename(Entry.PrimaryPackage);
		for (const FAssetData& Data : Found)
		{
			if (Data.AssetName.ToString().Equals(AssetName, ESearchCase::IgnoreCase)
				&& (Entry.PrimaryClass.IsEmpty() || Data.AssetClassPath.GetAssetName().ToString().Equals(Entry.PrimaryClass, ESearchCase::IgnoreCase)))
			{
				OutAssets.Add(Data);
				return true;
			}
		}
		return false;
	}
}

bool FZellvaneManager::IsEntryInProject(const FZellvaneEntry& Entry) const
{
	const FZellvaneFileRecord* Record = FindPrimaryPackageRecord(Entry);
	FString File;
	return Record && ZellvanePaths::ResolvePackageToDiskFile(Record->PackageName, File);
}

bool FZellvaneManager::IsEntryCompleteInProject(const FZellvaneEntry& Entry) const
{
	for (const FZellvaneFileRecord& Record : Entry.Files)
	{
		// Only a package's main file decides: an import keeps a package whose main file is here as it is, so a
		// missing companion of it is nothing an import would bring. Records that an import never writes (unsafe
		// paths, a root this project does not mount, a place outside the project such as the engine's content)
		// count as here.
		if (!Record.IsAssetPackageFile() || ZellvanePaths::IsUnsafeRelativePath(Record.RelativePath)
			|| ZellvanePaths::IsUnsafeRelativePath(Record.FileNameInEntry) || ZellvanePaths::HasParentSegment(Record.PackageName))
		{
			continue;
		}
		FString File;
		if (FPackageName::TryConvertLongPackageNameToFilename(Record.PackageName, File, TEXT(".") + Record.GetExtension())
			&& ZellvaneSubsystem::IsInProjectFolder(File) && !FPaths::FileExists(File))
		{
			return false;
		}
	}
	return true;
}

bool FZellvaneManager::ComputeEntryAvailableInProject(const FZellvaneEntry& Entry) const
{
	if (IsEntryInProject(Entry))
	{
		return true;
	}
	if (const FZellvaneFileRecord* Record = FindPrimaryPackageRecord(Entry))
	{
		for (const FString& Candidate : PrimaryCopyCandidates(*Record))
		{
			for (const FString& FolderName : CopyFolderNames(Entry))
			{
				FString File;
				if (ZellvanePaths::ResolvePackageToDiskFile(ProjectCopyRoot + FolderName + TEXT("/") + Candidate, File))
				{
					return true;
				}
			}
		}
	}
	if (Entry.PrimaryObjectPath.IsEmpty())
	{
		return false;
	}
	const FAssetData Data = ZellvaneSubsystem::FindAssetByObjectPathIfNamed(Entry.PrimaryObjectPath, false);
	return !Data.PackageName.IsNone() && !Data.AssetName.IsNone();
}

bool FZellvaneManager::IsEntryAvailableInProject(const FZellvaneEntry& Entry) const
{
	// The handlers only mark the cache stale: a burst of events costs one recomputation, at the next query.
	static bool bSubscribed = false;
	if (!bSubscribed)
	{
		bSubscribed = true;
		IAssetRegistry& AssetRegistry = Registry();
		AssetRegistry.OnAssetRemoved().AddLambda([this](const FAssetData&) { bAvailabilityDirty = true; NoteLibraryChanged(); });
		AssetRegistry.OnAssetRenamed().AddLambda([this](const FAssetData&, const FString&) { bAvailabilityDirty = true; NoteLibraryChanged(); });
		AssetRegistry.OnAssetAdded().AddLambda([this](const FAssetData&) { bAvailabilityDirty = true; NoteLibraryChanged(); });
	}
	// The change was counted where the flag was set (an asset event, a scan): answering a query is no new change,
	// or every view's next refresh would be a full one.
	if (bAvailabilityDirty)
	{
		bAvailabilityDirty = false;
		AvailabilityCache.Reset();
		++AvailabilityRevision;
	}
	if (const bool* Cached = AvailabilityCache.Find(Entry.Id))
	{
		return *Cached;
	}
	const bool bAvailable = ComputeEntryAvailableInProject(Entry);
	// Each tile made while the wall scrolls adds its entry: room for the whole library is made at once, so that no
	// frame moves the cache to a bigger one.
	if (AvailabilityCache.Num() == 0)
	{
		AvailabilityCache.Reserve(Entries.Num());
	}
	AvailabilityCache.Add(Entry.Id, bAvailable);
	return bAvailable;
}

bool FZellvaneManager::IsEntryModifiedInProject(const FZellvaneEntry& Entry) const
{
	if (Entry.ContentSignature.IsEmpty())
	{
		return false;
	}
	TMap<FString, TPair<double, bool>>& Memo = ModifiedMemo();
	const double Now = FPlatformTime::Seconds();
	if (const TPair<double, bool>* Remembered = Memo.Find(Entry.Id))
	{
		if (Remembered->Key > Now)
		{
			return Remembered->Value;
		}
	}
	const FString CopySignature = ComputeProjectCopySignature(Entry);
	const bool bModified = !CopySignature.IsEmpty() && !CopySignature.Equals(Entry.ContentSignature, ESearchCase::IgnoreCase);
	if (Memo.Num() > ModifiedMemoMaxEntries)
	{
		Memo.Reset();
	}
	Memo.Add(Entry.Id, TPair<double, bool>(Now + ModifiedMemoSeconds, bModified));
	return bModified;
}

FString FZellvaneManager::ComputeEntrySignature(const FZellvaneEntry& Entry) const
{
	const FString Folder = GetEntryFolder(Entry);
	IFileManager& FileManager = IFileManager::Get();
	TArray<int64> Sizes;
	Sizes.Reserve(Entry.Files.Num());
	for (const FZellvaneFileRecord& Record : Entry.Files)
	{
		// Files of the older layout live under "Files/<RelativePath>", where verification and import find them.
		// A record whose path leaves the entry folder counts as missing (-1).
		const FString File = ZellvanePaths::ResolveRecordFileInEntry(Folder, Record);
		Sizes.Add(File.IsEmpty() ? -1 : FileManager.FileSize(*File));
	}
	return ComputeEntrySignatureOfSizes(Entry, Sizes);
}

FString FZellvaneManager::ComputeEntrySignatureOfSizes(const FZellvaneEntry& Entry, const TArray<int64>& SizesOnDisk) const
{
	check(SizesOnDisk.Num() == Entry.Files.Num());
	TArray<FString> Lines;
	for (int32 Index = 0; Index < Entry.Files.Num(); ++Index)
	{
		// The file size query answers -1 for a missing file (or a folder), which the file test would refuse.
		if (SizesOnDisk[Index] >= 0)
		{
			Lines.Add(SignatureLine(Entry.Files[Index], SizesOnDisk[Index]));
		}
	}
	return SignatureOfLines(Lines);
}

FString FZellvaneManager::ComputeProjectCopySignature(const FZellvaneEntry& Entry) const
{
	IFileManager& FileManager = IFileManager::Get();
	TArray<FString> Lines;
	for (const FString& FolderName : CopyFolderNames(Entry))
	{
		const FString CopyFolder = ProjectCopyRoot + FolderName;
		for (const FZellvaneFileRecord& Record : Entry.Files)
		{
			const FString File = ProjectCopyFileOf(Entry.Id, Record, CopyFolder);
			if (!File.IsEmpty() && FileManager.FileExists(*File))
			{
				Lines.Add(SignatureLine(Record, FileManager.FileSize(*File)));
			}
		}
		if (Lines.Num() > 0)
		{
			break;
		}
	}
	return SignatureOfLines(Lines);
}

bool FZellvaneManager::GetProjectCopyAssets(const FZellvaneEntry& Entry, TArray<FAssetData>& OutAssets) const
{
	const FString Name = !Entry.DisplayName.IsEmpty() ? Entry.DisplayName : !Entry.PrimaryClass.IsEmpty() ? Entry.PrimaryClass : FString(TEXT("Asset"));
	if (ZellvaneSubsystem::FindPrimaryAssetInFolder(Entry, ProjectCopyRoot + ZellvanePaths::ProjectCopyFolderName(Name, Entry.Id), OutAssets, false))
	{
		return true;
	}
	return ZellvaneSubsystem::FindPrimaryAssetInFolder(Entry, ProjectCopyRoot + ZellvanePaths::ProjectCopyFolderNameLegacy(Name), OutAssets, false);
}
