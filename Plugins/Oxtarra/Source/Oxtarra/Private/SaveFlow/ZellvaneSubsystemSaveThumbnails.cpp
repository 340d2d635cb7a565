#include "ZellvaneSubsystem.h"

#include "ExternalProjectBrowser.h"
#include "ZellvaneLog.h"
#include "ZellvaneThumbnails.h"

#include "Engine/StaticMesh.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Misc/Paths.h"
#include "UObject/Object.h"

// The picture an entry gets while it is saved: cheap sources first (an external project's cache, the thumbnail
// the engine stored in the package), a synchronous render only for small saves, else a generated placeholder;
// everything but a fresh render is also queued for the background renderer. No rung stops the save.
namespace
{
	// Saves of more items never render on the game thread.
	constexpr int32 QuickRenderMaxItems = 3;
	constexpr float MeshBuildPollSeconds = 0.025f;
	constexpr double MeshBuildWaitSeconds = 1.5;
	// The poll count bounds the wait as well, so a clock that does not move (a frozen test clock) cannot hold
	// the game thread for ever.
	constexpr int32 MeshBuildMaxPolls = 60;

	FString SaveThumbnailRelativePath(const FZellvaneEntry& Entry)
	{
		return FString::Printf(TEXT("Thumbnails/%s.png"), *Entry.Id);
	}

	bool WriteEntryThumbnail(FZellvaneEntry& Entry, const TArray<uint8>& Png)
	{
		const FString Relative = SaveThumbnailRelativePath(Entry);
		if (!ZellvaneThumbnails::WritePngFile(Png, FPaths::Combine(FZellvaneSettings::Get().GetLibraryRoot(), Relative)))
		{
			return false;
		}
		Entry.ThumbnailFile = Relative;
		return true;
	}

	// True when the mesh's build finished within the wait.
	bool WaitForMeshBuild(UObject* Object, const TFunction<void(float)>& PollSleep)
	{
		UStaticMesh* const Mesh = Cast<UStaticMesh>(Object);
		if (!Mesh || !Mesh->IsCompiling())
		{
			return true;
		}
		const double Start = FPlatformTime::Seconds();
		for (int32 Poll = 0; Poll < MeshBuildMaxPolls && Mesh->IsCompiling() && FPlatformTime::Seconds() - Start < MeshBuildWaitSeconds; ++Poll)
		{
			if (PollSleep)
			{
				PollSleep(MeshBuildPollSeconds);
			}
			else
			{
				FPlatformProcess::Sleep(MeshBuildPollSeconds);
			}
		}
		return !Mesh->IsCompiling();
	}

	// The quick render of a small save; true when the entry got a rendered picture.
	bool TryQuickRender(FZellvaneEntry& Entry, UObject* Object, int32 ThumbnailSize, const TFunction<void(float)>& MeshBuildPollSleep)
	{
		const TCHAR* const Name = *Entry.DisplayName;
		if (!Object)
		{
			UE_LOG(LogOxtarra, Display, TEXT("[thumb-save] quick render skipped for \"%s\" (asset not loaded)"), Name);
			return false;
		}
		if (!ZellvaneThumbnails::CanRenderThumbnail(Object))
		{
			UE_LOG(LogOxtarra, Display, TEXT("[thumb-save] quick render skipped for \"%s\" (no renderer for this class)"), Name);
			return false;
		}
		if (!WaitForMeshBuild(Object, MeshBuildPollSleep))
		{
			UE_LOG(LogOxtarra, Display, TEXT("[thumb-save] quick render skipped for \"%s\" (render data still building after 1.5 s)"), Name);
			return false;
		}
		const double Start = FPlatformTime::Seconds();
		TArray<uint8> Png;
		if (!ZellvaneThumbnails::RenderAssetThumbnailPng(Object, ThumbnailSize, Png) || Png.Num() < 1)
		{
			UE_LOG(LogOxtarra, Display, TEXT("[thumb-save] quick render failed for \"%s\" - falling back to the background queue"), Name);
			return false;
		}
		if (!WriteEntryThumbnail(Entry, Png))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[thumb-save] quick render write failed for \"%s\""), Name);
			return false;
		}
		Entry.bThumbnailIsPlaceholder = false;
		UE_LOG(LogOxtarra, Display, TEXT("[thumb-save] quick synchronous render for \"%s\" (%.0f ms)"), Name, (FPlatformTime::Seconds() - Start) * 1000.0);
		return true;
	}

	// The cheap sources; true when one of them gave the entry its picture.
	bool TryCachedThumbnail(FZellvaneEntry& Entry, UObject* Object)
	{
		TArray<uint8> Png;
		if (OxtarraExternalProjectUI::TryGetAuthoritativeThumbnailPng(Entry, Png) && WriteEntryThumbnail(Entry, Png))
		{
			Entry.bThumbnailIsPlaceholder = false;
			return true;
		}
		if (Object && ZellvaneThumbnails::GetStoredThumbnailPng(Object, Png) && WriteEntryThumbnail(Entry, Png))
		{
			Entry.bThumbnailIsPlaceholder = false;
			UE_LOG(LogOxtarra, Display, TEXT("[thumb-save] used the engine's stored thumbnail for \"%s\" (%d bytes)"), *Entry.DisplayName, Png.Num());
			return true;
		}
		return false;
	}

	void WritePlaceholderThumbnail(FZellvaneEntry& Entry, int32 ThumbnailSize)
	{
		TArray<uint8> Png;
		if (ZellvaneThumbnails::MakeFallbackThumbnailPng(Entry.PrimaryClass, ThumbnailSize, Png) && WriteEntryThumbnail(Entry, Png))
		{
			Entry.bThumbnailIsPlaceholder = true;
		}
	}
}

void FZellvaneManager::MakeSaveTimeThumbnail(const FZellvaneEntryPtr& Entry, int32 ThumbnailSize, int32 PlanItemCount)
{
	if (!Entry.IsValid())
	{
		return;
	}
	UObject* const Object = Entry->PrimaryObjectPath.IsEmpty() ? nullptr : ZellvaneThumbnails::LoadAssetByObjectPath(Entry->PrimaryObjectPath);
	const bool bCached = TryCachedThumbnail(*Entry, Object);
	if (!bCached)
	{
		if (PlanItemCount <= QuickRenderMaxItems && TryQuickRender(*Entry, Object, ThumbnailSize, MeshBuildPollSleep))
		{
			return;
		}
		WritePlaceholderThumbnail(*Entry, ThumbnailSize);
	}
	QueueThumbnailGeneration(Entry, true);
	UE_LOG(LogOxtarra, Log, TEXT("thumbnail of \"%s\" queued for background generation (%d asset(s) in this batch)"), *Entry->DisplayName, PlanItemCount);
}
