/*
 * Moves the manager to another library, by name, by removing one, or by root path. The order is
 * the same each time: flush the deferred index save, change the settings, then rescan with
 * RefreshLibrary. Switching and removing rescan behind a progress dialog and first drop queued
 * thumbnail work.
 */
#include "ZellvaneSubsystem.h"

#include "ZellvaneLog.h"
#include "ZellvaneThumbnails.h"

#include "HAL/PlatformTime.h"
#include "Misc/ScopedSlowTask.h"

#define LOCTEXT_NAMESPACE "ZellvaneSubsystem"

void FZellvaneManager::RescanUnderSlowTask()
{
	// The total of 2.0 is the sum of the two 1.0 frames entered below; another step needs its
	// share added here.
	FScopedSlowTask Task(2.0f, LOCTEXT("SwitchLibrarySlowTask", "正在切换Oxtarra…"));
	Task.MakeDialogDelayed(0.3f, false);
	Task.EnterProgressFrame(1.0f, LOCTEXT("SwitchLibraryScanning", "扫描库里的条目…"));
	// Queued thumbnail work belongs to the library being left: done later, it would write into the new one.
	ThumbnailQueue.Reset();
	ThumbnailWorklist.Reset();
	MissingThumbnailRetryAt.Reset();
	RefreshLibrary();
	Task.EnterProgressFrame(1.0f, LOCTEXT("SwitchLibraryRebuilding", "重建界面…"));
	// RefreshLibrary ends with this broadcast too, so listeners run twice per switch and must bear
	// repeats.
	OnLibraryChanged.Broadcast();
}

bool FZellvaneManager::SetActiveLibrary(const FString& Name)
{
	const double Start = FPlatformTime::Seconds();
	FZellvaneSettings& Settings = FZellvaneSettings::Get();
	const FZellvaneSettings::FZellvaneLocation* Location = Settings.FindLibrary(Name);
	// Checked before the flush, so an unknown name changes nothing.
	if (!Location)
	{
		return false;
	}
	// The index of the library being left is written into it, whole, before anything names the next one.
	FlushDeferredIndexSave();
	Settings.ActiveLibrary = Location->Name;
	Settings.Save();
	RescanUnderSlowTask();
	UE_LOG(LogOxtarra, Display, TEXT("[perf] switch library total: %.1f ms "), (FPlatformTime::Seconds() - Start) * 1000.0);
	UE_LOG(LogOxtarra, Log, TEXT("Switched to library \"%s\" (%s): %d asset(s)%s"), *GetActiveLibraryName(), *GetLibraryRoot(), Entries.Num(),
		bLibraryWritable ? TEXT("") : TEXT(" [READ-ONLY]"));
	return true;
}

bool FZellvaneManager::RemoveLibrary(const FString& Name)
{
	const double Start = FPlatformTime::Seconds();
	// Must precede the removal, which can change the active library.
	FlushDeferredIndexSave();
	if (!FZellvaneSettings::Get().RemoveLibrary(Name))
	{
		return false;
	}
	// Runs whichever library was removed, even one that was not active.
	RescanUnderSlowTask();
	UE_LOG(LogOxtarra, Display, TEXT("[perf] change library root total: %.1f ms"), (FPlatformTime::Seconds() - Start) * 1000.0);
	UE_LOG(LogOxtarra, Log, TEXT("Library removed: \"%s\"; active is now \"%s\""), *Name, *GetActiveLibraryName());
	return true;
}

void FZellvaneManager::SetLibraryRoot(const FString& Path)
{
	FlushDeferredIndexSave();
	FZellvaneSettings::Get().SetLibraryRoot(Path);
	FZellvaneThumbnailCache::Get().Clear();
	RefreshLibrary();
}

#undef LOCTEXT_NAMESPACE
