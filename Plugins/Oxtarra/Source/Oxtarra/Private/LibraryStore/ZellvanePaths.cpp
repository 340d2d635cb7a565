/*
 * Builds the names and disk paths of library entries, their files and their project copies, and
 * decides which stored paths may be followed. Path values from entries and records are judged as
 * text before they are joined to a folder, while ResolveLinks and LeadsOutOf ask the file system
 * where a path really ends. Copies are written under a temporary name and then renamed. Further
 * helpers walk folders, compare engine versions and format sizes. Between calls the code changes
 * no state of its own but the set of thumbnail warnings already given.
 */
#include "ZellvaneUtils.h"

#include "SZellvaneBrowser.h"
#include "ZellvaneByteUnits.h"
#include "ZellvaneLog.h"
#include "ZellvaneTypes.h"
#include "ZellvaneWorkMarker.h"

#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/DateTime.h"
#include "Misc/EngineVersion.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Misc/ScopeLock.h"
#include "Windows/WindowsHWrapper.h"

#include <atomic>

namespace
{
	constexpr int32 MaxSegmentLength = 60;
	constexpr int32 ShortIdLength = 8;
	const TCHAR* const SidecarExtensions[] = {TEXT("uexp"), TEXT("ubulk"), TEXT("uptnl"), TEXT("m.ubulk"), TEXT("m.uptnl")};

	std::atomic<int32> GCopySkipCount{0};
	std::atomic<int64> GCopySkipBytes{0};

	// Entries (id or name, and value) whose unsafe thumbnail path was warned about; scans ask from the thread pool.
	FCriticalSection GWarnedThumbnailFilesLock;
	TSet<FString> GWarnedThumbnailFiles;

	// The words before the colon that make a tag automatic for IsAutoTag. Adding one here also
	// turns tags that users typed with that prefix into automatic ones.
	const TSet<FString>& AutoTagPrefixes()
	{
		static const TSet<FString> Prefixes{
			TEXT("类型"), TEXT("源"), TEXT("路径"), TEXT("体积"), TEXT("版本"), TEXT("面数"), TEXT("材质数"), TEXT("碰撞"),
			TEXT("碰撞体"), TEXT("尺寸"), TEXT("UV"), TEXT("Nanite"), TEXT("LOD"), TEXT("贴图尺寸"), TEXT("贴图格式"), TEXT("含透明通道"),
		};
		return Prefixes;
	}

	// Leading decimal digits of a text, 0 when it does not start with one. Version texts come from
	// "entry.json": a run of digits too long for an int32 reads as the largest value instead of overflowing.
	int32 LeadingNumber(const FString& Text)
	{
		int32 Value = 0;
		for (const TCHAR C : Text)
		{
			if (!FChar::IsDigit(C))
			{
				break;
			}
			const int32 Digit = C - '0';
			// Tested before multiplying, so Value never overflows: 214748364 followed by 7 still
			// fits as 2147483647, while followed by 8 the bound drops to 214748363 and the largest
			// value is returned.
			if (Value > (MAX_int32 - Digit) / 10)
			{
				return MAX_int32;
			}
			Value = Value * 10 + Digit;
		}
		return Value;
	}

	TArray<FString> SplitDots(const FString& Text)
	{
		TArray<FString> Parts;
		// Empty parts are dropped, so "5..3" gives "5" and "3", not an empty part between them.
		Text.ParseIntoArray(Parts, TEXT("."), true);
		return Parts;
	}
}

namespace ZellvanePaths
{
	FString LeftChars(const FString& Text, int32 Count)
	{
		return Count < 1 ? FString() : Text.Left(Count);
	}

	FString SanitizePathSegment(const FString& Text)
	{
		FString Result = Text;
		for (const TCHAR Forbidden : {TCHAR('<'), TCHAR('>'), TCHAR(':'), TCHAR('"'), TCHAR('/'), TCHAR('\\'), TCHAR('|'), TCHAR('?'), TCHAR('*'), TCHAR('\t')})
		{
			Result.ReplaceCharInline(Forbidden, '_', ESearchCase::CaseSensitive);
		}
		Result.TrimStartAndEndInline();
		// Windows drops trailing dots from a name, so a folder made with them would not be found
		// under the text kept for it.
		while (Result.EndsWith(TEXT("."), ESearchCase::CaseSensitive))
		{
			Result.LeftChopInline(1);
		}
		// Only blanks and dots lead here, as in " .. "; forbidden characters have become
		// underscores by now, so "//" stays "__".
		if (Result.IsEmpty())
		{
			Result = TEXT("Asset");
		}
		return Result.Left(MaxSegmentLength);
	}

	FString ShortId(const FString& Id) { return LeftChars(Id, ShortIdLength); }

	// A project copy folder is part of package paths, which hold fewer characters than folder names: a
	// display name such as "Oak Chair" or "Chair.v2" would give a folder that no package can live in.
	static FString ToPackagePathSegment(FString Segment)
	{
		for (int32 Index = 0; Index < Segment.Len(); ++Index)
		{
			const TCHAR Ch = Segment[Index];
			// The slash is not in this list: SanitizePathSegment has already replaced it in the
			// display name that both callers pass through it.
			if (Ch < 32 || FCString::Strchr(TEXT("\\:*?\"<>|' ,.&!~@#"), Ch))
			{
				Segment[Index] = '_';
			}
		}
		return Segment;
	}

	FString ProjectCopyFolderNameLegacy(const FString& DisplayName)
	{
		return ToPackagePathSegment(SanitizePathSegment(DisplayName.IsEmpty() ? FString(TEXT("Asset")) : DisplayName));
	}

	// The start of the id keeps entries of the same display name apart: "Oak Chair" with id
	// "1234abcdef" gives "Oak_Chair__1234abcd". Without an id the result equals the legacy name,
	// so two such entries share a folder name.
	FString ProjectCopyFolderName(const FString& DisplayName, const FString& Id)
	{
		const FString Legacy = ProjectCopyFolderNameLegacy(DisplayName);
		return Id.IsEmpty() ? Legacy : ToPackagePathSegment(FString::Printf(TEXT("%s__%s"), *Legacy, *ShortId(Id)));
	}

	// A name ".." between separators ("/" or "\\"), read in place: every scan asks this of every entry.
	bool HasParentSegment(const FString& Path)
	{
		const int32 Len = Path.Len();
		int32 Start = 0;
		// At runs one past the last character so that the end of the text closes the last name
		// too. In "a/.." the slash at 1 sets Start to 2, and At 4, the length, finds the two dots.
		// "a..b" and "..." pass, as their names are not exactly two dots.
		for (int32 At = 0; At <= Len; ++At)
		{
			if (At < Len && Path[At] != TEXT('/') && Path[At] != TEXT('\\'))
			{
				continue;
			}
			if (At - Start == 2 && Path[Start] == TEXT('.') && Path[Start + 1] == TEXT('.'))
			{
				return true;
			}
			Start = At + 1;
		}
		return false;
	}

	// Refuses a leading separator, a drive letter ("C:x" as well, which Windows resolves against
	// that drive's current folder) and a parent name anywhere. An empty path is not refused, so
	// callers that need a name test for that themselves.
	bool IsUnsafeRelativePath(const FString& Path)
	{
		return Path.StartsWith(TEXT("/")) || Path.StartsWith(TEXT("\\")) || (Path.Len() >= 2 && Path[1] == TEXT(':')) || HasParentSegment(Path);
	}

	// Holds only for an absolute path with forward slashes, no slash at its end, no parent name
	// and no control character. A bare drive root such as "C:/" therefore fails as well.
	bool IsFullPathAsWritten(const FString& Path)
	{
		if (Path.IsEmpty() || FPaths::IsRelative(Path) || Path.EndsWith(TEXT("/")) || Path.Contains(TEXT("\\")) || HasParentSegment(Path))
		{
			return false;
		}
		for (const TCHAR Char : Path)
		{
			if (Char < 0x20 || Char == 0x7F)
			{
				return false;
			}
		}
		// Catches what the tests above let through: if the engine's own conversion would change
		// even the case of a letter, the path was not written in its full form.
		return FPaths::ConvertRelativePathToFull(Path).Equals(Path, ESearchCase::CaseSensitive);
	}

	// "Thumbnails/<Id>.png" in any letter case, with either separator, for an id that names no other place: the
	// value nearly every entry holds, recognised where it stands. A start looks at every entry's value, and making
	// the texts to compare took a tenth of a start from the index at a hundred thousand entries.
	static bool IsUsualOwnThumbnailValue(const FString& Value, const FString& Id)
	{
		static constexpr TCHAR Folder[] = TEXT("thumbnails");
		static constexpr TCHAR Extension[] = TEXT(".png");
		constexpr int32 FolderLen = UE_ARRAY_COUNT(Folder) - 1;
		constexpr int32 ExtensionLen = UE_ARRAY_COUNT(Extension) - 1;
		const int32 IdLen = Id.Len();
		// This length test keeps every index below in range. For the id "ab12" the value must have
		// 10 + 1 + 4 + 4 = 19 characters, as "Thumbnails/ab12.png" has.
		if (IdLen == 0 || Value.Len() != FolderLen + 1 + IdLen + ExtensionLen)
		{
			return false;
		}
		const TCHAR* const Units = *Value;
		const TCHAR* const IdUnits = *Id;
		for (int32 At = 0; At < IdLen; ++At)
		{
			// The id is vetted in the same pass that compares it: a separator, a null or two dots
			// in a row could make it name another place. False is not yet a refusal, since
			// IsOwnThumbnailFile then asks the slower check.
			const TCHAR Unit = IdUnits[At];
			if (Unit == 0 || Unit == TEXT('/') || Unit == TEXT('\\') || (Unit == TEXT('.') && At + 1 < IdLen && IdUnits[At + 1] == TEXT('.'))
				|| FChar::ToLower(Unit) != FChar::ToLower(Units[FolderLen + 1 + At]))
			{
				return false;
			}
		}
		for (int32 At = 0; At < FolderLen; ++At)
		{
			// Only the value is lowered here, so Folder and Extension must stay in lower case or
			// nothing would match.
			if (FChar::ToLower(Units[At]) != Folder[At])
			{
				return false;
			}
		}
		for (int32 At = 0; At < ExtensionLen; ++At)
		{
			if (FChar::ToLower(Units[FolderLen + 1 + IdLen + At]) != Extension[At])
			{
				return false;
			}
		}
		return Units[FolderLen] == TEXT('/') || Units[FolderLen] == TEXT('\\');
	}

	// The quick look may accept only what the path check would accept too, since a true from it is
	// final. A rule tightened in one must be tightened in the other.
	bool IsOwnThumbnailFile(const FString& LibraryRoot, const FZellvaneEntry& Entry)
	{
		return IsUsualOwnThumbnailValue(Entry.ThumbnailFile, Entry.Id) || IsOwnThumbnailFileByItsPaths(LibraryRoot, Entry);
	}

	// Accepts two places: the picture named after the id under "Thumbnails", and "thumbnail.png"
	// in the entry's own folder. With the library at "D:/Lib" and the entry in
	// "D:/Lib/Chairs/Oak", the value "Chairs\Oak\thumbnail.png" passes. Another entry's picture is
	// refused although it lies within the library.
	bool IsOwnThumbnailFileByItsPaths(const FString& LibraryRoot, const FZellvaneEntry& Entry)
	{
		// Separators are unified first, so that both spellings of a value meet the same tests and
		// comparisons.
		const FString Value = Entry.ThumbnailFile.Replace(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
		if (Value.IsEmpty() || IsUnsafeRelativePath(Value))
		{
			return false;
		}
		if (!Entry.Id.IsEmpty() && !IsUnsafeEntryId(Entry.Id) && Value.Equals(FString::Printf(TEXT("Thumbnails/%s.png"), *Entry.Id), ESearchCase::IgnoreCase))
		{
			return true;
		}
		// Without the root or the entry's folder the second place cannot be worked out, and only
		// the form with the id could have passed.
		if (LibraryRoot.IsEmpty() || Entry.EntryFolder.IsEmpty())
		{
			return false;
		}
		const FString Named = FPaths::ConvertRelativePathToFull(FPaths::Combine(LibraryRoot, Value)).Replace(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
		const FString Own = FPaths::ConvertRelativePathToFull(FPaths::Combine(Entry.EntryFolder, TEXT("thumbnail.png"))).Replace(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
		return Named.Equals(Own, ESearchCase::IgnoreCase);
	}

	// An empty value is not unsafe: the entry merely names no picture.
	bool HasUnsafeThumbnailFile(const FString& LibraryRoot, const FZellvaneEntry& Entry)
	{
		return !Entry.ThumbnailFile.IsEmpty() && !IsOwnThumbnailFile(LibraryRoot, Entry);
	}

	// True means that the caller must not use the path; it is returned on each call, while the log
	// line comes only once for an entry and value.
	bool RefuseUnsafeThumbnailFile(const FString& LibraryRoot, const FZellvaneEntry& Entry)
	{
		if (!HasUnsafeThumbnailFile(LibraryRoot, Entry))
		{
			return false;
		}
		// The value is part of the key, so an entry whose path changes to another bad one is
		// warned about again. The display name stands in only when there is no id.
		const FString Key = FString::Printf(TEXT("%s|%s|%s"), *Entry.Id, Entry.Id.IsEmpty() ? *Entry.DisplayName : TEXT(""), *Entry.ThumbnailFile);
		bool bAlreadyWarned = false;
		{
			FScopeLock Lock(&GWarnedThumbnailFilesLock);
			// Looking and adding are one step under the lock, so of two threads that scan the same
			// entry only one logs. The log call itself runs outside the lock.
			GWarnedThumbnailFiles.Add(Key, &bAlreadyWarned);
		}
		if (bAlreadyWarned)
		{
			return true;
		}
		if (IsUnsafeRelativePath(Entry.ThumbnailFile))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[thumb] ignoring a thumbnail path outside the library for '%s': %s"), *Entry.DisplayName, *Entry.ThumbnailFile);
		}
		else
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[thumb] ignoring a thumbnail path that is not the entry's own picture for '%s': %s"), *Entry.DisplayName, *Entry.ThumbnailFile);
		}
		return true;
	}

	// Stricter than HasParentSegment: two dots in a row are refused even inside a name, as in
	// "a..b". An empty id passes, so it has to be tested for separately.
	bool IsUnsafeEntryId(const FString& Id)
	{
		return Id.Contains(TEXT("/")) || Id.Contains(TEXT("\\")) || Id.Contains(TEXT(".."));
	}

	// An empty result stands for no picture, a refused path or no library root alike. The file is
	// not looked for, so a path that comes back may name nothing on disk.
	FString ResolveEntryThumbnailFile(const FString& LibraryRoot, const FZellvaneEntry& Entry)
	{
		if (RefuseUnsafeThumbnailFile(LibraryRoot, Entry))
		{
			return FString();
		}
		if (Entry.ThumbnailFile.IsEmpty() || LibraryRoot.IsEmpty())
		{
			return FString();
		}
		return FPaths::ConvertRelativePathToFull(FPaths::Combine(LibraryRoot, Entry.ThumbnailFile));
	}

	FString ResolveRecordFileInEntry(const FString& EntryFolder, const FZellvaneFileRecord& Record)
	{
		// A record without FileNameInEntry is found by its relative path below "Files", any other
		// by that name directly in the entry's folder. Whichever text is chosen goes through the
		// same safety test before it is joined.
		const bool bOlderLayout = Record.FileNameInEntry.IsEmpty();
		const FString& Relative = bOlderLayout ? Record.RelativePath : Record.FileNameInEntry;
		if (EntryFolder.IsEmpty() || Relative.IsEmpty() || IsUnsafeRelativePath(Relative))
		{
			return FString();
		}
		return bOlderLayout ? FPaths::Combine(EntryFolder, TEXT("Files"), Relative) : FPaths::Combine(EntryFolder, Relative.Replace(TEXT("/"), TEXT("\\")));
	}

	FString RecordFileExtension(const FZellvaneFileRecord& Record)
	{
		const FString ShortName = FPackageName::GetShortName(Record.PackageName);
		const FString FileName = FPaths::GetCleanFilename(Record.RelativePath);
		// The extension is what remains after the length of the package's short name: for
		// "/Game/Oak" and "Game/Oak.m.ubulk" three characters go and ".m.ubulk" stays, where the
		// usual split at the last dot would give only "ubulk". Lengths alone are compared, so the
		// file must be named after its package. If nothing would remain, the asset extension is
		// assumed.
		if (ShortName.IsEmpty() || ShortName.Len() >= FileName.Len())
		{
			return FPackageName::GetAssetPackageExtension();
		}
		return FileName.RightChop(ShortName.Len());
	}

	FString UtcNowString() { return FDateTime::UtcNow().ToString(TEXT("%Y-%m-%dT%H:%M:%SZ")); }

	FString GetEntryCategoryOrDefault(const FString& Category)
	{
		const FString Default = SZellvaneBrowser::GetDefaultCategoryName();
		// An empty category, "Uncategorized" and the default name in any letter case all become
		// one spelling, so they group together. Other names come back unchanged.
		if (Category.IsEmpty() || Category.Equals(TEXT("Uncategorized"), ESearchCase::IgnoreCase) || Category.Equals(Default, ESearchCase::IgnoreCase))
		{
			return Default;
		}
		return Category;
	}

	bool IsAutoTag(const FString& Tag)
	{
		FString Prefix;
		if (!Tag.Split(TEXT(":"), &Prefix, nullptr))
		{
			return false;
		}
		// The text before the first colon decides, with blanks trimmed. A set of FString ignores
		// letter case, so "uv : 2" counts as well.
		return AutoTagPrefixes().Contains(Prefix.TrimStartAndEnd());
	}

	FString GetPackageRoot(const FString& PackageName)
	{
		if (!PackageName.StartsWith(TEXT("/"), ESearchCase::CaseSensitive))
		{
			return FString();
		}
		// The search starts at 1 to pass the leading slash: "/Game/Props/Oak" gives "/Game", and
		// "/Game" alone comes back whole.
		const int32 Second = PackageName.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromStart, 1);
		return Second == INDEX_NONE ? PackageName : PackageName.Left(Second);
	}

	FString GetPackageRootName(const FString& PackageName)
	{
		const FString Root = GetPackageRoot(PackageName);
		return Root.IsEmpty() ? FString() : Root.RightChop(1);
	}

	// The place comes from the package name and only the extension from the disk file:
	// "/Game/Props/Oak" stored as "D:/P/Content/Props/Oak.uasset" gives "Game/Props/Oak.uasset". A
	// name without a leading slash has no root, and the bare file name is used.
	FString MakeLibraryRelativePath(const FString& PackageName, const FString& FilePath)
	{
		const FString Root = GetPackageRoot(PackageName);
		if (Root.IsEmpty())
		{
			return FPaths::GetCleanFilename(FilePath);
		}
		const FString Rest = PackageName.RightChop(Root.Len() + 1);
		return FPaths::Combine(GetPackageRootName(PackageName), Rest) + TEXT(".") + FPaths::GetExtension(FilePath);
	}

	bool ResolvePackageToDiskFile(const FString& PackageName, FString& OutFilePath)
	{
		return ResolvePackageToDiskFile(PackageName, OutFilePath, [](const FString& File) { return FPaths::FileExists(File); });
	}

	bool ResolvePackageToDiskFile(const FString& PackageName, FString& OutFilePath, TFunctionRef<bool(const FString&)> FileExists)
	{
		OutFilePath.Empty();
		// Packages under "/Script/" stand for native code and have no file to find.
		if (PackageName.IsEmpty() || PackageName.StartsWith(TEXT("/Script/"), ESearchCase::IgnoreCase))
		{
			return false;
		}
		// The asset extension is tried before the map one, so it wins if both files exist.
		// OutFilePath stays empty unless a file was found.
		for (const FString& Extension : {FPackageName::GetAssetPackageExtension(), FPackageName::GetMapPackageExtension()})
		{
			FString Candidate;
			if (FPackageName::TryConvertLongPackageNameToFilename(PackageName, Candidate, Extension) && FileExists(Candidate))
			{
				OutFilePath = Candidate;
				return true;
			}
		}
		return false;
	}

	void CollectSidecarFiles(const FString& PathWithoutExtension, TArray<FString>& OutFiles)
	{
		CollectSidecarFiles(PathWithoutExtension, OutFiles, [](const FString& File) { return FPaths::FileExists(File); });
	}

	void CollectSidecarFiles(const FString& PathWithoutExtension, TArray<FString>& OutFiles, TFunctionRef<bool(const FString&)> FileExists)
	{
		OutFiles.Reset();
		for (const TCHAR* Extension : SidecarExtensions)
		{
			// The extension is appended, not exchanged, so the caller must pass the path without
			// one: "D:/P/Oak" is tried as "D:/P/Oak.uexp" and so on.
			const FString Candidate = PathWithoutExtension + TEXT(".") + Extension;
			if (FileExists(Candidate))
			{
				OutFiles.Add(Candidate);
			}
		}
	}

	FString CopyTemporaryPathFor(const FString& Destination)
	{
		return ZellvaneWorkMarker::TemporaryPathFor(Destination, TEXT(".copytmp"));
	}

	// Destination sees either no change or the whole file, since only the rename touches it. Set
	// bReplace when a file may already stand there; the plain rename is for a free name. Pass
	// bIntoNewFolder only for a folder where nothing can lie at the temporary name, as the
	// clean-up is then skipped.
	bool CopyFileIntoPlace(const FString& Source, const FString& Destination, bool bReplace, int64& OutCopiedBytes, bool bIntoNewFolder)
	{
		IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
		const FString Temp = CopyTemporaryPathFor(Destination);
		// A leftover at the temporary name (a link above all, which the copy would write through) goes first.
		if (!bIntoNewFolder)
		{
			PlatformFile.DeleteFile(*Temp);
		}
		// The temporary copy lies in the destination's folder, so that folder is there; a move that replaces nothing
		// needs no more than the rename (the file manager's move would make the folder and compare full paths again).
		if (PlatformFile.CopyFileWithSize(*Temp, *Source, OutCopiedBytes)
			&& (bReplace ? IFileManager::Get().Move(*Destination, *Temp, true, true, false, true) : PlatformFile.MoveFile(*Destination, *Temp)))
		{
			return true;
		}
		// The copy may have succeeded and only the rename failed, so the count is taken back and
		// the temporary file removed.
		OutCopiedBytes = -1;
		PlatformFile.DeleteFile(*Temp);
		return false;
	}

	// A file is never written into in place: a copy cut short would pass for the file, and an existing library
	// file may be hard-linked to a twin in another entry, which must keep its bytes. The copy lands beside the
	// target and is moved over it.
	bool CopyFileChecked(const FString& Source, const FString& Destination)
	{
		IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
		if (!PlatformFile.FileExists(*Source))
		{
			return false;
		}
		const FString Folder = FPaths::GetPath(Destination);
		if (!Folder.IsEmpty() && !PlatformFile.DirectoryExists(*Folder))
		{
			PlatformFile.CreateDirectoryTree(*Folder);
		}
		// Asked before the copy, as it selects the kind of move and tells afterwards whether a
		// failure is worth the warning about a file in use.
		const bool bReplacing = PlatformFile.FileExists(*Destination);
		int64 Copied = -1;
		if (CopyFileIntoPlace(Source, Destination, bReplacing, Copied))
		{
			return PlatformFile.FileExists(*Destination);
		}
		if (bReplacing)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("Could not overwrite or delete the existing destination file (it may be open in the editor): %s"), *Destination);
		}
		return false;
	}

	bool IsSameFileTime(const FDateTime& Recorded, const FDateTime& Now)
	{
		const int64 Before = Recorded.GetTicks();
		const int64 After = Now.GetTicks();
		if (Before == After)
		{
			return true;
		}
		// Some file systems and archives keep times only to the second, rounded either way. If
		// either time is a whole second, a gap of up to one second counts as equal: 10:00:05.0
		// matches 10:00:05.7, but 10:00:05.2 does not.
		const bool bToTheSecond = Before % ETimespan::TicksPerSecond == 0 || After % ETimespan::TicksPerSecond == 0;
		return bToTheSecond && FMath::Abs(After - Before) <= ETimespan::TicksPerSecond;
	}

	void ScanDirectorySize(const FString& Folder, int64& OutTotalBytes, int32& OutFileCount)
	{
		OutTotalBytes = 0;
		OutFileCount = 0;
		if (Folder.IsEmpty() || !FPaths::DirectoryExists(Folder))
		{
			return;
		}
		FPlatformFileManager::Get().GetPlatformFile().IterateDirectoryStatRecursively(*Folder,
			[&OutTotalBytes, &OutFileCount](const TCHAR*, const FFileStatData& Stat) {
				if (!Stat.bIsDirectory)
				{
					OutTotalBytes += Stat.FileSize;
					++OutFileCount;
				}
				return true;
			});
	}

	void FindSubDirectoriesNamed(const FString& Root, const FString& Name, TArray<FString>& OutFolders)
	{
		OutFolders.Reset();
		if (Root.IsEmpty() || Name.IsEmpty() || !FPaths::DirectoryExists(Root))
		{
			return;
		}
		// The two flags ask for folders and leave files out.
		IFileManager::Get().FindFilesRecursive(OutFolders, *Root, *Name, false, true);
	}

	// Adds to OutFolders without clearing it, since the recursion shares the array. Folder itself
	// is never reported, and a folder that holds nothing but empty folders is reported once,
	// without those inside it.
	void FindEmptyFoldersRecursive(const FString& Folder, TArray<FString>& OutFolders)
	{
		TArray<FString> Children;
		IFileManager::Get().FindFiles(Children, *FPaths::Combine(Folder, TEXT("*")), false, true);
		for (const FString& Child : Children)
		{
			// Names that start with an underscore are passed over with all that lies below them,
			// and so are entry folders, whose empty subfolders are therefore not reported.
			if (Child.StartsWith(TEXT("_"), ESearchCase::CaseSensitive))
			{
				continue;
			}
			const FString ChildPath = FPaths::Combine(Folder, Child);
			if (FPaths::FileExists(FPaths::Combine(ChildPath, TEXT("entry.json"))))
			{
				continue;
			}
			if (IsDirectoryEmpty(ChildPath))
			{
				OutFolders.Add(ChildPath);
			}
			else
			{
				FindEmptyFoldersRecursive(ChildPath, OutFolders);
			}
		}
	}

	bool FolderHoldsOtherEntries(const FString& EntryFolder)
	{
		if (EntryFolder.IsEmpty() || !FPaths::DirectoryExists(EntryFolder))
		{
			return false;
		}
		// The entry's own record is told apart by its full path, so EntryFolder may be relative.
		// Any other "entry.json" at any depth counts, and the walk ends at the first one.
		const FString Own = FPaths::Combine(FPaths::ConvertRelativePathToFull(EntryFolder), TEXT("entry.json"));
		bool bFound = false;
		FPlatformFileManager::Get().GetPlatformFile().IterateDirectoryRecursively(*EntryFolder, [&bFound, &Own](const TCHAR* Path, bool bIsDirectory) {
			if (!bIsDirectory && FPaths::GetCleanFilename(Path).Equals(TEXT("entry.json"), ESearchCase::IgnoreCase)
				&& !FPaths::IsSamePath(FPaths::ConvertRelativePathToFull(Path), Own))
			{
				bFound = true;
			}
			return !bFound;
		});
		return bFound;
	}

	// Empty means no file at any depth; subfolders alone do not count. A folder that does not
	// exist gives false, so callers do not take it for an empty one.
	bool IsDirectoryEmpty(const FString& Folder)
	{
		if (!FPaths::DirectoryExists(Folder))
		{
			return false;
		}
		bool bFoundFile = false;
		FPlatformFileManager::Get().GetPlatformFile().IterateDirectoryRecursively(*Folder, [&bFoundFile](const TCHAR*, bool bIsDirectory) {
			// Overwriting the flag is harmless, as the first file sets it and ends the walk at
			// once.
			bFoundFile = !bIsDirectory;
			return !bFoundFile;
		});
		return !bFoundFile;
	}

	void ClearReadOnlyBelow(const FString& Folder)
	{
		// A link leads to what somebody else owns: neither it nor anything below it is unlocked.
		IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
		if (PlatformFile.IsSymlink(*Folder) == ESymlinkResult::Symlink)
		{
			return;
		}
		TArray<FString> SubFolders;
		PlatformFile.IterateDirectory(*Folder, [&PlatformFile, &SubFolders](const TCHAR* Path, bool bIsDirectory) {
			if (PlatformFile.IsSymlink(Path) == ESymlinkResult::Symlink)
			{
				return true;
			}
			if (bIsDirectory)
			{
				SubFolders.Add(Path);
			}
			else
			{
				PlatformFile.SetReadOnly(Path, false);
			}
			return true;
		});
		// The subfolders wait until the listing above has ended, so however deep the tree, one
		// listing is open at a time.
		for (const FString& SubFolder : SubFolders)
		{
			ClearReadOnlyBelow(SubFolder);
		}
	}

	// Gives the real location of an existing file or folder with links followed, or an empty text
	// when it cannot be opened or resolved.
	FString ResolveLinks(const FString& Path)
	{
		// No access is requested, which is enough to ask for the name, and full sharing keeps
		// other users of the file undisturbed. Windows opens a folder this way only with the
		// backup flag.
		const HANDLE Handle = CreateFileW(*Path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
			FILE_FLAG_BACKUP_SEMANTICS, nullptr);
		if (Handle == INVALID_HANDLE_VALUE)
		{
			return FString();
		}
		TArray<TCHAR> Buffer;
		Buffer.SetNumUninitialized(512);
		DWORD Length = GetFinalPathNameByHandleW(Handle, Buffer.GetData(), (DWORD)Buffer.Num(), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
		// When the buffer is too small, the call returns the size it needs with the terminator; on
		// success, the length without it. A path of 600 characters first returns 601, and the
		// second call, with 601 places, returns 600.
		if (Length >= (DWORD)Buffer.Num())
		{
			Buffer.SetNumUninitialized((int32)Length);
			Length = GetFinalPathNameByHandleW(Handle, Buffer.GetData(), (DWORD)Buffer.Num(), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
		}
		CloseHandle(Handle);
		// The second call can still fall short if the target was moved to a longer path in
		// between; that counts as a failure rather than a cut path.
		if (Length == 0 || Length >= (DWORD)Buffer.Num())
		{
			return FString();
		}
		FString Final((int32)Length, Buffer.GetData());
		// The prefix goes so that the result compares with ordinary paths: "\\?\D:\Lib" becomes
		// "D:/Lib".
		Final.RemoveFromStart(TEXT("\\\\?\\"), ESearchCase::CaseSensitive);
		FPaths::NormalizeFilename(Final);
		return Final;
	}

	// Compares text only, so both paths should be full and already free of links and parent names.
	bool IsSameOrBelow(const FString& Path, const FString& Folder)
	{
		FString Base = Folder;
		FPaths::NormalizeDirectoryName(Base);
		if (Base.IsEmpty() || !Path.StartsWith(Base, ESearchCase::IgnoreCase))
		{
			return false;
		}
		// The shared beginning must end at a separator: "D:/Lib2/x" is not below "D:/Lib", because
		// the character after it is "2". The equal length is tested first, which keeps the index
		// in range. A base such as "D:/" already ends in its separator.
		return Path.Len() == Base.Len() || Base.EndsWith(TEXT("/")) || Path[Base.Len()] == TEXT('/') || Path[Base.Len()] == TEXT('\\');
	}

	bool LeadsOutOf(const FString& Path, const FString& RealFolder)
	{
		const FString Real = ResolveLinks(Path);
		// A path that cannot be resolved, a missing one included, counts as leading out.
		// RealFolder must itself be resolved, or a link above the library would make everything in
		// it look foreign.
		return Real.IsEmpty() || !IsSameOrBelow(Real, RealFolder);
	}

	// Tries a real write, as attributes alone do not show permissions or a read-only share. A
	// missing folder is created and stays, so even asking can change the disk.
	bool IsDirectoryWritable(const FString& Folder, FString& OutReason)
	{
		if (Folder.IsEmpty())
		{
			OutReason = TEXT("path is empty");
			return false;
		}
		if (!IFileManager::Get().MakeDirectory(*Folder, true))
		{
			OutReason = TEXT("could not create the directory");
			return false;
		}
		// Named with the editor's process id, and marked with its host and start too: a probe a kill left behind is
		// removed at a start only once it shows whose it was.
		const FString Probe = ZellvaneWorkMarker::TemporaryPathFor(
			FPaths::Combine(Folder, FString::Printf(TEXT("__zellvane_write_probe_%d"), (int32)FPlatformProcess::GetCurrentProcessId())));
		if (!FFileHelper::SaveStringToFile(TEXT("probe"), *Probe, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM))
		{
			// A failed write can still leave a partial probe, so it is deleted here as well.
			IFileManager::Get().Delete(*Probe, false, true, true);
			OutReason = TEXT("could not write a file into it (read-only or no permission)");
			return false;
		}
		IFileManager::Get().Delete(*Probe, false, true, true);
		return true;
	}

	bool IsEngineDiskPath(const FString& Path)
	{
		// Asked each time rather than kept: the answer follows the engine folder the paths report now.
		return IsEngineDiskPath(Path, FullEngineDir());
	}

	bool IsEngineDiskPath(const FString& Path, const FString& EngineDir)
	{
		// A plain prefix test: EngineDir must be a full path that ends with a separator, or
		// "D:/UE/Engine" would claim "D:/UE/EngineTools" as well.
		return FPaths::ConvertRelativePathToFull(Path).StartsWith(EngineDir, ESearchCase::IgnoreCase);
	}

	FString FullEngineDir()
	{
		return FPaths::ConvertRelativePathToFull(FPaths::EngineDir());
	}

	void GetCopySkipStats(int32& OutCount, int64& OutBytes)
	{
		OutCount = GCopySkipCount.load();
		OutBytes = GCopySkipBytes.load();
	}

	FString GetEngineVersionString() { return FEngineVersion::Current().ToString(EVersionComponent::Branch); }

	// Keeps the leading number and at most one more: "5.3.2-123" stops at the second dot and gives
	// "5.3", "5." gives "5", and a text that does not start with a digit gives nothing.
	FString ShortEngineVersion(const FString& Version)
	{
		FString Result;
		bool bDotTaken = false;
		for (const TCHAR C : Version)
		{
			if (FChar::IsDigit(C))
			{
				Result.AppendChar(C);
			}
			else if (C == '.' && !Result.IsEmpty() && !bDotTaken)
			{
				Result.AppendChar(C);
				bDotTaken = true;
			}
			else
			{
				break;
			}
		}
		while (Result.EndsWith(TEXT("."), ESearchCase::CaseSensitive))
		{
			Result.LeftChopInline(1);
		}
		return Result;
	}

	FString FormatEngineVersionForDisplay(const FString& Version)
	{
		FString Text = Version;
		// Split leaves Text alone when the separator is missing. "5.3.2-123+++UE5" is cut at the
		// dash to "5.3.2"; the plus is for versions without a change number.
		Text.Split(TEXT("-"), &Text, nullptr);
		Text.Split(TEXT("+"), &Text, nullptr);
		Text.TrimStartAndEndInline();
		// IsSameEngineMinorVersion compares with this exact text to recognise an unknown version,
		// so both must change together.
		return Text.IsEmpty() ? FString(TEXT("(unknown)")) : Text;
	}

	void ParseEngineMajorMinor(const FString& Version, int32& OutMajor, int32& OutMinor)
	{
		OutMajor = 0;
		OutMinor = 0;
		FString Text = Version;
		// Cut before splitting, or a dot in the branch name would count: "5-123+++UE5+Release-5.3"
		// would report minor 3 instead of 0.
		Text.Split(TEXT("-"), &Text, nullptr);
		const TArray<FString> Parts = SplitDots(Text);
		if (Parts.Num() > 0)
		{
			OutMajor = LeadingNumber(Parts[0]);
		}
		if (Parts.Num() > 1)
		{
			OutMinor = LeadingNumber(Parts[1]);
		}
	}

	bool IsEntryFromNewerEngine(const FString& Version)
	{
		if (Version.IsEmpty())
		{
			return false;
		}
		int32 Major = 0, Minor = 0, CurrentMajor = 0, CurrentMinor = 0;
		ParseEngineMajorMinor(Version, Major, Minor);
		ParseEngineMajorMinor(GetEngineVersionString(), CurrentMajor, CurrentMinor);
		// The minor numbers count only within the same major: under 5.3, "5.4" is newer but "4.27"
		// is not, although 27 exceeds 3. Patch numbers play no part, and a version that cannot be
		// parsed reads as 0.0 and so is not newer.
		return Major != CurrentMajor ? Major > CurrentMajor : Minor > CurrentMinor;
	}

	bool CanUseEntryInCurrentEngine(const FString& Version) { return !IsEntryFromNewerEngine(Version); }

	bool IsSameEngineMinorVersion(const FString& Version)
	{
		const FString Entry = FormatEngineVersionForDisplay(Version);
		const FString Current = FormatEngineVersionForDisplay(GetEngineVersionString());
		// An unknown version counts as the same, so entries that do not state one are not reported
		// as different.
		if (Entry.Equals(TEXT("(unknown)"), ESearchCase::IgnoreCase))
		{
			return true;
		}
		const TArray<FString> EntryParts = SplitDots(Entry);
		const TArray<FString> CurrentParts = SplitDots(Current);
		// With fewer than two parts there is no minor to compare, so the whole texts must agree:
		// "5" differs from "5.3.2", whereas "5.3.0" matches it by its first two parts.
		if (EntryParts.Num() < 2 || CurrentParts.Num() < 2)
		{
			return Entry.Equals(Current, ESearchCase::IgnoreCase);
		}
		return EntryParts[0].Equals(CurrentParts[0], ESearchCase::IgnoreCase) && EntryParts[1].Equals(CurrentParts[1], ESearchCase::IgnoreCase);
	}

	FString FormatFileSize(int64 Bytes)
	{
		if (Bytes < 0)
		{
			return TEXT("-");
		}
		// Each bound belongs to the next unit: 1023 gives "1023 B", 1024 gives "1.0 KB".
		if (Bytes < 1024)
		{
			return FString::Printf(TEXT("%lld B"), (long long)Bytes);
		}
		if ((double)Bytes < ZellvaneByteUnits::BytesPerMegabyte)
		{
			return FString::Printf(TEXT("%.1f KB"), Bytes / 1024.0);
		}
		if ((double)Bytes < ZellvaneByteUnits::BytesPerGigabyte)
		{
			return FString::Printf(TEXT("%.1f MB"), Bytes / ZellvaneByteUnits::BytesPerMegabyte);
		}
		return FString::Printf(TEXT("%.2f GB"), Bytes / ZellvaneByteUnits::BytesPerGigabyte);
	}

	bool IsTooHeavyToRenderThumbnail(int64 LargestFileBytes, int64 TotalBytes)
	{
		// Either limit is enough: one file above 48 MiB (48 * 1024 * 1024) or a total above 1.5
		// GiB. Exactly at a limit still passes.
		return LargestFileBytes > 50331648LL || TotalBytes > 1610612736LL;
	}
}
