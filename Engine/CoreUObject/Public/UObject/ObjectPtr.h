/*
 * Wraps one raw pointer that converts implicitly to and from T*, and neither keeps the object
 * alive nor deletes it.
 */
#pragma once

#include "CoreMinimal.h"

// The engine's object pointer; a plain pointer here (no lazy loading of references).
template <typename T>
struct TObjectPtr
{
	TObjectPtr() = default;
	TObjectPtr(std::nullptr_t) {}
	TObjectPtr(T* InObject) : Object(InObject) {}
	// Takes part only where U* converts implicitly to T*: derived to base compiles, base to
	// derived does not.
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TObjectPtr(const TObjectPtr<U>& Other) : Object(Other.Get())
	{
	}

	T* Get() const { return Object; }
	operator T*() const { return Object; }
	T* operator->() const { return Object; }
	// Needs a non-null pointer; nothing is checked here.
	T& operator*() const { return *Object; }
	explicit operator bool() const { return Object != nullptr; }
	TObjectPtr& operator=(T* InObject)
	{
		Object = InObject;
		return *this;
	}
	bool operator==(const TObjectPtr& Other) const { return Object == Other.Object; }
	bool operator==(const T* Other) const { return Object == Other; }
	bool operator==(std::nullptr_t) const { return Object == nullptr; }
	// Hashes the address, not the object's contents; two addresses equal in their low 32 bits
	// collide.
	friend uint32 GetTypeHash(const TObjectPtr& Ptr) { return (uint32)(UPTRINT)Ptr.Object; }

private:
	T* Object = nullptr;
};
