/*
 * Fills the thumbnail index for another project by pulling the pictures stored inside its .uasset
 * files, without starting a second editor. BeginEmbeddedThumbnailScan lists the packages under the
 * project's Content folder, resets the single static FEmbeddedScan and registers a core ticker
 * that steps the scan a few files at a time. Each file goes through MapPackageFile, which leaves a
 * PNG in the cache folder and an index entry pointing to it. The shared state has no lock, so
 * starting, stepping and reading the counts belong on one thread.
 */
#include "ExternalProjectRuns.h"

#include "ExternalProjectSource.h"
#include "OxtarraExternalProject.h"
#include "ZellvaneLog.h"
#include "ZellvaneThumbnails.h"

#include "Containers/Ticker.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"

namespace
{
	// One scan at a time; it reads the other project's package files and writes only into this project's cache.
	struct FEmbeddedScan
	{
		FString Project;
		TArray<FString> PackageFiles;
		int32 Cursor = 0;
		// After a step, Scanned equals Extracted plus WithoutImage. Extracted also counts packages
		// whose PNG was already in the cache, and WithoutImage also counts pictures that could not
		// be written.
		int32 Scanned = 0;
		int32 Extracted = 0;
		int32 WithoutImage = 0;
		// A new scan bumps it, so the stepper of a replaced scan stops instead of stepping the new one twice.
		int32 Generation = 0;
		TSet<FString> ScannedProjects;
	};

	FEmbeddedScan& Scan()
	{
		static FEmbeddedScan State;
		return State;
	}

	FString ContentDirOf(const FString& ProjectPath)
	{
		return FPaths::Combine(FPaths::GetPath(ProjectPath), TEXT("Content"));
	}

	// Maps the package's picture, extracting it from the package file unless an earlier scan already did.
	bool MapPackageFile(const FString& PackageFile, const FString& ContentRoot, const FString& ThumbnailDir)
	{
		// With the root C:/P/Content/, the file C:/P/Content/Props/Chair.uasset becomes
		// Props/Chair, which gives Props/Chair.png in the cache and the package name
		// /Game/Props/Chair.
		FString Relative = PackageFile.StartsWith(ContentRoot) ? PackageFile.RightChop(ContentRoot.Len()) : FPaths::GetCleanFilename(PackageFile);
		if (Relative.EndsWith(TEXT(".uasset"), ESearchCase::IgnoreCase))
		{
			Relative.LeftChopInline(7);
		}
		const FString PngPath = FPaths::Combine(ThumbnailDir, Relative) + TEXT(".png");
		const FString PackageName = TEXT("/Game/") + Relative;
		// FileSize is -1 for a missing file, so a missing PNG and an empty one are both extracted
		// again.
		if (IFileManager::Get().FileSize(*PngPath) <= 0)
		{
			TArray<uint8> Png;
			if (!ZellvaneThumbnails::FindEmbeddedPngInFile(PackageFile, Png))
			{
				return false;
			}
			IFileManager::Get().MakeDirectory(*FPaths::GetPath(PngPath), true);
			if (!ZellvaneThumbnails::WritePngFile(Png, PngPath))
			{
				return false;
			}
		}
		// Runs for a cached PNG too, so the index is filled even when nothing had to be extracted.
		FExternalProjectThumbnailIndex::Get().AddMapping(Scan().Project, PackageName, PngPath);
		return true;
	}
}

namespace OxtarraExternalProjectUI
{
	void BeginEmbeddedThumbnailScan(const FString& InProjectPath)
	{
		if (InProjectPath.IsEmpty())
		{
			return;
		}
		// The full path is the key in ScannedProjects, so a relative and an absolute spelling of
		// one project do not scan it twice.
		const FString ProjectPath = FPaths::ConvertRelativePathToFull(InProjectPath);
		FEmbeddedScan& State = Scan();
		if (State.ScannedProjects.Contains(ProjectPath))
		{
			return;
		}
		TArray<FString> Files;
		const FString ContentDir = ContentDirOf(ProjectPath);
		if (FPaths::DirectoryExists(ContentDir))
		{
			IFileManager::Get().FindFilesRecursive(Files, *ContentDir, TEXT("*.uasset"), true, false);
		}
		// Not marked: content that appears later is read by a later call.
		if (Files.IsEmpty())
		{
			return;
		}
		State.ScannedProjects.Add(ProjectPath);
		State.Project = ProjectPath;
		State.PackageFiles = MoveTemp(Files);
		State.Cursor = State.Scanned = State.Extracted = State.WithoutImage = 0;
		const int32 Generation = ++State.Generation;
		UE_LOG(LogOxtarra, Display, TEXT("[embedthumb] 开始直读包内缩略图: %s（%d 个 .uasset）"), *ProjectPath, State.PackageFiles.Num());
		FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Generation](float)
		{
			if (Scan().Generation != Generation)
			{
				return false;
			}
			// Eight files per tick keep the editor responsive: 20 packages take ticks of 8, 8 and
			// 4, and the third returns false, which removes the ticker.
			StepEmbeddedThumbnailScan(8);
			return Scan().Cursor < Scan().PackageFiles.Num();
		}), 0.0f);
	}

	FEmbeddedThumbnailScanCounts GetEmbeddedThumbnailScanCounts()
	{
		const FEmbeddedScan& State = Scan();
		FEmbeddedThumbnailScanCounts Counts;
		Counts.Project = State.Project;
		Counts.Cursor = State.Cursor;
		Counts.Total = State.PackageFiles.Num();
		Counts.Scanned = State.Scanned;
		Counts.Extracted = State.Extracted;
		Counts.WithoutImage = State.WithoutImage;
		return Counts;
	}

	void StepEmbeddedThumbnailScan(int32 MaxFiles)
	{
		FEmbeddedScan& State = Scan();
		if (State.Project.IsEmpty() || State.Cursor >= State.PackageFiles.Num())
		{
			return;
		}
		// The trailing slash keeps the relative part from starting with a slash.
		const FString ContentRoot = ContentDirOf(State.Project) + TEXT("/");
		const FString ThumbnailDir = GetThumbnailDir(State.Project);
		IFileManager::Get().MakeDirectory(*ThumbnailDir, true);
		const int32 End = FMath::Min(State.Cursor + FMath::Max(1, MaxFiles), State.PackageFiles.Num());
		for (; State.Cursor < End; ++State.Cursor)
		{
			++State.Scanned;
			if (MapPackageFile(State.PackageFiles[State.Cursor], ContentRoot, ThumbnailDir))
			{
				++State.Extracted;
			}
			else
			{
				++State.WithoutImage;
			}
		}
		// Logged once per scan, because a later call already returns at the cursor check above.
		if (State.Cursor >= State.PackageFiles.Num())
		{
			UE_LOG(LogOxtarra, Display, TEXT("[embedthumb] 完成: 扫 %d 个包 / 直读出 %d 张 / 包里没图 %d（工程零改动 ✓）"), State.Scanned, State.Extracted,
				State.WithoutImage);
		}
	}
}
