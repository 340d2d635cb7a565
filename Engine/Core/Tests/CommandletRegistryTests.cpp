/*
 * Checks how commandlets are registered and then found by full or bare name, using one registered
 * statically and two registered inside a test.
 */
#include "Commandlets/StandInCommandlets.h"

#include <gtest/gtest.h>

namespace
{
	// Registers before main runs, so the registry must already work during static construction.
	// Returning the length lets the test tell that this function was found: "abc" gives 3.
	FStandInCommandletRegistrar GRegisterStatic(TEXT("StaticTest.EchoLength"), [](const FString& Params) { return Params.Len(); });
}

TEST(CommandletRegistry, StaticRegistrarIsFoundByWholeAndBareName)
{
	struct FCase
	{
		const TCHAR* Name;
		bool bFound;
	};
	// An unknown prefix falls back to the bare name, but part of a name, such as Echo, never
	// matches.
	const FCase Cases[] = {
		{TEXT("StaticTest.EchoLength"), true},
		{TEXT("statictest.echolength"), true},
		{TEXT("EchoLength"), true},
		{TEXT("EchoLengthCommandlet"), true},
		{TEXT("Other.EchoLength"), true},
		{TEXT("Echo"), false},
		{TEXT(""), false},
	};
	for (const FCase& Case : Cases)
	{
		UE::StandIn::FCommandletMain Main;
		EXPECT_EQ(UE::StandIn::FindCommandlet(Case.Name, Main), Case.bFound) << FString(Case.Name).Len();
		if (Case.bFound)
		{
			EXPECT_EQ(Main(TEXT("abc")), 3);
		}
	}
}

TEST(CommandletRegistry, AmbiguousBareNameNeedsThePrefix)
{
	UE::StandIn::RegisterCommandlet(TEXT("A.Dump"), [](const FString&) { return 1; });
	UE::StandIn::RegisterCommandlet(TEXT("B.Dump"), [](const FString&) { return 2; });
	UE::StandIn::FCommandletMain Main;
	// Two commandlets share the bare name, so neither is chosen.
	EXPECT_FALSE(UE::StandIn::FindCommandlet(TEXT("Dump"), Main));
	ASSERT_TRUE(UE::StandIn::FindCommandlet(TEXT("b.dump"), Main));
	EXPECT_EQ(Main(FString()), 2);
	const TArray<FString> Names = UE::StandIn::GetCommandletNames();
	EXPECT_TRUE(Names.Contains(TEXT("A.Dump")) && Names.Contains(TEXT("B.Dump")));
}
