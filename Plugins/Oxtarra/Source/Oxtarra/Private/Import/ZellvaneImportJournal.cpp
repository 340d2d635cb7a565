#include "ZellvaneImportJournal.h"

#include "ZellvaneCopyRunner.h"
#include "ZellvaneLibraryLock.h"
#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"

namespace
{
	const TCHAR* const JournalExtension = TEXT(".journal");
	const TCHAR* const JournalTemporaryKey = TEXT("temporary=");
	const TCHAR* const JournalEndLine = TEXT("end");

	void AddJournalTemporary(TArray<FString>& Temporaries, const FString& Destination)
	{
		if (!Destination.IsEmpty())
		{
			Temporaries.AddUnique(FPaths::ConvertRelativePathToFull(ZellvanePaths::CopyTemporaryPathFor(Destination)));
		}
	}

	// A journal names only what its process may have written: the temporary name that process gives a file of this
	// project. Anything else in it (an edit, a line cut off) makes the journal untrusted as a whole.
	bool IsJournalTemporary(const FString& File, uint32 ProcessId)
	{
		const FString Suffix = ZellvanePaths::CopyTemporaryPathFor(FString(), ProcessId);
		return File.Len() > Suffix.Len() && File.EndsWith(Suffix, ESearchCase::CaseSensitive) && !FPaths::IsRelative(File)
			&& !ZellvanePaths::HasParentSegment(File) && ZellvaneSubsystem::IsInProjectFolder(File);
	}

	// False when the journal is not whole or names something that is not its process's temporary.
	bool ReadImportJournal(const FString& Path, FZellvaneProcessMark& OutWriter, TArray<FString>& OutTemporaries)
	{
		FString Text;
		if (!FFileHelper::LoadFileToString(Text, *Path) || !FZellvaneProcessMark::FromText(Text, OutWriter))
		{
			return false;
		}
		TArray<FString> Lines;
		Text.ParseIntoArrayLines(Lines);
		if (Lines.IsEmpty() || !Lines.Last().Equals(JournalEndLine, ESearchCase::CaseSensitive))
		{
			return false;
		}
		for (const FString& Line : Lines)
		{
			if (!Line.StartsWith(JournalTemporaryKey, ESearchCase::CaseSensitive))
			{
				continue;
			}
			const FString File = Line.RightChop(FCString::Strlen(JournalTemporaryKey));
			if (!IsJournalTemporary(File, OutWriter.ProcessId))
			{
				return false;
			}
			OutTemporaries.Add(File);
		}
		return true;
	}

	// Removes the temporaries a journal names that are still there; false when one stays (the journal then stays
	// too, for the next start).
	bool RemoveJournalTemporaries(const TArray<FString>& Temporaries, const FZellvaneProcessMark& Writer, int32& OutRemoved)
	{
		bool bAll = true;
		for (const FString& File : Temporaries)
		{
			if (!FPaths::FileExists(File))
			{
				continue;
			}
			if (IFileManager::Get().Delete(*File, false, true, true))
			{
				++OutRemoved;
				UE_LOG(LogOxtarra, Log, TEXT("[recover] removed a temporary file of an interrupted import into this project (%s): %s"), *Writer.Describe(), *File);
				continue;
			}
			UE_LOG(LogOxtarra, Warning, TEXT("[recover] could not remove a temporary file of an interrupted import into this project: %s"), *File);
			bAll = false;
		}
		return bAll;
	}
}

FString FZellvaneImportJournal::GetFolder()
{
	return FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("ZellvaneImports")));
}

TUniquePtr<FZellvaneImportJournal> FZellvaneImportJournal::Begin(const FString& EntryName, const TArray<FZellvaneCopyJob>& Jobs)
{
	if (Jobs.IsEmpty())
	{
		return nullptr;
	}
	TArray<FString> Temporaries;
	for (const FZellvaneCopyJob& Job : Jobs)
	{
		AddJournalTemporary(Temporaries, Job.DestFile);
		AddJournalTemporary(Temporaries, Job.BackupFile);
	}
	// The name is only for a reader; a line break in it must not start a line of its own.
	FString Text = FZellvaneProcessMark::Current().ToText() + TEXT("entry=") + EntryName.Replace(TEXT("\r"), TEXT(" ")).Replace(TEXT("\n"), TEXT(" ")) + TEXT("\n");
	for (const FString& File : Temporaries)
	{
		Text += JournalTemporaryKey + File + TEXT("\n");
	}
	Text += FString(JournalEndLine) + TEXT("\n");
	const FString Folder = GetFolder();
	const FString Path = FPaths::Combine(Folder, FGuid::NewGuid().ToString(EGuidFormats::Digits) + JournalExtension);
	if (!FFileHelper::SaveStringToFile(Text, *Path, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM))
	{
		IFileManager::Get().Delete(*Path, false, true, true);
		UE_LOG(LogOxtarra, Warning,
			TEXT("could not write the journal of the import of \"%s\" (%s); should this editor stop during the import, the next start cannot remove the temporary files it leaves in the project"),
			*EntryName, *Path);
		return nullptr;
	}
	return TUniquePtr<FZellvaneImportJournal>(new FZellvaneImportJournal(Path));
}

FZellvaneImportJournal::~FZellvaneImportJournal()
{
	if (!IFileManager::Get().Delete(*Path, false, true, true) && FPaths::FileExists(Path))
	{
		UE_LOG(LogOxtarra, Warning, TEXT("could not remove the journal of an import that ended: %s"), *Path);
	}
}

int32 FZellvaneImportJournal::SettleAbandoned()
{
	const FString Folder = GetFolder();
	TArray<FString> Names;
	IFileManager::Get().FindFiles(Names, *FPaths::Combine(Folder, FString(TEXT("*")) + JournalExtension), true, false);
	int32 Removed = 0;
	for (const FString& Name : Names)
	{
		const FString Path = FPaths::Combine(Folder, Name);
		FZellvaneProcessMark Writer;
		TArray<FString> Temporaries;
		if (!ReadImportJournal(Path, Writer, Temporaries))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[recover] an import journal that cannot be read is left as it is (it names no process or files this editor can trust): %s"), *Path);
			continue;
		}
		if (Writer.IsRunning())
		{
			continue;
		}
		if (!RemoveJournalTemporaries(Temporaries, Writer, Removed))
		{
			continue;
		}
		if (IFileManager::Get().Delete(*Path, false, true, true))
		{
			UE_LOG(LogOxtarra, Log, TEXT("[recover] removed the journal of an interrupted import into this project (%s): %s"), *Writer.Describe(), *Path);
		}
	}
	if (Removed > 0)
	{
		UE_LOG(LogOxtarra, Display, TEXT("[recover] removed %d temporary file(s) that interrupted imports left in this project"), Removed);
	}
	return Removed;
}
