/*
 * Checks the read-only part of the details pane: source and file facts, engine version messages,
 * asset registry values, file integrity, the file list popup and the warning about a changed
 * project copy. Each test prepares an entry, and where needed a package or files on disk, before
 * it selects the entry, because the pane is built from what it finds then. A later change shows
 * only after RebuildDetails. Many tests open the panel in both layouts, and look the entry up
 * again by its id after reopening. Texts and colours are compared exactly.
 */
#include "DetailsTestSupport.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Misc/PackageName.h"
#include "Styling/StyleColors.h"
#include "Testing/MessageDialogHooks.h"
#include "UObject/StandInPackageWriter.h"
#include "Widgets/Input/SButton.h"

namespace
{
	// The relative path is what lists and tool tips show; the clean file name is what the file is
	// called in the entry's folder. Game/Props/SM_Rock.uasset becomes SM_Rock.uasset.
	FZellvaneFileRecord MakeDetailsFileRecord(const FString& RelativePath, int64 Size)
	{
		FZellvaneFileRecord Record;
		Record.RelativePath = RelativePath;
		Record.FileNameInEntry = FPaths::GetCleanFilename(RelativePath);
		Record.SizeBytes = Size;
		return Record;
	}
}

class FZellvaneDetailsInfoTest : public FZellvaneDetailsTest
{
protected:
	// An entry of the project Demo, whose .uproject is on disk, with three files of 1,536 bytes and no picture.
	FZellvaneEntryPtr AddDemoEntry()
	{
		const FString DemoDir = FPaths::Combine(RootDir, TEXT("Demo"));
		// The project file has to exist, since the source row tells whether the project is still
		// on disk.
		WriteText(FPaths::Combine(DemoDir, TEXT("Demo.uproject")), TEXT("{}"));
		return AddEntryWith(TEXT("Rock"), RockId, [&DemoDir](FZellvaneEntry& Entry)
		{
			Entry.SourceProjectName = TEXT("Demo");
			Entry.SourceProjectPath = DemoDir;
			Entry.PrimaryPackage = TEXT("/Game/Props/SM_Rock");
			Entry.PrimaryClass = TEXT("StaticMesh");
			// 1024, 256 and 256 bytes add up to the total of 1536 set below, which the pane shows
			// as 1.5 KB.
			Entry.Files = {MakeDetailsFileRecord(TEXT("Game/Props/SM_Rock.uasset"), 1024), MakeDetailsFileRecord(TEXT("Game/Props/SM_Rock.uexp"), 256),
				MakeDetailsFileRecord(TEXT("Game/Props/SM_Rock.ubulk"), 256)};
			Entry.TotalSizeBytes = 1536;
		});
	}

	// A package in the project's Content folder that the registry has scanned, with these registry tags.
	void WriteProjectPackage(const FString& PackageName, const FString& AssetName, const TArray<TPair<FString, FString>>& Tags)
	{
		FStandInPackageDesc Desc;
		Desc.PackageName = PackageName;
		FStandInPackageAsset& Asset = Desc.Assets.AddDefaulted_GetRef();
		Asset.Name = AssetName;
		Asset.ClassPath = TEXT("/Script/Engine.StaticMesh");
		Asset.Tags = Tags;
		// The mount point must be registered before the next line, which turns the /Game/ name
		// into a file path by it.
		FPackageName::RegisterMountPoint(TEXT("/Game/"), FPaths::ProjectContentDir());
		const FString File = FPackageName::LongPackageNameToFilename(PackageName, TEXT(".uasset"));
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(File), true);
		FString Error;
		ASSERT_TRUE(UE::StandIn::WriteStandInPackageToFile(Desc, File, Error)) << TCHAR_TO_UTF8(*Error);
		// Forces a rescan, so that a package written after an earlier scan of /Game is found as
		// well.
		FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get().ScanPathsSynchronous({TEXT("/Game")}, true);
	}

	// Writes only the files whose index is not a multiple of Skip. With five files and Skip 3,
	// files 1, 2 and 4 are written and 0 and 3 are missing. Skip must not be 0.
	void WriteEntryFiles(const FZellvaneEntryPtr& Entry, int32 Skip)
	{
		const FString Folder = FZellvaneManager::Get().GetEntryFolder(*Entry);
		for (int32 Index = 0; Index < Entry->Files.Num(); ++Index)
		{
			if (Index % Skip != 0)
			{
				WriteText(FPaths::Combine(Folder, Entry->Files[Index].FileNameInEntry), TEXT("x"));
			}
		}
	}
};

TEST_F(FZellvaneDetailsInfoTest, TheDockedLayoutShowsFourFactRowsWithTheSourceStatusAndNoSourceButton)
{
	const FZellvaneEntryPtr Rock = AddDemoEntry();
	OpenPanel(true);
	Select(Rock);
	EXPECT_EQ(InfoValue(TEXT("文件")), TEXT("3 (1.5 KB)"));
	EXPECT_EQ(InfoValue(TEXT("库内位置")), FZellvaneManager::Get().GetEntryFolder(*Rock));
	EXPECT_EQ(InfoValue(TEXT("源工程包路径")), TEXT("/Game/Props/SM_Rock"));
	// One row joins the project name, its state on disk and the note that the entry has no
	// picture.
	EXPECT_EQ(InfoValue(TEXT("来源")), TEXT("Demo  -  source project is still on disk   (无缩略图)"));
	EXPECT_EQ(ColorOf(PaneText(TEXT("3 (1.5 KB)"))), FStyleColors::Foreground);
	EXPECT_EQ(ColorOf(PaneText(TEXT("文件:"))), FSlateColor::UseSubduedForeground());
	EXPECT_FALSE(PaneShows(TEXT("素材")));
	EXPECT_FALSE(PaneShows(TEXT("按来源筛选：Demo")));
	EXPECT_FALSE(PaneShows(TEXT("导入到内容浏览器")));
	EXPECT_FALSE(PaneShows(TEXT("完整性"))) << "the classic heading only";
	for (const FString& Text : PaneTexts())
	{
		// The type and the import mark belong to the classic fact text, so no text of the docked
		// pane may carry them.
		EXPECT_FALSE(Text.Contains(TEXT("[未导入]")) || Text.StartsWith(TEXT("类型"))) << "no type or in-project mark: " << TCHAR_TO_UTF8(*Text);
	}
}

TEST_F(FZellvaneDetailsInfoTest, TheClassicLayoutShowsTheSourceButtonThatFiltersTheWallAndOneFactText)
{
	const FZellvaneEntryPtr Rock = AddDemoEntry();
	OpenPanel(false);
	Select(Rock);
	EXPECT_TRUE(PaneShows(TEXT("素材")));
	EXPECT_TRUE(PaneShows(TEXT("导入到内容浏览器")));
	EXPECT_TRUE(PaneShows(TEXT("打开源文件")));
	// The classic layout puts these facts into a single text block, so the whole string with its
	// line breaks has to match, including the entry's real folder.
	const TSharedPtr<STextBlock> Facts = StaticCastSharedPtr<STextBlock>(PaneText(FString::Printf(
		TEXT("类型：StaticMesh    文件：3（1.5 KB）    [未导入]\n库内位置：%s\n源工程包路径：/Game/Props/SM_Rock\n来源：Demo  -  source project is still on disk   (无缩略图)"),
		*FZellvaneManager::Get().GetEntryFolder(*Rock))));
	ASSERT_TRUE(Facts.IsValid()) << TCHAR_TO_UTF8(*FString::Join(PaneTexts(), TEXT("\n---\n")));
	EXPECT_EQ(ColorOf(Facts), FStyleColors::ForegroundHeader);
	const TSharedPtr<SWidget> Button = FindInPane("Zellvane.FilterBySourceButton");
	ASSERT_TRUE(Button.IsValid());
	EXPECT_TRUE(PaneShows(TEXT("按来源筛选：Demo")));
	ASSERT_TRUE(Driver->Click(Button));
	// The click sets the wall's source filter to the project name shown on the button.
	EXPECT_EQ(Panel->FilterState.SourceFilter, TEXT("Demo"));
}

TEST_F(FZellvaneDetailsInfoTest, AnEntryWithoutSourceShowsUnknownFollowedByTheMissingPictureNote)
{
	const FZellvaneEntryPtr Rock = AddEntryWith(TEXT("Rock"), RockId, [](FZellvaneEntry&) {});
	OpenPanel(true);
	Select(Rock);
	// The picture note follows the unknown source just as it follows a known one.
	EXPECT_EQ(InfoValue(TEXT("来源")), TEXT("(未知)   (无缩略图)"));
	OpenPanel(false);
	Select(FZellvaneManager::Get().FindEntryById(RockId));
	// Without a source project there is nothing to filter by, so even the classic layout leaves
	// the button out.
	EXPECT_FALSE(FindInPane("Zellvane.FilterBySourceButton").IsValid());
}

TEST_F(FZellvaneDetailsInfoTest, EngineVersionMessagesCompareWithTheRunningEngine)
{
	const FString Running = ZellvanePaths::ShortEngineVersion(ZellvanePaths::GetEngineVersionString());
	// The messages below contain 5.3 as fixed text. If the running engine reports something else,
	// the test stops here and not at a confusing mismatch.
	ASSERT_EQ(Running, TEXT("5.3"));
	struct FCase
	{
		const TCHAR* Version;
		const TCHAR* Message;
		FSlateColor Color;
	} const Cases[] = {
		{TEXT("5.4.1"), TEXT("这个素材来自较新的引擎（5.4），当前工程是 5.3：**只能查看**，不能导入/拖放。"), FStyleColors::Warning},
		{TEXT("5.1.0"), TEXT("这个素材来自较旧的引擎（5.1），当前工程是 5.3：导入时会自动升级为当前版本。"), FSlateColor::UseSubduedForeground()},
		{TEXT("5.3.2"), nullptr, FSlateColor()},
		{TEXT(""), nullptr, FSlateColor()},
		{TEXT("unknown"), TEXT("这个素材来自较旧的引擎（），当前工程是 5.3：导入时会自动升级为当前版本。"), FSlateColor::UseSubduedForeground()},
	};
	OpenPanel(true);
	for (const FCase& Case : Cases)
	{
		const FZellvaneEntryPtr Entry = MakeEntry(TEXT("Rock"), RockId);
		Entry->EngineVersion = Case.Version;
		// The entry is handed to the pane directly and is not added to the library, so each case
		// needs only a rebuild.
		Panel->FocusedEntry = Entry;
		Panel->RebuildDetails();
		bool bAnyMessage = false;
		for (const FString& Text : PaneTexts())
		{
			// Looks for the opening words that the messages share, so a case without a message
			// fails on any of them, whatever its version.
			bAnyMessage |= Text.StartsWith(TEXT("这个素材来自"));
		}
		if (Case.Message == nullptr)
		{
			EXPECT_FALSE(bAnyMessage) << TCHAR_TO_UTF8(Case.Version);
			continue;
		}
		const TSharedPtr<STextBlock> Message = PaneText(Case.Message);
		ASSERT_TRUE(Message.IsValid()) << TCHAR_TO_UTF8(Case.Version);
		EXPECT_EQ(ColorOf(Message), Case.Color) << TCHAR_TO_UTF8(Case.Version);
	}
}

TEST_F(FZellvaneDetailsInfoTest, RegistryFactsFollowTheRegistryOrderAndSkipEmptyValues)
{
	// LODs stands before Triangles to fix the expected order. Unrelated is a tag the pane does not
	// know, and Materials is known but has no value.
	WriteProjectPackage(TEXT("/Game/Props/SM_Rock"), TEXT("SM_Rock"),
		{{TEXT("LODs"), TEXT("3")}, {TEXT("Unrelated"), TEXT("1")}, {TEXT("Materials"), TEXT("")}, {TEXT("Triangles"), TEXT("1200")}});
	const FZellvaneEntryPtr Rock = AddEntryWith(TEXT("Rock"), RockId, [](FZellvaneEntry& Entry) { Entry.PrimaryObjectPath = TEXT("/Game/Props/SM_Rock.SM_Rock"); });
	OpenPanel(true);
	Select(Rock);
	const TArray<FString> Texts = PaneTexts();
	const int32 Lods = Texts.IndexOfByKey(TEXT("LOD 级数:"));
	const int32 Triangles = Texts.IndexOfByKey(TEXT("三角面数:"));
	ASSERT_NE(Lods, INDEX_NONE);
	ASSERT_NE(Triangles, INDEX_NONE);
	EXPECT_LT(Lods, Triangles) << "in the registry's order";
	// The pane's texts list a value right after its label, so the next index holds the triangle
	// count.
	EXPECT_EQ(Texts[Triangles + 1], TEXT("1200"));
	EXPECT_FALSE(Texts.Contains(TEXT("材质数:"))) << "empty value";
	// /Game/Props/SM_Rock has 19 characters. The package name is measured, not the longer object
	// path.
	EXPECT_EQ(InfoValue(TEXT("Asset Filepath Length")), TEXT("19 / 140"));
	EXPECT_EQ(InfoValue(TEXT("Cooking Filepath Length")), TEXT("19 / 260"));

	OpenPanel(false);
	Select(FZellvaneManager::Get().FindEntryById(RockId));
	EXPECT_TRUE(PaneShows(TEXT("资产信息")));
	EXPECT_FALSE(PaneShows(TEXT("Asset Filepath Length:"))) << "path lengths in the docked layout only";
	EXPECT_TRUE(PaneShows(TEXT("三角面数:")));
}

TEST_F(FZellvaneDetailsInfoTest, ALongPackageNameIsOverTheAssetPathLimitOnly)
{
	// The prefix has 6 characters and the filler 144, which makes 150: over the limit of 140 but
	// under 260, so one row is coloured and the other is not.
	const FString PackageName = TEXT("/Game/") + FString::ChrN(144, TEXT('a'));
	ASSERT_EQ(PackageName.Len(), 150);
	WriteProjectPackage(PackageName, TEXT("SM_Long"), {{TEXT("Triangles"), TEXT("12")}});
	const FZellvaneEntryPtr Rock = AddEntryWith(TEXT("Rock"), RockId, [&PackageName](FZellvaneEntry& Entry) { Entry.PrimaryObjectPath = PackageName + TEXT(".SM_Long"); });
	OpenPanel(true);
	Select(Rock);
	EXPECT_EQ(ColorOf(PaneText(TEXT("150 / 140"))), FSlateColor(FLinearColor(1.0f, 0.5f, 0.0f, 1.0f)));
	EXPECT_EQ(ColorOf(PaneText(TEXT("150 / 260"))), FStyleColors::Foreground);
}

TEST_F(FZellvaneDetailsInfoTest, AnAssetMissingFromTheRegistryShowsANoteOnlyInTheDockedLayout)
{
	// No package is written for this path, so the registry has no record to show.
	const FZellvaneEntryPtr Rock = AddEntryWith(TEXT("Rock"), RockId, [](FZellvaneEntry& Entry) { Entry.PrimaryObjectPath = TEXT("/Game/Gone/SM_Gone.SM_Gone"); });
	OpenPanel(true);
	Select(Rock);
	EXPECT_EQ(InfoValue(TEXT("Asset info")), TEXT("-  (no registry info)"));
	EXPECT_EQ(ColorOf(PaneText(TEXT("-  (no registry info)"))), FStyleColors::ForegroundHeader);
	OpenPanel(false);
	Select(FZellvaneManager::Get().FindEntryById(RockId));
	EXPECT_FALSE(PaneShows(TEXT("-  (no registry info)")));
	// The classic layout drops the section with its heading, and does not show the note it has for
	// a record without known tags.
	EXPECT_FALSE(PaneShows(TEXT("资产信息")));
	EXPECT_FALSE(PaneShows(TEXT("—（没有注册表信息）")));
}

TEST_F(FZellvaneDetailsInfoTest, ARegistryRecordWithoutKnownTagsShowsTheClassicNoteAndOnlyPathLengthsWhenDocked)
{
	// The registry knows this asset, but one tag is not a known one and the other has an empty
	// value, so no fact row is left.
	WriteProjectPackage(TEXT("/Game/Props/SM_Bare"), TEXT("SM_Bare"), {{TEXT("Unrelated"), TEXT("1")}, {TEXT("Vertices"), TEXT("")}});
	const FZellvaneEntryPtr Rock = AddEntryWith(TEXT("Rock"), RockId, [](FZellvaneEntry& Entry) { Entry.PrimaryObjectPath = TEXT("/Game/Props/SM_Bare.SM_Bare"); });
	OpenPanel(false);
	Select(Rock);
	EXPECT_EQ(ColorOf(PaneText(TEXT("—（没有注册表信息）"))), FSlateColor::UseSubduedForeground());
	OpenPanel(true);
	Select(FZellvaneManager::Get().FindEntryById(RockId));
	EXPECT_FALSE(PaneShows(TEXT("—（没有注册表信息）")));
	// The path lengths need no tags, so the docked section still has rows and the note about
	// missing registry info stays away.
	EXPECT_TRUE(PaneShows(TEXT("Asset Filepath Length:")));
	EXPECT_FALSE(PaneShows(TEXT("-  (no registry info)")));
}

TEST_F(FZellvaneDetailsInfoTest, IntegrityNamesTheMissingFilesInItsToolTip)
{
	const FZellvaneEntryPtr Rock = AddEntryWith(TEXT("Rock"), RockId, [](FZellvaneEntry& Entry)
	{
		for (int32 Index = 0; Index < 5; ++Index)
		{
			Entry.Files.Add(MakeDetailsFileRecord(FString::Printf(TEXT("Game/Props/F%d.uasset"), Index), 10));
		}
	});
	// Leaves out files 0 and 3 of the five, which are the two named in the tool tip.
	WriteEntryFiles(Rock, 3);
	OpenPanel(true);
	Select(Rock);
	const TSharedPtr<STextBlock> Line = PaneText(TEXT("完整性：缺失 2 个文件"));
	ASSERT_TRUE(Line.IsValid());
	EXPECT_EQ(ColorOf(Line), FSlateColor(FLinearColor(1.0f, 0.45f, 0.2f, 1.0f)));
	// The tool tip gives the relative paths of the records, one on each line.
	EXPECT_EQ(ToolTipOf(Line), TEXT("Game/Props/F0.uasset\nGame/Props/F3.uasset"));
	EXPECT_TRUE(PaneShows(TEXT("查看文件列表（5）")));
}

TEST_F(FZellvaneDetailsInfoTest, IntegrityOfAnEntryWithoutFilesIsCompleteOrAMissingFolder)
{
	const FZellvaneEntryPtr Rock = AddEntryWith(TEXT("Rock"), RockId, [](FZellvaneEntry&) {});
	OpenPanel(false);
	Select(Rock);
	// With no files listed none can be missing, so the entry counts as complete.
	const TSharedPtr<STextBlock> Line = PaneText(TEXT("完整性：完整"));
	ASSERT_TRUE(Line.IsValid());
	EXPECT_EQ(ColorOf(Line), FStyleColors::ForegroundHeader);
	EXPECT_EQ(ToolTipOf(Line), TEXT("entry.json 里列出的文件全部都在"));
	EXPECT_TRUE(PaneShows(TEXT("完整性"))) << "classic heading";
	EXPECT_TRUE(PaneShows(TEXT("查看文件列表（0）")));

	// Removes the folder but keeps the entry. The loss counts as one missing item, although the
	// entry lists no files.
	IFileManager::Get().DeleteDirectory(*FZellvaneManager::Get().GetEntryFolder(*Rock), false, true);
	// The pane keeps its old texts until it is rebuilt.
	Panel->RebuildDetails();
	const TSharedPtr<STextBlock> Missing = PaneText(TEXT("完整性：缺失 1 个文件"));
	ASSERT_TRUE(Missing.IsValid());
	EXPECT_EQ(ToolTipOf(Missing), TEXT("<entry folder missing>"));
}

TEST_F(FZellvaneDetailsInfoTest, TheFileListPopupListsEveryRecordWithItsSize)
{
	const FZellvaneEntryPtr Rock = AddEntryWith(TEXT("Rock"), RockId, [](FZellvaneEntry& Entry)
	{
		// The sizes cover bytes, kilobytes and an unknown size: 2048 shows as 2.0 KB and -1 as a
		// dash. The total of 2560 is 512 plus 2048 and shows as 2.5 KB.
		Entry.Files = {MakeDetailsFileRecord(TEXT("Game/A.uasset"), 512), MakeDetailsFileRecord(TEXT("Game/A.uexp"), 2048), MakeDetailsFileRecord(TEXT("Game/A.ubulk"), -1)};
		Entry.TotalSizeBytes = 2560;
	});
	OpenPanel(true);
	Select(Rock);
	// Clears earlier questions, so that the count below covers just this popup. The answer is
	// queued before the click, because the box is asked for during it.
	FMessageDialogTestHooks::Reset();
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Ok);
	ASSERT_TRUE(Driver->Click(FindInPane("Zellvane.FileListButton")));
	const TArray<FRecordedMessageDialog> Shown = FMessageDialogTestHooks::GetQuestions();
	ASSERT_EQ(Shown.Num(), 1);
	EXPECT_EQ(Shown[0].Type, EAppMsgType::Ok);
	EXPECT_EQ(Shown[0].Message.ToString(), TEXT("Rock\n(共 3 个文件, 2.5 KB)\n\nGame/A.uasset   (512 B)\nGame/A.uexp   (2.0 KB)\nGame/A.ubulk   (-)"));
	FMessageDialogTestHooks::Reset();

	// Both entry pointers are cleared, so the popup has no entry left to list and must return
	// without asking anything.
	Panel->FocusedEntry.Reset();
	Panel->NotesEntry.Reset();
	Panel->ShowFileListPopup();
	EXPECT_EQ(FMessageDialogTestHooks::GetQuestions().Num(), 0) << "no entry, no box";
}

TEST_F(FZellvaneDetailsInfoTest, AssetInfoLabelsMapDisplayKeysIgnoringCase)
{
	EXPECT_EQ(SZellvaneBrowser::GetAssetInfoLabel(TEXT("Triangles")).ToString(), TEXT("三角面数"));
	// The key is found although its case differs from Texture Size.
	EXPECT_EQ(SZellvaneBrowser::GetAssetInfoLabel(TEXT("texture size")).ToString(), TEXT("贴图尺寸"));
	EXPECT_EQ(SZellvaneBrowser::GetAssetInfoLabel(TEXT("Collision Primitives")).ToString(), TEXT("碰撞图元数"));
	// A key without a label comes back unchanged.
	EXPECT_EQ(SZellvaneBrowser::GetAssetInfoLabel(TEXT("Dimensions")).ToString(), TEXT("Dimensions")) << "a registry tag is not a display key";
}

TEST_F(FZellvaneDetailsInfoTest, AModifiedProjectCopyShowsTheWarningAndTheClassicUpdateButton)
{
	const FZellvaneEntryPtr Rock = AddEntryWith(TEXT("Rock"), RockId, [](FZellvaneEntry& Entry)
	{
		// The signature is plain text that the signature of the project copy can't equal, so the
		// entry counts as modified once that copy exists.
		Entry.Files = {MakeDetailsFileRecord(TEXT("Game/Readme.txt"), 3)};
		Entry.ContentSignature = TEXT("signature of the stored copy");
	});
	FPackageName::RegisterMountPoint(TEXT("/Game/"), FPaths::ProjectContentDir());
	// The copy must lie in the folder name built from the entry's name and id, below Oxtarra in
	// the project's content; otherwise the manager would not find it.
	WriteText(FPaths::Combine(FPaths::ProjectContentDir(), TEXT("Oxtarra"), ZellvanePaths::ProjectCopyFolderName(TEXT("Rock"), RockId), TEXT("Readme.txt")),
		TEXT("edited in the project"));
	// Makes sure the setup really gives a modified copy before the pane is judged by it.
	ASSERT_TRUE(FZellvaneManager::Get().IsEntryModifiedInProject(*Rock));
	const TCHAR* const Warning = TEXT("工程里的那份副本已被修改 —— 点【更新库】可以同步回来。");
	for (const bool bNext : {true, false})
	{
		OpenPanel(bNext);
		Select(FZellvaneManager::Get().FindEntryById(RockId));
		EXPECT_EQ(ColorOf(PaneText(Warning)), FStyleColors::Warning) << "layout " << bNext;
		EXPECT_EQ(PaneShows(TEXT("Update library / 更新库")), !bNext) << "the name row shows only in the classic layout";
		// The visibility follows the modified state and not the layout. In the docked layout the
		// button is absent because its row is not there.
		EXPECT_EQ(Panel->GetUpdateEntryVisibility(), EVisibility::Visible);
	}
}
