#include "LevelEditor.h"

#include "Editor.h"
#include "GameFramework/Actor.h"

#include "Framework/Commands/UICommandList.h"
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

namespace UE::StandIn::Testing
{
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
