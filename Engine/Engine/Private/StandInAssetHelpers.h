#pragma once

#include "CoreMinimal.h"
#include "Engine/StandInAssetDataKeys.h"
#include "UObject/StandInExportData.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

DECLARE_LOG_CATEGORY_EXTERN(LogStandInAssets, Log, All);

namespace UE::StandIn::AssetHelpers
{
	// The object of a saved reference: in memory, or loaded (quietly: a missing dependency is the loader's to report).
	template <typename T>
	T* ResolveReference(const FString& ObjectPath)
	{
		if (ObjectPath.IsEmpty())
		{
			return nullptr;
		}
		UObject* Found = StaticFindObject(nullptr, nullptr, *ObjectPath);
		if (!Found)
		{
			Found = StaticLoadObject(nullptr, nullptr, *ObjectPath, nullptr, LOAD_NoWarn);
		}
		return Cast<T>(Found);
	}

	void SavePathList(FStandInExportData& Out, const TCHAR* CountKey, const TCHAR* Prefix, const TArray<FString>& Paths);
	TArray<FString> LoadPathList(const FStandInExportData& In, const TCHAR* CountKey, const TCHAR* Prefix);
	int64 TagAsInt(const UObject* Object, const TCHAR* TagName, int64 Default);
}
