#include "LevelEditor.h"

#include "Editor.h"
#include "GameFramework/Actor.h"

#include "Framework/Commands/UICommandList.h"
#include "Framework/Docking/LayoutService.h"
#include "Framework/Docking/TabManager.h"
#include "LevelEditorViewport.h"
#include "SLevelViewport.h"
#include "Slate/SceneViewport.h"
#include "Widgets/Docking/SDockTab.h"
#include "Modules/ModuleManager.h"
#include "Testing/LevelEditorTestHooks.h"

namespace UE::StandIn::Editor::Private
{
	bool RegisterLevelEditorModule()
	{
		FModuleManager::Get().RegisterStaticallyLinkedModule(FName(TEXT("LevelEditor")), []() -> IModuleInterface* { return new FLevelEditorModule(); });
		return true;
	}
}

#define LOCTEXT_NAMESPACE "LevelEditor"

const FName FLevelEditorModule::LevelEditorTabName(TEXT("LevelEditor"));

const FName FLevelEditorModule::LevelEditorViewportTabName(TEXT("LevelEditorViewport"));
const FName FLevelEditorModule::ContentBrowserTabName(TEXT("ContentBrowserTab1"));
// The version goes up with a change of the default arrangement, so that a layout saved before it gives way to it.
const FName FLevelEditorModule::DefaultLayoutName(TEXT("LevelEditor_Layout_v1.1"));

void FLevelEditorModule::StartupModule()
{
	RegisterMenus();
	FGlobalTabmanager::Get()->RegisterNomadTabSpawner(LevelEditorTabName, FOnSpawnTab::CreateRaw(this, &FLevelEditorModule::SpawnLevelEditor))
		.SetDisplayName(LOCTEXT("LevelEditorTab", "Level Editor"))
		.SetMenuType(ETabSpawnerMenuType::Hidden);
}

void FLevelEditorModule::ShutdownModule()
{
	FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(LevelEditorTabName);
	LevelEditorTabManager.Reset();
	LevelViewportContextMenuExtenders.Reset();
}

TSharedRef<FTabManager::FLayout> FLevelEditorModule::MakeDefaultLayout()
{
	// The viewport in the middle with the stack beside it that takes nomad tabs, the Content Browser below both. A
	// nomad tab docks there the first time it opens; the tool panels that land there are wide (a drawer, a wall of
	// tiles and a details column side by side), so the stack takes most of the width, which the viewport gets back
	// whole while the stack holds no tab.
	return FTabManager::NewLayout(DefaultLayoutName)
		->AddArea(FTabManager::NewPrimaryArea()->SetOrientation(Orient_Vertical)
			->Split(FTabManager::NewSplitter()->SetOrientation(Orient_Horizontal)->SetSizeCoefficient(0.7f)
				->Split(FTabManager::NewStack()->SetSizeCoefficient(0.3f)->AddTab(LevelEditorViewportTabName, ETabState::OpenedTab))
				->Split(FTabManager::NewStack()->SetSizeCoefficient(0.7f)->SetExtensionId(FTabManager::NomadTabStackId)))
			->Split(FTabManager::NewStack()->SetSizeCoefficient(0.3f)->AddTab(ContentBrowserTabName, ETabState::OpenedTab)));
}

TSharedRef<SDockTab> FLevelEditorModule::SpawnLevelEditor(const FSpawnTabArgs& Args)
{
	TSharedRef<SDockTab> MajorTab = SNew(SDockTab).TabRole(ETabRole::MajorTab).Label(LOCTEXT("LevelEditorTabLabel", "Level Editor"));
	LevelEditorTabManager = FGlobalTabmanager::Get()->NewTabManager(MajorTab);
	LevelEditorTabManager->RegisterTabSpawner(LevelEditorViewportTabName, FOnSpawnTab::CreateLambda([this](const FSpawnTabArgs&) {
		TSharedRef<SLevelViewport> Viewport = SNew(SLevelViewport);
		ActiveLevelViewport = Viewport;
		return SNew(SDockTab).TabRole(ETabRole::PanelTab).Label(LOCTEXT("ViewportTabLabel", "Viewport"))[Viewport];
	}))
		.SetDisplayName(LOCTEXT("ViewportTab", "Viewport"));
	// The arrangement the user left is kept in the project's layout file; it is written as the editor quits.
	const FString LayoutFile = FLayoutSaveRestore::GetAdditionalLayoutConfigIni();
	LevelEditorTabManager->SetOnPersistLayout(FTabManager::FOnPersistLayout::CreateLambda([LayoutFile](const TSharedRef<FTabManager::FLayout>& Layout) {
		FLayoutSaveRestore::SaveToConfig(LayoutFile, Layout);
	}));
	const TSharedRef<FTabManager::FLayout> Layout = FLayoutSaveRestore::LoadFromConfig(LayoutFile, MakeDefaultLayout());
	const TSharedPtr<SWidget> Content = LevelEditorTabManager->RestoreFrom(Layout, Args.GetOwnerWindow());
	MajorTab->SetContent(Content.IsValid() ? Content.ToSharedRef() : SNullWidget::NullWidget);
	return MajorTab;
}

#undef LOCTEXT_NAMESPACE

namespace
{
	bool GFailNextDropObjects = false;
}

namespace UE::StandIn::Testing
{
	// The client lets go of the viewport before either goes.
	FTestLevelViewport::~FTestLevelViewport()
	{
		if (Client.IsValid())
		{
			Client->Viewport = nullptr;
		}
		Client.Reset();
		Viewport.Reset();
	}

	TSharedRef<FTestLevelViewport> MakeTestLevelViewport(const FIntPoint& Size, const FVector& CameraLocation, const FRotator& CameraRotation,
		const FVector2D& WindowPosition, bool bPerspective, float OrthoZoom)
	{
		TSharedRef<FTestLevelViewport> Test = MakeShared<FTestLevelViewport>();
		Test->Client = MakeShared<FLevelEditorViewportClient>();
		Test->Viewport = MakeShared<FSceneViewport>(Test->Client.Get(), nullptr);
		Test->Client->Viewport = Test->Viewport.Get();
		Test->Viewport->UpdateViewportSize(FGeometry(WindowPosition, FVector2D(Size.X, Size.Y), 1.0f));
		Test->Client->SetViewportType(bPerspective ? LVT_Perspective : LVT_OrthoXY);
		Test->Client->GetViewTransform().SetLocation(CameraLocation);
		Test->Client->GetViewTransform().SetRotation(CameraRotation);
		Test->Client->ViewTransformOrthographic.SetOrthoZoom(OrthoZoom);
		return Test;
	}

	void FailNextDropObjectsAtCoordinates()
	{
		GFailNextDropObjects = true;
	}

	bool ConsumeDropFailure()
	{
		const bool bFail = GFailNextDropObjects;
		GFailNextDropObjects = false;
		return bFail;
	}

	TArray<TSharedRef<FExtender>> BuildLevelViewportContextMenuExtenders(const TArray<AActor*>& SelectedActors)
	{
		TArray<TSharedRef<FExtender>> Extenders;
		FLevelEditorModule* Module = FModuleManager::GetModulePtr<FLevelEditorModule>(FName(TEXT("LevelEditor")));
		if (!Module)
		{
			return Extenders;
		}
		const TSharedRef<FUICommandList> Commands = MakeShared<FUICommandList>();
		for (const FLevelViewportMenuExtender_SelectedActors& Extender : Module->GetAllLevelViewportContextMenuExtenders())
		{
			if (Extender.IsBound())
			{
				Extenders.Add(Extender.Execute(Commands, SelectedActors));
			}
		}
		return Extenders;
	}

	TArray<TSharedRef<FExtender>> BuildLevelViewportContextMenuExtenders()
	{
		TArray<AActor*> Selected;
		if (GEditor && GEditor->GetSelectedActors())
		{
			GEditor->GetSelectedActors()->GetSelectedObjects(Selected);
		}
		return BuildLevelViewportContextMenuExtenders(Selected);
	}
}
