/*
 * Drives thumbnail passes, full renders, the embedded scan and the probe for other projects, with
 * a fake child process in place of an editor. A test sets what the child writes, starts a pass,
 * waits in real time for the map file, and then steps frames so that the polling code reads it.
 * WaitReal gives the child time to run, while Frames moves the clock that limits and intervals are
 * measured by. The scan and the probe are stepped by frames alone and checked in the shared
 * thumbnail index and the log.
 */
#include "ChildRunFixture.h"

#include "Thumbnails/ThumbnailTestPictures.h"

namespace
{
	using namespace OxtarraExternalProjectUI;

	class FThumbnailPasses : public FChildRunFixture
	{
	protected:
		// Another project with a dump, at a path with a blank.
		FString MakeProject(const TCHAR* Folder, const TCHAR* Name, bool bWithDump) const
		{
			const FString Project = FPaths::Combine(RootDir, Folder, FString(Name) + TEXT(".uproject"));
			WriteText(Project, TEXT("{\"FileVersion\": 3}"));
			IFileManager::Get().MakeDirectory(*FPaths::Combine(RootDir, Folder, TEXT("Content")), true);
			if (bWithDump)
			{
				WriteText(GetDumpPath(Project), FString::Printf(TEXT("PROJECT\t%s\t%s\r\nDONE\t0\r\n"), Name, *Project));
			}
			return Project;
		}

		static FString NothingRendered(const TCHAR* Name)
		{
			return FString::Printf(TEXT("「%s」的缩略图这次一张都没渲出来（列表照样能用 ✓ —— 详见日志过滤 [extthumb]）"), Name);
		}

		// Ends the children that stay alive after writing DONE. The pids come from a file, so a
		// test that starts another batch deletes that file first.
		void KillFakeChildren() const
		{
			TArray<FString> Pids;
			FFileHelper::LoadFileToStringArray(Pids, *FakePids);
			for (const FString& Pid : Pids)
			{
				KillChild(FCString::Atoi(*Pid));
			}
		}

		static TArray<uint8> PackagePicture(int32 Shade)
		{
			return ThumbnailTestPictures::EncodePng(
				ThumbnailTestPictures::Fill(64, 64, [Shade](int32 X, int32 Y) { return FColor((uint8)(X * 4), (uint8)(Y * 4), (uint8)Shade, 255); }), 64, 64);
		}

		static void MakePackage(const FString& PackageName, const FString& File, const TArray<uint8>& Png)
		{
			UE::StandIn::Testing::FStaticMeshPackageDesc Desc;
			Desc.PackageName = PackageName;
			Desc.LODs.Add(UE::StandIn::Testing::MakeGridLOD(40, 40));
			Desc.ThumbnailPNG = Png;
			FString Error;
			ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(Desc, File, Error)) << TCHAR_TO_UTF8(*Error);
		}
	};
}

// Each pass child writes DONE into its map at once and stays, so a pass ends at its first poll.
TEST_F(FThumbnailPasses, ProjectsQueueOnceAndOneThatCannotStartNeverStrandsTheQueue)
{
	// The child writes to the path given with -OxtarraOut=. The doubled backslashes keep \t and
	// \r\n as plain escapes in the string handed over; the real tab and line end appear when the
	// map is written.
	UseFakeHost(TEXT("-OxtarraOut="), TEXT("DONE\\t0\\r\\n"), 120);
	WriteDump();
	const FString NoDump = MakeProject(TEXT("No Dump"), TEXT("NoDump"), false);
	const FString Third = MakeProject(TEXT("Third Game 第三"), TEXT("ThirdGame"), true);
	FLogCapture Log;
	StartBackgroundThumbnailPass(OtherProject);
	ASSERT_EQ(GetCurrentThumbnailPassProject(), OtherProject);
	RequestBackgroundThumbnailPass(NoDump);
	RequestBackgroundThumbnailPass(NoDump);
	RequestBackgroundThumbnailPass(Third);
	RequestBackgroundThumbnailPass(OtherProject);
	// Neither the second request for NoDump nor the one for the project whose pass is running adds
	// to the queue, which keeps the order of the requests.
	EXPECT_EQ(GetPendingThumbnailPassProjects(), TArray<FString>({NoDump, Third}));
	EXPECT_EQ(Log.Count(TEXT("[extthumb] 排队等下一趟: ") + NoDump), 1);
	ASSERT_TRUE(WaitReal([this] { return FakeStarts().Num() == 1; }));
	EXPECT_EQ(WithoutFolder(FakeStarts()[0]), TArray<FString>({OtherProject, TEXT("-run=Oxtarra.OxtarraExternalProject"), TEXT("-OxtarraMode=thumbs"),
		TEXT("-OxtarraIn=") + DumpPath(), TEXT("-OxtarraOut=") + GetThumbnailMapPath(OtherProject), TEXT("-OxtarraThumbs=") + GetThumbnailDir(OtherProject),
		TEXT("-unattended"), TEXT("-nosplash"), TEXT("-nopause"), TEXT("-nop4"), TEXT("-AllowCommandletRendering")}));

	// The waiting project without a dump leaves the queue with its line; the next one becomes the pass.
	ASSERT_TRUE(WaitReal([this] { return FileHas(GetThumbnailMapPath(OtherProject), "DONE"); }));
	// The wait has only shown that the child wrote the file; the pass notices DONE when frames
	// run. The same frames must also pass over NoDump and start Third, without a new request.
	Frames(2);
	EXPECT_TRUE(Log.Contains(TEXT("[extthumb] 这一趟结束（DONE；共收到 0 张）")));
	EXPECT_EQ(Log.Count(TEXT("[extthumb] 还没有清单, 先不渲: ") + GetDumpPath(NoDump)), 1);
	EXPECT_EQ(GetCurrentThumbnailPassProject(), Third);
	EXPECT_TRUE(GetPendingThumbnailPassProjects().IsEmpty());

	ASSERT_TRUE(WaitReal([this, &Third] { return FileHas(GetThumbnailMapPath(Third), "DONE"); }));
	Frames(2);
	EXPECT_TRUE(GetCurrentThumbnailPassProject().IsEmpty());
	// Nothing is running or queued now, so the request is tried at once and its log line appears
	// without a frame.
	RequestBackgroundThumbnailPass(NoDump);
	EXPECT_EQ(Log.Count(TEXT("[extthumb] 还没有清单, 先不渲: ") + GetDumpPath(NoDump)), 2) << "a later request tries it again";
	EXPECT_TRUE(GetPendingThumbnailPassProjects().IsEmpty());
	EXPECT_EQ(CountSeen(NothingRendered(TEXT("OtherGame"))), 1);
	EXPECT_EQ(CountSeen(NothingRendered(TEXT("ThirdGame"))), 1);
}

TEST_F(FThumbnailPasses, APassNeedsItsMemoryIsOnTimeAtItsLimitAndTellsOfNothingRenderedOnce)
{
	// The child is given nothing to write, so DONE never arrives and the pass below can run into
	// its time limit.
	UseFakeHost(TEXT(""), TEXT(""), 120);
	MakeOtherContent();
	WriteDump();
	FLogCapture Log;
	// The gate refuses strictly less than its limit: one byte short is refused here, and exactly
	// ThumbnailMemoryGateBytes starts a pass further down.
	SetAvailableMemory(ThumbnailMemoryGateBytes - 1);
	StartBackgroundThumbnailPass(OtherProject);
	EXPECT_TRUE(GetCurrentThumbnailPassProject().IsEmpty());
	// The missing byte is lost in rounding, so the available memory and the threshold both print
	// as 2.93 GB; the message counted below rounds further, to 3 GB.
	EXPECT_TRUE(Log.Contains(TEXT("[extthumb] 内存: 已用 1.00 GB / 可用 2.93 GB / 峰值已用 2.00 GB（阈值 2.93 GB）")));
	EXPECT_TRUE(Log.Contains(TEXT("[extthumb] 可用内存只剩 2.93 GB（阈值 2.93 GB）-> 这次先不渲缩略图 ✓（列表照旧可用 ✓）")));
	EXPECT_TRUE(Log.Contains(TEXT("[embedthumb] 开始直读包内缩略图: ") + OtherProject + TEXT("（4 个 .uasset）"))) << "the scan starts no process";
	Frame();
	EXPECT_EQ(CountSeen(TEXT("可用内存只剩 3 GB，这次先不渲缩略图（列表照旧可用 ✓）—— 关掉些程序后点「刷新」再试 ✓")), 1);
	// A child started by mistake would need real time to record itself, so the test waits before
	// it looks for one.
	FPlatformProcess::Sleep(0.2f);
	EXPECT_TRUE(FakeStarts().IsEmpty());

	SetAvailableMemory(ThumbnailMemoryGateBytes);
	StartBackgroundThumbnailPass(OtherProject);
	ASSERT_EQ(GetCurrentThumbnailPassProject(), OtherProject);
	// A frame counts as half a second: 600 frames make 300.0 s, which is still within the limit,
	// and two more make 301 s, which is past it.
	Frames(600);
	EXPECT_EQ(GetCurrentThumbnailPassProject(), OtherProject) << "300.0 s is not over time";
	Frames(2);
	EXPECT_TRUE(GetCurrentThumbnailPassProject().IsEmpty());
	EXPECT_TRUE(Log.Contains(TEXT("[extthumb] 这一趟结束（超时；共收到 0 张）")));
	EXPECT_EQ(CountSeen(NothingRendered(TEXT("OtherGame"))), 1);

	UseFakeHost();
	StartBackgroundThumbnailPass(OtherProject);
	ASSERT_TRUE(FramesUntil([] { return GetCurrentThumbnailPassProject().IsEmpty(); }));
	EXPECT_TRUE(Log.Contains(TEXT("[extthumb] 这一趟结束（进程先退了；共收到 0 张）")));
	Frames(2);
	EXPECT_EQ(CountSeen(NothingRendered(TEXT("OtherGame"))), 1) << "told once per project";
}

TEST_F(FThumbnailPasses, MapLinesGrowTheIndexAndDoneEndsAPassButNotAFullRender)
{
	WriteDump();
	FLogCapture Log;
	// The map line counts as a picture by itself; the test never creates /pngs/a.png.
	UseFakeHost(TEXT("-OxtarraOut="), TEXT("/Game/A/SM_A\\t/pngs/a.png\\r\\nDONE\\t1\\r\\n"), 120);
	StartBackgroundThumbnailPass(OtherProject);
	ASSERT_TRUE(WaitReal([this] { return FileHas(GetThumbnailMapPath(OtherProject), "DONE"); }));
	Frames(2);
	EXPECT_TRUE(Log.Contains(TEXT("[extthumb] +1 张（累计 1 张）")));
	EXPECT_TRUE(Log.Contains(TEXT("[extthumb] 这一趟结束（DONE；共收到 1 张）")));
	EXPECT_EQ(CountSeen(NothingRendered(TEXT("OtherGame"))), 0);
	KillFakeChildren();

	// The two refusals are set up one at a time, first short memory with the dump in place, then 8
	// GiB with the dump moved away, so each message has a single cause.
	SetAvailableMemory(ThumbnailMemoryGateBytes - 1);
	LaunchFullThumbRender(OtherProject);
	EXPECT_TRUE(Log.Contains(TEXT("[fullthumb] 可用内存只剩 2.93 GB（阈值 2.93 GB）-> 先不跑")));
	SetAvailableMemory(8ull << 30);
	// Move takes the destination first and the source second, so this renames the dump to .away;
	// the call further down puts it back.
	IFileManager::Get().Move(*(DumpPath() + TEXT(".away")), *DumpPath());
	LaunchFullThumbRender(OtherProject);
	EXPECT_TRUE(Log.Contains(TEXT("[fullthumb] 还没有清单，先刷新一次列表：") + DumpPath()));
	Frame();
	EXPECT_EQ(CountSeen(TEXT("可用内存不够，先关掉些程序再点补齐缩略图")), 1);
	EXPECT_EQ(CountSeen(TEXT("还没有资产清单，先点一次刷新再补缩略图")), 1);
	EXPECT_FALSE(IsFullThumbRenderRunning());

	IFileManager::Get().Move(*DumpPath(), *(DumpPath() + TEXT(".away")));
	// Drops the pid of the child already killed, so the later KillFakeChildren acts on the full
	// render's child alone.
	IFileManager::Get().Delete(*FakePids);
	UseFakeHost(TEXT("-OxtarraOut="), TEXT("/Game/A/SM_B\\t/pngs/b.png\\r\\nDONE\\t1\\r\\n"), 120);
	LaunchFullThumbRender(OtherProject);
	ASSERT_TRUE(IsFullThumbRenderRunning());
	// The map path is shared with the earlier pass, whose file may still hold DONE, so the wait
	// looks for SM_B, which comes from the new child.
	ASSERT_TRUE(WaitReal([this] { return FileHas(GetThumbnailMapPath(OtherProject), "SM_B"); }));
	Frames(20);
	EXPECT_TRUE(IsFullThumbRenderRunning()) << "only the editor's exit ends a full render";
	EXPECT_TRUE(Log.Contains(TEXT("[fullthumb] +1 张（累计 1 张）")));
	KillFakeChildren();
	ASSERT_TRUE(FramesUntil([] { return !IsFullThumbRenderRunning(); }));
	EXPECT_TRUE(Log.Contains(TEXT("[fullthumb] 结束：这一趟新增 1 张（工程 ") + OtherProject + TEXT("）")));
	EXPECT_EQ(CountSeen(TEXT("缩略图补齐结束：新增 1 张（已有的不重复炸 ✓，工程未被修改 ✓）")), 1);
}

TEST_F(FThumbnailPasses, TheEmbeddedScanMapsThePicturesOfPackageFilesEightAFrame)
{
	FLogCapture Log;
	FExternalProjectThumbnailIndex& Index = FExternalProjectThumbnailIndex::Get();
	// A project whose content is still empty is tried again by a later begin.
	const FString Later = MakeProject(TEXT("Later Game"), TEXT("LaterGame"), false);
	BeginEmbeddedThumbnailScan(Later);
	EXPECT_FALSE(Log.Contains(TEXT("[embedthumb] 开始直读包内缩略图: ") + Later));
	MakePackage(TEXT("/Game/SM_Late"), FPaths::Combine(FPaths::GetPath(Later), TEXT("Content"), TEXT("SM_Late.uasset")), PackagePicture(1));
	BeginEmbeddedThumbnailScan(Later);
	EXPECT_TRUE(Log.Contains(TEXT("[embedthumb] 开始直读包内缩略图: ") + Later + TEXT("（1 个 .uasset）")));
	Frame();
	EXPECT_EQ(Index.CountMappings(Later), 1);

	TArray<TArray<uint8>> Pictures;
	for (int32 Number = 0; Number < 10; ++Number)
	{
		// The tenth package lies one folder deeper, which checks that the scan enters subfolders
		// and that the PNG path keeps them.
		const FString Package = FString::Printf(Number == 9 ? TEXT("/Game/Props/Deep/SM_%d") : TEXT("/Game/Props/SM_%d"), Number);
		Pictures.Add(PackagePicture(Number * 20));
		MakePackage(Package, OtherFile(Package), Pictures.Last());
	}
	BeginEmbeddedThumbnailScan(OtherProject);
	EXPECT_TRUE(Log.Contains(TEXT("[embedthumb] 开始直读包内缩略图: ") + OtherProject + TEXT("（10 个 .uasset）")));
	// The mappings add up as 1 from this direct step, 8 more from the next frame and the last one
	// from the frame after: 1, 9, 10.
	StepEmbeddedThumbnailScan(0);
	EXPECT_EQ(Index.CountMappings(OtherProject), 1) << "a maximum of 0 handles one file";
	Frame();
	EXPECT_EQ(Index.CountMappings(OtherProject), 9);
	Frame();
	EXPECT_EQ(Index.CountMappings(OtherProject), 10);
	EXPECT_TRUE(Log.Contains(TEXT("[embedthumb] 完成: 扫 10 个包 / 直读出 10 张 / 包里没图 0（工程零改动 ✓）")));
	const FString Deep = FPaths::Combine(GetThumbnailDir(OtherProject), TEXT("Props/Deep/SM_9.png"));
	EXPECT_EQ(Index.Mappings.FindRef(OtherProject).FindRef(TEXT("/Game/Props/Deep/SM_9")), Deep) << "the PNG folder mirrors the content tree";
	EXPECT_EQ(ReadBytes(Deep), Pictures[9]);
	BeginEmbeddedThumbnailScan(OtherProject);
	EXPECT_EQ(Log.Count(TEXT("[embedthumb] 开始直读包内缩略图: ") + OtherProject), 1) << "once per project";

	const FString Bare = MakeProject(TEXT("Bare Game"), TEXT("BareGame"), false);
	MakePackage(TEXT("/Game/SM_NoPicture"), FPaths::Combine(FPaths::GetPath(Bare), TEXT("Content"), TEXT("SM_NoPicture.uasset")), {});
	// A package without a picture and a file that is no package are counted alike: both land in
	// the no-picture total of 2, and neither stops the scan.
	WriteText(FPaths::Combine(FPaths::GetPath(Bare), TEXT("Content"), TEXT("Junk.uasset")), TEXT("not a package"));
	BeginEmbeddedThumbnailScan(Bare);
	Frame();
	EXPECT_TRUE(Log.Contains(TEXT("[embedthumb] 完成: 扫 2 个包 / 直读出 0 张 / 包里没图 2（工程零改动 ✓）")));
	EXPECT_EQ(Index.CountMappings(Bare), 0);
}

TEST_F(FThumbnailPasses, TheProbeReportsEveryThreeSecondsUntilAPictureOrTwentySeconds)
{
	FLogCapture Log;
	ProbeExternalThumbnailsCommand(OtherProject);
	// Fifty frames are 25 s. Reports come at 3, 6, 9, 12, 15, 18 and 21 s, and the last is the
	// first one past 20 s; an eighth at 24 s would still fall within these frames and break the
	// count.
	Frames(50);
	const TArray<FCapturedLogLine> Lines = Log.Find(TEXT("[extthumb] probe: 可用 0 / 抽查 0 张（映射里共 0 张，"));
	ASSERT_EQ(Lines.Num(), 7);
	EXPECT_TRUE(Lines[0].Message.EndsWith(TEXT("，3 秒）"))) << TCHAR_TO_UTF8(*Lines[0].Message);
	EXPECT_TRUE(Lines[6].Message.EndsWith(TEXT("，21 秒）"))) << TCHAR_TO_UTF8(*Lines[6].Message);

	const FString Png = FPaths::Combine(RootDir, TEXT("probe.png"));
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(PackagePicture(9), *Png));
	FExternalProjectThumbnailIndex::Get().AddMapping(OtherProject, TEXT("/Game/SM_Seen"), Png);
	ProbeExternalThumbnails(OtherProject);
	ASSERT_TRUE(FramesUntil([&Log] { return Log.Contains(TEXT("[extthumb] probe: 可用 1 / 抽查 1 张（映射里共 1 张，")); }));
	const int32 Probes = Log.Count(TEXT("[extthumb] probe: "));
	// Twelve frames are 6 s, long enough for two more reports if the probe were still running.
	Frames(12);
	EXPECT_EQ(Log.Count(TEXT("[extthumb] probe: ")), Probes) << "a usable picture ends the probe";
}
