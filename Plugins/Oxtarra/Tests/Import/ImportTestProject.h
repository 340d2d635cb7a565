/*
 * Gives the import tests an entry built in memory and the files behind it. SetUp fills in the
 * entry's identity but no file records; the Add helpers append records and, unless told otherwise,
 * write the matching library files. Tests then add project files or plugins, pass Entry straight
 * to the manager and read its warnings through Notes.
 */
#pragma once

#include "OxtarraTestEnvironment.h"
#include "ZellvaneManagerTestAccess.h"
#include "ZellvaneImportTypes.h"
#include "ZellvaneSubsystem.h"

#include "Interfaces/IPluginManager.h"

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
		// Len counts characters, so "library" gives 7. The record keeps its size even when bWrite
		// is false and the library has no such file.
		Record.SizeBytes = Bytes.Len();
		if (bWrite)
		{
			WriteText(FPaths::Combine(Entry.EntryFolder, RelativePath), Bytes);
		}
	}

	// The uasset is recorded before the uexp, and tests that index Jobs rely on that. With false,
	// the uexp stays recorded but is missing from the library.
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
		// Discovery reads the two descriptors just written, so it must come after them. The empty
		// list names no extra plugin folders to search.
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
