/*
 * Exercises the console manager both through typed lines, sent by RunLine, and through direct
 * calls on variables and commands. Most objects are globals that register themselves before main,
 * and their handlers leave traces in the G variables for the tests to read. Those globals keep
 * their values from one test to the next, so the expected run counts and defaults hold only while
 * no other test changes them first.
 */
#include "HAL/IConsoleManager.h"
#include "Testing/LogCapture.h"
#include "NarrowText.h"

#include <gtest/gtest.h>

namespace
{
	TArray<FString> GLastArgs;
	int32 GPlainRuns = 0;
	int32 GRefValue = 7;
	float GRefFloat = 0.25f;
	FString GRefString = TEXT("start");

	void HandleWithArgs(const TArray<FString>& Args) { GLastArgs = Args; }
	void HandlePlain() { ++GPlainRuns; }

	// Registered while static objects are constructed, before main, as a plugin's commands are.
	FAutoConsoleCommand GTestArgsCommand(TEXT("Test.ArgsCommand"), TEXT("Records its arguments."),
		FConsoleCommandWithArgsDelegate::CreateStatic(&HandleWithArgs));
	FAutoConsoleCommand GTestPlainCommand(TEXT("Test.PlainCommand"), TEXT("Counts its runs."),
		FConsoleCommandDelegate::CreateStatic(&HandlePlain));
	FAutoConsoleVariableRef GTestRefVariable(TEXT("Test.RefVariable"), GRefValue, TEXT("Bound to an int."));
	FAutoConsoleVariableRef GTestRefFloat(TEXT("Test.RefFloat"), GRefFloat, TEXT("Bound to a float."));
	// Globals in one file are constructed from top to bottom, so GRefString already holds its text
	// when the variable binds to it. The bound values must stay above these lines.
	FAutoConsoleVariableRef GTestRefString(TEXT("Test.RefString"), GRefString, TEXT("Bound to a string."));
	TAutoConsoleVariable<int32> GTestIntVariable(TEXT("Test.IntVariable"), 3, TEXT("An owned int."));
	TAutoConsoleVariable<bool> GTestBoolVariable(TEXT("Test.BoolVariable"), true, TEXT("An owned bool."));
	TAutoConsoleVariable<FString> GTestStringVariable(TEXT("Test.StringVariable"), FString(TEXT("abc")), TEXT("An owned string."));
	FAutoConsoleCommandWithWorldArgsAndOutputDevice GTestDeviceCommand(TEXT("Test.DeviceCommand"), TEXT("Writes to the device."),
		FConsoleCommandWithWorldArgsAndOutputDeviceDelegate::CreateLambda([](const TArray<FString>& Args, UWorld* World, FOutputDevice& Ar)
		{
			// RunLine passes a null world, so lines run through it print "world none".
			Ar.Logf(TEXT("%d args, world %s"), Args.Num(), World ? TEXT("set") : TEXT("none"));
		}));

	// Runs one line as if typed by a user and returns what it wrote to the output device. Whether
	// anything recognised the line is reported separately, through the optional pointer.
	FString RunLine(const TCHAR* Line, bool* bOutHandled = nullptr)
	{
		FStringOutputDevice Output;
		const bool bHandled = IConsoleManager::Get().ProcessUserConsoleInput(Line, Output, nullptr);
		if (bOutHandled)
		{
			*bOutHandled = bHandled;
		}
		return FString(Output);
	}
}

TEST(Console, StaticCommandRunsFromALineWithItsArguments)
{
	bool bHandled = false;
	// The double blank must not yield an empty argument: three words, not four.
	RunLine(TEXT("Test.ArgsCommand first  second 42"), &bHandled);
	EXPECT_TRUE(bHandled);
	ASSERT_EQ(GLastArgs.Num(), 3);
	EXPECT_EQ(Narrow(GLastArgs[0]), "first");
	EXPECT_EQ(Narrow(GLastArgs[1]), "second");
	EXPECT_EQ(Narrow(GLastArgs[2]), "42");

	RunLine(TEXT("test.argscommand \"a b\" c"));
	ASSERT_EQ(GLastArgs.Num(), 3) << "names ignore case; words split at blanks, quotes are not special";
	EXPECT_EQ(Narrow(GLastArgs[0]), "\"a");
	EXPECT_EQ(Narrow(GLastArgs[1]), "b\"");

	// Running without words must hand over an empty array, clearing the three arguments left from
	// the line before.
	RunLine(TEXT("Test.ArgsCommand"));
	EXPECT_EQ(GLastArgs.Num(), 0);
	// Leading blanks are skipped, and a command whose delegate takes no arguments still runs when
	// words follow it.
	RunLine(TEXT("  Test.PlainCommand ignored words"));
	EXPECT_EQ(GPlainRuns, 1);
	EXPECT_EQ(Narrow(RunLine(TEXT("Test.DeviceCommand x y"))), "2 args, world none\n");
	RunLine(TEXT("No.Such.Command 1"), &bHandled);
	EXPECT_FALSE(bHandled);
	// An empty line counts as not handled, just like an unknown name.
	RunLine(TEXT(""), &bHandled);
	EXPECT_FALSE(bHandled);
	EXPECT_EQ(Narrow(RunLine(TEXT("Test.PlainCommand ?"))), "HELP for 'Test.PlainCommand':\nCounts its runs.\n");
	EXPECT_EQ(GPlainRuns, 1) << "asking for help does not run the command";
}

TEST(Console, VariableRefIsSetAndReadThroughTheConsole)
{
	IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(TEXT("test.refvariable"));
	ASSERT_NE(Variable, nullptr);
	EXPECT_TRUE(Variable->IsVariableInt());
	EXPECT_EQ(Variable->GetInt(), 7) << "the bound variable's value is the default";
	int32 Changes = 0;
	// The lambda refers to a local, while the variable outlives this test. The handle is kept so
	// that the lambda can be removed before Changes goes away.
	const FDelegateHandle Counting = Variable->OnChangedDelegate().AddLambda([&Changes](IConsoleVariable*) { ++Changes; });

	EXPECT_EQ(Narrow(RunLine(TEXT("Test.RefVariable 12"))), "Test.RefVariable = \"12\"\n");
	Variable->OnChangedDelegate().Remove(Counting);
	EXPECT_EQ(GRefValue, 12) << "setting writes the bound int";
	EXPECT_EQ(Changes, 1);
	// The name alone prints the value together with who set it last; setting a value, as above,
	// prints the shorter form.
	EXPECT_EQ(Narrow(RunLine(TEXT("Test.RefVariable"))), "Test.RefVariable = \"12\"      LastSetBy: Console\n");
	// Changes the int behind the console's back; the variable must read it afresh rather than from
	// a stored copy.
	GRefValue = 5;
	EXPECT_EQ(GTestRefVariable->GetInt(), 5) << "reads follow the bound int";
	EXPECT_EQ(Narrow(RunLine(TEXT("Test.RefVariable \"9\""))), "Test.RefVariable = \"9\"\n") << "pasted quotes are dropped";

	// 1.5 has an exact binary form, so both the printed text and the equality below are exact.
	EXPECT_EQ(Narrow(RunLine(TEXT("Test.RefFloat 1.5"))), "Test.RefFloat = \"1.5\"\n");
	EXPECT_EQ(GRefFloat, 1.5f);
	RunLine(TEXT("Test.RefString hello world"));
	EXPECT_EQ(Narrow(GRefString), "hello world") << "a string variable takes the rest of the line";
}

TEST(Console, OwnedVariablesConvertBetweenTypes)
{
	EXPECT_EQ(GTestIntVariable.GetValueOnGameThread(), 3);
	// Set from text, then read back as int, float, bool and string: one stored value serves all
	// four.
	GTestIntVariable->Set(TEXT("8"));
	EXPECT_EQ(GTestIntVariable.GetValueOnAnyThread(), 8);
	EXPECT_EQ(GTestIntVariable->GetFloat(), 8.0f);
	EXPECT_TRUE(GTestIntVariable->GetBool());
	EXPECT_EQ(Narrow(GTestIntVariable->GetString()), "8");
	GTestIntVariable->Set(0);
	EXPECT_FALSE(GTestIntVariable->GetBool());

	EXPECT_TRUE(GTestBoolVariable.GetValueOnGameThread());
	// A bool variable takes words as well as digits: false here, 1 below.
	RunLine(TEXT("Test.BoolVariable false"));
	EXPECT_FALSE(GTestBoolVariable.GetValueOnGameThread());
	RunLine(TEXT("Test.BoolVariable 1"));
	EXPECT_TRUE(GTestBoolVariable.GetValueOnGameThread());
	EXPECT_EQ(Narrow(GTestStringVariable.GetValueOnGameThread()), "abc");
	EXPECT_TRUE(GTestStringVariable->IsVariableString());
}

TEST(Console, SetByPriorityAndReadOnly)
{
	IConsoleVariable* Variable = IConsoleManager::Get().RegisterConsoleVariable(TEXT("Test.Priority"), 1, TEXT("help"));
	ASSERT_NE(Variable, nullptr);
	EXPECT_EQ(Narrow(Variable->GetHelp()), "help");
	// Raises the variable's set-by level to console, so the later set by code ranks lower and must
	// leave the 2 in place.
	Variable->Set(TEXT("2"), ECVF_SetByConsole);
	FLogCapture Capture;
	Variable->Set(TEXT("3"), ECVF_SetByCode);
	EXPECT_EQ(Variable->GetInt(), 2) << "code may not override what the console set";
	EXPECT_TRUE(Capture.Contains(TEXT("was ignored as it is lower priority")));

	IConsoleManager::Get().RegisterConsoleVariable(TEXT("Test.ReadOnly"), 4, TEXT(""), ECVF_ReadOnly);
	// The refusal is written to the output device of the line, not just dropped, and the value
	// stays 4.
	EXPECT_EQ(Narrow(RunLine(TEXT("Test.ReadOnly 5"))), "Error: Test.ReadOnly is read only!\n");
	EXPECT_EQ(IConsoleManager::Get().FindConsoleVariable(TEXT("Test.ReadOnly"))->GetInt(), 4);
}

TEST(Console, RegistrationListingAndUnregistration)
{
	IConsoleManager& Manager = IConsoleManager::Get();
	int32 Runs = 0;
	// The lambda holds a reference to the local Runs, so the command must be unregistered before
	// this test ends.
	IConsoleCommand* Command = Manager.RegisterConsoleCommand(TEXT("Test.Dynamic"), TEXT("dynamic"),
		FConsoleCommandDelegate::CreateLambda([&Runs] { ++Runs; }));
	ASSERT_NE(Command, nullptr);
	{
		// The block limits the capture to the refused registration.
		FLogCapture Capture;
		EXPECT_EQ(Manager.RegisterConsoleCommand(TEXT("TEST.DYNAMIC"), TEXT(""), FConsoleCommandDelegate()), nullptr)
			<< "a second object of the same name (ignoring case) is refused";
		EXPECT_TRUE(Capture.Contains(TEXT("already exists")));
	}
	TArray<FString> Names;
	// The prefix is given in lower case, yet objects registered as "Test." are found.
	Manager.ForEachConsoleObjectThatStartsWith(FConsoleObjectVisitor::CreateLambda([&Names](const TCHAR* Name, IConsoleObject*)
	{
		Names.Add(Name);
	}), TEXT("test."));
	EXPECT_TRUE(Names.Contains(FString(TEXT("Test.ArgsCommand"))));
	EXPECT_TRUE(Names.Contains(FString(TEXT("Test.Dynamic"))));
	// Holds only while Test.ArgsCommand is the first console object with this prefix to be
	// registered in the whole program.
	EXPECT_EQ(Narrow(Names[0]), "Test.ArgsCommand") << "registration order, spelling as registered";
	Names.Reset();
	// Matches inside the name and ignores case: refvar fits Test.RefVariable but not Test.RefFloat
	// or Test.RefString.
	Manager.ForEachConsoleObjectThatContains(FConsoleObjectVisitor::CreateLambda([&Names](const TCHAR* Name, IConsoleObject*)
	{
		Names.Add(Name);
	}), TEXT("refvar"));
	ASSERT_EQ(Names.Num(), 1);

	RunLine(TEXT("Test.Dynamic"));
	EXPECT_EQ(Runs, 1);
	Manager.UnregisterConsoleObject(Command);
	EXPECT_FALSE(Manager.IsNameRegistered(TEXT("Test.Dynamic")));
	// Starts as true so that false can only come from the rejected line.
	bool bHandled = true;
	RunLine(TEXT("Test.Dynamic"), &bHandled);
	EXPECT_FALSE(bHandled);
	EXPECT_EQ(Runs, 1);

	{
		// Lives only inside this block; the check after it relies on the destructor having run.
		FAutoConsoleCommandWithOutputDevice Scoped(TEXT("Test.Scoped"), TEXT(""),
			FConsoleCommandWithOutputDeviceDelegate::CreateLambda([](FOutputDevice& Ar) { Ar.Log(TEXT("scoped")); }));
		EXPECT_EQ(Narrow(RunLine(TEXT("Test.Scoped"))), "scoped\n");
	}
	EXPECT_FALSE(Manager.IsNameRegistered(TEXT("Test.Scoped"))) << "an auto object unregisters when it dies";
}
