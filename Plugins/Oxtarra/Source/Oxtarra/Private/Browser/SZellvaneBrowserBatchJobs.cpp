// Commands on every selected entry. Delete and ".zip" export touch many files per entry, so they run as jobs on
// the core ticker, one entry per tick with a corner notification for each; they cannot be cancelled and go on
// after the panel closes. Moving and tagging are cheap and run at once inside the click.
#include "SZellvaneBrowser.h"
#include "ZellvaneReadOnlyNotice.h"

#include "SZellvaneNameDialog.h"
#include "ZellvaneBatchJob.h"
#include "ZellvaneLog.h"
#include "ZellvaneModalWait.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "Containers/Ticker.h"
#include "DesktopPlatformModule.h"
#include "Misc/MessageDialog.h"
#include "Misc/Paths.h"
#include "Widgets/Input/SEditableTextBox.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	using FBatchStep = bool (*)(const TSharedRef<FZellvaneBatchJob>&);

	TArray<FZellvaneEntryPtr> WithoutEmptyEntries(TArray<FZellvaneEntryPtr> Entries)
	{
		Entries.RemoveAll([](const FZellvaneEntryPtr& Entry) { return !Entry.IsValid(); });
		return Entries;
	}

	TSharedRef<FZellvaneBatchJob> MakeJob(const TArray<FZellvaneEntryPtr>& Items)
	{
		const TSharedRef<FZellvaneBatchJob> Job = MakeShared<FZellvaneBatchJob>();
		Job->Items = Items;
		Job->Total = Items.Num();
		return Job;
	}

	// The ticker's callback is the only holder of the job, so the state goes with the callback's last call.
	void StartJob(const TSharedRef<FZellvaneBatchJob>& Job, const FText& StartText, FBatchStep Step)
	{
		ZellvaneNotify::Info(StartText, 0.0f);
		FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Job, Step](float) { return Step(Job); }), 0.0f);
	}

	// Splits at ",", trims, and keeps each tag once (ignoring letter case), in the order given.
	TArray<FString> ParseTagList(const FString& Text)
	{
		TArray<FString> Pieces;
		Text.ParseIntoArray(Pieces, TEXT(","), true);
		TArray<FString> Tags;
		for (const FString& Piece : Pieces)
		{
			const FString Tag = Piece.TrimStartAndEnd();
			if (!Tag.IsEmpty() && !Tags.ContainsByPredicate([&Tag](const FString& Kept) { return Kept.Equals(Tag, ESearchCase::IgnoreCase); }))
			{
				Tags.Add(Tag);
			}
		}
		return Tags;
	}

	// Appends the tags the entry lacks and saves it. A refused save takes them off again, so the panel never
	// shows tags that are not on disk. True when the entry gained tags and they were saved.
	bool AddTagsToEntry(FZellvaneEntry& Entry, const TArray<FString>& Tags)
	{
		const TArray<FString> Before = Entry.Tags;
		for (const FString& Tag : Tags)
		{
			if (!Entry.Tags.ContainsByPredicate([&Tag](const FString& Held) { return Held.Equals(Tag, ESearchCase::IgnoreCase); }))
			{
				Entry.Tags.Add(Tag);
			}
		}
		if (Entry.Tags.Num() == Before.Num())
		{
			return false;
		}
		if (FZellvaneManager::Get().SaveEntryMetadata(Entry))
		{
			return true;
		}
		Entry.Tags = Before;
		return false;
	}
}

void SZellvaneBrowser::ConfirmBatchDeleteLambda()
{
	const TArray<FZellvaneEntryPtr> Items = WithoutEmptyEntries(GetSelectedEntries());
	if (Items.Num() == 0)
	{
		return;
	}
	if (ZellvaneReadOnlyNotice::TellIfReadOnly())
	{
		return;
	}
	const FText Question = FText::Format(LOCTEXT("ConfirmBatchDeleteFmt", "要从Oxtarra删除选中的 {0} 个条目吗？\n\n只会删除库里的副本，工程里已有的资产不受影响。"),
		FText::AsNumber(Items.Num()));
	if (ZellvaneModalWait::Ask(EAppMsgType::YesNo, Question) != EAppReturnType::Yes)
	{
		return;
	}
	const TSharedRef<FZellvaneBatchJob> Job = MakeJob(Items);
	Job->Panel = SharedThis(this);
	// The entries are claimed together, one write of this editor's mark, until the job's last entry.
	Job->Claim = MakeShareable(FZellvaneManager::Get().ClaimEntriesForBatch(Items, EZellvaneEntryWork::Delete).Release());
	StartJob(Job, FText::Format(LOCTEXT("BatchDeleteStartFmt", "正在从Oxtarra删除 {0} 个条目..."), FText::AsNumber(Job->Total)), &SZellvaneBrowser::BatchDeleteStep);
}

// Once the panel is gone the job keeps announcing its entries but deletes nothing more.
bool SZellvaneBrowser::BatchDeleteStep(const TSharedRef<FZellvaneBatchJob>& Job)
{
	FZellvaneEntryPtr Entry;
	if (Job->TakeNext(Entry))
	{
		const FString Name = Entry.IsValid() ? Entry->DisplayName : FString(TEXT("..."));
		ZellvaneNotify::Info(FText::Format(LOCTEXT("BatchDeleteProgressFmt", "正在删除 {0}/{1}：{2}"), FText::AsNumber(Job->NextIndex), FText::AsNumber(Job->Total),
								 FText::FromString(Name)),
			0.0f);
		if (Entry.IsValid() && Job->Panel.IsValid() && FZellvaneManager::Get().DeleteEntry(*Entry))
		{
			++Job->Deleted;
		}
		return true;
	}
	Job->Claim.Reset();
	ZellvaneNotify::Success(
		FText::Format(LOCTEXT("BatchDeleteDoneFmt", "已从Oxtarra删除 {1} 个中的 {0} 个"), FText::AsNumber(Job->Deleted), FText::AsNumber(Job->Total)), 5.0f);
	if (const TSharedPtr<SZellvaneBrowser> Panel = Job->Panel.Pin())
	{
		Panel->RebuildCategoryTree();
		Panel->ApplyFilter();
	}
	return false;
}

FReply SZellvaneBrowser::OnBatchExportZip()
{
	const TArray<FZellvaneEntryPtr> Items = WithoutEmptyEntries(GetSelectedEntries());
	if (Items.Num() == 0)
	{
		return FReply::Handled();
	}
	IDesktopPlatform* DesktopPlatform = FDesktopPlatformModule::Get();
	if (DesktopPlatform == nullptr)
	{
		ZellvaneNotify::Info(LOCTEXT("BatchExportNoDialog", "打不开文件夹对话框。"), 9.0f);
		return FReply::Handled();
	}
	FString Folder;
	const bool bPicked = ZellvaneModalWait::WhileWaiting([&] {
		return DesktopPlatform->OpenDirectoryDialog(GetDialogParentWindowHandle(), LOCTEXT("PickExportZipFolderTitle", "为导出的 .zip 选择一个文件夹").ToString(),
			FPaths::GetPath(FPaths::GetProjectFilePath()), Folder);
	});
	if (!bPicked || Folder.IsEmpty())
	{
		return FReply::Handled();
	}
	const TSharedRef<FZellvaneBatchJob> Job = MakeJob(Items);
	Job->Folder = Folder;
	StartJob(Job, FText::Format(LOCTEXT("BatchExportStartFmt", "正在导出 {0} 个条目为 .zip..."), FText::AsNumber(Job->Total)), &SZellvaneBrowser::BatchExportZipStep);
	return FReply::Handled();
}

// Every export passes the job's used names, so two entries of one name get "X.zip" and "X_2.zip".
bool SZellvaneBrowser::BatchExportZipStep(const TSharedRef<FZellvaneBatchJob>& Job)
{
	FZellvaneEntryPtr Entry;
	if (Job->TakeNext(Entry))
	{
		if (!Entry.IsValid())
		{
			return true;
		}
		ZellvaneNotify::Info(FText::Format(LOCTEXT("BatchExportProgressFmt", "正在导出 {0}/{1}: {2}"), FText::AsNumber(Job->NextIndex), FText::AsNumber(Job->Total),
								 FText::FromString(Entry->DisplayName)),
			0.0f);
		FString ZipPath;
		FString Error;
		if (FZellvaneManager::Get().ExportEntryToZipIntoDir(*Entry, Job->Folder, Job->UsedNames, ZipPath, Error))
		{
			++Job->Exported;
			return true;
		}
		++Job->Failed;
		if (Job->FirstFailure.IsEmpty())
		{
			Job->FirstFailure = FString::Printf(TEXT("%s: %s"), *Entry->DisplayName, *Error);
		}
		UE_LOG(LogOxtarra, Warning, TEXT("batch export failed for \"%s\": %s"), *Entry->DisplayName, *Error);
		return true;
	}
	if (Job->Failed == 0)
	{
		ZellvaneNotify::Success(FText::Format(LOCTEXT("BatchExportDoneFmt", "已导出 {0}/{1} 个条目(失败 {2} 个)"), FText::AsNumber(Job->Exported),
									FText::AsNumber(Job->Total), FText::AsNumber(Job->Failed)),
			5.0f);
		return false;
	}
	ZellvaneNotify::Info(FText::Format(LOCTEXT("BatchExportDoneFailFmt", "已导出 {0}/{1} 个条目，失败 {2} 个：{3}"), FText::AsNumber(Job->Exported),
							 FText::AsNumber(Job->Total), FText::AsNumber(Job->Failed), FText::FromString(Job->FirstFailure)),
		9.0f);
	return false;
}

// Only moves the manager carried out are counted, and only they move the details pane's category field.
void SZellvaneBrowser::OnBatchMoveToCategory(const FString& CategoryPath)
{
	if (CategoryPath.IsEmpty())
	{
		return;
	}
	const TArray<FZellvaneEntryPtr> Items = WithoutEmptyEntries(GetSelectedEntries());
	int32 Moved = 0;
	// Claimed together: one write of this editor's mark for all of them.
	TUniquePtr<FZellvaneEntryClaim> Claim = FZellvaneManager::Get().ClaimEntriesForBatch(
		Items.FilterByPredicate([&CategoryPath](const FZellvaneEntryPtr& Entry) { return !Entry->Category.Equals(CategoryPath, ESearchCase::IgnoreCase); }),
		EZellvaneEntryWork::Move);
	for (const FZellvaneEntryPtr& Entry : Items)
	{
		if (Entry->Category.Equals(CategoryPath, ESearchCase::IgnoreCase) || !FZellvaneManager::Get().MoveEntryToCategory(*Entry, CanonicalCategoryName(CategoryPath)))
		{
			continue;
		}
		PendingCategory = NormalizeCategoryPath(CategoryPath);
		if (DetailsCategoryTextBox.IsValid())
		{
			DetailsCategoryTextBox->SetText(FText::FromString(PendingCategory));
		}
		++Moved;
	}
	Claim.Reset();
	ZellvaneNotify::Success(FText::Format(LOCTEXT("BatchMoveDoneFmt", "已把 {1} 个选中素材中的 {0} 个移动到 {2}"), FText::AsNumber(Moved), FText::AsNumber(Items.Num()),
								FText::FromString(CategoryPath)),
		5.0f);
	RefreshFromLibrary();
}

void SZellvaneBrowser::OnBatchAddTags()
{
	const TArray<FZellvaneEntryPtr> Items = WithoutEmptyEntries(GetSelectedEntries());
	if (Items.Num() == 0)
	{
		return;
	}
	FString Answer;
	if (!SZellvaneNameDialog::OpenModal(LOCTEXT("BatchAddTagsTitle", "要添加的标签（逗号分隔，例如: 森林,写实）"), FString(), Answer, FText::GetEmpty(), FString(), false))
	{
		return;
	}
	const TArray<FString> Tags = ParseTagList(Answer);
	if (Tags.Num() == 0)
	{
		return;
	}
	int32 Changed = 0;
	// Claimed together, as a move of many is: one write of this editor's mark for all of them.
	TUniquePtr<FZellvaneEntryClaim> Claim = FZellvaneManager::Get().ClaimEntriesForBatch(Items, EZellvaneEntryWork::Edit);
	for (const FZellvaneEntryPtr& Entry : Items)
	{
		Changed += AddTagsToEntry(*Entry, Tags) ? 1 : 0;
	}
	Claim.Reset();
	ZellvaneNotify::Success(
		FText::Format(LOCTEXT("BatchAddTagsDoneFmt", "已给 {1} 个选中素材中的 {0} 个加上标签"), FText::AsNumber(Changed), FText::AsNumber(Items.Num())), 5.0f);
	RebuildTagFilterBar();
	RefreshFromLibrary();
}

#undef LOCTEXT_NAMESPACE
