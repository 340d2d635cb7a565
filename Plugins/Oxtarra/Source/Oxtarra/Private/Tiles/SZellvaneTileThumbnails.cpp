#include "SZellvaneTile.h"

#include "ZellvaneLog.h"
#include "ZellvaneStyle.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneThumbnailCache.h"
#include "ZellvaneThumbnails.h"

#include "AssetThumbnail.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/Paths.h"
#include "ThumbnailRendering/ThumbnailManager.h"
#include "Widgets/Layout/SBox.h"

#define LOCTEXT_NAMESPACE "ZellvaneTile"

namespace
{
	constexpr int32 MaxTileThumbnailKeys = 512;
	constexpr uint32 TileThumbnailPixels = 128;
	constexpr double TileWidgetWindowSeconds = 0.016;
	constexpr int32 TileWidgetsPerWindow = 2;
	constexpr double TileThumbnailRecheckSeconds = 1.5;

	// Shared between every tile and kept until the module unloads; keys ignore case. Allocated once and never
	// freed: parked widgets must not be torn down after the application that drew them at process exit.
	struct FTileThumbnailMaps
	{
		TMap<FString, TSharedPtr<FAssetThumbnail>> Shared;
		TArray<FString> SharedOrder;
		TMap<FString, TSharedPtr<SWidget>> Parked;
		TArray<FString> ParkedOrder;
		double WindowStart = 0.0;
		int32 WindowCount = 0;
	};

	FTileThumbnailMaps& TileThumbnailMaps()
	{
		static FTileThumbnailMaps* Maps = new FTileThumbnailMaps();
		return *Maps;
	}

	bool IsUsableThumbnailRecord(const FAssetData& Data)
	{
		return !Data.PackageName.IsNone() && !Data.AssetName.IsNone();
	}

	// The shared engine thumbnail of the key, made (and registered) when the map has none.
	TSharedPtr<FAssetThumbnail> FindOrMakeSharedThumbnail(const FString& Key, const FAssetData& Asset)
	{
		FTileThumbnailMaps& Maps = TileThumbnailMaps();
		if (const TSharedPtr<FAssetThumbnail>* Found = Maps.Shared.Find(Key))
		{
			return *Found;
		}
		TSharedPtr<FAssetThumbnail> Made = MakeShared<FAssetThumbnail>(Asset, TileThumbnailPixels, TileThumbnailPixels, SZellvaneTile::GetSharedThumbnailPool());
		Maps.Shared.Add(Key, Made);
		Maps.SharedOrder.Add(Key);
		SZellvaneTile::TrimThumbnailMap();
		return Made;
	}

	// At most two widgets per window across all tiles; false when this window is used up.
	bool TakeWidgetSlot()
	{
		FTileThumbnailMaps& Maps = TileThumbnailMaps();
		const double Now = FPlatformTime::Seconds();
		if (Now - Maps.WindowStart > TileWidgetWindowSeconds)
		{
			Maps.WindowStart = Now;
			Maps.WindowCount = 0;
		}
		else if (Maps.WindowCount >= TileWidgetsPerWindow)
		{
			return false;
		}
		++Maps.WindowCount;
		return true;
	}
}

void SZellvaneTile::SetUpProjectThumbnail()
{
	FTileThumbnailMaps& Maps = TileThumbnailMaps();
	const FString Key = Entry->Id + TEXT("|") + ProjectAssetData.GetObjectPathString();
	SharedThumbnail = FindOrMakeSharedThumbnail(Key, ProjectAssetData);
	if (const TSharedPtr<SWidget>* Parked = Maps.Parked.Find(Key))
	{
		if (Parked->IsValid())
		{
			ThumbnailWidget = *Parked;
			Maps.Parked.Remove(Key);
			const TSharedPtr<FAssetThumbnail>* Shared = Maps.Shared.Find(Key);
			SharedThumbnail = Shared ? *Shared : nullptr;
			ThumbnailKey = Key;
			return;
		}
		Maps.Parked.Remove(Key);
	}
	PendingThumbnailAsset = ProjectAssetData;
	PendingThumbnailKey = Key;
}

void SZellvaneTile::MakeThumbnailWidget()
{
	if (ThumbnailWidget.IsValid() || PendingThumbnailKey.IsEmpty() || !IsUsableThumbnailRecord(PendingThumbnailAsset))
	{
		return;
	}
	if (!TakeWidgetSlot())
	{
		return;
	}
	// Drawing the project's asset loads it with what it uses as that is on disk now, and a loaded asset never sees a
	// file that arrives later: while files of the entry are missing from the project (an import, a drag, brings
	// them), the tile keeps its library picture or type icon rather than leave a broken asset loaded.
	if (Manager && !Manager->IsEntryCompleteInProject(*Entry))
	{
		PendingThumbnailKey.Reset();
		PendingThumbnailAsset = FAssetData();
		return;
	}
	SharedThumbnail = FindOrMakeSharedThumbnail(PendingThumbnailKey, PendingThumbnailAsset);
	ThumbnailWidget = SharedThumbnail->MakeThumbnailWidget();
	SetProjectThumbnailPart(ThumbnailWidget.ToSharedRef());
	ThumbnailKey = PendingThumbnailKey;
	PendingThumbnailKey.Reset();
	PendingThumbnailAsset = FAssetData();
}

TSharedPtr<FAssetThumbnailPool> SZellvaneTile::GetSharedThumbnailPool()
{
	if (UThumbnailManager* ThumbnailManager = UThumbnailManager::TryGet())
	{
		if (TSharedPtr<FAssetThumbnailPool> Pool = ThumbnailManager->GetSharedThumbnailPool())
		{
			return Pool;
		}
	}
	static TSharedPtr<FAssetThumbnailPool>* FallbackPool = new TSharedPtr<FAssetThumbnailPool>(MakeShared<FAssetThumbnailPool>(4096, 0.005, 3));
	return *FallbackPool;
}

void SZellvaneTile::TrimThumbnailMap()
{
	FTileThumbnailMaps& Maps = TileThumbnailMaps();
	while (Maps.SharedOrder.Num() > MaxTileThumbnailKeys)
	{
		Maps.Shared.Remove(Maps.SharedOrder[0]);
		Maps.SharedOrder.RemoveAt(0);
	}
}

void SZellvaneTile::ParkThumbnailWidget(const FString& Key, const TSharedPtr<SWidget>& Widget)
{
	FTileThumbnailMaps& Maps = TileThumbnailMaps();
	if (Key.IsEmpty() || !Widget.IsValid() || Maps.Parked.Contains(Key))
	{
		return;
	}
	Maps.Parked.Add(Key, Widget);
	Maps.ParkedOrder.Add(Key);
	// A key taken and parked again stands twice in the list; dropping its older place drops the newer parking too.
	while (Maps.ParkedOrder.Num() > MaxTileThumbnailKeys)
	{
		Maps.Parked.Remove(Maps.ParkedOrder[0]);
		Maps.ParkedOrder.RemoveAt(0);
	}
}

bool SZellvaneTile::IsThumbnailShared(const FString& Key)
{
	return TileThumbnailMaps().Shared.Contains(Key);
}

TSharedPtr<SWidget> SZellvaneTile::FindParkedThumbnailWidget(const FString& Key)
{
	const TSharedPtr<SWidget>* Found = TileThumbnailMaps().Parked.Find(Key);
	return Found ? *Found : nullptr;
}

bool SZellvaneTile::ShowsTypeIcon() const
{
	return bThumbnailFileMissing || (Entry.IsValid() && FZellvaneThumbnailCache::Get().UsesTypeIcon(*Entry));
}

bool SZellvaneTile::HasTypeIcon() const
{
	return Entry.IsValid() && ZellvaneThumbnails::GetTypeIconBrush(Entry->PrimaryClass) != nullptr;
}

const FSlateBrush* SZellvaneTile::GetFallbackThumbnailBrush() const
{
	if (!Entry.IsValid() || !Manager)
	{
		return FZellvaneStyle::GetBrush("Zellvane.Placeholder");
	}
	const FString Root = Manager->GetLibraryRoot();
	FZellvaneThumbnailCache& Cache = FZellvaneThumbnailCache::Get();
	Cache.RevalidateMissingFile(*Entry, Root);
	if (ShowsTypeIcon() && HasTypeIcon())
	{
		return FZellvaneStyle::GetBrush("Zellvane.Placeholder");
	}
	return Cache.GetBrushForEntry(*Entry, Root);
}

bool SZellvaneTile::ShouldShowProjectThumbnail() const
{
	return ThumbnailWidget.IsValid() && Entry.IsValid() && const_cast<SZellvaneTile*>(this)->IsInProjectCached() && ShowsTypeIcon();
}

bool SZellvaneTile::IsThumbnailGenerationPending() const
{
	return Entry.IsValid() && FZellvaneManager::Get().IsThumbnailGenerationPending(*Entry);
}

FText SZellvaneTile::GetStatusText() const
{
	if (!Entry.IsValid())
	{
		return FText::GetEmpty();
	}
	if (IsThumbnailGenerationPending())
	{
		return LOCTEXT("TileThumbnailGenerating", "生成中…");
	}
	FString ClassName = Entry->PrimaryClass;
	int32 Cut = INDEX_NONE;
	if (ClassName.FindLastChar(TEXT('.'), Cut))
	{
		ClassName = ClassName.RightChop(Cut + 1);
	}
	if (ClassName.FindLastChar(TEXT(':'), Cut))
	{
		ClassName = ClassName.RightChop(Cut + 1);
	}
	return FText::FromString(ClassName);
}

EVisibility SZellvaneTile::GetProjectThumbnailVisibility() const
{
	return ShouldShowProjectThumbnail() ? EVisibility::Visible : EVisibility::Collapsed;
}

EVisibility SZellvaneTile::GetTypeIconVisibility() const
{
	const bool bVisible = Entry.IsValid() && !IsThumbnailGenerationPending() && !ShouldShowProjectThumbnail() && ShowsTypeIcon() && HasTypeIcon();
	return bVisible ? EVisibility::Visible : EVisibility::Collapsed;
}

EVisibility SZellvaneTile::GetStatusVisibility() const
{
	if (!Entry.IsValid())
	{
		return EVisibility::Collapsed;
	}
	if (IsThumbnailGenerationPending())
	{
		return EVisibility::Visible;
	}
	return ShowsTypeIcon() && !HasTypeIcon() ? EVisibility::Visible : EVisibility::Collapsed;
}

void SZellvaneTile::Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime)
{
	SCompoundWidget::Tick(AllottedGeometry, InCurrentTime, InDeltaTime);
	LookForProjectThumbnailAgain();
	MakeThumbnailWidget();
	RecheckThumbnailFile(InCurrentTime);
	UpdateStatusText();
	TickFileCheck(InCurrentTime);
}

// An entry that comes into the project while its tile is shown (a double-click import, an import from the menu)
// gets the project's picture as a tile made then would, once its files are all there: a level or another entry that
// keeps its type icon otherwise showed the icon until the panel was made again.
void SZellvaneTile::LookForProjectThumbnailAgain()
{
	if (!Manager || !Entry.IsValid() || ThumbnailWidget.IsValid() || !PendingThumbnailKey.IsEmpty())
	{
		return;
	}
	if (!IsInProjectCached() || InProjectStamp == ProjectThumbnailStamp)
	{
		return;
	}
	ProjectThumbnailStamp = InProjectStamp;
	FindProjectAssetData();
	if (!IsUsableThumbnailRecord(ProjectAssetData))
	{
		return;
	}
	SetUpProjectThumbnail();
	if (ThumbnailWidget.IsValid())
	{
		// Taken from the parking: it goes into the thumbnail layer as it would at construction.
		SetProjectThumbnailPart(ThumbnailWidget.ToSharedRef());
	}
}

void SZellvaneTile::RecheckThumbnailFile(double CurrentTime)
{
	if (!bThumbnailFileMissing || !Manager || !Entry.IsValid() || CurrentTime - LastThumbnailCheckTime < TileThumbnailRecheckSeconds)
	{
		return;
	}
	LastThumbnailCheckTime = CurrentTime;
	const FString Root = Manager->GetLibraryRoot();
	IFileManager& Files = IFileManager::Get();
	const bool bFound = (!Entry->ThumbnailFile.IsEmpty() && Files.FileExists(*FPaths::Combine(Root, Entry->ThumbnailFile)))
		|| (!Entry->Id.IsEmpty() && Files.FileExists(*FPaths::Combine(Root, TEXT("Thumbnails"), Entry->Id + TEXT(".png"))));
	if (!bFound)
	{
		return;
	}
	bThumbnailFileMissing = false;
	Invalidate(EInvalidateWidgetReason::Paint);
	UE_LOG(LogOxtarra, Display, TEXT("[tile] 缩略图后到 -> 换真图: %s"), *Entry->DisplayName);
}

#undef LOCTEXT_NAMESPACE
