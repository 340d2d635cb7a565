#include "ZellvaneCommands.h"

#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "HAL/FileManager.h"
#include "Misc/App.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"

#define LOCTEXT_NAMESPACE "ZellvaneCommands"

namespace
{
	struct FRemovalRun
	{
		bool bDry = false;
		FString Fragment;
		int32 Removed = 0;
		int32 LeftAlone = 0;
	};

	bool SameBytes(const FString& A, const FString& B)
	{
		IFileManager& Files = IFileManager::Get();
		const int64 Size = Files.FileSize(*B);
		if (Size <= 0 || Files.FileSize(*A) != Size)
		{
			return false;
		}
		TArray<uint8> BytesA;
		TArray<uint8> BytesB;
		return FFileHelper::LoadFileToArray(BytesA, *A) && FFileHelper::LoadFileToArray(BytesB, *B) && BytesA == BytesB;
	}

	// The entry's copy of a companion file: the record of the same package whose file has the same name.
	bool CompanionMatchesEntry(const FZellvaneEntry& Entry, const FString& EntryFolder, const FString& Package, const FString& ProjectFile)
	{
		const FString Name = FPaths::GetCleanFilename(ProjectFile);
		for (const FZellvaneFileRecord& Record : Entry.Files)
		{
			if (Record.PackageName == Package && !Record.FileNameInEntry.IsEmpty()
				&& FPaths::GetCleanFilename(Record.RelativePath).Equals(Name, ESearchCase::IgnoreCase))
			{
				return SameBytes(ProjectFile, FPaths::Combine(EntryFolder, Record.FileNameInEntry));
			}
		}
		return false;
	}

	// The project's own assets and the project copy folder are never candidates, whatever the entry records.
	bool IsCandidateRecord(const FZellvaneFileRecord& Record)
	{
		const FString Extension = Record.GetExtension();
		return (Extension.Equals(TEXT("uasset"), ESearchCase::IgnoreCase) || Extension.Equals(TEXT("umap"), ESearchCase::IgnoreCase))
			&& Record.PackageName.StartsWith(TEXT("/Game"), ESearchCase::IgnoreCase)
			&& !Record.PackageName.StartsWith(TEXT("/Game/Oxtarra/"), ESearchCase::IgnoreCase)
			&& !Record.PackageName.Contains(TEXT("/Zellvane/"), ESearchCase::IgnoreCase)
			&& !Record.FileNameInEntry.IsEmpty();
	}

	// Where a package file waits while the other files of its package are moved aside.
	FString AsideName(const FString& File)
	{
		return File + TEXT(".oxtarra_removing");
	}

	// Every file back from aside; a file that cannot go back is named, so it can be restored by hand.
	void PutBack(const TArray<FString>& Moved)
	{
		for (const FString& File : Moved)
		{
			if (!IFileManager::Get().Move(*File, *AsideName(File), false, true))
			{
				UE_LOG(LogOxtarra, Error, TEXT("Oxtarra.RemoveOriginalImports: could not put %s back; it is kept as %s"), *File, *AsideName(File));
			}
		}
	}

	// All files of one package, or none: a header without its export file would be a broken asset. Every file
	// is moved aside first; only when all of them moved are they deleted, otherwise they are all put back.
	void RemovePackageFiles(FRemovalRun& Run, const TArray<FString>& Files)
	{
		if (Run.bDry)
		{
			for (const FString& File : Files)
			{
				UE_LOG(LogOxtarra, Log, TEXT("[dry] would remove the original-path copy: %s"), *File);
				++Run.Removed;
			}
			return;
		}
		TArray<FString> Moved;
		for (const FString& File : Files)
		{
			if (!IFileManager::Get().Move(*AsideName(File), *File, true, true))
			{
				UE_LOG(LogOxtarra, Warning, TEXT("Oxtarra.RemoveOriginalImports: could not remove %s; its package is kept whole"), *File);
				PutBack(Moved);
				return;
			}
			Moved.Add(File);
		}
		for (const FString& File : Files)
		{
			// The package is gone from the project either way; a file that stays aside is only named.
			if (!IFileManager::Get().Delete(*AsideName(File), false, true, true))
			{
				UE_LOG(LogOxtarra, Warning, TEXT("Oxtarra.RemoveOriginalImports: could not delete %s"), *AsideName(File));
			}
			UE_LOG(LogOxtarra, Log, TEXT("Removed the original-path copy: %s"), *File);
			++Run.Removed;
		}
	}

	void HandleRecord(FRemovalRun& Run, const FZellvaneEntry& Entry, const FString& EntryFolder, const FZellvaneFileRecord& Record)
	{
		FString ProjectFile;
		if (!FPackageName::TryConvertLongPackageNameToFilename(Record.PackageName, ProjectFile, TEXT(".") + Record.GetExtension().ToLower())
			|| !FPaths::FileExists(ProjectFile))
		{
			return;
		}
		TArray<FString> Companions;
		ZellvanePaths::CollectSidecarFiles(FPaths::GetBaseFilename(ProjectFile, false), Companions);
		bool bImported = SameBytes(ProjectFile, FPaths::Combine(EntryFolder, Record.FileNameInEntry));
		for (const FString& Companion : Companions)
		{
			bImported = bImported && CompanionMatchesEntry(Entry, EntryFolder, Record.PackageName, Companion);
		}
		if (!bImported)
		{
			Run.LeftAlone += 1 + Companions.Num();
			return;
		}
		TArray<FString> Files = Companions;
		Files.Add(ProjectFile);
		RemovePackageFiles(Run, Files);
	}

	void HandleEntry(FRemovalRun& Run, const FZellvaneEntry& Entry)
	{
		if (!Entry.PrimaryPackage.StartsWith(TEXT("/Game"), ESearchCase::IgnoreCase)
			|| (!Run.Fragment.IsEmpty() && !Entry.DisplayName.Contains(Run.Fragment, ESearchCase::IgnoreCase))
			|| Entry.SourceProjectName.Equals(FApp::GetProjectName(), ESearchCase::IgnoreCase))
		{
			return;
		}
		const FString EntryFolder = FZellvaneManager::Get().GetEntryFolder(Entry);
		for (const FZellvaneFileRecord& Record : Entry.Files)
		{
			if (IsCandidateRecord(Record))
			{
				HandleRecord(Run, Entry, EntryFolder, Record);
			}
		}
	}
}

namespace ZellvaneCommands
{
	void HandleRemoveOriginalImports(const TArray<FString>& Words)
	{
		const TArray<FString> Args = JoinQuotedArguments(Words);
		FZellvaneKnownWords Known;
		Known.Switches = {TEXT("-dry")};
		Known.MaxValues = MAX_int32;
		if (!CheckKnownWords(TEXT("Oxtarra.RemoveOriginalImports"), Args, Known, TEXT("usage: Oxtarra.RemoveOriginalImports [-dry] [part of the asset name]")))
		{
			return;
		}
		FRemovalRun Run;
		for (const FString& Arg : Args)
		{
			if (Arg.Equals(TEXT("-dry"), ESearchCase::IgnoreCase))
			{
				Run.bDry = true;
			}
			else if (!Arg.IsEmpty() && !Arg.StartsWith(TEXT("-")))
			{
				Run.Fragment = Arg;
			}
		}
		FZellvaneManager& Manager = FZellvaneManager::Get();
		if (Manager.GetEntries().IsEmpty())
		{
			Manager.RefreshLibrary();
		}
		const TArray<FZellvaneEntryPtr> Entries = Manager.GetEntries();
		for (const FZellvaneEntryPtr& Entry : Entries)
		{
			if (Entry.IsValid())
			{
				HandleEntry(Run, *Entry);
			}
		}
		UE_LOG(LogOxtarra, Log, TEXT("Oxtarra.RemoveOriginalImports: %s%d file(s) %s, %d left alone (this project's own assets)"),
			Run.bDry ? TEXT("[dry run] ") : TEXT(""), Run.Removed, Run.bDry ? TEXT("to remove") : TEXT("removed"), Run.LeftAlone);
		ZellvaneNotify::Info(FText::Format(LOCTEXT("OriginalImportsRemovedFmt", "已删除 {0} 份原路径下的副本（{1} 个未动）"),
			FText::AsNumber(Run.Removed), FText::AsNumber(Run.LeftAlone)), 5.0f);
	}
}

#undef LOCTEXT_NAMESPACE
