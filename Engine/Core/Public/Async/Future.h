#pragma once

#include "CoreTypes.h"
#include "Templates/Function.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace UE::StandIn::Private
{
	template <typename T>
	struct TFutureStorage
	{
		using Type = T;
	};
	template <>
	struct TFutureStorage<void>
	{
		using Type = bool;
	};

	// What a promise and its futures share: the value once set, and what to run when it is.
	template <typename T>
	class TFutureState
	{
	public:
		using FStored = typename TFutureStorage<T>::Type;

		explicit TFutureState(TUniqueFunction<void()> InCompletionCallback = nullptr) : CompletionCallback(std::move(InCompletionCallback)) {}

		bool IsComplete() const
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			return bComplete;
		}
		void Wait() const
		{
			std::unique_lock<std::mutex> Lock(Mutex);
			Cv.wait(Lock, [this] { return bComplete; });
		}
		bool WaitFor(double Seconds) const
		{
			std::unique_lock<std::mutex> Lock(Mutex);
			return Cv.wait_for(Lock, std::chrono::duration<double>(Seconds > 0.0 ? Seconds : 0.0), [this] { return bComplete; });
		}
		// Only after Wait: the value never changes once set.
		FStored& GetValue() { return *Value; }

		// The completion callback runs before anyone sees the future ready, so a waiter that wakes can rely
		// on what the callback did.
		template <typename... ArgTypes>
		void EmplaceResult(ArgTypes&&... Args)
		{
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				check(!Value.has_value());
				Value.emplace(std::forward<ArgTypes>(Args)...);
			}
			if (CompletionCallback)
			{
				CompletionCallback();
			}
			TUniqueFunction<void()> Continuation;
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				bComplete = true;
				Continuation = std::move(Then);
			}
			Cv.notify_all();
			if (Continuation)
			{
				Continuation();
			}
		}
		// Runs at once, on this thread, when the value is already there; else on the thread that sets it.
		void SetContinuation(TUniqueFunction<void()> InThen)
		{
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				if (!bComplete)
				{
					Then = std::move(InThen);
					return;
				}
			}
			InThen();
		}

	private:
		mutable std::mutex Mutex;
		mutable std::condition_variable Cv;
		std::optional<FStored> Value;
		bool bComplete = false;
		TUniqueFunction<void()> CompletionCallback;
		TUniqueFunction<void()> Then;
	};

	template <typename DurationType>
	double ToSeconds(const DurationType& Duration)
	{
		if constexpr (std::is_arithmetic_v<DurationType>)
		{
			return (double)Duration;
		}
		else
		{
			return Duration.GetTotalSeconds();
		}
	}
}

template <typename T>
class TFuture;
template <typename T>
class TSharedFuture;
template <typename T>
class TPromise;

// Shared by TFuture and TSharedFuture: waiting and readiness.
template <typename T>
class TFutureBase
{
public:
	bool IsValid() const { return (bool)State; }
	bool IsReady() const { return State && State->IsComplete(); }
	void Wait() const
	{
		if (State)
		{
			State->Wait();
		}
	}
	// Takes an FTimespan (or a number of seconds); true when the value arrived in time.
	template <typename DurationType>
	bool WaitFor(const DurationType& Duration) const
	{
		return State && State->WaitFor(UE::StandIn::Private::ToSeconds(Duration));
	}

protected:
	using FState = UE::StandIn::Private::TFutureState<T>;
	TFutureBase() = default;
	explicit TFutureBase(std::shared_ptr<FState> InState) : State(std::move(InState)) {}
	std::shared_ptr<FState> State;
};

// The value a promise will set, read once it is there (Get waits for it).
template <typename T>
class TFuture : public TFutureBase<T>
{
	using Super = TFutureBase<T>;
	template <typename>
	friend class TPromise;
	template <typename>
	friend class TFuture;

public:
	TFuture() = default;
	TFuture(TFuture&&) noexcept = default;
	TFuture& operator=(TFuture&&) noexcept = default;
	TFuture(const TFuture&) = delete;
	TFuture& operator=(const TFuture&) = delete;

	decltype(auto) Get() const
	{
		check(this->State);
		this->State->Wait();
		if constexpr (!std::is_void_v<T>)
		{
			return (const T&)this->State->GetValue();
		}
	}
	// Moves the value out and leaves this future invalid.
	T Consume()
	{
		check(this->State);
		this->State->Wait();
		std::shared_ptr<typename Super::FState> Taken = std::move(this->State);
		if constexpr (!std::is_void_v<T>)
		{
			return std::move(Taken->GetValue());
		}
	}
	void Reset() { this->State.reset(); }
	TSharedFuture<T> Share() { return TSharedFuture<T>(std::move(this->State)); }

	// Calls Continuation(TFuture<T>) once the value is set, on the thread that set it; this future becomes invalid.
	template <typename FuncType>
	auto Then(FuncType&& Continuation);
	// As Then, with the value itself.
	template <typename FuncType>
	auto Next(FuncType&& Continuation);

private:
	explicit TFuture(std::shared_ptr<typename Super::FState> InState) : Super(std::move(InState)) {}
};

template <typename T>
class TSharedFuture : public TFutureBase<T>
{
	using Super = TFutureBase<T>;
	template <typename>
	friend class TFuture;

public:
	TSharedFuture() = default;

	decltype(auto) Get() const
	{
		check(this->State);
		this->State->Wait();
		if constexpr (!std::is_void_v<T>)
		{
			return (const T&)this->State->GetValue();
		}
	}
	void Reset() { this->State.reset(); }

private:
	explicit TSharedFuture(std::shared_ptr<typename Super::FState> InState) : Super(std::move(InState)) {}
};

template <typename T>
class TPromise
{
	using FState = UE::StandIn::Private::TFutureState<T>;

public:
	TPromise() : State(std::make_shared<FState>()) {}
	// The callback runs on the thread that sets the value, right after it is set.
	explicit TPromise(TUniqueFunction<void()> CompletionCallback) : State(std::make_shared<FState>(std::move(CompletionCallback))) {}
	TPromise(TPromise&&) noexcept = default;
	TPromise& operator=(TPromise&&) noexcept = default;
	TPromise(const TPromise&) = delete;
	TPromise& operator=(const TPromise&) = delete;

	// Only one future per promise, as in the engine.
	TFuture<T> GetFuture()
	{
		check(State && !bFutureRetrieved);
		bFutureRetrieved = true;
		return TFuture<T>(State);
	}
	template <typename U = T, typename = std::enable_if_t<!std::is_void_v<U>>>
	void SetValue(const U& Value)
	{
		State->EmplaceResult(Value);
	}
	template <typename U = T, typename = std::enable_if_t<!std::is_void_v<U>>>
	void SetValue(U&& Value)
	{
		State->EmplaceResult(std::move(Value));
	}
	template <typename U = T, typename = std::enable_if_t<std::is_void_v<U>>>
	void SetValue()
	{
		State->EmplaceResult(true);
	}
	template <typename... ArgTypes>
	void EmplaceValue(ArgTypes&&... Args)
	{
		State->EmplaceResult(std::forward<ArgTypes>(Args)...);
	}
	bool IsFulfilled() const { return State && State->IsComplete(); }

private:
	std::shared_ptr<FState> State;
	bool bFutureRetrieved = false;
};

namespace UE::StandIn::Private
{
	template <typename R, typename FuncType, typename... ArgTypes>
	void SetPromiseFromCall(TPromise<R>& Promise, FuncType& Func, ArgTypes&&... Args)
	{
		if constexpr (std::is_void_v<R>)
		{
			Func(std::forward<ArgTypes>(Args)...);
			Promise.SetValue();
		}
		else
		{
			Promise.SetValue(Func(std::forward<ArgTypes>(Args)...));
		}
	}
}

template <typename T>
template <typename FuncType>
auto TFuture<T>::Then(FuncType&& Continuation)
{
	using R = std::invoke_result_t<std::decay_t<FuncType>&, TFuture<T>>;
	check(this->State);
	auto Promise = std::make_shared<TPromise<R>>();
	TFuture<R> Result = Promise->GetFuture();
	std::shared_ptr<typename Super::FState> Source = this->State;
	this->State.reset();
	// Weak, so that a promise never fulfilled does not keep its state alive through its own continuation;
	// whoever runs the continuation holds the state.
	std::weak_ptr<typename Super::FState> WeakSource = Source;
	Source->SetContinuation([WeakSource, Promise, Func = std::forward<FuncType>(Continuation)]() mutable
	{
		UE::StandIn::Private::SetPromiseFromCall(*Promise, Func, TFuture<T>(WeakSource.lock()));
	});
	return Result;
}

template <typename T>
template <typename FuncType>
auto TFuture<T>::Next(FuncType&& Continuation)
{
	return Then([Func = std::forward<FuncType>(Continuation)](TFuture<T> Future) mutable
	{
		if constexpr (std::is_void_v<T>)
		{
			Future.Get();
			return Func();
		}
		else
		{
			return Func(Future.Consume());
		}
	});
}

template <typename T>
TFuture<T> MakeFulfilledPromise(T Value)
{
	TPromise<T> Promise;
	Promise.SetValue(std::move(Value));
	return Promise.GetFuture();
}
