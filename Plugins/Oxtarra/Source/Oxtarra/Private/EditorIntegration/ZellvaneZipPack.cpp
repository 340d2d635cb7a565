/*
 * Writes the selected assets out as .zip files while the editor keeps running between entries.
 * ExportSelectionAsZipBundle asks for a file, has the manager save the selection as entries, and
 * hands a shared batch to the core ticker. PackNextZipEntry then advances NextIndex through the
 * batch, and the call after the last entry runs FinishZipBatch, which removes the temporary data
 * and reports the counts. The dialog comes first, so a cancel leaves nothing to undo.
 */
#include "ZellvaneZipPack.h"

#include "ZellvaneLog.h"
#include "ZellvaneModalWait.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "Containers/Ticker.h"
#include "DesktopPlatformModule.h"
#include "Framework/Application/SlateApplication.h"
#include "GenericPlatform/GenericWindow.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "Widgets/SWindow.h"

#define LOCTEXT_NAMESPACE "ZellvaneModule"

namespace
{
	FString PackTempFolder()
	{
		return FPaths::Combine(FPaths::ProjectIntermediateDir(), TEXT("OxtarraZipTemp"));
	}

	// Only a suggestion for the dialog: a first asset named Rock gives "Rock.zip", and an empty or
	// incomplete selection gives "Oxtarra.zip".
	FString DefaultZipFileName(const TArray<FAssetData>& Assets)
	{
		if (!Assets.IsEmpty() && !Assets[0].PackageName.IsNone() && !Assets[0].AssetName.IsNone())
		{
			return Assets[0].AssetName.ToString() + TEXT(".zip");
		}
		return TEXT("Oxtarra.zip");
	}

	// The chosen target file, or empty when the user cancelled.
	FString AskForZipTarget(IDesktopPlatform& Platform, const TArray<FAssetData>& Assets)
	{
		TArray<FString> Files;
		const bool bChosen = ZellvaneModalWait::WhileWaiting([&] {
			return Platform.SaveFileDialog(GetActiveWindowHandle(), TEXT("Save the shareable .zip"), FPaths::ProjectSavedDir(), DefaultZipFileName(Assets),
				TEXT("Zip files (*.zip)|*.zip"), 0, Files);
		});
		return bChosen && !Files.IsEmpty() ? Files[0] : FString();
	}

	void FinishZipBatch(FZellvanePackZipBatch& Batch)
	{
		FZellvaneManager::Get().DeleteTemporaryZipEntries(Batch.Entries, Batch.PreExistingIds);
		IFileManager::Get().DeleteDirectory(*Batch.TempFolder, false, true);
		// Both messages can appear: with five entries and two failures, the user sees a success
		// for three and a warning for two that quotes the first failure.
		if (Batch.PackedCount > 0)
		{
			ZellvaneNotify::Success(FText::Format(LOCTEXT("PackZipMultiOkFmt2", "已打包 {0} 个 .zip，输出目录：{1}"), FText::AsNumber(Batch.PackedCount),
										FText::FromString(Batch.OutputFolder)),
				5.0f);
		}
		if (Batch.FailedCount > 0)
		{
			ZellvaneNotify::Warning(FText::Format(LOCTEXT("PackZipMultiFailFmt2", "{0} 个条目打包失败：{1}"), FText::AsNumber(Batch.FailedCount),
										FText::FromString(Batch.FirstFailure)),
				9.0f);
		}
	}
}

void ExportSelectionAsZipBundle(const TArray<FAssetData>& Assets)
{
	IDesktopPlatform* Platform = FDesktopPlatformModule::Get();
	if (Platform == nullptr)
	{
		ZellvaneNotify::Warning(LOCTEXT("NoDesktopPlatformExport", "打不开文件夹选择框；请改用【导出到工程内】的方式"), 9.0f);
		return;
	}
	const FString Target = AskForZipTarget(*Platform, Assets);
	if (Target.IsEmpty())
	{
		return;
	}
	TSharedRef<FZellvanePackZipBatch> Batch = MakeShared<FZellvanePackZipBatch>();
	Batch->TempFolder = PackTempFolder();
	IFileManager::Get().DeleteDirectory(*Batch->TempFolder, false, true);
	// Only the folder of the answer is used: "D:/Out/Rock.zip" sends the files to "D:/Out", and
	// the typed file name does not reach the batch.
	Batch->OutputFolder = FPaths::GetPath(Target);
	FString Error;
	FZellvaneManager::Get().SaveAssetsTemporaryForZip(Assets, Batch->Entries, Batch->PreExistingIds, Error);
	if (Batch->Entries.IsEmpty())
	{
		const FString Reason = Error.IsEmpty() ? FString(TEXT("没有可打包的条目")) : Error;
		ZellvaneNotify::Error(FText::Format(LOCTEXT("PackZipTempSaveFailFmt", "打包 .zip 失败：{0}"), FText::FromString(Reason)), 12.0f);
		return;
	}
	Batch->Total = Batch->Entries.Num();
	ZellvaneNotify::Info(FText::Format(LOCTEXT("PackZipMultiStartFmt", "正在打包 {0} 个条目为 .zip..."), FText::AsNumber(Batch->Total)), 0.0f);
	// The lambda's shared reference keeps the batch alive after this function returns; the ticker
	// drops it once PackNextZipEntry returns false.
	FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Batch](float) { return PackNextZipEntry(*Batch); }), 0.0f);
}

bool PackNextZipEntry(FZellvanePackZipBatch& Batch)
{
	if (Batch.NextIndex < 0 || Batch.NextIndex >= Batch.Entries.Num())
	{
		FinishZipBatch(Batch);
		return false;
	}
	// Advanced before anything can fail, so no entry is tried twice. It also makes the progress
	// text count from one: index 0 is shown as 1.
	const FZellvaneEntryPtr Entry = Batch.Entries[Batch.NextIndex++];
	// A null entry uses up its tick and counts as neither packed nor failed.
	if (!Entry.IsValid())
	{
		return true;
	}
	ZellvaneNotify::Info(FText::Format(LOCTEXT("PackZipMultiProgressFmt", "正在打包 {0}/{1}：{2}"), FText::AsNumber(Batch.NextIndex),
							 FText::AsNumber(Batch.Total), FText::FromString(Entry->DisplayName)),
		0.0f);
	FString ZipPath;
	FString Error;
	if (FZellvaneManager::Get().ExportEntryToZipIntoDir(*Entry, Batch.OutputFolder, Batch.UsedZipPaths, ZipPath, Error))
	{
		++Batch.PackedCount;
		return true;
	}
	++Batch.FailedCount;
	if (Batch.FirstFailure.IsEmpty())
	{
		Batch.FirstFailure = FString::Printf(TEXT("%s: %s"), *Entry->DisplayName, *Error);
	}
	UE_LOG(LogOxtarra, Warning, TEXT("pack-zip failed for \"%s\": %s"), *Entry->DisplayName, *Error);
	return true;
}

// Null when Slate is not running, no top-level window is active, or that window has no native
// window; the save dialog then opens without an owner.
const void* GetActiveWindowHandle()
{
	if (!FSlateApplication::IsInitialized())
	{
		return nullptr;
	}
	const TSharedPtr<SWindow> Window = FSlateApplication::Get().GetActiveTopLevelWindow();
	if (!Window.IsValid() || !Window->GetNativeWindow().IsValid())
	{
		return nullptr;
	}
	return Window->GetNativeWindow()->GetOSWindowHandle();
}

#undef LOCTEXT_NAMESPACE
