/*
 * Shows a category tree and a breadcrumb bar in a host window on a virtual display and checks
 * counts, filtering and drag highlighting. Setup puts entries straight into the panel's list,
 * builds the two widgets itself and connects the tree to the panel's callbacks. The panel then
 * derives the rows and the filtered list from those entries. The test clicks a row through the
 * host and drags one with the driver.
 */
#include "EditorIntegration/EditorIntegrationTestSupport.h"
#include "Browser/PanelTestSupport.h"
#include "SZellvaneCategoryRow.h"
#include "ZellvaneSettings.h"
#include "ZellvaneStyle.h"

#include "Framework/Application/SlateApplication.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Misc/FileHelper.h"
#include "Misc/FrameLoop.h"
#include "Modules/ModuleManager.h"
#include "StandIn/SlateWindowedHost.h"
#include "Testing/WindowedHostTesting.h"
#include "Testing/XvfbServer.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Views/STreeView.h"

using namespace UE::StandIn::Slate::Testing;

namespace
{
	// The drawer's category tree and the breadcrumb bar over a panel, shown through SDL on a virtual display.
	class FWindowedCategoryTreeTest : public FZellvanePanelTest
	{
	protected:
		void SetUp() override
		{
			FZellvanePanelTest::SetUp();
			FString Reason;
			if (!Xvfb.Start(Reason, 900, 600))
			{
				GTEST_SKIP() << "No X server for the windowed mode: " << TCHAR_TO_UTF8(*Reason);
			}
			FZellvaneStyle::Initialize();
			FZellvaneSettings::Get().DefaultCategory = TEXT("未分类");
			Panel = SNew(SZellvaneBrowser).bNextLayout(true);
			// Gives 5 for the whole library and 3 for Trees, which is its own entry plus the two
			// in Trees/Pines.
			for (const TCHAR* Category : {TEXT("Trees/Pines"), TEXT("Trees/Pines"), TEXT("Trees"), TEXT("Props/Chairs"), TEXT("")})
			{
				FZellvaneEntryPtr Entry = MakeEntry(Category, FString::Printf(TEXT("id-%d"), Panel->AllEntries.Num()));
				Entry->Category = Category;
				Panel->AllEntries.Add(Entry);
			}
			// A folder without entries, so the tree has a row that comes from disk alone and
			// counts (0).
			IFileManager::Get().MakeDirectory(*FPaths::Combine(LibraryDir, TEXT("Assets"), TEXT("Rocks")), true);
			Panel->BreadcrumbBox = SNew(SHorizontalBox);
			// The tree gets a pointer to the panel's root items and calls back into the panel, so
			// the panel must outlive its use.
			Panel->CategoryTree = SNew(STreeView<FZellvaneCategoryItemPtr>)
				.TreeItemsSource(&Panel->CategoryRootItems)
				.OnGenerateRow(Panel.Get(), &SZellvaneBrowser::OnGenerateCategoryRow)
				.OnGetChildren(Panel.Get(), &SZellvaneBrowser::OnGetCategoryChildren)
				.OnSelectionChanged(Panel.Get(), &SZellvaneBrowser::OnCategorySelectionChanged)
				.SelectionMode(ESelectionMode::Single);
			Window = SNew(SWindow).Title(FText::FromString(TEXT("Zellvane categories"))).ClientSize(FVector2D(420.0, 320.0))
			[
				SNew(SVerticalBox)
				+ SVerticalBox::Slot().AutoHeight().Padding(4.0f)[Panel->BreadcrumbBox.ToSharedRef()]
				+ SVerticalBox::Slot().FillHeight(1.0f).Padding(4.0f)[Panel->CategoryTree.ToSharedRef()]
			];
			FSlateApplication::Get().AddWindow(Window.ToSharedRef());
			FString Error;
			ASSERT_TRUE(UE::StandIn::Slate::OpenHostWindow(Window.ToSharedRef(), Error)) << TCHAR_TO_UTF8(*Error);
			// Needs the entries, the folder and the tree widget from above. The frames afterwards
			// let the tree make its rows, which the test looks up as widgets.
			Panel->RebuildCategoryTree();
			Panel->ApplyFilter();
			RunHostFrames(3);
		}

		void TearDown() override
		{
			// Not open when setup was skipped for lack of a display; TearDown runs even then.
			if (UE::StandIn::Slate::IsHostWindowOpen())
			{
				UE::StandIn::Slate::CloseHostWindow();
			}
			FZellvaneStyle::Shutdown();
			Xvfb.Stop();
			FZellvanePanelTest::TearDown();
		}

		// The row widget that shows the text.
		TSharedPtr<SZellvaneCategoryRow> RowOf(const TCHAR* Text) const
		{
			for (const TSharedRef<SWidget>& Widget : Driver->FindAllByType(TEXT("SZellvaneCategoryRow")))
			{
				const TSharedRef<SZellvaneCategoryRow> Row = StaticCastSharedRef<SZellvaneCategoryRow>(Widget);
				// Compares the display name, not the full path. If two rows share a name, the
				// first one found is returned.
				if (Row->Item.IsValid() && Row->Item->DisplayName == Text)
				{
					return Row;
				}
			}
			return nullptr;
		}

		UE::StandIn::Slate::Testing::FXvfbServer Xvfb;
	};
}

TEST_F(FWindowedCategoryTreeTest, ClickFiltersAndFillsTheBarDragHighlightsTheTarget)
{
	// The texts are looked up without regard to their row, so finding "(3)" does not prove that it
	// stands beside Trees.
	for (const TCHAR* Text : {TEXT("全部"), TEXT("(5)"), TEXT("Trees"), TEXT("(3)"), TEXT("Pines"), TEXT("Rocks"), TEXT("(0)"), TEXT("未分类")})
	{
		EXPECT_TRUE(Driver->FindByText(Text).IsValid()) << TCHAR_TO_UTF8(Text);
	}
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByText(TEXT("Pines"))));
	EXPECT_EQ(Panel->FilterState.SelectedCategory, TEXT("Trees/Pines"));
	// The two entries in Trees/Pines; the one directly in Trees is filtered out.
	EXPECT_EQ(Panel->FilteredEntries.Num(), 2);
	// The history steps record the click and rebuild the bar; shown here as they leave it.
	Panel->RebuildBreadcrumbs();
	RunHostFrames(2);
	EXPECT_TRUE(Driver->FindByText(TEXT("›")).IsValid());
	EXPECT_TRUE(Driver->FindByText(TEXT("Test")).IsValid());

	const TSharedPtr<SZellvaneCategoryRow> Rocks = RowOf(TEXT("Rocks"));
	const TSharedPtr<SZellvaneCategoryRow> Props = RowOf(TEXT("Props"));
	ASSERT_TRUE(Rocks.IsValid() && Props.IsValid());
	ASSERT_TRUE(Driver->BeginDrag(Rocks));
	ASSERT_TRUE(Driver->DragOver(Props));
	// The drag is still in progress here, so the highlight can be checked and captured before the
	// drop clears it.
	RunHostFrames(2);
	EXPECT_TRUE(Props->bDropHovered);
	EXPECT_FALSE(Rocks->bDropHovered) << "a category is no target for itself";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedCategoryTree.png")));
	EXPECT_TRUE(Driver->Drop());
	EXPECT_FALSE(Props->bDropHovered);
}
