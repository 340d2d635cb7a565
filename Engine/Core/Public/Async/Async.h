#pragma once

#include "CoreTypes.h"
#include "Async/Future.h"
#include "Async/TaskGraphInterfaces.h"
#include "Templates/Function.h"

// Where Async runs its callable. Every pool-like choice shares the one stand-in thread pool; the game
// thread's choice joins the queue that each frame drains.
enum class EAsyncExecution
{
	TaskGraph,
	TaskGraphMainThread,
	Thread,
	ThreadIfForkSafe,
	ThreadPool,
	LargeThreadPool,
};

namespace UE::StandIn
{
	void DispatchAsync(EAsyncExecution Execution, TUniqueFunction<void()> Work);
}

// Runs the callable as asked and returns the future of its result. The completion callback runs on the
// same thread, right after the result is set.
template <typename CallableType>
auto Async(EAsyncExecution Execution, CallableType&& Callable, TUniqueFunction<void()> CompletionCallback = nullptr)
	-> TFuture<std::invoke_result_t<std::decay_t<CallableType>&>>
{
	using R = std::invoke_result_t<std::decay_t<CallableType>&>;
	TPromise<R> Promise(std::move(CompletionCallback));
	TFuture<R> Future = Promise.GetFuture();
	UE::StandIn::DispatchAsync(Execution,
		[Func = std::forward<CallableType>(Callable), Promise = std::move(Promise)]() mutable
		{
			UE::StandIn::Private::SetPromiseFromCall(Promise, Func);
		});
	return Future;
}

// A thread of its own, as the engine's AsyncThread (stack size and priority are the system's here).
template <typename CallableType>
auto AsyncThread(CallableType&& Callable, uint32 StackSize = 0, int32 ThreadPri = 0, TUniqueFunction<void()> CompletionCallback = nullptr)
{
	(void)StackSize;
	(void)ThreadPri;
	return Async(EAsyncExecution::Thread, std::forward<CallableType>(Callable), std::move(CompletionCallback));
}

// Fire and forget: the game thread target queues for the next frame, every other target runs on the pool.
void AsyncTask(ENamedThreads::Type Thread, TUniqueFunction<void()> Function);
