#pragma once

#include "OxtarraTestEnvironment.h"
#include "ZellvaneManagerTestAccess.h"
#include "ThumbnailTestPictures.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneThumbnails.h"

#include "Containers/Ticker.h"
#include "Misc/PackageName.h"
#include "Testing/FramePump.h"
#include "Testing/StandInTestAssetFactory.h"
#include "Testing/TestClock.h"

// An active library with entries laid out on disk, meshes in the test project to render, and a frozen clock that
// the frames move.
class FThumbnailLibraryTest : public FOxtarraTestEnvironment
{
protected:
	struct FEntryLayout
	{
		FEntryLayout(const FString& InName, const FString& InObjectPath = FString(), const FString& InThumbnailFile = FString(), bool bInPlaceholder = false,
			const FString& InPrimaryPackage = FString())
			: Name(InName), ObjectPath(InObjectPath), ThumbnailFile(InThumbnailFile), bPlaceholder(bInPlaceholder), PrimaryPackage(InPrimaryPackage)
		{
		}

		FString Name;
		// The primary asset's object path; empty for an entry whose asset is nowhere.
		FString ObjectPath;
		FString ThumbnailFile;
		bool bPlaceholder = false;
		FString PrimaryPackage;
	};

	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		WriteText(SettingsFile(), SettingsJson(true));
		RestartPluginIfStartedBefore();
		FTestClock::Freeze();
		// The frozen clock may stand at 0, where input times "a second ago" would read as no input at all.
		FTestClock::Advance(1000.0);
	}

	void TearDown() override
	{
		FTestClock::Unfreeze();
		FOxtarraTestEnvironment::TearDown();
	}

	FString SettingsJson(bool bAutoRepair) const
	{
		return FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\", \"AutoRepairThumbnailsAfterImport\": %s}"),
			*LibraryDir, bAutoRepair ? TEXT("true") : TEXT("false"));
	}

	static FString MakeId(int32 Number)
	{
		return FString::Printf(TEXT("%08X000000000000000000000000"), Number);
	}

	static FString MakeMesh(const FString& Name)
	{
		const FString Package = TEXT("/Game/Props/") + Name;
		EXPECT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(Package));
		return Package + TEXT(".") + Name;
	}

	// Writes every entry's entry.json, rescans once, and returns the listed entries in the order of the layouts.
	TArray<FZellvaneEntryPtr> AddEntries(const TArray<FEntryLayout>& Layouts, int32 FirstNumber = 1)
	{
		TArray<FString> Ids;
		for (int32 Index = 0; Index < Layouts.Num(); ++Index)
		{
			const FEntryLayout& Layout = Layouts[Index];
			FZellvaneEntry Entry;
			Entry.Id = MakeId(FirstNumber + Index);
			Entry.DisplayName = Layout.Name;
			Entry.Category = TEXT("Props");
			Entry.PrimaryClass = TEXT("StaticMesh");
			Entry.PrimaryObjectPath = Layout.ObjectPath;
			Entry.PrimaryPackage = !Layout.PrimaryPackage.IsEmpty() ? Layout.PrimaryPackage
				: (Layout.ObjectPath.IsEmpty() ? TEXT("/Game/Props/") + Layout.Name : FPackageName::ObjectPathToPackageName(Layout.ObjectPath));
			Entry.ThumbnailFile = Layout.ThumbnailFile;
			Entry.bThumbnailIsPlaceholder = Layout.bPlaceholder;
			Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
			FString Error;
			FDateTime Time;
			int64 Size = 0;
			EXPECT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
			Ids.Add(Entry.Id);
		}
		FZellvaneManager::Get().RefreshLibrary();
		// The scan queues entries without a thumbnail by itself; each test queues what it means to.
		FZellvaneManagerTestAccess::Queue().Reset();
		for (int32 Frame = 0; Frame < 100 && FZellvaneManagerTestAccess::IsQueueTickerActive(); ++Frame)
		{
			FTestFrames::Pump(1, 0.05);
		}
		TArray<FZellvaneEntryPtr> Out;
		for (const FString& Id : Ids)
		{
			Out.Add(FZellvaneManager::Get().FindEntryById(Id));
		}
		return Out;
	}

	FString ThumbnailPath(const FZellvaneEntry& Entry) const
	{
		return FPaths::Combine(LibraryDir, TEXT("Thumbnails"), Entry.Id + TEXT(".png"));
	}

	// A transparent cut-out picture, at least 4000 bytes.
	static TArray<uint8> RealThumbnailPng()
	{
		return ThumbnailTestPictures::EncodePng(ThumbnailTestPictures::Fill(128, 128, [](int32 X, int32 Y) {
			const bool bInside = FMath::Abs(X - 64) < 40 && FMath::Abs(Y - 64) < 40;
			return bInside ? FColor((uint8)(X * 2), (uint8)(Y * 2), (uint8)((X * Y) % 256), 255) : FColor(0, 0, 0, 0);
		}), 128, 128);
	}

	static FString ReadEntryJson(const FZellvaneEntry& Entry)
	{
		return ReadText(FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")));
	}
};
