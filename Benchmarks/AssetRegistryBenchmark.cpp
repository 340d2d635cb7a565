#include "AssetRegistry/AssetRegistryModule.h"
#include "Misc/PackageName.h"
#include "UObject/StandInPackageWriter.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace
{
	constexpr int32 PackageCount = 5000;

	// A folder of small packages, each with one asset, three tags and a dependency on the previous package.
	std::filesystem::path WriteContent()
	{
		char Template[] = "/tmp/oxtarra-bench-registry-XXXXXX";
		const std::filesystem::path Root = mkdtemp(Template);
		FStandInPackageDesc Desc;
		Desc.Assets.AddDefaulted();
		Desc.Assets[0].ClassPath = TEXT("/Script/Engine.StaticMesh");
		for (int32 Index = 0; Index < PackageCount; ++Index)
		{
			const FString Name = FString::Printf(TEXT("SM_%d"), Index);
			Desc.PackageName = FString::Printf(TEXT("/Game/Bulk/%d/%s"), Index / 100, *Name);
			Desc.Assets[0].Name = Name;
			Desc.Assets[0].Tags = {{TEXT("Triangles"), TEXT("12")}, {TEXT("Vertices"), TEXT("24")}, {TEXT("LODs"), TEXT("1")}};
			Desc.Dependencies.Reset();
			if (Index > 0)
			{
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
		State.counters["packages/s"] = benchmark::Counter((double)PackageCount * State.iterations(), benchmark::Counter::kIsRate);
		FPackageName::UnRegisterMountPoint(TEXT("/Game/"), UE::StandIn::Utf8ToFString((Root / "Content").string()));
		std::filesystem::remove_all(Root);
	}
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
		if (Assets.Num() != PackageCount)
		{
			State.SkipWithError(TCHAR_TO_UTF8(*FString::Printf(TEXT("the registry found %d of the packages"), Assets.Num())));
		}
		for (auto _ : State)
		{
			Registry.ScanPathsSynchronous({TEXT("/Game")}, true);
		}
		FPackageName::UnRegisterMountPoint(TEXT("/Game/"), UE::StandIn::Utf8ToFString((Root / "Content").string()));
		std::filesystem::remove_all(Root);
	}
	BENCHMARK(BM_UnchangedRescanOf5000Packages)->Unit(benchmark::kMillisecond);
}
