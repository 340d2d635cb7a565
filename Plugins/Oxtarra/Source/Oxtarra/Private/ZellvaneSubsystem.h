#pragma once

#include "CoreMinimal.h"
#include "Containers/Ticker.h"
#include "ZellvaneSettings.h"
#include "ZellvaneTypes.h"
#include "ZellvaneSaveTypes.h"
#include "ZellvaneCategoryFolderAnswers.h"
#include "ZellvaneSourceFileFacts.h"
#include "ZellvaneImportTypes.h"
#include "ZellvaneLibraryListing.h"
#include "ZellvaneCategoryFolderTree.h"
#include "ZellvaneEntryQueue.h"
#include "ZellvaneEntryLookup.h"
#include "ZellvaneKnownEntries.h"
#include "ZellvaneRefreshMemo.h"
#include "ZellvaneChangeNotes.h"
#include "ZellvaneEntryClaim.h"
#include "ZellvaneUtils.h"

class FZellvaneSaveMarksWhilePlanning;

struct FAssetData;
struct FFileStatData;
class IAssetRegistry;

// The manager's change announcement. Every broadcast also counts as a change of the library (see
// FZellvaneManager::GetLibraryChangeSerial), so no path that announces a change can leave the count behind.
class OXTARRA_API FZellvaneLibraryChangedEvent : public FSimpleMulticastDelegate
{
public:
	void Broadcast() const;
};

// The library manager: the one object through which the rest of the system reads and changes the library.
// It owns the entry list of the active library and announces every change through OnLibraryChanged.
// Game thread only; it holds no lock.
class OXTARRA_API FZellvaneManager
{
public:
	static FZellvaneManager& Get();
	// The manager when something has created it, else null (shut-down must not create it just to stop it).
	static FZellvaneManager* GetIfCreated();
	~FZellvaneManager();

	FZellvaneManager(const FZellvaneManager&) = delete;
	FZellvaneManager& operator=(const FZellvaneManager&) = delete;

	// Broadcast after every change of the entry list or of an entry; listeners coalesce bursts.
	FZellvaneLibraryChangedEvent OnLibraryChanged;

	// A tag renamed across the library (or merged onto a tag of that name), or deleted (the new tag is empty),
	// however the edit was asked for. Broadcast just before the OnLibraryChanged of the same edit, so that a view
	// holding the tag (a tag filter) follows it before it refreshes, without comparing every entry.
	DECLARE_MULTICAST_DELEGATE_TwoParams(FZellvaneTagEditedEvent, const FString& /*OldTag*/, const FString& /*NewTag*/);
	FZellvaneTagEditedEvent OnTagEdited;

	// A number that moves whenever the library's contents may have changed: the entry list, any field of a listed
	// entry, the answers of availability in the project, the active library. Views compare it to tell an unchanged
	// library from an edited one without looking at the entries. It is moved where every change already passes:
	// each announcement (OnLibraryChanged), each "entry.json" write or metadata save (also one refused after the
	// edit was made in memory), each change of the list, each change of what the project holds (an asset event, an
	// explicit reset of the availability answers). Any thread.
	static uint64 GetLibraryChangeSerial();
	// For a change that passes none of those places.
	static void NoteLibraryChanged();

	const TArray<FString>& GetLastWarnings() const { return LastWarnings; }
	// What the copy of the last synchronous import came to (ImportEntry), once any package it could not overwrite
	// whole was put back: all zero after an import that copied nothing or did not get as far as copying.
	const FZellvaneCopyResult& GetLastImportCopy() const { return LastImportCopy; }
	bool IsLibraryWritable() const { return bLibraryWritable; }
	FString GetLibraryReadOnlyReason() const { return LibraryReadOnlyReason; }

	int32 GetAvailabilityRevision() const { return AvailabilityRevision; }
	void InvalidateAvailabilityCache() const;
	bool IsAvailabilityDirty() const { return bAvailabilityDirty; }

	int32 GetPendingThumbnailCount() const { return ThumbnailQueue.Num(); }
	int32 GetThumbnailRefreshCount() const { return ThumbnailRefreshList.Num(); }
	int32 GetThumbnailWorkRemaining() const { return ThumbnailWorklist.Num(); }
	void CancelThumbnailWorklist() { ThumbnailWorklist.Reset(); }
	bool ConsumeThumbnailDrainRequest();
	int32 ConsumeThumbnailOfferCount();
	void SetForceThumbnailProcessing(bool bForce) { bForceThumbnailProcessing = bForce; }

	static FString GetAssetClassShortNameFor(const FAssetData& AssetData);
	static FString GetAssetDisplayNameFor(const FAssetData& AssetData);
	static EZellvaneImportConflictPolicy GetConfiguredConflictPolicy();
	// An interactive import of the whole entry with the user's conflict policy.
	static FZellvaneImportOptions MakeImportOptionsFromSettings();

	// Libraries.
	TArray<FZellvaneSettings::FZellvaneLocation> GetLibraries() const;
	FString GetActiveLibraryName() const;
	FString GetLibraryRoot() const;
	FString AddLibrary(const FString& Name, const FString& Path);
	bool SetActiveLibrary(const FString& Name);
	bool RemoveLibrary(const FString& Name);
	void SetLibraryRoot(const FString& Path);

	// The entry list: newest UpdatedUtc first, then display name. Entries whose metadata saves moved their place
	// are put back in order first.
	const TArray<FZellvaneEntryPtr>& GetEntries() const
	{
		SettleUnplacedEntries();
		return Entries;
	}
	// The category folders below the categories root Root as the disk holds them now (see FZellvaneCategoryFolderTree),
	// from the last scan's walk and the stamps of the category folders alone. False when no scan of Root walked them
	// settled: the caller lists the folders itself.
	bool GetCategoryFolders(const FString& Root, TArray<FZellvaneCategoryFolderTree::FFolder>& Out)
	{
		return CategoryFolders.GetFolders(Root, LibraryListing, Out);
	}
	void RefreshLibrary();
	FZellvaneEntryPtr FindEntryById(const FString& Id) const;

	// Binary index cache.
	bool LoadLibraryIndex(const FString& LibraryRoot, TMap<FString, FZellvaneEntryPtr>& OutEntries) const;
	// The same, and the entries in the order of the file's records, with what was seen of that order.
	bool LoadLibraryIndex(const FString& LibraryRoot, TMap<FString, FZellvaneEntryPtr>& OutEntries, TArray<FZellvaneEntryPtr>& OutInFileOrder,
		FZellvaneIndexOrder* OutOrder = nullptr) const;
	// Writes the index of the list and returns once it is written.
	void SaveLibraryIndex(const FString& LibraryRoot, const TArray<FZellvaneEntryPtr>& List);
	// Takes the list's records now and writes the file on a worker; returns at once. A save still running is
	// finished first, so saves land in the order they were started.
	void StartLibraryIndexSave(const FString& LibraryRoot, const TArray<FZellvaneEntryPtr>& List);
	// Waits until the index save running on a worker is written and records its outcome; false when none ran.
	bool WaitForLibraryIndexSave();
	bool IsLibraryIndexSaveRunning() const { return RunningIndexSave.IsValid(); }
	// Whether the library's index file on disk is the one this process last wrote with its deferred save or last
	// read (the same time and size): the list in memory already stands for what it says.
	bool IsLibraryIndexFileOwn() const;
	bool TickDeferredIndexSave(float DeltaTime);
	// Whether the library's index file on disk is explained by an editor's own work: the index this process wrote
	// last (its time and size), or one another editor noted it was writing. A changed index explained so tells of no
	// change this editor has not taken up (its own, or the other editor's through its notes).
	bool IsLibraryIndexChangeExplained();
	// Takes up the changes other editors made to the active library since the last look (see ZellvaneChangeNotes):
	// each record they noted is looked at again, read when it changed and taken off the list when it went. Costs
	// what they changed, not the library's size. Announces a change when the list changed; true then.
	bool ApplyOtherEditorsChanges();
	// Writes a pending deferred index save, and finishes one running, before it returns (shut-down, a library
	// switch, or a step that must not see its own rewrite later); false when none was pending.
	bool FlushDeferredIndexSave();

	// File verification.
	int32 VerifyEntryFiles(const FZellvaneEntry& Entry, TArray<FString>& OutMissing) const;
	// Folders below "Assets" named like entry folders that hold files but no "entry.json" and are no work under way:
	// not entries. The system leaves them as they are; the user decides. Walks the folders. OutUnreadableRecords, when
	// given, receives from the same walk the "entry.json" files the library does not list because they cannot be read
	// (damaged, cut short, or not a record of this system); only the records the list lacks are read.
	TArray<FString> FindFoldersThatAreNotEntries(TArray<FString>* OutUnreadableRecords = nullptr) const;
	int32 GetMissingFileCountCached(const FZellvaneEntry& Entry) const;
	// The count GetMissingFileCountCached would give without looking at any file; false when it would have to.
	bool FindMissingFileCountCached(const FZellvaneEntry& Entry, int32& OutCount) const;
	void InvalidateIntegrityCache();

	// Entry edits.
	bool DeleteEntry(const FZellvaneEntry& Entry);
	bool RenameEntry(FZellvaneEntry& Entry, const FString& NewName);
	bool MoveEntryToCategory(FZellvaneEntry& Entry, const FString& NewCategory);
	bool ToggleFavorite(const FZellvaneEntry& Entry);
	void MarkEntryUsed(const FZellvaneEntry& Entry);

	// Thumbnail services the library calls.
	FString GetEntryThumbnailAbsolutePath(const FZellvaneEntry& Entry) const;
	void QueueThumbnailGeneration(const FZellvaneEntryPtr& Entry, bool bPriority);
	void QueueThumbnailGenerationDeferred(const FZellvaneEntryPtr& Entry, float DelaySeconds);
	bool ProcessThumbnailQueue();
	// A placeholder entry that the queue, the worklist, the refresh list or the repair pass will still render.
	bool IsThumbnailGenerationPending(const FZellvaneEntry& Entry) const;
	// Takes up to MaxCount items off the queue's head, giving those without a thumbnail file a placeholder picture.
	int32 PrepareFallbackThumbnailsForPending(int32 MaxCount);
	// Renders the entry's thumbnail now and records it; true also when a retry was scheduled because the asset's
	// render data is not ready yet. The outcome is shown in a notification.
	bool RegenerateThumbnail(FZellvaneEntry& Entry);
	// Tries the render again every 0.5 s on a copy of the entry, at most MaxAttempts times.
	void RetryThumbnailAsync(const FZellvaneEntry& Entry, int32 MaxAttempts);
	// Regenerates the entries one per core tick, so that a large selection does not freeze the editor.
	void RefreshThumbnailsForEntries(const TArray<FZellvaneEntryPtr>& InEntries);
	bool TickRefreshThumbnails(float DeltaTime);
	// For the exit of an unattended run, which no idle frame follows: renders and writes the queued and the
	// requested thumbnails now and runs the repair pass after saves and imports to its end.
	void FinishThumbnailWorkNow();
	// Thumbnail repair in steps the caller controls: the worklist of missing, placeholder, small or opaque
	// thumbnails, one regeneration per call, and renders for entries without any thumbnail file.
	int32 StartThumbnailWorklist();
	bool GenerateNextWorklistThumbnail();
	int32 GenerateMissingThumbnails(int32 MaxCount);

	// Library layout.
	FString EnsureLibraryLayout();
	FString MakeEntryFolderPath(const FString& Category, const FString& DisplayName, const FString& Id) const;
	FString GetEntryFolder(const FZellvaneEntry& Entry) const;
	FString GetLibraryIndexFilePath() const;
	// The last walk of the library's folders, kept so that a start can check them instead of walking them again.
	FString GetLibraryFoldersFilePath() const;

	// "entry.json". The two static operations touch no manager state and may run on worker threads.
	static bool ReadEntryJson(const FString& JsonPath, FZellvaneEntry& OutEntry);
	// With the file's time and size looked up just before (a scan has them): the entry records those, so a file
	// replaced while it was read is seen as changed at the next look rather than taken as current.
	static bool ReadEntryJson(const FString& JsonPath, const FFileStatData& StatBeforeRead, FZellvaneEntry& OutEntry);
	// Without a look of the caller's: the file's time and size are looked up right before it is opened, recorded in
	// the entry and given in OutStat (a file put in its place meanwhile is newer, so the next refresh reads it again).
	// OutStat is invalid when there is no file at the path (gone, or a folder).
	static bool ReadEntryJsonAsOpened(const FString& JsonPath, FZellvaneEntry& OutEntry, FFileStatData& OutStat);
	// The bytes of an "entry.json" into the entry (its fields absent from the text keep their values); false when
	// they are not an entry, with the converter's log lines saying why.
	static bool ParseEntryJson(const TArray<uint8>& Bytes, FZellvaneEntry& InOutEntry);
	static bool WriteEntryJsonFile(const FZellvaneEntry& Entry, FString& OutError, FDateTime& OutTimestamp, int64& OutSize);
	bool WriteEntryJson(const FZellvaneEntry& Entry);
	// The same, unless the record on disk is no longer the one the entry was read from or last written as (another
	// editor wrote it meanwhile): nothing is written then, and OutChangedReason says why.
	bool WriteEntryJsonIfUnchanged(const FZellvaneEntry& Entry, FString& OutChangedReason);
	bool HasEntryChangedOnDisk(const FZellvaneEntry& Entry, FString& OutReason) const;
	// Who asks for a metadata save: the user's edit, or a record write the system makes by itself (a thumbnail
	// recorded, a use noted). An automatic write that meets a changed "entry.json" is logged and left: nobody made it
	// by hand, so nobody is told that an edit was not saved.
	enum class ERecordWrite : uint8
	{
		UserEdit,
		Automatic,
	};
	bool SaveEntryMetadata(FZellvaneEntry& Entry, ERecordWrite Kind = ERecordWrite::UserEdit);
	// An edit of the entry (by id) that a panel holds typed and not yet written. While it is held, a re-read of the
	// entry for another editor's change keeps the on-disk state the entry remembered, the one the edit was made on:
	// the edit's save then meets that change and is refused (Click Refresh) instead of going over it. Holds are
	// counted, one per holder; the refresh the user asks for is taken after the panel let go of its holds.
	void HoldEditBase(const FString& Id);
	void ReleaseEditBase(const FString& Id);
	bool IsEditBaseHeld(const FString& Id) const { return HeldEditBases.Contains(Id); }
	// True when another editor holds the library's lock (it is moving or rewriting many entry folders): the caller's
	// save or edit must not go ahead. Says so to the user (a notification, the warning list, the log).
	bool RefuseWhileLibraryLocked();
	// Whether the entry is being worked on, for work For (FZellvaneEntryClaim::IsBeingWorkedOn, at the folder this
	// editor lists it in), told in OutMessage, quietly.
	bool IsEntryWorkedOn(const FZellvaneEntry& Entry, EZellvaneEntryWork For, FString& OutMessage) const;
	// Claims the entry (at Folder) for its move, rename or delete (FZellvaneEntryClaim::Claim); null, said to the user,
	// when refused.
	TUniquePtr<FZellvaneEntryClaim> ClaimEntryOrTell(const FZellvaneEntry& Entry, const FString& Folder, EZellvaneEntryWork Work);
	// Claims the entries of a move, rename or delete of many in one mark write (FZellvaneEntryClaim::ClaimBatch), for
	// as long as the object lives; each entry's own change inside it then writes no mark. Null when the mark could
	// not be written: each entry is then claimed on its own.
	TUniquePtr<FZellvaneEntryClaim> ClaimEntriesForBatch(const TArray<FZellvaneEntryPtr>& Batch, EZellvaneEntryWork Work);
	void TellClaimRefused(const FZellvaneEntry& Entry, FZellvaneEntryClaim::ERefused Why, const FString& Refusal, EZellvaneEntryWork Work);
	// A save's work in the active library from its plan to its record (FZellvaneLibraryLock::BeginWork): false, said
	// to the user as above, when another editor holds the lock, or when the save's mark cannot be written (the log, the
	// warning list and a notification of its own). Each true is matched by one EndSaveWork of the same root.
	bool BeginSaveWork(const FString& LibraryRoot);
	static void EndSaveWork(const FString& LibraryRoot);
	bool IsEntryFolderDeleted(const FString& Folder) const;

	// Tags and automatic tags.
	int32 AutoTagLibrary();
	int32 RebuildAutoTags();
	int32 ClearAutoTags();
	// Both count only the entries whose "entry.json" was written; the refused ones (changed on disk, folder
	// deleted) keep the edit in memory and are counted in OutNotSaved when given.
	int32 RenameTag(const FString& OldTag, const FString& NewTag, int32* OutNotSaved = nullptr);
	int32 DeleteTag(const FString& Tag, int32* OutNotSaved = nullptr);
	TMap<FString, int32> ComputeTagCounts() const;

	// Availability in the project and content signatures.
	bool IsEntryInProject(const FZellvaneEntry& Entry) const;
	// Every package of the entry that an import could bring into this project has its file here. A stat per package
	// file record, no walk of the project: asked before the project's copy of one entry is loaded (a tile's drag or
	// its project thumbnail), since a loaded asset never sees the files that arrive after it.
	bool IsEntryCompleteInProject(const FZellvaneEntry& Entry) const;
	bool ComputeEntryAvailableInProject(const FZellvaneEntry& Entry) const;
	bool IsEntryAvailableInProject(const FZellvaneEntry& Entry) const;
	bool IsEntryModifiedInProject(const FZellvaneEntry& Entry) const;
	FString ComputeEntrySignature(const FZellvaneEntry& Entry) const;
	// The same signature from the sizes the caller has just read of the entry's files, one per record in order
	// (-1 for a missing file), so that a save does not read them again.
	FString ComputeEntrySignatureOfSizes(const FZellvaneEntry& Entry, const TArray<int64>& SizesOnDisk) const;
	FString ComputeProjectCopySignature(const FZellvaneEntry& Entry) const;
	bool GetProjectCopyAssets(const FZellvaneEntry& Entry, TArray<FAssetData>& OutAssets) const;

	// Zip bundles.
	struct FZellvanePreparedBundle
	{
		FString ZipPath;
		FString LibraryRoot;
		FString TempDir;
		FString EntryFolder;
		int32 FileCount = 0;
		double PrepareStartSeconds = 0.0;
		FZellvaneEntry Entry;
		// Set by the commit: the bundle took the place of an entry of its id that the library already had.
		bool bReplacedExisting = false;
		// The library already had a picture of the bundle's id: the bundle's picture takes its place only once the
		// commit has put the bundle in the entry's place.
		bool bThumbnailAtCommit = false;		// The import's mark among the library's work in flight (BeginZipBundleWork), held from before the unpack to
		// the end of the commit: 0 while it holds none.
		int32 WorkTicket = 0;
		FString WorkRoot;
	};
	// Thread-safe: touches no manager state.
	static bool PrepareZipBundle(const FString& ZipPath, const FString& LibraryRoot, FZellvanePreparedBundle& OutBundle, FString& OutError);
	bool CommitZipBundle(FZellvanePreparedBundle& Bundle, FString& OutDisplayName, FString& OutEngineVersion, FString& OutError);
	// A bundle import's mark in the active library (FZellvaneLibraryLock::BeginWork), before its unpack: other editors
	// then leave its unpacked files and, once the commit names it, its entry alone, and no reorganisation starts
	// under it. False, with the reason, when another editor holds the library's lock or the mark cannot be written.
	// Also sweeps the day-old folders of earlier imports. The commit ends the work; a prepare that fails is followed
	// by EndZipBundleWork. Game thread.
	bool BeginZipBundleWork(FZellvanePreparedBundle& Bundle, FString& OutError);
	static void EndZipBundleWork(FZellvanePreparedBundle& Bundle);
	bool ImportZipBundle(const FString& ZipPath, FString& OutDisplayName, FString& OutEngineVersion, FString& OutError);
	static FString RestoreBundleThumbnail(const FString& EntryFolder, const FString& LibraryRoot, const FString& EntryId);
	// OutFileCount, when given, receives the number of files the written bundle holds.
	bool ExportEntryToZip(FZellvaneEntry& Entry, const FString& ZipPath, FString& OutError, int32* OutFileCount = nullptr);
	bool ExportEntryToZipIntoDir(FZellvaneEntry& Entry, const FString& OutputFolder, TSet<FString>& UsedZipPaths, FString& OutZipPath, FString& OutError,
		int32* OutFileCount = nullptr);
	void DeleteTemporaryZipEntries(const TArray<FZellvaneEntryPtr>& Produced, const TSet<FString>& KeepIds);

	// Save plan records.
	using FSavePlan = FZellvaneSavePlan;
	using FSavePlanItem = FZellvaneSavePlanItem;
	using FSaveSourceFile = FZellvaneSaveSourceFile;

	// Library maintenance.
	FText BuildHealthSummary(TArray<FString>& OutDuplicateNames, int64& OutReclaimableBytes) const;
	int32 RemoveDuplicateEntries();
	int32 MigrateEntryFoldersToStableNames(bool bDryRun, TArray<FString>& OutLines);
	int32 UpgradeLibraryLayout(bool bDryRun, TArray<FString>& OutLines);
	void QueueEntryMigration(const FZellvaneEntryPtr& Entry);
	bool ProcessPendingMigrations();
	int32 RefreshMeshStatsForAllEntries();
	// Saved from the project copy of another entry of the list (never of itself); Gone entries do not count.
	static bool IsDuplicateEntry(const FZellvaneEntry& Entry, const TArray<FZellvaneEntryPtr>& List,
		const TSet<const FZellvaneEntry*>& Gone = TSet<const FZellvaneEntry*>());

	// Copy of an entry into the open project's copy folder (import pipeline).
	bool CopyEntryIntoProjectFolder(const FZellvaneEntry& Entry, TArray<FAssetData>& OutAssets, bool bShowProgressDialog);
	// Whether the last copy into the project failed because it was refused: the entry's main asset is not this
	// project's content (the engine's, another mount point's), so nothing of it was placed and nothing is handed back.
	bool WasLastProjectCopyRefused() const { return bLastProjectCopyRefused; }

	// Import.
	using FImportPlan = FZellvaneImportPlan;
	bool ImportEntry(const FZellvaneEntry& Entry, const FZellvaneImportOptions& Options, TArray<FAssetData>& OutAssets);
	// ImportEntry for a step the user is in the middle of (a drag, its drop): planned at once, its journal taken to
	// the storage device and its files copied on the pool, and the rest (the registry, the assets) done on the game
	// thread in a frame after the copies, where Then gets what ImportEntry would have returned. The game thread never
	// waits for the device or the copies meanwhile. Then runs at once when the import cannot start.
	using FOnImported = TFunction<void(bool bImported, const TArray<FAssetData>& Assets)>;
	void ImportEntryThen(const FZellvaneEntry& Entry, const FZellvaneImportOptions& Options, FOnImported Then);
	// At the quit: waits for the copies of every ImportEntryThen still under way and ends each import here (its files
	// in place, its journal gone), so that no import is left half in the project; what Then would have done with
	// the assets is left undone. Game thread.
	void FinishImportsCopyingOnPool();
	bool ImportEntryIfNeeded(const FZellvaneEntry& Entry, TArray<FAssetData>& OutAssets, bool& bOutImported);
	bool CopyEntryIntoProjectFolderByDisk(const FZellvaneEntry& Entry, TArray<FAssetData>& OutAssets);

	// Export to a folder.
	using FOnExportFinished = TFunction<void(int32 BundleCount, const TArray<FString>& BundleFolders, bool bCancelled)>;
	int32 ExportAssetsToFolder(const TArray<FAssetData>& Assets, const FZellvaneSaveOptions& Options, TArray<FString>& OutFolders);
	void ExportAssetsToFolderAsync(const TArray<FAssetData>& Assets, const FZellvaneSaveOptions& Options, FOnExportFinished OnFinished);
	void ExportAssetsToFolderAndNotify(const TArray<FAssetData>& Assets, const FString& Folder);
	void ExportAssetsToStagingAndNotify(const TArray<FAssetData>& Assets);
	bool CopyEntryThumbnailIntoFolder(const FString& LibraryRoot, const FZellvaneEntry& Entry, const FString& Folder);

	// Dependency survey. Touches neither disk nor library.
	void GatherSaveDependencySurvey(const TArray<FAssetData>& Selection, const FZellvaneSaveOptions& Options, FZellvaneDependencySurvey& OutSurvey) const;

	// Self-contained entries and the background import.
	using FOnImportFinished = TFunction<void(bool bSucceeded, bool bCancelled, int32 NumAssets)>;
	bool IsEntrySelfContained(const FZellvaneEntry& Entry) const;
	bool MakeEntrySelfContained(FZellvaneEntry& Entry, FString& OutError, bool bQuiet);
	int32 UpgradeAllEntriesToSelfContained(TArray<FString>& OutFailedNames, bool& bOutCancelled);
	// The one-shot core-ticker body after a small save; returns false so that it runs once.
	bool UpgradeSavedEntriesToSelfContained(FZellvaneEntryPtr Entry);
	// The callback, when bound, runs once on the game thread in every outcome.
	void ImportEntryAsync(const FZellvaneEntry& Entry, const FZellvaneImportOptions& Options, FOnImportFinished OnFinished);
	bool CheckProjectCopyReusable(const FString& EntryFolder, const FZellvaneEntry& Entry, const FString& ProjectPackageName) const;

	// Save entry points.
	using FOnSaveFinished = TFunction<void(int32 CreatedCount, bool bCancelled)>;
	// The interactive save: options from the settings, the dependency picker first when there are dependencies.
	void SaveAssetsAndNotify(const TArray<FAssetData>& Selection);
	// Returns while the files copy; finalisation and the callback follow on the game thread.
	void SaveAssetsToLibraryAsync(const TArray<FAssetData>& Selection, const FZellvaneSaveOptions& Options, FOnSaveFinished OnFinished);
	int32 SaveAssetsToLibrary(const TArray<FAssetData>& Selection, const FZellvaneSaveOptions& Options, TArray<FZellvaneEntryPtr>& OutEntries);
	// OutExistingIds: the ids listed before the save, so the caller deletes only the entries this save created.
	int32 SaveAssetsTemporaryForZip(const TArray<FAssetData>& Selection, TArray<FZellvaneEntryPtr>& OutEntries, TSet<FString>& OutExistingIds, FString& OutError);

private:
	// The fields of an "entry.json" with the folder, category, id and time fixed up; the caller records its stamp.
	// InOutStat: the stamps the caller already looked up, or, when invalid, looked up here before the file is opened
	// (still invalid when there is no file).
	static bool ReadEntryJsonFields(const FString& JsonPath, FZellvaneEntry& OutEntry, FFileStatData& InOutStat);
	friend struct FZellvaneManagerTestAccess;

	FZellvaneManager();
	void Startup();
	void AddWarning(const FString& Text);
	// A delete whose entry folder is gone: the folder that holds its record now (another editor moved it), empty when
	// none does (it is deleted already). False, told to the user, when several folders hold it.
	bool FindMovedEntryFolder(const FZellvaneEntry& Entry, const FString& ListedFolder, FString& OutMovedTo);

	bool AddEntryIncremental(const FZellvaneEntry& Written);
	void SortEntries();
	// One entry changes the list by one place: an entry is inserted where a binary search over the list's order
	// puts it, removed where it is, and one whose order fields changed in place is moved. The list stays sorted,
	// so a change costs a search, not a sort of the library.
	void InsertEntryInOrder(const FZellvaneEntryPtr& Entry) const;
	// Removes every listed entry with this id (see FindEntryById for how ids compare); the number removed.
	int32 UnlistEntriesWithId(const FString& Id);
	bool UnlistEntry(const FZellvaneEntry* Entry) const;
	// After a metadata save of a listed entry: its time moved, so its place is settled before the list is read.
	void NoteEntryOrderChanged(const FZellvaneEntry& Entry);
	void SettleUnplacedEntries() const;
	// Makes the lookups by id and package from the list as it is, on this thread: after a scan that listed other
	// entries. KeyHashes, when given, holds the hashes of the listed entries' ids and packages as the index's reader
	// worked them out (see FZellvaneKnownEntries).
	void MakeEntryLookups(const TArray<uint32>* IdHashes = nullptr, const TArray<uint32>* PackageHashes = nullptr) const;
	// An entry left the list: the lookups no longer give it.
	void ForgetListedEntry(const FZellvaneEntryPtr& Removed) const;
	// How many times the list's order was compared since the process started (tests count a change's cost by it).
	static uint64 GetEntryOrderCompareCount();
	// How many times the lookups by id and package were made from a whole list since the process started.
	static uint64 GetEntryLookupBuildCount();
	// The list in memory as the known entries, when the index on disk (IndexStat) is the one this process last
	// wrote or read: true. Else LoadKnownEntriesFromIndex reads that index.
	bool TakeKnownEntriesFromList(const FFileStatData& IndexStat, FZellvaneKnownEntries& Out);
	void LoadKnownEntriesFromIndex(const FFileStatData& IndexStat, FZellvaneKnownEntries& Out);
	// Makes the kept listing of the library's folders the one the scan checks, unless this process walked them itself.
	void TakeKeptListing(const FString& WalkBase);
	// Keeps a new walk that can vouch for its folders for the next start.
	void KeepListingIfNew(const FString& WalkBase);
	// Sorts the list after a scan, or puts it in the last order when the sort would give that order again.
	void SortScannedEntries();
	void RevalidateThumbnailCacheAfterScan(const FString& Root);
	// Probes the root once per root; true when it probed.
	bool ProbeLibraryWritability(const FString& Root, bool bLogWhenReadOnly);
	// KnownWithoutLocal: entries whose folder is known to hold no "thumbnail.png" (no need to look), in the order of
	// their addresses.
	int32 AdoptEntryLocalThumbnails(const TArray<FZellvaneEntryPtr>& Candidates, bool bOnlyWhenEmpty, const TArray<const FZellvaneEntry*>* KnownWithoutLocal = nullptr);
	// The entry folder's "thumbnail.png" when the entry should take it, else empty; reads files only.
	FString AdoptableLocalThumbnail(const FZellvaneEntryPtr& Entry, bool bOnlyWhenEmpty, bool bKnownWithoutLocal) const;
	void QueueMissingThumbnails();
	void ArmDeferredIndexSave();
	void WriteDeferredIndexSave();
	void StartIndexSave(const FString& LibraryRoot, const TArray<FZellvaneEntryPtr>& List, bool bRecordAsKnown);
	bool TickIndexSaveDone(float DeltaTime);
	void FinishIndexSave(const struct FZellvaneIndexSaveJob& Job, const struct FZellvaneIndexSaveOutcome& Outcome);
	void RescanUnderSlowTask();
	void StartThumbnailQueueTicker();

	// Thumbnail queue steps.
	bool PassThumbnailQueueGates(bool& bOutForeground);
	FZellvaneEntryPtr PickQueuedThumbnailEntry(bool bForeground);
	bool RenderQueuedThumbnail(const FZellvaneEntryPtr& Entry);
	void WriteQueuedThumbnailFallbacks(const FZellvaneEntryPtr& Entry);
	bool HasThumbnailFile(const FZellvaneEntry& Entry) const;
	bool WriteQueuedPlaceholder(const FZellvaneEntryPtr& Entry);

	// Zip bundles.
	void FinishZipBundleCommit(FZellvaneEntry& Record, const FString& Name, const FString& Target, const FString& TempDir);

	// Import.
	void BuildImportPlan(const FZellvaneEntry& Entry, const FZellvaneImportOptions& Options, const FZellvaneImportPackageMap& Packages, FImportPlan& OutPlan);
	FString ReserveBackupFolder();
	void PlanImportPackage(const FZellvaneEntry& Entry, const FZellvaneImportOptions& Options, const FString& PackageName,
		const TArray<const FZellvaneFileRecord*>& Records, const FString& EntryFolder, const FString& ProjectContent, FImportPlan& OutPlan);
	// OutSettled: the copy's result once the packages it could not overwrite whole were put back.
	// The part of ImportEntry before its copies: the newer-engine question, the entry's packages and the plan.
	bool PlanImport(const FZellvaneEntry& Entry, const FZellvaneImportOptions& Options, FImportPlan& OutPlan);
	bool FinishImport(const FZellvaneEntry& Entry, const FZellvaneImportOptions& Options, const FImportPlan& Plan, const FZellvaneCopyResult& Copy,
		TArray<FAssetData>& OutAssets, FZellvaneCopyResult* OutSettled = nullptr);
	void AddCopyNotes(const FImportPlan& Plan, const FZellvaneCopyResult& Copy);
	bool ConfirmNewerEngineImport(const FZellvaneEntry& Entry, const FZellvaneImportOptions& Options);
	bool BuildImportPackageMap(const FZellvaneEntry& Entry, FZellvaneImportPackageMap& OutPackages);
	bool RestoreEntryAtRecordedPaths(const FZellvaneEntry& Entry);
	bool PlaceEntryCopy(const FZellvaneEntry& Entry, const FString& CopyFolder, TArray<FAssetData>& OutAssets);
	bool FinishDiskCopy(const FZellvaneEntry& Entry, const FString& LookupFolder, const TArray<FString>& ScanList, const FZellvaneCopyResult& Copy,
		int32 JobCount, double Start, double Resolved, double CopyDone, TArray<FAssetData>& OutAssets);
	// Backup folders handed out in this process, so two plans of one second never share one.
	TSet<FString> ReservedBackupFolders;

	// Self-contained entries and the background import.
	bool TryReuseProjectCopy(const FZellvaneEntry& Entry, const FOnImportFinished& OnFinished);
	void OfferAutoUpgradeOnImport(FZellvaneEntry& Entry);
	// The conversion behind MakeEntrySelfContained; its caller shows the result (ShowSelfContainedResult).
	bool ConvertEntryToSelfContained(FZellvaneEntry& Entry, FString& OutError, bool bQuiet);
	// Turns the conversion's start toast into its result, or posts the result when that toast is gone.
	void ShowSelfContainedResult(const FText& Text, SNotificationItem::ECompletionState State, float Seconds);
	TWeakPtr<SNotificationItem> SelfContainedProgressToast;
	void OnImportCopyFinished(const FZellvaneCopyResult& Result, const TSharedRef<struct FZellvaneAsyncImportState>& State);

	// Save plan.
	bool BuildSavePlan(const TArray<FAssetData>& Selection, const FZellvaneSaveOptions& Options, FSavePlan& OutPlan, FText& OutError);
	bool BuildSavePlanItem(const TArray<FAssetData>& Assets, const FZellvaneSaveOptions& Options, FSavePlanItem& OutItem, FText& OutError);
	void PlaceFileInEntry(FZellvaneFilePlacement& Placement, const FSaveSourceFile& Source, const FString& ClassName, const FString& FilePath,
		const FString& RelativePath);
	static void LogPlanStageTime(double& InOutMark, const TCHAR* Stage);
	void RedirectExportBundleCopies(TArray<FAssetData>& Assets, const FString& SearchRoot);
	void MergeDuplicateSelections(TArray<FAssetData>& Assets);
	FZellvaneEntryPtr FindEntryByProjectCopyFolder(const FString& FolderName) const;
	void RedirectInProjectCopies(TArray<FAssetData>& Assets);
	FZellvaneSaveOptions MakeWorkingSaveOptions(const FZellvaneSaveOptions& Options) const;
	void SaveLoadedSelectionsBeforePlan(const TArray<FAssetData>& Assets);
	bool IsActiveLibraryWritableForSave(FText& OutError);
	void BuildSavePlanItems(const TArray<FAssetData>& Assets, const FZellvaneSaveOptions& Options, FSavePlan& OutPlan);
	void MarkPlannedItem(const FSavePlanItem& Item);
	void LogPlanItemBreakdown(int32 ItemCount) const;
	bool ConfirmMissingDependencies(const FZellvaneSaveOptions& Options, FText& OutError);
	void MeasurePlanSizes(const FSavePlan& Plan, int32& OutFileCount, int64& OutTotalBytes, int64& OutMainBytes) const;
	bool ConfirmSavePreview(const FSavePlan& Plan, const FZellvaneSaveOptions& Options, int32 FileCount, int64 TotalBytes, int64 MainBytes, FText& OutError);
	void WalkSaveDependencies(const TArray<FName>& Roots, const FZellvaneSaveOptions& Options, FZellvaneSaveWalk& Walk);
	void LookUpSaveClasses(FZellvaneSaveWalk& Walk);
	FString ResolveSaveDiskFile(FName Package);
	void FindSaveSourceFiles(const FZellvaneSaveOptions& Options, FZellvaneSaveWalk& Walk);
	void ReportLeftOutPackages(const FZellvaneSaveWalk& Walk);
	FZellvaneEntryPtr MakeSaveEntryRecord(const TArray<FAssetData>& Assets, const FZellvaneSaveOptions& Options);
	FZellvaneEntryPtr FindEntryByPrimaryPackage(const FString& PrimaryPackage) const;
	// Before a save plans updates: when an entry of the selection is no longer where the list says (another editor
	// moved its folder), the list is read again, so that the update goes to the entry's folder and not to a new one.
	void RefreshIfSelectedEntriesMoved(const TArray<FAssetData>& Selection);
	void DecideUpdatedEntryFields(FZellvaneEntry& Entry, const FZellvaneEntry& Existing, const FZellvaneSaveOptions& Options);
	void MoveUpdatedEntryToCategory(FZellvaneEntry& Entry, const FZellvaneEntry& Existing);
	// False, with the reason, when the entry the item would update is being saved by another save (of this editor or
	// another's): two saves of one entry would mix its files.
	bool DecideLibraryFolder(FSavePlanItem& Item, const FZellvaneSaveOptions& Options, FText& OutError);
	const TArray<FString>& FindSaveSidecars(const FString& PackageFile);
	void PlaceSaveFiles(FSavePlanItem& Item, const FZellvaneSaveWalk& Walk);
	// The sizes of every job's source file, measured side by side once the items are placed.
	void MeasureSavePlanSizes(FSavePlan& Plan);
	// Caches shared by the items of one plan; emptied when the next plan starts.
	TMap<FName, FString> SavePlanClassCache;
	TMap<FName, FString> SavePlanDiskFileCache;
	TZellvaneCaseSensitivePathMap<TArray<FString>> SavePlanSidecarCache;
	// Set while a plan is built whose items are marked as they are planned.
	FZellvaneSaveMarksWhilePlanning* SavePlanMarks = nullptr;
	FZellvaneSourceFileFacts SavePlanSourceFiles;
	// Whether a plan measures its source files after placing them, side by side, rather than one by one as it places
	// them; and whether the items being built now leave their sizes to that measurement.
	bool bSavePlanMeasuresSizesAside = true;
	// Whether a save that asks nothing and whose copy cannot be cancelled copies new entries' files while it plans.
	bool bSaveCopiesWhilePlanning = true;
	bool bSavePlanSizesLeftForLater = false;
	int32 SavePlanSizesMeasuredAside = 0;
	// Category folders while the plan's items are built (MakeEntryFolderPath asks it).
	mutable FZellvaneCategoryFolderAnswers SavePlanCategoryFolders;
	TSet<FString> SavePlanMissingPackages;
	// Bundle folders already given to items of the current export plan.
	TSet<FString> SavePlanExportFolders;

	// Export to a folder.
	int32 FinalizeExportPlan(FSavePlan& Plan, const FZellvaneSaveOptions& Options, const FZellvaneCopyResult& Result, bool bCancelled, TArray<FString>& OutFolders);
	void OnExportCopyFinished(const FZellvaneCopyResult& Result, FSavePlan& Plan, const FZellvaneSaveOptions& Options, const FOnExportFinished& OnFinished);
	static FZellvaneSaveOptions MakeExportOptionsFromSettings();
	static void ShowExportToFolderResult(int32 Count, const TArray<FString>& Folders, bool bCancelled, const FString& Folder);
	static void ShowExportToStagingResult(int32 Count, const TArray<FString>& Folders, bool bCancelled);
	bool WriteExportManifest(const FZellvaneEntry& Entry, const FZellvaneSaveOptions& Options);
	bool WriteExportReadme(const FZellvaneEntry& Entry);
	bool WriteExportRestoreScript(const FZellvaneEntry& Entry);

	// Save finalisation and the save entry points.
	int32 FinalizeSavePlan(FSavePlan& Plan, const FZellvaneSaveOptions& Options, const FZellvaneCopyResult& Result, bool bCancelled, TArray<FZellvaneEntryPtr>& OutEntries);
	void OnSaveCopyFinished(const FZellvaneCopyResult& Result, const TSharedRef<FSavePlan>& Plan, const FZellvaneSaveOptions& Options, const FOnSaveFinished& OnFinished,
		double PlanStartSeconds, double CopyStartSeconds);
	// FilledRecord: when its bFilled is set, FillSavedRecord has already run on the item, every one of whose files
	// arrived.
	bool FinalizeSaveItem(FSavePlanItem& Item, const FZellvaneSaveOptions& Options, const FZellvaneCopyResult& Result, int32 ItemCount, double& InOutFilterSeconds,
		double& InOutThumbnailSeconds, const FZellvaneSavedRecordLog* FilledRecord = nullptr);
	// The sizes, automatic tags and signature of an item's record from the files it kept. Touches only the item; any thread.
	void FillSavedRecord(FSavePlanItem& Item, const TArray<int64>& CopiedSizes, FZellvaneSavedRecordLog& OutLog) const;
	TArray<FZellvaneSavedRecordLog> FillArrivedRecordsSideBySide(FSavePlan& Plan, const FZellvaneSaveOptions& Options, const FZellvaneCopyResult& Result) const;
	// Returns the files whose copy failed although their source was there (a full disk, say).
	TArray<FString> KeepArrivedSaveFiles(FSavePlanItem& Item, const FZellvaneSaveOptions& Options, const FZellvaneCopyResult& Result);
	void ListSavedEntry(const FZellvaneEntryPtr& Entry, int32 ItemCount, TArray<FZellvaneEntryPtr>& OutEntries);
	void UnlistSavedEntry(const FSavePlanItem& Item, TArray<FZellvaneEntryPtr>& OutEntries);
	// Gives an updated entry back whole (replaced files from their backups, added files removed); a new
	// entry's folder is deleted.
	void RollBackSaveItem(const FSavePlanItem& Item);
	// Before a save writes its records: true when its mark in the library is still this editor's (FZellvaneLibraryLock::
	// CheckWorkMark, or the plan's MarkWatch once that has found it lost). Otherwise the save stops there (Step: before
	// what, for the message), says why, takes Items (listed or not yet) off the list and rolls back each whose folder
	// still carries this save's marker. One another editor settled is left to it, but for what this save wrote into a
	// new entry's folder after that, which goes.
	bool SaveMarkStillOurs(const TArray<FSavePlanItem*>& Items, TArray<FZellvaneEntryPtr>& OutEntries, FSavePlan* Plan = nullptr,
		const TCHAR* Step = TEXT("its records were written"));
	// Before a save copies anything: marks each entry folder it writes and each update's backup folder as work in
	// flight, and keeps each updated entry's record in its backup. False (nothing left marked) when that fails.
	// MarkedWhilePlanning: the marks made while the plan was built, for its items in order (null: none were).
	// OutCopiedAhead: the jobs of the items copied while planning, with their results, for the save's batch; when the
	// save stops here, their folders are gone with the marks.
	bool MarkSaveWorkInFlight(FSavePlan& Plan, FText& OutError, FZellvaneSaveMarksWhilePlanning* MarkedWhilePlanning = nullptr,
		FZellvaneCopyRunner::FCopiedAhead* OutCopiedAhead = nullptr);
	// The folders of new entries whose files were copied while planning, removed whole (a save that stops after it).
	void RemoveFoldersCopiedAhead(const FSavePlan& Plan, FZellvaneSaveMarksWhilePlanning& Marks);
	// Takes every mark of the plan's items away again, with the backups and the new folders that hold nothing else.
	void UnmarkSaveWork(const FSavePlan& Plan);
	// True, with the plan's read-only text in OutError (and logged), when a library save is to stop before anything is
	// written because the active library cannot be written.
	bool IsSaveRefusedAsReadOnly(const FZellvaneSaveOptions& Options, FText& OutError);
	// BuildSavePlan, with the items marked as they are planned when nothing will be asked (OutMarks then holds them;
	// a plan that fails leaves no mark).
	// bCopyAhead: the files of new entries are also copied as their folders are marked (a save whose copy cannot be
	// cancelled).
	// BeforeWrite: asked before each mark and copy made while planning (the save's mark is still this editor's).
	bool BuildSavePlanMarkingItems(const TArray<FAssetData>& Selection, const FZellvaneSaveOptions& Options, FSavePlan& OutPlan, FText& OutError,
		TUniquePtr<FZellvaneSaveMarksWhilePlanning>& OutMarks, bool bCopyAhead = false, FZellvaneCopyRunner::FBeforeWrite BeforeWrite = nullptr);
	// Whether building a plan with these options may ask the user something (before which nothing is written).
	bool MayAskWhileBuildingSavePlan(const FZellvaneSaveOptions& Options) const;
	// The record of a saved item is final: the update's backup goes (out in one rename, then deleted) and the marks go.
	void CommitSavedItem(const FSavePlanItem& Item);
	// An update whose entry the user deleted while the files were copied updates nothing any more.
	void ForgetUpdateOfDeletedEntry(FSavePlanItem& Item) const;
	// An update's record takes what the user changed in the entry while it was saved (tags, notes, the favourite, the
	// time of use, a fixed picture), in this editor or, by its "entry.json", in another. Listed: the entry the library
	// listed for the update before the save listed its own record (null: the one listed now). Right before the record
	// is written.
	void CarryEditsMadeDuringSave(FSavePlanItem& Item, const FZellvaneEntryPtr& Listed = nullptr) const;
	// The items of a save whose folders are marked, noted as a save of this editor in flight (FZellvaneSavesInFlight)
	// until the ticket given back ends it, after the save's finalisation, and claimed (FZellvaneEntryClaim) before the
	// save copies anything. False, with the reason (also logged and among the warnings), when the save is to stop: its
	// mark could not name its entries, other work holds one it updates, or one it updates is no longer in its folder.
	// OutTicket is to be ended either way.
	bool BeginSaveInFlight(const FString& LibraryRoot, FSavePlan& Plan, int32& OutTicket, FText& OutError);
	// After a save's claim found its entry moved away by another editor: this process's marker, which went with the
	// folder, is taken out of the place the other editor's note gives.
	void TakeOwnMarkerFromMovedEntry(const FZellvaneEntry& Planned);
	// Ends what BeginSaveInFlight and BeginSaveWork began.
	static void EndSaveInFlight(const FString& LibraryRoot, int32 Ticket);
	void MakeSaveTimeThumbnail(const FZellvaneEntryPtr& Entry, int32 ThumbnailSize, int32 PlanItemCount);
	static void OnDependencyPickerClosed(bool bConfirmed, const TSet<FString>& ExcludedPackages, const TArray<FAssetData>& Selection,
		const FZellvaneSaveOptions& Options, int32 Requested);
	static void ShowSaveResult(int32 Requested, int32 Created, bool bCancelled, bool bConfirmedInPicker);
	// A save that ends without any entry says why in the log: its notifications go unseen in an unattended run.
	void LogSaveNotDone(const FText& Error) const;
	// Files of the latest save that did not arrive; the result notification reports such a save as partial.
	int32 LastSaveUncopiedFileCount = 0;
	// The StopReason of the save whose callback runs (set right before it): the failure notification's reason.
	FString LastSaveStopReason;
	// The save that stopped told the user why itself (one notification): its result adds none.
	bool bLastSaveStopTold = false;
	// The user's words for why the last save stopped, where the save knows them better than its log line (another
	// editor saving the entry); shown as its result.
	FText LastSaveStopNotice;
	// That notice for an entry another editor saves now.
	FText EntrySavedElsewhereNotice(const FZellvaneEntry& Entry) const;
	// When the user was last told that the library is locked, so that an edit of many entries tells it once.
	double LastLockedNoticeSeconds = -1.0e9;
	void TellLibraryLocked(const FString& Message);
	// The log, the warning list and (once in a while) a notification of Notice: what holds an action off.
	void TellHeldOff(const FString& Message, const FText& Notice);
	// SaveEntryMetadata, for the record of an entry that Claimed claims already (a move's, a rename's): the user's edit
	// then writes no mark of its own. Claimed null: SaveEntryMetadata. bLibraryLockLooked: the caller has just looked
	// at the library's lock itself (RefuseWhileLibraryLocked), as one step of its work with the claim made after.
	bool SaveEntryRecord(FZellvaneEntry& Entry, ERecordWrite Kind, const FZellvaneEntryClaim* Claimed, bool bLibraryLockLooked = false);
	// SaveEntryMetadata's write, its refusals said. A user's edit claims the entry (FZellvaneEntryClaim) for the write
	// unless Claimed does; an automatic one only looks, and gives way.
	bool WriteEntryMetadata(FZellvaneEntry& Entry, ERecordWrite Kind, const FZellvaneEntryClaim* Claimed, bool bLibraryLockLooked = false);
	// TellHeldOff of another editor's save of the entry in flight (Message says whose and since when).
	void TellSavedByAnother(const FZellvaneEntry& Entry, const FString& Message);
	// Thumbnails that updates overwrote, by entry id, until their save settles.
	TMap<FString, TArray<uint8>> SaveReplacedThumbnails;

	// Index-cache state.
	FDateTime IndexFileTimestamp = FDateTime(0);
	int64 IndexFileSize = -1;
	bool bIndexDirty = false;
	double LastIndexChangeTime = 0.0;
	// When the index became dirty: a list that never stays quiet still gets its index written.
	double IndexDirtySinceTime = 0.0;
	FTSTicker::FDelegateHandle IndexSaveTickerHandle;
	// The index save a worker is writing (null: none), and the ticker that finishes it when it is done.
	TSharedPtr<struct FZellvaneIndexSaveJob, ESPMode::ThreadSafe> RunningIndexSave;
	FTSTicker::FDelegateHandle IndexSaveDoneTickerHandle;
	// The index file as this process last wrote it (time and size; size -1: none written).
	FDateTime OwnIndexWriteTime = FDateTime(0);
	int64 OwnIndexWriteSize = -1;
	// What this editor has read of the other editors' notes of changes in the active library.
	FZellvaneChangeNotesReader OtherEditorsNotes;
	// Takes up one noted record (the entry Id's "entry.json" at JsonPath); true when the list changed.
	bool TakeUpNotedRecord(const FString& Id, const FString& JsonPath, int32& InOutReread, int32& InOutRemoved);
	// Held edits by entry id, with the number of holders (see HoldEditBase).
	TMap<FString, int32> HeldEditBases;
	// A re-read Fresh of a listed entry Before whose edit is held keeps the on-disk state Before remembered.
	void KeepHeldEditBase(const FZellvaneEntry& Before, FZellvaneEntry& Fresh) const;
	// Around a scan: the held entries as listed before it, and their remembered state given to their re-read objects.
	TArray<FZellvaneEntryPtr> ListHeldEditEntries() const;
	void KeepHeldEditBases(const TArray<FZellvaneEntryPtr>& HeldBefore) const;

	// Mutable: reading the list settles the places of entries a metadata save changed (see GetEntries).
	mutable TArray<FZellvaneEntryPtr> Entries;
	// Listed entries whose place in the order may have changed since they were placed.
	mutable TArray<FZellvaneEntryPtr> UnplacedEntries;
	// The first listed entry of each id, kept with the list: made by the scan with the list it made, on the game
	// thread, and kept up by each change. An id listed more than once (two folders holding one entry) makes removals
	// by id walk the list.
	mutable FZellvaneEntryLookup EntriesById{&FZellvaneEntryLookup::IdOf};
	// The same for primary packages, which a save looks its earlier entry up by.
	mutable FZellvaneEntryLookup EntriesByPackage{&FZellvaneEntryLookup::PackageOf};
	// What the last scan's walk listed, so an unchanged library is not walked again.
	FZellvaneLibraryListing LibraryListing;
	// The generation of LibraryListing that the library's folders file holds (0: none known).
	uint64 KeptListingGeneration = 0;
	// The category folders, taken from LibraryListing and kept current for the panel's category tree.
	FZellvaneCategoryFolderTree CategoryFolders;
	// What the last refresh worked out from the list, reused while the list and the listing are the same.
	FZellvaneRefreshMemo RefreshMemo;
	TArray<FZellvaneEntryPtr> PendingMigrations;
	FString LastProbedLibraryRoot;

	// Thumbnail work.
	TMap<FString, double> MissingThumbnailRetryAt;
	FZellvaneEntryQueue ThumbnailQueue;
	TSet<FString> PriorityIds;
	bool bThumbnailQueueTickerActive = false;
	FZellvaneEntryQueue ThumbnailRefreshList;
	bool bThumbnailRefreshTickerActive = false;
	bool bForceThumbnailProcessing = false;
	int32 ThumbnailOfferCount = 0;
	FZellvaneEntryQueue ThumbnailWorklist;
	TSet<FString> PlaceholderThumbnailIds;
	bool bThumbnailDrainRequested = false;
	// The pause between two looks at a mesh whose build still runs (unset: a real sleep); tests step a frozen
	// clock in it, so the bound of the wait is checked without real time passing.
	TFunction<void(float)> MeshBuildPollSleep;

	// Full paths of entry folders deleted since the editor started; nothing writes into them again.
	TSet<FString> DeletedEntryFolders;

	// Entry-in-project answers, keyed by entry id.
	mutable TMap<FString, bool> AvailabilityCache;
	mutable int32 AvailabilityRevision = 0;
	mutable bool bAvailabilityDirty = false;

	TArray<FString> LastWarnings;
	FZellvaneCopyResult LastImportCopy;
	bool bLastProjectCopyRefused = false;
	bool bLibraryWritable = true;
	// Set by the start: its scan clears up what writes cut short by a crash left in the library.
	bool bRecoverInterruptedWrites = false;
	// Folders already reported as not entries (once each).
	TSet<FString> FoldersReportedAsNotEntries;
	void ReportFoldersThatAreNotEntries(const TArray<FString>& Folders);
	FString LibraryReadOnlyReason;
};

namespace ZellvaneSubsystem
{
	// How a library folder's bytes split: the whole folder, the historic "_backup" folders below "Assets", the
	// thumbnails, and what lies outside the entries (index and other files), given the entries' own bytes.
	struct FLibraryDiskUse
	{
		int64 RootBytes = 0;
		int32 RootFiles = 0;
		int64 BackupBytes = 0;
		int32 BackupFiles = 0;
		int64 ThumbnailBytes = 0;
		int32 ThumbnailFiles = 0;
		int64 OtherBytes = 0;
	};
	OXTARRA_API FLibraryDiskUse MeasureLibraryDiskUse(const FString& Root, int64 EntryBytes);

	// The engine's asset registry; its module must load.
	OXTARRA_API IAssetRegistry& GetAssetRegistry();
	// The registry's record of an object path ("/Game/A/B.B") or of a package's assets, found without adding the
	// path's names to the name table: a package or asset name that was never made names nothing the registry or the
	// editor holds. Tiles and availability checks ask this of every entry they meet, most of them not in the project,
	// and names once made are kept for the life of the process. The flags are the registry's.
	OXTARRA_API FAssetData FindAssetByObjectPathIfNamed(const FString& ObjectPath, bool bIncludeOnlyOnDiskAssets = false, bool bSkipARFilteredAssets = true);
	OXTARRA_API void FindAssetsByPackageNameIfNamed(const FString& PackageName, TArray<FAssetData>& OutAssets, bool bIncludeOnlyOnDiskAssets = false,
		bool bSkipARFilteredAssets = true);
	// Plug-in version text of the index header, "unknown" when the plug-in is not found.
	OXTARRA_API FString GetPluginVersionString();
	// True when an "entry.json" path below the walk base lies in a folder that is not part of the library.
	OXTARRA_API bool IsSkippedLibraryPath(const FString& WalkBase, const FString& JsonPath);
	// Where the entry of this id lives on disk now, whatever a list says: the folders below the library's "Assets"
	// named as its entry folders are ("<name>__" and the id's first eight characters) whose record holds that id,
	// full paths. Folders the library leaves out are not looked into, nor are entry folders. One look at the
	// library's folders: for when a list was found behind (a folder it names is gone), not for every operation.
	OXTARRA_API TArray<FString> FindEntryFoldersOfId(const FString& LibraryRoot, const FString& Id);
	// The category a save files an asset under, from the last segment of a path.
	OXTARRA_API FString CategoryFromPathLeaf(const FString& Category);
	// The category a save files an asset under when the user chose it in the category tree: the whole path, cleaned
	// (backslashes as "/", pieces trimmed, empty pieces dropped); empty or "Uncategorized" is the default category.
	OXTARRA_API FString CategoryFromChosenPath(const FString& Category);

	// Zip bundles.
	// A PNG whose picture is real, whatever its size: it decodes, and is neither the placeholder nor a blank backdrop
	// (ZellvaneThumbnails::JudgeStoredPicture).
	OXTARRA_API bool IsRealThumbnailPng(const TArray<uint8>& Png);
	OXTARRA_API bool EnsureRealThumbnailForZip(FZellvaneEntry& Entry, TArray<uint8>& OutPng, FString& OutError);
	OXTARRA_API void SweepStaleImportTempDirs(const FString& LibraryRoot);
	// The same; a folder set aside by an import (trash_) that holds the record of an entry goes only when
	// IsEntryListedElsewhere (id, that folder) says that the library lists the entry in a folder of its own. Without
	// it such a folder stays, as does every folder that a swap mark names.
	OXTARRA_API void SweepStaleImportTempDirs(const FString& LibraryRoot, TFunction<bool(const FString& Id, const FString& Folder)> IsEntryListedElsewhere);
	OXTARRA_API bool MoveEntryFolderToTrash(const FString& Folder, const FString& LibraryRoot);
	OXTARRA_API void DeleteTrashFolderInBackground(const FString& TrashFolder);

	// Import.
	// Content folder of the first enabled plugin mounted at "<Root>/"; empty when none is.
	OXTARRA_API FString ResolvePluginContentRoot(const FString& Root);
	OXTARRA_API FString GetProjectContentDirFull();
	// The file lies in the open project's folder (its Content or a project plugin's): the only place an import
	// writes. The engine's content and other mount points on the disk belong to the engine and other projects.
	OXTARRA_API bool IsInProjectFolder(const FString& File);
}

// Automatic tags, mesh statistics and the project copy lookup: free functions that the save pipeline and the
// maintenance passes share with the manager.
namespace ZellvaneSubsystem
{
	// Tags from the entry's own fields; nothing while the setting bAutoTags is off.
	OXTARRA_API void BuildAutoTagsForEntry(FZellvaneEntry& Entry, int64 SizeBytes);
	// Tags from the primary asset's registry tags; nothing while the setting bAutoTags is off.
	OXTARRA_API void BuildAssetMetadataTags(FZellvaneEntry& Entry, const FAssetData& AssetData);
	OXTARRA_API FString GetChineseTypeName(const FString& ClassName);
	OXTARRA_API FString TrimEngineVersionForTag(const FString& Version);

	// Mesh statistics from the loaded asset when the editor holds it, else from its registry tags.
	OXTARRA_API void FillMeshStats(FZellvaneEntry& Entry, const FAssetData& AssetData);
	// Where FillMeshStats found its figures since the last reset (the save plan's "[perf]" line).
	OXTARRA_API void ResetMeshStatsSourceCounts();
	OXTARRA_API void GetMeshStatsSourceCounts(int32& OutLoadedAsset, int32& OutRegistryTags, int32& OutNoData);

	// The entry's primary asset below a package folder; true with exactly one element in OutAssets.
	OXTARRA_API bool FindPrimaryAssetInFolder(const FZellvaneEntry& Entry, const FString& Folder, TArray<FAssetData>& OutAssets, bool bSkipScan);
}
