// The console's library health report on a library of 10,000 entries, against "du -sb" of the same folder in
// the same iteration: the report walks every entry folder and the whole root, so one walk of the root by du is
// its floor.

#include "BenchmarkLibrarySandbox.h"
#include "CoreMinimal.h"
#include "ZellvaneCommands.h"
#include "ZellvaneSubsystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace
{
	constexpr int32 EntryCount = 10000;

	void FillLibrary()
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		for (int32 Index = 0; Index < EntryCount; ++Index)
		{
			FZellvaneEntry Entry;
			Entry.Id = FString::Printf(TEXT("%08X000000000000000000000000"), Index);
			Entry.DisplayName = FString::Printf(TEXT("Entry%05d"), Index);
			Entry.Category = FString::Printf(TEXT("Props/Set%02d"), Index % 40);
			Entry.PrimaryPackage = TEXT("/Game/Props/") + Entry.DisplayName;
			Entry.EntryFolder = Manager.MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
			const FString Asset = FString::ChrN(512 + (Index * 37) % 4096, TEXT('a'));
			FFileHelper::SaveStringToFile(Asset, *FPaths::Combine(Entry.EntryFolder, Entry.DisplayName + TEXT(".uasset")));
			FString Error;
			FDateTime Time;
			int64 Size = 0;
			FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size);
		}
		Manager.RefreshLibrary();
	}

	// Made once per run and removed at exit; the library is filled right after the sandbox points the settings at it.
	FBenchmarkLibrarySandbox& GetSandbox()
	{
		static FBenchmarkLibrarySandbox Sandbox("oxtarra-console-bench");
		static const bool bFilled = (FillLibrary(), true);
		(void)bFilled;
		return Sandbox;
	}

	void BM_LibraryHealthAgainstDu(benchmark::State& State)
	{
		FBenchmarkLibrarySandbox& Sandbox = GetSandbox();
		const std::string Command = "du -sb '" + UE::StandIn::FStringToUtf8(Sandbox.Library) + "' > /dev/null";
		double RunSeconds = 0.0;
		double FloorSeconds = 0.0;
		for (auto _ : State)
		{
			const auto Start = std::chrono::steady_clock::now();
			ZellvaneCommands::HandleLibraryHealth({});
			const auto Middle = std::chrono::steady_clock::now();
			if (std::system(Command.c_str()) != 0)
			{
				State.SkipWithError("du failed");
				break;
			}
			const auto End = std::chrono::steady_clock::now();
			const double Run = std::chrono::duration<double>(Middle - Start).count();
			RunSeconds += Run;
			FloorSeconds += std::chrono::duration<double>(End - Middle).count();
			State.SetIterationTime(Run);
		}
		State.counters["entries"] = FZellvaneManager::Get().GetEntries().Num();
		State.counters["floor_ms"] = FloorSeconds * 1000.0 / (double)State.iterations();
		State.counters["ratio"] = RunSeconds / FloorSeconds;
	}
}

BENCHMARK(BM_LibraryHealthAgainstDu)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
