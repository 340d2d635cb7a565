#pragma once

#include "OxtarraTestEnvironment.h"
#include "ZellvaneManagerTestAccess.h"
#include "SZellvaneTile.h"
#include "ZellvaneLog.h"
#include "ZellvaneStyle.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneThumbnails.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "GameFramework/Actor.h"
#include "HAL/FileManager.h"
#include "Materials/MaterialInterface.h"
#include "Misc/PackageName.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/StandInTestAssetFactory.h"
#include "Testing/TestClock.h"

#include <string>

inline bool IsShown(EVisibility Visibility) { return Visibility != EVisibility::Collapsed; }

// The asset leaves the open project: its file goes, and the loaded asset and its package move out of the way so
// that a later import of the same package loads it afresh.
inline void RemoveAssetFromProject(const FString& PackageName)
{
	IFileManager::Get().Delete(*FPackageName::LongPackageNameToFilename(PackageName, TEXT(".uasset")));
	const FString ObjectPath = PackageName + TEXT(".") + FPaths::GetBaseFilename(PackageName);
	// Names of their own, as the same package may be removed again by a later test of the process.
	static int32 Removed = 0;
	++Removed;
	if (UObject* Loaded = StaticFindObject(UObject::StaticClass(), nullptr, *ObjectPath))
	{
		Loaded->Rename(*FString::Printf(TEXT("%s_Removed%d"), *Loaded->GetName(), Removed));
		Loaded->MarkAsGarbage();
	}
	if (UPackage* Package = FindPackage(nullptr, *PackageName))
	{
		Package->Rename(*FString::Printf(TEXT("/Temp/Removed%d%s"), Removed, *PackageName));
		Package->MarkAsGarbage();
	}
	FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get().ScanPathsSynchronous({TEXT("/Game")}, true);
}

// What a placed actor shows: for each of its mesh components the mesh and its first material ("none" for nothing),
// sorted, as one line.
inline std::string ShownMeshesAndMaterials(const AActor* Actor)
{
	TArray<UStaticMeshComponent*> Components;
	Actor->GetComponents(Components);
	TArray<FString> Shown;
	for (const UStaticMeshComponent* Component : Components)
	{
		const UStaticMesh* Mesh = Component->GetStaticMesh();
		const UMaterialInterface* Material = Component->GetMaterial(0);
		Shown.Add(FString::Printf(TEXT("%s %s"), Mesh ? *Mesh->GetName() : TEXT("none"), Material ? *Material->GetName() : TEXT("none")));
	}
	Shown.Sort();
	return TCHAR_TO_UTF8(*FString::Join(Shown, TEXT(" | ")));
}

// Tiles built directly, as the capture harness builds them, over a fresh library and project.
class FTileTest : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\"}"),
			*LibraryDir));
		RestartPluginIfStartedBefore();
		Driver = MakeUnique<FSlateTestDriver>();
		FZellvaneStyle::Initialize();
	}

	void TearDown() override
	{
		FTestClock::Unfreeze();
		Driver.Reset();
		FZellvaneStyle::Shutdown();
		FOxtarraTestEnvironment::TearDown();
	}

	static FZellvaneEntryPtr MakeEntry(const FString& Name, const FString& Id, const FString& Class = TEXT("StaticMesh"))
	{
		FZellvaneEntryPtr Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
		Entry->DisplayName = Name;
		Entry->Id = Id;
		Entry->PrimaryClass = Class;
		return Entry;
	}

	static TSharedRef<SZellvaneTile> MakeTile(const FZellvaneEntryPtr& Entry, FZellvaneManager* Manager = &FZellvaneManager::Get(),
		const TAttribute<float>& Size = TAttribute<float>(), const TAttribute<bool>& Selected = TAttribute<bool>())
	{
		return SNew(SZellvaneTile).Entry(Entry).Manager(Manager).ThumbnailSize(Size).IsSelected(Selected);
	}

	// An existing entry folder, so that only the entry's listed files can be missing.
	void GiveEntryFolder(const FZellvaneEntryPtr& Entry) const
	{
		Entry->EntryFolder = FPaths::Combine(LibraryDir, TEXT("Assets"), Entry->DisplayName + TEXT("__") + Entry->Id.Left(8));
		IFileManager::Get().MakeDirectory(*Entry->EntryFolder, true);
	}

	// A picture at "Thumbnails/<Id>.png" of the library, recorded on the entry.
	void WriteLibraryThumbnail(const FZellvaneEntryPtr& Entry) const
	{
		TArray<uint8> Png;
		ASSERT_TRUE(ZellvaneThumbnails::MakeFallbackThumbnailPng(Entry->DisplayName, 64, Png));
		Entry->ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Entry->Id);
		ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(Png, FPaths::Combine(LibraryDir, Entry->ThumbnailFile)));
	}

	// A static mesh in the open project, known to the registry; the entry points at it.
	static FAssetData AddProjectMesh(const FZellvaneEntryPtr& Entry, const FString& PackageName)
	{
		EXPECT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(PackageName));
		IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
		Registry.ScanPathsSynchronous({TEXT("/Game")}, true);
		const FString AssetName = FPaths::GetBaseFilename(PackageName);
		Entry->PrimaryPackage = PackageName;
		Entry->PrimaryObjectPath = PackageName + TEXT(".") + AssetName;
		return Registry.GetAssetByObjectPath(FSoftObjectPath(Entry->PrimaryObjectPath));
	}

	// A mesh of the open project saved into the library as an entry of its own.
	static FZellvaneEntryPtr SaveProjectMesh(const FString& PackageName)
	{
		const FZellvaneEntryPtr Probe = MakeEntry(TEXT("Probe"), TEXT("P"));
		const FAssetData Mesh = AddProjectMesh(Probe, PackageName);
		FZellvaneSaveOptions Options;
		Options.bSkipSavePreview = true;
		Options.bSkipMissingDependencyPrompt = true;
		TArray<FZellvaneEntryPtr> Saved;
		FZellvaneManager::Get().SaveAssetsToLibrary({Mesh}, Options, Saved);
		EXPECT_EQ(Saved.Num(), 1) << TCHAR_TO_UTF8(*PackageName);
		return Saved.Num() == 1 ? Saved[0] : nullptr;
	}

	static FString ThumbnailKeyOf(const FZellvaneEntryPtr& Entry)
	{
		return Entry->Id + TEXT("|") + Entry->PrimaryObjectPath;
	}

	TUniquePtr<FSlateTestDriver> Driver;
};
