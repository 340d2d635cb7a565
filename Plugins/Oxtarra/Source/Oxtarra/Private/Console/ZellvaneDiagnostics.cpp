/*
 * Gathers a plain-text report as a list of lines and saves it in one go. WriteDiagnosticsReport
 * passes the same array through five section functions, whose call order is the order in the file,
 * and then joins and writes it. The sections read the current state of the plugin, the settings
 * file, FZellvaneManager and the project log. A missing source becomes a line of text and does not
 * stop the report; a folder or file that cannot be written gives an empty path, which
 * ExportDiagnosticsAndNotify turns into an error message.
 */
#include "ZellvaneDiagnostics.h"

#include "ZellvaneLog.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformMemory.h"
#include "HAL/PlatformMisc.h"
#include "Interfaces/IPluginManager.h"
#include "Internationalization/Internationalization.h"
#include "Misc/App.h"
#include "Misc/EngineVersion.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#define LOCTEXT_NAMESPACE "ZellvaneDiagnostics"

namespace
{
	// Counted before filtering: the last 4000 lines of the log are searched, whoever wrote them,
	// and a module line further back is not reported.
	constexpr int32 LogTailLines = 4000;
	// Counted after filtering: at most this many of the matching lines are printed.
	constexpr int32 ModuleLinesTaken = 150;
	// The heading in AddEntryList spells this number out as text, so change both together.
	constexpr int32 ListedEntries = 40;

	using FLines = TArray<FString>;

	void AddEnvironment(FLines& Lines)
	{
		Lines.Add(TEXT("== [1] Environment =="));
		const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("Oxtarra"));
		if (Plugin.IsValid())
		{
			const FPluginDescriptor& Descriptor = Plugin->GetDescriptor();
			Lines.Add(FString::Printf(TEXT("plugin            : %s  v%s  (declared engine: %s)"), *Plugin->GetName(), *Descriptor.VersionName, *Descriptor.EngineVersion));
			Lines.Add(FString::Printf(TEXT("plugin base dir   : %s"), *Plugin->GetBaseDir()));
			Lines.Add(FString::Printf(TEXT("plugin content dir: %s"), *Plugin->GetContentDir()));
			Lines.Add(FString::Printf(TEXT("plugin enabled    : %s"), Plugin->IsEnabled() ? TEXT("yes") : TEXT("no")));
		}
		else
		{
			Lines.Add(TEXT("plugin            : *** NOT FOUND - this is abnormal ***"));
		}
		Lines.Add(FString::Printf(TEXT("engine version    : %s"), *FEngineVersion::Current().ToString(EVersionComponent::Patch)));
		Lines.Add(FString::Printf(TEXT("build config      : %s"), LexToString(FApp::GetBuildConfiguration())));
		Lines.Add(FString::Printf(TEXT("project name      : %s"), FApp::GetProjectName()));
		Lines.Add(FString::Printf(TEXT("project dir       : %s"), *FPaths::ConvertRelativePathToFull(FPaths::ProjectDir())));
		Lines.Add(FString::Printf(TEXT("editor language   : %s"), *FInternationalization::Get().GetCurrentCulture()->GetName()));
		Lines.Add(FString::Printf(TEXT("OS                : %s"), *FPlatformMisc::GetOSVersion()));
		Lines.Add(FString::Printf(TEXT("CPU cores         : %d"), FPlatformMisc::NumberOfCoresIncludingHyperthreads()));
		// The memory figure is unsigned, hence the cast to fit %lld; the integer division drops
		// any part of a megabyte.
		Lines.Add(FString::Printf(TEXT("process memory    : %lld MB"), (long long)(FPlatformMemory::GetStats().UsedPhysical / (1024ull * 1024ull))));
		Lines.Add(FString());
	}

	void AddSettings(FLines& Lines)
	{
		Lines.Add(TEXT("== [2] Settings =="));
		const FString Path = FZellvaneSettings::GetSettingsFilePath();
		Lines.Add(FString::Printf(TEXT("settings file     : %s"), *Path));
		if (FPaths::FileExists(Path))
		{
			FLines File;
			FFileHelper::LoadFileToStringArray(File, *Path);
			for (const FString& Line : File)
			{
				// The indent sets the file's own lines apart from the report's labels, so a
				// setting cannot be mistaken for a heading.
				Lines.Add(TEXT("    ") + Line);
			}
		}
		else
		{
			Lines.Add(TEXT("    (file does not exist - defaults are in use)"));
		}
		Lines.Add(FString());
	}

	// Totals of one pass over the library. MissingFiles counts files and AffectedEntries counts
	// entries: if one entry lacks 3 files and another lacks 1, they are 4 and 2.
	struct FLibraryCounts
	{
		TMap<FString, int32> PerCategory;
		int64 TotalBytes = 0;
		int32 MissingFiles = 0;
		int32 AffectedEntries = 0;
		int32 MissingThumbnails = 0;
	};

	// The library's own file-location rule; paths keep forward slashes, which every platform accepts.
	int32 CountMissingFiles(const FZellvaneEntry& Entry)
	{
		const FString Folder = FZellvaneManager::Get().GetEntryFolder(Entry);
		int32 Missing = 0;
		// Each recorded file costs one file-system lookup, so the time for the report grows with
		// the library.
		for (const FZellvaneFileRecord& Record : Entry.Files)
		{
			// A record without its own name in the entry is looked up by its relative path under
			// the Files subfolder; otherwise the name is taken from the entry folder itself.
			const FString File = Record.FileNameInEntry.IsEmpty() ? FPaths::Combine(Folder, TEXT("Files"), Record.RelativePath)
				: FPaths::Combine(Folder, Record.FileNameInEntry);
			Missing += FPaths::FileExists(File) ? 0 : 1;
		}
		return Missing;
	}

	FLibraryCounts CountLibrary(const TArray<FZellvaneEntryPtr>& Entries)
	{
		FLibraryCounts Counts;
		for (const FZellvaneEntryPtr& Entry : Entries)
		{
			if (!Entry.IsValid())
			{
				continue;
			}
			// FindOrAdd starts a new category at 0, so its first entry makes it 1. Entries without
			// a category are gathered under a visible label instead of a blank key.
			++Counts.PerCategory.FindOrAdd(Entry->Category.IsEmpty() ? FString(TEXT("(none)")) : Entry->Category);
			Counts.TotalBytes += Entry->TotalSizeBytes;
			const int32 Missing = CountMissingFiles(*Entry);
			Counts.MissingFiles += Missing;
			Counts.AffectedEntries += Missing > 0 ? 1 : 0;
			const FString Thumbnail = FZellvaneManager::Get().GetEntryThumbnailAbsolutePath(*Entry);
			// The whole condition is evaluated before the ?: picks 1 or 0. An entry with no
			// thumbnail path counts as missing, just like one whose file is gone.
			Counts.MissingThumbnails += Thumbnail.IsEmpty() || !FPaths::FileExists(Thumbnail) ? 1 : 0;
		}
		return Counts;
	}

	void AddEntryList(FLines& Lines, const TArray<FZellvaneEntryPtr>& Entries)
	{
		Lines.Add(TEXT("entries (first 40) :"));
		for (int32 Index = 0; Index < Entries.Num() && Index < ListedEntries; ++Index)
		{
			const FZellvaneEntryPtr& Entry = Entries[Index];
			if (!Entry.IsValid())
			{
				break;
			}
			// The category is printed as stored, so an entry without one shows empty brackets here
			// but is counted under (none) above. The id is cut to 8 characters.
			Lines.Add(FString::Printf(TEXT("    [%s] %s  (%s, %d files, %s)  id=%s"), *Entry->Category, *Entry->DisplayName, *Entry->PrimaryClass,
				Entry->Files.Num(), *ZellvanePaths::FormatFileSize(Entry->TotalSizeBytes), *Entry->Id.Left(8)));
		}
	}

	void AddLibrary(FLines& Lines)
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		const FString Root = Manager.GetLibraryRoot();
		Lines.Add(TEXT("== [3] Library =="));
		Lines.Add(FString::Printf(TEXT("library root      : %s"), *Root));
		FString Reason;
		const bool bWritable = ZellvanePaths::IsDirectoryWritable(Root, Reason);
		// The inner Printf result is a temporary that lives until this whole statement ends, so
		// its characters are still valid while the outer Printf reads them. Do not move the
		// pointer into a variable.
		Lines.Add(FString::Printf(TEXT("library writable  : %s"), bWritable ? TEXT("yes") : *FString::Printf(TEXT("NO (%s)"), *Reason)));
		Lines.Add(FString::Printf(TEXT("assets dir        : %s"), *FPaths::Combine(Root, TEXT("Assets"))));
		Lines.Add(FString::Printf(TEXT("thumbnails dir    : %s"), *FPaths::Combine(Root, TEXT("Thumbnails"))));
		const TArray<FZellvaneEntryPtr>& Entries = Manager.GetEntries();
		FLibraryCounts Counts = CountLibrary(Entries);
		// This is the full array length. CountLibrary skips null entries, so the per-category
		// numbers can add up to less.
		Lines.Add(FString::Printf(TEXT("entries           : %d"), Entries.Num()));
		Lines.Add(FString::Printf(TEXT("total size        : %s"), *ZellvanePaths::FormatFileSize(Counts.TotalBytes)));
		Lines.Add(FString::Printf(TEXT("missing files     : %d  (entries affected: %d)"), Counts.MissingFiles, Counts.AffectedEntries));
		Lines.Add(FString::Printf(TEXT("missing thumbnails: %d"), Counts.MissingThumbnails));
		Lines.Add(TEXT("per-category      :"));
		// A TMap has no alphabetical order of its own; sorting by name makes two reports easy to
		// compare. It sorts in place, which is why Counts is not const.
		Counts.PerCategory.KeySort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
		for (const TPair<FString, int32>& Pair : Counts.PerCategory)
		{
			Lines.Add(FString::Printf(TEXT("    %-28s %d"), *Pair.Key, Pair.Value));
		}
		AddEntryList(Lines, Entries);
		Lines.Add(FString());
	}

	void AddWarnings(FLines& Lines)
	{
		Lines.Add(TEXT("== [4] Warnings from this session =="));
		const TArray<FString>& Warnings = FZellvaneManager::Get().GetLastWarnings();
		if (Warnings.IsEmpty())
		{
			Lines.Add(TEXT("    (none)"));
		}
		for (const FString& Warning : Warnings)
		{
			Lines.Add(TEXT("    ") + Warning);
		}
		Lines.Add(FString());
	}

	void AddLogTail(FLines& Lines)
	{
		Lines.Add(TEXT("== [5] Log tail (Zellvane lines) =="));
		// The path is put together from the project name and not asked of the logging system, so
		// it is printed even when no such file exists.
		const FString LogPath = FPaths::Combine(FPaths::ProjectLogDir(), FString(FApp::GetProjectName()) + TEXT(".log"));
		Lines.Add(FString::Printf(TEXT("log file          : %s"), *LogPath));
		if (!FPaths::FileExists(LogPath))
		{
			Lines.Add(TEXT("    (log file not found)"));
			return;
		}
		FLines Tail;
		// Cut first, filter second: the module's lines are looked for only within this tail.
		ZellvaneDiagnostics::ReadLogTail(LogPath, LogTailLines, Tail);
		const FLines Taken = ZellvaneDiagnostics::SelectModuleLines(Tail, ModuleLinesTaken);
		if (Taken.IsEmpty())
		{
			Lines.Add(TEXT("    (no Zellvane lines in the log yet)"));
		}
		for (const FString& Line : Taken)
		{
			Lines.Add(TEXT("    ") + Line);
		}
	}

	// Makes the time stamp fit for a file name, since Windows does not allow colons there: a time
	// part T10:20:30Z becomes _10-20-30. Reports with equal stamps share a name, and the later one
	// replaces the earlier.
	FString ReportFileName()
	{
		FString Stamp = ZellvanePaths::UtcNowString();
		Stamp.ReplaceInline(TEXT(":"), TEXT("-"));
		Stamp.ReplaceInline(TEXT("T"), TEXT("_"));
		Stamp.ReplaceInline(TEXT("Z"), TEXT(""));
		return FString::Printf(TEXT("ZellvaneDiagnostics-%s.txt"), *Stamp);
	}
}

namespace ZellvaneDiagnostics
{
	// Only works out the absolute path; the folder itself is made in WriteDiagnosticsReport.
	FString GetDiagnosticsDir()
	{
		return FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("ZellvaneDiagnostics")));
	}

	void ReadLogTail(const FString& LogPath, int32 MaxLines, TArray<FString>& OutLines)
	{
		TArray<FString> All;
		// The whole file is loaded before the cut, so memory use follows the size of the log and
		// not MaxLines.
		if (!FFileHelper::LoadFileToStringArray(All, *LogPath))
		{
			return;
		}
		// With 10 lines and MaxLines 4 the copy starts at index 6 and takes 6 to 9. A file shorter
		// than MaxLines would give a negative start, which Max raises to 0.
		for (int32 Index = FMath::Max(0, All.Num() - MaxLines); Index < All.Num(); ++Index)
		{
			OutLines.Add(All[Index]);
		}
	}

	// The newest lines are the ones that explain a fault just seen, so the cut keeps the end of the tail.
	TArray<FString> SelectModuleLines(const TArray<FString>& Tail, int32 MaxTaken)
	{
		TArray<FString> Matching;
		for (const FString& Line : Tail)
		{
			// Log lines carry the name of their category, which is how the module's lines are
			// recognised. If the category is renamed, this text has to follow.
			if (Line.Contains(TEXT("LogOxtarra"), ESearchCase::IgnoreCase) || Line.Contains(TEXT("[SELFTEST]"), ESearchCase::IgnoreCase))
			{
				Matching.Add(Line);
			}
		}
		// With 200 matches and MaxTaken 150, First is 50 and matches 50 to 199 are returned.
		// Without a match both numbers are 0 and the result is empty.
		const int32 First = FMath::Max(0, Matching.Num() - MaxTaken);
		return TArray<FString>(Matching.GetData() + First, Matching.Num() - First);
	}

	FString WriteDiagnosticsReport()
	{
		const FString Rule = FString::ChrN(80, TEXT('='));
		FLines Lines = {Rule, TEXT(" Zellvane - diagnostics report"), Rule, FString::Printf(TEXT("generated (UTC) : %s"), *ZellvanePaths::UtcNowString()), FString()};
		AddEnvironment(Lines);
		AddSettings(Lines);
		AddLibrary(Lines);
		AddWarnings(Lines);
		AddLogTail(Lines);
		const FString Folder = GetDiagnosticsDir();
		// The second argument also creates missing parent folders, and a folder that already
		// exists counts as success.
		if (!IFileManager::Get().MakeDirectory(*Folder, true))
		{
			UE_LOG(LogOxtarra, Error, TEXT("Could not create the diagnostics directory: %s"), *Folder);
			return FString();
		}
		// The file name takes its own time stamp after the sections are gathered, so it can be
		// slightly later than the time in the heading.
		const FString Path = FPaths::Combine(Folder, ReportFileName());
		// Paths and entry names may hold non-ASCII characters; the fixed encoding keeps the file
		// UTF-8 whatever they contain.
		if (!FFileHelper::SaveStringToFile(FString::Join(Lines, TEXT("\n")), *Path, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM))
		{
			UE_LOG(LogOxtarra, Error, TEXT("Could not write the diagnostics report: %s"), *Path);
			return FString();
		}
		UE_LOG(LogOxtarra, Log, TEXT("Diagnostics report written: %s"), *Path);
		return Path;
	}

	void ExportDiagnosticsAndNotify()
	{
		// The empty path is the only sign of failure. The reason has been logged by then, so the
		// error message just points to the log.
		const FString Path = WriteDiagnosticsReport();
		if (!Path.IsEmpty())
		{
			ZellvaneNotify::Success(FText::Format(LOCTEXT("DiagnosticsSavedFmt", "诊断报告已保存: {0}"), FText::FromString(Path)), 5.0f);
			return;
		}
		ZellvaneNotify::Error(LOCTEXT("DiagnosticsFailed", "诊断报告写不出去 —— 详见 Output Log (LogOxtarra)。"), 12.0f);
	}
}

#undef LOCTEXT_NAMESPACE
