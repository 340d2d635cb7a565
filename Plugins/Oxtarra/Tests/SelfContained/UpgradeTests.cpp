/*
 * Converts library entries to self-contained form and checks the outcome for a library with
 * nothing left to convert, a batch with a failure and a cancel, and the upgrade run after a save.
 * Entries come from the fixture, which writes their package files, then their record, then
 * refreshes the list the manager works from. Outcomes are read from return values, the entries'
 * state and log text, so each log capture is created before the call it observes.
 */
#include "SelfContainedTestLibrary.h"

#include "Testing/LogCapture.h"
#include "Testing/SlowTaskHooks.h"

TEST_F(FSelfContainedTest, UpgradeAllWithNothingToDoSaysSo)
{
	FSlateTestDriver Driver;
	FZellvaneEntry Entry = *AddMeshEntry(TEXT("Chair"), 1);
	FString Error;
	ASSERT_TRUE(FZellvaneManager::Get().MakeEntrySelfContained(Entry, Error, true)) << TCHAR_TO_UTF8(*Error);
	FLogCapture Log;
	// Both out-parameters start opposite to the expected result, so the checks fail unless the
	// call resets them.
	TArray<FString> Failed = {TEXT("stale")};
	bool bCancelled = true;
	EXPECT_EQ(FZellvaneManager::Get().UpgradeAllEntriesToSelfContained(Failed, bCancelled), 0);
	EXPECT_TRUE(Failed.IsEmpty());
	EXPECT_FALSE(bCancelled);
	EXPECT_TRUE(Log.Contains(TEXT("Oxtarra.UpgradeAllEntries: every entry is already self-contained")));
	EXPECT_TRUE(NotificationTexts(Driver).Contains(TEXT("库里所有条目都已经是自包含的，无需处理")));
}

TEST_F(FSelfContainedTest, UpgradeAllCollectsFailuresAndStopsBetweenEntriesOnCancel)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneEntry Broken = MakeMeshEntry(TEXT("Broken"), 2);
	for (FZellvaneFileRecord& Record : Broken.Files)
	{
		// Dropping the five characters of "/Game" turns "/Game/Props/Broken/M_Broken" into
		// "/MyPlugin/Props/Broken/M_Broken". This must precede ListEntry, which computes the
		// signature and writes the record from these names.
		Record.PackageName = TEXT("/MyPlugin") + Record.PackageName.RightChop(5);
	}
	ListEntry(Broken);
	AddMeshEntry(TEXT("Chair"), 1);
	AddMeshEntry(TEXT("Lamp"), 3);
	TArray<FString> Order;
	for (const FZellvaneEntryPtr& Entry : Manager.GetEntries())
	{
		Order.Add(Entry->DisplayName);
	}
	// The cancel counts entries, so the expectations below hold only in this order: Broken fails,
	// Chair is upgraded, Lamp is never reached.
	ASSERT_EQ(Order, TArray<FString>({TEXT("Broken"), TEXT("Chair"), TEXT("Lamp")})) << "entries without a time are listed by name";

	FLogCapture Log;
	// The loop asks before each entry: the first two answers are "go on", the third "cancel".
	FSlowTaskTestHooks::CancelAfterQuestions(2);
	TArray<FString> Failed;
	bool bCancelled = false;
	const int32 Upgraded = Manager.UpgradeAllEntriesToSelfContained(Failed, bCancelled);
	// The hook is static state, so it is cleared before the checks to keep the cancel from
	// reaching later slow tasks.
	FSlowTaskTestHooks::Reset();

	EXPECT_TRUE(bCancelled);
	EXPECT_EQ(Upgraded, 1);
	EXPECT_EQ(Failed, TArray<FString>({TEXT("Broken")}));
	EXPECT_TRUE(Log.Contains(TEXT("Oxtarra.UpgradeAllEntries: [1/3] \"Broken\" -> FAILED in")));
	EXPECT_TRUE(Log.Contains(TEXT("Oxtarra.UpgradeAllEntries: cancelled after 2 / 3")));
	EXPECT_TRUE(Log.Contains(TEXT("Oxtarra.UpgradeAllEntries: done - 1 upgraded, 1 failed, cancelled=1")));
	EXPECT_TRUE(Manager.IsEntrySelfContained(*Manager.FindEntryById(MakeId(1))));
	EXPECT_FALSE(Manager.IsEntrySelfContained(*Manager.FindEntryById(MakeId(3)))) << "the entry after the cancel is left as it was";
}

TEST_F(FSelfContainedTest, SaveTimeUpgradeNeverDeletesAProjectFolderItDidNotMake)
{
	// The user's own folder of the same name as the entry.
	const FString Mine = ContentFile(TEXT("Oxtarra/Chair/SM_Mine.uasset"));
	WriteText(Mine, TEXT("mine"));
	const FZellvaneEntryPtr Entry = AddMeshEntry(TEXT("Chair"), 1);
	FLogCapture Log;
	EXPECT_FALSE(FZellvaneManager::Get().UpgradeSavedEntriesToSelfContained(Entry)) << "the ticker body runs once";
	EXPECT_TRUE(FZellvaneManager::Get().IsEntrySelfContained(*Entry));
	EXPECT_EQ(ReadText(Mine), TEXT("mine"));
	EXPECT_FALSE(Log.Contains(TEXT("staged file(s) from the project")));

	FZellvaneEntry Plugin = MakeMeshEntry(TEXT("Plugged"), 2);
	for (FZellvaneFileRecord& Record : Plugin.Files)
	{
		Record.PackageName = TEXT("/MyPlugin") + Record.PackageName.RightChop(5);
	}
	// The result is false here as after a successful upgrade, so only the log line tells that the
	// entry was skipped.
	EXPECT_FALSE(FZellvaneManager::Get().UpgradeSavedEntriesToSelfContained(ListEntry(Plugin)));
	EXPECT_TRUE(Log.Contains(TEXT("[selfcontained] save-time upgrade skipped for \"Plugged\": the entry has no /Game asset packages to rewrite (the entry stays a verbatim copy)")));
}
