#pragma once

#include "CoreMinimal.h"
#include "Testing/FramePump.h"
#include "Testing/SlateTestDriver.h"
#include "Widgets/Notifications/SNotificationList.h"

// Every corner notification shown while a test pumps frames, in order, also those that expired since: a retry
// tells its outcome seconds after the call that scheduled it.
class FThumbnailNotificationRecorder
{
public:
	explicit FThumbnailNotificationRecorder(const FSlateTestDriver& InDriver) : Driver(InDriver) {}

	void Collect()
	{
		for (const TSharedRef<SNotificationItem>& Item : Driver.GetNotifications())
		{
			if (!Seen.Contains(&Item.Get()))
			{
				Seen.Add(&Item.Get());
				Kept.Add(Item);
				Texts.Add(Item->GetText().ToString());
			}
		}
	}

	// Pumps frames of the given length, collecting after each.
	void Pump(int32 Frames, double SecondsPerFrame)
	{
		Collect();
		for (int32 Frame = 0; Frame < Frames; ++Frame)
		{
			FTestFrames::Pump(1, SecondsPerFrame);
			Collect();
		}
	}

	const TArray<FString>& GetTexts()
	{
		Collect();
		return Texts;
	}

	int32 Count(const FString& Text)
	{
		Collect();
		return Texts.FilterByPredicate([&Text](const FString& Shown) { return Shown.Equals(Text, ESearchCase::CaseSensitive); }).Num();
	}

	void Reset()
	{
		Collect();
		Texts.Reset();
	}

private:
	const FSlateTestDriver& Driver;
	TSet<const SNotificationItem*> Seen;
	// Held so that an expired item's address is never reused by a later one.
	TArray<TSharedRef<SNotificationItem>> Kept;
	TArray<FString> Texts;
};
