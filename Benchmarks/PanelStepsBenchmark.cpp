// The library panel's steps at 10,000 and 100,000 entries, the same code at both sizes: each reports its time per
// entry ("us_per_entry"), so that a step whose cost grows faster than the library shows at once. The steps are
// those of a refresh (category tree, version and source options, tag chips, filter, name order), a keystroke in
// the search box (filter, facet recount and the wall's update in a frame) beside its floor, a plain loop over the
// same fields, and a keystroke in the category filter box, each keystroke a text the panel has not answered yet
// (words typed letter by letter); the refresh of an unchanged library beside its floor
// (the entry pointers copied and the focused entry found again); the tag panel beside the manager's tag count alone;
// the preparation of the entries that the counting steps and the filter read.
#include "BenchmarkLibrarySandbox.h"
#include "CoreMinimal.h"
#include "SZellvaneBrowser.h"
#include "ZellvaneBrowserFilter.h"
#include "ZellvaneLog.h"
#include "ZellvaneStyle.h"
#include "ZellvaneSubsystem.h"

#include "Framework/Application/SlateApplication.h"
#include "Modules/ModuleManager.h"
#include "Testing/SlateTestDriver.h"
#include "Widgets/SWindow.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

// Set by the panel refresh while it rebuilds the version and source options.
extern bool GZellvaneRebuildingFilterOptions;

namespace
{
	const TCHAR* const Nouns[] = {TEXT("Chair"), TEXT("Table"), TEXT("Lamp"), TEXT("Rock"), TEXT("Tree"), TEXT("Door"), TEXT("Crate"), TEXT("Barrel")};
	const TCHAR* const Classes[] = {TEXT("StaticMesh"), TEXT("Material"), TEXT("Texture2D"), TEXT("Blueprint")};
	const TCHAR* const TypeTags[] = {TEXT("类型:静态网格体"), TEXT("类型:材质"), TEXT("类型:贴图"), TEXT("类型:蓝图")};
	const TCHAR* const Faces[] = {TEXT("面数:低"), TEXT("面数:中"), TEXT("面数:高")};
	const TCHAR* const Sources[] = {TEXT("CityKit"), TEXT("ForestPack"), TEXT("")};
	const TCHAR* const Versions[] = {TEXT("5.3.2-29314046+++UE5+Release-5.3"), TEXT("5.2.1"), TEXT("5.4.0"), TEXT("")};
	// The words typed into the search box, letter by letter, the box emptied in between (untimed). The panel keeps
	// the answers of earlier texts, and a text typed again, or taken back a letter, is answered from them: every
	// timed keystroke here is a text the panel has not answered yet (no word begins as another does, and none ends
	// in a separator, which would leave its words as they were), so each one searches (the library, or the answer
	// of the text before it, which it narrows). 24 keystrokes.
	const TCHAR* const SearchWords[] = {TEXT("chair"), TEXT("table"), TEXT("lamp"), TEXT("barrel"), TEXT("door")};
	// The same for the category filter box, which tests each category for the text as typed: a set and a kind in
	// it, and kinds alone. 32 keystrokes.
	const TCHAR* const CategoryWords[] = {TEXT("set 3/cr"), TEXT("chair"), TEXT("table"), TEXT("lamp"), TEXT("door"), TEXT("barrel")};

	struct FKeystroke
	{
		FString Text;
		// The box is emptied first: the word before is erased at once rather than letter by letter.
		bool bStartsWord = false;
	};

	// Every prefix of every word, in typing order.
	template <int32 NumWords>
	TArray<FKeystroke> TypedLetterByLetter(const TCHAR* const (&Words)[NumWords])
	{
		TArray<FKeystroke> Keystrokes;
		for (const TCHAR* Word : Words)
		{
			const FString Whole = Word;
			for (int32 Len = 1; Len <= Whole.Len(); ++Len)
			{
				Keystrokes.Add({Whole.Left(Len), Len == 1});
			}
		}
		return Keystrokes;
	}

	// A text already typed into a box of this panel (letter case aside) would be answered from what the panel
	// kept, and time a look-up instead of a search: more iterations than fresh texts, or a repetition of the
	// benchmark on the same panel, fail loudly.
	bool IsFreshText(TSet<FString>& TypedBefore, const FString& Text)
	{
		bool bTypedBefore = false;
		TypedBefore.Add(Text, &bTypedBefore);
		return !bTypedBefore;
	}

	// Entries shaped like a saved library: 40 categories two levels deep, ten tags each (a user tag out of 200),
	// four engine versions and three sources (one of them none).
	FZellvaneEntry MakeEntry(int32 Index)
	{
		FZellvaneEntry Entry;
		const FString Noun = Nouns[Index % 8];
		Entry.Id = FString::Printf(TEXT("%08X000000000000000000000000"), Index);
		Entry.DisplayName = FString::Printf(TEXT("SM_%s_%d"), *Noun, Index);
		Entry.PrimaryClass = Classes[Index % 4];
		Entry.Category = FString::Printf(TEXT("Set %d/%s"), Index % 5, *Noun);
		Entry.SourceProjectName = Sources[Index % 3];
		Entry.EngineVersion = Versions[Index % 4];
		Entry.bFavorite = Index % 7 == 0;
		Entry.Tags = {TypeTags[Index % 4], FString(TEXT("源:")) + Entry.SourceProjectName, FString(TEXT("路径:Props/")) + Noun, TEXT("体积:小"),
			TEXT("版本:5.3"), Faces[Index % 3], TEXT("LOD:3级"), TEXT("Nanite:关"), TEXT("材质数:单"), FString::Printf(TEXT("Tag%03d"), Index % 200)};
		return Entry;
	}

	// One library on disk and a panel over it in a headless window, per size, made once for the run.
	struct FPanelLibrary
	{
		std::unique_ptr<FBenchmarkLibrarySandbox> Sandbox;
		TSharedPtr<SZellvaneBrowser> Panel;
		TSharedPtr<SWindow> Window;
		int32 NumEntries = 0;
		// What the keystroke benchmarks typed into the panel's search box and its category filter box.
		TSet<FString> TypedSearches;
		TSet<FString> TypedCategorySearches;

		explicit FPanelLibrary(int32 InNumEntries) : NumEntries(InNumEntries)
		{
			Sandbox = std::make_unique<FBenchmarkLibrarySandbox>("oxtarra-panelsteps");
			FZellvaneManager& Manager = FZellvaneManager::Get();
			for (int32 Index = 0; Index < NumEntries; ++Index)
			{
				FZellvaneEntry Entry = MakeEntry(Index);
				Entry.EntryFolder = Manager.MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
				FString Error;
				FDateTime Time;
				int64 Size = 0;
				FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size);
			}
			// As a library the editor starts on: written a while before the scan, whose walk then vouches for its
			// folders (the category tree takes them from it).
			std::this_thread::sleep_for(std::chrono::milliseconds(3500));
			Manager.RefreshLibrary();
			Panel = SNew(SZellvaneBrowser).bNextLayout(true);
		}
	};

	FSlateTestDriver& Driver()
	{
		static FSlateTestDriver* Made = []()
		{
			LogOxtarra.SetVerbosity(ELogVerbosity::Warning);
			FModuleManager::Get().LoadModule(TEXT("AssetTools"));
			FSlateTestDriver* Instance = new FSlateTestDriver();
			FZellvaneStyle::Initialize();
			return Instance;
		}();
		return *Made;
	}

	// The library of the size in use. At the process's exit the panel and its window are left alone (the engine's
	// singletons they would unregister from are gone by then, as the driver is never torn down); the library's
	// folder is removed.
	struct FCurrentLibrary
	{
		std::unique_ptr<FPanelLibrary> Library;

		~FCurrentLibrary()
		{
			if (Library)
			{
				new TSharedPtr<SZellvaneBrowser>(MoveTemp(Library->Panel));
				new TSharedPtr<SWindow>(MoveTemp(Library->Window));
			}
		}
	};

	// The manager is one for the process, so one library is loaded at a time: asking for the other size makes it.
	FPanelLibrary& Library(int32 NumEntries)
	{
		static FCurrentLibrary Holder;
		std::unique_ptr<FPanelLibrary>& Current = Holder.Library;
		Driver();
		if (!Current || Current->NumEntries != NumEntries)
		{
			if (Current)
			{
				FSlateApplication::Get().DestroyWindowImmediately(Current->Window.ToSharedRef());
			}
			Current.reset();
			Current = std::make_unique<FPanelLibrary>(NumEntries);
			Current->Window = Driver().OpenWindow(Current->Panel.ToSharedRef(), FVector2D(1400.0, 900.0));
			Driver().Frame(2);
		}
		return *Current;
	}

	void ReportPerEntry(benchmark::State& State, double Seconds, int32 NumEntries)
	{
		const double Iterations = (double)FMath::Max<int64>(1, State.iterations());
		State.counters["entries"] = NumEntries;
		State.counters["us_per_entry"] = Seconds * 1e6 / Iterations / NumEntries;
	}

	template <typename FunctionType>
	double TimeOf(FunctionType&& Function)
	{
		const auto Start = std::chrono::steady_clock::now();
		Function();
		return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
	}

	// One step of the panel, timed alone per iteration.
	template <typename FunctionType>
	void RunStep(benchmark::State& State, FunctionType&& Step)
	{
		FPanelLibrary& Bench = Library((int32)State.range(0));
		double Seconds = 0.0;
		for (auto _ : State)
		{
			const double Took = TimeOf([&]() { Step(*Bench.Panel); });
			State.SetIterationTime(Took);
			Seconds += Took;
		}
		ReportPerEntry(State, Seconds, Bench.NumEntries);
	}
}

static void BM_RebuildCategories(benchmark::State& State)
{
	RunStep(State, [](SZellvaneBrowser& Panel) { Panel.RebuildCategoryTree(); });
}

// As the refresh rebuilds them: the selection given back to the combos does not run the filter meanwhile.
static void BM_RebuildVersionOptions(benchmark::State& State)
{
	RunStep(State, [](SZellvaneBrowser& Panel)
	{
		GZellvaneRebuildingFilterOptions = true;
		Panel.RebuildEngineVersionOptions();
		Panel.RebuildSourceOptions();
		GZellvaneRebuildingFilterOptions = false;
	});
}

static void BM_RebuildTagChips(benchmark::State& State)
{
	RunStep(State, [](SZellvaneBrowser& Panel)
	{
		Panel.RebuildTagFilterBar();
		Panel.RebuildTagPanel();
		Panel.RebuildFilterChips();
	});
}

static void BM_ApplyFilter(benchmark::State& State)
{
	RunStep(State, [](SZellvaneBrowser& Panel) { Panel.ApplyFilter(); });
}

// What the filter, the facet counts and the option lists read of each entry, made for the entry list: once per
// library change, before the steps above that count over the library (options, tag panel) and the filter.
static void BM_PrepareEntries(benchmark::State& State)
{
	RunStep(State, [](SZellvaneBrowser& Panel) { Panel.PrepareEntries(); });
}

// The same as the panel's first preparation makes it (at the editor's start): into buffers never used before.
static void BM_PrepareEntriesFirst(benchmark::State& State)
{
	FPanelLibrary& Bench = Library((int32)State.range(0));
	double Seconds = 0.0;
	for (auto _ : State)
	{
		Bench.Panel->PreparedEntries = FZellvanePreparedEntries();
		const double Took = TimeOf([&]() { Bench.Panel->PrepareEntries(); });
		State.SetIterationTime(Took);
		Seconds += Took;
	}
	ReportPerEntry(State, Seconds, Bench.NumEntries);
}

// The name order the filter picks its results out of, sorted anew as after a library change: as the panel does,
// from the name keys its entries' preparation made (BM_PrepareEntries).
static void BM_LibrarySort(benchmark::State& State)
{
	RunStep(State, [](SZellvaneBrowser& Panel)
	{
		Panel.EntryNameOrder.Invalidate();
		benchmark::DoNotOptimize(Panel.EntryNameOrder.GetWithPrepared(Panel.AllEntries, Panel.PreparedEntries).Num());
	});
}

// A keystroke from the text change to the frame that shows the wall: the filter with its facet recount, the tile
// view's refresh of the rows in view, the layout. Each keystroke types a text the panel has not answered yet
// (SearchWords). Its floor is a plain loop over the same entries asking whether the name, the category or a tag
// holds the typed text.
static void BM_SearchKeystroke(benchmark::State& State)
{
	FPanelLibrary& Bench = Library((int32)State.range(0));
	const TArray<FZellvaneEntryPtr>& Entries = FZellvaneManager::Get().GetEntries();
	const TArray<FKeystroke> Keystrokes = TypedLetterByLetter(SearchWords);
	double Seconds = 0.0;
	double FloorSeconds = 0.0;
	int32 Key = 0;
	for (auto _ : State)
	{
		if (Key == Keystrokes.Num() || !IsFreshText(Bench.TypedSearches, Keystrokes[Key].Text))
		{
			State.SkipWithError("a keystroke would type a text the panel has answered already");
			break;
		}
		const FKeystroke& Keystroke = Keystrokes[Key++];
		const FString& Text = Keystroke.Text;
		if (Keystroke.bStartsWord)
		{
			Bench.Panel->OnSearchTextChanged(FText::GetEmpty());
			Driver().Frame();
		}
		const double Took = TimeOf([&]()
		{
			Bench.Panel->OnSearchTextChanged(FText::FromString(Text));
			Driver().Frame();
		});
		State.SetIterationTime(Took);
		Seconds += Took;
		int32 Matches = 0;
		FloorSeconds += TimeOf([&]()
		{
			for (const FZellvaneEntryPtr& Entry : Entries)
			{
				bool bMatch = Entry->DisplayName.Contains(Text) || Entry->Category.Contains(Text);
				for (int32 Tag = 0; Tag < Entry->Tags.Num() && !bMatch; ++Tag)
				{
					bMatch = Entry->Tags[Tag].Contains(Text);
				}
				Matches += bMatch ? 1 : 0;
			}
		});
		benchmark::DoNotOptimize(Matches);
	}
	Bench.Panel->OnSearchTextChanged(FText::GetEmpty());
	Driver().Frame();
	ReportPerEntry(State, Seconds, Bench.NumEntries);
	State.counters["floor_ms"] = FloorSeconds * 1000.0 / (double)FMath::Max<int64>(1, State.iterations());
	State.counters["ratio"] = FloorSeconds > 0.0 ? Seconds / FloorSeconds : 0.0;
}

// A keystroke in the drawer's category filter box, from the text change to the frame that shows the narrowed tree;
// each one types a text not typed before (CategoryWords).
static void BM_CategoryFilterKeystroke(benchmark::State& State)
{
	FPanelLibrary& Bench = Library((int32)State.range(0));
	const TArray<FKeystroke> Keystrokes = TypedLetterByLetter(CategoryWords);
	double Seconds = 0.0;
	int32 Key = 0;
	for (auto _ : State)
	{
		if (Key == Keystrokes.Num() || !IsFreshText(Bench.TypedCategorySearches, Keystrokes[Key].Text))
		{
			State.SkipWithError("a keystroke would type a text the category filter has had already");
			break;
		}
		const FKeystroke& Keystroke = Keystrokes[Key++];
		const FString& Text = Keystroke.Text;
		if (Keystroke.bStartsWord)
		{
			Bench.Panel->CategorySearchChangedLambda(FText::GetEmpty());
			Driver().Frame();
		}
		const double Took = TimeOf([&]()
		{
			Bench.Panel->CategorySearchChangedLambda(FText::FromString(Text));
			Driver().Frame();
		});
		State.SetIterationTime(Took);
		Seconds += Took;
	}
	Bench.Panel->CategorySearchChangedLambda(FText::GetEmpty());
	Driver().Frame();
	ReportPerEntry(State, Seconds, Bench.NumEntries);
}

// The refresh a change notification runs when the change left the library as it was, against copying the entry
// pointers and finding the focused entry by Id. The full refresh that the last change itself caused comes before.
static void BM_PanelRefreshUnchanged(benchmark::State& State)
{
	FPanelLibrary& Bench = Library((int32)State.range(0));
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString FocusedId = Manager.GetEntries()[Bench.NumEntries / 2]->Id;
	Bench.Panel->FocusedEntry = Manager.FindEntryById(FocusedId);
	Bench.Panel->RefreshFromLibrary();
	double Seconds = 0.0;
	double FloorSeconds = 0.0;
	for (auto _ : State)
	{
		const double Took = TimeOf([&]() { Bench.Panel->RefreshFromLibraryIfChanged(); });
		State.SetIterationTime(Took);
		Seconds += Took;
		FZellvaneEntryPtr Focused;
		FloorSeconds += TimeOf([&]()
		{
			TArray<FZellvaneEntryPtr> Copy;
			Copy.Append(Manager.GetEntries());
			for (const FZellvaneEntryPtr& Entry : Copy)
			{
				if (Entry.IsValid() && Entry->Id.Equals(FocusedId, ESearchCase::IgnoreCase))
				{
					Focused = Entry;
					break;
				}
			}
			benchmark::DoNotOptimize(Copy.GetData());
		});
		if (Bench.Panel->FocusedEntry != Focused)
		{
			State.SkipWithError("the refresh lost the focused entry");
		}
	}
	ReportPerEntry(State, Seconds, Bench.NumEntries);
	State.counters["floor_ms"] = FloorSeconds * 1000.0 / (double)FMath::Max<int64>(1, State.iterations());
	State.counters["ratio"] = FloorSeconds > 0.0 ? Seconds / FloorSeconds : 0.0;
}

// The drawer's tag panel rebuilt, against the manager's tag count alone. The rebuild counts the library's tags
// from the prepared entries (made once per library change: BM_PrepareEntries).
static void BM_TagPanelVsTagCounts(benchmark::State& State)
{
	FPanelLibrary& Bench = Library((int32)State.range(0));
	double Seconds = 0.0;
	double FloorSeconds = 0.0;
	for (auto _ : State)
	{
		const double Took = TimeOf([&]() { Bench.Panel->RebuildTagPanel(); });
		State.SetIterationTime(Took);
		Seconds += Took;
		FloorSeconds += TimeOf([&]() { benchmark::DoNotOptimize(FZellvaneManager::Get().ComputeTagCounts().Num()); });
	}
	ReportPerEntry(State, Seconds, Bench.NumEntries);
	State.counters["floor_ms"] = FloorSeconds * 1000.0 / (double)FMath::Max<int64>(1, State.iterations());
	State.counters["ratio"] = FloorSeconds > 0.0 ? Seconds / FloorSeconds : 0.0;
}

// Every benchmark at one size before the other, so that each library is made once.
BENCHMARK(BM_RebuildCategories)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_RebuildVersionOptions)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_RebuildTagChips)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_ApplyFilter)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_PrepareEntries)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_PrepareEntriesFirst)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_LibrarySort)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_SearchKeystroke)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(24);
BENCHMARK(BM_CategoryFilterKeystroke)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(32);
BENCHMARK(BM_PanelRefreshUnchanged)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_TagPanelVsTagCounts)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_RebuildCategories)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_RebuildVersionOptions)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_RebuildTagChips)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ApplyFilter)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_PrepareEntries)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_PrepareEntriesFirst)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_LibrarySort)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_SearchKeystroke)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(24);
BENCHMARK(BM_CategoryFilterKeystroke)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(32);
BENCHMARK(BM_PanelRefreshUnchanged)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_TagPanelVsTagCounts)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
