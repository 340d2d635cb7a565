#pragma once

#include "CoreMinimal.h"

class FSceneInterface;
class FSceneView;
class FSceneViewFamily;

// What an extension is asked about: the scene a family is about to render.
struct FSceneViewExtensionContext
{
	FSceneViewExtensionContext() = default;
	explicit FSceneViewExtensionContext(FSceneInterface* InScene) : Scene(InScene) {}

	FSceneInterface* Scene = nullptr;
};

// Code outside the renderer that adjusts view families and their views before they render.
class ISceneViewExtension
{
public:
	virtual ~ISceneViewExtension() = default;

	virtual void SetupViewFamily(FSceneViewFamily& InViewFamily) = 0;
	virtual void SetupView(FSceneViewFamily& InViewFamily, FSceneView& InView) = 0;
	virtual bool IsActiveThisFrame(const FSceneViewExtensionContext& Context) const { return true; }
};

// The engine's registry of view extensions (GEngine->ViewExtensions). Extensions are held weakly: one that its
// owner released is no longer gathered. Nothing of the stand-in registers one.
class FSceneViewExtensions
{
public:
	template <typename ExtensionType, typename... TArgs>
	TSharedRef<ExtensionType, ESPMode::ThreadSafe> NewExtension(TArgs&&... Args)
	{
		TSharedRef<ExtensionType, ESPMode::ThreadSafe> Extension = MakeShared<ExtensionType, ESPMode::ThreadSafe>(Forward<TArgs>(Args)...);
		KnownExtensions.Add(TWeakPtr<ISceneViewExtension, ESPMode::ThreadSafe>(Extension));
		return Extension;
	}

	// The live extensions that are active for the context, in registration order.
	TArray<TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>> GatherActiveExtensions(const FSceneViewExtensionContext& Context) const;

private:
	TArray<TWeakPtr<ISceneViewExtension, ESPMode::ThreadSafe>> KnownExtensions;
};
