/*
 * Implements the registry of console variables and commands and the handling of typed console
 * input. Variables of four value types share one template that parses, converts and guards its
 * value by set-by priority, while commands of several delegate shapes are reduced to one function
 * signature. The manager owns both kinds in one map keyed by name and hands out plain pointers
 * that hold until the object is unregistered. Typed input finds an object by name, then prints or
 * sets a variable, or runs a command; a variable set this way also triggers the sinks. Lookups,
 * listings and sink calls share one lock, which is released before callbacks run.
 */
#include "HAL/IConsoleManager.h"
#include "Containers/Map.h"
#include "Logging/LogMacros.h"
#include "Templates/UniquePtr.h"

#include <functional>
#include <mutex>

DEFINE_LOG_CATEGORY_STATIC(LogConsoleManager, Log, All);

namespace
{
	// The names are indexed by the top byte of the flags, so their order must follow the numeric
	// order of the set-by values: 9 gives Code, 10 gives Console, and 11 or more gives Unknown.
	const TCHAR* SetByName(uint32 Flags)
	{
		static const TCHAR* const Names[] = {TEXT("Constructor"), TEXT("Scalability"), TEXT("GameSetting"), TEXT("ProjectSetting"),
			TEXT("SystemSettingsIni"), TEXT("DeviceProfile"), TEXT("GameOverride"), TEXT("ConsoleVariablesIni"), TEXT("Commandline"),
			TEXT("Code"), TEXT("Console")};
		const uint32 Index = (Flags & ECVF_SetByMask) >> 24;
		return Index < UE_ARRAY_COUNT(Names) ? Names[Index] : TEXT("Unknown");
	}

	bool ParseBool(const TCHAR* Text)
	{
		if (FCString::Stricmp(Text, TEXT("true")) == 0 || FCString::Stricmp(Text, TEXT("on")) == 0 || FCString::Stricmp(Text, TEXT("yes")) == 0)
		{
			return true;
		}
		if (FCString::Stricmp(Text, TEXT("false")) == 0 || FCString::Stricmp(Text, TEXT("off")) == 0 || FCString::Stricmp(Text, TEXT("no")) == 0)
		{
			return false;
		}
		// Other text counts by its leading integer, so "2" is true and "abc" is false. Text must
		// not be null.
		return FCString::Atoi(Text) != 0;
	}

	// The typed value of a variable: parsing from and writing to text, and reading as each type.
	template <typename T> struct TCVarTraits;
	// Every specialization offers the same five functions, which TConsoleVariable calls without
	// knowing the type. A new variable type needs a specialization with all of them.
	template <> struct TCVarTraits<int32>
	{
		static int32 FromString(const TCHAR* S) { return FCString::Atoi(S); }
		static FString ToString(int32 V) { return FString::Printf(TEXT("%d"), V); }
		static bool AsBool(int32 V) { return V != 0; }
		static int32 AsInt(int32 V) { return V; }
		static float AsFloat(int32 V) { return (float)V; }
	};
	template <> struct TCVarTraits<float>
	{
		static float FromString(const TCHAR* S) { return FCString::Atof(S); }
		static FString ToString(float V) { return LexToString(V); }
		static bool AsBool(float V) { return V != 0.0f; }
		// The cast drops the fraction: 2.9 reads as 2 and -2.9 as -2.
		static int32 AsInt(float V) { return (int32)V; }
		static float AsFloat(float V) { return V; }
	};
	template <> struct TCVarTraits<bool>
	{
		static bool FromString(const TCHAR* S) { return ParseBool(S); }
		static FString ToString(bool V) { return LexToString(V); }
		static bool AsBool(bool V) { return V; }
		static int32 AsInt(bool V) { return V ? 1 : 0; }
		static float AsFloat(bool V) { return V ? 1.0f : 0.0f; }
	};
	template <> struct TCVarTraits<FString>
	{
		static FString FromString(const TCHAR* S) { return FString(S); }
		static FString ToString(const FString& V) { return V; }
		// Each read parses the text anew, and the readings may differ: "on" is true as a bool but
		// 0 as an int.
		static bool AsBool(const FString& V) { return ParseBool(*V); }
		static int32 AsInt(const FString& V) { return FCString::Atoi(*V); }
		static float AsFloat(const FString& V) { return FCString::Atof(*V); }
	};

	// Holds the help text and flags for variables and commands alike, deriving from whichever
	// interface it is given. The help is copied, with null stored as empty, so the caller's text
	// may be temporary and GetHelp does not return null.
	template <typename BaseType>
	class TConsoleObjectBase : public BaseType
	{
	public:
		TConsoleObjectBase(const TCHAR* InHelp, uint32 InFlags) : Help(InHelp ? InHelp : TEXT("")), Flags((EConsoleVariableFlags)InFlags) {}
		const TCHAR* GetHelp() const override { return *Help; }
		void SetHelp(const TCHAR* Value) override { Help = Value ? Value : TEXT(""); }
		EConsoleVariableFlags GetFlags() const override { return Flags; }
		void SetFlags(const EConsoleVariableFlags Value) override { Flags = Value; }

	protected:
		FString Help;
		EConsoleVariableFlags Flags;
	};

	// A variable that owns its value, or refers to one that the registering code owns.
	template <typename T>
	class TConsoleVariable final : public TConsoleObjectBase<IConsoleVariable>
	{
	public:
		// Set-by bits in InFlags are dropped, so a new variable starts at the lowest priority and
		// the first Set with any source is accepted. The default is written to OwnValue only; a
		// referenced variable keeps its current value.
		TConsoleVariable(const TCHAR* InName, const T& DefaultValue, T* InRef, const TCHAR* InHelp, uint32 InFlags)
			: TConsoleObjectBase(InHelp, InFlags & ~(uint32)ECVF_SetByMask), Name(InName ? InName : TEXT("")), OwnValue(DefaultValue)
			, Target(InRef ? InRef : &OwnValue)
		{
		}

		IConsoleVariable* AsVariable() override { return this; }
		bool IsVariableBool() const override { return std::is_same_v<T, bool>; }
		bool IsVariableInt() const override { return std::is_same_v<T, int32>; }
		bool IsVariableFloat() const override { return std::is_same_v<T, float>; }
		bool IsVariableString() const override { return std::is_same_v<T, FString>; }

		// Accepts a source whose priority is equal to or higher than the last one, so among equals
		// the latest wins. After a Console set (10), a Code set (9) is logged and ignored. Null
		// text is parsed as empty.
		void Set(const TCHAR* InValue, EConsoleVariableFlags SetBy) override
		{
			const uint32 OldPriority = (uint32)Flags & ECVF_SetByMask;
			const uint32 NewPriority = (uint32)SetBy & ECVF_SetByMask;
			if (NewPriority < OldPriority)
			{
				UE_LOG(LogConsoleManager, Warning, TEXT("Setting the console variable '%s' with 'SetBy%s' was ignored as it is lower priority than the previous 'SetBy%s'. Value remains '%s'"),
					*Name, SetByName(NewPriority), SetByName(OldPriority), *GetString());
				return;
			}
			*Target = TCVarTraits<T>::FromString(InValue ? InValue : TEXT(""));
			// Replaces the set-by bits alone and leaves the other flags as they were.
			Flags = (EConsoleVariableFlags)(((uint32)Flags & ~(uint32)ECVF_SetByMask) | NewPriority);
			// Comes after the value and flags are stored, so callbacks read the new state. It also
			// fires when the new value equals the old one.
			OnChanged.Broadcast(this);
		}
		bool GetBool() const override { return TCVarTraits<T>::AsBool(*Target); }
		int32 GetInt() const override { return TCVarTraits<T>::AsInt(*Target); }
		float GetFloat() const override { return TCVarTraits<T>::AsFloat(*Target); }
		FString GetString() const override { return TCVarTraits<T>::ToString(*Target); }
		// Adds to the callbacks already present instead of replacing them.
		void SetOnChangedCallback(const FConsoleVariableDelegate& Callback) override { OnChanged.Add(Callback); }
		FConsoleVariableMulticastDelegate& OnChangedDelegate() override { return OnChanged; }

	private:
		FString Name;
		T OwnValue;
		// Points at OwnValue or at the registering code's variable, which must then outlive this
		// object. Because it may point into the object itself, a TConsoleVariable must not be
		// copied or moved; the manager keeps it on the heap.
		T* Target;
		FConsoleVariableMulticastDelegate OnChanged;
	};

	using FCommandFunction = std::function<bool(const TArray<FString>&, UWorld*, FOutputDevice&)>;

	// Wraps a command behind the common function signature. Execute passes on the function's
	// result, which for the delegates registered below tells whether one was bound.
	class FConsoleCommand final : public TConsoleObjectBase<IConsoleCommand>
	{
	public:
		FConsoleCommand(FCommandFunction InFunction, const TCHAR* InHelp, uint32 InFlags)
			: TConsoleObjectBase(InHelp, InFlags), Function(MoveTemp(InFunction))
		{
		}
		IConsoleCommand* AsCommand() override { return this; }
		bool Execute(const TArray<FString>& Args, UWorld* InWorld, FOutputDevice& OutputDevice) override
		{
			return Function(Args, InWorld, OutputDevice);
		}

	private:
		FCommandFunction Function;
	};

	// Owns the registered objects and sinks. Registration overloads differ only in the value type
	// or delegate shape and all end in Add, which is the single place where names are checked.
	class FConsoleManager final : public IConsoleManager
	{
	public:
		IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, bool DefaultValue, const TCHAR* Help, uint32 Flags) override
		{
			return AddVariable<bool>(Name, DefaultValue, nullptr, Help, Flags);
		}
		IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, int32 DefaultValue, const TCHAR* Help, uint32 Flags) override
		{
			return AddVariable<int32>(Name, DefaultValue, nullptr, Help, Flags);
		}
		IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, float DefaultValue, const TCHAR* Help, uint32 Flags) override
		{
			return AddVariable<float>(Name, DefaultValue, nullptr, Help, Flags);
		}
		IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, const TCHAR* DefaultValue, const TCHAR* Help, uint32 Flags) override
		{
			return AddVariable<FString>(Name, FString(DefaultValue), nullptr, Help, Flags);
		}
		IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, const FString& DefaultValue, const TCHAR* Help, uint32 Flags) override
		{
			return AddVariable<FString>(Name, DefaultValue, nullptr, Help, Flags);
		}
		// The reference variants pass the variable's present value as the default and its address
		// as the target, so later sets write straight into the caller's variable, and the caller's
		// own writes are visible through the console.
		IConsoleVariable* RegisterConsoleVariableRef(const TCHAR* Name, bool& RefValue, const TCHAR* Help, uint32 Flags) override
		{
			return AddVariable<bool>(Name, RefValue, &RefValue, Help, Flags);
		}
		IConsoleVariable* RegisterConsoleVariableRef(const TCHAR* Name, int32& RefValue, const TCHAR* Help, uint32 Flags) override
		{
			return AddVariable<int32>(Name, RefValue, &RefValue, Help, Flags);
		}
		IConsoleVariable* RegisterConsoleVariableRef(const TCHAR* Name, float& RefValue, const TCHAR* Help, uint32 Flags) override
		{
			return AddVariable<float>(Name, RefValue, &RefValue, Help, Flags);
		}
		IConsoleVariable* RegisterConsoleVariableRef(const TCHAR* Name, FString& RefValue, const TCHAR* Help, uint32 Flags) override
		{
			return AddVariable<FString>(Name, RefValue, &RefValue, Help, Flags);
		}

		// Each command overload captures a copy of the delegate and forwards just the arguments
		// its shape takes, ignoring the rest.
		IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandDelegate& Command, uint32 Flags) override
		{
			return AddCommand(Name, Help, Flags, [Command](const TArray<FString>&, UWorld*, FOutputDevice&) { return Command.ExecuteIfBound(); });
		}
		IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithArgsDelegate& Command, uint32 Flags) override
		{
			return AddCommand(Name, Help, Flags, [Command](const TArray<FString>& Args, UWorld*, FOutputDevice&) { return Command.ExecuteIfBound(Args); });
		}
		IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldDelegate& Command, uint32 Flags) override
		{
			return AddCommand(Name, Help, Flags, [Command](const TArray<FString>&, UWorld* World, FOutputDevice&) { return Command.ExecuteIfBound(World); });
		}
		IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldAndArgsDelegate& Command, uint32 Flags) override
		{
			return AddCommand(Name, Help, Flags,
				[Command](const TArray<FString>& Args, UWorld* World, FOutputDevice&) { return Command.ExecuteIfBound(Args, World); });
		}
		IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithArgsAndOutputDeviceDelegate& Command, uint32 Flags) override
		{
			return AddCommand(Name, Help, Flags,
				[Command](const TArray<FString>& Args, UWorld*, FOutputDevice& Ar) { return Command.ExecuteIfBound(Args, Ar); });
		}
		IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldArgsAndOutputDeviceDelegate& Command, uint32 Flags) override
		{
			return AddCommand(Name, Help, Flags,
				[Command](const TArray<FString>& Args, UWorld* World, FOutputDevice& Ar) { return Command.ExecuteIfBound(Args, World, Ar); });
		}
		IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithOutputDeviceDelegate& Command, uint32 Flags) override
		{
			return AddCommand(Name, Help, Flags, [Command](const TArray<FString>&, UWorld*, FOutputDevice& Ar) { return Command.ExecuteIfBound(Ar); });
		}

		void UnregisterConsoleObject(IConsoleObject* ConsoleObject, bool bKeepState) override;
		void UnregisterConsoleObject(const TCHAR* Name, bool bKeepState) override;
		IConsoleVariable* FindConsoleVariable(const TCHAR* Name, bool bTrackFrequentCalls) const override
		{
			IConsoleObject* Object = FindConsoleObject(Name, bTrackFrequentCalls);
			return Object ? Object->AsVariable() : nullptr;
		}
		IConsoleObject* FindConsoleObject(const TCHAR* Name, bool bTrackFrequentCalls) const override;
		// Covers variables and commands, since both share one set of names.
		bool IsNameRegistered(const TCHAR* Name) const override { return FindConsoleObject(Name, false) != nullptr; }
		void ForEachConsoleObjectThatStartsWith(const FConsoleObjectVisitor& Visitor, const TCHAR* ThatStartsWith) const override
		{
			const FString Prefix(ThatStartsWith);
			// Filters on the registered spelling, ignoring case. Prefix can be captured by
			// reference because Visit finishes before it goes out of scope.
			Visit(Visitor, [&Prefix](const FString& Name) { return Name.StartsWith(Prefix, ESearchCase::IgnoreCase); });
		}
		void ForEachConsoleObjectThatContains(const FConsoleObjectVisitor& Visitor, const TCHAR* ThatContains) const override
		{
			const FString Part(ThatContains);
			Visit(Visitor, [&Part](const FString& Name) { return Name.Contains(Part, ESearchCase::IgnoreCase); });
		}
		bool ProcessUserConsoleInput(const TCHAR* Input, FOutputDevice& Ar, UWorld* InWorld) override;
		void CallAllConsoleVariableSinks() override;
		FDelegateHandle RegisterConsoleVariableSink_Handle(const FConsoleCommandDelegate& Command) override;
		void UnregisterConsoleVariableSink_Handle(FDelegateHandle Handle) override;

	private:
		// If Add refuses the name, the new object is destroyed and the caller gets null. Otherwise
		// Add returns the very object made here, which is what makes the static cast valid.
		template <typename T>
		IConsoleVariable* AddVariable(const TCHAR* Name, const T& DefaultValue, T* Ref, const TCHAR* Help, uint32 Flags)
		{
			return static_cast<IConsoleVariable*>(Add(Name, MakeUnique<TConsoleVariable<T>>(Name, DefaultValue, Ref, Help, Flags)));
		}
		IConsoleCommand* AddCommand(const TCHAR* Name, const TCHAR* Help, uint32 Flags, FCommandFunction Function)
		{
			return static_cast<IConsoleCommand*>(Add(Name, MakeUnique<FConsoleCommand>(MoveTemp(Function), Help, Flags)));
		}
		IConsoleObject* Add(const TCHAR* Name, TUniquePtr<IConsoleObject> Object);
		void Visit(const FConsoleObjectVisitor& Visitor, const std::function<bool(const FString&)>& Filter) const;
		bool ProcessVariableInput(const FString& Name, IConsoleVariable* Variable, const FString& Rest, FOutputDevice& Ar);

		// Callbacks may register or find objects, so the lock is re-entrant; no callback runs under it.
		mutable std::recursive_mutex Mutex;
		// Keyed case-insensitively; the stored name keeps the spelling it was registered with.
		TMap<FString, TPair<FString, TUniquePtr<IConsoleObject>>> Objects;
		// Kept as handle and delegate pairs, so one sink can be removed by its handle even if the
		// same delegate was added twice.
		TArray<TPair<FDelegateHandle, FConsoleCommandDelegate>> Sinks;
	};

	// Takes ownership and returns a plain pointer. An empty name and a name already in use, by a
	// variable or a command, are both refused with the same warning, and the existing object
	// stays.
	IConsoleObject* FConsoleManager::Add(const TCHAR* Name, TUniquePtr<IConsoleObject> Object)
	{
		const FString Key(Name ? Name : TEXT(""));
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		if (Key.IsEmpty() || Objects.Contains(Key))
		{
			UE_LOG(LogConsoleManager, Warning, TEXT("Console object named '%s' already exists but is being registered again, but we weren't expected it to be! (FConsoleManager::AddConsoleObject)"), *Key);
			return nullptr;
		}
		// Read before the move empties Object. The pointer stays good when the map grows, because
		// the map moves the owning pointers and not the objects.
		IConsoleObject* Raw = Object.Get();
		Objects.Add(Key, TPair<FString, TUniquePtr<IConsoleObject>>(Key, MoveTemp(Object)));
		return Raw;
	}

	// Searches by address, since the caller has an object and not its name. Null matches nothing,
	// which the overload by name relies on for unknown names.
	void FConsoleManager::UnregisterConsoleObject(IConsoleObject* ConsoleObject, bool bKeepState)
	{
		(void)bKeepState;
		// Declared before the lock so that it is destroyed after the lock is released; the
		// object's destructor then runs without holding the mutex.
		TUniquePtr<IConsoleObject> Removed;
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		for (auto& Pair : Objects)
		{
			if (Pair.Value.Value.Get() == ConsoleObject)
			{
				Removed = MoveTemp(Pair.Value.Value);
				// Passes a copy of the key, because the original is destroyed during the removal.
				// The loop must end right here, as its iterator is no longer valid.
				Objects.Remove(FString(Pair.Key));
				return;
			}
		}
	}

	void FConsoleManager::UnregisterConsoleObject(const TCHAR* Name, bool bKeepState)
	{
		UnregisterConsoleObject(FindConsoleObject(Name, false), bKeepState);
	}

	IConsoleObject* FConsoleManager::FindConsoleObject(const TCHAR* Name, bool bTrackFrequentCalls) const
	{
		(void)bTrackFrequentCalls;
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		const auto* Found = Objects.Find(FString(Name ? Name : TEXT("")));
		// The pointer is borrowed: it is good until the object is unregistered, also after the
		// lock is gone.
		return Found ? Found->Value.Get() : nullptr;
	}

	// Collects the matches under the lock and calls the visitor afterwards, so the visitor may
	// register new objects without disturbing the loop over the map. The names are copied but the
	// objects are not, so matched objects must stay registered until the visit ends.
	void FConsoleManager::Visit(const FConsoleObjectVisitor& Visitor, const std::function<bool(const FString&)>& Filter) const
	{
		TArray<TPair<FString, IConsoleObject*>> Matches;
		{
			std::lock_guard<std::recursive_mutex> Lock(Mutex);
			for (const auto& Pair : Objects)
			{
				if (Filter(Pair.Value.Key))
				{
					Matches.Add(TPair<FString, IConsoleObject*>(Pair.Value.Key, Pair.Value.Value.Get()));
				}
			}
		}
		for (const auto& Match : Matches)
		{
			Visitor.ExecuteIfBound(*Match.Key, Match.Value);
		}
	}

	// Returns true in each case, including the read-only error, because true means the input was
	// recognised and not that the value changed.
	bool FConsoleManager::ProcessVariableInput(const FString& Name, IConsoleVariable* Variable, const FString& Rest, FOutputDevice& Ar)
	{
		// No value means a query. To set an empty string the user types "", which is not empty
		// here and loses its quotes below.
		if (Rest.IsEmpty())
		{
			Ar.Logf(TEXT("%s = \"%s\"      LastSetBy: %s"), *Name, *Variable->GetString(), SetByName(Variable->GetFlags()));
			return true;
		}
		FString Value = Rest;
		// A value pasted with its quotes from a settings file is meant without them.
		if (Value.Len() >= 2 && Value[0] == '"' && Value[Value.Len() - 1] == '"')
		{
			// The length test above guarantees two separate quotes, so for "" this takes 0
			// characters and gives an empty value.
			Value = Value.Mid(1, Value.Len() - 2);
		}
		if (Variable->TestFlags(ECVF_ReadOnly))
		{
			Ar.Logf(TEXT("Error: %s is read only!"), *Name);
			return true;
		}
		Variable->Set(*Value, ECVF_SetByConsole);
		// Prints the value read back from the variable, so the user sees what the text was parsed
		// to: "abc" given to an int variable shows "0".
		Ar.Logf(TEXT("%s = \"%s\""), *Name, *Variable->GetString());
		CallAllConsoleVariableSinks();
		return true;
	}

	// Takes the first word as the name and the trimmed remainder as value or arguments. False for
	// blank input or an unknown name tells the caller that nothing here handled the line.
	bool FConsoleManager::ProcessUserConsoleInput(const TCHAR* Input, FOutputDevice& Ar, UWorld* InWorld)
	{
		const FString Line = FString(Input ? Input : TEXT("")).TrimStartAndEnd();
		int32 NameEnd = 0;
		while (NameEnd < Line.Len() && !FChar::IsWhitespace(Line[NameEnd]))
		{
			++NameEnd;
		}
		const FString Name = Line.Left(NameEnd);
		IConsoleObject* Object = Name.IsEmpty() ? nullptr : FindConsoleObject(*Name, false);
		if (!Object)
		{
			return false;
		}
		const FString Rest = Line.RightChop(NameEnd).TrimStartAndEnd();
		// Checked before the kinds are told apart, so it works for variables and commands, and a
		// lone ? cannot be set as a value without quotes.
		if (Rest == TEXT("?"))
		{
			Ar.Logf(TEXT("HELP for '%s':\n%s"), *Name, Object->GetHelp());
			return true;
		}
		if (IConsoleVariable* Variable = Object->AsVariable())
		{
			return ProcessVariableInput(Name, Variable, Rest, Ar);
		}
		TArray<FString> Args;
		Rest.ParseIntoArrayWS(Args);
		IConsoleCommand* Command = Object->AsCommand();
		// Here false can also mean that the command was found but its function returned false, as
		// with an unbound delegate.
		return Command && Command->Execute(Args, InWorld, Ar);
	}

	void FConsoleManager::CallAllConsoleVariableSinks()
	{
		TArray<TPair<FDelegateHandle, FConsoleCommandDelegate>> Copy;
		{
			std::lock_guard<std::recursive_mutex> Lock(Mutex);
			// The copy lets a sink register or remove sinks while the loop runs. Such changes take
			// effect from the next call on; a sink removed by an earlier one is still called in
			// this round.
			Copy = Sinks;
		}
		for (const auto& Sink : Copy)
		{
			Sink.Value.ExecuteIfBound();
		}
	}

	FDelegateHandle FConsoleManager::RegisterConsoleVariableSink_Handle(const FConsoleCommandDelegate& Command)
	{
		// The handle is freshly generated and does not come from the delegate, and it is the sole
		// key for removing the sink later.
		const FDelegateHandle Handle(FDelegateHandle::GenerateNewHandle);
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		Sinks.Add(TPair<FDelegateHandle, FConsoleCommandDelegate>(Handle, Command));
		return Handle;
	}

	void FConsoleManager::UnregisterConsoleVariableSink_Handle(FDelegateHandle Handle)
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		// A handle that matches no sink leaves the list as it is.
		Sinks.RemoveAll([&Handle](const TPair<FDelegateHandle, FConsoleCommandDelegate>& Sink) { return Sink.Key == Handle; });
	}
}

// The language runs the initialization of a function-local static once, even if several threads
// make the first call together, so all callers share one manager.
IConsoleManager& IConsoleManager::Get()
{
	// Created on first use (static objects of any file may register first) and never destroyed, so that
	// static objects can unregister while the process exits.
	static FConsoleManager* Manager = new FConsoleManager();
	return *Manager;
}
