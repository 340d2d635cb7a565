/*
 * Checks path, naming, version and size rules by comparing what the plug-in's functions return
 * with answers written out in tables. The plain tests pass made-up strings and roots such as
 * "/lib/root" and create no files. The tests on the LibraryFiles fixture lay out real files below
 * the environment's folders first, then ask the same functions to copy, measure, probe or look
 * them up. The thumbnail tests depend on each other: one fixes which values count as an entry's
 * own picture, the next checks that the quick test for it agrees with the one that builds full
 * paths.
 */
#include "OxtarraTestEnvironment.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "HAL/PlatformFileManager.h"
#include "Misc/PackageName.h"
#include "Testing/EngineVersionOverride.h"

TEST(Paths, SanitizePathSegment)
{
	const FString Seventy = FString::ChrN(70, 'x');
	const FString ChineseLong = FString::ChrN(65, TEXT('椅'));
	struct FCase
	{
		FString In;
		FString Out;
	};
	// Outer spaces go before trailing dots and are not trimmed again: " x. " becomes "x." and then
	// "x", while "name ." keeps the space that stood before its dot. A name with nothing left
	// becomes "Asset". The row of nine punctuation marks and a tab gives ten underscores, one for
	// each character.
	const FCase Cases[] = {
		{TEXT("a:b"), TEXT("a_b")},
		{TEXT(" x. "), TEXT("x")},
		{TEXT("..."), TEXT("Asset")},
		{TEXT("name ."), TEXT("name ")},
		{TEXT("<>:\"/\\|?*\t"), TEXT("__________")},
		{TEXT(""), TEXT("Asset")},
		{Seventy, Seventy.Left(60)},
		{ChineseLong, ChineseLong.Left(60)},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_TRUE(ZellvanePaths::SanitizePathSegment(Case.In).Equals(Case.Out, ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Case.In);
	}
	// The limit counts characters, not bytes: sixty of these take 180 bytes in UTF-8.
	EXPECT_EQ(ZellvanePaths::SanitizePathSegment(ChineseLong).Len(), 60);
}

TEST(Paths, ShortIdsAndProjectCopyFolders)
{
	// An id shorter than eight characters is kept whole, without padding.
	EXPECT_TRUE(ZellvanePaths::ShortId(TEXT("ABCD")).Equals(TEXT("ABCD")));
	EXPECT_TRUE(ZellvanePaths::ShortId(TEXT("0123456789ABCDEF0123456789ABCDEF")).Equals(TEXT("01234567")));
	EXPECT_TRUE(ZellvanePaths::LeftChars(TEXT("abc"), 0).IsEmpty());
	// An empty name becomes "Asset", and the "__" separator is written only when there is an id to
	// follow it.
	EXPECT_TRUE(ZellvanePaths::ProjectCopyFolderName(TEXT(""), TEXT("0123456789AB")).Equals(TEXT("Asset__01234567")));
	EXPECT_TRUE(ZellvanePaths::ProjectCopyFolderName(TEXT(""), TEXT("")).Equals(TEXT("Asset")));
	EXPECT_TRUE(ZellvanePaths::ProjectCopyFolderNameLegacy(TEXT("a?b")).Equals(TEXT("a_b")));
	// The folder is part of package paths: every character a package name cannot hold becomes "_".
	EXPECT_TRUE(ZellvanePaths::ProjectCopyFolderNameLegacy(TEXT(" Oak Chair.v2 & co! ")).Equals(TEXT("Oak_Chair_v2___co_")));
	// The space and "#" each turn into "_", giving "椅子__1". The id is cut to its first eight
	// characters, "ab cd.ef", and cleaned by the same rule to "ab_cd_ef".
	EXPECT_TRUE(ZellvanePaths::ProjectCopyFolderName(TEXT("椅子 #1"), TEXT("ab cd.efgh")).Equals(TEXT("椅子__1__ab_cd_ef")));
	FText Reason;
	// The engine's own validator is the judge here, so the folder name is held to the real package
	// rules and not just to an expected text. Reason says which rule failed.
	EXPECT_TRUE(FPackageName::IsValidLongPackageName(TEXT("/Game/Oxtarra/") + ZellvanePaths::ProjectCopyFolderName(TEXT("a~b@c'd,e"), TEXT("0123456789")) + TEXT("/M"), false, &Reason))
		<< TCHAR_TO_UTF8(*Reason.ToString());
}

TEST(Paths, PackageRootsAndRelativePaths)
{
	// A package path must begin with "/" to have a root; without it the answer is empty, not a
	// guess from the first segment.
	EXPECT_TRUE(ZellvanePaths::GetPackageRoot(TEXT("Game/Props")).IsEmpty());
	EXPECT_TRUE(ZellvanePaths::GetPackageRoot(TEXT("/Game")).Equals(TEXT("/Game")));
	EXPECT_TRUE(ZellvanePaths::GetPackageRoot(TEXT("/Game/Props/Chair")).Equals(TEXT("/Game")));
	EXPECT_TRUE(ZellvanePaths::GetPackageRootName(TEXT("/Game/Props/Chair")).Equals(TEXT("Game")));
	// The folders come from the package name and the extension from the file on disk. When the
	// package name has no root, as in the next case, only the file's own name remains.
	EXPECT_TRUE(ZellvanePaths::MakeLibraryRelativePath(TEXT("/Game/Props/Chair"), TEXT("/p/Content/Props/Chair.uasset")).Equals(TEXT("Game/Props/Chair.uasset")));
	EXPECT_TRUE(ZellvanePaths::MakeLibraryRelativePath(TEXT("NoRoot"), TEXT("/p/x/File.uexp")).Equals(TEXT("File.uexp")));
	EXPECT_TRUE(ZellvanePaths::GetEntryCategoryOrDefault(TEXT("uncategorized")).Equals(TEXT("未分类")));
	EXPECT_TRUE(ZellvanePaths::GetEntryCategoryOrDefault(TEXT("Props")).Equals(TEXT("Props")));
	// The leaf is what follows the last separator of either kind, with outer spaces trimmed.
	// "Props/" ends in an empty leaf, so it gets the default category and not "Props".
	EXPECT_TRUE(ZellvaneSubsystem::CategoryFromPathLeaf(TEXT("Props\\Chairs")).Equals(TEXT("Chairs")));
	EXPECT_TRUE(ZellvaneSubsystem::CategoryFromPathLeaf(TEXT("Props/")).Equals(TEXT("未分类")));
	EXPECT_TRUE(ZellvaneSubsystem::CategoryFromPathLeaf(TEXT(" Lamps ")).Equals(TEXT("Lamps")));
}

TEST(Paths, VersionsAndSizes)
{
	// The comparisons below are made against the running engine, so it is pinned to 5.3.2 until
	// the test ends. Otherwise the expected answers would change with the engine the tests are
	// built on.
	FScopedEngineVersionOverride Override(FEngineVersion(5, 3, 2, 29314046, TEXT("++UE5+Release-5.3")));
	struct FShort
	{
		const TCHAR* In;
		const TCHAR* Out;
	};
	// The text must start with a digit to give anything, and a dot with no minor number after it
	// is dropped.
	for (const FShort& Case : {FShort{TEXT("5.3.2-29314046+++UE5+Release-5.3"), TEXT("5.3")}, FShort{TEXT("5"), TEXT("5")},
			 FShort{TEXT("5."), TEXT("5")}, FShort{TEXT("x5.3"), TEXT("")}, FShort{TEXT(".5"), TEXT("")}})
	{
		EXPECT_TRUE(ZellvanePaths::ShortEngineVersion(Case.In).Equals(Case.Out)) << TCHAR_TO_UTF8(Case.In);
	}
	struct FNewer
	{
		const TCHAR* Version;
		bool bNewer;
	};
	// Only major and minor decide: 5.3.9 is not newer than 5.3.2. Empty or unreadable versions
	// count as usable. A number too large for an int32 still reads as newer, but a long run of
	// leading zeros does not: the last row is simply 5.3.
	for (const FNewer& Case : {FNewer{TEXT("5.4.0"), true}, FNewer{TEXT("5.3.9"), false}, FNewer{TEXT("6.0"), true}, FNewer{TEXT(""), false},
			 FNewer{TEXT("abc"), false}, FNewer{TEXT("4.27.2-1+++UE4"), false}, FNewer{TEXT("99999999999.0"), true},
			 FNewer{TEXT("5.99999999999"), true}, FNewer{TEXT("00000000000000000005.3"), false}})
	{
		EXPECT_EQ(ZellvanePaths::IsEntryFromNewerEngine(Case.Version), Case.bNewer) << TCHAR_TO_UTF8(Case.Version);
		EXPECT_EQ(ZellvanePaths::CanUseEntryInCurrentEngine(Case.Version), !Case.bNewer) << TCHAR_TO_UTF8(Case.Version);
	}
	int32 Major = 0;
	int32 Minor = 0;
	// 4294967301 is 2^32 + 5, so a wrapped read would pass for major version 5. 2147483648 is one
	// above the int32 range and would wrap to a negative number.
	ZellvanePaths::ParseEngineMajorMinor(TEXT("4294967301.2147483648"), Major, Minor);
	EXPECT_EQ(Major, MAX_int32) << "digits beyond an int32 read as the largest value, not a wrapped one";
	EXPECT_EQ(Minor, MAX_int32);
	// The largest int32 itself is read exactly, and the minor number ends at the first character
	// that is not a digit.
	ZellvanePaths::ParseEngineMajorMinor(TEXT("2147483647.7x"), Major, Minor);
	EXPECT_EQ(Major, MAX_int32);
	EXPECT_EQ(Minor, 7);
	// An unknown version is treated as the same, and the patch number is ignored. "5.03" does not
	// match 5.3, although the two minor parts are equal as numbers.
	EXPECT_TRUE(ZellvanePaths::IsSameEngineMinorVersion(TEXT("")));
	EXPECT_TRUE(ZellvanePaths::IsSameEngineMinorVersion(TEXT("5.3.0-1+++UE5")));
	EXPECT_FALSE(ZellvanePaths::IsSameEngineMinorVersion(TEXT("5.03")));
	EXPECT_TRUE(ZellvanePaths::FormatEngineVersionForDisplay(TEXT(" 5.3.2-1+x")).Equals(TEXT("5.3.2")));

	struct FSize
	{
		int64 Bytes;
		const TCHAR* Text;
	};
	// The unit is chosen from the byte count before rounding, so 1048575, one byte short of a
	// megabyte, shows as "1024.0 KB" and not "1.0 MB". Gigabytes get two decimals, and a negative
	// size shows as a dash.
	for (const FSize& Case : {FSize{-1, TEXT("-")}, FSize{1023, TEXT("1023 B")}, FSize{1024, TEXT("1.0 KB")}, FSize{1048576, TEXT("1.0 MB")},
			 FSize{1073741824LL, TEXT("1.00 GB")}, FSize{1048575, TEXT("1024.0 KB")}, FSize{1073741823LL, TEXT("1024.0 MB")}})
	{
		EXPECT_TRUE(ZellvanePaths::FormatFileSize(Case.Bytes).Equals(Case.Text)) << Case.Bytes;
	}
	// Both limits are inclusive: values exactly on them are still accepted, and passing either one
	// alone is enough to be too heavy.
	EXPECT_FALSE(ZellvanePaths::IsTooHeavyToRenderThumbnail(50331648LL, 1610612736LL));
	EXPECT_TRUE(ZellvanePaths::IsTooHeavyToRenderThumbnail(50331649LL, 0));
	EXPECT_TRUE(ZellvanePaths::IsTooHeavyToRenderThumbnail(0, 1610612737LL));
}

// Paths read from "entry.json" are outside input: one rule decides which of them may be joined to a folder. A
// thumbnail value is besides written over and deleted with the entry, so only the entry's own picture is taken.
TEST(Paths, EntryPathsThatLeaveTheirRootResolveToNothing)
{
	struct FCase
	{
		// Tried in three places below: as the entry's thumbnail, as a record's file name and as a
		// record's relative path.
		FString Value;
		// The value may be joined to a folder. This is the wider rule and decides the record
		// lookups; being the entry's own picture is narrower and decides the thumbnail.
		bool bSafe;
		// The entry's own picture: "Thumbnails/<Id>.png" or its folder's "thumbnail.png".
		bool bOwnThumbnail;
	};
	// Only a segment that is exactly ".." climbs out; "..png", "..." and "a.." are ordinary names.
	// Both slashes separate segments. Absolute paths are refused even when they point inside the
	// root, and so are drive letters, with or without a slash after them.
	const FCase Cases[] = {
		{TEXT("Thumbnails/A.png"), true, true},
		{TEXT("thumbnails\\a.png"), true, true},
		{TEXT("Assets\\Props\\Chair__A\\thumbnail.png"), true, true},
		{TEXT("Assets/Props/Chair__A/thumbnail.png"), true, true},
		{TEXT("Thumbnails/B.png"), true, false},
		{TEXT("Assets/Props/Table__B/entry.json"), true, false},
		{TEXT("Assets/Props/Table__B/thumbnail.png"), true, false},
		{TEXT("Assets/Props/Chair__A/entry.json"), true, false},
		{TEXT("Assets/Props/Chair__A/Sub/thumbnail.png"), true, false},
		{TEXT("Thumbnails/..png"), true, false},
		{TEXT("Thumbnails/.../a../.b/x.png"), true, false},
		{TEXT(".."), false, false},
		{TEXT("Thumbnails/.."), false, false},
		{TEXT("Thumbnails//..//x.png"), false, false},
		{TEXT("Thumbnails/..\\x.png"), false, false},
		{TEXT("../outside.png"), false, false},
		{TEXT("Thumbnails/../../outside.png"), false, false},
		{TEXT("Thumbnails\\..\\..\\outside.png"), false, false},
		{TEXT("/tmp/outside.png"), false, false},
		{TEXT("/lib/root/Thumbnails/A.png"), false, false},
		{TEXT("\\\\server\\share\\outside.png"), false, false},
		{TEXT("C:/outside.png"), false, false},
		{TEXT("c:outside.png"), false, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(*Case.Value));
		FZellvaneEntry Entry;
		Entry.Id = TEXT("A");
		Entry.DisplayName = TEXT("Chair");
		Entry.EntryFolder = TEXT("/lib/root/Assets/Props/Chair__A");
		Entry.ThumbnailFile = Case.Value;
		// "Unsafe" covers more than leaving the library: "Thumbnails/B.png" lies inside it but
		// belongs to another entry, so it is reported for entry A as well.
		EXPECT_EQ(ZellvanePaths::HasUnsafeThumbnailFile(TEXT("/lib/root"), Entry), !Case.bOwnThumbnail);
		const FString Thumbnail = ZellvanePaths::ResolveEntryThumbnailFile(TEXT("/lib/root"), Entry);
		EXPECT_EQ(Thumbnail, Case.bOwnThumbnail ? FPaths::ConvertRelativePathToFull(FPaths::Combine(TEXT("/lib/root"), Case.Value)) : FString());

		// A record that has FileNameInEntry is resolved by it alone. RelativePath is given a
		// harmless value here to show that a refused name yields nothing instead of falling back
		// to it.
		FZellvaneFileRecord Current;
		Current.FileNameInEntry = Case.Value;
		Current.RelativePath = TEXT("Game/Props/SM_Chair.uasset");
		EXPECT_EQ(ZellvanePaths::ResolveRecordFileInEntry(TEXT("/lib/E"), Current), Case.bSafe ? FPaths::Combine(TEXT("/lib/E"), Case.Value.Replace(TEXT("/"), TEXT("\\"))) : FString());
		// Without FileNameInEntry the file is looked for by its RelativePath, below the entry's
		// "Files" folder.
		FZellvaneFileRecord Older;
		Older.RelativePath = Case.Value;
		EXPECT_EQ(ZellvanePaths::ResolveRecordFileInEntry(TEXT("/lib/E"), Older), Case.bSafe ? FPaths::Combine(TEXT("/lib/E"), TEXT("Files"), Case.Value) : FString());
	}
	// An entry with no thumbnail value is not unsafe, but it has no file to resolve to either.
	FZellvaneEntry Empty;
	EXPECT_FALSE(ZellvanePaths::HasUnsafeThumbnailFile(TEXT("/lib/root"), Empty));
	EXPECT_TRUE(ZellvanePaths::ResolveEntryThumbnailFile(TEXT("/lib/root"), Empty).IsEmpty());
	Empty.Id = TEXT("A");
	Empty.ThumbnailFile = TEXT("Thumbnails/A.png");
	EXPECT_TRUE(ZellvanePaths::ResolveEntryThumbnailFile(FString(), Empty).IsEmpty()) << "no root, no file below it";
	Empty.ThumbnailFile = TEXT("Assets/Props/Chair__A/thumbnail.png");
	EXPECT_TRUE(ZellvanePaths::HasUnsafeThumbnailFile(TEXT("/lib/root"), Empty)) << "without a folder, no folder picture is its own";
	EXPECT_TRUE(ZellvanePaths::ResolveRecordFileInEntry(TEXT("/lib/E"), FZellvaneFileRecord()).IsEmpty());
}

// The usual thumbnail value is recognised in place before any path is made: for every id and value, the answer is
// the one the full paths give.
TEST(Paths, OwnThumbnailInPlaceAnswersAsTheFullPaths)
{
	// Besides usual ids, these hold separators, dots, non-ASCII letters, an extension of their
	// own, or nothing, since the id becomes part of the file name that is compared.
	const FString Ids[] = {TEXT("A"), TEXT("0A1B2C3D4E5F60718293A4B5C6D7E8F9"), TEXT("b"), TEXT("x..y"), TEXT(".."), TEXT("x/y"), TEXT("x\\y"),
		TEXT("类型"), TEXT("a.png"), FString()};
	for (const FString& Id : Ids)
	{
		// The first three differ from the usual value only in letter case and separator. Most of
		// the others are near misses: a longer extension, a missing or doubled slash, or an extra
		// character beside the id.
		const FString Values[] = {TEXT("Thumbnails/") + Id + TEXT(".png"), TEXT("thumbnails\\") + Id.ToLower() + TEXT(".PNG"),
			TEXT("THUMBNAILS/") + Id.ToUpper() + TEXT(".png"), TEXT("Thumbnails/") + Id + TEXT(".pngx"), TEXT("Thumbnailsx") + Id + TEXT(".png"),
			TEXT("Thumbnails/") + Id + TEXT("x.png"), TEXT("Thumbnails/x") + Id + TEXT(".png"), TEXT("/Thumbnails/") + Id + TEXT(".png"),
			TEXT("Thumbnails//") + Id + TEXT(".png"), TEXT("Thumbnails/") + Id + TEXT("_png"), TEXT("Thumbnails/.png"), TEXT("Thumbnails/A.png"),
			TEXT("Assets/Props/Chair__A/thumbnail.png"), TEXT("Thumbnails/../") + Id + TEXT(".png")};
		for (const FString& Value : Values)
		{
			SCOPED_TRACE(TCHAR_TO_UTF8(*(Id + TEXT(" | ") + Value)));
			FZellvaneEntry Entry;
			Entry.Id = Id;
			Entry.EntryFolder = TEXT("/lib/root/Assets/Props/Chair__A");
			Entry.ThumbnailFile = Value;
			// This compares two ways of answering and not a fixed result, so both could be wrong
			// together; the check after the loop states the answer itself.
			EXPECT_EQ(ZellvanePaths::IsOwnThumbnailFile(TEXT("/lib/root"), Entry), ZellvanePaths::IsOwnThumbnailFileByItsPaths(TEXT("/lib/root"), Entry));
		}
		// No entry folder is set, so a match can come only from the "Thumbnails" form. An empty id
		// or one reported as unsafe must not match, even though the value is built from that same
		// id.
		FZellvaneEntry Usual;
		Usual.Id = Id;
		Usual.ThumbnailFile = TEXT("thumbnails\\") + Id.ToLower() + TEXT(".PNG");
		const bool bIdNamesNoOtherPlace = !Id.IsEmpty() && !ZellvanePaths::IsUnsafeEntryId(Id);
		EXPECT_EQ(ZellvanePaths::IsOwnThumbnailFile(TEXT("/lib/root"), Usual), bIdNamesNoOtherPlace) << TCHAR_TO_UTF8(*Id);
	}
}

TEST(Paths, AutoTags)
{
	// A tag is automatic when a known key stands before a colon, with spaces around the key
	// ignored. The key alone, or an unknown key with a colon, is an ordinary tag.
	EXPECT_TRUE(ZellvanePaths::IsAutoTag(TEXT("类型:StaticMesh")));
	EXPECT_TRUE(ZellvanePaths::IsAutoTag(TEXT(" lod :3")));
	EXPECT_FALSE(ZellvanePaths::IsAutoTag(TEXT("类型")));
	EXPECT_FALSE(ZellvanePaths::IsAutoTag(TEXT("颜色:红")));
}

// Adds nothing to the environment; it gives the tests that need real folders a suite name of their
// own.
class LibraryFiles : public FOxtarraTestEnvironment
{
};

TEST_F(LibraryFiles, EntryFolderNaming)
{
	FZellvaneSettings::Get().Load();
	// Entry folders are built below the library root held in the settings, so it has to be set
	// before the manager is asked for a path.
	FZellvaneSettings::Get().SetLibraryRoot(LibraryDir);
	const FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Id = TEXT("ABCDEF0123456789ABCDEF0123456789");
	const FString Assets = FPaths::Combine(LibraryDir, TEXT("Assets"));
	EXPECT_TRUE(Manager.MakeEntryFolderPath(TEXT("Props\\Chairs"), TEXT("Chair"), Id).Equals(Manager.MakeEntryFolderPath(TEXT("Props/Chairs"), TEXT("Chair"), Id)));
	// The "?" becomes the first of the three underscores; the other two are the separator before
	// the short id.
	EXPECT_TRUE(Manager.MakeEntryFolderPath(TEXT("Props"), TEXT("a:b?"), Id).Equals(FPaths::Combine(Assets, TEXT("Props/a_b___ABCDEF01"))));
	EXPECT_TRUE(Manager.MakeEntryFolderPath(TEXT(""), TEXT("X"), Id).Equals(FPaths::Combine(Assets, TEXT("未分类/X__ABCDEF01"))));
	// A category made only of slashes has no segments and is treated like an empty one. In the
	// next case each segment is cleaned by itself, so "..." becomes a folder named "Asset" and
	// cannot act as a path step.
	EXPECT_TRUE(Manager.MakeEntryFolderPath(TEXT("///"), TEXT("X"), Id).Equals(FPaths::Combine(Assets, TEXT("未分类/X__ABCDEF01"))));
	EXPECT_TRUE(Manager.MakeEntryFolderPath(TEXT("A/.../B"), TEXT("X"), Id).Equals(FPaths::Combine(Assets, TEXT("A/Asset/B/X__ABCDEF01"))));
	EXPECT_TRUE(Manager.MakeEntryFolderPath(TEXT("A"), TEXT(""), Id).Equals(FPaths::Combine(Assets, TEXT("A/Asset__ABCDEF01"))));
	EXPECT_TRUE(Manager.MakeEntryFolderPath(TEXT("A"), TEXT("X"), TEXT("")).Equals(FPaths::Combine(Assets, TEXT("A/X"))));
	FZellvaneEntry Read;
	// A folder already recorded in the entry is returned as it stands, even where the naming rule
	// would have produced another.
	Read.EntryFolder = TEXT("/somewhere/odd name");
	EXPECT_TRUE(Manager.GetEntryFolder(Read).Equals(TEXT("/somewhere/odd name")));
}

TEST_F(LibraryFiles, CopyCollectScanAndProbe)
{
	const FString Source = FPaths::Combine(RootDir, TEXT("src/Chair.uasset"));
	WriteText(Source, TEXT("package"));
	WriteText(FPaths::Combine(RootDir, TEXT("src/Chair.uexp")), TEXT("e"));
	WriteText(FPaths::Combine(RootDir, TEXT("src/Chair.m.ubulk")), TEXT("b"));
	TArray<FString> Sidecars;
	// Takes the package path without its extension. The ".uasset" itself is not a sidecar, and the
	// ".uexp" is expected ahead of the bulk data.
	ZellvanePaths::CollectSidecarFiles(FPaths::Combine(RootDir, TEXT("src/Chair")), Sidecars);
	ASSERT_EQ(Sidecars.Num(), 2);
	EXPECT_TRUE(Sidecars[0].EndsWith(TEXT("Chair.uexp")) && Sidecars[1].EndsWith(TEXT("Chair.m.ubulk")));

	const FString Dest = FPaths::Combine(LibraryDir, TEXT("a/b/Chair.uasset"));
	// Nothing here creates "a/b", so the copy has to make the missing folders itself.
	EXPECT_TRUE(ZellvanePaths::CopyFileChecked(Source, Dest));
	EXPECT_TRUE(ReadText(Dest).Equals(TEXT("package")));
	EXPECT_FALSE(ZellvanePaths::CopyFileChecked(FPaths::Combine(RootDir, TEXT("missing")), Dest));

	int64 Bytes = 0;
	int32 Files = 0;
	ZellvanePaths::ScanDirectorySize(FPaths::Combine(RootDir, TEXT("src")), Bytes, Files);
	// The package and its two sidecars: 7 + 1 + 1 = 9 bytes.
	EXPECT_EQ(Files, 3);
	EXPECT_EQ(Bytes, 9);

	FString Reason;
	// The folder does not exist yet, which must not count as being unwritable.
	EXPECT_TRUE(ZellvanePaths::IsDirectoryWritable(FPaths::Combine(RootDir, TEXT("probe/new")), Reason));
	const FString Locked = FPaths::Combine(RootDir, TEXT("locked"));
	IFileManager::Get().MakeDirectory(*Locked, true);
	FPlatformFileManager::Get().GetPlatformFile().SetReadOnly(*Locked, true);
	EXPECT_FALSE(ZellvanePaths::IsDirectoryWritable(Locked, Reason));
	EXPECT_TRUE(Reason.Equals(TEXT("could not write a file into it (read-only or no permission)")));
	TArray<FString> Left;
	IFileManager::Get().FindFiles(Left, *FPaths::Combine(Locked, TEXT("*")), true, false);
	EXPECT_EQ(Left.Num(), 0) << "no probe file stays behind";
}

TEST_F(LibraryFiles, EmptyCategoryFolders)
{
	const FString Assets = FPaths::Combine(LibraryDir, TEXT("Assets"));
	// Only the topmost folder of a wholly empty tree is listed, so "Deeper" and "Deepest" do not
	// appear.
	IFileManager::Get().MakeDirectory(*FPaths::Combine(Assets, TEXT("Empty/Deeper/Deepest")), true);
	IFileManager::Get().MakeDirectory(*FPaths::Combine(Assets, TEXT("_import_zip_tmp/x")), true);
	WriteText(FPaths::Combine(Assets, TEXT("Full/Entry__1/entry.json")), TEXT("{}"));
	// Empty, but it belongs to an entry, so it must not be offered as an empty category. "Stale",
	// beside that entry, is one.
	IFileManager::Get().MakeDirectory(*FPaths::Combine(Assets, TEXT("Full/Entry__1/Inner")), true);
	IFileManager::Get().MakeDirectory(*FPaths::Combine(Assets, TEXT("Full/Stale")), true);
	TArray<FString> Empty;
	ZellvanePaths::FindEmptyFoldersRecursive(Assets, Empty);
	// Sorted so that the checks by position do not depend on the order in which the disk lists
	// folders.
	Empty.Sort();
	ASSERT_EQ(Empty.Num(), 2) << "entry folders and underscore folders are neither listed nor entered";
	EXPECT_TRUE(Empty[0].EndsWith(TEXT("Assets/Empty")));
	EXPECT_TRUE(Empty[1].EndsWith(TEXT("Full/Stale")));
}

TEST_F(LibraryFiles, ResolvesPackagesThroughTheMapExtension)
{
	WriteText(FPaths::Combine(ProjectDir, TEXT("Content/Maps/Level.umap")), TEXT("map"));
	FString File;
	EXPECT_TRUE(ZellvanePaths::ResolvePackageToDiskFile(TEXT("/Game/Maps/Level"), File));
	EXPECT_TRUE(File.EndsWith(TEXT("Content/Maps/Level.umap")));
	// File still holds the level's path from the call above; a failed lookup must clear it so that
	// a caller cannot go on with a stale one.
	EXPECT_FALSE(ZellvanePaths::ResolvePackageToDiskFile(TEXT("/Script/Engine"), File));
	EXPECT_TRUE(File.IsEmpty());
	EXPECT_FALSE(ZellvanePaths::ResolvePackageToDiskFile(TEXT("/Game/Missing"), File));
}
