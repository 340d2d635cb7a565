/*
 * Reads counts back out of label text and picks the fullest bucket of a count map.
 */
#include "ZellvaneFacetTest.h"

int32 ZellvaneTileCapture::ParseTrailingCount(const FString& Text)
{
	int32 Close = INDEX_NONE, Open = INDEX_NONE;
	if (!Text.FindLastChar(TEXT(')'), Close) || !Text.FindLastChar(TEXT('('), Open) || Open > Close)
	{
		return NoTrailingCount;
	}
	const FString Inner = Text.Mid(Open + 1, Close - Open - 1).TrimStartAndEnd();
	// Atoi alone would turn a worded bracket such as "Props (new)" into 0, which could pass for a
	// real count; the numeric test keeps the two apart.
	return Inner.IsNumeric() ? FCString::Atoi(*Inner) : NoTrailingCount;
}

int32 ZellvaneTileCapture::ParseSourceLabelCount(const FString& Text)
{
	return ParseTrailingCount(Text.Replace(TEXT("（"), TEXT("(")).Replace(TEXT("）"), TEXT(")")));
}

FString ZellvaneTileCapture::PickLargestBucket(const TMap<FString, int32>& Counts)
{
	FString Best;
	int32 BestCount = 0;
	for (const TPair<FString, int32>& Pair : Counts)
	{
		if (!Pair.Key.IsEmpty() && Pair.Value > BestCount)
		{
			Best = Pair.Key;
			BestCount = Pair.Value;
		}
	}
	return Best;
}
