#pragma once

#include "CoreMinimal.h"
#include "Math/Vector2D.h"
#include "Math/Vector4.h"
#include "Layout/Margin.h"
#include "Styling/SlateColor.h"

class UObject;

namespace ESlateBrushDrawType
{
	enum Type : uint8
	{
		NoDrawType,
		Box,
		Border,
		Image,
		RoundedBox
	};
}

namespace ESlateBrushTileType
{
	enum Type : uint8
	{
		NoTile,
		Horizontal,
		Vertical,
		Both
	};
}

namespace ESlateBrushImageType
{
	enum Type : uint8
	{
		NoImage,
		FullColor,
		Linear,
		Vector
	};
}

enum class ESlateBrushRoundingType : uint8
{
	FixedRadius,
	HalfHeightRadius
};

// Corner radii (top-left, top-right, bottom-right, bottom-left) and the outline of a rounded box.
struct FSlateBrushOutlineSettings
{
	FSlateBrushOutlineSettings() = default;
	FSlateBrushOutlineSettings(float InUniformRadius) : CornerRadii(InUniformRadius, InUniformRadius, InUniformRadius, InUniformRadius), RoundingType(ESlateBrushRoundingType::FixedRadius) {}
	FSlateBrushOutlineSettings(const FVector4& InRadius) : CornerRadii(InRadius), RoundingType(ESlateBrushRoundingType::FixedRadius) {}
	FSlateBrushOutlineSettings(const FSlateColor& InColor, float InWidth)
		: Color(InColor), Width(InWidth), RoundingType(ESlateBrushRoundingType::HalfHeightRadius)
	{
	}
	FSlateBrushOutlineSettings(const FVector4& InRadius, const FSlateColor& InColor, float InWidth)
		: CornerRadii(InRadius), Color(InColor), Width(InWidth), RoundingType(ESlateBrushRoundingType::FixedRadius)
	{
	}
	FSlateBrushOutlineSettings(float InUniformRadius, const FSlateColor& InColor, float InWidth)
		: FSlateBrushOutlineSettings(FVector4(InUniformRadius, InUniformRadius, InUniformRadius, InUniformRadius), InColor, InWidth)
	{
	}

	FVector4 CornerRadii = FVector4(0.0, 0.0, 0.0, 0.0);
	FSlateColor Color = FLinearColor::Transparent;
	float Width = 0.0f;
	ESlateBrushRoundingType RoundingType = ESlateBrushRoundingType::HalfHeightRadius;
	bool bUseBrushTransparency = false;
};

// How to draw an area: an image (a PNG file named by ResourceName, a texture object as ResourceObject, or a
// plain colour when there is neither), a box or border stretched by its margin, a rounded box, or nothing.
struct FSlateBrush
{
	FSlateBrush() = default;
	virtual ~FSlateBrush() = default;

	FVector2D ImageSize = FVector2D(32.0, 32.0);
	FMargin Margin;
	FSlateColor TintColor = FLinearColor::White;
	FSlateBrushOutlineSettings OutlineSettings;
	ESlateBrushDrawType::Type DrawAs = ESlateBrushDrawType::Image;
	ESlateBrushTileType::Type Tiling = ESlateBrushTileType::NoTile;
	ESlateBrushImageType::Type ImageType = ESlateBrushImageType::NoImage;

	// The resource name, or the resource object's name when the brush has no name of its own.
	const FName GetResourceName() const;
	void SetResourceObject(const FName& InResourceName) { ResourceName = InResourceName; }
	void SetResourceObject(UObject* InResourceObject) { ResourceObject = InResourceObject; }
	UObject* GetResourceObject() const { return ResourceObject; }
	bool HasUObject() const { return ResourceObject != nullptr; }
	const FVector2D& GetImageSize() const { return ImageSize; }
	void SetImageSize(const FVector2D& InSize) { ImageSize = InSize; }
	const FMargin& GetMargin() const { return Margin; }
	ESlateBrushDrawType::Type GetDrawType() const { return DrawAs; }
	ESlateBrushImageType::Type GetImageType() const { return ImageType; }
	FLinearColor GetTint(const FWidgetStyle& InWidgetStyle) const { return TintColor.GetColor(InWidgetStyle); }
	bool IsSet() const { return DrawAs != ESlateBrushDrawType::NoDrawType; }

	bool operator==(const FSlateBrush& Other) const
	{
		return ImageSize == Other.ImageSize && Margin == Other.Margin && TintColor == Other.TintColor && DrawAs == Other.DrawAs && ResourceName == Other.ResourceName &&
			ResourceObject == Other.ResourceObject;
	}
	bool operator!=(const FSlateBrush& Other) const { return !(*this == Other); }

	// The resource path of an image brush; stand-in drawn icons use the prefix "StandInIcon:".
	FName ResourceName;
	// A texture drawn by the brush (a decoded thumbnail); painting shows what its resource last received.
	UObject* ResourceObject = nullptr;

protected:
	FSlateBrush(ESlateBrushDrawType::Type InDrawType, const FName& InResourceName, const FMargin& InMargin,
		ESlateBrushTileType::Type InTiling, ESlateBrushImageType::Type InImageType, const FVector2D& InImageSize,
		const FLinearColor& InTint)
		: ImageSize(InImageSize), Margin(InMargin), TintColor(InTint), DrawAs(InDrawType), Tiling(InTiling), ImageType(InImageType), ResourceName(InResourceName)
	{
	}
	FSlateBrush(ESlateBrushDrawType::Type InDrawType, const FName& InResourceName, const FMargin& InMargin,
		ESlateBrushTileType::Type InTiling, ESlateBrushImageType::Type InImageType, const FVector2D& InImageSize,
		const FSlateColor& InTint)
		: ImageSize(InImageSize), Margin(InMargin), TintColor(InTint), DrawAs(InDrawType), Tiling(InTiling), ImageType(InImageType), ResourceName(InResourceName)
	{
	}
};
