/*
 * Lets save tests write packages into a project, save them through the plugin's manager and check
 * what came of it. The manager takes asset data from the registry, so a test writes packages,
 * scans, looks the assets up and only then saves them. Results are read both from the manager (its
 * last warnings, entries by id) and from disk (bytes and sorted file lists), so a test can compare
 * a folder before and after a save.
 */
#pragma once

#include "HeldFileCopies.h"
#include "OxtarraTestEnvironment.h"
#include "ZellvaneManagerTestAccess.h"
#include "ZellvaneCommands.h"
#include "ZellvaneLog.h"
#include "ZellvaneSaveTypes.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"

#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "HAL/PlatformProcess.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/FramePump.h"
#include "Testing/LogCapture.h"
#include "Testing/MessageDialogHooks.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/StandInTestAssetFactory.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Notifications/SNotificationList.h"

#include <atomic>
#include <cstdlib>

// A project whose content the tests write with the stand-in's package writer, and an active library "Test"
// that the tests fill by saving.
class FSaveFlowProject : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		EngineDir = FPaths::Combine(RootDir, TEXT("Engine"));
		IFileManager::Get().MakeDirectory(*FPaths::Combine(EngineDir, TEXT("Content")), true);
		// The 1 replaces a value already set. The variable belongs to the whole process, so
		// TearDown unsets it to keep it from tests that use other fixtures.
		setenv("OXTARRA_ENGINE_DIR", TCHAR_TO_UTF8(*(EngineDir + TEXT("/"))), 1);
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\"}"), *LibraryDir));
		// Comes after the settings file and the engine folder variable are written, so that a
		// restarted plugin starts with both in place.
		RestartPluginIfStartedBefore();
		FMessageDialogTestHooks::Reset();
		CVarOxtarraCopyWorkers->Set(1);
	}

	void TearDown() override
	{
		unsetenv("OXTARRA_ENGINE_DIR");
		FOxtarraTestEnvironment::TearDown();
	}

	static IAssetRegistry& Registry() { return FAssetRegistryModule::GetRegistry(); }
	// The true forces a rescan: tests write a package again under the same name, and a path
	// scanned before would otherwise be skipped.
	static void Scan() { Registry().ScanPathsSynchronous({TEXT("/Game/")}, true); }

	static FAssetData Asset(const FString& PackageName)
	{
		TArray<FAssetData> Assets;
		Registry().GetAssetsByPackageName(FName(*PackageName), Assets);
		// A package the registry doesn't know gives a default, invalid FAssetData instead of a
		// test failure.
		return Assets.IsEmpty() ? FAssetData() : Assets[0];
	}

	static FString ObjectPath(const FString& PackageName) { return PackageName + TEXT(".") + FPaths::GetCleanFilename(PackageName); }

	FString ContentFile(const FString& PackageName) const
	{
		// Drops the six characters of "/Game/", so "/Game/Props/SM_Crate" becomes
		// Content/Props/SM_Crate.uasset in the project. Package names must begin with that root.
		return FPaths::Combine(ProjectDir, TEXT("Content"), PackageName.RightChop(6)) + TEXT(".uasset");
	}

	// A mesh "/Game/Props/<Name>" with its own material "/Game/Props/M_<Name>".
	static void MakeMeshWithMaterial(const FString& Name)
	{
		const FString Material = FString::Printf(TEXT("/Game/Props/M_%s"), *Name);
		// A failed ASSERT leaves only this function; the calling test runs on.
		ASSERT_TRUE(UE::StandIn::Testing::MakeMaterialPackage(Material, FLinearColor(0.8f, 0.2f, 0.1f, 1.0f)));
		ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/Props/") + Name, {ObjectPath(Material)}));
	}

	// Meshes with a material each, scanned; their assets in order.
	TArray<FAssetData> MakeMeshes(const FString& Prefix, int32 Count)
	{
		TArray<FString> Names;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			// Two digits keep name order equal to index order up to 99: 2 gives "02", which sorts
			// before "10".
			Names.Add(FString::Printf(TEXT("%s%02d"), *Prefix, Index));
			MakeMeshWithMaterial(Names.Last());
		}
		Scan();
		TArray<FAssetData> Assets;
		for (const FString& Name : Names)
		{
			// Adds one element per name even if the lookup finds nothing, so indices match the
			// order of creation.
			Assets.Add(Asset(TEXT("/Game/Props/") + Name));
		}
		return Assets;
	}

	// Options that never ask.
	static FZellvaneSaveOptions QuietOptions()
	{
		FZellvaneSaveOptions Options;
		Options.bSkipSavePreview = true;
		Options.bSkipMissingDependencyPrompt = true;
		return Options;
	}

	static int32 Save(const TArray<FAssetData>& Selection, TArray<FZellvaneEntryPtr>& OutEntries, const FZellvaneSaveOptions& Options = QuietOptions())
	{
		return FZellvaneManager::Get().SaveAssetsToLibrary(Selection, Options, OutEntries);
	}

	static bool HasWarning(const FString& Text)
	{
		return FZellvaneManager::Get().GetLastWarnings().ContainsByPredicate([&Text](const FString& W) { return W.Contains(Text, ESearchCase::CaseSensitive); });
	}

	static bool IsListed(const FString& Id) { return FZellvaneManager::Get().FindEntryById(Id).IsValid(); }

	FString ThumbnailPath(const FString& Id) const { return FPaths::Combine(LibraryDir, TEXT("Thumbnails"), Id + TEXT(".png")); }

	static TArray<uint8> ReadBytes(const FString& Path)
	{
		TArray<uint8> Bytes;
		// The result is ignored: a missing file reads as an empty array.
		FFileHelper::LoadFileToArray(Bytes, *Path);
		return Bytes;
	}

	// Every file below a folder, relative to it, sorted.
	static TArray<FString> FilesBelow(const FString& Folder)
	{
		TArray<FString> Found;
		IFileManager::Get().FindFilesRecursive(Found, *Folder, TEXT("*"), true, false);
		for (FString& Path : Found)
		{
			// The extra 1 is the slash, so Folder must not end in one: for "/lib/Assets",
			// "/lib/Assets/Moved/entry.json" becomes "Moved/entry.json".
			Path = Path.RightChop(Folder.Len() + 1);
		}
		Found.Sort();
		return Found;
	}

	// The same as one readable text, for expectations.
	static FString Listing(const FString& Folder) { return FString::Join(FilesBelow(Folder), TEXT(", ")); }

	static bool HasNotification(const FSlateTestDriver& Driver, const FString& Text, SNotificationItem::ECompletionState State)
	{
		return Driver.GetNotifications().ContainsByPredicate([&](const TSharedRef<SNotificationItem>& Note) {
			// Text and state must match on the same notification, and the text in full, unlike
			// HasWarning, which accepts a part.
			return Note->GetText().ToString().Equals(Text, ESearchCase::CaseSensitive) && Note->GetCompletionState() == State;
		});
	}

	FString EngineDir;
};
