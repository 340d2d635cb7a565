/*
 * Declares the module that holds the shared asset tools object and hands out references to it.
 */
#pragma once

#include "CoreMinimal.h"
#include "IAssetTools.h"
#include "Modules/ModuleInterface.h"

class FAssetToolsModule : public IModuleInterface
{
public:
	void StartupModule() override;
	void ShutdownModule() override;

	IAssetTools& Get() const;
	static IAssetTools& GetModule();

private:
	TSharedPtr<IAssetTools> AssetTools;
};

namespace UE::StandIn::Editor::Private
{
	bool RegisterAssetToolsModule();
	/* Registers the module during static initialisation; being inline, it runs once however many
	   files include this header. */
	inline const bool GAssetToolsModuleRegistered = RegisterAssetToolsModule();
}
