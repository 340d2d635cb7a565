#include "SZellvaneTile.h"

#include "SZellvaneBrowser.h"
#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneThumbnailCache.h"
#include "ZellvaneTileDragDropOp.h"
#include "ZellvaneTileDragState.h"
#include "ZellvaneUtils.h"
#include "ZellvaneCopyRunner.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Containers/Ticker.h"
#include "Editor.h"
#include "LevelEditorViewport.h"
#include "Engine/Texture.h"
#include "Framework/Application/SlateApplication.h"
#include "HAL/IConsoleManager.h"
#include "Materials/MaterialInterface.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/SWindow.h"

namespace
{
	IAssetRegistry& DragAssetRegistry()
	{
		return FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
	}

	FAssetData FindAssetAtObjectPath(const FString& ObjectPath)
	{
		if (ObjectPath.IsEmpty())
		{
			return FAssetData();
		}
		return DragAssetRegistry().GetAssetByObjectPath(FSoftObjectPath(ObjectPath), false, true);
	}

	// The asset of the entry's primary package, through the first of its file records that names that package.
	FAssetData FindPrimaryPackageAsset(const FZellvaneEntry& Entry)
	{
		for (const FZellvaneFileRecord& Record : Entry.Files)
		{
			if (Record.IsAssetPackageFile() && Record.PackageName.Equals(Entry.PrimaryPackage, ESearchCase::IgnoreCase))
			{
				TArray<FAssetData> Found;
				DragAssetRegistry().GetAssetsByPackageName(FName(*Record.PackageName), Found, false, true);
				return Found.Num() > 0 ? Found[0] : FAssetData();
			}
		}
		return FAssetData();
	}

	bool IsMaterialOrTexture(const UObject* Object)
	{
		return Object && (Object->IsA<UMaterialInterface>() || Object->IsA<UTexture>());
	}

	// Every import of a drag brings the whole entry: what the viewport places loads the meshes, materials and
	// textures it uses as it is loaded itself, so they must be on disk before it is; a package that arrives later
	// is never seen by the actors placed without it.
	FZellvaneImportOptions MakeDragImportOptions(EZellvaneImportConflictPolicy Policy)
	{
		FZellvaneImportOptions Options;
		Options.bInteractive = true;
		Options.ConflictPolicy = Policy;
		Options.bSyncContentBrowser = false;
		Options.bPrimaryPackageOnly = false;
		return Options;
	}

	// Of what an import handed back, the asset the entry names as its primary one.
	FAssetData PickPrimaryAsset(const FZellvaneEntryPtr& Entry, const TArray<FAssetData>& Assets)
	{
		FString Package, ObjectName;
		if (Entry->PrimaryObjectPath.Split(TEXT("."), &Package, &ObjectName, ESearchCase::CaseSensitive, ESearchDir::FromEnd) && !ObjectName.IsEmpty())
		{
			for (const FAssetData& Asset : Assets)
			{
				if (Asset.IsValid() && Asset.AssetName.ToString().Equals(ObjectName, ESearchCase::IgnoreCase))
				{
					return Asset;
				}
			}
		}
		const FAssetData Registered = SZellvaneTile::CollectProjectAssetData(Entry);
		if (Registered.IsValid())
		{
			return Registered;
		}
		return Assets[0].IsValid() ? Assets[0] : FAssetData();
	}

	void LogDragDiagnostics(const FZellvaneEntryPtr& Entry, const FZellvaneManager& Manager)
	{
		const IConsoleVariable* DragDiag = ZellvaneTileDrag::FindOrCreateDragDiagVariable();
		if (!DragDiag || DragDiag->GetInt() <= 0)
		{
			return;
		}
		const FString Root = Manager.GetLibraryRoot();
		UE_LOG(LogOxtarra, Display, TEXT("[dragdiag] drag started: entry=%s library=%s"), Entry.IsValid() ? *Entry->DisplayName : TEXT("<none>"),
			Root.IsEmpty() ? TEXT("<none>") : *Root);
	}
}

FReply SZellvaneTile::OnDragDetected(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (!Entry.IsValid() || !Manager)
	{
		return FReply::Unhandled();
	}
	if (!ZellvanePaths::CanUseEntryInCurrentEngine(Entry->EngineVersion))
	{
		ZellvaneNotify::Warning(FText::FromString(FString::Printf(
			TEXT("「%s」是 %s 版本的素材；当前工程是 %s。素材版本比当前工程**新**，只能查看，不能导入/拖放到视口（低版本素材可以导入到高版本工程）。"),
			*Entry->DisplayName, *ZellvanePaths::FormatEngineVersionForDisplay(Entry->EngineVersion),
			*ZellvanePaths::FormatEngineVersionForDisplay(ZellvanePaths::GetEngineVersionString()))), 9.0f);
		return FReply::Unhandled();
	}
	TArray<FAssetData> Assets = CollectDragStartAssets();
	// A viewport closed since the last drag must not be reached through what that drag remembered.
	ZellvaneTileDrag::ClearDragTracking();
	ZellvaneTileDrag::ClearSceneViewCache();
	const TWeakPtr<SZellvaneTile> WeakTile = StaticCastSharedRef<SZellvaneTile>(AsShared());
	FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateStatic(&SZellvaneTile::DragEndPollLambda, Entry, WeakTile), 0.0f);
	UE_LOG(LogOxtarra, Log, TEXT("Zellvane tile drag: \"%s\" -> dragging %d asset(s) (native asset drag, viewport will create them)"), *Entry->DisplayName,
		Assets.Num());

	const FSlateBrush* Fallback = GetFallbackThumbnailBrush();
	bool bUseTypeIcon = bThumbnailFileMissing;
	const FString ThumbnailFile = Entry->ThumbnailFile.IsEmpty() ? FString::Printf(TEXT("Thumbnails/%s.png"), *Entry->Id) : Entry->ThumbnailFile;
	if (FPaths::FileExists(FPaths::Combine(Manager->GetLibraryRoot(), ThumbnailFile)))
	{
		bUseTypeIcon = false;
	}
	bUseTypeIcon = bUseTypeIcon || FZellvaneThumbnailCache::Get().UsesTypeIcon(*Entry);
	LogDragDiagnostics(Entry, *Manager);

	const TSharedRef<FZellvaneTileDragDropOp> Operation = FZellvaneTileDragDropOp::New(MoveTemp(Assets), Fallback ? *Fallback : FSlateBrush(),
		bUseTypeIcon, Entry->PrimaryClass, FText::FromString(Entry->DisplayName), Entry, WeakTile);
	bDragLeftPanel = false;
	LastGhostPixel = FIntPoint(-1, -1);
	FTSTicker::GetCoreTicker().AddTicker(
		FTickerDelegate::CreateStatic(&SZellvaneTile::DragTrackingLambda, WeakTile, TWeakPtr<FZellvaneTileDragDropOp>(Operation)), 0.0f);
	ActiveDragOp = Operation;
	bDropHandled = false;
	bDragImportedEntry = false;
	bDragCancelled = false;
	bDragImportFailed = false;
	LevelActorCountAtDragStart = GEditor ? CountLevelActors(ZellvaneTileDrag::GetEditorWorld()) : -1;
	return FReply::Handled().BeginDragDrop(Operation);
}

TArray<FAssetData> SZellvaneTile::CollectDragStartAssets()
{
	TArray<FAssetData> Assets;
	FAssetData Found = FindAssetAtObjectPath(Entry->PrimaryObjectPath);
	if (!Found.IsValid())
	{
		Found = FindPrimaryPackageAsset(*Entry);
	}
	// Loading the primary asset (the check below does) loads what it uses as it is on disk now, and a loaded asset
	// never sees a package that arrives later: while some files of the entry are missing from the project, the drag
	// starts empty, as for an entry not in it at all, and leaving the panel brings them before anything loads.
	if (Found.IsValid() && Manager->IsEntryInProject(*Entry) && !Manager->IsEntryCompleteInProject(*Entry))
	{
		UE_LOG(LogOxtarra, Display, TEXT("[drag] \"%s\": in the project, but not every file of it is -> drag starts with **zero writes**; the missing ones come when the cursor leaves the panel"),
			*Entry->DisplayName);
		return Assets;
	}
	if (Found.IsValid())
	{
		Assets.Add(Found);
	}
	const int32 Removed = Assets.RemoveAll([](const FAssetData& Asset) { return IsDragAssetMissing(Asset); });
	if (Removed > 0)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("[drag] filtered out %d asset(s) whose package file is missing on disk (would make the viewport ensure 'AssetObj was null')"),
			Removed);
	}
	if (Assets.Num() > 0)
	{
		bInProject = true;
	}
	else
	{
		UE_LOG(LogOxtarra, Display, TEXT("[drag] \"%s\": not in the project yet -> drag starts with **zero writes**; will import when the cursor leaves the panel"),
			*Entry->DisplayName);
	}
	return Assets;
}

bool SZellvaneTile::DragTrackingLambda(float DeltaTime, TWeakPtr<SZellvaneTile> WeakTile, TWeakPtr<FZellvaneTileDragDropOp> WeakOp)
{
	const TSharedPtr<SZellvaneTile> Tile = WeakTile.Pin();
	if (!Tile.IsValid())
	{
		return false;
	}
	if (!FSlateApplication::IsInitialized() || !FSlateApplication::Get().IsDragDropping())
	{
		Tile->HandleViewportDrop();
		return false;
	}
	const TSharedPtr<SWindow> Window = FSlateApplication::Get().FindWidgetWindow(Tile.ToSharedRef());
	if (!Window.IsValid())
	{
		return true;
	}
	const FVector2D Cursor = FSlateApplication::Get().GetCursorPos();
	const TSharedPtr<FZellvaneTileDragDropOp> Operation = WeakOp.Pin();
	FVector2D Screen = Operation.IsValid() ? Operation->LastScreenPosition : FVector2D(-1.0, -1.0);
	if (ZellvaneTileDrag::IsOffScreenPosition(Screen) && !ZellvaneTileDrag::IsOffScreenPosition(Cursor))
	{
		Screen = Cursor;
	}
	if (!ZellvaneTileDrag::IsOffScreenPosition(Screen))
	{
		ZellvaneTileDrag::SetLastDragScreenPosition(Screen);
		if (FLevelEditorViewportClient* Client = FindViewportUnderCursor(Screen))
		{
			ZellvaneTileDrag::SetLastDragViewportClient(Client);
			if (Operation.IsValid())
			{
				Tile->UpdateDragGhost(Client, Screen, Operation);
			}
		}
	}
	if (Tile->IsCursorOutsidePanel(Cursor, Window.ToSharedRef()) && !Tile->bDragLeftPanel)
	{
		Tile->OnFirstPanelLeave(Operation);
	}
	return true;
}

bool SZellvaneTile::IsCursorOutsidePanel(const FVector2D& CursorPosition, const TSharedRef<SWindow>& Window) const
{
	const TSharedPtr<SZellvaneBrowser> Panel = ZellvaneActiveBrowser.Pin();
	if (Panel.IsValid())
	{
		const FGeometry& Geometry = Panel->GetCachedGeometry();
		const FVector2D Size = Geometry.GetLocalSize();
		if (Size.X > 1.0 && Size.Y > 1.0)
		{
			const FSlateRenderTransform Transform = Geometry.GetAccumulatedRenderTransform();
			const FVector2D TopLeft = Transform.TransformPoint(FVector2D(0.0, 0.0));
			const FVector2D BottomRight = Transform.TransformPoint(Size);
			return !FSlateRect(TopLeft, BottomRight).ContainsPoint(CursorPosition);
		}
	}
	const FVector2D Origin = Window->GetPositionInScreen();
	const FVector2D End = Origin + Window->GetSizeInScreen();
	return CursorPosition.X < Origin.X || CursorPosition.Y < Origin.Y || CursorPosition.X > End.X || CursorPosition.Y > End.Y;
}

void SZellvaneTile::OnFirstPanelLeave(const TSharedPtr<FZellvaneTileDragDropOp>& Operation)
{
	bDragLeftPanel = true;
	const FString Name = Entry.IsValid() ? Entry->DisplayName : TEXT("?");
	if (Manager && Entry.IsValid())
	{
		const FAssetData Found = FindAssetAtObjectPath(Entry->PrimaryObjectPath);
		if (Found.IsValid() && Manager->IsEntryCompleteInProject(*Entry))
		{
			TakeIntoDrag(Operation, {Found});
		}
		else
		{
			// The import keeps every file that is here and brings the rest, before anything of the entry loads; the
			// drag carries its assets from the frame it has brought them.
			const TWeakPtr<SZellvaneTile> WeakTile = SharedThis(this);
			const TWeakPtr<FZellvaneTileDragDropOp> WeakOperation = Operation;
			ImportOncePerDragThen([WeakTile, WeakOperation](const TArray<FAssetData>& Taken) {
				if (const TSharedPtr<SZellvaneTile> Tile = WeakTile.Pin())
				{
					Tile->TakeIntoDrag(WeakOperation.Pin(), Taken);
				}
			});
		}
	}
	UE_LOG(LogOxtarra, Display, TEXT("[drag] \"%s\": cursor left the library panel window -> (step3 imports here)"), *Name);
}

void SZellvaneTile::TakeIntoDrag(const TSharedPtr<FZellvaneTileDragDropOp>& Operation, const TArray<FAssetData>& Taken)
{
	if (!Operation.IsValid() || Taken.Num() == 0)
	{
		return;
	}
	const FString Name = Entry.IsValid() ? Entry->DisplayName : TEXT("?");
	TArray<UObject*> Objects;
	LoadDragObjects(Taken, Objects);
	if (Objects.Num() > 0 && IsMaterialOrTexture(Objects[0]))
	{
		UE_LOG(LogOxtarra, Display, TEXT("[drag] \"%s\": material/texture -> import only (NOT handed to the viewport, so it cannot re-material the actor under the cursor)"),
			*Name);
	}
	else
	{
		Operation->Init(Taken, TArray<FString>(), nullptr);
		UE_LOG(LogOxtarra, Display, TEXT("[drag] \"%s\": imported on leaving the panel -> %d asset(s) ready to drop"), *Name, Operation->GetAssets().Num());
	}
	bInProject = true;
	bThumbnailFileMissing = false;
	Invalidate(EInvalidateWidgetReason::Layout);
}

bool SZellvaneTile::DragEndPollLambda(float DeltaTime, FZellvaneEntryPtr DraggedEntry, TWeakPtr<SZellvaneTile> WeakTile)
{
	if (FSlateApplication::IsInitialized() && FSlateApplication::Get().IsDragDropping())
	{
		return true;
	}
	const TSharedPtr<SZellvaneTile> Tile = WeakTile.Pin();
	const FString Name = DraggedEntry.IsValid() ? DraggedEntry->DisplayName : TEXT("?");
	if (Tile.IsValid() && Tile->bDragCancelled)
	{
		UE_LOG(LogOxtarra, Display, TEXT("[drag] \"%s\": the drag was cancelled -> no background import after it"), *Name);
		return false;
	}
	if (!Tile.IsValid() || !Tile->bDragLeftPanel)
	{
		UE_LOG(LogOxtarra, Display, TEXT("[drag] released inside the panel -> cancelled, zero writes"));
		return false;
	}
	// The drop is handled once the drag's import has brought the entry (its copies run on the pool). The drop's
	// catch-up may still import; whether anything is left to bring is known only after it.
	if (!Tile->bDragImportRunning)
	{
		Tile->HandleViewportDrop();
	}
	if (Tile->bDragImportRunning)
	{
		return true;
	}
	if (Tile->bDragImportFailed)
	{
		// Its notification told the user; a second import would fail on the same files and tell it again.
		UE_LOG(LogOxtarra, Display, TEXT("[drag] \"%s\": the drag's import could not copy every file -> no background import after the drop"), *Name);
		return false;
	}
	if (Tile->bDragImportedEntry)
	{
		// A second import would only find the files this drag wrote and report them as already in the project.
		UE_LOG(LogOxtarra, Display, TEXT("[drag] \"%s\": the drag imported the whole entry -> no background import after the drop"), *Name);
		return false;
	}
	if (DraggedEntry.IsValid())
	{
		FZellvaneImportOptions Options = MakeDragImportOptions(FZellvaneManager::GetConfiguredConflictPolicy());
		FZellvaneManager::Get().ImportEntryAsync(*DraggedEntry, Options, [Name](bool bSucceeded, bool bCancelled, int32 NumAssets)
		{
			if (bSucceeded && !bCancelled)
			{
				UE_LOG(LogOxtarra, Log, TEXT("background import finished for \"%s\""), *Name);
			}
		});
	}
	return false;
}

namespace
{
	// The imports of one drag, one after the other: the plain one, and when that hands back nothing, one that
	// overwrites with backups. Step runs an import and calls on with its result (at once or in a later frame).
	struct FDragImport
	{
		FZellvaneManager* Manager = nullptr;
		FZellvaneEntryPtr Entry;
		TFunction<void(const FZellvaneImportOptions&, FZellvaneManager::FOnImported)> Step;
		TFunction<void(const TArray<FAssetData>&, const FZellvaneCopyResult&)> Then;
		FZellvaneCopyResult Copy;

		// A second import tries every file again: its failures are what is still missing.
		void NoteCopy()
		{
			const FZellvaneCopyResult& Last = Manager->GetLastImportCopy();
			Copy.JobCount += Last.JobCount;
			Copy.CopiedCount += Last.CopiedCount;
			Copy.CopiedBytes += Last.CopiedBytes;
			Copy.FailedCount = Last.FailedCount;
			Copy.MissingCount = Last.MissingCount;
		}

		void Finish(const TArray<FAssetData>& Assets) const
		{
			const FAssetData Primary = Assets.Num() > 0 ? PickPrimaryAsset(Entry, Assets) : FAssetData();
			Then(Primary.IsValid() ? TArray<FAssetData>({Primary}) : TArray<FAssetData>(), Copy);
		}
	};

	void RunDragImport(const TSharedRef<FDragImport>& Import)
	{
		if (!Import->Manager || !Import->Entry.IsValid())
		{
			Import->Then(TArray<FAssetData>(), Import->Copy);
			return;
		}
		Import->Step(MakeDragImportOptions(EZellvaneImportConflictPolicy::Skip), [Import](bool bImported, const TArray<FAssetData>& Imported) {
			Import->NoteCopy();
			TArray<FAssetData> Assets = Imported;
			if (bImported && Assets.Num() == 0)
			{
				const FAssetData Registered = SZellvaneTile::CollectProjectAssetData(Import->Entry);
				if (Registered.IsValid())
				{
					Assets.Add(Registered);
					UE_LOG(LogOxtarra, Display, TEXT("[drag] \"%s\": import wrote to disk but handed back an empty list -> registry gave the asset back (no rewrite)"),
						*Import->Entry->DisplayName);
				}
			}
			if (Assets.Num() > 0)
			{
				Import->Finish(Assets);
				return;
			}
			Import->Step(MakeDragImportOptions(EZellvaneImportConflictPolicy::OverwriteWithBackup), [Import](bool bImportedAgain, const TArray<FAssetData>& Again) {
				Import->NoteCopy();
				TArray<FAssetData> Assets;
				if (bImportedAgain && Again.Num() > 0)
				{
					Assets = Again;
				}
				else if (const FAssetData Registered = SZellvaneTile::CollectProjectAssetData(Import->Entry); Registered.IsValid())
				{
					Assets.Add(Registered);
				}
				Import->Finish(Assets);
			});
		});
	}
}

TArray<FAssetData> SZellvaneTile::ImportForDrag(FZellvaneManager* InManager, const FZellvaneEntryPtr& InEntry, FZellvaneCopyResult* OutCopy)
{
	const TSharedRef<FDragImport> Import = MakeShared<FDragImport>();
	Import->Manager = InManager;
	Import->Entry = InEntry;
	Import->Step = [InManager, InEntry](const FZellvaneImportOptions& Options, FZellvaneManager::FOnImported Then) {
		TArray<FAssetData> Assets;
		const bool bImported = InManager->ImportEntry(*InEntry, Options, Assets);
		Then(bImported, Assets);
	};
	TArray<FAssetData> Result;
	Import->Then = [&Result, OutCopy](const TArray<FAssetData>& Assets, const FZellvaneCopyResult& Copy) {
		Result = Assets;
		if (OutCopy)
		{
			*OutCopy = Copy;
		}
	};
	RunDragImport(Import);
	return Result;
}

void SZellvaneTile::ImportForDragThen(FZellvaneManager* InManager, const FZellvaneEntryPtr& InEntry,
	TFunction<void(const TArray<FAssetData>&, const FZellvaneCopyResult&)> Then)
{
	const TSharedRef<FDragImport> Import = MakeShared<FDragImport>();
	Import->Manager = InManager;
	Import->Entry = InEntry;
	Import->Step = [InManager, InEntry](const FZellvaneImportOptions& Options, FZellvaneManager::FOnImported Imported) {
		InManager->ImportEntryThen(*InEntry, Options, MoveTemp(Imported));
	};
	Import->Then = MoveTemp(Then);
	RunDragImport(Import);
}

void SZellvaneTile::ImportOncePerDragThen(TFunction<void(const TArray<FAssetData>&)> Then)
{
	if (bDragImportRunning)
	{
		AfterDragImport.Add(MoveTemp(Then));
		return;
	}
	if (bDragImportedEntry)
	{
		// The entry came in earlier in this drag: importing it again would report the files that import wrote as
		// packages that were already in the project.
		const FAssetData Registered = CollectProjectAssetData(Entry);
		Then(Registered.IsValid() ? TArray<FAssetData>({Registered}) : TArray<FAssetData>());
		return;
	}
	bDragImportRunning = true;
	AfterDragImport.Add(MoveTemp(Then));
	const TWeakPtr<SZellvaneTile> WeakTile = SharedThis(this);
	ImportForDragThen(Manager, Entry, [WeakTile](const TArray<FAssetData>& Assets, const FZellvaneCopyResult& Copy) {
		const TSharedPtr<SZellvaneTile> Tile = WeakTile.Pin();
		if (!Tile.IsValid())
		{
			return;
		}
		Tile->bDragImportRunning = false;
		Tile->bDragImportedEntry = Assets.Num() > 0;
		Tile->ReportDragImportCopy(Copy);
		const TArray<TFunction<void(const TArray<FAssetData>&)>> Waiting = MoveTemp(Tile->AfterDragImport);
		Tile->AfterDragImport.Reset();
		for (const TFunction<void(const TArray<FAssetData>&)>& Next : Waiting)
		{
			Next(Assets);
		}
	});
}

// A drag's import runs without the progress notification of a background import, so its failures would reach the
// log alone: they get the final notification that a background import's copy ends with, once per drag.
void SZellvaneTile::ReportDragImportCopy(const FZellvaneCopyResult& Copy)
{
	if (Copy.FailedCount < 1 || bDragImportFailed)
	{
		return;
	}
	bDragImportFailed = true;
	FZellvaneCopyRunner::NotifyFinishedBatch(Copy);
}

FAssetData SZellvaneTile::CollectProjectAssetData(const FZellvaneEntryPtr& InEntry)
{
	if (!InEntry.IsValid())
	{
		return FAssetData();
	}
	if (!InEntry->PrimaryObjectPath.IsEmpty())
	{
		StaticLoadObject(UObject::StaticClass(), nullptr, *InEntry->PrimaryObjectPath);
		const FAssetData Found = FindAssetAtObjectPath(InEntry->PrimaryObjectPath);
		if (Found.IsValid())
		{
			return Found;
		}
	}
	if (!InEntry->PrimaryPackage.IsEmpty())
	{
		TArray<FAssetData> Found;
		DragAssetRegistry().GetAssetsByPackageName(FName(*InEntry->PrimaryPackage), Found, false, true);
		if (Found.Num() > 0 && Found[0].IsValid())
		{
			return Found[0];
		}
	}
	return FAssetData();
}

void SZellvaneTile::LoadDragObjects(const TArray<FAssetData>& Assets, TArray<UObject*>& OutObjects)
{
	for (const FAssetData& Asset : Assets)
	{
		if (!Asset.IsValid())
		{
			continue;
		}
		UObject* Object = Asset.GetAsset();
		Object = Object ? Object : StaticLoadObject(UObject::StaticClass(), nullptr, *Asset.GetObjectPathString());
		if (Object)
		{
			OutObjects.Add(Object);
		}
	}
}

bool SZellvaneTile::IsDragAssetMissing(const FAssetData& Asset)
{
	return !Asset.IsValid() || !FPackageName::DoesPackageExist(Asset.PackageName.ToString())
		|| !StaticLoadObject(UObject::StaticClass(), nullptr, *Asset.GetObjectPathString());
}
