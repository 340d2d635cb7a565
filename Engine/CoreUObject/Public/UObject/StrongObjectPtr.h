#pragma once

#include "CoreMinimal.h"
#include "UObject/WeakObjectPtrTemplates.h"

// Keeps an object from collection. Nothing is collected here, so it holds the object as a weak pointer would
// and reads null only once the object is marked as garbage explicitly.
template <typename T>
class TStrongObjectPtr
{
public:
	TStrongObjectPtr() = default;
	explicit TStrongObjectPtr(T* InObject) : Weak(InObject) {}

	T* Get() const { return Weak.Get(); }
	bool IsValid() const { return Weak.IsValid(); }
	explicit operator bool() const { return IsValid(); }
	T* operator->() const { return Get(); }
	T& operator*() const { return *Get(); }
	void Reset(T* InObject = nullptr) { Weak = InObject; }

private:
	TWeakObjectPtr<T> Weak;
};
