// The panel's import of shared ".zip" bundles: the picked files are worked through one at a time, each unpacked
// and checked on a pool worker and committed into the library on the game thread, which alone changes the list.
#include "SZellvaneBrowser.h"

#include "ZellvaneLog.h"
#include "ZellvaneModalWait.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "Async/Async.h"
#include "DesktopPlatformModule.h"
#include "Misc/Paths.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

struct FZellvaneBundleImportResult
{
	FString ZipPath;
	bool bPrepared = false;
	FString Error;
	FZellvaneManager::FZellvanePreparedBundle Bundle;
};

namespace
{
	bool PickBundleFiles(const void* ParentWindow, TArray<FString>& OutFiles)
	{
		IDesktopPlatform* DesktopPlatform = FDesktopPlatformModule::Get();
		if (!DesktopPlatform)
		{
			ZellvaneNotify::Info(LOCTEXT("ImportBundleNoDialog", "打不开文件对话框。"), 9.0f);
			return false;
		}
		const FString FileTypes = LOCTEXT("ZipFilterBundle", "Oxtarra分享包").ToString() + TEXT(" (*.zip)|*.zip");
		const bool bPicked = ZellvaneModalWait::WhileWaiting([&] {
			return DesktopPlatform->OpenFileDialog(ParentWindow, LOCTEXT("PickImportZipTitle", "导入分享包(选择本插件导出的 .zip)").ToString(),
				FPaths::GetPath(FPaths::GetProjectFilePath()), FString(), FileTypes, EFileDialogFlags::Multiple, OutFiles);
		});
		return bPicked && OutFiles.Num() > 0;
	}

	// Success only when the prepare and the commit both succeeded; the error is that of the step that failed.
	bool CommitPreparedBundle(FZellvaneBundleImportResult& Result)
	{
		FString Name;
		FString Version;
		if (!Result.bPrepared)
		{
			FZellvaneManager::EndZipBundleWork(Result.Bundle);
		}
		if (Result.bPrepared && FZellvaneManager::Get().CommitZipBundle(Result.Bundle, Name, Version, Result.Error))
		{
			// A bundle that took the place of an entry already in the library says so, and what of that entry it kept.
			const FText Format = Result.Bundle.bReplacedExisting
				? LOCTEXT("ImportBundleReplacedFmt", "已导入「{0}」（引擎版本 {1}），替换了库里原有的条目；包里没有的备注、标签和收藏沿用原条目")
				: LOCTEXT("ImportBundleOkFmt", "已导入「{0}」（引擎版本 {1}）");
			ZellvaneNotify::Success(FText::Format(Format, FText::FromString(Name), FText::FromString(Version)), 5.0f);
			return true;
		}
		UE_LOG(LogOxtarra, Warning, TEXT("async import failed for %s: %s"), *Result.ZipPath, *Result.Error);
		ZellvaneNotify::Error(FText::Format(LOCTEXT("ImportBundleFailedFmt", "导入「{0}」失败：{1}"), FText::FromString(FPaths::GetCleanFilename(Result.ZipPath)),
								  FText::FromString(Result.Error)),
			12.0f);
		return false;
	}
}

FReply SZellvaneBrowser::OnImportBundles()
{
	TArray<FString> Files;
	if (!PickBundleFiles(GetDialogParentWindowHandle(), Files))
	{
		return FReply::Handled();
	}
	if (bBundleImportBusy)
	{
		ZellvaneNotify::Info(LOCTEXT("ImportBundleBusy", "上一批导入还没结束，请稍等…"), 9.0f);
		return FReply::Handled();
	}
	BundleImportPaths = MoveTemp(Files);
	BundleImportIndex = 0;
	BundleImportSucceeded = 0;
	BundleImportFailed = 0;
	bBundleImportBusy = true;
	if (BundleImportPaths.Num() > 1)
	{
		ZellvaneNotify::Info(FText::Format(LOCTEXT("BatchImportStartFmt", "正在导入 {0} 个包…"), FText::AsNumber(BundleImportPaths.Num())), 0.0f);
	}
	StartNextBundleImport();
	return FReply::Handled();
}

void SZellvaneBrowser::StartNextBundleImport()
{
	if (BundleImportIndex < 0 || BundleImportIndex >= BundleImportPaths.Num())
	{
		bBundleImportBusy = false;
		if (BundleImportSucceeded + BundleImportFailed > 1)
		{
			ZellvaneNotify::Success(FText::Format(LOCTEXT("BatchImportDoneFmt", "导入完成：成功 {0} / {1}（失败 {2}）"), FText::AsNumber(BundleImportSucceeded),
										FText::AsNumber(BundleImportSucceeded + BundleImportFailed), FText::AsNumber(BundleImportFailed)),
				5.0f);
		}
		if (BundleImportSucceeded > 0)
		{
			RefreshFromLibrary();
		}
		return;
	}
	const FString ZipPath = BundleImportPaths[BundleImportIndex];
	const FString FileName = FPaths::GetCleanFilename(ZipPath);
	if (BundleImportPaths.Num() == 1)
	{
		ZellvaneNotify::Info(FText::Format(LOCTEXT("ImportBundleProgressFmt", "正在导入 {0}…"), FText::FromString(FileName)), 0.0f);
	}
	else
	{
		ZellvaneNotify::Info(FText::Format(LOCTEXT("BatchImportProgressFmt", "正在导入 {0}/{1}：{2}…"), FText::AsNumber(BundleImportIndex + 1),
								 FText::AsNumber(BundleImportPaths.Num()), FText::FromString(FileName)),
			0.0f);
	}
	const TWeakPtr<SZellvaneBrowser> WeakPanel = SharedThis(this);
	// Marked in the library before anything is unpacked there.
	FZellvaneManager::FZellvanePreparedBundle Marked;
	FString Error;
	if (!FZellvaneManager::Get().BeginZipBundleWork(Marked, Error))
	{
		const TSharedRef<FZellvaneBundleImportResult> Refused = MakeShared<FZellvaneBundleImportResult>();
		Refused->ZipPath = ZipPath;
		Refused->Error = Error;
		AsyncTask(ENamedThreads::GameThread, [WeakPanel, Refused]() { CommitBundleOnGameThread(WeakPanel, Refused); });
		return;
	}
	Async(EAsyncExecution::ThreadPool, [WeakPanel, ZipPath, LibraryRoot = Marked.WorkRoot, WorkTicket = Marked.WorkTicket]() {
		PrepareBundleWorker(WeakPanel, ZipPath, LibraryRoot, WorkTicket);
	});
}

void SZellvaneBrowser::PrepareBundleWorker(TWeakPtr<SZellvaneBrowser> WeakPanel, FString ZipPath, FString LibraryRoot, int32 WorkTicket)
{
	const TSharedRef<FZellvaneBundleImportResult> Result = MakeShared<FZellvaneBundleImportResult>();
	Result->ZipPath = ZipPath;
	Result->Bundle.WorkTicket = WorkTicket;
	Result->Bundle.WorkRoot = LibraryRoot;
	Result->bPrepared = FZellvaneManager::PrepareZipBundle(ZipPath, LibraryRoot, Result->Bundle, Result->Error);
	AsyncTask(ENamedThreads::GameThread, [WeakPanel, Result]() { CommitBundleOnGameThread(WeakPanel, Result); });
}

void SZellvaneBrowser::CommitBundleOnGameThread(TWeakPtr<SZellvaneBrowser> WeakPanel, TSharedRef<FZellvaneBundleImportResult> Result)
{
	const bool bCommitted = CommitPreparedBundle(*Result);
	const TSharedPtr<SZellvaneBrowser> Panel = WeakPanel.Pin();
	if (!Panel.IsValid())
	{
		// Nobody is left to go on with the queue or to show the new entry: the library is read again and the
		// remaining bundles are not imported.
		FZellvaneManager::Get().RefreshLibrary();
		return;
	}
	++(bCommitted ? Panel->BundleImportSucceeded : Panel->BundleImportFailed);
	++Panel->BundleImportIndex;
	Panel->StartNextBundleImport();
}

#undef LOCTEXT_NAMESPACE
