// A 200 MB bundle written and read by the plugin's own ZIP code, against `zip -0` and `unzip` of the same
// files in the same run.
#include "ZellvaneZip.h"
#include "ZellvaneZipRead.h"

#include "HAL/FileManager.h"
#include "Logging/LogMacros.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
	// This is 209,715,200 bytes, and a lower bound: the fixture adds whole files until the total
	// reaches it.
	constexpr int64 BundleBytes = 200ll << 20;

	// An entry folder as a large export carries it: a few big packages, many small ones, a thumbnail.
	struct FBundleFixture
	{
		FString Root;
		FString Entry;
		// Counts package data only; entry.json raises Files but not this total.
		int64 Bytes = 0;
		int32 Files = 0;

		FBundleFixture()
		{
			// mkdtemp writes the final name over the X characters, so this has to be a writable
			// array and not a pointer to a literal.
			char Template[] = "/tmp/oxtarra-zipbench-XXXXXX";
			Root = UE::StandIn::Utf8ToFString(mkdtemp(Template));
			Entry = FPaths::Combine(Root, TEXT("Tower__AB12CD34"));
			int32 Index = 0;
			while (Bytes < BundleBytes)
			{
				// The size follows from the index alone, so each run gets the same mix: index 0
				// and 25 give 24 MiB, index 5 gives 1 MiB, and index 1 gives 16384 + 7919 = 24303
				// bytes.
				const int32 Size = (Index % 25 == 0) ? (24 << 20) : (Index % 5 == 0 ? (1 << 20) : 16384 + (Index * 7919) % 262144);
				TArray<uint8> Data;
				Data.SetNumUninitialized(Size);
				// Seeding with the index gives the files different contents that are still the
				// same on each run.
				uint32 State = 2166136261u + Index;
				for (int32 B = 0; B < Size; ++B)
				{
					State = State * 1664525u + 1013904223u;
					// The top byte is taken because the low bits of such a generator repeat after
					// short cycles.
					Data[B] = (uint8)(State >> 24);
				}
				const FString Path = FPaths::Combine(Entry, FString::Printf(TEXT("Content%02d/Package%04d.uasset"), Index % 12, Index));
				FFileHelper::SaveArrayToFile(Data, *Path);
				Bytes += Size;
				++Files;
				++Index;
			}
			FFileHelper::SaveStringToFile(TEXT("{\"FormatVersion\": 1}"), *FPaths::Combine(Entry, TEXT("entry.json")));
			++Files;
		}

		~FBundleFixture()
		{
			// The archives and unpacked folders of the benchmarks also lie under Root, so this one
			// removal at program exit clears them too.
			Run("rm -rf '" + Utf8(Root) + "'");
		}

		FString Path(const TCHAR* Name) const { return FPaths::Combine(Root, Name); }

		static std::string Utf8(const FString& Text) { return UE::StandIn::FStringToUtf8(Text); }

		static int Run(const std::string& Command) { return std::system(Command.c_str()); }
	};

	FBundleFixture& Fixture()
	{
		// Each benchmark asks for the fixture before its timed loop, so the cost of writing the
		// bundle stays out of the results.
		static FBundleFixture Instance;
		return Instance;
	}

	bool HasTool(const char* Name)
	{
		// The shell's "command -v" exits with 0 only if it finds the tool; its output is
		// discarded.
		return FBundleFixture::Run(std::string("command -v ") + Name + " >/dev/null 2>&1") == 0;
	}

	void Report(benchmark::State& State)
	{
		State.SetBytesProcessed(State.iterations() * Fixture().Bytes);
		State.counters["files"] = Fixture().Files;
	}

	void BM_ZellvaneZipWrite(benchmark::State& State)
	{
		FBundleFixture& Bundle = Fixture();
		// The archive is left in place afterwards, and the read benchmarks use it if it exists.
		const FString ZipPath = Bundle.Path(TEXT("own.zip"));
		for (auto _ : State)
		{
			int32 Count = 0;
			FString Error;
			if (!ZellvaneZip::ZipDirectory(Bundle.Entry, ZipPath, Count, Error))
			{
				State.SkipWithError(FBundleFixture::Utf8(Error).c_str());
				return;
			}
		}
		Report(State);
	}

	void BM_InfoZipStoredWrite(benchmark::State& State)
	{
		if (!HasTool("zip"))
		{
			State.SkipWithError("zip is not installed");
			return;
		}
		FBundleFixture& Bundle = Fixture();
		// An existing archive would be updated by zip instead of written anew, hence the rm before
		// each pass. The cd makes the stored names start at the entry folder.
		const std::string Command = "cd '" + FBundleFixture::Utf8(Bundle.Root) + "' && rm -f infozip.zip && zip -0 -q -r infozip.zip Tower__AB12CD34";
		for (auto _ : State)
		{
			if (FBundleFixture::Run(Command) != 0)
			{
				State.SkipWithError("zip failed");
				return;
			}
		}
		Report(State);
	}

	void BM_ZellvaneZipRead(benchmark::State& State)
	{
		FBundleFixture& Bundle = Fixture();
		const FString ZipPath = Bundle.Path(TEXT("own.zip"));
		int32 Count = 0;
		FString Error;
		// The write benchmark may have been filtered out of this run, so the archive is made here
		// if needed, before timing starts.
		if (!IFileManager::Get().FileExists(*ZipPath) && !ZellvaneZip::ZipDirectory(Bundle.Entry, ZipPath, Count, Error))
		{
			State.SkipWithError(FBundleFixture::Utf8(Error).c_str());
			return;
		}
		const FString Target = Bundle.Path(TEXT("own-out"));
		for (auto _ : State)
		{
			// Removing the last pass's output is not timed, and it makes each pass create its
			// files instead of overwriting them.
			State.PauseTiming();
			FBundleFixture::Run("rm -rf '" + FBundleFixture::Utf8(Target) + "'");
			State.ResumeTiming();
			if (!ZellvaneZip::UnzipToDirectory(ZipPath, Target, Count, Error))
			{
				State.SkipWithError(FBundleFixture::Utf8(Error).c_str());
				return;
			}
		}
		Report(State);
	}

	void BM_InfoZipRead(benchmark::State& State)
	{
		if (!HasTool("unzip"))
		{
			State.SkipWithError("unzip is not installed");
			return;
		}
		FBundleFixture& Bundle = Fixture();
		const FString ZipPath = Bundle.Path(TEXT("own.zip"));
		int32 Count = 0;
		FString Error;
		// Both readers unpack the archive made by ZipDirectory, so their times differ by the
		// reading side alone.
		if (!IFileManager::Get().FileExists(*ZipPath) && !ZellvaneZip::ZipDirectory(Bundle.Entry, ZipPath, Count, Error))
		{
			State.SkipWithError(FBundleFixture::Utf8(Error).c_str());
			return;
		}
		const std::string Target = FBundleFixture::Utf8(Bundle.Path(TEXT("unzip-out")));
		const std::string Command = "unzip -q -o '" + FBundleFixture::Utf8(ZipPath) + "' -d '" + Target + "'";
		for (auto _ : State)
		{
			State.PauseTiming();
			FBundleFixture::Run("rm -rf '" + Target + "'");
			State.ResumeTiming();
			if (FBundleFixture::Run(Command) != 0)
			{
				State.SkipWithError("unzip failed");
				return;
			}
		}
		Report(State);
	}
}

// Wall-clock time is needed for a fair comparison: zip and unzip work in child processes, whose
// CPU time does not count as this process's own.
BENCHMARK(BM_ZellvaneZipWrite)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_InfoZipStoredWrite)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ZellvaneZipRead)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_InfoZipRead)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
