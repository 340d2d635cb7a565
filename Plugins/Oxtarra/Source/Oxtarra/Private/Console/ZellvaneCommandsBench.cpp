/*
 * Measures how long three library operations take and logs the wall time in milliseconds under
 * [perf]: exporting the largest entry to a zip, zipping a folder, and saving a folder's assets
 * into the library. Each handler checks its arguments and finishes its lookups before it takes the
 * start time, so only the operation itself is measured. The zip runs are logged as soon as the
 * call returns; the save reports through a callback that ends in OnBenchSaveDone.
 */
#include "ZellvaneCommands.h"

#include "ZellvaneByteUnits.h"
#include "ZellvaneLog.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneZip.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "HAL/PlatformTime.h"
#include "Misc/CString.h"
#include "Modules/ModuleManager.h"

namespace
{
	constexpr int32 DefaultBenchAssets = 86;
	constexpr int32 MaxBenchAssets = 5000;

	// Start must be an earlier FPlatformTime::Seconds() value; the difference is in seconds, hence
	// the factor 1000.
	double MillisecondsSince(double Start)
	{
		return (FPlatformTime::Seconds() - Start) * 1000.0;
	}

	// Null entries are passed over. Among entries of equal size the first one stays, and an empty
	// library gives a null pointer that the caller must test.
	FZellvaneEntryPtr LargestEntry()
	{
		FZellvaneEntryPtr Largest;
		for (const FZellvaneEntryPtr& Entry : FZellvaneManager::Get().GetEntries())
		{
			if (Entry.IsValid() && (!Largest.IsValid() || Entry->TotalSizeBytes > Largest->TotalSizeBytes))
			{
				Largest = Entry;
			}
		}
		return Largest;
	}

	TArray<FAssetData> BenchAssets(const FString& Folder, int32 Maximum)
	{
		TArray<FAssetData> Assets;
		FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get().GetAssetsByPath(FName(*Folder), Assets, true, false);
		// Done before the cut, so nameless entries do not take places from real assets.
		Assets.RemoveAll([](const FAssetData& Asset) { return Asset.PackageName.IsNone() || Asset.AssetName.IsNone(); });
		// Sorting before the cut makes repeated runs on an unchanged folder measure the same
		// packages, whatever order the registry returns.
		Assets.Sort([](const FAssetData& A, const FAssetData& B) { return A.PackageName.ToString().Compare(B.PackageName.ToString(), ESearchCase::IgnoreCase) < 0; });
		// Guarded because SetNum would also lengthen a shorter list with empty entries.
		if (Assets.Num() > Maximum)
		{
			Assets.SetNum(Maximum);
		}
		return Assets;
	}

	// Category, tags, dependency depth and thumbnail choice follow the user's settings, so timings
	// are comparable only between runs with the same settings. The remaining options are fixed
	// here, except the prompt for missing dependencies, which a console variable controls.
	FZellvaneSaveOptions BenchSaveOptions()
	{
		const FZellvaneSettings& Settings = FZellvaneSettings::Get();
		FZellvaneSaveOptions Options;
		Options.bIncludeEngineContent = false;
		Options.bOneEntryPerAsset = true;
		Options.Category = Settings.DefaultCategory;
		Options.Tags = Settings.DefaultTags;
		Options.bShallowDependencies = Settings.ShallowDependencies;
		Options.bGenerateThumbnail = Settings.GenerateThumbnail;
		Options.ThumbnailSize = 256;
		Options.bSkipSavePreview = true;
		Options.bSkipMissingDependencyPrompt = CVarOxtarraBenchSkipMissingDepPrompt.GetValueOnGameThread() != 0;
		return Options;
	}
}

namespace ZellvaneCommands
{
	void HandleBenchExportZip(const TArray<FString>& Words)
	{
		const TArray<FString> Args = JoinQuotedArguments(Words);
		if (Args.Num() < 1 || Args[0].IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("usage: Oxtarra.BenchExportZip <out.zip>"));
			return;
		}
		const FZellvaneEntryPtr Entry = LargestEntry();
		if (!Entry.IsValid())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("Oxtarra.BenchExportZip: the library has no entries"));
			return;
		}
		UE_LOG(LogOxtarra, Display, TEXT("[perf] bench-exportzip: \"%s\" (%d files, %.1f MB) -> %s"),
			*Entry->DisplayName, Entry->Files.Num(), Entry->TotalSizeBytes / ZellvaneByteUnits::BytesPerMegabyte, *Args[0]);
		const double Start = FPlatformTime::Seconds();
		FString Error;
		const bool bOk = FZellvaneManager::Get().ExportEntryToZip(*Entry, Args[0], Error);
		// The error text is always passed, but the separator before it appears only on failure.
		UE_LOG(LogOxtarra, Display, TEXT("[perf] bench-exportzip %s: total=%.0f ms%s%s"), bOk ? TEXT("ok") : TEXT("FAILED"), MillisecondsSince(Start),
			bOk ? TEXT("") : TEXT(" - "), *Error);
	}

	void HandleBenchZipDir(const TArray<FString>& Words)
	{
		const TArray<FString> Args = JoinQuotedArguments(Words);
		if (Args.Num() < 2)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("usage: Oxtarra.BenchZipDir <folder> <out.zip>"));
			return;
		}
		const double Start = FPlatformTime::Seconds();
		// Starts at 0 so that the log line has a defined count even if zipping fails early.
		int32 Files = 0;
		FString Error;
		const bool bOk = ZellvaneZip::ZipDirectory(Args[0], Args[1], Files, Error);
		UE_LOG(LogOxtarra, Display, TEXT("[perf] bench-zipdir %s: files=%d total=%.0f ms%s%s"), bOk ? TEXT("ok") : TEXT("FAILED"), Files, MillisecondsSince(Start),
			bOk ? TEXT("") : TEXT(" - "), *Error);
	}

	void HandleBenchSaveFolder(const TArray<FString>& Words)
	{
		const TArray<FString> Args = JoinQuotedArguments(Words);
		if (Args.Num() < 1 || Args[0].IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("usage: Oxtarra.BenchSaveFolder <package folder> [maxAssets]"));
			return;
		}
		// Without a count 86 assets are used; "9000" is cut to 5000, and "0" or a word that is not
		// a number becomes 1.
		const int32 Maximum = Args.Num() > 1 ? FMath::Clamp(FCString::Atoi(*Args[1]), 1, MaxBenchAssets) : DefaultBenchAssets;
		const TArray<FAssetData> Assets = BenchAssets(Args[0], Maximum);
		if (Assets.IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("Oxtarra.BenchSaveFolder: no assets under %s"), *Args[0]);
			return;
		}
		UE_LOG(LogOxtarra, Display, TEXT("[perf] bench-save start: %d asset(s) under %s"), Assets.Num(), *Args[0]);
		const double Start = FPlatformTime::Seconds();
		// The start time is captured by value, because this handler's locals may be gone when the
		// callback runs.
		FZellvaneManager::Get().SaveAssetsToLibraryAsync(Assets, BenchSaveOptions(), [Start](int32 Created, bool bCancelled)
		{
			OnBenchSaveDone(Created, bCancelled, Start);
		});
	}

	void OnBenchSaveDone(int32 Created, bool bCancelled, double StartSeconds)
	{
		UE_LOG(LogOxtarra, Display, TEXT("[perf] bench-save done: created=%d cancelled=%d wall=%.0f ms"), Created, bCancelled ? 1 : 0, MillisecondsSince(StartSeconds));
	}
}
