#pragma once

#include "CoreMinimal.h"

// A size that may be unset (the widget then uses its content's size).
struct FOptionalSize
{
	FOptionalSize() = default;
	FOptionalSize(float InSize) : Size(InSize) {}

	bool IsSet() const { return Size != Unspecified; }
	float Get() const { return Size; }
	bool operator==(const FOptionalSize& Other) const { return Size == Other.Size; }

private:
	static constexpr float Unspecified = -1.0f;
	float Size = Unspecified;
};
