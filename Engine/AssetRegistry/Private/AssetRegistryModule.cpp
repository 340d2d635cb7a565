/*
 * Ties the one registry instance to the life of its module and forwards the static helpers to it.
 * StartupModule makes the registry and ShutdownModule destroys it, while GetRegistry loads the
 * module first, so a caller need not care whether it has started. The older dependency calls are
 * translated here into the newer query flags.
 */
#include "AssetRegistry/AssetRegistryModule.h"

#include "AssetRegistryImpl.h"

namespace
{
	// A static inside a function is built on first use, so it does not depend on the order in
	// which source files are initialized.
	TUniquePtr<FAssetRegistryImpl>& GetRegistryInstance()
	{
		static TUniquePtr<FAssetRegistryImpl> Registry;
		return Registry;
	}
}

void FAssetRegistryModule::StartupModule()
{
	// A second start keeps the existing registry and everything it has scanned.
	if (!GetRegistryInstance().IsValid())
	{
		GetRegistryInstance() = MakeUnique<FAssetRegistryImpl>();
	}
}

void FAssetRegistryModule::ShutdownModule()
{
	// References handed out by Get dangle from here on.
	GetRegistryInstance().Reset();
}

IAssetRegistry& FAssetRegistryModule::Get() const
{
	// StartupModule must have run, as the pointer is dereferenced without a check.
	return *GetRegistryInstance();
}

IAssetRegistry& FAssetRegistryModule::GetRegistry()
{
	return FModuleManager::LoadModuleChecked<FAssetRegistryModule>(FName(TEXT("AssetRegistry"))).Get();
}

void FAssetRegistryModule::AssetCreated(UObject* NewAsset)
{
	GetRegistry().AssetCreated(NewAsset);
}

void FAssetRegistryModule::AssetDeleted(UObject* DeletedAsset)
{
	GetRegistry().AssetDeleted(DeletedAsset);
}

void FAssetRegistryModule::AssetRenamed(const UObject* RenamedAsset, const FString& OldObjectPath)
{
	GetRegistry().AssetRenamed(RenamedAsset, OldObjectPath);
}

void FAssetRegistryModule::PackageDeleted(UPackage* DeletedPackage)
{
	GetRegistry().PackageDeleted(DeletedPackage);
}

IAssetRegistry* IAssetRegistry::Get()
{
	return &FAssetRegistryModule::GetRegistry();
}

IAssetRegistry& IAssetRegistry::GetChecked()
{
	return FAssetRegistryModule::GetRegistry();
}

bool IAssetRegistry::GetDependencies(FName PackageName, TArray<FName>& OutDependencies, EAssetRegistryDependencyType::Type InDependencyType) const
{
	using namespace UE::AssetRegistry;
	const bool bHard = (InDependencyType & EAssetRegistryDependencyType::Hard) != 0;
	const bool bSoft = (InDependencyType & EAssetRegistryDependencyType::Soft) != 0;
	// Asking for one kind alone filters by it, and asking for both means no filter. For example
	// Packages is 3, which sets both bits and gives NoRequirements, while Hard alone is 2 and
	// gives EDependencyQuery::Hard.
	const EDependencyQuery Query = bHard && !bSoft ? EDependencyQuery::Hard : (!bHard && bSoft ? EDependencyQuery::Soft : EDependencyQuery::NoRequirements);
	return GetDependencies(PackageName, OutDependencies, EDependencyCategory::Package, FDependencyQuery(Query));
}

bool IAssetRegistry::GetReferencers(FName PackageName, TArray<FName>& OutReferencers, EAssetRegistryDependencyType::Type InReferenceType) const
{
	using namespace UE::AssetRegistry;
	const bool bHard = (InReferenceType & EAssetRegistryDependencyType::Hard) != 0;
	const bool bSoft = (InReferenceType & EAssetRegistryDependencyType::Soft) != 0;
	const EDependencyQuery Query = bHard && !bSoft ? EDependencyQuery::Hard : (!bHard && bSoft ? EDependencyQuery::Soft : EDependencyQuery::NoRequirements);
	return GetReferencers(PackageName, OutReferencers, EDependencyCategory::Package, FDependencyQuery(Query));
}

namespace UE::AssetRegistry
{
	IAssetRegistry* GetRegistryIfCreated()
	{
		// Null before the module starts and after it shuts down. Unlike GetRegistry, this does not
		// load the module.
		return GetRegistryInstance().Get();
	}

	namespace Private
	{
		bool RegisterAssetRegistryModule()
		{
			// The lambda runs only when the manager needs the module, so registering during static
			// initialization creates nothing yet.
			FModuleManager::Get().RegisterStaticallyLinkedModule(FName(TEXT("AssetRegistry")), []() -> IModuleInterface* { return new FAssetRegistryModule(); });
			// The value exists so that the header can call this as the initializer of a constant.
			return true;
		}
	}
}
