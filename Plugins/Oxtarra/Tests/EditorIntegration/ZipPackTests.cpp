/*
 * Tests packing selected assets into .zip files, from the save dialog to the files on disk. The
 * pack first saves the selection as temporary library entries, then packs one entry per editor
 * tick, and a last tick posts the summary and removes the temporary entries and folder. The tests
 * therefore queue the dialog's answer first, start the pack, and pump frames to step through the
 * batch. What happened is read from notifications, the entry list and the folders.
 */
#include "MenuTestSupport.h"
#include "ZellvaneZipPack.h"
#include "ZipTestSupport.h"

namespace
{
	using namespace UE::StandIn::Testing;

	// Adds an output folder, a queued save dialog and a mesh builder to the menu fixture.
	class FZipPack : public FZellvaneMenuTest
	{
	protected:
		void SetUp() override
		{
			FZellvaneMenuTest::SetUp();
			// The folder is only named here, not created by this fixture.
			OutputDir = FPaths::Combine(RootDir, TEXT("Out"));
		}

		// Queues the dialog's answer, so it has to run before the pack that will ask for it. Zips
		// are named after their entries, and of the chosen path only the folder counts.
		void ChooseTarget(const FString& FileName = TEXT("Picked.zip"))
		{
			PushDesktopDialogAnswer({true, {FPaths::Combine(OutputDir, FileName)}});
		}

		// Must name the same folder the pack uses; otherwise the checks that it is gone would pass
		// without proving anything.
		static FString TempFolder() { return FPaths::Combine(FPaths::ProjectIntermediateDir(), TEXT("OxtarraZipTemp")); }

		// Asset "/Game/<Folder>/<Name>", a mesh with its own material, scanned.
		FAssetData MakeMesh(const FString& Folder, const FString& Name)
		{
			// Props and Chair give /Game/Props/Chair with the material /Game/Props/M_Chair. The
			// material is written first because the mesh refers to it, and the scan must come
			// before the asset lookup. EXPECT is used since a function that returns a value cannot
			// hold an ASSERT.
			const FString Package = FString::Printf(TEXT("/Game/%s/%s"), *Folder, *Name);
			const FString Material = FString::Printf(TEXT("/Game/%s/M_%s"), *Folder, *Name);
			EXPECT_TRUE(MakeMaterialPackage(Material, FLinearColor::White));
			EXPECT_TRUE(MakeStaticMeshPackage(Package, {ObjectPath(Material)}));
			Scan();
			return Asset(Package);
		}

		static int32 UnzipTest(const FString& ZipPath, FString& OutText) { return RunUnzipTest(ZipPath, OutText); }

		FString OutputDir;
	};
}

// Without a desktop platform the pack stops before the save: no dialog is recorded and no
// temporary entry appears in the library.
TEST_F(FZipPack, NoDesktopPlatformWarnsAndDoesNothingElse)
{
	const TArray<FAssetData> Assets = MakeMeshes(TEXT("SM_NoPlatform"), 1);
	SetDesktopPlatformAvailable(false);
	ExportSelectionAsZipBundle(Assets);
	EXPECT_EQ(NotificationTexts(), TArray<FString>{TEXT("打不开文件夹选择框；请改用【导出到工程内】的方式")});
	EXPECT_TRUE(HasNotification(*Driver, TEXT("打不开文件夹选择框；请改用【导出到工程内】的方式"), SNotificationItem::CS_None));
	EXPECT_TRUE(GetDesktopDialogRecords().IsEmpty());
	EXPECT_TRUE(FZellvaneManager::Get().GetEntries().IsEmpty());
}

TEST_F(FZipPack, CancelledDialogDoesNothingAtAll)
{
	const TArray<FAssetData> Assets = MakeMeshes(TEXT("SM_Cancel"), 1);
	// A probe: a pack that goes ahead clears this folder before its save, so the file survives
	// only if the cancel stops everything earlier.
	WriteText(FPaths::Combine(TempFolder(), TEXT("left.txt")), TEXT("from an earlier pack"));
	PushDesktopDialogAnswer({false, {}});
	ExportSelectionAsZipBundle(Assets);

	ASSERT_EQ(GetDesktopDialogRecords().Num(), 1);
	const FDesktopDialogRecord& Dialog = GetDesktopDialogRecords()[0];
	EXPECT_EQ(Dialog.Kind, EDesktopDialogKind::SaveFile);
	EXPECT_EQ(Dialog.Title, TEXT("Save the shareable .zip"));
	EXPECT_EQ(Dialog.FileTypes, TEXT("Zip files (*.zip)|*.zip"));
	// The suggested name is the asset's own name plus .zip; MakeMeshes numbers its assets from 00.
	EXPECT_EQ(Dialog.DefaultFile, TEXT("SM_Cancel00.zip"));
	EXPECT_EQ(Dialog.DefaultPath, FPaths::ProjectSavedDir());
	EXPECT_EQ(Dialog.Flags, 0u);
	EXPECT_TRUE(NotificationTexts().IsEmpty());
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(TempFolder(), TEXT("left.txt")))) << "not even the temporary folder is touched";
	EXPECT_TRUE(FZellvaneManager::Get().GetEntries().IsEmpty());
}

// The first element alone decides the suggested name. An empty selection gives Oxtarra.zip, and so
// does an invalid asset in first place, even with a valid mesh behind it.
TEST_F(FZipPack, DefaultFileNameFollowsTheFirstValidAsset)
{
	const TArray<FAssetData> Assets = MakeMeshes(TEXT("SM_Name"), 1);
	struct FCase
	{
		TArray<FAssetData> Selection;
		FString Expected;
	};
	const TArray<FCase> Cases = {
		{Assets, TEXT("SM_Name00.zip")},
		{TArray<FAssetData>(), TEXT("Oxtarra.zip")},
		{TArray<FAssetData>{FAssetData(), Assets[0]}, TEXT("Oxtarra.zip")},
	};
	for (const FCase& Case : Cases)
	{
		// Each case cancels its own dialog, so no pack runs between them. Records pile up over the
		// loop, hence Last() below.
		PushDesktopDialogAnswer({false, {}});
		ExportSelectionAsZipBundle(Case.Selection);
		EXPECT_EQ(GetDesktopDialogRecords().Last().DefaultFile, Case.Expected);
	}
}

TEST_F(FZipPack, TemporarySaveWithoutEntriesReportsTheSaveError)
{
	WriteText(FPaths::Combine(TempFolder(), TEXT("left.txt")), TEXT("from an earlier pack"));
	ChooseTarget();
	// The dialog is accepted but there is nothing to save, so the pack ends at the save step with
	// no entries to work on.
	ExportSelectionAsZipBundle({});
	const TArray<FString> Texts = NotificationTexts();
	ASSERT_FALSE(Texts.IsEmpty());
	EXPECT_EQ(Texts.Last(), TEXT("打包 .zip 失败：保存到Oxtarra失败（详见 Output Log 里的 [dep-survey]/warning）")) << "after the save's own note";
	EXPECT_TRUE(HasNotification(*Driver, Texts.Last(), SNotificationItem::CS_Fail));
	EXPECT_FALSE(FPaths::DirectoryExists(TempFolder())) << "the temporary folder is cleared before the save";
	// A batch left running would post progress or a summary during these frames and change the
	// count.
	FTestFrames::Pump(3);
	EXPECT_EQ(NotificationTexts().Num(), Texts.Num()) << "there is no batch";
}

// Two entries of one name: one tick each plus the final one, a progress note per entry, two distinct files.
TEST_F(FZipPack, EntriesOfOneNameGiveDistinctZipsOneTickEach)
{
	// Same name in two folders: the entries are distinct, but their zips would collide without a
	// suffix.
	const TArray<FAssetData> Assets = {MakeMesh(TEXT("Props"), TEXT("Chair")), MakeMesh(TEXT("Garden"), TEXT("Chair"))};
	ChooseTarget();
	ExportSelectionAsZipBundle(Assets);
	// The call itself only saves the entries and posts this note; no entry is packed until the
	// next tick.
	EXPECT_EQ(NotificationTexts(), TArray<FString>{TEXT("正在打包 2 个条目为 .zip...")});
	ASSERT_EQ(FZellvaneManager::Get().GetEntries().Num(), 2);

	FTestFrames::Pump(1);
	EXPECT_EQ(NotificationTexts().Last(), TEXT("正在打包 1/2：Chair"));
	FTestFrames::Pump(1);
	EXPECT_EQ(NotificationTexts().Last(), TEXT("正在打包 2/2：Chair"));
	EXPECT_EQ(FZellvaneManager::Get().GetEntries().Num(), 2) << "the batch has not finished after N ticks";
	// The third tick has no entry left to pack, so it posts the summary and clears the temporary
	// data.
	FTestFrames::Pump(1);
	EXPECT_EQ(NotificationTexts().Last(), FString::Printf(TEXT("已打包 2 个 .zip，输出目录：%s"), *OutputDir));
	EXPECT_TRUE(HasNotification(*Driver, NotificationTexts().Last(), SNotificationItem::CS_Success));
	FTestFrames::Pump(2);
	// Four notes in all: the start, two for progress and the summary. Two more frames add none, so
	// the ticking has ended.
	EXPECT_EQ(NotificationTexts().Num(), 4);

	EXPECT_TRUE(FZellvaneManager::Get().GetEntries().IsEmpty()) << "the temporary entries are gone";
	EXPECT_FALSE(FPaths::DirectoryExists(TempFolder()));
	EXPECT_FALSE(FPaths::FileExists(FPaths::Combine(OutputDir, TEXT("Picked.zip")))) << "the chosen name only gives the folder";
	for (const TCHAR* Name : {TEXT("Chair.zip"), TEXT("Chair_2.zip")})
	{
		const FString Zip = FPaths::Combine(OutputDir, Name);
		ASSERT_TRUE(FPaths::FileExists(Zip)) << TCHAR_TO_UTF8(Name);
		// The archive test needs the system's unzip tool; where it is missing, only the files'
		// existence is checked.
		if (FPaths::FileExists(TEXT("/usr/bin/unzip")))
		{
			FString Output;
			EXPECT_EQ(UnzipTest(Zip, Output), 0) << TCHAR_TO_UTF8(*Output);
		}
	}
}

TEST_F(FZipPack, MixedResultsPostTheSuccessBeforeTheFailure)
{
	const TArray<FAssetData> Assets = MakeMeshes(TEXT("SM_Mixed"), 2);
	ChooseTarget();
	ExportSelectionAsZipBundle(Assets);
	// Points into the manager's own list, so it is used right away, before the pumped ticks change
	// that list.
	const FZellvaneEntryPtr* Broken = FZellvaneManager::Get().GetEntries().FindByPredicate(
		[](const FZellvaneEntryPtr& Entry) { return Entry->DisplayName == TEXT("SM_Mixed01"); });
	ASSERT_NE(Broken, nullptr);
	// Done after the save but before the first tick, so the entry is still in the batch while its
	// files are gone. That makes this one fail and leaves SM_Mixed00 to succeed.
	IFileManager::Get().DeleteDirectory(*(*Broken)->EntryFolder, false, true);
	FLogCapture Log;
	FTestFrames::Pump(3);

	const TArray<FString> Texts = NotificationTexts();
	ASSERT_GE(Texts.Num(), 2);
	// The success note is second to last and the failure note last, which fixes their order.
	EXPECT_EQ(Texts[Texts.Num() - 2], FString::Printf(TEXT("已打包 1 个 .zip，输出目录：%s"), *OutputDir));
	EXPECT_TRUE(Texts.Last().StartsWith(TEXT("1 个条目打包失败：SM_Mixed01: "))) << TCHAR_TO_UTF8(*Texts.Last());
	EXPECT_TRUE(HasNotification(*Driver, Texts.Last(), SNotificationItem::CS_None));
	EXPECT_TRUE(Log.Contains(TEXT("pack-zip failed for \"SM_Mixed01\": ")));
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(OutputDir, TEXT("SM_Mixed00.zip"))));
}

// Clean-up may remove only the entries the pack itself added. An entry already in the library is
// reused for the pack and must stay afterwards with its id and files.
TEST_F(FZipPack, AnEntryThatExistedBeforeKeepsItsUpdate)
{
	const TArray<FAssetData> Assets = MakeMeshes(TEXT("SM_Kept"), 2);
	TArray<FZellvaneEntryPtr> Saved;
	ASSERT_EQ(Save({Assets[0]}, Saved), 1);
	const FString KeptId = Saved[0]->Id;
	ChooseTarget();
	ExportSelectionAsZipBundle(Assets);
	// Two, not three: SM_Kept00 was updated in place and only SM_Kept01 is new.
	ASSERT_EQ(FZellvaneManager::Get().GetEntries().Num(), 2);
	FTestFrames::Pump(3);

	ASSERT_EQ(FZellvaneManager::Get().GetEntries().Num(), 1);
	EXPECT_EQ(FZellvaneManager::Get().GetEntries()[0]->Id, KeptId);
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Saved[0]->EntryFolder, TEXT("entry.json"))));
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(OutputDir, TEXT("SM_Kept00.zip"))));
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(OutputDir, TEXT("SM_Kept01.zip"))));
}

// Steps the batch by hand, without the editor's ticker, to show that null entries use up their
// ticks but count neither as packed nor as failed.
TEST_F(FZipPack, BatchOfEmptyPointersPostsNoSummaryButCleansUp)
{
	FZellvanePackZipBatch Batch;
	Batch.Entries = {nullptr, nullptr};
	Batch.Total = 2;
	Batch.TempFolder = TempFolder();
	WriteText(FPaths::Combine(TempFolder(), TEXT("left.txt")), TEXT("x"));
	// Starts at 1 because the call that returns false never reaches the loop body: two true
	// results plus the closing false one make 3.
	int32 Ticks = 1;
	while (PackNextZipEntry(Batch))
	{
		++Ticks;
	}
	EXPECT_EQ(Ticks, 3);
	EXPECT_TRUE(NotificationTexts().IsEmpty());
	EXPECT_FALSE(FPaths::DirectoryExists(TempFolder()));
}

// Runs the same pack from the asset's context menu, which shows that the menu row passes the
// selection on.
TEST_F(FZipPack, PackEntryOfTheAssetMenuRunsThePack)
{
	const TArray<FAssetData> Assets = MakeMeshes(TEXT("SM_FromMenu"), 1);
	StartInEditor();
	OpenAssetMenu(Assets);
	ChooseTarget();
	ASSERT_TRUE(Driver->Click(MenuRow(TEXT("打包.zip"))));
	// One tick for the single entry and one for the summary and clean-up.
	FTestFrames::Pump(2);
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(OutputDir, TEXT("SM_FromMenu00.zip"))));
	EXPECT_TRUE(FZellvaneManager::Get().GetEntries().IsEmpty());
}
