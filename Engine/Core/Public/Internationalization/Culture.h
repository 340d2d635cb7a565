#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Templates/SharedPointer.h"

// One language culture. The stand-in knows a single one: English, named "en".
class FCulture
{
public:
	explicit FCulture(const FString& InName) : Name(InName) {}

	const FString& GetName() const { return Name; }

private:
	FString Name;
};

using FCultureRef = TSharedRef<const FCulture>;
using FCulturePtr = TSharedPtr<const FCulture>;
