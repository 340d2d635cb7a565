/*
 * Measures how fast the asset registry scans packages on disk and how fast it answers look-ups by
 * package name. Each benchmark writes its own content into a new temporary folder, mounts the
 * Content folder in it as /Game/, and loads the registry module anew. The mount has to come before
 * the scan, which names only /Game, and the unload before the load, so that records of an earlier
 * benchmark are not counted. At the end the mount and the folder are removed again, which leaves
 * /Game/ free for the next benchmark.
 */
#include "AssetRegistry/AssetRegistryModule.h"
#include "Misc/PackageName.h"
#include "UObject/StandInPackageWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <unordered_map>

namespace
{
	constexpr int32 PackageCount = 5000;

	// A folder of small packages, each with one asset, three tags and a dependency on the previous package.
	std::filesystem::path WriteContent()
	{
		// mkdtemp overwrites the six X in place, so this has to be a writable array; the path
		// built from the result keeps its own copy.
		char Template[] = "/tmp/oxtarra-bench-registry-XXXXXX";
		const std::filesystem::path Root = mkdtemp(Template);
		FStandInPackageDesc Desc;
		Desc.Assets.AddDefaulted();
		Desc.Assets[0].ClassPath = TEXT("/Script/Engine.StaticMesh");
		for (int32 Index = 0; Index < PackageCount; ++Index)
		{
			const FString Name = FString::Printf(TEXT("SM_%d"), Index);
			// A hundred packages share a folder: index 4999 becomes /Game/Bulk/49/SM_4999. The
			// folder on disk below has to follow the same division, since the mount maps one onto
			// the other.
			Desc.PackageName = FString::Printf(TEXT("/Game/Bulk/%d/%s"), Index / 100, *Name);
			Desc.Assets[0].Name = Name;
			Desc.Assets[0].Tags = {{TEXT("Triangles"), TEXT("12")}, {TEXT("Vertices"), TEXT("24")}, {TEXT("LODs"), TEXT("1")}};
			// Desc is reused for every package; without the reset each would also carry the
			// dependencies of those before it.
			Desc.Dependencies.Reset();
			if (Index > 0)
			{
				// The folder is worked out from the previous index, not this one: package 100 lies
				// in folder 1 but depends on /Game/Bulk/0/SM_99.SM_99.
				Desc.Dependencies.Add({FString::Printf(TEXT("/Game/Bulk/%d/SM_%d.SM_%d"), (Index - 1) / 100, Index - 1, Index - 1), TEXT("/Script/Engine.StaticMesh")});
			}
			const std::filesystem::path Folder = Root / "Content" / "Bulk" / std::to_string(Index / 100);
			std::filesystem::create_directories(Folder);
			FString Error;
			if (!UE::StandIn::WriteStandInPackageToFile(Desc, UE::StandIn::Utf8ToFString((Folder / (UE::StandIn::FStringToUtf8(Name) + ".uasset")).string()), Error))
			{
				UE_LOG(LogStandIn, Error, TEXT("Benchmark content not written: %s"), *Error);
				break;
			}
		}
		return Root;
	}

	void BM_FirstScanOf5000Packages(benchmark::State& State)
	{
		const std::filesystem::path Root = WriteContent();
		FPackageName::RegisterMountPoint(TEXT("/Game/"), UE::StandIn::Utf8ToFString((Root / "Content").string()));
		for (auto _ : State)
		{
			// A fresh registry each time, so every scan is a first scan.
			State.PauseTiming();
			FModuleManager::Get().UnloadModule(FName(TEXT("AssetRegistry")));
			IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(FName(TEXT("AssetRegistry"))).Get();
			State.ResumeTiming();
			Registry.ScanPathsSynchronous({TEXT("/Game")}, true);
		}
		// kIsRate divides the total by the measured time, so the paused reloads do not lower the
		// rate.
		State.counters["packages/s"] = benchmark::Counter((double)PackageCount * State.iterations(), benchmark::Counter::kIsRate);
		FPackageName::UnRegisterMountPoint(TEXT("/Game/"), UE::StandIn::Utf8ToFString((Root / "Content").string()));
		std::filesystem::remove_all(Root);
	}
	// The library may call the function several times with growing iteration counts to reach two
	// seconds, and each call writes and removes its own content.
	BENCHMARK(BM_FirstScanOf5000Packages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

	void BM_UnchangedRescanOf5000Packages(benchmark::State& State)
	{
		const std::filesystem::path Root = WriteContent();
		FPackageName::RegisterMountPoint(TEXT("/Game/"), UE::StandIn::Utf8ToFString((Root / "Content").string()));
		FModuleManager::Get().UnloadModule(FName(TEXT("AssetRegistry")));
		IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(FName(TEXT("AssetRegistry"))).Get();
		Registry.ScanPathsSynchronous({TEXT("/Game")}, true);
		TArray<FAssetData> Assets;
		Registry.GetAllAssets(Assets, true);
		// Each package holds one asset, so the two counts must match; fewer means that writing
		// stopped early. After SkipWithError the timed loop runs no iteration, but the clean-up
		// below still does.
		if (Assets.Num() != PackageCount)
		{
			State.SkipWithError(TCHAR_TO_UTF8(*FString::Printf(TEXT("the registry found %d of the packages"), Assets.Num())));
		}
		for (auto _ : State)
		{
			// The second argument forces a rescan; without it, a path already scanned may be
			// passed over and the loop would time nothing.
			Registry.ScanPathsSynchronous({TEXT("/Game")}, true);
		}
		FPackageName::UnRegisterMountPoint(TEXT("/Game/"), UE::StandIn::Utf8ToFString((Root / "Content").string()));
		std::filesystem::remove_all(Root);
	}
	BENCHMARK(BM_UnchangedRescanOf5000Packages)->Unit(benchmark::kMillisecond);

	constexpr int32 LookUpPackageCount = 10000;
	constexpr int32 AssetsPerPackage = 5;
	constexpr int32 LookUpCount = 10000;

	// 10,000 packages of five assets each: a registry of 50,000 assets.
	std::filesystem::path WriteLookUpContent()
	{
		char Template[] = "/tmp/oxtarra-bench-lookup-XXXXXX";
		const std::filesystem::path Root = mkdtemp(Template);
		FStandInPackageDesc Desc;
		Desc.Assets.SetNum(AssetsPerPackage);
		for (int32 Index = 0; Index < LookUpPackageCount; ++Index)
		{
			Desc.PackageName = FString::Printf(TEXT("/Game/Many/%d/P_%d"), Index / 100, Index);
			for (int32 A = 0; A < AssetsPerPackage; ++A)
			{
				// Package 7 holds P_7_0 to P_7_4; the first is a static mesh, the other four are
				// materials.
				Desc.Assets[A].Name = FString::Printf(TEXT("P_%d_%d"), Index, A);
				Desc.Assets[A].ClassPath = A == 0 ? TEXT("/Script/Engine.StaticMesh") : TEXT("/Script/Engine.Material");
				Desc.Assets[A].Tags = {{TEXT("Triangles"), TEXT("12")}};
			}
			const std::filesystem::path Folder = Root / "Content" / "Many" / std::to_string(Index / 100);
			std::filesystem::create_directories(Folder);
			FString Error;
			const std::string File = (Folder / ("P_" + std::to_string(Index) + ".uasset")).string();
			if (!UE::StandIn::WriteStandInPackageToFile(Desc, UE::StandIn::Utf8ToFString(File), Error))
			{
				UE_LOG(LogStandIn, Error, TEXT("Benchmark content not written: %s"), *Error);
				break;
			}
		}
		return Root;
	}

	struct FNameHash
	{
		size_t operator()(FName Name) const { return GetTypeHash(Name); }
	};

	// 10,000 look-ups by package name through the registry and, over the same records, through a plain hash map
	// from package name to its assets; both copy the answer into an array. Timed in pairs in every iteration:
	// the reported time is the registry's, "floor_ms" the map's and "ratio" the quotient of the two.
	void BM_LookUpsByPackageNameIn50000Assets(benchmark::State& State)
	{
		const std::filesystem::path Root = WriteLookUpContent();
		FPackageName::RegisterMountPoint(TEXT("/Game/"), UE::StandIn::Utf8ToFString((Root / "Content").string()));
		FModuleManager::Get().UnloadModule(FName(TEXT("AssetRegistry")));
		IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(FName(TEXT("AssetRegistry"))).Get();
		Registry.ScanPathsSynchronous({TEXT("/Game")}, true);
		TArray<FAssetData> All;
		Registry.GetAllAssets(All, true);
		// Filled from the registry's own answer, so both sides search the same records.
		std::unordered_map<FName, TArray<FAssetData>, FNameHash> Floor;
		for (const FAssetData& Asset : All)
		{
			Floor[Asset.PackageName].Add(Asset);
		}
		TArray<FName> Queries;
		for (int32 Index = 0; Index < LookUpCount; ++Index)
		{
			// Scatters the queries in an order that is the same in every run: index 1 gives
			// package 5761, and index 2 wraps around 32 bits to 1013904226, which gives 4226. The
			// product must stay unsigned, as signed overflow is undefined. Packages may repeat.
			const int32 Package = (int32)(((uint32)Index * 2654435761u) % (uint32)LookUpPackageCount);
			Queries.Add(FName(*FString::Printf(TEXT("/Game/Many/%d/P_%d"), Package / 100, Package)));
		}
		if (All.Num() != LookUpPackageCount * AssetsPerPackage)
		{
			State.SkipWithError(TCHAR_TO_UTF8(*FString::Printf(TEXT("the registry found %d of the assets"), All.Num())));
		}
		double FloorSeconds = 0.0;
		double ProjectSeconds = 0.0;
		// The registry's loop adds the size of each answer and the map's loop subtracts it, so
		// equal totals end at zero. Only numbers of assets are compared, not the assets
		// themselves.
		int64 Found = 0;
		for (auto _ : State)
		{
			TArray<FAssetData> Out;
			const auto Start = std::chrono::steady_clock::now();
			for (FName Name : Queries)
			{
				Registry.GetAssetsByPackageName(Name, Out, true);
				Found += Out.Num();
				// Emptied after each query so that Num counts one answer; Reset keeps the memory
				// for the next.
				Out.Reset();
			}
			const auto Middle = std::chrono::steady_clock::now();
			for (FName Name : Queries)
			{
				// find rather than the index operator, which would insert an empty array for an
				// unknown name.
				const auto It = Floor.find(Name);
				if (It != Floor.end())
				{
					Out.Append(It->second);
				}
				Found -= Out.Num();
				Out.Reset();
			}
			const auto End = std::chrono::steady_clock::now();
			const double Project = std::chrono::duration<double>(Middle - Start).count();
			ProjectSeconds += Project;
			FloorSeconds += std::chrono::duration<double>(End - Middle).count();
			State.SetIterationTime(Project);
		}
		if (Found != 0)
		{
			State.SkipWithError("the registry and the map answered differently");
		}
		// The mean per iteration, as the registry's reported time is, while the ratio divides the
		// summed times; above 1 the registry is the slower one.
		State.counters["floor_ms"] = FloorSeconds * 1000.0 / (double)State.iterations();
		State.counters["ratio"] = ProjectSeconds / FloorSeconds;
		FPackageName::UnRegisterMountPoint(TEXT("/Game/"), UE::StandIn::Utf8ToFString((Root / "Content").string()));
		std::filesystem::remove_all(Root);
	}
	// UseManualTime makes the value given to SetIterationTime the reported one. The fixed count
	// spares trial runs, each of which would write the 10,000 packages again.
	BENCHMARK(BM_LookUpsByPackageNameIn50000Assets)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
}
