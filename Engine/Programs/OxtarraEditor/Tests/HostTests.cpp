/*
 * Tests the two host programs from outside, as processes, after one in-process test of the
 * argument parser. The fixture gives each process test a throwaway project. A test starts a
 * program on it and judges the run by its exit code, its output streams and the log file left
 * under the project. Most runs go through RunHost, which waits for the end; the terminal and pipe
 * tests fork by themselves because they need control over the child's stdin.
 */
#include "CoreMinimal.h"
#include "HAL/PlatformProcess.h"
#include "HostArguments.h"
#include "Testing/FramePump.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
	// Program names are appended to this directly, so it has to end with a path separator.
	const FString HostDir = TEXT(OXTARRA_HOST_DIR_FOR_TESTS);

	// Each test gets a fresh folder under /tmp with a minimal project, removed again afterwards.
	// The space in "My Game" is deliberate material for the tests: a command line that loses its
	// quotes would break the project path in two.
	class HostProgramTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			// mkdtemp replaces the X characters in place, so this must be a writable array and not
			// a pointer to a literal.
			char Template[] = "/tmp/oxtarra-host-XXXXXX";
			ASSERT_NE(mkdtemp(Template), nullptr);
			Root = Template;
			std::filesystem::create_directories(Root / "My Game" / "Content");
			std::ofstream(Root / "My Game" / "MyGame.uproject") << R"({"FileVersion": 3, "EngineAssociation": "5.3", "Plugins": []})";
		}
		void TearDown() override { std::filesystem::remove_all(Root); }

		FString Project() const { return UTF8_TO_TCHAR((Root / "My Game" / "MyGame.uproject").string().c_str()); }

		int32 RunHost(const TCHAR* Program, const FString& Params, FString* OutStdErr = nullptr, FString* OutStdOut = nullptr)
		{
			// Starts at -1 so that a program that never ran is not taken for one that returned 0
			// or 1. The launch is checked with EXPECT because ASSERT cannot be used in a function
			// that returns a value.
			int32 Code = -1;
			FString StdOut, StdErr;
			EXPECT_TRUE(FPlatformProcess::ExecProcess(*(HostDir + Program), *Params, &Code, &StdOut, &StdErr));
			if (OutStdErr)
			{
				*OutStdErr = StdErr;
			}
			if (OutStdOut)
			{
				*OutStdOut = StdOut;
			}
			return Code;
		}

		static std::string ReadFile(const std::filesystem::path& Path)
		{
			// A file that is missing reads as an empty string, so a test looking for a log line
			// then fails at that expectation.
			std::ifstream Stream(Path);
			std::stringstream Buffer;
			Buffer << Stream.rdbuf();
			return Buffer.str();
		}

		std::filesystem::path Root;
	};
}

TEST(HostArguments, ParsesSwitchesAndRebuildsTheQuotedCommandLine)
{
	const TArray<FString> Args = {TEXT("/p/My Game/G.uproject"), TEXT("-ExecCmds=Log LogTemp Verbose; QUIT_EDITOR"), TEXT("-unattended"),
		TEXT("-abslog=/tmp/a b.log"), TEXT("-run=Oxtarra.OxtarraExternalProject"), TEXT("-OxtarraOut=/x y/d.tsv"), TEXT("-nop4")};
	const FHostArguments Parsed = UE::StandIn::Host::ParseArguments(Args);
	EXPECT_EQ(Parsed.ProjectFile, FString(TEXT("/p/My Game/G.uproject")));
	EXPECT_EQ(Parsed.ExecCmds, FString(TEXT("Log LogTemp Verbose; QUIT_EDITOR")));
	EXPECT_EQ(Parsed.AbsLog, FString(TEXT("/tmp/a b.log")));
	EXPECT_EQ(Parsed.Commandlet, FString(TEXT("Oxtarra.OxtarraExternalProject")));
	EXPECT_TRUE(Parsed.bUnattended);
	// Switches the parser stores in fields of their own are left out here; the rest go on to the
	// commandlet in order, with quotes put around just the value that holds a space.
	EXPECT_EQ(Parsed.CommandletParams, FString(TEXT("-OxtarraOut=\"/x y/d.tsv\" -nop4")));
	EXPECT_TRUE(Parsed.CommandLine.StartsWith(TEXT("\"/p/My Game/G.uproject\" -ExecCmds=\"Log LogTemp Verbose; QUIT_EDITOR\" -unattended")));
	// Both semicolon and comma separate commands, surrounding blanks are trimmed and empty pieces
	// are dropped, so this text yields "a 1", "b" and "c".
	const TArray<FString> Commands = UE::StandIn::Host::SplitExecCmds(TEXT(" a 1;; b,c ;"));
	ASSERT_EQ(Commands.Num(), 3);
	EXPECT_EQ(Commands[0], FString(TEXT("a 1")));
	EXPECT_EQ(Commands[2], FString(TEXT("c")));
}

TEST_F(HostProgramTest, UnattendedRunExecutesItsCommandsWritesTheLogAndExitsZero)
{
	const FString Params = FString::Printf(TEXT("\"%s\" -ExecCmds=\"Stat FPS; Log LogTemp Verbose\" -unattended"), *Project());
	ASSERT_EQ(RunHost(TEXT("OxtarraEditor"), Params), 0);
	const std::string Log = ReadFile(Root / "My Game" / "Saved" / "Logs" / "MyGame.log");
	EXPECT_NE(Log.find("LogInit: Display: Engine Version: 5.3"), std::string::npos) << Log;
	EXPECT_NE(Log.find("Executing console command: Stat FPS"), std::string::npos) << Log;
	EXPECT_NE(Log.find("Executing console command: Log LogTemp Verbose"), std::string::npos) << Log;
	EXPECT_LT(Log.find("Stat FPS"), Log.find("Log LogTemp Verbose")) << "commands run in their order";
	EXPECT_NE(Log.find("Exiting."), std::string::npos) << Log;
}

TEST_F(HostProgramTest, QuitCommandEndsAnAttendedRunAndAbsLogIsHonoured)
{
	const std::filesystem::path LogPath = Root / "logs" / "run one.log";
	const FString Params = FString::Printf(TEXT("\"%s\" -ExecCmds=\"QUIT_EDITOR\" -abslog=\"%s\""), *Project(), UTF8_TO_TCHAR(LogPath.string().c_str()));
	ASSERT_EQ(RunHost(TEXT("OxtarraEditor-Cmd"), Params), 0);
	const std::string Log = ReadFile(LogPath);
	EXPECT_NE(Log.find("Executing console command: QUIT_EDITOR"), std::string::npos) << Log;
	// The given log path replaces the default one; the project's own log must not appear beside
	// it.
	EXPECT_FALSE(std::filesystem::exists(Root / "My Game" / "Saved" / "Logs" / "MyGame.log"));
}

TEST_F(HostProgramTest, UnknownCommandletFailsWithAClearMessage)
{
	FString StdErr;
	const FString Params = FString::Printf(TEXT("\"%s\" -run=NoSuchThing -unattended"), *Project());
	EXPECT_EQ(RunHost(TEXT("OxtarraEditor-Cmd"), Params, &StdErr), 1);
	EXPECT_TRUE(StdErr.Contains(TEXT("Unknown commandlet 'NoSuchThing'"))) << TCHAR_TO_UTF8(*StdErr);
}

// Registrations are static objects nothing in the host refers to: a link that drops them goes unnoticed by the
// in-process tests, so both programs are asked what they offer.
TEST_F(HostProgramTest, BothProgramsOfferTheStandInsAndThePluginsRegistrations)
{
	for (const TCHAR* Program : {TEXT("OxtarraEditor"), TEXT("OxtarraEditor-Cmd")})
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Program));
		FString StdErr;
		EXPECT_EQ(RunHost(Program, FString::Printf(TEXT("\"%s\" -run=NoSuchThing -unattended"), *Project()), &StdErr), 1);
		// The refusal of an unknown commandlet lists the registered ones, so a run meant to fail
		// serves as the query. The search for PkgInfo starts at that list, so a mention earlier in
		// the output does not count.
		const int32 Listed = StdErr.Find(TEXT("Commandlets in this program: "));
		ASSERT_NE(Listed, INDEX_NONE) << TCHAR_TO_UTF8(*StdErr);
		EXPECT_TRUE(StdErr.Mid(Listed).Contains(TEXT("PkgInfo"))) << TCHAR_TO_UTF8(*StdErr);

		// A console variable of the plugin's library, set as a user would.
		const FString Params = FString::Printf(TEXT("\"%s\" -ExecCmds=\"Oxtarra.FinalizeWriteWorkers 2\" -unattended"), *Project());
		ASSERT_EQ(RunHost(Program, Params, &StdErr), 0);
		// Both programs log to this same file, but opening it empties it, so the text read here
		// comes from the run just finished.
		const std::string Log = ReadFile(Root / "My Game" / "Saved" / "Logs" / "MyGame.log");
		EXPECT_NE(Log.find("Executing console command: Oxtarra.FinalizeWriteWorkers 2"), std::string::npos) << Log;
		EXPECT_EQ(Log.find("Command not recognized"), std::string::npos) << Log;
	}
}

// The commandlet a user runs on a folder of real packages: one JSON line per package on stdout, a refused
// package (too new, damaged) with its error, and a failing exit code because some were refused.
TEST_F(HostProgramTest, PkgInfoCommandletPrintsOneJsonLinePerRealPackage)
{
	const std::filesystem::path Real = std::filesystem::path(OXTARRA_SHARED_DIR) / "fixtures" / "real-content" / "CesiumForUnreal";
	if (!std::filesystem::exists(Real / "expected.json"))
	{
		GTEST_SKIP() << "shared real content not found at " << Real.string();
	}
	// Expected points into this parser's memory and is used until the end of the test, so the
	// printed lines need a parser of their own.
	simdjson::dom::parser ExpectedParser;
	simdjson::dom::object Expected;
	ASSERT_EQ(ExpectedParser.load((Real / "expected.json").string()).get(Expected), simdjson::SUCCESS);
	const std::filesystem::path Damaged = Root / "Damaged" / "Broken.uasset";
	std::filesystem::create_directories(Damaged.parent_path());
	// The extension makes the file a candidate while its content cannot be read as a package,
	// which gives the refused case. The explicit length passes exactly four bytes ahead of the
	// text.
	std::ofstream(Damaged, std::ios::binary) << std::string("\xC1\x83\x2A\x9E", 4) << "not a package";

	const std::string Content = (Real / "Content").string();
	const FString Params = FString::Printf(TEXT("\"%s\" -run=PkgInfo -json \"%s\" \"%s\" -unattended"), *Project(),
		UTF8_TO_TCHAR(Content.c_str()), UTF8_TO_TCHAR(Damaged.parent_path().string().c_str()));
	FString StdErr, StdOut;
	EXPECT_EQ(RunHost(TEXT("OxtarraEditor-Cmd"), Params, &StdErr, &StdOut), 1) << TCHAR_TO_UTF8(*StdErr);

	std::istringstream Lines(TCHAR_TO_UTF8(*StdOut));
	std::set<std::string> Seen;
	bool bDamagedSeen = false;
	// Parsing a line invalidates the document before it. Printed and the views taken from it are
	// therefore used within one turn of the loop, and Seen keeps its own copies.
	simdjson::dom::parser LineParser;
	for (std::string Line; std::getline(Lines, Line);)
	{
		simdjson::dom::object Printed;
		ASSERT_EQ(LineParser.parse(Line).get(Printed), simdjson::SUCCESS) << "not a JSON line: " << Line;
		const std::string File(Printed["file"].get_string().value());
		std::string_view Error;
		// The "error" key is looked up without asserting, because its absence is how an accepted
		// package shows.
		const bool bRefused = Printed["error"].get(Error) == simdjson::SUCCESS;
		if (File == Damaged.string())
		{
			bDamagedSeen = true;
			EXPECT_TRUE(bRefused && !Error.empty()) << Line;
			// The damaged file lies outside the shared content and has no entry among the expected
			// facts, so the checks below do not apply to it.
			continue;
		}
		ASSERT_EQ(File.rfind(Content + "/", 0), 0u) << Line;
		// The expected facts are keyed by the path below Content: "<Content>/A/B.uasset" is looked
		// up as "A/B.uasset".
		const std::string Relative = File.substr(Content.size() + 1);
		EXPECT_TRUE(Seen.insert(Relative).second) << "printed twice: " << Line;
		simdjson::dom::object Facts;
		ASSERT_EQ(Expected[Relative].get(Facts), simdjson::SUCCESS) << "not an expected package: " << Line;
		const std::string_view SavedBy = Facts["savedBy"].get_string().value();
		EXPECT_EQ(std::string_view(Printed["packageName"].get_string().value()), std::string_view(Facts["packageName"].get_string().value()));
		// Packages saved by 5.5 must be refused as too new, yet their line still carries the
		// package name, which is why the name is compared before this branch.
		if (SavedBy.starts_with("5.5."))
		{
			EXPECT_NE(Error.find("too new"), std::string_view::npos) << Line;
			continue;
		}
		EXPECT_FALSE(bRefused) << Line;
		EXPECT_EQ(std::string_view(Printed["savedBy"].get_string().value()), SavedBy);
		EXPECT_EQ(std::string_view(Printed["mainAssetClass"].get_string().value()), std::string_view(Facts["mainAssetClass"].get_string().value()));
	}
	EXPECT_TRUE(bDamagedSeen) << TCHAR_TO_UTF8(*StdOut);
	// Every name in Seen was unique and found among the expected ones, so equal counts prove that
	// none is missing.
	EXPECT_EQ(Seen.size(), Expected.size()) << "one line per package";
}

TEST_F(HostProgramTest, EngineEditorPathStartsTheHostAsAChild)
{
	// The path the plugin forms under the engine folder; the file does not exist, the host runs instead.
	const FString Params = FString::Printf(TEXT("\"%s\" -run=Missing.Commandlet -unattended -nosplash -nopause -nop4"), *Project());
	FProcHandle Handle = FPlatformProcess::CreateProc(TEXT("/no/engine/Binaries/Win64/UnrealEditor-Cmd.exe"), *Params, true, true, true, nullptr, 0, nullptr, nullptr);
	ASSERT_TRUE(Handle.IsValid());
	FPlatformProcess::WaitForProc(Handle);
	// Starts at 0 so that the expected 1 can come only from the child.
	int32 Code = 0;
	ASSERT_TRUE(FPlatformProcess::GetProcReturnCode(Handle, &Code));
	EXPECT_EQ(Code, 1) << "the host ran and refused the unknown commandlet";
}

TEST_F(HostProgramTest, MissingProjectFails)
{
	FString StdErr;
	EXPECT_EQ(RunHost(TEXT("OxtarraEditor"), TEXT("/nonexistent/X.uproject -unattended"), &StdErr), 1);
	EXPECT_TRUE(StdErr.Contains(TEXT("Project file not found"))) << TCHAR_TO_UTF8(*StdErr);
}

TEST_F(HostProgramTest, AtATerminalCommandsAreReadAfterTheExecCmds)
{
	const std::string Host = TCHAR_TO_UTF8(*(HostDir + TEXT("OxtarraEditor")));
	const std::string ProjectPath = (Root / "My Game" / "MyGame.uproject").string();
	int Terminal = -1;
	// The child gets a pseudo-terminal as stdin, stdout and stderr, which is what makes the host
	// read commands; this process holds the other end in Terminal.
	const pid_t Child = forkpty(&Terminal, nullptr, nullptr, nullptr);
	ASSERT_GE(Child, 0);
	if (Child == 0)
	{
		execl(Host.c_str(), Host.c_str(), ProjectPath.c_str(), "-ExecCmds=Stat FPS", (char*)nullptr);
		// Reached only when execl fails. _exit leaves without running the exit handlers copied
		// from the test process.
		_exit(127);
	}
	// The host's output goes to the terminal, which is read all along so that the host never blocks on it.
	std::string Output;
	bool bQuitSent = false;
	int Status = 0;
	pid_t Ended = 0;
	const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (Ended == 0 && std::chrono::steady_clock::now() < Deadline)
	{
		// The wait is limited to 50 ms so that the child's end and the deadline are checked even
		// while the host prints nothing.
		pollfd Poll{Terminal, POLLIN, 0};
		char Buffer[4096];
		if (poll(&Poll, 1, 50) > 0 && (Poll.revents & POLLIN))
		{
			const ssize_t Read = read(Terminal, Buffer, sizeof(Buffer));
			Output.append(Buffer, Read > 0 ? (size_t)Read : 0);
		}
		// Typing starts only once the -ExecCmds command has been seen to run, which fixes the
		// order under test. The search covers all output so far, so a message split over two reads
		// is still found.
		if (!bQuitSent && Output.find("Executing console command: Stat FPS") != std::string::npos)
		{
			ASSERT_EQ(write(Terminal, "QUIT_EDITOR\n", 12), 12);
			bQuitSent = true;
		}
		// With WNOHANG this gives 0 while the child runs and its process id once it has ended and
		// been reaped.
		Ended = waitpid(Child, &Status, WNOHANG);
	}
	// Ended stays 0 here, so the child is killed and reaped first and the assertion below still
	// reports the timeout.
	if (Ended == 0)
	{
		kill(Child, SIGKILL);
		waitpid(Child, &Status, 0);
	}
	close(Terminal);
	ASSERT_NE(Ended, 0) << "the host ignored QUIT_EDITOR typed after its -ExecCmds\n" << Output;
	EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Output;
	// The terminal may echo the typed text, so the log message's prefix is needed to show that the
	// command really ran.
	EXPECT_NE(Output.find("Executing console command: QUIT_EDITOR"), std::string::npos) << Output;
	EXPECT_EQ(Output.find("stdin is not a terminal"), std::string::npos) << "a terminal is read, so nothing to say";
}

// Commands piped into the editor are not read (only a terminal is): the log says so, once, and the commands do
// not run; the run ends by itself as a script's does.
TEST_F(HostProgramTest, PipedCommandsAreNotReadAndTheLogSaysSoOnce)
{
	const std::string Host = TCHAR_TO_UTF8(*(HostDir + TEXT("OxtarraEditor")));
	const std::string ProjectPath = (Root / "My Game" / "MyGame.uproject").string();
	int Pipe[2];
	ASSERT_EQ(pipe(Pipe), 0);
	const pid_t Child = fork();
	ASSERT_GE(Child, 0);
	if (Child == 0)
	{
		dup2(Pipe[0], STDIN_FILENO);
		const int Null = open("/dev/null", O_WRONLY);
		dup2(Null, STDOUT_FILENO);
		dup2(Null, STDERR_FILENO);
		close(Pipe[0]);
		// The child must not keep the write end, or its own stdin could never reach end of file.
		close(Pipe[1]);
		execl(Host.c_str(), Host.c_str(), ProjectPath.c_str(), "-ExecCmds=Log LogTemp Verbose", (char*)nullptr);
		_exit(127);
	}
	close(Pipe[0]);
	const char Piped[] = "Stat FPS\nQUIT_EDITOR\n";
	// The terminating null is left out. The few bytes fit in the pipe's buffer, so the write does
	// not wait for a reader.
	ASSERT_EQ(write(Pipe[1], Piped, sizeof(Piped) - 1), (ssize_t)(sizeof(Piped) - 1));
	close(Pipe[1]);
	// The child's end is an event to wait on: its process file descriptor becomes readable when it exits.
	const int ChildFd = (int)syscall(SYS_pidfd_open, Child, 0);
	pollfd Poll{ChildFd, POLLIN, 0};
	// poll gives 1 when the child has ended and 0 on timeout. Without a descriptor the run counts
	// as not ended, so the child is killed before the waitpid that reaps it.
	const bool bExited = ChildFd >= 0 && poll(&Poll, 1, (int)(FTestFrames::GenerousWaitSeconds * 1000.0)) == 1;
	if (ChildFd >= 0)
	{
		close(ChildFd);
	}
	if (!bExited)
	{
		kill(Child, SIGKILL);
	}
	int Status = 0;
	waitpid(Child, &Status, 0);
	ASSERT_TRUE(bExited) << "the run with a pipe on stdin ended by itself";
	EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
	const std::string Log = ReadFile(Root / "My Game" / "Saved" / "Logs" / "MyGame.log");
	const std::string Note = "stdin is not a terminal: no commands are read from it";
	const size_t First = Log.find(Note);
	EXPECT_NE(First, std::string::npos) << Log;
	// Searching from one character past the first match finds only a further copy of the note.
	EXPECT_EQ(Log.find(Note, First + 1), std::string::npos) << "said once";
	EXPECT_NE(Log.find("Executing console command: Log LogTemp Verbose"), std::string::npos) << "the -ExecCmds still run";
	EXPECT_EQ(Log.find("Executing console command: Stat FPS"), std::string::npos) << "the piped command did not run";
}

// What a commandlet process has registered once the plugin's modules are loaded: the plugin's commands and its
// load-time variables, one JSON line each.
TEST_F(HostProgramTest, ListConsoleObjectsPrintsThePluginsCommandsAndVariables)
{
	FString StdErr, StdOut;
	const FString Params = FString::Printf(TEXT("\"%s\" -run=ListConsoleObjects Oxtarra. -unattended"), *Project());
	ASSERT_EQ(RunHost(TEXT("OxtarraEditor-Cmd"), Params, &StdErr, &StdOut), 0) << TCHAR_TO_UTF8(*StdErr);
	std::istringstream Lines(TCHAR_TO_UTF8(*StdOut));
	std::set<std::string> Commands, Variables;
	simdjson::dom::parser LineParser;
	for (std::string Line; std::getline(Lines, Line);)
	{
		simdjson::dom::object Printed;
		ASSERT_EQ(LineParser.parse(Line).get(Printed), simdjson::SUCCESS) << "not a JSON line: " << Line;
		const std::string Name(Printed["name"].get_string().value());
		// Anything that is not a "command" is counted as a variable.
		const std::string Kind(Printed["kind"].get_string().value());
		EXPECT_FALSE(Printed["help"].get_string().value().empty()) << Line;
		(Kind == "command" ? Commands : Variables).insert(Name);
	}
	for (const char* Name : {"Oxtarra.CopyWorkers", "Oxtarra.BenchSkipMissingDepPrompt", "Oxtarra.FinalizeByteCheck", "Oxtarra.FinalizeWriteWorkers",
			 "Oxtarra.UseDiskCopy"})
	{
		EXPECT_EQ(Variables.count(Name), 1u) << Name;
	}
	// The exact count makes this test fail when a variable is added or dropped, so the list above
	// has to be kept in step.
	EXPECT_EQ(Variables.size(), 5u) << "the drag variable waits for the first drag";
	for (const char* Name : {"Oxtarra.CapturePanel", "Oxtarra.CaptureTile", "Oxtarra.CaptureTileView", "Oxtarra.OpenPanel", "Oxtarra.Open",
			 "Oxtarra.TestFacetCounts"})
	{
		EXPECT_EQ(Commands.count(Name), 1u) << Name;
	}
	// The plugin's 73 commands: 67 under "Oxtarra." and the six self-test phases under "Zellvane.SelfTest.".
	EXPECT_EQ(Commands.size(), 67u);
	const FString SelfTestParams = FString::Printf(TEXT("\"%s\" -run=ListConsoleObjects Zellvane.SelfTest. -unattended"), *Project());
	ASSERT_EQ(RunHost(TEXT("OxtarraEditor-Cmd"), SelfTestParams, &StdErr, &StdOut), 0) << TCHAR_TO_UTF8(*StdErr);
	std::istringstream SelfTestLines(TCHAR_TO_UTF8(*StdOut));
	// Counts lines rather than distinct names, so a command printed twice would fail the check
	// too.
	size_t SelfTestCommands = 0;
	for (std::string Line; std::getline(SelfTestLines, Line);)
	{
		simdjson::dom::object Printed;
		ASSERT_EQ(LineParser.parse(Line).get(Printed), simdjson::SUCCESS) << "not a JSON line: " << Line;
		SelfTestCommands += std::string(Printed["kind"].get_string().value()) == "command" ? 1 : 0;
	}
	EXPECT_EQ(SelfTestCommands, 6u);
}
