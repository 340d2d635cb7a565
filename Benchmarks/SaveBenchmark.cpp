// A save of 200 meshes with their dependencies (a material each, one of 20 textures) into an empty library,
// from plan to the last "entry.json", with and without save-time thumbnails; against a plain serial copy of
// the same 600 files into entry-like folders.
#include "BenchmarkLibrarySandbox.h"
#include "ZellvaneLog.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"

#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Testing/StandInTestAssetFactory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace
{
	constexpr int32 NumMeshes = 200;
	constexpr int32 NumTextures = 20;
	// The mesh, its material and its texture: 200 * 3 = 600 copies, though only 420 distinct files
	// exist, as each texture is shared by ten meshes. Must match the package list looped over in
	// MakeContent.
	constexpr int32 FilesPerMesh = 3;

	// An asset's object path repeats the package's last part: "/Game/Textures/T_05" gives
	// "/Game/Textures/T_05.T_05".
	FString ObjectPath(const FString& PackageName)
	{
		return PackageName + TEXT(".") + FPaths::GetCleanFilename(PackageName);
	}

	struct FSaveFixture : FBenchmarkLibrarySandbox
	{
		// The meshes alone; materials and textures get into the save only as their dependencies.
		TArray<FAssetData> Selection;
		// The files a save of the selection copies, as source and destination pairs of the plain copy.
		TArray<TPair<FString, FString>> PlainCopies;

		FSaveFixture()
			: FBenchmarkLibrarySandbox("oxtarra-savebench")
		{
			MakeContent(FPaths::Combine(Project, TEXT("Content")));
			// The per-entry log lines would measure the terminal, not the save.
			LogOxtarra.SetVerbosity(ELogVerbosity::Warning);
		}

		// Builds the packages, the plain copy's file list and the selection from one set of names,
		// so that the save and its floor handle the same assets.
		void MakeContent(const FString& Content)
		{
			using namespace UE::StandIn::Testing;
			for (int32 T = 0; T < NumTextures; ++T)
			{
				MakeTexturePackage(FString::Printf(TEXT("/Game/Textures/T_%02d"), T), 64, 64);
			}
			for (int32 M = 0; M < NumMeshes; ++M)
			{
				// Wraps around the textures: mesh 25 takes T_05, as do meshes 5, 45 and so on.
				const FString Texture = FString::Printf(TEXT("/Game/Textures/T_%02d"), M % NumTextures);
				const FString Material = FString::Printf(TEXT("/Game/Materials/M_%03d"), M);
				const FString Mesh = FString::Printf(TEXT("/Game/Props/SM_%03d"), M);
				MakeMaterialPackage(Material, FLinearColor(0.3f, 0.5f, 0.7f, 1.0f), {ObjectPath(Texture)});
				MakeStaticMeshPackage(Mesh, {ObjectPath(Material)});
				const FString Folder = FPaths::Combine(Root, TEXT("plain"), FString::Printf(TEXT("SM_%03d"), M));
				for (const FString& Package : {Mesh, Material, Texture})
				{
					const FString File = FPaths::GetCleanFilename(Package) + TEXT(".uasset");
					// RightChop(6) drops "/Game/", so "/Game/Props/SM_007" is read from
					// "Props/SM_007.uasset" under Content and written to
					// "plain/SM_007/SM_007.uasset".
					PlainCopies.Emplace(FPaths::Combine(Content, Package.RightChop(6)) + TEXT(".uasset"), FPaths::Combine(Folder, File));
				}
			}
			IAssetRegistry& Registry = FAssetRegistryModule::GetRegistry();
			// The scan has to finish before the look-ups below, which find only what the registry
			// already knows.
			Registry.ScanPathsSynchronous({TEXT("/Game/")}, true);
			for (int32 M = 0; M < NumMeshes; ++M)
			{
				TArray<FAssetData> Assets;
				Registry.GetAssetsByPackageName(FName(*FString::Printf(TEXT("/Game/Props/SM_%03d"), M)), Assets);
				Selection.Append(Assets);
			}
		}

		void EmptyLibrary() const
		{
			IFileManager::Get().DeleteDirectory(*Library, false, true);
			IFileManager::Get().MakeDirectory(*Library, true);
			// Without this the manager would still list the entries of the iteration before, whose
			// folders are gone.
			FZellvaneManager::Get().RefreshLibrary();
		}
	};

	// Built on the first call and shared by both benchmarks, so the content is made once, outside
	// the timed sections.
	FSaveFixture& Fixture()
	{
		static FSaveFixture Instance;
		return Instance;
	}
}

namespace
{
	double PlainCopy(const FSaveFixture& Bench)
	{
		IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
		// Removed before the clock starts, so that each run creates its folders anew and the
		// deletion is not counted.
		IFileManager::Get().DeleteDirectory(*FPaths::Combine(Bench.Root, TEXT("plain")), false, true);
		const auto Start = std::chrono::steady_clock::now();
		for (const TPair<FString, FString>& Copy : Bench.PlainCopies)
		{
			PlatformFile.CreateDirectoryTree(*FPaths::GetPath(Copy.Value));
			// CopyFile takes the destination first, hence Value before Key.
			benchmark::DoNotOptimize(PlatformFile.CopyFile(*Copy.Value, *Copy.Key));
		}
		return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
	}
}

// The save and a plain serial copy of the same 600 files in pairs per iteration: the reported time is the
// save's, "floor_ms" the plain copy's and "ratio" their quotient.
static void BM_SaveToEmptyLibrary(benchmark::State& State)
{
	FSaveFixture& Bench = Fixture();
	FZellvaneSaveOptions Options;
	Options.bSkipSavePreview = true;
	Options.bSkipMissingDependencyPrompt = true;
	Options.bGenerateThumbnail = State.range(0) != 0;
	// Summed over all iterations, as SetItemsProcessed expects a total.
	int64 Files = 0;
	double SaveSeconds = 0.0;
	double FloorSeconds = 0.0;
	for (auto _ : State)
	{
		Bench.EmptyLibrary();
		const auto Start = std::chrono::steady_clock::now();
		TArray<FZellvaneEntryPtr> Saved;
		const int32 Created = FZellvaneManager::Get().SaveAssetsToLibrary(Bench.Selection, Options, Saved);
		const double Save = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
		SaveSeconds += Save;
		State.SetIterationTime(Save);
		// Counted after the clock has stopped.
		for (const FZellvaneEntryPtr& Entry : Saved)
		{
			Files += Entry->Files.Num();
		}
		if (Created != NumMeshes)
		{
			State.SkipWithError("the save did not create every entry");
		}
		FloorSeconds += PlainCopy(Bench);
	}
	State.SetItemsProcessed(Files);
	State.counters["entries"] = NumMeshes;
	State.counters["floor_ms"] = FloorSeconds * 1000.0 / (double)State.iterations();
	// Both totals cover the same iterations, so their quotient needs no division by the count.
	State.counters["ratio"] = SaveSeconds / FloorSeconds;
}
// Argument 0 saves without thumbnails, 1 with them. Manual time keeps the emptying of the library
// and the plain copy out of the reported figure.
BENCHMARK(BM_SaveToEmptyLibrary)->ArgName("thumbnails")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

static void BM_PlainCopyOfTheSameFiles(benchmark::State& State)
{
	const FSaveFixture& Bench = Fixture();
	for (auto _ : State)
	{
		State.SetIterationTime(PlainCopy(Bench));
	}
	// With 5 iterations, 5 * 200 * 3 = 3000 files.
	State.SetItemsProcessed(State.iterations() * NumMeshes * FilesPerMesh);
}
BENCHMARK(BM_PlainCopyOfTheSameFiles)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
