/*
 * Drives the child processes of the external-project UI from start to end: asset dump, thumbnail
 * pass, full render, bake and export. Each test calls a launch function, lets the process work in
 * real time with WaitReal, then advances the editor's polling with Frame, Frames or FramesUntil
 * until the run is taken as ended. Results are read from captured log lines, shown notices and the
 * files that parent and child exchange. Some tests start real hosts and read the command line
 * these logged; others use a fake host that records its arguments. Logs and files sit at fixed
 * paths per project, so a leftover from one run can satisfy a wait meant for the next.
 */
#include "ChildRunFixture.h"

#include "ZellvaneSubsystem.h"

namespace
{
	using namespace OxtarraExternalProjectUI;

	class FChildRuns : public FChildRunFixture
	{
	protected:
		FString CacheFile(const FString& Name) const { return FPaths::Combine(GetExternalProjectCacheDir(), Name); }

		// The number after Prefix in the first captured line that holds it.
		static uint32 NumberAfter(const FLogCapture& Log, const FString& Prefix)
		{
			// Gives 0 when no line holds Prefix. The callers assert a number above 1, so a missing
			// log line stops the test before the value is used as a process id.
			const TArray<FCapturedLogLine> Lines = Log.Find(Prefix);
			if (Lines.IsEmpty())
			{
				return 0;
			}
			const FString& Message = Lines[0].Message;
			// Atoi64 stops at the first character that is no digit, so "(PID 4321, log ..." gives
			// 4321. Parsing in 64 bits keeps ids above the int32 range intact before the cast.
			return (uint32)FCString::Atoi64(*Message.Mid(Message.Find(Prefix, ESearchCase::CaseSensitive) + Prefix.Len()));
		}

		// Looks through each match and not just the first, because the same text may also have
		// been logged at a lower verbosity.
		static bool HasError(const FLogCapture& Log, const FString& Text)
		{
			for (const FCapturedLogLine& Line : Log.Find(Text))
			{
				if (Line.Verbosity == ELogVerbosity::Error)
				{
					return true;
				}
			}
			return false;
		}

		// Builds the expected arguments as the child receives them, already split and without
		// quotes. ModeArgs go between the -run switch and the four unattended switches, so a
		// single mode argument gives 2 + 1 + 4 = 7 entries. The order matters, since the arrays
		// are compared as a whole.
		TArray<FString> CommandletArgs(const TArray<FString>& ModeArgs) const
		{
			TArray<FString> Args = {OtherProject, TEXT("-run=Oxtarra.OxtarraExternalProject")};
			Args.Append(ModeArgs);
			Args.Append({TEXT("-unattended"), TEXT("-nosplash"), TEXT("-nopause"), TEXT("-nop4")});
			return Args;
		}

		// Runs frames until the dump is no longer tracked, since a new request for the same
		// project is turned down while one is. A failed ASSERT_TRUE leaves only this helper, and
		// the calling test goes on.
		void EndDump()
		{
			ASSERT_TRUE(FramesUntil([this] { return !IsExternalProjectDumpRunning(OtherProject); }));
		}
	};
}

// Dump, thumbnail pass and export on a real child host, each reading back the command line the child logged.
TEST_F(FChildRuns, RealChildrenGetQuotedPathsTheRunNameAndTheirModeArguments)
{
	MakeOtherContent();
	FLogCapture Log;
	bool bDumpCallback = false;
	RequestExternalProjectDump(OtherProject, [&bDumpCallback] { bDumpCallback = true; }, true);
	// Both conditions are needed: DONE shows that the dump is complete, "returned" that the
	// commandlet has come to its end. With the dump alone the child might still be running at the
	// first poll.
	ASSERT_TRUE(WaitReal([this] { return FileHas(DumpPath(), "DONE") && FileHas(OtherLog(), "returned"); }));
	EXPECT_EQ(ChildCommandLine(OtherLog()), FString::Printf(TEXT("\"%s\" -run=Oxtarra.OxtarraExternalProject -OxtarraOut=\"%s\" -unattended -nosplash -nopause -nop4"),
		*OtherProject, *DumpPath()));
	// The thumbnail child writes to the same log. If the dump child's text stayed, the next wait
	// for "returned" could end at once and the wrong command line would be compared.
	IFileManager::Get().Delete(*OtherLog());

	// The child has written its dump and exited before the first poll: the run is complete, not dead.
	ASSERT_TRUE(FramesUntil([this] { return FExternalProjectSources::Get().FindByProjectPath(OtherProject).IsValid(); }));
	EXPECT_EQ(FExternalProjectSources::Get().FindByProjectPath(OtherProject)->Items.Num(), 4);
	EXPECT_EQ(CountSeen(TEXT("正在后台读「OtherGame」的资产清单…(只读, 不改那个工程)")), 1);
	EXPECT_EQ(CountSeen(TEXT("「OtherGame」读完了：4 个资产 ✓ 左侧「OtherGame（只读）」里就是它的文件夹（只读）")), 1);
	EXPECT_FALSE(bDumpCallback) << "a finished child run tells its listeners through the project list";
	EXPECT_FALSE(IsExternalProjectDumpRunning(OtherProject));
	// The test never asks for a thumbnail pass. Reading the finished dump starts one by itself,
	// and the wait below relies on that.
	EXPECT_TRUE(Log.Contains(TEXT("[extthumb] 已起一趟后台渲图: ") + OtherProject + TEXT(" -> ") + GetThumbnailDir(OtherProject)));

	const FString Map = GetThumbnailMapPath(OtherProject);
	ASSERT_TRUE(WaitReal([&Map, this] { return FileHas(Map, "DONE") && FileHas(OtherLog(), "returned"); }));
	// The dump written by the first child is the input here. Rendering needs
	// -AllowCommandletRendering, which the dump and export command lines do not carry.
	EXPECT_EQ(ChildCommandLine(OtherLog()), FString::Printf(TEXT("\"%s\" -run=Oxtarra.OxtarraExternalProject -OxtarraMode=thumbs -OxtarraIn=\"%s\" ")
		TEXT("-OxtarraOut=\"%s\" -OxtarraThumbs=\"%s\" -unattended -nosplash -nopause -nop4 -AllowCommandletRendering"), *OtherProject, *DumpPath(), *Map,
		*GetThumbnailDir(OtherProject)));
	// The pass has to be over in this process too, not just in the child, before its summary line
	// and the index can be checked.
	ASSERT_TRUE(FramesUntil([] { return GetCurrentThumbnailPassProject().IsEmpty(); }));
	EXPECT_TRUE(Log.Contains(TEXT("[extthumb] 这一趟结束（DONE；共收到 4 张）")));
	EXPECT_EQ(FExternalProjectThumbnailIndex::Get().CountMappings(OtherProject), 4);
	IFileManager::Get().Delete(*OtherLog());

	bool bExported = false;
	StartExternalProjectExport(TEXT("OtherGame"), OtherProject, {TEXT("/Game/Props/SM_Table")}, [&bExported] { bExported = true; });
	const FString Result = GetResultPath(TEXT("OtherGame"));
	// Read without any wait: the pick list must be complete when the launch function returns,
	// because the child may open it right away. It holds one package per line, each ended by CRLF.
	EXPECT_EQ(ReadRaw(GetPickListPath(TEXT("OtherGame"))), "/Game/Props/SM_Table\r\n");
	// A result is a single line with no DONE after it, so the line break is the sign that it was
	// written in full.
	ASSERT_TRUE(WaitReal([&Result, this] { return FileHas(Result, "\n") && FileHas(OtherLog(), "returned"); }));
	EXPECT_EQ(ChildCommandLine(OtherLog()), FString::Printf(TEXT("\"%s\" -run=Oxtarra.OxtarraExternalProject -OxtarraMode=export -OxtarraPick=\"%s\" ")
		TEXT("-OxtarraResult=\"%s\" -unattended -nosplash -nopause -nop4"), *OtherProject, *GetPickListPath(TEXT("OtherGame")), *Result));
	ASSERT_TRUE(FramesUntil([&bExported] { return bExported; }));
	EXPECT_EQ(CountSeen(TEXT("正在把 1 个资产导出到Oxtarra…")), 1);
	EXPECT_EQ(CountSeen(TEXT("已导出 1 个资产到Oxtarra")), 1);
	EXPECT_TRUE(Log.Contains(TEXT("[repairthumb] 映射共 1 个工程、4 个包")));
	const TArray<FZellvaneEntryPtr>& Entries = FZellvaneManager::Get().GetEntries();
	ASSERT_EQ(Entries.Num(), 1) << "the child saved into the shared library";
	EXPECT_EQ(Entries[0]->SourceProjectName, FString(TEXT("OtherGame")));
}

// The full render and the bake start the full editor host; the test ends each by its process id.
TEST_F(FChildRuns, RealFullEditorsGetTheirSwitchesAndTheBakeItsSmallWindow)
{
	// The render takes an existing dump as its -OxtarraIn, so one is written here instead of
	// running a dump child first.
	WriteDump();
	FLogCapture Log;
	LaunchFullThumbRender(OtherProject);
	ASSERT_TRUE(IsFullThumbRenderRunning());
	const uint32 RenderPid = NumberAfter(Log, TEXT("[fullthumb] 已起（PID "));
	// The id is later used to kill a process. Under POSIX a kill on 0 goes to the caller's own
	// process group and 1 is the init process, so neither may get past this line.
	ASSERT_GT(RenderPid, 1u);
	RealChildren.Add(RenderPid);
	const FString RenderLog = CacheFile(TEXT("OtherGame-fullthumb.log"));
	// A full editor stays open, so the wait is for its logged command line and not for an end as
	// with the commandlets.
	ASSERT_TRUE(WaitReal([&RenderLog] { return !ChildCommandLine(RenderLog).IsEmpty(); }));
	// The -ExecCmds value is a single word here and stands without quotes, unlike the bake's,
	// which contains blanks.
	EXPECT_EQ(ChildCommandLine(RenderLog), FString::Printf(TEXT("\"%s\" -nosplash -abslog=\"%s\" -OxtarraIn=\"%s\" -OxtarraOut=\"%s\" -OxtarraThumbs=\"%s\" ")
		TEXT("-ExecCmds=Oxtarra.ExtProjThumbsPng"), *OtherProject, *RenderLog, *DumpPath(), *GetThumbnailMapPath(OtherProject), *GetThumbnailDir(OtherProject)));

	// One full render runs at a time. The second call only logs the refusal and shows no start
	// notice, which is why that notice is counted once further down.
	LaunchFullThumbRender(OtherProject);
	EXPECT_TRUE(Log.Contains(TEXT("[fullthumb] 已经有一趟在跑：") + OtherProject));
	KillChild(RenderPid);
	// The killed process is noticed by polling, so frames must pass before the running flag drops
	// and the closing texts appear.
	ASSERT_TRUE(FramesUntil([] { return !IsFullThumbRenderRunning(); }));
	EXPECT_TRUE(Log.Contains(TEXT("[fullthumb] 结束：这一趟新增 0 张（工程 ") + OtherProject + TEXT("）")));
	EXPECT_EQ(CountSeen(TEXT("已开始补齐缩略图（另起一个编辑器；只写缓存，不修改工程）——一边炸一边出图")), 1);
	EXPECT_EQ(CountSeen(TEXT("缩略图补齐结束：新增 0 张（已有的不重复炸 ✓，工程未被修改 ✓）")), 1);

	// A count of 0 is raised to 1 on the way to the console command: the command line below ends
	// in "/Game 1".
	ASSERT_TRUE(StartExtProjThumbBake(OtherProject, TEXT("/Game"), 0));
	// The ASCII bracket matters. The render's line in the same capture has a full-width bracket
	// before PID, so this prefix does not pick up the render's id.
	const uint32 BakePid = NumberAfter(Log, TEXT("(PID "));
	ASSERT_GT(BakePid, 1u);
	// Nothing in this test body kills the bake; handing its id to RealChildren is the only thing
	// done here about its end.
	RealChildren.Add(BakePid);
	// The name comes from a checksum of the full project path, padded to eight hex digits: a
	// checksum of 0x1a2b would give bake-00001a2b.log.
	const FString BakeLog = CacheFile(FString::Printf(TEXT("bake-%08x.log"), OxtarraExternalProject::TextCrc(OtherProject)));
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("[extbake] started background bake -> %s (PID %u, log %s)"), *OtherProject, BakePid, *BakeLog)));
	ASSERT_TRUE(WaitReal([&BakeLog] { return !ChildCommandLine(BakeLog).IsEmpty(); }));
	EXPECT_EQ(ChildCommandLine(BakeLog), FString::Printf(TEXT("\"%s\" -nosplash -windowed -resx=320 -resy=240 -abslog=\"%s\" ")
		TEXT("-ExecCmds=\"Oxtarra.BakeThumbnails /Game 1\""), *OtherProject, *BakeLog));
}

TEST_F(FChildRuns, TheBakeRunsInTheProjectFolderAndRefusesWhatCannotBeACommandWord)
{
	UseFakeHost();
	FLogCapture Log;
	ASSERT_TRUE(StartExtProjThumbBake(OtherProject, TEXT("/Game/Props"), 7));
	ASSERT_TRUE(WaitReal([this] { return FakeStarts().Num() == 1; }));
	const FString BakeLog = CacheFile(FString::Printf(TEXT("bake-%08x.log"), OxtarraExternalProject::TextCrc(OtherProject)));
	// The first entry is the folder the child was started in, the rest are its arguments. The
	// -ExecCmds value arrives as one argument despite its blanks, which shows that the quoting on
	// the command line works.
	const TArray<FString> Expected = {OtherDir, OtherProject, TEXT("-nosplash"), TEXT("-windowed"), TEXT("-resx=320"), TEXT("-resy=240"), TEXT("-abslog=") + BakeLog,
		TEXT("-ExecCmds=Oxtarra.BakeThumbnails /Game/Props 7")};
	EXPECT_EQ(FakeStarts()[0], Expected);

	// A refused bake returns false and logs the reason; the start count at the end shows that
	// neither refusal launched anything.
	EXPECT_FALSE(StartExtProjThumbBake(OtherProject, TEXT("/Game/A;QUIT_EDITOR"), 5));
	EXPECT_TRUE(Log.Contains(TEXT("[extbake] asset path cannot go into a console command: /Game/A;QUIT_EDITOR")));
	const FString Missing = FPaths::Combine(RootDir, TEXT("Gone"), TEXT("Gone.uproject"));
	EXPECT_FALSE(StartExtProjThumbBake(Missing, TEXT("/Game"), 5));
	EXPECT_TRUE(Log.Contains(TEXT("[extbake] project file not found: ") + Missing));
	// A start that must not happen cannot be waited for. The pause gives a wrongly started child
	// time to record itself before the count is taken.
	FPlatformProcess::Sleep(0.3f);
	EXPECT_EQ(FakeStarts().Num(), 1);
}

TEST_F(FChildRuns, AMissingExecutableGivesTheLaunchFailures)
{
	// The folder exists but is empty, so the launches fail on the missing executable and not on a
	// missing folder.
	const FString NoHost = FPaths::Combine(RootDir, TEXT("no host"));
	IFileManager::Get().MakeDirectory(*NoHost, true);
	setenv("OXTARRA_HOST_DIR", TCHAR_TO_UTF8(*NoHost), 1);
	WriteDump();
	FLogCapture Log;

	StartBackgroundThumbnailPass(OtherProject);
	EXPECT_TRUE(Log.Contains(TEXT("[extthumb] 起不来缩略图进程（找不到 UnrealEditor-Cmd.exe?）")));
	// A failed start must not leave the project marked as the current pass, or the state would
	// claim a pass that has no process.
	EXPECT_TRUE(GetCurrentThumbnailPassProject().IsEmpty());
	LaunchFullThumbRender(OtherProject);
	EXPECT_TRUE(Log.Contains(TEXT("[fullthumb] 起不了引擎进程：") + FPaths::Combine(FPaths::EngineDir(), TEXT("Binaries/Win64/UnrealEditor.exe"))));
	EXPECT_FALSE(IsFullThumbRenderRunning());
	EXPECT_FALSE(StartExtProjThumbBake(OtherProject, TEXT("/Game"), 400));
	EXPECT_TRUE(Log.Contains(TEXT("[extbake] FAILED to start -> ") + OtherProject));

	// One flag serves both callbacks, since neither the export nor the dump may call back after a
	// failed launch.
	bool bCalled = false;
	StartExternalProjectExport(TEXT("OtherGame"), OtherProject, {TEXT("/Game/A/SM_A")}, [&bCalled] { bCalled = true; });
	// Reuse is off because WriteDump has just left a dump that might otherwise be taken, and then
	// no launch would be tried.
	RequestExternalProjectDump(OtherProject, [&bCalled] { bCalled = true; }, false);
	Frame();
	EXPECT_EQ(CountSeen(TEXT("起不来导出进程(找不到 UnrealEditor-Cmd.exe?)")), 1);
	EXPECT_EQ(CountSeen(TEXT("起不来 UnrealEditor-Cmd 进程(找不到引擎可执行文件?)")), 1);
	EXPECT_TRUE(HasError(Log, TEXT("起不来 UnrealEditor-Cmd 进程(找不到引擎可执行文件?)")));
	EXPECT_FALSE(bCalled);
	EXPECT_FALSE(IsExternalProjectDumpRunning(OtherProject));
}

TEST_F(FChildRuns, ADumpIsReusedOnlyWhenNewerThanTheProjectYoungerThanTenMinutesCompleteAndAllowed)
{
	UseFakeHost();
	// No pass child: only dump children are counted here.
	SetAvailableMemory(1ull << 30);
	FLogCapture Log;
	// Both ages count back from the same moment, so the dump is newer than the project when
	// DumpAge is the smaller one.
	struct FCase
	{
		const TCHAR* Name;
		FTimespan ProjectAge;
		FTimespan DumpAge;
		bool bComplete;
		bool bAllowReuse;
		bool bReused;
	};
	// Only the first case meets all four conditions; each other case breaks one. 599 s is just
	// inside the limit of 600 s, while ten minutes is already too old. Equal stamps do not count
	// as newer, so one minute against one minute starts a child.
	const FCase Cases[] = {
		{TEXT("fresh"), FTimespan::FromHours(1), FTimespan::FromSeconds(599), true, true, true},
		{TEXT("same stamp as the project"), FTimespan::FromMinutes(1), FTimespan::FromMinutes(1), true, true, false},
		{TEXT("ten minutes old"), FTimespan::FromHours(1), FTimespan::FromMinutes(10), true, true, false},
		{TEXT("incomplete"), FTimespan::FromHours(1), FTimespan::FromMinutes(1), false, true, false},
		{TEXT("refresh"), FTimespan::FromHours(1), FTimespan::FromMinutes(1), true, false, false},
	};
	for (const FCase& Case : Cases)
	{
		// Drops the starts recorded for earlier cases, so that a count of 1 below means this
		// case's child.
		IFileManager::Get().Delete(*FakeLog);
		WriteDump();
		if (!Case.bComplete)
		{
			// Removing the DONE line leaves the asset lines in place, as if the writing child had
			// stopped just before its end.
			WriteText(DumpPath(), ReadText(DumpPath()).Replace(TEXT("DONE\t2\r\n"), TEXT("")));
		}
		const FDateTime Now = FDateTime::UtcNow();
		// The stamps are set after the last write, because writing the dump would reset its time
		// to now.
		IFileManager::Get().SetTimeStamp(*OtherProject, Now - Case.ProjectAge);
		IFileManager::Get().SetTimeStamp(*DumpPath(), Now - Case.DumpAge);
		bool bCalled = false;
		RequestExternalProjectDump(OtherProject, [&bCalled] { bCalled = true; }, Case.bAllowReuse);
		Frame();
		// The callback fires just for a reused dump; runs that start a child report through the
		// project list.
		EXPECT_EQ(bCalled, Case.bReused) << TCHAR_TO_UTF8(Case.Name);
		if (Case.bReused)
		{
			EXPECT_EQ(CountSeen(TEXT("「OtherGame」用的是上次那份清单（2 个资产 ✓ 秒开 ✓）—— 想看最新的就点「刷新」")), 1);
			EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("[extdump] 复用上次清单 ✓（%s，2 个资产）-> 没有起命令进程 ✓"), *DumpPath())));
			EXPECT_TRUE(FExternalProjectSources::Get().FindByProjectPath(OtherProject).IsValid());
			FPlatformProcess::Sleep(0.2f);
			EXPECT_TRUE(FakeStarts().IsEmpty());
			continue;
		}
		EXPECT_FALSE(FPaths::FileExists(DumpPath())) << TCHAR_TO_UTF8(Case.Name) << ": the old dump goes before the child starts";
		ASSERT_TRUE(WaitReal([this] { return FakeStarts().Num() == 1; })) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(WithoutFolder(FakeStarts()[0]), CommandletArgs({TEXT("-OxtarraOut=") + DumpPath()})) << TCHAR_TO_UTF8(Case.Name);
		// Without this the next case's request would be turned down as already running.
		EndDump();
	}
}

TEST_F(FChildRuns, DumpRunsEndMalformedTimedOutOrDeadWithTheirTexts)
{
	FLogCapture Log;
	// The fake host writes the given text to the path behind the named switch, turning the escapes
	// into real tabs and line breaks. The last argument keeps it alive, so the run must end on the
	// bad content and not on the exit of the process.
	UseFakeHost(TEXT("-OxtarraOut="), TEXT("NOT A DUMP\\tx\\r\\nDONE\\t0\\r\\n"), 120);
	RequestExternalProjectDump(OtherProject, {}, false);
	ASSERT_TRUE(WaitReal([this] { return FileHas(DumpPath(), "DONE"); }));
	TArray<FExternalAssetItemPtr> Items;
	FString Name, ReaderError;
	// The reader is called directly to get its error text, which the run must then show to the
	// user and log unchanged.
	ASSERT_EQ(ParseExternalProjectDump(DumpPath(), Items, Name, ReaderError), DumpMalformed);
	// A request while the child works starts no second child, which would delete the first one's dump.
	RequestExternalProjectDump(OtherProject, {}, false);
	EXPECT_TRUE(Log.Contains(TEXT("[extdump] 「OtherGame」的清单正在读, 不另起进程: ") + DumpPath()));
	Frame();
	EXPECT_EQ(CountSeen(TEXT("「OtherGame」的资产清单正在后台读取，读完会自动显示")), 1) << "the user who asked again sees why nothing new starts";
	EXPECT_EQ(CountSeen(ReaderError), 1);
	EXPECT_TRUE(HasError(Log, ReaderError));
	EXPECT_FALSE(IsExternalProjectDumpRunning(OtherProject));
	EXPECT_EQ(FakeStarts().Num(), 1);

	UseFakeHost(TEXT(""), TEXT(""), 120);
	RequestExternalProjectDump(OtherProject, {}, false);
	const FString TimedOut = TEXT("超时(5 分钟)：没能列出「OtherGame」的资产 —— 详见 Output Log 或那个工程的 Saved/Logs(过滤 LogOxtarraExternalProject)");
	// 600 frames stand for 300.0 s, so one frame counts half a second. The limit itself is still
	// allowed; the single frame below makes 300.5 s and ends the run.
	Frames(600);
	EXPECT_TRUE(IsExternalProjectDumpRunning(OtherProject)) << "300.0 s is not over time";
	EXPECT_TRUE(Log.Contains(TEXT("state=0 proc=1 file=OtherGame-dump.tsv")));
	Frame();
	EXPECT_EQ(CountSeen(TimedOut), 1);
	EXPECT_FALSE(IsExternalProjectDumpRunning(OtherProject));

	// This child exits without writing a dump, so the run ends with the early-exit text long
	// before the time limit.
	UseFakeHost();
	RequestExternalProjectDump(OtherProject, {}, false);
	EndDump();
	EXPECT_EQ(CountSeen(TEXT("后台进程提前退出：没能列出「OtherGame」的资产 —— 详见 Output Log 或那个工程的 Saved/Logs(过滤 LogOxtarraExternalProject)")), 1);
}

TEST_F(FChildRuns, ExportRunsEndAsTheirResultSays)
{
	FLogCapture Log;
	bool bCalled = false;
	// Shared by all exports of this test. None of them succeeds, so the flag must still be false
	// at the end.
	const auto Callback = [&bCalled] { bCalled = true; };
	const FString Result = GetResultPath(TEXT("OtherGame"));
	const FString Pick = GetPickListPath(TEXT("OtherGame"));
	// An empty selection is answered with a notice asking the user to pick assets first.
	StartExternalProjectExport(TEXT("OtherGame"), OtherProject, {}, Callback);
	Frame();
	EXPECT_EQ(CountSeen(TEXT("先在列表里选中要导出的资产")), 1);

	// An old result is gone before the child starts: a child that writes none has died, whatever the old one said.
	const FString Died = TEXT("导出进程提前退出了, 没给出结果 —— 详见 Output Log / 那个工程的 Saved/Logs");
	WriteText(Result, TEXT("OK\t9\r\n"));
	UseFakeHost();
	StartExternalProjectExport(TEXT("OtherGame"), OtherProject, {TEXT("/Game/A/SM_A")}, Callback);
	// Checked before any frame runs, so the launch call itself must have removed the old result.
	EXPECT_FALSE(FPaths::FileExists(Result));
	ASSERT_TRUE(FramesUntil([this, &Died] { return CountSeen(Died) == 1; }));

	// The text after the tab is the reason shown to the user, with its comma and blank kept.
	UseFakeHost(TEXT("-OxtarraResult="), TEXT("FAIL\\tno luck, here\\r\\n"));
	// Has to happen before the launch, so that FakeStarts()[0] belongs to this child and not to
	// the previous one.
	IFileManager::Get().Delete(*FakeLog);
	StartExternalProjectExport(TEXT("OtherGame"), OtherProject, {TEXT("/Game/A/SM_A"), TEXT("/Game/A/SM_B")}, Callback);
	ASSERT_TRUE(FramesUntil([this] { return CountSeen(TEXT("导出失败: no luck, here")) == 1; }));
	EXPECT_EQ(WithoutFolder(FakeStarts()[0]), CommandletArgs({TEXT("-OxtarraMode=export"), TEXT("-OxtarraPick=") + Pick, TEXT("-OxtarraResult=") + Result}));
	EXPECT_EQ(ReadRaw(Pick), "/Game/A/SM_A\r\n/Game/A/SM_B\r\n");
	EXPECT_EQ(CountSeen(TEXT("已导出 9 个资产到Oxtarra")), 0);

	UseFakeHost(TEXT("-OxtarraResult="), TEXT("MAYBE\\t3\\r\\n"));
	StartExternalProjectExport(TEXT("OtherGame"), OtherProject, {TEXT("/Game/A/SM_A")}, Callback);
	// The notices add up over the test, so the second run with this ending brings the count to 2.
	ASSERT_TRUE(FramesUntil([this, &Died] { return CountSeen(Died) == 2; })) << "an unknown status is no result";

	// A second export of the project while one runs is refused: it would delete the running one's result.
	UseFakeHost(TEXT(""), TEXT(""), 120);
	IFileManager::Get().Delete(*FakeLog);
	StartExternalProjectExport(TEXT("OtherGame"), OtherProject, {TEXT("/Game/A/SM_A")}, Callback);
	// Written after the first launch, which removes any old result. The text is no valid status,
	// so the first run keeps waiting, and its survival shows that the refused launch deleted
	// nothing.
	WriteText(Result, TEXT("KEEP"));
	StartExternalProjectExport(TEXT("OtherGame"), OtherProject, {TEXT("/Game/A/SM_B")}, Callback);
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("[extproj] 「OtherGame」还有一趟导出没结束, 这次不再另起（%s）"), *Result)));
	EXPECT_EQ(ReadRaw(Result), "KEEP");
	ASSERT_TRUE(WaitReal([this] { return FakeStarts().Num() == 1; }));
	// As with the dump, 600 frames reach exactly 300.0 s and the run is still waiting; one more
	// frame ends it.
	Frames(600);
	EXPECT_EQ(CountSeen(TEXT("导出超时了(5 分钟没结果) —— 详见 Output Log / 那个工程的 Saved/Logs")), 0) << "300.0 s is not over time";
	EXPECT_EQ(CountSeen(TEXT("「OtherGame」还有一趟导出正在进行，等它结束后再导出")), 1) << "the user who asked again sees why nothing new starts";
	Frame();
	EXPECT_EQ(CountSeen(TEXT("导出超时了(5 分钟没结果) —— 详见 Output Log / 那个工程的 Saved/Logs")), 1);
	EXPECT_EQ(FakeStarts().Num(), 1);
	EXPECT_FALSE(bCalled);
}
