#pragma once

#include "EditorIntegration/WindowedEditorFixture.h"
#include "TileTestSupport.h"
#include "SZellvaneBrowser.h"
#include "SZellvaneTile.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Subsystems/AssetEditorSubsystem.h"
#include "Widgets/Docking/SDockTab.h"

#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Misc/FileHelper.h"
#include "Misc/FrameLoop.h"
#include "UObject/UObjectGlobals.h"
#include "ZellvaneThumbnailCache.h"
#include "Testing/FramePump.h"

using namespace UE::StandIn::Slate::Testing;

// The editor frame on a virtual display, with a library saved from the sample project's assets.
class FWindowedTileTest : public FOxtarraWindowedEditorTest
{
protected:
	FWindowedTileTest() { bSampleContent = true; }

	// One entry per asset; returns the saved entries by display name.
	static TMap<FString, FZellvaneEntryPtr> SaveSamples(const TArray<FString>& ObjectPaths)
	{
		TArray<FZellvaneEntryPtr> Saved;
		SaveSampleAssets(ObjectPaths, true, Saved);
		TMap<FString, FZellvaneEntryPtr> ByName;
		for (const FZellvaneEntryPtr& Entry : Saved)
		{
			ByName.Add(Entry->DisplayName, Entry);
		}
		return ByName;
	}

	// What the background thumbnail queue does for an entry: its rendered picture replaces the placeholder.
	static void RenderThumbnailNow(const FZellvaneEntryPtr& Entry)
	{
		FZellvaneManagerTestAccess::Queue().Remove(Entry);
		FZellvaneManagerTestAccess::PriorityIds().Remove(Entry->Id);
		TArray<uint8> Png;
		// The queue's own fallback for an asset that renders nothing (a Blueprint without a stored picture).
		if (!ZellvaneThumbnails::RenderAssetThumbnailPng(ZellvaneThumbnails::LoadAssetByObjectPath(Entry->PrimaryObjectPath), 256, Png))
		{
			ASSERT_TRUE(ZellvaneThumbnails::MakeFallbackThumbnailPng(Entry->PrimaryClass, 256, Png));
		}
		FZellvaneManager& Manager = FZellvaneManager::Get();
		ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(Png, FPaths::Combine(Manager.GetLibraryRoot(), Entry->ThumbnailFile)));
		Entry->bThumbnailIsPlaceholder = false;
		Manager.SaveEntryMetadata(*Entry);
		FZellvaneThumbnailCache::Get().Invalidate(Entry->ThumbnailFile);
	}

	// The asset leaves the project: its file goes and its loaded object with it.
	static void RemoveFromProject(const FString& PackageName, const FString& AssetName)
	{
		IFileManager::Get().Delete(*FPackageName::LongPackageNameToFilename(PackageName, TEXT(".uasset")));
		if (UObject* Loaded = StaticFindObject(UObject::StaticClass(), nullptr, *(PackageName + TEXT(".") + AssetName)))
		{
			Loaded->MarkAsGarbage();
		}
	}
};
