/*
 * Tells whether a placeholder entry still waits for its thumbnail, looking first in the priority
 * ids and then through three lists for an entry with its id.
 */
#include "ZellvaneSubsystem.h"

bool FZellvaneManager::IsThumbnailGenerationPending(const FZellvaneEntry& Entry) const
{
	if (!Entry.bThumbnailIsPlaceholder || Entry.Id.IsEmpty())
	{
		return false;
	}
	if (PriorityIds.Contains(Entry.Id))
	{
		return true;
	}
	const auto SameId = [&Entry](const FZellvaneEntryPtr& Listed) { return Listed.IsValid() && Listed->Id.Equals(Entry.Id, ESearchCase::IgnoreCase); };
	return ThumbnailQueue.ContainsByPredicate(SameId) || ThumbnailWorklist.ContainsByPredicate(SameId) || ThumbnailRefreshList.ContainsByPredicate(SameId);
}
