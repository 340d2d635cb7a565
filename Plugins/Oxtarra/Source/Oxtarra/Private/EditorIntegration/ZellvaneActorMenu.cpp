/*
 * Adds two entries to the actor menu of the level viewport that save the assets behind actors into
 * the library. The extender binds the selection to a delegate, which builds the entries, and a
 * click runs one of the two save functions. Both follow the same path: CollectActorAssets gathers
 * assets from each actor into one list, RemoveNonGameAssets filters it, and the manager saves the
 * rest. An empty list ends in a warning to the user.
 */
#include "ZellvaneActorMenu.h"

#include "Zellvane.h"
#include "ZellvaneLog.h"
#include "ZellvaneStyle.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "Components/SkeletalMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Engine/Blueprint.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "EngineUtils.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "Framework/MultiBox/MultiBoxExtender.h"
#include "GameFramework/Actor.h"
#include "UObject/Package.h"

#define LOCTEXT_NAMESPACE "ZellvaneModule"

namespace
{
	// Package and asset name together identify an asset, so a mesh used by fifty actors is added
	// once. Null is accepted, which lets callers pass the mesh of a component that has none.
	void AddUnique(TArray<FAssetData>& Assets, const UObject* Asset)
	{
		if (Asset == nullptr)
		{
			return;
		}
		const FAssetData Data(Asset);
		const bool bPresent = Assets.ContainsByPredicate(
			[&Data](const FAssetData& Each) { return Each.PackageName == Data.PackageName && Each.AssetName == Data.AssetName; });
		if (!bPresent)
		{
			Assets.Add(Data);
		}
	}

	// The actor's Blueprint when it comes from the project's content.
	const UBlueprint* ProjectBlueprintOf(const AActor& Actor)
	{
		// A native class fails this cast and gives null, which sends the caller on to the mesh
		// components.
		const UBlueprintGeneratedClass* Generated = Cast<UBlueprintGeneratedClass>(Actor.GetClass());
		const UBlueprint* Blueprint = Generated != nullptr ? Cast<UBlueprint>(Generated->ClassGeneratedBy) : nullptr;
		if (Blueprint == nullptr || Blueprint->GetOutermost() == nullptr)
		{
			return nullptr;
		}
		// The package "/Game/Props/Lamp" passes and "/Engine/Lamp" does not. The closing slash
		// keeps other mount points that merely begin with the same letters from matching.
		return Blueprint->GetOutermost()->GetName().StartsWith(TEXT("/Game/"), ESearchCase::IgnoreCase) ? Blueprint : nullptr;
	}

	UWorld* EditorWorld()
	{
		return GEditor != nullptr ? GEditor->GetEditorWorldContext().World() : nullptr;
	}
}

TSharedRef<FExtender> OnExtendLevelViewportContextMenu(const TSharedRef<FUICommandList> CommandList, const TArray<AActor*> SelectedActors)
{
	// Held weakly, because an actor can be deleted between the opening of the menu and the click,
	// and the menu must not keep it alive.
	TArray<TWeakObjectPtr<AActor>> Actors;
	for (AActor* Actor : SelectedActors)
	{
		if (Actor != nullptr)
		{
			Actors.Add(Actor);
		}
	}
	TSharedRef<FExtender> Extender = MakeShared<FExtender>();
	Extender->AddMenuExtension("ActorOptions", EExtensionHook::After, CommandList, FMenuExtensionDelegate::CreateStatic(&AddActorContextMenuEntries, Actors));
	return Extender;
}

void AddActorContextMenuEntries(FMenuBuilder& MenuBuilder, TArray<TWeakObjectPtr<AActor>> Actors)
{
	const FSlateIcon SaveIcon(FZellvaneStyle::GetStyleSetName(), "Oxtarra.Save");
	// Decided once, from the number of pointers and not from live actors, so the entry stays
	// enabled when an actor disappears later; the collecting step then skips it.
	const bool bHadSelection = !Actors.IsEmpty();
	MenuBuilder.AddMenuEntry(LOCTEXT("SaveActorToLibrary", "导出到Oxtarra"),
		LOCTEXT("SaveActorToLibraryTip", "把选中 Actor 使用的资产（蓝图/网格，连同全部依赖）收进Oxtarra，随处都能复用。"), SaveIcon,
		FUIAction(FExecuteAction::CreateLambda([Actors]() { SaveSelectedActorsAssets(Actors); }),
			FCanExecuteAction::CreateLambda([bHadSelection]() { return bHadSelection; })),
		NAME_None, EUserInterfaceActionType::Button);
	// Needs just the editor to be enabled; whether a level is open is tested on the click.
	MenuBuilder.AddMenuEntry(LOCTEXT("SaveLevelToLibrary", "导出所有到Oxtarra"),
		LOCTEXT("SaveLevelToLibraryTip", "把这个关卡里所有 Actor 用到的素材（蓝图/网格，含全部依赖）收进Oxtarra"), SaveIcon,
		FUIAction(FExecuteAction::CreateStatic(&SaveLevelActorsAssets), FCanExecuteAction::CreateLambda([]() { return GEditor != nullptr; })), NAME_None,
		EUserInterfaceActionType::Button);
}

void SaveSelectedActorsAssets(const TArray<TWeakObjectPtr<AActor>>& Actors)
{
	TArray<FAssetData> Assets;
	for (const TWeakObjectPtr<AActor>& Actor : Actors)
	{
		// Get returns null for an actor that has been destroyed, and CollectActorAssets ignores
		// null.
		CollectActorAssets(Actor.Get(), Assets);
	}
	// Must come before the test for emptiness, so that actors built from engine meshes alone lead
	// to the warning and not to a save of nothing.
	RemoveNonGameAssets(Assets);
	if (Assets.IsEmpty())
	{
		ZellvaneNotify::Warning(LOCTEXT("ActorHasNoMesh", "选中的 Actor 没有可保存的资产（蓝图或网格）"), 9.0f);
		return;
	}
	UE_LOG(LogOxtarra, Log, TEXT("Saving %d asset(s) from the selected actor(s) to the library"), Assets.Num());
	FZellvaneManager::Get().SaveAssetsAndNotify(Assets);
}

void SaveLevelActorsAssets()
{
	UWorld* World = EditorWorld();
	if (World == nullptr)
	{
		ZellvaneNotify::Warning(LOCTEXT("NoWorldToExport", "没有打开任何关卡"), 9.0f);
		return;
	}
	TArray<FAssetData> Assets;
	for (TActorIterator<AActor> It(World); It; ++It)
	{
		CollectActorAssets(*It, Assets);
	}
	RemoveNonGameAssets(Assets);
	if (Assets.IsEmpty())
	{
		ZellvaneNotify::Warning(LOCTEXT("LevelHasNoMesh", "这个关卡里没有找到可保存的素材（蓝图或网格）"), 9.0f);
		return;
	}
	UE_LOG(LogOxtarra, Log, TEXT("Exporting %d asset(s) from this level to the library"), Assets.Num());
	FZellvaneManager::Get().SaveAssetsAndNotify(Assets);
}

void CollectActorAssets(const AActor* Actor, TArray<FAssetData>& InOutAssets)
{
	if (Actor == nullptr)
	{
		return;
	}
	if (const UBlueprint* Blueprint = ProjectBlueprintOf(*Actor))
	{
		AddUnique(InOutAssets, Blueprint);
		// Leaves the components out, so a mesh set just on this placed instance is not collected.
		return;
	}
	TArray<UStaticMeshComponent*> StaticMeshes;
	// Subclasses of the component count too, such as instanced static meshes.
	Actor->GetComponents(StaticMeshes);
	for (const UStaticMeshComponent* Component : StaticMeshes)
	{
		AddUnique(InOutAssets, Component->GetStaticMesh());
	}
	TArray<USkeletalMeshComponent*> SkeletalMeshes;
	Actor->GetComponents(SkeletalMeshes);
	for (const USkeletalMeshComponent* Component : SkeletalMeshes)
	{
		AddUnique(InOutAssets, Component->GetSkeletalMeshAsset());
	}
}

void RemoveNonGameAssets(TArray<FAssetData>& InOutAssets)
{
	// PackagePath is the folder without a closing slash: "/Game/Props/Chair" has "/Game/Props" and
	// stays, while "/Game/Chair" has "/Game" and is removed.
	InOutAssets.RemoveAll([](const FAssetData& Asset) { return !Asset.PackagePath.ToString().StartsWith(TEXT("/Game/"), ESearchCase::IgnoreCase); });
}

#undef LOCTEXT_NAMESPACE
