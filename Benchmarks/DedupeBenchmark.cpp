// Hard-link deduplication of a library of 10,000 package files of which a third are copies of others,
// against hashing the same files with the system's md5sum in the same run: the dedupe pass hashes every
// file once and then compares and links only the copies, so md5sum's time is its floor.

#include "BenchmarkTempFolder.h"
#include "CoreMinimal.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "ZellvaneDedupe.h"
#include "ZellvaneSubsystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
	constexpr int32 FileCount = 10000;
	constexpr int32 FilesPerEntry = 20;

	struct FBenchLibrary
	{
		FString Root;
		FString Assets;
		TArray<FString> Copies;
		TArray<FString> CopySources;
		int64 Bytes = 0;
	};

	TArray<uint8> MakeContent(int32 Seed)
	{
		uint32 State = 2166136261u ^ (uint32)Seed;
		const int32 Size = 4096 + (int32)((State * 2654435761u) % 28672u);
		TArray<uint8> Bytes;
		Bytes.SetNumUninitialized(Size);
		for (int32 Index = 0; Index < Size; ++Index)
		{
			State = State * 1664525u + 1013904223u;
			Bytes[Index] = (uint8)(State >> 24);
		}
		return Bytes;
	}

	FString EntryFolder(const FBenchLibrary& Library, int32 Entry)
	{
		return FPaths::Combine(Library.Assets, FString::Printf(TEXT("Props/Entry%04d__%08X"), Entry, Entry));
	}

	FString EntryFile(const FBenchLibrary& Library, int32 Index)
	{
		return FPaths::Combine(EntryFolder(Library, Index / FilesPerEntry), FString::Printf(TEXT("File%02d.uasset"), Index % FilesPerEntry));
	}

	// Each folder is an entry of the library whose record names its files: the manager's start clears up folders it
	// cannot tell from a write cut short, and the pass touches only the files that records name, so a pass over
	// folders or records without them would measure nothing.
	void WriteEntryRecords(const FBenchLibrary& Library)
	{
		for (int32 EntryIndex = 0; EntryIndex * FilesPerEntry < FileCount; ++EntryIndex)
		{
			FZellvaneEntry Entry;
			Entry.Id = FString::Printf(TEXT("%08X000000000000000000000000"), EntryIndex);
			Entry.DisplayName = FString::Printf(TEXT("Entry%04d"), EntryIndex);
			Entry.Category = TEXT("Props");
			Entry.EntryFolder = EntryFolder(Library, EntryIndex);
			for (int32 Index = EntryIndex * FilesPerEntry; Index < FMath::Min((EntryIndex + 1) * FilesPerEntry, FileCount); ++Index)
			{
				FZellvaneFileRecord& Record = Entry.Files.AddDefaulted_GetRef();
				Record.FileNameInEntry = FPaths::GetCleanFilename(EntryFile(Library, Index));
				Record.PackageName = FString::Printf(TEXT("/Game/Props/%s/%s"), *Entry.DisplayName, *FPaths::GetBaseFilename(Record.FileNameInEntry));
				Record.ClassName = TEXT("StaticMesh");
				Record.RelativePath = FString::Printf(TEXT("Props/%s/%s"), *Entry.DisplayName, *Record.FileNameInEntry);
				Record.SizeBytes = IFileManager::Get().FileSize(*EntryFile(Library, Index));
			}
			FString Error;
			FDateTime Time;
			int64 Size = 0;
			if (!FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size))
			{
				fprintf(stderr, "DedupeBenchmark: could not write the record of %s: %s\n", TCHAR_TO_UTF8(*Entry.DisplayName), TCHAR_TO_UTF8(*Error));
			}
		}
	}

	// A run that hashed fewer files than the library holds measured something else: it fails.
	bool HashedEveryFile(benchmark::State& State, const FZellvaneDedupeStats& Stats)
	{
		if (Stats.Scanned >= FileCount)
		{
			return true;
		}
		State.SkipWithError(TCHAR_TO_UTF8(*FString::Printf(TEXT("the pass hashed %d of the library's %d files"), Stats.Scanned, FileCount)));
		return false;
	}

	// Every third file repeats an earlier unique one, so the copies lie in other entry folders.
	const FBenchLibrary& GetLibrary()
	{
		static FBenchLibrary Library = [] {
			FBenchLibrary Made;
			char Template[] = "/tmp/oxtarra-dedupe-bench-XXXXXX";
			Made.Root = UE::StandIn::Utf8ToFString(mkdtemp(Template));
			const FString Config = FPaths::Combine(Made.Root, TEXT("config"));
			setenv("XDG_CONFIG_HOME", TCHAR_TO_UTF8(*Config), 1);
			setenv("HOME", TCHAR_TO_UTF8(*Made.Root), 1);
			const FString LibraryRoot = FPaths::Combine(Made.Root, TEXT("Library"));
			FFileHelper::SaveStringToFile(FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Bench\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Bench\"}"), *LibraryRoot),
				*FPaths::Combine(Config, TEXT("Oxtarra"), TEXT("settings.json")));
			Made.Assets = FPaths::Combine(LibraryRoot, TEXT("Assets"));
			TArray<FString> Uniques;
			for (int32 Index = 0; Index < FileCount; ++Index)
			{
				const FString Path = EntryFile(Made, Index);
				const bool bCopy = Index % 3 == 2;
				const TArray<uint8> Content = MakeContent(bCopy ? (Index * 7919) % Uniques.Num() : Uniques.Num());
				FFileHelper::SaveArrayToFile(Content, *Path);
				Made.Bytes += Content.Num();
				if (bCopy)
				{
					Made.Copies.Add(Path);
					Made.CopySources.Add(Uniques[(Index * 7919) % Uniques.Num()]);
				}
				else
				{
					Uniques.Add(Path);
				}
			}
			WriteEntryRecords(Made);
			return Made;
		}();
		// The ~130 MB folder goes at exit, after the last benchmark that uses it.
		static const FBenchmarkTempFolderRemoval Removal(UE::StandIn::FStringToUtf8(Library.Root));
		return Library;
	}

	// Turns every link of the last run back into a copy of its own, so each run has the same work.
	void UnlinkCopies(const FBenchLibrary& Library)
	{
		for (int32 Index = 0; Index < Library.Copies.Num(); ++Index)
		{
			TArray<uint8> Bytes;
			FFileHelper::LoadFileToArray(Bytes, *Library.CopySources[Index]);
			IFileManager::Get().Delete(*Library.Copies[Index], false, true, true);
			FFileHelper::SaveArrayToFile(Bytes, *Library.Copies[Index]);
		}
	}

	std::string Md5sumCommand(const FBenchLibrary& Library)
	{
		return "find '" + UE::StandIn::FStringToUtf8(Library.Assets) + "' -type f -name '*.uasset' -print0 | xargs -0 md5sum > /dev/null";
	}

	// The live run and md5sum of the same files in pairs per iteration: the reported time is the run's,
	// "floor_ms" md5sum's and "ratio" their quotient.
	void BM_DedupeLibraryLive(benchmark::State& State)
	{
		const FBenchLibrary& Library = GetLibrary();
		FZellvaneManager::Get();
		const std::string Command = Md5sumCommand(Library);
		FZellvaneDedupeStats Stats;
		double RunSeconds = 0.0;
		double FloorSeconds = 0.0;
		for (auto _ : State)
		{
			UnlinkCopies(Library);
			const auto Start = std::chrono::steady_clock::now();
			Stats = ZellvaneDedupe::DedupeLibrary({});
			const auto Middle = std::chrono::steady_clock::now();
			if (!HashedEveryFile(State, Stats))
			{
				break;
			}
			if (std::system(Command.c_str()) != 0)
			{
				State.SkipWithError("md5sum failed");
				break;
			}
			const auto End = std::chrono::steady_clock::now();
			const double Run = std::chrono::duration<double>(Middle - Start).count();
			RunSeconds += Run;
			FloorSeconds += std::chrono::duration<double>(End - Middle).count();
			State.SetIterationTime(Run);
		}
		State.counters["files"] = Stats.Scanned;
		State.counters["linked"] = Stats.Linked;
		State.counters["verified"] = Stats.Verified;
		State.counters["floor_ms"] = FloorSeconds * 1000.0 / (double)State.iterations();
		State.counters["ratio"] = RunSeconds / FloorSeconds;
		State.SetBytesProcessed((int64_t)State.iterations() * Library.Bytes);
	}

	void BM_DedupeLibraryDry(benchmark::State& State)
	{
		const FBenchLibrary& Library = GetLibrary();
		FZellvaneManager::Get();
		UnlinkCopies(Library);
		FZellvaneDedupeStats Stats;
		for (auto _ : State)
		{
			Stats = ZellvaneDedupe::DedupeLibrary({TEXT("dry")});
			if (!HashedEveryFile(State, Stats))
			{
				break;
			}
		}
		State.counters["files"] = Stats.Scanned;
		State.counters["duplicates"] = Stats.Linked;
		State.SetBytesProcessed((int64_t)State.iterations() * Library.Bytes);
	}

	void BM_Md5sumSameFiles(benchmark::State& State)
	{
		const FBenchLibrary& Library = GetLibrary();
		const std::string Command = Md5sumCommand(Library);
		for (auto _ : State)
		{
			if (std::system(Command.c_str()) != 0)
			{
				State.SkipWithError("md5sum failed");
				break;
			}
		}
		State.counters["files"] = FileCount;
		State.SetBytesProcessed((int64_t)State.iterations() * Library.Bytes);
	}
}

BENCHMARK(BM_DedupeLibraryLive)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_DedupeLibraryDry)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Md5sumSameFiles)->Unit(benchmark::kMillisecond)->Iterations(3);
