/*
 * Renders small widget trees into pixel arrays and checks sampled colours, counts of inked pixels
 * or whole pictures, so painting is judged by its result. The painting tests build a tree, hand it
 * to SlateTest::Paint with a picture size and read the returned FPicture through At and
 * CountDifferent; the background is opaque black unless a caller asks otherwise, so anything else
 * counts as drawn. Where a desired size is read, SlatePrepass has to run first. Two tests paint
 * nothing: one looks up names in the application style, the other computes contrast ratios from
 * style colours with the helpers in the unnamed namespace.
 */
#include "SlateTestHelpers.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Input/SEditableText.h"
#include "Widgets/Colors/SColorBlock.h"
#include "Brushes/SlateColorBrush.h"
#include "Brushes/SlateRoundedBoxBrush.h"
#include "Brushes/SlateNoResource.h"
#include "Styling/AppStyle.h"
#include "Styling/SlateTypes.h"
#include "Styling/StyleColors.h"
#include "Styling/WidgetStyle.h"

#include <cmath>

using SlateTest::FPicture;

// With 10 units of padding in a 60 by 40 picture the inner border covers x 10 to 50 and y 10 to
// 30. (3, 3) and (56, 20) therefore lie in the padding, while (11, 11) is just inside the inner
// corner and catches a padding that is too large.
TEST(SlatePaint, BorderPaintsItsBrushAroundThePaddedContent)
{
	FSlateColorBrush Red(FLinearColor(FColor(255, 0, 0)));
	FSlateColorBrush Green(FLinearColor(FColor(0, 255, 0)));
	// The borders are given the addresses of the two brushes, so these locals have to stay alive
	// until Paint has returned.
	TSharedRef<SWidget> Widget = SNew(SBorder).BorderImage(&Red).Padding(10.0f)[SNew(SBorder).BorderImage(&Green).Padding(0.0f)[SNew(SBox)]];
	const FPicture Picture = SlateTest::Paint(Widget, 60, 40);
	EXPECT_TRUE(SlateTest::Near(Picture.At(3, 3), FColor(255, 0, 0))) << "the padding shows the outer brush";
	EXPECT_TRUE(SlateTest::Near(Picture.At(56, 20), FColor(255, 0, 0)));
	EXPECT_TRUE(SlateTest::Near(Picture.At(30, 20), FColor(0, 255, 0))) << "the content fills the padded area";
	EXPECT_TRUE(SlateTest::Near(Picture.At(11, 11), FColor(0, 255, 0)));
}

TEST(SlatePaint, NoResourceDrawsNothingAndRoundedBoxLeavesCornersOpen)
{
	FSlateNoResource Nothing;
	FSlateRoundedBoxBrush Rounded(FLinearColor(FColor(0, 0, 255)), 10.0f);
	const FPicture Empty = SlateTest::Paint(SNew(SBorder).BorderImage(&Nothing), 20, 20);
	// The count compares alpha too, and FColor(0, 0, 0) has alpha 255, so the whole picture has to
	// be opaque black, the colour Paint clears to by default.
	EXPECT_EQ(Empty.CountDifferent(0, 0, 20, 20, FColor(0, 0, 0)), 0);
	const FPicture Box = SlateTest::Paint(SNew(SBorder).BorderImage(&Rounded), 40, 40);
	EXPECT_TRUE(SlateTest::Near(Box.At(20, 20), FColor(0, 0, 255)));
	// The corner arc of radius 10 is centred on (10, 10). The middle of pixel (0, 0) is about 13.4
	// away from that point, outside the arc, so the background shows there.
	EXPECT_TRUE(SlateTest::Near(Box.At(0, 0), FColor(0, 0, 0))) << "the corner is cut by the radius";
}

// Fill and outline have separate colours: a painter that skipped a brush because its fill has no
// alpha would lose the outline as well. The edge samples are taken at mid-side, well away from the
// corners of radius 4, where the outline is straight.
TEST(SlatePaint, RoundedBoxWithAClearFillStillDrawsItsOutline)
{
	FSlateRoundedBoxBrush Outlined(FSlateColor(FLinearColor::Transparent), FVector4(4.0, 4.0, 4.0, 4.0), FSlateColor(FLinearColor(FColor(255, 0, 0))), 2.0f);
	const FPicture Picture = SlateTest::Paint(SNew(SBorder).BorderImage(&Outlined), 40, 40);
	EXPECT_TRUE(SlateTest::Near(Picture.At(20, 0), FColor(255, 0, 0))) << "the outline runs along the edge";
	EXPECT_TRUE(SlateTest::Near(Picture.At(0, 20), FColor(255, 0, 0)));
	EXPECT_TRUE(SlateTest::Near(Picture.At(20, 20), FColor(0, 0, 0))) << "the clear fill leaves the inside alone";
}

TEST(SlatePaint, ChineseTextCoversPixels)
{
	TSharedRef<STextBlock> Text = SNew(STextBlock)
		.Text(FText::FromString(TEXT("选择要一起打包的依赖")))
		.Font(FSlateFontInfo(FName(TEXT("Regular")), 14.0f))
		.ColorAndOpacity(FLinearColor::White);
	// The desired size is worked out by the prepass, so it has to run before GetDesiredSize is
	// read here and for the step below.
	Text->SlatePrepass(1.0f);
	EXPECT_GT(Text->GetDesiredSize().X, 100.0) << "ten wide characters";
	const FPicture Picture = SlateTest::Paint(Text, 260, 40);
	// The tolerance of 60 leaves out the faintest antialiased edge pixels, so the count stands for
	// solid strokes.
	const int32 Inked = Picture.CountDifferent(0, 0, 260, 40, FColor(0, 0, 0), 60);
	EXPECT_GT(Inked, 400) << "the glyphs come from a font that has them (no empty boxes)";
	// Each character is drawn: every tenth of the text's width has ink.
	const int32 Step = (int32)(Text->GetDesiredSize().X / 10.0);
	// Step is truncated, so the ten slices end at or before the text's width: a width of 187 gives
	// a step of 18, and slice 3 covers x 54 to 72. At does not check X against the picture's
	// width, so ten steps have to stay within the 260 pixels painted.
	for (int32 Index = 0; Index < 10; ++Index)
	{
		EXPECT_GT(Picture.CountDifferent(Index * Step, 0, (Index + 1) * Step, 40, FColor(0, 0, 0), 60), 10) << "character " << Index;
	}
}

// A line wider than its widget ends in an ellipsis inside the widget; a line that fits is drawn whole, the same with
// either policy.
TEST(SlatePaint, EllipsisPolicyCutsOverflowingLinesInsideTheWidget)
{
	// The auto-width slot keeps the box at BoxWidth instead of stretching it over the 300 pixel
	// picture. The columns to its right stay black unless the text itself runs over, which is what
	// the counts below look for.
	const auto PaintText = [](const TCHAR* Text, ETextOverflowPolicy Policy, float BoxWidth)
	{
		TSharedRef<SWidget> Row = SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().AutoWidth()
			[
				SNew(SBox).WidthOverride(BoxWidth)
				[
					SNew(STextBlock).Text(FText::FromString(Text)).Font(FSlateFontInfo(FName(TEXT("Regular")), 10.0f))
						.ColorAndOpacity(FLinearColor::White).OverflowPolicy(Policy)
				]
			];
		return SlateTest::Paint(Row, 300, 30);
	};
	const TCHAR* const Long = TEXT("Material Instance Constant");
	// This is the control case: it proves that the line really is longer than 60 units, without
	// which the empty area checked next would prove nothing. Counting starts at column 62, clear
	// of the box's edge.
	EXPECT_GT(PaintText(Long, ETextOverflowPolicy::Clip, 60.0f).CountDifferent(62, 0, 300, 30, FColor(0, 0, 0), 60), 20)
		<< "without the policy the line runs past the widget";
	const FPicture Cut = PaintText(Long, ETextOverflowPolicy::Ellipsis, 60.0f);
	// Column 60 is left out, which allows one pixel of antialiasing at the edge of the box.
	EXPECT_EQ(Cut.CountDifferent(61, 0, 300, 30, FColor(0, 0, 0), 60), 0) << "nothing is drawn beside the widget";
	EXPECT_GT(Cut.CountDifferent(0, 0, 20, 30, FColor(0, 0, 0), 60), 10) << "the start of the line is kept";
	// Ink in the last 15 or so columns shows that the line is cut near the edge and not far before
	// it.
	EXPECT_GT(Cut.CountDifferent(45, 0, 61, 30, FColor(0, 0, 0), 60), 0) << "the ellipsis ends the cut line";

	const FPicture Whole = PaintText(TEXT("Mesh"), ETextOverflowPolicy::Ellipsis, 60.0f);
	const FPicture Plain = PaintText(TEXT("Mesh"), ETextOverflowPolicy::Clip, 60.0f);
	// Whole pixel arrays are compared without a tolerance, so even a shift of a fraction of a
	// pixel under the ellipsis policy would fail.
	EXPECT_EQ(Whole.Pixels, Plain.Pixels) << "a line that fits is not touched";
	// A width of 4 leaves no space for letters beside the ellipsis. The count covers the whole
	// picture because the ellipsis may itself be wider than the box.
	const FPicture Narrow = PaintText(Long, ETextOverflowPolicy::Ellipsis, 4.0f);
	EXPECT_GT(Narrow.CountDifferent(0, 0, 300, 30, FColor(0, 0, 0), 60), 0) << "with no room at all the ellipsis still shows";
}

// A wrapped text that needs more lines than its box holds keeps the lines that fit, the last one ending in "…", and
// draws nothing below the box; one that fits is left alone.
TEST(SlatePaint, MultilineEllipsisCutsWrappedTextToTheBoxHeight)
{
	// The auto-height slot keeps the box at 34 units in a picture 120 high, so the rows below it
	// stay black unless wrapped lines run out of the box. WrapTextAt matches the box's width of
	// 70, which leaves height as the only limit under test.
	const auto PaintWrapped = [](const TCHAR* Text, ETextOverflowPolicy Policy)
	{
		TSharedRef<SWidget> Column = SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight()
			[
				SNew(SBox).WidthOverride(70.0f).HeightOverride(34.0f)
				[
					SNew(STextBlock).Text(FText::FromString(Text)).Font(FSlateFontInfo(FName(TEXT("Regular")), 10.0f))
						.ColorAndOpacity(FLinearColor::White).WrapTextAt(70.0f).OverflowPolicy(Policy)
				]
			];
		return SlateTest::Paint(Column, 100, 120);
	};
	// The name has no spaces, so wrapping has to find its breaks inside a single long word.
	const TCHAR* const Long = TEXT("SM_Modular_Wall_Corner_Inner_Broken_Variant_07");
	// As in the single-line test, the plain policy comes first to prove that the text needs more
	// height than the box has.
	EXPECT_GT(PaintWrapped(Long, ETextOverflowPolicy::Clip).CountDifferent(0, 36, 100, 120, FColor(0, 0, 0), 60), 10)
		<< "without the policy the wrapped lines run below the box";
	const FPicture Cut = PaintWrapped(Long, ETextOverflowPolicy::MultilineEllipsis);
	EXPECT_EQ(Cut.CountDifferent(0, 35, 100, 120, FColor(0, 0, 0), 60), 0) << "nothing below the box";
	// Rows 18 to 34 are the lower half of the box. Ink there rules out a cut that falls back to
	// one line although two fit.
	EXPECT_GT(Cut.CountDifferent(0, 18, 70, 34, FColor(0, 0, 0), 60), 10) << "the second line is used";
	EXPECT_EQ(PaintWrapped(TEXT("SM_Crate"), ETextOverflowPolicy::MultilineEllipsis).Pixels, PaintWrapped(TEXT("SM_Crate"), ETextOverflowPolicy::Clip).Pixels)
		<< "a name that fits is not touched";
}

// Selected text sits on the selection's blue, in its own light colour: never on a white box.
TEST(SlatePaint, SelectedTextIsDrawnOnTheSelectionColour)
{
	TSharedRef<SEditableText> Text = SNew(SEditableText).Text(FText::FromString(TEXT("Pines"))).ColorAndOpacity(FLinearColor(0.8f, 0.8f, 0.8f));
	Text->SelectAllText();
	const FPicture Picture = SlateTest::Paint(Text, 80, 24);
	// The top left pixel is taken as a sample of the selection's background, where no glyph stroke
	// is expected.
	const FColor Corner = Picture.At(1, 1);
	EXPECT_LT(Corner.R, 60) << "the selection is blue, not white";
	// A white or grey box has equal red and blue, so asking for a lead of 80 in blue rejects any
	// neutral colour, dark ones included.
	EXPECT_GT(Corner.B, Corner.R + 80);
	// Red tells text from selection: the background was just shown to have red below 60, while a
	// linear 0.8 encodes to about 231 in sRGB, far above the limit of 150.
	int32 LightPixels = 0;
	for (int32 X = 0; X < 40; ++X)
	{
		for (int32 Y = 0; Y < 20; ++Y)
		{
			LightPixels += Picture.At(X, Y).R > 150 ? 1 : 0;
		}
	}
	EXPECT_GT(LightPixels, 10) << "the light text shows on it";
}

TEST(SlatePaint, BoundColourIsReadAtEveryPaint)
{
	FLinearColor Current = FLinearColor(FColor(255, 0, 0));
	FSlateColorBrush White(FLinearColor::White);
	// The white brush is multiplied by the background colour, so the bound colour comes out
	// unchanged. The lambda holds a reference to Current, which is declared before the widget and
	// so outlives it.
	TSharedRef<SWidget> Widget = SNew(SBorder).BorderImage(&White).BorderBackgroundColor_Lambda([&Current]() { return FSlateColor(Current); });
	EXPECT_TRUE(SlateTest::Near(SlateTest::Paint(Widget, 10, 10).At(5, 5), FColor(255, 0, 0)));
	// Only the variable changes, and the same widget is painted again: a colour stored at
	// construction or at the first paint would still be red.
	Current = FLinearColor(FColor(0, 0, 255));
	EXPECT_TRUE(SlateTest::Near(SlateTest::Paint(Widget, 10, 10).At(5, 5), FColor(0, 0, 255)));
}

TEST(SlatePaint, StyleTellsWhetherANameIsDefined)
{
	const ISlateStyle& Style = FAppStyle::Get();
	// The null passed as the default is what comes back for an unknown name, so null here means
	// undefined. GetBrush has no such answer and gives the default brush instead, which callers
	// can dereference.
	EXPECT_NE(Style.GetOptionalBrush("ToolPanel.GroupBorder", nullptr, nullptr), nullptr);
	EXPECT_EQ(Style.GetOptionalBrush("No.Such.Brush", nullptr, nullptr), nullptr);
	EXPECT_EQ(Style.GetBrush("No.Such.Brush"), Style.GetDefaultBrush()) << "a missing brush is the visible default";
	EXPECT_TRUE(Style.HasWidgetStyle<FButtonStyle>("SimpleButton"));
	EXPECT_FALSE(Style.HasWidgetStyle<FButtonStyle>("NoSuchButton"));
	EXPECT_EQ(Style.GetWidgetStyle<FCheckBoxStyle>("ToggleButtonCheckbox").CheckBoxType, ESlateCheckBoxType::ToggleButton);
	EXPECT_NE(Style.GetOptionalBrush("GenericFile", nullptr, nullptr), nullptr);
	EXPECT_NE(Style.GetOptionalBrush("Icons.Comment", nullptr, nullptr), nullptr) << "the icon of menu entries that stand for a tag";
	// "SimpleButton" exists as a button style, as checked above. The lookup therefore has to go by
	// type as well as name, or a caller would get a button style read as a check box style.
	EXPECT_FALSE(Style.HasWidgetStyle<FCheckBoxStyle>("SimpleButton")) << "a name of another style type is not this type";
	// Addresses are compared, not contents: an unknown name has to yield the shared default object
	// itself.
	EXPECT_EQ(&Style.GetWidgetStyle<FComboBoxStyle>("NoSuchCombo"), &FComboBoxStyle::GetDefault());
	EXPECT_EQ(Style.GetFontStyle("BoldFont").TypefaceFontName, FName(TEXT("Bold")));
	EXPECT_EQ(Style.GetFontStyle("NormalFontBold").TypefaceFontName, FName(TEXT("Bold")));
	EXPECT_TRUE(Style.HasWidgetStyle<FTextBlockStyle>("ButtonText"));
}

TEST(SlatePaint, ColorBlockTakesItsSizeAndPaintsItsColourAtEveryPaint)
{
	FLinearColor Current = FLinearColor(FColor(255, 0, 0));
	TSharedRef<SColorBlock> Block = SNew(SColorBlock).Color_Lambda([&Current]() { return Current; }).Size(FVector2D(20.0, 3.0));
	Block->SlatePrepass(1.0f);
	EXPECT_EQ(Block->GetDesiredSize(), FVector2D(20.0, 3.0));
	// The desired size is only a request. (25, 8) lies outside 20 by 3 but inside the 30 by 10
	// picture, so it is red only if the block paints the whole area it is given.
	EXPECT_TRUE(SlateTest::Near(SlateTest::Paint(Block, 30, 10).At(25, 8), FColor(255, 0, 0))) << "the block fills the area it is given";
	Current = FLinearColor(FColor(0, 0, 255));
	EXPECT_TRUE(SlateTest::Near(SlateTest::Paint(Block, 30, 10).At(5, 5), FColor(0, 0, 255)));
	// With ColorIsHSV the channels are read as hue in degrees, saturation and value, so red holds
	// 120 and goes beyond the usual range of 0 to 1.
	TSharedRef<SColorBlock> Hsv = SNew(SColorBlock).Color(FLinearColor(120.0f, 1.0f, 1.0f)).ColorIsHSV(true);
	EXPECT_TRUE(SlateTest::Near(SlateTest::Paint(Hsv, 10, 10).At(5, 5), FColor(0, 255, 0))) << "hue 120 is green";
}

// A class glyph drawn right after a line of text: nothing may join the text's origin to the glyph's first
// arc, so every pixel outside the text's and the glyph's own boxes stays the background.
TEST(SlatePaint, ClassGlyphsAfterTextDrawNothingOutsideTheirBox)
{
	const TCHAR* Classes[] = {TEXT("Material"), TEXT("MaterialInstanceConstant"), TEXT("SoundWave"), TEXT("SoundCue"), TEXT("World"),
		TEXT("SkeletalMesh"), TEXT("Skeleton"), TEXT("AnimSequence"), TEXT("Texture2D"), TEXT("Blueprint"), TEXT("StaticMesh"),
		TEXT("LevelSequenceActor")};
	for (const TCHAR* ClassName : Classes)
	{
		// Text at the top left, the glyph well below and to the right of it, so a joining line would cross open ground.
		const TSharedRef<SWidget> Widget = SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left)[SNew(SBox).WidthOverride(60.0f).HeightOverride(20.0f)[SNew(STextBlock).Text(FText::FromString(TEXT("Ab")))
				.ColorAndOpacity(FLinearColor::White)]]
			+ SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left).Padding(100.0f, 40.0f, 0.0f, 0.0f)
			[
				SNew(SBox).WidthOverride(32.0f).HeightOverride(32.0f)
				[
					SNew(SImage).Image(FAppStyle::GetBrush(FName(FString(TEXT("ClassIcon.")) + ClassName))).ColorAndOpacity(FLinearColor::White)
				]
			];
		// The text box takes x 0 to 60 and y 0 to 20. The glyph's slot starts at y 20 and its
		// padding adds 100 and 40, which puts the glyph at x 100 to 132 and y 60 to 92.
		const FPicture Picture = SlateTest::Paint(Widget, 160, 100);
		const FColor Background(0, 0, 0);
		EXPECT_GT(Picture.CountDifferent(100, 60, 132, 92, Background), 0) << TCHAR_TO_UTF8(ClassName) << ": the glyph is drawn";
		// These five rectangles cover the picture except the two boxes, without overlap: 6400 +
		// 4000 + 1120 + 2000 + 256 = 13776 pixels, which is 160 * 100 less 1200 for the text and
		// 1024 for the glyph. Moving or resizing either box means changing them together.
		const int32 Stray = Picture.CountDifferent(0, 20, 160, 60, Background) + Picture.CountDifferent(0, 60, 100, 100, Background)
			+ Picture.CountDifferent(132, 60, 160, 100, Background) + Picture.CountDifferent(60, 0, 160, 20, Background)
			+ Picture.CountDifferent(100, 92, 132, 100, Background);
		EXPECT_EQ(Stray, 0) << TCHAR_TO_UTF8(ClassName) << ": pixels drawn outside the text and the glyph";
	}
}

namespace
{
	// Relative luminance of a colour as the screen shows it (WCAG's definition, from the linear channels).
	double Luminance(const FColor& Srgb)
	{
		// Building a linear colour from an FColor decodes the sRGB curve, which the weights below
		// require.
		const FLinearColor Linear(Srgb);
		return 0.2126 * Linear.R + 0.7152 * Linear.G + 0.0722 * Linear.B;
	}

	// The lighter colour goes on top, so the order of the arguments does not matter. The result
	// runs from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
	double ContrastRatio(const FColor& A, const FColor& B)
	{
		const double La = Luminance(A), Lb = Luminance(B);
		return (std::max(La, Lb) + 0.05) / (std::min(La, Lb) + 0.05);
	}

	// A text colour with its opacity laid over the background, as the painter blends it.
	FColor Over(const FLinearColor& Text, const FColor& Background)
	{
		const FColor T = Text.ToFColor(true);
		// The blend works on the encoded 8-bit values, not on linear light: 200 over 40 at an
		// opacity of 0.5 gives 120. Opacity has to lie within 0 to 1 for the result to fit a byte.
		auto Mix = [&Text](uint8 Fg, uint8 Bg) { return (uint8)std::lround(Fg * Text.A + Bg * (1.0f - Text.A)); };
		return FColor(Mix(T.R, Background.R), Mix(T.G, Background.G), Mix(T.B, Background.B), 255);
	}
}

// The body text of dialogs, message boxes and prompts, in the colours the application style gives it, reads at
// a contrast of at least 4.5:1 against every background those windows draw it on.
TEST(SlateStyle, DialogTextHasReadableContrastOnTheThemeBackgrounds)
{
	const ISlateStyle& Style = FAppStyle::Get();
	// Some text colours only say "foreground" or "subdued foreground" and have no value of their
	// own. This style supplies the window's foreground, from which GetColor resolves them.
	FWidgetStyle WindowStyle;
	WindowStyle.SetForegroundColor(FStyleColors::Foreground.GetSpecifiedColor());
	const FLinearColor Body = FTextBlockStyle::GetDefault().ColorAndOpacity.GetColor(WindowStyle);
	const FLinearColor Subdued = FSlateColor::UseSubduedForeground().GetColor(WindowStyle);
	const FLinearColor Header = FStyleColors::ForegroundHeader.GetSpecifiedColor();
	const FButtonStyle& Button = Style.GetWidgetStyle<FButtonStyle>("Button");
	const FEditableTextBoxStyle& TextBox = Style.GetWidgetStyle<FEditableTextBoxStyle>("NormalEditableTextBox");
	// Text may be translucent and is blended before measuring. The background counts as opaque,
	// since its alpha is used nowhere in the calculation.
	struct FCase
	{
		const char* What;
		FLinearColor Text;
		FLinearColor Background;
	};
	// A background is represented by its brush's tint, so the figures hold for brushes that paint
	// a plain fill. A name missing from the style would be measured with the default brush's tint,
	// because GetBrush falls back to that.
	const FCase Cases[] = {
		{"body text on the window", Body, Style.GetBrush("Brushes.Background")->TintColor.GetSpecifiedColor()},
		{"body text on a panel", Body, Style.GetBrush("Brushes.Panel")->TintColor.GetSpecifiedColor()},
		{"body text on a group border", Body, Style.GetBrush("ToolPanel.GroupBorder")->TintColor.GetSpecifiedColor()},
		{"subdued text on the window", Subdued, Style.GetBrush("Brushes.Background")->TintColor.GetSpecifiedColor()},
		{"subdued text on a panel", Subdued, Style.GetBrush("Brushes.Panel")->TintColor.GetSpecifiedColor()},
		{"header text on a panel", Header, Style.GetBrush("Brushes.Panel")->TintColor.GetSpecifiedColor()},
		{"title on the title bar", Body, Style.GetBrush("Brushes.Title")->TintColor.GetSpecifiedColor()},
		{"button label", Button.NormalForeground.GetSpecifiedColor(), Button.Normal.TintColor.GetSpecifiedColor()},
		{"hovered button label", Button.HoveredForeground.GetSpecifiedColor(), Button.Hovered.TintColor.GetSpecifiedColor()},
		{"typed text in a text box", TextBox.ForegroundColor.GetSpecifiedColor(), TextBox.BackgroundImageNormal.TintColor.GetSpecifiedColor()},
	};
	for (const FCase& Case : Cases)
	{
		const FColor Background = Case.Background.ToFColor(true);
		// The text is blended first, because opacity lowers contrast. On a background of luminance
		// 0.02 the blended text needs at least 4.5 * 0.07 - 0.05 = 0.265 to pass.
		const double Ratio = ContrastRatio(Over(Case.Text, Background), Background);
		EXPECT_GE(Ratio, 4.5) << Case.What;
	}
}
