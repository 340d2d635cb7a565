/*
 * Keeps named style values in one map per kind, filled by the Set overloads and read through the
 * ISlateStyle lookups. Because the maps are separate, one name can hold a brush, a font and a
 * number at the same time. A module normally sets the content roots first, builds file paths with
 * the RootTo helpers, and then stores brushes and widget styles made from them.
 */
#pragma once

#include "CoreMinimal.h"
#include "Styling/ISlateStyle.h"
#include "Brushes/SlateImageBrush.h"
#include "Brushes/SlateBoxBrush.h"
#include "Brushes/SlateBorderBrush.h"
#include "Brushes/SlateColorBrush.h"
#include "Brushes/SlateRoundedBoxBrush.h"
#include "Brushes/SlateNoResource.h"

#include <map>
#include <memory>

// A style set that a module fills at start-up and registers with FSlateStyleRegistry.
class FSlateStyleSet : public ISlateStyle
{
public:
	explicit FSlateStyleSet(const FName& InStyleSetName);
	~FSlateStyleSet() override;

	const FName& GetStyleSetName() const override { return StyleSetName; }
	// Set this before calling RootToContentDir: the paths are built at the time of the call, so
	// strings already returned keep the old root.
	void SetContentRoot(const FString& InContentRootDir) { ContentRootDir = InContentRootDir; }
	void SetCoreContentRoot(const FString& InCoreContentRootDir) { CoreContentRootDir = InCoreContentRootDir; }
	const FString& GetContentRootDir() const { return ContentRootDir; }
	// The slash joins before the plus appends, so the extension must bring its own dot: root
	// "Content", path "Icons/Save" and ".png" give "Content/Icons/Save.png".
	FString RootToContentDir(const FString& RelativePath, const TCHAR* Extension) const { return ContentRootDir / RelativePath + Extension; }
	FString RootToContentDir(const FString& RelativePath) const { return ContentRootDir / RelativePath; }
	FString RootToContentDir(const TCHAR* RelativePath, const TCHAR* Extension) const { return RootToContentDir(FString(RelativePath), Extension); }
	FString RootToContentDir(const ANSICHAR* RelativePath, const TCHAR* Extension) const { return RootToContentDir(FString(RelativePath), Extension); }
	FString RootToCoreContentDir(const FString& RelativePath, const TCHAR* Extension) const { return CoreContentRootDir / RelativePath + Extension; }

	// The style set takes ownership of the brushes given to it.
	void Set(const FName PropertyName, FSlateBrush* InBrush);
	void Set(const FName PropertyName, const FSlateFontInfo& InFontStyle);
	void Set(const FName PropertyName, const FLinearColor& InColor);
	// Converted explicitly to pick the FLinearColor overload, since an FColor also converts to
	// FSlateColor.
	void Set(const FName PropertyName, const FColor& InColor) { Set(PropertyName, FLinearColor(InColor)); }
	void Set(const FName PropertyName, const FSlateColor& InColor);
	void Set(const FName PropertyName, float InFloat);
	void Set(const FName PropertyName, const FVector2D& InVector);
	void Set(const FName PropertyName, const FMargin& InMargin);
	// The base-class condition keeps this template away from other values. Without it, a pointer
	// to a class derived from FSlateBrush would match here exactly and bypass the overload that
	// takes ownership of brushes.
	template <typename DefinitionType, typename = std::enable_if_t<std::is_base_of_v<FSlateWidgetStyle, DefinitionType>>>
	void Set(const FName PropertyName, const DefinitionType& InStyleDefinition)
	{
		// Stores a copy, so later changes to InStyleDefinition have no effect here. The key is the
		// name alone, not the type: a button style set under the name of a text style replaces it.
		WidgetStyleValues[PropertyName] = std::make_shared<DefinitionType>(InStyleDefinition);
	}

	const FSlateBrush* GetBrush(const FName PropertyName, const ANSICHAR* Specifier = nullptr) const override;
	// The default argument is repeated because C++ takes it from the static type of the caller's
	// expression, not from the overridden method.
	const FSlateBrush* GetOptionalBrush(const FName PropertyName, const ANSICHAR* Specifier = nullptr,
		const FSlateBrush* const DefaultBrush = GetNoBrush()) const override;
	const FSlateBrush* GetDefaultBrush() const override;
	const FSlateFontInfo GetFontStyle(const FName PropertyName, const ANSICHAR* Specifier = nullptr) const override;
	const FLinearColor& GetColor(const FName PropertyName, const ANSICHAR* Specifier = nullptr) const override;
	const FSlateColor GetSlateColor(const FName PropertyName, const ANSICHAR* Specifier = nullptr) const override;
	float GetFloat(const FName PropertyName, const ANSICHAR* Specifier = nullptr) const override;
	FVector2D GetVector(const FName PropertyName, const ANSICHAR* Specifier = nullptr) const override;
	const FMargin& GetMargin(const FName PropertyName, const ANSICHAR* Specifier = nullptr) const override;
	// Takes the full name, with any specifier already joined to it.
	bool HasBrush(const FName PropertyName) const override { return BrushResources.count(PropertyName) > 0; }
	bool HasFont(const FName PropertyName) const override { return FontInfoResources.count(PropertyName) > 0; }
	// A colour sits in one of two maps, depending on whether it was set as a linear or a Slate
	// colour, so both are checked.
	bool HasColor(const FName PropertyName) const override { return ColorValues.count(PropertyName) > 0 || SlateColorValues.count(PropertyName) > 0; }

protected:
	// StyleName arrives with its specifier joined. GetWidgetStyle casts the result to the wanted
	// type without a check, so a record of another type must never be returned; null makes it fall
	// back to the type's default.
	const FSlateWidgetStyle* GetWidgetStyleInternal(const FName DesiredTypeName, const FName StyleName, bool bWarnIfNotFound) const override;
	void LogMissing(const TCHAR* Kind, const FName& Name) const;

	struct FNameLess
	{
		bool operator()(const FName& A, const FName& B) const { return A.GetComparisonIndex() < B.GetComparisonIndex(); }
	};

	FName StyleSetName;
	FString ContentRootDir;
	FString CoreContentRootDir;
	// Owns the brushes, so a raw pointer to one dies when its entry is replaced or the set is
	// destroyed.
	std::map<FName, std::unique_ptr<FSlateBrush>, FNameLess> BrushResources;
	std::map<FName, FSlateFontInfo, FNameLess> FontInfoResources;
	std::map<FName, FLinearColor, FNameLess> ColorValues;
	std::map<FName, FSlateColor, FNameLess> SlateColorValues;
	std::map<FName, float, FNameLess> FloatValues;
	std::map<FName, FVector2D, FNameLess> Vector2DValues;
	std::map<FName, FMargin, FNameLess> MarginValues;
	std::map<FName, std::shared_ptr<FSlateWidgetStyle>, FNameLess> WidgetStyleValues;
};

