/*
 * Holds a value or nothing by forwarding to std::optional, with reads through GetValue and the
 * operators checked first.
 */
#pragma once

#include "CoreTypes.h"

#include <optional>

struct FNullOpt
{
	/* Taking an int leaves no default constructor, so empty braces cannot become an FNullOpt. */
	explicit constexpr FNullOpt(int) {}
};
inline constexpr FNullOpt NullOpt{0};

template <typename T>
class TOptional
{
public:
	TOptional() = default;
	/* Assigning NullOpt also comes through here: it builds an unset temporary whose assignment
	   clears the target. */
	TOptional(FNullOpt) {}
	TOptional(const T& Value) : Impl(Value) {}
	TOptional(T&& Value) : Impl(std::move(Value)) {}
	template <typename... ArgTypes>
	explicit TOptional(EInPlace, ArgTypes&&... Args) : Impl(std::in_place, std::forward<ArgTypes>(Args)...) {}

	TOptional& operator=(const T& Value)
	{
		Impl = Value;
		return *this;
	}
	TOptional& operator=(T&& Value)
	{
		Impl = std::move(Value);
		return *this;
	}

	bool IsSet() const { return Impl.has_value(); }
	explicit operator bool() const { return Impl.has_value(); }
	T& GetValue()
	{
		check(Impl);
		return *Impl;
	}
	const T& GetValue() const
	{
		check(Impl);
		return *Impl;
	}
	/* May return a reference to Default itself, so Default must outlive any use of the result. */
	const T& Get(const T& Default) const { return Impl ? *Impl : Default; }
	T* GetPtrOrNull() { return Impl ? &*Impl : nullptr; }
	const T* GetPtrOrNull() const { return Impl ? &*Impl : nullptr; }
	T& operator*() { return GetValue(); }
	const T& operator*() const { return GetValue(); }
	T* operator->() { return &GetValue(); }
	const T* operator->() const { return &GetValue(); }
	void Reset() { Impl.reset(); }
	/* Destroys a value already held, so earlier references to it become invalid. */
	template <typename... ArgTypes>
	T& Emplace(ArgTypes&&... Args) { return Impl.emplace(std::forward<ArgTypes>(Args)...); }

	/* Two unset optionals are equal; a set one never equals an unset one. */
	bool operator==(const TOptional& Other) const { return Impl == Other.Impl; }
	bool operator!=(const TOptional& Other) const { return Impl != Other.Impl; }

private:
	std::optional<T> Impl;
};
