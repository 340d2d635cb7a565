/*
 * Builds the look of the widgets from the FStyleColors palette and serves it as two named style
 * sets, one for the core and one for the application. The MakeDefault functions assemble one style
 * struct apiece; FillCommonStyle stores them by name, and FillApplicationStyle adds the
 * application's own names on top. Both sets are created and registered on first use and then kept.
 * FAppStyle::Get looks up the set whose name is current at the time of the call, and the macro
 * lines near the end give the widget style types their GetDefault from the same MakeDefault
 * functions.
 */
#include "Styling/AppStyle.h"
#include "Styling/CoreStyle.h"
#include "Styling/SlateStyle.h"
#include "Styling/SlateStyleRegistry.h"
#include "Styling/StyleColors.h"

// The application style of the stand-in: the names the editor's style defines that the plugin uses, drawn
// in the editor's dark theme. Icons are drawn glyphs (see DrawIconGlyph) in place of the editor's artwork.

#define OXT_DEFINE_STYLE_TYPE(StyleType) \
	const FName StyleType::TypeName(TEXT(#StyleType)); \
	const StyleType& StyleType::GetDefault() \
	{ \
		static const StyleType Default = UE::StandIn::Slate::MakeDefault##StyleType(); \
		return Default; \
	}

namespace UE::StandIn::Slate
{
	namespace
	{
		// Size is in points. The painter picks the weight and slant by looking for words such as
		// Bold, Light or Italic in the typeface name.
		FSlateFontInfo Font(const TCHAR* Typeface, float Size) { return FSlateFontInfo(FName(Typeface), Size); }
		FSlateImageBrush Icon(const TCHAR* Glyph, float Size = 16.0f)
		{
			// The prefix tells the painter's DrawImage to draw a glyph instead of loading a file:
			// Icon(TEXT("X")) becomes the resource name "StandInIcon:X", and the part after the
			// colon reaches DrawIconGlyph. Change the prefix in both places or icons are looked
			// for as PNG files.
			return FSlateImageBrush(FName(FString(TEXT("StandInIcon:")) + Glyph), FVector2D(Size, Size));
		}
		// Resolves a palette entry to a plain colour at once, so a brush built from it keeps the
		// colour the palette had when the style was made.
		FLinearColor Col(const FSlateColor& Color) { return Color.GetSpecifiedColor(); }
	}

	FTextBlockStyle MakeDefaultFTextBlockStyle()
	{
		FTextBlockStyle Style;
		// The text takes the foreground of the widget around it, which is how the foreground
		// colours set on buttons below reach their labels.
		Style.SetFont(Font(TEXT("Regular"), 10.0f)).SetColorAndOpacity(FSlateColor::UseForeground());
		return Style;
	}

	// Shared by the default and the primary button, which differ just in the three fill colours
	// they pass in; outlines, foregrounds and padding are fixed here.
	FButtonStyle MakeButton(const FLinearColor& Normal, const FLinearColor& Hovered, const FLinearColor& Pressed, float Radius)
	{
		FButtonStyle Style;
		// The disabled look multiplies colours by (1, 1, 1, 0.5), which halves the alpha and
		// leaves the hue alone. Normal padding is 3 above and 3 below, pressed padding 4 above and
		// 2 below: the label drops by one unit while the total stays 6, so a press does not change
		// the button's height or move its neighbours.
		Style.SetNormal(FSlateRoundedBoxBrush(Normal, Radius, Col(FStyleColors::InputOutline), 1.0f))
			.SetHovered(FSlateRoundedBoxBrush(Hovered, Radius, Col(FStyleColors::Hover2), 1.0f))
			.SetPressed(FSlateRoundedBoxBrush(Pressed, Radius, Col(FStyleColors::InputOutline), 1.0f))
			.SetDisabled(FSlateRoundedBoxBrush(Normal * FLinearColor(1, 1, 1, 0.5f), Radius))
			.SetNormalForeground(FStyleColors::Foreground)
			.SetHoveredForeground(FStyleColors::ForegroundHover)
			.SetPressedForeground(FStyleColors::ForegroundHover)
			.SetDisabledForeground(FSlateColor(Col(FStyleColors::Foreground) * FLinearColor(1, 1, 1, 0.5f)))
			.SetNormalPadding(FMargin(8.0f, 3.0f, 8.0f, 3.0f))
			.SetPressedPadding(FMargin(8.0f, 4.0f, 8.0f, 2.0f));
		return Style;
	}

	// The macro lines near the end of the file call this function by pasting the type name after
	// MakeDefault, so its name has to stay MakeDefault followed by the exact style type.
	FButtonStyle MakeDefaultFButtonStyle()
	{
		return MakeButton(Col(FStyleColors::Dropdown), Col(FStyleColors::Hover), Col(FStyleColors::Header), 4.0f);
	}

	// A button with no background until the pointer is over it. Normal and pressed padding are
	// equal, so its content does not shift on a press as it does with MakeButton.
	FButtonStyle MakeSimpleButton()
	{
		FButtonStyle Style;
		Style.SetNormal(FSlateNoResource())
			.SetHovered(FSlateRoundedBoxBrush(Col(FStyleColors::Hover), 4.0f))
			.SetPressed(FSlateRoundedBoxBrush(Col(FStyleColors::Header), 4.0f))
			.SetDisabled(FSlateNoResource())
			.SetNormalForeground(FStyleColors::Foreground)
			.SetHoveredForeground(FStyleColors::ForegroundHover)
			.SetPressedForeground(FStyleColors::ForegroundHover)
			.SetNormalPadding(FMargin(2.0f))
			.SetPressedPadding(FMargin(2.0f));
		return Style;
	}

	FComboButtonStyle MakeDefaultFComboButtonStyle()
	{
		FComboButtonStyle Style;
		// Takes over the default button whole, so a change there shows here too. The arrow is 12
		// units instead of the usual 16, and the menu has square corners with a one-unit outline
		// and no padding inside it.
		Style.SetButtonStyle(MakeDefaultFButtonStyle())
			.SetDownArrowImage(Icon(TEXT("ChevronDown"), 12.0f))
			.SetMenuBorderBrush(FSlateRoundedBoxBrush(Col(FStyleColors::Dropdown), 0.0f, Col(FStyleColors::DropdownOutline), 1.0f))
			.SetMenuBorderPadding(FMargin(0.0f));
		return Style;
	}

	// Styles nest by value: the combo box holds a combo button style, which holds a button style.
	// Editing the inner functions is enough to change the outer ones.
	FComboBoxStyle MakeDefaultFComboBoxStyle()
	{
		FComboBoxStyle Style;
		Style.SetComboButtonStyle(MakeDefaultFComboButtonStyle()).SetMenuRowPadding(FMargin(8.0f, 2.0f));
		return Style;
	}

	FCheckBoxStyle MakeDefaultFCheckBoxStyle()
	{
		FCheckBoxStyle Style;
		// The padding is on the left side alone, a gap of 4 units between the box and its label.
		Style.SetUncheckedImage(Icon(TEXT("CheckBoxUnchecked")))
			.SetCheckedImage(Icon(TEXT("CheckBoxChecked")))
			.SetUndeterminedImage(Icon(TEXT("CheckBoxUndetermined")))
			.SetForegroundColor(FStyleColors::Foreground)
			.SetPadding(FMargin(4.0f, 0.0f, 0.0f, 0.0f));
		// The hovered and pressed images are copies, so these assignments must come after the
		// setters above; run earlier, they would copy a brush that has not been set yet. The
		// result is that the box looks the same under the pointer and while pressed.
		Style.UncheckedHoveredImage = Style.UncheckedPressedImage = Style.UncheckedImage;
		Style.CheckedHoveredImage = Style.CheckedPressedImage = Style.CheckedImage;
		Style.UndeterminedHoveredImage = Style.UndeterminedPressedImage = Style.UndeterminedImage;
		return Style;
	}

	// A check box drawn as a button that stays down while checked.
	FCheckBoxStyle MakeToggleButtonCheckBoxStyle()
	{
		FCheckBoxStyle Style;
		// Here the images are the button's background rather than a small box beside the label, so
		// they are plain rounded boxes and the padding surrounds the content on four sides. The
		// checked state stands out by its primary colour and has no outline.
		Style.SetCheckBoxType(ESlateCheckBoxType::ToggleButton)
			.SetUncheckedImage(FSlateRoundedBoxBrush(Col(FStyleColors::Dropdown), 4.0f, Col(FStyleColors::InputOutline), 1.0f))
			.SetCheckedImage(FSlateRoundedBoxBrush(Col(FStyleColors::Primary), 4.0f))
			.SetUndeterminedImage(FSlateRoundedBoxBrush(Col(FStyleColors::Hover), 4.0f))
			.SetForegroundColor(FStyleColors::Foreground)
			.SetPadding(FMargin(8.0f, 3.0f));
		// Copied after the setters for the same reason as in the ordinary check box: the
		// assignments take the brushes as they are at this point.
		Style.UncheckedHoveredImage = Style.UncheckedPressedImage = Style.UncheckedImage;
		Style.CheckedHoveredImage = Style.CheckedPressedImage = Style.CheckedImage;
		Style.UndeterminedHoveredImage = Style.UndeterminedPressedImage = Style.UndeterminedImage;
		return Style;
	}

	FEditableTextBoxStyle MakeDefaultFEditableTextBoxStyle()
	{
		FEditableTextBoxStyle Style;
		// The fill is the same in the three states and the outline colour alone tells them apart,
		// turning to the primary colour when the box has the keyboard focus.
		Style.SetBackgroundImageNormal(FSlateRoundedBoxBrush(Col(FStyleColors::Input), 4.0f, Col(FStyleColors::InputOutline), 1.0f))
			.SetBackgroundImageHovered(FSlateRoundedBoxBrush(Col(FStyleColors::Input), 4.0f, Col(FStyleColors::Hover), 1.0f))
			.SetBackgroundImageFocused(FSlateRoundedBoxBrush(Col(FStyleColors::Input), 4.0f, Col(FStyleColors::Primary), 1.0f))
			.SetTextStyle(MakeDefaultFTextBlockStyle())
			.SetForegroundColor(FStyleColors::Foreground)
			.SetPadding(FMargin(6.0f, 3.0f));
		// A read-only box looks like an idle one. The copy has to follow the setter for the normal
		// image.
		Style.BackgroundImageReadOnly = Style.BackgroundImageNormal;
		return Style;
	}

	FSearchBoxStyle MakeDefaultFSearchBoxStyle()
	{
		FSearchBoxStyle Style;
		// The text part is the default text box, so outline, padding and font follow it; the two
		// icons are added around it.
		Style.SetTextBoxStyle(MakeDefaultFEditableTextBoxStyle());
		Style.GlassImage = Icon(TEXT("Search"));
		Style.ClearImage = Icon(TEXT("X"));
		return Style;
	}

	FProgressBarStyle MakeDefaultFProgressBarStyle()
	{
		FProgressBarStyle Style;
		// The fill and marquee brushes are white because the brush colour is multiplied with the
		// widget's: white times the bar's colour gives that colour unchanged, whereas a tinted
		// brush would shift it.
		Style.SetBackgroundImage(FSlateRoundedBoxBrush(Col(FStyleColors::Input), 2.0f))
			.SetFillImage(FSlateRoundedBoxBrush(FLinearColor::White, 2.0f))
			.SetMarqueeImage(FSlateRoundedBoxBrush(FLinearColor::White, 2.0f));
		return Style;
	}

	// Reuses the chevron glyphs: pointing right while closed, down while open.
	FExpandableAreaStyle MakeDefaultFExpandableAreaStyle()
	{
		FExpandableAreaStyle Style;
		Style.SetCollapsedImage(Icon(TEXT("ChevronRight"))).SetExpandedImage(Icon(TEXT("ChevronDown")));
		return Style;
	}

	// Nothing is changed from the struct's own defaults; the function exists so that the macro for
	// FScrollBoxStyle has something to call.
	FScrollBoxStyle MakeDefaultFScrollBoxStyle() { return FScrollBoxStyle(); }
	// Handles sit in the panel's recessed colour and light up under the pointer, as the editor's do.
	FSplitterStyle MakeDefaultFSplitterStyle()
	{
		FSplitterStyle Style;
		Style.HandleNormalBrush = FSlateColorBrush(Col(FStyleColors::Recessed));
		Style.HandleHighlightBrush = FSlateColorBrush(Col(FStyleColors::Hover2));
		return Style;
	}

	FTableRowStyle MakeDefaultFTableRowStyle()
	{
		FTableRowStyle Style;
		// Even and odd rows have no brush of their own, so rows are not striped and the list's
		// background shows through until the pointer is over one. An inactive selection uses one
		// colour for both its plain and its hovered state, so hovering does not change it.
		Style.SetActiveBrush(FSlateColorBrush(Col(FStyleColors::Select)))
			.SetActiveHoveredBrush(FSlateColorBrush(Col(FStyleColors::SelectHover)))
			.SetInactiveBrush(FSlateColorBrush(Col(FStyleColors::SelectInactive)))
			.SetInactiveHoveredBrush(FSlateColorBrush(Col(FStyleColors::SelectInactive)))
			.SetEvenRowBackgroundBrush(FSlateNoResource())
			.SetOddRowBackgroundBrush(FSlateNoResource())
			.SetEvenRowBackgroundHoveredBrush(FSlateColorBrush(Col(FStyleColors::Hover)))
			.SetOddRowBackgroundHoveredBrush(FSlateColorBrush(Col(FStyleColors::Hover)));
		return Style;
	}

	FWindowStyle MakeDefaultFWindowStyle()
	{
		FWindowStyle Style;
		Style.BackgroundBrush = FSlateColorBrush(Col(FStyleColors::Background));
		Style.TitleBarBrush = FSlateColorBrush(Col(FStyleColors::Title));
		// The margin is a fraction of the brush's image size, which DrawBorder multiplies out:
		// with an image 32 units wide, 1/32 gives an edge one unit thick at scale 1. No image name
		// is needed, since DrawBorder fills plain strips with the tint.
		Style.OutlineBrush = FSlateBorderBrush(NAME_None, FMargin(1.0f / 32.0f), FStyleColors::WindowBorder);
		Style.TitleTextStyle = MakeDefaultFTextBlockStyle();
		return Style;
	}

	// Brushes, fonts and styles shared by the core and application styles.
	void FillCommonStyle(FSlateStyleSet& Style)
	{
		// Brushes are handed over as heap pointers that nobody here keeps, so the style set is
		// their one holder. Fonts and widget styles are passed as values.
		Style.Set("WhiteBrush", new FSlateColorBrush(FLinearColor::White));
		Style.Set("NoBorder", new FSlateNoResource());
		Style.Set("NoBrush", new FSlateNoResource());
		Style.Set("Border", new FSlateRoundedBoxBrush(Col(FStyleColors::Panel), 2.0f));
		Style.Set("GenericWhiteBox", new FSlateColorBrush(FLinearColor::White));
		Style.Set("NormalFont", Font(TEXT("Regular"), 10.0f));
		Style.Set("BoldFont", Font(TEXT("Bold"), 10.0f));
		Style.Set("NormalFontBold", Font(TEXT("Bold"), 10.0f));
		Style.Set("SmallFont", Font(TEXT("Regular"), 8.0f));
		Style.Set("SmallBoldFont", Font(TEXT("Bold"), 8.0f));
		Style.Set("NormalText", MakeDefaultFTextBlockStyle());
		Style.Set("ButtonText", MakeDefaultFTextBlockStyle());
		// Starts from the normal text style and changes its size, so colour and typeface stay in
		// step with NormalText.
		FTextBlockStyle Small = MakeDefaultFTextBlockStyle();
		Style.Set("SmallText", Small.SetFontSize(8.0f));
		Style.Set("Button", MakeDefaultFButtonStyle());
		Style.Set("SimpleButton", MakeSimpleButton());
		// Same shape, outline and padding as the default button, with the primary colours as
		// fills.
		Style.Set("PrimaryButton", MakeButton(Col(FStyleColors::Primary), Col(FStyleColors::PrimaryHover), Col(FStyleColors::PrimaryPress), 4.0f));
		Style.Set("ComboButton", MakeDefaultFComboButtonStyle());
		Style.Set("ComboBox", MakeDefaultFComboBoxStyle());
		Style.Set("Checkbox", MakeDefaultFCheckBoxStyle());
		Style.Set("ToggleButtonCheckbox", MakeToggleButtonCheckBoxStyle());
		Style.Set("NormalEditableTextBox", MakeDefaultFEditableTextBoxStyle());
		Style.Set("SearchBox", MakeDefaultFSearchBoxStyle());
		Style.Set("ProgressBar", MakeDefaultFProgressBarStyle());
		Style.Set("ExpandableArea", MakeDefaultFExpandableAreaStyle());
		Style.Set("TableView.Row", MakeDefaultFTableRowStyle());
		Style.Set("Window", MakeDefaultFWindowStyle());
		Style.Set("Splitter", MakeDefaultFSplitterStyle());
		Style.Set("ToolTip.Background", new FSlateRoundedBoxBrush(Col(FStyleColors::Dropdown), 4.0f, Col(FStyleColors::DropdownOutline), 1.0f));
		Style.Set("ToolTip.Font", Font(TEXT("Regular"), 8.0f));
		Style.Set("Menu.Background", new FSlateRoundedBoxBrush(Col(FStyleColors::Dropdown), 0.0f, Col(FStyleColors::DropdownOutline), 1.0f));
		Style.Set("Menu.Separator", new FSlateColorBrush(Col(FStyleColors::Hover)));
		Style.Set("Menu.Label.Font", Font(TEXT("Regular"), 9.0f));
		Style.Set("Menu.Heading.Font", Font(TEXT("Bold"), 8.0f));
		Style.Set("NotificationList.ItemBackground", new FSlateRoundedBoxBrush(Col(FStyleColors::Notifications), 6.0f, Col(FStyleColors::DropdownOutline), 1.0f));
		Style.Set("NotificationList.FontBold", Font(TEXT("Bold"), 12.0f));
		Style.Set("NotificationList.FontLight", Font(TEXT("Light"), 9.0f));
		// Icon returns a temporary, so the brush is copied to the heap to get a pointer the set
		// can take.
		Style.Set("NotificationList.SuccessImage", new FSlateImageBrush(Icon(TEXT("Success"))));
		Style.Set("NotificationList.FailImage", new FSlateImageBrush(Icon(TEXT("Fail"))));
		// White so that the throbber's tint comes through unchanged. The outline width of 0 makes
		// DrawRoundedBox skip the outline, and the last argument is the size of the piece, 8 wide
		// and 16 high.
		Style.Set("Throbber.Chunk", new FSlateRoundedBoxBrush(FLinearColor::White, 2.0f, FLinearColor::Transparent, 0.0f, FVector2D(8.0, 16.0)));
	}

	// Makes the application set a superset of the core one, so code that asks the application
	// style for a common name such as NormalText finds it without consulting the core set.
	void FillApplicationStyle(FSlateStyleSet& Style)
	{
		FillCommonStyle(Style);
		Style.Set("ToolPanel.GroupBorder", new FSlateRoundedBoxBrush(Col(FStyleColors::Panel), 4.0f));
		Style.Set("ToolPanel.DarkGroupBorder", new FSlateRoundedBoxBrush(Col(FStyleColors::Recessed), 4.0f));
		Style.Set("Brushes.Header", new FSlateColorBrush(Col(FStyleColors::Header)));
		Style.Set("Brushes.Panel", new FSlateColorBrush(Col(FStyleColors::Panel)));
		Style.Set("Brushes.Recessed", new FSlateColorBrush(Col(FStyleColors::Recessed)));
		Style.Set("Brushes.Background", new FSlateColorBrush(Col(FStyleColors::Background)));
		Style.Set("Brushes.Title", new FSlateColorBrush(Col(FStyleColors::Title)));
		Style.Set("ContentBrowser.TileViewTooltip.ToolTipBorder", new FSlateColorBrush(FLinearColor::Black));
		Style.Set("ContentBrowser.TileViewTooltip.NonContentBorder", new FSlateRoundedBoxBrush(Col(FStyleColors::Header), 0.0f));
		Style.Set("ContentBrowser.TileViewTooltip.ContentBorder", new FSlateRoundedBoxBrush(Col(FStyleColors::Panel), 0.0f));
		Style.Set("AssetThumbnail.Tooltip.Border", new FSlateColorBrush(Col(FStyleColors::Recessed)));
		Style.Set("ContentBrowser.AssetTileViewNameFont", Font(TEXT("Regular"), 9.0f));
		Style.Set("ContentBrowser.AssetTileViewNameFontSmall", Font(TEXT("Regular"), 8.0f));
		Style.Set("ContentBrowser.AssetTileViewNameFontVerySmall", Font(TEXT("Regular"), 7.0f));
		Style.Set("ContentBrowser.ClassFont", Font(TEXT("Regular"), 7.0f));
		Style.Set("ContentBrowser.TileViewTooltip.NameFont", Font(TEXT("Regular"), 12.0f));
		// Pairs of style name and glyph name. Several names may share a glyph, as Icons.Warning
		// and Icons.ErrorWithColor do with Fail. A glyph that DrawIconGlyph has no branch for,
		// such as Refresh, Clipboard, Info or File, comes out as its framed box.
		const TCHAR* Glyphs[][2] = {{TEXT("Icons.ChevronDown"), TEXT("ChevronDown")}, {TEXT("Icons.ChevronRight"), TEXT("ChevronRight")},
			{TEXT("Icons.ChevronUp"), TEXT("ChevronUp")}, {TEXT("Icons.Filter"), TEXT("Filter")}, {TEXT("Icons.PlusCircle"), TEXT("PlusCircle")},
			{TEXT("Icons.Plus"), TEXT("Plus")}, {TEXT("Icons.Menu"), TEXT("Menu")}, {TEXT("Icons.Comment"), TEXT("Comment")}, {TEXT("Icons.X"), TEXT("X")}, {TEXT("Icons.Search"), TEXT("Search")},
			{TEXT("Icons.Refresh"), TEXT("Refresh")}, {TEXT("Icons.Clipboard"), TEXT("Clipboard")}, {TEXT("Icons.Folder"), TEXT("Folder")},
			{TEXT("Icons.FolderOpen"), TEXT("FolderOpen")}, {TEXT("Icons.SuccessWithColor"), TEXT("Success")}, {TEXT("Icons.ErrorWithColor"), TEXT("Fail")},
			{TEXT("Icons.Warning"), TEXT("Fail")}, {TEXT("Icons.Info"), TEXT("Info")}, {TEXT("ClassIcon.Default"), TEXT("ClassIcon")}, {TEXT("GenericFile"), TEXT("File")}};
		for (const auto& Glyph : Glyphs)
		{
			Style.Set(FName(Glyph[0]), new FSlateImageBrush(Icon(Glyph[1])));
		}
		// The size is what the brush asks for in layout; glyphs are drawn in proportion to the
		// rectangle they get, so the 64-unit version is the small one enlarged.
		Style.Set("ClassThumbnail.Default", new FSlateImageBrush(Icon(TEXT("ClassThumbnail"), 64.0f)));
		Style.Set("ContentBrowser.ListViewFolderIcon", new FSlateImageBrush(Icon(TEXT("Folder"), 64.0f)));
		// The classes the editor draws with artwork of their own, as a small icon and a tile-sized thumbnail.
		const TCHAR* ClassNames[] = {TEXT("StaticMesh"), TEXT("SkeletalMesh"), TEXT("Skeleton"), TEXT("PhysicsAsset"), TEXT("AnimSequence"),
			TEXT("AnimMontage"), TEXT("AnimBlueprint"), TEXT("BlendSpace"), TEXT("Material"), TEXT("MaterialInstanceConstant"),
			TEXT("MaterialFunction"), TEXT("MaterialParameterCollection"), TEXT("Texture2D"), TEXT("TextureCube"), TEXT("TextureRenderTarget2D"),
			TEXT("Blueprint"), TEXT("WidgetBlueprint"), TEXT("SoundWave"), TEXT("SoundCue"), TEXT("World"), TEXT("DataTable"), TEXT("CurveFloat"),
			TEXT("NiagaraSystem"), TEXT("ParticleSystem"), TEXT("Font"), TEXT("PhysicalMaterial"), TEXT("LevelSequenceActor"), TEXT("Actor"),
			TEXT("StaticMeshActor")};
		for (const TCHAR* ClassName : ClassNames)
		{
			// For StaticMesh this gives the glyph Class.StaticMesh, stored as ClassIcon.StaticMesh
			// at 16 units and ClassThumbnail.StaticMesh at 64. The painter cuts the Class. part
			// off again and chooses a drawing by words in the class name; a class it has no
			// drawing for, such as DataTable, gets the framed box.
			const FString Glyph = FString(TEXT("Class.")) + ClassName;
			Style.Set(FName(FString(TEXT("ClassIcon.")) + ClassName), new FSlateImageBrush(Icon(*Glyph)));
			Style.Set(FName(FString(TEXT("ClassThumbnail.")) + ClassName), new FSlateImageBrush(Icon(*Glyph, 64.0f)));
		}
	}

	FSlateStyleSet& CoreStyleSet()
	{
		// The lambda runs once, on the first call. The set is filled before it is registered, so a
		// lookup through the registry cannot find it half built, and it is not deleted, so
		// references to it and its brushes stay good until the process ends.
		static FSlateStyleSet* Style = [] {
			FSlateStyleSet* NewStyle = new FSlateStyleSet(FCoreStyle::GetCoreStyleSetName());
			FillCommonStyle(*NewStyle);
			FSlateStyleRegistry::RegisterSlateStyle(*NewStyle);
			return NewStyle;
		}();
		return *Style;
	}

	FSlateStyleSet& EditorStyleSet()
	{
		static FSlateStyleSet* Style = [] {
			// The name equals the starting value of AppStyleSetName, which is why FAppStyle::Get
			// finds this set until another name is chosen.
			FSlateStyleSet* NewStyle = new FSlateStyleSet(FName(TEXT("EditorStyle")));
			FillApplicationStyle(*NewStyle);
			FSlateStyleRegistry::RegisterSlateStyle(*NewStyle);
			return NewStyle;
		}();
		return *Style;
	}

	// Hands out the stored name itself, not a copy: SetAppStyleSetName assigns through the
	// reference and the getters read the same variable.
	FName& AppStyleSetName()
	{
		static FName Name(TEXT("EditorStyle"));
		return Name;
	}
}

// Each line defines the type's TypeName and its GetDefault, which builds the style on first call
// and returns the same object afterwards. A new style type needs a MakeDefault function of the
// matching name above and a line here, outside the namespace because the members belong to global
// types.
OXT_DEFINE_STYLE_TYPE(FTextBlockStyle)
OXT_DEFINE_STYLE_TYPE(FButtonStyle)
OXT_DEFINE_STYLE_TYPE(FComboButtonStyle)
OXT_DEFINE_STYLE_TYPE(FComboBoxStyle)
OXT_DEFINE_STYLE_TYPE(FCheckBoxStyle)
OXT_DEFINE_STYLE_TYPE(FEditableTextBoxStyle)
OXT_DEFINE_STYLE_TYPE(FSearchBoxStyle)
OXT_DEFINE_STYLE_TYPE(FProgressBarStyle)
OXT_DEFINE_STYLE_TYPE(FExpandableAreaStyle)
OXT_DEFINE_STYLE_TYPE(FScrollBoxStyle)
OXT_DEFINE_STYLE_TYPE(FSplitterStyle)
OXT_DEFINE_STYLE_TYPE(FTableRowStyle)
OXT_DEFINE_STYLE_TYPE(FWindowStyle)

const ISlateStyle& FCoreStyle::Get()
{
	return UE::StandIn::Slate::CoreStyleSet();
}

// The typeface is passed on unchecked; a name without a known weight word is drawn in the normal
// weight.
FSlateFontInfo FCoreStyle::GetDefaultFontStyle(const FName TypefaceFontName, const float Size)
{
	return FSlateFontInfo(TypefaceFontName, Size);
}

const ISlateStyle& FAppStyle::Get()
{
	// Called for its side effect: it makes sure the editor set exists and is registered before the
	// registry is searched, even on the very first call.
	UE::StandIn::Slate::EditorStyleSet();
	const ISlateStyle* Style = FSlateStyleRegistry::FindSlateStyle(UE::StandIn::Slate::AppStyleSetName());
	// A chosen name that no registered set carries falls back to the editor set, so callers get a
	// usable style in either case. The set returned may differ from one call to the next if the
	// name is changed in between.
	return Style ? *Style : UE::StandIn::Slate::EditorStyleSet();
}

const FName FAppStyle::GetAppStyleSetName()
{
	return UE::StandIn::Slate::AppStyleSetName();
}

void FAppStyle::SetAppStyleSetName(const FName& InName)
{
	// Stores the name without looking it up, so it may be set before its style set is registered;
	// until then FAppStyle::Get returns the editor set.
	UE::StandIn::Slate::AppStyleSetName() = InName;
}
