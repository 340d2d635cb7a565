/*
 * Checks the services around the editor: scripted desktop dialogs, the Content Browser's menus,
 * syncs and drops, and the saving of packages. The dialog and browser tests call the public
 * interface and then read what the test hooks recorded, while the save tests look for files on
 * disk in a test project. Scripted answers have to be queued before the call that uses them. Hook
 * state and loaded modules outlast a single call, so several tests reset or unload what they
 * changed.
 */
#include "AssetRegistry/AssetRegistryModule.h"
#include "ContentBrowserModule.h"
#include "DesktopPlatformModule.h"
#include "EditorTestProject.h"
#include "FileHelpers.h"
#include "Materials/Material.h"
#include "Modules/ModuleManager.h"
#include "Testing/ContentBrowserTestHooks.h"
#include "Testing/DesktopPlatformTestHooks.h"
#include "Testing/MessageDialogHooks.h"
#include "Testing/StandInTestAssetFactory.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "Testing/SlateTestDriver.h"
#include "ToolMenus.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

using namespace UE::StandIn::Testing;

TEST(DesktopPlatform, ScriptedAnswersAndNoDialogService)
{
	IDesktopPlatform* Platform = FDesktopPlatformModule::Get();
	ASSERT_NE(Platform, nullptr);
	TArray<FString> Files;
	EXPECT_FALSE(Platform->OpenFileDialog(nullptr, TEXT("Import"), TEXT("/tmp"), FString(), TEXT("Zip (*.zip)|*.zip"), EFileDialogFlags::Multiple, Files))
		<< "nothing scripted: no dialog service";
	EXPECT_TRUE(Files.IsEmpty());

	// Answers are taken in the order pushed: the open dialog gets a.zip and b.zip, the first save
	// dialog is handed two paths but returns one, the second save dialog is cancelled, and the
	// folder dialog gets /tmp/folder.
	PushDesktopDialogAnswer({true, {TEXT("/tmp/a.zip"), TEXT("/tmp/b.zip")}});
	PushDesktopDialogAnswer({true, {TEXT("/tmp/x.zip"), TEXT("/tmp/y.zip")}});
	PushDesktopDialogAnswer({false, {}});
	PushDesktopDialogAnswer({true, {TEXT("/tmp/folder")}});
	EXPECT_TRUE(Platform->OpenFileDialog(nullptr, TEXT("Import"), TEXT("/tmp"), FString(), TEXT("*.zip"), EFileDialogFlags::Multiple, Files));
	EXPECT_EQ(Files.Num(), 2);
	EXPECT_TRUE(Platform->SaveFileDialog(nullptr, TEXT("Export"), TEXT("/tmp"), TEXT("x.zip"), TEXT("*.zip"), EFileDialogFlags::None, Files));
	EXPECT_EQ(Files.Num(), 1) << "a save dialog gives one file";
	EXPECT_FALSE(Platform->SaveFileDialog(nullptr, TEXT("Export"), TEXT("/tmp"), TEXT("x.zip"), TEXT("*.zip"), EFileDialogFlags::None, Files));
	FString Folder;
	// Only the address matters: it serves as a window handle that no other call could have passed.
	int ParentStandIn = 0;
	EXPECT_TRUE(Platform->OpenDirectoryDialog(&ParentStandIn, TEXT("Library"), TEXT("/tmp"), Folder));
	EXPECT_EQ(Folder, TEXT("/tmp/folder"));

	const TArray<FDesktopDialogRecord>& Records = GetDesktopDialogRecords();
	// The four scripted calls and the unanswered first one make five. Index 0 is that first call,
	// 2 is the first save dialog and 4 is the folder dialog.
	ASSERT_EQ(Records.Num(), 5);
	EXPECT_FALSE(Records[0].bAnswered);
	EXPECT_EQ(Records[2].DefaultFile, TEXT("x.zip"));
	EXPECT_EQ(Records[4].Kind, EDesktopDialogKind::OpenDirectory);
	EXPECT_EQ(Records[0].ParentWindowHandle, nullptr);
	EXPECT_EQ(Records[4].ParentWindowHandle, &ParentStandIn) << "the parent handle is recorded as passed";
}

TEST(DesktopPlatform, ThePlatformCanBeMissing)
{
	// The switch stays off until it is reset, so later dialog tests depend on the reset below.
	SetDesktopPlatformAvailable(false);
	EXPECT_EQ(FDesktopPlatformModule::Get(), nullptr);
	ResetDesktopDialogs();
	EXPECT_NE(FDesktopPlatformModule::Get(), nullptr) << "a reset brings it back";
}

TEST(ContentBrowser, RegistersItsBaseAssetMenuWhenToolMenusAreUp)
{
	// ToolMenus is loaded first, because the Content Browser adds its menu to it while starting
	// up.
	FModuleManager::Get().LoadModule(TEXT("ToolMenus"));
	FModuleManager::Get().LoadModule(TEXT("ContentBrowser"));
	UToolMenu* Menu = UToolMenus::Get()->FindMenu(TEXT("ContentBrowser.AssetContextMenu"));
	ASSERT_NE(Menu, nullptr);
	TArray<FName> Sections;
	for (const FToolMenuSection& Section : Menu->GetSections())
	{
		Sections.Add(Section.Name);
	}
	// Comparing whole arrays checks the order of the sections too, and that there are no others.
	EXPECT_EQ(Sections, (TArray<FName>{TEXT("AssetContextExploreMenuOptions"), TEXT("AssetContextReferences"), TEXT("AssetContextSourceControl")}))
		<< "the asset actions come with the class-specific part";
	// Unloaded in reverse order, so the Content Browser goes while the menus it registered with
	// are still there.
	FModuleManager::Get().UnloadModule(TEXT("ContentBrowser"));
	FModuleManager::Get().UnloadModule(TEXT("ToolMenus"));
}

TEST(ContentBrowser, AssetViewMenuAppliesEveryExtenderWithTheSelection)
{
	FSlateTestDriver Driver;
	FContentBrowserModule& Module = FModuleManager::LoadModuleChecked<FContentBrowserModule>(FName(TEXT("ContentBrowser")));
	TArray<int32> SeenCounts;
	// The extender notes how many assets it was given, so SeenCounts shows both the selection size
	// and the number of calls.
	Module.GetAllAssetViewContextMenuExtenders().Add(FContentBrowserMenuExtender_SelectedAssets::CreateLambda([&SeenCounts](const TArray<FAssetData>& Assets) {
		SeenCounts.Add(Assets.Num());
		TSharedRef<FExtender> Extender = MakeShared<FExtender>();
		// The entry is tied to the "GetAssetActions" extension point and is added only when the
		// menu is built.
		Extender->AddMenuExtension("GetAssetActions", EExtensionHook::After, nullptr, FMenuExtensionDelegate::CreateLambda([](FMenuBuilder& Builder) {
			Builder.AddMenuEntry(FText::FromString(TEXT("Added")), FText::GetEmpty(), FSlateIcon(), FUIAction());
		}));
		return Extender;
	}));
	// Two default-constructed assets are enough, since only their number is read. One call with
	// two assets gives {2}.
	Driver.OpenWindow(MakeAssetViewContextMenu({FAssetData(), FAssetData()}), FVector2D(300.0, 300.0));
	Driver.Frame();
	EXPECT_EQ(SeenCounts, TArray<int32>{2});
	EXPECT_TRUE(Driver.FindByText(TEXT("Added")).IsValid());
	// The extender did not add this entry, so finding it shows that the menu's own entries remain
	// beside the added one.
	EXPECT_TRUE(Driver.FindByText(TEXT("Duplicate")).IsValid());
	FModuleManager::Get().UnloadModule(TEXT("ContentBrowser"));
}

TEST(ContentBrowser, RecordsSyncsAndOffersDropsToExtenders)
{
	FContentBrowserModule& Module = FModuleManager::LoadModuleChecked<FContentBrowserModule>(FName(TEXT("ContentBrowser")));
	FAssetData Asset;
	Module.Get().SyncBrowserToAssets({Asset}, false, true);
	Module.Get().ForceShowPluginContent(false);
	ASSERT_EQ(GetContentBrowserSyncs().Num(), 1);
	EXPECT_EQ(GetForceShowPluginContentCalls().Num(), 1);
	TArray<FAssetData> Selected;
	Module.Get().GetSelectedAssets(Selected);
	EXPECT_EQ(Selected.Num(), 1) << "a sync selects the assets";

	const FAssetViewDragAndDropExtender::FPayload Payload(nullptr, {}, {});
	// No extender is registered yet, so nobody takes the drop and the result is false.
	EXPECT_FALSE(DropOnContentBrowserAssetView(Payload));
	int32 Offered = 0;
	// Returning true claims the drop, and the same payload that was turned down above is now
	// accepted.
	Module.GetAssetViewDragAndDropExtenders().Add(FAssetViewDragAndDropExtender(
		FAssetViewDragAndDropExtender::FOnDropDelegate::CreateLambda([&Offered](const FAssetViewDragAndDropExtender::FPayload&) { ++Offered; return true; })));
	EXPECT_TRUE(DropOnContentBrowserAssetView(Payload));
	EXPECT_EQ(Offered, 1);
}

// Adds nothing to its base; gtest names the suite after the fixture class, so this gives the save
// tests their own name.
class PromptForCheckoutAndSaveTest : public FEditorTestProject
{
};

TEST_F(PromptForCheckoutAndSaveTest, SavesDirtyPackagesThatTheRegistryReadsBack)
{
	// Written to disk first and then loaded, so the test covers saving over an existing file. The
	// object path repeats the name: package, dot, object.
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/M/M_Saved"), FLinearColor(0.2f, 0.2f, 0.9f)));
	UMaterial* Material = Cast<UMaterial>(StaticLoadObject(UMaterial::StaticClass(), nullptr, TEXT("/Game/M/M_Saved.M_Saved")));
	ASSERT_NE(Material, nullptr);
	Material->BaseColor = FLinearColor(0.9f, 0.1f, 0.1f);
	ASSERT_TRUE(Material->MarkPackageDirty());
	// This package exists in memory only, so saving it has to create the file. M_Clean is never
	// marked dirty.
	UPackage* NewPackage = CreatePackage(TEXT("/Game/M/M_New"));
	UMaterial* NewMaterial = NewObject<UMaterial>(NewPackage, FName(TEXT("M_New")), EObjectFlags(RF_Public | RF_Standalone));
	ASSERT_NE(NewMaterial, nullptr);
	NewPackage->SetDirtyFlag(true);
	UPackage* Clean = CreatePackage(TEXT("/Game/M/M_Clean"));

	TArray<UPackage*> Failed;
	// The first flag limits saving to dirty packages and the second turns the prompt off, so no
	// answer is needed. Of the three packages passed in, M_Clean is left out.
	EXPECT_EQ(FEditorFileUtils::PromptForCheckoutAndSave({Material->GetOutermost(), NewPackage, Clean}, true, false, &Failed, false, false),
		FEditorFileUtils::PR_Success);
	EXPECT_TRUE(Failed.IsEmpty());
	EXPECT_FALSE(NewPackage->IsDirty());
	EXPECT_FALSE(std::filesystem::exists(ContentFile("M/M_Clean.uasset"))) << "clean packages are not saved with bCheckDirty";

	IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(FName(TEXT("AssetRegistry"))).Get();
	// The true forces a rescan, so the files just written are read even if the folder was scanned
	// before.
	Registry.ScanPathsSynchronous({TEXT("/Game/")}, true);
	TArray<FAssetData> Assets;
	Registry.GetAssetsByPath(FName(TEXT("/Game/M")), Assets);
	// M_Saved and M_New are found; M_Clean was never written.
	EXPECT_EQ(Assets.Num(), 2);
}

TEST_F(PromptForCheckoutAndSaveTest, DeclinedPromptSavesNothing)
{
	UPackage* Package = CreatePackage(TEXT("/Game/M/M_Declined"));
	ASSERT_NE(NewObject<UMaterial>(Package, FName(TEXT("M_Declined")), EObjectFlags(RF_Public | RF_Standalone)), nullptr);
	Package->SetDirtyFlag(true);
	// Queued beforehand because the question is asked inside the save call, where the second true
	// turns the prompt on.
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::No);
	EXPECT_EQ(FEditorFileUtils::PromptForCheckoutAndSave({Package}, true, true), FEditorFileUtils::PR_Declined);
	// The package is dirty and would otherwise be saved, so the absent file shows that No stops
	// the write itself, not just the return value.
	EXPECT_FALSE(std::filesystem::exists(ContentFile("M/M_Declined.uasset")));
}
