#pragma once

#include "CoreMinimal.h"
#include "ZellvaneTypes.h"

// What the drawer's tag panel lists, as plain data: the library's distinct tags, the user's own tags, the
// automatic tags grouped by prefix, and the automatic tags that filter nothing worth filtering ("low value":
// carried by nearly every entry, or by one at most). The panel turns these lists into rows; tests and the
// benchmark call them without a window.
namespace ZellvaneTagPanel
{
	// The sixteen automatic-tag prefixes in the order the panel shows their groups.
	OXTARRA_API const TArray<FString>& GroupOrder();

	// Smallest count that counts as carried by nearly every entry: CeilToInt(0.9 x N), N at least 1.
	OXTARRA_API int32 LowValueThreshold(int32 LibrarySize);
	OXTARRA_API bool IsLowValue(int32 Count, int32 LibrarySize);

	// The text before the first ":", trimmed, so that "类型 :x" joins the 类型 group its prefix names.
	OXTARRA_API FString GroupKey(const FString& Tag);

	// Every distinct tag of the entries, trimmed, the first spelling met kept, sorted by name ignoring case.
	OXTARRA_API TArray<TSharedPtr<FString>> CollectTagOptions(const TArray<FZellvaneEntryPtr>& Entries);
	// The same options from the library's tag counts (one key per tag, in the spelling first met; the options are
	// sorted, so the keys' order does not matter): one pass over the distinct tags rather than over every tag of
	// every entry.
	OXTARRA_API TArray<TSharedPtr<FString>> CollectTagOptionsFromCounts(const TMap<FString, int32>& TagCounts);

	struct FTagPanelLists
	{
		TArray<FString> UserTags;
		// Keyed by group key, compared ignoring case.
		TMap<FString, TArray<FString>> Groups;
		TArray<FString> LowValueTags;
	};

	// Sorts the user tags into their list and the automatic ones into their groups; low-value automatic tags
	// join their group only when bShowAll. A tag missing from the counts counts 0.
	OXTARRA_API FTagPanelLists Classify(const TArray<TSharedPtr<FString>>& Options, const TMap<FString, int32>& Counts, int32 LibrarySize, bool bShowAll);

	// By name ignoring case, or by count, larger first (equal counts in no particular order).
	OXTARRA_API void SortTags(TArray<FString>& Tags, const TMap<FString, int32>& Counts, bool bByName);
}
