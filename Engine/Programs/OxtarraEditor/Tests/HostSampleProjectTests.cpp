#include "CoreMinimal.h"
#include "HAL/PlatformProcess.h"
#include "Testing/FramePump.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The host opens (a copy of) the sample project, starts the editor engine and reports what its registry found.
TEST(HostSampleProject, StartupLogsTheRegistrysAssetCount)
{
	namespace fs = std::filesystem;
	char Template[] = "/tmp/oxtarra-host-sample-XXXXXX";
	ASSERT_NE(mkdtemp(Template), nullptr);
	const fs::path Project = fs::path(Template) / "DemoProject";
	fs::copy(fs::path(OXTARRA_SOURCE_DIR) / "Samples" / "DemoProject", Project, fs::copy_options::recursive);
	fs::remove_all(Project / "Saved");

	int32 Code = -1;
	FString StdOut, StdErr;
	const FString Params = FString::Printf(TEXT("\"%s\" -unattended"), UTF8_TO_TCHAR((Project / "DemoProject.uproject").string().c_str()));
	ASSERT_TRUE(FPlatformProcess::ExecProcess(*(FString(TEXT(OXTARRA_HOST_DIR_FOR_TESTS)) + TEXT("OxtarraEditor")), *Params, &Code, &StdOut, &StdErr));
	std::ifstream Stream(Project / "Saved" / "Logs" / "DemoProject.log");
	std::stringstream Log;
	Log << Stream.rdbuf();
	fs::remove_all(Template);

	EXPECT_EQ(Code, 0);
	EXPECT_NE(Log.str().find("LogEditor: Editor engine started; editor world /Temp/"), std::string::npos) << Log.str();
	// 12 packages: the Blueprint's generated class is an asset of its own.
	EXPECT_NE(Log.str().find("LogInit: Display: Asset registry: 13 assets in /Game"), std::string::npos) << Log.str();
}

namespace
{
	// Runs the program as a script does: stdin from /dev/null, output thrown away (the log file keeps it). False
	// when it was still running after the generous wait, which only a run that waits for nobody reaches.
	bool RunWithoutTerminal(const std::string& Program, const std::vector<std::string>& Args, int& OutStatus)
	{
		posix_spawn_file_actions_t Actions;
		posix_spawn_file_actions_init(&Actions);
		posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
		posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
		posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
		std::vector<char*> Argv{const_cast<char*>(Program.c_str())};
		for (const std::string& Arg : Args)
		{
			Argv.push_back(const_cast<char*>(Arg.c_str()));
		}
		Argv.push_back(nullptr);
		pid_t Child = 0;
		const int Spawned = posix_spawn(&Child, Program.c_str(), &Actions, nullptr, Argv.data(), environ);
		posix_spawn_file_actions_destroy(&Actions);
		if (Spawned != 0)
		{
			return false;
		}
		// The child's end is an event to wait on: its process file descriptor becomes readable when it exits.
		const int ChildFd = (int)syscall(SYS_pidfd_open, Child, 0);
		pollfd Poll{ChildFd, POLLIN, 0};
		const bool bExited = ChildFd >= 0 && poll(&Poll, 1, (int)(FTestFrames::GenerousWaitSeconds * 1000.0)) == 1;
		if (ChildFd >= 0)
		{
			close(ChildFd);
		}
		if (!bExited)
		{
			kill(Child, SIGKILL);
		}
		waitpid(Child, &OutStatus, 0);
		return bExited;
	}
}

// The README's own command as a script runs it, with no terminal and without -unattended: the editor runs
// unattended by itself, so the dependency picker is not waited on; the asset and what it uses land in the library,
// thumbnail included, before the run exits. Home and settings point at fresh folders, so no real library is touched.
TEST(HostSampleProject, ScriptedExportWithoutATerminalRunsUnattendedAndLeavesTheEntry)
{
	namespace fs = std::filesystem;
	char Template[] = "/tmp/oxtarra-host-export-XXXXXX";
	ASSERT_NE(mkdtemp(Template), nullptr);
	const fs::path Root(Template);
	const fs::path Project = Root / "DemoProject";
	fs::copy(fs::path(OXTARRA_SOURCE_DIR) / "Samples" / "DemoProject", Project, fs::copy_options::recursive);
	fs::remove_all(Project / "Saved");
	fs::create_directories(Root / "home");
	fs::create_directories(Root / "config");
	const std::string OldHome = getenv("HOME") ? getenv("HOME") : "";
	const char* OldConfig = getenv("XDG_CONFIG_HOME");
	const std::string OldConfigValue = OldConfig ? OldConfig : "";
	setenv("HOME", (Root / "home").c_str(), 1);
	setenv("XDG_CONFIG_HOME", (Root / "config").c_str(), 1);

	int Status = -1;
	const bool bEnded = RunWithoutTerminal(std::string(OXTARRA_HOST_DIR_FOR_TESTS) + "OxtarraEditor",
		{(Project / "DemoProject.uproject").string(), "-ExecCmds=Oxtarra.Export /Game/Props/SM_Crate"}, Status);
	setenv("HOME", OldHome.c_str(), 1);
	if (OldConfig)
	{
		setenv("XDG_CONFIG_HOME", OldConfigValue.c_str(), 1);
	}
	else
	{
		unsetenv("XDG_CONFIG_HOME");
	}
	std::ifstream Stream(Project / "Saved" / "Logs" / "DemoProject.log");
	std::stringstream Log;
	Log << Stream.rdbuf();
	std::vector<fs::path> EntryFiles;
	std::vector<fs::path> Thumbnails;
	const fs::path Library = Root / "home" / "UnrealZellvane";
	std::error_code Error;
	for (fs::recursive_directory_iterator It(Library, Error), End; !Error && It != End; It.increment(Error))
	{
		if (It->path().filename() == "entry.json")
		{
			EntryFiles.push_back(It->path());
		}
		if (It->path().parent_path() == Library / "Thumbnails" && It->path().extension() == ".png")
		{
			Thumbnails.push_back(It->path());
		}
	}
	std::stringstream Entry;
	if (EntryFiles.size() == 1)
	{
		Entry << std::ifstream(EntryFiles[0]).rdbuf();
	}
	const bool bCrateCopied = EntryFiles.size() == 1 && fs::exists(EntryFiles[0].parent_path() / "SM_Crate.uasset");
	fs::remove_all(Root);

	ASSERT_TRUE(bEnded) << "the editor waited for someone to answer\n" << Log.str();
	EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Log.str();
	EXPECT_NE(Log.str().find("No window and no terminal: running unattended, as with -unattended"), std::string::npos) << Log.str();
	EXPECT_NE(Log.str().find("Oxtarra.Export: exporting /Game/Props/SM_Crate (1 asset(s) matched)"), std::string::npos) << Log.str();
	EXPECT_NE(Log.str().find("[dep-picker] not shown: the editor runs unattended"), std::string::npos) << Log.str();
	EXPECT_EQ(Log.str().find("Nothing was saved"), std::string::npos) << Log.str();
	ASSERT_EQ(EntryFiles.size(), 1u) << Log.str();
	EXPECT_NE(Entry.str().find("SM_Crate"), std::string::npos) << Entry.str();
	EXPECT_TRUE(bCrateCopied);
	EXPECT_EQ(Thumbnails.size(), 1u) << "the entry's thumbnail was written before the exit";
	EXPECT_EQ(Entry.str().find("\"bThumbnailIsPlaceholder\": true"), std::string::npos) << Entry.str();
}
