/*
 * Feeds hand-built drags to the panel and checks which entries are saved, moved or left alone, and
 * what the user is told. A drop on the panel goes through OnDrop, which starts a save that
 * finishes over later frames, so those tests pump until the outcome's notification appears. A drop
 * on a category row calls OnAssetsDroppedOnCategory or OnTilesDroppedOnCategory directly; the
 * category has changed when the call returns, and the message is collected afterwards. Entries
 * live in the process-wide manager and are looked up again by id after a change.
 */
#include "PanelActionTestSupport.h"

#include "HeldFileCopies.h"
#include "ZellvaneSettings.h"
#include "ZellvaneTileDragDropOp.h"

#include "DragAndDrop/AssetDragDropOp.h"
#include "Testing/MessageDialogHooks.h"
#include "Widgets/Input/SEditableTextBox.h"

namespace
{
	// The pointer event is default-built, so the handlers get no real cursor position, button or
	// modifier from these tests.
	FDragDropEvent DragEvent(const TSharedRef<FDragDropOperation>& Operation) { return FDragDropEvent(FPointerEvent(), Operation); }

	// Init fills in the dragged assets only. Construct, which makes the cursor decorator in
	// Unreal, is not called, so no window is needed.
	TSharedRef<FAssetDragDropOp> AssetDrag(const TArray<FAssetData>& Assets)
	{
		TSharedRef<FAssetDragDropOp> Operation = MakeShared<FAssetDragDropOp>();
		Operation->Init(Assets, TArray<FString>(), nullptr);
		return Operation;
	}

	// Filled with the same arguments as AssetDrag, so for the same assets the operation's type is
	// what sets the two drags apart.
	TSharedRef<FZellvaneTileDragDropOp> TileDrag(const TArray<FAssetData>& Assets)
	{
		TSharedRef<FZellvaneTileDragDropOp> Operation = MakeShared<FZellvaneTileDragDropOp>();
		Operation->Init(Assets, TArray<FString>(), nullptr);
		return Operation;
	}

	// Derives straight from FDragDropOperation, so a type check for an asset drag fails on it. The
	// macro supplies the type id which that check compares.
	class FOtherDrag : public FDragDropOperation
	{
	public:
		DRAG_DROP_OPERATOR_TYPE(FOtherDrag, FDragDropOperation)
	};

	// Path and shown name hold the same string, so the expected messages below do not tell which
	// of the two they quote.
	FZellvaneCategoryItemPtr Row(const FString& Path, bool bIsAll = false)
	{
		FZellvaneCategoryItemPtr Item = MakeShared<FZellvaneCategoryItem>();
		Item->FullPath = Path;
		Item->DisplayName = Path;
		Item->bIsAll = bIsAll;
		return Item;
	}

	// Only the start of the message; the test appends the hint and the row's path.
	const TCHAR* const NoMatchPrefix = TEXT("没有匹配到被拖入资产的库条目");
}

class FPanelDropTest : public FZellvanePanelActionTest
{
protected:
	// An entry on disk with a category and a primary package, without files: moves touch only its folder.
	FZellvaneEntryPtr AddCategorised(const FString& Name, const FString& Id, const FString& Category, const FString& Package)
	{
		FZellvaneEntry Entry;
		Entry.Id = Id;
		Entry.DisplayName = Name;
		Entry.Category = Category;
		Entry.PrimaryPackage = Package;
		// The folder path is built from the category, name and id, and the write below needs it to
		// be set.
		Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Category, Name, Id);
		FString Error;
		FDateTime Time;
		int64 Size = 0;
		// EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns
		// void.
		EXPECT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
		// The manager has to rescan the disk first; the panel then re-reads the manager's entries.
		// The other way round the panel would not see the new entry.
		FZellvaneManager::Get().RefreshLibrary();
		Panel->RefreshFromLibrary();
		// Hands out the manager's own object; the local Entry was only the source for the JSON.
		return FZellvaneManager::Get().FindEntryById(Id);
	}

	// A missing entry yields a text that equals no category used here, so a comparison fails
	// readably instead of dereferencing null.
	static FString CategoryOf(const FString& Id)
	{
		const FZellvaneEntryPtr Entry = FZellvaneManager::Get().FindEntryById(Id);
		return Entry.IsValid() ? Entry->Category : FString(TEXT("<gone>"));
	}

	// Drops the asset on the panel and waits for the save's outcome.
	void DropOnPanel(const FAssetData& Asset)
	{
		// Handled means only that the panel took the drag. A failed ASSERT in here ends this
		// helper, not the test that called it.
		ASSERT_TRUE(Panel->OnDrop(FGeometry(), DragEvent(AssetDrag({Asset}))).IsEventHandled());
		ASSERT_TRUE(PumpUntil([this]() { return FindSeen(TEXT("已把 1 个素材加进Oxtarra")) != nullptr; })) << Joined(SeenTexts());
	}
};

// A tile is an asset drag too; only a Content Browser drag may drop on the panel.
TEST_F(FPanelDropTest, OnlyContentBrowserAssetsAreAcceptedOverThePanel)
{
	OpenPanel(true);
	const FAssetData Record = MakeProjectMaterial(TEXT("M_Drag"));
	struct FCase
	{
		const char* What;
		TSharedRef<FDragDropOperation> Operation;
		bool bAccepted;
	};
	// The first two cases carry the same asset, so only the type of the operation can make their
	// results differ.
	const FCase Cases[] = {
		{"a library tile", TileDrag({Record}), false},
		{"Content Browser assets", AssetDrag({Record}), true},
		{"another drag", MakeShared<FOtherDrag>(), false},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Panel->OnDragOver(FGeometry(), DragEvent(Case.Operation)).IsEventHandled(), Case.bAccepted) << Case.What;
	}
	// Capturing starts before both drops, so the zero count below covers the refused tile and the
	// nameless asset alike.
	FLogCapture Log;
	EXPECT_FALSE(Panel->OnDrop(FGeometry(), DragEvent(TileDrag({Record}))).IsEventHandled());
	FAssetData Nameless = Record;
	// An asset record without a name is not valid, which leaves this drag with nothing to save.
	Nameless.AssetName = FName();
	EXPECT_TRUE(Panel->OnDrop(FGeometry(), DragEvent(AssetDrag({Nameless}))).IsEventHandled()) << "an asset drag is taken even with nothing valid";
	// A save would show up on later frames, so a few must pass before its absence means anything.
	Pump(3);
	EXPECT_EQ(Log.Count(TEXT("Zellvane panel: dropped")), 0) << "neither drop saved anything";
	EXPECT_TRUE(FZellvaneManager::Get().GetEntries().IsEmpty());
}

// With all categories shown the drop names no category: a new entry gets the default one.
TEST_F(FPanelDropTest, AssetsDroppedWhileAllIsShownSaveWithoutACategory)
{
	OpenPanel(true);
	// A new panel starts with "__ALL__"; the lower-case spelling has to be taken for the same
	// choice.
	Panel->FilterState.SelectedCategory = TEXT("__all__");
	FLogCapture Log;
	DropOnPanel(MakeProjectMaterial(TEXT("M_Fresh")));
	EXPECT_EQ(Log.Count(TEXT("Zellvane panel: dropped 1 asset(s) - copying them (with all dependencies) into the library, category \"\"")), 1);
	ASSERT_EQ(FZellvaneManager::Get().GetEntries().Num(), 1);
	// Normalizing maps an empty category and the default name to the same text, so either stored
	// form passes.
	EXPECT_EQ(SZellvaneBrowser::NormalizeCategoryPath(FZellvaneManager::Get().GetEntries()[0]->Category), TEXT("未分类"));
	EXPECT_EQ(FindSeen(TEXT("已把 1 个素材加进Oxtarra"))->State, SNotificationItem::CS_Success);
}

// The shown category is the user's choice: an entry that the drop only updates moves there too.
TEST_F(FPanelDropTest, AssetsDroppedOnAShownCategoryLandThereAndAnExistingEntryMoves)
{
	OpenPanel(true);
	const FZellvaneEntryPtr Existing = SaveMaterialEntry(TEXT("M_Rock"));
	ASSERT_TRUE(Existing.IsValid());
	// Copied so that the lookup after the save does not rest on the old entry pointer.
	const FString Id = Existing->Id;
	// The save keeps a category's last segment; a top-level one is kept as it is.
	Panel->FilterState.SelectedCategory = TEXT("Rocks");
	FLogCapture Log;
	// This is the package the entry was saved from, which is how the save comes to update that
	// entry instead of adding a second one.
	DropOnPanel(ProjectAsset(TEXT("/Game/Props/M_Rock")));
	EXPECT_EQ(Log.Count(TEXT("category \"Rocks\"")), 1);
	ASSERT_EQ(FZellvaneManager::Get().GetEntries().Num(), 1) << "the entry was updated, not saved again";
	EXPECT_EQ(CategoryOf(Id), TEXT("Rocks"));
}

// A nested category shown in the tree is where the dropped assets land, not a top-level category of its leaf's name.
TEST_F(FPanelDropTest, AssetsDroppedOnANestedShownCategoryLandInThatCategory)
{
	OpenPanel(true);
	const FZellvaneEntryPtr Existing = SaveMaterialEntry(TEXT("M_Boulder"));
	ASSERT_TRUE(Existing.IsValid());
	const FString Id = Existing->Id;
	Panel->FilterState.SelectedCategory = TEXT("Props/Rocks");
	DropOnPanel(ProjectAsset(TEXT("/Game/Props/M_Boulder")));
	EXPECT_EQ(CategoryOf(Id), TEXT("Props/Rocks")) << "an updated entry moves into the shown category";
	// DropOnPanel would not do here: the first drop already left the same success text, so its
	// wait would end at once. Waiting for a count of 2 proves the second save.
	ASSERT_TRUE(Panel->OnDrop(FGeometry(), DragEvent(AssetDrag({MakeProjectMaterial(TEXT("M_Pebble"))}))).IsEventHandled());
	ASSERT_TRUE(PumpUntil([this]() { return CountSeen(TEXT("已把 1 个素材加进Oxtarra")) == 2; })) << Joined(SeenTexts());
	// The result points into the manager's array, so it is used before anything can change that
	// array.
	const FZellvaneEntryPtr* Pebble = FZellvaneManager::Get().GetEntries().FindByPredicate([](const FZellvaneEntryPtr& Entry) {
		return Entry->DisplayName == TEXT("M_Pebble");
	});
	ASSERT_NE(Pebble, nullptr);
	EXPECT_EQ((*Pebble)->Category, TEXT("Props/Rocks"));
	EXPECT_TRUE(FPaths::IsUnderDirectory((*Pebble)->EntryFolder, FPaths::Combine(LibraryDir, TEXT("Assets/Props/Rocks")))) << TCHAR_TO_UTF8(*(*Pebble)->EntryFolder);
	// A save that kept only the leaf of "Props/Rocks" would have made this top-level folder.
	EXPECT_FALSE(FPaths::DirectoryExists(FPaths::Combine(LibraryDir, TEXT("Assets/Rocks"))));
}

// Cancels in the middle of a copy: the copy is held, the notification's button is clicked, and
// only then does the copy go on.
TEST_F(FPanelDropTest, ADropWhoseSaveIsCancelledSaysSo)
{
	OpenPanel(true);
	const FAssetData Asset = MakeProjectMaterial(TEXT("M_Held"));
	// Set up before the drop, so the copy cannot run through before there is a chance to cancel
	// it.
	FHeldCopies Held;
	ASSERT_TRUE(Panel->OnDrop(FGeometry(), DragEvent(AssetDrag({Asset}))).IsEventHandled());
	ASSERT_TRUE(FTestFrames::PumpUntil([&Held]() { return Held.bWaiting.load(); }, FTestFrames::GenerousWaitSeconds, 0.001));
	// The notification needs frames to be laid out before its button can be found and clicked.
	Driver->Frame(2);
	const bool bClicked = Driver->Click(Driver->FindByText(TEXT("取消")));
	// Released before the click is asserted, because a failed ASSERT leaves the test at once and
	// would skip this line.
	Held.bRelease = true;
	ASSERT_TRUE(bClicked);
	ASSERT_TRUE(PumpUntil([this]() { return FindSeen(TEXT("已取消：没有加进Oxtarra")) != nullptr; })) << Joined(SeenTexts());
	// A cancel is shown neutrally, neither as success nor as failure.
	EXPECT_EQ(FindSeen(TEXT("已取消：没有加进Oxtarra"))->State, SNotificationItem::CS_None);
	EXPECT_EQ(FindSeen(TEXT("已把 1 个素材加进Oxtarra")), nullptr);
}

// No in the save preview is the user's cancel: the drop says it was cancelled, not that it failed.
TEST_F(FPanelDropTest, NoInTheSavePreviewIsACancelNotAFailure)
{
	OpenPanel(true);
	const FAssetData Asset = MakeProjectMaterial(TEXT("M_Previewed"));
	FZellvaneSettings::Get().ShowSavePreview = true;
	// Queued before the drop, so the answer is waiting when the preview asks.
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::No);
	ASSERT_TRUE(Panel->OnDrop(FGeometry(), DragEvent(AssetDrag({Asset}))).IsEventHandled());
	ASSERT_TRUE(PumpUntil([this]() { return FindSeen(TEXT("已取消：没有加进Oxtarra")) != nullptr; })) << Joined(SeenTexts());
	// Exactly one question shows that the cancel came from the preview's No.
	EXPECT_EQ(FMessageDialogTestHooks::GetQuestions().Num(), 1) << "the preview asked";
	EXPECT_EQ(FindSeen(TEXT("无法把拖入的素材加进Oxtarra")), nullptr) << Joined(SeenTexts());
	EXPECT_TRUE(FZellvaneManager::Get().GetEntries().IsEmpty());
}

// Content Browser assets on a row move their entries there; entries already there do not count as moved, and an
// "Uncategorized" row means the default category.
TEST_F(FPanelDropTest, AssetsOnACategoryRowMoveTheirEntriesToTheRowsCanonicalName)
{
	OpenPanel(true);
	AddCategorised(TEXT("Stone"), TEXT("stone001"), TEXT("Props"), TEXT("/Game/Props/Stone"));
	// The path equals the entry's primary package, which is what links a dragged asset to a
	// library entry.
	Panel->OnAssetsDroppedOnCategory({TEXT("/Game/Props/Stone")}, Row(TEXT("Props/Rocks")));
	CollectNotifications();
	EXPECT_EQ(CategoryOf(TEXT("stone001")), TEXT("Props/Rocks"));
	EXPECT_EQ(SeenTexts().Last(), TEXT("已把 1 个条目移到\"Props/Rocks\""));

	// The same drop again moves nothing, so the message is the no-match one with the row's path at
	// its end.
	Panel->OnAssetsDroppedOnCategory({TEXT("/Game/Props/Stone")}, Row(TEXT("Props/Rocks")));
	CollectNotifications();
	EXPECT_EQ(SeenTexts().Last(), FString(NoMatchPrefix) + TEXT(" —— 请先把它们存进Oxtarra（内容浏览器右键 -> 保存到Oxtarra）：Props/Rocks"));

	Panel->OnAssetsDroppedOnCategory({TEXT("/Game/Props/Stone")}, Row(TEXT("uncategorized")));
	EXPECT_EQ(CategoryOf(TEXT("stone001")), TEXT("未分类"));

	CollectNotifications();
	// Taken after collecting, so the message of the move above is already counted and any growth
	// comes from the two calls below.
	const int32 Shown = Seen.Num();
	Panel->OnAssetsDroppedOnCategory({TEXT("/Game/Props/Stone")}, Row(TEXT("全部"), true));
	Panel->OnAssetsDroppedOnCategory({}, Row(TEXT("Props")));
	CollectNotifications();
	EXPECT_EQ(Seen.Num(), Shown) << "the all row and an empty drop are ignored";
	EXPECT_EQ(CategoryOf(TEXT("stone001")), TEXT("未分类"));
}

// Tiles are matched by the ids they carry: another entry saved from the same package stays where it is.
TEST_F(FPanelDropTest, TilesOnACategoryRowMoveOnlyTheDraggedEntries)
{
	OpenPanel(true);
	AddCategorised(TEXT("Crate"), TEXT("crate001"), TEXT("Props"), TEXT("/Game/Props/Crate"));
	// Same package as the first crate, so matching by package would find both entries.
	AddCategorised(TEXT("CrateCopy"), TEXT("crate002"), TEXT("Props"), TEXT("/Game/Props/Crate"));
	FLogCapture Log;
	// Both an id and a package are passed; the id decides, and only crate001 moves.
	Panel->OnTilesDroppedOnCategory({TEXT("crate001")}, {TEXT("/Game/Props/Crate")}, Row(TEXT("Props/Boxes")));
	CollectNotifications();
	EXPECT_EQ(CategoryOf(TEXT("crate001")), TEXT("Props/Boxes"));
	EXPECT_EQ(CategoryOf(TEXT("crate002")), TEXT("Props")) << "shares the package, was not dragged";
	EXPECT_EQ(Log.Count(TEXT("[drag] library tile(s) dropped on category \"Props/Boxes\": ids=1 packages=1 -> moved=1 already=0")), 1);
	EXPECT_EQ(SeenTexts().Last(), TEXT("已把 1 个条目移到\"Props/Boxes\""));
	EXPECT_EQ(Seen.Last().State, SNotificationItem::CS_Success);

	// With no ids the package is the fallback. It matches both crates, but crate001 is already
	// there, so crate002 is the one that changes.
	Panel->OnTilesDroppedOnCategory({}, {TEXT("/Game/Props/Crate")}, Row(TEXT("Props/Boxes")));
	EXPECT_EQ(CategoryOf(TEXT("crate002")), TEXT("Props/Boxes")) << "without ids the packages match";
}

// Goes through the three outcomes of a tile drop: already in place, matched to nothing, and moved.
// Each has its own message, so the user can tell a needless drop from a failed one.
TEST_F(FPanelDropTest, TilesAlreadyThereUnmatchedOrOnTheUncategorizedRowSayWhatHappened)
{
	OpenPanel(true);
	AddCategorised(TEXT("A"), TEXT("aaaa0001"), TEXT("Props/Rocks"), TEXT("/Game/A"));
	AddCategorised(TEXT("B"), TEXT("bbbb0001"), TEXT("Props/Rocks"), TEXT("/Game/B"));
	Panel->OnTilesDroppedOnCategory({TEXT("aaaa0001"), TEXT("bbbb0001")}, {}, Row(TEXT("Props/Rocks")));
	CollectNotifications();
	EXPECT_EQ(SeenTexts().Last(), TEXT("已在“Props/Rocks”中"));

	// The id belongs to no entry and there are no packages to fall back on.
	Panel->OnTilesDroppedOnCategory({TEXT("nobody")}, {}, Row(TEXT("Props/Rocks")));
	CollectNotifications();
	EXPECT_EQ(SeenTexts().Last(), TEXT("无法把拖入的瓦片匹配到库条目 —— 请改用瓦片右键菜单"));

	Panel->OnTilesDroppedOnCategory({TEXT("aaaa0001")}, {}, Row(TEXT("UNCATEGORIZED")));
	CollectNotifications();
	EXPECT_EQ(CategoryOf(TEXT("aaaa0001")), TEXT("未分类"));
	// The entry is stored under the default category's name, while the message quotes the row as
	// it was given.
	EXPECT_EQ(SeenTexts().Last(), TEXT("已把 1 个条目移到\"UNCATEGORIZED\""));
}

// The details pane agrees with the move, so applying its edits later does not move the entry back.
TEST_F(FPanelDropTest, TheFocusedEntrysDetailsFollowATileDrop)
{
	OpenPanel(true);
	const FZellvaneEntryPtr Entry = AddCategorised(TEXT("Lamp"), TEXT("lamp0001"), TEXT("Props"), TEXT("/Game/Props/Lamp"));
	Panel->FocusedEntry = Entry;
	// Set by hand to what the details pane would hold for this entry before the move.
	Panel->PendingCategory = TEXT("Props");
	Panel->OnTilesDroppedOnCategory({TEXT("lamp0001")}, {}, Row(TEXT("Lights")));
	EXPECT_EQ(Panel->PendingCategory, TEXT("Lights"));
	// The text box exists only if the details were built with one, so its text is checked just in
	// that case.
	if (Panel->DetailsCategoryTextBox.IsValid())
	{
		EXPECT_EQ(Panel->DetailsCategoryTextBox->GetText().ToString(), TEXT("Lights"));
	}

	// Lamp stays focused while another entry moves, so the pending category must keep "Lights" and
	// not take "Lights/Desk".
	AddCategorised(TEXT("Other"), TEXT("other001"), TEXT("Props"), TEXT("/Game/Props/Other"));
	Panel->OnTilesDroppedOnCategory({TEXT("other001")}, {}, Row(TEXT("Lights/Desk")));
	EXPECT_EQ(Panel->PendingCategory, TEXT("Lights")) << "another entry's move leaves the details alone";
}
