/*
 * Stores named brushes, fonts, colors and sizes in style sets and finds the sets again through a
 * registry keyed by name. A getter joins the property name with its specifier, looks in the map
 * for its type and, if the name is missing, usually logs a warning and returns a visible or
 * neutral fallback. FSlateIcon keeps just names and goes through the registry at each call, so a
 * style set must be registered before its icons can show. The shared style colors and input keys
 * are defined here as well.
 */
#include "Styling/SlateStyle.h"
#include "Styling/SlateStyleRegistry.h"
#include "Styling/StyleColors.h"
#include "Textures/SlateIcon.h"
#include "InputCoreTypes.h"
#include "UObject/Object.h"

#include <map>

DEFINE_LOG_CATEGORY_STATIC(LogSlateStyle, Log, All);

namespace
{
	// A visible "missing" brush: the engine shows a checker; the stand-in shows magenta.
	const FSlateBrush& MissingBrush()
	{
		// Static, because callers keep the pointer after the call.
		static FSlateColorBrush Brush(FLinearColor(1.0f, 0.0f, 1.0f, 1.0f));
		return Brush;
	}

	// Orders names by table index instead of comparing text. The order is therefore not
	// alphabetical, and neither is the order in which IterateAllStyles visits the styles.
	struct FRegistryNameLess
	{
		bool operator()(const FName& A, const FName& B) const { return A.GetComparisonIndex() < B.GetComparisonIndex(); }
	};
	// The map holds plain pointers and owns nothing, so a style set must be unregistered before it
	// is destroyed. Being local to the function, the map is built on first use, even when that
	// comes from another file's static initializer.
	std::map<FName, const ISlateStyle*, FRegistryNameLess>& Registry()
	{
		static std::map<FName, const ISlateStyle*, FRegistryNameLess> Styles;
		return Styles;
	}
}

// The brush for "draw nothing", used when an icon's style set is not registered. It differs from
// the magenta brush, which marks a name missing from a set that does exist.
const FSlateBrush* ISlateStyle::GetNoBrush()
{
	static FSlateNoResource NoBrush;
	return &NoBrush;
}

// Adds the specifier with no separator, so it must bring its own dot: "Button" and ".Hovered" give
// "Button.Hovered". A null specifier leaves the name as it is.
FName ISlateStyle::Join(FName First, const ANSICHAR* Second)
{
	if (!Second)
	{
		return First;
	}
	return FName(First.ToString() + FString(Second));
}

FSlateStyleSet::FSlateStyleSet(const FName& InStyleSetName) : StyleSetName(InStyleSetName) {}

FSlateStyleSet::~FSlateStyleSet() = default;

// The set takes ownership, so InBrush must come from new and belong to nobody else. Setting a name
// again deletes its old brush, and pointers that GetBrush returned for it then dangle.
void FSlateStyleSet::Set(const FName PropertyName, FSlateBrush* InBrush)
{
	BrushResources[PropertyName] = std::unique_ptr<FSlateBrush>(InBrush);
}

// Each value type has its own map, so one name can hold, say, a color and a margin at once.
// Setting the same name and type again replaces the value.
void FSlateStyleSet::Set(const FName PropertyName, const FSlateFontInfo& InFontStyle) { FontInfoResources[PropertyName] = InFontStyle; }
void FSlateStyleSet::Set(const FName PropertyName, const FLinearColor& InColor) { ColorValues[PropertyName] = InColor; }
void FSlateStyleSet::Set(const FName PropertyName, const FSlateColor& InColor) { SlateColorValues[PropertyName] = InColor; }
void FSlateStyleSet::Set(const FName PropertyName, float InFloat) { FloatValues[PropertyName] = InFloat; }
void FSlateStyleSet::Set(const FName PropertyName, const FVector2D& InVector) { Vector2DValues[PropertyName] = InVector; }
void FSlateStyleSet::Set(const FName PropertyName, const FMargin& InMargin) { MarginValues[PropertyName] = InMargin; }

void FSlateStyleSet::LogMissing(const TCHAR* Kind, const FName& Name) const
{
	UE_LOG(LogSlateStyle, Warning, TEXT("Unable to find %s '%s' in style set '%s'."), Kind, *Name.ToString(), *StyleSetName.ToString());
}

// The brush still belongs to the set: do not delete it or keep it longer than the set lives.
const FSlateBrush* FSlateStyleSet::GetBrush(const FName PropertyName, const ANSICHAR* Specifier) const
{
	const FName Name = Join(PropertyName, Specifier);
	auto Found = BrushResources.find(Name);
	if (Found != BrushResources.end())
	{
		return Found->second.get();
	}
	LogMissing(TEXT("brush"), Name);
	return GetDefaultBrush();
}

// The quiet version of GetBrush: a missing name logs nothing and gives back DefaultBrush, which
// may be null if the caller passed null.
const FSlateBrush* FSlateStyleSet::GetOptionalBrush(const FName PropertyName, const ANSICHAR* Specifier, const FSlateBrush* const DefaultBrush) const
{
	auto Found = BrushResources.find(Join(PropertyName, Specifier));
	return Found != BrushResources.end() ? Found->second.get() : DefaultBrush;
}

const FSlateBrush* FSlateStyleSet::GetDefaultBrush() const
{
	return &MissingBrush();
}

const FSlateFontInfo FSlateStyleSet::GetFontStyle(const FName PropertyName, const ANSICHAR* Specifier) const
{
	const FName Name = Join(PropertyName, Specifier);
	auto Found = FontInfoResources.find(Name);
	if (Found != FontInfoResources.end())
	{
		return Found->second;
	}
	LogMissing(TEXT("font"), Name);
	// Unlike a missing brush or color, a missing font stays readable on screen, so the warning in
	// the log is the sign to look for.
	return FSlateFontInfo(FName(TEXT("Regular")), 10.0f);
}

// Looks among the plain colors first and then among the Slate colors, so a name set either way is
// found. If both exist, the plain one wins.
const FLinearColor& FSlateStyleSet::GetColor(const FName PropertyName, const ANSICHAR* Specifier) const
{
	const FName Name = Join(PropertyName, Specifier);
	auto Found = ColorValues.find(Name);
	if (Found != ColorValues.end())
	{
		return Found->second;
	}
	auto FoundSlate = SlateColorValues.find(Name);
	if (FoundSlate != SlateColorValues.end())
	{
		return FoundSlate->second.GetSpecifiedColor();
	}
	LogMissing(TEXT("color"), Name);
	// Static because the function returns a reference, which must not point at a local that is
	// gone after the return.
	static const FLinearColor Missing(1.0f, 0.0f, 1.0f, 1.0f);
	return Missing;
}

// The reverse of GetColor: here the Slate color wins. A name found in neither map ends in
// GetColor's warning and magenta.
const FSlateColor FSlateStyleSet::GetSlateColor(const FName PropertyName, const ANSICHAR* Specifier) const
{
	const FName Name = Join(PropertyName, Specifier);
	auto Found = SlateColorValues.find(Name);
	if (Found != SlateColorValues.end())
	{
		return Found->second;
	}
	// Passes on the original two parts, not the joined Name, because GetColor joins them again;
	// Name with the specifier would end in it twice.
	return FSlateColor(GetColor(PropertyName, Specifier));
}

float FSlateStyleSet::GetFloat(const FName PropertyName, const ANSICHAR* Specifier) const
{
	const FName Name = Join(PropertyName, Specifier);
	auto Found = FloatValues.find(Name);
	if (Found != FloatValues.end())
	{
		return Found->second;
	}
	LogMissing(TEXT("float"), Name);
	return 0.0f;
}

FVector2D FSlateStyleSet::GetVector(const FName PropertyName, const ANSICHAR* Specifier) const
{
	const FName Name = Join(PropertyName, Specifier);
	auto Found = Vector2DValues.find(Name);
	if (Found != Vector2DValues.end())
	{
		return Found->second;
	}
	LogMissing(TEXT("vector"), Name);
	return FVector2D(0.0, 0.0);
}

const FMargin& FSlateStyleSet::GetMargin(const FName PropertyName, const ANSICHAR* Specifier) const
{
	const FName Name = Join(PropertyName, Specifier);
	auto Found = MarginValues.find(Name);
	if (Found != MarginValues.end())
	{
		return Found->second;
	}
	LogMissing(TEXT("margin"), Name);
	// Static for the same reason as the fallback color: the caller gets a reference.
	static const FMargin Zero;
	return Zero;
}

// A style of another type under the same name counts as not found, so the caller can cast the
// result to the type it asked for. The warning is optional, but the result is null in either case.
const FSlateWidgetStyle* FSlateStyleSet::GetWidgetStyleInternal(const FName DesiredTypeName, const FName StyleName, bool bWarnIfNotFound) const
{
	auto Found = WidgetStyleValues.find(StyleName);
	if (Found != WidgetStyleValues.end() && Found->second->GetTypeName() == DesiredTypeName)
	{
		return Found->second.get();
	}
	if (bWarnIfNotFound)
	{
		UE_LOG(LogSlateStyle, Warning, TEXT("Unable to find %s '%s' in style set '%s'."), *DesiredTypeName.ToString(), *StyleName.ToString(), *StyleSetName.ToString());
	}
	return nullptr;
}

// The first set to take a name keeps it; a second one is refused with a warning and false, and the
// registry does not change. The address is stored, so the set must stay where it is while
// registered.
bool FSlateStyleRegistry::RegisterSlateStyle(const ISlateStyle& InSlateStyle)
{
	const FName Name = InSlateStyle.GetStyleSetName();
	if (Registry().count(Name))
	{
		UE_LOG(LogSlateStyle, Warning, TEXT("A style set named '%s' is already registered."), *Name.ToString());
		return false;
	}
	Registry()[Name] = &InSlateStyle;
	return true;
}

// Goes by the set's name and not its address. The result is false if nothing was registered under
// it.
bool FSlateStyleRegistry::UnRegisterSlateStyle(const ISlateStyle& InSlateStyle)
{
	return UnRegisterSlateStyle(InSlateStyle.GetStyleSetName());
}

bool FSlateStyleRegistry::UnRegisterSlateStyle(const FName StyleSetName)
{
	return Registry().erase(StyleSetName) > 0;
}

const ISlateStyle* FSlateStyleRegistry::FindSlateStyle(const FName& InSlateStyleName)
{
	auto Found = Registry().find(InSlateStyleName);
	return Found != Registry().end() ? Found->second : nullptr;
}

void FSlateStyleRegistry::GetAllResources(TArray<const FSlateBrush*>& OutResources) {}

bool FSlateStyleRegistry::IterateAllStyles(TFunctionRef<bool(const ISlateStyle&)> Iter)
{
	// A copy: the callback may register or remove styles.
	const auto Styles = Registry();
	for (const auto& Entry : Styles)
	{
		// A false from the callback stops the walk and becomes the result; true means that every
		// style was visited, or that there was none.
		if (!Iter(*Entry.second))
		{
			return false;
		}
	}
	return true;
}

const FName FSlateBrush::GetResourceName() const
{
	// An explicit resource name wins. The object's name is used only when the name is None and an
	// object is set; with neither, the result is None.
	return !ResourceName.IsNone() || !ResourceObject ? ResourceName : ResourceObject->GetFName();
}

// The style is looked up at each call, so an icon may be created before its set is registered. An
// unknown set gives the empty brush, while a known set without this name gives its own fallback.
const FSlateBrush* FSlateIcon::GetIcon() const
{
	const ISlateStyle* Style = FSlateStyleRegistry::FindSlateStyle(StyleSetName);
	return Style ? Style->GetBrush(StyleName) : ISlateStyle::GetNoBrush();
}

const FSlateBrush* FSlateIcon::GetSmallIcon() const
{
	const ISlateStyle* Style = FSlateStyleRegistry::FindSlateStyle(StyleSetName);
	if (!Style)
	{
		return ISlateStyle::GetNoBrush();
	}
	// An icon with no small name of its own uses the normal one.
	return SmallStyleName.IsNone() ? Style->GetBrush(StyleName) : Style->GetBrush(SmallStyleName);
}

// Defines one static color from hex digits in the order red, green, blue and, if there are eight
// digits, alpha. White25 ends in 40, which is 64 of 255, or about a quarter opaque.
#define OXT_STYLE_COLOR(Name, Hex) const FSlateColor FStyleColors::Name(FLinearColor(FColor::FromHex(TEXT(Hex))));
OXT_STYLE_COLOR(Transparent, "00000000")
OXT_STYLE_COLOR(Black, "000000")
OXT_STYLE_COLOR(Title, "0F0F0F")
OXT_STYLE_COLOR(WindowBorder, "0F0F0F")
OXT_STYLE_COLOR(Foldout, "0F0F0F")
OXT_STYLE_COLOR(Input, "0F0F0F")
OXT_STYLE_COLOR(InputOutline, "383838")
OXT_STYLE_COLOR(Recessed, "1A1A1A")
OXT_STYLE_COLOR(Background, "151515")
OXT_STYLE_COLOR(Panel, "242424")
OXT_STYLE_COLOR(Header, "2F2F2F")
OXT_STYLE_COLOR(Dropdown, "383838")
OXT_STYLE_COLOR(DropdownOutline, "484848")
OXT_STYLE_COLOR(Hover, "575757")
OXT_STYLE_COLOR(Hover2, "808080")
OXT_STYLE_COLOR(White, "FFFFFF")
OXT_STYLE_COLOR(White25, "FFFFFF40")
OXT_STYLE_COLOR(Highlight, "0070E0")
OXT_STYLE_COLOR(Primary, "0070E0")
OXT_STYLE_COLOR(PrimaryHover, "0E86FF")
OXT_STYLE_COLOR(PrimaryPress, "0050A0")
OXT_STYLE_COLOR(Secondary, "383838")
OXT_STYLE_COLOR(Foreground, "C0C0C0")
OXT_STYLE_COLOR(ForegroundHover, "FFFFFF")
OXT_STYLE_COLOR(ForegroundInverted, "0F0F0F")
OXT_STYLE_COLOR(ForegroundHeader, "C8C8C8")
OXT_STYLE_COLOR(Select, "0070E0")
OXT_STYLE_COLOR(SelectInactive, "505050")
OXT_STYLE_COLOR(SelectParent, "2F3F5F")
OXT_STYLE_COLOR(SelectHover, "0E86FF")
OXT_STYLE_COLOR(Notifications, "242424")
OXT_STYLE_COLOR(AccentBlue, "26BBFF")
OXT_STYLE_COLOR(AccentGreen, "8BC24A")
OXT_STYLE_COLOR(AccentRed, "FF4040")
OXT_STYLE_COLOR(AccentYellow, "FFF993")
OXT_STYLE_COLOR(AccentOrange, "FFA000")
OXT_STYLE_COLOR(AccentGray, "808080")
OXT_STYLE_COLOR(AccentWhite, "FFFFFF")
OXT_STYLE_COLOR(Warning, "FFB800")
OXT_STYLE_COLOR(Error, "EF3535")
OXT_STYLE_COLOR(Success, "1FE44B")
#undef OXT_STYLE_COLOR

bool FKey::IsMouseButton() const
{
	// The wheel is not a button: MouseScrollUp, MouseScrollDown and MouseWheelAxis give false.
	return *this == EKeys::LeftMouseButton || *this == EKeys::RightMouseButton || *this == EKeys::MiddleMouseButton || *this == EKeys::ThumbMouseButton ||
		*this == EKeys::ThumbMouseButton2;
}

bool FKey::IsModifierKey() const
{
	// Both sides of Shift, Control, Alt and Command count; CapsLock does not, though it is part of
	// the modifier state built from SDL.
	return *this == EKeys::LeftShift || *this == EKeys::RightShift || *this == EKeys::LeftControl || *this == EKeys::RightControl || *this == EKeys::LeftAlt ||
		*this == EKeys::RightAlt || *this == EKeys::LeftCommand || *this == EKeys::RightCommand;
}

// Makes the key's text name from its identifier, so renaming a member also renames the key.
// KeyFromSdl builds letters and function keys from text such as "C" or "F5" and relies on this
// spelling. Digits are spelled out, as an identifier cannot start with one.
#define OXT_KEY(Name) const FKey EKeys::Name(TEXT(#Name));
// Has no name, as it is default-constructed just like the FKey() that KeyFromSdl returns for an
// unknown code.
const FKey EKeys::Invalid;
OXT_KEY(AnyKey) OXT_KEY(LeftMouseButton) OXT_KEY(RightMouseButton) OXT_KEY(MiddleMouseButton) OXT_KEY(ThumbMouseButton) OXT_KEY(ThumbMouseButton2)
OXT_KEY(MouseScrollUp) OXT_KEY(MouseScrollDown) OXT_KEY(MouseWheelAxis) OXT_KEY(BackSpace) OXT_KEY(Tab) OXT_KEY(Enter) OXT_KEY(Pause) OXT_KEY(CapsLock)
OXT_KEY(Escape) OXT_KEY(SpaceBar) OXT_KEY(PageUp) OXT_KEY(PageDown) OXT_KEY(End) OXT_KEY(Home) OXT_KEY(Left) OXT_KEY(Up) OXT_KEY(Right) OXT_KEY(Down)
OXT_KEY(Insert) OXT_KEY(Delete) OXT_KEY(Tilde) OXT_KEY(Zero) OXT_KEY(One) OXT_KEY(Two) OXT_KEY(Three) OXT_KEY(Four) OXT_KEY(Five) OXT_KEY(Six) OXT_KEY(Seven)
OXT_KEY(Eight) OXT_KEY(Nine) OXT_KEY(A) OXT_KEY(B) OXT_KEY(C) OXT_KEY(D) OXT_KEY(E) OXT_KEY(F) OXT_KEY(G) OXT_KEY(H) OXT_KEY(I) OXT_KEY(J) OXT_KEY(K)
OXT_KEY(L) OXT_KEY(M) OXT_KEY(N) OXT_KEY(O) OXT_KEY(P) OXT_KEY(Q) OXT_KEY(R) OXT_KEY(S) OXT_KEY(T) OXT_KEY(U) OXT_KEY(V) OXT_KEY(W) OXT_KEY(X) OXT_KEY(Y)
OXT_KEY(Z) OXT_KEY(F1) OXT_KEY(F2) OXT_KEY(F3) OXT_KEY(F4) OXT_KEY(F5) OXT_KEY(F6) OXT_KEY(F7) OXT_KEY(F8) OXT_KEY(F9) OXT_KEY(F10) OXT_KEY(F11)
OXT_KEY(F12) OXT_KEY(LeftShift) OXT_KEY(RightShift) OXT_KEY(LeftControl) OXT_KEY(RightControl) OXT_KEY(LeftAlt) OXT_KEY(RightAlt) OXT_KEY(LeftCommand)
OXT_KEY(RightCommand)
#undef OXT_KEY
