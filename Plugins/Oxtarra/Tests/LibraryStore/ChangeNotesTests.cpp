#include "OneLibraryTestEnvironment.h"

#include "ZellvaneChangeNotes.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneWorkMarker.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"

// Another editor's notes of what it changed in the library, as this editor takes them up.
class FChangeNotesTest : public FOneLibraryTestEnvironment
{
protected:
	void SetUp() override
	{
		FOneLibraryTestEnvironment::SetUp();
		Chair.Id = TEXT("AAAAAAAA000000000000000000000001");
		Chair.DisplayName = TEXT("Chair");
		Chair.Category = TEXT("Props");
		Chair.Description = TEXT("as listed");
		Chair.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Chair.Category, Chair.DisplayName, Chair.Id);
		Write(Chair);
		FZellvaneManager::Get().RefreshLibrary();
		Relative = Chair.EntryFolder.RightChop(LibraryDir.Len() + 1) + TEXT("/entry.json");
	}

	static void Write(const FZellvaneEntry& Entry)
	{
		FString Error;
		FDateTime Time;
		int64 Size = 0;
		ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
	}

	// The notes file of an editor on another machine.
	FString OtherEditorsNotes() const
	{
		return FPaths::Combine(ZellvaneChangeNotes::FolderOf(LibraryDir), ZellvaneWorkMarker::MarkedName(TEXT("changes"), TEXT(".log"), TEXT("other-host"), 4242, 5260000000));
	}

	void AppendNotes(const FString& Text) const
	{
		const FString Path = OtherEditorsNotes();
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, *Path, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM, &IFileManager::Get(), FILEWRITE_Append));
	}

	static FString ListedDescription()
	{
		const FZellvaneEntryPtr Listed = FZellvaneManager::Get().FindEntryById(TEXT("AAAAAAAA000000000000000000000001"));
		return Listed.IsValid() ? Listed->Description : FString(TEXT("<not listed>"));
	}

	FZellvaneEntry Chair;
	FString Relative;
};

// What a note names is outside input: only a whole line naming a record below the library's "Assets" is taken up,
// by looking at that record on disk.
TEST_F(FChangeNotesTest, OnlyWholeLinesNamingARecordBelowAssetsAreTakenUp)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Chair.Description = TEXT("changed by the other editor");
	Write(Chair);
	const FString Id = Chair.Id;
	const TCHAR* const Refused[] = {
		TEXT("../Library/%s"),
		TEXT("/%s"),
		TEXT("Assets/../%s"),
		TEXT("Assets\\Props\\%s"),
		TEXT("Thumbnails/entry.json"),
		TEXT("Assets/Props/Chair__AAAAAAAA/thumbnail.png"),
	};
	for (const TCHAR* Path : Refused)
	{
		AppendNotes(FString::Printf(TEXT("e\t%s\t%s\n"), *Id, *FString::Printf(Path, *Relative)));
	}
	AppendNotes(TEXT("x\tnothing\n\n"));
	AppendNotes(FString::Printf(TEXT("e\t%s\t%s"), *Id, *Relative));
	EXPECT_FALSE(Manager.ApplyOtherEditorsChanges());
	EXPECT_EQ(ListedDescription(), TEXT("as listed")) << "a line not yet ended is not taken";

	AppendNotes(TEXT("\n"));
	EXPECT_TRUE(Manager.ApplyOtherEditorsChanges());
	EXPECT_EQ(ListedDescription(), TEXT("changed by the other editor"));
	EXPECT_FALSE(Manager.ApplyOtherEditorsChanges()) << "read once";

	// Noted again with nothing changed since: one look at the record, no change.
	AppendNotes(FString::Printf(TEXT("e\t%s\t%s\n"), *Id, *Relative));
	EXPECT_FALSE(Manager.ApplyOtherEditorsChanges());
}

// The notes of an editor of this machine that ended go once they have had ten minutes to be read; those of a
// running editor or of another machine stay.
TEST_F(FChangeNotesTest, NotesOfAnEditorOfThisMachineThatEndedLongAgoAreRemoved)
{
	uint32 Ended = 0;
	FProcHandle Handle = FPlatformProcess::CreateProc(TEXT("/bin/true"), TEXT(""), false, true, true, &Ended, 0, nullptr, nullptr);
	FPlatformProcess::WaitForProc(Handle);
	FPlatformProcess::CloseProc(Handle);
	const FString Folder = ZellvaneChangeNotes::FolderOf(LibraryDir);
	const FString Host = FPlatformProcess::ComputerName();
	const struct
	{
		FString Name;
		double AgeMinutes;
		bool bKept;
	} Cases[] = {
		{ZellvaneWorkMarker::MarkedName(TEXT("changes"), TEXT(".log"), Host, Ended, 0), 11.0, false},
		{ZellvaneWorkMarker::MarkedName(TEXT("changes"), TEXT(".log"), Host, Ended, 0) + TEXT(".log"), 11.0, true},
		{ZellvaneWorkMarker::MarkedName(TEXT("changes"), TEXT(".log"), Host, Ended + 1000000, 1), 5.0, true},
		{ZellvaneWorkMarker::MarkedName(TEXT("changes"), TEXT(".log"), TEXT("other-host"), Ended, 0), 600.0, true},
		{ZellvaneWorkMarker::MarkedName(TEXT("notes"), TEXT(".log"), Host, Ended, 0), 11.0, true},
	};
	for (const auto& Case : Cases)
	{
		const FString Path = FPaths::Combine(Folder, Case.Name);
		WriteText(Path, TEXT("i\t100\n"));
		ASSERT_TRUE(IFileManager::Get().SetTimeStamp(*Path, FDateTime::UtcNow() - FTimespan::FromMinutes(Case.AgeMinutes)));
	}
	FZellvaneManager::Get().ApplyOtherEditorsChanges();
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(FPaths::FileExists(FPaths::Combine(Folder, Case.Name)), Case.bKept) << TCHAR_TO_UTF8(*Case.Name);
	}
}
