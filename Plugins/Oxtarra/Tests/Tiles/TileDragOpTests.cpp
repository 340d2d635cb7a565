/*
 * Checks the drag operations for a tile and for an entry, mostly by building an op directly and
 * asking for its type, its decorator widget or its move counters. The helpers search the
 * decorator's widget tree by Slate type name, so the tests can read the picture and text that a
 * user would see. The last two tests need an editor with a level viewport: they check what
 * ZellvaneTileDrag remembers between calls, state that lives outside the op and the tile and must
 * be cleared when a drag ends or its viewport goes.
 */
#include "TileDragTestSupport.h"
#include "ZellvaneEntryDragDropOp.h"

#include "Testing/LevelEditorTestHooks.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Text/STextBlock.h"

namespace
{
	// Every widget of a tree, depth first.
	void CollectWidgets(const TSharedRef<SWidget>& Root, TArray<TSharedRef<SWidget>>& Out)
	{
		// The parent is added before its children, so FindFirst returns the outermost match of a
		// branch.
		Out.Add(Root);
		FChildren* Children = Root->GetChildren();
		for (int32 Index = 0; Children && Index < Children->Num(); ++Index)
		{
			CollectWidgets(Children->GetChildAt(Index), Out);
		}
	}

	// Matches the exact type name, so a widget of a derived class is not found. The cast is
	// unchecked: WidgetType and Type must name the same class, as in FindFirst<SBox>(Decorator,
	// "SBox"). Root must be valid, because ToSharedRef asserts on null; no match gives null.
	template <typename WidgetType>
	TSharedPtr<WidgetType> FindFirst(const TSharedPtr<SWidget>& Root, const FName& Type)
	{
		TArray<TSharedRef<SWidget>> All;
		CollectWidgets(Root.ToSharedRef(), All);
		for (const TSharedRef<SWidget>& Widget : All)
		{
			if (Widget->GetType() == Type)
			{
				return StaticCastSharedRef<WidgetType>(Widget);
			}
		}
		return nullptr;
	}

	// The decorator is released on return, so the returned brush must belong to something that
	// lives longer, such as the op's ThumbnailBrush. Keep the op alive while using the pointer.
	const FSlateBrush* DecoratorPicture(const TSharedRef<FZellvaneTileDragDropOp>& Operation, FVector2D& OutSize)
	{
		const TSharedPtr<SWidget> Decorator = Operation->GetDefaultDecorator();
		const TSharedPtr<SBox> Box = FindFirst<SBox>(Decorator, "SBox");
		// The decorator is in no window, so nothing has laid it out yet; without this prepass
		// GetDesiredSize would not hold its computed size.
		Box->SlatePrepass(1.0f);
		OutSize = Box->GetDesiredSize();
		return FindFirst<SImage>(Decorator, "SImage")->GetImage();
	}
}

TEST_F(FTileTest, TheTileOpAnswersItsOwnTypeInAnyCaseAndTheAssetDragTypesButNotTheEntryOp)
{
	const TSharedRef<FZellvaneTileDragDropOp> Operation = FZellvaneTileDragDropOp::New({});
	const struct
	{
		const TCHAR* Type;
		bool bMatches;
	} Cases[] = {
		{TEXT("FZellvaneTileDragDropOp"), true},
		{TEXT("fzellvanetiledragdropop"), true},
		{TEXT("FZELLVANETILEDRAGDROPOP"), true},
		{TEXT("FAssetDragDropOp"), true},
		{TEXT("FDecoratedDragDropOp"), true},
		{TEXT("FZellvaneEntryDragDropOp"), false},
		{TEXT("FDragDropOperation"), false},
	};
	for (const auto& Case : Cases)
	{
		// Streaming the type name tells which row failed, since the rows share this one line.
		EXPECT_EQ(Operation->IsOfTypeImpl(Case.Type), Case.bMatches) << TCHAR_TO_UTF8(Case.Type);
	}
	const TSharedRef<FZellvaneEntryDragDropOp> EntryOp = MakeShared<FZellvaneEntryDragDropOp>();
	EXPECT_TRUE(EntryOp->IsOfType<FZellvaneEntryDragDropOp>());
	EXPECT_FALSE(EntryOp->IsOfType<FZellvaneTileDragDropOp>());
}

TEST_F(FTileTest, TheDecoratorShowsTheTypeIconOrItsOwnCopyOfTheBrushAt64)
{
	FSlateBrush Brush;
	// Neither square nor 64 wide, so a decorator of 64 by 64 cannot have taken its size from the
	// brush.
	Brush.ImageSize = FVector2D(12.0, 34.0);
	const FZellvaneEntryPtr Entry = MakeEntry(TEXT("SM_Rock"), TEXT("rock-1"));
	const TSharedRef<FZellvaneTileDragDropOp> WithIcon = FZellvaneTileDragDropOp::New({}, Brush, true, TEXT("StaticMesh"), FText::FromString(TEXT("SM_Rock")), Entry);
	FVector2D Size;
	// The third argument of New is true here, which selects the type icon even though a brush is
	// passed as well.
	EXPECT_EQ(DecoratorPicture(WithIcon, Size), ZellvaneThumbnails::GetTypeIconBrush(TEXT("StaticMesh")));
	EXPECT_EQ(Size, FVector2D(64.0, 64.0));

	const TSharedRef<FZellvaneTileDragDropOp> WithBrush = FZellvaneTileDragDropOp::New({}, Brush, false, TEXT("StaticMesh"), FText::FromString(TEXT("SM_Rock")), Entry);
	// Changed after New on purpose: the shown brush must still read 12 by 34, not 1 by 1, which
	// proves that the op copied it.
	Brush.ImageSize = FVector2D(1.0, 1.0);
	const FSlateBrush* Shown = DecoratorPicture(WithBrush, Size);
	EXPECT_EQ(Shown, &WithBrush->ThumbnailBrush) << "the op's own copy, not the caller's brush";
	EXPECT_EQ(Shown->ImageSize, FVector2D(12.0, 34.0));
	EXPECT_EQ(Size, FVector2D(64.0, 64.0));
	const TSharedPtr<STextBlock> Name = FindFirst<STextBlock>(WithBrush->GetDefaultDecorator(), "STextBlock");
	EXPECT_EQ(Name->GetText().ToString(), TEXT("SM_Rock"));
}

TEST_F(FTileTest, ANewTileOpHasNoMovesYetAndCountsEachMove)
{
	const TSharedRef<FZellvaneTileDragDropOp> Operation = FZellvaneTileDragDropOp::New({});
	EXPECT_EQ(Operation->LastScreenPosition, FVector2D(-1.0, -1.0));
	EXPECT_EQ(Operation->DragMoveCount, 0);
	// The current position (30, 40) differs from the previous one (29, 40), so the check below can
	// tell which of them the op stores.
	const FPointerEvent Move(FVector2D(30.0, 40.0), FVector2D(29.0, 40.0), TSet<FKey>(), FKey(), 0.0f, FModifierKeysState());
	Operation->OnDragged(FDragDropEvent(Move, Operation));
	// The same event again: the counter goes from 1 to 2 although the position has not changed, so
	// it counts calls and not distance.
	Operation->OnDragged(FDragDropEvent(Move, Operation));
	EXPECT_EQ(Operation->LastScreenPosition, FVector2D(30.0, 40.0));
	EXPECT_EQ(Operation->DragMoveCount, 2);
}

TEST_F(FTileTest, AnEntryOpWithoutEntryReadsTheGenericName)
{
	const TSharedRef<FZellvaneEntryDragDropOp> Operation = MakeShared<FZellvaneEntryDragDropOp>();
	EXPECT_EQ(FindFirst<STextBlock>(Operation->GetDefaultDecorator(), "STextBlock")->GetText().ToString(), TEXT("素材"));
	// The entry is set after a decorator was already made; the next GetDefaultDecorator call must
	// build its text from the entry as it is now.
	Operation->Entry = MakeEntry(TEXT("SM_Rock"), TEXT("rock-1"));
	EXPECT_EQ(FindFirst<STextBlock>(Operation->GetDefaultDecorator(), "STextBlock")->GetText().ToString(), TEXT("SM_Rock"));
}

TEST_F(FTileDragTest, TheDropOfAnOpWhoseTileIsGoneStillRemovesTheViewportsPreviewsAndForgetsTheDrag)
{
	const FZellvaneEntryPtr Entry = MakeEntry(TEXT("SM_Box"), TEXT("box-1"));
	const FAssetData Mesh = AddProjectMesh(Entry, TEXT("/Game/Props/SM_Box"));
	const TSharedRef<UE::StandIn::Testing::FTestLevelViewport> Test =
		UE::StandIn::Testing::MakeTestLevelViewport(FIntPoint(320, 240), FVector(-600, 0, 400), FRotator(-35, 0, 0));
	bool bVisible = false;
	ASSERT_TRUE(Test->Client->UpdateDropPreviewActors(160, 150, {Mesh.GetAsset()}, bVisible));
	// Makes sure that there are previews to remove, or the check after the drop would prove
	// nothing.
	ASSERT_TRUE(Test->Client->HasDropPreviewActors());
	ZellvaneTileDrag::SetLastDragViewportClient(Test->Client.Get());
	ZellvaneTileDrag::SetLastDragScreenPosition(FVector2D(160.0, 150.0));

	TSharedPtr<SZellvaneTile> Tile = MakeTile(Entry);
	const TSharedRef<FZellvaneTileDragDropOp> Operation = FZellvaneTileDragDropOp::New({Mesh}, FSlateBrush(), false, TEXT("StaticMesh"),
		FText::FromString(TEXT("SM_Box")), Entry, Tile);
	// Gives up the test's own reference before the drop, so OnDrop has to clean up the viewport
	// without help from the tile.
	Tile.Reset();
	Operation->OnDrop(false, FPointerEvent());
	EXPECT_FALSE(Test->Client->HasDropPreviewActors());
	EXPECT_FALSE(Log.Contains(TEXT("drop point")));
	EXPECT_EQ(ZellvaneTileDrag::GetLastDragViewportClient(), nullptr);
	// (-1, -1) is the value for no position, the same that a new op starts with.
	EXPECT_EQ(ZellvaneTileDrag::GetLastDragScreenPosition(), FVector2D(-1.0, -1.0));
}

TEST_F(FTileDragTest, ARememberedViewportIsForgottenOnceTheEditorNoLongerListsIt)
{
	TSharedPtr<UE::StandIn::Testing::FTestLevelViewport> Test =
		UE::StandIn::Testing::MakeTestLevelViewport(FIntPoint(320, 240), FVector(-600, 0, 400), FRotator(-35, 0, 0));
	ZellvaneTileDrag::SetLastDragViewportClient(Test->Client.Get());
	EXPECT_EQ(ZellvaneTileDrag::GetLastDragViewportClient(), Test->Client.Get());
	// Checked as remembered just above, then released: the getter must answer null instead of
	// handing out a pointer to a client that the editor no longer lists.
	Test.Reset();
	EXPECT_EQ(ZellvaneTileDrag::GetLastDragViewportClient(), nullptr) << "a closed viewport is never reached through the drag's memory";
	// The op's drop then falls back to the current viewport, or does nothing.
	FZellvaneTileDragDropOp::New({})->OnDrop(false, FPointerEvent());
}
