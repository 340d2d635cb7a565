/*
 * Console commands that exercise library saving, zip packing and search, and report the results in
 * the log. The two packing commands feed entries to an FPackRun, which exports them one after
 * another and keeps the totals; one command saves assets as temporary entries first and deletes
 * them afterwards, the other packs entries already in the library. The double-save command
 * compares entry ids before and after each save, and the search command runs filters and scoring
 * over the manager's entries and lists the hits by score.
 */
#include "ZellvaneCommands.h"

#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/AssetData.h"
#include "Misc/PackageName.h"

namespace
{
	// Totals and shared inputs of one packing run. OutputFolder must be set before the first Pack,
	// and UsedNames has to live as long as the run because each export is handed the same set.
	struct FPackRun
	{
		FString OutputFolder;
		TSet<FString> UsedNames;
		int32 Zips = 0;
		int32 Failed = 0;
		FString FirstError;

		void Pack(FZellvaneEntry& Entry)
		{
			FString ZipPath;
			FString Error;
			if (FZellvaneManager::Get().ExportEntryToZipIntoDir(Entry, OutputFolder, UsedNames, ZipPath, Error))
			{
				++Zips;
				UE_LOG(LogOxtarra, Display, TEXT("[TESTPACK] ok \"%s\" -> %s"), *Entry.DisplayName, *ZipPath);
				return;
			}
			if (FirstError.IsEmpty())
			{
				FirstError = FString::Printf(TEXT("%s: %s"), *Entry.DisplayName, *Error);
			}
			++Failed;
			UE_LOG(LogOxtarra, Error, TEXT("[TESTPACK] fail \"%s\": %s"), *Entry.DisplayName, *Error);
		}

		// The pointer may refer to FirstError's own buffer, so it is valid only while this object
		// lives and FirstError is unchanged.
		const TCHAR* FirstErrorOrNone() const { return FirstError.IsEmpty() ? TEXT("none") : *FirstError; }
	};

	// The save returns the entries it created or updated; the check counts only new ids, so an update gives 0.
	int32 SaveAndCountNew(const TArray<FAssetData>& Assets, const FZellvaneSaveOptions& Options)
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		// Ids are copied before the save, since afterwards the manager's list could no longer tell
		// new entries from old ones.
		TSet<FString> Before;
		for (const FZellvaneEntryPtr& Entry : Manager.GetEntries())
		{
			if (Entry.IsValid())
			{
				Before.Add(Entry->Id);
			}
		}
		TArray<FZellvaneEntryPtr> Saved;
		Manager.SaveAssetsToLibrary(Assets, Options, Saved);
		return Saved.FilterByPredicate([&Before](const FZellvaneEntryPtr& Entry) { return Entry.IsValid() && !Before.Contains(Entry->Id); }).Num();
	}

	bool MatchesAnyFragment(const FZellvaneEntry& Entry, const TArray<FString>& Fragments)
	{
		return Fragments.ContainsByPredicate([&Entry](const FString& Fragment)
		{
			// An empty fragment selects nothing here; otherwise it could match every name.
			return !Fragment.IsEmpty() && Entry.DisplayName.Contains(Fragment, ESearchCase::IgnoreCase);
		});
	}
}

namespace ZellvaneCommands
{
	void HandleTestDoubleSave(const TArray<FString>& Words)
	{
		const TArray<FString> Args = JoinQuotedArguments(Words);
		if (Args.Num() < 1 || Args[0].IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("usage: Oxtarra.TestDoubleSave <package>"));
			return;
		}
		const TArray<FAssetData> Assets = FindPackageAssets(Args[0]);
		if (Assets.IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("TestDoubleSave: nothing found for \"%s\""), *Args[0]);
			return;
		}
		FZellvaneSaveOptions Options;
		Options.bGenerateThumbnail = false;
		LogEntryCount(TEXT("before"));
		// Both saves get the same assets and options. A package new to the library should give a
		// first count above 0 and a second of 0; one saved earlier can give 0 for both.
		const int32 First = SaveAndCountNew(Assets, Options);
		LogEntryCount(TEXT("after-1st-save"));
		const int32 Second = SaveAndCountNew(Assets, Options);
		LogEntryCount(TEXT("after-2nd-save"));
		UE_LOG(LogOxtarra, Display, TEXT("[count] created: 1st=%d 2nd=%d (2nd 应为 0, 表示走的是更新)"), First, Second);
	}

	void HandleTestPackZipBatch(const TArray<FString>& Words)
	{
		const TArray<FString> Args = JoinQuotedArguments(Words);
		if (Args.Num() < 2)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("usage: Oxtarra.TestPackZipBatch <outDir> <asset package/object path> [more...]"));
			return;
		}
		TArray<FAssetData> Assets;
		for (int32 Index = 1; Index < Args.Num(); ++Index)
		{
			// A dot marks an object path, which is cut to its package:
			// /Game/Props/SM_Chair.SM_Chair becomes /Game/Props/SM_Chair. An argument without a
			// dot is taken as the package name.
			const FString Package = Args[Index].Contains(TEXT(".")) ? FPackageName::ObjectPathToPackageName(Args[Index]) : Args[Index];
			const TArray<FAssetData> Found = FindPackageAssets(Package);
			if (Found.IsEmpty())
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[TESTPACK] asset not found: %s"), *Args[Index]);
			}
			Assets.Append(Found);
		}
		if (Assets.IsEmpty())
		{
			UE_LOG(LogOxtarra, Error, TEXT("[TESTPACK] batch: no assets resolved"));
			return;
		}
		FZellvaneManager& Manager = FZellvaneManager::Get();
		TArray<FZellvaneEntryPtr> Created;
		TSet<FString> ExistingIds;
		FString Error;
		const int32 Saved = Manager.SaveAssetsTemporaryForZip(Assets, Created, ExistingIds, Error);
		UE_LOG(LogOxtarra, Display, TEXT("[TESTPACK] batch: assets=%d saved=%d created=%d out=%s"), Assets.Num(), Saved, Created.Num(), *Args[0]);
		FPackRun Run;
		Run.OutputFolder = Args[0];
		for (const FZellvaneEntryPtr& Entry : Created)
		{
			if (Entry.IsValid())
			{
				Run.Pack(*Entry);
			}
		}
		// Comes after the packing loop, which still reads these entries. Failed exports do not
		// leave the loop early, so the temporary entries are handed over for deletion either way.
		Manager.DeleteTemporaryZipEntries(Created, ExistingIds);
		UE_LOG(LogOxtarra, Display, TEXT("[TESTPACK] batch done: saved=%d zips=%d failed=%d firstError=%s"), Saved, Run.Zips, Run.Failed, Run.FirstErrorOrNone());
	}

	void HandleTestPackZipEntries(const TArray<FString>& Words)
	{
		const TArray<FString> Args = JoinQuotedArguments(Words);
		if (Args.Num() < 2)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("usage: Oxtarra.TestPackZipEntries <outDir> <entry name fragment or ALL> [more...]"));
			return;
		}
		bool bAll = false;
		TArray<FString> Fragments;
		for (int32 Index = 1; Index < Args.Num(); ++Index)
		{
			// ALL counts in any position after the folder and overrides the fragments beside it.
			bAll |= Args[Index].Equals(TEXT("ALL"), ESearchCase::IgnoreCase);
			Fragments.Add(Args[Index]);
		}
		TArray<FZellvaneEntryPtr> Targets;
		for (const FZellvaneEntryPtr& Entry : FZellvaneManager::Get().GetEntries())
		{
			if (Entry.IsValid() && (bAll || MatchesAnyFragment(*Entry, Fragments)))
			{
				Targets.Add(Entry);
			}
		}
		UE_LOG(LogOxtarra, Display, TEXT("[TESTPACK] entries: targets=%d out=%s"), Targets.Num(), *Args[0]);
		FPackRun Run;
		Run.OutputFolder = Args[0];
		for (const FZellvaneEntryPtr& Entry : Targets)
		{
			Run.Pack(*Entry);
		}
		UE_LOG(LogOxtarra, Display, TEXT("[TESTPACK] entries done: targets=%d zips=%d failed=%d firstError=%s"), Targets.Num(), Run.Zips, Run.Failed, Run.FirstErrorOrNone());
	}

	void HandleTestSearch(const TArray<FString>& Words)
	{
		const FString Query = FString::Join(Words, TEXT(" ")).TrimStartAndEnd();
		if (Query.IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("Oxtarra.TestSearch: usage: Oxtarra.TestSearch <query>"));
			return;
		}
		FZellvaneManager& Manager = FZellvaneManager::Get();
		if (Manager.GetEntries().IsEmpty())
		{
			Manager.RefreshLibrary();
		}
		TArray<ZellvanePaths::FZellvaneSearchFilter> Filters;
		TArray<FString> Tokens;
		ZellvanePaths::ParseSearchFilters(Query, Filters, Tokens);
		TArray<TPair<int32, FString>> Hits;
		for (const FZellvaneEntryPtr& Entry : Manager.GetEntries())
		{
			if (!Entry.IsValid() || !ZellvanePaths::EntryMatchesSearchFilters(*Entry, Filters, Manager.IsEntryAvailableInProject(*Entry)))
			{
				continue;
			}
			// A query made of filters alone leaves no tokens, so each entry that passes gets score
			// 1.
			const int32 Score = Tokens.IsEmpty() ? 1 : ZellvanePaths::ScoreEntryForSearch(*Entry, Tokens);
			// A zero score drops an entry only when there are no filters. With a filter present
			// the filter decides, and the score just sets the order.
			if (Filters.IsEmpty() && Score <= 0)
			{
				continue;
			}
			Hits.Add({Score, Entry->DisplayName});
		}
		// Highest score first; the sort is not stable, so equal scores have no fixed order.
		Hits.Sort([](const TPair<int32, FString>& A, const TPair<int32, FString>& B) { return A.Key > B.Key; });
		UE_LOG(LogOxtarra, Log, TEXT("Oxtarra.TestSearch \"%s\" -> %d/%d hit(s); filters: %d, fuzzy tokens: [%s]"),
			*Query, Hits.Num(), Manager.GetEntries().Num(), Filters.Num(), *FString::Join(Tokens, TEXT(", ")));
		for (const TPair<int32, FString>& Hit : Hits)
		{
			UE_LOG(LogOxtarra, Log, TEXT("      score %4d   %s"), Hit.Key, *Hit.Value);
		}
	}
}
