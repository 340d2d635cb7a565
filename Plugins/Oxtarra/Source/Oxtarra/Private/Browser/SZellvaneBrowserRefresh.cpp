#include "SZellvaneBrowser.h"

#include "ExternalProjectRuns.h"

#include "ZellvaneLog.h"
#include "ZellvaneModalWait.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneThumbnailCache.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/App.h"
#include "Misc/Paths.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Input/SMultiLineEditableTextBox.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Views/STileView.h"

// While a panel rebuilds its version and source options from the library, the selection their combos are given
// back does not run the filter: the refresh runs it once, at its end (a run costs a pass over every entry).
bool GZellvaneRebuildingFilterOptions = false;

namespace
{
	// Thumbnails decoded ahead of their tiles: the first screenful, a few per tick so a refresh never stalls.
	constexpr int32 WarmEntryLimit = 60;
	constexpr int32 WarmRequestsPerTick = 4;
	constexpr float WarmTickSeconds = 0.02f;

	// The time the editor waited for the user in this module's modal dialogs since the last frame: read once per
	// frame, whichever panel's monitor asks first. A dialog opens from a click or a command, which run after the
	// frame's tickers, so its wait falls into the next frame's time.
	double ModalWaitOfThisFrame()
	{
		static uint64 Frame = MAX_uint64;
		static double Seen = -1.0;
		static double OfFrame = 0.0;
		if (Frame != GFrameCounter)
		{
			const double Total = ZellvaneModalWait::TotalSeconds();
			OfFrame = Seen >= 0.0 ? Total - Seen : 0.0;
			Seen = Total;
			Frame = GFrameCounter;
		}
		return OfFrame;
	}

	FDateTime GetFileTime(const FString& Path)
	{
		return IFileManager::Get().GetTimeStamp(*Path);
	}

	// The manager's lookup, taken when the panel holds that entry (a refresh has just copied the manager's list; a
	// walk over the pointers costs little), else a walk comparing ids.
	FZellvaneEntryPtr FindById(const TArray<FZellvaneEntryPtr>& Entries, const FString& Id)
	{
		const FZellvaneEntryPtr Listed = FZellvaneManager::Get().FindEntryById(Id);
		if (Listed.IsValid() && Entries.Contains(Listed))
		{
			return Listed;
		}
		const FZellvaneEntryPtr* Found = Entries.FindByPredicate([&Id](const FZellvaneEntryPtr& Entry) { return Entry.IsValid() && Entry->Id.Equals(Id, ESearchCase::IgnoreCase); });
		return Found != nullptr ? *Found : nullptr;
	}

	void AppendInput(FString& Out, const FString& Value)
	{
		Out.Append(FString::FromInt(Value.Len()));
		Out.AppendChar(TEXT(':'));
		Out.Append(Value);
	}

	void AppendInputs(FString& Out, const TSet<FString>& Values)
	{
		Out.Append(FString::FromInt(Values.Num()));
		for (const FString& Value : Values)
		{
			AppendInput(Out, Value);
		}
	}

	// Lengths ahead of the texts, so that no two different sets of inputs read the same.
	FString DescribeRefreshInputs(const FZellvaneFilterState& State, const FString& CategorySearchText, bool bShowAllTags)
	{
		FString Out;
		AppendInput(Out, State.SelectedCategory);
		AppendInput(Out, State.SearchText);
		AppendInputs(Out, State.TagFilter);
		AppendInputs(Out, State.TypeFilter);
		AppendInput(Out, State.SourceFilter);
		AppendInput(Out, State.EngineVersionFilter);
		AppendInput(Out, CategorySearchText);
		AppendInput(Out, FZellvaneSettings::Get().DefaultCategory);
		Out.AppendChar(State.bFavoritesOnly ? TEXT('F') : TEXT('-'));
		Out.AppendChar(State.bRecentOnly ? TEXT('R') : TEXT('-'));
		Out.AppendChar(State.bHideInProject ? TEXT('H') : TEXT('-'));
		Out.AppendChar(bShowAllTags ? TEXT('T') : TEXT('-'));
		return Out;
	}

	// One clock read per stage; the line itself only when Display passes.
	class FRefreshStageTimer
	{
	public:
		FRefreshStageTimer() : Last(FPlatformTime::Seconds()) {}
		void Stage(const TCHAR* Label)
		{
			const double Now = FPlatformTime::Seconds();
			UE_LOG(LogOxtarra, Display, TEXT("[perf]   %-22s %6.2f ms"), Label, (Now - Last) * 1000.0);
			Last = Now;
		}

	private:
		double Last;
	};
}

// The entry objects may have been replaced by the reload: the focused and the notes entry are found again by Id.
void SZellvaneBrowser::RebindEditedEntries()
{
	if (FocusedEntry.IsValid())
	{
		FocusedEntry = FindById(AllEntries, FocusedEntry->Id);
	}
	if (NotesEntry.IsValid() && NotesEntry != FocusedEntry)
	{
		if (FZellvaneEntryPtr Rebound = FindById(AllEntries, NotesEntry->Id))
		{
			NotesEntry = Rebound;
		}
	}
}

// The details stay for an edit not written; the pending texts follow the entry as it is now, with only the user's
// changes over it, so that an apply (which every category pick runs) never writes back what the entry held before
// another editor changed it.
void SZellvaneBrowser::FollowUneditedFields()
{
	const FDetailsFields Edits = PendingFieldEdits();
	PendingFieldsBase = FieldValuesOf(*FocusedEntry);
	ShowPendingFields(WithFieldEdits(PendingFieldsBase, Edits));
	if (!bNotesEdited && NotesEntry == FocusedEntry)
	{
		PendingNotes = FocusedEntry->Description;
		if (NotesTextBox.IsValid())
		{
			NotesTextBox->SetText(FText::FromString(PendingNotes));
		}
	}
}

bool SZellvaneBrowser::AreDetailsStale() const
{
	const FString FocusedId = FocusedEntry.IsValid() ? FocusedEntry->Id : FString();
	if (!FocusedId.Equals(DetailsEntryId, ESearchCase::IgnoreCase))
	{
		return true;
	}
	if (!FocusedEntry.IsValid())
	{
		return false;
	}
	if (DetailsBuiltForEntry.Pin() != FocusedEntry)
	{
		return true;
	}
	// An edit in place (a thumbnail written, a tag renamed) waits while the user is in one of the pane's editors:
	// a rebuild would take the editor away under the caret.
	return DetailsBuiltAtLibrarySerial != FZellvaneManager::GetLibraryChangeSerial() && !DetailsBox->HasFocusedDescendants();
}

// After a library change the details show the focused entry as it is now, with the pending texts loaded from
// it; only edits the user made and that are not yet written (typed notes, a name, category or tag line not
// applied) keep the details as they are (a rebuild would reload the editors from the stored texts). Unchanged
// details are not rebuilt.
void SZellvaneBrowser::RefreshDetailsAfterReload()
{
	const bool bUnsavedNotes = bNotesEdited && NotesEntry.IsValid() && NotesEntry == FocusedEntry && !NotesTextsMatch(PendingNotes, NotesEntry->Description);
	const bool bUnsavedFields = bFieldsEdited && FocusedEntry.IsValid();
	if (!bUnsavedNotes && !bUnsavedFields && AreDetailsStale())
	{
		// Notes typed for an entry that no longer has the focus go to it before the fields are loaded.
		if (bNotesEdited)
		{
			FlushPendingNotes(FString());
		}
		if (FocusedEntry.IsValid())
		{
			LoadPendingFields(FocusedEntry);
		}
		DetailsEntryId = FocusedEntry.IsValid() ? FocusedEntry->Id : FString();
		DetailsBox->SetContent(BuildDetailsPanel());
	}
	else if (bUnsavedNotes || bUnsavedFields)
	{
		FollowUneditedFields();
	}
	BuildDetailsTagsSection(nullptr);
	// The focused entry may have gone with the reload, and with it what its pending fields were.
	SyncEditHolds();
}

void SZellvaneBrowser::RefreshFromLibraryIfChanged()
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const bool bUnchanged = BuiltFromLibrarySerial == FZellvaneManager::GetLibraryChangeSerial() && AllEntries.Num() == Manager.GetEntries().Num()
		&& BuiltFromLibraryRoot.Equals(Manager.GetLibraryRoot(), ESearchCase::CaseSensitive)
		&& BuiltFromInputs.Equals(DescribeRefreshInputs(FilterState, CategorySearchText, bShowAllTags), ESearchCase::CaseSensitive);
	if (!bUnchanged)
	{
		RefreshFromLibrary();
	}
}

void SZellvaneBrowser::RefreshFromLibrary()
{
	ZellvaneBrowserPhaseMarker.Set(TEXT("RefreshFromLibrary"));
	FRefreshStageTimer Timer;
	// Read before the rebuild: a change made while it runs (by something a step calls) makes the next refresh a
	// full one rather than being taken as seen.
	BuiltFromLibrarySerial = FZellvaneManager::GetLibraryChangeSerial();
	BuiltFromLibraryRoot = FZellvaneManager::Get().GetLibraryRoot();
	FilterState.AvailabilityCache.Empty();
	Timer.Stage(TEXT("reset caches"));
	// The library's list, prepared for the filter and the counts as it is taken (only the changed entries anew).
	TakeEntriesFromLibrary();
	Timer.Stage(TEXT("collect entries"));
	// AllEntries stay the list taken now until the refresh ends: the library's list, prepared as it was taken.
	RefreshListCheck = FRefreshListCheck();
	RefreshListCheck.bActive = true;
	RefreshListCheck.Generation = PreparedEntries.GetGeneration();
	RefreshListCheck.LibrarySerial = FZellvaneManager::GetLibraryChangeSerial();
	RefreshListCheck.BuiltFor = 1;
	RefreshListCheck.SameAsLibrary = 1;
	RebindEditedEntries();
	TellUnsavedNotesOfDeletedEntries();
	RebuildCategoryTree();
	Timer.Stage(TEXT("rebuild categories"));
	GZellvaneRebuildingFilterOptions = true;
	RebuildEngineVersionOptions();
	RebuildSourceOptions();
	GZellvaneRebuildingFilterOptions = false;
	Timer.Stage(TEXT("rebuild version options"));
	RebuildTagFilterBar();
	RebuildTagPanel();
	RebuildFilterChips();
	Timer.Stage(TEXT("rebuild tag chips"));
	// A change of a few entries is followed in the shown list and the counts; anything else filters every entry.
	if (!ApplyFilterAfterUpdate())
	{
		ApplyFilterOverPrepared();
	}
	RebuildBreadcrumbs();
	Timer.Stage(TEXT("apply filter"));
	WarmThumbnails();
	Timer.Stage(TEXT("warm thumbnails"));
	if (DetailsBox.IsValid())
	{
		RefreshDetailsAfterReload();
		Timer.Stage(TEXT("rebuild details"));
	}
	// Under the guard the selection handler ignores this, so the re-selection does not reload the details.
	if (TileView.IsValid() && FocusedEntry.IsValid())
	{
		bSyncingSelection = true;
		TileView->SetSelection(FocusedEntry, ESelectInfo::Direct);
		bSyncingSelection = false;
	}
	// After the rebuild: the combos given their selection back may have set a filter value.
	BuiltFromInputs = DescribeRefreshInputs(FilterState, CategorySearchText, bShowAllTags);
	RefreshListCheck = FRefreshListCheck();
}

void SZellvaneBrowser::OnLibraryChanged()
{
	ZellvaneBrowserPhaseMarker.Set(TEXT("OnLibraryChanged(库变了)"));
	// At once, not at the refresh: a keystroke before it must not filter what the entries were.
	++LibraryChangeSerial;
	RebuildLibraryOptions();
	if (PendingRefreshTicker.IsValid())
	{
		return;
	}
	PendingRefreshTicker = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateSP(this, &SZellvaneBrowser::RunPendingRefresh), 0.0f);
}

// Tags compare without case everywhere: the filter may hold another spelling than the edit names.
void SZellvaneBrowser::OnTagEdited(const FString& OldTag, const FString& NewTag)
{
	TSet<FString>& Filter = FilterState.TagFilter;
	FString Held;
	bool bTargetHeld = false;
	for (const FString& Tag : Filter)
	{
		Held = Tag.Equals(OldTag, ESearchCase::IgnoreCase) ? Tag : Held;
		bTargetHeld |= !NewTag.IsEmpty() && Tag.Equals(NewTag, ESearchCase::IgnoreCase);
	}
	if (Held.IsEmpty())
	{
		return;
	}
	Filter.Remove(Held);
	if (!NewTag.IsEmpty() && !bTargetHeld)
	{
		Filter.Add(NewTag);
	}
	// The wall follows with the refresh of the same edit's change announcement.
	RebuildTagFilterBar();
}

// The handle is dropped before the refresh, so a notification during it queues exactly one more.
bool SZellvaneBrowser::RunPendingRefresh(float DeltaTime)
{
	(void)DeltaTime;
	PendingRefreshTicker.Reset();
	RefreshFromLibraryIfChanged();
	return false;
}

bool SZellvaneBrowser::TickLibraryWatch(float DeltaTime)
{
	(void)DeltaTime;
	FZellvaneManager& Manager = FZellvaneManager::Get();
	// What other editors noted they changed is taken up entry by entry; its announcement refreshes the panel.
	Manager.ApplyOtherEditorsChanges();
	const FString IndexFile = Manager.GetLibraryIndexFilePath();
	const FString ThumbnailsDir = FPaths::Combine(Manager.GetLibraryRoot(), TEXT("Thumbnails"));
	const FDateTime IndexTime = GetFileTime(IndexFile);
	const FDateTime ThumbnailsTime = GetFileTime(ThumbnailsDir);
	// New thumbnails alone need no reload: the tiles pick them up themselves.
	if (IndexTime == LastIndexFileTime)
	{
		LastThumbnailsDirTime = ThumbnailsTime;
		return true;
	}
	// An index this process is writing is looked at once the write is recorded.
	if (Manager.IsLibraryIndexSaveRunning())
	{
		return true;
	}
	LastIndexFileTime = IndexTime;
	LastThumbnailsDirTime = ThumbnailsTime;
	// The index this process wrote (after its own changes, or the first of a library that had none), or one that
	// another editor noted it was writing (whose changes came through its notes), is no change from outside.
	if (Manager.IsLibraryIndexChangeExplained())
	{
		return true;
	}
	UE_LOG(LogOxtarra, Display, TEXT("[watch] 库在外部变了 -> 重读一次（索引时间 %s / 缩略图目录时间 %s）"), *IndexTime.ToString(), *ThumbnailsTime.ToString());
	Manager.RefreshLibrary();
	RefreshFromLibrary();
	// Thumbnails repaired from other projects' thumbnail maps show at once.
	if (OxtarraExternalProjectUI::RepairLibraryThumbnailsFromIndexes(false) > 0)
	{
		RefreshFromLibrary();
	}
	// What the reload itself rewrote (the index, thumbnails) must not trigger a second reload: the rescan's
	// deferred index save is written now, within these steps, rather than a moment after them.
	Manager.FlushDeferredIndexSave();
	LastIndexFileTime = GetFileTime(IndexFile);
	LastThumbnailsDirTime = GetFileTime(ThumbnailsDir);
	return true;
}

// A warm-up already running starts over from the first entry, since the filtered list just changed.
void SZellvaneBrowser::WarmThumbnails()
{
	WarmCursor = 0;
	if (bWarmActive)
	{
		return;
	}
	bWarmActive = true;
	FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateSP(this, &SZellvaneBrowser::TickWarmThumbnails), WarmTickSeconds);
}

bool SZellvaneBrowser::TickWarmThumbnails(float DeltaTime)
{
	(void)DeltaTime;
	const int32 Limit = FMath::Min(FilteredEntries.Num(), WarmEntryLimit);
	const FString LibraryRoot = FZellvaneManager::Get().GetLibraryRoot();
	int32 Requests = 0;
	while (WarmCursor < Limit && Requests < WarmRequestsPerTick)
	{
		const FZellvaneEntryPtr Entry = FilteredEntries[WarmCursor++];
		if (Entry.IsValid() && !Entry->ThumbnailFile.IsEmpty())
		{
			FZellvaneThumbnailCache::Get().GetBrushForEntry(*Entry, LibraryRoot);
			++Requests;
		}
	}
	if (WarmCursor < Limit)
	{
		return true;
	}
	bWarmActive = false;
	return false;
}

bool SZellvaneBrowser::TickStallMonitor(float DeltaTime)
{
	(void)DeltaTime;
	// The time the frame worked: a loop that waited for its next frame (its frame rate, or idle throttling while
	// nothing changes) was not slow, however long the wait, nor was one that waited for the user in a dialog.
	const double FrameMs = FMath::Max(FApp::GetDeltaTime() - FApp::GetIdleTime() - ModalWaitOfThisFrame(), 0.0) * 1000.0;
	const double Now = FPlatformTime::Seconds();
	if (FrameMs > 33.0 && FApp::HasFocus())
	{
		CountSlowFrame(FrameMs, Now);
	}
	if (ZellvaneSlowFrameWindowStart <= 0.0)
	{
		ZellvaneSlowFrameWindowStart = Now;
	}
	else if (Now - ZellvaneSlowFrameWindowStart >= 1.0)
	{
		if (ZellvaneSlowFrameCount > 0)
		{
			UE_LOG(LogOxtarra, Display, TEXT("[perf] slow frames in the last second: %d (worst %.1f ms)"), ZellvaneSlowFrameCount, ZellvaneWorstSlowFrameMs);
		}
		ZellvaneSlowFrameCount = 0;
		ZellvaneWorstSlowFrameMs = 0.0;
		ZellvaneSlowFrameWindowStart = Now;
	}
	return true;
}

// A stall is put down to a panel operation only when that operation started at most 250 ms before the frame ended.
void SZellvaneBrowser::CountSlowFrame(double FrameMs, double Now)
{
	++ZellvaneSlowFrameCount;
	ZellvaneWorstSlowFrameMs = FMath::Max(ZellvaneWorstSlowFrameMs, FrameMs);
	if (FrameMs <= 100.0)
	{
		return;
	}
	const bool bHasMarker = ZellvaneBrowserPhaseMarker.Time > 0.0;
	const double AgeMs = bHasMarker ? (Now - ZellvaneBrowserPhaseMarker.Time) * 1000.0 : -1.0;
	const TCHAR* Label = bHasMarker && AgeMs >= 0.0 && AgeMs <= 250.0 ? ZellvaneBrowserPhaseMarker.Label : TEXT("(engine-side / unknown)");
	UE_LOG(LogOxtarra, Warning, TEXT("[perf] STALL %.0f ms | last phase: %s (marker age %.0f ms) | slow so far: %d"), FrameMs, Label, AgeMs, ZellvaneSlowFrameCount);
}

bool SZellvaneBrowser::RunMigrationsOnce(float DeltaTime)
{
	(void)DeltaTime;
	ZellvaneBrowserPhaseMarker.Set(TEXT("ProcessPendingMigrations"));
	const double Start = FPlatformTime::Seconds();
	FZellvaneManager::Get().ProcessPendingMigrations();
	const double Ms = (FPlatformTime::Seconds() - Start) * 1000.0;
	if (Ms > 20.0)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("[perf] ProcessPendingMigrations took %.1f ms  (同步迁移, 会在浏览时造成卡顿)"), Ms);
	}
	return false;
}

bool SZellvaneBrowser::WarmUpManagerOnce(float DeltaTime)
{
	(void)DeltaTime;
	FZellvaneManager::Get();
	return false;
}
