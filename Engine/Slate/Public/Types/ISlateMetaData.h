#pragma once

#include "CoreMinimal.h"

// Data attached to a widget by its maker, found again by type.
class ISlateMetaData
{
public:
	virtual ~ISlateMetaData() = default;
	virtual bool IsOfTypeImpl(const FName& Type) const { return false; }
	template <typename Type>
	bool IsOfType() const { return IsOfTypeImpl(Type::GetTypeId()); }
};

#define SLATE_METADATA_TYPE(TYPE, BASE) \
	static const FName& GetTypeId() { static FName Type(TEXT(#TYPE)); return Type; } \
	virtual bool IsOfTypeImpl(const FName& Type) const override { return GetTypeId() == Type || BASE::IsOfTypeImpl(Type); }

// A name that tests and tools use to find a widget.
class FTagMetaData : public ISlateMetaData
{
public:
	SLATE_METADATA_TYPE(FTagMetaData, ISlateMetaData)

	explicit FTagMetaData(FName InTag) : Tag(InTag) {}
	FName Tag;
};
