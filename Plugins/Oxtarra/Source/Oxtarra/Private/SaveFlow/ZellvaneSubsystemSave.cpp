#include "ZellvaneSubsystem.h"

#include "SAssetDependencyPicker.h"
#include "ZellvaneCopyRunner.h"
#include "ZellvaneEntryClaim.h"
#include "ZellvaneLibraryLock.h"
#include "ZellvaneLog.h"
#include "ZellvaneModalWait.h"
#include "ZellvaneSaveMarksWhilePlanning.h"
#include "ZellvaneSavesInFlight.h"
#include "ZellvaneSettings.h"
#include "ZellvaneUtils.h"
#include "ZellvaneWorkMarker.h"
#include "ZellvaneWorkMarkWatch.h"

#include "AssetRegistry/AssetData.h"
#include "HAL/PlatformTime.h"
#include "Misc/Paths.h"
#include "Misc/App.h"

#define LOCTEXT_NAMESPACE "ZellvaneSubsystem"

// The public ways into the library's save pipeline (plan, copy, finalisation) and the notifications that end
// an interactive save. Game thread only.
namespace
{
	FZellvaneSaveOptions MakeSaveOptionsFromSettings()
	{
		const FZellvaneSettings& Settings = FZellvaneSettings::Get();
		FZellvaneSaveOptions Options;
		Options.bIncludeEngineContent = Settings.IncludeEngineContent;
		Options.bOneEntryPerAsset = Settings.OneEntryPerAsset;
		Options.Category = Settings.DefaultCategory;
		Options.Tags = Settings.DefaultTags;
		Options.bShallowDependencies = Settings.ShallowDependencies;
		Options.bGenerateThumbnail = Settings.GenerateThumbnail;
		Options.ThumbnailSize = Settings.ThumbnailSize;
		return Options;
	}

	// Independent of the settings: a zip bundle must carry its full dependency closure and a real picture.
	FZellvaneSaveOptions MakeTemporaryZipSaveOptions()
	{
		FZellvaneSaveOptions Options;
		Options.bIncludeEngineContent = false;
		Options.bOneEntryPerAsset = true;
		Options.bShallowDependencies = false;
		Options.bGenerateThumbnail = true;
		Options.bSkipSavePreview = true;
		Options.ThumbnailSize = 256;
		return Options;
	}

	double MillisecondsBetween(double From, double To)
	{
		return FMath::Max(To - From, 0.0) * 1000.0;
	}

	FString JoinSaveReasons(const TArray<FString>& Warnings)
	{
		TArray<FString> Reasons;
		for (const FString& Warning : Warnings)
		{
			if (!Warning.TrimStartAndEnd().IsEmpty())
			{
				Reasons.Add(Warning);
			}
		}
		return Reasons.IsEmpty() ? FString(TEXT("(没有记录原因 - 请看 Output Log, 筛选 LogOxtarra)")) : FString::Join(Reasons, TEXT("\n"));
	}
}

void FZellvaneManager::LogSaveNotDone(const FText& Error) const
{
	const FString Reason = Error.IsEmpty() ? JoinSaveReasons(LastWarnings).Replace(TEXT("\n"), TEXT(" | ")) : Error.ToString();
	UE_LOG(LogOxtarra, Warning, TEXT("Nothing was saved to the library: %s"), *Reason);
}

void FZellvaneManager::SaveAssetsAndNotify(const TArray<FAssetData>& Selection)
{
	const FZellvaneSaveOptions Options = MakeSaveOptionsFromSettings();
	const int32 Requested = Selection.Num();
	// Nobody could answer the picker in an unattended run: the save takes every dependency, as confirming it
	// unchanged would.
	const bool bAskForDependencies = FZellvaneSettings::Get().bShowDependencyPicker && !FApp::IsUnattended();
	if (FZellvaneSettings::Get().bShowDependencyPicker && !bAskForDependencies)
	{
		UE_LOG(LogOxtarra, Display, TEXT("[dep-picker] not shown: the editor runs unattended; the save takes every dependency"));
	}
	if (bAskForDependencies)
	{
		FZellvaneDependencySurvey Survey;
		GatherSaveDependencySurvey(Selection, Options, Survey);
		if (Survey.DependencyCount > 0)
		{
			UE_LOG(LogOxtarra, Display, TEXT("[dep-picker] asking: roots=%d deps=%d groups=%d"), Survey.RootCount, Survey.DependencyCount, Survey.Groups.Num());
			SAssetDependencyPicker::OpenPickerWindow(Survey, [Selection, Options, Requested](bool bConfirmed, const TSet<FString>& ExcludedPackages) {
				OnDependencyPickerClosed(bConfirmed, ExcludedPackages, Selection, Options, Requested);
			});
			return;
		}
	}
	SaveAssetsToLibraryAsync(Selection, Options, [Requested](int32 Created, bool bCancelled) { ShowSaveResult(Requested, Created, bCancelled, false); });
}

void FZellvaneManager::OnDependencyPickerClosed(bool bConfirmed, const TSet<FString>& ExcludedPackages, const TArray<FAssetData>& Selection,
	const FZellvaneSaveOptions& Options, int32 Requested)
{
	if (!bConfirmed)
	{
		UE_LOG(LogOxtarra, Display, TEXT("[dep-picker] cancelled by user"));
		ZellvaneNotify::Warning(LOCTEXT("SaveCancelledPicker", "已取消保存"), 9.0f);
		return;
	}
	FZellvaneSaveOptions Confirmed = Options;
	Confirmed.ExcludedPackages = ExcludedPackages;
	UE_LOG(LogOxtarra, Display, TEXT("[dep-picker] confirmed, excluded %d package(s)"), ExcludedPackages.Num());
	FZellvaneManager::Get().SaveAssetsToLibraryAsync(Selection, Confirmed, [Requested](int32 Created, bool bCancelled) {
		ShowSaveResult(Requested, Created, bCancelled, true);
	});
}

void FZellvaneManager::SaveAssetsToLibraryAsync(const TArray<FAssetData>& Selection, const FZellvaneSaveOptions& Options, FOnSaveFinished OnFinished)
{
	LastWarnings.Reset();
	LastSaveUncopiedFileCount = 0;
	LastSaveStopReason.Reset();
	bLastSaveStopTold = false;
	LastSaveStopNotice = FText::GetEmpty();
	UE_LOG(LogOxtarra, Verbose, TEXT("[diag] SaveAssetsToLibraryAsync: assets=%d excluded=%d"), Selection.Num(), Options.ExcludedPackages.Num());
	FText Error;
	if (IsSaveRefusedAsReadOnly(Options, Error))
	{
		ZellvaneNotify::Warning(Error, 9.0f);
		bLastSaveStopTold = true;
		if (OnFinished)
		{
			OnFinished(0, false);
		}
		return;
	}
	// Marked from the plan to the record, so that another editor does not move the folders this save writes into.
	const FString Root = GetLibraryRoot();
	if (!BeginSaveWork(Root))
	{
		bLastSaveStopTold = true;
		if (OnFinished)
		{
			OnFinished(0, false);
		}
		return;
	}
	RefreshIfSelectedEntriesMoved(Selection);
	const double PlanStart = ZellvaneModalWait::WorkSeconds();
	const TSharedRef<FSavePlan> Plan = MakeShared<FSavePlan>();
	TUniquePtr<FZellvaneSaveMarksWhilePlanning> Marks;
	// Looked at before each file the save writes into the library.
	const TSharedPtr<FZellvaneWorkMarkWatch, ESPMode::ThreadSafe> Watch = FZellvaneLibraryLock::WatchWorkMark(Root);
	if (!BuildSavePlanMarkingItems(Selection, Options, *Plan, Error, Marks, false, ZellvaneSaveMarks::BeforeEachWrite(Watch)))
	{
		EndSaveWork(Root);
		LogSaveNotDone(Error);
		if (!Error.IsEmpty())
		{
			ZellvaneNotify::Warning(LastSaveStopNotice.IsEmpty() ? Error : LastSaveStopNotice, 9.0f);
			// A save refused for another editor's save of the entry is told once, in that notice; any other failed plan
			// is followed by the result's failure notification, as ever.
			bLastSaveStopTold = !LastSaveStopNotice.IsEmpty();
		}
		LastSaveStopReason = Plan->StopReason;
		if (OnFinished)
		{
			OnFinished(0, Plan->bCancelledByUser);
		}
		return;
	}
	Plan->MarkWatch = Watch;
	if (!MarkSaveWorkInFlight(*Plan, Error, Marks.Get()))
	{
		EndSaveWork(Root);
		ZellvaneNotify::Warning(Error, 9.0f);
		bLastSaveStopTold = true;
		LastSaveStopReason = Plan->StopReason;
		if (OnFinished)
		{
			OnFinished(0, false);
		}
		return;
	}
	// From here until its records are written, the save's folders are not this editor's to move (nor another's).
	int32 InFlight = 0;
	if (!BeginSaveInFlight(Root, *Plan, InFlight, Error))
	{
		UnmarkSaveWork(*Plan);
		EndSaveInFlight(Root, InFlight);
		ZellvaneNotify::Warning(Error, 9.0f);
		bLastSaveStopTold = true;
		LastSaveStopReason = Plan->StopReason;
		if (OnFinished)
		{
			OnFinished(0, false);
		}
		return;
	}
	const FOnSaveFinished Finished = [OnFinished, InFlight, Root](int32 Created, bool bCancelled) {
		EndSaveInFlight(Root, InFlight);
		if (OnFinished)
		{
			OnFinished(Created, bCancelled);
		}
	};
	const double CopyStart = ZellvaneModalWait::WorkSeconds();
	const FText Title = FText::Format(LOCTEXT("SavingToLibraryAsyncFmt", "正在把 {0} 个素材存入本地Oxtarra…"), FText::AsNumber(Plan->Items.Num()));
	// The completion owns the plan, the options and the callback until it has run.
	FZellvaneCopyRunner::StartAsync(Title, Plan->Jobs, [Plan, Options, Finished, PlanStart, CopyStart](const FZellvaneCopyResult& Result) {
		FZellvaneManager::Get().OnSaveCopyFinished(Result, Plan, Options, Finished, PlanStart, CopyStart);
	}, ZellvaneSaveMarks::BeforeEachWrite(Watch));
}

bool FZellvaneManager::BeginSaveInFlight(const FString& LibraryRoot, FSavePlan& Plan, int32& OutTicket, FText& OutError)
{
	TArray<FZellvaneSavesInFlight::FItem> Items;
	Items.Reserve(Plan.Items.Num());
	TArray<FZellvaneEntryClaim::FItem> Claimed;
	TArray<FString> Names;
	TArray<const FZellvaneEntry*> Entries;
	TArray<bool> Updates;
	for (const FSavePlanItem& Item : Plan.Items)
	{
		if (Item.Entry.IsValid())
		{
			Items.Add(FZellvaneSavesInFlight::FItem{Item.Entry->EntryFolder, Item.Entry->Id, Item.Entry->DisplayName, Item.IsUpdate()});
			// A new entry's folder is this save's own: only the entries it updates are looked at.
			Claimed.Add(FZellvaneEntryClaim::FItem{Item.Entry->Id, Item.Entry->EntryFolder, Item.IsUpdate()});
			Names.Add(Item.Entry->DisplayName);
			Entries.Add(Item.Entry.Get());
			Updates.Add(Item.IsUpdate());
		}
	}
	OutTicket = FZellvaneSavesInFlight::Begin(MoveTemp(Items));
	// Other editors now see which entries this save writes into, and leave only those alone; it goes on only once its
	// mark says so and no other work holds them.
	FString Refusal;
	FZellvaneEntryClaim::ERefused Why = FZellvaneEntryClaim::ERefused::None;
	int32 Held = INDEX_NONE;
	bool bGone = false;
	if (FZellvaneEntryClaim::Claim(LibraryRoot, EZellvaneEntryWork::Save, MoveTemp(Claimed), Refusal, &Why, OutTicket, &Held))
	{
		// No other work holds them now. A move of one that claimed it first may have ended before this look, its mark
		// gone with it: the entry is then no longer in the folder planned, which the copy would make again.
		for (Held = 0; Held < Entries.Num(); ++Held)
		{
			if (Updates[Held] && !FPaths::FileExists(FPaths::Combine(Entries[Held]->EntryFolder, TEXT("entry.json"))))
			{
				break;
			}
		}
		if (Held == Entries.Num())
		{
			return true;
		}
		bGone = true;
		Refusal = FString::Printf(TEXT("the entry is no longer at %s: another editor moved, renamed or deleted it meanwhile. Nothing was written; try again ")
								  TEXT("once the library shows where it is now."),
			*Entries[Held]->EntryFolder);
	}
	const FString Message = Names.IsValidIndex(Held)
		? FString::Printf(TEXT("Saving stopped before it copied its files: \"%s\" was not saved: %s"), *Names[Held], *Refusal)
		: TEXT("Saving stopped before it copied its files: ") + Refusal;
	UE_LOG(LogOxtarra, Warning, TEXT("[lock] %s"), *Message);
	AddWarning(Message);
	LogSaveNotDone(FText::FromString(Message));
	Plan.StopReason = Message;
	if (bGone)
	{
		TakeOwnMarkerFromMovedEntry(*Entries[Held]);
	}
	// The user hears who saves the entry and to try again; how to clear a mark left behind stays in the log (the mark
	// counts only while its editor runs).
	OutError = Why == FZellvaneEntryClaim::ERefused::Elsewhere && Entries.IsValidIndex(Held) ? EntrySavedElsewhereNotice(*Entries[Held])
		: FText::Format(LOCTEXT("SaveOfEntryElsewhereFmt", "这次保存没有开始：{0}"), FText::FromString(Message));
	return false;
}

void FZellvaneManager::TakeOwnMarkerFromMovedEntry(const FZellvaneEntry& Planned)
{
	// The marker this save put in the entry's folder while it planned went with the folder. Where the other editor's
	// note says the entry went, it is taken out; one found nowhere is settled as any left by an ended editor is.
	const FString Id = Planned.Id;
	const FString PlannedFolder = Planned.EntryFolder;
	ApplyOtherEditorsChanges();
	const FZellvaneEntryPtr Listed = FindEntryById(Id);
	if (Listed.IsValid() && !Listed->EntryFolder.IsEmpty() && !FPaths::IsSamePath(Listed->EntryFolder, PlannedFolder))
	{
		ZellvaneWorkMarker::UnmarkFolder(Listed->EntryFolder);
	}
}

namespace
{
	// Which editor saves the entry elsewhere, as the panel says it (its machine, process and since when), when its mark
	// names the entry; empty otherwise.
	FString OtherEditorSaving(const FString& Root, const FZellvaneEntry& Entry)
	{
		for (const FZellvaneLibraryLock::FWorkItemElsewhere& Item : FZellvaneLibraryLock::FindWorkItemsElsewhere(Root))
		{
			if (!Item.Id.Equals(Entry.Id, ESearchCase::IgnoreCase) && !FPaths::IsSamePath(Item.Folder, Entry.EntryFolder))
			{
				continue;
			}
			FString Who = Item.Describe;
			FString Since;
			Item.Describe.Split(TEXT(", since "), &Who, &Since);
			FString Process;
			FString Host;
			if (Who.StartsWith(TEXT("process ")) && Who.RightChop(8).Split(TEXT(" on "), &Process, &Host))
			{
				Who = FString::Printf(TEXT("%s 上的进程 %s"), *Host, *Process);
			}
			return Since.IsEmpty() ? Who : FString::Printf(TEXT("%s，从 %s 起"), *Who, *Since);
		}
		return FString();
	}
}

FText FZellvaneManager::EntrySavedElsewhereNotice(const FZellvaneEntry& Entry) const
{
	const FString Who = OtherEditorSaving(GetLibraryRoot(), Entry);
	const FText Name = FText::FromString(Entry.DisplayName);
	return Who.IsEmpty() ? FText::Format(LOCTEXT("SaveOfEntryByAnotherFmt", "这次保存没有开始：另一个编辑器正在保存「{0}」。请等它保存完，稍后再试。"), Name)
		: FText::Format(LOCTEXT("SaveOfEntryByOtherEditorFmt", "这次保存没有开始：另一个编辑器（{1}）正在保存「{0}」。请等它保存完，稍后再试。"), Name, FText::FromString(Who));
}

void FZellvaneManager::EndSaveInFlight(const FString& LibraryRoot, int32 Ticket)
{
	FZellvaneSavesInFlight::End(Ticket);
	FZellvaneLibraryLock::ForgetWorkItems(LibraryRoot, Ticket);
	EndSaveWork(LibraryRoot);
}

int32 FZellvaneManager::SaveAssetsToLibrary(const TArray<FAssetData>& Selection, const FZellvaneSaveOptions& Options, TArray<FZellvaneEntryPtr>& OutEntries)
{
	OutEntries.Reset();
	LastWarnings.Reset();
	LastSaveUncopiedFileCount = 0;
	LastSaveStopReason.Reset();
	bLastSaveStopTold = false;
	LastSaveStopNotice = FText::GetEmpty();
	FText Error;
	if (IsSaveRefusedAsReadOnly(Options, Error))
	{
		ZellvaneNotify::Warning(Error, 9.0f);
		bLastSaveStopTold = true;
		AddWarning(Error.ToString());
		return 0;
	}
	const FString Root = GetLibraryRoot();
	if (!BeginSaveWork(Root))
	{
		bLastSaveStopTold = true;
		return 0;
	}
	RefreshIfSelectedEntriesMoved(Selection);
	const double PlanStart = ZellvaneModalWait::WorkSeconds();
	FSavePlan Plan;
	TUniquePtr<FZellvaneSaveMarksWhilePlanning> Marks;
	// Looked at before each file the save writes into the library.
	const TSharedPtr<FZellvaneWorkMarkWatch, ESPMode::ThreadSafe> Watch = FZellvaneLibraryLock::WatchWorkMark(Root);
	if (!BuildSavePlanMarkingItems(Selection, Options, Plan, Error, Marks, bSaveCopiesWhilePlanning, ZellvaneSaveMarks::BeforeEachWrite(Watch)))
	{
		EndSaveWork(Root);
		LogSaveNotDone(Error);
		LastSaveStopReason = Plan.StopReason;
		// A plan whose every item failed has no error of its own; its items' warnings already say why.
		if (!Error.IsEmpty())
		{
			ZellvaneNotify::Warning(LastSaveStopNotice.IsEmpty() ? Error : LastSaveStopNotice, 9.0f);
			// A save refused for another editor's save of the entry is told once, in that notice; any other failed plan
			// is followed by the result's failure notification, as ever.
			bLastSaveStopTold = !LastSaveStopNotice.IsEmpty();
			AddWarning(Error.ToString());
		}
		return 0;
	}
	// Laid out while the marks made beside the planning finish; the marks change no destination. A save that copied
	// while it planned lays out only what is left, once it knows what that is.
	const bool bCopiedAhead = Marks.IsValid() && Marks->CopiesWhilePlanning();
	FZellvaneCopyRunner::FLayout Layout = bCopiedAhead ? FZellvaneCopyRunner::FLayout() : FZellvaneCopyRunner::LayOut(Plan.Jobs);
	FZellvaneCopyRunner::FCopiedAhead CopiedAhead;
	Plan.MarkWatch = Watch;
	if (!MarkSaveWorkInFlight(Plan, Error, Marks.Get(), &CopiedAhead))
	{
		EndSaveWork(Root);
		ZellvaneNotify::Warning(Error, 9.0f);
		bLastSaveStopTold = true;
		LastSaveStopReason = Plan.StopReason;
		return 0;
	}
	int32 InFlight = 0;
	if (!BeginSaveInFlight(Root, Plan, InFlight, Error))
	{
		if (bCopiedAhead)
		{
			RemoveFoldersCopiedAhead(Plan, *Marks);
		}
		UnmarkSaveWork(Plan);
		EndSaveInFlight(Root, InFlight);
		ZellvaneNotify::Warning(Error, 9.0f);
		bLastSaveStopTold = true;
		LastSaveStopReason = Plan.StopReason;
		return 0;
	}
	const double CopyStart = ZellvaneModalWait::WorkSeconds();
	const FZellvaneCopyResult Result = bCopiedAhead ? FZellvaneCopyRunner::RunSync(Plan.Jobs, MoveTemp(CopiedAhead), ZellvaneSaveMarks::BeforeEachWrite(Watch))
		: FZellvaneCopyRunner::RunSync(Plan.Jobs, MoveTemp(Layout), ZellvaneSaveMarks::BeforeEachWrite(Watch));
	const double FinalizeStart = ZellvaneModalWait::WorkSeconds();
	const int32 Created = FinalizeSavePlan(Plan, Options, Result, Result.bCancelled, OutEntries);
	EndSaveInFlight(Root, InFlight);
	const double End = ZellvaneModalWait::WorkSeconds();
	if (Created < 1)
	{
		LogSaveNotDone(FText::GetEmpty());
	}
	LastSaveStopReason = Plan.StopReason;
	SettleUnplacedEntries();
	OnLibraryChanged.Broadcast();
	UE_LOG(LogOxtarra, Display, TEXT("[perf] save-to-library: plan=%.0f ms copy=%.0f ms finalize=%.0f ms total=%.0f ms (assets=%d created=%d jobs=%d)"),
		MillisecondsBetween(PlanStart, CopyStart), MillisecondsBetween(CopyStart, FinalizeStart), MillisecondsBetween(FinalizeStart, End),
		MillisecondsBetween(PlanStart, End), Selection.Num(), Created, Plan.Jobs.Num());
	return Created;
}

// The plan's own check of the library, made before the save's mark is written: a library that cannot be written
// is said to be read-only, once, rather than as a mark that could not be written there.
bool FZellvaneManager::IsSaveRefusedAsReadOnly(const FZellvaneSaveOptions& Options, FText& OutError)
{
	if (!Options.OverrideRootFolder.IsEmpty() || IsActiveLibraryWritableForSave(OutError))
	{
		return false;
	}
	LogSaveNotDone(OutError);
	return true;
}

bool FZellvaneManager::BuildSavePlanMarkingItems(const TArray<FAssetData>& Selection, const FZellvaneSaveOptions& Options, FSavePlan& OutPlan, FText& OutError,
	TUniquePtr<FZellvaneSaveMarksWhilePlanning>& OutMarks, bool bCopyAhead, FZellvaneCopyRunner::FBeforeWrite BeforeWrite)
{
	// A plan that asks the user nothing has its items marked while the items after them are planned; one that may
	// ask writes nothing before the answer. When there are several entries to make, their files are copied too while
	// later ones are planned (one entry for the whole selection is planned in one piece: nothing to copy beside it).
	if (!MayAskWhileBuildingSavePlan(Options))
	{
		const int32 CopyWorkers = bCopyAhead && Options.bOneEntryPerAsset && Selection.Num() > 1 ? FZellvaneCopyRunner::ChooseWorkerCount(Selection.Num()) : 0;
		OutMarks = MakeUnique<FZellvaneSaveMarksWhilePlanning>(CopyWorkers, MoveTemp(BeforeWrite));
	}
	SavePlanMarks = OutMarks.Get();
	const bool bPlanned = BuildSavePlan(Selection, Options, OutPlan, OutError);
	SavePlanMarks = nullptr;
	if (!bPlanned && OutMarks.IsValid())
	{
		RemoveFoldersCopiedAhead(OutPlan, *OutMarks);
		UnmarkSaveWork(OutPlan);
		OutMarks.Reset();
	}
	return bPlanned;
}

void FZellvaneManager::RefreshIfSelectedEntriesMoved(const TArray<FAssetData>& Selection)
{
	for (const FAssetData& Asset : Selection)
	{
		const FZellvaneEntryPtr Existing = FindEntryByPrimaryPackage(Asset.PackageName.ToString());
		if (Existing.IsValid() && !Existing->EntryFolder.IsEmpty() && !FPaths::FileExists(FPaths::Combine(Existing->EntryFolder, TEXT("entry.json"))))
		{
			UE_LOG(LogOxtarra, Log, TEXT("\"%s\" is no longer at %s (moved by someone else?): the library is read again before the save"), *Existing->DisplayName,
				*Existing->EntryFolder);
			RefreshLibrary();
			return;
		}
	}
}

int32 FZellvaneManager::SaveAssetsTemporaryForZip(const TArray<FAssetData>& Selection, TArray<FZellvaneEntryPtr>& OutEntries, TSet<FString>& OutExistingIds,
	FString& OutError)
{
	OutEntries.Reset();
	OutExistingIds.Reset();
	OutError.Reset();
	for (const FZellvaneEntryPtr& Entry : Entries)
	{
		if (Entry.IsValid())
		{
			OutExistingIds.Add(Entry->Id);
		}
	}
	const int32 Created = SaveAssetsToLibrary(Selection, MakeTemporaryZipSaveOptions(), OutEntries);
	if (Created < 1 || OutEntries.IsEmpty())
	{
		OutError = TEXT("保存到Oxtarra失败（详见 Output Log 里的 [dep-survey]/warning）");
	}
	return Created;
}

void FZellvaneManager::ShowSaveResult(int32 Requested, int32 Created, bool bCancelled, bool bConfirmedInPicker)
{
	if (bCancelled)
	{
		ZellvaneNotify::Warning(bConfirmedInPicker ? LOCTEXT("SaveCancelled2", "已取消保存到Oxtarra") : LOCTEXT("SaveCancelled", "已取消存入Oxtarra —— 没有添加任何东西"), 9.0f);
		return;
	}
	const FZellvaneManager& Manager = FZellvaneManager::Get();
	// A save that stopped and said why itself: one notification for the action.
	if (Created == 0 && Manager.bLastSaveStopTold)
	{
		return;
	}
	if (Created == 0 && !Manager.LastSaveStopNotice.IsEmpty())
	{
		ZellvaneNotify::Warning(Manager.LastSaveStopNotice, 12.0f);
		return;
	}
	const TArray<FString>& Warnings = Manager.GetLastWarnings();
	// Files that did not arrive make a save partial even when every entry was created.
	if (Created > 0 && (Created < Requested || Manager.LastSaveUncopiedFileCount > 0))
	{
		const FText Format = bConfirmedInPicker ? LOCTEXT("SavePartialFmt2", "已选 {0} 项，实际写入 {1} 项。原因：\n{2}") : LOCTEXT("SavePartialFmt", "选中 {0}，实际保存 {1}。原因：\n{2}");
		ZellvaneNotify::Warning(FText::Format(Format, FText::AsNumber(Requested), FText::AsNumber(Created), FText::FromString(JoinSaveReasons(Warnings))), 9.0f);
	}
	else if (Created > 0)
	{
		const FText Format = bConfirmedInPicker ? LOCTEXT("SaveSucceededFmt2", "已保存 {0} 项到本地Oxtarra") : LOCTEXT("SaveSucceededFmt", "已把 {0} 个素材存入本地Oxtarra");
		ZellvaneNotify::Success(FText::Format(Format, FText::AsNumber(Created)), 5.0f);
	}
	else if (!Manager.LastSaveStopReason.IsEmpty() || (Warnings.Num() > 0 && !Warnings[0].TrimStartAndEnd().IsEmpty()))
	{
		// The save's own reason: the first warning may be a note of its plan, or of another operation meanwhile.
		const FString& Reason = Manager.LastSaveStopReason.IsEmpty() ? Warnings[0] : Manager.LastSaveStopReason;
		ZellvaneNotify::Error(FText::Format(LOCTEXT("SaveFailedReasonFmt", "保存到Oxtarra失败：{0}"), FText::FromString(Reason)), 12.0f);
	}
	else
	{
		ZellvaneNotify::Error(bConfirmedInPicker ? LOCTEXT("SaveFailed2", "保存到Oxtarra失败，详见 Output Log（过滤 LogOxtarra）") : LOCTEXT("SaveFailed", "保存到Oxtarra失败, 详情见 Output Log(过滤 LogOxtarra)"),
			12.0f);
	}
}

#undef LOCTEXT_NAMESPACE
