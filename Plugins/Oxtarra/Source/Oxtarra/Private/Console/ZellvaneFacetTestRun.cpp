// The facet-count self-test's run: the combinations it picks, the checks of each, its report and log lines.
#include "ZellvaneFacetTest.h"

#include "FacetCountRun.h"
#include "SZellvaneBrowser.h"
#include "ZellvaneActivePanelRestore.h"
#include "ZellvaneBrowserFilter.h"
#include "ZellvaneCommands.h"
#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneTileCapture.h"
#include "ZellvaneUtils.h"

#include "Containers/Ticker.h"
#include "HAL/FileManager.h"
#include "Misc/DateTime.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

namespace
{
	using namespace ZellvaneTileCapture;

	// The largest category, version and source of the library, each keyed the way the panel filters by it.
	struct FPickedValues
	{
		FString Category;
		FString Version;
		FString Source;
	};

	// Counts the entries per category, version and source and takes the fullest bucket of each. A
	// value stays empty when nothing was counted for it, and MakeSteps then leaves out the steps
	// that need it.
	FPickedValues PickValues(const TArray<FZellvaneEntryPtr>& Entries)
	{
		TMap<FString, int32> Categories, Versions, Sources;
		for (const FZellvaneEntryPtr& Entry : Entries)
		{
			if (!Entry.IsValid())
			{
				continue;
			}
			// Entries without a category are counted under the browser's default name, so they can
			// win the pick like any other category.
			const FString Category = Entry->Category.IsEmpty() ? SZellvaneBrowser::GetDefaultCategoryName() : Entry->Category;
			++Categories.FindOrAdd(ZellvanePaths::GetEntryCategoryOrDefault(Category));
			++Versions.FindOrAdd(ZellvaneBrowserFilter::GetVersionKey(Entry->EngineVersion));
			// Entries without a source project are left out, because an empty source means "no
			// filter" in a step and could not be selected.
			if (!Entry->SourceProjectName.IsEmpty())
			{
				++Sources.FindOrAdd(Entry->SourceProjectName);
			}
		}
		return {PickLargestBucket(Categories), PickLargestBucket(Versions), PickLargestBucket(Sources)};
	}

	// Builds the filter combinations; an empty string leaves that filter off. With all three
	// values there are six steps. Without a source there are four: 00, 01, 02 and 04.
	TArray<FFacetTestStep> MakeSteps(const FPickedValues& Picked)
	{
		const FString None;
		const bool bCategory = !Picked.Category.IsEmpty(), bVersion = !Picked.Version.IsEmpty(), bSource = !Picked.Source.IsEmpty();
		TArray<FFacetTestStep> Steps = {{TEXT("00_all"), None, None, None}};
		if (bCategory)
		{
			Steps.Add({TEXT("01_category"), Picked.Category, None, None});
		}
		if (bVersion)
		{
			Steps.Add({TEXT("02_version"), None, Picked.Version, None});
		}
		if (bSource)
		{
			Steps.Add({TEXT("03_source"), None, None, Picked.Source});
		}
		if (bCategory && bVersion)
		{
			Steps.Add({TEXT("04_category_version"), Picked.Category, Picked.Version, None});
		}
		if (bVersion && bSource)
		{
			Steps.Add({TEXT("05_version_source"), None, Picked.Version, Picked.Source});
		}
		return Steps;
	}

	void FinishReport(const FFacetTestReport& Report, const FString& Prefix, TArray<FString>& Lines)
	{
		// At least one check is required, so a run that compared nothing does not count as a pass.
		const TCHAR* Result = Report.Failures == 0 && Report.Checks >= 1 ? TEXT("PASS") : TEXT("FAIL");
		Lines.Add(FString::Printf(TEXT("\nRESULT: %s  (%d checks, %d failures)"), Result, Report.Checks, Report.Failures));
		for (const FString& Failure : Report.FailureLines)
		{
			Lines.Add(TEXT("  FAIL: ") + Failure);
		}
		const FString ReportPath = ResolveOutputPath(Prefix + TEXT("_report.txt"));
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(ReportPath), true);
		// Plain 8-bit text while the report is ASCII; UTF-16 with a byte-order mark once a name is not.
		if (!FFileHelper::SaveStringToFile(FString::Join(Lines, TEXT("\n")), *ReportPath, FFileHelper::EEncodingOptions::AutoDetect))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[facet-test] failed to write %s"), *ReportPath);
		}
		// Logged even if the report could not be saved, so the result can still be read from the
		// log.
		UE_LOG(LogOxtarra, Display, TEXT("[facet-test] RESULT: %s (%d checks, %d failures) report=%s"), Result, Report.Checks, Report.Failures, *ReportPath);
		for (const FString& Failure : Report.FailureLines)
		{
			UE_LOG(LogOxtarra, Error, TEXT("[facet-test]   %s"), *Failure);
		}
	}
}

void ZellvaneTileCapture::RunFacetCountSelfTest(const FString& Prefix, int32 Width, int32 Height)
{
	TArray<FString> Lines = {TEXT("Oxtarra facet-count self-test (IE278)"), FString::Printf(TEXT("time: %s"), *FDateTime::Now().ToString())};
	FZellvaneManager& Manager = FZellvaneManager::Get();
	// The library is refreshed before the panel is built and the entries are read, so both start
	// from the same list.
	Manager.RefreshLibrary();
	// Locals are destroyed in reverse order: declared here, Restore is created before the panel
	// and goes away after the local reference to it. Moving it below the panel would change both.
	const FActivePanelRestore Restore;
	const TSharedRef<SZellvaneBrowser> Panel = SNew(SZellvaneBrowser).bNextLayout(true);
	// The array is a copy, so the picks and the checks keep one list even if the manager's own
	// array changes during the run.
	const TArray<FZellvaneEntryPtr> Entries = Manager.GetEntries();
	Lines.Add(FString::Printf(TEXT("entries: %d"), Entries.Num()));
	FFacetCountRun Run(Panel, Entries);
	// The cached rows have to exist before the first filter is applied; only then can the later
	// steps show whether they keep up.
	Run.PrepareCachedRows();
	const FPickedValues Picked = PickValues(Entries);
	Lines.Add(FString::Printf(TEXT("picked: category=\"%s\" version=\"%s\" source=\"%s\""), *Picked.Category, *Picked.Version, *Picked.Source));
	for (const FFacetTestStep& Step : MakeSteps(Picked))
	{
		// The order matters: filter first, then check, then capture, so that the screenshot shows
		// the state that was just checked.
		ApplyStepFilters(*Panel, Step.Category, Step.Version, Step.Source);
		Run.CheckStep(Step, Lines);
		// The step name becomes part of the file name: prefix out and step 01_category give
		// out_01_category.jpg.
		SavePanelScreenshot(Panel, FString::Printf(TEXT("%s_%s.jpg"), *Prefix, *Step.Name), Width, Height);
	}
	FinishReport(Run.Report, Prefix, Lines);
}

bool ZellvaneTileCapture::TickFacetTest(float DeltaTime, FString Prefix, int32 Width, int32 Height)
{
	(void)DeltaTime;
	RunFacetCountSelfTest(Prefix, Width, Height);
	// False takes the callback off the ticker; true would repeat the whole test every 4 seconds.
	return false;
}

void ZellvaneTileCapture::HandleTestFacetCounts(const TArray<FString>& Words)
{
	// The console splits words at spaces, so a prefix holding a space must be quoted: "My
	// Shots/run" 800 gives that prefix, width 800 and the default height 1000.
	const TArray<FString> Args = ZellvaneCommands::JoinQuotedArguments(Words);
	if (Args.Num() < 1)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("usage: Oxtarra.TestFacetCounts <out_prefix> [width] [height]"));
		return;
	}
	const int32 Width = Args.IsValidIndex(1) ? FCString::Atoi(*Args[1]) : 1600;
	const int32 Height = Args.IsValidIndex(2) ? FCString::Atoi(*Args[2]) : 1000;
	// The delegate stores its own copies of the prefix and the sizes, so they remain valid after
	// Args is gone.
	FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateStatic(&ZellvaneTileCapture::TickFacetTest, Args[0], Width, Height), 4.0f);
	UE_LOG(LogOxtarra, Display, TEXT("[facet-test] scheduled (4s) prefix=%s"), *Args[0]);
}
