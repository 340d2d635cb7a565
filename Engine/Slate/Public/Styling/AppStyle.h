/*
 * Gives static access to one current style, so that widget code can ask for a brush, font or
 * colour without holding a style object. Apart from GetNoBrush, the lookups call Get() each time
 * and forward to the ISlateStyle it returns; nothing is cached here, so a result follows whatever
 * style Get() returns at that moment. The current style is chosen by name.
 */
#pragma once

#include "CoreMinimal.h"
#include "Styling/ISlateStyle.h"

// The editor's application style: the brushes, fonts and widget styles named the way the editor names them.
class FAppStyle
{
public:
	static const ISlateStyle& Get();
	static const FName GetAppStyleSetName();
	static void SetAppStyleSetName(const FName& InName);
	// Only the name is passed on: this call takes no ownership of InStyle and keeps no pointer to
	// it.
	static void SetAppStyleSet(const ISlateStyle& InStyle) { SetAppStyleSetName(InStyle.GetStyleSetName()); }

	static const FSlateBrush* GetBrush(const FName PropertyName, const ANSICHAR* Specifier = nullptr) { return Get().GetBrush(PropertyName, Specifier); }
	static const FSlateBrush* GetOptionalBrush(const FName PropertyName, const ANSICHAR* Specifier = nullptr, const FSlateBrush* const DefaultBrush = ISlateStyle::GetNoBrush())
	{
		return Get().GetOptionalBrush(PropertyName, Specifier, DefaultBrush);
	}
	static const FSlateFontInfo GetFontStyle(const FName PropertyName, const ANSICHAR* Specifier = nullptr) { return Get().GetFontStyle(PropertyName, Specifier); }
	// The reference is passed through without a copy here, so code that may outlive the style must
	// copy the colour.
	static const FLinearColor& GetColor(const FName PropertyName, const ANSICHAR* Specifier = nullptr) { return Get().GetColor(PropertyName, Specifier); }
	static const FSlateColor GetSlateColor(const FName PropertyName, const ANSICHAR* Specifier = nullptr) { return Get().GetSlateColor(PropertyName, Specifier); }
	static float GetFloat(const FName PropertyName, const ANSICHAR* Specifier = nullptr) { return Get().GetFloat(PropertyName, Specifier); }
	static FVector2D GetVector(const FName PropertyName, const ANSICHAR* Specifier = nullptr) { return Get().GetVector(PropertyName, Specifier); }
	static const FMargin& GetMargin(const FName PropertyName, const ANSICHAR* Specifier = nullptr) { return Get().GetMargin(PropertyName, Specifier); }
	static const FSlateBrush* GetDefaultBrush() { return Get().GetDefaultBrush(); }
	// Static on ISlateStyle, so this needs no current style.
	static const FSlateBrush* GetNoBrush() { return ISlateStyle::GetNoBrush(); }
	template <typename WidgetStyleType>
	static const WidgetStyleType& GetWidgetStyle(const FName PropertyName, const ANSICHAR* Specifier = nullptr)
	{
		return Get().GetWidgetStyle<WidgetStyleType>(PropertyName, Specifier);
	}
};

// The engine's older name for the application style.
using FEditorStyle = FAppStyle;
