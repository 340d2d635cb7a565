#pragma once

#include "CoreMinimal.h"
#include "Widgets/SWidget.h"

// The rows of a list of tags as last shown, one per tag in order. Rows keep no state of their own (they read check
// state and counts from the panel at paint), so a list shown again keeps the rows of the tags it still holds and
// makes rows only for the tags that appeared.
struct FZellvaneTagRows
{
	TArray<FString> Tags;
	TArray<TSharedRef<SWidget>> Rows;

	// The same tags, spelt the same, in the same order.
	bool Shows(const TArray<FString>& InTags) const
	{
		if (Tags.Num() != InTags.Num())
		{
			return false;
		}
		for (int32 Index = 0; Index < Tags.Num(); ++Index)
		{
			if (!Tags[Index].Equals(InTags[Index], ESearchCase::CaseSensitive))
			{
				return false;
			}
		}
		return true;
	}

	// Takes InTags as the list shown, with the rows kept for the tags it held before; Make makes the others.
	template <typename MakeRowType>
	void Take(TArray<FString> InTags, MakeRowType&& Make)
	{
		TMap<FString, int32> Kept;
		Kept.Reserve(Tags.Num());
		for (int32 Index = 0; Index < Tags.Num(); ++Index)
		{
			Kept.Add(Tags[Index], Index);
		}
		TArray<TSharedRef<SWidget>> NewRows;
		NewRows.Reserve(InTags.Num());
		for (const FString& Tag : InTags)
		{
			// Keys ignore case; a row shows its tag as spelt when it was made.
			const int32* Found = Kept.Find(Tag);
			NewRows.Add(Found != nullptr && Tags[*Found].Equals(Tag, ESearchCase::CaseSensitive) ? Rows[*Found] : Make(Tag));
		}
		Tags = MoveTemp(InTags);
		Rows = MoveTemp(NewRows);
	}

	void Reset()
	{
		Tags.Reset();
		Rows.Reset();
	}
};

// What the filter menu's tag section shows, and the box it was filled into.
struct FZellvaneTagMenuShown
{
	TWeakPtr<SWidget> Box;
	int32 NumSlots = 0;
	bool bNextLayout = false;
	FZellvaneTagRows Rows;
};
