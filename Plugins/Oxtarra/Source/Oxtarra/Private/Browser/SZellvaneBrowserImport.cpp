// Import of library entries into the open project from the panel: the single import of one entry and the batch
// import of the selection, which starts one import per frame.
#include "SZellvaneBrowser.h"

#include "ZellvaneImportTypes.h"
#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "Containers/Ticker.h"
#include "Editor.h"
#include "Widgets/Layout/SBox.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	// One batch import. Only its ticker step and the completions of the imports it started hold it, so it outlives
	// the panel and ends when the last of them lets go.
	struct FZellvaneImportJob
	{
		// Settled before the job is queued: null entries and entries from a newer engine are
		// already out, and nothing is added later.
		TArray<FZellvaneEntryPtr> Items;
		// Index of the next item to start, and so also the number of items already taken from the
		// list.
		int32 NextIndex = 0;
		int32 Total = 0;
		int32 Started = 0;
		int32 Succeeded = 0;
		int32 Failed = 0;
		// Each completion raises this together with either Succeeded or Failed, so it equals their
		// sum.
		int32 Reported = 0;
		bool bAllStarted = false;
	};

	// The done notification counts what was imported, so it waits for the last started import to report back.
	void PostBatchImportDoneWhenSettled(const FZellvaneImportJob& Job)
	{
		// Both conditions are needed. With three items, the first two may finish before the third
		// starts; Reported and Started are then both 2, and only bAllStarted being false holds the
		// notice back. The last completion and the final ticker step can come in either order, so
		// both call this function.
		if (!Job.bAllStarted || Job.Reported < Job.Started)
		{
			return;
		}
		const FText Text = FText::Format(LOCTEXT("BatchImportToProjectDoneFmt", "已把 {1} 个条目中的 {0} 个导入到工程"), FText::AsNumber(Job.Succeeded),
			FText::AsNumber(Job.Total));
		if (Job.Failed == 0)
		{
			ZellvaneNotify::Success(Text, 5.0f);
		}
		else
		{
			ZellvaneNotify::Info(Text, 5.0f);
		}
	}

	void StartOneBatchImport(const TSharedRef<FZellvaneImportJob>& Job, const FZellvaneEntryPtr& Entry)
	{
		// NextIndex has already moved past this entry, so it reads as a position counted from one:
		// the first of three shows 1/3.
		ZellvaneNotify::Info(FText::Format(LOCTEXT("BatchImportToProjectProgressFmt", "正在导入到工程 {0}/{1}: {2}"), FText::AsNumber(Job->NextIndex),
								 FText::AsNumber(Job->Total), FText::FromString(Entry->DisplayName)),
			0.0f);
		// Counted before the import is asked for, so a completion that ran inside the call could
		// not put Reported ahead of Started.
		++Job->Started;
		// The completion captures the job by shared reference, which keeps the counters alive
		// after the ticker step has been removed.
		FZellvaneManager::Get().ImportEntryAsync(*Entry, FZellvaneManager::MakeImportOptionsFromSettings(), [Job](bool bSucceeded, bool bCancelled, int32 NumAssets) {
			(void)NumAssets;
			UE_LOG(LogOxtarra, Log, TEXT("batch import to project finished (imported=%d cancelled=%d)"), bSucceeded ? 1 : 0, bCancelled ? 1 : 0);
			++Job->Reported;
			// The conditional yields one of the two counters itself, not a copy, so the increment
			// lands in the job. A cancelled import has no count of its own: bCancelled is only
			// logged.
			++(bSucceeded ? Job->Succeeded : Job->Failed);
			PostBatchImportDoneWhenSettled(*Job);
		});
	}

	bool BatchImportStep(const TSharedRef<FZellvaneImportJob>& Job)
	{
		const int32 Index = Job->NextIndex;
		if (Index >= 0 && Index < Job->Items.Num())
		{
			++Job->NextIndex;
			if (const FZellvaneEntryPtr& Entry = Job->Items[Index]; Entry.IsValid())
			{
				StartOneBatchImport(Job, Entry);
			}
			// Keeps the ticker running, also after a null item that was passed over. Three items
			// take four steps: three that start imports and a fourth that finds none left and
			// closes the job.
			return true;
		}
		Job->bAllStarted = true;
		// Posts the notice here if every import has reported by now; otherwise the last completion
		// does it.
		PostBatchImportDoneWhenSettled(*Job);
		return false;
	}

	// GetAsset loads an asset that is not in memory yet. Those that fail to load are left out, and
	// the content browser is left alone when none remain.
	void LoadAndSyncImportedAssets(const TArray<FAssetData>& Assets)
	{
		TArray<UObject*> Objects;
		for (const FAssetData& Asset : Assets)
		{
			if (UObject* Object = Asset.GetAsset())
			{
				Objects.Add(Object);
			}
		}
		if (Objects.Num() > 0 && GEditor)
		{
			GEditor->SyncBrowserToObjects(Objects, true);
		}
	}

	// The deferred half of the single import: the copy runs on the tick after the "importing" notification.
	void CopyEntryIntoProject(const TWeakPtr<SZellvaneBrowser>& WeakPanel, const FZellvaneEntryPtr& Entry)
	{
		TArray<FAssetData> Assets;
		const bool bCopied = FZellvaneManager::Get().CopyEntryIntoProjectFolder(*Entry, Assets, true);
		// A copy that succeeds but lists no assets is not reported as imported; it goes on to the
		// refused or failed notice.
		if (bCopied && Assets.Num() > 0)
		{
			ZellvaneNotify::Success(FText::Format(LOCTEXT("PanelImportedBundleFmt", "已导入 {0} 到 Content/Oxtarra/"), FText::FromString(Entry->DisplayName)), 5.0f);
			LoadAndSyncImportedAssets(Assets);
		}
		else if (FZellvaneManager::Get().WasLastProjectCopyRefused())
		{
			ZellvaneNotify::Warning(FText::Format(LOCTEXT("PanelImportRefusedFmt", "拒绝导入 {0}：它的主资产不属于本工程的内容（例如引擎自带的内容），导入只会写入本工程。详见 Output Log (LogOxtarra)。"),
										FText::FromString(Entry->DisplayName)),
				9.0f);
		}
		else
		{
			ZellvaneNotify::Info(FText::Format(LOCTEXT("PanelImportFailedFmt", "导入 {0} 失败。详见 Output Log (LogOxtarra)。"), FText::FromString(Entry->DisplayName)),
				9.0f);
		}
		// The panel is looked up only after the copy, so closing it in between stops neither the
		// import nor its notice, just the rebuild of the details.
		const TSharedPtr<SZellvaneBrowser> Panel = WeakPanel.Pin();
		if (Panel.IsValid() && Panel->DetailsBox.IsValid())
		{
			Panel->DetailsBox->SetContent(Panel->BuildDetailsPanel());
		}
	}
}

FReply SZellvaneBrowser::OnImportToProject()
{
	ImportEntryToProject(FocusedEntry);
	return FReply::Handled();
}

void SZellvaneBrowser::ImportEntryToProject(const FZellvaneEntryPtr& Entry)
{
	if (!Entry.IsValid())
	{
		ZellvaneNotify::Info(LOCTEXT("NothingSelectedImport", "请先在素材墙里选一个素材"), 9.0f);
		return;
	}
	if (ZellvanePaths::IsEntryFromNewerEngine(Entry->EngineVersion))
	{
		const FString Running = ZellvanePaths::FormatEngineVersionForDisplay(ZellvanePaths::GetEngineVersionString());
		ZellvaneNotify::Info(FText::FromString(FString::Printf(
								 TEXT("「%s」是 %s 版本保存的素材；当前工程是 %s。素材版本比当前工程**新**，只能查看，不能导入到内容浏览器或视口（低版本素材可以导入到高版本工程）。"),
								 *Entry->DisplayName, *ZellvanePaths::FormatEngineVersionForDisplay(Entry->EngineVersion), *Running)),
			9.0f);
		return;
	}
	ZellvaneNotify::Info(FText::Format(LOCTEXT("PanelImportingFmt", "正在导入 {0} …"), FText::FromString(Entry->DisplayName)), 5.0f);
	const TWeakPtr<SZellvaneBrowser> WeakPanel = SharedThis(this);
	// Entry is captured by shared pointer and the panel weakly: the entry is sure to be there on
	// the next tick, the panel may be gone.
	FTSTicker::GetCoreTicker().AddTicker(TEXT("ZellvanePanelImport"), 0.0f, [WeakPanel, Entry](float) {
		CopyEntryIntoProject(WeakPanel, Entry);
		return false;
	});
}

FReply SZellvaneBrowser::OnBatchImportToProject()
{
	TArray<FZellvaneEntryPtr> Entries = GetSelectedEntries();
	// Null entries go first because the version check below dereferences each one it is given.
	Entries.RemoveAll([](const FZellvaneEntryPtr& Entry) { return !Entry.IsValid(); });
	if (Entries.IsEmpty())
	{
		return FReply::Handled();
	}
	// The count gives one notice for all skipped entries. With four selected and three of them
	// newer, the user sees that notice once and the remaining entry takes the single import path.
	const int32 Newer = Entries.RemoveAll([](const FZellvaneEntryPtr& Entry) { return ZellvanePaths::IsEntryFromNewerEngine(Entry->EngineVersion); });
	if (Newer > 0)
	{
		ZellvaneNotify::Info(LOCTEXT("BatchImportVersionMismatch", "部分素材的版本比当前工程**新**（不能导入），已跳过；低版本素材可以正常导入。"), 9.0f);
	}
	if (Entries.Num() == 1)
	{
		// The one entry left, which need not be the focused one.
		ImportEntryToProject(Entries[0]);
		return FReply::Handled();
	}
	// Reached when every selected entry was from a newer engine; the notice above has already told
	// the user.
	if (Entries.IsEmpty())
	{
		return FReply::Handled();
	}
	const TSharedRef<FZellvaneImportJob> Job = MakeShared<FZellvaneImportJob>();
	Job->Items = MoveTemp(Entries);
	// Taken from Items, since the move has left Entries without its contents.
	Job->Total = Job->Items.Num();
	ZellvaneNotify::Info(FText::Format(LOCTEXT("BatchImportToProjectStartFmt", "正在把 {0} 个条目导入到工程…"), FText::AsNumber(Job->Total)), 0.0f);
	FTSTicker::GetCoreTicker().AddTicker(TEXT("ZellvaneBatchImport"), 0.0f, [Job](float) { return BatchImportStep(Job); });
	return FReply::Handled();
}

#undef LOCTEXT_NAMESPACE
