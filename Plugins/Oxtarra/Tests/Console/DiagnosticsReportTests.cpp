/*
 * Runs the diagnostics command and checks the text file it writes, along with the log line and the
 * notification that report the outcome. The tests set up a library, a log file or a blocked
 * folder, run the command, then split the report's bytes into lines and pick out sections by their
 * header. Sections end at an empty line, so the splitting has to keep empty lines. Many checks
 * address lines by position, which means that a line added to the report shifts the indexes here.
 */
#include "ConsoleTestSupport.h"

#include "ZellvaneDiagnostics.h"
#include "ZellvaneUtils.h"

#include "Framework/Notifications/NotificationManager.h"
#include "Misc/App.h"
#include "Misc/FileHelper.h"
#include "Testing/SlateTestDriver.h"

// Adds the reading side to the console fixture: running the command, decoding its file and cutting
// the text into sections.
class FDiagnosticsReportTest : public FConsoleCommandTest
{
protected:
	// The same path serves two purposes: a test writes its own log there for the report to pick
	// up, and the report must print that path back.
	FString LogFile() const { return FPaths::Combine(FPaths::ProjectLogDir(), FString(FApp::GetProjectName()) + TEXT(".log")); }

	// Runs the command and returns the report's bytes; the report must be the only one in its folder.
	TArray<uint8> RunReport()
	{
		Exec(TEXT("Oxtarra.ExportDiagnostics"));
		TArray<FString> Found;
		// The two flags ask for files and not folders. The results are bare names, so the folder
		// is put in front again before loading.
		IFileManager::Get().FindFiles(Found, *FPaths::Combine(ZellvaneDiagnostics::GetDiagnosticsDir(), TEXT("*.txt")), true, false);
		EXPECT_EQ(Found.Num(), 1);
		TArray<uint8> Bytes;
		// With no report or several, the array stays empty and the caller fails on its content.
		if (Found.Num() == 1)
		{
			EXPECT_TRUE(Found[0].StartsWith(TEXT("ZellvaneDiagnostics-20"))) << TCHAR_TO_UTF8(*Found[0]);
			// A timestamp such as 2025-02-01T00:00:00Z in the name would break all three
			// conditions. The search for T must respect case, because "Diagnostics" and ".txt"
			// contain a small t.
			EXPECT_FALSE(Found[0].Contains(TEXT(":")) || Found[0].Contains(TEXT("T"), ESearchCase::CaseSensitive) || Found[0].Contains(TEXT("Z.txt"), ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Found[0]);
			FFileHelper::LoadFileToArray(Bytes, *FPaths::Combine(ZellvaneDiagnostics::GetDiagnosticsDir(), Found[0]));
		}
		return Bytes;
	}

	static TArray<FString> LinesOf(const TArray<uint8>& Bytes)
	{
		// The byte array has no terminating zero, so its length is passed along with the pointer.
		const FString Text = UE::StandIn::Utf8ToFString(std::string(reinterpret_cast<const char*>(Bytes.GetData()), Bytes.Num()));
		TArray<FString> Lines;
		// False keeps empty lines in the result; without them Section would run on into the next
		// header and the fixed indexes would shift.
		Text.ParseIntoArray(Lines, TEXT("\n"), false);
		return Lines;
	}

	// The lines from the header up to the next empty line (or the end).
	static TArray<FString> Section(const TArray<FString>& Lines, const FString& Header)
	{
		TArray<FString> Out;
		const int32 Start = Lines.Find(Header);
		// A missing header gives INDEX_NONE, which is tested before the line is read, so the
		// result is then an empty array.
		for (int32 Index = Start; Start != INDEX_NONE && Index < Lines.Num() && !Lines[Index].IsEmpty(); ++Index)
		{
			Out.Add(Lines[Index]);
		}
		return Out;
	}
};

TEST_F(FDiagnosticsReportTest, EmptyLibraryReportHasItsLayoutAndEncoding)
{
	FSlateTestDriver Driver;
	const TArray<uint8> Bytes = RunReport();
	// Guards the three byte reads that follow; an unwritten report arrives here as an empty array.
	ASSERT_GT(Bytes.Num(), 3);
	EXPECT_FALSE(Bytes[0] == 0xEF && Bytes[1] == 0xBB && Bytes[2] == 0xBF) << "no byte-order mark";
	EXPECT_NE(Bytes.Last(), (uint8)'\n') << "no line feed after the last line";
	EXPECT_EQ(Bytes.Find((uint8)'\r'), INDEX_NONE);
	const TArray<FString> Lines = LinesOf(Bytes);
	ASSERT_GT(Lines.Num(), 30);
	const FString Rule = FString::ChrN(80, TEXT('='));
	EXPECT_EQ(Lines[0], Rule);
	EXPECT_EQ(Lines[1], FString(TEXT(" Zellvane - diagnostics report")));
	EXPECT_EQ(Lines[2], Rule);
	EXPECT_TRUE(Lines[3].StartsWith(TEXT("generated (UTC) : 20")));
	EXPECT_EQ(Lines[4], FString());
	EXPECT_EQ(Lines[5], FString(TEXT("== [1] Environment ==")));
	const TArray<FString> Environment = Section(Lines, TEXT("== [1] Environment =="));
	// Matched by prefix and in any order. Labels with a value after the colon pin that value or
	// its start; the bare ones, such as CPU cores, accept whatever the machine reports.
	const TCHAR* const Labels[] = {TEXT("plugin            : "), TEXT("engine version    : 5.3."), TEXT("build config      : Development"),
		TEXT("project name      : TestProject"), TEXT("project dir       : /"), TEXT("editor language   : en"), TEXT("OS                : Linux "),
		TEXT("CPU cores         : "), TEXT("process memory    : ")};
	for (const TCHAR* Label : Labels)
	{
		EXPECT_TRUE(Environment.ContainsByPredicate([Label](const FString& Line) { return Line.StartsWith(Label); })) << TCHAR_TO_UTF8(Label);
	}
	EXPECT_TRUE(Environment.Last().EndsWith(TEXT(" MB")));

	// The expected section is built from the settings file itself, each line indented by four
	// spaces. A blank settings line thus becomes four spaces and does not end the section.
	const FString Settings = SettingsFile();
	TArray<FString> SettingsLines;
	FFileHelper::LoadFileToStringArray(SettingsLines, *Settings);
	TArray<FString> Expected = {TEXT("== [2] Settings =="), TEXT("settings file     : ") + Settings};
	for (const FString& Line : SettingsLines)
	{
		Expected.Add(TEXT("    ") + Line);
	}
	EXPECT_EQ(Section(Lines, TEXT("== [2] Settings ==")), Expected);

	// An empty library still prints both list headings with nothing below them. The size text
	// comes from the shared formatter, so a change of its style does not break this check.
	EXPECT_EQ(Section(Lines, TEXT("== [3] Library ==")), (TArray<FString>{
		TEXT("== [3] Library =="),
		TEXT("library root      : ") + LibraryDir,
		TEXT("library writable  : yes"),
		TEXT("assets dir        : ") + FPaths::Combine(LibraryDir, TEXT("Assets")),
		TEXT("thumbnails dir    : ") + FPaths::Combine(LibraryDir, TEXT("Thumbnails")),
		TEXT("entries           : 0"),
		TEXT("total size        : ") + ZellvanePaths::FormatFileSize(0),
		TEXT("missing files     : 0  (entries affected: 0)"),
		TEXT("missing thumbnails: 0"),
		TEXT("per-category      :"),
		TEXT("entries (first 40) :")}));
	EXPECT_EQ(Section(Lines, TEXT("== [4] Warnings from this session ==")), (TArray<FString>{TEXT("== [4] Warnings from this session =="), TEXT("    (none)")}));
	// This test writes no log file, so the tail consists of the placeholder, which must also be
	// the last line of the report.
	EXPECT_EQ(Section(Lines, TEXT("== [5] Log tail (Zellvane lines) ==")).Last(), FString(TEXT("    (log file not found)")));
	EXPECT_EQ(Lines.Last(), FString(TEXT("    (log file not found)")));

	const TArray<FString> Written = Messages(TEXT("Diagnostics report written: "));
	ASSERT_EQ(Written.Num(), 1);
	// Cuts the path out of the log message, so the notification can be held to the very same path
	// without knowing the timestamp.
	const FString Path = Written[0].RightChop(FString(TEXT("Diagnostics report written: ")).Len());
	ASSERT_EQ(Driver.GetNotifications().Num(), 1);
	EXPECT_EQ(Driver.GetNotifications()[0]->GetText().ToString(), TEXT("诊断报告已保存: ") + Path);
}

TEST_F(FDiagnosticsReportTest, SampleLibraryCountsCategoriesMissingFilesAndThumbnails)
{
	FZellvaneEntry Rock = MakeEntry(TEXT("Rock"), 1, {{TEXT("SM_Rock.uasset"), TEXT("rock")}, {TEXT("SM_Rock.uexp"), TEXT("more")}});
	Rock.PrimaryClass = TEXT("StaticMesh");
	Rock.UpdatedUtc = TEXT("2025-02-01T00:00:00Z");
	// The entry lists two files but only one is written to disk, which makes the single missing
	// file that the report must count.
	WriteEntry(Rock, {{TEXT("SM_Rock.uasset"), TEXT("rock")}});
	FZellvaneEntry Loose = MakeEntry(TEXT("Loose"), 2, {{TEXT("T_Loose.uasset"), TEXT("tex")}});
	Loose.PrimaryClass = TEXT("Texture2D");
	// Earlier than Rock's date, so the two do not tie; the code below relies on Rock being at
	// index 0 and Loose at index 1.
	Loose.UpdatedUtc = TEXT("2025-01-01T00:00:00Z");
	Loose.ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Loose.Id);
	WriteEntry(Loose, {{TEXT("T_Loose.uasset"), TEXT("tex")}});
	// Loose gets a real thumbnail file and Rock gets none, which gives the count of one missing
	// thumbnail.
	WriteText(FPaths::Combine(LibraryDir, Loose.ThumbnailFile), TEXT("png"));
	FZellvaneManager::Get().RefreshLibrary();
	const TArray<FZellvaneEntryPtr>& Entries = FZellvaneManager::Get().GetEntries();
	ASSERT_EQ(Entries.Num(), 2);
	// Reading gives every entry a category; one without is possible only in memory, as an edit leaves it.
	Entries[1]->Category = FString();
	// Overrides the sizes in memory to get a known total, 2048 + 3 = 2051. The report reads these
	// entries, so a refresh between here and the command would undo the edits.
	Entries[0]->TotalSizeBytes = 2048;
	Entries[1]->TotalSizeBytes = 3;

	const TArray<FString> Lines = LinesOf(RunReport());
	const TArray<FString> Library = Section(Lines, TEXT("== [3] Library =="));
	// Nine lines up to the missing thumbnails, a heading with two categories and a heading with
	// two entries make 9 + 3 + 3 = 15.
	ASSERT_EQ(Library.Num(), 15) << TCHAR_TO_UTF8(*FString::Join(Library, TEXT("\n")));
	SCOPED_TRACE(TCHAR_TO_UTF8(*FString::Join(Library, TEXT("\n"))));
	EXPECT_EQ(Library[5], FString(TEXT("entries           : 2")));
	EXPECT_EQ(Library[6], TEXT("total size        : ") + ZellvanePaths::FormatFileSize(2051));
	EXPECT_EQ(Library[7], FString(TEXT("missing files     : 1  (entries affected: 1)"))) << "the uexp of Rock was never written";
	EXPECT_EQ(Library[8], FString(TEXT("missing thumbnails: 1")));
	// The empty category is shown as "(none)" in this list, while the entry line of Loose prints
	// it as empty brackets.
	EXPECT_EQ(Library[10], FString::Printf(TEXT("    %-28s %d"), TEXT("(none)"), 1));
	EXPECT_EQ(Library[11], FString::Printf(TEXT("    %-28s %d"), TEXT("Props"), 1));
	// The 2 counts the files that the entry lists, including the one missing on disk.
	EXPECT_EQ(Library[13], TEXT("    [Props] Rock  (StaticMesh, 2 files, ") + ZellvanePaths::FormatFileSize(2048) + TEXT(")  id=00000001"));
	EXPECT_EQ(Library[14], TEXT("    [] Loose  (Texture2D, 1 files, ") + ZellvanePaths::FormatFileSize(3) + TEXT(")  id=00000002"));
}

TEST_F(FDiagnosticsReportTest, LogTailKeepsTheNewestModuleLinesOnce)
{
	TArray<FString> Log;
	for (int32 Index = 0; Index < 4100; ++Index)
	{
		Log.Add(Index % 20 == 0 ? FString::Printf(TEXT("[t]LogOxtarra: line %d"), Index) : FString::Printf(TEXT("[t]LogOther: noise %d"), Index));
	}
	Log.Add(TEXT("[t]logoxtarra: [SELFTEST] both words"));
	FFileHelper::SaveStringToFile(FString::Join(Log, TEXT("\n")), *LogFile());

	const TArray<FString> Lines = LinesOf(RunReport());
	const int32 Start = Lines.Find(TEXT("log file          : ") + LogFile());
	ASSERT_NE(Start, INDEX_NONE);
	const TArray<FString> Taken(Lines.GetData() + Start + 1, Lines.Num() - Start - 1);
	ASSERT_EQ(Taken.Num(), 150);
	EXPECT_EQ(Taken.Last(), FString(TEXT("    [t]logoxtarra: [SELFTEST] both words")));
	EXPECT_EQ(Taken[148], FString(TEXT("    [t]LogOxtarra: line 4080")));
	// One place goes to the final line and 149 to numbered ones: 4080 - 148 * 20 = 1120.
	EXPECT_EQ(Taken[0], FString(TEXT("    [t]LogOxtarra: line 1120"))) << "the newest 150 of the last 4000 lines, oldest first";

	TArray<FString> Tail;
	ZellvaneDiagnostics::ReadLogTail(LogFile(), 3, Tail);
	EXPECT_EQ(Tail.Num(), 3);
	// The array still holds three lines from the previous call, so this also shows that a failed
	// read does not clear it.
	ZellvaneDiagnostics::ReadLogTail(FPaths::Combine(RootDir, TEXT("none.log")), 3, Tail);
	EXPECT_EQ(Tail.Num(), 3) << "an unreadable file adds nothing";
}

TEST_F(FDiagnosticsReportTest, AFolderThatCannotBeMadeGivesTheErrorNotification)
{
	FSlateTestDriver Driver;
	// A file where the folder belongs stops the folder whatever the user's rights.
	WriteText(ZellvaneDiagnostics::GetDiagnosticsDir(), TEXT("in the way"));
	// The fixture's Exec expects the engine to accept the line, so a report that cannot be written
	// still counts as a command that ran.
	Exec(TEXT("Oxtarra.ExportDiagnostics"));
	EXPECT_TRUE(HasLine(TEXT("Could not create the diagnostics directory: ") + ZellvaneDiagnostics::GetDiagnosticsDir(), ELogVerbosity::Error));
	// An assertion, because Last on an empty array would halt the run.
	ASSERT_GE(Driver.GetNotifications().Num(), 1);
	EXPECT_EQ(Driver.GetNotifications().Last()->GetText().ToString(), FString(TEXT("诊断报告写不出去 —— 详见 Output Log (LogOxtarra)。")));
	// The file in the way must keep its content: the command neither deletes nor overwrites it to
	// make room for the folder.
	EXPECT_EQ(ReadText(ZellvaneDiagnostics::GetDiagnosticsDir()), FString(TEXT("in the way")));
}
