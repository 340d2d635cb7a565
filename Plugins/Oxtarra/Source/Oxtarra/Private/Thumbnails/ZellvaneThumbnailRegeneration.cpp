/*
 * Renders thumbnails anew for library entries and writes them into the library folder.
 * RefreshThumbnailsForEntries queues entries on ThumbnailRefreshList, and a ticker hands them one
 * at a time to RegenerateThumbnail. That method loads the asset and renders it at once; when a
 * renderable asset gives no picture yet, a second ticker retries on a copy of the entry, and when
 * there is no asset or no renderer, fallback sources are tried. After a picture is written, the
 * cached images are invalidated before the entry's record is saved.
 */
#include "ZellvaneSubsystem.h"

#include "ZellvaneLog.h"
#include "ZellvaneThumbnails.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/AssetData.h"
#include "Containers/Ticker.h"
#include "Misc/Paths.h"

#define LOCTEXT_NAMESPACE "ZellvaneSubsystem"

namespace
{
	constexpr int32 RegenerateRetryAttempts = 3;
	// The ticker waits this long before each attempt too, so three failed attempts end about 1.5
	// seconds after scheduling.
	constexpr float RetryIntervalSeconds = 0.5f;

	// What a retry works on: the entry as it was when the retry was scheduled, and the library it belonged to.
	struct FThumbnailRetryJob
	{
		FZellvaneEntry Entry;
		TSharedRef<int32> Attempts = MakeShared<int32>(0);
		int32 MaxAttempts = 0;
		FString LibraryRoot;
	};

	FText NotRenderableText()
	{
		return LOCTEXT("RegenThumbNotRenderable", "该类型在内容浏览器里也只显示类型图标（引擎本身不渲染这类资产的缩略图），Oxtarra同样显示类型图标。");
	}

	// The entry's original object path comes first, then the project copy, then the asset
	// registry's list of copies; null when none of them yields an object.
	UObject* LoadRegenerationAsset(const FZellvaneEntry& Entry)
	{
		if (!Entry.PrimaryObjectPath.IsEmpty())
		{
			if (UObject* Object = ZellvaneThumbnails::LoadAssetByObjectPath(Entry.PrimaryObjectPath))
			{
				return Object;
			}
		}
		// The copy an import made: in the entry's copy folder, else in the older folder named without the id. A
		// self-contained copy sits there under its own package name, which is never the entry's original one.
		if (UObject* Copy = ZellvaneThumbnails::LoadProjectCopyAsset(Entry))
		{
			return Copy;
		}
		// An entry that records the copy's own package as its primary one.
		TArray<FAssetData> Copies;
		if (Entry.PrimaryPackage.IsEmpty() || !FZellvaneManager::Get().GetProjectCopyAssets(Entry, Copies))
		{
			return nullptr;
		}
		const FAssetData* Match = Copies.FindByPredicate([&Entry](const FAssetData& Asset) {
			return Asset.PackageName.ToString().Equals(Entry.PrimaryPackage, ESearchCase::IgnoreCase);
		});
		return Match ? Match->GetAsset() : nullptr;
	}

	// Both paths are dropped from the cache: the old one before its name is overwritten, and the
	// new one because the same path may now hold other pixels. The record changes in memory only,
	// so the caller must save it.
	void RecordWrittenThumbnail(FZellvaneEntry& Entry, const FString& Relative)
	{
		FZellvaneThumbnailCache::Get().Invalidate(Entry.ThumbnailFile);
		FZellvaneThumbnailCache::Get().Invalidate(Relative);
		Entry.ThumbnailFile = Relative;
		Entry.bThumbnailIsPlaceholder = false;
	}

	// One attempt of a retry job; false ends the job.
	bool TickThumbnailRetry(const TSharedRef<FThumbnailRetryJob>& Job)
	{
		// Counted before the render: with a maximum of 3, failures 1 and 2 return true and wait
		// for the next tick, and failure 3 gives up.
		++*Job->Attempts;
		UObject* Object = ZellvaneThumbnails::LoadAssetByObjectPath(Job->Entry.PrimaryObjectPath);
		if (!Object)
		{
			ZellvaneNotify::Warning(LOCTEXT("RegenThumbNotInProject", "该素材还没导入到工程，无法渲染缩略图，请先导入。"), 9.0f);
			return false;
		}
		if (!ZellvaneThumbnails::CanRenderThumbnail(Object))
		{
			ZellvaneNotify::Info(LOCTEXT("RegenThumbNotRenderableRetry", "该类型在内容浏览器里也只显示类型图标（引擎本身不渲染这类资产的缩略图），Oxtarra同样显示类型图标。"), 5.0f);
			return false;
		}
		TArray<uint8> Png;
		if (!ZellvaneThumbnails::RenderAssetThumbnailPng(Object, FZellvaneSettings::Get().ThumbnailSize, Png))
		{
			if (*Job->Attempts < Job->MaxAttempts)
			{
				return true;
			}
			ZellvaneNotify::Error(LOCTEXT("RegenThumbGiven", "缩略图生成失败。该资产的渲染数据一直没准备好 —— 试试重开工程，或查看 Output Log（LogOxtarra）。"), 12.0f);
			return false;
		}
		// The root comes from the job, so a change of library while the retry waited does not
		// redirect the file.
		const FString Relative = ZellvaneThumbnails::EntryThumbnailRelativePath(Job->LibraryRoot, Job->Entry);
		if (!ZellvaneThumbnails::WritePngFile(Png, FPaths::Combine(Job->LibraryRoot, Relative)))
		{
			ZellvaneNotify::Error(LOCTEXT("RegenThumbWriteFailed", "缩略图渲染出来了，但写不进Oxtarra目录。"), 12.0f);
			return false;
		}
		FZellvaneThumbnailCache::Get().Invalidate(Relative);
		FZellvaneManager& Manager = FZellvaneManager::Get();
		// The job holds a copy that may be out of date, so the live entry is looked up by id and
		// updated instead. If it has left the list, the file stays written but no record is saved.
		if (const FZellvaneEntryPtr Listed = Manager.FindEntryById(Job->Entry.Id))
		{
			RecordWrittenThumbnail(*Listed, Relative);
			Manager.SaveEntryMetadata(*Listed);
		}
		ZellvaneNotify::Success(FText::Format(LOCTEXT("RegenThumbOkFmt", "已重新生成缩略图：{0}"), FText::FromString(Job->Entry.DisplayName)), 5.0f);
		Manager.OnLibraryChanged.Broadcast();
		return false;
	}
}

// True means that a picture was written or that a retry was scheduled, so a caller cannot take it
// as proof that the file exists already. False can also mean that the picture was written but its
// record could not be saved.
bool FZellvaneManager::RegenerateThumbnail(FZellvaneEntry& Entry)
{
	const int32 Size = FZellvaneSettings::Get().ThumbnailSize;
	const FString Relative = ZellvaneThumbnails::EntryThumbnailRelativePath(GetLibraryRoot(), Entry);
	const FString Target = FPaths::Combine(GetLibraryRoot(), Relative);
	bool bNoRenderer = false;
	if (UObject* Object = LoadRegenerationAsset(Entry))
	{
		const bool bRenderable = ZellvaneThumbnails::CanRenderThumbnail(Object);
		TArray<uint8> Png;
		if (ZellvaneThumbnails::RenderAssetThumbnailPng(Object, Size, Png) && ZellvaneThumbnails::WritePngFile(Png, Target))
		{
			RecordWrittenThumbnail(Entry, Relative);
			return SaveEntryMetadata(Entry);
		}
		// The type has a renderer, so the failure may pass. The fallback sources are not tried in
		// this case, and the record stays as it is until a retry succeeds.
		if (bRenderable)
		{
			RetryThumbnailAsync(Entry, RegenerateRetryAttempts);
			ZellvaneNotify::Info(LOCTEXT("RegenThumbRetrying", "正在准备该素材，稍后会自动生成缩略图。"), 5.0f);
			return true;
		}
		UE_LOG(LogOxtarra, Display, TEXT("[thumb-refresh] \"%s\" (%s): the engine has no thumbnail renderer for this asset type -> type icon, no retry"),
			*Entry.DisplayName, *Entry.PrimaryClass);
		bNoRenderer = true;
	}
	FString Tag;
	if (OxtarraThumbRepair::TryFallbackSources(Entry, Target, Tag))
	{
		RecordWrittenThumbnail(Entry, Relative);
		SaveEntryMetadata(Entry);
		return true;
	}
	ZellvaneNotify::Info(bNoRenderer ? NotRenderableText()
		: LOCTEXT("RegenThumbNotInProject", "该素材不在当前工程中：不会自动导入。没有可用的素材包缩略图时，请先“导入到内容浏览器”再刷新。"), 5.0f);
	return false;
}

void FZellvaneManager::RetryThumbnailAsync(const FZellvaneEntry& Entry, int32 MaxAttempts)
{
	const TSharedRef<FThumbnailRetryJob> Job = MakeShared<FThumbnailRetryJob>();
	Job->Entry = Entry;
	Job->MaxAttempts = MaxAttempts;
	Job->LibraryRoot = FZellvaneSettings::Get().GetLibraryRoot();
	// The lambda shares ownership of the job, which lives until TickThumbnailRetry returns false
	// and the ticker is removed.
	FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Job](float) { return TickThumbnailRetry(Job); }), RetryIntervalSeconds);
}

void FZellvaneManager::RefreshThumbnailsForEntries(const TArray<FZellvaneEntryPtr>& InEntries)
{
	for (const FZellvaneEntryPtr& Entry : InEntries)
	{
		if (Entry.IsValid() && !ThumbnailRefreshList.Contains(Entry))
		{
			ThumbnailRefreshList.Add(Entry);
		}
	}
	// A running ticker reads the same list, so it reaches the entries just added; a second one
	// would process two entries per frame.
	if (ThumbnailRefreshList.IsEmpty() || bThumbnailRefreshTickerActive)
	{
		return;
	}
	bThumbnailRefreshTickerActive = true;
	UE_LOG(LogOxtarra, Display, TEXT("[thumb-refresh] queued %d entr(ies)"), ThumbnailRefreshList.Num());
	FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([](float DeltaTime) { return FZellvaneManager::Get().TickRefreshThumbnails(DeltaTime); }), 0.0f);
}

bool FZellvaneManager::TickRefreshThumbnails(float DeltaTime)
{
	if (ThumbnailRefreshList.IsEmpty())
	{
		// The flag is cleared one tick after the last entry, when the list is found empty. Two
		// entries therefore take three ticks, and entries added before the third are handled by
		// the same ticker.
		bThumbnailRefreshTickerActive = false;
		OnLibraryChanged.Broadcast();
		UE_LOG(LogOxtarra, Display, TEXT("[thumb-refresh] done"));
		return false;
	}
	const FZellvaneEntryPtr Entry = ThumbnailRefreshList[0];
	// Removed before the work starts, so a refresh requested while this entry is processed can
	// queue it again.
	ThumbnailRefreshList.RemoveAt(0);
	if (Entry.IsValid())
	{
		const bool bOk = RegenerateThumbnail(*Entry);
		UE_LOG(LogOxtarra, Display, TEXT("[thumb-refresh] \"%s\" -> %s (left %d)"), *Entry->DisplayName, bOk ? TEXT("ok") : TEXT("failed"), ThumbnailRefreshList.Num());
		OnLibraryChanged.Broadcast();
	}
	return true;
}

#undef LOCTEXT_NAMESPACE
