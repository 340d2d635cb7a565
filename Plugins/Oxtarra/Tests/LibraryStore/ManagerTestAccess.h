#pragma once

#include "ZellvaneSubsystem.h"

#include "Misc/Paths.h"

// Reaches the manager's private operations that other parts call (the save and the bundle commit).
struct FZellvaneManagerTestAccess
{
	static bool AddEntryIncremental(FZellvaneManager& Manager, const FZellvaneEntry& Entry) { return Manager.AddEntryIncremental(Entry); }
	static bool IsIndexDirty(const FZellvaneManager& Manager) { return Manager.bIndexDirty; }
	static void SetThumbnailOfferCount(FZellvaneManager& Manager, int32 Count) { Manager.ThumbnailOfferCount = Count; }
	// The refresh memo: whether the next refresh of an unchanged library would take its answers, and forgetting it.
	static bool RefreshMemoAnswersFor(const FZellvaneManager& Manager)
	{
		return Manager.RefreshMemo.IsKnownFrom(Manager.Entries) && Manager.RefreshMemo.FoundFor(Manager.LibraryListing.GetGeneration()) != nullptr
			&& Manager.LibraryListing.IsUnchanged(FPaths::Combine(Manager.GetLibraryRoot(), TEXT("Assets")));
	}
	static void ForgetRefreshMemo(FZellvaneManager& Manager) { Manager.RefreshMemo.Forget(); }
};
