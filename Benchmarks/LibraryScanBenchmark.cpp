// Scanning a library of realistic entries, each against its floor in the same run over the same files:
// - cold (every entry.json parsed in every iteration) against a walk that reads and parses the same files with
//   simdjson on one thread, at 1,000, 10,000, 50,000 and 100,000 entries;
// - the parse of entry.json bytes into the entry against simdjson's parse of the same bytes;
// - a start from the index (empty list, valid index file) against the project's own cold start, each start timed in
//   a fresh process of this program, as an editor starts;
// - a refresh of an unchanged library against stat of the same entry.json files;
// - the time per entry at 1,000, 10,000 and 50,000 entries, and the peak heap of a start from the index against
//   that of a cold start;
// - the first lookup of an entry by its id right after a start from the index at 100,000 entries, and the making of
//   the lookups by id and package for 100,000 entries.
#include "ZellvaneEntryLookup.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"

#include "Async/ParallelFor.h"
#include "HAL/FileManager.h"
#include "JsonObjectConverter.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Heap accounting for the peak-memory comparison: every C++ allocation of the program goes through here. Each
// thread gathers its own balance and adds it to the shared one once it has moved by a step: counting every block
// on shared counters made the threads of a parallel decode queue on one cache line, which weighed on the times
// measured beside the peaks. The peak is then known to within a step per thread.
namespace
{
	std::atomic<int64> GLiveBytes{0};
	std::atomic<int64> GPeakBytes{0};
	constexpr int64 CountingStepBytes = 16384;
	thread_local int64 GThreadPendingBytes = 0;
	// Every allocation, counted per thread and added to the shared count 256 at a time.
	std::atomic<int64> GAllocations{0};
	thread_local int64 GThreadPendingAllocations = 0;

	void CountBytes(int64 Delta)
	{
		GThreadPendingBytes += Delta;
		if (Delta > 0 && ++GThreadPendingAllocations >= 256)
		{
			GAllocations.fetch_add(GThreadPendingAllocations, std::memory_order_relaxed);
			GThreadPendingAllocations = 0;
		}
		if (GThreadPendingBytes < CountingStepBytes && GThreadPendingBytes > -CountingStepBytes)
		{
			return;
		}
		const int64 Moved = GThreadPendingBytes;
		GThreadPendingBytes = 0;
		const int64 Live = GLiveBytes.fetch_add(Moved, std::memory_order_relaxed) + Moved;
		int64 Peak = GPeakBytes.load(std::memory_order_relaxed);
		while (Live > Peak && !GPeakBytes.compare_exchange_weak(Peak, Live, std::memory_order_relaxed))
		{
		}
	}

	// Each block carries its size in front of it: asking the allocator for a block's size on every allocation and
	// release had cost a quarter of the time of an allocation-heavy start (an index decode), much less of a
	// file-bound one, and so had tilted the comparison of the two.
	constexpr size_t BlockHeaderBytes = 16;

	void* CountedAllocOrNull(size_t Size, size_t Align) noexcept
	{
		const size_t Header = Align > BlockHeaderBytes ? Align : BlockHeaderBytes;
		const size_t Total = (Header + (Size ? Size : 1) + Align - 1) / Align * Align;
		uint8* const Block = static_cast<uint8*>(Align > BlockHeaderBytes ? std::aligned_alloc(Align, Total) : std::malloc(Total));
		if (!Block)
		{
			return nullptr;
		}
		std::memcpy(Block + Header - sizeof(size_t), &Total, sizeof(size_t));
		CountBytes((int64)Total);
		return Block + Header;
	}

	void* CountedAlloc(size_t Size, size_t Align)
	{
		void* const Block = CountedAllocOrNull(Size, Align);
		if (!Block)
		{
			throw std::bad_alloc();
		}
		return Block;
	}

	void CountedFree(void* Pointer, size_t Align)
	{
		if (Pointer)
		{
			const size_t Header = Align > BlockHeaderBytes ? Align : BlockHeaderBytes;
			uint8* const Block = static_cast<uint8*>(Pointer) - Header;
			size_t Total = 0;
			std::memcpy(&Total, Block + Header - sizeof(size_t), sizeof(size_t));
			CountBytes(-(int64)Total);
			std::free(Block);
		}
	}

	// The peak from now on, measured above what is live now.
	int64 StartPeak()
	{
		const int64 Live = GLiveBytes.load();
		GPeakBytes.store(Live);
		return Live;
	}
}

void* operator new(size_t Size) { return CountedAlloc(Size, BlockHeaderBytes); }
void* operator new[](size_t Size) { return CountedAlloc(Size, BlockHeaderBytes); }
void* operator new(size_t Size, std::align_val_t Align) { return CountedAlloc(Size, (size_t)Align); }
void* operator new[](size_t Size, std::align_val_t Align) { return CountedAlloc(Size, (size_t)Align); }
void operator delete(void* Block) noexcept { CountedFree(Block, BlockHeaderBytes); }
void operator delete[](void* Block) noexcept { CountedFree(Block, BlockHeaderBytes); }
void operator delete(void* Block, size_t) noexcept { CountedFree(Block, BlockHeaderBytes); }
void operator delete[](void* Block, size_t) noexcept { CountedFree(Block, BlockHeaderBytes); }
void operator delete(void* Block, std::align_val_t Align) noexcept { CountedFree(Block, (size_t)Align); }
void operator delete[](void* Block, std::align_val_t Align) noexcept { CountedFree(Block, (size_t)Align); }
void operator delete(void* Block, size_t, std::align_val_t Align) noexcept { CountedFree(Block, (size_t)Align); }
void operator delete[](void* Block, size_t, std::align_val_t Align) noexcept { CountedFree(Block, (size_t)Align); }
// The non-throwing forms too (simdjson's parser takes its buffers with them): left out, they would come from the
// process allocator, which replaces them as well, and their blocks would reach the counting delete above without
// the size in front of them.
void* operator new(size_t Size, const std::nothrow_t&) noexcept { return CountedAllocOrNull(Size, BlockHeaderBytes); }
void* operator new[](size_t Size, const std::nothrow_t&) noexcept { return CountedAllocOrNull(Size, BlockHeaderBytes); }
void* operator new(size_t Size, std::align_val_t Align, const std::nothrow_t&) noexcept { return CountedAllocOrNull(Size, (size_t)Align); }
void* operator new[](size_t Size, std::align_val_t Align, const std::nothrow_t&) noexcept { return CountedAllocOrNull(Size, (size_t)Align); }
void operator delete(void* Block, const std::nothrow_t&) noexcept { CountedFree(Block, BlockHeaderBytes); }
void operator delete[](void* Block, const std::nothrow_t&) noexcept { CountedFree(Block, BlockHeaderBytes); }
void operator delete(void* Block, std::align_val_t Align, const std::nothrow_t&) noexcept { CountedFree(Block, (size_t)Align); }
void operator delete[](void* Block, std::align_val_t Align, const std::nothrow_t&) noexcept { CountedFree(Block, (size_t)Align); }

namespace
{
	constexpr int32 NumEntries = 10000;

	FString MakeTempFolder(const char* Prefix)
	{
		std::string Template = std::string("/tmp/") + Prefix + "-XXXXXX";
		return UE::StandIn::Utf8ToFString(mkdtemp(Template.data()));
	}

	// Kept as plain text for the removal at exit, when the engine string may already be gone.
	std::string GProgramFolderToRemove;
	// In a process that times one start for its parent: the parent's folder, which stays the parent's to remove.
	std::string GParentProgramFolder;

	// The settings and libraries of the whole program live in a folder of their own, made once.
	const FString& ProgramFolder()
	{
		static const FString Folder = []
		{
			if (!GParentProgramFolder.empty())
			{
				const FString Given = UE::StandIn::Utf8ToFString(GParentProgramFolder);
				setenv("XDG_CONFIG_HOME", TCHAR_TO_UTF8(*FPaths::Combine(Given, TEXT("config"))), 1);
				setenv("HOME", TCHAR_TO_UTF8(*Given), 1);
				FZellvaneSettings::Get().Load();
				return Given;
			}
			const FString Made = MakeTempFolder("oxtarra-bench-scan");
			GProgramFolderToRemove = UE::StandIn::FStringToUtf8(Made);
			setenv("XDG_CONFIG_HOME", TCHAR_TO_UTF8(*FPaths::Combine(Made, TEXT("config"))), 1);
			setenv("HOME", TCHAR_TO_UTF8(*Made), 1);
			FZellvaneSettings::Get().Load();
			return Made;
		}();
		return Folder;
	}

	FZellvaneEntry MakeEntry(int32 I)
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
		// Named as in a library in use, where each saved entry has its picture (the fixture writes no pictures, as
		// it writes none of the files its records list: a start does not open them). Entries without one would
		// be queued for a picture at every start of a fresh process.
		Entry.ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Entry.Id);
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
		return Entry;
	}

	// A library of Count entries in a folder of its own; Activate makes it the manager's library.
	struct FLibraryFixture
	{
		FString Library;
		TArray<FString> JsonPaths;

		explicit FLibraryFixture(int32 Count)
		{
			Library = FPaths::Combine(ProgramFolder(), FString::Printf(TEXT("Library%d"), Count));
			Activate();
			for (int32 I = 0; I < Count; ++I)
			{
				FZellvaneEntry Entry = MakeEntry(I);
				Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
				FString Error;
				FDateTime Time;
				int64 Size;
				FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size);
				JsonPaths.Add(FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")));
			}
		}

		void Activate() const { FZellvaneSettings::Get().SetLibraryRoot(Library); }
	};

	FLibraryFixture& Fixture(int32 Count = NumEntries)
	{
		static std::map<int32, std::unique_ptr<FLibraryFixture>> Made;
		std::unique_ptr<FLibraryFixture>& Slot = Made[Count];
		if (!Slot)
		{
			Slot = std::make_unique<FLibraryFixture>(Count);
			// A library is measured as it is met at an editor start: last changed more than a few seconds ago, so
			// that a walk of it can vouch for its folders.
			std::this_thread::sleep_for(std::chrono::duration<double>(FZellvaneLibraryListing::SettledMargin().GetTotalSeconds() + 0.5));
		}
		Slot->Activate();
		FZellvaneManager::Get().RefreshLibrary();
		return *Slot;
	}

	struct FRemoveProgramFolder
	{
		~FRemoveProgramFolder()
		{
			if (GProgramFolderToRemove.empty())
			{
				return;
			}
			const std::string Command = "rm -rf '" + GProgramFolderToRemove + "'";
			(void)std::system(Command.c_str());
		}
	} GRemoveProgramFolder;

	double SecondsBetween(std::chrono::steady_clock::time_point A, std::chrono::steady_clock::time_point B)
	{
		return std::chrono::duration<double>(B - A).count();
	}

	// The processor time of the whole process so far, every thread's: on a machine that other work keeps busy, the
	// wall time of a scan spread over the pool depends on how many cores are free, its processor time much less.
	double ProcessCpuSeconds()
	{
		rusage Usage{};
		getrusage(RUSAGE_SELF, &Usage);
		return (double)(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) + (double)(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) * 1e-6;
	}

	// The floor of a cold scan: walk the same tree, read every "entry.json" and parse it with simdjson, on one
	// thread. Returns the number of documents parsed.
	int32 WalkReadAndParse(const FString& LibraryRoot)
	{
		simdjson::dom::parser Parser;
		int32 Parsed = 0;
		std::string Text;
		std::error_code Error;
		const std::filesystem::path Base = std::filesystem::path(UE::StandIn::FStringToUtf8(LibraryRoot)) / "Assets";
		for (auto It = std::filesystem::recursive_directory_iterator(Base, Error); !Error && It != std::filesystem::recursive_directory_iterator();
			 It.increment(Error))
		{
			if (It->path().filename() != "entry.json")
			{
				continue;
			}
			std::ifstream File(It->path(), std::ios::binary);
			Text.assign(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
			simdjson::dom::element Document;
			if (!Parser.parse(Text).get(Document) && Document.is_object())
			{
				++Parsed;
			}
		}
		return Parsed;
	}

	int32 GDamageCount = 0;

	// A stamp no earlier call gave, long past: it marks a file or folder changed without stamping it ahead of
	// now. A folder stamped ahead of now cannot vouch for itself until the clock has passed that stamp, so it
	// would make later refreshes (and later benchmarks) walk the library again.
	FDateTime DistinctPastStamp()
	{
		return FDateTime(2020, 1, 1) + FTimespan::FromSeconds((double)++GDamageCount);
	}

	// A damaged index file with a new time stamp: neither the index nor the list in memory can stand in for
	// the files, so the scan parses every "entry.json" again.
	void DamageIndex()
	{
		const FString IndexPath = FZellvaneManager::Get().GetLibraryIndexFilePath();
		std::ofstream(UE::StandIn::FStringToUtf8(IndexPath), std::ios::binary | std::ios::trunc) << "damaged";
		IFileManager::Get().SetTimeStamp(*IndexPath, DistinctPastStamp());
	}

	// A cold scan at editor start has no remembered walk: the "Assets" folder stamped anew keeps the last walk
	// from vouching for the tree, so every scan lists every folder again.
	void ForgetTheWalk()
	{
		const FString Assets = FPaths::Combine(FZellvaneManager::Get().GetLibraryRoot(), TEXT("Assets"));
		IFileManager::Get().SetTimeStamp(*Assets, DistinctPastStamp());
	}

	const FString& EmptyLibrary()
	{
		static const FString Empty = []
		{
			const FString Made = FPaths::Combine(ProgramFolder(), TEXT("EmptyLibrary"));
			IFileManager::Get().MakeDirectory(*Made, true);
			return Made;
		}();
		return Empty;
	}

	void WriteValidIndex()
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		Manager.SaveLibraryIndex(Manager.GetLibraryRoot(), Manager.GetEntries());
	}
}

// Every iteration walks every folder and parses every "entry.json" (the log says "re-read 10000"); the floor runs in the same iteration
// over the same files: the reported time is the scan's, "floor_ms" the floor's, "ratio" their quotient, and
// "us_per_entry" / "floor_us_per_entry" the times per entry, to compare across library sizes; "cpu_us_per_entry"
// is the scan's processor time over all threads per entry, and "cpu_ratio" that of the scan to the floor's. Each iteration is a
// round of its own: "ratio_min", "ratio_median" and "ratio_max" are over the rounds' quotients.
static void BM_ScanCold(benchmark::State& State)
{
	const int32 Count = (int32)State.range(0);
	Fixture(Count);
	FZellvaneManager& Manager = FZellvaneManager::Get();
	double ScanSeconds = 0.0;
	double FloorSeconds = 0.0;
	double ScanCpuSeconds = 0.0;
	double FloorCpuSeconds = 0.0;
	int32 FloorParsed = 0;
	std::vector<double> Ratios;
	for (auto _ : State)
	{
		DamageIndex();
		ForgetTheWalk();
		const double CpuStart = ProcessCpuSeconds();
		const auto Start = std::chrono::steady_clock::now();
		Manager.RefreshLibrary();
		const auto Middle = std::chrono::steady_clock::now();
		const double CpuMiddle = ProcessCpuSeconds();
		FloorParsed = WalkReadAndParse(Manager.GetLibraryRoot());
		const auto End = std::chrono::steady_clock::now();
		ScanCpuSeconds += CpuMiddle - CpuStart;
		FloorCpuSeconds += ProcessCpuSeconds() - CpuMiddle;
		ScanSeconds += SecondsBetween(Start, Middle);
		FloorSeconds += SecondsBetween(Middle, End);
		Ratios.push_back(SecondsBetween(Start, Middle) / SecondsBetween(Middle, End));
		State.SetIterationTime(SecondsBetween(Start, Middle));
	}
	std::sort(Ratios.begin(), Ratios.end());
	State.counters["ratio_min"] = Ratios.front();
	State.counters["ratio_median"] = Ratios[Ratios.size() / 2];
	State.counters["ratio_max"] = Ratios.back();
	State.counters["entries"] = Manager.GetEntries().Num();
	State.counters["floor_parsed"] = FloorParsed;
	State.counters["floor_ms"] = FloorSeconds * 1000.0 / (double)State.iterations();
	State.counters["ratio"] = ScanSeconds / FloorSeconds;
	State.counters["us_per_entry"] = ScanSeconds * 1e6 / (double)State.iterations() / (double)Count;
	State.counters["floor_us_per_entry"] = FloorSeconds * 1e6 / (double)State.iterations() / (double)Count;
	// Processor time of every thread (the scan's pool threads; work the pool still does for the scan, such as
	// letting go of the replaced list, may land in the floor's share).
	State.counters["cpu_us_per_entry"] = ScanCpuSeconds * 1e6 / (double)State.iterations() / (double)Count;
	State.counters["cpu_ratio"] = ScanCpuSeconds / FloorCpuSeconds;
}
BENCHMARK(BM_ScanCold)->Arg(1000)->Arg(NumEntries)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The parse alone, from bytes in memory, so that files and threads play no part: the one pass into the entry, the
// converter route it replaced (engine string, value tree, fields), and simdjson's parse of the same bytes, in
// turn over the same 1,000 written entries. Reported: the one pass's time; "ratio" of it to simdjson's parse,
// "converter_ratio" of the converter route to it.
static void BM_ParseEntryJsonAgainstSimdjson(benchmark::State& State)
{
	std::vector<TArray<uint8>> Files;
	for (int32 I = 0; I < 1000; ++I)
	{
		FString Text;
		FJsonObjectConverter::UStructToJsonObjectString(MakeEntry(I), Text, 0, 0, 4, nullptr, true);
		const std::string Utf8 = UE::StandIn::FStringToUtf8(Text);
		Files.emplace_back((const uint8*)Utf8.data(), (int32)Utf8.size());
	}
	simdjson::dom::parser Parser;
	double OnePassSeconds = 0.0;
	double ConverterSeconds = 0.0;
	double FloorSeconds = 0.0;
	for (auto _ : State)
	{
		const auto Start = std::chrono::steady_clock::now();
		for (const TArray<uint8>& Bytes : Files)
		{
			FZellvaneEntry Entry;
			benchmark::DoNotOptimize(FZellvaneManager::ParseEntryJson(Bytes, Entry));
		}
		const auto AfterOnePass = std::chrono::steady_clock::now();
		for (const TArray<uint8>& Bytes : Files)
		{
			FZellvaneEntry Entry;
			FString Text;
			FFileHelper::BufferToString(Text, Bytes.GetData(), Bytes.Num());
			benchmark::DoNotOptimize(FJsonObjectConverter::JsonObjectStringToUStruct(Text, &Entry, 0, 0));
		}
		const auto AfterConverter = std::chrono::steady_clock::now();
		for (const TArray<uint8>& Bytes : Files)
		{
			simdjson::dom::element Document;
			benchmark::DoNotOptimize(Parser.parse((const char*)Bytes.GetData(), (size_t)Bytes.Num()).get(Document));
		}
		const auto End = std::chrono::steady_clock::now();
		OnePassSeconds += SecondsBetween(Start, AfterOnePass);
		ConverterSeconds += SecondsBetween(AfterOnePass, AfterConverter);
		FloorSeconds += SecondsBetween(AfterConverter, End);
		State.SetIterationTime(SecondsBetween(Start, AfterOnePass));
	}
	State.counters["us_per_file"] = OnePassSeconds * 1e6 / (double)State.iterations() / (double)Files.size();
	State.counters["floor_us_per_file"] = FloorSeconds * 1e6 / (double)State.iterations() / (double)Files.size();
	State.counters["ratio"] = OnePassSeconds / FloorSeconds;
	State.counters["converter_ratio"] = ConverterSeconds / OnePassSeconds;
}
BENCHMARK(BM_ParseEntryJsonAgainstSimdjson)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// What one start measured in the process that made it.
struct FTimedStart
{
	double Seconds = 0.0;
	double CpuSeconds = 0.0;
	int64 Allocations = 0;
	int64 PeakBytes = 0;
	int32 Entries = -1;
	// With a lookup after the start: its time, and the processor time of the start and the lookup together
	// (every thread's, so what the pool spends for the lookups counts).
	double LookupSeconds = 0.0;
	double CpuWithLookupSeconds = 0.0;
};

// The child's side of a timed start: set up as the parent is (its settings folder, the manager made on an empty
// library, so that the start has no list in memory and the first scan's clean-up of interrupted writes is done, as
// in the parent), the pool's threads awake as in a running editor, then the library set and one refresh timed. The
// figures go to standard output as one line; the process ends without tearing down (the pool may still be letting
// go of what the start replaced).
static int RunTimedStart(const char* ParentFolder, const char* Library, bool bLookupAfter)
{
	GParentProgramFolder = ParentFolder;
	ProgramFolder();
	FZellvaneSettings::Get().SetLibraryRoot(EmptyLibrary());
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneSettings::Get().SetLibraryRoot(UE::StandIn::Utf8ToFString(Library));
	std::atomic<int32> Awake{0};
	const int32 Threads = std::max(1u, std::thread::hardware_concurrency());
	ParallelFor(TEXT("WakeThePool"), Threads, 1, [&](int32) {
		Awake.fetch_add(1);
		const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
		while (Awake.load() < Threads && std::chrono::steady_clock::now() < Until)
		{
		}
	});
	FTimedStart Out;
	const int64 Before = StartPeak();
	const int64 AllocationsBefore = GAllocations.load();
	const double CpuBefore = ProcessCpuSeconds();
	const auto Start = std::chrono::steady_clock::now();
	Manager.RefreshLibrary();
	Out.Seconds = SecondsBetween(Start, std::chrono::steady_clock::now());
	Out.CpuSeconds = ProcessCpuSeconds() - CpuBefore;
	Out.Allocations = GAllocations.load() - AllocationsBefore;
	Out.PeakBytes = GPeakBytes.load() - Before;
	Out.Entries = Manager.GetEntries().Num();
	if (bLookupAfter && Out.Entries > 0)
	{
		// An entry in the middle of the list, as the first save or drop after a start asks for one; its id copied first.
		const FString Id = Manager.GetEntries()[Out.Entries / 2]->Id;
		const auto LookupStart = std::chrono::steady_clock::now();
		const FZellvaneEntryPtr Found = Manager.FindEntryById(Id);
		Out.LookupSeconds = SecondsBetween(LookupStart, std::chrono::steady_clock::now());
		Out.CpuWithLookupSeconds = ProcessCpuSeconds() - CpuBefore;
		Out.Entries = Found.IsValid() && Found->Id == Id ? Out.Entries : -2;
	}
	std::printf("%.9f %.9f %lld %lld %d %.9f %.9f\n", Out.Seconds, Out.CpuSeconds, (long long)Out.Allocations, (long long)Out.PeakBytes, Out.Entries,
		Out.LookupSeconds, Out.CpuWithLookupSeconds);
	std::fflush(stdout);
	_exit(0);
}

// Runs one start of the active library in a fresh process of this program and reads back what it measured;
// Entries stays -1 when the child failed.
static FTimedStart TimeStartInFreshProcess(const FLibraryFixture& Bench, bool bLookupAfter = false)
{
	FTimedStart Out;
	int Pipe[2];
	if (pipe(Pipe) != 0)
	{
		return Out;
	}
	posix_spawn_file_actions_t Actions;
	posix_spawn_file_actions_init(&Actions);
	posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
	posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
	posix_spawn_file_actions_addclose(&Actions, Pipe[1]);
	const std::string Folder = UE::StandIn::FStringToUtf8(ProgramFolder());
	const std::string Library = UE::StandIn::FStringToUtf8(Bench.Library);
	char Exe[] = "/proc/self/exe";
	char Flag[] = "--timed-start";
	char LookupFlag[] = "--timed-start-lookup";
	char* Args[] = {Exe, bLookupAfter ? LookupFlag : Flag, const_cast<char*>(Folder.c_str()), const_cast<char*>(Library.c_str()), nullptr};
	pid_t Child = 0;
	const int Spawned = posix_spawn(&Child, Exe, &Actions, nullptr, Args, environ);
	posix_spawn_file_actions_destroy(&Actions);
	close(Pipe[1]);
	std::string Line;
	char Buffer[256];
	for (ssize_t Got; Spawned == 0 && (Got = read(Pipe[0], Buffer, sizeof(Buffer))) != 0;)
	{
		if (Got > 0)
		{
			Line.append(Buffer, (size_t)Got);
		}
		else if (errno != EINTR)
		{
			break;
		}
	}
	close(Pipe[0]);
	int Status = 0;
	if (Spawned != 0 || waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
	{
		return Out;
	}
	long long Allocations = 0;
	long long Peak = 0;
	int Entries = -1;
	if (std::sscanf(Line.c_str(), "%lf %lf %lld %lld %d %lf %lf", &Out.Seconds, &Out.CpuSeconds, &Allocations, &Peak, &Entries, &Out.LookupSeconds,
			&Out.CpuWithLookupSeconds) == 7)
	{
		Out.Allocations = Allocations;
		Out.PeakBytes = Peak;
		Out.Entries = Entries;
	}
	return Out;
}

// A start (no list in memory) from a valid index against a cold start (damaged index), in pairs per iteration,
// at 1,000, 10,000, 50,000 and 100,000 entries. Each start runs in a fresh process of this program, set up as this
// one is: a start in the process that made the previous one paid, inside its timing, for the allocator taking back
// the blocks of the list the previous start had made and the pool had freed (a fifth of a start from the index at
// 100,000), which an editor start never meets. Reported: the index start's time; "us_per_entry" of both; "ratio"
// of the index start to the cold start over all rounds, and "ratio_min", "ratio_median", "ratio_max" over the
// rounds' quotients; "cpu_ratio" of their processor times (every thread's); the peak heap of each above what was
// live before ("peak_*_mb") and their quotient; the index start's peak heap per entry, and the allocations per
// entry of both.
static void BM_StartFromIndexAgainstColdStart(benchmark::State& State)
{
	const int32 Count = (int32)State.range(0);
	const FLibraryFixture& Bench = Fixture(Count);
	FTimedStart Sum[2];
	int64 Peak[2] = {0, 0};
	std::vector<double> Ratios;
	for (auto _ : State)
	{
		DamageIndex();
		const FTimedStart Cold = TimeStartInFreshProcess(Bench);
		WriteValidIndex();
		const FTimedStart Index = TimeStartInFreshProcess(Bench);
		if (Cold.Entries != Count || Index.Entries != Count)
		{
			State.SkipWithError("a start did not list the whole library (or its process failed)");
			return;
		}
		int32 Which = 0;
		for (const FTimedStart* Each : {&Cold, &Index})
		{
			Sum[Which].Seconds += Each->Seconds;
			Sum[Which].CpuSeconds += Each->CpuSeconds;
			Sum[Which].Allocations += Each->Allocations;
			Peak[Which] = std::max(Peak[Which], Each->PeakBytes);
			++Which;
		}
		Ratios.push_back(Index.Seconds / Cold.Seconds);
		State.SetIterationTime(Index.Seconds);
	}
	std::sort(Ratios.begin(), Ratios.end());
	State.counters["ratio_min"] = Ratios.front();
	State.counters["ratio_median"] = Ratios[Ratios.size() / 2];
	State.counters["ratio_max"] = Ratios.back();
	const double Iterations = (double)State.iterations();
	State.counters["entries"] = Count;
	State.counters["cold_us_per_entry"] = Sum[0].Seconds * 1e6 / (Iterations * Count);
	State.counters["index_us_per_entry"] = Sum[1].Seconds * 1e6 / (Iterations * Count);
	State.counters["ratio"] = Sum[1].Seconds / Sum[0].Seconds;
	State.counters["cpu_ms_cold"] = Sum[0].CpuSeconds * 1e3 / Iterations;
	State.counters["cpu_ms_index"] = Sum[1].CpuSeconds * 1e3 / Iterations;
	State.counters["cpu_ratio"] = Sum[1].CpuSeconds / Sum[0].CpuSeconds;
	State.counters["peak_cold_mb"] = (double)Peak[0] / 1048576.0;
	State.counters["peak_index_mb"] = (double)Peak[1] / 1048576.0;
	State.counters["peak_ratio"] = (double)Peak[1] / (double)Peak[0];
	State.counters["peak_index_bytes_per_entry"] = (double)Peak[1] / (double)Count;
	// Counted as each thread's tally passes 256, so to within that per thread.
	State.counters["allocs_cold_per_entry"] = (double)Sum[0].Allocations / (Iterations * Count);
	State.counters["allocs_index_per_entry"] = (double)Sum[1].Allocations / (Iterations * Count);
}
// A start of 1,000 entries takes some milliseconds: more rounds keep its per-entry time from being one stall's.
// The larger starts get five rounds each: on a shared machine three left the ratio of one run to a single slow round.
BENCHMARK(BM_StartFromIndexAgainstColdStart)->Arg(1000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);
BENCHMARK(BM_StartFromIndexAgainstColdStart)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The first lookup of an entry by id right after a start from the index (no list in memory before it), each start in
// a fresh process as above. The time is the lookup's own: a lookup that has to wait for what the start left undone
// shows it here. Reported beside it: the start's time ("start_ms"), and the processor time of the start and the
// lookup together, every thread's ("cpu_ms_start_and_lookup"), with its least and largest round.
static void BM_FirstLookupAfterStart(benchmark::State& State)
{
	const int32 Count = (int32)State.range(0);
	const FLibraryFixture& Bench = Fixture(Count);
	WriteValidIndex();
	double StartSeconds = 0.0;
	std::vector<double> Cpu;
	for (auto _ : State)
	{
		const FTimedStart Start = TimeStartInFreshProcess(Bench, true);
		if (Start.Entries != Count)
		{
			State.SkipWithError(Start.Entries == -2 ? "the lookup did not find the entry" : "a start did not list the whole library (or its process failed)");
			return;
		}
		StartSeconds += Start.Seconds;
		Cpu.push_back(Start.CpuWithLookupSeconds);
		State.SetIterationTime(Start.LookupSeconds);
	}
	std::sort(Cpu.begin(), Cpu.end());
	State.counters["start_ms"] = StartSeconds * 1e3 / (double)State.iterations();
	State.counters["cpu_ms_start_and_lookup"] = Cpu[Cpu.size() / 2] * 1e3;
	State.counters["cpu_ms_min"] = Cpu.front() * 1e3;
	State.counters["cpu_ms_max"] = Cpu.back() * 1e3;
}
BENCHMARK(BM_FirstLookupAfterStart)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The lookups by id and by primary package made from a list of 100,000 entries (made before, in the order a start
// lists them, so that each entry is read from memory rather than the cache), as a start makes them: hashed: 0, the
// keys hashed here; 1, from the hashes the index's reader worked out. The time is the making's; "cpu_ms" is the
// processor time of every thread of the program meanwhile.
static void BM_MakeEntryLookups(benchmark::State& State)
{
	ProgramFolder();
	const int32 Count = (int32)State.range(0);
	TArray<FZellvaneEntryPtr> List;
	for (int32 I = 0; I < Count; ++I)
	{
		List.Add(MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>(MakeEntry(I)));
	}
	TArray<uint32> IdHashes;
	TArray<uint32> PackageHashes;
	for (const FZellvaneEntryPtr& Entry : List)
	{
		IdHashes.Add(FZellvaneEntryLookup::HashOf(Entry->Id));
		PackageHashes.Add(FZellvaneEntryLookup::HashOf(Entry->PrimaryPackage));
	}
	const bool bWithHashes = State.range(1) != 0;
	double Cpu = 0.0;
	for (auto _ : State)
	{
		FZellvaneEntryLookup ById(&FZellvaneEntryLookup::IdOf);
		FZellvaneEntryLookup ByPackage(&FZellvaneEntryLookup::PackageOf);
		const double CpuBefore = ProcessCpuSeconds();
		const auto Start = std::chrono::steady_clock::now();
		if (bWithHashes)
		{
			// As the start makes them: from the hashes the index's reader worked out.
			ById.Build(List, &IdHashes);
			ByPackage.Build(List, &PackageHashes);
		}
		else
		{
			ById.Build(List);
			ByPackage.Build(List);
		}
		State.SetIterationTime(SecondsBetween(Start, std::chrono::steady_clock::now()));
		Cpu += ProcessCpuSeconds() - CpuBefore;
		if (ById.Find(List[Count / 2]->Id) == nullptr || ByPackage.Find(List[Count / 3]->PrimaryPackage) == nullptr)
		{
			State.SkipWithError("a lookup does not give a listed entry");
			return;
		}
	}
	State.counters["cpu_ms"] = Cpu * 1e3 / (double)State.iterations();
}
BENCHMARK(BM_MakeEntryLookups)->ArgNames({"entries", "hashed"})->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// A refresh of an unchanged library (the list in memory stands in for the index) against stat of the same
// entry.json files, in pairs per iteration.
static void BM_RefreshUnchanged(benchmark::State& State)
{
	const TArray<FString>& Paths = Fixture().JsonPaths;
	FZellvaneManager& Manager = FZellvaneManager::Get();
	// A walk does not vouch for folders stamped close to its start, so the next refresh walks again: the
	// library was just written, so its stamps are let settle before the walk that the loop then relies on.
	std::this_thread::sleep_for(std::chrono::duration<double>(FZellvaneLibraryListing::SettledMargin().GetTotalSeconds() + 0.5));
	Manager.RefreshLibrary();
	double RefreshSeconds = 0.0;
	double FloorSeconds = 0.0;
	for (auto _ : State)
	{
		const auto Start = std::chrono::steady_clock::now();
		Manager.RefreshLibrary();
		const auto Middle = std::chrono::steady_clock::now();
		int64 Total = 0;
		for (const FString& Path : Paths)
		{
			Total += IFileManager::Get().GetStatData(*Path).FileSize;
		}
		benchmark::DoNotOptimize(Total);
		const auto End = std::chrono::steady_clock::now();
		RefreshSeconds += SecondsBetween(Start, Middle);
		FloorSeconds += SecondsBetween(Middle, End);
		State.SetIterationTime(SecondsBetween(Start, Middle));
	}
	State.counters["entries"] = Manager.GetEntries().Num();
	State.counters["floor_ms"] = FloorSeconds * 1000.0 / (double)State.iterations();
	State.counters["ratio"] = RefreshSeconds / FloorSeconds;
}
BENCHMARK(BM_RefreshUnchanged)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// A start timed for the parent runs in this same program: "--timed-start <parent's folder> <library>".
int main(int argc, char** argv)
{
	if (argc == 4 && (std::strcmp(argv[1], "--timed-start") == 0 || std::strcmp(argv[1], "--timed-start-lookup") == 0))
	{
		return RunTimedStart(argv[2], argv[3], std::strcmp(argv[1], "--timed-start-lookup") == 0);
	}
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
	{
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
