/*
 * Runs the console-object listing commandlet over a few registered objects and checks the JSON
 * lines it hands to a callback, the effect of its prefix argument and that it can be found by
 * name.
 */
#include "Commandlets/ListConsoleObjectsCommandlet.h"
#include "Commandlets/StandInCommandlets.h"
#include "HAL/IConsoleManager.h"

#include <gtest/gtest.h>

TEST(ListConsoleObjectsCommandlet, PrintsEachObjectOnceSortedWithItsKindAndEscapedHelp)
{
	int32 Value = 3;
	// The variable is registered before the command, so ListTest.Alpha landing in Lines[0] shows
	// ordering by name rather than by registration.
	FAutoConsoleVariableRef Variable(TEXT("ListTest.Zeta"), Value, TEXT("A \"quoted\" value\nover two lines"));
	FAutoConsoleCommand Command(TEXT("ListTest.Alpha"), TEXT("Runs C:\\path"), FConsoleCommandDelegate::CreateLambda([]() {}));
	FAutoConsoleCommand Other(TEXT("Other.Beta"), TEXT("not listed"), FConsoleCommandDelegate::CreateLambda([]() {}));

	TArray<FString> Lines;
	EXPECT_EQ(UE::StandIn::RunListConsoleObjects(TEXT("ListTest. -unattended"), [&Lines](const FString& Line) { Lines.Add(Line); }), 0);
	ASSERT_EQ(Lines.Num(), 2);
	EXPECT_EQ(Lines[0], TEXT("{\"name\": \"ListTest.Alpha\", \"kind\": \"command\", \"help\": \"Runs C:\\\\path\"}"));
	EXPECT_EQ(Lines[1], TEXT("{\"name\": \"ListTest.Zeta\", \"kind\": \"variable\", \"help\": \"A \\\"quoted\\\" value\\nover two lines\"}"));

	Lines.Reset();
	// An empty argument string may also let through objects registered elsewhere in the process,
	// so this looks for one name instead of a count.
	UE::StandIn::RunListConsoleObjects(FString(), [&Lines](const FString& Line) { Lines.Add(Line); });
	EXPECT_TRUE(Lines.ContainsByPredicate([](const FString& Line) { return Line.Contains(TEXT("\"Other.Beta\"")); })) << "no prefix lists all";

	UE::StandIn::FCommandletMain Main;
	EXPECT_TRUE(UE::StandIn::FindCommandlet(TEXT("ListConsoleObjects"), Main));
}
