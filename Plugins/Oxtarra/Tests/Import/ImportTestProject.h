#pragma once

#include "OxtarraTestEnvironment.h"
#include "ZellvaneImportTypes.h"
#include "ZellvaneSubsystem.h"

#include "Interfaces/IPluginManager.h"

// The import's planning and finishing are private to the manager; the tests reach them here.
struct FZellvaneManagerTestAccess
{
	static FZellvaneImportPlan Plan(const FZellvaneEntry& Entry, const FZellvaneImportOptions& Options)
	{
		FZellvaneImportPackageMap Packages;
		for (const FZellvaneFileRecord& Record : Entry.Files)
		{
			Packages.FindOrAdd(Record.PackageName).Add(&Record);
		}
		FZellvaneImportPlan Plan;
		FZellvaneManager::Get().BuildImportPlan(Entry, Options, Packages, Plan);
		return Plan;
	}
	static bool Finish(const FZellvaneEntry& Entry, const FZellvaneImportPlan& Plan, const FZellvaneCopyResult& Copy, TArray<FAssetData>& OutAssets)
	{
		return FZellvaneManager::Get().FinishImport(Entry, FZellvaneImportOptions(), Plan, Copy, OutAssets);
	}
	static void AddNote(const FString& Text) { FZellvaneManager::Get().LastWarnings.Add(Text); }
	static FString ContentDir() { return ZellvaneSubsystem::GetProjectContentDirFull(); }
};

// A library entry on disk whose files the tests choose, and a project to import it into.
class FImportProject : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		Entry.Id = TEXT("abc123");
		Entry.DisplayName = TEXT("Chair");
		Entry.EntryFolder = FPaths::Combine(LibraryDir, TEXT("Props"), TEXT("Chair"));
		Entry.PrimaryPackage = TEXT("/Game/Props/Chair");
	}

	// A file of the entry, written into the library unless bWrite is false.
	void AddFile(const FString& Package, const FString& RelativePath, bool bWrite = true, const FString& Bytes = TEXT("library"))
	{
		FZellvaneFileRecord& Record = Entry.Files.AddDefaulted_GetRef();
		Record.PackageName = Package;
		Record.RelativePath = RelativePath;
		Record.FileNameInEntry = RelativePath;
		Record.SizeBytes = Bytes.Len();
		if (bWrite)
		{
			WriteText(FPaths::Combine(Entry.EntryFolder, RelativePath), Bytes);
		}
	}

	void AddChair(bool bWriteUexp = true)
	{
		AddFile(TEXT("/Game/Props/Chair"), TEXT("Game/Props/Chair.uasset"));
		AddFile(TEXT("/Game/Props/Chair"), TEXT("Game/Props/Chair.uexp"), bWriteUexp);
	}

	FString ContentFile(const FString& Relative) const { return FPaths::Combine(ProjectDir, TEXT("Content"), Relative); }

	// A content plugin "MyPlugin" in the project's Plugins folder, enabled or not.
	void MakePlugin(bool bEnabled)
	{
		WriteText(FPaths::Combine(ProjectDir, TEXT("Plugins"), TEXT("MyPlugin"), TEXT("MyPlugin.uplugin")),
			FString::Printf(TEXT("{\"FileVersion\": 3, \"CanContainContent\": true, \"EnabledByDefault\": %s}"), bEnabled ? TEXT("true") : TEXT("false")));
		WriteText(FPaths::Combine(ProjectDir, TEXT("TestProject.uproject")),
			FString::Printf(TEXT("{\"FileVersion\": 3, \"Plugins\": [{\"Name\": \"MyPlugin\", \"Enabled\": %s}]}"), bEnabled ? TEXT("true") : TEXT("false")));
		FString Error;
		ASSERT_TRUE(IPluginManager::Get().DiscoverPlugins(FPaths::Combine(ProjectDir, TEXT("TestProject.uproject")), {}, Error)) << TCHAR_TO_UTF8(*Error);
	}

	static FZellvaneImportOptions Options(EZellvaneImportConflictPolicy Policy, bool bPrimaryOnly = false)
	{
		FZellvaneImportOptions Out;
		Out.ConflictPolicy = Policy;
		Out.bPrimaryPackageOnly = bPrimaryOnly;
		return Out;
	}

	static const TArray<FString>& Notes() { return FZellvaneManager::Get().GetLastWarnings(); }

	FZellvaneEntry Entry;
};
