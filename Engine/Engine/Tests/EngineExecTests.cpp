/*
 * Sends console lines through UEngine::Exec and reads what comes back: a dump of the registered
 * console objects, and a false return for a line nothing handles.
 */
#include "Engine/Engine.h"
#include "HAL/IConsoleManager.h"
#include "Misc/OutputDevice.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

namespace
{
	// Both objects register themselves when constructed at namespace scope, so they exist before a
	// test runs.
	FAutoConsoleCommand GDumpTestCommand(TEXT("ExecTest.Command"), TEXT("A command's help."), FConsoleCommandDelegate::CreateLambda([] {}));
	TAutoConsoleVariable<int32> GDumpTestVariable(TEXT("ExecTest.Variable"), 2, TEXT("A variable's help."));
}

TEST(EngineExec, DumpConsoleCommandsListsEveryObjectWithItsHelpSortedByName)
{
	UEngine& Engine = *NewObject<UEngine>(GetTransientPackage());
	FStringOutputDevice Output;
	ASSERT_TRUE(Engine.Exec(nullptr, TEXT("dumpconsolecommands"), Output));
	const FString Text = Output;
	const int32 Command = Text.Find(TEXT("ExecTest.Command (command): A command's help."));
	const int32 Variable = Text.Find(TEXT("ExecTest.Variable (variable): A variable's help."));
	EXPECT_NE(Command, INDEX_NONE) << TCHAR_TO_UTF8(*Text);
	// A missing command would give INDEX_NONE, which is -1, and pass here alone; the check above
	// rules that out.
	EXPECT_GT(Variable, Command) << "sorted by name";
	EXPECT_TRUE(Text.Contains(TEXT(" console object(s)")));
}

TEST(EngineExec, UnknownLineIsNotHandled)
{
	UEngine& Engine = *NewObject<UEngine>(GetTransientPackage());
	FStringOutputDevice Output;
	EXPECT_FALSE(Engine.Exec(nullptr, TEXT("NoSuch.Command 1"), Output));
}
