#pragma once

// Crash points: one library-changing operation runs in a child process (this test program again) that a fault
// layer ends with SIGKILL at its N-th change of the file system; the parent then starts the manager again on the
// same folders, as the next editor start would, and checks what a user is owed after any crash:
// - every entry that was there before (and that the operation does not remove) is listed and whole: its
//   "entry.json" parses, every recorded file exists with its recorded size and holds bytes it held before or
//   after the operation;
// - an entry that was there before and after holds all its files as before or all as after, never some of each;
// - an entry being made is either listed whole or not listed;
// - no temporary or staging file is left in the library after the start, and a removed one was logged;
// - the list taken from the index equals the list read from the "entry.json" files;
// - "settings.json" parses and still lists the libraries it listed;
// - a project file that an import replaced is back or kept in the import's backup;
// - no copy under a temporary name and no journal of an import is left in the project after the start, and a
//   user's file of the same shape of name is still there;
// - after what the user does next (the same import again, say), every project file holds the bytes it held before
//   or after the operation, and no copy is left under a temporary name in the project;
// - no entry is in two folders.
// An operation may run beside another editor (a second process of this program on the same folders); the parent
// waits for that one to finish before it looks.
#include "OxtarraTestEnvironment.h"
#include "ZellvaneCommands.h"
#include "ZellvaneDedupe.h"
#include "ZellvaneImportJournal.h"
#include "ZellvaneManagerTestAccess.h"
#include "ZellvaneRecordLock.h"
#include "ZellvaneRecovery.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"
#include "ZellvaneWorkMarker.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Dom/JsonObject.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/LogCapture.h"
#include "Testing/MessageDialogHooks.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// The folders of one sweep: the same paths in the parent and the child, so every absolute path that
// "settings.json", the index or an "entry.json" holds stays true.
struct FCrashSweepFolders
{
	FString Root;
	FString Settings;
	FString Home;
	FString Project;
	FString Library;
	FString Engine;

	static FCrashSweepFolders At(const FString& Root)
	{
		FCrashSweepFolders Folders;
		Folders.Root = Root;
		Folders.Settings = FPaths::Combine(Root, TEXT("config"));
		Folders.Home = FPaths::Combine(Root, TEXT("home"));
		Folders.Project = FPaths::Combine(Root, TEXT("Project"));
		Folders.Library = FPaths::Combine(Root, TEXT("Library"));
		Folders.Engine = FPaths::Combine(Root, TEXT("Engine"));
		return Folders;
	}

	FString SettingsFile() const { return FPaths::Combine(Settings, TEXT("Oxtarra"), TEXT("settings.json")); }
	FString ResultFile() const { return FPaths::Combine(Root, TEXT("crash_sweep_result.txt")); }
	// The other editor of a two-process operation: written when it has started its library, and when it is done.
	FString PeerReadyFile() const { return FPaths::Combine(Root, TEXT("peer.ready")); }
	FString PeerDoneFile() const { return FPaths::Combine(Root, TEXT("peer.done")); }
};

// One operation of the sweep. Prepare runs in the parent and lays out the library and project; Run runs in the
// child once the manager has started, and is what the crash points cut. Both see the same folders.
struct FCrashOperation
{
	FCrashOperation(const TCHAR* InName, TFunction<void(const FCrashSweepFolders&)> InPrepare, TFunction<bool(const FCrashSweepFolders&)> InRun,
		TFunction<void(const FCrashSweepFolders&)> InChildSetup = nullptr, TFunction<TArray<FString>(const FCrashSweepFolders&)> InResume = nullptr,
		TFunction<void(const FCrashSweepFolders&, TArray<FString>&)> InCheck = nullptr)
		: Name(InName), Prepare(MoveTemp(InPrepare)), Run(MoveTemp(InRun)), ChildSetup(MoveTemp(InChildSetup)), Resume(MoveTemp(InResume)),
		  Check(MoveTemp(InCheck))
	{
	}

	const TCHAR* Name = TEXT("");
	TFunction<void(const FCrashSweepFolders&)> Prepare;
	TFunction<bool(const FCrashSweepFolders&)> Run;
	// Optional, in the child before the crash point is armed: what the operation needs in memory (a panel).
	TFunction<void(const FCrashSweepFolders&)> ChildSetup;
	// Optional, in the parent after the start that follows a crash: what the user does next, before the project is
	// looked at; returns what went otherwise than the user is owed.
	TFunction<TArray<FString>(const FCrashSweepFolders&)> Resume;
	// Optional, in the parent after that start: what the operation promises besides the promises above; adds a line
	// per broken one.
	TFunction<void(const FCrashSweepFolders&, TArray<FString>&)> Check;
};

// The operations, by name (defined with the tests).
const FCrashOperation* FindCrashOperation(const FString& Name);

namespace CrashSweep
{
	inline std::string U8(const FString& Text) { return UE::StandIn::FStringToUtf8(Text); }

	inline int32 RunShell(const std::string& Command) { return std::system(Command.c_str()); }

	inline std::string Quote(const FString& Path) { return "'" + U8(Path) + "'"; }

	// The processes of a two-editor case tell each other their steps by files; the test clock of one process does not
	// reach the other, so the file is the event waited for, with a bound long past any step.
	inline bool WaitForFile(const FString& Path, double Seconds)
	{
		for (double Waited = 0.0; Waited < Seconds && !FPaths::FileExists(Path); Waited += 0.005)
		{
			usleep(5000);
		}
		return FPaths::FileExists(Path);
	}

	// Names of the files the system writes first and then moves or deletes; none may outlive a start. The marker of
	// an unfinished self-contained conversion counts: the start must have settled the conversion. So do the library
	// lock, the marks of saves in flight ("_library.busy") and the marks of work in flight in entry folders: after a
	// crash their process has ended.
	inline bool IsTemporaryName(const FString& Name)
	{
		return Name.EndsWith(TEXT(".tmp")) || Name.EndsWith(TEXT(".dedupe_tmp")) || Name.EndsWith(TEXT(".copytmp")) || Name.Equals(TEXT("_library.lock"))
			|| Name.Equals(ZellvaneRecovery::UnfinishedConversionMarker, ESearchCase::CaseSensitive) || ZellvaneWorkMarker::IsMarkerName(Name)
			|| FZellvaneRecordLock::IsLockFileName(Name);
	}

	// Staging folders of the library (relative to its root) whose content must not outlive a start. The bundle
	// import's "_import_zip_tmp" keeps replaced entries ("trash_") on purpose and sweeps them after a day; its
	// unpack folders are marked, and go once their process is gone.
	inline const TArray<FString>& StagingFolders()
	{
		static const TArray<FString> Folders = {TEXT("_save_backups"), TEXT("_library.busy"), ZellvaneRecovery::RemovalFolderName};
		return Folders;
	}

	inline bool IsUnpackFolderContent(const FString& Relative)
	{
		const FString Prefix = TEXT("_import_zip_tmp/");
		return Relative.StartsWith(Prefix) && !Relative.RightChop(Prefix.Len()).StartsWith(TEXT("trash_"));
	}

	// Temporary files and staging content in the library, relative to its root.
	inline TArray<FString> FindLeftovers(const FString& Library)
	{
		TArray<FString> All;
		IFileManager::Get().FindFilesRecursive(All, *Library, TEXT("*"), true, false);
		TArray<FString> Found;
		for (const FString& Path : All)
		{
			const FString Relative = Path.RightChop(Library.Len() + 1);
			const bool bStaged = StagingFolders().ContainsByPredicate([&Relative](const FString& Folder) { return Relative.StartsWith(Folder + TEXT("/")); })
				|| (Relative.StartsWith(TEXT("_backup_before_selfcontained/")) && Relative.Contains(FString(ZellvaneRecovery::UnfinishedBackupSuffix) + TEXT("/")));
			if (bStaged || IsUnpackFolderContent(Relative) || IsTemporaryName(FPaths::GetCleanFilename(Path)))
			{
				Found.Add(Relative);
			}
		}
		Found.Sort();
		return Found;
	}

	// Folders below "Assets" (outside the library's own "_" folders) that hold files but no "entry.json": nothing
	// lists them, yet they show as categories.
	inline TArray<FString> FindFoldersWithoutRecord(const FString& Library)
	{
		const FString Assets = FPaths::Combine(Library, TEXT("Assets"));
		TArray<FString> All;
		IFileManager::Get().FindFilesRecursive(All, *Assets, TEXT("*"), true, false);
		TSet<FString> Folders;
		for (const FString& Path : All)
		{
			const FString Folder = FPaths::GetPath(Path);
			if (!Folder.RightChop(Assets.Len()).Contains(TEXT("/_")))
			{
				Folders.Add(Folder);
			}
		}
		TArray<FString> Found;
		for (const FString& Folder : Folders)
		{
			// An entry's own sub-folders ("Textures", the older "Files") lie below its record.
			bool bUnderRecord = false;
			for (FString Up = Folder; Up.Len() > Assets.Len(); Up = FPaths::GetPath(Up))
			{
				bUnderRecord |= FPaths::FileExists(FPaths::Combine(Up, TEXT("entry.json")));
			}
			if (!bUnderRecord)
			{
				Found.Add(Folder.RightChop(Library.Len() + 1));
			}
		}
		Found.Sort();
		return Found;
	}

	inline FString Hash(const FString& Path) { return ZellvaneDedupe::HashFileMd5Hex(Path); }

	// What an import into the project writes only while it runs: its copies under their temporary names (beside
	// their destinations, and beside their backups in Saved/ZellvaneBackups) and its journal. Relative to the
	// project; files of the content that were there before the operation (a user's, of the same shape of name)
	// are not the import's.
	inline TArray<FString> FindProjectLeftovers(const FString& Project, const TMap<FString, FString>& ContentBefore)
	{
		const FString Content = FPaths::Combine(Project, TEXT("Content/"));
		const FString Journals = FZellvaneImportJournal::GetFolder() + TEXT("/");
		TArray<FString> All;
		IFileManager::Get().FindFilesRecursive(All, *Project, TEXT("*"), true, false);
		TArray<FString> Found;
		for (const FString& Path : All)
		{
			const bool bBefore = Path.StartsWith(Content) && ContentBefore.Contains(Path.RightChop(Content.Len()));
			if (!bBefore && (Path.EndsWith(TEXT(".copytmp")) || Path.StartsWith(Journals)))
			{
				Found.Add(Path.RightChop(Project.Len() + 1));
			}
		}
		Found.Sort();
		return Found;
	}

	inline bool SameFileHashes(const TMap<FString, FString>& A, const TMap<FString, FString>& B)
	{
		if (A.Num() != B.Num())
		{
			return false;
		}
		for (const TPair<FString, FString>& File : A)
		{
			const FString* Other = B.Find(File.Key);
			if (!Other || !Other->Equals(File.Value, ESearchCase::CaseSensitive))
			{
				return false;
			}
		}
		return true;
	}

	// One entry as listed: where it is, what it says, and the bytes of each of its files.
	struct FEntryState
	{
		FString Folder;
		FString Category;
		FString Tags;
		int32 FileCount = 0;
		TMap<FString, FString> FileHashes;
		// The bytes of its "entry.json", when its files were hashed.
		FString RecordHash;

		bool operator==(const FEntryState& Other) const
		{
			return Folder == Other.Folder && Category.Equals(Other.Category, ESearchCase::CaseSensitive) && Tags.Equals(Other.Tags, ESearchCase::CaseSensitive)
				&& FileCount == Other.FileCount;
		}
	};

	inline FString RecordKey(const FZellvaneFileRecord& Record)
	{
		return Record.PackageName + TEXT("|") + FPaths::GetCleanFilename(Record.FileNameInEntry.IsEmpty() ? Record.RelativePath : Record.FileNameInEntry);
	}

	struct FSnapshot
	{
		TMap<FString, FEntryState> Entries;
		// Bytes seen for each file (by package and file name), over every entry.
		TMap<FString, TSet<FString>> KnownBytes;
		// Project content files (relative to the project) and their bytes.
		TMap<FString, FString> ProjectFiles;
		TArray<FString> Libraries;
	};

	inline FEntryState Describe(const FZellvaneEntry& Entry, bool bHashFiles)
	{
		FEntryState State;
		State.Folder = Entry.EntryFolder;
		State.Category = Entry.Category;
		TArray<FString> Tags = Entry.Tags;
		Tags.Sort();
		State.Tags = FString::Join(Tags, TEXT(","));
		State.FileCount = Entry.Files.Num();
		if (bHashFiles)
		{
			for (const FZellvaneFileRecord& Record : Entry.Files)
			{
				State.FileHashes.Add(RecordKey(Record), Hash(ZellvanePaths::ResolveRecordFileInEntry(Entry.EntryFolder, Record)));
			}
			State.RecordHash = Hash(FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")));
		}
		return State;
	}

	inline TArray<FString> ReadLibraryNames(const FString& SettingsFile, bool& bOutParsed)
	{
		TArray<FString> Names;
		FString Text;
		bOutParsed = false;
		if (!FFileHelper::LoadFileToString(Text, *SettingsFile))
		{
			return Names;
		}
		TSharedPtr<FJsonObject> Object;
		if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object) || !Object.IsValid())
		{
			return Names;
		}
		bOutParsed = true;
		const TArray<TSharedPtr<FJsonValue>>* Libraries = nullptr;
		if (Object->TryGetArrayField(TEXT("Libraries"), Libraries))
		{
			for (const TSharedPtr<FJsonValue>& Value : *Libraries)
			{
				const TSharedPtr<FJsonObject>* Library = nullptr;
				FString Name;
				if (Value.IsValid() && Value->TryGetObject(Library) && (*Library)->TryGetStringField(TEXT("Name"), Name))
				{
					Names.Add(Name);
				}
			}
		}
		return Names;
	}

	inline TMap<FString, FString> HashFilesBelow(const FString& Folder)
	{
		TMap<FString, FString> Out;
		TArray<FString> Found;
		IFileManager::Get().FindFilesRecursive(Found, *Folder, TEXT("*"), true, false);
		for (const FString& Path : Found)
		{
			Out.Add(Path.RightChop(Folder.Len() + 1), Hash(Path));
		}
		return Out;
	}

	// The manager's list right now, with the files' bytes.
	inline FSnapshot TakeSnapshot(const FCrashSweepFolders& Folders)
	{
		FSnapshot Snapshot;
		for (const FZellvaneEntryPtr& Entry : FZellvaneManager::Get().GetEntries())
		{
			FEntryState State = Describe(*Entry, true);
			for (const TPair<FString, FString>& File : State.FileHashes)
			{
				Snapshot.KnownBytes.FindOrAdd(File.Key).Add(File.Value);
			}
			Snapshot.Entries.Add(Entry->Id, MoveTemp(State));
		}
		Snapshot.ProjectFiles = HashFilesBelow(FPaths::Combine(Folders.Project, TEXT("Content")));
		bool bParsed = false;
		Snapshot.Libraries = ReadLibraryNames(Folders.SettingsFile(), bParsed);
		return Snapshot;
	}
}

class FCrashSweepTest : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		Folders = FCrashSweepFolders::At(RootDir);
		IFileManager::Get().MakeDirectory(*FPaths::Combine(Folders.Engine, TEXT("Content")), true);
		setenv("OXTARRA_ENGINE_DIR", TCHAR_TO_UTF8(*(Folders.Engine + TEXT("/"))), 1);
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\"}"), *LibraryDir));
		RestartPluginIfStartedBefore();
		FMessageDialogTestHooks::Reset();
		CVarOxtarraCopyWorkers->Set(1);
	}

	void TearDown() override
	{
		unsetenv("OXTARRA_ENGINE_DIR");
		if (!Pristine.IsEmpty())
		{
			CrashSweep::RunShell("rm -rf " + CrashSweep::Quote(Pristine));
		}
		FOxtarraTestEnvironment::TearDown();
	}

	static bool IsFullSweep()
	{
		const char* Value = std::getenv("OXTARRA_CRASH_SWEEP_FULL");
		return Value && *Value && std::string(Value) != "0";
	}

	void Restart() { FZellvaneManagerTestAccess::Restart(DefaultSettings()); }

	// Runs the child on the current folders; N = 0 runs it to its end. Returns the wait status. With
	// bSecondStartInstead, nothing ends the child at point N: another editor starts on the same library there.
	int32 RunChild(const FString& Operation, int32 N, const FString& LogName, bool bSecondStartInstead = false)
	{
		const std::string Point = bSecondStartInstead ? "OXTARRA_ABORT_AT_FILE_OP=0 OXTARRA_SECOND_START_AT_FILE_OP=" + std::to_string(N)
													   : "OXTARRA_ABORT_AT_FILE_OP=" + std::to_string(N);
		char Self[4096] = {};
		const ssize_t Length = readlink("/proc/self/exe", Self, sizeof(Self) - 1);
		EXPECT_GT(Length, 0);
		const FString Log = FPaths::Combine(LogDir(), LogName);
		const std::string Command = "OXTARRA_CRASH_SWEEP_ROOT=" + CrashSweep::Quote(Folders.Root) + " OXTARRA_CRASH_SWEEP_OPERATION=" + CrashSweep::Quote(Operation)
			+ " " + Point + " exec " + std::string(Self) + " --gtest_filter=CrashSweepChild.RunsTheOperationItIsGiven > "
			+ CrashSweep::Quote(Log) + " 2>&1";
		return CrashSweep::RunShell(Command);
	}

	FString LogDir() const { return RootDir + TEXT(".logs"); }

	// A two-process operation's other editor outlives a child killed at a crash point: nothing is looked at before
	// it is done.
	void WaitForPeer() const
	{
		if (!FPaths::FileExists(Folders.PeerReadyFile()))
		{
			return;
		}
		EXPECT_TRUE(CrashSweep::WaitForFile(Folders.PeerDoneFile(), 120.0)) << "the other editor did not finish; see " << CrashSweep::U8(LogDir());
	}

	void RestoreFromPristine()
	{
		CrashSweep::RunShell("rm -rf " + CrashSweep::Quote(Folders.Root) + " && cp -a " + CrashSweep::Quote(Pristine) + " " + CrashSweep::Quote(Folders.Root));
	}

	// The changes of the file system the child made in a run to its end.
	int32 ReadMutationCount() const
	{
		std::ifstream In(CrashSweep::U8(Folders.ResultFile()));
		int32 Count = -1;
		In >> Count;
		return Count;
	}

	// The points a run tries: every one in the full form; in the short form the first, the last and a spread
	// between them.
	static TArray<int32> PointsToTry(int32 Total, int32 Samples)
	{
		TArray<int32> Points;
		if (IsFullSweep() || Total <= Samples)
		{
			for (int32 N = 1; N <= Total; ++N)
			{
				Points.Add(N);
			}
			return Points;
		}
		for (int32 Index = 0; Index < Samples; ++Index)
		{
			Points.AddUnique(1 + (int32)((int64)(Total - 1) * Index / (Samples - 1)));
		}
		return Points;
	}

	// Starts again on the folders as they are and lists what breaks the promises above.
	TArray<FString> CheckAfterRestart(const FString& OperationName, const CrashSweep::FSnapshot& Before, const CrashSweep::FSnapshot& After)
	{
		using namespace CrashSweep;
		TArray<FString> Violations;
		const TArray<FString> LeftBefore = FindLeftovers(Folders.Library);
		FLogCapture Log;
		Restart();
		FZellvaneManager& Manager = FZellvaneManager::Get();

		// Settings.
		bool bParsed = false;
		const TArray<FString> Libraries = ReadLibraryNames(Folders.SettingsFile(), bParsed);
		if (!bParsed)
		{
			Violations.Add(TEXT("settings.json does not parse"));
		}
		if (FPaths::FileExists(Folders.SettingsFile() + TEXT(".tmp")))
		{
			Violations.Add(TEXT("settings.json.tmp left after the start"));
		}
		for (const FString& Name : Before.Libraries)
		{
			if (After.Libraries.Contains(Name) && !Libraries.Contains(Name))
			{
				Violations.Add(TEXT("settings.json no longer lists the library ") + Name);
			}
		}

		// An edit of the library list may have made another library current before it was cut short; the start
		// then rightly opens that one. It must list only its own entries; the checks below are about the library
		// the operation started from, opened again as a user would.
		if (!FPaths::IsSamePath(Manager.GetLibraryRoot(), Folders.Library))
		{
			const FString Other = Manager.GetLibraryRoot();
			for (const FZellvaneEntryPtr& Entry : Manager.GetEntries())
			{
				if (!Entry->EntryFolder.StartsWith(Other + TEXT("/")))
				{
					Violations.Add(FString::Printf(TEXT("the library at %s lists the entry %s of another folder: %s"), *Other, *Entry->Id, *Entry->EntryFolder));
				}
			}
			const TArray<FZellvaneSettings::FZellvaneLocation> Registered = Manager.GetLibraries();
			const FZellvaneSettings::FZellvaneLocation* Started = Registered.FindByPredicate(
				[this](const FZellvaneSettings::FZellvaneLocation& Location) { return FPaths::IsSamePath(Location.Path, Folders.Library); });
			if (!Started || !Manager.SetActiveLibrary(Started->Name))
			{
				Violations.Add(TEXT("the library the operation started from is no longer registered"));
				return Violations;
			}
			Restart();
		}

		// Entries.
		TSet<FString> Ids;
		for (const TPair<FString, FEntryState>& Each : Before.Entries)
		{
			Ids.Add(Each.Key);
		}
		for (const FZellvaneEntryPtr& Entry : Manager.GetEntries())
		{
			Ids.Add(Entry->Id);
		}
		for (const FString& Id : Ids)
		{
			const FZellvaneEntryPtr Listed = Manager.FindEntryById(Id);
			const bool bKept = Before.Entries.Contains(Id) && After.Entries.Contains(Id);
			if (!Listed.IsValid())
			{
				if (bKept)
				{
					Violations.Add(FString::Printf(TEXT("entry %s (%s) is no longer listed"), *Id, *Before.Entries.FindChecked(Id).Folder));
				}
				continue;
			}
			FZellvaneEntry OnDisk;
			if (!FZellvaneManager::ReadEntryJson(FPaths::Combine(Listed->EntryFolder, TEXT("entry.json")), OnDisk))
			{
				Violations.Add(FString::Printf(TEXT("entry %s is listed but its entry.json does not parse: %s"), *Id, *Listed->EntryFolder));
				continue;
			}
			for (const FZellvaneFileRecord& Record : Listed->Files)
			{
				const FString Path = ZellvanePaths::ResolveRecordFileInEntry(Listed->EntryFolder, Record);
				const int64 Size = IFileManager::Get().FileSize(*Path);
				if (Size < 0)
				{
					Violations.Add(FString::Printf(TEXT("entry %s lacks its file %s"), *Id, *Path));
					continue;
				}
				if (Size != Record.SizeBytes)
				{
					Violations.Add(FString::Printf(TEXT("entry %s: %s holds %lld byte(s), its record says %lld"), *Id, *Path, (long long)Size, (long long)Record.SizeBytes));
					continue;
				}
				const FString Key = RecordKey(Record);
				const TSet<FString>* Known = Before.KnownBytes.Find(Key);
				const TSet<FString>* Later = After.KnownBytes.Find(Key);
				const FString Bytes = Hash(Path);
				if ((Known || Later) && !(Known && Known->Contains(Bytes)) && !(Later && Later->Contains(Bytes)))
				{
					Violations.Add(FString::Printf(TEXT("entry %s: %s holds bytes it held neither before nor after"), *Id, *Path));
				}
			}
			if (bKept)
			{
				const FEntryState Now = Describe(*Listed, true);
				const FEntryState& Was = Before.Entries.FindChecked(Id);
				const FEntryState& Became = After.Entries.FindChecked(Id);
				const bool bFilesBefore = SameFileHashes(Now.FileHashes, Was.FileHashes);
				const bool bFilesAfter = SameFileHashes(Now.FileHashes, Became.FileHashes);
				if (!bFilesBefore && !bFilesAfter)
				{
					Violations.Add(FString::Printf(TEXT("entry %s holds some of its files as before and some as after: %s"), *Id, *Listed->EntryFolder));
				}
				// Files that changed keep only the record they were written with (files of the same sizes fit either).
				const bool bRecordBefore = Was.RecordHash != Became.RecordHash && Now.RecordHash == Was.RecordHash;
				const bool bRecordAfter = Was.RecordHash != Became.RecordHash && Now.RecordHash == Became.RecordHash;
				if ((bFilesAfter && !bFilesBefore && bRecordBefore) || (bFilesBefore && !bFilesAfter && bRecordAfter))
				{
					Violations.Add(FString::Printf(TEXT("entry %s holds its files as %s under its record as %s: %s"), *Id, bFilesAfter ? TEXT("after") : TEXT("before"),
						bFilesAfter ? TEXT("before") : TEXT("after"), *Listed->EntryFolder));
				}
			}
		}
		const FCrashOperation* Checked = FindCrashOperation(OperationName);
		if (Checked && Checked->Check)
		{
			Checked->Check(Folders, Violations);
		}

		// Leftovers.
		for (const FString& Left : FindProjectLeftovers(Folders.Project, Before.ProjectFiles))
		{
			Violations.Add(TEXT("left in the project after the start: ") + Left);
		}
		const TArray<FString> LeftAfter = FindLeftovers(Folders.Library);
		for (const FString& Left : LeftAfter)
		{
			Violations.Add(TEXT("left in the library after the start: ") + Left);
		}
		for (const FString& Folder : FindFoldersWithoutRecord(Folders.Library))
		{
			Violations.Add(TEXT("files without an entry.json after the start: ") + Folder);
		}
		if (LeftBefore.Num() > 0 && LeftAfter.Num() < LeftBefore.Num() && !Log.Contains(TEXT("[recover]")) && !Log.Contains(TEXT("[lock]")))
		{
			Violations.Add(TEXT("leftovers were removed without a log line"));
		}

		// The index against the "entry.json" files.
		TMap<FString, FEntryState> FromIndex;
		for (const FZellvaneEntryPtr& Entry : Manager.GetEntries())
		{
			FromIndex.Add(Entry->Id, Describe(*Entry, false));
		}
		IFileManager::Get().Delete(*Manager.GetLibraryIndexFilePath(), false, true, true);
		Restart();
		for (const FZellvaneEntryPtr& Entry : FZellvaneManager::Get().GetEntries())
		{
			const FEntryState* Indexed = FromIndex.Find(Entry->Id);
			if (!Indexed)
			{
				Violations.Add(FString::Printf(TEXT("entry %s is on disk but the start from the index did not list it"), *Entry->Id));
			}
			else if (!(*Indexed == Describe(*Entry, false)))
			{
				Violations.Add(FString::Printf(TEXT("entry %s: the start from the index listed it otherwise than its entry.json says"), *Entry->Id));
			}
			FromIndex.Remove(Entry->Id);
		}
		for (const TPair<FString, FEntryState>& Stale : FromIndex)
		{
			Violations.Add(FString::Printf(TEXT("entry %s was listed from the index but has no entry.json"), *Stale.Key));
		}

		// An entry in two folders of those a scan lists (backups and staging folders, whose names start with "_", keep
		// copies on purpose).
		const FString AssetsFolder = FPaths::Combine(Folders.Library, TEXT("Assets"));
		TArray<FString> Records;
		IFileManager::Get().FindFilesRecursive(Records, *AssetsFolder, TEXT("entry.json"), true, false);
		TMap<FString, FString> FolderOfId;
		for (const FString& Record : Records)
		{
			FZellvaneEntry OnDisk;
			if (Record.RightChop(AssetsFolder.Len()).Contains(TEXT("/_")) || !FZellvaneManager::ReadEntryJson(Record, OnDisk))
			{
				continue;
			}
			if (const FString* Other = FolderOfId.Find(OnDisk.Id))
			{
				Violations.Add(FString::Printf(TEXT("entry %s is in two folders: %s and %s"), *OnDisk.Id, **Other, *FPaths::GetPath(Record)));
			}
			FolderOfId.Add(OnDisk.Id, FPaths::GetPath(Record));
		}

		// What the user does next; then every project file holds bytes it held before or after the operation.
		const FCrashOperation* Operation = FindCrashOperation(OperationName);
		if (Operation && Operation->Resume)
		{
			Violations.Append(Operation->Resume(Folders));
			for (const TPair<FString, FString>& File : HashFilesBelow(FPaths::Combine(Folders.Project, TEXT("Content"))))
			{
				const FString* Was = Before.ProjectFiles.Find(File.Key);
				const FString* Will = After.ProjectFiles.Find(File.Key);
				if (File.Key.EndsWith(TEXT(".copytmp")) && !Was)
				{
					Violations.Add(TEXT("a copy under a temporary name is left in the project after the next run: ") + File.Key);
				}
				else if ((Was || Will) && !(Was && *Was == File.Value) && !(Will && *Will == File.Value))
				{
					Violations.Add(TEXT("a project file holds bytes it held neither before nor after: ") + File.Key);
				}
			}
		}

		// Project files an import replaced.
		const TMap<FString, FString> Project = HashFilesBelow(FPaths::Combine(Folders.Project, TEXT("Content")));
		TSet<FString> BackedUp;
		for (const TPair<FString, FString>& Kept : HashFilesBelow(FPaths::Combine(Folders.Project, TEXT("Saved"), TEXT("ZellvaneBackups"))))
		{
			BackedUp.Add(Kept.Value);
		}
		for (const TPair<FString, FString>& File : Before.ProjectFiles)
		{
			const FString* Now = Project.Find(File.Key);
			if ((!Now || *Now != File.Value) && !BackedUp.Contains(File.Value))
			{
				Violations.Add(TEXT("the project's file was replaced and is not in a backup: ") + File.Key);
			}
		}
		return Violations;
	}

	// The operation prepared, its start kept as the pristine copy each point starts from, and one run to its end: the
	// state before and after, and the number of changes to the file system it makes.
	void RunWholeFromPristine(const FString& Name, CrashSweep::FSnapshot& OutBefore, CrashSweep::FSnapshot& OutAfter, int32& OutTotal)
	{
		const FCrashOperation* Operation = FindCrashOperation(Name);
		ASSERT_NE(Operation, nullptr);
		Operation->Prepare(Folders);
		Restart();
		OutBefore = CrashSweep::TakeSnapshot(Folders);
		IFileManager::Get().MakeDirectory(*LogDir(), true);
		Pristine = RootDir + TEXT(".pristine");
		CrashSweep::RunShell("rm -rf " + CrashSweep::Quote(Pristine) + " && cp -a " + CrashSweep::Quote(Folders.Root) + " " + CrashSweep::Quote(Pristine));

		const int32 Whole = RunChild(Name, 0, TEXT("whole.log"));
		WaitForPeer();
		ASSERT_TRUE(WIFEXITED(Whole) && WEXITSTATUS(Whole) == 0) << "the operation must finish when nothing stops it; see " << CrashSweep::U8(LogDir());
		OutTotal = ReadMutationCount();
		ASSERT_GT(OutTotal, 0) << "the operation changed nothing on disk";
		Restart();
		OutAfter = CrashSweep::TakeSnapshot(Folders);
	}

	// One line for the sweep and one per violation; the children's logs stay only when something was found.
	void ReportSweep(const FString& Label, int32 Tried, int32 Total, const TArray<FString>& Failures)
	{
		std::printf("[crash-sweep] %s: tried %d of %d point(s), %d violation(s)\n", CrashSweep::U8(Label).c_str(), Tried, Total, Failures.Num());
		for (const FString& Failure : Failures)
		{
			std::printf("[crash-sweep] %s: %s\n", CrashSweep::U8(Label).c_str(), CrashSweep::U8(Failure).c_str());
		}
		std::fflush(stdout);
		EXPECT_EQ(Failures.Num(), 0) << "see the lines above; the children's logs are in " << CrashSweep::U8(LogDir());
		if (Failures.Num() == 0)
		{
			CrashSweep::RunShell("rm -rf " + CrashSweep::Quote(LogDir()));
		}
	}

	// The whole sweep of one operation: the run to its end first (it gives the number of points and the state
	// after), then each point from the same start.
	void Sweep(const FString& Name, int32 Samples = 6)
	{
		CrashSweep::FSnapshot Before;
		CrashSweep::FSnapshot After;
		int32 Total = 0;
		RunWholeFromPristine(Name, Before, After, Total);
		if (HasFatalFailure())
		{
			return;
		}
		TArray<FString> Failures;
		for (const FString& Violation : CheckAfterRestart(Name, Before, After))
		{
			Failures.Add(TEXT("after the whole run: ") + Violation);
		}

		int32 Tried = 0;
		for (const int32 N : PointsToTry(Total, Samples))
		{
			RestoreFromPristine();
			const int32 Status = RunChild(Name, N, FString::Printf(TEXT("point-%d.log"), N));
			WaitForPeer();
			if (WIFEXITED(Status) && WEXITSTATUS(Status) == 0)
			{
				// Fewer changes this time (work shared out to threads may differ): the operation is over.
				break;
			}
			ASSERT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGKILL) << "point " << N << " ended otherwise than by the crash point (status " << Status
				<< "); see " << CrashSweep::U8(LogDir());
			++Tried;
			for (const FString& Violation : CheckAfterRestart(Name, Before, After))
			{
				Failures.Add(FString::Printf(TEXT("point %d of %d: %s"), N, Total, *Violation));
			}
		}
		ReportSweep(Name, Tried, Total, Failures);
	}

	// The same operation with a second editor started on the library at each point instead of a kill: the operation
	// still does all its work, and what the second start cleared up took nothing from it.
	void SweepWithSecondStart(const FString& Name, int32 Samples = 6)
	{
		CrashSweep::FSnapshot Before;
		CrashSweep::FSnapshot After;
		int32 Total = 0;
		RunWholeFromPristine(Name, Before, After, Total);
		if (HasFatalFailure())
		{
			return;
		}
		TArray<FString> Failures;
		int32 Tried = 0;
		for (const int32 N : PointsToTry(Total, Samples))
		{
			RestoreFromPristine();
			const int32 Status = RunChild(Name, N, FString::Printf(TEXT("second-%d.log"), N), true);
			++Tried;
			if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
			{
				Failures.Add(FString::Printf(TEXT("point %d of %d: the operation did not do all its work (status %d)"), N, Total, Status));
			}
			for (const FString& Violation : CheckAfterRestart(Name, Before, After))
			{
				Failures.Add(FString::Printf(TEXT("point %d of %d: %s"), N, Total, *Violation));
			}
		}
		ReportSweep(Name + TEXT(" with a second start"), Tried, Total, Failures);
	}

	// The operation on another machine that falls asleep at each point for longer than the stale limit (every file of
	// the library then eleven minutes old), while an editor of this machine starts on the library and settles what it
	// finds left behind; the sleeper then wakes and goes on. It must end as it should (the operation says when that
	// is), and the start afterwards finds nothing lost and nothing left.
	void SweepWithSleepAndSettle(const FString& Name, int32 Samples = 6)
	{
		CrashSweep::FSnapshot Before;
		CrashSweep::FSnapshot After;
		int32 Total = 0;
		RunWholeFromPristine(Name, Before, After, Total);
		if (HasFatalFailure())
		{
			return;
		}
		TArray<FString> Failures;
		int32 Tried = 0;
		setenv("OXTARRA_CRASH_SWEEP_SLEEP", "1", 1);
		for (const int32 N : PointsToTry(Total, Samples))
		{
			RestoreFromPristine();
			const int32 Status = RunChild(Name, N, FString::Printf(TEXT("woken-%d.log"), N), true);
			++Tried;
			if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
			{
				Failures.Add(FString::Printf(TEXT("point %d of %d: the woken operation did not end as it should (status %d)"), N, Total, Status));
			}
			for (const FString& Violation : CheckAfterRestart(Name, Before, After))
			{
				Failures.Add(FString::Printf(TEXT("point %d of %d: %s"), N, Total, *Violation));
			}
		}
		unsetenv("OXTARRA_CRASH_SWEEP_SLEEP");
		ReportSweep(Name + TEXT(" woken after a settlement"), Tried, Total, Failures);
	}

	FCrashSweepFolders Folders;
	FString Pristine;
};
