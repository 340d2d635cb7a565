#pragma once

#include "CoreMinimal.h"

class UObject;
class UClass;

// Cast<T> follows the object's class chain (the class table), not C++ RTTI, so an object whose class is a
// subclass without a C++ type of its own (a foreign package's NiagaraSystem) still casts to its nearest type.
namespace UE::StandIn::Private
{
	bool IsObjectOfClass(const UObject* Object, const UClass* Class);
	[[noreturn]] void FailCastChecked(const UObject* Object, const UClass* Class);
}

template <typename To, typename From>
To* Cast(From* Src)
{
	if (Src && UE::StandIn::Private::IsObjectOfClass(Src, To::StaticClass()))
	{
		return static_cast<To*>(Src);
	}
	return nullptr;
}

template <typename To, typename From>
const To* Cast(const From* Src)
{
	if (Src && UE::StandIn::Private::IsObjectOfClass(Src, To::StaticClass()))
	{
		return static_cast<const To*>(Src);
	}
	return nullptr;
}

template <typename To, typename From>
To* CastChecked(From* Src)
{
	To* Result = Cast<To>(Src);
	if (!Result)
	{
		UE::StandIn::Private::FailCastChecked(Src, To::StaticClass());
	}
	return Result;
}
