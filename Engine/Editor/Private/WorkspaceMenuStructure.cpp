/*
 * Builds the groups under which editor tabs are listed, as two separate trees: one for windows,
 * one for tools. The module creates them at start-up and frees them at shut-down. GetMenuStructure
 * is the way in and loads the module on demand.
 */
#include "WorkspaceMenuStructureModule.h"

#include "Modules/ModuleManager.h"

// LOCTEXT takes its namespace from this macro, so it must be defined before the first use and is
// undefined at the end.
#define LOCTEXT_NAMESPACE "UnrealEditor"

namespace
{
	class FWorkspaceMenuStructure : public IWorkspaceMenuStructure
	{
	public:
		FWorkspaceMenuStructure()
			: Root(FWorkspaceItem::NewGroup(LOCTEXT("WorkspaceRoot", "Window")))
			, ToolsRoot(FWorkspaceItem::NewGroup(LOCTEXT("ToolsRoot", "Tools")))
			, LevelEditor(Root->AddGroup(LOCTEXT("LevelEditorCategory", "Level Editor")))
			, Tools(ToolsRoot->AddGroup(LOCTEXT("ToolsCategory", "Tools")))
			, DeveloperMisc(ToolsRoot->AddGroup(LOCTEXT("DeveloperToolsMisc", "Miscellaneous")))
		{
		}

		TSharedRef<FWorkspaceItem> GetStructureRoot() const override { return Root; }
		TSharedRef<FWorkspaceItem> GetToolsStructureRoot() const override { return ToolsRoot; }
		TSharedRef<FWorkspaceItem> GetLevelEditorCategory() const override { return LevelEditor; }
		// This group and the miscellaneous one are siblings under ToolsRoot; the level editor
		// group hangs under Root.
		TSharedRef<FWorkspaceItem> GetToolsCategory() const override { return Tools; }
		TSharedRef<FWorkspaceItem> GetDeveloperToolsMiscCategory() const override { return DeveloperMisc; }

	private:
		// Members are initialised in declaration order, so both roots must stay above the groups,
		// which are added to them in the constructor.
		TSharedRef<FWorkspaceItem> Root;
		TSharedRef<FWorkspaceItem> ToolsRoot;
		TSharedRef<FWorkspaceItem> LevelEditor;
		TSharedRef<FWorkspaceItem> Tools;
		TSharedRef<FWorkspaceItem> DeveloperMisc;
	};

	class FWorkspaceMenuStructureModule : public IWorkspaceMenuStructureModule
	{
	public:
		void StartupModule() override { Structure = MakeUnique<FWorkspaceMenuStructure>(); }
		void ShutdownModule() override { Structure.Reset(); }
		// Valid only between StartupModule and ShutdownModule, since Structure is empty outside
		// that span.
		const IWorkspaceMenuStructure& GetWorkspaceMenuStructure() const override { return *Structure; }

	private:
		TUniquePtr<FWorkspaceMenuStructure> Structure;
	};
}

namespace UE::StandIn::Editor::Private
{
	bool RegisterWorkspaceMenuStructureModule()
	{
		FModuleManager::Get().RegisterStaticallyLinkedModule(FName(TEXT("WorkspaceMenuStructure")),
			[]() -> IModuleInterface* { return new FWorkspaceMenuStructureModule(); });
		return true;
	}
}

namespace WorkspaceMenu
{
	const IWorkspaceMenuStructure& GetMenuStructure()
	{
		// The checked load treats a missing module as a fatal error. The reference must not be
		// kept beyond the module's shut-down.
		return FModuleManager::LoadModuleChecked<IWorkspaceMenuStructureModule>(FName(TEXT("WorkspaceMenuStructure"))).GetWorkspaceMenuStructure();
	}
}

#undef LOCTEXT_NAMESPACE
