/*
 * Wraps callables of differing types behind one signature, in a copyable form built on
 * std::function and a move-only form with its own virtual wrapper. Both may be empty, and calling
 * an empty one trips a check.
 */
#pragma once

#include "CoreTypes.h"

#include <functional>
#include <memory>

template <typename FuncType>
class TFunction;

// Copyable callable, as the engine's TFunction (std::function underneath).
template <typename Ret, typename... ParamTypes>
class TFunction<Ret(ParamTypes...)>
{
public:
	TFunction() = default;
	TFunction(std::nullptr_t) {}
	// Excluding TFunction itself leaves copies and moves to the implicit constructors instead of
	// wrapping one TFunction inside another.
	template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TFunction> && std::is_invocable_r_v<Ret, F&, ParamTypes...>>>
	TFunction(F&& Func) : Impl(std::forward<F>(Func)) {}

	Ret operator()(ParamTypes... Params) const
	{
		check((bool)Impl);
		return Impl(std::forward<ParamTypes>(Params)...);
	}
	bool IsSet() const { return (bool)Impl; }
	explicit operator bool() const { return (bool)Impl; }
	void Reset() { Impl = nullptr; }
	bool operator==(std::nullptr_t) const { return !Impl; }
	bool operator!=(std::nullptr_t) const { return (bool)Impl; }

private:
	std::function<Ret(ParamTypes...)> Impl;
};

template <typename FuncType>
class TUniqueFunction;

// Move-only callable: it can hold lambdas that capture move-only state.
template <typename Ret, typename... ParamTypes>
class TUniqueFunction<Ret(ParamTypes...)>
{
	struct FCallable
	{
		virtual ~FCallable() = default;
		virtual Ret Call(ParamTypes... Params) = 0;
	};
	// Keeps the concrete callable behind the FCallable interface, so the owner needs to know only
	// the signature.
	template <typename F>
	struct TCallable final : FCallable
	{
		explicit TCallable(F&& InFunc) : Func(std::move(InFunc)) {}
		Ret Call(ParamTypes... Params) override { return Func(std::forward<ParamTypes>(Params)...); }
		F Func;
	};

public:
	TUniqueFunction() = default;
	TUniqueFunction(std::nullptr_t) {}
	TUniqueFunction(TUniqueFunction&&) noexcept = default;
	TUniqueFunction& operator=(TUniqueFunction&&) noexcept = default;
	template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TUniqueFunction> && std::is_invocable_r_v<Ret, std::decay_t<F>&, ParamTypes...>>>
	TUniqueFunction(F&& Func)
	{
		using D = std::decay_t<F>;
		if constexpr (std::is_same_v<D, TFunction<Ret(ParamTypes...)>>)
		{
			// An empty TFunction is still an object, and wrapping it would make IsSet return true;
			// returning early keeps this one empty too.
			if (!Func)
			{
				return;
			}
		}
		// The inner D(...) copies an lvalue or moves an rvalue, giving the temporary that
		// TCallable's constructor can bind to.
		Impl = std::make_unique<TCallable<D>>(D(std::forward<F>(Func)));
	}

	Ret operator()(ParamTypes... Params) const
	{
		check(Impl);
		return Impl->Call(std::forward<ParamTypes>(Params)...);
	}
	bool IsSet() const { return (bool)Impl; }
	explicit operator bool() const { return (bool)Impl; }
	void Reset() { Impl.reset(); }

private:
	std::unique_ptr<FCallable> Impl;
};

// An owning TFunction under another name, so the callable passed in must be copyable.
template <typename FuncType>
using TFunctionRef = TFunction<FuncType>;
