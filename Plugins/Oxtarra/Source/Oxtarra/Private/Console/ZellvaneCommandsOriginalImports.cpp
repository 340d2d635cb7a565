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

	void RemoveFile(FRemovalRun& Run, const FString& File, bool& bAllGone)
	{
		if (Run.bDry)
		{
			UE_LOG(LogOxtarra, Log, TEXT("[dry] would remove the original-path copy: %s"), *File);
			++Run.Removed;
			return;
		}
		if (IFileManager::Get().Delete(*File, false, true, true))
		{
			UE_LOG(LogOxtarra, Log, TEXT("Removed the original-path copy: %s"), *File);
			++Run.Removed;
			return;
		}
		UE_LOG(LogOxtarra, Warning, TEXT("Oxtarra.RemoveOriginalImports: could not delete %s"), *File);
		bAllGone = false;
	}

	// A package goes whole or not at all: a header without its export file would be a broken asset.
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
		bool bAllGone = true;
		for (const FString& Companion : Companions)
		{
			RemoveFile(Run, Companion, bAllGone);
			if (!bAllGone)
			{
				return;
			}
		}
		RemoveFile(Run, ProjectFile, bAllGone);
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
		FRemovalRun Run;
		for (const FString& Arg : JoinQuotedArguments(Words))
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
