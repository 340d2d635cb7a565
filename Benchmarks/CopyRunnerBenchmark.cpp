// The copy runner on 1,000 files of mixed sizes, against `cp -r` of the same tree in the same run.
#include "ZellvaneCopyRunner.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace
{
	// Builds one source tree on first use and lets two benchmarks copy it, the runner into "dst"
	// and cp into "cp", both beside "src" under one temporary root. The job list is kept without
	// destinations, and both benchmarks take their file and byte totals from the fixture, so their
	// rates compare directly. Each target is removed before a round while the clock is stopped.
	struct FTreeFixture
	{
		FString Root;
		TArray<FZellvaneCopyJob> Jobs;
		int64 Bytes = 0;

		FTreeFixture()
		{
			char Template[] = "/tmp/oxtarra-copybench-XXXXXX";
			Root = UE::StandIn::Utf8ToFString(mkdtemp(Template));
			for (int32 I = 0; I < 1000; ++I)
			{
				// Mostly small packages, some medium, a few large: 1 KB to 4 MB.
				const int32 Size = (I % 50 == 0) ? 4 << 20 : (I % 10 == 0 ? 256 << 10 : 1024 + (I * 37) % 16384);
				TArray<uint8> Data;
				Data.SetNumZeroed(Size);
				for (int32 B = 0; B < Size; B += 4096)
				{
					Data[B] = (uint8)(I + B);
				}
				FZellvaneCopyJob Job;
				Job.SourceFile = FPaths::Combine(Root, TEXT("src"), FString::Printf(TEXT("Folder%02d/File%04d.uasset"), I % 20, I));
				Job.SizeBytes = Size;
				FFileHelper::SaveArrayToFile(Data, *Job.SourceFile);
				Jobs.Add(Job);
				Bytes += Size;
			}
		}
		~FTreeFixture()
		{
			const std::string Command = "rm -rf '" + UE::StandIn::FStringToUtf8(Root) + "'";
			(void)std::system(Command.c_str());
		}
		TArray<FZellvaneCopyJob> JobsInto(const FString& Dest) const
		{
			TArray<FZellvaneCopyJob> Result = Jobs;
			for (FZellvaneCopyJob& Job : Result)
			{
				// Only the folder below the root changes: ".../src/Folder01/File0001.uasset"
				// becomes ".../dst/Folder01/File0001.uasset".
				Job.DestFile = Job.SourceFile.Replace(TEXT("/src/"), *(TEXT("/") + Dest + TEXT("/")));
			}
			return Result;
		}
	};

	FTreeFixture& Fixture()
	{
		static FTreeFixture Instance;
		return Instance;
	}

	void RemoveTree(const FString& Path)
	{
		// The flags accept a folder that does not exist, as before the first round, and delete one
		// with all its contents.
		IFileManager::Get().DeleteDirectory(*Path, false, true);
	}
}

static void BM_CopyRunner(benchmark::State& State)
{
	const FTreeFixture& Tree = Fixture();
	const TArray<FZellvaneCopyJob> Jobs = Tree.JobsInto(TEXT("dst"));
	for (auto _ : State)
	{
		State.PauseTiming();
		RemoveTree(FPaths::Combine(Tree.Root, TEXT("dst")));
		State.ResumeTiming();
		const FZellvaneCopyResult Result = FZellvaneCopyRunner::RunSync(Jobs);
		benchmark::DoNotOptimize(Result.CopiedCount);
	}
	State.SetItemsProcessed(State.iterations() * Jobs.Num());
	State.SetBytesProcessed(State.iterations() * Tree.Bytes);
}
BENCHMARK(BM_CopyRunner)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

static void BM_CpDashR(benchmark::State& State)
{
	const FTreeFixture& Tree = Fixture();
	const std::string Src = UE::StandIn::FStringToUtf8(FPaths::Combine(Tree.Root, TEXT("src")));
	const std::string Dst = UE::StandIn::FStringToUtf8(FPaths::Combine(Tree.Root, TEXT("cp")));
	for (auto _ : State)
	{
		State.PauseTiming();
		// With the target still there, cp -r would put the tree inside it as "cp/src" instead of
		// making it anew.
		RemoveTree(FPaths::Combine(Tree.Root, TEXT("cp")));
		State.ResumeTiming();
		const std::string Command = "cp -r '" + Src + "' '" + Dst + "'";
		benchmark::DoNotOptimize(std::system(Command.c_str()));
	}
	State.SetItemsProcessed(State.iterations() * Tree.Jobs.Num());
	State.SetBytesProcessed(State.iterations() * Tree.Bytes);
}
// Wall time is needed here because cp runs in a child process, whose work does not show in this
// process's CPU time.
BENCHMARK(BM_CpDashR)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
