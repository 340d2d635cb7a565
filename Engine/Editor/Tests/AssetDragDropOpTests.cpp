/*
 * Exercises the asset drag-and-drop operation: the type names it answers to, the contents its New
 * overloads store, and the cursor decorator that follows a running drag. The first two tests use
 * the operation as plain data, while the last creates a Slate driver because it needs real windows
 * to look at. The assets are bare FAssetData records with no package made for them.
 */
#include "DragAndDrop/AssetDragDropOp.h"
#include "Framework/Application/SlateApplication.h"
#include "Testing/SlateTestDriver.h"
#include "Widgets/SWindow.h"

#include <gtest/gtest.h>

namespace
{
	FAssetData MeshAsset(const TCHAR* Name)
	{
		const FString Package = FString(TEXT("/Game/Meshes/")) + Name;
		return FAssetData(FName(*Package), FName(TEXT("/Game/Meshes")), FName(Name), FTopLevelAssetPath(TEXT("/Script/Engine.StaticMesh")));
	}

	// A plugin-style drag that is itself an asset drag, to check the type chain from below.
	class FDerivedAssetDragOp : public FAssetDragDropOp
	{
	public:
		DRAG_DROP_OPERATOR_TYPE(FDerivedAssetDragOp, FAssetDragDropOp)
	};
}

TEST(AssetDragDropOp, TypeTestsFollowTheChainWithoutRegardToCase)
{
	// Held through the base type, so the answers must come from the object's own type chain and
	// not from the type of the reference.
	TSharedRef<FDragDropOperation> Derived = MakeShared<FDerivedAssetDragOp>();
	struct FCase
	{
		const TCHAR* Type;
		bool bDerived;
		bool bAssetOp;
	};
	// Only the derived name tells the two drags apart: the derived drag is also an asset drag, but
	// not the reverse. The last row lies outside both chains.
	const FCase Cases[] = {
		{ TEXT("FDerivedAssetDragOp"), true, false },
		{ TEXT("fderivedassetdragop"), true, false },
		{ TEXT("FAssetDragDropOp"), true, true },
		{ TEXT("FDecoratedDragDropOp"), true, true },
		{ TEXT("FDragDropOperation"), true, true },
		{ TEXT("FExternalDragOperation"), false, false },
	};
	TSharedRef<FDragDropOperation> Plain = FAssetDragDropOp::New(TArray<FAssetData>());
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Derived->IsOfTypeImpl(Case.Type), Case.bDerived) << TCHAR_TO_UTF8(Case.Type);
		EXPECT_EQ(Plain->IsOfTypeImpl(Case.Type), Case.bAssetOp) << TCHAR_TO_UTF8(Case.Type);
	}
	EXPECT_TRUE(Derived->IsOfType<FAssetDragDropOp>());
	EXPECT_EQ(FAssetDragDropOp::GetTypeId(), FString(TEXT("FAssetDragDropOp")));
}

TEST(AssetDragDropOp, NewOverloadsCarryAssetsPathsAndFactory)
{
	const FAssetData Rock = MeshAsset(TEXT("SM_Rock"));
	const FAssetData Tree = MeshAsset(TEXT("SM_Tree"));
	TSharedRef<FAssetDragDropOp> One = FAssetDragDropOp::New(Rock);
	ASSERT_EQ(One->GetAssets().Num(), 1);
	EXPECT_EQ(One->GetAssets()[0], Rock);
	EXPECT_TRUE(One->HasAssets());
	EXPECT_FALSE(One->HasAssetPaths());
	EXPECT_EQ(One->GetActorFactory(), nullptr);

	TSharedRef<FAssetDragDropOp> Folder = FAssetDragDropOp::New(FString(TEXT("/Game/Meshes")));
	EXPECT_FALSE(Folder->HasAssets());
	ASSERT_EQ(Folder->GetAssetPaths().Num(), 1);
	EXPECT_EQ(Folder->GetAssetPaths()[0], FString(TEXT("/Game/Meshes")));

	TSharedRef<FAssetDragDropOp> Both = FAssetDragDropOp::New(TArray<FAssetData>{ Rock, Tree }, TArray<FString>{ TEXT("/Game/Props") });
	EXPECT_EQ(Both->GetAssets().Num(), 2);
	EXPECT_EQ(Both->GetAssetPaths().Num(), 1);
	// The text names the first asset and counts the rest over assets and paths together: 2 assets
	// + 1 path = 3 items, so one name and "2 more".
	EXPECT_EQ(Both->GetDecoratorText().ToString(), FString(TEXT("SM_Rock and 2 more")));

	TSharedRef<FAssetDragDropOp> Empty = FAssetDragDropOp::New(TArray<FAssetData>());
	EXPECT_TRUE(Empty->GetAssets().IsEmpty()) << "an asset drag may start empty and be filled later";
	EXPECT_TRUE(Empty->GetDecoratorText().IsEmpty());
}

TEST(AssetDragDropOp, InitOnALiveDragReplacesTheAssetsAndTheDecoratorFollows)
{
	FSlateTestDriver Driver;
	TSharedRef<FAssetDragDropOp> Op = FAssetDragDropOp::New(TArray<FAssetData>());
	TSharedPtr<SWindow> Decorator;
	// Picks the decorator out by window type; the pointer stays null if there is none.
	for (const TSharedRef<SWindow>& Window : FSlateApplication::Get().GetTopLevelWindows())
	{
		Decorator = Window->GetType() == EWindowType::CursorDecorator ? TSharedPtr<SWindow>(Window) : Decorator;
	}
	ASSERT_TRUE(Decorator.IsValid()) << "New builds the cursor decorator when Slate runs";
	// The drag began empty, so finding this name after a frame shows that the decorator reads the
	// new contents.
	Op->Init(TArray<FAssetData>{ MeshAsset(TEXT("SM_Rock")) }, TArray<FString>(), nullptr);
	Driver.Frame();
	EXPECT_EQ(Op->GetAssets().Num(), 1);
	EXPECT_TRUE(Driver.FindByText(TEXT("SM_Rock")).IsValid());
	// A drop reported as unhandled must still take the decorator window away.
	Op->OnDrop(false, FPointerEvent());
	EXPECT_FALSE(FSlateApplication::Get().GetTopLevelWindows().Contains(Decorator.ToSharedRef()));
}
