#include "SaveFlow/SaveFlowTestProject.h"
#include "OxtarraThumbRepair.h"
#include "ZellvaneThumbnails.h"

#include "Framework/Application/SlateApplication.h"
#include "HAL/FileManager.h"
#include "Testing/AppOverrides.h"
#include "Widgets/SWindow.h"
#include "ZellvaneCopyRunner.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/TestClock.h"

#include <filesystem>
#include <string>
#include <vector>

class SaveEntryPoints : public FSaveFlowProject
{
protected:
	// The editor as an unattended run has it (commands on the command line, nobody at the screen) while it lives.
	struct FUnattendedRun
	{
		FUnattendedRun() { FAppOverrides::SetUnattended(true); }
		~FUnattendedRun() { FAppOverrides::ClearUnattended(); }
	};

	// Settings that would ask everything a save can ask: the picker, the preview, the missing dependencies.
	void WriteAskingSettings(bool bGenerateThumbnail)
	{
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\", \"ShowSavePreview\": true, ")
			TEXT("\"bShowDependencyPicker\": true, \"PromptMissingDependencies\": true, \"GenerateThumbnail\": %s}"), *LibraryDir,
			bGenerateThumbnail ? TEXT("true") : TEXT("false")));
		RestartPluginIfStartedBefore();
	}

	static TArray<FString> WarningLines(const FLogCapture& Log, const FString& Text)
	{
		TArray<FString> Lines;
		for (const FCapturedLogLine& Line : Log.Find(Text))
		{
			if (Line.Verbosity == ELogVerbosity::Warning)
			{
				Lines.Add(Line.Message);
			}
		}
		return Lines;
	}

	// Settings of an interactive save that asks nothing before the picker.
	void WriteInteractiveSettings(bool bShowDependencyPicker)
	{
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\", \"ShowSavePreview\": false, ")
			TEXT("\"bShowDependencyPicker\": %s, \"GenerateThumbnail\": false}"), *LibraryDir, bShowDependencyPicker ? TEXT("true") : TEXT("false")));
		RestartPluginIfStartedBefore();
	}

	static bool WaitForNotification(const FSlateTestDriver& Driver, const FString& Text, SNotificationItem::ECompletionState State)
	{
		return FTestFrames::PumpUntil([&]() { return HasNotification(Driver, Text, State); }, FTestFrames::GenerousWaitSeconds, 0.02);
	}

	static FString ListedId(int32 Index) { return FString::Printf(TEXT("%08d000000000000000000000000"), Index); }

	// A library of Count entries on disk, spread over a year, not yet read.
	static void WriteListedEntries(int32 Count)
	{
		for (int32 Index = 0; Index < Count; ++Index)
		{
			FZellvaneEntry Entry;
			Entry.Id = ListedId(Index);
			Entry.DisplayName = FString::Printf(TEXT("Listed_%04d"), Index);
			Entry.Category = TEXT("Props");
			Entry.UpdatedUtc = FString::Printf(TEXT("2025-%02d-%02dT%02d:00:00Z"), 1 + Index % 12, 1 + Index % 28, Index % 24);
			Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
			FString Error;
			FDateTime Time;
			int64 Size = 0;
			ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
		}
	}
};

TEST_F(SaveEntryPoints, SampleProjectSavesIntoEntryFoldersWithEntryJsonAndPictures)
{
	unsetenv("OXTARRA_ENGINE_DIR");
	const std::filesystem::path Sample = std::filesystem::path(OXTARRA_SOURCE_DIR) / "Samples/DemoProject/Content";
	if (!std::filesystem::exists(Sample / "Props"))
	{
		GTEST_SKIP() << "the sample project has no content";
	}
	std::filesystem::copy(Sample, TCHAR_TO_UTF8(*FPaths::Combine(ProjectDir, TEXT("Content"))),
		std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
	Registry().ScanPathsSynchronous({TEXT("/Game/"), TEXT("/Engine/")}, true);
	const TArray<FAssetData> Selection = {Asset(TEXT("/Game/Props/椅子")), Asset(TEXT("/Game/Blueprints/BP_LampPost")), Asset(TEXT("/Game/Props/SM_Crate"))};
	for (const FAssetData& Each : Selection)
	{
		ASSERT_TRUE(Each.IsValid());
	}
	TArray<FZellvaneEntryPtr> Saved;
	ASSERT_EQ(Save(Selection, Saved), 3);
	const FZellvaneManager& Manager = FZellvaneManager::Get();
	for (const FZellvaneEntryPtr& Entry : Saved)
	{
		const char* Name = TCHAR_TO_UTF8(*Entry->DisplayName);
		ASSERT_FALSE(Entry->Files.IsEmpty()) << Name;
		for (const FZellvaneFileRecord& File : Entry->Files)
		{
			EXPECT_EQ(IFileManager::Get().FileSize(*FPaths::Combine(Entry->EntryFolder, File.FileNameInEntry)), File.SizeBytes) << Name;
		}
		FZellvaneEntry OnDisk;
		ASSERT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(Entry->EntryFolder, TEXT("entry.json")), OnDisk)) << Name;
		EXPECT_EQ(OnDisk.Id, Entry->Id);
		EXPECT_EQ(OnDisk.Files.Num(), Entry->Files.Num()) << Name;
		EXPECT_EQ(Entry->ContentSignature.Len(), 8) << Name;
		EXPECT_TRUE(FPaths::FileExists(ThumbnailPath(Entry->Id))) << "rendered, stored or placeholder: " << Name;
		EXPECT_EQ(Manager.FindEntryById(Entry->Id), Entry);
	}
	const FZellvaneEntryPtr* Crate = Saved.FindByPredicate([](const FZellvaneEntryPtr& Entry) { return Entry->DisplayName == TEXT("SM_Crate"); });
	ASSERT_NE(Crate, nullptr);
	EXPECT_TRUE((*Crate)->Files.ContainsByPredicate([](const FZellvaneFileRecord& File) { return File.FileNameInEntry == TEXT("SM_Crate.uexp"); }))
		<< "a package's companion file travels with it";
}

// The sample's texture, material and material instance, saved with their pictures: each picture is a real one (the
// tiles show it, not the type icon), and each entry packs as a shareable .zip.
TEST_F(SaveEntryPoints, SampleTextureMaterialAndInstanceGetRealPicturesAndPackAsZip)
{
	const std::filesystem::path Sample = std::filesystem::path(OXTARRA_SOURCE_DIR) / "Samples/DemoProject/Content";
	if (!std::filesystem::exists(Sample / "Textures"))
	{
		GTEST_SKIP() << "the sample project has no content";
	}
	std::filesystem::copy(Sample, TCHAR_TO_UTF8(*FPaths::Combine(ProjectDir, TEXT("Content"))),
		std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
	Registry().ScanPathsSynchronous({TEXT("/Game/")}, true);
	FZellvaneSaveOptions Options = QuietOptions();
	Options.bGenerateThumbnail = true;
	for (const TCHAR* Package : {TEXT("/Game/Textures/T_Wood"), TEXT("/Game/Materials/M_Wood"), TEXT("/Game/Materials/MI_Wood_Dark")})
	{
		TArray<FZellvaneEntryPtr> Saved;
		ASSERT_EQ(Save({Asset(Package)}, Saved, Options), 1) << TCHAR_TO_UTF8(Package);
		FZellvaneEntryPtr Entry = Saved[0];
		const std::string Name = TCHAR_TO_UTF8(*Entry->DisplayName);
		TArray<uint8> Png;
		ASSERT_TRUE(FFileHelper::LoadFileToArray(Png, *ThumbnailPath(Entry->Id))) << Name;
		EXPECT_FALSE(Entry->bThumbnailIsPlaceholder) << Name;
		EXPECT_FALSE(ZellvaneThumbnails::LooksLikeBlankPng(Png)) << "a picture, not a flat fill that the tiles replace by the type icon: " << Name;
		FString Error;
		const FString Zip = FPaths::Combine(ProjectDir, TEXT("Saved"), Entry->DisplayName + TEXT(".zip"));
		EXPECT_TRUE(FZellvaneManager::Get().ExportEntryToZip(*Entry, Zip, Error)) << Name << ": " << TCHAR_TO_UTF8(*Error);
		EXPECT_TRUE(FPaths::FileExists(Zip)) << Name;
	}
}

TEST_F(SaveEntryPoints, ResultNotificationsOfBothVariants)
{
	struct FCase
	{
		int32 Requested;
		int32 Created;
		bool bCancelled;
		bool bPicker;
		TArray<FString> Warnings;
		int32 UncopiedFiles;
		FString Text;
		SNotificationItem::ECompletionState State;
		float Seconds;
	};
	const TArray<FCase> Cases = {
		{2, 0, true, false, {}, 0, TEXT("已取消存入Oxtarra —— 没有添加任何东西"), SNotificationItem::CS_None, 9.0f},
		{2, 0, true, true, {}, 0, TEXT("已取消保存到Oxtarra"), SNotificationItem::CS_None, 9.0f},
		{3, 2, false, false, {TEXT("first"), TEXT("  "), TEXT("second")}, 0, TEXT("选中 3，实际保存 2。原因：\nfirst\nsecond"), SNotificationItem::CS_None, 9.0f},
		{3, 2, false, true, {}, 0, TEXT("已选 3 项，实际写入 2 项。原因：\n(没有记录原因 - 请看 Output Log, 筛选 LogOxtarra)"), SNotificationItem::CS_None, 9.0f},
		{1, 1, false, false, {TEXT("lost a file")}, 1, TEXT("选中 1，实际保存 1。原因：\nlost a file"), SNotificationItem::CS_None, 9.0f},
		{1, 1, false, false, {TEXT("merged two selections")}, 0, TEXT("已把 1 个素材存入本地Oxtarra"), SNotificationItem::CS_Success, 5.0f},
		{1234, 1234, false, true, {}, 0, TEXT("已保存 1,234 项到本地Oxtarra"), SNotificationItem::CS_Success, 5.0f},
		{1, 0, false, true, {TEXT("the plan failed"), TEXT("x")}, 0, TEXT("保存到Oxtarra失败：the plan failed"), SNotificationItem::CS_Fail, 12.0f},
		{1, 0, false, false, {TEXT(" ")}, 0, TEXT("保存到Oxtarra失败, 详情见 Output Log(过滤 LogOxtarra)"), SNotificationItem::CS_Fail, 12.0f},
		{1, 0, false, true, {}, 0, TEXT("保存到Oxtarra失败，详见 Output Log（过滤 LogOxtarra）"), SNotificationItem::CS_Fail, 12.0f},
	};
	FSlateTestDriver Driver;
	for (const FCase& Case : Cases)
	{
		const int32 Before = Driver.GetNotifications().Num();
		FZellvaneManagerTestAccess::SetWarnings(Case.Warnings, Case.UncopiedFiles);
		FZellvaneManagerTestAccess::ShowSaveResult(Case.Requested, Case.Created, Case.bCancelled, Case.bPicker);
		const TArray<TSharedRef<SNotificationItem>> Notes = Driver.GetNotifications();
		ASSERT_EQ(Notes.Num(), Before + 1) << TCHAR_TO_UTF8(*Case.Text);
		EXPECT_EQ(Notes.Last()->GetText().ToString(), Case.Text);
		EXPECT_EQ(Notes.Last()->GetCompletionState(), Case.State) << TCHAR_TO_UTF8(*Case.Text);
		EXPECT_EQ(Notes.Last()->GetExpireDuration(), Case.Seconds) << TCHAR_TO_UTF8(*Case.Text);
	}
}

TEST_F(SaveEntryPoints, PickerAnswersStartOrStopTheSave)
{
	MakeMeshes(TEXT("SM_P"), 1);
	ASSERT_TRUE(UE::StandIn::Testing::MakeTexturePackage(TEXT("/Game/Props/T_P"), 8, 8));
	ASSERT_TRUE(UE::StandIn::Testing::MakeMaterialPackage(TEXT("/Game/Props/M_Two"), FLinearColor::White, {ObjectPath(TEXT("/Game/Props/T_P"))}));
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/Props/SM_P00"), {ObjectPath(TEXT("/Game/Props/M_SM_P00")), ObjectPath(TEXT("/Game/Props/M_Two"))}));
	Scan();
	const TArray<FAssetData> Selection = {Asset(TEXT("/Game/Props/SM_P00"))};
	FSlateTestDriver Driver;
	FLogCapture Log;
	FZellvaneManagerTestAccess::OnDependencyPickerClosed(false, {}, Selection, QuietOptions());
	EXPECT_TRUE(Log.Contains(TEXT("[dep-picker] cancelled by user")));
	EXPECT_TRUE(HasNotification(Driver, TEXT("已取消保存"), SNotificationItem::CS_None));
	EXPECT_TRUE(FZellvaneManager::Get().GetEntries().IsEmpty()) << "nothing is saved";

	FZellvaneManagerTestAccess::OnDependencyPickerClosed(true, {TEXT("/Game/Props/M_Two"), TEXT("/Game/Props/T_P")}, Selection, QuietOptions());
	EXPECT_TRUE(Log.Contains(TEXT("[dep-picker] confirmed, excluded 2 package(s)")));
	ASSERT_TRUE(WaitForNotification(Driver, TEXT("已保存 1 项到本地Oxtarra"), SNotificationItem::CS_Success));
	ASSERT_EQ(FZellvaneManager::Get().GetEntries().Num(), 1);
	const FZellvaneEntry& Entry = *FZellvaneManager::Get().GetEntries()[0];
	EXPECT_EQ(Listing(Entry.EntryFolder), TEXT("entry.json, Materials/M_SM_P00.uasset, SM_P00.uasset"))
		<< "the unchecked material and its texture are not saved";
}

TEST_F(SaveEntryPoints, InteractiveSaveAsksThePickerOnlyWhenThereAreDependencies)
{
	WriteInteractiveSettings(true);
	MakeMeshes(TEXT("SM_I"), 1);
	ASSERT_TRUE(UE::StandIn::Testing::MakeTexturePackage(TEXT("/Game/Props/T_Alone"), 8, 8));
	Scan();
	FSlateTestDriver Driver;
	Driver.OpenWindow(SNew(SBox), FVector2D(800.0, 600.0));
	FLogCapture Log;
	FZellvaneManager::Get().SaveAssetsAndNotify({Asset(TEXT("/Game/Props/T_Alone"))});
	ASSERT_TRUE(WaitForNotification(Driver, TEXT("已把 1 个素材存入本地Oxtarra"), SNotificationItem::CS_Success));
	EXPECT_FALSE(Log.Contains(TEXT("[dep-picker] asking")));
	EXPECT_FALSE(Driver.FindWindowByTitle(TEXT("选择要一起打包的依赖")).IsValid());

	FZellvaneManager::Get().SaveAssetsAndNotify({Asset(TEXT("/Game/Props/SM_I00"))});
	EXPECT_TRUE(Log.Contains(TEXT("[dep-picker] asking: roots=1 deps=1 groups=")));
	const TSharedPtr<SWindow> Picker = Driver.FindWindowByTitle(TEXT("选择要一起打包的依赖"));
	ASSERT_TRUE(Picker.IsValid());
	EXPECT_EQ(FZellvaneManager::Get().GetEntries().Num(), 1) << "nothing is planned while the picker is open";
	ASSERT_TRUE(Driver.Click(Driver.FindByText(TEXT("确定并保存"))));
	ASSERT_TRUE(WaitForNotification(Driver, TEXT("已保存 1 项到本地Oxtarra"), SNotificationItem::CS_Success));
	EXPECT_TRUE(Log.Contains(TEXT("[dep-picker] confirmed, excluded 0 package(s)")));
	EXPECT_EQ(FZellvaneManager::Get().GetEntries().Num(), 2);

	// An editor without a window (headless at a terminal) shows the picker to no one: the save does not wait for it.
	FSlateApplication::Get().SetCanDisplayWindows(false);
	Log.Clear();
	FZellvaneManager::Get().SaveAssetsAndNotify({Asset(TEXT("/Game/Props/SM_I00"))});
	const TArray<FCapturedLogLine> Unasked = Log.Find(TEXT("[dep-picker] no window to ask in"));
	ASSERT_EQ(Unasked.Num(), 1);
	EXPECT_EQ(Unasked[0].Verbosity, ELogVerbosity::Warning);
	EXPECT_EQ(Unasked[0].Message, TEXT("[dep-picker] no window to ask in (选择要一起打包的依赖): taking the cancel answer"));
	EXPECT_TRUE(Log.Contains(TEXT("[dep-picker] cancelled by user")));
	EXPECT_TRUE(HasNotification(Driver, TEXT("已取消保存"), SNotificationItem::CS_None));
	EXPECT_FALSE(Driver.FindWindowByTitle(TEXT("选择要一起打包的依赖")).IsValid());
}

TEST_F(SaveEntryPoints, FailedPlanShowsItsErrorThenTheFailure)
{
	WriteInteractiveSettings(false);
	FSlateTestDriver Driver;
	FZellvaneManager::Get().SaveAssetsAndNotify({});
	EXPECT_TRUE(HasNotification(Driver, TEXT("没有选中任何资产"), SNotificationItem::CS_None));
	EXPECT_TRUE(HasNotification(Driver, TEXT("保存到Oxtarra失败, 详情见 Output Log(过滤 LogOxtarra)"), SNotificationItem::CS_Fail))
		<< "the asynchronous save does not keep the plan's error among the warnings";

	TArray<FZellvaneEntryPtr> Saved;
	EXPECT_EQ(Save({}, Saved), 0);
	EXPECT_EQ(FZellvaneManager::Get().GetLastWarnings(), TArray<FString>{TEXT("没有选中任何资产")}) << "the synchronous save does";
}

TEST_F(SaveEntryPoints, TemporarySaveForZipNamesTheEntriesThatExistedBefore)
{
	const TArray<FAssetData> Assets = MakeMeshes(TEXT("SM_Z"), 2);
	TArray<FZellvaneEntryPtr> Saved;
	ASSERT_EQ(Save({Assets[0]}, Saved), 1);
	const FString EarlierId = Saved[0]->Id;

	TArray<FZellvaneEntryPtr> Produced;
	TSet<FString> Existing;
	FString Error = TEXT("stale");
	EXPECT_EQ(FZellvaneManager::Get().SaveAssetsTemporaryForZip(Assets, Produced, Existing, Error), 2);
	EXPECT_TRUE(Error.IsEmpty());
	ASSERT_EQ(Produced.Num(), 2);
	EXPECT_EQ(Existing.Num(), 1);
	EXPECT_TRUE(Existing.Contains(EarlierId));
	EXPECT_TRUE(Produced.ContainsByPredicate([&](const FZellvaneEntryPtr& Entry) { return Entry->Id == EarlierId; })) << "the updated entry keeps its id";
	EXPECT_EQ(Produced.FilterByPredicate([&](const FZellvaneEntryPtr& Entry) { return !Existing.Contains(Entry->Id); }).Num(), 1)
		<< "only the new entry is the caller's to delete";

	EXPECT_EQ(FZellvaneManager::Get().SaveAssetsTemporaryForZip({}, Produced, Existing, Error), 0);
	EXPECT_EQ(Error, TEXT("保存到Oxtarra失败（详见 Output Log 里的 [dep-survey]/warning）"));
}

// Saving an asset again, from the menu or to pack it, updates its entry with what the user gave it kept: the
// favourite mark as well as the tags and notes.
TEST_F(SaveEntryPoints, SavingAnEntryAgainKeepsItsFavouriteTagsAndNotes)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const TArray<FAssetData> Assets = MakeMeshes(TEXT("SM_Fav"), 1);
	TArray<FZellvaneEntryPtr> Saved;
	ASSERT_EQ(Save(Assets, Saved), 1);
	const FString Id = Saved[0]->Id;
	ASSERT_TRUE(Manager.ToggleFavorite(*Manager.FindEntryById(Id)));
	const FZellvaneEntryPtr Listed = Manager.FindEntryById(Id);
	Listed->Tags = {TEXT("mine")};
	Listed->Description = TEXT("my notes");
	ASSERT_TRUE(Manager.SaveEntryMetadata(*Listed));
	ASSERT_TRUE(Manager.FindEntryById(Id)->bFavorite);

	struct FCase
	{
		const char* What;
		TFunction<void()> SaveAgain;
	};
	const FCase Cases[] = {
		{"a save to the library", [&] { TArray<FZellvaneEntryPtr> Again; ASSERT_EQ(Save(Assets, Again), 1); }},
		{"the save before packing a zip", [&] {
			 TArray<FZellvaneEntryPtr> Produced;
			 TSet<FString> Existing;
			 FString Error;
			 ASSERT_EQ(Manager.SaveAssetsTemporaryForZip(Assets, Produced, Existing, Error), 1) << TCHAR_TO_UTF8(*Error);
		 }},
	};
	for (const FCase& Case : Cases)
	{
		Case.SaveAgain();
		const FZellvaneEntryPtr After = Manager.FindEntryById(Id);
		ASSERT_TRUE(After.IsValid()) << Case.What;
		FZellvaneEntry OnDisk;
		ASSERT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(After->EntryFolder, TEXT("entry.json")), OnDisk)) << Case.What;
		for (const FZellvaneEntry* Entry : {After.Get(), &OnDisk})
		{
			EXPECT_TRUE(Entry->bFavorite) << Case.What;
			EXPECT_EQ(Entry->Tags, TArray<FString>{TEXT("mine")}) << Case.What;
			EXPECT_EQ(Entry->Description, TEXT("my notes")) << Case.What;
		}
	}
}

// A library that cannot be written says so, once, in the plan's words, and nothing is tried in it first (the save's
// mark in the library included): from the menu, the synchronous save and the save before packing a zip.
TEST_F(SaveEntryPoints, ASaveIntoALibraryThatCannotBeWrittenSaysItIsReadOnlyOnce)
{
	WriteInteractiveSettings(false);
	FZellvaneSettings::Get().bShowDependencyPicker = false;
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const TArray<FAssetData> Assets = MakeMeshes(TEXT("SM_RO"), 1);
	const FString Reason = TEXT("could not write a file into it (read-only or no permission)");
	const FString ReadOnly = FString::Printf(TEXT("这个Oxtarra是只读的（%s）—— 请在面板里切换到别的库，或修复目录权限。"), *Reason);
	struct FCase
	{
		const char* What;
		TFunction<void()> Save;
		bool bReasonAmongWarnings;
	};
	const FCase Cases[] = {
		{"the menu's save", [&] { Manager.SaveAssetsAndNotify(Assets); }, false},
		{"the synchronous save", [&] { TArray<FZellvaneEntryPtr> Saved; EXPECT_EQ(Save(Assets, Saved), 0); }, true},
		{"the save before packing a zip", [&] {
			 TArray<FZellvaneEntryPtr> Produced;
			 TSet<FString> Existing;
			 FString Error;
			 EXPECT_EQ(Manager.SaveAssetsTemporaryForZip(Assets, Produced, Existing, Error), 0);
		 }, true},
	};
	for (const FCase& Case : Cases)
	{
		FSlateTestDriver Driver;
		{
			// The library as the write probe found it: no file can be made in it.
			FFaultInjectingPlatformFile Faults;
			Faults.FailAll(EFileFault::OpenWrite);
			Faults.FailAll(EFileFault::CreateDirectory);
			FZellvaneManagerTestAccess::SetReadOnly(Reason);
			Case.Save();
			EXPECT_EQ(Faults.GetCount(EFileFault::OpenWrite), 0) << Case.What << ": nothing is tried in a read-only library";
		}
		TArray<FString> Texts;
		for (const TSharedRef<SNotificationItem>& Note : Driver.GetNotifications())
		{
			Texts.Add(Note->GetText().ToString());
		}
		EXPECT_EQ(Texts.FilterByPredicate([&](const FString& Text) { return Text.Contains(ReadOnly); }).Num(), 1) << Case.What << ": " << TCHAR_TO_UTF8(*FString::Join(Texts, TEXT(" | ")));
		EXPECT_FALSE(Texts.ContainsByPredicate([](const FString& Text) { return Text.Contains(TEXT("_library.busy")); })) << Case.What;
		EXPECT_EQ(Manager.GetLastWarnings(), Case.bReasonAmongWarnings ? TArray<FString>{ReadOnly} : TArray<FString>()) << Case.What;
	}
	EXPECT_TRUE(Manager.GetEntries().IsEmpty());
}

// Commands on the command line, nobody at the screen: neither the picker nor the preview is shown (an unanswered
// question would be a No), the save takes every dependency, and a save that does not happen says why in a Warning.
TEST_F(SaveEntryPoints, UnattendedSavesAskNothingAndTakeEveryDependency)
{
	WriteAskingSettings(false);
	MakeMeshes(TEXT("SM_U"), 2);
	FSlateTestDriver Driver;
	Driver.OpenWindow(SNew(SBox), FVector2D(800.0, 600.0));
	const FUnattendedRun Unattended;
	FLogCapture Log;
	FZellvaneManager::Get().SaveAssetsAndNotify({Asset(TEXT("/Game/Props/SM_U00"))});
	EXPECT_FALSE(Driver.FindWindowByTitle(TEXT("选择要一起打包的依赖")).IsValid());
	EXPECT_TRUE(Log.Contains(TEXT("[dep-picker] not shown: the editor runs unattended; the save takes every dependency")));
	ASSERT_TRUE(WaitForNotification(Driver, TEXT("已把 1 个素材存入本地Oxtarra"), SNotificationItem::CS_Success));
	EXPECT_TRUE(FMessageDialogTestHooks::GetQuestions().IsEmpty()) << "no preview was asked";
	EXPECT_TRUE(Log.Contains(TEXT("[save-preview] not shown: the editor runs unattended")));
	ASSERT_EQ(FZellvaneManager::Get().GetEntries().Num(), 1);
	EXPECT_EQ(Listing(FZellvaneManager::Get().GetEntries()[0]->EntryFolder), TEXT("entry.json, Materials/M_SM_U00.uasset, SM_U00.uasset"));

	// The console's save with exclusions, which leaves the preview to the settings.
	ZellvaneCommands::HandleSaveWithExclusion({TEXT("/Game/Props/SM_U01"), TEXT("/Game/Props/M_SM_U01")});
	ASSERT_TRUE(FTestFrames::PumpUntil([&Log] { return Log.Contains(TEXT("SaveWithExclusion done:")); }, FTestFrames::GenerousWaitSeconds, 0.02));
	EXPECT_TRUE(Log.Contains(TEXT("SaveWithExclusion done: created=1 cancelled=0")));
	EXPECT_TRUE(FMessageDialogTestHooks::GetQuestions().IsEmpty());

	Log.Clear();
	FZellvaneManager::Get().SaveAssetsToLibraryAsync({}, QuietOptions(), nullptr);
	TArray<FZellvaneEntryPtr> Saved;
	FZellvaneManager::Get().SaveAssetsToLibrary({}, QuietOptions(), Saved);
	EXPECT_EQ(WarningLines(Log, TEXT("Nothing was saved to the library: ")),
		TArray<FString>({TEXT("Nothing was saved to the library: 没有选中任何资产"), TEXT("Nothing was saved to the library: 没有选中任何资产")}));
}

// The exit of an unattended run comes right after its commands: what they started is finished on the spot, with
// no frame in between, instead of being cancelled as a person's closing the editor cancels it.
TEST_F(SaveEntryPoints, AnUnattendedExitFinishesTheSaveAndItsThumbnails)
{
	WriteAskingSettings(true);
	const TArray<FAssetData> Meshes = MakeMeshes(TEXT("SM_X"), 4);
	const FUnattendedRun Unattended;
	int32 Created = -1;
	bool bCancelled = true;
	FZellvaneManager::Get().SaveAssetsToLibraryAsync(Meshes, QuietOptions(), [&](int32 InCreated, bool bInCancelled) {
		Created = InCreated;
		bCancelled = bInCancelled;
	});
	FZellvaneCopyRunner::FinishAllAndWait();
	EXPECT_EQ(Created, 4);
	EXPECT_FALSE(bCancelled);
	EXPECT_FALSE(FZellvaneCopyRunner::IsAnyActive());
	EXPECT_EQ(FZellvaneManager::Get().GetPendingThumbnailCount(), 4) << "a save of four queues its thumbnails";

	FZellvaneManager::Get().FinishThumbnailWorkNow();
	EXPECT_EQ(FZellvaneManager::Get().GetPendingThumbnailCount(), 0);
	ASSERT_EQ(FZellvaneManager::Get().GetEntries().Num(), 4);
	for (const FZellvaneEntryPtr& Entry : FZellvaneManager::Get().GetEntries())
	{
		EXPECT_FALSE(Entry->bThumbnailIsPlaceholder) << TCHAR_TO_UTF8(*Entry->DisplayName);
		FZellvaneEntry OnDisk;
		ASSERT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(Entry->EntryFolder, TEXT("entry.json")), OnDisk));
		EXPECT_FALSE(OnDisk.bThumbnailIsPlaceholder) << "the rendered thumbnail is recorded on disk: " << TCHAR_TO_UTF8(*Entry->DisplayName);
	}
}

namespace
{
	// Newest first, then by name: the list's own order, checked pair by pair.
	bool IsListInOrder(const TArray<FZellvaneEntryPtr>& List)
	{
		for (int32 Index = 1; Index < List.Num(); ++Index)
		{
			const int32 ByTime = List[Index - 1]->UpdatedUtc.Compare(List[Index]->UpdatedUtc, ESearchCase::IgnoreCase);
			if (ByTime < 0 || (ByTime == 0 && List[Index - 1]->DisplayName.Compare(List[Index]->DisplayName, ESearchCase::IgnoreCase) > 0))
			{
				return false;
			}
		}
		return true;
	}
}

// A change is placed by a binary search in the kept order: its compares grow with the log of the library (about
// 12 for 3,000 entries), where a sort of the list would make tens of thousands.
TEST_F(SaveEntryPoints, OneSaveOrEditIntoABigLibraryComparesTheOrderLogarithmicallyOften)
{
	constexpr int32 LibrarySize = 3000;
	constexpr uint64 MaxCompares = 2 * 12 + 4;
	WriteListedEntries(LibrarySize);
	const TArray<FAssetData> Meshes = MakeMeshes(TEXT("SM_Ordered"), 1);
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	ASSERT_EQ(Manager.GetEntries().Num(), LibrarySize);

	uint64 Before = FZellvaneManagerTestAccess::EntryOrderCompareCount();
	TArray<FZellvaneEntryPtr> Saved;
	ASSERT_EQ(Save(Meshes, Saved), 1);
	EXPECT_LE(FZellvaneManagerTestAccess::EntryOrderCompareCount() - Before, MaxCompares) << "a new entry";
	EXPECT_EQ(Manager.GetEntries()[0], Saved[0]) << "the newest entry comes first";

	Before = FZellvaneManagerTestAccess::EntryOrderCompareCount();
	TArray<FZellvaneEntryPtr> Updated;
	ASSERT_EQ(Save(Meshes, Updated), 1);
	EXPECT_LE(FZellvaneManagerTestAccess::EntryOrderCompareCount() - Before, MaxCompares) << "an update of the entry";
	EXPECT_EQ(Manager.GetEntries().Num(), LibrarySize + 1) << "the update replaces the entry it updates";

	// A note on an old entry moves it to the front when the list is next read.
	const FZellvaneEntryPtr Old = Manager.FindEntryById(ListedId(7));
	ASSERT_TRUE(Old.IsValid());
	Old->Description = TEXT("a note");
	Before = FZellvaneManagerTestAccess::EntryOrderCompareCount();
	ASSERT_TRUE(Manager.SaveEntryMetadata(*Old));
	EXPECT_EQ(Manager.GetEntries()[0], Old);
	EXPECT_LE(FZellvaneManagerTestAccess::EntryOrderCompareCount() - Before, MaxCompares) << "a metadata save";

	ASSERT_TRUE(Manager.DeleteEntry(*Updated[0]));
	EXPECT_FALSE(IsListed(Updated[0]->Id));
	EXPECT_EQ(Manager.FindEntryById(Old->Id), Old);
	EXPECT_EQ(Manager.GetEntries().Num(), LibrarySize);
	EXPECT_TRUE(IsListInOrder(Manager.GetEntries()));
}

// A metadata save makes its entry the newest: it goes to the front of the list from wherever it was, by a shift of
// the few entries before it or, from far back, by a removal and an insertion. Either way the list is the one the
// plain path gives: the list as it was, with that entry taken out and put first.
TEST_F(SaveEntryPoints, AnEditedEntryMovesToTheFrontFromAnyPlaceAsThePlainPathPutsIt)
{
	constexpr int32 LibrarySize = 3000;
	WriteListedEntries(LibrarySize);
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	ASSERT_EQ(Manager.GetEntries().Num(), LibrarySize);
	struct FCase
	{
		const char* What;
		int32 Place;
	};
	const FCase Cases[] = {
		{"the first", 0},
		{"the second", 1},
		{"a few places back", 40},
		{"a few hundred places back", 300},
		{"in the middle", LibrarySize / 2},
		{"the last", LibrarySize - 1},
	};
	// A second apart: each edit is newer than the one before, with no tie for the names to break.
	FTestClock::Freeze();
	struct FThaw
	{
		~FThaw() { FTestClock::Unfreeze(); }
	} Thaw;
	for (const FCase& Case : Cases)
	{
		FTestClock::Advance(1.0);
		TArray<FZellvaneEntryPtr> Expected = Manager.GetEntries();
		const FZellvaneEntryPtr Edited = Expected[Case.Place];
		Expected.RemoveAt(Case.Place);
		Expected.Insert(Edited, 0);
		Edited->Description = FString::Printf(TEXT("a note on %s"), UTF8_TO_TCHAR(Case.What));
		ASSERT_TRUE(Manager.SaveEntryMetadata(*Edited)) << Case.What;
		const TArray<FZellvaneEntryPtr>& Listed = Manager.GetEntries();
		ASSERT_EQ(Listed.Num(), LibrarySize) << Case.What;
		for (int32 Index = 0; Index < LibrarySize; ++Index)
		{
			ASSERT_EQ(Listed[Index], Expected[Index]) << Case.What << ", at " << Index;
		}
		EXPECT_TRUE(IsListInOrder(Listed)) << Case.What;
		EXPECT_EQ(Manager.FindEntryById(Edited->Id), Edited) << Case.What;
	}

	// Entries that are not the newest (a bundle's, written long ago) are placed by the search, wherever they belong.
	const TCHAR* const OlderTimes[] = {TEXT("2025-06-15T12:30:00Z"), TEXT("2024-01-01T00:00:00Z"), TEXT("2025-12-28T23:59:00Z")};
	int32 Count = LibrarySize;
	for (const TCHAR* Time : OlderTimes)
	{
		FZellvaneEntry Older;
		Older.Id = ListedId(Count);
		Older.DisplayName = FString::Printf(TEXT("Older_%d"), Count);
		Older.Category = TEXT("Props");
		Older.UpdatedUtc = Time;
		Older.EntryFolder = Manager.MakeEntryFolderPath(Older.Category, Older.DisplayName, Older.Id);
		FString Error;
		FDateTime Stamp;
		int64 Size = 0;
		ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Older, Error, Stamp, Size)) << TCHAR_TO_UTF8(*Error);
		ASSERT_TRUE(FZellvaneManagerTestAccess::AddEntryIncremental(Older)) << TCHAR_TO_UTF8(Time);
		++Count;
		const TArray<FZellvaneEntryPtr>& Listed = Manager.GetEntries();
		ASSERT_EQ(Listed.Num(), Count) << TCHAR_TO_UTF8(Time);
		EXPECT_TRUE(IsListInOrder(Listed)) << TCHAR_TO_UTF8(Time);
		EXPECT_TRUE(Manager.FindEntryById(Older.Id).IsValid()) << TCHAR_TO_UTF8(Time);
	}
}

// One change costs what changed: the file calls of a save, a tag, a note, a favourite and a move are the same, kind
// by kind, in a library of a few entries and in one of a few thousand (all in the changed entry's category).
TEST_F(SaveEntryPoints, OneChangeMakesAsManyFileCallsInABigLibraryAsInASmallOne)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneSaveOptions Options = QuietOptions();
	Options.bGenerateThumbnail = false;
	const TArray<FAssetData> Meshes = MakeMeshes(TEXT("SM_Counted"), 3);
	const FString EditedId = ListedId(1);
	struct FCase
	{
		const char* What;
		TFunction<void(int32 Round)> Change;
	};
	const FCase Cases[] = {
		{"save one mesh", [&](int32 Round) {
			TArray<FZellvaneEntryPtr> Saved;
			ASSERT_EQ(Save({Meshes[Round]}, Saved, Options), 1);
			OxtarraThumbRepair::CancelScheduled();
		}},
		{"tag edit", [&](int32 Round) {
			const FZellvaneEntryPtr Entry = Manager.FindEntryById(EditedId);
			Entry->Tags.Add(FString::Printf(TEXT("Edit%d"), Round));
			ASSERT_TRUE(Manager.SaveEntryMetadata(*Entry));
		}},
		{"note", [&](int32 Round) {
			const FZellvaneEntryPtr Entry = Manager.FindEntryById(EditedId);
			Entry->Description = FString::Printf(TEXT("Note %d"), Round);
			ASSERT_TRUE(Manager.SaveEntryMetadata(*Entry));
		}},
		{"favourite", [&](int32) { Manager.ToggleFavorite(*Manager.FindEntryById(EditedId)); }},
		{"move", [&](int32 Round) { ASSERT_TRUE(Manager.MoveEntryToCategory(*Manager.FindEntryById(EditedId), FString::Printf(TEXT("Moved/Round%d"), Round))); }},
		{"move back", [&](int32) { ASSERT_TRUE(Manager.MoveEntryToCategory(*Manager.FindEntryById(EditedId), TEXT("Props"))); }},
	};
	const auto CountCalls = [&](int32 Round) {
		std::vector<std::vector<int32>> Calls;
		for (const FCase& Case : Cases)
		{
			FFaultInjectingPlatformFile Layer;
			Case.Change(Round);
			std::vector<int32> Kinds;
			for (int32 Kind = 0; Kind < (int32)EFileFault::Num; ++Kind)
			{
				Kinds.push_back(Layer.GetCount((EFileFault)Kind));
			}
			Calls.push_back(MoveTemp(Kinds));
		}
		return Calls;
	};

	WriteListedEntries(5);
	Manager.RefreshLibrary();
	ASSERT_TRUE(Manager.FindEntryById(EditedId).IsValid());
	// What only the first change into a library makes (its folders for new entries and moved ones) is made first.
	CountCalls(0);
	const std::vector<std::vector<int32>> Small = CountCalls(1);
	WriteListedEntries(2000);
	Manager.RefreshLibrary();
	ASSERT_GE(Manager.GetEntries().Num(), 2000);
	const std::vector<std::vector<int32>> Big = CountCalls(2);
	for (int32 Index = 0; Index < (int32)UE_ARRAY_COUNT(Cases); ++Index)
	{
		for (int32 Kind = 0; Kind < (int32)EFileFault::Num; ++Kind)
		{
			EXPECT_EQ(Big[Index][Kind], Small[Index][Kind]) << Cases[Index].What << ": " << TCHAR_TO_UTF8(LexToString((EFileFault)Kind));
		}
		EXPECT_GT(Big[Index][(int32)EFileFault::Move], 0) << Cases[Index].What << " puts its record in place by a rename";
	}
}

// Each save's thumbnail repair pass also takes in the library's other placeholder entries, which a walk over the
// list finds. Once a walk met none, a save looks into no other entry until one may have become a placeholder: the
// library read anew, or an entry listed or written with one. Each save here starts a pass of its own, as a save
// does once the pass of the one before has ended.
TEST_F(SaveEntryPoints, SavesIntoABigLibraryWalkItForPlaceholdersOnlyWhenOneMayHaveAppeared)
{
	constexpr int32 LibrarySize = 3000;
	WriteListedEntries(LibrarySize);
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	ASSERT_EQ(Manager.GetEntries().Num(), LibrarySize);
	const FString OldId = ListedId(7);
	const auto Old = [&Manager, &OldId]() { return Manager.FindEntryById(OldId); };
	const auto SetPlaceholder = [&Manager, &Old](bool bPlaceholder) {
		Old()->bThumbnailIsPlaceholder = bPlaceholder;
		ASSERT_TRUE(Manager.SaveEntryMetadata(*Old()));
	};
	struct FCase
	{
		const char* Before;
		TFunction<void()> Change;
		bool bWalks;
		bool bTakesInTheOldEntry;
	};
	const FCase Cases[] = {
		{"the library just read", [] {}, true, false},
		{"a save", [] {}, false, false},
		{"a note on an entry", [&] { Old()->Description = TEXT("a note"); ASSERT_TRUE(Manager.SaveEntryMetadata(*Old())); }, false, false},
		{"an entry given a placeholder", [&] { SetPlaceholder(true); }, true, true},
		{"a save, the placeholder still there", [] {}, true, true},
		{"the placeholder replaced", [&] { SetPlaceholder(false); }, true, false},
		{"a save after the walk that met none", [] {}, false, false},
		{"the library read anew", [&] { Manager.RefreshLibrary(); }, true, false},
	};
	FZellvaneSaveOptions Options = QuietOptions();
	Options.bGenerateThumbnail = false;
	const TArray<FAssetData> Meshes = MakeMeshes(TEXT("SM_Swept"), UE_ARRAY_COUNT(Cases));
	for (int32 Index = 0; Index < (int32)UE_ARRAY_COUNT(Cases); ++Index)
	{
		const FCase& Case = Cases[Index];
		Case.Change();
		const uint64 Before = OxtarraThumbRepair::GetSweptEntryCount();
		TArray<FZellvaneEntryPtr> Saved;
		ASSERT_EQ(Save({Meshes[Index]}, Saved, Options), 1) << "after " << Case.Before;
		const uint64 Walked = OxtarraThumbRepair::GetSweptEntryCount() - Before;
		if (Case.bWalks)
		{
			EXPECT_GE(Walked, (uint64)LibrarySize) << "after " << Case.Before;
		}
		else
		{
			EXPECT_EQ(Walked, 0u) << "after " << Case.Before;
		}
		const TSharedPtr<FOxtarraThumbRepairPass> Pass = OxtarraThumbRepair::GetCurrentPass();
		ASSERT_TRUE(Pass.IsValid()) << "after " << Case.Before;
		EXPECT_TRUE(Pass->EntryIds.Contains(Saved[0]->Id)) << "after " << Case.Before;
		EXPECT_EQ(Pass->EntryIds.Contains(OldId), Case.bTakesInTheOldEntry) << "after " << Case.Before;
		OxtarraThumbRepair::CancelScheduled();
	}
}

namespace
{
	// What the list shows of an entry, in a line that a wrong or stale field changes.
	std::string ListedLine(const FZellvaneEntry& Entry)
	{
		return TCHAR_TO_UTF8(*FString::Printf(TEXT("%s %s | %s | %s | %s | fav %d | %s"), *Entry.UpdatedUtc, *Entry.DisplayName, *Entry.Id, *Entry.Category,
			*FString::Join(Entry.Tags, TEXT(",")), Entry.bFavorite ? 1 : 0, *Entry.Description));
	}

	// The library as a read of every "entry.json" on disk gives it, in the list's order (newest first, then by name).
	std::vector<std::string> LibraryReadWhole(const FString& LibraryDir)
	{
		TArray<FString> Found;
		IFileManager::Get().FindFilesRecursive(Found, *LibraryDir, TEXT("entry.json"), true, false);
		TArray<FZellvaneEntry> Read;
		for (const FString& Path : Found)
		{
			FZellvaneEntry Entry;
			if (FZellvaneManager::ReadEntryJson(Path, Entry))
			{
				Read.Add(MoveTemp(Entry));
			}
		}
		Read.Sort([](const FZellvaneEntry& A, const FZellvaneEntry& B) {
			const int32 ByTime = A.UpdatedUtc.Compare(B.UpdatedUtc, ESearchCase::IgnoreCase);
			return ByTime != 0 ? ByTime > 0 : A.DisplayName.Compare(B.DisplayName, ESearchCase::IgnoreCase) < 0;
		});
		std::vector<std::string> Lines;
		for (const FZellvaneEntry& Entry : Read)
		{
			Lines.push_back(ListedLine(Entry));
		}
		return Lines;
	}
}

// The list kept by placing each change where it belongs, after a run of changes of every kind, against a whole
// read of the library from disk: the same entries in the same order with the same fields, each found by its id.
TEST_F(SaveEntryPoints, ChangesPlacedOneByOneLeaveTheListAsAWholeReadOfTheLibraryGivesIt)
{
	WriteListedEntries(60);
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	const TArray<FAssetData> Meshes = MakeMeshes(TEXT("SM_Placed"), 2);
	const auto Listed = [&Manager](int32 Index) { return Manager.FindEntryById(ListedId(Index)); };
	const auto SaveMesh = [this](const FAssetData& Mesh) {
		TArray<FZellvaneEntryPtr> Saved;
		ASSERT_EQ(Save({Mesh}, Saved), 1);
	};
	struct FChange
	{
		const char* What;
		TFunction<void()> Make;
	};
	const FChange Changes[] = {
		{"a new entry saved", [&] { SaveMesh(Meshes[0]); }},
		{"a note", [&] { Listed(7)->Description = TEXT("a note"); ASSERT_TRUE(Manager.SaveEntryMetadata(*Listed(7))); }},
		{"a tag added", [&] { Listed(40)->Tags.Add(TEXT("Added")); ASSERT_TRUE(Manager.SaveEntryMetadata(*Listed(40))); }},
		{"a favourite", [&] { ASSERT_TRUE(Manager.ToggleFavorite(*Listed(9))); }},
		{"a move", [&] { ASSERT_TRUE(Manager.MoveEntryToCategory(*Listed(11), TEXT("Moved/There"))); }},
		{"a rename", [&] { ASSERT_TRUE(Manager.RenameEntry(*Listed(13), TEXT("Aaa_Renamed"))); }},
		{"another new entry saved", [&] { SaveMesh(Meshes[1]); }},
		{"an entry deleted", [&] { ASSERT_TRUE(Manager.DeleteEntry(*Listed(15))); }},
		{"the first saved entry saved again", [&] { SaveMesh(Meshes[0]); }},
		{"a note on an entry changed before", [&] { Listed(9)->Description = TEXT("again"); ASSERT_TRUE(Manager.SaveEntryMetadata(*Listed(9))); }},
	};
	for (const FChange& Change : Changes)
	{
		Change.Make();
		std::vector<std::string> Lines;
		for (const FZellvaneEntryPtr& Entry : Manager.GetEntries())
		{
			Lines.push_back(ListedLine(*Entry));
			EXPECT_EQ(Manager.FindEntryById(Entry->Id), Entry) << "after " << Change.What << ": " << Lines.back();
		}
		EXPECT_EQ(Lines, LibraryReadWhole(LibraryDir)) << "after " << Change.What;
	}
	EXPECT_EQ(Manager.GetEntries().Num(), 60 + 2 - 1);
}
