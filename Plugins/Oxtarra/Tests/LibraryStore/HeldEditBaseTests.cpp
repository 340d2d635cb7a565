#include "OneLibraryTestEnvironment.h"

#include "ZellvaneChangeNotes.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneWorkMarker.h"

#include "HAL/FileManager.h"
#include "Testing/LogCapture.h"

// An edit held unsaved in a panel while another editor changes the same entry: the entry is read again (its notes
// through the watch, or a scan), and its save is measured against what the held edit was made on.
class FHeldEditBaseTest : public FOneLibraryTestEnvironment
{
protected:
	void SetUp() override
	{
		FOneLibraryTestEnvironment::SetUp();
		Lamp.Id = TEXT("CCCCCCCC000000000000000000000003");
		Lamp.DisplayName = TEXT("Lamp");
		Lamp.Category = TEXT("Props");
		Lamp.Description = TEXT("as listed");
		Lamp.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Lamp.Category, Lamp.DisplayName, Lamp.Id);
		WriteLampRecord();
		FZellvaneManager::Get().RefreshLibrary();
	}

	void WriteLampRecord() const
	{
		FString Error;
		FDateTime Time;
		int64 Size = 0;
		ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Lamp, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
	}

	// Another editor, on another machine, writes the lamp with these notes and notes it; this editor looks once.
	void AnotherEditorWritesNotes(const FString& Notes)
	{
		Lamp.Description = Notes;
		WriteLampRecord();
		const FString NotesFile = FPaths::Combine(ZellvaneChangeNotes::FolderOf(LibraryDir),
			ZellvaneWorkMarker::MarkedName(TEXT("changes"), TEXT(".log"), TEXT("other-host"), 4242, 5260000000));
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(NotesFile), true);
		const FString Line = FString::Printf(TEXT("e\t%s\t%s/entry.json\n"), *Lamp.Id, *Lamp.EntryFolder.RightChop(LibraryDir.Len() + 1));
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Line, *NotesFile, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM, &IFileManager::Get(), FILEWRITE_Append));
		ASSERT_TRUE(FZellvaneManager::Get().ApplyOtherEditorsChanges());
		ASSERT_EQ(Listed()->Description, Notes);
	}

	FZellvaneEntryPtr Listed() const
	{
		return FZellvaneManager::Get().FindEntryById(Lamp.Id);
	}

	FString StoredDescription() const
	{
		FZellvaneEntry Stored;
		return FZellvaneManager::ReadEntryJson(FPaths::Combine(Lamp.EntryFolder, TEXT("entry.json")), Stored) ? Stored.Description : FString(TEXT("<unreadable>"));
	}

	// The listed lamp's notes set and saved, as a panel's save does.
	bool SaveListedNotes(const FString& Notes) const
	{
		const FZellvaneEntryPtr Entry = Listed();
		Entry->Description = Notes;
		return FZellvaneManager::Get().SaveEntryMetadata(*Entry);
	}

	FZellvaneEntry Lamp;
};

TEST_F(FHeldEditBaseTest, AReadAgainKeepsWhatAHeldEditWasMadeOnUntilItIsLetGo)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	// Held twice (two panels): one release leaves it held.
	Manager.HoldEditBase(Lamp.Id);
	Manager.HoldEditBase(Lamp.Id);
	Manager.ReleaseEditBase(Lamp.Id);
	FLogCapture Log;
	AnotherEditorWritesNotes(TEXT("written by the other editor"));
	EXPECT_EQ(Log.Count(TEXT("[watch] \"Lamp\" was changed by another editor while an edit of it is not saved here")), 1);
	EXPECT_FALSE(SaveListedNotes(TEXT("typed here"))) << "read again through the notes";
	EXPECT_EQ(StoredDescription(), TEXT("written by the other editor"));

	Manager.RefreshLibrary();
	EXPECT_FALSE(SaveListedNotes(TEXT("typed here"))) << "read again by a scan";
	EXPECT_EQ(StoredDescription(), TEXT("written by the other editor"));
	EXPECT_EQ(Log.Count(TEXT("[save-refused] \"Lamp\": your edit was NOT saved")), 2);

	// Let go (the user refreshes): the next read takes the record as it is, and the edit is written on it.
	Manager.ReleaseEditBase(Lamp.Id);
	EXPECT_FALSE(Manager.IsEditBaseHeld(Lamp.Id));
	Manager.RefreshLibrary();
	EXPECT_TRUE(SaveListedNotes(TEXT("typed here")));
	EXPECT_EQ(StoredDescription(), TEXT("typed here"));

	// Without a hold another editor's change is simply taken up: an edit made after it is written.
	AnotherEditorWritesNotes(TEXT("written by the other editor again"));
	EXPECT_TRUE(SaveListedNotes(TEXT("edited after the change was shown")));
	EXPECT_EQ(StoredDescription(), TEXT("edited after the change was shown"));
}
