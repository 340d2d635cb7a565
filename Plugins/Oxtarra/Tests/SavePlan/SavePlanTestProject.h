/*
 * Gives the save plan tests their common project, library and helpers. A test writes packages,
 * calls Scan, fetches asset data with Asset and hands it to BuildPlan; NamesInEntry, PackagesOf
 * and HasWarning then reduce the outcome to values that are easy to compare. The registry, the
 * manager, the dialog hooks and the engine folder variable are shared by the whole process, so
 * SetUp and TearDown put them in order around each test. Packages written after a scan need
 * another one before Asset can find them.
 */
#pragma once

#include "OxtarraTestEnvironment.h"
#include "ZellvaneManagerTestAccess.h"
#include "ZellvaneSaveTypes.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"

#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "Misc/MessageDialog.h"
#include "Testing/MessageDialogHooks.h"
#include "Testing/StandInTestAssetFactory.h"

#include <cstdlib>

// A project whose content the tests write with the stand-in's package writer, an engine folder of its own (so
// engine content can be made too), and an active library "Test".
class FSavePlanProject : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		EngineDir = FPaths::Combine(RootDir, TEXT("Engine"));
		IFileManager::Get().MakeDirectory(*FPaths::Combine(EngineDir, TEXT("Content")), true);
		setenv("OXTARRA_ENGINE_DIR", TCHAR_TO_UTF8(*(EngineDir + TEXT("/"))), 1);
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\"}"), *LibraryDir));
		// The settings file and the engine folder variable are written before this call, so that a
		// plugin started again here finds this test's values.
		RestartPluginIfStartedBefore();
		// Answers and recorded questions are static state; those of an earlier test would
		// otherwise be counted or used here.
		FMessageDialogTestHooks::Reset();
	}

	void TearDown() override
	{
		// The environment belongs to the process and would carry a path of this test's project
		// into the next test.
		unsetenv("OXTARRA_ENGINE_DIR");
		FOxtarraTestEnvironment::TearDown();
	}

	static IAssetRegistry& Registry() { return FAssetRegistryModule::GetRegistry(); }

	// The second argument forces a rescan, so folders that were scanned before are read again and
	// newly written packages turn up.
	static void Scan() { Registry().ScanPathsSynchronous({TEXT("/Game/"), TEXT("/Engine/")}, true); }

	static FAssetData Asset(const FString& PackageName)
	{
		TArray<FAssetData> Assets;
		Registry().GetAssetsByPackageName(FName(*PackageName), Assets);
		// An unknown package gives default asset data, for which IsValid is false, instead of a
		// failure. Of several assets in one package the first is taken.
		return Assets.IsEmpty() ? FAssetData() : Assets[0];
	}

	// Repeats the last part of the path as the object name: /Game/G/T_Only becomes
	// /Game/G/T_Only.T_Only.
	static FString ObjectPath(const FString& PackageName) { return PackageName + TEXT(".") + FPaths::GetCleanFilename(PackageName); }

	FString ContentFile(const FString& PackageName, const FString& Extension = TEXT("uasset")) const
	{
		// RightChop(6) cuts off "/Game/", so this works for packages below /Game only.
		// /Game/Side/SM_Bulky with "uexp" gives Content/Side/SM_Bulky.uexp in the project folder.
		return FPaths::Combine(ProjectDir, TEXT("Content"), PackageName.RightChop(6)) + TEXT(".") + Extension;
	}

	// BP_Root uses M_Mid and T_Shared directly; M_Mid uses T_Only and T_Shared; M_Mid alone leads to T_Only.
	static void MakeGraph()
	{
		using namespace UE::StandIn::Testing;
		// A failed ASSERT returns from MakeGraph alone; the calling test is marked as failed but
		// runs on.
		ASSERT_TRUE(MakeTexturePackage(TEXT("/Game/G/T_Only"), 2, 2));
		ASSERT_TRUE(MakeTexturePackage(TEXT("/Game/G/T_Shared"), 2, 2));
		ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/G/M_Mid"), FLinearColor::Red, {ObjectPath(TEXT("/Game/G/T_Only")), ObjectPath(TEXT("/Game/G/T_Shared"))}));
		ASSERT_TRUE(MakeBlueprintPackage(TEXT("/Game/G/BP_Root"), TEXT("/Script/Engine.Actor"), {ObjectPath(TEXT("/Game/G/M_Mid")), ObjectPath(TEXT("/Game/G/T_Shared"))}));
		Scan();
	}

	// Options that never ask: the tests that want a dialog turn it back on.
	static FZellvaneSaveOptions QuietOptions()
	{
		FZellvaneSaveOptions Options;
		Options.bSkipSavePreview = true;
		Options.bSkipMissingDependencyPrompt = true;
		return Options;
	}

	// False means there is no plan to carry out. OutError usually says why, but it can stay empty,
	// as when the only selection is a library copy whose original is not in the project.
	static bool BuildPlan(const TArray<FAssetData>& Selection, const FZellvaneSaveOptions& Options, FZellvaneManager::FSavePlan& OutPlan, FText& OutError)
	{
		return FZellvaneManagerTestAccess::BuildSavePlan(Selection, Options, OutPlan, OutError);
	}

	static TArray<FString> NamesInEntry(const FZellvaneManager::FSavePlanItem& Item)
	{
		// Keeps the order of Item.Files and any repeated names, so tests can check positions as
		// well.
		TArray<FString> Names;
		for (const FZellvaneFileRecord& File : Item.Files)
		{
			Names.Add(File.FileNameInEntry);
		}
		return Names;
	}

	static TArray<FString> PackagesOf(const FZellvaneManager::FSavePlanItem& Item)
	{
		TArray<FString> Packages;
		for (const FZellvaneFileRecord& File : Item.Files)
		{
			// A package with companion files has several records but is listed once; sorting makes
			// the result independent of the plan's order.
			Packages.AddUnique(File.PackageName);
		}
		Packages.Sort();
		return Packages;
	}

	static bool HasWarning(const FString& Text)
	{
		return FZellvaneManager::Get().GetLastWarnings().ContainsByPredicate([&Text](const FString& W) { return W.Contains(Text, ESearchCase::CaseSensitive); });
	}

	// An entry of the library as an earlier save left it: its folder with the primary file and "entry.json".
	FZellvaneEntryPtr AddLibraryEntry(const FString& PrimaryPackage, const FString& Id, const FString& Category, const FString& FileText = TEXT("old bytes"))
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		FZellvaneEntry Entry;
		Entry.Id = Id;
		Entry.DisplayName = FPaths::GetCleanFilename(PrimaryPackage);
		Entry.Category = Category;
		Entry.Tags = {TEXT("mine")};
		Entry.Description = TEXT("my notes");
		Entry.PrimaryPackage = PrimaryPackage;
		Entry.PrimaryObjectPath = ObjectPath(PrimaryPackage);
		Entry.CreatedUtc = TEXT("2020-01-01T00:00:00Z");
		Entry.UpdatedUtc = Entry.CreatedUtc;
		FZellvaneFileRecord& File = Entry.Files.AddDefaulted_GetRef();
		File.PackageName = PrimaryPackage;
		// Without the leading slash, /Game/Props/SM_Lamp is recorded as Game/Props/SM_Lamp.uasset.
		File.RelativePath = PrimaryPackage.RightChop(1) + TEXT(".uasset");
		File.FileNameInEntry = Entry.DisplayName + TEXT(".uasset");
		// Len counts characters, which equals the bytes on disk for plain ASCII text: "old bytes"
		// gives 9.
		File.SizeBytes = FileText.Len();
		// Set before the two writes below, since the primary file and the entry's JSON both go
		// into this folder.
		Entry.EntryFolder = Manager.MakeEntryFolderPath(Category, Entry.DisplayName, Id);
		WriteText(FPaths::Combine(Entry.EntryFolder, File.FileNameInEntry), FileText);
		FString Error;
		FDateTime Time;
		int64 Size = 0;
		// EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
		// cannot be used in a function that returns one.
		EXPECT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
		// The files were written without going through the library's own save, so the manager has
		// to read the library again before the lookup by id can succeed.
		Manager.RefreshLibrary();
		return Manager.FindEntryById(Id);
	}

	// Held without a trailing slash; SetUp adds one when it fills the environment variable.
	FString EngineDir;
};
