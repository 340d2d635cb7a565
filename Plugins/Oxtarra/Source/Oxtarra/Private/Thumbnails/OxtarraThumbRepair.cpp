/*
 * Repairs thumbnails in the background, one entry at a time. ScheduleAfterImport gathers requested
 * ids and swept placeholders into a pass and gives it a core ticker. Each Tick calls Step, which
 * waits for an idle user, takes the next id and, if the stored picture needs it, has VisitEntry
 * repair it through TryRepairEntry. An entry that must wait or be retried goes back to the end of
 * the pass. The registered pass is shared by scheduling, progress and cancelling, and Tick or
 * RunToEnd unregisters it.
 */
#include "OxtarraThumbRepair.h"

#include "ExternalProjectBrowser.h"
#include "ZellvaneLog.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneThumbnails.h"
#include "ZellvaneUtils.h"

#include "Containers/Ticker.h"
#include "Engine/StaticMesh.h"
#include "Framework/Application/SlateApplication.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/Paths.h"

#include <atomic>

namespace
{
	// Counts retries after the first render: with 3, an entry whose render keeps failing is
	// rendered four times in all.
	constexpr int32 MaxRetries = 3;
	constexpr int32 MaxSweptPlaceholders = 32;

	// Moved by NotePlaceholderMayBeListed (entries are read and written on workers too); starts above the "none"
	// of the last clean sweep, so that the first pass sweeps.
	std::atomic<uint64> GPlaceholderSerial{1};
	// The serial at which a sweep last walked the whole list and met no placeholder (0: none did).
	uint64 GSweptCleanAtSerial = 0;
	std::atomic<uint64> GSweptEntries{0};
	std::atomic<uint64> GRequestIdsTouched{0};

	// Handed out by reference so that callers can register or reset the pass in place.
	TSharedPtr<FOxtarraThumbRepairPass>& CurrentPassRef()
	{
		static TSharedPtr<FOxtarraThumbRepairPass> Pass;
		return Pass;
	}

	// A cancelled pass may stay registered until its next tick; it counts as gone here, so nothing
	// more is merged into it.
	bool IsLive(const TSharedPtr<FOxtarraThumbRepairPass>& Pass)
	{
		return Pass.IsValid() && !Pass->bCancel;
	}

	FString RepairRelativePath(const FString& LibraryRoot, const FZellvaneEntry& Entry)
	{
		return ZellvaneThumbnails::EntryThumbnailRelativePath(LibraryRoot, Entry);
	}

	// An import marked fast needs half a second without input, any other two seconds. Without
	// Slate there is no user to wait for, and a time of 0 counts as no interaction yet.
	bool IsUserBusy(bool bFast)
	{
		if (!FSlateApplication::IsInitialized())
		{
			return false;
		}
		const double LastInteraction = FSlateApplication::Get().GetLastUserInteractionTime();
		return LastInteraction > 0.0 && FPlatformTime::Seconds() - LastInteraction < (bFast ? 0.5 : 2.0);
	}

	bool WriteFallback(const TArray<uint8>& Png, const FString& Target)
	{
		return Png.Num() > 0 && ZellvaneThumbnails::WritePngFile(Png, Target);
	}

}

// Both containers change together here and in TakeNext, or IsQueuedAhead would give wrong answers.
// KnownIds and Total stay untouched, so queueing an entry again does not count it twice.
void FOxtarraThumbRepairPass::Queue(const FString& Id)
{
	EntryIds.Add(Id);
	QueuedAhead.Add(Id);
}

FString FOxtarraThumbRepairPass::TakeNext()
{
	// Visited ids stay in EntryIds and only NextIndex moves: after one visit to a pass of 3,
	// NextIndex is 1 and Num() is still 3.
	FString Id = EntryIds[NextIndex++];
	QueuedAhead.Remove(Id);
	return Id;
}

bool FOxtarraThumbRepairPass::IsQueuedAhead(const FString& Id) const
{
	return QueuedAhead.Contains(Id);
}

namespace OxtarraThumbRepair
{
	// A source counts only once its bytes are on disk: a picture that was found but could not be
	// written lets the next source try.
	bool TryFallbackSources(const FZellvaneEntry& Entry, const FString& Target, FString& OutTag)
	{
		TArray<uint8> Png;
		if (OxtarraExternalProjectUI::TryGetEntryEmbeddedThumbnailPng(Entry, Png) && WriteFallback(Png, Target))
		{
			OutTag = TEXT("entry-embedded");
			return true;
		}
		if (OxtarraExternalProjectUI::TryGetAuthoritativeThumbnailPng(Entry, Png) && WriteFallback(Png, Target))
		{
			OutTag = TEXT("embedded-in-uasset");
			return true;
		}
		const FString Local = FPaths::Combine(FZellvaneManager::Get().GetEntryFolder(Entry), TEXT("thumbnail.png"));
		if (FPaths::FileExists(Local) && ZellvaneThumbnails::LoadPngFileBytes(Local, Png) && WriteFallback(Png, Target))
		{
			OutTag = TEXT("entry-thumbnail.png");
			return true;
		}
		return false;
	}
}

namespace
{
	void AddRequestedIds(FOxtarraThumbRepairPass& Pass, const TArray<FString>& EntryIds, int32& OutAdded)
	{
		OutAdded = 0;
		for (const FString& Id : EntryIds)
		{
			if (Id.IsEmpty())
			{
				continue;
			}
			GRequestIdsTouched.fetch_add(1, std::memory_order_relaxed);
			bool bAlreadyIn = false;
			// KnownIds decides what is new: a request of "a", "b", "a" to an empty pass adds 2,
			// not 3.
			Pass.KnownIds.Add(Id, &bAlreadyIn);
			if (!bAlreadyIn)
			{
				Pass.Queue(Id);
				++Pass.Requested;
				++OutAdded;
			}
		}
	}

	// A new pass also repairs a bounded number of other placeholder entries, in list order. A walk that met none
	// needs no repeat until an entry may have become one: every save would otherwise look into every entry.
	void AddPlaceholderEntries(FOxtarraThumbRepairPass& Pass)
	{
		// Taken before the walk: a placeholder noted during it makes the next pass walk again.
		const uint64 Serial = GPlaceholderSerial.load(std::memory_order_acquire);
		// Equal serials mean that no placeholder was noted since a full walk found none. At the
		// start 1 is compared with 0, so the first pass walks.
		if (Serial == GSweptCleanAtSerial)
		{
			return;
		}
		bool bMetPlaceholder = false;
		const TArray<FZellvaneEntryPtr>& Entries = FZellvaneManager::Get().GetEntries();
		for (const FZellvaneEntryPtr& Entry : Entries)
		{
			// Leaves without recording a clean sweep, since the rest of the list was not looked
			// at; a later pass walks again.
			if (Pass.PlaceholdersAdded >= MaxSweptPlaceholders)
			{
				return;
			}
			GSweptEntries.fetch_add(1, std::memory_order_relaxed);
			if (!Entry.IsValid() || !Entry->bThumbnailIsPlaceholder)
			{
				continue;
			}
			// Set before the duplicate check: a placeholder that a request already brought still
			// keeps the sweep from counting as clean.
			bMetPlaceholder = true;
			bool bAlreadyIn = false;
			Pass.KnownIds.Add(Entry->Id, &bAlreadyIn);
			if (!bAlreadyIn)
			{
				Pass.Queue(Entry->Id);
				++Pass.PlaceholdersAdded;
			}
		}
		if (!bMetPlaceholder)
		{
			// Stores the serial read before the walk. If it was 5 and a worker moved it to 6
			// meanwhile, 5 is kept and the next pass sweeps again.
			GSweptCleanAtSerial = Serial;
		}
	}

	void RecordRepairedEntry(FOxtarraThumbRepairPass& Pass, const FZellvaneEntryPtr& Entry, const FString& Tag, double Milliseconds)
	{
		const FString Relative = RepairRelativePath(FZellvaneManager::Get().GetLibraryRoot(), *Entry);
		// The old name must leave the cache before ThumbnailFile is overwritten. The new name goes
		// too, as a picture cached under it predates the file just written.
		FZellvaneThumbnailCache::Get().Invalidate(Entry->ThumbnailFile);
		FZellvaneThumbnailCache::Get().Invalidate(Relative);
		Entry->ThumbnailFile = Relative;
		Entry->bThumbnailIsPlaceholder = false;
		FZellvaneManager::Get().SaveEntryMetadata(*Entry, FZellvaneManager::ERecordWrite::Automatic);
		++Pass.Fixed;
		++Pass.Done;
		UE_LOG(LogOxtarra, Display, TEXT("[auto-repair] %d/%d \"%s\" -> %s (%.0f ms)"), Pass.Done, Pass.Total, *Entry->DisplayName, *Tag, Milliseconds);
	}

	// Turns the result of one repair into a pass outcome. Success and failure raise Done; "wait"
	// and "retry" put the id back and leave Done alone, so that progress counts each entry once.
	void VisitEntry(FOxtarraThumbRepairPass& Pass, const FString& Id, const FZellvaneEntryPtr& Entry, const FString& Root)
	{
		const int32 Retries = Pass.RetryCounts.FindRef(Id);
		// TakeNext has already taken the id out of QueuedAhead, so during the repair this is what
		// lets IsEntryPending still find it.
		Pass.CurrentId = Id;
		const double Start = FPlatformTime::Seconds();
		int32 Kind = -1;
		FString Tag;
		const bool bRepaired = OxtarraThumbRepair::TryRepairEntry(Entry, Root, Kind, Tag, Retries);
		const double Milliseconds = (FPlatformTime::Seconds() - Start) * 1000.0;
		Pass.CurrentId.Reset();
		const double Now = FPlatformTime::Seconds();
		if (bRepaired)
		{
			RecordRepairedEntry(Pass, Entry, Tag, Milliseconds);
		}
		else if (Tag.Equals(TEXT("wait"), ESearchCase::IgnoreCase))
		{
			// Waiting for a mesh to compile uses up no retry; only the next visit is put off, by
			// 1.5 seconds instead of Step's usual 0.5.
			Pass.Queue(Id);
			Pass.NextRunSeconds = Now + 1.5;
		}
		else if (Tag.Equals(TEXT("retry"), ESearchCase::IgnoreCase))
		{
			// The raised count reaches TryRepairEntry on the next visit. Counts 0, 1 and 2 may end
			// in another retry; at 3 it turns to the fallback sources.
			Pass.RetryCounts.Add(Id, Retries + 1);
			Pass.NextRunSeconds = Now + 2.0;
			Pass.Queue(Id);
			UE_LOG(LogOxtarra, Display, TEXT("[auto-repair] \"%s\" -> retry %d/3 in 2 s (render data still building)"), *Entry->DisplayName, Retries + 1);
		}
		else
		{
			// Any other tag, the empty one included, is final: the id is not queued again in this
			// pass.
			++Pass.Failed;
			++Pass.Done;
			UE_LOG(LogOxtarra, Warning, TEXT("[auto-repair] %d/%d \"%s\" -> no usable source (%.0f ms)"), Pass.Done, Pass.Total, *Entry->DisplayName, Milliseconds);
		}
	}
}

namespace OxtarraThumbRepair
{
	TSharedPtr<FOxtarraThumbRepairPass> GetCurrentPass()
	{
		return CurrentPassRef();
	}

	void NotePlaceholderMayBeListed()
	{
		// The release half pairs with the acquire load in AddPlaceholderEntries: a sweep that
		// reads the new serial also sees what the calling thread wrote before this call.
		GPlaceholderSerial.fetch_add(1, std::memory_order_acq_rel);
	}

	uint64 GetSweptEntryCount()
	{
		return GSweptEntries.load(std::memory_order_relaxed);
	}

	uint64 GetRequestIdsTouched()
	{
		return GRequestIdsTouched.load(std::memory_order_relaxed);
	}

	// Merges into a live pass or starts a new one. A merged request keeps the running pass's
	// interval and bFast; its own are not used, and no new sweep is made.
	bool ScheduleAfterImport(const TArray<FString>& EntryIds, float TickIntervalSeconds, bool bFast)
	{
		if (!FZellvaneSettings::Get().AutoRepairThumbnailsAfterImport)
		{
			UE_LOG(LogOxtarra, Display, TEXT("[auto-repair] skipped (AutoRepairThumbnailsAfterImport=false in settings.json)"));
			return false;
		}
		TSharedPtr<FOxtarraThumbRepairPass>& Current = CurrentPassRef();
		int32 Added = 0;
		if (IsLive(Current))
		{
			AddRequestedIds(*Current, EntryIds, Added);
			// Grows by the ids that were new to the pass, so Done can still reach Total.
			Current->Total += Added;
			if (Added > 0)
			{
				UE_LOG(LogOxtarra, Display, TEXT("[auto-repair] queued %d more entr(ies) into the running pass"), Added);
			}
			return true;
		}
		const TSharedRef<FOxtarraThumbRepairPass> Pass = MakeShared<FOxtarraThumbRepairPass>();
		AddRequestedIds(*Pass, EntryIds, Added);
		AddPlaceholderEntries(*Pass);
		if (Pass->EntryIds.IsEmpty())
		{
			// Nothing to repair is no refusal: the result is still true, but no pass is registered
			// and no ticker added.
			return true;
		}
		Pass->Total = Pass->EntryIds.Num();
		Pass->bFast = bFast;
		Current = Pass;
		UE_LOG(LogOxtarra, Display, TEXT("[auto-repair] queued %d entr(ies) after import (imported/saved=%d, placeholders=%d) - background, one at a time"),
			Pass->Total, Pass->Requested, Pass->PlaceholdersAdded);
		// The ticker's lambda shares ownership, so the pass outlives its registration until the
		// ticker ends. The interval is at least 0.1 seconds: 0.02 becomes 0.1.
		const TSharedPtr<FOxtarraThumbRepairPass> Held = Pass;
		FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Held](float) { return Tick(Held); }), FMath::Max(TickIntervalSeconds, 0.1f));
		return true;
	}

	// The ticker callback: true keeps the ticker, false removes it. RunToEnd calls it directly as
	// well.
	bool Tick(TSharedPtr<FOxtarraThumbRepairPass> Pass)
	{
		bool bFinished = false;
		if (Step(Pass, bFinished))
		{
			return true;
		}
		// Step also reports a cancelled pass as finished, so bCancel is tested here to keep such a
		// pass from logging a summary.
		if (Pass.IsValid() && !Pass->bCancel && bFinished)
		{
			UE_LOG(LogOxtarra, Display, TEXT("[auto-repair] done: fixed=%d skipped=%d failed=%d (imported/saved=%d, placeholders=%d)"), Pass->Fixed, Pass->Skipped,
				Pass->Failed, Pass->Requested, Pass->PlaceholdersAdded);
		}
		// A cancelled pass may tick once more after a newer one took its place; comparing first
		// keeps it from unregistering the newer pass.
		if (CurrentPassRef() == Pass)
		{
			CurrentPassRef().Reset();
		}
		return false;
	}

	bool Step(const TSharedPtr<FOxtarraThumbRepairPass>& Pass, bool& OutFinished)
	{
		OutFinished = false;
		if (!Pass.IsValid() || Pass->bCancel || Pass->NextIndex >= Pass->EntryIds.Num())
		{
			OutFinished = true;
			return false;
		}
		const double Now = FPlatformTime::Seconds();
		// True keeps the ticker going although nothing was visited: the idle test and the pause
		// only delay the work.
		if (IsUserBusy(Pass->bFast) || Now < Pass->NextRunSeconds)
		{
			return true;
		}
		// Set before the visit, because VisitEntry may replace it with a longer pause for a wait
		// or a retry.
		Pass->NextRunSeconds = Now + 0.5;
		const FString Id = Pass->TakeNext();
		FZellvaneManager& Manager = FZellvaneManager::Get();
		const FString Root = Manager.GetLibraryRoot();
		const FZellvaneEntryPtr Entry = Manager.FindEntryById(Id);
		// Checked at the visit, not when queued: an entry that has since left the library or got a
		// good picture is skipped, which also counts as done.
		if (!Entry.IsValid() || !NeedsThumbnailRepair(Entry, Root))
		{
			++Pass->Skipped;
			++Pass->Done;
			return true;
		}
		VisitEntry(*Pass, Id, Entry, Root);
		return true;
	}

	// Goes from cheap to costly: the entry's own flags first, then reading the file, then judging
	// its content. A file that cannot be read needs repair.
	bool NeedsThumbnailRepair(const FZellvaneEntryPtr& Entry, const FString& LibraryRoot)
	{
		if (!Entry.IsValid())
		{
			return false;
		}
		if (Entry->bThumbnailIsPlaceholder || ZellvanePaths::RefuseUnsafeThumbnailFile(LibraryRoot, *Entry))
		{
			return true;
		}
		const FString File = FPaths::Combine(LibraryRoot, RepairRelativePath(LibraryRoot, *Entry));
		TArray<uint8> Png;
		if (!ZellvaneThumbnails::LoadPngFileBytes(File, Png))
		{
			return true;
		}
		// By what the picture is, never by its size: a real picture of a flat texture is a couple of kilobytes.
		bool bTransparent = false;
		const ZellvaneThumbnails::EStoredPicture Picture = ZellvaneThumbnails::JudgeEntryThumbnail(*Entry, Png, &bTransparent);
		if (Picture == ZellvaneThumbnails::EStoredPicture::Damaged)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[auto-repair] the stored thumbnail of \"%s\" is damaged (it does not decode as a PNG, %d bytes): %s -> making it anew"),
				*Entry->DisplayName, Png.Num(), *File);
			return true;
		}
		if (Picture != ZellvaneThumbnails::EStoredPicture::Real)
		{
			return true;
		}
		// An opaque picture of a mesh or material was made before its render data existed; other classes' pictures
		// (a texture's, a Blueprint's) are opaque as they are.
		return !bTransparent && ZellvaneThumbnails::IsCutOutClassName(Entry->PrimaryClass);
	}

	UObject* FindProjectCopyAsset(const FZellvaneEntryPtr& Entry)
	{
		// Only packages under the project's content root qualify: "/Game/Props/Chair" goes on,
		// "/Engine/Chair" gives null without loading anything.
		if (!Entry.IsValid() || !Entry->PrimaryPackage.StartsWith(TEXT("/Game/"), ESearchCase::IgnoreCase))
		{
			return nullptr;
		}
		if (UObject* Object = ZellvaneThumbnails::LoadAssetByObjectPath(Entry->PrimaryObjectPath))
		{
			return Object;
		}
		return ZellvaneThumbnails::LoadProjectCopyAsset(*Entry);
	}

	// Renders the asset if it can be loaded and drawn, and otherwise uses the stored pictures. On
	// false, OutTag tells VisitEntry whether to come back; left empty, it means that no source
	// worked.
	bool TryRepairEntry(const FZellvaneEntryPtr& Entry, const FString& LibraryRoot, int32& OutKind, FString& OutTag, int32 RetriesUsed)
	{
		OutKind = -1;
		OutTag.Reset();
		if (!Entry.IsValid())
		{
			return false;
		}
		const FString Target = FPaths::Combine(LibraryRoot, RepairRelativePath(LibraryRoot, *Entry));
		UObject* Object = FindProjectCopyAsset(Entry);
		// Covers entries from outside /Game/, for which FindProjectCopyAsset returned null without
		// trying their path.
		if (!Object && !Entry->PrimaryObjectPath.IsEmpty())
		{
			Object = ZellvaneThumbnails::LoadAssetByObjectPath(Entry->PrimaryObjectPath);
		}
		if (Object && ZellvaneThumbnails::CanRenderThumbnail(Object))
		{
			const UStaticMesh* Mesh = Cast<UStaticMesh>(Object);
			// A static mesh still compiling has no finished render data, so it is put off before a
			// render is spent on it.
			if (Mesh && Mesh->IsCompiling())
			{
				OutTag = TEXT("wait");
				return false;
			}
			TArray<uint8> Png;
			if (ZellvaneThumbnails::RenderAssetThumbnailPng(Object, FZellvaneSettings::Get().ThumbnailSize, Png) && ZellvaneThumbnails::WritePngFile(Png, Target))
			{
				const bool bTransparent = ZellvaneThumbnails::LooksLikeTransparentThumbnailPng(Png);
				OutKind = bTransparent ? 0 : 1;
				OutTag = bTransparent ? TEXT("transparent-scene") : TEXT("stored-package");
				return true;
			}
			// Reached when the render or the writing of its file failed. An entry without a
			// drawable asset skips the retries and goes straight to the fallbacks.
			if (RetriesUsed < MaxRetries)
			{
				OutTag = TEXT("retry");
				return false;
			}
		}
		if (OxtarraThumbRepair::TryFallbackSources(*Entry, Target, OutTag))
		{
			OutKind = 1;
			return true;
		}
		OutTag.Reset();
		return false;
	}

	bool GetProgress(int32& OutDone, int32& OutTotal, FString& OutCurrentName)
	{
		OutDone = 0;
		OutTotal = 0;
		OutCurrentName.Reset();
		const TSharedPtr<FOxtarraThumbRepairPass>& Pass = CurrentPassRef();
		if (!IsLive(Pass))
		{
			return false;
		}
		OutDone = Pass->Done;
		OutTotal = Pass->Total;
		// While the last entry is being repaired NextIndex is already past the end; the name then
		// stays empty but the result is still true.
		if (Pass->EntryIds.IsValidIndex(Pass->NextIndex))
		{
			const FZellvaneEntryPtr Entry = FZellvaneManager::Get().FindEntryById(Pass->EntryIds[Pass->NextIndex]);
			OutCurrentName = Entry.IsValid() ? Entry->DisplayName : FString();
		}
		return true;
	}

	bool IsActive()
	{
		return IsLive(CurrentPassRef());
	}

	bool IsEntryPending(const FString& EntryId)
	{
		const TSharedPtr<FOxtarraThumbRepairPass>& Pass = CurrentPassRef();
		if (!IsLive(Pass) || EntryId.IsEmpty())
		{
			return false;
		}
		// Covers both places a pending id can be: in repair now, or still ahead in the list.
		return Pass->CurrentId.Equals(EntryId, ESearchCase::IgnoreCase) || Pass->IsQueuedAhead(EntryId);
	}

	void RunToEnd()
	{
		// A copy, not a reference: Tick resets the registered pointer when the pass ends, and the
		// pass is still used after that.
		const TSharedPtr<FOxtarraThumbRepairPass> Pass = CurrentPassRef();
		if (!IsLive(Pass))
		{
			return;
		}
		// Every id gets its retries; an entry still waiting for its mesh is visited again, but not for ever.
		int32 StepsLeft = (Pass->EntryIds.Num() - Pass->NextIndex) * (MaxRetries + 2) + 1;
		// Each id left allows MaxRetries + 2 steps, plus one for the step that finds the end: 4
		// ids give 4 * 5 + 1 = 21.
		while (StepsLeft-- > 0)
		{
			// Clears the pause left by the previous step, which would otherwise use up steps
			// without visiting an entry.
			Pass->NextRunSeconds = 0.0;
			if (!Tick(Pass))
			{
				// Its ticker, should frames follow after all, ends without a second report.
				Pass->bCancel = true;
				return;
			}
		}
		UE_LOG(LogOxtarra, Warning, TEXT("[auto-repair] stopped at the exit with %d of %d entr(ies) not done"), Pass->Total - Pass->Done, Pass->Total);
		// The ticker still holds the pass; the flag makes its next call end without visiting
		// anything.
		Pass->bCancel = true;
		CurrentPassRef().Reset();
	}

	// Only sets the flag. IsActive turns false at once, while the next Tick removes the ticker and
	// the registration.
	void CancelScheduled()
	{
		if (CurrentPassRef().IsValid())
		{
			CurrentPassRef()->bCancel = true;
		}
	}
}
