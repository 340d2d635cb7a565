/*
 * Wraps a value that may be unset, fixed or bound to a getter, behind one Get call. Value doubles
 * as the fixed value and as the cache of the last getter result, and bIsSet records whether
 * anything was ever assigned or bound. The constructors, Create and Bind variants differ only in
 * the kind of delegate they build. The free helpers at the end deduce the attribute's type from
 * what the getter returns.
 */
#pragma once

#include "CoreMinimal.h"

// A value that is either fixed or read from a getter each time it is asked for. Widgets read their
// attributes at every layout and paint, so a bound attribute follows its source without any rebuild.
template <typename ObjectType>
class TAttribute
{
public:
	using FGetter = TDelegate<ObjectType()>;

	TAttribute() = default;

	// Accepts any type ObjectType can be constructed from. TAttribute itself is excluded so that
	// copying an attribute copies its binding instead of being taken as a new fixed value.
	template <typename OtherType,
		typename = std::enable_if_t<!std::is_same_v<std::decay_t<OtherType>, TAttribute> && std::is_constructible_v<ObjectType, const OtherType&>>>
	TAttribute(const OtherType& InInitialValue) : Value(InInitialValue), bIsSet(true)
	{
	}

	template <typename UserClass, typename MethodType, typename... VarTypes>
	TAttribute(UserClass* InUserObject, MethodType InMethod, VarTypes... Vars)
		: Getter(FGetter::CreateSP(InUserObject, InMethod, Vars...)), bIsSet(true)
	{
	}

	template <typename UserClass, ESPMode Mode, typename MethodType, typename... VarTypes>
	TAttribute(const TSharedRef<UserClass, Mode>& InUserObject, MethodType InMethod, VarTypes... Vars)
		: Getter(FGetter::CreateSP(InUserObject, InMethod, Vars...)), bIsSet(true)
	{
	}

	static TAttribute Create(const FGetter& InGetter)
	{
		TAttribute Attribute;
		Attribute.Bind(InGetter);
		return Attribute;
	}
	template <typename FunctorType>
	static TAttribute CreateLambda(FunctorType&& Functor)
	{
		return Create(FGetter::CreateLambda(std::forward<FunctorType>(Functor)));
	}
	template <typename... VarTypes, typename FnType>
	static TAttribute Create(FnType* InFunction, VarTypes... Vars)
	{
		return Create(FGetter::CreateStatic(InFunction, Vars...));
	}

	void Set(const ObjectType& InNewValue)
	{
		// Without the unbind, the next Get would run the old getter and overwrite the new value.
		Getter.Unbind();
		Value = InNewValue;
		bIsSet = true;
	}
	void Bind(const FGetter& InGetter)
	{
		bIsSet = true;
		Getter = InGetter;
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	void Bind(UserClass* InUserObject, MethodType InMethod, VarTypes... Vars)
	{
		Bind(FGetter::CreateSP(InUserObject, InMethod, Vars...));
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	void BindRaw(UserClass* InUserObject, MethodType InMethod, VarTypes... Vars)
	{
		// A raw binding doesn't track the object's lifetime, so the object must outlive the
		// binding.
		Bind(FGetter::CreateRaw(InUserObject, InMethod, Vars...));
	}
	template <typename FnType, typename... VarTypes>
	void BindStatic(FnType InFunction, VarTypes... Vars)
	{
		Bind(FGetter::CreateStatic(InFunction, Vars...));
	}
	template <typename FunctorType>
	void BindLambda(FunctorType&& Functor)
	{
		Bind(FGetter::CreateLambda(std::forward<FunctorType>(Functor)));
	}

	// The getter runs on every read; a dead weak binding falls back to the last value read.
	const ObjectType& Get() const
	{
		if (Getter.IsBound())
		{
			// The result is stored because Get returns a reference. That reference points at
			// Value, so a later Get or Set changes what it shows; copy it to keep a reading.
			Value = Getter.Execute();
		}
		return Value;
	}
	// When unset, this returns a reference to the caller's own argument, so a temporary default
	// must not be held beyond the full expression.
	const ObjectType& Get(const ObjectType& DefaultValue) const { return bIsSet ? Get() : DefaultValue; }

	bool IsSet() const { return bIsSet; }
	bool IsBound() const { return Getter.IsBound(); }
	const FGetter& GetBinding() const { return Getter; }
	bool IdenticalTo(const TAttribute& Other) const
	{
		// Value is only the last reading of a bound attribute, so comparing it would prove
		// nothing. A bound attribute therefore isn't identical even to itself.
		if (IsBound() || Other.IsBound())
		{
			return false;
		}
		return bIsSet == Other.bIsSet && Value == Other.Value;
	}

private:
	mutable ObjectType Value = ObjectType();
	FGetter Getter;
	bool bIsSet = false;
};

template <typename UserClass, typename MethodType>
inline auto MakeAttributeSP(UserClass* Object, MethodType Method)
{
	using ReturnType = std::decay_t<decltype((std::declval<UserClass&>().*Method)())>;
	return TAttribute<ReturnType>::Create(TAttribute<ReturnType>::FGetter::CreateSP(Object, Method));
}
// Object is taken as const, so the method must be a const member.
template <typename UserClass, typename MethodType>
inline auto MakeAttributeRaw(const UserClass* Object, MethodType Method)
{
	using ReturnType = std::decay_t<decltype((std::declval<const UserClass&>().*Method)())>;
	return TAttribute<ReturnType>::Create(TAttribute<ReturnType>::FGetter::CreateRaw(Object, Method));
}
template <typename FunctorType>
inline auto MakeAttributeLambda(FunctorType&& Functor)
{
	using ReturnType = std::decay_t<decltype(Functor())>;
	return TAttribute<ReturnType>::CreateLambda(std::forward<FunctorType>(Functor));
}
