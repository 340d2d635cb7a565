// The details pane built for an entry of 200 files, as a tile click builds it (every row, the registry lookup and
// the check of every file on disk). Beside it, in the same run, the file check alone (VerifyEntryFiles of the same
// entry): the part of the build that touches the disk once per file.
#include "CoreMinimal.h"
#include "BenchmarkLibrarySandbox.h"
#include "SZellvaneBrowser.h"
#include "ZellvaneSubsystem.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
	constexpr int32 NumFiles = 200;

	struct FDetailsPaneFixture
	{
		FBenchmarkLibrarySandbox Sandbox{"oxtarra-detailsbench"};
		TSharedPtr<SZellvaneBrowser> Panel;
		FZellvaneEntryPtr Entry;

		FDetailsPaneFixture()
		{
			FZellvaneManager& Manager = FZellvaneManager::Get();
			FZellvaneEntry Stored;
			Stored.Id = TEXT("DE7A115000000000000000000000000A");
			Stored.DisplayName = TEXT("SM_Village");
			Stored.Category = TEXT("Props/Village");
			Stored.PrimaryObjectPath = TEXT("/Game/Village/SM_Village.SM_Village");
			Stored.Tags = {TEXT("类型:静态网格体"), TEXT("wood"), TEXT("stone"), TEXT("roof")};
			Stored.EntryFolder = Manager.MakeEntryFolderPath(Stored.Category, Stored.DisplayName, Stored.Id);
			IFileManager::Get().MakeDirectory(*Stored.EntryFolder, true);
			for (int32 Index = 0; Index < NumFiles; ++Index)
			{
				FZellvaneFileRecord& Record = Stored.Files.AddDefaulted_GetRef();
				Record.RelativePath = FString::Printf(TEXT("Game/Village/SM_Part_%03d.uasset"), Index);
				Record.FileNameInEntry = FString::Printf(TEXT("SM_Part_%03d.uasset"), Index);
				Record.SizeBytes = 4096;
				FFileHelper::SaveStringToFile(TEXT("x"), *FPaths::Combine(Stored.EntryFolder, Record.FileNameInEntry));
			}
			FString Error;
			FDateTime Time;
			int64 Size = 0;
			FZellvaneManager::WriteEntryJsonFile(Stored, Error, Time, Size);
			Manager.RefreshLibrary();
			Entry = Manager.FindEntryById(Stored.Id);
			Panel = SNew(SZellvaneBrowser).bNextLayout(true);
			Panel->FocusedEntry = Entry;
		}
	};

	FDetailsPaneFixture& Fixture()
	{
		static FDetailsPaneFixture Bench;
		return Bench;
	}
}

// The build and the file check in pairs per iteration: the reported time is the build's, "verify_ms" the file
// check's and "ratio" their quotient.
static void BM_DetailsPaneBuild(benchmark::State& State)
{
	FDetailsPaneFixture& Bench = Fixture();
	if (!Bench.Entry.IsValid() || Bench.Entry->Files.Num() != NumFiles)
	{
		State.SkipWithError("the entry was not stored");
		return;
	}
	double BuildSeconds = 0.0;
	double VerifySeconds = 0.0;
	for (auto _ : State)
	{
		const auto Start = std::chrono::steady_clock::now();
		TSharedRef<SWidget> Pane = Bench.Panel->BuildDetailsPanel();
		const double Build = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
		benchmark::DoNotOptimize(&Pane.Get());
		BuildSeconds += Build;
		State.SetIterationTime(Build);
		const auto VerifyStart = std::chrono::steady_clock::now();
		TArray<FString> Missing;
		const int32 MissingCount = FZellvaneManager::Get().VerifyEntryFiles(*Bench.Entry, Missing);
		VerifySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - VerifyStart).count();
		if (MissingCount != 0)
		{
			State.SkipWithError("files of the entry are missing");
		}
	}
	State.counters["files"] = NumFiles;
	State.counters["verify_ms"] = VerifySeconds * 1000.0 / (double)State.iterations();
	State.counters["ratio"] = BuildSeconds / VerifySeconds;
}
BENCHMARK(BM_DetailsPaneBuild)->Unit(benchmark::kMillisecond)->Iterations(50)->UseManualTime();
