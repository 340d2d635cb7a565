/*
 * Gives sole ownership of a heap object through std::unique_ptr, with checked dereferencing.
 * Ownership moves between pointer types by releasing from the source first, so two owners never
 * hold one object.
 */
#pragma once

#include "CoreTypes.h"

#include <memory>

template <typename T, typename Deleter = std::default_delete<T>>
class TUniquePtr
{
public:
	TUniquePtr() = default;
	TUniquePtr(std::nullptr_t) {}
	explicit TUniquePtr(T* Object) : Ptr(Object) {}
	/* The object is later deleted as a T, so a base T needs a virtual destructor. */
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TUniquePtr(TUniquePtr<U>&& Other) : Ptr(Other.Release()) {}
	/* Templates don't count as move operations, so the same-type ones are declared; that also
	   disables copying. */
	TUniquePtr(TUniquePtr&&) noexcept = default;
	TUniquePtr& operator=(TUniquePtr&&) noexcept = default;
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TUniquePtr& operator=(TUniquePtr<U>&& Other)
	{
		Ptr.reset(Other.Release());
		return *this;
	}
	TUniquePtr& operator=(std::nullptr_t)
	{
		Ptr.reset();
		return *this;
	}

	T* Get() const { return Ptr.get(); }
	bool IsValid() const { return (bool)Ptr; }
	explicit operator bool() const { return (bool)Ptr; }
	T* operator->() const
	{
		check(Ptr);
		return Ptr.get();
	}
	T& operator*() const
	{
		check(Ptr);
		return *Ptr;
	}
	/* The caller becomes responsible for deleting the returned object. */
	T* Release() { return Ptr.release(); }
	void Reset(T* Object = nullptr) { Ptr.reset(Object); }
	bool operator==(std::nullptr_t) const { return !Ptr; }
	bool operator!=(std::nullptr_t) const { return (bool)Ptr; }

private:
	std::unique_ptr<T, Deleter> Ptr;
};

template <typename T, typename... ArgTypes>
inline TUniquePtr<T> MakeUnique(ArgTypes&&... Args)
{
	return TUniquePtr<T>(new T(std::forward<ArgTypes>(Args)...));
}
