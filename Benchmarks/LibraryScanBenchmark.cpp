// Scanning a library of 10,000 realistic entries: cold (no index, every entry.json parsed), from the index
// file, and with the manager's in-memory list standing in for the index; against the bare cost of asking
// the time and size of the same 10,000 files.
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"

#include "HAL/FileManager.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace
{
	constexpr int32 NumEntries = 10000;

	struct FLibraryFixture
	{
		FString Root;
		TArray<FString> JsonPaths;

		FLibraryFixture()
		{
			char Template[] = "/tmp/oxtarra-bench-XXXXXX";
			Root = UE::StandIn::Utf8ToFString(mkdtemp(Template));
			const FString Settings = FPaths::Combine(Root, TEXT("config"));
			setenv("XDG_CONFIG_HOME", TCHAR_TO_UTF8(*Settings), 1);
			setenv("HOME", TCHAR_TO_UTF8(*Root), 1);
			FZellvaneSettings::Get().Load();
			FZellvaneSettings::Get().SetLibraryRoot(FPaths::Combine(Root, TEXT("Library")));
			for (int32 I = 0; I < NumEntries; ++I)
			{
				FZellvaneEntry Entry;
				Entry.Id = FGuid::NewGuid().ToString();
				Entry.DisplayName = FString::Printf(TEXT("SM_Prop_%05d"), I);
				Entry.Category = FString::Printf(TEXT("Props/Set%02d"), I % 40);
				Entry.Tags = {TEXT("wood"), TEXT("类型:StaticMesh"), TEXT("interior")};
				Entry.Description = TEXT("A prop saved from the demo project, with its materials and textures.");
				Entry.PrimaryPackage = TEXT("/Game/Props/") + Entry.DisplayName;
				Entry.PrimaryObjectPath = Entry.PrimaryPackage + TEXT(".") + Entry.DisplayName;
				Entry.PrimaryClass = TEXT("StaticMesh");
				Entry.CreatedUtc = Entry.UpdatedUtc = FString::Printf(TEXT("2026-%02d-%02dT10:00:00Z"), 1 + I % 12, 1 + I % 28);
				for (int32 F = 0; F < 4; ++F)
				{
					FZellvaneFileRecord& File = Entry.Files.AddDefaulted_GetRef();
					File.PackageName = FString::Printf(TEXT("/Game/Props/Deps/T_%05d_%d"), I, F);
					File.ClassName = TEXT("Texture2D");
					File.RelativePath = File.PackageName.RightChop(1) + TEXT(".uasset");
					File.FileNameInEntry = FString::Printf(TEXT("Textures/T_%05d_%d.uasset"), I, F);
					File.SizeBytes = 65536 + F;
				}
				Entry.RecomputeTotalSize();
				Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
				FString Error;
				FDateTime Time;
				int64 Size;
				FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size);
				JsonPaths.Add(FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")));
			}
		}
		~FLibraryFixture()
		{
			const std::string Command = "rm -rf '" + UE::StandIn::FStringToUtf8(Root) + "'";
			(void)std::system(Command.c_str());
		}
	};

	FLibraryFixture& Fixture()
	{
		static FLibraryFixture Instance;
		return Instance;
	}
}

static void BM_ScanCold(benchmark::State& State)
{
	Fixture();
	FZellvaneManager& Manager = FZellvaneManager::Get();
	for (auto _ : State)
	{
		State.PauseTiming();
		IFileManager::Get().Delete(*Manager.GetLibraryIndexFilePath(), false, true, true);
		State.ResumeTiming();
		Manager.RefreshLibrary();
	}
	State.counters["entries"] = Manager.GetEntries().Num();
}
BENCHMARK(BM_ScanCold)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_ScanWarmFromIndexFile(benchmark::State& State)
{
	Fixture();
	FZellvaneManager& Manager = FZellvaneManager::Get();
	// The manager may have started before the fixture wrote its entries: the index is made from a full list.
	Manager.RefreshLibrary();
	Manager.SaveLibraryIndex(Manager.GetLibraryRoot(), Manager.GetEntries());
	for (auto _ : State)
	{
		State.PauseTiming();
		// A new time stamp on the index file makes the scan load and parse it instead of reusing the list.
		IFileManager::Get().SetTimeStamp(*Manager.GetLibraryIndexFilePath(), FDateTime::UtcNow());
		State.ResumeTiming();
		Manager.RefreshLibrary();
	}
	State.counters["entries"] = Manager.GetEntries().Num();
}
BENCHMARK(BM_ScanWarmFromIndexFile)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_ScanWarmInMemory(benchmark::State& State)
{
	Fixture();
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	for (auto _ : State)
	{
		Manager.RefreshLibrary();
	}
	State.counters["entries"] = Manager.GetEntries().Num();
}
BENCHMARK(BM_ScanWarmInMemory)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_StatTenThousandFiles(benchmark::State& State)
{
	const TArray<FString>& Paths = Fixture().JsonPaths;
	for (auto _ : State)
	{
		int64 Total = 0;
		for (const FString& Path : Paths)
		{
			Total += IFileManager::Get().GetStatData(*Path).FileSize;
		}
		benchmark::DoNotOptimize(Total);
	}
}
BENCHMARK(BM_StatTenThousandFiles)->Unit(benchmark::kMillisecond)->Iterations(5);
