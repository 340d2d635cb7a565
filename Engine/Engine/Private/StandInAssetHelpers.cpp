/*
 * Stores and reads numbered path lists in export data, and reads integer values from registry
 * tags.
 */
#include "StandInAssetHelpers.h"

DEFINE_LOG_CATEGORY(LogStandInAssets);

namespace UE::StandIn::AssetHelpers
{
	void SavePathList(FStandInExportData& Out, const TCHAR* CountKey, const TCHAR* Prefix, const TArray<FString>& Paths)
	{
		Out.SetInt(CountKey, Paths.Num());
		for (int32 Index = 0; Index < Paths.Num(); ++Index)
		{
			Out.SetString(AssetDataKeys::ListField(Prefix, Index), Paths[Index]);
		}
	}

	TArray<FString> LoadPathList(const FStandInExportData& In, const TCHAR* CountKey, const TCHAR* Prefix)
	{
		TArray<FString> Result;
		int64 Count = 0;
		In.GetInt(CountKey, Count);
		// The count comes from saved data, so at most 4096 entries are read, and a negative count
		// gives none.
		for (int32 Index = 0; Index < (int32)FMath::Min<int64>(Count, 4096); ++Index)
		{
			FString Path;
			In.GetString(AssetDataKeys::ListField(Prefix, Index), Path);
			// Added even when empty, so later paths keep their index.
			Result.Add(Path);
		}
		return Result;
	}

	int64 TagAsInt(const UObject* Object, const TCHAR* TagName, int64 Default)
	{
		const FString Value = FindLoadedRegistryTag(Object, TagName);
		// A missing or empty tag gives Default.
		return Value.IsEmpty() ? Default : FCString::Atoi64(*Value);
	}
}
