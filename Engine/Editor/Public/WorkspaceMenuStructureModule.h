#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"
#include "WorkspaceMenuStructure.h"

// The "WorkspaceMenuStructure" module, which owns the Window menu's groups.
class IWorkspaceMenuStructureModule : public IModuleInterface
{
public:
	virtual const IWorkspaceMenuStructure& GetWorkspaceMenuStructure() const = 0;
};

namespace WorkspaceMenu
{
	// Loads the module on demand.
	const IWorkspaceMenuStructure& GetMenuStructure();
}

namespace UE::StandIn::Editor::Private
{
	bool RegisterWorkspaceMenuStructureModule();
	inline const bool GWorkspaceMenuStructureModuleRegistered = RegisterWorkspaceMenuStructureModule();
}
