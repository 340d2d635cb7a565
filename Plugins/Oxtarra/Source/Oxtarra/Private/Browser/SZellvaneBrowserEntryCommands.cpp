// The panel's commands on one entry (the tile menu, the details buttons, the View menu's health check) and the
// parent window of its file dialogs. Each is a thin layer over the manager: it picks its entry, asks where it
// must, calls the manager and reports in a corner notification; the manager reports its own failures.
#include "SZellvaneBrowser.h"
#include "ZellvaneReadOnlyNotice.h"

#include "ZellvaneByteUnits.h"
#include "ZellvaneLog.h"
#include "ZellvaneModalWait.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "DesktopPlatformModule.h"
#include "Framework/Application/SlateApplication.h"
#include "GenericPlatform/GenericWindow.h"
#include "HAL/PlatformApplicationMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Misc/MessageDialog.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SWindow.h"
#include "Widgets/Views/STileView.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	// A display name as a ".zip" file name that stays inside the folder it is put in: forbidden characters
	// become "_", and a name of nothing but blanks and dots becomes "ZellvaneEntry".
	FString ShareZipFileName(const FString& DisplayName)
	{
		FString Trimmed = DisplayName.TrimStartAndEnd();
		while (Trimmed.EndsWith(TEXT("."), ESearchCase::CaseSensitive))
		{
			Trimmed.LeftChopInline(1);
		}
		const FString Base = Trimmed.IsEmpty() ? FString(TEXT("ZellvaneEntry")) : ZellvanePaths::SanitizePathSegment(DisplayName);
		return Base + TEXT(".zip");
	}

	FString DefaultSharesFolder()
	{
		return FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("ZellvaneShares"));
	}

	const void* NativeHandleOf(const TSharedPtr<SWindow>& Window)
	{
		const TSharedPtr<FGenericWindow> Native = Window.IsValid() ? Window->GetNativeWindow() : nullptr;
		return Native.IsValid() ? Native->GetOSWindowHandle() : nullptr;
	}
}

FReply SZellvaneBrowser::OnDeleteFromLibrary()
{
	if (FocusedEntry.IsValid() && ZellvaneReadOnlyNotice::TellIfReadOnly())
	{
		return FReply::Handled();
	}
	if (FocusedEntry.IsValid())
	{
		const FText Question = FText::Format(LOCTEXT("ConfirmDeleteFromLibraryFmt2", "把 \"{0}\" 从Oxtarra删除？\n\n只删库里的副本 —— 已经在工程里的资产不受影响。"),
			FText::FromString(FocusedEntry->DisplayName));
		if (ZellvaneModalWait::Ask(EAppMsgType::YesNo, Question) != EAppReturnType::Yes)
		{
			return FReply::Handled();
		}
	}
	if (!FocusedEntry.IsValid())
	{
		ZellvaneNotify::Info(LOCTEXT("NothingSelectedDelete", "请先在素材墙里选一个素材"), 9.0f);
		return FReply::Handled();
	}
	const FString Name = FocusedEntry->DisplayName;
	if (!FZellvaneManager::Get().DeleteEntry(*FocusedEntry))
	{
		return FReply::Handled();
	}
	// The category field stays: it is where the next entry is likely to go.
	FocusedEntry.Reset();
	NotesEntry.Reset();
	PendingName.Reset();
	PendingTags.Reset();
	PendingNotes.Reset();
	bNotesEdited = false;
	ZellvaneNotify::Info(FText::Format(LOCTEXT("DeletedEntryFmt", "已从Oxtarra删除 {0}"), FText::FromString(Name)), 5.0f);
	return FReply::Handled();
}

// A dialog closed without a file writes nothing. Only a session without any dialog service packs into the shares
// folder, under the sanitised name, so that a name such as "a/../b" cannot write outside it.
void SZellvaneBrowser::PackZipLambda(FZellvaneEntryPtr Entry)
{
	if (GetSelectedEntries().Num() > 1)
	{
		OnBatchExportZip();
		return;
	}
	if (!Entry.IsValid())
	{
		return;
	}
	FZellvaneManager& Manager = FZellvaneManager::Get();
	// What the bundle holds (the entry's files, entry.json, its thumbnail and readme), not its file records.
	int32 FileCount = 0;
	FString ZipPath;
	FString Error;
	bool bExported = false;
	if (IDesktopPlatform* DesktopPlatform = FDesktopPlatformModule::Get())
	{
		TArray<FString> Chosen;
		const FString FileTypes = LOCTEXT("ZipFilterFiles", "Zip 文件").ToString() + TEXT(" (*.zip)|*.zip");
		const bool bChosen = ZellvaneModalWait::WhileWaiting([&] {
			return DesktopPlatform->SaveFileDialog(GetDialogParentWindowHandle(), LOCTEXT("SaveZipTitle", "保存可分享的 .zip").ToString(),
				FPaths::ProjectSavedDir(), ShareZipFileName(Entry->DisplayName), FileTypes, EFileDialogFlags::None, Chosen);
		});
		if (!bChosen || Chosen.Num() == 0 || Chosen[0].IsEmpty())
		{
			return;
		}
		ZipPath = Chosen[0];
		bExported = Manager.ExportEntryToZip(*Entry, ZipPath, Error, &FileCount);
	}
	else
	{
		TSet<FString> UsedNames;
		bExported = Manager.ExportEntryToZipIntoDir(*Entry, DefaultSharesFolder(), UsedNames, ZipPath, Error, &FileCount);
	}
	if (bExported)
	{
		ZellvaneNotify::Success(FText::Format(LOCTEXT("ZipExportedFmt2", "已打包 {0} 到 {1} ({2} 个文件)"), FText::FromString(Entry->DisplayName),
									FText::FromString(ZipPath), FText::AsNumber(FileCount)),
			5.0f);
		return;
	}
	ZellvaneNotify::Error(FText::Format(LOCTEXT("ZipFailedFmt2", "打包 {0} 失败: {1}"), FText::FromString(Entry->DisplayName), FText::FromString(Error)), 12.0f);
}

void SZellvaneBrowser::CopyEntryPathLambda(FZellvaneEntryPtr Entry)
{
	FString Path;
	if (Entry.IsValid())
	{
		Path = Entry->PrimaryObjectPath.IsEmpty() ? Entry->PrimaryPackage : Entry->PrimaryObjectPath;
	}
	FPlatformApplicationMisc::ClipboardCopy(*Path);
	ZellvaneNotify::Info(FText::Format(LOCTEXT("CopiedPathFmt", "已复制：{0}"), FText::FromString(Path)), 5.0f);
}

FReply SZellvaneBrowser::OnShowInExplorer()
{
	if (!FocusedEntry.IsValid())
	{
		ZellvaneNotify::Info(LOCTEXT("NothingSelectedShowInExplorer", "请先在素材墙里选一个素材"), 9.0f);
		return FReply::Handled();
	}
	FPlatformProcess::ExploreFolder(*FZellvaneManager::Get().GetEntryFolder(*FocusedEntry));
	return FReply::Handled();
}

void SZellvaneBrowser::RefreshThumbnailsLambda(FZellvaneEntryPtr Entry)
{
	TArray<FZellvaneEntryPtr> List = GetSelectedEntries();
	List.RemoveAll([](const FZellvaneEntryPtr& Item) { return !Item.IsValid(); });
	if (List.Num() == 0 && Entry.IsValid())
	{
		List.Add(Entry);
	}
	if (List.Num() == 0)
	{
		return;
	}
	FZellvaneManager::Get().RefreshThumbnailsForEntries(List);
	ZellvaneNotify::Info(FText::Format(LOCTEXT("RefreshThumbQueuedFmt", "正在刷新 {0} 个缩略图（后台逐条处理，面板会自动更新）"), FText::AsNumber(List.Num())), 5.0f);
}

FReply SZellvaneBrowser::OnToggleFavorite()
{
	if (!FocusedEntry.IsValid())
	{
		return FReply::Handled();
	}
	FZellvaneManager::Get().ToggleFavorite(*FocusedEntry);
	if (TileView.IsValid())
	{
		TileView->RequestListRefresh();
	}
	return FReply::Handled();
}

void SZellvaneBrowser::MakeSelfContainedLambda(FZellvaneEntryPtr Entry)
{
	if (!Entry.IsValid())
	{
		return;
	}
	const double Start = FPlatformTime::Seconds();
	FString Error;
	const bool bMade = FZellvaneManager::Get().MakeEntrySelfContained(*Entry, Error, false);
	UE_LOG(LogOxtarra, Display, TEXT("tile menu 'make self-contained': \"%s\" -> %s in %.1f s %s"), *Entry->DisplayName, bMade ? TEXT("ok") : TEXT("FAILED"),
		FPlatformTime::Seconds() - Start, *Error);
}

// The save plan recognises the asset as this entry's source and updates the entry in place.
FReply SZellvaneBrowser::OnUpdateEntryFromProject()
{
	if (!FocusedEntry.IsValid())
	{
		return FReply::Handled();
	}
	IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
	const FAssetData Asset = FocusedEntry->PrimaryObjectPath.IsEmpty()
		? FAssetData()
		: Registry.GetAssetByObjectPath(FSoftObjectPath(FocusedEntry->PrimaryObjectPath), false);
	if (!Asset.IsValid())
	{
		ZellvaneNotify::Info(LOCTEXT("UpdateEntryAssetMissing", "这个条目对应的原资产不在本工程里，无法用工程里的副本更新它。"), 9.0f);
		return FReply::Handled();
	}
	FZellvaneManager::Get().SaveAssetsAndNotify({Asset});
	ResetAllFilters();
	return FReply::Handled();
}

FReply SZellvaneBrowser::OnHealthCleanDuplicates()
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	TArray<FString> Duplicates;
	int64 WastedBytes = 0;
	const FText Report = Manager.BuildHealthSummary(Duplicates, WastedBytes);
	if (Duplicates.Num() == 0)
	{
		ZellvaneModalWait::Ask(EAppMsgType::Ok, Report);
		return FReply::Handled();
	}
	const int64 WastedMb = FMath::RoundToInt64((double)WastedBytes / ZellvaneByteUnits::BytesPerMegabyte);
	const FText Question = FText::Format(
		LOCTEXT("HealthCleanQuestionFmt", "{0}\n\n这些重复条目大约浪费 {1} MB。\n现在删除吗？（只删除已确认重复的，其余一律不动。）"), Report, FText::AsNumber(WastedMb));
	if (ZellvaneModalWait::Ask(EAppMsgType::YesNo, Question) != EAppReturnType::Yes)
	{
		return FReply::Handled();
	}
	const int32 Removed = Manager.RemoveDuplicateEntries();
	ZellvaneNotify::Success(FText::Format(LOCTEXT("HealthCleanedFmt", "已清理 {0} 个重复条目{1}"), FText::AsNumber(Removed), FText::GetEmpty()), 5.0f);
	RefreshFromLibrary();
	return FReply::Handled();
}

const void* SZellvaneBrowser::GetDialogParentWindowHandle() const
{
	if (!FSlateApplication::IsInitialized())
	{
		return nullptr;
	}
	const TSharedPtr<SWindow> Window = FSlateApplication::Get().FindWidgetWindow(ConstCastSharedRef<SWidget>(AsShared()));
	if (Window.IsValid() && Window->GetNativeWindow().IsValid())
	{
		return NativeHandleOf(Window);
	}
	return FindDialogParentWindow();
}

const void* SZellvaneBrowser::FindDialogParentWindow()
{
	return FSlateApplication::IsInitialized() ? NativeHandleOf(FSlateApplication::Get().GetActiveTopLevelWindow()) : nullptr;
}

#undef LOCTEXT_NAMESPACE
