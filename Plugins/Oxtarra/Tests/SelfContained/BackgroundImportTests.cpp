/*
 * Exercises importing a library entry into the project without blocking: comparing files, reusing
 * an identical copy, asking about the upgrade, copying in the background and cancelling. Each
 * import test hands ImportEntryAsync a callback that writes into an outcome on the test's stack.
 * When there is nothing to copy, the callback has run by the time the call returns; otherwise the
 * test pumps frames until the call count rises. Outcomes are captured by reference, so they have
 * to outlive the import.
 */
#include "SelfContainedTestLibrary.h"

#include "HeldFileCopies.h"

#include "ZellvaneCommands.h"
#include "ZellvaneCopyRunner.h"
#include "ZellvaneSelfContained.h"

#include "HAL/PlatformProcess.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Widgets/Layout/SBox.h"

#include "Testing/AppOverrides.h"
#include "Testing/FramePump.h"
#include "Testing/LogCapture.h"
#include "Testing/MessageDialogHooks.h"

namespace
{
	struct FImportOutcome
	{
		// Counted rather than flagged, so that a callback that has not come and one that came
		// twice both show.
		int32 Calls = 0;
		bool bSucceeded = false;
		bool bCancelled = false;
		// Starts at -1 to tell a callback that never ran from one that reported zero assets.
		int32 NumAssets = -1;
	};

	// The returned callback holds a reference to Out. Assigning a new FImportOutcome to the same
	// variable resets it between imports without breaking that link.
	FZellvaneManager::FOnImportFinished Record(FImportOutcome& Out)
	{
		return [&Out](bool bSucceeded, bool bCancelled, int32 NumAssets)
		{
			++Out.Calls;
			Out.bSucceeded = bSucceeded;
			Out.bCancelled = bCancelled;
			Out.NumAssets = NumAssets;
		};
	}

	FZellvaneImportOptions SkipOptions()
	{
		FZellvaneImportOptions Options;
		Options.ConflictPolicy = EZellvaneImportConflictPolicy::Skip;
		return Options;
	}
}

TEST_F(FSelfContainedTest, AreFilesIdenticalComparesEveryByte)
{
	constexpr int32 MiB = 1048576;
	struct FCase
	{
		const TCHAR* Label;
		int32 SizeA;
		int32 SizeB;
		int32 FlipInB;
		bool bMissingB;
		bool bExpected;
	};
	const FCase Cases[] = {
		{TEXT("1 MiB each, last byte differs"), MiB, MiB, MiB - 1, false, false},
		{TEXT("past one chunk, first byte of the second chunk differs"), MiB + 3, MiB + 3, MiB, false, false},
		{TEXT("past one chunk, same bytes"), MiB + 3, MiB + 3, -1, false, true},
		{TEXT("both empty"), 0, 0, -1, false, true},
		{TEXT("one byte longer"), 10, 11, -1, false, false},
		{TEXT("second file missing"), 10, 10, -1, true, false},
	};
	for (const FCase& Case : Cases)
	{
		TArray<uint8> A;
		A.SetNumUninitialized(Case.SizeA);
		for (int32 Index = 0; Index < Case.SizeA; ++Index)
		{
			// The cast keeps the low eight bits, so index 37 gives 259, stored as 3. As 7 is odd,
			// the pattern passes through all 256 byte values before it repeats.
			A[Index] = (uint8)(Index * 7);
		}
		TArray<uint8> B = A;
		// Growing from 10 to 11 bytes appends a zero and leaves the first ten equal, so that case
		// differs in length alone.
		B.SetNumZeroed(Case.SizeB);
		if (Case.FlipInB >= 0)
		{
			// Flipping a bit changes the byte whatever it held, which writing a fixed value would
			// not guarantee.
			B[Case.FlipInB] ^= 0x01;
		}
		const FString PathA = FPaths::Combine(RootDir, TEXT("a.bin"));
		const FString PathB = FPaths::Combine(RootDir, TEXT("b.bin"));
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(A, *PathA));
		// The cases share their file names, so a b.bin from the previous case would otherwise
		// stand in for the missing file.
		IFileManager::Get().Delete(*PathB);
		if (!Case.bMissingB)
		{
			ASSERT_TRUE(FFileHelper::SaveArrayToFile(B, *PathB));
		}
		EXPECT_EQ(ZellvaneSubsystem::AreFilesIdentical(PathA, PathB), Case.bExpected) << TCHAR_TO_UTF8(Case.Label);
	}
}

TEST_F(FSelfContainedTest, ReusesAByteIdenticalProjectCopyWithoutCopying)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneEntry Entry = *AddMeshEntry(TEXT("Chair"), 1);
	FString Error;
	// Converting first leaves project files that match the library's byte for byte, which is the
	// state that reuse needs.
	ASSERT_TRUE(Manager.MakeEntrySelfContained(Entry, Error, true)) << TCHAR_TO_UTF8(*Error);

	FLogCapture Log;
	FImportOutcome Outcome;
	Manager.ImportEntryAsync(Entry, SkipOptions(), Record(Outcome));
	EXPECT_EQ(Outcome.Calls, 1) << "a reused copy calls back at once";
	EXPECT_TRUE(Outcome.bSucceeded);
	EXPECT_FALSE(Outcome.bCancelled);
	EXPECT_EQ(Outcome.NumAssets, 1);
	EXPECT_FALSE(FZellvaneCopyRunner::IsAnyActive());
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("[reuse] \"Chair\" already exists in this project (%s) AND the content is identical"), *Entry.PrimaryPackage)));

	// A project copy that differs from the library's file is not reused: the import plans (and keeps it, under Skip).
	const FString ProjectFile = FPackageName::LongPackageNameToFilename(Entry.PrimaryPackage, TEXT(".uasset"));
	TArray<uint8> Changed = ReadBytes(ProjectFile);
	// One extra byte at the end is enough to make the project file differ from the library's.
	Changed.Add(0);
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(Changed, *ProjectFile));
	EXPECT_FALSE(Manager.CheckProjectCopyReusable(Entry.EntryFolder, Entry, Entry.PrimaryPackage));
	EXPECT_TRUE(Log.Contains(TEXT("[reuse] content check for \"Chair\": content differs -> import instead")));
	Outcome = FImportOutcome();
	Manager.ImportEntryAsync(Entry, SkipOptions(), Record(Outcome));
	// Both packages are still in the project, so Skip leaves nothing to copy and the callback
	// comes before the call returns.
	EXPECT_EQ(Outcome.Calls, 1);
	EXPECT_TRUE(Manager.GetLastWarnings().ContainsByPredicate([](const FString& Note) { return Note.Contains(TEXT("skipped because they already exist")); }));
}

TEST_F(FSelfContainedTest, AutoUpgradeAnswersDecideAndAreRemembered)
{
	struct FCase
	{
		const TCHAR* Label;
		EAppReturnType::Type Answer;
		bool bUpgraded;
		bool bAutoUpgradeAfter;
		bool bAskAfter;
		bool bOffNotice;
		// Nobody at the screen: the question is not asked, and its unseen default answer ("No to all") changes nothing.
		bool bUnattended = false;
	};
	const FCase Cases[] = {
		{TEXT("Yes"), EAppReturnType::Yes, true, true, true, false},
		{TEXT("Yes to all"), EAppReturnType::YesAll, true, true, false, false},
		{TEXT("No"), EAppReturnType::No, false, true, true, false},
		{TEXT("No to all"), EAppReturnType::NoAll, false, false, true, true},
		{TEXT("nobody to answer"), EAppReturnType::NoAll, false, true, true, false, true},
	};
	int32 Number = 1;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.Label));
		FSlateTestDriver Driver;
		// Set again for each case because the answers change them: after "Yes to all"
		// AskAutoUpgrade is off, and the "No" case would never be asked.
		FZellvaneSettings::Get().AutoUpgradeOnImport = true;
		FZellvaneSettings::Get().AskAutoUpgrade = true;
		FZellvaneSettings::Get().Save();
		// A new name and number for each case, Prop1 to Prop5, makes each import the first one of
		// its entry.
		const FString Name = FString::Printf(TEXT("Prop%d"), Number);
		const FZellvaneEntryPtr Listed = AddMeshEntry(Name, Number++);
		FMessageDialogTestHooks::Reset();
		if (Case.bUnattended)
		{
			FAppOverrides::SetUnattended(true);
		}
		else
		{
			FMessageDialogTestHooks::PushAnswer(Case.Answer);
		}
		FZellvaneImportOptions Options = SkipOptions();
		Options.bInteractive = false;
		FImportOutcome Outcome;
		FZellvaneManager::Get().ImportEntryAsync(*Listed, Options, Record(Outcome));
		ASSERT_TRUE(FTestFrames::PumpUntil([&Outcome]() { return Outcome.Calls > 0; }));
		// Cleared ahead of the next ASSERT, whose failure would end the test with the override
		// still set.
		FAppOverrides::ClearUnattended();

		const TArray<FRecordedMessageDialog> Questions = FMessageDialogTestHooks::GetQuestions();
		ASSERT_EQ(Questions.Num(), Case.bUnattended ? 0 : 1) << "asked whatever bInteractive says, when someone can answer";
		if (!Case.bUnattended)
		{
			EXPECT_EQ(Questions[0].Type, EAppMsgType::YesNoYesAllNoAll);
			EXPECT_TRUE(Questions[0].Message.ToString().StartsWith(FString::Printf(TEXT("Importing \"%s\" for the first time"), *Name)));
		}
		// Looked up again by id, so the judgement falls on the list's present record and not on
		// the pointer taken before the import.
		EXPECT_EQ(FZellvaneManager::Get().IsEntrySelfContained(*FZellvaneManager::Get().FindEntryById(Listed->Id)), Case.bUpgraded);
		EXPECT_TRUE(Outcome.bSucceeded);
		// Loading into a separate object shows what reached the disk and leaves the live settings
		// alone.
		FZellvaneSettings OnDisk = FZellvaneSettings::Get();
		OnDisk.Load();
		EXPECT_EQ(OnDisk.AutoUpgradeOnImport, Case.bAutoUpgradeAfter);
		EXPECT_EQ(OnDisk.AskAutoUpgrade, Case.bAskAfter);
		const TArray<FString> Notes = NotificationTexts(Driver);
		EXPECT_EQ(Notes.Contains(TEXT("自包含升级已关闭 —— 导入保持秒级（想打开请改 settings.json 里的 AutoUpgradeOnImport）")), Case.bOffNotice);
		EXPECT_EQ(Notes.Contains(FString::Printf(TEXT("「%s」现在是自包含的了 —— 之后导入它是秒级"), *Name)), Case.bUpgraded);
	}
}

TEST_F(FSelfContainedTest, BackgroundImportCopiesThenCallsBackOnce)
{
	FZellvaneEntry Entry = *AddMeshEntry(TEXT("Chair"), 1);
	FLogCapture Log;
	FImportOutcome Outcome;
	{
		// The caller's objects may go away as soon as the import has started.
		const FZellvaneEntry Temporary = Entry;
		FZellvaneManager::Get().ImportEntryAsync(Temporary, SkipOptions(), Record(Outcome));
	}
	EXPECT_EQ(Outcome.Calls, 0) << "the copies run in the background";
	ASSERT_TRUE(FTestFrames::PumpUntil([&Outcome]() { return Outcome.Calls > 0; }));
	// Further frames give a mistaken second callback the chance to arrive before the count is
	// checked.
	FTestFrames::Pump(10);
	EXPECT_EQ(Outcome.Calls, 1);
	EXPECT_TRUE(Outcome.bSucceeded);
	EXPECT_FALSE(Outcome.bCancelled);
	EXPECT_EQ(Outcome.NumAssets, 2);
	EXPECT_TRUE(FPaths::FileExists(ContentFile(TEXT("Props/Chair/SM_Chair.uasset"))));
	EXPECT_TRUE(Log.Contains(TEXT("[perf] import-to-project (async): plan=")));
	EXPECT_FALSE(FZellvaneManager::Get().IsEntrySelfContained(Entry)) << "no upgrade while AutoUpgradeOnImport is off";

	// Everything already there under Skip: no batch, the callback at once with the registry's assets.
	Outcome = FImportOutcome();
	// An import without a callback has to be accepted too. It starts no batch, so the next call
	// finds nothing running.
	FZellvaneManager::Get().ImportEntryAsync(Entry, SkipOptions(), nullptr);
	FZellvaneManager::Get().ImportEntryAsync(Entry, SkipOptions(), Record(Outcome));
	EXPECT_FALSE(FZellvaneCopyRunner::IsAnyActive());
	EXPECT_EQ(Outcome.Calls, 1);
	EXPECT_TRUE(Outcome.bSucceeded);
	EXPECT_EQ(Outcome.NumAssets, 2);
}

TEST_F(FSelfContainedTest, CancelledBackgroundImportReportsWhatArrived)
{
	const FZellvaneEntry Entry = *AddMeshEntry(TEXT("Chair"), 1);
	// With a single worker the packages are copied one after another, so holding the first keeps
	// the second from starting before the cancel.
	CVarOxtarraCopyWorkers->Set(1);
	FSlateTestDriver Driver;
	// Notifications show in the first window.
	Driver.OpenWindow(SNew(SBox), FVector2D(800.0, 600.0));
	FImportOutcome Outcome;
	{
		FHeldCopies Held;
		FZellvaneManager::Get().ImportEntryAsync(Entry, SkipOptions(), Record(Outcome));
		// The progress notification's cancel button, pressed while the first package is copying.
		ASSERT_TRUE(FTestFrames::PumpUntil([&Held]() { return Held.bWaiting.load(); }, FTestFrames::GenerousWaitSeconds, 0.001));
		Driver.Frame(2);
		// The result is kept and asserted later: returning here would leave the copy held and the
		// import unfinished.
		const bool bClicked = Driver.Click(Driver.FindByText(TEXT("取消")));
		// The held copy must be let go before the wait, since the callback cannot come while it is
		// stuck.
		Held.bRelease = true;
		ASSERT_TRUE(FTestFrames::PumpUntil([&Outcome]() { return Outcome.Calls > 0; }, FTestFrames::GenerousWaitSeconds, 0.02));
		ASSERT_TRUE(bClicked);
	}
	EXPECT_EQ(Outcome.Calls, 1);
	// Cancelled and succeeded are both true here: the first of the two files was already being
	// copied and is allowed to finish, the second is dropped.
	EXPECT_TRUE(Outcome.bCancelled);
	EXPECT_TRUE(Outcome.bSucceeded) << "a file arrived before the cancel";
	EXPECT_TRUE(FZellvaneManager::Get().GetLastWarnings().ContainsByPredicate([](const FString& Note) { return Note.StartsWith(TEXT("Import was cancelled after 1 of 2 file(s)")); }))
		<< TCHAR_TO_UTF8(*FString::Join(FZellvaneManager::Get().GetLastWarnings(), TEXT(" | ")));
}
