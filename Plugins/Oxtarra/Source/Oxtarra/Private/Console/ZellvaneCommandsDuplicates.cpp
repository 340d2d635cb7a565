/*
 * Looks for asset files under the project's Oxtarra content folder that share both file name and
 * content, and logs them with the space their extra copies take. Files are first grouped by name
 * and compared only within a group, so a copy under another name is not found. ReportGroup adds
 * each group to one shared tally, which decides the closing lines. Files are only read.
 */
#include "ZellvaneCommands.h"

#include "ZellvaneByteUnits.h"
#include "ZellvaneLog.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

namespace
{
	// Groups counts file names, not clusters: five files of one name that form clusters of 2 and 3
	// give one group and three redundant files.
	struct FDuplicateTally
	{
		int32 Groups = 0;
		int32 Redundant = 0;
		int64 ReclaimableBytes = 0;
	};

	// A file that cannot be read equals nothing, not even another unreadable file.
	bool SameBytes(const FString& A, const FString& B)
	{
		// Comparing sizes first avoids loading files that cannot match. Two missing files both
		// report -1 and pass this test, but then fail to load.
		if (IFileManager::Get().FileSize(*A) != IFileManager::Get().FileSize(*B))
		{
			return false;
		}
		TArray<uint8> BytesA;
		TArray<uint8> BytesB;
		return FFileHelper::LoadFileToArray(BytesA, *A) && FFileHelper::LoadFileToArray(BytesB, *B) && BytesA == BytesB;
	}

	FString RelativeToFolder(const FString& Path, const FString& Folder)
	{
		FString Relative = Path;
		// For a folder ending in Oxtarra, ".../Oxtarra/A/B.uasset" becomes "A/B.uasset"; a path
		// outside the folder keeps its text apart from one leading slash.
		Relative.RemoveFromStart(Folder);
		if (Relative.StartsWith(TEXT("/")) || Relative.StartsWith(TEXT("\\")))
		{
			Relative.RightChopInline(1);
		}
		return Relative;
	}

	// Clusters of byte-identical files among paths that share one file name, in the order found.
	TArray<TArray<FString>> FindIdenticalClusters(const TArray<FString>& Paths)
	{
		TArray<TArray<FString>> Clusters;
		// Runs parallel to Paths; a placed file neither starts nor joins another cluster.
		TArray<bool> Placed;
		Placed.Init(false, Paths.Num());
		for (int32 First = 0; First < Paths.Num(); ++First)
		{
			if (Placed[First])
			{
				continue;
			}
			TArray<FString> Cluster = {Paths[First]};
			// Comparing with the first file alone is enough, as byte equality carries over to the
			// rest. With a = c and b = d, the paths a, b, c, d give {a, c} and {b, d}.
			for (int32 Other = First + 1; Other < Paths.Num(); ++Other)
			{
				if (!Placed[Other] && SameBytes(Paths[First], Paths[Other]))
				{
					Cluster.Add(Paths[Other]);
					Placed[Other] = true;
				}
			}
			if (Cluster.Num() >= 2)
			{
				Placed[First] = true;
				Clusters.Add(MoveTemp(Cluster));
			}
		}
		return Clusters;
	}

	void ReportGroup(const FString& FileName, const TArray<FString>& Paths, const FString& Folder, FDuplicateTally& Tally)
	{
		const TArray<TArray<FString>> Clusters = FindIdenticalClusters(Paths);
		if (Clusters.IsEmpty())
		{
			return;
		}
		// Collected first, because the heading printed above them needs their total.
		TArray<FString> Lines;
		for (const TArray<FString>& Cluster : Clusters)
		{
			const int64 Size = IFileManager::Get().FileSize(*Cluster[0]);
			// A file that vanished since the comparison reports -1 and must not lower the sum.
			if (Size > 0)
			{
				Tally.ReclaimableBytes += Size * (Cluster.Num() - 1);
			}
			// The first copy of each cluster is the one that stays: only the others are redundant.
			Tally.Redundant += Cluster.Num() - 1;
			for (int32 Index = 0; Index < Cluster.Num(); ++Index)
			{
				Lines.Add(FString::Printf(TEXT("      [%d] %s"), Index + 1, *RelativeToFolder(Cluster[Index], Folder)));
			}
		}
		++Tally.Groups;
		UE_LOG(LogOxtarra, Warning, TEXT("  DUPLICATE: %s  (%d identical copies)"), *FPaths::GetBaseFilename(FileName), Lines.Num());
		for (const FString& Line : Lines)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("%s"), *Line);
		}
	}
}

namespace ZellvaneCommands
{
	void HandleReportDuplicates()
	{
		// The full path matters: the found paths start with it, and the report strips it from
		// them.
		const FString Folder = FPaths::Combine(FPaths::ConvertRelativePathToFull(FPaths::ProjectContentDir()), TEXT("Oxtarra"));
		UE_LOG(LogOxtarra, Display, TEXT("==== duplicate report under %s ===="), *Folder);
		if (!FPaths::DirectoryExists(Folder))
		{
			UE_LOG(LogOxtarra, Display, TEXT("  (no Oxtarra folder in this project - nothing to check)"));
			return;
		}
		TArray<FString> Files;
		IFileManager::Get().FindFilesRecursive(Files, *Folder, TEXT("*.uasset"), true, false);
		UE_LOG(LogOxtarra, Display, TEXT("  scanned %d asset file(s)"), Files.Num());
		TMap<FString, TArray<FString>> ByName;
		for (const FString& File : Files)
		{
			// FString keys in a TMap ignore case, so names differing only in case fall into one
			// group.
			ByName.FindOrAdd(FPaths::GetCleanFilename(File)).Add(File);
		}
		FDuplicateTally Tally;
		for (const TPair<FString, TArray<FString>>& Group : ByName)
		{
			if (Group.Value.Num() >= 2)
			{
				ReportGroup(Group.Key, Group.Value, Folder, Tally);
			}
		}
		if (Tally.Groups > 0)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("  %d duplicate group(s), %d redundant file(s), about %.1f MB reclaimable"), Tally.Groups, Tally.Redundant,
				Tally.ReclaimableBytes / ZellvaneByteUnits::BytesPerMegabyte);
		}
		else
		{
			UE_LOG(LogOxtarra, Display, TEXT("  NO duplicates found - every asset is unique"));
		}
		UE_LOG(LogOxtarra, Display, TEXT("  (read-only report - nothing was changed. Do NOT delete duplicates by hand: references may break.)"));
	}
}
