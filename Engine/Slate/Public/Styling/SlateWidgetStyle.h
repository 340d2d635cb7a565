#pragma once

#include "CoreMinimal.h"

// The base of the named style records a style set keeps (button, check box, text, ...).
struct FSlateWidgetStyle
{
	virtual ~FSlateWidgetStyle() = default;
	virtual const FName GetTypeName() const = 0;
};

// Declares the type name and the engine's default instance of a style record.
#define OXT_SLATE_STYLE_TYPE(StyleType) \
	static const FName TypeName; \
	const FName GetTypeName() const override { return TypeName; } \
	static const StyleType& GetDefault();

// A setter that returns the record, so that setters chain.
#define OXT_STYLE_SETTER(MemberType, Member) \
	auto& Set##Member(const MemberType& In##Member) \
	{ \
		Member = In##Member; \
		return *this; \
	}
