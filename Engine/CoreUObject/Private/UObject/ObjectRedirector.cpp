#include "UObject/ObjectRedirector.h"

#include "UObject/StandInExportData.h"
#include "UObject/UObjectGlobals.h"

IMPLEMENT_STANDIN_CLASS(UObjectRedirector, "/Script/CoreUObject.ObjectRedirector")

void UObjectRedirector::GetAssetRegistryTags(TArray<FAssetRegistryTag>& OutTags) const
{
	Super::GetAssetRegistryTags(OutTags);
	const FString Destination = DestinationObject ? DestinationObject->GetPathName() : DestinationPath;
	if (!Destination.IsEmpty() && !OutTags.ContainsByPredicate([](const FAssetRegistryTag& Tag) { return Tag.Name == FName(TEXT("DestinationObject")); }))
	{
		OutTags.Add(FAssetRegistryTag(FName(TEXT("DestinationObject")), Destination, FAssetRegistryTag::TT_Alphabetical));
	}
}

void UObjectRedirector::SaveStandInData(FStandInExportData& Out) const
{
	const FString Destination = DestinationObject ? DestinationObject->GetPathName() : DestinationPath;
	if (!Destination.IsEmpty())
	{
		Out.SetString(TEXT("Destination"), Destination);
	}
}

void UObjectRedirector::LoadStandInData(const FStandInExportData& In)
{
	In.GetString(TEXT("Destination"), DestinationPath);
}

void UObjectRedirector::GetStandInReferences(TArray<const UObject*>& OutObjects) const
{
	if (DestinationObject)
	{
		OutObjects.Add(DestinationObject);
	}
}
