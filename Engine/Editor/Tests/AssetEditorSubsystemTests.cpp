/*
 * Runs the asset editor subsystem through opening, listing and closing one mesh, inside an editor
 * engine that the fixture starts for each test. Opening is tried by path and by object, with a
 * missing asset and a null object as the refused cases.
 */
#include "Editor.h"
#include "EditorTestProject.h"
#include "Editor/EditorEngine.h"
#include "StandIn/EditorEngineLifetime.h"
#include "Subsystems/AssetEditorSubsystem.h"
#include "Testing/StandInTestAssetFactory.h"

class AssetEditorSubsystem : public FEditorTestProject
{
protected:
	void SetUp() override
	{
		FEditorTestProject::SetUp();
		// The test project is set up first and torn down last, so the engine runs entirely within
		// its lifetime.
		ASSERT_NE(UE::StandIn::Editor::StartEditorEngine(), nullptr);
	}
	void TearDown() override
	{
		UE::StandIn::Editor::StopEditorEngine();
		FEditorTestProject::TearDown();
	}
};

TEST_F(AssetEditorSubsystem, OpensLoadableAssetsAndClosesThem)
{
	UAssetEditorSubsystem* Editors = GEditor->GetEditorSubsystem<UAssetEditorSubsystem>();
	ASSERT_NE(Editors, nullptr);
	EXPECT_EQ(GEditor->GetEditorSubsystem<UAssetEditorSubsystem>(), Editors) << "one per editor";

	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/Props/SM_Box")));
	EXPECT_TRUE(Editors->OpenEditorForAsset(FSoftObjectPath(TEXT("/Game/Props/SM_Box.SM_Box"))));
	EXPECT_FALSE(Editors->OpenEditorForAsset(FSoftObjectPath(TEXT("/Game/Props/SM_Gone.SM_Gone")))) << "cannot be loaded";
	EXPECT_FALSE(Editors->OpenEditorForAsset(nullptr));
	const TArray<UObject*> Open = Editors->GetAllEditedAssets();
	ASSERT_EQ(Open.Num(), 1);
	EXPECT_EQ(Open[0]->GetName(), TEXT("SM_Box"));
	// This time by object instead of by path; both must lead to the same single entry.
	EXPECT_TRUE(Editors->OpenEditorForAsset(Open[0]));
	EXPECT_EQ(Editors->GetAllEditedAssets().Num(), 1) << "an open asset is not opened twice";
	EXPECT_FALSE(Editors->FindEditorTab(Open[0]).IsValid()) << "no tab without the windowed host";

	Editors->CloseAllEditorsForAsset(Open[0]);
	EXPECT_TRUE(Editors->GetAllEditedAssets().IsEmpty());
}
