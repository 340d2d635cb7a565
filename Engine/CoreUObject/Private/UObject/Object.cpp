#include "ObjectSystemPrivate.h"

#include "UObject/Package.h"
#include "UObject/StandInExportData.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/WeakObjectPtrTemplates.h"

UObject::UObject() = default;

UObject::~UObject()
{
	UE::StandIn::ObjectSystem::Unregister(this);
}

FString UObject::GetPathName(const UObject* StopOuter) const
{
	return UE::StandIn::ObjectSystem::MakePathName(this, StopOuter);
}

FString UObject::GetFullName(const UObject* StopOuter) const
{
	const FString ClassName = Class ? Class->GetName() : FString(TEXT("None"));
	return ClassName + TEXT(" ") + GetPathName(StopOuter);
}

UPackage* UObject::GetOutermost() const
{
	const UObject* Top = this;
	while (Top->GetOuter())
	{
		Top = Top->GetOuter();
	}
	return Top->Class && Top->Class->IsChildOf(UPackage::StaticClass()) ? static_cast<UPackage*>(const_cast<UObject*>(Top)) : nullptr;
}

bool UObject::IsA(const UClass* SomeBase) const
{
	return Class && SomeBase && Class->IsChildOf(SomeBase);
}

bool UObject::MarkPackageDirty() const
{
	UPackage* Package = GetOutermost();
	if (!Package || HasAnyFlags(RF_Transient | RF_ClassDefaultObject) || Package == GetTransientPackage())
	{
		return false;
	}
	Package->SetDirtyFlag(true);
	return true;
}

bool UObject::IsValidLowLevel() const
{
	return Class && UE::StandIn::ObjectSystem::GetSerialNumber(this) != 0;
}

void UObject::MarkAsGarbage()
{
	FStandInObjectAccess::SetGarbage(this);
}

bool UObject::IsAsset() const
{
	const UPackage* Package = GetOutermost();
	return Package && GetOuter() == Package && Package != GetTransientPackage() && !HasAnyFlags(RF_Transient | RF_ClassDefaultObject) &&
		Class && !Class->IsChildOf(UPackage::StaticClass());
}

bool UObject::Rename(const TCHAR* NewName, UObject* NewOuter, uint32 RenameFlags)
{
	const FName TargetName = NewName ? FName(NewName) : NamePrivate;
	UObject* TargetOuter = NewOuter ? NewOuter : OuterPrivate;
	std::lock_guard<std::recursive_mutex> Lock(UE::StandIn::ObjectSystem::GetMutex());
	// What lies inside the object moves with it: its subobjects' paths are made from this one's, and a path left
	// behind would keep a later object of the old name (a package loaded again) from being made.
	TArray<UObject*> Moved = {this};
	Moved.Append(UE::StandIn::GetObjectsWithOuter(this, true));
	TArray<FString> OldPaths;
	for (const UObject* Object : Moved)
	{
		OldPaths.Add(Object->GetPathName());
	}
	const FName OldName = NamePrivate;
	UObject* OldOuter = OuterPrivate;
	NamePrivate = TargetName;
	OuterPrivate = TargetOuter;
	if (!UE::StandIn::ObjectSystem::MovePaths(Moved, OldPaths))
	{
		NamePrivate = OldName;
		OuterPrivate = OldOuter;
		UE_LOG(LogUObjectGlobals, Warning, TEXT("Rename of %s failed: an object named %s already exists there"), *OldPaths[0], *TargetName.ToString());
		return false;
	}
	return true;
}

void UObject::GetAssetRegistryTags(TArray<FAssetRegistryTag>& OutTags) const
{
	for (const TPair<FString, FString>& Tag : UE::StandIn::GetLoadedRegistryTags(this))
	{
		OutTags.Add(FAssetRegistryTag(FName(*Tag.Key), Tag.Value, FAssetRegistryTag::TT_Alphabetical));
	}
}

void UObject::SaveStandInData(FStandInExportData& Out) const
{
}

void UObject::LoadStandInData(const FStandInExportData& In)
{
}

void UObject::GetStandInReferences(TArray<const UObject*>& OutObjects) const
{
}

bool IsValid(const UObject* Test)
{
	return Test && !Test->IsGarbage();
}

FWeakObjectPtr& FWeakObjectPtr::operator=(const UObject* InObject)
{
	Object = InObject;
	SerialNumber = InObject ? UE::StandIn::ObjectSystem::GetSerialNumber(InObject) : 0;
	return *this;
}

UObject* FWeakObjectPtr::Get(bool bEvenIfPendingKill) const
{
	if (!Object || SerialNumber == 0 || UE::StandIn::ObjectSystem::GetSerialNumber(Object) != SerialNumber)
	{
		return nullptr;
	}
	if (!bEvenIfPendingKill && Object->IsGarbage())
	{
		return nullptr;
	}
	return const_cast<UObject*>(Object);
}
