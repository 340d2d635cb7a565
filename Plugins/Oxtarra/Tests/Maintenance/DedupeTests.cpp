#include "MaintenanceTestLibrary.h"
#include "ZellvaneCommands.h"
#include "ZellvaneDedupe.h"
#include "ZellvaneThumbnails.h"
#include "ZellvaneUtils.h"
#include "ZellvaneWorkMarker.h"

#include "HAL/IConsoleManager.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/LogCapture.h"

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
	ino_t InodeOf(const FString& Path)
	{
		struct stat Info;
		return ::stat(TCHAR_TO_UTF8(*Path), &Info) == 0 ? Info.st_ino : 0;
	}

	TArray<uint8> HexBytes(const char* Hex)
	{
		TArray<uint8> Bytes;
		for (const char* At = Hex; At[0] && At[1]; At += 2)
		{
			const char Pair[3] = {At[0], At[1], 0};
			Bytes.Add((uint8)strtoul(Pair, nullptr, 16));
		}
		return Bytes;
	}

	const TArray<FString> Live;

	FString ParkedLinkOf(const FString& File) { return ZellvaneWorkMarker::TemporaryPathFor(File, TEXT(".dedupe_tmp")); }
}

class Dedupe : public FMaintenanceTest
{
protected:
	// Two entries holding the same package file, one file of their own each, an empty file and their
	// "entry.json" files.
	void MakeTwins()
	{
		const FString Shared = TEXT("identical package bytes, shared by two entries");
		First = AddEntry(TEXT("Chair"), 1, {{TEXT("SM_Shared.uasset"), Shared}, {TEXT("Own.uasset"), TEXT("chair only")}, {TEXT("Empty.uexp"), TEXT("")}});
		Second = AddEntry(TEXT("Table"), 2, {{TEXT("SM_Shared.uasset"), Shared}, {TEXT("Empty.uexp"), TEXT("")}});
		ASSERT_TRUE(First.IsValid() && Second.IsValid());
		FileA = FPaths::Combine(First->EntryFolder, TEXT("SM_Shared.uasset"));
		FileB = FPaths::Combine(Second->EntryFolder, TEXT("SM_Shared.uasset"));
		SharedSize = Shared.Len();
	}

	FZellvaneEntryPtr First;
	FZellvaneEntryPtr Second;
	FString FileA;
	FString FileB;
	int64 SharedSize = 0;
};

TEST_F(Dedupe, HashAndIdentityHelpers)
{
	const FString Path = FPaths::Combine(RootDir, TEXT("abc.txt"));
	WriteText(Path, TEXT("abc"));
	EXPECT_EQ(ZellvaneDedupe::HashFileMd5Hex(Path), TEXT("900150983cd24fb0d6963f7d28e17f72"));
	EXPECT_TRUE(ZellvaneDedupe::HashFileMd5Hex(Path + TEXT(".missing")).IsEmpty());
	uint64 Identity = 0;
	ASSERT_TRUE(ZellvaneDedupe::GetFileIdentity(Path, Identity));
	EXPECT_EQ(Identity, (uint64)InodeOf(Path));
	EXPECT_FALSE(ZellvaneDedupe::GetFileIdentity(Path + TEXT(".missing"), Identity));
}

TEST_F(Dedupe, DryRunCountsLiveRunLinksSecondRunFindsThemLinked)
{
	MakeTwins();
	FLogCapture Log;
	const FZellvaneDedupeStats Dry = ZellvaneDedupe::DedupeLibrary({TEXT("dry")});
	EXPECT_TRUE(Dry.bDryRun);
	EXPECT_EQ(Dry.Scanned, 3) << "entry.json and empty files are never hashed";
	EXPECT_EQ(Dry.Linked, 1);
	EXPECT_EQ(Dry.SavedBytes, SharedSize);
	EXPECT_NE(InodeOf(FileA), InodeOf(FileB)) << "a dry run changes nothing";
	EXPECT_TRUE(Log.Contains(TEXT("[dedupe] start (dry run): root=")));
	EXPECT_TRUE(Log.Contains(TEXT("[dedupe] done: scanned=3 duplicates=1 already-linked=0 failed=0 saved=0.00 GB verified=0 (")));
	EXPECT_TRUE(Log.Contains(TEXT(" [dry run - nothing changed]")));

	const FZellvaneDedupeStats Linked = ZellvaneDedupe::DedupeLibrary(Live);
	EXPECT_EQ(Linked.Linked, 1);
	EXPECT_EQ(Linked.Verified, 1);
	EXPECT_EQ(Linked.Failed, 0);
	EXPECT_EQ(Linked.SavedBytes, SharedSize);
	EXPECT_EQ(InodeOf(FileA), InodeOf(FileB)) << "the second copy is now a name of the first";
	EXPECT_EQ(ReadText(FileB), ReadText(FileA));
	EXPECT_FALSE(FPaths::FileExists(ParkedLinkOf(FileB)));
	EXPECT_TRUE(Log.Contains(TEXT("[dedupe] start (LIVE): root=")));
	EXPECT_TRUE(Log.Contains(TEXT("[dedupe] done: scanned=3 linked=1 already-linked=0 failed=0 saved=0.00 GB verified=1 (")));
	EXPECT_EQ(FZellvaneManager::Get().GetEntries().Num(), 2) << "entry records stay as they were";

	const FZellvaneDedupeStats Again = ZellvaneDedupe::DedupeLibrary(Live);
	EXPECT_EQ(Again.AlreadyLinked, 1);
	EXPECT_EQ(Again.Linked, 0);
	EXPECT_EQ(Again.SavedBytes, 0);
}

TEST_F(Dedupe, FirstArgumentDecidesDryRun)
{
	MakeTwins();
	// Any other word refuses the run: a misspelt switch must not link files for real.
	const struct
	{
		TArray<FString> Args;
		bool bRan;
		bool bDry;
	} Cases[] = {
		{{TEXT("DRY")}, true, true},
		{{TEXT("DryRun")}, true, true},
		{{TEXT("dryrun"), TEXT("ignored")}, false, false},
		{{TEXT("-dryrun")}, false, false},
		{{TEXT("--dry")}, false, false},
		{{TEXT("now"), TEXT("dry")}, false, false},
		{{}, true, false},
	};
	for (const auto& Case : Cases)
	{
		const FZellvaneDedupeStats Stats = ZellvaneDedupe::DedupeLibrary(Case.Args);
		EXPECT_EQ(Stats.bRan, Case.bRan) << TCHAR_TO_UTF8(*FString::Join(Case.Args, TEXT(" ")));
		EXPECT_EQ(Stats.bDryRun, Case.bDry) << TCHAR_TO_UTF8(*FString::Join(Case.Args, TEXT(" ")));
	}
}

TEST_F(Dedupe, EqualDigestAndSizeWithDifferentBytesIsNeverLinked)
{
	// A published MD5 collision: two 128-byte blocks with one digest (79054025255fb1a26e4bc422aef54eb4).
	const TArray<uint8> BlockA = HexBytes("d131dd02c5e6eec4693d9a0698aff95c2fcab58712467eab4004583eb8fb7f8955ad340609f4b30283e488832571415a085125e8f7cdc99fd91dbdf280373c5bd8823e3156348f5bae6dacd436c919c6dd53e2b487da03fd02396306d248cda0e99f33420f577ee8ce54b67080a80d1ec69821bcb6a8839396f9652b6ff72a70");
	const TArray<uint8> BlockB = HexBytes("d131dd02c5e6eec4693d9a0698aff95c2fcab50712467eab4004583eb8fb7f8955ad340609f4b30283e4888325f1415a085125e8f7cdc99fd91dbd7280373c5bd8823e3156348f5bae6dacd436c919c6dd53e23487da03fd02396306d248cda0e99f33420f577ee8ce54b67080280d1ec69821bcb6a8839396f965ab6ff72a70");
	const FZellvaneEntryPtr A = AddEntry(TEXT("A"), 1, {{TEXT("Block.uasset"), TEXT("block")}});
	const FZellvaneEntryPtr B = AddEntry(TEXT("B"), 2, {{TEXT("Block.uasset"), TEXT("block")}});
	const FString PathA = FPaths::Combine(A->EntryFolder, TEXT("Block.uasset"));
	const FString PathB = FPaths::Combine(B->EntryFolder, TEXT("Block.uasset"));
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(BlockA, *PathA));
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(BlockB, *PathB));
	ASSERT_EQ(ZellvaneDedupe::HashFileMd5Hex(PathA), ZellvaneDedupe::HashFileMd5Hex(PathB)) << "the fixture must collide";
	EXPECT_FALSE(ZellvaneDedupe::AreFilesByteIdentical(PathA, PathB));

	FLogCapture Log;
	for (const TArray<FString>& Args : {TArray<FString>{TEXT("dry")}, Live})
	{
		const FZellvaneDedupeStats Stats = ZellvaneDedupe::DedupeLibrary(Args);
		EXPECT_EQ(Stats.Scanned, 2);
		EXPECT_EQ(Stats.Linked, 0) << "dry=" << Stats.bDryRun;
		EXPECT_EQ(Stats.DigestCollisions, 1);
	}
	EXPECT_NE(InodeOf(PathA), InodeOf(PathB));
	TArray<uint8> After;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(After, *PathB));
	EXPECT_EQ(After, BlockB);
	EXPECT_TRUE(Log.Contains(TEXT("[dedupe] same digest and size but different bytes, kept apart: ")));
}

TEST_F(Dedupe, FailedReplaceKeepsTheCopyAndRemovesTheTemporaryLink)
{
	MakeTwins();
	const ino_t Before = InodeOf(FileB);
	FLogCapture Log;
	{
		FFaultInjectingPlatformFile Faults;
		Faults.FailAll(EFileFault::Move);
		const FZellvaneDedupeStats Stats = ZellvaneDedupe::DedupeLibrary(Live);
		EXPECT_EQ(Stats.Failed, 1);
		EXPECT_EQ(Stats.Linked, 0);
	}
	EXPECT_EQ(InodeOf(FileB), Before);
	EXPECT_FALSE(FPaths::FileExists(ParkedLinkOf(FileB)));
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("[dedupe] replace failed (kept original): %s"), *FileB)));

	{
		FFaultInjectingPlatformFile Faults;
		Faults.FailAll(EFileFault::Link);
		EXPECT_EQ(ZellvaneDedupe::DedupeLibrary(Live).Failed, 1);
	}
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("[dedupe] hard link failed: %s -> %s"), *FileB, *FileA)));
}

// A parked link under this process's own name is this process's: the run replaces it. One under the name an earlier
// version gave is nobody's the run can tell, and stays.
TEST_F(Dedupe, LeftoverTemporaryFileIsReplaced)
{
	MakeTwins();
	WriteText(ParkedLinkOf(FileB), TEXT("left by an interrupted run"));
	WriteText(FileB + TEXT(".dedupe_tmp"), TEXT("named as an earlier version named it"));
	const FZellvaneDedupeStats Stats = ZellvaneDedupe::DedupeLibrary(Live);
	EXPECT_EQ(Stats.Linked, 1);
	EXPECT_EQ(Stats.Failed, 0);
	EXPECT_EQ(InodeOf(FileA), InodeOf(FileB));
	EXPECT_FALSE(FPaths::FileExists(ParkedLinkOf(FileB)));
	EXPECT_EQ(ReadText(FileB + TEXT(".dedupe_tmp")), TEXT("named as an earlier version named it"));
}

TEST_F(Dedupe, RewritingALinkedFileLeavesItsTwinAlone)
{
	MakeTwins();
	ASSERT_EQ(ZellvaneDedupe::DedupeLibrary(Live).Verified, 1);
	// Pictures are not linked by the run (no record names them), but earlier versions linked them.
	const FString ThumbA = FPaths::Combine(First->EntryFolder, TEXT("thumbnail.png"));
	const FString ThumbB = FPaths::Combine(Second->EntryFolder, TEXT("thumbnail.png"));
	WriteText(ThumbA, TEXT("same picture"));
	ASSERT_EQ(::link(TCHAR_TO_UTF8(*ThumbA), TCHAR_TO_UTF8(*ThumbB)), 0);

	const FString NewPackage = FPaths::Combine(RootDir, TEXT("updated.uasset"));
	WriteText(NewPackage, TEXT("the chair was saved again"));
	ASSERT_TRUE(ZellvanePaths::CopyFileChecked(NewPackage, FileA));
	EXPECT_EQ(ReadText(FileA), TEXT("the chair was saved again"));
	EXPECT_EQ(ReadText(FileB), TEXT("identical package bytes, shared by two entries"));

	const TArray<uint8> Png = {1, 2, 3, 4};
	ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(Png, ThumbA));
	EXPECT_EQ(ReadText(ThumbB), TEXT("same picture"));
}

TEST_F(Dedupe, NoAssetsFolderIsAnError)
{
	IFileManager::Get().DeleteDirectory(*AssetsDir(), false, true);
	FLogCapture Log;
	const FZellvaneDedupeStats Stats = ZellvaneDedupe::DedupeLibrary(Live);
	EXPECT_FALSE(Stats.bRan);
	EXPECT_TRUE(Log.Contains(TEXT("去重失败：当前Oxtarra没有 Assets 文件夹。")));
	EXPECT_FALSE(Log.Contains(TEXT("[dedupe] start")));
}

TEST_F(Dedupe, ConsoleCommandIsRegistered)
{
	MakeTwins();
	IConsoleObject* Command = IConsoleManager::Get().FindConsoleObject(TEXT("Oxtarra.DedupeLibrary"));
	ASSERT_NE(Command, nullptr);
	EXPECT_EQ(FString(Command->GetHelp()), TEXT("IE235: replace duplicate files inside the active library with hard links (identical bytes share one copy on disk). Add \"dry\" to only report."));
	ASSERT_NE(Command->AsCommand(), nullptr);
	EXPECT_TRUE(Command->AsCommand()->Execute({TEXT("dry")}, nullptr, *GLog));
	EXPECT_NE(InodeOf(FileA), InodeOf(FileB));
}

// Enough repeats to be compared and linked on the worker threads: every one is linked to its own first copy, and
// the counts and progress lines come out as one pass in listed order would give them.
TEST_F(Dedupe, ManyRepeatsAreEachLinkedToTheirOwnFirstCopy)
{
	constexpr int32 NumFiles = 210;
	TArray<TPair<FString, FString>> Files;
	for (int32 Index = 0; Index < NumFiles; ++Index)
	{
		Files.Add({FString::Printf(TEXT("File%03d.uasset"), Index), FString::Printf(TEXT("package bytes number %d"), Index)});
	}
	const FZellvaneEntryPtr Original = AddEntry(TEXT("Original"), 1, Files);
	const FZellvaneEntryPtr Copy = AddEntry(TEXT("Copy"), 2, Files);
	ASSERT_TRUE(Original.IsValid() && Copy.IsValid());
	FLogCapture Log;
	const FZellvaneDedupeStats Stats = ZellvaneDedupe::DedupeLibrary(Live);
	EXPECT_EQ(Stats.Scanned, 2 * NumFiles);
	EXPECT_EQ(Stats.Linked, NumFiles);
	EXPECT_EQ(Stats.Verified, NumFiles);
	EXPECT_EQ(Stats.Failed, 0);
	for (const TPair<FString, FString>& File : Files)
	{
		const FString Kept = FPaths::Combine(Original->EntryFolder, File.Key);
		const FString Linked = FPaths::Combine(Copy->EntryFolder, File.Key);
		EXPECT_EQ(InodeOf(Kept), InodeOf(Linked)) << TCHAR_TO_UTF8(*File.Key);
		EXPECT_EQ(ReadText(Linked), File.Value);
		EXPECT_FALSE(FPaths::FileExists(ParkedLinkOf(Linked)));
	}
	EXPECT_EQ(Log.Count(TEXT("[dedupe] progress: 200 linked, saved 0 MB")), 1);
	EXPECT_EQ(Log.Count(TEXT("[dedupe] progress:")), 1);
}

// A folder of the user's own files in the library (not an entry) holds two identical photos and a copy of an entry's
// package; the entries' folders hold files their records do not name; an entry's record names a file that is a link
// out of its folder to an identical file of the user's. The run links none of them: only what the listed entries'
// records name inside their folders is the system's. Writing into the user's copy leaves the entry's file as it was.
TEST_F(Dedupe, LinksOnlyTheFilesThatListedEntriesRecordsName)
{
	MakeTwins();
	const FString Shared = ReadText(FileA);
	const FString Photos = FPaths::Combine(AssetsDir(), TEXT("Mine"), TEXT("Photos__20240101"));
	const FString PhotoA = FPaths::Combine(Photos, TEXT("a.jpg"));
	const FString PhotoB = FPaths::Combine(Photos, TEXT("b.jpg"));
	const FString MyCopy = FPaths::Combine(Photos, TEXT("my_copy.uasset"));
	WriteText(PhotoA, TEXT("holiday"));
	WriteText(PhotoB, TEXT("holiday"));
	WriteText(MyCopy, Shared);
	const FString NotesA = FPaths::Combine(First->EntryFolder, TEXT("notes.txt"));
	const FString NotesB = FPaths::Combine(Second->EntryFolder, TEXT("notes.txt"));
	WriteText(NotesA, TEXT("my notes"));
	WriteText(NotesB, TEXT("my notes"));
	const FString Outside = FPaths::Combine(RootDir, TEXT("Outside"), TEXT("SM_Shared.uasset"));
	WriteText(Outside, Shared);
	FZellvaneEntry Linking = MakeEntry(TEXT("Linking"), 3, {{TEXT("SM_Shared.uasset"), Shared}});
	IFileManager::Get().MakeDirectory(*Linking.EntryFolder, true);
	ASSERT_EQ(::symlink(TCHAR_TO_UTF8(*Outside), TCHAR_TO_UTF8(*FPaths::Combine(Linking.EntryFolder, TEXT("SM_Shared.uasset")))), 0);
	WriteEntry(Linking);
	FZellvaneManager::Get().RefreshLibrary();
	const ino_t OutsideBefore = InodeOf(Outside);

	const FZellvaneDedupeStats Stats = ZellvaneDedupe::DedupeLibrary(Live);
	EXPECT_EQ(Stats.Linked, 1) << "only the second entry's recorded copy";
	EXPECT_EQ(InodeOf(FileA), InodeOf(FileB));
	for (const TPair<FString, FString>& Pair : TArray<TPair<FString, FString>>{{PhotoA, PhotoB}, {MyCopy, FileA}, {NotesA, NotesB}, {Outside, FileA}})
	{
		EXPECT_NE(InodeOf(Pair.Key), InodeOf(Pair.Value)) << TCHAR_TO_UTF8(*Pair.Key);
	}
	EXPECT_EQ(InodeOf(Outside), OutsideBefore);
	WriteText(MyCopy, TEXT("changed by the user"));
	EXPECT_EQ(ReadText(FileA), Shared);
	EXPECT_EQ(ReadText(FileB), Shared);
}

// Another editor broke this one's lock while the run compared the copies (this machine held up past the stale limit),
// and may have saved a new version of one since. The run looks at its lock before each link and stops there: it once
// went on and linked such a file back to the old bytes.
TEST_F(Dedupe, StopsBeforeItsNextLinkOnceItsLockIsNotItsOwn)
{
	class FOtherBreaksTheLock : public FFaultInjectingPlatformFile
	{
	public:
		FOtherBreaksTheLock(const FString& InCompared, const FString& InLock) : Compared(InCompared), Lock(InLock) {}

		IFileHandle* OpenRead(const TCHAR* Filename, bool bAllowWrite) override
		{
			// The copy's comparison with its first copy.
			if (FPaths::IsSamePath(Filename, Compared) && ++Opened == 1)
			{
				const FTCHARToUTF8 Theirs(TEXT("host=张三\npid=4242\nstarted=1\noperation=Oxtarra.DedupeLibrary\nsince=2026-01-02T03:04:05Z\n"));
				const TUniquePtr<IFileHandle> File(GetLowerLevel()->OpenWrite(*Lock));
				bBroken = File && File->Write((const uint8*)Theirs.Get(), Theirs.Length());
			}
			return FFaultInjectingPlatformFile::OpenRead(Filename, bAllowWrite);
		}

		const FString Compared;
		const FString Lock;
		std::atomic<int32> Opened{0};
		std::atomic<bool> bBroken{false};
	};
	MakeTwins();
	FLogCapture Log;
	FZellvaneDedupeStats Stats;
	{
		FOtherBreaksTheLock Other(FileB, FPaths::Combine(LibraryDir, TEXT("_library.lock")));
		Stats = ZellvaneDedupe::DedupeLibrary(Live);
		ASSERT_TRUE(Other.bBroken);
	}
	EXPECT_TRUE(Stats.bStopped);
	EXPECT_EQ(Stats.Linked, 0);
	EXPECT_NE(InodeOf(FileA), InodeOf(FileB)) << "not linked";
	EXPECT_TRUE(Log.Contains(TEXT("[dedupe] stopped (the library's lock is no longer this editor's; nothing more was linked)")));
	EXPECT_TRUE(Log.Contains(TEXT("[lock] Oxtarra.DedupeLibrary stopped before linking ") + FileB));
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(LibraryDir, TEXT("_library.lock")))) << "the other editor's lock stays";
}
