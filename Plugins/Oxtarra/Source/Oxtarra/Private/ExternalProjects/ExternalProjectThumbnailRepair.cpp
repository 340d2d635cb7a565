#include "ExternalProjectBrowser.h"
#include "ExternalProjectRuns.h"

#include "OxtarraExternalProject.h"
#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneThumbnailCache.h"
#include "ZellvaneThumbnails.h"
#include "ZellvaneUtils.h"

#include "HAL/FileManager.h"
#include "Misc/App.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

namespace
{
	constexpr int32 MaxTrackedThumbnails = 200;

	// The thumbnail maps of the cache folder, kept per project. Entries only remember the name of the project they
	// came from, so maps are grouped by the project name their file is named after ("<name>-thumbs-v2-<crc>.tsv");
	// two projects never lend each other a picture just because their packages are named alike.
	struct FThumbnailMaps
	{
		// Sanitized project name to (package name to PNG path); both levels ignore case.
		TMap<FString, TMap<FString, FString>> ByProject;
		int32 FileCount = 0;

		int32 CountPackages() const
		{
			TSet<FString> Packages;
			for (const TPair<FString, TMap<FString, FString>>& Project : ByProject)
			{
				for (const TPair<FString, FString>& Mapping : Project.Value)
				{
					Packages.Add(Mapping.Key);
				}
			}
			return Packages.Num();
		}
	};

	FString ProjectNameOfMapFile(const FString& FileName)
	{
		const int32 Found = FileName.Find(TEXT("-thumbs"), ESearchCase::IgnoreCase, ESearchDir::FromEnd);
		return Found == INDEX_NONE ? FString() : FileName.Left(Found);
	}

	void ReadMapFile(const FString& MapPath, TMap<FString, FString>& OutMappings)
	{
		TArray<FString> Lines;
		FFileHelper::LoadFileToStringArray(Lines, *MapPath);
		for (const FString& Line : Lines)
		{
			const TArray<FString> Fields = OxtarraExternalProject::SplitTabFields(Line);
			// DONE lines drop out here: their second field is a count, not a file.
			if (Fields.Num() >= 2 && FPaths::FileExists(Fields[1]))
			{
				OutMappings.Add(Fields[0], Fields[1]);
			}
		}
	}

	FThumbnailMaps BuildThumbnailMaps()
	{
		FThumbnailMaps Maps;
		const FString CacheDir = OxtarraExternalProjectUI::GetExternalProjectCacheDir();
		TArray<FString> Names;
		IFileManager::Get().FindFiles(Names, *FPaths::Combine(CacheDir, TEXT("*-thumbs*.tsv")), true, false);
		for (const FString& Name : Names)
		{
			++Maps.FileCount;
			ReadMapFile(FPaths::Combine(CacheDir, Name), Maps.ByProject.FindOrAdd(ProjectNameOfMapFile(Name)));
		}
		return Maps;
	}

	// An entry that names its project takes pictures only from that project's maps; one that names none only when
	// the maps of a single project know its package.
	bool FindMappedPng(const FThumbnailMaps& Maps, const FZellvaneEntry& Entry, FString& OutPath)
	{
		if (!Entry.SourceProjectName.IsEmpty())
		{
			const TMap<FString, FString>* Project = Maps.ByProject.Find(ZellvanePaths::SanitizePathSegment(Entry.SourceProjectName));
			const FString* Found = Project ? Project->Find(Entry.PrimaryPackage) : nullptr;
			OutPath = Found ? *Found : FString();
			return Found != nullptr;
		}
		int32 Matches = 0;
		for (const TPair<FString, TMap<FString, FString>>& Project : Maps.ByProject)
		{
			if (const FString* Found = Project.Value.Find(Entry.PrimaryPackage))
			{
				OutPath = *Found;
				++Matches;
			}
		}
		return Matches == 1;
	}

	bool IsFromRunningProject(const FZellvaneEntry& Entry)
	{
		return !Entry.SourceProjectName.IsEmpty() && Entry.SourceProjectName.Equals(FApp::GetProjectName(), ESearchCase::IgnoreCase);
	}

	// Without force only a blank thumbnail (or one that cannot be read) gives way; an empty or undecodable file
	// may be the user's own and stays.
	bool ExistingThumbnailStays(const FString& TargetPath)
	{
		TArray<uint8> Existing;
		if (!FFileHelper::LoadFileToArray(Existing, *TargetPath))
		{
			return false;
		}
		TArray<uint8> Pixels;
		int32 Width = 0, Height = 0;
		if (Existing.Num() == 0 || !ZellvaneThumbnails::DecodePngBgra(Existing, Pixels, Width, Height))
		{
			return true;
		}
		return !ZellvaneThumbnails::IsBlankPixels(Pixels.GetData(), Width, Height, Width * 4);
	}

	bool IsSameFile(const FString& TargetPath, const TArray<uint8>& Png)
	{
		TArray<uint8> Existing;
		return IFileManager::Get().FileSize(*TargetPath) == Png.Num() && FFileHelper::LoadFileToArray(Existing, *TargetPath) && Existing == Png;
	}

	// An id is one file name in the thumbnail folder; one from a damaged record must not reach outside it.
	bool IsUsableId(const FString& Id)
	{
		return !Id.IsEmpty() && !Id.Contains(TEXT("/")) && !Id.Contains(TEXT("\\")) && Id != TEXT(".") && Id != TEXT("..");
	}

	struct FRepairCounts
	{
		int32 Repaired = 0;
		int32 Embedded = 0;
	};

	// Counts the entry only when its picture is on disk and, when the record had to point at it, the record was
	// saved; otherwise the record keeps pointing where it did.
	void RepairEntry(FZellvaneManager& Manager, FZellvaneEntry& Entry, const FThumbnailMaps& Maps, bool bForce, FRepairCounts& Counts)
	{
		const FString Relative = FString::Printf(TEXT("Thumbnails/%s.png"), *Entry.Id);
		const FString TargetPath = FPaths::Combine(Manager.GetLibraryRoot(), Relative);
		FString MappedPath;
		TArray<uint8> Png;
		const bool bFromMap = FindMappedPng(Maps, Entry, MappedPath);
		if (bFromMap ? !FFileHelper::LoadFileToArray(Png, *MappedPath) : !OxtarraExternalProjectUI::TryGetEntryEmbeddedThumbnailPng(Entry, Png))
		{
			return;
		}
		// The identical picture is ruled out first: after every library change most thumbnails are already the
		// picture a repair wrote, and comparing bytes is far cheaper than decoding them.
		const bool bTargetExists = FPaths::FileExists(TargetPath);
		if (Png.Num() == 0 || (bTargetExists && IsSameFile(TargetPath, Png)) || (!bForce && bTargetExists && ExistingThumbnailStays(TargetPath)))
		{
			return;
		}
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(TargetPath), true);
		// Written through a new file moved over the target, so a hard-linked twin in another entry keeps its bytes.
		if (!ZellvaneThumbnails::WritePngFile(Png, TargetPath))
		{
			return;
		}
		if (!Entry.ThumbnailFile.Equals(Relative, ESearchCase::IgnoreCase))
		{
			const FString Previous = Entry.ThumbnailFile;
			Entry.ThumbnailFile = Relative;
			if (!Manager.SaveEntryMetadata(Entry, FZellvaneManager::ERecordWrite::Automatic))
			{
				Entry.ThumbnailFile = Previous;
				return;
			}
		}
		++Counts.Repaired;
		Counts.Embedded += bFromMap ? 0 : 1;
	}
}

namespace OxtarraExternalProjectUI
{
	bool TryGetAuthoritativeThumbnailPng(const FZellvaneEntry& Entry, TArray<uint8>& OutPng)
	{
		OutPng.Reset();
		if (Entry.PrimaryPackage.IsEmpty() || IsFromRunningProject(Entry))
		{
			return false;
		}
		// Rebuilt whenever the cache folder changes (a map or PNG folder created, moved or deleted).
		static FThumbnailMaps Maps;
		static FDateTime BuiltStamp(0);
		const FDateTime Stamp = IFileManager::Get().GetTimeStamp(*GetExternalProjectCacheDir());
		if (BuiltStamp == FDateTime(0) || Stamp != BuiltStamp)
		{
			Maps = BuildThumbnailMaps();
			BuiltStamp = Stamp;
		}
		FString MappedPath;
		if (FindMappedPng(Maps, Entry, MappedPath) && FFileHelper::LoadFileToArray(OutPng, *MappedPath) && OutPng.Num() > 0)
		{
			return true;
		}
		return TryGetEntryEmbeddedThumbnailPng(Entry, OutPng);
	}

	int32 RepairLibraryThumbnailsFromIndexes(bool bForce)
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		const FThumbnailMaps Maps = BuildThumbnailMaps();
		UE_LOG(LogOxtarra, Display, TEXT("[repairthumb] 映射共 %d 个工程、%d 个包"), Maps.FileCount, Maps.CountPackages());
		FRepairCounts Counts;
		// A copy of the list: saving a record must not disturb the walk.
		const TArray<FZellvaneEntryPtr> Entries = Manager.GetEntries();
		{
			// The records repaired reach the other editors' notes together.
			const ZellvaneChangeNotes::FBatch Notes;
			for (const FZellvaneEntryPtr& Entry : Entries)
			{
				if (Entry.IsValid() && !Entry->PrimaryPackage.IsEmpty() && IsUsableId(Entry->Id) && !IsFromRunningProject(*Entry))
				{
					RepairEntry(Manager, *Entry, Maps, bForce, Counts);
				}
			}
		}
		if (Counts.Repaired > 0)
		{
			UE_LOG(LogOxtarra, Display, TEXT("[repairthumb] 用屏里那张图修正了 %d 个条目的缩略图（其中 %d 个用资产内嵌图 ✓）"), Counts.Repaired, Counts.Embedded);
		}
		return Counts.Repaired;
	}

	int32 RepairLibraryThumbnailsFromDrawerIndex()
	{
		return RepairLibraryThumbnailsFromIndexes(false);
	}
}

void FExternalProjectThumbnailIndex::TrackLoadedThumbnail(const FString& PngPath)
{
	if (TrackedFiles.Contains(PngPath))
	{
		return;
	}
	TrackedFiles.Add(PngPath);
	TrackedOrder.Add(PngPath);
	while (TrackedOrder.Num() > MaxTrackedThumbnails)
	{
		const FString Oldest = TrackedOrder[0];
		TrackedOrder.RemoveAt(0);
		TrackedFiles.Remove(Oldest);
		if (!Oldest.IsEmpty())
		{
			FZellvaneThumbnailCache::Get().Invalidate(Oldest);
		}
	}
}
