/*
 * Tests the registry of external projects, the folder tree built from their items, the two readers
 * of the dump file and the index of thumbnails. A dump is tab-separated text with a PROJECT line,
 * asset lines and a DONE line; the strict reader reports a status and fills lists, while the
 * lenient one registers a project straight away. FSources listens to the registry's change event
 * and counts it. Registry and thumbnail cache are shared by the whole process, so the fixture
 * empties both after each test.
 */
#include "ExternalProjectFixture.h"

#include "Thumbnails/ThumbnailTestPictures.h"
#include "ZellvaneThumbnailCache.h"

#include "Testing/FramePump.h"
#include "Testing/LogCapture.h"

using namespace OxtarraExternalProjectUI;

namespace
{
	// Sets the package path and nothing else, which is enough for counting items and building
	// folders. Tests that look at names, classes or sizes get their items from the dump readers
	// instead.
	FExternalAssetItemPtr Item(const FString& PackageName)
	{
		FExternalAssetItemPtr New = MakeShared<FExternalAssetItem>();
		New->PackageName = PackageName;
		return New;
	}

	class FSources : public FExternalProjectFixture
	{
	protected:
		// The listener is added after the base set-up, so Events counts changes from the test's
		// own body.
		void SetUp() override
		{
			FExternalProjectFixture::SetUp();
			Handle = FExternalProjectSources::Get().OnChanged.AddLambda([this]() { ++Events; });
		}
		// The listener goes first: its lambda holds this, and the registry outlives the test
		// object. The project list is then emptied directly rather than through Remove.
		void TearDown() override
		{
			FExternalProjectSources::Get().OnChanged.Remove(Handle);
			FExternalProjectSources::Get().Projects.Reset();
			FZellvaneThumbnailCache::Get().Clear();
			FExternalProjectFixture::TearDown();
		}

		// Writes to the same path each time, so a second call replaces the first dump. The file's
		// base name matters too: the lenient reader falls back to "Other-dump" when a dump names
		// no project.
		FString Dump(const FString& Text) const
		{
			const FString Path = FPaths::Combine(RootDir, TEXT("dumps"), TEXT("Other-dump.tsv"));
			WriteText(Path, Text);
			return Path;
		}

		// Keeps the registry's order, so a comparison also shows where a replaced project ended
		// up.
		static TArray<FString> Names(const TArray<FExternalProjectSourcePtr>& Projects)
		{
			TArray<FString> Result;
			for (const FExternalProjectSourcePtr& Project : Projects)
			{
				Result.Add(Project->Name);
			}
			return Result;
		}

		FDelegateHandle Handle;
		int32 Events = 0;
	};
}

TEST_F(FSources, AddOrReplaceByAPathInOtherCaseReplacesMovesLastAndFiresOnce)
{
	FExternalProjectSources& Sources = FExternalProjectSources::Get();
	// Registering reads the project file as well: the "5.3" checked below comes from the .uproject
	// that the base fixture wrote.
	Sources.AddOrReplace(TEXT("Other"), OtherProject, {Item(TEXT("/Game/A"))});
	EXPECT_EQ(Sources.Projects[0]->EngineAssociation, FString(TEXT("5.3")));
	// There is no file at this path. The project is registered all the same, as the event count of
	// 2 shows.
	Sources.AddOrReplace(TEXT("Second"), FPaths::Combine(RootDir, TEXT("B/B.uproject")), {});
	ASSERT_EQ(Events, 2);
	// The path differs in letter case alone, so the entry is replaced rather than added. It moves
	// behind "Second", takes the new name and items, and fires one event, not one for removal and
	// one for adding.
	Sources.AddOrReplace(TEXT("Other again"), OtherProject.ToUpper(), {Item(TEXT("/Game/A")), Item(TEXT("/Game/B"))});
	EXPECT_EQ(Events, 3);
	EXPECT_EQ(Names(Sources.Projects), TArray<FString>({TEXT("Second"), TEXT("Other again")}));
	EXPECT_EQ(Sources.Projects.Last()->Items.Num(), 2);
	// The file system tells letter case apart: the project file under the new spelling cannot be read.
	EXPECT_EQ(Sources.Projects.Last()->EngineAssociation, FString());
	// The lookup ignores case as well: the stored path is in capitals now, and the original
	// spelling still finds it.
	EXPECT_EQ(Sources.FindByProjectPath(OtherProject), Sources.Projects.Last());
}

TEST_F(FSources, RemoveFiresOnceAndAnUnknownPathChangesNothing)
{
	FExternalProjectSources& Sources = FExternalProjectSources::Get();
	Sources.AddOrReplace(TEXT("Other"), OtherProject, {});
	// Drops the event from the registration above, so the counts below belong to the removals.
	Events = 0;
	Sources.Remove(FPaths::Combine(RootDir, TEXT("nothing.uproject")));
	EXPECT_EQ(Events, 0);
	EXPECT_EQ(Sources.Projects.Num(), 1);
	Sources.Remove(OtherProject.ToLower());
	EXPECT_EQ(Events, 1);
	EXPECT_TRUE(Sources.Projects.IsEmpty());
}

TEST_F(FSources, FindWithAnEmptyPathIsNullEvenForAProjectRegisteredWithOne)
{
	FExternalProjectSources& Sources = FExternalProjectSources::Get();
	Sources.AddOrReplace(TEXT("No path"), TEXT(""), {});
	ASSERT_EQ(Sources.Projects.Num(), 1);
	// The stored path is the full form of an empty path, not the empty text itself. The lookup
	// below still has to give null for an empty argument instead of expanding it and finding this
	// entry.
	EXPECT_EQ(Sources.Projects[0]->ProjectPath, FPaths::ConvertRelativePathToFull(TEXT("")));
	EXPECT_FALSE(Sources.FindByProjectPath(TEXT("")).IsValid());
	EXPECT_FALSE(Sources.FindByProjectPath(OtherProject).IsValid());
}

TEST_F(FSources, EngineAssociationIsReadOrEmpty)
{
	const FString Dir = FPaths::Combine(RootDir, TEXT("assoc"));
	struct FCase
	{
		const TCHAR* Text;
		const TCHAR* Expected;
	};
	// An engine identifier in braces is returned whole, braces included. A missing field, an array
	// at the top level and text that is not JSON all give an empty string rather than an error.
	const FCase Cases[] = {
		{TEXT("{\"EngineAssociation\": \"5.3\"}"), TEXT("5.3")},
		{TEXT("{\"EngineAssociation\": \"{A1B2C3D4-0000-1111-2222-333344445555}\"}"), TEXT("{A1B2C3D4-0000-1111-2222-333344445555}")},
		{TEXT("{\"FileVersion\": 3}"), TEXT("")},
		{TEXT("[\"EngineAssociation\"]"), TEXT("")},
		{TEXT("not json"), TEXT("")},
	};
	int32 Index = 0;
	for (const FCase& Case : Cases)
	{
		// The running index gives each case a file of its own, P0 to P4, so no case reads what
		// another one wrote.
		const FString File = FPaths::Combine(Dir, FString::Printf(TEXT("P%d.uproject"), Index++));
		WriteText(File, Case.Text);
		EXPECT_EQ(FExternalProjectSources::ReadEngineAssociation(File), FString(Case.Expected)) << TCHAR_TO_UTF8(Case.Text);
	}
	EXPECT_EQ(FExternalProjectSources::ReadEngineAssociation(FPaths::Combine(Dir, TEXT("missing.uproject"))), FString());
}

TEST_F(FSources, NameAndVersionShowTheShortVersionOrTheNameAlone)
{
	struct FCase
	{
		const TCHAR* Association;
		const TCHAR* Expected;
	};
	// Of "5.3.2-release+build" just major and minor are shown. An identifier in braces says
	// nothing to a reader as a version, so the name then stands alone without the brackets.
	const FCase Cases[] = {
		{TEXT("5.3"), TEXT("Other（5.3）")},
		{TEXT("5.3.2-release+build"), TEXT("Other（5.3）")},
		{TEXT("{A1B2C3D4-0000-1111-2222-333344445555}"), TEXT("Other")},
		{TEXT(""), TEXT("Other")},
	};
	for (const FCase& Case : Cases)
	{
		FExternalProjectSource Source;
		Source.Name = TEXT("Other");
		Source.EngineAssociation = Case.Association;
		EXPECT_EQ(FormatProjectNameAndVersion(Source).ToString(), FString(Case.Expected)) << TCHAR_TO_UTF8(Case.Association);
	}
}

TEST_F(FSources, FolderTreeCountsLabelsMergesCaseAndSorts)
{
	FExternalProjectSource Source;
	// Five of the eight entries count. The engine package lies outside "/Game", "/Game" itself
	// names no asset below the root, and the null entry is skipped.
	Source.Items = {Item(TEXT("/Game/Props/Chairs/SM_Chair")), Item(TEXT("/Game/props/SM_Table")), Item(TEXT("/Game/Audio/S_Click")),
		Item(TEXT("/Game/SM_Root")), Item(TEXT("/Engine/Basic/Cube")), Item(TEXT("/Game")), nullptr, Item(TEXT("/game/Props/chairs/SM_Stool"))};
	Source.BuildFolderTree();
	ASSERT_EQ(Source.FolderRoots.Num(), 1);
	const FExtProjFolderItem& Root = *Source.FolderRoots[0];
	EXPECT_EQ(Root.Path, FString(TEXT("/Game")));
	EXPECT_EQ(Root.Label, FString(TEXT("内容")));
	EXPECT_EQ(Root.Count, 5);
	// SM_Root lies directly in the root, so it adds to the root's count but makes no child: only
	// folders become nodes.
	ASSERT_EQ(Root.Children.Num(), 2);
	EXPECT_EQ(Root.Children[0]->Label, FString(TEXT("Audio")));
	const FExtProjFolderItem& Props = *Root.Children[1];
	EXPECT_EQ(Props.Label, FString(TEXT("Props"))) << "spelled as the first item spelled it";
	EXPECT_EQ(Props.Path, FString(TEXT("/Game/Props")));
	// A folder's count takes in its subfolders: the table directly in Props plus the chair and the
	// stool in Chairs make 3. "Props" and "props" share one node, as do "Chairs" and "chairs".
	EXPECT_EQ(Props.Count, 3);
	ASSERT_EQ(Props.Children.Num(), 1);
	EXPECT_EQ(Props.Children[0]->Path, FString(TEXT("/Game/Props/Chairs")));
	EXPECT_EQ(Props.Children[0]->Count, 2);
}

TEST_F(FSources, FolderTreeHasNoRootWithoutGamePackages)
{
	// Packages outside "/Game" alone leave the tree without any root, so callers cannot count on
	// FolderRoots[0] being there.
	FExternalProjectSource Outside;
	Outside.Items = {Item(TEXT("/Engine/Basic/Cube")), Item(TEXT("/MyPlugin/X"))};
	Outside.BuildFolderTree();
	EXPECT_TRUE(Outside.FolderRoots.IsEmpty());

	FExternalProjectSource Flat;
	Flat.Items = {Item(TEXT("/Game/SM_Only"))};
	Flat.BuildFolderTree();
	ASSERT_EQ(Flat.FolderRoots.Num(), 1);
	EXPECT_EQ(Flat.FolderRoots[0]->Count, 1);
	EXPECT_TRUE(Flat.FolderRoots[0]->Children.IsEmpty());
}

TEST_F(FSources, StrictReaderTellsNotReadyReadAndMalformed)
{
	struct FCase
	{
		const TCHAR* Name;
		const TCHAR* Text;
		int32 Expected;
	};
	// Not ready means that the file may still be growing: it is empty or its DONE line has not
	// come yet. Malformed means that waiting will not help. The PROJECT line needs three fields,
	// while both keywords may be in lower case and DONE needs no line end.
	const FCase Cases[] = {
		{TEXT("no DONE yet"), TEXT("PROJECT\tOther\t/p/Other.uproject\r\n/Script/Engine.StaticMesh\t/Game/A\t/Game/A.A\t10\r\n"), DumpNotReady},
		{TEXT("empty file"), TEXT(""), DumpNotReady},
		{TEXT("first line not PROJECT"), TEXT("/Script/Engine.StaticMesh\t/Game/A\t/Game/A.A\t10\r\nDONE\t1\r\n"), DumpMalformed},
		{TEXT("two-field first line"), TEXT("PROJECT\tOther\r\nDONE\t0\r\n"), DumpMalformed},
		{TEXT("lower-case project"), TEXT("project\tOther\t/p/Other.uproject\r\ndone\t0"), DumpRead},
		{TEXT("complete and empty"), TEXT("PROJECT\tOther\t/p/Other.uproject\r\nDONE\t0\r\n"), DumpRead},
	};
	for (const FCase& Case : Cases)
	{
		// Starts with a stale item to show that the list is emptied whatever the outcome, so a
		// caller never sees items of an earlier read.
		TArray<FExternalAssetItemPtr> Items = {Item(TEXT("/Game/Stale"))};
		FString Name, Error;
		EXPECT_EQ(ParseExternalProjectDump(Dump(Case.Text), Items, Name, Error), Case.Expected) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_TRUE(Items.IsEmpty()) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Error.IsEmpty(), Case.Expected != DumpMalformed) << TCHAR_TO_UTF8(Case.Name);
		// The empty file is left out because it has no PROJECT line to take a name from.
		if (Case.Expected != DumpMalformed && FString(Case.Text).Len() > 0)
		{
			EXPECT_EQ(Name, FString(TEXT("Other"))) << "the name is set even before the DONE line";
		}
	}
	TArray<FExternalAssetItemPtr> Items;
	FString Name, Error;
	// A file that does not exist yet is treated like an unfinished one, so a caller can poll for
	// it without a check of its own.
	EXPECT_EQ(ParseExternalProjectDump(FPaths::Combine(RootDir, TEXT("none.tsv")), Items, Name, Error), DumpNotReady);
	// This text has no DONE line either, yet it is malformed and not unfinished: the first line is
	// judged before the end is looked for.
	EXPECT_EQ(ParseExternalProjectDump(Dump(TEXT("x\r\n")), Items, Name, Error), DumpMalformed);
	EXPECT_EQ(Error, FString(TEXT("后台给出的清单格式不对(首行不是 PROJECT)")));
}

TEST_F(FSources, StrictReaderMakesItemsSortedByAssetName)
{
	// Each line bends one rule: a size with letters behind it, an object path without a point, one
	// that ends in a point, a size with a leading blank and a minus, and a class without a point.
	// The line of two fields and the blank line give no item, which leaves four.
	const FString Text = TEXT("PROJECT\tOther\t/p/Other.uproject\r\n"
		"/Script/Engine.StaticMesh\t/Game/Props/SM_Zed\t/Game/Props/SM_Zed.SM_Zed\t12ab\r\n"
		"/Script/Engine.Texture2D\t/Game/T/t_alpha\t/Game/T/t_alpha\tab\r\n"
		"/Script/Engine.Material\t/Game/M/M_End\t/Game/M/M_End.\t -7\r\n"
		"NoPoint\t/Game/N/Beta\t/Game/N/Beta.Beta\t5\r\n"
		"short\tline\r\n"
		"\r\n"
		"DONE\t4\r\n");
	TArray<FExternalAssetItemPtr> Items;
	FString Name, Error;
	ASSERT_EQ(ParseExternalProjectDump(Dump(Text), Items, Name, Error), DumpRead);
	ASSERT_EQ(Items.Num(), 4);
	// The whole package path serves as the name here, and it sorts first because a slash comes
	// before the letters.
	EXPECT_EQ(Items[0]->AssetName, FString(TEXT("/Game/M/M_End"))) << "an object path ending in a point falls back to the package";
	EXPECT_EQ(Items[0]->SizeBytes, -7);
	EXPECT_EQ(Items[1]->AssetName, FString(TEXT("Beta")));
	// Without a point the class text is taken whole; otherwise the part behind the point is used,
	// so "/Script/Engine.StaticMesh" gives "StaticMesh".
	EXPECT_EQ(Items[1]->ClassName, FString(TEXT("NoPoint")));
	EXPECT_EQ(Items[2]->AssetName, FString(TEXT("SM_Zed")));
	EXPECT_EQ(Items[2]->SizeBytes, 12) << "digits before letters";
	EXPECT_EQ(Items[2]->ClassName, FString(TEXT("StaticMesh")));
	EXPECT_EQ(Items[2]->SearchText, FString(TEXT("sm_zed staticmesh /game/props/sm_zed")));
	EXPECT_EQ(Items[3]->AssetName, FString(TEXT("t_alpha"))) << "an object path without a point gives the package's last segment";
	EXPECT_EQ(Items[3]->SizeBytes, 0) << "letters only";
}

TEST_F(FSources, LenientReaderCountsSkippedLinesAndRegisters)
{
	FLogCapture Log;
	// The DONE line carries four fields, as many as an asset line, and still must not become an
	// item. Two of the five lines after PROJECT are expected as items, and the log reports three
	// as skipped.
	const FString Text = FString::Printf(TEXT("PROJECT\tOther\t%s\r\n"
		"/Script/Engine.StaticMesh\t/Game/Props/SM_Zed\t/Game/Props/SM_Zed.SM_Zed\t10\r\n"
		"/Script/Engine.Material\t/Game/M/M_End\t/Game/M/M_End.\t3\r\n"
		"short\tline\r\n"
		"\r\n"
		"DONE\t2\t3\t4\r\n"), *OtherProject);
	const FExternalProjectSourcePtr Source = ZellvaneCommands::LoadDumpIntoSources(Dump(Text));
	ASSERT_TRUE(Source.IsValid());
	EXPECT_EQ(Source->Name, FString(TEXT("Other")));
	EXPECT_EQ(Source->ProjectPath, OtherProject);
	ASSERT_EQ(Source->Items.Num(), 2);
	// The strict reader would have sorted these by name and put M_End first under its package
	// path. This one leaves the order and the empty name as the file gives them.
	EXPECT_EQ(Source->Items[0]->AssetName, FString(TEXT("SM_Zed"))) << "file order is kept";
	EXPECT_EQ(Source->Items[1]->AssetName, FString()) << "no fallback to the package name";
	EXPECT_EQ(Source->FolderRoots.Num(), 1);
	EXPECT_TRUE(Log.Contains(TEXT("ExtProjLoadDump: \"Other\" -> 2 asset(s) (3 行跳过), 文件夹树根 1 个")));
}

TEST_F(FSources, LenientReaderWithoutProjectLineRegistersUnderTheFileNameAndReturnsNull)
{
	// A PROJECT line of two fields is not accepted, so name and path stay unknown while the asset
	// line is still read.
	const FString Path = Dump(TEXT("PROJECT\tOther\r\n/Script/Engine.StaticMesh\t/Game/A\t/Game/A.A\t1\r\n"));
	// A null result does not mean that nothing happened: the project is in the registry with its
	// one item, under the name of the file and the full form of an empty path.
	EXPECT_FALSE(ZellvaneCommands::LoadDumpIntoSources(Path).IsValid());
	ASSERT_EQ(FExternalProjectSources::Get().Projects.Num(), 1);
	EXPECT_EQ(FExternalProjectSources::Get().Projects[0]->Name, FString(TEXT("Other-dump")));
	EXPECT_EQ(FExternalProjectSources::Get().Projects[0]->ProjectPath, FPaths::ConvertRelativePathToFull(TEXT("")));
	EXPECT_EQ(FExternalProjectSources::Get().Projects[0]->Items.Num(), 1);

	FLogCapture Log;
	EXPECT_FALSE(ZellvaneCommands::LoadDumpIntoSources(FPaths::Combine(RootDir, TEXT("missing.tsv"))).IsValid());
	// A file that exists but is empty is reported like one that cannot be read. Neither registers
	// anything, so the project from the first part remains the only one.
	EXPECT_FALSE(ZellvaneCommands::LoadDumpIntoSources(Dump(TEXT(""))).IsValid());
	EXPECT_EQ(Log.Count(TEXT("ExtProjLoadDump: 读不到 ")), 2);
	EXPECT_EQ(FExternalProjectSources::Get().Projects.Num(), 1);
}

TEST_F(FSources, ThumbnailIndexAddsOnlyNewOrChangedMappings)
{
	// A local index keeps these mappings out of the shared one that the asset view reads.
	FExternalProjectThumbnailIndex Index;
	EXPECT_TRUE(Index.AddMapping(OtherProject, TEXT("/Game/A"), TEXT("/c/a.png")));
	EXPECT_FALSE(Index.AddMapping(OtherProject, TEXT("/game/a"), TEXT("/C/A.PNG"))) << "an equal mapping in other case";
	// A new picture for a known package replaces the old one and returns true. That is why four
	// different calls with full arguments end in two mappings, one for A and one for B.
	EXPECT_TRUE(Index.AddMapping(OtherProject, TEXT("/Game/A"), TEXT("/c/a_1.png")));
	EXPECT_TRUE(Index.AddMapping(OtherProject, TEXT("/Game/B"), TEXT("/c/b.png")));
	// An empty project, package or file is refused with false and leaves the counts as they were.
	EXPECT_FALSE(Index.AddMapping(TEXT(""), TEXT("/Game/B"), TEXT("/c/b.png")));
	EXPECT_FALSE(Index.AddMapping(OtherProject, TEXT(""), TEXT("/c/b.png")));
	EXPECT_FALSE(Index.AddMapping(OtherProject, TEXT("/Game/B"), TEXT("")));
	EXPECT_EQ(Index.CountMappings(OtherProject), 2);
	EXPECT_EQ(Index.CountMappings(OtherProject.ToUpper()), 2);
	EXPECT_EQ(Index.CountMappings(TEXT("/none.uproject")), 0);
	// The lookup by "/GAME/A" finds the entry made as "/Game/A", and its value is the later
	// picture.
	EXPECT_EQ(*Index.Mappings.Find(OtherProject)->Find(TEXT("/GAME/A")), FString(TEXT("/c/a_1.png")));
}

TEST_F(FSources, UsableThumbnailsAreCountedOnceTheCacheHasDecodedThem)
{
	FZellvaneThumbnailCache& Cache = FZellvaneThumbnailCache::Get();
	const FString Folder = FPaths::Combine(RootDir, TEXT("cache pngs 缩略图"));
	const FString RockPng = FPaths::Combine(Folder, TEXT("0000000a.png"));
	const FString MissingPng = FPaths::Combine(Folder, TEXT("0000000b.png"));
	const FString ChairPng = FPaths::Combine(Folder, TEXT("0000000c.png"));
	const FString DamagedPng = FPaths::Combine(Folder, TEXT("0000000d.png"));
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(*Folder, true));
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(ThumbnailTestPictures::EncodePng(RampPixels(24, 24), 24, 24), *RockPng));
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(ThumbnailTestPictures::EncodePng(RampPixels(32, 16), 32, 16), *ChairPng));
	WriteText(DamagedPng, TEXT("not a picture"));

	FExternalProjectThumbnailIndex Index;
	// The order of these four matters for the limits tested below: good, missing, good, damaged.
	Index.AddMapping(OtherProject, TEXT("/Game/Textures/T_Rock"), RockPng);
	Index.AddMapping(OtherProject, TEXT("/Game/Gone"), MissingPng);
	Index.AddMapping(OtherProject, TEXT("/Game/Props/Chairs/SM_Chair"), ChairPng);
	Index.AddMapping(OtherProject, TEXT("/Game/Damaged"), DamagedPng);

	// The count asks the cache for each picture, and a picture that is not decoded yet does not
	// count. The first answer is therefore 0, and the files are pending afterwards.
	EXPECT_EQ(Index.CountUsableThumbnails(OtherProject, 0), 0) << "asking only starts the decodes";
	EXPECT_TRUE(Cache.IsPending(RockPng));
	EXPECT_TRUE(Cache.IsPending(ChairPng));
	const TArray<FString> Files = {RockPng, MissingPng, ChairPng, DamagedPng};
	ASSERT_TRUE(FTestFrames::PumpUntil([&Cache, &Files]() {
		// Waits until none of the four is pending or without a record. The missing and the damaged
		// file get a record as well, so waiting for good pictures alone would not show that those
		// two were settled.
		return Files.ContainsByPredicate([&Cache](const FString& File) { return Cache.IsPending(File) || !Cache.FindRecord(File); }) == false;
	}));

	EXPECT_EQ(Index.CountUsableThumbnails(OtherProject, 0), 2) << "the missing and the damaged file stay uncounted";
	// Zero and negative limits both mean that every mapping of the project is asked.
	EXPECT_EQ(Index.CountUsableThumbnails(OtherProject, -1), 2);
	EXPECT_EQ(Index.CountUsableThumbnails(OtherProject, 2), 1) << "only the first two mappings are asked";
	// The first three mappings are the rock, the missing file and the chair, which makes 2 usable.
	// The project path is matched without regard to case here too.
	EXPECT_EQ(Index.CountUsableThumbnails(OtherProject.ToUpper(), 3), 2);
	EXPECT_EQ(Index.CountUsableThumbnails(TEXT("/none.uproject"), 0), 0);
}
