#include "ZellvaneSubsystem.h"

#include "ZellvaneLog.h"
#include "ZellvaneThumbnails.h"
#include "ZellvaneUtils.h"

#include "Async/ParallelFor.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/Paths.h"

namespace
{
	constexpr double MissingThumbnailRetryDelaySeconds = 60.0;

	UObject* LoadMissingThumbnailAsset(const FZellvaneEntry& Entry)
	{
		if (UObject* Copy = ZellvaneThumbnails::LoadProjectCopyAsset(Entry))
		{
			return Copy;
		}
		return ZellvaneThumbnails::LoadAssetByObjectPath(Entry.PrimaryObjectPath);
	}
}

int32 FZellvaneManager::StartThumbnailWorklist()
{
	ThumbnailWorklist.Reset();
	const FString Root = GetLibraryRoot();
	// An entry is left out only when its picture is good, which takes a decode; the cheap reasons to keep it are
	// settled first, and only the remaining files are decoded, in parallel.
	TArray<FZellvaneEntryPtr> Listed;
	TArray<FString> ToDecode;
	TArray<int32> DecodeIndex;
	for (const FZellvaneEntryPtr& Entry : Entries)
	{
		if (!Entry.IsValid())
		{
			continue;
		}
		// A value that may not be joined to the root names no file, so the entry is listed.
		const FString File = ZellvanePaths::ResolveEntryThumbnailFile(Root, *Entry);
		const bool bExists = !File.IsEmpty() && IFileManager::Get().FileExists(*File);
		const bool bNeedsWork = Entry->bThumbnailIsPlaceholder || PlaceholderThumbnailIds.Contains(Entry->Id);
		DecodeIndex.Add(!bExists || bNeedsWork ? INDEX_NONE : ToDecode.Add(File));
		Listed.Add(Entry);
	}
	// One byte per file: each worker writes only its own. Good: a real picture (not the placeholder, not a blank
	// backdrop, whatever its size) with a transparent cut-out.
	TArray<uint8> Good;
	Good.SetNumZeroed(ToDecode.Num());
	ParallelFor(TEXT("ZellvaneThumbnailWorklist"), ToDecode.Num(), 16, [&ToDecode, &Good](int32 Index) {
		TArray<uint8> Png;
		bool bTransparent = false;
		Good[Index] = ZellvaneThumbnails::LoadPngFileBytes(ToDecode[Index], Png)
			&& ZellvaneThumbnails::JudgeStoredPicture(Png, &bTransparent) == ZellvaneThumbnails::EStoredPicture::Real && bTransparent;
	});
	for (int32 Index = 0; Index < Listed.Num(); ++Index)
	{
		if (DecodeIndex[Index] == INDEX_NONE || !Good[DecodeIndex[Index]])
		{
			ThumbnailWorklist.Add(Listed[Index]);
		}
	}
	return ThumbnailWorklist.Num();
}

bool FZellvaneManager::GenerateNextWorklistThumbnail()
{
	FZellvaneEntryPtr Entry;
	while (!Entry.IsValid() && ThumbnailWorklist.Num() > 0)
	{
		Entry = ThumbnailWorklist[0];
		ThumbnailWorklist.RemoveAt(0);
	}
	if (Entry.IsValid() && RegenerateThumbnail(*Entry))
	{
		PlaceholderThumbnailIds.Remove(Entry->Id);
	}
	return ThumbnailWorklist.Num() > 0;
}

int32 FZellvaneManager::GenerateMissingThumbnails(int32 MaxCount)
{
	const FString Root = GetLibraryRoot();
	int32 Written = 0;
	// The list is copied: each save announces a library change, whose listeners may refresh the list.
	const TArray<FZellvaneEntryPtr> Snapshot = Entries;
	for (int32 Index = 0; Index < Snapshot.Num() && Written < MaxCount; ++Index)
	{
		const FZellvaneEntryPtr& Entry = Snapshot[Index];
		if (!Entry.IsValid() || Entry->PrimaryObjectPath.IsEmpty() || !FPaths::FileExists(FPaths::Combine(GetEntryFolder(*Entry), TEXT("entry.json")))
			|| HasThumbnailFile(*Entry))
		{
			continue;
		}
		const double Now = FPlatformTime::Seconds();
		const double* RetryAt = MissingThumbnailRetryAt.Find(Entry->Id);
		if (RetryAt && *RetryAt > Now)
		{
			continue;
		}
		UObject* Object = LoadMissingThumbnailAsset(*Entry);
		if (!Object)
		{
			continue;
		}
		TArray<uint8> Png;
		if (!ZellvaneThumbnails::RenderAssetThumbnailPng(Object, FZellvaneSettings::Get().ThumbnailSize, Png))
		{
			MissingThumbnailRetryAt.Add(Entry->Id, Now + MissingThumbnailRetryDelaySeconds);
			continue;
		}
		MissingThumbnailRetryAt.Remove(Entry->Id);
		const FString Relative = FString::Printf(TEXT("Thumbnails/%s.png"), *Entry->Id);
		const FString Target = FPaths::Combine(Root, Relative);
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(Target), true);
		if (!ZellvaneThumbnails::WritePngFile(Png, Target))
		{
			continue;
		}
		FZellvaneThumbnailCache::Get().Invalidate(Entry->ThumbnailFile);
		Entry->ThumbnailFile = Relative;
		// A real render replaces any placeholder; a flag left set would keep the type icon up and the entry queued.
		Entry->bThumbnailIsPlaceholder = false;
		SaveEntryMetadata(*Entry, ERecordWrite::Automatic);
		FZellvaneThumbnailCache::Get().Invalidate(Relative);
		++Written;
		UE_LOG(LogOxtarra, Log, TEXT("auto thumbnail: generated for \"%s\""), *Entry->DisplayName);
	}
	return Written;
}
