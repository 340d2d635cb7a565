/*
 * Refers to an object by path, so the reference can exist while the object is not loaded.
 * FSoftObjectPtr holds the path and a weak pointer side by side, and TSoftObjectPtr wraps it,
 * casting what it returns to T. The path alone decides IsNull, while IsValid needs a live object.
 */
#pragma once

#include "CoreMinimal.h"
#include "UObject/SoftObjectPath.h"
#include "UObject/WeakObjectPtrTemplates.h"

// A soft reference: the path, plus the object while it is alive.
struct FSoftObjectPtr
{
	FSoftObjectPtr() = default;
	FSoftObjectPtr(const FSoftObjectPath& InPath) : Path(InPath) {}
	FSoftObjectPtr(const UObject* Object) : Path(Object), Weak(const_cast<UObject*>(Object)) {}

	UObject* Get() const;
	UObject* LoadSynchronous() const;
	const FSoftObjectPath& ToSoftObjectPath() const { return Path; }
	FString ToString() const { return Path.ToString(); }
	bool IsNull() const { return Path.IsNull(); }
	bool IsValid() const { return Get() != nullptr; }
	// True when a path is set but Get finds no object for it; a null reference is not pending.
	bool IsPending() const { return !IsNull() && !IsValid(); }
	void Reset()
	{
		Path.Reset();
		Weak.Reset();
	}

private:
	FSoftObjectPath Path;
	// Mutable so that const methods can still update it.
	mutable FWeakObjectPtr Weak;
};

template <typename T>
struct TSoftObjectPtr
{
	TSoftObjectPtr() = default;
	TSoftObjectPtr(const FSoftObjectPath& InPath) : Ptr(InPath) {}
	TSoftObjectPtr(const T* Object) : Ptr(Object) {}

	// An object of another class casts to null, so IsValid below is false for it too.
	T* Get() const { return Cast<T>(Ptr.Get()); }
	T* LoadSynchronous() const { return Cast<T>(Ptr.LoadSynchronous()); }
	const FSoftObjectPath& ToSoftObjectPath() const { return Ptr.ToSoftObjectPath(); }
	FString ToString() const { return Ptr.ToString(); }
	FString GetAssetName() const { return Ptr.ToSoftObjectPath().GetAssetName(); }
	FString GetLongPackageName() const { return Ptr.ToSoftObjectPath().GetLongPackageName(); }
	bool IsNull() const { return Ptr.IsNull(); }
	bool IsValid() const { return Get() != nullptr; }
	bool IsPending() const { return Ptr.IsPending(); }
	void Reset() { Ptr.Reset(); }

private:
	FSoftObjectPtr Ptr;
};

template <typename T>
using TSoftClassPtr = TSoftObjectPtr<T>;
