/*
 * Opens a tile's tooltip and reads it back from its widget tree, to check the rows, the
 * highlighting and the brushes. The tree is flattened into a list of text blocks, and a text
 * ending in a colon is paired with the block after it, so the tests rely on a value following its
 * key. The body exists only after OnOpening, which OpenAndRead therefore calls first. The brush
 * test changes the application style and the plugin style, which are global, and has to put both
 * back.
 */
#include "TileTestSupport.h"

#include "SZellvaneTileToolTip.h"
#include "Brushes/SlateColorBrush.h"
#include "Styling/AppStyle.h"
#include "Styling/SlateStyle.h"
#include "Styling/SlateStyleRegistry.h"
#include "Testing/EngineVersionOverride.h"
#include "Widgets/Text/STextBlock.h"

namespace
{
	const TCHAR* const TipOakId = TEXT("0A0A0A0A000000000000000000000001");

	// Walks depth first, a widget before its children and the children in slot order. ReadRows
	// depends on this order to find the value right after its key.
	void CollectTextBlocks(const TSharedRef<SWidget>& Widget, TArray<TSharedRef<STextBlock>>& Out)
	{
		// Compares the exact type name, so the static cast below is valid; a class derived from
		// STextBlock would not be collected.
		if (Widget->GetType() == FName(TEXT("STextBlock")))
		{
			Out.Add(StaticCastSharedRef<STextBlock>(Widget));
		}
		FChildren* Children = Widget->GetChildren();
		for (int32 Index = 0; Children && Index < Children->Num(); ++Index)
		{
			CollectTextBlocks(Children->GetChildAt(Index), Out);
		}
	}

	// The rows of a body, key text without its colon -> value block; the key blocks by key.
	struct FTooltipRows
	{
		// Kept beside the maps because the tests compare the order of the rows, which a map does
		// not promise.
		TArray<FString> Keys;
		TMap<FString, TSharedPtr<STextBlock>> KeyBlocks;
		TMap<FString, TSharedPtr<STextBlock>> ValueBlocks;
		TArray<FString> AllTexts;
	};

	FTooltipRows ReadRows(const TSharedRef<SWidget>& Body)
	{
		TArray<TSharedRef<STextBlock>> Blocks;
		CollectTextBlocks(Body, Blocks);
		FTooltipRows Rows;
		for (int32 Index = 0; Index < Blocks.Num(); ++Index)
		{
			const FString Text = Blocks[Index]->GetText().ToString();
			Rows.AllTexts.Add(Text);
			// The last block cannot be a key, as no value follows it. A value is visited in its
			// own turn too, so one that ends in a colon would be read as a key as well.
			if (Text.EndsWith(TEXT(":")) && Index + 1 < Blocks.Num())
			{
				const FString Key = Text.LeftChop(1);
				Rows.Keys.Add(Key);
				Rows.KeyBlocks.Add(Key, Blocks[Index]);
				Rows.ValueBlocks.Add(Key, Blocks[Index + 1]);
			}
		}
		return Rows;
	}

	FTooltipRows OpenAndRead(const TSharedRef<SZellvaneTile>& Tile)
	{
		// The cast is unchecked, so this may only be used with tiles whose tooltip is an
		// SZellvaneTileToolTip.
		const TSharedPtr<SZellvaneTileToolTip> Tip = StaticCastSharedPtr<SZellvaneTileToolTip>(Tile->GetToolTip());
		Tip->OnOpening();
		return ReadRows(Tip->GetContentWidget());
	}

	// Needs the exact orange; another colour, however close, counts as not highlighted.
	bool IsHighlighted(const TSharedPtr<STextBlock>& Block)
	{
		return Block->GetColorAndOpacity() == FSlateColor(FLinearColor(1.0f, 0.5f, 0.0f, 1.0f));
	}
}

TEST_F(FTileTest, TheTooltipIsAnEmptyShellUntilItOpensAndIsRebuiltAtEveryOpening)
{
	const FZellvaneEntryPtr Entry = MakeEntry(TEXT("Oak"), TipOakId);
	const TSharedRef<SZellvaneTile> Tile = MakeTile(Entry);
	const TSharedPtr<SZellvaneTileToolTip> Tip = StaticCastSharedPtr<SZellvaneTileToolTip>(Tile->GetToolTip());
	ASSERT_TRUE(Tip.IsValid());
	EXPECT_FALSE(Tip->IsEmpty()) << "not empty, so that the application opens it";
	EXPECT_TRUE(ReadRows(Tip->GetContentWidget()).Keys.IsEmpty()) << "no body before the first opening";

	Tip->OnOpening();
	EXPECT_TRUE(ReadRows(Tip->GetContentWidget()).AllTexts.Contains(TEXT("Oak")));
	// Changed between two openings, so a body kept from the first one would still show the old
	// name.
	Entry->DisplayName = TEXT("Old Oak");
	Tip->OnOpening();
	const FTooltipRows Rows = ReadRows(Tip->GetContentWidget());
	EXPECT_TRUE(Rows.AllTexts.Contains(TEXT("Old Oak")));
	// Contains compares whole texts, so "Old Oak" does not count as a match for "Oak".
	EXPECT_FALSE(Rows.AllTexts.Contains(TEXT("Oak")));
	EXPECT_TRUE(Rows.AllTexts.Contains(TEXT("（Static Mesh）")));
	EXPECT_TRUE(Rows.AllTexts.Contains(TEXT("双击 = 导入到内容浏览器；拖动 = 导入并放到场景里；右键 = 更多操作")));
}

TEST_F(FTileTest, TheTooltipRowsFollowTheEntryAndTheManager)
{
	const FZellvaneEntryPtr Entry = MakeEntry(TEXT("Oak"), TipOakId);
	Entry->Category = TEXT("");
	Entry->PrimaryPackage = TEXT("/Game/Props/SM_Oak");
	// Without tags and a source project, their two rows are left out and six remain.
	EXPECT_EQ(OpenAndRead(MakeTile(Entry)).Keys,
		TArray<FString>({TEXT("分类"), TEXT("库内位置"), TEXT("源工程包路径"), TEXT("文件"), TEXT("引擎版本"), TEXT("已在本工程")}));
	// Without a manager the tile cannot tell the place in the library, so that row goes and the
	// other five stay in order.
	const FTooltipRows Loose = OpenAndRead(MakeTile(Entry, nullptr));
	EXPECT_EQ(Loose.Keys, TArray<FString>({TEXT("分类"), TEXT("源工程包路径"), TEXT("文件"), TEXT("引擎版本"), TEXT("已在本工程")}));
	EXPECT_EQ(Loose.ValueBlocks[TEXT("分类")]->GetText().ToString(), TEXT("")) << "the category exactly as stored";
	EXPECT_EQ(Loose.ValueBlocks[TEXT("文件")]->GetText().ToString(), TEXT("0（0 B）"));
	EXPECT_EQ(Loose.ValueBlocks[TEXT("引擎版本")]->GetText().ToString(), TEXT(""));
	EXPECT_FALSE(IsHighlighted(Loose.KeyBlocks[TEXT("引擎版本")])) << "an empty version is not newer";
	EXPECT_EQ(Loose.ValueBlocks[TEXT("已在本工程")]->GetText().ToString(), TEXT("否（还没导入到本工程）"));

	Entry->Category = TEXT(" Props/Trees ");
	// Tags and source project each add a row to the six above, which makes the eight counted
	// below.
	Entry->Tags = {TEXT("森林"), TEXT("类型:StaticMesh")};
	Entry->SourceProjectName = TEXT("Forest");
	Entry->EngineVersion = TEXT("5.4.1-28000+++UE5+Release-5.4");
	// Only the number of files matters here, so the elements stay empty. The count is shown with a
	// separator as 1,234, and 2048 bytes as 2.0 KB.
	Entry->Files.SetNum(1234);
	Entry->TotalSizeBytes = 2048;
	const FTooltipRows Full = OpenAndRead(MakeTile(Entry));
	EXPECT_EQ(Full.Keys.Num(), 8);
	EXPECT_EQ(Full.ValueBlocks[TEXT("分类")]->GetText().ToString(), TEXT(" Props/Trees "));
	EXPECT_EQ(Full.ValueBlocks[TEXT("标签")]->GetText().ToString(), TEXT("森林, 类型:StaticMesh"));
	EXPECT_EQ(Full.ValueBlocks[TEXT("文件")]->GetText().ToString(), TEXT("1,234（2.0 KB）"));
	EXPECT_EQ(Full.ValueBlocks[TEXT("来源工程")]->GetText().ToString(), TEXT("Forest"));
	// Of the long version string only major and minor are shown.
	EXPECT_EQ(Full.ValueBlocks[TEXT("引擎版本")]->GetText().ToString(), TEXT("5.4"));
	EXPECT_TRUE(IsHighlighted(Full.KeyBlocks[TEXT("引擎版本")]));
	EXPECT_TRUE(IsHighlighted(Full.ValueBlocks[TEXT("引擎版本")]));
	// The highlight belongs to the version row alone, so the key and value of the other seven rows
	// are checked for its absence.
	for (const FString& Key : Full.Keys)
	{
		if (Key != TEXT("引擎版本"))
		{
			EXPECT_FALSE(IsHighlighted(Full.KeyBlocks[Key])) << TCHAR_TO_UTF8(*Key);
			EXPECT_FALSE(IsHighlighted(Full.ValueBlocks[Key])) << TCHAR_TO_UTF8(*Key);
		}
	}
	EXPECT_EQ(Full.ValueBlocks[TEXT("库内位置")]->GetText().ToString(), FZellvaneManager::Get().GetEntryFolder(*Entry));
}

TEST_F(FTileTest, AnEntrylessTileHasAnEmptyBodyAndAGoneTileNoTooltip)
{
	// A tile without an entry still opens a body, made of a single empty text and no rows.
	const FTooltipRows Empty = OpenAndRead(MakeTile(nullptr));
	EXPECT_EQ(Empty.AllTexts, TArray<FString>({TEXT("")}));

	TSharedPtr<SZellvaneTile> Tile = MakeTile(MakeEntry(TEXT("Oak"), TipOakId));
	const TSharedPtr<IToolTip> Tip = Tile->GetToolTip();
	Tile.Reset();
	EXPECT_TRUE(Tip->IsEmpty()) << "the tooltip does not keep its tile alive";
	// Opening has to cope with a tile that is already gone, since the tooltip can outlive it.
	Tip->OnOpening();
	EXPECT_FALSE(ReadRows(Tip->GetContentWidget()).AllTexts.Contains(TEXT("Oak"))) << "nothing built";
}

TEST_F(FTileTest, TheTooltipBrushesFallBackNameByName)
{
	// Starts at a value that neither case returns, so the 0 checked below must have been written
	// by the call.
	float Margin = -1.0f;
	EXPECT_EQ(SZellvaneTileToolTip::GetFrameBrush(Margin), FAppStyle::Get().GetBrush("AssetThumbnail.Tooltip.Border"));
	EXPECT_EQ(Margin, 0.0f);
	EXPECT_EQ(SZellvaneTileToolTip::GetContentBrush(), FAppStyle::Get().GetBrush("ContentBrowser.TileViewTooltip.ContentBorder"));

	// An application style that knows only some of the names.
	const FName Previous = FAppStyle::GetAppStyleSetName();
	// Lacks the first choice for the frame and the only application name for the content. The
	// frame therefore moves on to its second name, with a margin of 1 instead of 0, and the
	// content falls back to the plugin's style.
	FSlateStyleSet Sparse("TileTooltipSparseStyle");
	// The style set takes ownership of the brushes passed to it and deletes them itself.
	Sparse.Set("ContentBrowser.TileViewTooltip.ToolTipBorder", new FSlateColorBrush(FLinearColor::Black));
	Sparse.Set("ContentBrowser.TileViewTooltip.NonContentBorder", new FSlateColorBrush(FLinearColor::Gray));
	Sparse.Set("ToolTip.Background", new FSlateColorBrush(FLinearColor::White));
	FSlateStyleRegistry::RegisterSlateStyle(Sparse);
	FAppStyle::SetAppStyleSetName(Sparse.GetStyleSetName());
	EXPECT_EQ(SZellvaneTileToolTip::GetFrameBrush(Margin), Sparse.GetBrush("ContentBrowser.TileViewTooltip.ToolTipBorder"));
	EXPECT_EQ(Margin, 1.0f);
	EXPECT_EQ(SZellvaneTileToolTip::GetContentBrush(), FZellvaneStyle::GetBrush("Zellvane.CBTile.TooltipContentBorder"));
	EXPECT_EQ(SZellvaneTileToolTip::GetNonContentBrush(), Sparse.GetBrush("ContentBrowser.TileViewTooltip.NonContentBorder"));

	// Knows only the last name of the frame's chain, which shows that the plugin's own brush is
	// tried before it.
	FSlateStyleSet Bare("TileTooltipBareStyle");
	Bare.Set("ToolTip.Background", new FSlateColorBrush(FLinearColor::White));
	FSlateStyleRegistry::RegisterSlateStyle(Bare);
	FAppStyle::SetAppStyleSetName(Bare.GetStyleSetName());
	EXPECT_EQ(SZellvaneTileToolTip::GetFrameBrush(Margin), FZellvaneStyle::GetBrush("Zellvane.CBTile.TooltipContentBorder"));
	// Takes the plugin's brush out of the chain, so that only the application's background is
	// left.
	FZellvaneStyle::Shutdown();
	EXPECT_EQ(SZellvaneTileToolTip::GetFrameBrush(Margin), Bare.GetBrush("ToolTip.Background")) << "the last of the chain";
	// Needed again before the test ends, because the fixture's TearDown shuts the style down once
	// more.
	FZellvaneStyle::Initialize();

	// The earlier style is made current before the two sets are unregistered, so the application
	// style does not name a set that is gone. Both sets are locals and must leave the registry
	// before they are destroyed.
	FAppStyle::SetAppStyleSetName(Previous);
	FSlateStyleRegistry::UnRegisterSlateStyle(Sparse);
	FSlateStyleRegistry::UnRegisterSlateStyle(Bare);
}

TEST_F(FTileTest, TheTilesOtherDescriptionsSayTheirFacts)
{
	const FZellvaneEntryPtr Entry = MakeEntry(TEXT("Oak"), TipOakId);
	Entry->PrimaryPackage = TEXT("/Game/Props/SM_Oak");
	Entry->EngineVersion = TEXT("5.4.0");
	const TSharedRef<SZellvaneTile> Tile = MakeTile(Entry);
	const FString Plain = Tile->BuildPlainTooltipText();
	EXPECT_TRUE(Plain.StartsWith(TEXT("Oak\nType: Static Mesh\nCategory: ")));
	EXPECT_TRUE(Plain.Contains(TEXT("\n\nWarning: this asset was saved with 5.4.0, which is **newer** than this engine")));
	// Checking the start and the end of the text leaves the lines between free to change, apart
	// from the version warning.
	EXPECT_TRUE(Plain.EndsWith(TEXT("\n\nDouble-click = import into the project; drag = import and drop into the viewport; right-click = more actions")));

	const FTooltipRows Registry = ReadRows(Tile->BuildRegistryTooltip());
	// The entry names a package, but no such asset was made in the project, so the registry has
	// nothing to tell about it.
	EXPECT_EQ(Registry.ValueBlocks[TEXT("Asset info")]->GetText().ToString(), TEXT("-  (no registry info)"));
	EXPECT_EQ(Registry.ValueBlocks[TEXT("分类")]->GetText().ToString(), TEXT("未分类"));
	EXPECT_EQ(Registry.ValueBlocks[TEXT("Files")]->GetText().ToString(), TEXT("0 (0 B)"));

	EXPECT_EQ(SZellvaneTile::GetTagDisplayName("triangles").ToString(), TEXT("三角面数")) << "names compare without case";
	// A tag without a translation comes back under its own name, not as an empty text.
	EXPECT_EQ(SZellvaneTile::GetTagDisplayName("Unlisted").ToString(), TEXT("Unlisted"));
}
