#pragma once

#include "OxtarraTestEnvironment.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"

// A registered, active library with helpers that lay entries out on disk the way saves (or older versions)
// left them, then rescan so the manager lists them.
class FMaintenanceTest : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\"}"), *LibraryDir));
		RestartPluginIfStartedBefore();
	}

	static FString MakeId(int32 Number)
	{
		return FString::Printf(TEXT("%08X000000000000000000000000"), Number);
	}

	// An entry whose files are in the current layout, each holding the given text, at its stable folder.
	static FZellvaneEntry MakeEntry(const FString& Name, int32 Number, const TArray<TPair<FString, FString>>& Files = {})
	{
		FZellvaneEntry Entry;
		Entry.Id = MakeId(Number);
		Entry.DisplayName = Name;
		Entry.Category = TEXT("Props");
		Entry.PrimaryPackage = TEXT("/Game/Props/") + Name;
		Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Name, Entry.Id);
		for (const TPair<FString, FString>& File : Files)
		{
			FZellvaneFileRecord& Record = Entry.Files.AddDefaulted_GetRef();
			Record.PackageName = Entry.PrimaryPackage;
			Record.RelativePath = TEXT("Game/Props/") + File.Key;
			Record.FileNameInEntry = File.Key;
			Record.SizeBytes = File.Value.Len();
		}
		return Entry;
	}

	// Writes the entry's "entry.json" and the files of its current-layout records (their text from Files).
	void WriteEntry(const FZellvaneEntry& Entry, const TArray<TPair<FString, FString>>& Files = {})
	{
		for (const TPair<FString, FString>& File : Files)
		{
			WriteText(FPaths::Combine(Entry.EntryFolder, File.Key), File.Value);
		}
		FString Error;
		FDateTime Time;
		int64 Size = 0;
		ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
	}

	FZellvaneEntryPtr AddEntry(const FString& Name, int32 Number, const TArray<TPair<FString, FString>>& Files = {})
	{
		const FZellvaneEntry Entry = MakeEntry(Name, Number, Files);
		WriteEntry(Entry, Files);
		FZellvaneManager::Get().RefreshLibrary();
		return FZellvaneManager::Get().FindEntryById(Entry.Id);
	}

	FString AssetsDir() const { return FPaths::Combine(LibraryDir, TEXT("Assets")); }
};
