#include "LevelEditor.h"

#include "Editor.h"
#include "GameFramework/Actor.h"

#include "Framework/Commands/UICommandList.h"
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

void FLevelEditorModule::StartupModule()
{
	RegisterMenus();
	FGlobalTabmanager::Get()->RegisterNomadTabSpawner(LevelEditorTabName, FOnSpawnTab::CreateLambda([this](const FSpawnTabArgs&) {
		TSharedRef<SLevelViewport> Viewport = SNew(SLevelViewport);
		ActiveLevelViewport = Viewport;
		return SNew(SDockTab).TabRole(ETabRole::MajorTab).Label(LOCTEXT("LevelEditorTabLabel", "Level Editor"))[Viewport];
	}))
		.SetDisplayName(LOCTEXT("LevelEditorTab", "Level Editor"));
}

void FLevelEditorModule::ShutdownModule()
{
	FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(LevelEditorTabName);
	LevelViewportContextMenuExtenders.Reset();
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
