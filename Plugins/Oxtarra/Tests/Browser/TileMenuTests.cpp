#include "PanelActionTestSupport.h"

#include "ZellvaneManagerTestAccess.h"
#include "ZellvaneStyle.h"

#include "Framework/Application/SlateApplication.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "HAL/FileManager.h"
#include "Styling/AppStyle.h"
#include "Testing/LogCapture.h"
#include "Testing/MessageDialogHooks.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Input/SMultiLineEditableTextBox.h"
#include "Widgets/IToolTip.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "Widgets/Views/STileView.h"

namespace
{
	// Every text of a widget and its descendants, joined in order.
	FString TextBelow(const TSharedRef<SWidget>& Widget)
	{
		FString Text = FSlateTestDriver::GetWidgetText(Widget);
		FChildren* Children = Widget->GetChildren();
		for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
		{
			Text += TextBelow(Children->GetChildAt(Index));
		}
		return Text;
	}

	bool ShowsBrush(const TSharedRef<SWidget>& Widget, const FSlateBrush* Brush)
	{
		if (Widget->GetType() == FName(TEXT("SImage")) && StaticCastSharedRef<SImage>(Widget)->GetImage() == Brush)
		{
			return true;
		}
		FChildren* Children = Widget->GetChildren();
		for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
		{
			if (ShowsBrush(Children->GetChildAt(Index), Brush))
			{
				return true;
			}
		}
		return false;
	}

	FString ToolTipOf(const TSharedRef<SWidget>& Row)
	{
		const TSharedPtr<IToolTip> ToolTip = Row->GetToolTip();
		return ToolTip.IsValid() && !ToolTip->IsEmpty() ? TextBelow(ToolTip->GetContentWidget()) : FString();
	}

	// The menu as a reader goes down it: "# heading", "---" for a separator, each line's label (with " (off)" when
	// it is greyed out), in order.
	void ReadMenu(const TSharedRef<SWidget>& Widget, TArray<FString>& OutLines, TArray<TSharedRef<SWidget>>& OutRows)
	{
		const FName Type = Widget->GetType();
		if (Type == FName(TEXT("SButton")))
		{
			OutLines.Add(TextBelow(Widget) + (Widget->IsEnabled() ? TEXT("") : TEXT(" (off)")));
			OutRows.Add(Widget);
			return;
		}
		if (Type == FName(TEXT("SSeparator")))
		{
			OutLines.Add(TEXT("---"));
			return;
		}
		if (Type == FName(TEXT("STextBlock")))
		{
			OutLines.Add(TEXT("# ") + FSlateTestDriver::GetWidgetText(Widget));
			return;
		}
		FChildren* Children = Widget->GetChildren();
		for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
		{
			ReadMenu(Children->GetChildAt(Index), OutLines, OutRows);
		}
	}

	FZellvaneCategoryItemPtr Item(const FString& Path, const FString& Name, bool bIsAll = false, TArray<FZellvaneCategoryItemPtr> Children = {})
	{
		FZellvaneCategoryItemPtr Result = MakeShared<FZellvaneCategoryItem>();
		Result->FullPath = Path;
		Result->DisplayName = Name;
		Result->bIsAll = bIsAll;
		Result->Children = MoveTemp(Children);
		return Result;
	}

	const TCHAR* const SelfContainedLabel = TEXT("设为自包含（首次较慢，之后导入秒级）");
}

class FTileMenuTest : public FZellvanePanelActionTest
{
protected:
	void SetUp() override
	{
		FZellvanePanelActionTest::SetUp();
		FZellvaneStyle::Initialize();
	}

	// Opens the widget in a window of its own and reads it.
	TArray<FString> Show(const TSharedPtr<SWidget>& Menu)
	{
		Lines.Reset();
		Rows.Reset();
		if (!Menu.IsValid())
		{
			return Lines;
		}
		MenuWindows.Add(Driver->OpenWindow(Menu.ToSharedRef(), FVector2D(480.0, 520.0), FText::FromString(TEXT("Menu"))));
		Driver->Frame();
		ReadMenu(Menu.ToSharedRef(), Lines, Rows);
		return Lines;
	}

	TSharedPtr<SWidget> Row(const FString& Label) const
	{
		for (const TSharedRef<SWidget>& Each : Rows)
		{
			if (TextBelow(Each) == Label)
			{
				return Each;
			}
		}
		return nullptr;
	}

	// A category picker built from the items, as the sub-menu shows it.
	TArray<FString> Picker(const TArray<FZellvaneCategoryItemPtr>& Items, const FString& Current)
	{
		FMenuBuilder Builder(true, nullptr);
		SZellvaneBrowser::BuildCategorySubmenu(Builder, Items, Current, [this](const FString& Path) { Picked.Add(Path); });
		return Show(Builder.MakeWidget());
	}

	TArray<FString> Lines;
	TArray<TSharedRef<SWidget>> Rows;
	TArray<TSharedRef<SWindow>> MenuWindows;
	TArray<FString> Picked;
};

TEST_F(FTileMenuTest, NoFocusedEntryOpensNoMenu)
{
	OpenPanel(true);
	Panel->FocusedEntry.Reset();
	EXPECT_FALSE(Panel->OnTileContextMenuOpening().IsValid());
}

// One tile: the entry's own section and the danger section; with only the all root there is no move line.
TEST_F(FTileMenuTest, OneTileShowsTheEntrySectionAndTheDangerSection)
{
	OpenPanel(true);
	const FZellvaneEntryPtr Entry = AddEntry(TEXT("Chair"), TEXT("chair001"));
	SelectEntries({Entry});
	Panel->CategoryRootItems = {Item(TEXT("全部"), TEXT("全部"), true)};
	Panel->FocusedEntry = Listed(Entry);
	const TArray<FString> Expected = {TEXT("# 素材"), TEXT("导入到内容浏览器"), SelfContainedLabel, TEXT("收藏 / 取消收藏"), TEXT("刷新缩略图"),
		TEXT("在资源管理器中显示"), TEXT("打包.zip"), TEXT("复制资产路径"), TEXT("---"), TEXT("# 危险操作"), TEXT("从Oxtarra删除")};
	EXPECT_EQ(Show(Panel->OnTileContextMenuOpening()), Expected) << Joined(Lines);

	struct FIcon
	{
		const TCHAR* Label;
		const FSlateBrush* Brush;
	};
	const FIcon Icons[] = {{TEXT("导入到内容浏览器"), FZellvaneStyle::GetBrush("Oxtarra.Import")}, {SelfContainedLabel, FZellvaneStyle::GetBrush("Oxtarra.Save")},
		{TEXT("收藏 / 取消收藏"), FZellvaneStyle::GetBrush("Oxtarra.Folder")}, {TEXT("刷新缩略图"), FZellvaneStyle::GetBrush("Oxtarra.Save")},
		{TEXT("在资源管理器中显示"), FZellvaneStyle::GetBrush("Oxtarra.Folder")}, {TEXT("打包.zip"), FZellvaneStyle::GetBrush("Oxtarra.Folder")},
		{TEXT("复制资产路径"), FAppStyle::GetBrush("Icons.Clipboard")}, {TEXT("从Oxtarra删除"), FZellvaneStyle::GetBrush("Oxtarra.Delete")}};
	for (const FIcon& Icon : Icons)
	{
		const TSharedPtr<SWidget> Line = Row(Icon.Label);
		ASSERT_TRUE(Line.IsValid()) << TCHAR_TO_UTF8(Icon.Label);
		EXPECT_TRUE(ShowsBrush(Line.ToSharedRef(), Icon.Brush)) << TCHAR_TO_UTF8(Icon.Label);
	}
	EXPECT_EQ(ToolTipOf(Row(TEXT("导入到内容浏览器")).ToSharedRef()), TEXT("把该素材(含全部依赖)复制进当前工程, 并在内容浏览器里选中"));
	EXPECT_EQ(ToolTipOf(Row(TEXT("从Oxtarra删除")).ToSharedRef()), TEXT("只删除库里的副本, 不会影响当前工程里已有的资产"));
	EXPECT_EQ(ToolTipOf(Row(TEXT("打包.zip")).ToSharedRef()), TEXT("把这个条目打包成 .zip。收到的人只要解压进他的Oxtarra目录即可 —— 不需要懂插件。"));
}

// Three selected: the batch section between the two, headed with the count, its move sub-menu always there.
TEST_F(FTileMenuTest, ThreeSelectedTilesAddTheBatchSectionWithTheCount)
{
	OpenPanel(true);
	const FZellvaneEntryPtr A = AddEntry(TEXT("A"), TEXT("aaaa0001"));
	const FZellvaneEntryPtr B = AddEntry(TEXT("B"), TEXT("bbbb0001"));
	const FZellvaneEntryPtr C = AddEntry(TEXT("C"), TEXT("cccc0001"));
	SelectEntries({A, B, C});
	Panel->FocusedEntry = Listed(B);
	ASSERT_GT(Panel->CategoryRootItems.Num(), 1) << "the entries' category is in the tree";
	const TArray<FString> Menu = Show(Panel->OnTileContextMenuOpening());
	const TArray<FString> Expected = {TEXT("# 素材"), TEXT("导入到内容浏览器"), SelfContainedLabel, TEXT("收藏 / 取消收藏"), TEXT("刷新缩略图"),
		TEXT("在资源管理器中显示"), TEXT("打包.zip"), TEXT("复制资产路径"), TEXT("移动到分类"), TEXT("---"), TEXT("# 批量操作（已选 3 个）"),
		TEXT("给选中的素材加标签…"), TEXT("移动选中的到分类"), TEXT("导入选中项到当前工程"), TEXT("从Oxtarra删除选中项"), TEXT("---"), TEXT("# 危险操作"),
		TEXT("从Oxtarra删除")};
	EXPECT_EQ(Menu, Expected) << Joined(Menu);
	EXPECT_TRUE(ShowsBrush(Row(TEXT("给选中的素材加标签…")).ToSharedRef(), FAppStyle::GetBrush("Icons.Plus")));
	EXPECT_TRUE(ShowsBrush(Row(TEXT("导入选中项到当前工程")).ToSharedRef(), FZellvaneStyle::GetBrush("Oxtarra.Import")));
	EXPECT_TRUE(ShowsBrush(Row(TEXT("从Oxtarra删除选中项")).ToSharedRef(), FZellvaneStyle::GetBrush("Oxtarra.Delete")));
	EXPECT_EQ(ToolTipOf(Row(TEXT("移动选中的到分类")).ToSharedRef()), TEXT("把选中的每个条目移动到另一个分类"));
	EXPECT_EQ(ToolTipOf(Row(TEXT("导入选中项到当前工程")).ToSharedRef()), TEXT("把每个选中条目（含其全部依赖）复制进当前工程"));
}

TEST_F(FTileMenuTest, ASelfContainedEntryGreysOutItsLine)
{
	OpenPanel(true);
	const FZellvaneEntryPtr Entry = SaveMaterialEntry(TEXT("M_Self"));
	ASSERT_TRUE(Entry.IsValid());
	FString Error;
	const bool bMade = FZellvaneManager::Get().MakeEntrySelfContained(*Listed(Entry), Error, true);
	ASSERT_TRUE(bMade) << TCHAR_TO_UTF8(*Error);
	ASSERT_TRUE(FZellvaneManager::Get().IsEntrySelfContained(*Listed(Entry)));
	Panel->FocusedEntry = Listed(Entry);
	Show(Panel->OnTileContextMenuOpening());
	EXPECT_TRUE(Lines.Contains(FString(SelfContainedLabel) + TEXT(" (off)"))) << Joined(Lines);
}

// A parent is a sub-menu: itself, a separator, its children. Only the entry's own category is greyed out, with
// the reason as its tool tip; a category of the same last name elsewhere stays selectable.
TEST_F(FTileMenuTest, TheSingleEntryPickerGreysOutOnlyTheEntrysOwnCategory)
{
	OpenPanel(true);
	const TArray<FZellvaneCategoryItemPtr> Roots = {Item(TEXT("全部"), TEXT("全部"), true),
		Item(TEXT("Nature"), TEXT("Nature"), false, {Item(TEXT("Nature/Rocks"), TEXT("Rocks"))}),
		Item(TEXT("Props"), TEXT("Props"), false, {Item(TEXT("Props/Rocks"), TEXT("Rocks"))}), Item(TEXT("未分类"), TEXT("未分类"))};
	EXPECT_EQ(Picker(Roots, TEXT("nature/rocks")), (TArray<FString>{TEXT("Nature"), TEXT("Props"), TEXT("未分类")})) << Joined(Lines);

	// The sub-menu of a parent, built as it opens.
	FMenuBuilder Builder(true, nullptr);
	SZellvaneBrowser::BuildCategorySubmenu(Builder, Roots[2]->Children, TEXT("Nature/Rocks"), [this](const FString& Path) { Picked.Add(Path); });
	EXPECT_EQ(Show(Builder.MakeWidget()), TArray<FString>{TEXT("Rocks")}) << "Props/Rocks stays selectable for an entry in Nature/Rocks";

	FMenuBuilder Own(true, nullptr);
	SZellvaneBrowser::BuildCategorySubmenu(Own, Roots[1]->Children, TEXT("Nature/Rocks"), [this](const FString& Path) { Picked.Add(Path); });
	EXPECT_EQ(Show(Own.MakeWidget()), TArray<FString>{TEXT("Rocks (off)")});
	EXPECT_EQ(ToolTipOf(Rows[0]), TEXT("这个素材已经在这个分类里"));

	Picker({Item(TEXT("未分类"), TEXT("未分类")), Item(TEXT("Lights"), TEXT("Lights"))}, TEXT("Uncategorized"));
	EXPECT_EQ(Lines, (TArray<FString>{TEXT("未分类 (off)"), TEXT("Lights")})) << "two spellings of the default category are one";
	ASSERT_TRUE(Driver->Click(Row(TEXT("Lights"))));
	EXPECT_EQ(Picked, TArray<FString>{TEXT("Lights")});
}

TEST_F(FTileMenuTest, AParentOpensOnItselfASeparatorAndItsChildren)
{
	OpenPanel(true);
	const TArray<FZellvaneCategoryItemPtr> Roots = {Item(TEXT("Props"), TEXT("Props"), false, {Item(TEXT("Props/Rocks"), TEXT("Rocks")), Item(TEXT("Props/Trees"), TEXT("Trees"))})};
	Picker(Roots, FString());
	ASSERT_TRUE(Driver->Click(Row(TEXT("Props"))));
	Driver->Frame();
	TArray<FString> SubLines;
	TArray<TSharedRef<SWidget>> SubRows;
	for (const TSharedRef<SWindow>& Window : Driver->GetWindows())
	{
		if (!MenuWindows.Contains(Window) && TextBelow(Window).Contains(TEXT("Trees")))
		{
			ReadMenu(Window, SubLines, SubRows);
		}
	}
	EXPECT_EQ(SubLines, (TArray<FString>{TEXT("Props"), TEXT("---"), TEXT("Rocks"), TEXT("Trees")})) << Joined(SubLines);
}

// The batch picker has no current category: the lines of the default category are greyed out there.
TEST_F(FTileMenuTest, TheBatchPickerGreysOutTheDefaultCategory)
{
	OpenPanel(true);
	Picker({Item(TEXT("未分类"), TEXT("未分类")), Item(TEXT("Uncategorized"), TEXT("Uncategorized")), Item(TEXT("Props"), TEXT("Props"))}, FString());
	EXPECT_EQ(Lines, (TArray<FString>{TEXT("未分类 (off)"), TEXT("Uncategorized (off)"), TEXT("Props")}));
}

// The single move changes the details only when the manager moved the entry the details show.
TEST_F(FTileMenuTest, APickedCategoryMovesTheEntryAndTheDetailsFollowOnlyAMadeMove)
{
	OpenPanel(true);
	const FZellvaneEntryPtr Entry = AddEntry(TEXT("Chair"), TEXT("chair001"));
	Panel->FocusedEntry = Listed(Entry);
	Panel->MoveEntryToPickedCategory(Listed(Entry), TEXT("Furniture"));
	EXPECT_EQ(Listed(Entry)->Category, TEXT("Furniture"));
	EXPECT_EQ(Panel->PendingCategory, TEXT("Furniture"));

	// A folder that cannot move: the manager refuses and the details keep their category.
	const FString Folder = FZellvaneManager::Get().GetEntryFolder(*Listed(Entry));
	const FString Blocker = FZellvaneManager::Get().MakeEntryFolderPath(TEXT("Blocked"), Listed(Entry)->DisplayName, Listed(Entry)->Id);
	WriteText(Blocker + TEXT("/occupied.txt"), TEXT("x"));
	Panel->FocusedEntry = Listed(Entry);
	Panel->MoveEntryToPickedCategory(Listed(Entry), TEXT("Blocked"));
	EXPECT_TRUE(FPaths::DirectoryExists(Folder));
	EXPECT_NE(Panel->PendingCategory, TEXT("Blocked"));
}

TEST_F(FTileMenuTest, ARightClickOnATagRowOpensTheTagMenuOtherButtonsPassThrough)
{
	OpenPanel(true);
	const FPointerEvent Right(FVector2D::ZeroVector, FVector2D::ZeroVector, TSet<FKey>(), EKeys::RightMouseButton, 0.0f, FModifierKeysState());
	const FPointerEvent Left(FVector2D::ZeroVector, FVector2D::ZeroVector, TSet<FKey>(), EKeys::LeftMouseButton, 0.0f, FModifierKeysState());
	EXPECT_TRUE(Panel->OnTagRowMouseButtonDown(FGeometry(), Right, TEXT("rock")).IsEventHandled());
	EXPECT_FALSE(Panel->OnTagRowMouseButtonDown(FGeometry(), Left, TEXT("rock")).IsEventHandled());
}

// One thing the user does, one notification, in the panel's language.
namespace
{
	class FZellvanePanelNoticeTest : public FZellvanePanelActionTest
	{
	protected:
		// Another running editor (of another machine) whose mark in the library says it saves the entry now.
		FString MarkTheEntrySavedByAnother(const FZellvaneEntryPtr& Entry)
		{
			const FString Mark = FPaths::Combine(LibraryDir, TEXT("_library.busy"), TEXT("otherbox-4242"));
			WriteText(Mark, FString::Printf(TEXT("host=otherbox\npid=4242\nstarted=1\nsince=2026-01-02T03:04:05Z\nsaving=%s %s\nitems=1\n"), *Entry->Id,
								*Entry->EntryFolder.RightChop(LibraryDir.Len() + 1)));
			return Mark;
		}

		// The notifications shown since the last call.
		TArray<FString> TakeNew()
		{
			CollectNotifications();
			TArray<FString> Texts;
			for (; Taken < Seen.Num(); ++Taken)
			{
				Texts.Add(Seen[Taken].Text);
			}
			return Texts;
		}

		int32 Taken = 0;
	};
}

// A save of an entry another editor is saving right now is refused with one notification in the panel's words: who
// saves it and to try again in a moment. The mark's file (to delete only when that editor is gone) stays in the log.
TEST_F(FZellvanePanelNoticeTest, ASaveOfAnEntryAnotherEditorSavesIsToldOnceNamingThatEditor)
{
	const FZellvaneEntryPtr Wood = SaveMaterialEntry(TEXT("MI_Wood"));
	ASSERT_TRUE(Wood.IsValid());
	const FString Mark = MarkTheEntrySavedByAnother(Wood);
	OpenPanel(true);
	TakeNew();
	FLogCapture Log;
	FZellvaneManager::Get().SaveAssetsAndNotify({ProjectAsset(TEXT("/Game/Props/MI_Wood"))});
	Pump(4);
	const TArray<FString> Told = TakeNew();
	ASSERT_EQ(Told.Num(), 1) << Joined(Told);
	EXPECT_EQ(Told[0], TEXT("这次保存没有开始：另一个编辑器（otherbox 上的进程 4242，从 2026-01-02T03:04:05Z 起）正在保存「MI_Wood」。请等它保存完，稍后再试。"));
	EXPECT_FALSE(Told[0].Contains(TEXT("_library.busy")));
	EXPECT_TRUE(Log.Contains(TEXT("delete ") + Mark)) << "how to clear the mark stays in the log";
	IFileManager::Get().Delete(*Mark);
}

// Notes typed over a record another editor saved, then a category picked from the list: opening the list sends the
// notes (their refusal is told), and the pick's apply, refused the same way, is not told a second time. A later pick
// refused again is told again: it is another action.
TEST_F(FZellvanePanelNoticeTest, NotesTypedThenACategoryPickedAreRefusedWithOneNotification)
{
	const FZellvaneEntryPtr Wood = SaveMaterialEntry(TEXT("MI_Wood"));
	ASSERT_TRUE(Wood.IsValid());
	OpenPanel(true);
	Panel->TileView->SetSelection(Listed(Wood), ESelectInfo::OnMouseClick);
	Pump(2);
	FSlateApplication::Get().SetKeyboardFocus(Panel->NotesTextBox);
	Panel->NotesTextBox->SetText(FText::FromString(TEXT("typed here")));
	Panel->OnNotesTextChangedLambda(FText::FromString(TEXT("typed here")));
	FZellvaneEntry Theirs;
	const FString Json = FPaths::Combine(FZellvaneManager::Get().GetEntryFolder(*Listed(Wood)), TEXT("entry.json"));
	ASSERT_TRUE(FZellvaneManager::ReadEntryJson(Json, Theirs));
	Theirs.Description = TEXT("noted elsewhere, longer");
	FString Error;
	FDateTime Time;
	int64 Size = 0;
	ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Theirs, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
	TakeNew();

	ASSERT_TRUE(Driver->Click(Driver->FindByTag(TEXT("Zellvane.DetailsCategoryCombo"))));
	FTestFrames::Pump(60);
	Panel->OnDetailsCategoryPicked(MakeShared<FString>(TEXT("Furniture")), ESelectInfo::OnMouseClick);
	FSlateApplication::Get().DismissAllMenus();
	FTestFrames::Pump(60);
	const TArray<FString> Told = TakeNew();
	ASSERT_EQ(Told.Num(), 1) << Joined(Told);
	EXPECT_TRUE(Told[0].StartsWith(TEXT("修改没有保存成功：MI_Wood 在磁盘上已被改动（"))) << Joined(Told);

	ASSERT_TRUE(Driver->Click(Driver->FindByTag(TEXT("Zellvane.DetailsCategoryCombo"))));
	FTestFrames::Pump(2);
	Panel->OnDetailsCategoryPicked(MakeShared<FString>(TEXT("Furniture")), ESelectInfo::OnMouseClick);
	FSlateApplication::Get().DismissAllMenus();
	FTestFrames::Pump(2);
	EXPECT_EQ(TakeNew().Num(), 1) << "a pick of its own is told";
}

// A read-only library: 保存备注 and a delete (from the panel, of a selection) each say once that
// the library is read-only, in the words a save there uses, and change nothing.
TEST_F(FZellvanePanelNoticeTest, InAReadOnlyLibraryNotesAndDeletesSayItIsReadOnlyOnce)
{
	const FZellvaneEntryPtr Wood = SaveMaterialEntry(TEXT("MI_Wood"));
	ASSERT_TRUE(Wood.IsValid());
	OpenPanel(true);
	Panel->TileView->SetSelection(Listed(Wood), ESelectInfo::OnMouseClick);
	Pump(2);
	FZellvaneManagerTestAccess::SetReadOnly(TEXT("no write access"));
	const FString ReadOnly = TEXT("这个Oxtarra是只读的（no write access）—— 请在面板里切换到别的库，或修复目录权限。");
	struct FAction
	{
		const char* What;
		TFunction<void()> Do;
	};
	const FAction Actions[] = {
		{"保存备注", [this] {
			 Panel->OnNotesTextChangedLambda(FText::FromString(TEXT("typed here")));
			 Panel->OnSaveNotesClicked();
		 }},
		{"delete from the panel", [this] { Panel->OnDeleteFromLibrary(); }},
		{"delete of the selection", [this] { Panel->ConfirmBatchDeleteLambda(); }},
	};
	TakeNew();
	for (const FAction& Action : Actions)
	{
		SCOPED_TRACE(Action.What);
		FMessageDialogTestHooks::Reset();
		FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
		Action.Do();
		FTestFrames::Pump(60);
		EXPECT_EQ(TakeNew(), TArray<FString>({ReadOnly}));
		ASSERT_TRUE(Listed(Wood).IsValid()) << "nothing deleted";
		EXPECT_TRUE(FPaths::DirectoryExists(FZellvaneManager::Get().GetEntryFolder(*Listed(Wood))));
	}
	EXPECT_NE(StoredDescription(Listed(Wood)), TEXT("typed here"));
}
