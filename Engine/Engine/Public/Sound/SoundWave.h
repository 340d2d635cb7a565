/*
 * A sound with a channel count and sample rate, mono at 44100 by default, that overrides the tag,
 * save and load hooks.
 */
#pragma once

#include "CoreMinimal.h"
#include "Sound/SoundBase.h"

class USoundWave : public USoundBase
{
	DECLARE_STANDIN_CLASS(USoundWave, USoundBase)

public:
	int32 NumChannels = 1;
	int32 SampleRate = 44100;

	void GetAssetRegistryTags(TArray<FAssetRegistryTag>& OutTags) const override;
	void SaveStandInData(FStandInExportData& Out) const override;
	void LoadStandInData(const FStandInExportData& In) override;
};
