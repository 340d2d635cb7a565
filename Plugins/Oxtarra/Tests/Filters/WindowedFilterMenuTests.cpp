/*
 * Runs the filter menu, its version list and the chip strip in a real host window and compares
 * what is on screen with the panel's own filter state. Each test writes a small library first and
 * then opens the panel, so the expected counts follow from the few entries at its top. Input goes
 * in through the host, and the results are read back from the panel's state, from widget texts
 * found by the driver and, for the scroll bar, from window pixels. Where a test changes the panel
 * directly, it runs host frames before relying on layout or paint.
 */
#include "EditorIntegration/EditorIntegrationTestSupport.h"
#include "FilterMenuTestSupport.h"

#include "Framework/Application/SlateApplication.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Misc/FrameLoop.h"
#include "Modules/ModuleManager.h"
#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "StandIn/SlateWindowedHost.h"
#include "Testing/WindowedHostTesting.h"
#include "Testing/XvfbServer.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SComboButton.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SScrollBox.h"

using namespace UE::StandIn::Slate::Testing;

namespace
{
	// The panel under a filter button of the toolbar's kind (caption, menu and menu-open event bound to the
	// panel), shown through SDL on a virtual display; clicks arrive through SDL as a person's do.
	class FWindowedFilterMenuTest : public TWindowedPanelTest<FFilterMenuTest>
	{
	protected:
		// The fixture holds a strong reference of its own, which would keep the button and its
		// menu content alive after the other hosted widgets are released.
		void ReleaseHostedWidgets() override
		{
			FilterButton.Reset();
		}

		// Returns void because ASSERT_TRUE needs a function it can leave with a plain return.
		void OpenHostedPanel()
		{
			// The panel has to exist before the layout below, which binds the button's caption and
			// open event to it and asks it for the menu content.
			Panel = SNew(SZellvaneBrowser).bNextLayout(true);
			const TSharedRef<SWidget> Content = SNew(SVerticalBox)
				+ SVerticalBox::Slot().AutoHeight().Padding(4.0f)
				[
					// Where the toolbar puts it, after the search box: the open menu then leaves the chips and the
					// wall's first tiles in sight.
					SNew(SHorizontalBox)
					+ SHorizontalBox::Slot().AutoWidth()[SNew(SBox).WidthOverride(620.0f)]
					+ SHorizontalBox::Slot().AutoWidth()
					[
						SAssignNew(FilterButton, SComboButton)
						.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton"))
						.OnMenuOpenChanged(Panel.Get(), &SZellvaneBrowser::OnFilterMenuOpenChanged)
						.ButtonContent()[SNew(STextBlock).Font(FAppStyle::Get().GetFontStyle("NormalFont")).Text(Panel.Get(), &SZellvaneBrowser::GetFilterButtonText)]
						.MenuContent()[Panel->BuildFilterMenu()]
					]
				]
				+ SVerticalBox::Slot().FillHeight(1.0f)[Panel.ToSharedRef()];
			Window = Driver->OpenWindow(Content, FVector2D(1280.0, 800.0), FText::FromString(TEXT("Zellvane")));
			FString Error;
			ASSERT_TRUE(UE::StandIn::Slate::OpenHostWindow(Window.ToSharedRef(), Error)) << TCHAR_TO_UTF8(*Error);
			// Clicks and pixel checks depend on widget geometry, so the new window gets frames to
			// lay itself out first.
			RunHostFrames(2);
		}

		TSharedPtr<SComboButton> FilterButton;
	};
}

TEST_F(FWindowedFilterMenuTest, FilterButtonOpensTheMenuAndATickedTypeNarrowsTheWallWithAChip)
{
	WriteLibrary({
		{TEXT("Boulder"), TEXT("Props"), {TEXT("Rock"), TEXT("Outdoor")}, TEXT("StaticMesh"), TEXT("Alpha"), TEXT("5.3.2"), true},
		{TEXT("Pebble"), TEXT("Props"), {TEXT("Rock")}, TEXT("StaticMesh"), TEXT("Alpha"), TEXT("5.3.0"), false},
		{TEXT("Bark"), TEXT("Nature"), {TEXT("Wood")}, TEXT("Material"), TEXT("Beta"), TEXT("5.2.1"), false},
		{TEXT("Moss"), TEXT("Nature"), {TEXT("Outdoor")}, TEXT("Texture2D"), TEXT("Beta"), TEXT("5.3.1"), false},
		{TEXT("Door"), TEXT("Props"), {}, TEXT("Blueprint"), TEXT(""), TEXT(""), false},
	});
	OpenHostedPanel();
	EXPECT_EQ(JoinedWidgetTexts(FilterButton->GetButton().ToSharedRef()), FString(TEXT("筛选")));
	ASSERT_TRUE(ClickWidgetThroughHost(FilterButton->GetButton()));
	ASSERT_TRUE(FilterButton->IsOpen()) << "the click opened the menu";
	// The tag section is refilled at the end of the tag panel's rebuild; here it is filled the same way by hand.
	Panel->RebuildFilterMenuTagSection();
	RunHostFrames(2);
	// Door has neither source nor version yet still counts in both totals of 5, while Boulder and
	// Pebble give the "(2)" for meshes.
	for (const TCHAR* Text : {TEXT("全部版本 (5)"), TEXT("全部来源  (5)"), TEXT("Static Mesh"), TEXT("(2)"), TEXT("Material"), TEXT("只看收藏"), TEXT("Rock"),
			 TEXT("清除全部筛选")})
	{
		EXPECT_TRUE(Driver->FindByText(Text).IsValid()) << TCHAR_TO_UTF8(Text);
	}
	EXPECT_FALSE(Panel->FilterChipStrip->GetVisibility().IsVisible());
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedFilterMenuOpen.png")));

	// The tile cards carry the same class text: the cell is the one inside the menu's type list.
	TSharedPtr<SWidget> MeshName;
	// The break below leaves only the walk up the parents, so the outer loop goes on, and its
	// IsValid test keeps the first match from being replaced.
	for (const TSharedRef<SWidget>& Widget : Driver->GetAllWidgets())
	{
		if (MeshName.IsValid() || FSlateTestDriver::GetWidgetText(Widget) != TEXT("Static Mesh"))
		{
			continue;
		}
		for (TSharedPtr<SWidget> Parent = Widget->GetParentWidget(); Parent.IsValid(); Parent = Parent->GetParentWidget())
		{
			if (Parent->GetTag() == FName(TEXT("Zellvane.FilterMenu.Types")))
			{
				MeshName = Widget;
				break;
			}
		}
	}
	ASSERT_TRUE(MeshName.IsValid());
	// Relies on the row's layout, with the tick box as first child beside the name. The type check
	// makes a changed row fail here instead of clicking some other widget.
	const TSharedPtr<SWidget> MeshBox = MeshName->GetParentWidget()->GetChildren()->GetChildAt(0);
	ASSERT_EQ(MeshBox->GetType(), FName(TEXT("SCheckBox")));
	ASSERT_TRUE(ClickWidgetThroughHost(MeshBox));
	EXPECT_TRUE(Panel->FilterState.TypeFilter.Contains(TEXT("StaticMesh")));
	EXPECT_EQ(Panel->FilteredEntries.Num(), 2) << "the wall shows the two meshes";
	EXPECT_TRUE(Panel->FilterChipStrip->GetVisibility().IsVisible());
	EXPECT_TRUE(Driver->FindByText(TEXT("类型 Static Mesh  ×")).IsValid()) << "a chip above the wall";
	// The caption counts active filters, not entries: one ticked type gives 1 although two entries
	// pass.
	EXPECT_EQ(JoinedWidgetTexts(FilterButton->GetButton().ToSharedRef()), FString(TEXT("筛选 · 1")));
	EXPECT_TRUE(FilterButton->IsOpen()) << "the menu stays open while the user ticks";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedFilterMenuTicked.png")));
}

TEST_F(FWindowedFilterMenuTest, VersionComboListsItsOptionsWithCountsAndFiltersOnAPick)
{
	WriteLibrary({
		{TEXT("Boulder"), TEXT("Props"), {}, TEXT("StaticMesh"), TEXT("Alpha"), TEXT("5.3.2"), false},
		{TEXT("Pebble"), TEXT("Props"), {}, TEXT("StaticMesh"), TEXT("Alpha"), TEXT("5.3.0"), false},
		{TEXT("Bark"), TEXT("Nature"), {}, TEXT("Material"), TEXT("Beta"), TEXT("5.2.1"), false},
	});
	OpenHostedPanel();
	ASSERT_TRUE(ClickWidgetThroughHost(FilterButton->GetButton()));
	const TSharedPtr<SComboButton> Versions = Driver->FindByTag<SComboButton>("Zellvane.FilterMenu.Version");
	ASSERT_TRUE(Versions.IsValid());
	ASSERT_TRUE(ClickWidgetThroughHost(Versions->GetButton()));
	ASSERT_TRUE(Versions->IsOpen()) << "the version list opened inside the menu";
	// Patch versions fold together: 5.3.2 and 5.3.0 give "5.3 (2)", and 5.2.1 gives "5.2 (1)". The
	// last row's count of 1 fits a project on 5.3, from which only Bark differs.
	for (const TCHAR* Row : {TEXT("全部版本 (3)"), TEXT("引擎 5.3 (2)"), TEXT("引擎 5.2 (1)"), TEXT("⚠ Different from this project / 与本工程不一致 (1)")})
	{
		EXPECT_TRUE(Driver->FindByText(Row).IsValid()) << TCHAR_TO_UTF8(Row);
	}
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedFilterMenuVersions.png")));

	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByText(TEXT("引擎 5.2 (1)"))));
	// The filter keeps the bare major and minor version, not the row's caption with its count.
	EXPECT_EQ(Panel->FilterState.EngineVersionFilter, FString(TEXT("5.2")));
	EXPECT_EQ(Panel->FilteredEntries.Num(), 1);
	EXPECT_TRUE(Driver->FindByText(TEXT("版本 5.2  ×")).IsValid());
	EXPECT_EQ(JoinedWidgetTexts(FilterButton->GetButton().ToSharedRef()), FString(TEXT("筛选 · 1")));
}

// More chips than the strip is wide: they scroll sideways under the wheel, and the strip paints no scroll bar
// over them (it asks for none).
TEST_F(FWindowedFilterMenuTest, ChipsWiderThanTheStripScrollByWheelWithoutAScrollBar)
{
	TArray<FString> Tags;
	for (int32 Index = 0; Index < 16; ++Index)
	{
		Tags.Add(FString::Printf(TEXT("Weathered surface %02d"), Index));
	}
	// Boulder carries all sixteen tags and is a favourite, so it satisfies every filter set below.
	WriteLibrary({
		{TEXT("Boulder"), TEXT("Props"), Tags, TEXT("StaticMesh"), TEXT("Alpha"), TEXT("5.3.2"), true},
		{TEXT("Bark"), TEXT("Nature"), {}, TEXT("Material"), TEXT("Beta"), TEXT("5.2.1"), false},
	});
	OpenHostedPanel();
	Panel->FilterState.TagFilter.Append(Tags);
	Panel->FilterState.bFavoritesOnly = true;
	// The state was written directly, without a control, so the chips are rebuilt by hand.
	Panel->RebuildFilterChips();
	Panel->ApplyFilter();
	RunHostFrames(2);
	ASSERT_TRUE(Panel->FilterChipStrip->GetVisibility().IsVisible());
	// The cast is unchecked: the strip's first child must stay the scroll box.
	const TSharedRef<SScrollBox> Strip = StaticCastSharedRef<SScrollBox>(Panel->FilterChipStrip->GetChildren()->GetChildAt(0));
	ASSERT_LT(Strip->GetViewFraction(), 0.5f) << "the chips are more than twice as wide as the strip";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedFilterChipsOverflow.png")));

	// Where a bar would put its thumb: along the strip's bottom edge, from its left end, a third of it long or more.
	const FGeometry& Geometry = Strip->GetCachedGeometry();
	// Positions relative to the desktop's corner serve both as indices into the captured pixels
	// and as the point for the wheel event.
	const FVector2D TopLeft = Geometry.GetAbsolutePosition() - FSlateApplication::Get().GetDesktopRect().GetTopLeft();
	const FVector2D Size = Geometry.GetAbsoluteSize();
	TArray<FColor> Pixels;
	int32 Width = 0, Height = 0;
	// Read before the wheel turns, while a thumb would still start at the left end.
	ASSERT_TRUE(ReadHostWindowPixels(Pixels, Width, Height));
	// Converted to sRGB bytes so that it can be compared with the captured pixels; alpha is left
	// out of the comparison.
	const FColor Thumb = FStyleColors::Hover.GetSpecifiedColor().ToFColor(true);
	const int32 Y = (int32)(TopLeft.Y + Size.Y) - 4;
	int32 ThumbPixels = 0;
	for (int32 X = (int32)TopLeft.X; X < (int32)(TopLeft.X + Size.X / 3.0); ++X)
	{
		const FColor Pixel = Pixels[Y * Width + X];
		ThumbPixels += Pixel.R == Thumb.R && Pixel.G == Thumb.G && Pixel.B == Thumb.B ? 1 : 0;
	}
	// The limit is half of the sampled third: on a strip 1200 wide, 400 pixels are sampled and
	// fewer than 200 may match, so a few stray pixels of that colour do not fail the test.
	EXPECT_LT(ThumbPixels, (int32)(Size.X / 6.0)) << "no thumb along the strip's bottom edge";

	const FVector2D Centre = TopLeft + Size * 0.5;
	ASSERT_TRUE(PushHostMouseWheel((int32)Centre.X, (int32)Centre.Y, -2));
	RunHostFrames(2);
	// The offset starts at zero, so any positive value shows that the vertical wheel moved the
	// horizontal strip.
	EXPECT_GT(Strip->GetScrollOffset(), 0.0f) << "the wheel scrolls the chips sideways";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedFilterChipsScrolled.png")));
}
