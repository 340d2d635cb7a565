/*
 * Types the external-project commands into an engine object and checks the child starts, log lines
 * and files that follow. A fake host records the arguments of the children it is started as, and
 * tests pick a start by its running number within the test, so the order of the commands matters.
 * Where a run has to be over before the next command, frames are pumped until the project UI
 * reports it idle. The embedded-thumbnail and library-repair tests start no host and check their
 * results right after the command. Loading a dump registers its projects at once but leaves the
 * panel capture and the folder selection to later frames.
 */
#include "ExternalProjects/ChildRunFixture.h"

#include "SZellvaneBrowser.h"
#include "Thumbnails/ThumbnailTestPictures.h"
#include "ZellvaneCommands.h"
#include "ZellvaneSubsystem.h"

#include "Containers/Ticker.h"
#include "Engine/Engine.h"
#include "HAL/PlatformTime.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	using namespace OxtarraExternalProjectUI;

	// The external-project commands as a user types them, paths quoted: the other project's folder holds a blank.
	class FExternalRunCommands : public FChildRunFixture
	{
	protected:
		void SetUp() override
		{
			FChildRunFixture::SetUp();
			GEngine = NewObject<UEngine>(GetTransientPackage());
			// Created after the base set-up, so the tests' line counts do not include what was
			// logged before this point.
			Log = MakeUnique<FLogCapture>();
		}

		void TearDown() override
		{
			// Taken down in the reverse order of SetUp(): the capture ends before the engine
			// pointer and the base fixture go.
			Log.Reset();
			GEngine = nullptr;
			FChildRunFixture::TearDown();
		}

		void Exec(const FString& Line)
		{
			// Exec() returns true when a handler took the line, so a misspelt or unregistered
			// command fails here and not at some later missing log line.
			EXPECT_TRUE(GEngine->Exec(nullptr, *Line)) << TCHAR_TO_UTF8(*Line);
		}

		static FString Quoted(const FString& Path) { return TEXT("\"") + Path + TEXT("\""); }

		// Waits for the fake host to have logged Count starts and returns the last one's arguments.
		TArray<FString> NthStart(int32 Count) const
		{
			// The starts come from outside the frame loop, so this waits in real time, for up to
			// 60 s. NthStart(3) then reads index 2, whatever has started since. After a timeout it
			// returns an empty array, so the caller's Contains() fails instead of an index running
			// out of range.
			EXPECT_TRUE(WaitReal([this, Count] { return FakeStarts().Num() >= Count; }, 60.0));
			const TArray<TArray<FString>> Starts = FakeStarts();
			return Starts.Num() >= Count ? WithoutFolder(Starts[Count - 1]) : TArray<FString>();
		}

		bool HasDisplay(const FString& Message) const
		{
			return Log->GetLines().ContainsByPredicate([&Message](const FCapturedLogLine& Line)
			{
				// The == of FString ignores letter case, so the message is compared with Equals()
				// and CaseSensitive.
				return Line.Message.Equals(Message, ESearchCase::CaseSensitive) && Line.Verbosity == ELogVerbosity::Display;
			});
		}

		static TArray<uint8> Picture(int32 Shade)
		{
			// A gradient, so the picture is not one flat colour. The largest coordinate gives 63 *
			// 4 = 252, which still fits a byte. Shade fills the blue channel, so different shades
			// give pictures whose bytes can be told apart.
			return ThumbnailTestPictures::EncodePng(
				ThumbnailTestPictures::Fill(64, 64, [Shade](int32 X, int32 Y) { return FColor((uint8)(X * 4), (uint8)(Y * 4), (uint8)Shade, 255); }), 64, 64);
		}

		TUniquePtr<FLogCapture> Log;
	};
}

TEST_F(FExternalRunCommands, WithoutAPathEachLogsItsUsageAndStartsNothing)
{
	// Set up although no start is expected: a child started by mistake would be recorded and seen
	// by the last check.
	UseFakeHost();
	const TPair<const TCHAR*, const TCHAR*> Cases[] = {
		{TEXT("Oxtarra.ExtProjDumpNow"), TEXT("usage: Oxtarra.ExtProjDumpNow <uproject>")},
		{TEXT("Oxtarra.ExtProjThumbsNow \"\""), TEXT("usage: Oxtarra.ExtProjThumbsNow <uproject>")},
		{TEXT("Oxtarra.ExtProjThumbProbe"), TEXT("usage: Oxtarra.ExtProjThumbProbe <uproject>")},
		{TEXT("Oxtarra.ExtProjRenderAll"), TEXT("[fullthumb] 用法: Oxtarra.ExtProjRenderAll <uproject>")},
		{TEXT("Oxtarra.ExtProjBakeThumbs"), TEXT("Oxtarra.ExtProjBakeThumbs: usage: Oxtarra.ExtProjBakeThumbs <uproject> [asset path] [max]")},
		{TEXT("Oxtarra.ExtProjEmbeddedThumbs"), TEXT("[embedthumb] 用法: Oxtarra.ExtProjEmbeddedThumbs <uproject> [每轮预算]")},
		{TEXT("Oxtarra.ExtProjLoadDump"), TEXT("usage: Oxtarra.ExtProjLoadDump <tsv> [out.png]")},
	};
	for (const TPair<const TCHAR*, const TCHAR*>& Case : Cases)
	{
		Log->Clear();
		Exec(Case.Key);
		// Lines of other categories are left out, so the count of one means a single message from
		// the plugin for each command.
		const TArray<FCapturedLogLine> Lines = Log->GetLines().FilterByPredicate([](const FCapturedLogLine& Line) { return Line.Category == FName(TEXT("LogOxtarra")); });
		ASSERT_EQ(Lines.Num(), 1) << TCHAR_TO_UTF8(Case.Key);
		EXPECT_EQ(Lines[0].Message, Case.Value);
		EXPECT_EQ(Lines[0].Verbosity, ELogVerbosity::Warning);
	}
	// A start could be put off to a later tick, so some frames pass before the starts are counted.
	Frames(4);
	EXPECT_TRUE(FakeStarts().IsEmpty());
}

// Every child gets the quoted path back as one argument.
TEST_F(FExternalRunCommands, AQuotedPathWithABlankStartsEachRun)
{
	UseFakeHost();
	// Starts are counted through the whole test: dump 1, thumbnails 2, full render 3, bakes 4 and
	// 5. A command added in between shifts the numbers after it.
	Exec(TEXT("Oxtarra.ExtProjDumpNow ") + Quoted(OtherProject));
	EXPECT_TRUE(HasDisplay(TEXT("ExtProjDumpNow: 已起会话 -> ") + OtherProject));
	EXPECT_TRUE(NthStart(1).Contains(OtherProject));
	// The dump session has to be over before the next command, so that the runs do not overlap.
	ASSERT_TRUE(FramesUntil([this] { return !IsExternalProjectDumpRunning(OtherProject); }));

	WriteDump();
	Exec(TEXT("Oxtarra.ExtProjThumbsNow ") + Quoted(OtherProject));
	EXPECT_TRUE(HasDisplay(TEXT("ExtProjThumbsNow: 已请求后台渲图 -> ") + OtherProject));
	EXPECT_TRUE(NthStart(2).Contains(OtherProject));
	// An empty project path means that no thumbnail pass is running.
	ASSERT_TRUE(FramesUntil([] { return GetCurrentThumbnailPassProject().IsEmpty(); }));

	Exec(TEXT("Oxtarra.ExtProjRenderAll ") + Quoted(OtherProject));
	EXPECT_TRUE(NthStart(3).Contains(OtherProject));
	ASSERT_TRUE(FramesUntil([] { return !IsFullThumbRenderRunning(); }));

	Exec(TEXT("Oxtarra.ExtProjBakeThumbs ") + Quoted(OtherProject));
	const TArray<FString> Bake = NthStart(4);
	EXPECT_TRUE(Bake.Contains(OtherProject));
	EXPECT_TRUE(Bake.Contains(TEXT("-ExecCmds=Oxtarra.BakeThumbnails /Game 400"))) << "the defaults";
	// This follows as soon as the first bake has started, without waiting for its end. The given
	// maximum of 0 reaches the child as 1.
	Exec(TEXT("Oxtarra.ExtProjBakeThumbs ") + Quoted(OtherProject) + TEXT(" /Game/Props 0"));
	EXPECT_TRUE(NthStart(5).Contains(TEXT("-ExecCmds=Oxtarra.BakeThumbnails /Game/Props 1"))) << "the maximum is at least 1";

	Exec(TEXT("Oxtarra.ExtProjThumbProbe ") + Quoted(OtherProject));
	EXPECT_TRUE(HasDisplay(TEXT("ExtProjThumbProbe: 开始数 -> ") + OtherProject));
	// The command itself announces the probe, and the result is looked for after some frames have
	// passed.
	Frames(7);
	EXPECT_TRUE(Log->Contains(TEXT("[extthumb] probe: "))) << "the probe runs";
}

TEST_F(FExternalRunCommands, TheEmbeddedScanRunsToTheEndAtOnceWithItsCounters)
{
	namespace Factory = UE::StandIn::Testing;
	for (int32 Number = 0; Number < 3; ++Number)
	{
		const FString Package = FString::Printf(TEXT("/Game/Props/SM_%d"), Number);
		Factory::FStaticMeshPackageDesc Desc;
		Desc.PackageName = Package;
		Desc.LODs.Add(Factory::MakeGridLOD(40, 40));
		// Packages 0 and 1 get pictures of shade 0 and 90 and package 2 gets none, which gives the
		// expected line: 3 scanned, 2 read, 1 without a picture.
		Desc.ThumbnailPNG = Number < 2 ? Picture(Number * 90) : TArray<uint8>();
		FString Error;
		ASSERT_TRUE(Factory::MakeStaticMeshPackage(Desc, OtherFile(Package), Error)) << TCHAR_TO_UTF8(*Error);
	}
	// The budget of 1 is smaller than the three packages, yet the command has to finish them all
	// before it returns: no frame is pumped before the checks.
	Exec(TEXT("Oxtarra.ExtProjEmbeddedThumbs ") + Quoted(OtherProject) + TEXT(" 1"));
	EXPECT_TRUE(HasDisplay(TEXT("[embedthumb] 一次性跑完: 扫 3 / 直读出 2 / 包里没图 1 / 用时 0.0 s")));
	EXPECT_EQ(FExternalProjectThumbnailIndex::Get().CountMappings(OtherProject), 2) << "without a frame";

	// A project without content starts no scan and reports none of the other's.
	const FString Empty = FPaths::Combine(RootDir, TEXT("Empty Game"), TEXT("EmptyGame.uproject"));
	WriteText(Empty, TEXT("{\"FileVersion\": 3}"));
	Exec(TEXT("Oxtarra.ExtProjEmbeddedThumbs ") + Quoted(Empty));
	EXPECT_TRUE(HasDisplay(TEXT("[embedthumb] 一次性跑完: 扫 0 / 直读出 0 / 包里没图 0 / 用时 0.0 s")));
}

// A good thumbnail differs from the mapped one: only force replaces it, whatever its letter case.
TEST_F(FExternalRunCommands, RepairLibraryThumbsForcesOnlyWithTheWordForce)
{
	const TArray<uint8> Mapped = Picture(200);
	const FString MappedPng = FPaths::Combine(GetThumbnailDir(OtherProject), TEXT("0.png"));
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(MappedPng), true);
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(Mapped, *MappedPng));
	// The repair finds the picture through the package name, so this key must equal the entry's
	// PrimaryPackage below.
	WriteText(GetThumbnailMapPath(OtherProject), TEXT("/Game/Props/SM_Table\t") + MappedPng + TEXT("\r\nDONE\t1\r\n"));
	FZellvaneEntry Entry;
	Entry.Id = TEXT("0000000A000000000000000000000000");
	Entry.DisplayName = TEXT("Table");
	Entry.Category = TEXT("Props");
	Entry.PrimaryPackage = TEXT("/Game/Props/SM_Table");
	Entry.SourceProjectName = TEXT("OtherGame");
	// The folder is derived from category, name and id, so those are filled in first.
	Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
	FString Error;
	FDateTime Time;
	int64 Size = 0;
	ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
	// The library's picture is named after the entry's id. It gets shade 20 against the mapped
	// 200, so the bytes show which of the two is in place.
	const FString Thumb = FPaths::Combine(LibraryDir, TEXT("Thumbnails"), Entry.Id + TEXT(".png"));
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(Thumb), true);
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(Picture(20), *Thumb));
	// Entry and picture were written straight to disk, so the manager has to reread the library
	// before the command can see them.
	FZellvaneManager::Get().RefreshLibrary();

	// "forced" begins with the word but is not the word, so it must run in the mode that fills in
	// missing pictures.
	Exec(TEXT("Oxtarra.RepairLibraryThumbs forced"));
	EXPECT_TRUE(HasDisplay(TEXT("[repairthumb] 完成：0 个条目已换成屏里那张图（只补缺失）")));
	Exec(TEXT("Oxtarra.RepairLibraryThumbs"));
	// The log was not cleared, so the line of the first run would satisfy a plain search. A count
	// of 2 proves that the second run wrote its own.
	EXPECT_TRUE(Log->Count(TEXT("[repairthumb] 完成：0 个条目已换成屏里那张图（只补缺失）")) == 2);
	EXPECT_EQ(ReadBytes(Thumb), Picture(20));
	Exec(TEXT("Oxtarra.RepairLibraryThumbs FORCE"));
	EXPECT_TRUE(HasDisplay(TEXT("[repairthumb] 完成：1 个条目已换成屏里那张图（force 覆盖）")));
	EXPECT_EQ(ReadBytes(Thumb), Mapped);
}

// More dumps load too; the capture waits 75 s and the folder selection waits for a panel, however long.
TEST_F(FExternalRunCommands, LoadDumpRegistersItsDumpsThenCapturesAndSelectsLater)
{
	UseFakeHost();
	WriteDump();
	const FString FirstDump = FPaths::Combine(RootDir, TEXT("my dumps"), TEXT("other game.tsv"));
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(ReadBytes(DumpPath()), *FirstDump));
	const FString Rival = FPaths::Combine(RootDir, TEXT("Rival Game"), TEXT("Rival.uproject"));
	WriteText(Rival, TEXT("{\"FileVersion\": 3}"));
	const FString SecondDump = FPaths::Combine(RootDir, TEXT("my dumps"), TEXT("rival game.tsv"));
	// A dump is tab-separated: a PROJECT line with name and path, a line for the asset, and DONE
	// with the number of asset lines.
	WriteText(SecondDump, FString::Printf(TEXT("PROJECT\tRival\t%s\r\n/Script/Engine.StaticMesh\t/Game/R/SM_R\t/Game/R/SM_R.SM_R\t10\r\nDONE\t1\r\n"), *Rival));
	const FString PanelPng = FPaths::Combine(RootDir, TEXT("out dir"), TEXT("My Panel.png"));
	// The words are the dump, the panel picture, the folder to select, and then further dumps.
	// With quotes around the paths, their blanks do not shift these positions.
	Exec(TEXT("Oxtarra.ExtProjLoadDump ") + Quoted(FirstDump) + TEXT(" ") + Quoted(PanelPng) + TEXT(" /Game/A ") + Quoted(SecondDump));
	FExternalProjectSources& Sources = FExternalProjectSources::Get();
	EXPECT_TRUE(Sources.FindByProjectPath(OtherProject).IsValid());
	EXPECT_TRUE(Sources.FindByProjectPath(Rival).IsValid()) << "a dump from the fourth word on";
	EXPECT_EQ(GetCurrentThumbnailPassProject(), OtherProject) << "the first dump's project gets a thumbnail pass";
	// Frames of one second: 74 stay below the 75 s, and the next two pass it.
	FTestFrames::Pump(74, 1.0);
	EXPECT_FALSE(Log->Contains(TEXT("panel capture scheduled (4s)")));
	EXPECT_FALSE(Log->Contains(TEXT("ExtProjLoadDump: 选中文件夹"))) << "no panel yet: the selection keeps waiting";
	FTestFrames::Pump(2, 1.0);
	EXPECT_TRUE(Log->Contains(TEXT("panel capture scheduled (4s)"))) << "the capture is asked for once the deadline has passed";

	// The panel first appears 76 s after the command, so the selection that follows shows that its
	// wait outlasts the capture's.
	const TSharedRef<SZellvaneBrowser> Panel = SNew(SZellvaneBrowser).bNextLayout(true);
	const TSharedRef<SWindow> Window = Driver->OpenWindow(Panel, FVector2D(1000.0, 600.0), FText::FromString(TEXT("Zellvane")));
	FTestFrames::Pump(3, 1.0);
	EXPECT_TRUE(HasDisplay(TEXT("ExtProjLoadDump: 选中文件夹 \"/Game/A\" = OK"))) << "the first dump's project is the panel's current one";
	ASSERT_TRUE(Panel->SelectedExternalFolder.IsValid());
	EXPECT_EQ(Panel->SelectedExternalFolder->Path, TEXT("/Game/A"));
	// A selection that kept ticking after its success would log again within these frames.
	FTestFrames::Pump(3, 1.0);
	EXPECT_EQ(Log->Count(TEXT("ExtProjLoadDump: 选中文件夹")), 1) << "the selection ran once";

	Exec(TEXT("Oxtarra.ExtProjLoadDump ") + Quoted(FPaths::Combine(RootDir, TEXT("no such.tsv"))));
	EXPECT_TRUE(Log->Contains(TEXT("ExtProjLoadDump: 读不到 ") + FPaths::Combine(RootDir, TEXT("no such.tsv"))));
}
