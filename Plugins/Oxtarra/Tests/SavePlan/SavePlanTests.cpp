/*
 * Checks what a save decides before it copies anything: which selections remain once duplicates
 * and copies are traced to their originals, which entry each belongs to, which files go along, and
 * when the user is asked. The tests write small packages, scan, call BuildPlan and compare the
 * plan, the manager's warnings, the captured log and the recorded dialogs. Settings, dialog
 * answers, the unattended flag and the clock are shared state that must be set before the plan is
 * built. Likewise a FLogCapture has to exist before the plan whose lines it should hold.
 */
#include "SavePlanTestProject.h"

#include "Materials/Material.h"
#include "Testing/AppOverrides.h"
#include "Testing/LogCapture.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/TestClock.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "ZellvaneUtils.h"

using namespace UE::StandIn::Testing;

class SavePlan : public FSavePlanProject
{
protected:
	// A mesh with one material: a plan for the chair alone therefore has two files and two jobs,
	// the numbers that LogsEveryStage looks for.
	void MakeChair()
	{
		ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/M/M_Wood"), FLinearColor::White));
		ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Props/SM_Chair"), {ObjectPath(TEXT("/Game/M/M_Wood"))}));
	}

	// A copy of SM_Chair inside an export bundle folder below Root, with its manifest written by hand.
	void MakeBundleCopy(const FString& Root, const FString& Original)
	{
		const FString Folder = FPaths::Combine(Root, TEXT("SM_Chair"));
		// Cuts the project's Content path off Root, so a folder Content/Exports becomes
		// /Game/Exports. Root must lie below the Content folder.
		const FString RootPackage = TEXT("/Game/") + Root.RightChop(FPaths::Combine(ProjectDir, TEXT("Content/")).Len());
		// The mesh sits in a Meshes subfolder while the manifest is written one level higher, so
		// the planner has to look in the folders above an asset to recognise the copy.
		ASSERT_TRUE(MakeStaticMeshPackage(RootPackage + TEXT("/SM_Chair/Meshes/SM_Chair"), {}));
		WriteText(FPaths::Combine(Folder, TEXT("zellvane.json")),
			FString::Printf(TEXT("{\r\n\t\"FormatVersion\": 1,\r\n\t\"DisplayName\": \"SM_Chair\",\r\n\t\"PrimaryPackage\": \"%s\"\r\n}"), *Original));
	}

	static TArray<FString> QuestionTexts()
	{
		// Holds the questions recorded since the last reset of the hooks, in the order they were
		// asked.
		TArray<FString> Texts;
		for (const FRecordedMessageDialog& Question : FMessageDialogTestHooks::GetQuestions())
		{
			Texts.Add(Question.Message.ToString());
		}
		return Texts;
	}
};

TEST_F(SavePlan, NothingUsableSelected)
{
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	// Default asset data is also what Asset returns for an unknown package, so a mistyped package
	// name in a test ends in this error when nothing else is selected.
	EXPECT_FALSE(BuildPlan({FAssetData()}, QuietOptions(), Plan, Error));
	EXPECT_EQ(Error.ToString(), TEXT("没有选中任何资产"));
}

TEST_F(SavePlan, MergesDuplicateSelections)
{
	MakeChair();
	Scan();
	FLogCapture Log;
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	const FAssetData Chair = Asset(TEXT("/Game/Props/SM_Chair"));
	FAssetData SamePackageOtherCase = Chair;
	// An FName compares without regard to case, so this third selection names the same package as
	// the first. Three selections become two, with the chair still in first place.
	SamePackageOtherCase.PackageName = FName(TEXT("/game/props/sm_chair"));
	ASSERT_TRUE(BuildPlan({Chair, Asset(TEXT("/Game/M/M_Wood")), SamePackageOtherCase}, QuietOptions(), Plan, Error));
	ASSERT_EQ(Plan.Items.Num(), 2);
	EXPECT_EQ(Plan.Items[0].Entry->PrimaryPackage, TEXT("/Game/Props/SM_Chair"));
	EXPECT_EQ(Log.Count(TEXT("[dedupe] 3 selection(s) -> 2 unique package(s) (merged 1)")), 1);
	EXPECT_TRUE(HasWarning(TEXT("1 selection(s) pointed at the same asset and were merged into one")));
}

TEST_F(SavePlan, ExportBundleCopiesAreTracedToTheirOriginals)
{
	MakeChair();
	const FString BundleRoot = FPaths::Combine(ProjectDir, TEXT("Content/Oxtarra"));
	MakeBundleCopy(BundleRoot, TEXT("/Game/Props/SM_Chair"));
	// Here the manifest lies right beside the mesh, and the package it names does not exist in
	// this project.
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Oxtarra/Lost/SM_Lost"), {}));
	WriteText(FPaths::Combine(BundleRoot, TEXT("Lost/zellvane.json")), TEXT("{\"FormatVersion\": 1, \"PrimaryPackage\": \"/Game/Gone/SM_Lost\"}"));
	Scan();

	FLogCapture Log;
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	ASSERT_TRUE(BuildPlan({Asset(TEXT("/Game/Oxtarra/SM_Chair/Meshes/SM_Chair")), Asset(TEXT("/Game/Oxtarra/Lost/SM_Lost"))}, QuietOptions(), Plan, Error));
	// One untraceable copy does not stop the plan: it is dropped with a warning while the other
	// selection is replaced by its original.
	ASSERT_EQ(Plan.Items.Num(), 1);
	EXPECT_EQ(Plan.Items[0].Entry->PrimaryPackage, TEXT("/Game/Props/SM_Chair"));
	EXPECT_TRUE(Log.Contains(TEXT("\"/Game/Oxtarra/SM_Chair/Meshes/SM_Chair\" is a copy inside an export bundle; exporting the original asset /Game/Props/SM_Chair instead")));
	EXPECT_TRUE(HasWarning(TEXT("\"SM_Chair\" is a copy inside an export bundle - exported the original asset /Game/Props/SM_Chair instead")));
	EXPECT_TRUE(HasWarning(TEXT("\"SM_Lost\" is a copy inside an export bundle, and its original asset (/Game/Gone/SM_Lost) is not in this project - skipped")));

	// With nothing left after the dropping, the plan fails, and the message speaks of bundle
	// copies rather than of an empty selection.
	EXPECT_FALSE(BuildPlan({Asset(TEXT("/Game/Oxtarra/Lost/SM_Lost"))}, QuietOptions(), Plan, Error));
	EXPECT_EQ(Error.ToString(), TEXT("选中的素材都是导出包里的副本，它们的原始资产不在本工程里。请改选原始资产。"));
}

TEST_F(SavePlan, ExportSearchesBundlesBelowItsOwnFolderAndIgnoresReadOnlyLibrary)
{
	MakeChair();
	const FString ExportRoot = FPaths::Combine(ProjectDir, TEXT("Content/Exports"));
	MakeBundleCopy(ExportRoot, TEXT("/Game/Props/SM_Chair"));
	Scan();
	// ReadOnlyLibraryIsRefusedBeforeAnythingIsPlanned shows that this state stops a save into the
	// library. The override folder set below makes the difference.
	FZellvaneManagerTestAccess::SetReadOnly(TEXT("no write access"));
	// The preview is wanted by both the setting and the options, so the absence of a question can
	// only come from this being an export.
	FZellvaneSettings::Get().ShowSavePreview = true;
	FZellvaneSaveOptions Options = QuietOptions();
	Options.bSkipSavePreview = false;
	// Besides being the target, this is the folder in which copies are recognised: the bundle lies
	// below Content/Exports, not below Content/Oxtarra as in the test before.
	Options.OverrideRootFolder = ExportRoot;
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	ASSERT_TRUE(BuildPlan({Asset(TEXT("/Game/Exports/SM_Chair/Meshes/SM_Chair"))}, Options, Plan, Error)) << TCHAR_TO_UTF8(*Error.ToString());
	EXPECT_EQ(Plan.Items[0].Entry->PrimaryPackage, TEXT("/Game/Props/SM_Chair"));
	EXPECT_TRUE(FMessageDialogTestHooks::GetQuestions().IsEmpty()) << "an export shows no preview";
	EXPECT_FALSE(FPaths::DirectoryExists(FPaths::Combine(LibraryDir, TEXT("Assets")))) << "an export does not touch the library";
}

TEST_F(SavePlan, InProjectCopiesUpdateTheirEntries)
{
	// An original of the texture exists as well. The lamp item's primary package must still be
	// SM_Lamp, which shows that a copied dependency leads to its entry's primary asset and not to
	// the texture of the same name.
	ASSERT_TRUE(MakeTexturePackage(TEXT("/Game/Props/T_Lamp"), 2, 2));
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Props/SM_Lamp"), {}));
	const FString LampId = TEXT("1A2B3C4D000000000000000000000001");
	const FString GoneId = TEXT("5E6F7A8B000000000000000000000002");
	const FZellvaneEntryPtr Lamp = AddLibraryEntry(TEXT("/Game/Props/SM_Lamp"), LampId, TEXT("Props"));
	AddLibraryEntry(TEXT("/Game/Gone/SM_Gone"), GoneId, TEXT("Props"));
	ASSERT_TRUE(Lamp.IsValid());
	// Two ways of naming a copy's folder are covered: this one is made from the name and the
	// entry's id, the legacy one below from the name alone. Both must lead back to their entry.
	const FString LampCopy = TEXT("/Game/Oxtarra/") + ZellvanePaths::ProjectCopyFolderName(TEXT("SM_Lamp"), LampId);
	const FString GoneCopy = TEXT("/Game/Oxtarra/") + ZellvanePaths::ProjectCopyFolderNameLegacy(TEXT("SM_Gone"));
	ASSERT_TRUE(MakeTexturePackage(LampCopy + TEXT("/Textures/T_Lamp"), 2, 2));
	ASSERT_TRUE(MakeStaticMeshPackage(GoneCopy + TEXT("/SM_Gone"), {}));
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Oxtarra/Unrelated/SM_Own"), {}));
	Scan();

	FLogCapture Log;
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	ASSERT_TRUE(BuildPlan({Asset(LampCopy + TEXT("/Textures/T_Lamp")), Asset(GoneCopy + TEXT("/SM_Gone")), Asset(TEXT("/Game/Oxtarra/Unrelated/SM_Own"))},
		QuietOptions(), Plan, Error));
	// Three selections give two items: the lamp entry and the unrelated mesh. SM_Gone is
	// recognised as a copy but dropped, as its original package was never written.
	ASSERT_EQ(Plan.Items.Num(), 2);
	EXPECT_EQ(Plan.Items[0].Entry->Id, LampId) << "the texture of the copy updates the whole lamp entry";
	EXPECT_EQ(Plan.Items[0].Entry->PrimaryPackage, TEXT("/Game/Props/SM_Lamp"));
	EXPECT_EQ(Plan.Items[1].Entry->PrimaryPackage, TEXT("/Game/Oxtarra/Unrelated/SM_Own")) << "a folder that names no entry is ordinary content";
	EXPECT_TRUE(HasWarning(TEXT("\"T_Lamp\" is the in-project copy of library entry \"SM_Lamp\" - updating that entry instead of creating a duplicate")));
	EXPECT_TRUE(HasWarning(TEXT("\"SM_Gone\" is the in-project copy of library entry \"SM_Gone\", but its original asset is not in this project - skipped")));
	EXPECT_TRUE(Log.Contains(TEXT("Re-routed 1 selection(s) that were in-project library copies -> updating the existing entries")));

	// Cleared so that the check for an empty error below speaks of the next call alone.
	Error = FText::GetEmpty();
	EXPECT_FALSE(BuildPlan({Asset(GoneCopy + TEXT("/SM_Gone"))}, QuietOptions(), Plan, Error)) << "the only selection dropped: no item";
	EXPECT_TRUE(Error.IsEmpty());

	// The original and its copy together make one update, not two items writing the same entry.
	ASSERT_TRUE(BuildPlan({Asset(TEXT("/Game/Props/SM_Lamp")), Asset(LampCopy + TEXT("/Textures/T_Lamp"))}, QuietOptions(), Plan, Error));
	ASSERT_EQ(Plan.Items.Num(), 1);
	EXPECT_EQ(Plan.Items[0].Entry->Id, LampId);
	// The texture copy and the mesh are different packages when selected, so they can only merge
	// after the copy has been replaced by the entry's original. Duplicates are therefore looked
	// for after that step too.
	EXPECT_TRUE(Log.Contains(TEXT("[dedupe] 2 selection(s) -> 1 unique package(s) (merged 1)")));
}

TEST_F(SavePlan, ReadOnlyLibraryIsRefusedBeforeAnythingIsPlanned)
{
	MakeChair();
	Scan();
	FZellvaneManagerTestAccess::SetReadOnly(TEXT("权限不足"));
	FLogCapture Log;
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	EXPECT_FALSE(BuildPlan({Asset(TEXT("/Game/Props/SM_Chair"))}, QuietOptions(), Plan, Error));
	EXPECT_EQ(Error.ToString(), TEXT("这个Oxtarra是只读的（权限不足）—— 请在面板里切换到别的库，或修复目录权限。"));
	EXPECT_TRUE(Plan.Items.IsEmpty());
	// The refusal falls between two stages: the one that saves dirty assets has already logged its
	// line, while the one that redirects in-project copies has not been reached.
	EXPECT_TRUE(Log.Contains(TEXT("plan: save dirty assets")));
	EXPECT_FALSE(Log.Contains(TEXT("plan: redirect in-project copies"))) << "a plan that stops prints no later stage";
}

TEST_F(SavePlan, CategoryAndTagsAreCompleted)
{
	MakeChair();
	Scan();
	// The defaults differ from the values passed in below, so each result shows which of the two
	// sources was used.
	FZellvaneSettings::Get().DefaultCategory = TEXT("Props/Default");
	FZellvaneSettings::Get().DefaultTags = {TEXT("fromsettings")};
	// Only the last part of a category path is kept: Props/Rocks gives Rocks, and the default
	// Props/Default gives Default. A backslash separates like a slash and outer blanks are
	// trimmed, so "A\B " gives B. A category made only of blanks does not take the default but
	// becomes 未分类, as does one whose last part is "uncategorized".
	const TPair<const TCHAR*, const TCHAR*> Cases[] = {
		{TEXT("Props/Rocks"), TEXT("Rocks")},
		{TEXT("Props"), TEXT("Props")},
		{TEXT("A\\B "), TEXT("B")},
		{TEXT("   "), TEXT("未分类")},
		{TEXT("Props/uncategorized"), TEXT("未分类")},
		{TEXT(""), TEXT("Default")},
	};
	for (const auto& Case : Cases)
	{
		FZellvaneSaveOptions Options = QuietOptions();
		Options.Category = Case.Key;
		FZellvaneManager::FSavePlan Plan;
		FText Error;
		ASSERT_TRUE(BuildPlan({Asset(TEXT("/Game/Props/SM_Chair"))}, Options, Plan, Error));
		EXPECT_EQ(Plan.Items[0].Entry->Category, FString(Case.Value)) << TCHAR_TO_UTF8(Case.Key);
		EXPECT_EQ(Plan.Items[0].Entry->Tags, TArray<FString>{TEXT("fromsettings")});
	}
	FZellvaneSaveOptions Tagged = QuietOptions();
	Tagged.Tags = {TEXT("own")};
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	ASSERT_TRUE(BuildPlan({Asset(TEXT("/Game/Props/SM_Chair"))}, Tagged, Plan, Error));
	// Tags given by the caller replace the default ones; the two lists are not joined.
	EXPECT_EQ(Plan.Items[0].Entry->Tags, TArray<FString>{TEXT("own")});
}

class SavePlanMissing : public SavePlan
{
protected:
	// A mesh whose Count materials were never saved.
	FAssetData MakeMeshWithMissing(int32 Count)
	{
		TArray<FString> Materials;
		for (int32 I = 0; I < Count; ++I)
		{
			// Two digits make the order by name equal to the order by number, as long as Count is
			// at most 100, so the lists in the messages can be predicted.
			Materials.Add(FString::Printf(TEXT("/Game/Missing/M_%02d.M_%02d"), I, I));
		}
		// These object paths are written into the mesh without any package behind them, which is
		// what makes the dependencies missing.
		EXPECT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Props/SM_Patchy"), Materials));
		Scan();
		return Asset(TEXT("/Game/Props/SM_Patchy"));
	}

	static FZellvaneSaveOptions AskingOptions()
	{
		// The preview stays off, so the question about missing dependencies is the only one these
		// plans can raise.
		FZellvaneSaveOptions Options = QuietOptions();
		Options.bSkipMissingDependencyPrompt = false;
		return Options;
	}
};

TEST_F(SavePlanMissing, AsksWithTwelveNamesAndCancelsOnNo)
{
	// The plan asks only when a Slate application exists, and the driver supplies one. It
	// therefore has to be created before BuildPlan.
	FSlateTestDriver Driver;
	// One more than the twelve names the dialog lists, so the list must end with 13 - 12 = 1 in
	// "... (+1 more)".
	const FAssetData Mesh = MakeMeshWithMissing(13);
	// Queued beforehand, because the dialog is answered inside the BuildPlan call.
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::No);
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	EXPECT_FALSE(BuildPlan({Mesh}, AskingOptions(), Plan, Error));
	EXPECT_EQ(Error.ToString(), TEXT("依赖缺失，导出已取消。请先保存/重新导入缺失的素材再试。"));
	const TArray<FString> Questions = QuestionTexts();
	ASSERT_EQ(Questions.Num(), 1);
	FString List;
	for (int32 I = 0; I < 12; ++I)
	{
		List += FString::Printf(TEXT("  /Game/Missing/M_%02d\n"), I);
	}
	List += TEXT("  ... (+1 more)\n");
	EXPECT_EQ(Questions[0], TEXT("本次导出缺少 13 个依赖：\n\n") + List
		+ TEXT("\n如果继续，导出的素材包可能不完整（在别的工程里材质/贴图/蓝图会显示成默认棋盘格）。\n\n仍要继续吗？"));
}

TEST_F(SavePlanMissing, YesGoesOnWithAWarning)
{
	FSlateTestDriver Driver;
	const FAssetData Mesh = MakeMeshWithMissing(2);
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	ASSERT_TRUE(BuildPlan({Mesh}, AskingOptions(), Plan, Error));
	// The answer lets the plan go on, but the gap stays on record: the warning gives the count and
	// the package names, without the object part of the paths.
	EXPECT_TRUE(HasWarning(TEXT("Exported with 2 missing dependency(ies): /Game/Missing/M_00, /Game/Missing/M_01")));
}

TEST_F(SavePlanMissing, UnattendedOnlyNotifies)
{
	FSlateTestDriver Driver;
	const FAssetData Mesh = MakeMeshWithMissing(4);
	// The options still ask for the prompt and the driver supplies an interface, so this flag
	// alone keeps the dialog away. The log line checked below shows the same: automation-skip=0
	// and unattended=1.
	FAppOverrides::SetUnattended(true);
	FLogCapture Log;
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	ASSERT_TRUE(BuildPlan({Mesh}, AskingOptions(), Plan, Error));
	FAppOverrides::ClearUnattended();
	EXPECT_TRUE(FMessageDialogTestHooks::GetQuestions().IsEmpty());
	EXPECT_TRUE(Log.Contains(TEXT(
		"[missing-deps] continuing without a modal: 4 missing dependency(ies) (PromptMissingDependencies=1, automation-skip=0, unattended=1)")));
	const TArray<TSharedRef<SNotificationItem>> Notes = Driver.GetNotifications();
	ASSERT_EQ(Notes.Num(), 1);
	// The notification gives the full count but only the first three names; the ellipsis stands
	// for the fourth.
	EXPECT_EQ(Notes[0]->GetText().ToString(),
		TEXT("缺少 4 个依赖，已继续保存（详见 Output Log）：/Game/Missing/M_00, /Game/Missing/M_01, /Game/Missing/M_02 \u2026"));
	EXPECT_TRUE(HasWarning(TEXT("Exported with 4 missing dependency(ies)")));
}

TEST_F(SavePlanMissing, SettingOffOrNoUserInterfaceNeverAsks)
{
	const FAssetData Mesh = MakeMeshWithMissing(1);
	FLogCapture Log;
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	// Depends on the driver not existing yet: without an interface the plan goes on although its
	// options ask for the prompt.
	ASSERT_TRUE(BuildPlan({Mesh}, AskingOptions(), Plan, Error)) << "no Slate application";
	// From here on an interface exists, so in the second plan the setting is the only thing that
	// prevents the question.
	FSlateTestDriver Driver;
	FZellvaneSettings::Get().PromptMissingDependencies = false;
	ASSERT_TRUE(BuildPlan({Mesh}, AskingOptions(), Plan, Error));
	EXPECT_TRUE(FMessageDialogTestHooks::GetQuestions().IsEmpty());
	EXPECT_TRUE(Log.Contains(TEXT("(PromptMissingDependencies=0, automation-skip=0, unattended=0)")));
	// Two plans ran but only the second could notify, as the first had no interface to show
	// anything in.
	ASSERT_EQ(Driver.GetNotifications().Num(), 1);
	EXPECT_EQ(Driver.GetNotifications()[0]->GetText().ToString(), TEXT("缺少 1 个依赖，已继续保存（详见 Output Log）：/Game/Missing/M_00"));
}

class SavePlanPreview : public SavePlan
{
protected:
	// SM_Big's companion file pads the plan to TotalBytes in all.
	FAssetData MakeSizedMesh(const FString& Name, int64 TotalBytes)
	{
		const FString Package = TEXT("/Game/Sized/") + Name;
		EXPECT_TRUE(MakeStaticMeshPackage(Package, {}));
		const int64 PackageBytes = IFileManager::Get().FileSize(*ContentFile(Package));
		// Fills the rest with one byte per character: if the package took 1000 bytes, a total of
		// 4096 would need 3096. TotalBytes must not be smaller than the package file itself.
		WriteText(ContentFile(Package, TEXT("uexp")), FString::ChrN((int32)(TotalBytes - PackageBytes), TEXT('x')));
		Scan();
		return Asset(Package);
	}

	static FZellvaneSaveOptions PreviewOptions()
	{
		FZellvaneSaveOptions Options = QuietOptions();
		// Only the preview is turned back on; missing dependencies stay silent, so a recorded
		// question is the preview.
		Options.bSkipSavePreview = false;
		return Options;
	}
};

TEST_F(SavePlanPreview, ShowsCountsAndRoundsMegabytesHalfUp)
{
	// 1.4 MB is cut to 1468006 bytes and shown as 1; 1.5 MB is exactly 1572864 bytes, the halfway
	// point, and shown as 2.
	const TPair<int64, const TCHAR*> Cases[] = {{(int64)(1.4 * 1048576), TEXT("1")}, {(int64)(1.5 * 1048576), TEXT("2")}};
	int32 Index = 0;
	for (const auto& Case : Cases)
	{
		// A new name for each case keeps the padded files of the first from being overwritten or
		// planned again in the second.
		const FAssetData Mesh = MakeSizedMesh(FString::Printf(TEXT("SM_Big%d"), Index++), Case.Key);
		// Drops the question recorded in the previous round, so that each round finds exactly one.
		// It comes before PushAnswer, as a reset afterwards could discard the new answer.
		FMessageDialogTestHooks::Reset();
		FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
		FLogCapture Log;
		FZellvaneManager::FSavePlan Plan;
		FText Error;
		ASSERT_TRUE(BuildPlan({Mesh}, PreviewOptions(), Plan, Error));
		const TArray<FString> Questions = QuestionTexts();
		ASSERT_EQ(Questions.Num(), 1);
		const FString Name = Mesh.AssetName.ToString();
		// The two files are the package and its .uexp. The main size stays at 0 MB, which shows
		// that the companion's bytes count towards the total but not towards the main asset.
		EXPECT_EQ(Questions[0], FString::Printf(TEXT("即将保存到Oxtarra：%s\n\n  新条目：1\n  更新的条目：0\n  要复制的文件：2（共 %s MB；主体 0 MB）\n  会被覆盖的文件：0\n  依赖：完整闭包 —— 随处可用\n\n继续？"),
			*Name, Case.Value));
		EXPECT_TRUE(Log.Contains(TEXT("Save plan: 2 file(s), total ")));
	}
}

TEST_F(SavePlanPreview, LabelsEngineLineShallowModeAndCancel)
{
	// Written into the fixture's engine folder, so exactly one engine dependency is there to be
	// skipped and counted in the preview.
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Engine/EngineMaterials/M_Default"), FLinearColor::Gray));
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Props/b_Mesh"), {ObjectPath(TEXT("/Engine/EngineMaterials/M_Default"))}));
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Props/A_Mesh"), {}));
	Scan();
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::No);
	FZellvaneSaveOptions Options = PreviewOptions();
	Options.bShallowDependencies = true;
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	EXPECT_FALSE(BuildPlan({Asset(TEXT("/Game/Props/b_Mesh")), Asset(TEXT("/Game/Props/A_Mesh"))}, Options, Plan, Error));
	EXPECT_EQ(Error.ToString(), TEXT("在预览里取消了 —— 没有写入任何东西。"));
	const TArray<FString> Questions = QuestionTexts();
	ASSERT_EQ(Questions.Num(), 1);
	// The heading names the alphabetically first item, A_Mesh, although b_Mesh was selected first,
	// and (+1) counts the others.
	EXPECT_TRUE(Questions[0].StartsWith(TEXT("即将保存到Oxtarra：A_Mesh  (+1)\n\n  新条目：2\n"), ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Questions[0]);
	EXPECT_TRUE(Questions[0].Contains(TEXT("\n  已跳过引擎内置依赖: 1 个（引擎自带，不会拷贝）\n  依赖：精简 —— 只收直接引用\n"), ESearchCase::CaseSensitive));

	FZellvaneSettings::Get().ShowSavePreview = false;
	EXPECT_TRUE(BuildPlan({Asset(TEXT("/Game/Props/A_Mesh"))}, Options, Plan, Error)) << "the setting turns the preview off";
	// The count is still the one from the cancelled plan above, so the second plan asked nothing.
	EXPECT_EQ(FMessageDialogTestHooks::GetQuestions().Num(), 1);
}

// The seconds a person spends reading the preview are not the plan's: its total and the preview's stage leave them
// out. The clock stands still but for the half minute the dialog waits.
TEST_F(SavePlanPreview, TheTimeThePreviewWaitsForTheUserIsNotCountedAsThePlans)
{
	// The padding adds a .uexp, so the plan has two jobs, as the log line below expects.
	const FAssetData Mesh = MakeSizedMesh(TEXT("SM_Read"), 4096);
	FMessageDialogTestHooks::Reset();
	// The presenter runs while the plan waits for the answer, so advancing the clock here puts the
	// 30 seconds inside the dialog's wait.
	FMessageDialogTestHooks::SetPresenter([](EAppMsgType::Type, const FText&, const FText&) {
		FTestClock::Advance(30.0);
		return EAppReturnType::Yes;
	});
	FTestClock::Freeze();
	FLogCapture Log;
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	const bool bPlanned = BuildPlan({Mesh}, PreviewOptions(), Plan, Error);
	// The clock and the presenter are put back before the first ASSERT, since a failing one
	// returns at once and would leave both changed for later tests.
	FTestClock::Unfreeze();
	FMessageDialogTestHooks::SetPresenter(nullptr);
	ASSERT_TRUE(bPlanned) << TCHAR_TO_UTF8(*Error.ToString());
	ASSERT_EQ(FMessageDialogTestHooks::GetQuestions().Num(), 1) << "the preview was shown";
	EXPECT_TRUE(Log.Contains(TEXT("[perf] save-plan TOTAL: 0.0 ms (assets=1 items=1 jobs=2)")));
	// Uses a stage line's layout: the 20 characters of the label are padded to 26, and the time
	// appears as 0.00, right-aligned in eight places. A wait counted by mistake would show as
	// 30000.00.
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("[perf]     %-26s %8.2f ms"), TEXT("plan: preview dialog"), 0.0)));
}

TEST_F(SavePlan, DirtyPackagesAreSavedBeforeTheCopy)
{
	MakeChair();
	// The mesh refers to a material that has no file; the package is created in memory further
	// down, after the scan, so the registry has not seen it.
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Props/SM_New"), {TEXT("/Game/M/M_Fresh.M_Fresh")}));
	Scan();
	UMaterial* Wood = LoadObject<UMaterial>(nullptr, TEXT("/Game/M/M_Wood.M_Wood"));
	ASSERT_NE(Wood, nullptr);
	// A change made in memory only. The file still holds the white material, so copying it without
	// saving first would store outdated content.
	Wood->BaseColor = FLinearColor(0.1f, 0.9f, 0.1f);
	ASSERT_TRUE(Wood->MarkPackageDirty());
	UPackage* Fresh = CreatePackage(TEXT("/Game/M/M_Fresh"));
	// Public and standalone are the flags by which Unreal recognises a top-level asset when it
	// saves a package.
	ASSERT_NE(NewObject<UMaterial>(Fresh, FName(TEXT("M_Fresh")), EObjectFlags(RF_Public | RF_Standalone)), nullptr);
	Fresh->SetDirtyFlag(true);

	FZellvaneManager::FSavePlan Plan;
	FText Error;
	ASSERT_TRUE(BuildPlan({Asset(TEXT("/Game/M/M_Wood")), Asset(TEXT("/Game/Props/SM_New"))}, QuietOptions(), Plan, Error));
	EXPECT_FALSE(Wood->GetOutermost()->IsDirty()) << "a selected asset with unsaved changes is saved first";
	EXPECT_FALSE(Fresh->IsDirty()) << "a dependency that exists only in memory is saved when its file is looked for";
	// Its class is looked up before its file, while the registry does not know it yet.
	EXPECT_TRUE(NamesInEntry(Plan.Items[1]).Contains(TEXT("Other/M_Fresh.uasset")));
}

// The plan answers questions about a busy source folder from one listing of it; a package the plan saves into
// that folder afterwards is still found.
TEST_F(SavePlan, DependencySavedIntoAnAlreadyListedFolderIsFound)
{
	using namespace UE::StandIn::Testing;
	TArray<FAssetData> Selection;
	// Two materials more than the number of questions after which the folder is listed, so
	// planning them passes that limit.
	for (int32 Index = 0; Index < FZellvaneSourceFileFacts::QuestionsBeforeListing + 2; ++Index)
	{
		ASSERT_TRUE(MakeMaterialPackage(FString::Printf(TEXT("/Game/M/M_%d"), Index), FLinearColor::Blue, {}));
	}
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Props/SM_New"), {TEXT("/Game/M/M_Fresh.M_Fresh")}));
	Scan();
	for (int32 Index = 0; Index < FZellvaneSourceFileFacts::QuestionsBeforeListing + 2; ++Index)
	{
		Selection.Add(Asset(FString::Printf(TEXT("/Game/M/M_%d"), Index)));
	}
	// Added last on purpose: by the time its material M_Fresh is looked for, the selected
	// materials have already caused the folder to be listed.
	Selection.Add(Asset(TEXT("/Game/Props/SM_New")));
	UPackage* Fresh = CreatePackage(TEXT("/Game/M/M_Fresh"));
	ASSERT_NE(NewObject<UMaterial>(Fresh, FName(TEXT("M_Fresh")), EObjectFlags(RF_Public | RF_Standalone)), nullptr);
	Fresh->SetDirtyFlag(true);

	FZellvaneManager::FSavePlan Plan;
	FText Error;
	ASSERT_TRUE(BuildPlan(Selection, QuietOptions(), Plan, Error));
	// Nothing was merged or dropped, so the last item is SM_New, which the check through
	// Items.Last() relies on.
	ASSERT_EQ(Plan.Items.Num(), Selection.Num());
	EXPECT_FALSE(Fresh->IsDirty());
	// The material lands in Other and not in Materials, because its class is asked for while the
	// registry does not know it yet.
	EXPECT_TRUE(NamesInEntry(Plan.Items.Last()).Contains(TEXT("Other/M_Fresh.uasset")));
	EXPECT_FALSE(HasWarning(TEXT("not found on disk")));
}

// Everything a plan decides, with what differs between two plans of the same save anyway (the new entry's id, the
// name of the backup folder) left out.
static TArray<FString> DescribePlan(const FZellvaneManager::FSavePlan& Plan, int32 FirstWarning)
{
	TArray<FString> Lines;
	// The full id is replaced before the short one, so that replacing the short form cannot break
	// up a full id and leave part of it behind.
	const auto WithoutId = [](FString Text, const FString& Id) {
		return Text.Replace(*Id, TEXT("<id>"), ESearchCase::CaseSensitive).Replace(*ZellvanePaths::ShortId(Id), TEXT("<id>"), ESearchCase::CaseSensitive);
	};
	for (const FZellvaneManager::FSavePlanItem& Item : Plan.Items)
	{
		const FString& Id = Item.Entry->Id;
		// FirstJobIndex ties the item to the plan-wide job list, so a shift in the order of jobs
		// shows in the description even when the item's own jobs are the same.
		Lines.Add(FString::Printf(TEXT("item \"%s\" %s update=%d backup=%d first=%d"), *Item.Entry->DisplayName, *WithoutId(Item.Entry->EntryFolder, Id),
			Item.IsUpdate() ? 1 : 0, Item.BackupFolder.IsEmpty() ? 0 : 1, Item.FirstJobIndex));
		for (const FZellvaneFileRecord& File : Item.Files)
		{
			Lines.Add(FString::Printf(TEXT("  file %s %s %s %s %lld"), *File.PackageName, *File.ClassName, *File.RelativePath, *File.FileNameInEntry, (long long)File.SizeBytes));
		}
		for (const FZellvaneCopyJob& Job : Item.Jobs)
		{
			Lines.Add(FString::Printf(TEXT("  job %s -> %s backup=%d size=%lld package=%d"), *Job.SourceFile, *WithoutId(Job.DestFile, Id), Job.BackupFile.IsEmpty() ? 0 : 1,
				(long long)Job.SizeBytes, Job.bIsPackageFile ? 1 : 0));
		}
	}
	Lines.Add(FString::Printf(TEXT("jobs %d"), Plan.Jobs.Num()));
	const TArray<FString>& Warnings = FZellvaneManager::Get().GetLastWarnings();
	// Starts at the count the caller took before planning, so warnings from earlier plans do not
	// enter the description.
	for (int32 Index = FirstWarning; Index < Warnings.Num(); ++Index)
	{
		Lines.Add(TEXT("warning ") + Warnings[Index]);
	}
	TArray<FString> Missing = FZellvaneManagerTestAccess::MissingPackages().Array();
	// The names come out of a set, whose order means nothing; unsorted, two equal plans could be
	// described differently.
	Missing.Sort();
	for (const FString& Name : Missing)
	{
		Lines.Add(TEXT("missing ") + Name);
	}
	return Lines;
}

// The sources measured side by side after the placing make the plan that measuring them one by one makes.
TEST_F(SavePlan, MeasuringTheSourcesSideBySideMakesTheSamePlan)
{
	using namespace UE::StandIn::Testing;
	MakeGraph();
	MakeChair();
	// Two dependencies of one file name, from two folders.
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/Clash/A/M_Same"), FLinearColor::Red));
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/Clash/B/M_Same"), FLinearColor::Blue));
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Clash/SM_Clash"), {ObjectPath(TEXT("/Game/Clash/A/M_Same")), ObjectPath(TEXT("/Game/Clash/B/M_Same"))}));
	// A dependency gone from the disk since the scan, and one never saved.
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/Gone/M_Lost"), FLinearColor::Green));
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Gone/SM_Patchy"), {ObjectPath(TEXT("/Game/Gone/M_Lost")), TEXT("/Game/Missing/M_00.M_00")}));
	// Companion files beside one package and not beside another of the same folder.
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/Side/M_Plain"), FLinearColor::Black));
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Side/SM_Bulky"), {ObjectPath(TEXT("/Game/Side/M_Plain"))}));
	Scan();
	// Deleted after the scan, so the registry still lists the material while its file is gone.
	// That differs from M_00, which neither the disk nor the registry ever had.
	ASSERT_TRUE(IFileManager::Get().Delete(*ContentFile(TEXT("/Game/Gone/M_Lost"))));
	WriteText(ContentFile(TEXT("/Game/Side/SM_Bulky"), TEXT("uexp")), TEXT("export bytes"));
	WriteText(ContentFile(TEXT("/Game/Side/SM_Bulky"), TEXT("ubulk")), TEXT("bulk data bytes"));
	// An entry already in the library, which the save updates.
	ASSERT_TRUE(AddLibraryEntry(TEXT("/Game/Props/SM_Chair"), TEXT("0123456789ABCDEF0123456789ABCDEF"), TEXT("Props")).IsValid());

	FZellvaneSaveOptions OneEntry = QuietOptions();
	// Puts all selected packages into one entry, where the two selections share dependencies
	// within a single item.
	OneEntry.bOneEntryPerAsset = false;
	FZellvaneSaveOptions Shallow = QuietOptions();
	Shallow.bShallowDependencies = true;
	struct FCase
	{
		const char* Name;
		TArray<FString> Packages;
		FZellvaneSaveOptions Options;
	};
	// Each case is planned twice, once per way of measuring, and covers a situation in which
	// sizes, file names or warnings could come out differently.
	const FCase Cases[] = {
		{"shared dependencies, an entry each", {TEXT("/Game/G/BP_Root"), TEXT("/Game/G/M_Mid")}, QuietOptions()},
		{"shared dependencies, one entry", {TEXT("/Game/G/BP_Root"), TEXT("/Game/G/M_Mid")}, OneEntry},
		{"direct dependencies only", {TEXT("/Game/G/BP_Root")}, Shallow},
		{"name clash", {TEXT("/Game/Clash/SM_Clash")}, QuietOptions()},
		{"existing entry updated", {TEXT("/Game/Props/SM_Chair")}, QuietOptions()},
		{"missing source files", {TEXT("/Game/Gone/SM_Patchy")}, QuietOptions()},
		{"companion files present and absent", {TEXT("/Game/Side/SM_Bulky"), TEXT("/Game/Side/M_Plain")}, QuietOptions()},
	};
	for (const FCase& Case : Cases)
	{
		TArray<FAssetData> Selection;
		for (const FString& Package : Case.Packages)
		{
			Selection.Add(Asset(Package));
			// An invalid selection could be dropped in both rounds alike, and the comparison would
			// then pass without testing anything.
			ASSERT_TRUE(Selection.Last().IsValid()) << Case.Name;
		}
		TArray<FString> Described[2];
		// Round 0 measures the sources one by one and serves as the reference; round 1 measures
		// them side by side. Both must start from the same files, so planning itself must not
		// change them.
		for (int32 Aside = 0; Aside < 2; ++Aside)
		{
			FZellvaneManagerTestAccess::SetSavePlanMeasuresSizesAside(Aside == 1);
			const int32 FirstWarning = FZellvaneManager::Get().GetLastWarnings().Num();
			// The counter runs on across plans, so only its growth during this plan says anything.
			const int32 MeasuredBefore = FZellvaneManagerTestAccess::SavePlanSizesMeasuredAside();
			FZellvaneManager::FSavePlan Plan;
			FText Error;
			ASSERT_TRUE(BuildPlan(Selection, Case.Options, Plan, Error)) << Case.Name << ": " << TCHAR_TO_UTF8(*Error.ToString());
			Described[Aside] = DescribePlan(Plan, FirstWarning);
			// Proves that the switch took effect: side by side, the counter grows by one for each
			// job of the plan; one by one, it does not move. Without this, two equal descriptions
			// could come from the same way of measuring.
			EXPECT_EQ(FZellvaneManagerTestAccess::SavePlanSizesMeasuredAside() - MeasuredBefore, Aside == 1 ? Plan.Jobs.Num() : 0) << Case.Name;
		}
		FZellvaneManagerTestAccess::SetSavePlanMeasuresSizesAside(true);
		// Joined into one std::string for each plan, so the comparison is exact to the letter and
		// GoogleTest can print the differing lines when it fails.
		EXPECT_EQ(std::string(TCHAR_TO_UTF8(*FString::Join(Described[1], TEXT("\n")))), std::string(TCHAR_TO_UTF8(*FString::Join(Described[0], TEXT("\n"))))) << Case.Name;
	}
}

TEST_F(SavePlan, LogsEveryStage)
{
	MakeChair();
	Scan();
	FLogCapture Log;
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	ASSERT_TRUE(BuildPlan({Asset(TEXT("/Game/Props/SM_Chair"))}, QuietOptions(), Plan, Error));
	// Each stage must log exactly one line, including the prompt and the preview, which these
	// options turn off. Labels are padded to 26 characters but not cut: "plan: redirect in-project
	// copies" has 32 and appears in full.
	for (const TCHAR* Stage : {TEXT("plan: redirect+dedupe"), TEXT("plan: save dirty assets"), TEXT("plan: redirect in-project copies"), TEXT("plan: build items"),
			 TEXT("plan: missing deps prompt"), TEXT("plan: preview dialog")})
	{
		EXPECT_EQ(Log.Count(FString::Printf(TEXT("[perf]     %-26s "), Stage)), 1) << TCHAR_TO_UTF8(Stage);
	}
	EXPECT_TRUE(Log.Contains(TEXT("[perf]     plan-item breakdown: deps=")));
	EXPECT_TRUE(Log.Contains(TEXT("ms (items=1)")));
	// The mesh figures come from the registry's tags, so planning does not need to load the mesh.
	// The material is not counted here, which is why the sum is one.
	EXPECT_TRUE(Log.Contains(TEXT("[perf] mesh-stats sources: loaded-asset=0 registry-tags=1 no-data=0 (loading cost ")));
	// The two files are the chair and its material, both too small to show in tenths of a
	// megabyte.
	EXPECT_TRUE(Log.Contains(TEXT("Save plan: 2 file(s), total 0.0 MB (main assets 0.0 MB, the rest is dependencies: textures/materials)")));
	EXPECT_TRUE(Log.Contains(TEXT("ms (assets=1 items=1 jobs=2)")));
}
