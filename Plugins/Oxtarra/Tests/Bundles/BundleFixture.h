/*
 * Gives bundle tests a one-library setup and a way to fill it. SetUp points the settings at the
 * test's library folder, then tests build a record in memory with MakeEntry and pass it to
 * AddEntry, which writes it out and rescans. The import-folder helpers let tests check what an
 * import left behind.
 */
#pragma once

#include "BundleTestSupport.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"

// A registered, active library and entries written straight to disk, as a save would leave them.
class FBundleFixture : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\"}"), *LibraryDir));
		// Comes after the settings are written, so a restart finds this test's library in them.
		RestartPluginIfStartedBefore();
	}

	FZellvaneEntry MakeEntry(const FString& Name, const FString& Id, const FString& Category = TEXT("Props"))
	{
		FZellvaneEntry Entry;
		Entry.Id = Id;
		Entry.DisplayName = Name;
		Entry.Category = Category;
		Entry.EngineVersion = TEXT("5.3.2");
		Entry.CreatedUtc = TEXT("2025-01-01T00:00:00Z");
		Entry.UpdatedUtc = TEXT("2025-01-01T00:00:00Z");
		Entry.ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Id);
		FZellvaneFileRecord& File = Entry.Files.AddDefaulted_GetRef();
		// "Chair" gives /Game/Props/SM_Chair; the path stays under Props whatever Category is.
		File.PackageName = TEXT("/Game/Props/SM_") + Name;
		File.RelativePath = TEXT("Game/Props/SM_") + Name + TEXT(".uasset");
		File.FileNameInEntry = TEXT("SM_") + Name + TEXT(".uasset");
		// Must equal the length of the "data" text AddEntry writes.
		File.SizeBytes = 4;
		return Entry;
	}

	// Writes the entry's folder, package file, "entry.json" and (when given) its library thumbnail.
	FZellvaneEntryPtr AddEntry(FZellvaneEntry Entry, const TArray<uint8>& Thumbnail)
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		// Entry is a copy, so the caller's record does not get this folder.
		Entry.EntryFolder = Manager.MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
		WriteText(FPaths::Combine(Entry.EntryFolder, Entry.Files[0].FileNameInEntry), TEXT("data"));
		if (Thumbnail.Num() > 0)
		{
			BundleTest::SaveBytes(Thumbnail, FPaths::Combine(LibraryDir, Entry.ThumbnailFile));
		}
		FString Error;
		FDateTime Time;
		int64 Size;
		EXPECT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << BundleTest::U8(Error);
		// The files were written behind the manager's back, so the lookup below needs this rescan.
		Manager.RefreshLibrary();
		return Manager.FindEntryById(Entry.Id);
	}

	FString ImportTemp() const { return FPaths::Combine(LibraryDir, TEXT("_import_zip_tmp")); }

	TArray<FString> ImportTempFolders() const
	{
		TArray<FString> Names;
		// Folders only: loose files such as swap marks are not returned.
		IFileManager::Get().FindFiles(Names, *FPaths::Combine(ImportTemp(), TEXT("*")), false, true);
		return Names;
	}
};
