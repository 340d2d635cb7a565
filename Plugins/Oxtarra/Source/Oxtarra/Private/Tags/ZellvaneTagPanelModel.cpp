/*
 * Turns the library's tags into the plain lists the tag panel draws. Trimmed, distinct options are
 * collected first, from entries or from ready-made counts; Classify then splits them into user
 * tags, prefix groups and low-value tags, and SortTags orders one list at a time. The caller
 * passes in the counts and library size, and nothing is kept between calls except the fixed group
 * order.
 */
#include "ZellvaneTagPanelModel.h"

#include "SZellvaneBrowser.h"
#include "ZellvaneUtils.h"

#include "Math/UnrealMathUtility.h"

namespace ZellvaneTagPanel
{
	const TArray<FString>& GroupOrder()
	{
		// TagPanelLists walks only these names, so a group whose key is not here is filled by
		// Classify but gets no rows.
		static const TArray<FString> Order = {TEXT("类型"), TEXT("碰撞体"), TEXT("尺寸"), TEXT("面数"), TEXT("材质数"), TEXT("碰撞"), TEXT("UV"),
			TEXT("Nanite"), TEXT("LOD"), TEXT("贴图尺寸"), TEXT("贴图格式"), TEXT("含透明通道"), TEXT("体积"), TEXT("版本"), TEXT("源"), TEXT("路径")};
		return Order;
	}

	int32 LowValueThreshold(int32 LibrarySize)
	{
		// Rounds up: 25 entries give 22.5, so 23.
		return FMath::CeilToInt(0.9 * (double)FMath::Max(LibrarySize, 1));
	}

	bool IsLowValue(int32 Count, int32 LibrarySize)
	{
		// With two entries the threshold is 2, so every count is low value; with three, only a
		// count of 2 is not.
		return Count <= 1 || Count >= LowValueThreshold(LibrarySize);
	}

	FString GroupKey(const FString& Tag)
	{
		int32 Colon = INDEX_NONE;
		// A tag without a colon is its own group, as "Nanite" is.
		return Tag.FindChar(TEXT(':'), Colon) ? Tag.Left(Colon).TrimStartAndEnd() : Tag.TrimStartAndEnd();
	}

	void AddTagOption(const FString& Tag, TSet<FString>& Seen, TArray<TSharedPtr<FString>>& Options)
	{
		const FString Trimmed = Tag.TrimStartAndEnd();
		if (Trimmed.IsEmpty())
		{
			return;
		}
		bool bAlreadySeen = false;
		// The set compares strings ignoring case, so "wood" after "Wood" adds no option.
		Seen.Add(Trimmed, &bAlreadySeen);
		if (!bAlreadySeen)
		{
			Options.Add(MakeShared<FString>(Trimmed));
		}
	}

	void SortTagOptions(TArray<TSharedPtr<FString>>& Options)
	{
		Options.Sort([](const TSharedPtr<FString>& A, const TSharedPtr<FString>& B)
		{
			return A.IsValid() && B.IsValid() && A->Compare(*B, ESearchCase::IgnoreCase) < 0;
		});
	}

	TArray<TSharedPtr<FString>> CollectTagOptions(const TArray<FZellvaneEntryPtr>& Entries)
	{
		TArray<TSharedPtr<FString>> Options;
		TSet<FString> Seen;
		for (const FZellvaneEntryPtr& Entry : Entries)
		{
			if (!Entry.IsValid())
			{
				continue;
			}
			for (const FString& Tag : Entry->Tags)
			{
				AddTagOption(Tag, Seen, Options);
			}
		}
		SortTagOptions(Options);
		return Options;
	}

	// The count's keys are each spelling in the order first met, so the first key of a trimmed text is the
	// spelling an entry walk meets first.
	TArray<TSharedPtr<FString>> CollectTagOptionsFromCounts(const TMap<FString, int32>& TagCounts)
	{
		TArray<TSharedPtr<FString>> Options;
		TSet<FString> Seen;
		for (const TPair<FString, int32>& Pair : TagCounts)
		{
			AddTagOption(Pair.Key, Seen, Options);
		}
		SortTagOptions(Options);
		return Options;
	}

	FTagPanelLists Classify(const TArray<TSharedPtr<FString>>& Options, const TMap<FString, int32>& Counts, int32 LibrarySize, bool bShowAll)
	{
		FTagPanelLists Lists;
		for (const TSharedPtr<FString>& Option : Options)
		{
			if (!Option.IsValid() || Option->IsEmpty())
			{
				continue;
			}
			// User tags skip the low-value test, so one carried by a single entry is still listed.
			if (!ZellvanePaths::IsAutoTag(*Option))
			{
				Lists.UserTags.Add(*Option);
				continue;
			}
			const int32* Found = Counts.Find(*Option);
			const bool bLowValue = IsLowValue(Found != nullptr ? *Found : 0, LibrarySize);
			if (bLowValue)
			{
				// Filled even when bShowAll is set, since the toggle's count comes from this list
				// and the toggle vanishes at zero.
				Lists.LowValueTags.Add(*Option);
			}
			if (!bLowValue || bShowAll)
			{
				Lists.Groups.FindOrAdd(GroupKey(*Option)).Add(*Option);
			}
		}
		return Lists;
	}

	void SortTags(TArray<FString>& Tags, const TMap<FString, int32>& Counts, bool bByName)
	{
		if (bByName)
		{
			Tags.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
			return;
		}
		Tags.Sort([&Counts](const FString& A, const FString& B) { return SZellvaneBrowser::TagRowsByCountLambda(Counts, A, B); });
	}
}
