/*
 * Checks command-line parsing, the stored command line, application facts and the engine version
 * against fixed texts. The parse tests work on their own strings, but the command line, the
 * project name, the focus query and the hooks are process-wide state that one test can leave
 * behind for the next. The command-line test expects to start before anything has been set, and
 * the application tests expect no unattended switch and no project name at their start, so their
 * order in a shared process matters. Hooks are cleared or go out of scope within the test that
 * sets them.
 */
#include "HAL/PlatformMisc.h"
#include "Internationalization/Internationalization.h"
#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Misc/EngineVersion.h"
#include "Misc/Guid.h"
#include "Misc/Parse.h"
#include "Testing/AppOverrides.h"
#include "Testing/EngineVersionOverride.h"
#include "NarrowText.h"

#include <gtest/gtest.h>

TEST(Parse, ValueReadsQuotedAndPlainSwitches)
{
	// One line carries each way a value can end: at a blank, a closing quote, a comma or a closing
	// parenthesis.
	const TCHAR* Line = TEXT("Oxtarra.OxtarraExternalProject -OxtarraMode=Dump -OxtarraOut=\"C:/a b/c.json\" -Count=42 -Ratio=0.5,x -Name=Foo)");
	FString Value;
	EXPECT_TRUE(FParse::Value(Line, TEXT("-OxtarraMode="), Value));
	EXPECT_EQ(Narrow(Value), "Dump");
	// The key matches with or without its leading dash, since the dash counts as the start of a
	// word.
	EXPECT_TRUE(FParse::Value(Line, TEXT("OxtarraOut="), Value));
	EXPECT_EQ(Narrow(Value), "C:/a b/c.json") << "a quoted value keeps its blanks and loses its quotes";
	EXPECT_TRUE(FParse::Value(Line, TEXT("oxtarramode="), Value)) << "keys ignore case";
	EXPECT_TRUE(FParse::Value(Line, TEXT("-Ratio="), Value));
	EXPECT_EQ(Narrow(Value), "0.5") << "a comma ends the value";
	// The false argument turns off stopping at separators, so blanks no longer end the value
	// either, and the switches that follow become part of it.
	EXPECT_TRUE(FParse::Value(Line, TEXT("-Ratio="), Value, false));
	EXPECT_EQ(Narrow(Value), "0.5,x -Name=Foo)") << "without the stop, to the end of the text";
	EXPECT_TRUE(FParse::Value(Line, TEXT("-Name="), Value));
	EXPECT_EQ(Narrow(Value), "Foo");
	EXPECT_FALSE(FParse::Value(Line, TEXT("-Missing="), Value));
	EXPECT_FALSE(FParse::Value(TEXT("-XOxtarraMode=Dump"), TEXT("OxtarraMode="), Value)) << "only at the start of a word";
	EXPECT_FALSE(FParse::Value(TEXT("-Path=\"a -Mode=x\""), TEXT("-Mode="), Value)) << "not inside quotes";
	const TCHAR* GotTo = nullptr;
	// GotTo receives the position just after the value, here past the closing quote, so a caller
	// can go on reading from there.
	EXPECT_TRUE(FParse::Value(Line, TEXT("-OxtarraOut="), Value, true, &GotTo));
	EXPECT_EQ(Narrow(FString(GotTo)), " -Count=42 -Ratio=0.5,x -Name=Foo)");

	int32 Count = 0;
	EXPECT_TRUE(FParse::Value(Line, TEXT("-Count="), Count));
	EXPECT_EQ(Count, 42);
	double Ratio = 0;
	EXPECT_TRUE(FParse::Value(Line, TEXT("-Ratio="), Ratio));
	EXPECT_DOUBLE_EQ(Ratio, 0.5);
	int64 Big = 0;
	// The number does not fit in 32 bits, so a detour through int32 would show as a wrong value.
	EXPECT_TRUE(FParse::Value(TEXT("-Size=5000000000"), TEXT("-Size="), Big));
	EXPECT_EQ(Big, 5000000000LL);
	bool bFlag = false;
	EXPECT_TRUE(FParse::Bool(TEXT("-Enable=true"), TEXT("-Enable="), bFlag));
	EXPECT_TRUE(bFlag);
	EXPECT_TRUE(FParse::Value(TEXT("-Enable=0"), TEXT("-Enable="), bFlag));
	EXPECT_FALSE(bFlag);
	FName Name;
	EXPECT_TRUE(FParse::Value(Line, TEXT("-OxtarraMode="), Name));
	// FName comparison ignores case, so "dump" equals the parsed "Dump".
	EXPECT_EQ(Name, FName(TEXT("dump")));
	FGuid Guid;
	// The 32 digits are read in text order as four 32-bit words of eight digits each.
	EXPECT_TRUE(FParse::Value(TEXT("-Id=0123456789ABCDEFFEDCBA9876543210"), TEXT("-Id="), Guid));
	EXPECT_EQ(Guid, FGuid(0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210));
}

TEST(Parse, ParamMatchesWholeSwitchesOnly)
{
	const TCHAR* Line = TEXT("Project.uproject -unattended /NoSplash -nullrhi=1 -run=Foo -stdout");
	EXPECT_TRUE(FParse::Param(Line, TEXT("unattended")));
	EXPECT_TRUE(FParse::Param(Line, TEXT("UNATTENDED")));
	EXPECT_TRUE(FParse::Param(Line, TEXT("nosplash")));
	EXPECT_TRUE(FParse::Param(Line, TEXT("stdout")));
	// A name has to match up to the end of the word, so a mere beginning of a switch is refused.
	// Below, Foo fails because it follows an equals sign, and x-unattended because its dash stands
	// inside a word.
	EXPECT_FALSE(FParse::Param(Line, TEXT("unattend")));
	EXPECT_FALSE(FParse::Param(Line, TEXT("nullrhi"))) << "a switch with a value is not a bare switch";
	EXPECT_FALSE(FParse::Param(Line, TEXT("Foo")));
	EXPECT_FALSE(FParse::Param(TEXT("x-unattended"), TEXT("unattended")));
	EXPECT_FALSE(FParse::Param(TEXT(""), TEXT("unattended")));
}

TEST(Parse, TokensLinesAndCommands)
{
	// Each call moves Stream past the token it returns, so the checks depend on their order. The
	// last argument turns on backslash escapes, which the fourth token needs, because its inner
	// quote would otherwise end it. Afterwards only blanks remain, and the call reports that no
	// token was found.
	const TCHAR* Stream = TEXT("  first \"second part\" -Key=\"a b\" \"esc\\\"aped\"  ");
	EXPECT_EQ(Narrow(FParse::Token(Stream, false)), "first");
	EXPECT_EQ(Narrow(FParse::Token(Stream, false)), "second part");
	EXPECT_EQ(Narrow(FParse::Token(Stream, false)), "-Key=\"a b\"") << "an inner quoted part keeps its quotes";
	EXPECT_EQ(Narrow(FParse::Token(Stream, true)), "esc\"aped");
	FString Token;
	EXPECT_FALSE(FParse::Token(Stream, Token, false));

	// The comment is dropped together with its line ending, while slashes inside quotes are kept.
	// The last line has no line break and still counts as a line; only the call after it returns
	// false.
	const TCHAR* Text = TEXT("one // comment\r\ntwo \"//kept\"\nthree");
	FString Line;
	EXPECT_TRUE(FParse::Line(&Text, Line));
	EXPECT_EQ(Narrow(Line), "one ");
	EXPECT_TRUE(FParse::Line(&Text, Line));
	EXPECT_EQ(Narrow(Line), "two \"//kept\"");
	EXPECT_TRUE(FParse::Line(&Text, Line, true));
	EXPECT_EQ(Narrow(Line), "three");
	EXPECT_FALSE(FParse::Line(&Text, Line));

	const TCHAR* Cmd = TEXT("  Log LogTemp Verbose");
	// A partial word is refused, and the failed call leaves Cmd usable for the next try. A match
	// moves it past the command and the blanks behind it, straight to the arguments.
	EXPECT_FALSE(FParse::Command(&Cmd, TEXT("Lo")));
	EXPECT_TRUE(FParse::Command(&Cmd, TEXT("log")));
	EXPECT_EQ(Narrow(FString(Cmd)), "LogTemp Verbose");

	FString Quoted;
	int32 Read = 0;
	EXPECT_TRUE(FParse::QuotedString(TEXT("\"a\\tb\\\"c\" rest"), Quoted, &Read));
	EXPECT_EQ(Narrow(Quoted), "a\tb\"c");
	// The count refers to the source text, with both quotes and the backslashes: 9 characters read
	// for 5 decoded ones.
	EXPECT_EQ(Read, 9);
	EXPECT_EQ(FParse::HexNumber(TEXT("0x1F")), 31);
}

TEST(CommandLine, SetAppendAndOriginal)
{
	EXPECT_FALSE(FCommandLine::IsInitialized());
	EXPECT_EQ(Narrow(FCommandLine::Get()), "") << "empty before it is set";
	EXPECT_TRUE(FCommandLine::Set(TEXT("Demo.uproject -game")));
	// Append adds the text as it stands, so the leading blank is what keeps the switch apart from
	// -game.
	FCommandLine::Append(TEXT(" -unattended"));
	EXPECT_TRUE(FCommandLine::IsInitialized());
	EXPECT_EQ(Narrow(FCommandLine::Get()), "Demo.uproject -game -unattended");
	FCommandLine::Set(TEXT("Other"));
	// The original is the text of the first Set; neither the Append nor the second Set has changed
	// it.
	EXPECT_EQ(Narrow(FCommandLine::GetOriginal()), "Demo.uproject -game");

	char Program[] = "OxtarraEditor";
	char Project[] = "/tmp/My Project/Demo.uproject";
	char Switch[] = "-abslog=/tmp/a b.log";
	char Plain[] = "-stdout";
	char* ArgV[] = {Program, Project, Switch, Plain};
	// The program name is left out. An argument with a blank is quoted again so that it parses
	// back as one piece: a plain path as a whole, a switch only after its equals sign.
	EXPECT_EQ(Narrow(FCommandLine::BuildFromArgV(nullptr, 4, ArgV, nullptr)),
		"\"/tmp/My Project/Demo.uproject\" -abslog=\"/tmp/a b.log\" -stdout");

	TArray<FString> Tokens, Switches;
	// Words without a switch mark go to Tokens and the others to Switches, which lose their dash
	// or slash but keep a value such as =Foo.
	FCommandLine::Parse(TEXT("Demo.uproject -run=Foo /Bar baz"), Tokens, Switches);
	ASSERT_EQ(Tokens.Num(), 2);
	EXPECT_EQ(Narrow(Tokens[1]), "baz");
	ASSERT_EQ(Switches.Num(), 2);
	EXPECT_EQ(Narrow(Switches[0]), "run=Foo");
	EXPECT_EQ(Narrow(Switches[1]), "Bar");
}

TEST(App, UnattendedFromTheCommandLineOrTheHook)
{
	EXPECT_FALSE(FApp::IsUnattended());
	FCommandLine::Set(TEXT("Demo.uproject -Unattended -nullrhi"));
	EXPECT_TRUE(FApp::IsUnattended());
	EXPECT_FALSE(FApp::CanEverRender());
	// The hook has three states: forced off, forced on and cleared. Only the cleared state lets
	// the command line decide again, so setting false is not a way to undo an override.
	FAppOverrides::SetUnattended(false);
	EXPECT_FALSE(FApp::IsUnattended()) << "the hook wins over the command line";
	FAppOverrides::ClearUnattended();
	EXPECT_TRUE(FApp::IsUnattended());
	FCommandLine::Set(TEXT("Demo.uproject"));
	FAppOverrides::SetUnattended(true);
	EXPECT_TRUE(FApp::IsUnattended());
	FAppOverrides::ClearUnattended();
	EXPECT_FALSE(FApp::IsUnattended());
	EXPECT_TRUE(FApp::CanEverRender());
}

TEST(App, ProjectNameBuildFactsAndFocus)
{
	EXPECT_FALSE(FApp::HasProjectName());
	FApp::SetProjectName(TEXT("DemoProject"));
	EXPECT_EQ(Narrow(FApp::GetProjectName()), "DemoProject");
	EXPECT_TRUE(FApp::HasProjectName());
	EXPECT_FALSE(FApp::IsGame());
	EXPECT_EQ(Narrow(FApp::GetBranchName()), "++UE5+Release-5.3");
	EXPECT_EQ(Narrow(FApp::GetBuildVersion()), "++UE5+Release-5.3-CL-29314046");
	EXPECT_TRUE(FApp::GetInstanceId().IsValid());
	EXPECT_TRUE(FApp::HasFocus());
	UE::StandIn::SetApplicationFocusQuery([] { return false; });
	EXPECT_FALSE(FApp::HasFocus());
	// A null query brings back the default answer; without this the lambda would keep reporting
	// lost focus to later callers.
	UE::StandIn::SetApplicationFocusQuery(nullptr);
	EXPECT_TRUE(FApp::HasFocus());
}

TEST(EngineVersion, CurrentTextsAndParsing)
{
	const FEngineVersion& Current = FEngineVersion::Current();
	EXPECT_EQ(Current.GetMajor(), 5);
	EXPECT_EQ(Current.GetMinor(), 3);
	EXPECT_EQ(Current.GetPatch(), 2);
	EXPECT_EQ(Current.GetChangelist(), 29314046u);
	EXPECT_EQ(Narrow(Current.GetBranch()), "++UE5+Release-5.3");
	EXPECT_TRUE(Current.IsPromotedBuild());
	// Of the three plus signs, the first joins the branch to the version and the other two belong
	// to the branch name.
	EXPECT_EQ(Narrow(Current.ToString()), "5.3.2-29314046+++UE5+Release-5.3");
	EXPECT_EQ(Narrow(Current.ToString(EVersionComponent::Changelist)), "5.3.2-29314046");
	EXPECT_EQ(Narrow(Current.ToString(EVersionComponent::Patch)), "5.3.2");
	EXPECT_EQ(Narrow(Current.ToString(EVersionComponent::Minor)), "5.3");
	EXPECT_EQ(Narrow(Current.ToString(EVersionComponent::Major)), "5");

	FEngineVersion Parsed;
	EXPECT_TRUE(FEngineVersion::Parse(Current.ToString(), Parsed));
	EXPECT_EQ(Parsed, Current);
	// A text that stops after the patch number is accepted. The changelist becomes 0, which is
	// still printed and makes the build count as not promoted.
	EXPECT_TRUE(FEngineVersion::Parse(TEXT("4.27.2"), Parsed));
	EXPECT_EQ(Narrow(Parsed.ToString()), "4.27.2-0");
	EXPECT_FALSE(Parsed.IsPromotedBuild());
	// Besides missing and non-numeric parts, these include trailing text after a valid version and
	// a major number too large for 16 bits, which must be refused rather than wrapped.
	const TCHAR* Bad[] = {TEXT(""), TEXT("5"), TEXT("5.3"), TEXT("5.x.1"), TEXT("5.3.2-"), TEXT("5.3.2 junk"), TEXT("70000.0.0")};
	for (const TCHAR* Text : Bad)
	{
		EXPECT_FALSE(FEngineVersion::Parse(Text, Parsed)) << Narrow(Text);
	}
}

TEST(EngineVersion, ComparisonsAndTheOverrideHook)
{
	EVersionComponent Component;
	const FEngineVersion Older(5, 1, 1, 0, TEXT(""));
	const FEngineVersion Newer(5, 3, 0, 0, TEXT(""));
	EXPECT_EQ(FEngineVersion::GetNewest(Older, Newer, &Component), EVersionComparison::Second);
	// Component reports the first part that differs, reading from major to changelist, so here the
	// patch numbers play no role.
	EXPECT_EQ(Component, EVersionComponent::Minor);
	EXPECT_EQ(FEngineVersion::GetNewest(FEngineVersion(5, 3, 2, 200, TEXT("")), FEngineVersion(5, 3, 2, 100, TEXT("")), &Component),
		EVersionComparison::First);
	EXPECT_EQ(Component, EVersionComponent::Changelist);
	EXPECT_EQ(FEngineVersion::GetNewest(FEngineVersion(5, 3, 2, 200, TEXT("")), FEngineVersion(5, 3, 2, 0, TEXT("")), nullptr),
		EVersionComparison::Neither) << "a missing changelist does not count";
	EXPECT_TRUE(FEngineVersion(5, 3, 2, 0, TEXT("")).IsCompatibleWith(FEngineVersion::Current()));

	{
		// The override lasts until the closing brace. Both the version and the build text that
		// FApp derives have to follow it, so neither may keep an earlier copy.
		FScopedEngineVersionOverride Override(FEngineVersion(5, 4, 1, 33043543, TEXT("++UE5+Release-5.4")));
		EXPECT_EQ(Narrow(FEngineVersion::Current().ToString()), "5.4.1-33043543+++UE5+Release-5.4");
		EXPECT_EQ(Narrow(FApp::GetBuildVersion()), "++UE5+Release-5.4-CL-33043543");
	}
	EXPECT_EQ(Narrow(FEngineVersion::Current().ToString()), "5.3.2-29314046+++UE5+Release-5.3") << "restored";
}

TEST(App, ReportFactsTheDiagnosticsRead)
{
	EXPECT_EQ(FString(LexToString(EBuildConfiguration::Development)), FString(TEXT("Development")));
	EXPECT_EQ(FString(LexToString(EBuildConfiguration::DebugGame)), FString(TEXT("DebugGame")));
	EXPECT_EQ(FInternationalization::Get().GetCurrentCulture()->GetName(), FString(TEXT("en")));
	const FString Os = FPlatformMisc::GetOSVersion();
	EXPECT_TRUE(Os.StartsWith(TEXT("Linux "))) << Narrow(Os);
	// "Linux " is six characters long, so a longer text must carry something after it.
	EXPECT_GT(Os.Len(), 6) << "the release follows the name";
}

// Walks over entries ask for what lies ahead, which may be an empty array's null data or the line past a block.
TEST(PlatformMisc, PrefetchIsAHintThatNeverFaults)
{
	const int32 Values[4] = {1, 2, 3, 4};
	FPlatformMisc::Prefetch(Values);
	// The array takes up 16 bytes, so this offset points far beyond it. The call is only a cache
	// hint and must not turn into an actual load.
	FPlatformMisc::Prefetch(Values, 4096);
	FPlatformMisc::Prefetch(nullptr);
	EXPECT_EQ(Values[3], 4);
}
