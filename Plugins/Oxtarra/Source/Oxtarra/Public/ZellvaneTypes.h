#pragma once

#include "CoreMinimal.h"
#include "Misc/DateTime.h"
#include "UObject/ObjectMacros.h"
#include "Templates/SharedPointer.h"

#include <atomic>

// One disk file of a library entry. A package's companion files (".uexp", ".ubulk", ".uptnl") are records of
// their own so that no copy ever leaves one behind.
USTRUCT()
struct OXTARRA_API FZellvaneFileRecord
{
	GENERATED_BODY()

	// Full package name, e.g. "/Game/Props/Chair/SM_Chair".
	UPROPERTY()
	FString PackageName;

	// Asset class short name; companion files carry the class of their main asset.
	UPROPERTY()
	FString ClassName;

	// The file's place in the project: package path without the leading "/" plus the extension
	// ("Game" stands for the project's Content folder), e.g. "Game/Props/Chair/SM_Chair.uasset".
	UPROPERTY()
	FString RelativePath;

	UPROPERTY()
	int64 SizeBytes = 0;

	// Where the file lies inside the entry folder, "/" separated. Empty in the older layout, whose files
	// live under "<entry>/Files/<RelativePath>".
	UPROPERTY()
	FString FileNameInEntry;

	// Lower-cased extension of RelativePath without the dot, "" when there is none.
	FString GetExtension() const;
	bool IsAssetPackageFile() const;
};

// An entry's record in the library index as it was last made, with what it was made from (see ZellvaneIndexRecord).
struct FZellvaneIndexRecordBlock
{
	// The record whole: its body's length, then the body.
	TArray<uint8> Bytes;
	// The entry's change count when the record was made.
	uint32 MadeAtChange = 0;
	int32 FileRecords = 0;
	// Fields of the entry compared besides the count, as a second guard (all in the entry's own memory, so looking
	// at them costs nothing more than the count does).
	int64 JsonTicks = 0;
	int64 JsonSize = -1;
	int64 TotalSizeBytes = 0;
	int32 FolderLength = 0;
	int32 LastUsedLength = 0;
	bool bFavorite = false;
	bool bThumbnailIsPlaceholder = false;
};

struct FZellvaneKeptIndexRecord;

// The entries changed in place, in the order of their changes (each named by its kept index record, which lies in
// the entry): a view that keeps what it made of each entry learns which ones to make again without looking into
// every entry. It keeps the last few thousand changes; a view further behind looks at each entry's count instead.
// Any thread.
class OXTARRA_API FZellvaneEntryChangeJournal
{
public:
	static void Note(const FZellvaneKeptIndexRecord* Record);
	// The position after the last change noted so far.
	static uint64 Now();
	// Appends the records of the changes from Since up to Until (repeats possible); false when some of them are
	// no longer kept, or were still being noted.
	static bool CollectSince(uint64 Since, uint64 Until, TArray<const FZellvaneKeptIndexRecord*>& Out);
};

// The index record kept with its entry, so that an index save takes it again instead of making it anew while the
// entry is unchanged. Every change of the entry in place moves its count (FZellvaneEntry::MarkChanged: the
// manager's "entry.json" reads and writes and its metadata saves call it, also for a write they refuse); a copy of
// the entry starts without a record, and an assignment over an entry counts as a change.
struct FZellvaneKeptIndexRecord
{
	FZellvaneKeptIndexRecord() = default;
	FZellvaneKeptIndexRecord(const FZellvaneKeptIndexRecord&) {}
	FZellvaneKeptIndexRecord& operator=(const FZellvaneKeptIndexRecord&)
	{
		NoteChange();
		return *this;
	}

	void NoteChange() const
	{
		Changes.fetch_add(1, std::memory_order_acq_rel);
		FZellvaneEntryChangeJournal::Note(this);
	}

	// Moved from any thread (entries are written to "entry.json" on workers too).
	mutable std::atomic<uint32> Changes{0};
	// Set and read by the index save on the game thread only; the save in flight holds its own reference.
	TSharedPtr<const FZellvaneIndexRecordBlock, ESPMode::ThreadSafe> Block;
};

// One library entry. The reflected fields, in this order, are the persistent format of "entry.json" and of
// the index cache; new fields must come with defaults so that older files keep reading.
USTRUCT()
struct OXTARRA_API FZellvaneEntry
{
	GENERATED_BODY()

	UPROPERTY()
	int32 FormatVersion = 1;

	// 32 upper-case hexadecimal digits; names the thumbnail and ends the entry folder's name.
	UPROPERTY()
	FString Id;

	UPROPERTY()
	FString DisplayName;

	// "/"-separated category path.
	UPROPERTY()
	FString Category;

	UPROPERTY()
	TArray<FString> Tags;

	UPROPERTY()
	FString Description;

	UPROPERTY()
	FString PrimaryPackage;

	UPROPERTY()
	FString PrimaryObjectPath;

	UPROPERTY()
	FString PrimaryClass;

	UPROPERTY()
	FString SourceProjectName;

	UPROPERTY()
	bool bHasMeshStats = false;

	UPROPERTY()
	int32 TriangleCount = 0;

	UPROPERTY()
	int32 VertexCount = 0;

	UPROPERTY()
	int32 LODCount = 0;

	UPROPERTY()
	TArray<int32> LODTriangleCounts;

	UPROPERTY()
	bool bNanite = false;

	UPROPERTY()
	FString CollisionComplexity;

	UPROPERTY()
	FString LightmapType;

	UPROPERTY()
	bool bRayTracing = false;

	UPROPERTY()
	FString SourceProjectPath;

	UPROPERTY()
	FString EngineVersion;

	UPROPERTY()
	FString ContentSignature;

	// UTC texts "%Y-%m-%dT%H:%M:%SZ".
	UPROPERTY()
	FString CreatedUtc;

	UPROPERTY()
	FString UpdatedUtc;

	UPROPERTY()
	int64 TotalSizeBytes = 0;

	// Relative to the library root: "Thumbnails/<Id>.png", or an adopted "<entry>/thumbnail.png".
	UPROPERTY()
	FString ThumbnailFile;

	UPROPERTY()
	bool bThumbnailIsPlaceholder = false;

	UPROPERTY()
	bool bFavorite = false;

	UPROPERTY()
	FString LastUsedUtc;

	UPROPERTY()
	TArray<FZellvaneFileRecord> Files;

	// Runtime fields: never in "entry.json"; the index cache stores them beside each record.
	FString EntryFolder;
	// "entry.json" modification time and size when this record was last read from or written to it:
	// the basis of the optimistic change test. 0 / -1 = none recorded.
	FDateTime EntryJsonTimestamp = FDateTime(0);
	int64 EntryJsonSize = -1;
	// The entry's last index record; see FZellvaneKeptIndexRecord.
	FZellvaneKeptIndexRecord KeptIndexRecord;
	// The user's last edit of this entry was refused and stays in memory only (shown, to be saved again): the record
	// writes the system makes by itself leave the entry alone meanwhile, so that what the user was told was not saved
	// does not reach the library behind their back. Game thread.
	bool bHoldsRefusedEdit = false;

	// Says that the entry was changed in place, so that its kept index record is made anew at the next save. Any
	// thread. Needed only where a field changes without an "entry.json" write, read or metadata save after it.
	void MarkChanged() const { KeptIndexRecord.NoteChange(); }

	FString GetPrimaryRelativePath() const;
	bool HasGameContent() const;
	int32 NumPackageFiles() const;
	// No file size is below -1 (a file missing when it was recorded) and their sum fits TotalSizeBytes. Records
	// come from files that other editors and tools write: one that fails this is damaged, and its sizes are never
	// added up.
	bool HasPlausibleFileSizes() const;
	void RecomputeTotalSize();
	void RefreshRuntimeFields();
};

using FZellvaneEntryPtr = TSharedPtr<FZellvaneEntry, ESPMode::ThreadSafe>;

// What an import does with packages that already exist in the project.
enum class EZellvaneImportConflictPolicy : uint8
{
	Skip = 0,
	OverwriteWithBackup = 1,
};
