/*
 * Hosts a level view in a Slate widget, turns dragged assets into preview and then placed actors,
 * and builds the context menu for the selected actors. Construct ties together the client, the
 * scene viewport and the viewport widget, and has to run before the event handlers, which rely on
 * them. A drag repeats OnDragOver to move the preview and ends in OnDragLeave or OnDrop, both of
 * which remove it. Screen positions go through the scene viewport, which turns them into pixels
 * for the client.
 */
#include "SLevelViewport.h"

#include "Editor.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Commands/UICommandList.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "GameFramework/Actor.h"
#include "LevelEditor.h"
#include "Modules/ModuleManager.h"
#include "Selection.h"

#include "DragAndDrop/AssetDragDropOp.h"
#include "LevelEditorViewport.h"
#include "Slate/SceneViewport.h"
#include "Widgets/SViewport.h"

SLevelViewport::SLevelViewport() = default;

SLevelViewport::~SLevelViewport()
{
	// The client draws into the viewport: it lets go of it before the viewport goes.
	if (LevelViewportClient.IsValid())
	{
		LevelViewportClient->Viewport = nullptr;
	}
	SceneViewport.Reset();
	LevelViewportClient.Reset();
}

void SLevelViewport::Construct(const FArguments& InArgs)
{
	// The client comes first because the scene viewport takes a raw pointer to it, and the client
	// gets a raw pointer back. This widget's members keep both alive, and the destructor undoes
	// the link.
	LevelViewportClient = MakeShared<FLevelEditorViewportClient>(StaticCastSharedRef<SLevelViewport>(AsShared()));
	SAssignNew(ViewportWidget, SViewport).ViewportSize(InArgs._ViewportSize);
	SceneViewport = MakeShared<FSceneViewport>(LevelViewportClient.Get(), ViewportWidget);
	ViewportWidget->SetViewportInterface(SceneViewport.ToSharedRef());
	LevelViewportClient->Viewport = SceneViewport.Get();
	ChildSlot[ViewportWidget.ToSharedRef()];
}

void SLevelViewport::OnMouseEnter(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	SCompoundWidget::OnMouseEnter(MyGeometry, MouseEvent);
	LevelViewportClient->SetCurrentViewport();
}

bool SLevelViewport::GetDraggedObjects(const FDragDropEvent& DragDropEvent, TArray<UObject*>& OutObjects) const
{
	OutObjects.Reset();
	TSharedPtr<FAssetDragDropOp> Operation = DragDropEvent.GetOperationAs<FAssetDragDropOp>();
	// Drags of any other kind give false, which the handlers turn into Unhandled so that another
	// widget can take them.
	if (!Operation.IsValid() || !Operation->HasAssets())
	{
		return false;
	}
	for (const FAssetData& Asset : Operation->GetAssets())
	{
		// GetAsset may load the asset, and gives null when that fails; such assets are skipped.
		if (UObject* Object = Asset.GetAsset())
		{
			OutObjects.Add(Object);
		}
	}
	// True means that this is an asset drag; the list can still be empty if no asset could be
	// loaded.
	return true;
}

void SLevelViewport::OnDragEnter(const FGeometry& MyGeometry, const FDragDropEvent& DragDropEvent)
{
	// During a drag Slate sends drag events in place of the plain enter event, so the client is
	// made current here as well.
	LevelViewportClient->SetCurrentViewport();
}

void SLevelViewport::OnDragLeave(const FDragDropEvent& DragDropEvent)
{
	LevelViewportClient->DestroyDropPreviewActors();
}

FReply SLevelViewport::OnDragOver(const FGeometry& MyGeometry, const FDragDropEvent& DragDropEvent)
{
	TArray<UObject*> Objects;
	if (!GetDraggedObjects(DragDropEvent, Objects))
	{
		return FReply::Unhandled();
	}
	// Must come before GetMouseX and GetMouseY, which return the position stored here.
	SceneViewport->UpdateMousePosition(DragDropEvent.GetScreenSpacePosition());
	bool bVisible = false;
	LevelViewportClient->UpdateDropPreviewActors(SceneViewport->GetMouseX(), SceneViewport->GetMouseY(), Objects, bVisible);
	return FReply::Handled();
}

FReply SLevelViewport::OnDrop(const FGeometry& MyGeometry, const FDragDropEvent& DragDropEvent)
{
	TArray<UObject*> Objects;
	if (!GetDraggedObjects(DragDropEvent, Objects))
	{
		return FReply::Unhandled();
	}
	// The preview goes first, so that the level does not hold it beside the actors about to be
	// placed.
	LevelViewportClient->DestroyDropPreviewActors();
	SceneViewport->UpdateMousePosition(DragDropEvent.GetScreenSpacePosition());
	TArray<AActor*> NewActors;
	const bool bPlaced = LevelViewportClient->DropObjectsAtCoordinates(SceneViewport->GetMouseX(), SceneViewport->GetMouseY(), Objects, NewActors);
	return bPlaced ? FReply::Handled() : FReply::Unhandled();
}

#define LOCTEXT_NAMESPACE "LevelViewportContextMenu"

void SLevelViewport::SummonActorContextMenu()
{
	TArray<AActor*> Selected;
	if (GEditor)
	{
		GEditor->GetSelectedActors()->GetSelectedObjects(Selected);
	}
	// The extenders and the menu share this command list, so actions an extender binds in it can
	// be run from the menu.
	const TSharedRef<FUICommandList> Commands = MakeShared<FUICommandList>();
	TArray<TSharedPtr<FExtender>> Extenders;
	// GetModulePtr does not load the module; if it is not loaded, the menu has just the section
	// built below.
	if (FLevelEditorModule* LevelEditor = FModuleManager::GetModulePtr<FLevelEditorModule>(FName(TEXT("LevelEditor"))))
	{
		for (const FLevelViewportMenuExtender_SelectedActors& Extender : LevelEditor->GetAllLevelViewportContextMenuExtenders())
		{
			// Executing an unbound delegate that returns a value would assert.
			if (Extender.IsBound())
			{
				Extenders.Add(Extender.Execute(Commands, Selected));
			}
		}
	}
	// The extenders are passed in before any section begins, because the builder applies them
	// while sections and entries are added. The first argument closes the menu once an entry is
	// chosen.
	FMenuBuilder Builder(true, Commands, FExtender::Combine(Extenders));
	Builder.BeginSection("ActorOptions", LOCTEXT("ActorOptionsHeading", "Actor Options"));
	// The count is captured as the menu is built, so the entry is greyed out when nothing was
	// selected at that time. The action runs later and therefore checks GEditor again.
	Builder.AddMenuEntry(LOCTEXT("SelectNone", "Select None"), LOCTEXT("SelectNoneTip", "Deselects every actor"), FSlateIcon(),
		FUIAction(FExecuteAction::CreateLambda([]() { if (GEditor) { GEditor->SelectNone(true, true); } }),
			FCanExecuteAction::CreateLambda([Count = Selected.Num()]() { return Count > 0; })));
	Builder.EndSection();
	FSlateApplication& App = FSlateApplication::Get();
	App.PushMenu(AsShared(), FWidgetPath(), Builder.MakeWidget(), App.GetCursorPos(), FPopupTransitionEffect(FPopupTransitionEffect::ContextMenu));
}

#undef LOCTEXT_NAMESPACE
