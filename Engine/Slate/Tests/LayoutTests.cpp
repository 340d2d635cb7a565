/*
 * Checks the sizes and positions that panels give their children, using boxes of known size so
 * that the expected numbers can be worked out by hand. Layout has two steps: the prepass computes
 * desired sizes from the children upwards, then arranging divides a given size among the children.
 * Tests of desired size run the prepass alone, and those of placement go through a helper that
 * does both and returns rectangles. The last test uses a small widget of its own to check children
 * that are held without slots.
 */
#include "SlateTestHelpers.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SLeafWidget.h"
#include "Widgets/SOverlay.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SSpacer.h"
#include "Widgets/Layout/SWrapBox.h"
#include "Widgets/Layout/SScrollBox.h"
#include "Widgets/Layout/SSplitter.h"
#include "Widgets/Text/STextBlock.h"
#include "Brushes/SlateColorBrush.h"

namespace
{
	// An empty box whose overrides fix only the size it asks for. A parent may still give it
	// another, as the fill alignment case shows.
	TSharedRef<SWidget> Fixed(float W, float H)
	{
		return SNew(SBox).WidthOverride(W).HeightOverride(H);
	}

	// Arranges the widget in the size and returns its children's geometry (offset and size in Slate units).
	TArray<FSlateRect> Arrange(const TSharedRef<SWidget>& Widget, const FVector2D& Size)
	{
		// Must come before arranging, which reads the desired sizes stored by this pass. A scale
		// of 1 keeps the numbers equal to those in the tests.
		Widget->SlatePrepass(1.0f);
		// Children that the visibility filter rejects are left out, so an index in the result
		// matches a slot only while all children are visible.
		FArrangedChildren Arranged(EVisibility::Visible);
		// The root geometry starts at the origin, so the rectangles are relative to the widget's
		// own top left corner.
		Widget->ArrangeChildren(FGeometry::MakeRoot(Size), Arranged);
		TArray<FSlateRect> Rects;
		for (const FArrangedWidget& Child : Arranged)
		{
			Rects.Add(Child.Geometry.GetLayoutBoundingRect());
		}
		return Rects;
	}
}

TEST(SlateLayout, VerticalBoxSumsAutoSlotsAndPaddingAndTakesWidestChild)
{
	TSharedRef<SVerticalBox> Box = SNew(SVerticalBox)
		+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 0.0f, 0.0f, 6.0f)[Fixed(100, 20)]
		+ SVerticalBox::Slot().AutoHeight().Padding(2.0f)[Fixed(50, 30)]
		+ SVerticalBox::Slot().AutoHeight()[SNew(SBox).Visibility(EVisibility::Collapsed)[Fixed(500, 500)]];
	Box->SlatePrepass(1.0f);
	// The padding of 2 applies on each side, adding 4 to the height and making the second slot 54
	// wide, still less than 100. The collapsed child would give 500 both ways if it counted.
	EXPECT_EQ(Box->GetDesiredSize(), FVector2D(100.0, 20.0 + 6.0 + 30.0 + 4.0)) << "collapsed slots take no space";
}

TEST(SlateLayout, HorizontalBoxSharesLeftoverSpaceByFillCoefficient)
{
	TSharedRef<SHorizontalBox> Box = SNew(SHorizontalBox)
		+ SHorizontalBox::Slot().AutoWidth()[Fixed(40, 10)]
		+ SHorizontalBox::Slot().FillWidth(1.0f)[Fixed(10, 10)]
		+ SHorizontalBox::Slot().FillWidth(3.0f)[Fixed(10, 10)]
		+ SHorizontalBox::Slot().AutoWidth().Padding(5.0f, 0.0f)[Fixed(20, 10)];
	const TArray<FSlateRect> Rects = Arrange(Box, FVector2D(200, 10));
	ASSERT_EQ(Rects.Num(), 4);
	EXPECT_FLOAT_EQ(Rects[0].Right, 40.0f);
	// 200 - 40 - 30 (auto with padding) = 130 shared 1:3.
	EXPECT_FLOAT_EQ(Rects[1].Right - Rects[1].Left, 32.5f);
	// Fill slots ignore the 10 units their children ask for: 130 * 3 / 4 = 97.5.
	EXPECT_FLOAT_EQ(Rects[2].Right - Rects[2].Left, 97.5f);
	EXPECT_FLOAT_EQ(Rects[3].Left, 175.0f) << "padding of 5 before the last slot";
}

TEST(SlateLayout, AlignmentPlacesChildInsideSlot)
{
	struct FCase
	{
		EHorizontalAlignment H;
		EVerticalAlignment V;
		FSlateRect Expected;
	};
	// The centred child starts at half of what is left over: (100 - 20) / 2 = 40 and (50 - 10) / 2
	// = 20.
	const FCase Cases[] = {
		{HAlign_Fill, VAlign_Fill, FSlateRect(0, 0, 100, 50)},
		{HAlign_Left, VAlign_Top, FSlateRect(0, 0, 20, 10)},
		{HAlign_Center, VAlign_Center, FSlateRect(40, 20, 60, 30)},
		{HAlign_Right, VAlign_Bottom, FSlateRect(80, 40, 100, 50)},
	};
	for (const FCase& Case : Cases)
	{
		TSharedRef<SBox> Box = SNew(SBox).HAlign(Case.H).VAlign(Case.V)[Fixed(20, 10)];
		const TArray<FSlateRect> Rects = Arrange(Box, FVector2D(100, 50));
		ASSERT_EQ(Rects.Num(), 1);
		EXPECT_EQ(Rects[0], Case.Expected) << "alignment " << (int)Case.H << "/" << (int)Case.V;
	}
}

// Each box limits one axis only, and on the other it passes on the child's 50.
TEST(SlateLayout, BoxOverridesAndLimitsDesiredSize)
{
	TSharedRef<SBox> Min = SNew(SBox).MinDesiredWidth(200.0f)[Fixed(50, 50)];
	TSharedRef<SBox> Max = SNew(SBox).MaxDesiredHeight(20.0f)[Fixed(50, 50)];
	Min->SlatePrepass(1.0f);
	Max->SlatePrepass(1.0f);
	EXPECT_EQ(Min->GetDesiredSize(), FVector2D(200.0, 50.0));
	EXPECT_EQ(Max->GetDesiredSize(), FVector2D(50.0, 20.0));
}

TEST(SlateLayout, TextDesiredSizeFollowsFontAndBoundTextAtEveryPrepass)
{
	FString Value = TEXT("A");
	// The binding captures Value by reference, so later changes to the string reach the widget
	// without a setter. Value must outlive the widget.
	TSharedRef<STextBlock> Small = SNew(STextBlock).Text_Lambda([&Value]() { return FText::FromString(Value); }).Font(FSlateFontInfo(FName(TEXT("Regular")), 8.0f));
	TSharedRef<STextBlock> Large = SNew(STextBlock).Text(FText::FromString(TEXT("A"))).Font(FSlateFontInfo(FName(TEXT("Regular")), 20.0f));
	Small->SlatePrepass(1.0f);
	Large->SlatePrepass(1.0f);
	EXPECT_GT(Small->GetDesiredSize().X, 0.0);
	EXPECT_GT(Large->GetDesiredSize().Y, Small->GetDesiredSize().Y * 2.0) << "20 pt is more than twice as tall as 8 pt";

	// Saved before the text changes, because the next prepass overwrites the stored size.
	const double OneLetter = Small->GetDesiredSize().X;
	Value = TEXT("AAAAAAAA");
	EXPECT_EQ(Small->GetText().ToString(), TEXT("AAAAAAAA")) << "a bound text is readable without painting";
	Small->SlatePrepass(1.0f);
	// Eight letters against one. Asking for more than six times the width leaves room for rounding
	// and spacing.
	EXPECT_GT(Small->GetDesiredSize().X, OneLetter * 6.0) << "the next layout re-reads the bound text";
}

TEST(SlateLayout, WrapBoxStartsNewLineAtPreferredSize)
{
	TSharedRef<SWrapBox> Wrap = SNew(SWrapBox).PreferredSize(100.0f)
		+ SWrapBox::Slot()[Fixed(40, 10)]
		+ SWrapBox::Slot()[Fixed(40, 10)]
		+ SWrapBox::Slot()[Fixed(40, 15)];
	Wrap->SlatePrepass(1.0f);
	// The third box would reach 40 * 3 = 120, past 100, so it starts a second line. The widest
	// line is 80, and the heights add up to 10 + 15 = 25.
	EXPECT_EQ(Wrap->GetDesiredSize(), FVector2D(80.0, 25.0));
	const TArray<FSlateRect> Rects = Arrange(Wrap, FVector2D(100, 25));
	ASSERT_EQ(Rects.Num(), 3);
	EXPECT_EQ(Rects[2].GetTopLeft(), FVector2D(0.0, 10.0));
}

TEST(SlateLayout, SplitterGivesFractionsAndContentSizes)
{
	// Handles of zero size take nothing from the length, which keeps the fractions exact.
	TSharedRef<SSplitter> Splitter = SNew(SSplitter).PhysicalSplitterHandleSize(0.0f)
		+ SSplitter::Slot().Value(0.25f)[Fixed(10, 10)]
		+ SSplitter::Slot().Value(0.75f)[Fixed(10, 10)]
		+ SSplitter::Slot().SizeRule(SSplitter::SizeToContent)[Fixed(40, 10)];
	const TArray<FSlateRect> Rects = Arrange(Splitter, FVector2D(440, 10));
	ASSERT_EQ(Rects.Num(), 3);
	// The slot sized to its content takes its 40 first. The other 400 is split by the values into
	// 100 and 300, so the edges are at 100 and 400.
	EXPECT_FLOAT_EQ(Rects[0].Right, 100.0f);
	EXPECT_FLOAT_EQ(Rects[1].Right, 400.0f);
	EXPECT_FLOAT_EQ(Rects[2].Right - Rects[2].Left, 40.0f);
}

TEST(SlateLayout, OverlayStacksSlotsAndTakesLargestSize)
{
	TSharedRef<SOverlay> Overlay = SNew(SOverlay) + SOverlay::Slot()[Fixed(30, 60)] + SOverlay::Slot().HAlign(HAlign_Right).VAlign(VAlign_Bottom)[Fixed(50, 10)];
	Overlay->SlatePrepass(1.0f);
	// Width and height are maximised separately: 50 comes from the second child and 60 from the
	// first.
	EXPECT_EQ(Overlay->GetDesiredSize(), FVector2D(50.0, 60.0));
	const TArray<FSlateRect> Rects = Arrange(Overlay, FVector2D(50, 60));
	ASSERT_EQ(Rects.Num(), 2);
	EXPECT_EQ(Rects[1], FSlateRect(0, 50, 50, 60));
}

namespace
{
	// A widget that keeps its children without slots and stacks them downwards.
	class SSlotlessStack : public SLeafWidget
	{
	public:
		// There is nothing to configure, but SNew still needs the arguments type and a Construct
		// that takes it.
		SLATE_BEGIN_ARGS(SSlotlessStack) {}
		SLATE_END_ARGS()

		SSlotlessStack() : Parts(this) {}
		void Construct(const FArguments&) {}
		// Exposes the list to code that walks the widget tree; a leaf widget has no children by
		// default.
		FChildren* GetChildren() override { return &Parts; }
		FVector2D ComputeDesiredSize(float) const override { return FVector2D(10.0, 10.0); }
		int32 OnPaint(const FPaintArgs&, const FGeometry&, const FSlateRect&, FSlateWindowElementList&, int32 LayerId, const FWidgetStyle&, bool) const override
		{
			// Draws nothing, so the layer it was given is returned unchanged.
			return LayerId;
		}
		void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override
		{
			for (int32 Index = 0; Index < Parts.Num(); ++Index)
			{
				// The place depends on the index alone: child 1 goes to y = 10. Each child gets 10
				// by 10 whatever it asks for.
				ArrangedChildren.AddWidget(AllottedGeometry.MakeChild(Parts[Index], FVector2D(0.0, 10.0 * Index), FVector2D(10.0, 10.0)));
			}
		}

		// Created with this widget as owner, which is how added children learn their parent. It is
		// public so that the test can add and remove children directly.
		TSlotlessChildren<SWidget> Parts;
	};
}

// Children without slots: added after construction they know their parent at once, removed they forget it, and
// they are laid out where their owner puts them.
TEST(SlateLayout, SlotlessChildrenKnowTheirParentAndKeepTheirOrder)
{
	const TSharedRef<SSlotlessStack> Stack = SNew(SSlotlessStack);
	const TSharedRef<SWidget> First = Fixed(4.0f, 4.0f);
	const TSharedRef<SWidget> Second = Fixed(4.0f, 4.0f);
	Stack->Parts.Add(Second);
	// Added last but inserted at 0, so the checks below fail if children are kept in the order of
	// the calls and not by index.
	Stack->Parts.Insert(First, 0);
	EXPECT_EQ(First->GetParentWidget(), TSharedPtr<SWidget>(Stack));
	ASSERT_EQ(Stack->GetChildren()->Num(), 2);
	EXPECT_EQ(Stack->GetChildren()->GetChildAt(0), First);
	const TArray<FSlateRect> Rects = Arrange(Stack, FVector2D(10.0, 20.0));
	ASSERT_EQ(Rects.Num(), 2);
	EXPECT_EQ(Rects[1].Top, 10.0);

	// Remove returns the index the child had, and INDEX_NONE for a widget that is not in the list.
	EXPECT_EQ(Stack->Parts.Remove(First), 0);
	EXPECT_FALSE(First->GetParentWidget().IsValid());
	EXPECT_EQ(Stack->Parts.Remove(First), INDEX_NONE);
	Stack->Parts.Empty();
	EXPECT_FALSE(Second->GetParentWidget().IsValid());
	EXPECT_EQ(Stack->GetChildren()->Num(), 0);
}
