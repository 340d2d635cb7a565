/*
 * Pairs an object's address with a serial number, and lets holders reach the object through Get,
 * which can answer null. FWeakObjectPtr does this untyped; TWeakObjectPtr wraps it and casts the
 * result to T. Serial 0 means no object was set, which keeps an empty pointer apart from one whose
 * object is gone.
 */
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

// A reference that does not keep its object and reads null once the object is gone (marked as garbage or
// destroyed). Objects get a serial number when made, so a new object at a freed address is not taken for the
// old one.
struct FWeakObjectPtr
{
	FWeakObjectPtr() = default;
	FWeakObjectPtr(const UObject* Object) { operator=(Object); }
	FWeakObjectPtr& operator=(const UObject* Object);

	UObject* Get(bool bEvenIfPendingKill = false) const;
	bool IsValid(bool bEvenIfPendingKill = false) const { return Get(bEvenIfPendingKill) != nullptr; }
	bool IsStale() const { return SerialNumber != 0 && Get(true) == nullptr; }
	bool IsExplicitlyNull() const { return SerialNumber == 0; }
	void Reset()
	{
		Object = nullptr;
		SerialNumber = 0;
	}
	bool operator==(const FWeakObjectPtr& Other) const { return Object == Other.Object && SerialNumber == Other.SerialNumber; }
	bool operator!=(const FWeakObjectPtr& Other) const { return !(*this == Other); }
	// Built from the stored pair alone, so the hash stays the same when the object dies and map
	// keys remain findable.
	friend uint32 GetTypeHash(const FWeakObjectPtr& Ptr) { return (uint32)(UPTRINT)Ptr.Object ^ (uint32)Ptr.SerialNumber; }

private:
	const UObject* Object = nullptr;
	uint64 SerialNumber = 0;
};

template <typename T>
struct TWeakObjectPtr
{
	TWeakObjectPtr() = default;
	TWeakObjectPtr(std::nullptr_t) {}
	TWeakObjectPtr(const T* Object) : Weak(Object) {}
	// Goes through Get, so a source whose object is gone arrives as null and its old address and
	// serial are not carried over.
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TWeakObjectPtr(const TWeakObjectPtr<U>& Other) : Weak(Other.Get())
	{
	}
	TWeakObjectPtr& operator=(const T* Object)
	{
		Weak = Object;
		return *this;
	}

	T* Get(bool bEvenIfPendingKill = false) const { return static_cast<T*>(Weak.Get(bEvenIfPendingKill)); }
	bool IsValid(bool bEvenIfPendingKill = false) const { return Weak.IsValid(bEvenIfPendingKill); }
	bool IsStale() const { return Weak.IsStale(); }
	bool IsExplicitlyNull() const { return Weak.IsExplicitlyNull(); }
	void Reset() { Weak.Reset(); }
	T* operator->() const { return Get(); }
	// Get may return null, so test the pointer before dereferencing.
	T& operator*() const { return *Get(); }
	explicit operator bool() const { return IsValid(); }
	bool operator==(const TWeakObjectPtr& Other) const { return Weak == Other.Weak; }
	bool operator!=(const TWeakObjectPtr& Other) const { return Weak != Other.Weak; }
	// Compares the live object, so a pointer whose object is gone equals nullptr; the comparison
	// of two weak pointers uses the stored pair instead.
	bool operator==(const T* Other) const { return Get() == Other; }
	friend uint32 GetTypeHash(const TWeakObjectPtr& Ptr) { return GetTypeHash(Ptr.Weak); }

private:
	FWeakObjectPtr Weak;
};

template <typename T>
TWeakObjectPtr<T> MakeWeakObjectPtr(T* Object)
{
	return TWeakObjectPtr<T>(Object);
}
