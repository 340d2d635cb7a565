/*
 * Declares the console: named variables and commands in one registry, with objects that tie a
 * registration to a C++ lifetime. Code registers through IConsoleManager, or by defining an
 * FAutoConsoleObject subclass, whose constructor registers and whose destructor unregisters. User
 * text enters at ProcessUserConsoleInput, which finds the object by its first word and executes
 * the command, or prints or sets the variable. Values written through IConsoleVariable travel as
 * text to one virtual Set, where the SetBy priority decides whether they take effect. Readers get
 * them back through typed getters.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "Delegates/Delegate.h"
#include "Misc/OutputDevice.h"

class UWorld;
class IConsoleObject;
class IConsoleVariable;
class IConsoleCommand;

// The low 16 bits hold independent on/off flags, while the top byte holds one number, the setter's
// priority. 0x09000041 therefore reads as set by code, with the cheat (0x1) and scalability (0x40)
// flags on.
enum EConsoleVariableFlags : uint32
{
	ECVF_FlagMask = 0x0000ffff,
	ECVF_Default = 0x0,
	ECVF_Cheat = 0x1,
	ECVF_ReadOnly = 0x4,
	ECVF_Unregistered = 0x8,
	ECVF_CreatedFromIni = 0x10,
	ECVF_RenderThreadSafe = 0x20,
	ECVF_Scalability = 0x40,
	ECVF_ScalabilityGroup = 0x80,
	ECVF_Preview = 0x100,

	// Who set a variable last; a lower priority cannot override a higher one.
	ECVF_SetByMask = 0xff000000,
	// Priorities rise in steps of 0x01000000, so masked values compare as plain integers: the
	// console (0x0A000000) ranks above code (0x09000000), which ranks above the command line
	// (0x08000000). Where a new setter is placed decides whom it can override.
	ECVF_SetByConstructor = 0x00000000,
	ECVF_SetByScalability = 0x01000000,
	ECVF_SetByGameSetting = 0x02000000,
	ECVF_SetByProjectSetting = 0x03000000,
	ECVF_SetBySystemSettingsIni = 0x04000000,
	ECVF_SetByDeviceProfile = 0x05000000,
	ECVF_SetByGameOverride = 0x06000000,
	ECVF_SetByConsoleVariablesIni = 0x07000000,
	ECVF_SetByCommandline = 0x08000000,
	ECVF_SetByCode = 0x09000000,
	ECVF_SetByConsole = 0x0A000000,
};

// Each signature is a delegate type of its own, which is how the RegisterConsoleCommand overloads
// tell the kinds of command apart.
DECLARE_DELEGATE(FConsoleCommandDelegate)
DECLARE_DELEGATE_OneParam(FConsoleCommandWithArgsDelegate, const TArray<FString>&)
DECLARE_DELEGATE_OneParam(FConsoleCommandWithWorldDelegate, UWorld*)
DECLARE_DELEGATE_TwoParams(FConsoleCommandWithWorldAndArgsDelegate, const TArray<FString>&, UWorld*)
DECLARE_DELEGATE_TwoParams(FConsoleCommandWithArgsAndOutputDeviceDelegate, const TArray<FString>&, FOutputDevice&)
DECLARE_DELEGATE_ThreeParams(FConsoleCommandWithWorldArgsAndOutputDeviceDelegate, const TArray<FString>&, UWorld*, FOutputDevice&)
DECLARE_DELEGATE_OneParam(FConsoleCommandWithOutputDeviceDelegate, FOutputDevice&)
DECLARE_DELEGATE_OneParam(FConsoleVariableDelegate, IConsoleVariable*)
DECLARE_MULTICAST_DELEGATE_OneParam(FConsoleVariableMulticastDelegate, IConsoleVariable*)
DECLARE_DELEGATE_TwoParams(FConsoleObjectVisitor, const TCHAR*, IConsoleObject*)

class IConsoleObject
{
public:
	virtual ~IConsoleObject() = default;
	virtual const TCHAR* GetHelp() const = 0;
	virtual void SetHelp(const TCHAR* Value) = 0;
	virtual EConsoleVariableFlags GetFlags() const = 0;
	virtual void SetFlags(const EConsoleVariableFlags Value) = 0;
	// Bits outside Value are kept, the setter's byte included: clearing 0x40 from 0x09000041
	// passes 0x09000001 to SetFlags.
	void ClearFlags(const EConsoleVariableFlags Value) { SetFlags((EConsoleVariableFlags)(GetFlags() & ~(uint32)Value)); }
	// One shared bit is enough, and ECVF_Default (0) gives false. SetBy values are numbers, not
	// single bits: 0x0A000000 & 0x09000000 is 0x08000000, so two different setters would match. To
	// learn the setter, mask with ECVF_SetByMask and compare.
	bool TestFlags(const EConsoleVariableFlags Value) const { return (GetFlags() & Value) != 0; }
	// The base answers null here and in AsCommand. A subclass overrides the one that fits it, and
	// callers tell the kinds apart by checking for null.
	virtual IConsoleVariable* AsVariable() { return nullptr; }
	virtual IConsoleCommand* AsCommand() { return nullptr; }
	virtual bool IsVariableBool() const { return false; }
	virtual bool IsVariableInt() const { return false; }
	virtual bool IsVariableFloat() const { return false; }
	virtual bool IsVariableString() const { return false; }
};

class IConsoleVariable : public IConsoleObject
{
public:
	// Parses the text for the variable's type and fires the change callbacks, unless a setter of higher
	// priority (SetBy) was there before.
	virtual void Set(const TCHAR* InValue, EConsoleVariableFlags SetBy = ECVF_SetByCode) = 0;
	virtual bool GetBool() const = 0;
	virtual int32 GetInt() const = 0;
	virtual float GetFloat() const = 0;
	virtual FString GetString() const = 0;
	virtual void SetOnChangedCallback(const FConsoleVariableDelegate& Callback) = 0;
	virtual FConsoleVariableMulticastDelegate& OnChangedDelegate() = 0;

	// The typed overloads turn their value into text and end in the virtual Set, so priority and
	// callbacks are dealt with in one place: Set(5) arrives there as "5" with ECVF_SetByCode. A
	// subclass that overrides only the text form hides these overloads for calls on its own type;
	// calls through IConsoleVariable still find them.
	void Set(bool InValue, EConsoleVariableFlags SetBy = ECVF_SetByCode) { Set(InValue ? TEXT("1") : TEXT("0"), SetBy); }
	void Set(int32 InValue, EConsoleVariableFlags SetBy = ECVF_SetByCode) { Set(*FString::Printf(TEXT("%d"), InValue), SetBy); }
	void Set(float InValue, EConsoleVariableFlags SetBy = ECVF_SetByCode) { Set(*LexToString(InValue), SetBy); }
	void Set(const FString& InValue, EConsoleVariableFlags SetBy = ECVF_SetByCode) { Set(*InValue, SetBy); }
	// Overloading on the output type lets template code such as TAutoConsoleVariable::Read pick
	// the getter from its T.
	void GetValue(bool& OutValue) const { OutValue = GetBool(); }
	void GetValue(int32& OutValue) const { OutValue = GetInt(); }
	void GetValue(float& OutValue) const { OutValue = GetFloat(); }
	void GetValue(FString& OutValue) const { OutValue = GetString(); }
};

class IConsoleCommand : public IConsoleObject
{
public:
	// Runs the command; false when its delegate is not bound.
	virtual bool Execute(const TArray<FString>& Args, UWorld* InWorld, FOutputDevice& OutputDevice) = 0;
};

// The console's registry of commands and variables. Names ignore case. The manager exists from its first
// use, so static objects of any file can register before main, and it outlives every static object.
class IConsoleManager
{
public:
	static IConsoleManager& Get();
	virtual ~IConsoleManager() = default;

	// The static type of DefaultValue picks the overload. Write 0.5f rather than 0.5: a double
	// converts equally well to bool, int32 and float, so the call would be ambiguous.
	virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, bool DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, int32 DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, float DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	// Text literals need this overload: without it the built-in pointer-to-bool conversion would
	// win over constructing an FString, and the call would register a bool.
	virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, const TCHAR* DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, const FString& DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	// The non-const reference binds only to a variable of exactly this type, so an enum or a uint8
	// does not compile. Bind storage that lives at least as long as the registration.
	virtual IConsoleVariable* RegisterConsoleVariableRef(const TCHAR* Name, bool& RefValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* RegisterConsoleVariableRef(const TCHAR* Name, int32& RefValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* RegisterConsoleVariableRef(const TCHAR* Name, float& RefValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* RegisterConsoleVariableRef(const TCHAR* Name, FString& RefValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;

	// The overloads differ only in the delegate type. IConsoleCommand::Execute takes arguments,
	// world and output device, which covers the parameters of every form.
	virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandDelegate& Command, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithArgsDelegate& Command, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldDelegate& Command, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldAndArgsDelegate& Command, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithArgsAndOutputDeviceDelegate& Command, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldArgsAndOutputDeviceDelegate& Command, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithOutputDeviceDelegate& Command, uint32 Flags = ECVF_Default) = 0;

	// Removes and destroys the object (the stand-in keeps no state of unregistered variables).
	virtual void UnregisterConsoleObject(IConsoleObject* ConsoleObject, bool bKeepState = true) = 0;
	// Pointers to the object obtained earlier from a register or find call dangle after either
	// form of this call.
	virtual void UnregisterConsoleObject(const TCHAR* Name, bool bKeepState = true) = 0;

	virtual IConsoleVariable* FindConsoleVariable(const TCHAR* Name, bool bTrackFrequentCalls = true) const = 0;
	// Use this when a name may belong to either kind, then ask the result for AsVariable or
	// AsCommand.
	virtual IConsoleObject* FindConsoleObject(const TCHAR* Name, bool bTrackFrequentCalls = true) const = 0;
	virtual bool IsNameRegistered(const TCHAR* Name) const = 0;
	// Visits objects whose name starts with (or contains) the text, ignoring case, in registration order.
	virtual void ForEachConsoleObjectThatStartsWith(const FConsoleObjectVisitor& Visitor, const TCHAR* ThatStartsWith = TEXT("")) const = 0;
	virtual void ForEachConsoleObjectThatContains(const FConsoleObjectVisitor& Visitor, const TCHAR* ThatContains) const = 0;

	// Executes one console line. The first word names the object. A command gets the remaining words split
	// at blanks (quotes are not special); a variable alone prints `Name = "Value"      LastSetBy: Who`, a
	// variable and a value sets it and prints `Name = "Value"`; "Name ?" prints the help. False when the
	// first word names nothing.
	virtual bool ProcessUserConsoleInput(const TCHAR* Input, FOutputDevice& Ar, UWorld* InWorld) = 0;

	virtual void CallAllConsoleVariableSinks() = 0;
	// Keep the returned handle: it is what UnregisterConsoleVariableSink_Handle needs to remove
	// this sink.
	virtual FDelegateHandle RegisterConsoleVariableSink_Handle(const FConsoleCommandDelegate& Command) = 0;
	virtual void UnregisterConsoleVariableSink_Handle(FDelegateHandle Handle) = 0;
};

// Registers its object when constructed and unregisters it when destroyed.
class FAutoConsoleObject
{
public:
	// A copy would hold the same Target and unregister it again after the first destructor had
	// already destroyed it.
	FAutoConsoleObject(const FAutoConsoleObject&) = delete;
	FAutoConsoleObject& operator=(const FAutoConsoleObject&) = delete;
	virtual ~FAutoConsoleObject()
	{
		if (Target)
		{
			// This ends the life of the registered object, so pointers handed out by AsVariable or
			// AsCommand must not be used after this destructor.
			IConsoleManager::Get().UnregisterConsoleObject(Target, false);
		}
	}
	IConsoleVariable* AsVariable() { return Target ? Target->AsVariable() : nullptr; }
	// Const here covers the Target pointer, not the object behind it, so the non-const AsVariable
	// can still be called. Returning a pointer to const is what keeps callers from reaching Set.
	const IConsoleVariable* AsVariable() const { return Target ? Target->AsVariable() : nullptr; }
	IConsoleCommand* AsCommand() { return Target ? Target->AsCommand() : nullptr; }

protected:
	// Subclasses register inside their initializer list and pass the result on, so the object is
	// in the registry before the subclass body runs.
	explicit FAutoConsoleObject(IConsoleObject* InTarget) : Target(InTarget) {}

private:
	IConsoleObject* Target = nullptr;
};

// T has to suit both a RegisterConsoleVariable overload and a GetValue overload, which leaves
// bool, int32, float and FString.
template <typename T>
class TAutoConsoleVariable : public FAutoConsoleObject
{
public:
	TAutoConsoleVariable(const TCHAR* Name, const T& DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleVariable(Name, DefaultValue, Help, Flags))
	{
	}
	// Delegating first completes the registration, so nothing that happens during it reaches
	// Callback. The body then relies on AsVariable being non-null.
	TAutoConsoleVariable(const TCHAR* Name, const T& DefaultValue, const TCHAR* Help, const FConsoleVariableDelegate& Callback,
		uint32 Flags = ECVF_Default)
		: TAutoConsoleVariable(Name, DefaultValue, Help, Flags)
	{
		AsVariable()->SetOnChangedCallback(Callback);
	}

	// The three thread-named getters do the same Read: none checks the calling thread or selects a
	// separate copy.
	T GetValueOnGameThread() const { return Read(); }
	T GetValueOnRenderThread() const { return Read(); }
	T GetValueOnAnyThread(bool bForceGameThread = false) const { (void)bForceGameThread; return Read(); }
	IConsoleVariable& operator*() { return *AsVariable(); }
	const IConsoleVariable& operator*() const { return *AsVariable(); }
	// Gives access to the whole variable, as in CVar->Set(5). Like operator*, it expects a
	// registered variable.
	IConsoleVariable* operator->() { return AsVariable(); }
	const IConsoleVariable* operator->() const { return AsVariable(); }

private:
	// Asks the variable on each call and caches nothing, so a later Set is seen by the next read.
	// With T = int32 the call goes through GetValue(int32&) to GetInt.
	T Read() const
	{
		T Value{};
		AsVariable()->GetValue(Value);
		return Value;
	}
};

// Has no getters of its own, since the owner of the bound variable can read it directly.
class FAutoConsoleVariableRef : public FAutoConsoleObject
{
public:
	FAutoConsoleVariableRef(const TCHAR* Name, int32& RefValue, const TCHAR* Help, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleVariableRef(Name, RefValue, Help, Flags)) {}
	FAutoConsoleVariableRef(const TCHAR* Name, float& RefValue, const TCHAR* Help, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleVariableRef(Name, RefValue, Help, Flags)) {}
	FAutoConsoleVariableRef(const TCHAR* Name, bool& RefValue, const TCHAR* Help, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleVariableRef(Name, RefValue, Help, Flags)) {}
	// An FString global must be constructed before it is bound, so define it above this object in
	// the same file. Destruction then runs in reverse, and the name is unregistered while the
	// string still exists.
	FAutoConsoleVariableRef(const TCHAR* Name, FString& RefValue, const TCHAR* Help, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleVariableRef(Name, RefValue, Help, Flags)) {}
	// T is deduced from RefValue, and the delegated call compiles only when one of the four
	// constructors above accepts that type.
	template <typename T>
	FAutoConsoleVariableRef(const TCHAR* Name, T& RefValue, const TCHAR* Help, const FConsoleVariableDelegate& Callback, uint32 Flags = ECVF_Default)
		: FAutoConsoleVariableRef(Name, RefValue, Help, Flags)
	{
		AsVariable()->SetOnChangedCallback(Callback);
	}

	IConsoleVariable& operator*() { return *AsVariable(); }
	IConsoleVariable* operator->() { return AsVariable(); }
};

// Accepts four of the delegate forms. Those with only a world, only an output device, or a world
// and arguments have classes of their own below.
class FAutoConsoleCommand : public FAutoConsoleObject
{
public:
	FAutoConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandDelegate& Command, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleCommand(Name, Help, Command, Flags)) {}
	FAutoConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithArgsDelegate& Command, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleCommand(Name, Help, Command, Flags)) {}
	FAutoConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldArgsAndOutputDeviceDelegate& Command, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleCommand(Name, Help, Command, Flags)) {}
	FAutoConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithArgsAndOutputDeviceDelegate& Command, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleCommand(Name, Help, Command, Flags)) {}
};

class FAutoConsoleCommandWithWorld : public FAutoConsoleObject
{
public:
	FAutoConsoleCommandWithWorld(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldDelegate& Command, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleCommand(Name, Help, Command, Flags)) {}
};

// Despite the order in the name, the delegate receives the arguments first and the world second.
class FAutoConsoleCommandWithWorldAndArgs : public FAutoConsoleObject
{
public:
	FAutoConsoleCommandWithWorldAndArgs(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldAndArgsDelegate& Command, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleCommand(Name, Help, Command, Flags)) {}
};

class FAutoConsoleCommandWithArgsAndOutputDevice : public FAutoConsoleObject
{
public:
	FAutoConsoleCommandWithArgsAndOutputDevice(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithArgsAndOutputDeviceDelegate& Command, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleCommand(Name, Help, Command, Flags)) {}
};

// The delegate gets no arguments, so words typed after the command name do not reach it.
class FAutoConsoleCommandWithOutputDevice : public FAutoConsoleObject
{
public:
	FAutoConsoleCommandWithOutputDevice(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithOutputDeviceDelegate& Command, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleCommand(Name, Help, Command, Flags)) {}
};

// The delegate's parameters come in the same order as those of IConsoleCommand::Execute:
// arguments, world, output device.
class FAutoConsoleCommandWithWorldArgsAndOutputDevice : public FAutoConsoleObject
{
public:
	FAutoConsoleCommandWithWorldArgsAndOutputDevice(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldArgsAndOutputDeviceDelegate& Command, uint32 Flags = ECVF_Default)
		: FAutoConsoleObject(IConsoleManager::Get().RegisterConsoleCommand(Name, Help, Command, Flags)) {}
};
