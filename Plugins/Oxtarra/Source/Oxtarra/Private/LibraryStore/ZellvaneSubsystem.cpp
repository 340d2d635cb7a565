#include "ZellvaneSubsystem.h"

#include "ZellvaneBundleSwap.h"
#include "ZellvaneImportJournal.h"
#include "ZellvaneLog.h"
#include "ZellvaneLibraryLock.h"
#include "ZellvaneRecovery.h"
#include "ZellvaneSettings.h"
#include "ZellvaneIndexSaveJob.h"

#include <atomic>

namespace
{
	FZellvaneManager* GCreatedManager = nullptr;
	// Moved from worker threads too (the save writes "entry.json" files on the pool).
	std::atomic<uint64> GLibraryChangeSerial{1};
}

void FZellvaneLibraryChangedEvent::Broadcast() const
{
	FZellvaneManager::NoteLibraryChanged();
	FSimpleMulticastDelegate::Broadcast();
}

uint64 FZellvaneManager::GetLibraryChangeSerial()
{
	return GLibraryChangeSerial.load(std::memory_order_acquire);
}

void FZellvaneManager::NoteLibraryChanged()
{
	GLibraryChangeSerial.fetch_add(1, std::memory_order_acq_rel);
}

FZellvaneManager& FZellvaneManager::Get()
{
	static FZellvaneManager Instance;
	return Instance;
}

FZellvaneManager* FZellvaneManager::GetIfCreated()
{
	return GCreatedManager;
}

FZellvaneManager::FZellvaneManager()
{
	GCreatedManager = this;
	Startup();
}

// A pending index save is written by the module's shut-down, while the engine still runs; static destruction
// is too late for file writes and logging.
FZellvaneManager::~FZellvaneManager()
{
	// The worker holds what it writes; only a save still in flight is let finish, so the file is whole.
	if (RunningIndexSave.IsValid())
	{
		RunningIndexSave->Done.Wait();
	}
	GCreatedManager = nullptr;
}

void FZellvaneManager::Startup()
{
	FZellvaneSettings::Get().Load();
	UE_LOG(LogOxtarra, Log, TEXT("Oxtarra manager started, library folder: %s"), *GetLibraryRoot());
	// What an editor that died mid-write left in the library goes with the first scan.
	bRecoverInterruptedWrites = true;
	ZellvaneRecovery::FinishInterruptedRemovals(GetLibraryRoot());
	// A bundle's swap cut short is settled while the unpacked folder that shows how far it got is still there.
	FZellvaneBundleSwap::SettleInterrupted(GetLibraryRoot());
	ZellvaneRecovery::RemoveAbandonedImportFolders(GetLibraryRoot());
	RefreshLibrary();
	FZellvaneLibraryLock::SettleLeftovers(GetLibraryRoot());
	ZellvaneRecovery::RollBackInterruptedUpdates(GetLibraryRoot(), Entries);
	ZellvaneRecovery::RollBackInterruptedConversions(GetLibraryRoot(), Entries);
	// And what an import into this project that died on its way left in it; a commandlet runs on another project,
	// which it only reads.
	if (!IsRunningCommandlet())
	{
		FZellvaneImportJournal::SettleAbandoned();
	}
}

void FZellvaneManager::AddWarning(const FString& Text)
{
	LastWarnings.Add(Text);
	UE_LOG(LogOxtarra, Warning, TEXT("%s"), *Text);
}

void FZellvaneManager::InvalidateAvailabilityCache() const
{
	AvailabilityCache.Reset();
	++AvailabilityRevision;
	NoteLibraryChanged();
}

bool FZellvaneManager::ConsumeThumbnailDrainRequest()
{
	const bool bRequested = bThumbnailDrainRequested;
	bThumbnailDrainRequested = false;
	return bRequested;
}

int32 FZellvaneManager::ConsumeThumbnailOfferCount()
{
	const int32 Count = ThumbnailOfferCount;
	ThumbnailOfferCount = 0;
	return Count;
}

EZellvaneImportConflictPolicy FZellvaneManager::GetConfiguredConflictPolicy()
{
	return FZellvaneSettings::Get().ImportConflictPolicy.Equals(TEXT("OverwriteWithBackup"), ESearchCase::IgnoreCase)
		? EZellvaneImportConflictPolicy::OverwriteWithBackup
		: EZellvaneImportConflictPolicy::Skip;
}

FZellvaneImportOptions FZellvaneManager::MakeImportOptionsFromSettings()
{
	FZellvaneImportOptions Options;
	Options.bInteractive = true;
	Options.ConflictPolicy = GetConfiguredConflictPolicy();
	Options.bSyncContentBrowser = false;
	Options.bPrimaryPackageOnly = false;
	return Options;
}

TArray<FZellvaneSettings::FZellvaneLocation> FZellvaneManager::GetLibraries() const
{
	return FZellvaneSettings::Get().Libraries;
}

FString FZellvaneManager::GetActiveLibraryName() const
{
	const FZellvaneSettings::FZellvaneLocation* Active = FZellvaneSettings::Get().FindActiveLibrary();
	return Active ? Active->Name : FString();
}

FString FZellvaneManager::GetLibraryRoot() const
{
	return FZellvaneSettings::Get().GetLibraryRoot();
}

FString FZellvaneManager::AddLibrary(const FString& Name, const FString& Path)
{
	const FString Used = FZellvaneSettings::Get().AddOrUpdateLibrary(Name, Path);
	UE_LOG(LogOxtarra, Log, TEXT("Library registered: \"%s\" -> %s"), *Used, *Path);
	return Used;
}
