/*
 * Exports assets into bundle folders through the manager's blocking, callback and notifying calls,
 * then judges the result by the files on disk, the warnings, the log and the notifications.
 * Packages are made and scanned before a test asks for their asset data. Tests that fail or hold a
 * copy first set one copy worker, so copies come one at a time and the chosen point is
 * predictable. The asynchronous tests wait for the completion before they read what it stored in
 * their locals.
 */
#include "SavePlan/SavePlanTestProject.h"

#include "HeldFileCopies.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformProcess.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/FramePump.h"
#include "Testing/LogCapture.h"
#include "Testing/SlateTestDriver.h"
#include "Widgets/Layout/SBox.h"
#include "ZellvaneCommands.h"
#include "ZellvaneCopyRunner.h"
#include "ZellvaneUtils.h"

#include <thread>
#include <unistd.h>

using namespace UE::StandIn::Testing;

class ExportToFolder : public FSavePlanProject
{
protected:
	// SM_Chair refers to M_Wood, while nothing refers to M_Lone, so exporting the chair has to
	// bring exactly one extra package. The scan comes last so that it finds all three. ASSERT_TRUE
	// returns from the function it stands in, which is why this helper must stay void.
	void MakeAssets()
	{
		ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/M/M_Wood"), FLinearColor::White));
		ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/M/M_Lone"), FLinearColor::White));
		ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Props/SM_Chair"), {ObjectPath(TEXT("/Game/M/M_Wood"))}));
		Scan();
	}

	// Differs from QuietOptions() only in the output root, so a test that passes QuietOptions()
	// itself shows what the missing root alone causes.
	FZellvaneSaveOptions ExportOptions() const
	{
		FZellvaneSaveOptions Options = QuietOptions();
		Options.OverrideRootFolder = OutDir();
		return Options;
	}

	FString OutDir() const { return FPaths::Combine(RootDir, TEXT("Out")); }

	// Lists the files below Folder, at any depth, as sorted paths relative to it; folders
	// themselves are left out.
	static TArray<FString> FilesIn(const FString& Folder)
	{
		TArray<FString> Files;
		IFileManager::Get().FindFilesRecursive(Files, *Folder, TEXT("*.*"), true, false);
		for (FString& File : Files)
		{
			// The base needs its closing slash, because the part after the last slash counts as a
			// file name and is dropped. With ".../SM_Chair/" a manifest becomes "zellvane.json";
			// without the slash it would become "SM_Chair/zellvane.json".
			FPaths::MakePathRelativeTo(File, *(Folder + TEXT("/")));
		}
		Files.Sort();
		return Files;
	}

	static int32 Occurrences(const FString& Text, const TCHAR* Needle)
	{
		int32 Count = 0;
		// Each search starts one character after the last hit, so overlapping hits count too: "aa"
		// is found twice in "aaa".
		for (int32 At = Text.Find(Needle, ESearchCase::CaseSensitive); At != INDEX_NONE; At = Text.Find(Needle, ESearchCase::CaseSensitive, ESearchDir::FromStart, At + 1))
		{
			++Count;
		}
		return Count;
	}
};

TEST_F(ExportToFolder, WritesABundleAndLeavesTheLibraryAlone)
{
	MakeAssets();
	FLogCapture Log;
	TArray<FString> Folders;
	// The return value counts the bundles written, not the files in them, so one chair with its
	// material still gives 1.
	ASSERT_EQ(FZellvaneManager::Get().ExportAssetsToFolder({Asset(TEXT("/Game/Props/SM_Chair"))}, ExportOptions(), Folders), 1);
	ASSERT_EQ(Folders.Num(), 1);
	EXPECT_EQ(FPaths::GetPath(Folders[0]), OutDir());
	EXPECT_TRUE(FPaths::GetCleanFilename(Folders[0]).StartsWith(TEXT("SM_Chair")));
	const TArray<FString> Files = FilesIn(Folders[0]);
	for (const TCHAR* Expected : {TEXT("SM_Chair.uasset"), TEXT("zellvane.json"), TEXT("README-HowToUse.txt"), TEXT("RestoreToProject.ps1"), TEXT("RestoreToProject.bat")})
	{
		EXPECT_TRUE(Files.Contains(Expected)) << TCHAR_TO_UTF8(Expected);
	}
	// The slash in the suffix demands a subfolder: a copy lying directly in the bundle would be
	// listed as plain "M_Wood.uasset" and would not match.
	EXPECT_TRUE(Files.ContainsByPredicate([](const FString& F) { return F.EndsWith(TEXT("/M_Wood.uasset")); })) << "the dependency one level down";
	EXPECT_FALSE(Files.Contains(TEXT("thumbnail.png"))) << "export entries name no thumbnail";
	EXPECT_FALSE(Files.ContainsByPredicate([](const FString& F) { return F.EndsWith(TEXT(".tmp")); }));
	// The 2 stands for the chair and its material. The manifest, the readme and the restore
	// scripts are not part of this count.
	EXPECT_TRUE(Log.Contains(TEXT("Exported \"SM_Chair\": 2 file(s), ")));
	EXPECT_TRUE(Log.Contains(TEXT("[thumb-pack] skip: thumbFile or folder empty")));

	// An export must not register anything: the manager holds no entry afterwards and no
	// entry.json appears below the library folder.
	EXPECT_TRUE(FZellvaneManager::Get().GetEntries().IsEmpty());
	TArray<FString> EntryJsons;
	IFileManager::Get().FindFilesRecursive(EntryJsons, *LibraryDir, TEXT("entry.json"), true, false);
	EXPECT_TRUE(EntryJsons.IsEmpty());
}

// A package file of the project that is a link to a file elsewhere is not copied out under the package's name: the
// export leaves that package out with a warning naming the link, and writes the rest.
TEST_F(ExportToFolder, APackageLinkedOutOfTheProjectIsNotExported)
{
	MakeAssets();
	const FString PackageFile = FPaths::Combine(FPaths::ProjectContentDir(), TEXT("M/M_Wood.uasset"));
	const FString Elsewhere = FPaths::Combine(RootDir, TEXT("Elsewhere/hostname"));
	// Move takes the destination first. The real file leaves the project only after the scan in
	// MakeAssets(), so the dependency on M_Wood is already known when the link takes the file's
	// place.
	ASSERT_TRUE(IFileManager::Get().Move(*Elsewhere, *PackageFile));
	ASSERT_EQ(symlink(TCHAR_TO_UTF8(*Elsewhere), TCHAR_TO_UTF8(*PackageFile)), 0);
	// Taken before the export, to compare at the end and show that nothing was written through the
	// link.
	const int64 ElsewhereSize = IFileManager::Get().FileSize(*Elsewhere);

	FLogCapture Log;
	TArray<FString> Folders;
	ASSERT_EQ(FZellvaneManager::Get().ExportAssetsToFolder({Asset(TEXT("/Game/Props/SM_Chair"))}, ExportOptions(), Folders), 1);
	const TArray<FString> Files = FilesIn(Folders[0]);
	EXPECT_TRUE(Files.Contains(TEXT("SM_Chair.uasset")));
	EXPECT_FALSE(Files.ContainsByPredicate([](const FString& F) { return F.EndsWith(TEXT("M_Wood.uasset")); })) << "the linked package stays out";
	const TArray<FString>& Warnings = FZellvaneManager::Get().GetLastWarnings();
	EXPECT_TRUE(Warnings.ContainsByPredicate([](const FString& Warning) {
		// Only the start and the end of the warning are compared, since the text between them is
		// the project's own location, which depends on where the test runs.
		return Warning.StartsWith(TEXT("Not exported: ")) && Warning.EndsWith(TEXT("/M/M_Wood.uasset is a link that leads out of the project (package /Game/M/M_Wood)"));
	})) << TCHAR_TO_UTF8(*FString::Join(Warnings, TEXT("\n")));
	EXPECT_EQ(IFileManager::Get().FileSize(*Elsewhere), ElsewhereSize);
}

TEST_F(ExportToFolder, WithoutARootNothingIsCopied)
{
	MakeAssets();
	FZellvaneManager& Manager = FZellvaneManager::Get();
	// The array starts with an old value so that the check below proves the call empties it even
	// when it refuses to export.
	TArray<FString> Folders = {TEXT("stale")};
	EXPECT_EQ(Manager.ExportAssetsToFolder({Asset(TEXT("/Game/Props/SM_Chair"))}, QuietOptions(), Folders), 0);
	EXPECT_TRUE(Folders.IsEmpty());
	ASSERT_EQ(Manager.GetLastWarnings().Num(), 1);
	EXPECT_TRUE(Manager.GetLastWarnings()[0].Contains(TEXT("ExportAssetsToFolder needs Options.OverrideRootFolder")));

	int32 Calls = 0;
	Manager.ExportAssetsToFolderAsync({Asset(TEXT("/Game/Props/SM_Chair"))}, QuietOptions(), [&Calls](int32 Count, const TArray<FString>& Written, bool bCancelled) {
		// A correct call adds 1 and a wrong one adds 100, so a total of 1 means exactly one call
		// with the right arguments. Two correct calls would give 2.
		Calls += (Count == 0 && Written.IsEmpty() && !bCancelled) ? 1 : 100;
	});
	// No frame is pumped before this check, so the refusal has to reach the callback before the
	// asynchronous call returns.
	EXPECT_EQ(Calls, 1);
	// Still one warning, now naming the asynchronous call: the second refusal replaced the first
	// one's list instead of adding to it.
	ASSERT_EQ(Manager.GetLastWarnings().Num(), 1);
	EXPECT_TRUE(Manager.GetLastWarnings()[0].Contains(TEXT("ExportAssetsToFolderAsync needs Options.OverrideRootFolder")));
	EXPECT_FALSE(FPaths::DirectoryExists(OutDir()));

	Manager.ExportAssetsToFolderAndNotify({Asset(TEXT("/Game/Props/SM_Chair"))}, FString());
	// The one warning is left from the call before. Had this call cleared the list or added to it,
	// the count would be 0 or 2.
	EXPECT_EQ(Manager.GetLastWarnings().Num(), 1) << "an empty folder does nothing at all";
}

TEST_F(ExportToFolder, PartialCopiesListOnlyTheFilesThatArrived)
{
	MakeAssets();
	CVarOxtarraCopyWorkers->Set(1);
	TArray<FString> Folders;
	{
		// The inner scope ends the fault injection before the checks read the bundle.
		FFaultInjectingPlatformFile Faults;
		Faults.FailNth(EFileFault::Copy, 2);
		// One of the two package copies fails, yet the bundle still counts, because one package
		// did arrive.
		ASSERT_EQ(FZellvaneManager::Get().ExportAssetsToFolder({Asset(TEXT("/Game/Props/SM_Chair"))}, ExportOptions(), Folders), 1);
	}
	const TArray<FString> Packages = FilesIn(Folders[0]).FilterByPredicate([](const FString& F) { return F.EndsWith(TEXT(".uasset")); });
	// The test does not care which of the two packages arrived; the expected manifest values below
	// are built from the one found on disk.
	ASSERT_EQ(Packages.Num(), 1);
	const FString Manifest = ReadText(FPaths::Combine(Folders[0], TEXT("zellvane.json")));
	EXPECT_EQ(Occurrences(Manifest, TEXT("\"FileName\"")), 1);
	EXPECT_TRUE(Manifest.Contains(FString::Printf(TEXT("\"FileName\": \"%s\""), *Packages[0])));
	const int64 Size = IFileManager::Get().FileSize(*FPaths::Combine(Folders[0], Packages[0]));
	// The comma belongs to the search text so that the whole number must match: a size of 12 would
	// otherwise also be found inside 123.
	EXPECT_TRUE(Manifest.Contains(FString::Printf(TEXT("\"TotalSizeBytes\": %lld,"), (long long)Size)));
	const FString Readme = ReadText(FPaths::Combine(Folders[0], TEXT("README-HowToUse.txt")));
	EXPECT_TRUE(Readme.Contains(TEXT("Files / 文件数      : 1  (")));
	// The readme has one such arrow line per copied file, so the failed package must not be listed
	// as something to restore.
	EXPECT_EQ(Occurrences(Readme, TEXT("  ->  Game/")), 1);
}

TEST_F(ExportToFolder, AnItemWithoutCopiesIsRemovedWhileTheOthersCount)
{
	MakeAssets();
	CVarOxtarraCopyWorkers->Set(1);
	TArray<FString> Folders;
	{
		FFaultInjectingPlatformFile Faults;
		// M_Lone stands first in the list and consists of a single package, so failing the first
		// copy leaves its bundle with nothing, while the chair's copies go through.
		Faults.FailNth(EFileFault::Copy, 1);
		EXPECT_EQ(FZellvaneManager::Get().ExportAssetsToFolder({Asset(TEXT("/Game/M/M_Lone")), Asset(TEXT("/Game/Props/SM_Chair"))}, ExportOptions(), Folders), 1);
	}
	ASSERT_EQ(Folders.Num(), 1);
	EXPECT_TRUE(FPaths::GetCleanFilename(Folders[0]).StartsWith(TEXT("SM_Chair")));
	EXPECT_TRUE(HasWarning(TEXT("Export failed for \"M_Lone\"; the folder was removed")));
	TArray<FString> Bundles;
	// The two flags ask for folders and not for files, so this counts the bundle folders directly
	// below the output root.
	IFileManager::Get().FindFiles(Bundles, *FPaths::Combine(OutDir(), TEXT("*")), false, true);
	EXPECT_EQ(Bundles.Num(), 1) << "the failed bundle's folder is gone";
}

TEST_F(ExportToFolder, AsyncExportReportsThroughItsCallback)
{
	MakeAssets();
	bool bDone = false;
	// The start value tells the outcomes apart: -1 means the callback never ran, -2 that it
	// reported a cancel, and 1 is the expected bundle count.
	int32 Seen = -1;
	TArray<FString> Written;
	FZellvaneManager::Get().ExportAssetsToFolderAsync({Asset(TEXT("/Game/Props/SM_Chair"))}, ExportOptions(), [&](int32 Count, const TArray<FString>& Folders, bool bCancelled) {
		Seen = bCancelled ? -2 : Count;
		Written = Folders;
		bDone = true;
	});
	// Frames have to run while waiting, and the locals captured by reference must outlive the
	// callback that writes to them.
	ASSERT_TRUE(FTestFrames::PumpUntil([&]() { return bDone; }, FTestFrames::GenerousWaitSeconds, 0.02));
	EXPECT_EQ(Seen, 1);
	ASSERT_EQ(Written.Num(), 1);
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Written[0], TEXT("zellvane.json"))));
}

TEST_F(ExportToFolder, CancellingAnAsyncExportLeavesNoBundle)
{
	TArray<FAssetData> Assets;
	for (int32 Index = 0; Index < 60; ++Index)
	{
		ASSERT_TRUE(MakeMaterialPackage(FString::Printf(TEXT("/Game/Many/M_%02d"), Index), FLinearColor::White));
	}
	Scan();
	// A second loop, because the asset data can be asked for only after the scan has seen the
	// packages.
	for (int32 Index = 0; Index < 60; ++Index)
	{
		Assets.Add(Asset(FString::Printf(TEXT("/Game/Many/M_%02d"), Index)));
	}
	CVarOxtarraCopyWorkers->Set(1);
	FSlateTestDriver Driver;
	// Notifications show in the first window.
	Driver.OpenWindow(SNew(SBox), FVector2D(800.0, 600.0));
	// In place before the export starts, so that a copy stops and waits until bRelease is set.
	// Without it, the batch could end before the button is pressed.
	FHeldCopies Held;
	bool bDone = false;
	bool bWasCancelled = false;
	int32 Seen = -1;
	FZellvaneManager::Get().ExportAssetsToFolderAsync(Assets, ExportOptions(), [&](int32 Count, const TArray<FString>& Folders, bool bCancelled) {
		// The sum is 0 only if both the count and the folder list are empty, so one check covers
		// both.
		Seen = Count + Folders.Num();
		bWasCancelled = bCancelled;
		bDone = true;
	});
	// The progress notification's cancel button, pressed before the batch can end.
	ASSERT_TRUE(FTestFrames::PumpUntil([&]() { return Held.bWaiting.load(); }, FTestFrames::GenerousWaitSeconds, 0.001));
	// These frames run while the copy is still held, giving the progress notification time to
	// appear before its button is looked up.
	Driver.Frame(2);
	// The result is kept and asserted only after the completion. An assertion failing here would
	// leave the test with the copy still held and the callback pointing at locals that are gone.
	const bool bClicked = Driver.Click(Driver.FindByText(TEXT("取消")));
	Held.bRelease = true;
	ASSERT_TRUE(FTestFrames::PumpUntil([&]() { return bDone; }, FTestFrames::GenerousWaitSeconds, 0.02));
	ASSERT_TRUE(bClicked);
	EXPECT_TRUE(bWasCancelled);
	EXPECT_EQ(Seen, 0);
	TArray<FString> Bundles;
	IFileManager::Get().FindFiles(Bundles, *FPaths::Combine(OutDir(), TEXT("*")), false, true);
	EXPECT_TRUE(Bundles.IsEmpty()) << "every bundle folder of the plan is removed";
}

// Closing the editor while an export still copies: the shut-down cancels the batch and its cancel path runs at once,
// so no half-filled bundle folder stays behind.
TEST_F(ExportToFolder, ShutDownDuringAnExportRemovesItsBundleFolders)
{
	TArray<FAssetData> Assets;
	for (int32 Index = 0; Index < 3; ++Index)
	{
		ASSERT_TRUE(MakeMaterialPackage(FString::Printf(TEXT("/Game/Few/M_%02d"), Index), FLinearColor::White));
	}
	Scan();
	for (int32 Index = 0; Index < 3; ++Index)
	{
		Assets.Add(Asset(FString::Printf(TEXT("/Game/Few/M_%02d"), Index)));
	}
	CVarOxtarraCopyWorkers->Set(1);
	FHeldCopies Held;
	bool bDone = false;
	bool bWasCancelled = false;
	FZellvaneManager::Get().ExportAssetsToFolderAsync(Assets, ExportOptions(), [&](int32 Count, const TArray<FString>& Folders, bool bCancelled) {
		// True only if the cancel is reported together with a zero count and no folders, so a
		// cancel that still names bundles fails the test.
		bWasCancelled = bCancelled && Count == 0 && Folders.IsEmpty();
		bDone = true;
	});
	// Sleeps instead of pumping frames, so the export stays in the middle of its copying. The
	// limit is 30000 polls of a millisecond, at least 30 seconds.
	for (int32 Poll = 0; Poll < 30000 && !Held.bWaiting.load(); ++Poll)
	{
		FPlatformProcess::Sleep(0.001f);
	}
	ASSERT_TRUE(Held.bWaiting.load());
	{
		// CancelAllAndWait() blocks this thread, so no later line could release the copy it waits
		// for. The helper must therefore exist before the call.
		FReleaseHeldCopiesOnCancel Release(Held);
		FZellvaneCopyRunner::CancelAllAndWait();
	}
	// No frame is pumped after the cancel, so the completion cannot have been left for a later
	// one.
	EXPECT_TRUE(bDone) << "the completion ran inside the shut-down";
	EXPECT_TRUE(bWasCancelled);
	TArray<FString> Bundles;
	IFileManager::Get().FindFiles(Bundles, *FPaths::Combine(OutDir(), TEXT("*")), false, true);
	EXPECT_TRUE(Bundles.IsEmpty()) << "every bundle folder of the plan is removed";
}

TEST_F(ExportToFolder, ConveniencesReportInOneNotification)
{
	MakeAssets();
	FSlateTestDriver Driver;
	FZellvaneManager::Get().ExportAssetsToStagingAndNotify({Asset(TEXT("/Game/Props/SM_Chair"))});
	// Only the start of the text is compared here, because the bundle's folder name is not known
	// until the folder is listed below.
	ASSERT_TRUE(FTestFrames::PumpUntil([&]() { return Driver.GetNotifications().ContainsByPredicate([](const TSharedRef<SNotificationItem>& Note) {
		return Note->GetText().ToString().StartsWith(TEXT("已把 1 个文件夹导出到 <工程>/Content/Oxtarra/ —— 第一个: "));
	}); }, FTestFrames::GenerousWaitSeconds, 0.02));
	const FString Staging = FPaths::Combine(FPaths::ProjectContentDir(), TEXT("Oxtarra"));
	TArray<FString> Bundles;
	IFileManager::Get().FindFiles(Bundles, *FPaths::Combine(Staging, TEXT("*")), false, true);
	ASSERT_EQ(Bundles.Num(), 1);
	EXPECT_TRUE(Driver.GetNotifications().ContainsByPredicate([&](const TSharedRef<SNotificationItem>& Note) {
		return Note->GetText().ToString().EndsWith(FPaths::Combine(Staging, Bundles[0]));
	})) << "the success text names the first bundle folder";

	FZellvaneManager::Get().ExportAssetsToFolderAndNotify({Asset(TEXT("/Game/Props/SM_Chair"))}, OutDir());
	// The whole text must match, so the staging notification from before, which may still be
	// shown, cannot satisfy this wait.
	EXPECT_TRUE(FTestFrames::PumpUntil([&]() { return Driver.GetNotifications().ContainsByPredicate([&](const TSharedRef<SNotificationItem>& Note) {
		return Note->GetText().ToString() == FString::Printf(TEXT("已把 1 个文件夹导出到 %s"), *OutDir());
	}); }, FTestFrames::GenerousWaitSeconds, 0.02)) << "the folder as the caller gave it";
}

TEST_F(ExportToFolder, ThumbnailCopyFollowsTheEntrysThumbnailFile)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Bundle = FPaths::Combine(RootDir, TEXT("Bundle"));
	IFileManager::Get().MakeDirectory(*Bundle, true);
	const FString Target = FPaths::Combine(Bundle, TEXT("thumbnail.png"));
	FLogCapture Log;
	FZellvaneEntry Entry;
	// A default entry names neither a folder nor a picture, which is a quiet skip and not a
	// missing file.
	EXPECT_FALSE(Manager.CopyEntryThumbnailIntoFolder(LibraryDir, Entry, Bundle));
	EXPECT_TRUE(Log.Contains(TEXT("[thumb-pack] skip: thumbFile or folder empty")));

	Entry.EntryFolder = FPaths::Combine(LibraryDir, TEXT("Assets/Props/Chair"));
	// The path is relative to the library root and not to EntryFolder, as the expected log line
	// shows by joining it to LibraryDir.
	Entry.ThumbnailFile = TEXT("Assets/Props/Chair/thumbnail.png");
	EXPECT_FALSE(Manager.CopyEntryThumbnailIntoFolder(LibraryDir, Entry, Bundle));
	EXPECT_TRUE(Log.Contains(TEXT("[thumb-pack] source thumbnail missing: ") + FPaths::Combine(LibraryDir, Entry.ThumbnailFile)));

	WriteText(FPaths::Combine(LibraryDir, Entry.ThumbnailFile), TEXT("relative"));
	WriteText(Target, TEXT("older"));
	// An older read-only picture is in the way, so the copy succeeds only if it can replace such a
	// file.
	FPlatformFileManager::Get().GetPlatformFile().SetReadOnly(*Target, true);
	EXPECT_TRUE(Manager.CopyEntryThumbnailIntoFolder(LibraryDir, Entry, Bundle)) << "a read-only thumbnail is replaced";
	EXPECT_EQ(ReadText(Target), TEXT("relative"));
	EXPECT_TRUE(Log.Contains(TEXT(" exists=1 -> dst=\"") + Target + TEXT("\" copyOk=1")));

	// A value that leaves the library (it may come from a received bundle or a hand edit) names no thumbnail: the
	// folder's picture stays as it was and nothing outside is read.
	Entry.DisplayName = TEXT("Chair");
	WriteText(FPaths::Combine(RootDir, TEXT("elsewhere.png")), TEXT("outside"));
	// An absolute path, a step up to the parent and a drive-letter path. The absolute one names a
	// file that exists, so its refusal cannot come from a missing source.
	for (const FString& Crafted : {FPaths::Combine(RootDir, TEXT("elsewhere.png")), FString(TEXT("../elsewhere.png")), FString(TEXT("C:\\elsewhere.png"))})
	{
		Entry.ThumbnailFile = Crafted;
		EXPECT_FALSE(Manager.CopyEntryThumbnailIntoFolder(LibraryDir, Entry, Bundle)) << TCHAR_TO_UTF8(*Crafted);
		// The picture still holds the text of the accepted copy; it would read "outside" if the
		// file had been taken.
		EXPECT_EQ(ReadText(Target), TEXT("relative"));
		EXPECT_TRUE(Log.Contains(TEXT("[thumb] ignoring a thumbnail path outside the library for 'Chair': ") + Crafted));
	}
}
