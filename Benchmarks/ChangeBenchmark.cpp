// One change into a library of 1,000, 10,000 and 100,000 entries with the panel open, against the same change
// into a library that holds only the changed entry (size 0): the save of one mesh with its material and texture,
// a tag added, a note written, a favourite toggled and a move to another category. Each iteration times the
// change itself and the panel's refresh that the change notification runs on the next frame ("panel_ms", the
// mean); the reported time is their sum, until the panel's wall lists the entry as changed. The change is given
// as the median of its rounds, in wall time ("change_ms") and in the process's CPU time ("change_cpu_ms"): a
// change is mostly a few small file writes, whose wall time swings with the disk's other work. "ratio" and
// "cpu_ratio" set them against the same change at size 0 in the same run ("floor_ms", "floor_cpu_ms"). Each
// library's files are flushed to disk before it is read, so that their write-back does not fall into the rounds.
// Every size makes the same number of changes, each the same work (a tag edit replaces the tag the one before
// added), and each starts from the same state of the processor's caches: between two changes of a user the editor
// draws many frames, which the rounds stand in for by a walk over memory larger than the caches, untimed, at every
// size alike (without it, the change into the big library would start from the caches its panel's refresh left,
// and the floor's from its own warm ones).
#include "BenchmarkLibrarySandbox.h"
#include "CoreMinimal.h"
#include "SZellvaneBrowser.h"
#include "ZellvaneChangeNotes.h"
#include "ZellvaneWorkMarker.h"
#include "ZellvaneLog.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"
#include "OxtarraThumbRepair.h"

#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Testing/StandInTestAssetFactory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
	const TCHAR* const ChangeNouns[] = {TEXT("Chair"), TEXT("Table"), TEXT("Lamp"), TEXT("Rock"), TEXT("Tree"), TEXT("Door"), TEXT("Crate"), TEXT("Barrel")};
	const TCHAR* const ChangeVersions[] = {TEXT("5.3.2-29314046+++UE5+Release-5.3"), TEXT("5.2.1"), TEXT("5.4.0"), TEXT("")};

	// Entries shaped like a saved library: 40 categories, ten tags each, four engine versions, spread over a year.
	FZellvaneEntry MakeListedEntry(int32 Index)
	{
		FZellvaneEntry Entry;
		const FString Noun = ChangeNouns[Index % 8];
		Entry.Id = FString::Printf(TEXT("%08X000000000000000000000000"), Index);
		Entry.DisplayName = FString::Printf(TEXT("SM_%s_%d"), *Noun, Index);
		Entry.PrimaryClass = TEXT("StaticMesh");
		Entry.PrimaryPackage = FString::Printf(TEXT("/Game/Listed/%s"), *Entry.DisplayName);
		Entry.Category = FString::Printf(TEXT("Set %d/%s"), Index % 5, *Noun);
		Entry.EngineVersion = ChangeVersions[Index % 4];
		Entry.UpdatedUtc = FString::Printf(TEXT("2025-%02d-%02dT%02d:%02d:00Z"), 1 + Index % 12, 1 + Index % 28, Index % 24, Index % 60);
		Entry.CreatedUtc = Entry.UpdatedUtc;
		Entry.Tags = {TEXT("类型:静态网格体"), FString(TEXT("路径:Props/")) + Noun, TEXT("体积:小"), TEXT("版本:5.3"), TEXT("LOD:3级"),
			TEXT("Nanite:关"), TEXT("材质数:单"), FString::Printf(TEXT("Tag%03d"), Index % 200)};
		return Entry;
	}

	FString MeshPackage() { return TEXT("/Game/Props/SM_Saved"); }

	// A library of the given size (plus the entry the edits change) and the panel over it, made once per size.
	struct FChangeLibrary
	{
		std::unique_ptr<FBenchmarkLibrarySandbox> Sandbox;
		TSharedPtr<SZellvaneBrowser> Panel;
		TArray<FAssetData> Mesh;
		FString EditedId;
		int32 NumEntries = 0;

		explicit FChangeLibrary(int32 InNumEntries) : NumEntries(InNumEntries)
		{
			Sandbox = std::make_unique<FBenchmarkLibrarySandbox>("oxtarra-changebench");
			LogOxtarra.SetVerbosity(ELogVerbosity::Warning);
			FZellvaneSettings::Get().SelfContainedOnSave = false;
			FZellvaneManager& Manager = FZellvaneManager::Get();
			for (int32 Index = 0; Index <= NumEntries; ++Index)
			{
				FZellvaneEntry Entry = MakeListedEntry(Index);
				Entry.EntryFolder = Manager.MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
				FString Error;
				FDateTime Time;
				int64 Size = 0;
				FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size);
			}
			EditedId = MakeListedEntry(NumEntries / 2).Id;
			MakeMesh();
			// Written back now, not while the rounds run.
			sync();
			// As a library the editor starts on: written a while before the scan, whose walk then vouches for its
			// folders (the category tree takes them from it).
			std::this_thread::sleep_for(std::chrono::milliseconds(3500));
			Manager.RefreshLibrary();
			// The lookups a save and the edits make are kept with the list from the first one on.
			Manager.FindEntryById(EditedId);
			Panel = SNew(SZellvaneBrowser).bNextLayout(true);
			Panel->RefreshFromLibrary();
		}

		void MakeMesh()
		{
			using namespace UE::StandIn::Testing;
			MakeTexturePackage(TEXT("/Game/Props/T_Saved"), 64, 64);
			MakeMaterialPackage(TEXT("/Game/Props/M_Saved"), FLinearColor(0.3f, 0.5f, 0.7f, 1.0f), {TEXT("/Game/Props/T_Saved.T_Saved")});
			MakeStaticMeshPackage(MeshPackage(), {TEXT("/Game/Props/M_Saved.M_Saved")});
			IAssetRegistry& Registry = FAssetRegistryModule::GetRegistry();
			Registry.ScanPathsSynchronous({TEXT("/Game/")}, true);
			Registry.GetAssetsByPackageName(FName(*MeshPackage()), Mesh);
		}

		bool PanelLists(const FZellvaneEntryPtr& Entry) const { return Entry.IsValid() && Panel->FilteredEntries.Contains(Entry); }
	};

	struct FCurrentChangeLibrary
	{
		std::unique_ptr<FChangeLibrary> Library;

		~FCurrentChangeLibrary()
		{
			// The panel is left alone at exit: the engine's singletons it would unregister from are gone by then.
			if (Library)
			{
				new TSharedPtr<SZellvaneBrowser>(MoveTemp(Library->Panel));
			}
		}
	};

	// The manager is one for the process, so one library is loaded at a time.
	FChangeLibrary& ChangeLibrary(int32 NumEntries)
	{
		static FCurrentChangeLibrary Holder;
		if (!Holder.Library || Holder.Library->NumEntries != NumEntries)
		{
			if (Holder.Library)
			{
				new TSharedPtr<SZellvaneBrowser>(MoveTemp(Holder.Library->Panel));
			}
			Holder.Library.reset();
			Holder.Library = std::make_unique<FChangeLibrary>(NumEntries);
		}
		return *Holder.Library;
	}

	double SecondsSince(std::chrono::steady_clock::time_point Start)
	{
		return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
	}

	// The CPU time of the whole process: the save copies its files on worker threads.
	double ProcessCpuSeconds()
	{
		timespec Now{};
		clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &Now);
		return (double)Now.tv_sec + (double)Now.tv_nsec * 1e-9;
	}

	// The frames between two changes: a walk over memory larger than the processor's caches, so that each change
	// starts from the same cold state at every size.
	void RunFramesBetweenChanges()
	{
		static std::vector<uint8_t> Frames(32 << 20);
		for (size_t Offset = 0; Offset < Frames.size(); Offset += 64)
		{
			++Frames[Offset];
		}
		benchmark::DoNotOptimize(Frames.data());
		benchmark::ClobberMemory();
	}

	double Median(std::vector<double> Values)
	{
		if (Values.empty())
		{
			return 0.0;
		}
		std::sort(Values.begin(), Values.end());
		const size_t Middle = Values.size() / 2;
		return Values.size() % 2 == 1 ? Values[Middle] : (Values[Middle - 1] + Values[Middle]) / 2.0;
	}

	enum class EChange : int32
	{
		Save,
		Tag,
		Note,
		Favourite,
		Move
	};

	// Makes the change and returns the entry the panel must then list as changed; bOk false when it failed.
	FZellvaneEntryPtr MakeChange(FChangeLibrary& Bench, EChange Change, int64 Round, bool& bOk)
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		if (Change == EChange::Save)
		{
			FZellvaneSaveOptions Options;
			Options.bSkipSavePreview = true;
			Options.bSkipMissingDependencyPrompt = true;
			Options.bGenerateThumbnail = false;
			TArray<FZellvaneEntryPtr> Saved;
			bOk = Manager.SaveAssetsToLibrary(Bench.Mesh, Options, Saved) == 1;
			return bOk ? Saved[0] : nullptr;
		}
		const FZellvaneEntryPtr Entry = Manager.FindEntryById(Bench.EditedId);
		bOk = Entry.IsValid();
		if (!bOk)
		{
			return nullptr;
		}
		switch (Change)
		{
		case EChange::Tag:
			// The tag the change before added gives way to this one's: every round writes as many tags.
			Entry->Tags.Remove(FString::Printf(TEXT("Edit%lld"), (long long)(Round - 1)));
			Entry->Tags.Add(FString::Printf(TEXT("Edit%lld"), (long long)Round));
			bOk = Manager.SaveEntryMetadata(*Entry);
			break;
		case EChange::Note:
			Entry->Description = FString::Printf(TEXT("Note %lld"), (long long)Round);
			bOk = Manager.SaveEntryMetadata(*Entry);
			break;
		case EChange::Favourite:
			Manager.ToggleFavorite(*Entry);
			break;
		default:
			bOk = Manager.MoveEntryToCategory(*Entry, Round % 2 == 0 ? TEXT("Moved/There") : TEXT("Moved/Back"));
			break;
		}
		return Entry;
	}

	// What the next round starts from: the saved entry deleted again (untimed), the panel current. The thumbnail
	// repair pass the save started ends, as it does in the editor between two saves, so each save starts its own.
	void Undo(FChangeLibrary& Bench, EChange Change, const FZellvaneEntryPtr& Entry)
	{
		if (Change == EChange::Save && Entry.IsValid())
		{
			OxtarraThumbRepair::CancelScheduled();
			FZellvaneManager::Get().DeleteEntry(*Entry);
			Bench.Panel->RefreshFromLibraryIfChanged();
		}
	}

	void RunChange(benchmark::State& State, EChange Change)
	{
		FChangeLibrary& Bench = ChangeLibrary((int32)State.range(0));
		// One change first, untimed: what runs once per editor session (the first save's look-ups) is not what every
		// change costs.
		bool bWarmedUp = false;
		Undo(Bench, Change, MakeChange(Bench, Change, -1, bWarmedUp));
		Bench.Panel->RefreshFromLibraryIfChanged();
		std::vector<double> ChangeSeconds;
		std::vector<double> ChangeCpuSeconds;
		double PanelSeconds = 0.0;
		int64 Round = 0;
		for (auto _ : State)
		{
			bool bOk = false;
			RunFramesBetweenChanges();
			const double CpuStart = ProcessCpuSeconds();
			auto Start = std::chrono::steady_clock::now();
			const FZellvaneEntryPtr Entry = MakeChange(Bench, Change, Round++, bOk);
			const double ChangeTook = SecondsSince(Start);
			ChangeCpuSeconds.push_back(ProcessCpuSeconds() - CpuStart);
			Start = std::chrono::steady_clock::now();
			Bench.Panel->RefreshFromLibraryIfChanged();
			const double PanelTook = SecondsSince(Start);
			State.SetIterationTime(ChangeTook + PanelTook);
			ChangeSeconds.push_back(ChangeTook);
			PanelSeconds += PanelTook;
			if (!bOk || !Bench.PanelLists(Entry) || Bench.Panel->AllEntries.Num() < Bench.NumEntries + 1)
			{
				State.SkipWithError("the change failed, or the panel does not list the changed entry among the whole library");
				break;
			}
			Undo(Bench, Change, Entry);
		}
		const double Iterations = (double)FMath::Max<int64>(1, State.iterations());
		const double Milliseconds = Median(ChangeSeconds) * 1000.0;
		const double CpuMilliseconds = Median(ChangeCpuSeconds) * 1000.0;
		State.counters["entries"] = Bench.NumEntries;
		State.counters["change_ms"] = Milliseconds;
		State.counters["change_cpu_ms"] = CpuMilliseconds;
		State.counters["panel_ms"] = PanelSeconds * 1000.0 / Iterations;
		// The same change into the library of the changed entry alone ran first in this process: the change's
		// floor ("ratio" compares the change alone; the panel's part is measured against a frame, 16 ms).
		static double FloorMilliseconds[5] = {};
		static double FloorCpuMilliseconds[5] = {};
		double& Floor = FloorMilliseconds[(int32)Change];
		double& FloorCpu = FloorCpuMilliseconds[(int32)Change];
		if (Bench.NumEntries == 0)
		{
			Floor = Milliseconds;
			FloorCpu = CpuMilliseconds;
		}
		else if (Floor > 0.0 && FloorCpu > 0.0)
		{
			State.counters["floor_ms"] = Floor;
			State.counters["ratio"] = Milliseconds / Floor;
			State.counters["floor_cpu_ms"] = FloorCpu;
			State.counters["cpu_ratio"] = CpuMilliseconds / FloorCpu;
		}
	}
}

static void BM_SaveOneMesh(benchmark::State& State)
{
	RunChange(State, EChange::Save);
}

static void BM_TagEdit(benchmark::State& State)
{
	RunChange(State, EChange::Tag);
}

static void BM_Note(benchmark::State& State)
{
	RunChange(State, EChange::Note);
}

static void BM_Favourite(benchmark::State& State)
{
	RunChange(State, EChange::Favourite);
}

static void BM_Move(benchmark::State& State)
{
	RunChange(State, EChange::Move);
}

// The first change another editor makes that this editor takes up after a scan (a rescan of the unchanged library,
// untimed, as the editor's start or a refresh makes it): the record written and noted by the other editor, then the
// take-up timed, as the library watch runs it on the game thread. "rescan_ms" is the mean of the rescans before.
static void BM_FirstChangeFromAnotherEditor(benchmark::State& State)
{
	FChangeLibrary& Bench = ChangeLibrary((int32)State.range(0));
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Root = Manager.GetLibraryRoot();
	const FString Notes = FPaths::Combine(ZellvaneChangeNotes::FolderOf(Root),
		ZellvaneWorkMarker::MarkedName(TEXT("changes"), TEXT(".log"), TEXT("other-host"), 4242, 5260000000));
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(Notes), true);
	double RescanSeconds = 0.0;
	int64 Round = 0;
	for (auto _ : State)
	{
		auto Start = std::chrono::steady_clock::now();
		Manager.RefreshLibrary();
		RescanSeconds += SecondsSince(Start);
		const FZellvaneEntryPtr Listed = Manager.GetEntries().Num() > 0 ? Manager.GetEntries()[Manager.GetEntries().Num() / 2] : nullptr;
		if (!Listed.IsValid())
		{
			State.SkipWithError("the library lists no entry");
			break;
		}
		// The other editor's record of that entry, its size differing from the listed one's every round.
		FZellvaneEntry Changed = *Listed;
		Changed.Description = Round++ % 2 == 0 ? TEXT("noted elsewhere") : TEXT("noted elsewhere, again");
		FString Error;
		FDateTime Time;
		int64 Size = 0;
		const FString Relative = FPaths::Combine(Changed.EntryFolder, TEXT("entry.json")).RightChop(Root.Len() + 1);
		if (!FZellvaneManager::WriteEntryJsonFile(Changed, Error, Time, Size)
			|| !FFileHelper::SaveStringToFile(FString::Printf(TEXT("e\t%s\t%s\n"), *Changed.Id, *Relative), *Notes,
				FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM, &IFileManager::Get(), FILEWRITE_Append))
		{
			State.SkipWithError("the other editor's record or note could not be written");
			break;
		}
		RunFramesBetweenChanges();
		Start = std::chrono::steady_clock::now();
		const bool bTaken = Manager.ApplyOtherEditorsChanges();
		State.SetIterationTime(SecondsSince(Start));
		const FZellvaneEntryPtr Now = Manager.FindEntryById(Changed.Id);
		if (!bTaken || !Now.IsValid() || Now->Description != Changed.Description)
		{
			State.SkipWithError("the other editor's change was not taken up");
			break;
		}
	}
	State.counters["entries"] = Bench.NumEntries;
	State.counters["rescan_ms"] = RescanSeconds * 1000.0 / (double)FMath::Max<int64>(1, State.iterations());
}

// Grouped by size, so each library is made once; size 0 is every change's floor.
#define OXTARRA_CHANGE_BENCHMARKS(Size, Rounds)                                                               \
	BENCHMARK(BM_SaveOneMesh)->Arg(Size)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds); \
	BENCHMARK(BM_TagEdit)->Arg(Size)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);     \
	BENCHMARK(BM_Note)->Arg(Size)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);        \
	BENCHMARK(BM_Favourite)->Arg(Size)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);   \
	BENCHMARK(BM_Move)->Arg(Size)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);   \
	BENCHMARK(BM_FirstChangeFromAnotherEditor)->Arg(Size)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10)

OXTARRA_CHANGE_BENCHMARKS(0, 30);
OXTARRA_CHANGE_BENCHMARKS(1000, 30);
OXTARRA_CHANGE_BENCHMARKS(10000, 30);
OXTARRA_CHANGE_BENCHMARKS(100000, 30);
#undef OXTARRA_CHANGE_BENCHMARKS
