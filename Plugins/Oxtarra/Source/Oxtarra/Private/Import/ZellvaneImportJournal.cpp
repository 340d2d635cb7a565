#include "ZellvaneImportJournal.h"

#include "ZellvaneCopyRunner.h"
#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"
#include "ZellvaneWorkMarker.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"

namespace
{
	const TCHAR* const JournalSuffix = TEXT(".journal");
	const TCHAR* const JournalCopySuffix = TEXT(".copytmp");
	const TCHAR* const JournalTemporaryKey = TEXT("temporary=");
	const TCHAR* const JournalEndLine = TEXT("end");

	void AddJournalTemporary(TArray<FString>& Temporaries, const FString& Destination)
	{
		if (!Destination.IsEmpty())
		{
			Temporaries.AddUnique(FPaths::ConvertRelativePathToFull(ZellvanePaths::CopyTemporaryPathFor(Destination)));
		}
	}

	FString DescribeJournalWriter(const ZellvaneWorkMarker::FMarker& Writer)
	{
		return Writer.Process.Describe();
	}

	// A journal names only what its process may have written: the temporary name that very process gives a copy to a
	// file of this project.
	bool IsJournalTemporary(const FString& File, const ZellvaneWorkMarker::FMarker& Writer)
	{
		FString Target;
		ZellvaneWorkMarker::FMarker Copier;
		return ZellvaneWorkMarker::ParseMarkedName(FPaths::GetCleanFilename(File), JournalCopySuffix, Target, Copier)
			&& Copier.Process.IsSameProcess(Writer.Process) && Copier.Process.StartTime == Writer.Process.StartTime
			&& !FPaths::IsRelative(File) && !ZellvanePaths::HasParentSegment(File) && ZellvaneSubsystem::IsInProjectFolder(File);
	}

	enum class EJournalText
	{
		Whole,
		// Cut off as it was written: the import had not copied anything yet.
		CutOff,
		// Not what the process its name names could have written (an edit), or not readable at all.
		Untrusted
	};

	EJournalText ReadImportJournal(const FString& Path, const ZellvaneWorkMarker::FMarker& Writer, TArray<FString>& OutTemporaries)
	{
		FString Text;
		if (!FFileHelper::LoadFileToString(Text, *Path))
		{
			return EJournalText::Untrusted;
		}
		TArray<FString> Lines;
		Text.ParseIntoArrayLines(Lines);
		if (Lines.IsEmpty() || !Lines.Last().Equals(JournalEndLine, ESearchCase::CaseSensitive))
		{
			return EJournalText::CutOff;
		}
		for (const FString& Line : Lines)
		{
			if (!Line.StartsWith(JournalTemporaryKey, ESearchCase::CaseSensitive))
			{
				continue;
			}
			const FString File = Line.RightChop(FCString::Strlen(JournalTemporaryKey));
			if (!IsJournalTemporary(File, Writer))
			{
				return EJournalText::Untrusted;
			}
			OutTemporaries.Add(File);
		}
		return EJournalText::Whole;
	}

	// Removes the temporaries a journal names that are still there; false when one stays (the journal then stays
	// too, for the next start).
	bool RemoveJournalTemporaries(const TArray<FString>& Temporaries, const ZellvaneWorkMarker::FMarker& Writer, int32& OutRemoved)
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
				UE_LOG(LogOxtarra, Log, TEXT("[recover] removed a temporary file of an interrupted import into this project (%s): %s"), *DescribeJournalWriter(Writer), *File);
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
	FString Text = TEXT("entry=") + EntryName.Replace(TEXT("\r"), TEXT(" ")).Replace(TEXT("\n"), TEXT(" ")) + TEXT("\n");
	for (const FString& File : Temporaries)
	{
		Text += JournalTemporaryKey + File + TEXT("\n");
	}
	Text += FString(JournalEndLine) + TEXT("\n");
	const FString Path = FPaths::Combine(GetFolder(), ZellvaneWorkMarker::MarkedName(FGuid::NewGuid().ToString(EGuidFormats::Digits), JournalSuffix));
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
	IFileManager::Get().FindFiles(Names, *FPaths::Combine(Folder, FString(TEXT("*")) + JournalSuffix), true, false);
	int32 Removed = 0;
	for (const FString& Name : Names)
	{
		const FString Path = FPaths::Combine(Folder, Name);
		FString Id;
		ZellvaneWorkMarker::FMarker Writer;
		// A project is one machine's: another machine's journal (or one whose host an older version folded) is left to it.
		if (!ZellvaneWorkMarker::ParseMarkedName(Name, JournalSuffix, Id, Writer) || !Writer.Process.IsOfThisHost() || Writer.Process.IsRunning())
		{
			continue;
		}
		TArray<FString> Temporaries;
		const EJournalText Read = ReadImportJournal(Path, Writer, Temporaries);
		if (Read == EJournalText::Untrusted)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[recover] an import journal that cannot be read, or names files its process could not have written, is left as it is: %s"), *Path);
			continue;
		}
		if (Read == EJournalText::Whole && !RemoveJournalTemporaries(Temporaries, Writer, Removed))
		{
			continue;
		}
		if (IFileManager::Get().Delete(*Path, false, true, true))
		{
			UE_LOG(LogOxtarra, Log, TEXT("[recover] removed the journal of an interrupted import into this project (%s%s): %s"), *DescribeJournalWriter(Writer),
				Read == EJournalText::CutOff ? TEXT(", cut off before it copied anything") : TEXT(""), *Path);
		}
	}
	if (Removed > 0)
	{
		UE_LOG(LogOxtarra, Display, TEXT("[recover] removed %d temporary file(s) that interrupted imports left in this project"), Removed);
	}
	return Removed;
}
