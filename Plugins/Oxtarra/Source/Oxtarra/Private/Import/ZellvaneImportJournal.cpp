#include "ZellvaneImportJournal.h"

#include "ZellvaneCopyRunner.h"
#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"
#include "ZellvaneWorkMarker.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"

namespace
{
	const TCHAR* const JournalSuffix = TEXT(".journal");
	const TCHAR* const JournalCopySuffix = TEXT(".copytmp");
	const TCHAR* const JournalTemporaryKey = TEXT("temporary=");
	const TCHAR* const JournalEndLine = TEXT("end");
	const TCHAR* const JournalPackageKey = TEXT("package=");
	const TCHAR* const JournalPlacedKey = TEXT("placed=");
	const TCHAR* const JournalHadKey = TEXT("had=");

	// One package of a journal: the destinations of its files, and for each one that was not there when the import
	// began, the size the import was to give it.
	struct FJournalPackage
	{
		FString Name;
		TArray<FString> Destinations;
		TArray<TPair<FString, int64>> Placed;
	};

	// A destination an import of this project may have written: a full path inside the project, going nowhere else,
	// spelt as the import writes it (a path that is not names no file: a start that took it for the file it leads to
	// would remove what the journal does not name).
	bool IsJournalDestination(const FString& File)
	{
		return ZellvanePaths::IsFullPathAsWritten(File) && ZellvaneSubsystem::IsInProjectFolder(File);
	}

	// A path the start could not read back as written (a line break in it, say) is left out: it would make the whole
	// journal one the start does not trust.
	void AddJournalTemporary(TArray<FString>& Temporaries, const FString& Destination)
	{
		const FString Temporary = Destination.IsEmpty() ? FString() : FPaths::ConvertRelativePathToFull(ZellvanePaths::CopyTemporaryPathFor(Destination));
		if (ZellvanePaths::IsFullPathAsWritten(Temporary))
		{
			Temporaries.AddUnique(Temporary);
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
			&& ZellvanePaths::IsFullPathAsWritten(File) && ZellvaneSubsystem::IsInProjectFolder(File);
	}

	enum class EJournalText
	{
		Whole,
		// Cut off as it was written: the import had not copied anything yet.
		CutOff,
		// Not what the process its name names could have written (an edit), or not readable at all.
		Untrusted
	};

	// Read as Begin writes it: lines ending in "\n" alone, values as they stand. OutUntrusted: the first line that
	// makes the journal untrusted (for a reader).
	EJournalText ReadImportJournal(const FString& Path, const ZellvaneWorkMarker::FMarker& Writer, TArray<FString>& OutTemporaries, TArray<FJournalPackage>& OutPackages,
		FString& OutUntrusted)
	{
		FString Text;
		if (!FFileHelper::LoadFileToString(Text, *Path))
		{
			OutUntrusted = TEXT("(it cannot be read)");
			return EJournalText::Untrusted;
		}
		TArray<FString> Lines;
		Text.ParseIntoArray(Lines, TEXT("\n"), true);
		// The writer ends its lines with "\n" alone and keeps line breaks out of its values.
		const int32 Return = Lines.IndexOfByPredicate([](const FString& Line) { return Line.Contains(TEXT("\r")); });
		if (Return != INDEX_NONE)
		{
			OutUntrusted = Lines[Return];
			return EJournalText::Untrusted;
		}
		if (Lines.IsEmpty() || !Text.EndsWith(TEXT("\n")) || !Lines.Last().Equals(JournalEndLine, ESearchCase::CaseSensitive))
		{
			return EJournalText::CutOff;
		}
		for (const FString& Line : Lines)
		{
			OutUntrusted = Line;
			if (Line.StartsWith(JournalPackageKey, ESearchCase::CaseSensitive))
			{
				OutPackages.AddDefaulted_GetRef().Name = Line.RightChop(FCString::Strlen(JournalPackageKey));
				continue;
			}
			if (Line.StartsWith(JournalPlacedKey, ESearchCase::CaseSensitive) || Line.StartsWith(JournalHadKey, ESearchCase::CaseSensitive))
			{
				const bool bPlaced = Line.StartsWith(JournalPlacedKey, ESearchCase::CaseSensitive);
				FString Value = Line.RightChop(FCString::Strlen(bPlaced ? JournalPlacedKey : JournalHadKey));
				int64 Size = -1;
				if (bPlaced)
				{
					FString Digits;
					if (!Value.Split(TEXT(" "), &Digits, &Value) || Digits.IsEmpty() || !Digits.IsNumeric())
					{
						return EJournalText::Untrusted;
					}
					Size = FCString::Atoi64(*Digits);
					if (!FString::Printf(TEXT("%lld"), (long long)Size).Equals(Digits, ESearchCase::CaseSensitive))
					{
						return EJournalText::Untrusted;
					}
				}
				if (OutPackages.IsEmpty() || !IsJournalDestination(Value))
				{
					return EJournalText::Untrusted;
				}
				OutPackages.Last().Destinations.Add(Value);
				if (bPlaced)
				{
					OutPackages.Last().Placed.Add({Value, Size});
				}
				continue;
			}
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
		OutUntrusted.Reset();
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

	// A package that the cut-short import left without all its files is taken back to what the project had before:
	// the files the import placed where there was none (each still of the size it gave it) go, so that the package
	// is either absent or whole, and the next import brings it whole. Files the project had before are not touched.
	void RemoveHalfPlacedPackages(const TArray<FJournalPackage>& Packages, const ZellvaneWorkMarker::FMarker& Writer, int32& OutRemoved)
	{
		for (const FJournalPackage& Package : Packages)
		{
			const FString* Lacking = Package.Destinations.FindByPredicate([](const FString& File) { return !FPaths::FileExists(File); });
			if (Lacking == nullptr)
			{
				continue;
			}
			for (const TPair<FString, int64>& Placed : Package.Placed)
			{
				if (!FPaths::FileExists(Placed.Key) || IFileManager::Get().FileSize(*Placed.Key) != Placed.Value)
				{
					continue;
				}
				if (IFileManager::Get().Delete(*Placed.Key, false, true, true))
				{
					++OutRemoved;
					UE_LOG(LogOxtarra, Display, TEXT("[recover] removed a file that an interrupted import (%s) had placed in this project, as it left %s without %s: %s"),
						*DescribeJournalWriter(Writer), *Package.Name, *FPaths::GetCleanFilename(*Lacking), *Placed.Key);
				}
				else
				{
					UE_LOG(LogOxtarra, Warning, TEXT("[recover] could not remove a file that an interrupted import had placed in this project without the rest of %s: %s"),
						*Package.Name, *Placed.Key);
				}
			}
		}
	}

	// Written and left open: it has to be on the storage device before the first copy it describes begins (after a
	// power cut, a journal still in the system's cache is lost while the copies that went out after it may not be),
	// which the thread that copies sees to.
	TUniquePtr<IFileHandle> WriteJournal(const FString& Path, const FString& Text)
	{
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
		TUniquePtr<IFileHandle> Handle(FPlatformFileManager::Get().GetPlatformFile().OpenWrite(*Path));
		const FTCHARToUTF8 Utf8(*Text);
		if (!Handle.IsValid() || !Handle->Write(reinterpret_cast<const uint8*>(Utf8.Get()), Utf8.Length()))
		{
			return nullptr;
		}
		return Handle;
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
	const auto OneLine = [](const FString& Value) { return Value.Replace(TEXT("\r"), TEXT(" ")).Replace(TEXT("\n"), TEXT(" ")); };
	FString Text = TEXT("entry=") + OneLine(EntryName) + TEXT("\n");
	for (const FString& File : Temporaries)
	{
		Text += JournalTemporaryKey + File + TEXT("\n");
	}
	// What the import is about to do, package by package: each destination, and which of them it is to place where
	// there is no file yet. A kill between the files of a package leaves the next start able to tell the files this
	// import placed from those the project had.
	TArray<FString> Packages;
	for (const FZellvaneCopyJob& Job : Jobs)
	{
		Packages.AddUnique(Job.PackageName);
	}
	for (const FString& Package : Packages)
	{
		Text += JournalPackageKey + OneLine(Package) + TEXT("\n");
		for (const FZellvaneCopyJob& Job : Jobs)
		{
			const FString Destination = FPaths::ConvertRelativePathToFull(Job.DestFile);
			if (!Job.PackageName.Equals(Package, ESearchCase::IgnoreCase) || !ZellvanePaths::IsFullPathAsWritten(Destination))
			{
				continue;
			}
			Text += FPaths::FileExists(Destination) ? JournalHadKey + Destination + TEXT("\n")
				: FString::Printf(TEXT("%s%lld %s\n"), JournalPlacedKey, (long long)IFileManager::Get().FileSize(*Job.SourceFile), *Destination);
		}
	}
	Text += FString(JournalEndLine) + TEXT("\n");
	const FString Path = FPaths::Combine(GetFolder(), ZellvaneWorkMarker::MarkedName(FGuid::NewGuid().ToString(EGuidFormats::Digits), JournalSuffix));
	TUniquePtr<IFileHandle> Handle = WriteJournal(Path, Text);
	if (!Handle.IsValid())
	{
		IFileManager::Get().Delete(*Path, false, true, true);
		UE_LOG(LogOxtarra, Warning,
			TEXT("could not write the journal of the import of \"%s\" (%s); should this editor stop during the import, the next start cannot remove the temporary files it leaves in the project"),
			*EntryName, *Path);
		return nullptr;
	}
	return TUniquePtr<FZellvaneImportJournal>(new FZellvaneImportJournal(Path, MoveTemp(Handle)));
}

FZellvaneCopyRunner::FBeforeCopies FZellvaneImportJournal::BeforeCopiesOf(FZellvaneImportJournal* Journal)
{
	if (Journal == nullptr)
	{
		return nullptr;
	}
	return [Journal]() { Journal->MakeDurable(); };
}

bool FZellvaneImportJournal::MakeDurable()
{
	if (!Handle.IsValid())
	{
		return true;
	}
	const bool bOnDevice = Handle->Flush(true);
	Handle.Reset();
	UE_CLOG(!bOnDevice, LogOxtarra, Warning,
		TEXT("could not take the journal of an import to the storage device (%s); should the machine stop during the import, the next start may not find it"), *Path);
	return bOnDevice;
}

FZellvaneImportJournal::~FZellvaneImportJournal()
{
	Handle.Reset();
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
		TArray<FJournalPackage> Packages;
		FString Untrusted;
		const EJournalText Read = ReadImportJournal(Path, Writer, Temporaries, Packages, Untrusted);
		if (Read == EJournalText::Untrusted)
		{
			UE_LOG(LogOxtarra, Warning,
				TEXT("[recover] an import journal that cannot be read, or names files its process could not have written, is left as it is, and so is every file it names: %s (at the line \"%s\")"),
				*Path, *Untrusted.ReplaceCharWithEscapedChar());
			continue;
		}
		if (Read == EJournalText::Whole && !RemoveJournalTemporaries(Temporaries, Writer, Removed))
		{
			continue;
		}
		if (Read == EJournalText::Whole)
		{
			int32 TakenBack = 0;
			RemoveHalfPlacedPackages(Packages, Writer, TakenBack);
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
