/*
 * Wraps std::shared_ptr and std::weak_ptr in types that keep a nullable owner, a non-null owner
 * and a non-owning observer apart. Ownership starts in MakeShared, MakeShareable or a constructor
 * taking a raw pointer; from there copies, conversions and casts share one control block. A
 * reference turns into a pointer implicitly, while the way back goes through ToSharedRef, which
 * checks for null. A weak pointer must be pinned before its object can be used. Mode is part of
 * the type but selects no different code: both modes sit on the same standard pointers.
 */
#pragma once

#include "CoreTypes.h"
#include "Templates/UnrealTemplate.h"

#include <memory>

// Shared, weak and unique ownership with the engine's names, over the standard library's thread-safe
// reference counting (the plugin asks for the thread-safe mode everywhere).
enum class ESPMode : uint8 { NotThreadSafe = 0, ThreadSafe = 1, Fast = ThreadSafe };

// Default template arguments may be given just once, so Mode's default stands here and the
// definitions below leave it out.
template <typename ObjectType, ESPMode Mode = ESPMode::ThreadSafe> class TSharedRef;
template <typename ObjectType, ESPMode Mode = ESPMode::ThreadSafe> class TSharedPtr;
template <typename ObjectType, ESPMode Mode = ESPMode::ThreadSafe> class TWeakPtr;
template <typename ObjectType, ESPMode Mode = ESPMode::ThreadSafe> class TSharedFromThis;

namespace UE::SharedPointer::Private
{
	template <typename T>
	struct FAccess;
}

// Copies and moves of the same type are the implicit ones, since a constructor template never
// counts as a copy or move constructor; the templates below add conversions such as derived to
// base.
template <typename ObjectType, ESPMode Mode>
class TSharedPtr
{
public:
	TSharedPtr() = default;
	TSharedPtr(std::nullptr_t) {}
	// The enable_if removes this overload when the pointers don't convert, so type traits and
	// overload resolution see the truth. The control block remembers OtherType and deletes the
	// object as that type, even when ObjectType is a base without a virtual destructor.
	template <typename OtherType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
	explicit TSharedPtr(OtherType* Object) : Ptr(Object) {}
	// The deleter lives in the control block and so isn't part of the pointer's type. It runs when
	// the last owner goes, even if Object was null.
	template <typename OtherType, typename Deleter, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
	TSharedPtr(OtherType* Object, Deleter&& D) : Ptr(Object, std::forward<Deleter>(D)) {}
	template <typename OtherType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
	TSharedPtr(const TSharedPtr<OtherType, Mode>& Other) : Ptr(Other.Ptr) {}
	// Takes over Other's share without touching the count and leaves Other null.
	template <typename OtherType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
	TSharedPtr(TSharedPtr<OtherType, Mode>&& Other) : Ptr(std::move(Other.Ptr)) {}
	// Implicit, because a reference always has something to give; no check is needed in this
	// direction.
	template <typename OtherType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
	TSharedPtr(const TSharedRef<OtherType, Mode>& Other) : Ptr(Other.Ptr) {}
	explicit TSharedPtr(std::shared_ptr<ObjectType> InPtr) : Ptr(std::move(InPtr)) {}

	TSharedPtr& operator=(std::nullptr_t)
	{
		// Gives up this share; the object is destroyed here if it was the last one.
		Ptr.reset();
		return *this;
	}

	ObjectType* Get() const { return Ptr.get(); }
	bool IsValid() const { return (bool)Ptr; }
	explicit operator bool() const { return (bool)Ptr; }
	ObjectType* operator->() const
	{
		check(Ptr);
		return Ptr.get();
	}
	// T stands in for ObjectType so that the signature is formed only on use: TSharedPtr<void>
	// would otherwise fail to compile on void&.
	template <typename T = ObjectType, typename = std::enable_if_t<!std::is_void_v<T>>>
	T& operator*() const
	{
		check(Ptr);
		return *Ptr;
	}
	void Reset() { Ptr.reset(); }
	// With owners on other threads the count may be out of date once it is returned, so use it for
	// diagnostics rather than for decisions.
	int32 GetSharedReferenceCount() const { return (int32)Ptr.use_count(); }
	bool IsUnique() const { return Ptr.use_count() == 1; }
	TSharedRef<ObjectType, Mode> ToSharedRef() const;

	const std::shared_ptr<ObjectType>& GetStd() const { return Ptr; }

	// Compares object addresses, not the objects' values; two null pointers are equal.
	template <typename OtherType>
	bool operator==(const TSharedPtr<OtherType, Mode>& Other) const { return Ptr == Other.Ptr; }
	template <typename OtherType>
	bool operator!=(const TSharedPtr<OtherType, Mode>& Other) const { return Ptr != Other.Ptr; }
	bool operator==(std::nullptr_t) const { return !Ptr; }
	bool operator!=(std::nullptr_t) const { return (bool)Ptr; }
	bool operator<(const TSharedPtr& Other) const { return Ptr < Other.Ptr; }

private:
	// Each instantiation is a separate class, so the converting constructors and comparisons need
	// friendship to reach the other one's Ptr.
	template <typename, ESPMode> friend class TSharedPtr;
	template <typename, ESPMode> friend class TSharedRef;
	template <typename, ESPMode> friend class TWeakPtr;
	std::shared_ptr<ObjectType> Ptr;
};

// Has no default or nullptr constructor, and the constructors that take a raw or standard pointer
// check it. The accessors rely on that and dereference without a check of their own.
template <typename ObjectType, ESPMode Mode>
class TSharedRef
{
public:
	template <typename OtherType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
	explicit TSharedRef(OtherType* Object) : Ptr(Object) { check(Ptr); }
	template <typename OtherType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
	TSharedRef(const TSharedRef<OtherType, Mode>& Other) : Ptr(Other.Ptr) {}
	explicit TSharedRef(std::shared_ptr<ObjectType> InPtr) : Ptr(std::move(InPtr)) { check(Ptr); }

	ObjectType& Get() const { return *Ptr; }
	ObjectType* operator->() const { return Ptr.get(); }
	ObjectType& operator*() const { return *Ptr; }
	bool IsValid() const { return true; }
	int32 GetSharedReferenceCount() const { return (int32)Ptr.use_count(); }
	bool IsUnique() const { return Ptr.use_count() == 1; }
	TSharedPtr<ObjectType, Mode> ToSharedPtr() const { return TSharedPtr<ObjectType, Mode>(*this); }
	TWeakPtr<ObjectType, Mode> ToWeakPtr() const { return TWeakPtr<ObjectType, Mode>(*this); }

	const std::shared_ptr<ObjectType>& GetStd() const { return Ptr; }

	template <typename OtherType>
	bool operator==(const TSharedRef<OtherType, Mode>& Other) const { return Ptr == Other.Ptr; }
	template <typename OtherType>
	bool operator!=(const TSharedRef<OtherType, Mode>& Other) const { return Ptr != Other.Ptr; }
	template <typename OtherType>
	bool operator==(const TSharedPtr<OtherType, Mode>& Other) const { return Ptr == Other.Ptr; }
	template <typename OtherType>
	bool operator!=(const TSharedPtr<OtherType, Mode>& Other) const { return Ptr != Other.Ptr; }
	bool operator<(const TSharedRef& Other) const { return Ptr < Other.Ptr; }

private:
	template <typename, ESPMode> friend class TSharedPtr;
	template <typename, ESPMode> friend class TSharedRef;
	template <typename, ESPMode> friend class TWeakPtr;
	std::shared_ptr<ObjectType> Ptr;
};

template <typename ObjectType, ESPMode Mode>
TSharedRef<ObjectType, Mode> TSharedPtr<ObjectType, Mode>::ToSharedRef() const
{
	// The check comes before the conversion, so a null pointer is caught at the caller's request
	// for a reference. The copy of Ptr adds one owner.
	check(Ptr);
	return TSharedRef<ObjectType, Mode>(Ptr);
}

// Refers to the control block without keeping the object alive. It offers no direct access to the
// object: callers go through Pin.
template <typename ObjectType, ESPMode Mode>
class TWeakPtr
{
public:
	TWeakPtr() = default;
	TWeakPtr(std::nullptr_t) {}
	template <typename OtherType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
	TWeakPtr(const TSharedPtr<OtherType, Mode>& Shared) : Ptr(Shared.Ptr) {}
	template <typename OtherType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
	TWeakPtr(const TSharedRef<OtherType, Mode>& Shared) : Ptr(Shared.Ptr) {}
	template <typename OtherType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
	TWeakPtr(const TWeakPtr<OtherType, Mode>& Other) : Ptr(Other.Ptr) {}
	explicit TWeakPtr(std::weak_ptr<ObjectType> InPtr) : Ptr(std::move(InPtr)) {}

	TWeakPtr& operator=(std::nullptr_t)
	{
		Ptr.reset();
		return *this;
	}

	// The lock is atomic: it either adds an owner or yields null. Keep the result in a local while
	// using the object, as that share is what keeps it alive.
	TSharedPtr<ObjectType, Mode> Pin() const { return TSharedPtr<ObjectType, Mode>(Ptr.lock()); }
	// A true answer can go stale at once if another thread drops the last owner; to use the
	// object, call Pin and test its result.
	bool IsValid() const { return !Ptr.expired(); }
	void Reset() { Ptr.reset(); }
	// An empty or expired pointer pins to null, so it matches when Other is null.
	bool HasSameObject(const void* Other) const { return Pin().Get() == Other; }

	template <typename OtherType>
	bool operator==(const TWeakPtr<OtherType, Mode>& Other) const
	{
		// Two pointers are equal when neither control block orders before the other. This needs no
		// pin and still holds after the object has died; two empty pointers are equal too.
		return !Ptr.owner_before(Other.Ptr) && !Other.Ptr.owner_before(Ptr);
	}
	template <typename OtherType>
	bool operator!=(const TWeakPtr<OtherType, Mode>& Other) const { return !(*this == Other); }

	const std::weak_ptr<ObjectType>& GetStd() const { return Ptr; }

private:
	template <typename, ESPMode> friend class TWeakPtr;
	std::weak_ptr<ObjectType> Ptr;
};

// Lets an object hand out shared references to itself once it is owned by one.
template <typename ObjectType, ESPMode Mode>
class TSharedFromThis : public std::enable_shared_from_this<ObjectType>
{
public:
	// Needs a living shared owner: shared_from_this throws std::bad_weak_ptr without one, so this
	// can't be called from the object's constructor.
	TSharedRef<ObjectType, Mode> AsShared() { return TSharedRef<ObjectType, Mode>(this->shared_from_this()); }
	TSharedRef<const ObjectType, Mode> AsShared() const
	{
		return TSharedRef<const ObjectType, Mode>(std::shared_ptr<const ObjectType>(this->shared_from_this()));
	}
	// Unlike AsShared this doesn't throw when no shared owner exists; it returns an empty weak
	// pointer.
	TWeakPtr<ObjectType, Mode> AsWeak() { return TWeakPtr<ObjectType, Mode>(this->weak_from_this()); }
	// False before the first shared owner takes the object, and again once the last one is gone,
	// which includes the time its destructor runs.
	bool DoesSharedInstanceExist() const { return !this->weak_from_this().expired(); }

protected:
	// Derived classes pass this, so OtherType is deduced as the derived type and the caller gets a
	// reference to that instead of ObjectType. The downcast is static, without a runtime check,
	// and shares the existing control block.
	template <typename OtherType>
	static TSharedRef<OtherType, Mode> SharedThis(OtherType* This)
	{
		return TSharedRef<OtherType, Mode>(std::static_pointer_cast<OtherType>(This->shared_from_this()));
	}
	template <typename OtherType>
	static TSharedRef<const OtherType, Mode> SharedThis(const OtherType* This)
	{
		return TSharedRef<const OtherType, Mode>(std::static_pointer_cast<const OtherType>(This->shared_from_this()));
	}
};

// make_shared puts the object and its counts into one allocation, so the object's memory is freed
// only when the last weak pointer has gone too, though its destructor runs with the last owner.
template <typename ObjectType, typename... ArgTypes>
inline TSharedRef<ObjectType> MakeShared(ArgTypes&&... Args)
{
	return TSharedRef<ObjectType>(std::make_shared<ObjectType>(std::forward<ArgTypes>(Args)...));
}
// Chosen when the caller names the mode explicitly, as in MakeShared<T, ESPMode::ThreadSafe>(...).
template <typename ObjectType, ESPMode Mode, typename... ArgTypes>
inline TSharedRef<ObjectType, Mode> MakeShared(ArgTypes&&... Args)
{
	return TSharedRef<ObjectType, Mode>(std::make_shared<ObjectType>(std::forward<ArgTypes>(Args)...));
}

// Takes ownership of a new object; convertible to a shared pointer or a shared reference.
template <typename ObjectType>
struct TRawPtrProxy
{
	// A plain pointer: the proxy itself never deletes it. Ownership begins at the conversion, and
	// each conversion creates its own control block, so convert a proxy exactly once.
	ObjectType* Object;
	template <typename T, ESPMode M>
	operator TSharedPtr<T, M>() const { return TSharedPtr<T, M>(Object); }
	template <typename T, ESPMode M>
	operator TSharedRef<T, M>() const { return TSharedRef<T, M>(Object); }
};
template <typename ObjectType>
inline TRawPtrProxy<ObjectType> MakeShareable(ObjectType* Object) { return TRawPtrProxy<ObjectType>{Object}; }
// Builds the shared pointer directly, because the deleter has to be handed over when the control
// block is created.
template <typename ObjectType, typename Deleter>
inline TSharedPtr<ObjectType> MakeShareable(ObjectType* Object, Deleter&& D) { return TSharedPtr<ObjectType>(Object, std::forward<Deleter>(D)); }

// The casts share the source's control block, so the result counts as one more owner of the same
// object. They go through GetStd because free functions can't reach Ptr.
template <typename To, typename From, ESPMode Mode>
inline TSharedPtr<To, Mode> StaticCastSharedPtr(const TSharedPtr<From, Mode>& P) { return TSharedPtr<To, Mode>(std::static_pointer_cast<To>(P.GetStd())); }
template <typename To, typename From, ESPMode Mode>
inline TSharedRef<To, Mode> StaticCastSharedRef(const TSharedRef<From, Mode>& R) { return TSharedRef<To, Mode>(std::static_pointer_cast<To>(R.GetStd())); }
// Casts through a pinned pointer, so an expired source gives an empty result.
template <typename To, typename From, ESPMode Mode>
inline TWeakPtr<To, Mode> StaticCastWeakPtr(const TWeakPtr<From, Mode>& W) { return TWeakPtr<To, Mode>(StaticCastSharedPtr<To>(W.Pin())); }
template <typename To, typename From, ESPMode Mode>
inline TSharedPtr<To, Mode> ConstCastSharedPtr(const TSharedPtr<From, Mode>& P) { return TSharedPtr<To, Mode>(std::const_pointer_cast<To>(P.GetStd())); }
template <typename To, typename From, ESPMode Mode>
inline TSharedRef<To, Mode> ConstCastSharedRef(const TSharedRef<From, Mode>& R) { return TSharedRef<To, Mode>(std::const_pointer_cast<To>(R.GetStd())); }

// Hashes the address, in line with operator==, which compares addresses; null gives 0.
template <typename T, ESPMode M>
inline uint32 GetTypeHash(const TSharedPtr<T, M>& P) { return GetTypeHash((const void*)P.Get()); }
template <typename T, ESPMode M>
inline uint32 GetTypeHash(const TSharedRef<T, M>& R) { return GetTypeHash((const void*)&R.Get()); }
template <typename T, ESPMode M>
inline uint32 GetTypeHash(const TWeakPtr<T, M>& W) { return GetTypeHash((const void*)W.Pin().Get()); }

template <typename T, ESPMode M>
inline bool operator==(std::nullptr_t, const TSharedPtr<T, M>& P) { return !P.IsValid(); }
template <typename T, ESPMode M>
inline bool operator!=(std::nullptr_t, const TSharedPtr<T, M>& P) { return P.IsValid(); }

// The standard library's shared and weak pointers hold a pointer to the object and one to its counts, nothing that
// points into the pointer itself: a list of them shifts with one memory move.
namespace UE::StandIn
{
	// The primary template yields false for these types, as their copy operations aren't trivial;
	// each needs its own specialisation.
	template <typename T, ESPMode M>
	inline constexpr bool bBitwiseRelocatable<TSharedPtr<T, M>> = true;
	template <typename T, ESPMode M>
	inline constexpr bool bBitwiseRelocatable<TSharedRef<T, M>> = true;
	template <typename T, ESPMode M>
	inline constexpr bool bBitwiseRelocatable<TWeakPtr<T, M>> = true;
}
