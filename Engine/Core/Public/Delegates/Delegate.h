/*
 * Stores callables behind a common signature and calls them singly or as a broadcast list. Each
 * Bind function packs the target and its payload into one std::function, adds a liveness test
 * where the target can expire, and passes both to Set, which installs a fresh shared binding.
 * IsBound consults that test, and both ways of executing check it before calling. The multicast
 * type stores such delegates with a shared alive flag, so removal takes effect even inside a
 * broadcast that is already running. Handles drawn from one process-wide counter connect an added
 * binding to its later removal.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Templates/SharedPointer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Identifies one binding of a multicast delegate, for removal.
class FDelegateHandle
{
public:
	// A tag that separates the constructor drawing a new id from the default one, which leaves the
	// handle invalid.
	enum EGenerateNewHandleType { GenerateNewHandle };
	FDelegateHandle() = default;
	explicit FDelegateHandle(EGenerateNewHandleType) : Id(NextId()) {}
	bool IsValid() const { return Id != 0; }
	void Reset() { Id = 0; }
	bool operator==(const FDelegateHandle& Other) const { return Id == Other.Id; }
	bool operator!=(const FDelegateHandle& Other) const { return Id != Other.Id; }
	friend uint32 GetTypeHash(const FDelegateHandle& H) { return GetTypeHash(H.Id); }
private:
	// The increment comes before the return, so the first id is 1 and 0 stays free to mean
	// "invalid". The atomic counter keeps ids distinct when bindings are created on several
	// threads.
	static uint64 NextId()
	{
		static std::atomic<uint64> Counter{0};
		return ++Counter;
	}
	uint64 Id = 0;
};

namespace UE::Delegates::Private
{
	// The object system installs the liveness test of engine objects, so that delegates bound with
	// BindUObject are skipped once their object is gone.
	using FObjectAliveFn = bool (*)(const void* Object);
	// While no function is installed, IsObjectAlive reports every object as alive.
	extern FObjectAliveFn GIsObjectAlive;
	inline bool IsObjectAlive(const void* Object) { return !GIsObjectAlive || GIsObjectAlive(Object); }
}

template <typename FuncType, typename UserPolicy = void>
class TDelegate;

// Holds at most one binding through a shared pointer. Copies share that binding, including its
// handle and any state in the functor, until one of them is rebound or unbound; the other copies
// then keep the old binding.
template <typename RetType, typename... ParamTypes, typename UserPolicy>
class TDelegate<RetType(ParamTypes...), UserPolicy>
{
	struct FBinding
	{
		std::function<RetType(ParamTypes...)> Func;
		std::function<bool()> IsAlive; // empty: always alive
		// Kept as an identity for IsBoundToObject and RemoveAll, which compare the address without
		// dereferencing it.
		const void* Object = nullptr;
		// The initializer runs for each new FBinding, so rebinding a delegate also changes the
		// handle it reports.
		FDelegateHandle Handle{FDelegateHandle::GenerateNewHandle};
	};

public:
	using RetValType = RetType;
	using FuncType = RetType(ParamTypes...);

	TDelegate() = default;
	// Lets nullptr be passed or assigned where an unbound delegate is wanted.
	TDelegate(std::nullptr_t) {}

	// The Create functions make an empty delegate, call the Bind function of the same kind and
	// return the result. The lifetime rules are therefore those of the Bind functions.
	template <typename FunctorType, typename... VarTypes>
	static TDelegate CreateLambda(FunctorType&& Functor, VarTypes... Vars)
	{
		TDelegate D;
		D.BindLambda(std::forward<FunctorType>(Functor), Vars...);
		return D;
	}
	template <typename FnType, typename... VarTypes>
	static TDelegate CreateStatic(FnType Fn, VarTypes... Vars)
	{
		TDelegate D;
		D.BindStatic(Fn, Vars...);
		return D;
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	static TDelegate CreateRaw(UserClass* Object, MethodType Method, VarTypes... Vars)
	{
		TDelegate D;
		D.BindRaw(Object, Method, Vars...);
		return D;
	}
	template <typename UserClass, ESPMode Mode, typename MethodType, typename... VarTypes>
	static TDelegate CreateSP(const TSharedRef<UserClass, Mode>& Object, MethodType Method, VarTypes... Vars)
	{
		TDelegate D;
		D.BindSP(Object, Method, Vars...);
		return D;
	}
	// The pointer must not be null, because it is converted to a shared reference before binding.
	template <typename UserClass, ESPMode Mode, typename MethodType, typename... VarTypes>
	static TDelegate CreateSP(const TSharedPtr<UserClass, Mode>& Object, MethodType Method, VarTypes... Vars)
	{
		TDelegate D;
		D.BindSP(Object.ToSharedRef(), Method, Vars...);
		return D;
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	static TDelegate CreateSP(UserClass* Object, MethodType Method, VarTypes... Vars)
	{
		TDelegate D;
		D.BindSP(Object, Method, Vars...);
		return D;
	}
	template <typename UserClass, typename FunctorType, typename... VarTypes>
	static TDelegate CreateSPLambda(const UserClass& Object, FunctorType&& Functor, VarTypes... Vars)
	{
		TDelegate D;
		D.BindSPLambda(Object, std::forward<FunctorType>(Functor), Vars...);
		return D;
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	static TDelegate CreateUObject(UserClass* Object, MethodType Method, VarTypes... Vars)
	{
		TDelegate D;
		D.BindUObject(Object, Method, Vars...);
		return D;
	}
	template <typename UserClass, typename FunctorType, typename... VarTypes>
	static TDelegate CreateWeakLambda(UserClass* Object, FunctorType&& Functor, VarTypes... Vars)
	{
		TDelegate D;
		D.BindWeakLambda(Object, std::forward<FunctorType>(Functor), Vars...);
		return D;
	}

	// With no liveness test, the binding counts as bound until it is replaced or unbound, so
	// whatever the functor captures by reference has to last that long. No object is recorded
	// either, which leaves the handle as the way to remove it from a multicast list.
	template <typename FunctorType, typename... VarTypes>
	void BindLambda(FunctorType&& Functor, VarTypes... Vars)
	{
		Set(MakeCall(std::forward<FunctorType>(Functor), Vars...), {}, nullptr);
	}
	template <typename FnType, typename... VarTypes>
	void BindStatic(FnType Fn, VarTypes... Vars)
	{
		Set(MakeCall(Fn, Vars...), {}, nullptr);
	}
	// The object pointer is captured without any lifetime check. The owner must unbind, or call
	// RemoveAll with its own address, before it is destroyed.
	template <typename UserClass, typename MethodType, typename... VarTypes>
	void BindRaw(UserClass* Object, MethodType Method, VarTypes... Vars)
	{
		Set(MakeCall([Object, Method](auto&&... Args) -> RetType { return (Object->*Method)(std::forward<decltype(Args)>(Args)...); }, Vars...),
			{}, Object);
	}
	template <typename UserClass, ESPMode Mode, typename MethodType, typename... VarTypes>
	void BindSP(const TSharedRef<UserClass, Mode>& Object, MethodType Method, VarTypes... Vars)
	{
		// A weak pointer keeps the delegate from extending the object's life. Once the last owner
		// lets go, IsBound turns false.
		std::weak_ptr<UserClass> Weak = Object.GetStd();
		auto Call = [Weak, Method](auto&&... Args) -> RetType {
			// The object stays pinned for the whole call, so a method that drops the last outside
			// reference to its own object can still finish.
			std::shared_ptr<UserClass> Pinned = Weak.lock();
			check(Pinned);
			return ((*Pinned).*Method)(std::forward<decltype(Args)>(Args)...);
		};
		Set(MakeCall(std::move(Call), Vars...), [Weak]() { return !Weak.expired(); }, &Object.Get());
	}
	template <typename UserClass, ESPMode Mode, typename MethodType, typename... VarTypes>
	void BindSP(const TSharedPtr<UserClass, Mode>& Object, MethodType Method, VarTypes... Vars)
	{
		BindSP(Object.ToSharedRef(), Method, Vars...);
	}
	// AsShared requires that a shared pointer already owns the object, so this cannot be used in
	// its constructor. The cast restores UserClass when AsShared returns a base type.
	template <typename UserClass, typename MethodType, typename... VarTypes>
	void BindSP(UserClass* Object, MethodType Method, VarTypes... Vars)
	{
		BindSP(StaticCastSharedRef<UserClass>(Object->AsShared()), Method, Vars...);
	}
	// The object only gates the call: it is not pinned while the functor runs and is not recorded
	// as the bound object. RemoveAll with its address will not find this binding, so keep the
	// handle.
	template <typename UserClass, typename FunctorType, typename... VarTypes>
	void BindSPLambda(const UserClass& Object, FunctorType&& Functor, VarTypes... Vars)
	{
		auto Weak = ToWeak(Object);
		Set(MakeCall(std::forward<FunctorType>(Functor), Vars...), [Weak]() { return !Weak.expired(); }, nullptr);
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	void BindUObject(UserClass* Object, MethodType Method, VarTypes... Vars)
	{
		// The address is only handed to the installed liveness test, so checking a destroyed
		// object does not dereference it here. The method is reached only after that test passes.
		const void* Raw = Object;
		Set(MakeCall([Object, Method](auto&&... Args) -> RetType { return (Object->*Method)(std::forward<decltype(Args)>(Args)...); }, Vars...),
			[Raw]() { return UE::Delegates::Private::IsObjectAlive(Raw); }, Object);
	}
	template <typename UserClass, typename FunctorType, typename... VarTypes>
	void BindWeakLambda(UserClass* Object, FunctorType&& Functor, VarTypes... Vars)
	{
		const void* Raw = Object;
		Set(MakeCall(std::forward<FunctorType>(Functor), Vars...), [Raw]() { return UE::Delegates::Private::IsObjectAlive(Raw); }, Object);
	}

	// A binding whose object has died counts as unbound although Binding is still set. GetHandle
	// and IsBoundToObject skip the liveness test, so a dead binding can still be found and
	// removed.
	bool IsBound() const { return Binding && (!Binding->IsAlive || Binding->IsAlive()); }
	bool IsBoundToObject(const void* Object) const { return Binding && Binding->Object == Object; }
	const void* GetObjectPtr() const { return Binding ? Binding->Object : nullptr; }
	void Unbind() { Binding.reset(); }
	FDelegateHandle GetHandle() const { return Binding ? Binding->Handle : FDelegateHandle(); }

	RetType Execute(ParamTypes... Params) const
	{
		// Calling an unbound delegate is a caller error. Test IsBound first, or use ExecuteIfBound
		// where the return type is void.
		check(IsBound());
		// Keep the binding alive while it runs: the callee may rebind or unbind this delegate.
		std::shared_ptr<FBinding> Keep = Binding;
		return Keep->Func(std::forward<ParamTypes>(Params)...);
	}
	// R repeats RetType as a template parameter so that enable_if can drop this method for
	// non-void delegates, which would have no value to return when unbound. The result tells
	// whether the call was made.
	template <typename R = RetType>
	std::enable_if_t<std::is_void_v<R>, bool> ExecuteIfBound(ParamTypes... Params) const
	{
		if (!IsBound())
		{
			return false;
		}
		// Holds the binding for the same reason as in Execute: the callee may replace it.
		std::shared_ptr<FBinding> Keep = Binding;
		Keep->Func(std::forward<ParamTypes>(Params)...);
		return true;
	}

private:
	template <typename FunctorType, typename... VarTypes>
	static std::function<RetType(ParamTypes...)> MakeCall(FunctorType&& Functor, VarTypes... Vars)
	{
		if constexpr (sizeof...(VarTypes) == 0)
		{
			return std::function<RetType(ParamTypes...)>(std::forward<FunctorType>(Functor));
		}
		else
		{
			// Payload values follow the call's own parameters, as in the engine.
			return [F = std::forward<FunctorType>(Functor), Vars...](ParamTypes... Params) mutable -> RetType {
				// A functor bound with payload 7 and executed with 3 is called as F(3, 7). The
				// payload is passed as stored variables and not moved out, so the delegate can run
				// again; changes made to it persist between calls.
				return F(std::forward<ParamTypes>(Params)..., Vars...);
			};
		}
	}
	template <typename UserClass>
	static auto ToWeak(const UserClass& Object)
	{
		// Shared references and pointers expose GetStd and convert directly. Anything else is
		// taken to be a raw pointer whose object can supply a shared reference through AsShared.
		if constexpr (requires { Object.GetStd(); })
		{
			using Pointee = std::remove_reference_t<decltype(*Object.GetStd())>;
			return std::weak_ptr<Pointee>(Object.GetStd());
		}
		else
		{
			return std::weak_ptr<std::remove_pointer_t<UserClass>>(Object->AsShared().GetStd());
		}
	}
	// Always builds a new FBinding instead of editing the old one. A call in progress and other
	// copies of the delegate may still hold the old binding, and it stays intact for them.
	void Set(std::function<RetType(ParamTypes...)> Func, std::function<bool()> IsAlive, const void* Object)
	{
		auto NewBinding = std::make_shared<FBinding>();
		NewBinding->Func = std::move(Func);
		NewBinding->IsAlive = std::move(IsAlive);
		NewBinding->Object = Object;
		Binding = std::move(NewBinding);
	}

	std::shared_ptr<FBinding> Binding;
};

template <typename FuncType, typename UserPolicy = void>
class TMulticastDelegate;

// Broadcasts to every live binding. Bindings added during a broadcast wait for the next one; bindings
// removed during a broadcast are not called. As in the engine, the list is walked from the last binding
// to the first.
template <typename... ParamTypes, typename UserPolicy>
class TMulticastDelegate<void(ParamTypes...), UserPolicy>
{
public:
	using FDelegate = TDelegate<void(ParamTypes...)>;

	// An unbound or expired delegate is not stored, and the caller gets an invalid handle that
	// Remove will refuse.
	FDelegateHandle Add(const FDelegate& Delegate)
	{
		if (!Delegate.IsBound())
		{
			return FDelegateHandle();
		}
		// The stored copy shares the binding of the argument, so its handle matches. Adding the
		// same delegate twice makes two entries with one handle, and each Remove takes out only
		// the earliest.
		Entries->push_back(FEntry{Delegate, std::make_shared<bool>(true)});
		return Delegate.GetHandle();
	}
	template <typename FunctorType, typename... VarTypes>
	FDelegateHandle AddLambda(FunctorType&& Functor, VarTypes... Vars) { return Add(FDelegate::CreateLambda(std::forward<FunctorType>(Functor), Vars...)); }
	template <typename FnType, typename... VarTypes>
	FDelegateHandle AddStatic(FnType Fn, VarTypes... Vars) { return Add(FDelegate::CreateStatic(Fn, Vars...)); }
	template <typename UserClass, typename MethodType, typename... VarTypes>
	FDelegateHandle AddRaw(UserClass* Object, MethodType Method, VarTypes... Vars) { return Add(FDelegate::CreateRaw(Object, Method, Vars...)); }
	template <typename UserClass, typename MethodType, typename... VarTypes>
	FDelegateHandle AddSP(const UserClass& Object, MethodType Method, VarTypes... Vars) { return Add(FDelegate::CreateSP(Object, Method, Vars...)); }
	template <typename UserClass, typename FunctorType, typename... VarTypes>
	FDelegateHandle AddSPLambda(const UserClass& Object, FunctorType&& Functor, VarTypes... Vars)
	{
		return Add(FDelegate::CreateSPLambda(Object, std::forward<FunctorType>(Functor), Vars...));
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	FDelegateHandle AddUObject(UserClass* Object, MethodType Method, VarTypes... Vars) { return Add(FDelegate::CreateUObject(Object, Method, Vars...)); }
	template <typename UserClass, typename FunctorType, typename... VarTypes>
	FDelegateHandle AddWeakLambda(UserClass* Object, FunctorType&& Functor, VarTypes... Vars)
	{
		return Add(FDelegate::CreateWeakLambda(Object, std::forward<FunctorType>(Functor), Vars...));
	}

	bool Remove(FDelegateHandle Handle)
	{
		if (!Handle.IsValid())
		{
			return false;
		}
		for (size_t I = 0; I < Entries->size(); ++I)
		{
			if ((*Entries)[I].Delegate.GetHandle() == Handle)
			{
				*(*Entries)[I].bAlive = false;
				// Erasing changes the live list only. A broadcast in progress walks its own copy
				// and learns of the removal through the shared flag cleared just before.
				Entries->erase(Entries->begin() + (ptrdiff_t)I);
				return true;
			}
		}
		return false;
	}
	// Matches on the recorded address and returns how many entries went. Bindings made from
	// lambdas or static functions record null, so they do not match an owner's address.
	int32 RemoveAll(const void* Object)
	{
		int32 Removed = 0;
		// Going backwards keeps the indices still to be visited valid after an erase. If entries 1
		// and 2 of three match, 2 goes first, then 1; a forward walk would skip the entry that
		// slid into place 1.
		for (size_t I = Entries->size(); I-- > 0;)
		{
			if ((*Entries)[I].Delegate.IsBoundToObject(Object))
			{
				*(*Entries)[I].bAlive = false;
				Entries->erase(Entries->begin() + (ptrdiff_t)I);
				++Removed;
			}
		}
		return Removed;
	}
	void Clear()
	{
		// Flags are cleared before the list is emptied, so a running broadcast skips the handlers
		// it has not reached yet.
		for (FEntry& E : *Entries)
		{
			*E.bAlive = false;
		}
		Entries->clear();
	}
	// Scans for a live entry because the list can still hold bindings of dead objects until a
	// broadcast sweeps them out.
	bool IsBound() const
	{
		for (const FEntry& E : *Entries)
		{
			if (E.Delegate.IsBound())
			{
				return true;
			}
		}
		return false;
	}
	bool IsBoundToObject(const void* Object) const
	{
		for (const FEntry& E : *Entries)
		{
			if (E.Delegate.IsBoundToObject(Object))
			{
				return true;
			}
		}
		return false;
	}

	void Broadcast(ParamTypes... Params) const
	{
		// Walk a snapshot so that handlers may add or remove bindings (or destroy the owner's other state).
		std::shared_ptr<std::vector<FEntry>> Keep = Entries;
		// Copies of the entries share their bindings and flags with the live list, so removals
		// show up here but additions do not.
		const std::vector<FEntry> Snapshot = *Keep;
		for (size_t I = Snapshot.size(); I-- > 0;)
		{
			const FEntry& E = Snapshot[I];
			// Both conditions are evaluated just before each call, since an earlier handler may
			// have removed this binding or destroyed its object.
			if (*E.bAlive && E.Delegate.IsBound())
			{
				// The parameters are passed on without forwarding, because a moved-from value
				// would reach the remaining handlers empty.
				E.Delegate.Execute(Params...);
			}
		}
		// Drop bindings whose objects died.
		Keep->erase(std::remove_if(Keep->begin(), Keep->end(), [](const FEntry& E) { return !E.Delegate.IsBound(); }), Keep->end());
	}

private:
	struct FEntry
	{
		FDelegate Delegate;
		// Shared between the live list and any snapshot; Remove, RemoveAll and Clear set it to
		// false.
		std::shared_ptr<bool> bAlive;
	};
	// Held by shared pointer so that Broadcast can keep the list alive if a handler destroys this
	// delegate. A copied multicast delegate refers to the same list.
	std::shared_ptr<std::vector<FEntry>> Entries = std::make_shared<std::vector<FEntry>>();
};

using FSimpleDelegate = TDelegate<void()>;
using FSimpleMulticastDelegate = TMulticastDelegate<void()>;

#define OXT_DELEGATE_PARAMS(...) __VA_ARGS__

// These macros declare aliases, not new types, so two names with the same signature are
// interchangeable and cannot be told apart by overloads.
#define DECLARE_DELEGATE(Name) using Name = TDelegate<void()>;
#define DECLARE_DELEGATE_OneParam(Name, P1) using Name = TDelegate<void(P1)>;
#define DECLARE_DELEGATE_TwoParams(Name, P1, P2) using Name = TDelegate<void(P1, P2)>;
#define DECLARE_DELEGATE_ThreeParams(Name, P1, P2, P3) using Name = TDelegate<void(P1, P2, P3)>;
#define DECLARE_DELEGATE_FourParams(Name, P1, P2, P3, P4) using Name = TDelegate<void(P1, P2, P3, P4)>;
#define DECLARE_DELEGATE_FiveParams(Name, P1, P2, P3, P4, P5) using Name = TDelegate<void(P1, P2, P3, P4, P5)>;
#define DECLARE_DELEGATE_SixParams(Name, P1, P2, P3, P4, P5, P6) using Name = TDelegate<void(P1, P2, P3, P4, P5, P6)>;
// In the RetVal forms the return type comes before the name. With a non-void type, ExecuteIfBound
// is not available on the result.
#define DECLARE_DELEGATE_RetVal(R, Name) using Name = TDelegate<R()>;
#define DECLARE_DELEGATE_RetVal_OneParam(R, Name, P1) using Name = TDelegate<R(P1)>;
#define DECLARE_DELEGATE_RetVal_TwoParams(R, Name, P1, P2) using Name = TDelegate<R(P1, P2)>;
#define DECLARE_DELEGATE_RetVal_ThreeParams(R, Name, P1, P2, P3) using Name = TDelegate<R(P1, P2, P3)>;
#define DECLARE_DELEGATE_RetVal_FourParams(R, Name, P1, P2, P3, P4) using Name = TDelegate<R(P1, P2, P3, P4)>;
#define DECLARE_DELEGATE_RetVal_FiveParams(R, Name, P1, P2, P3, P4, P5) using Name = TDelegate<R(P1, P2, P3, P4, P5)>;
#define DECLARE_MULTICAST_DELEGATE(Name) using Name = TMulticastDelegate<void()>;
#define DECLARE_MULTICAST_DELEGATE_OneParam(Name, P1) using Name = TMulticastDelegate<void(P1)>;
#define DECLARE_MULTICAST_DELEGATE_TwoParams(Name, P1, P2) using Name = TMulticastDelegate<void(P1, P2)>;
#define DECLARE_MULTICAST_DELEGATE_ThreeParams(Name, P1, P2, P3) using Name = TMulticastDelegate<void(P1, P2, P3)>;
#define DECLARE_MULTICAST_DELEGATE_FourParams(Name, P1, P2, P3, P4) using Name = TMulticastDelegate<void(P1, P2, P3, P4)>;
#define DECLARE_MULTICAST_DELEGATE_FiveParams(Name, P1, P2, P3, P4, P5) using Name = TMulticastDelegate<void(P1, P2, P3, P4, P5)>;
// The TS names expand to the same types as the plain multicast macros.
#define DECLARE_TS_MULTICAST_DELEGATE(Name) DECLARE_MULTICAST_DELEGATE(Name)
#define DECLARE_TS_MULTICAST_DELEGATE_OneParam(Name, P1) DECLARE_MULTICAST_DELEGATE_OneParam(Name, P1)
#define DECLARE_TS_MULTICAST_DELEGATE_TwoParams(Name, P1, P2) DECLARE_MULTICAST_DELEGATE_TwoParams(Name, P1, P2)
// Owner does not appear in the expansion, so broadcasting is not limited to that class.
#define DECLARE_EVENT(Owner, Name) using Name = TMulticastDelegate<void()>;
#define DECLARE_EVENT_OneParam(Owner, Name, P1) using Name = TMulticastDelegate<void(P1)>;
#define DECLARE_EVENT_TwoParams(Owner, Name, P1, P2) using Name = TMulticastDelegate<void(P1, P2)>;
#define DECLARE_EVENT_ThreeParams(Owner, Name, P1, P2, P3) using Name = TMulticastDelegate<void(P1, P2, P3)>;
