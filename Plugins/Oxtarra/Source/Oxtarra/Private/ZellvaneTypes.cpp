/*
 * Implements the change journal and the small queries on entries and their file records, and lists
 * the fields that are reflected. The journal is a fixed ring of atomic slots: writers claim
 * increasing positions, and readers check a slot's position around each read to notice that it was
 * reused. The entry methods work from the Files array and share the extension test of the file
 * record.
 */
#include "ZellvaneTypes.h"

#include "Math/NumericLimits.h"
#include "Misc/Paths.h"
#include "UObject/ScriptStruct.h"

namespace
{
	// Position p lives in slot p % 4096, so position 5000 reuses slot 904 and replaces position
	// 904.
	constexpr uint64 JournalSlots = 4096;

	struct FJournalSlot
	{
		// The position noted here, plus one (0: none yet); stored after the record, so a reader that sees the
		// position it expects before and after reading the record has the record of that position.
		std::atomic<uint64> Position{0};
		std::atomic<const FZellvaneKeptIndexRecord*> Record{nullptr};
	};

	std::atomic<uint64> GJournalNext{0};
	FJournalSlot GJournal[JournalSlots];
}

void FZellvaneEntryChangeJournal::Note(const FZellvaneKeptIndexRecord* Record)
{
	// The position is claimed before its slot is filled, so Now() may already count a change that
	// is still being written; CollectSince then answers false for it.
	const uint64 Position = GJournalNext.fetch_add(1, std::memory_order_acq_rel);
	FJournalSlot& Slot = GJournal[Position % JournalSlots];
	// Clearing the position first marks the slot as in flux. A reader that picks up the new record
	// through its acquire load also sees this 0 or a later value on its second check, so the
	// release order of these three stores must stay.
	Slot.Position.store(0, std::memory_order_release);
	Slot.Record.store(Record, std::memory_order_release);
	Slot.Position.store(Position + 1, std::memory_order_release);
}

uint64 FZellvaneEntryChangeJournal::Now()
{
	return GJournalNext.load(std::memory_order_acquire);
}

bool FZellvaneEntryChangeJournal::CollectSince(uint64 Since, uint64 Until, TArray<const FZellvaneKeptIndexRecord*>& Out)
{
	// Until < Since is tested first because the unsigned subtraction would wrap. A span of 4096 is
	// accepted and 4097 refused; an empty span succeeds and adds nothing.
	if (Until < Since || Until - Since > JournalSlots || Until > Now())
	{
		return false;
	}
	for (uint64 Position = Since; Position < Until; ++Position)
	{
		const FJournalSlot& Slot = GJournal[Position % JournalSlots];
		// Position 10 expects 11 here; 0 means a write is under way, and 4107 means position 4106
		// has taken the slot. Records added before such a failure stay in Out, so the caller must
		// not treat them as complete.
		if (Slot.Position.load(std::memory_order_acquire) != Position + 1)
		{
			return false;
		}
		const FZellvaneKeptIndexRecord* Record = Slot.Record.load(std::memory_order_acquire);
		if (Slot.Position.load(std::memory_order_acquire) != Position + 1)
		{
			return false;
		}
		Out.Add(Record);
	}
	return true;
}

FString FZellvaneFileRecord::GetExtension() const
{
	// The folder part is cut off first so that a dot in a folder name is not taken for the
	// extension: "Game/v1.2/Readme" gives "".
	const FString Leaf = FPaths::GetCleanFilename(RelativePath);
	int32 Dot = INDEX_NONE;
	if (!Leaf.FindLastChar('.', Dot))
	{
		return FString();
	}
	return Leaf.Mid(Dot + 1).ToLower();
}

bool FZellvaneFileRecord::IsAssetPackageFile() const
{
	const FString Extension = GetExtension();
	return Extension == TEXT("uasset") || Extension == TEXT("umap");
}

FString FZellvaneEntry::GetPrimaryRelativePath() const
{
	for (const FZellvaneFileRecord& File : Files)
	{
		// Companion files can carry the same package name as their main asset, so the name alone
		// could return a ".uexp" path.
		if (File.PackageName.Equals(PrimaryPackage, ESearchCase::IgnoreCase) && File.IsAssetPackageFile())
		{
			return File.RelativePath;
		}
	}
	return FString();
}

bool FZellvaneEntry::HasGameContent() const
{
	return Files.ContainsByPredicate([](const FZellvaneFileRecord& File) { return File.RelativePath.StartsWith(TEXT("Game/"), ESearchCase::IgnoreCase); });
}

int32 FZellvaneEntry::NumPackageFiles() const
{
	return Files.FilterByPredicate([](const FZellvaneFileRecord& File) { return File.IsAssetPackageFile(); }).Num();
}

// The limit is tested by subtraction, before adding, so the sum itself cannot overflow: with Total
// at MAX_int64 - 10, a size of 20 exceeds the remaining 10 and fails. Total > 0 guards the
// subtraction, since records of -1 can make Total negative and MAX_int64 - Total would then
// overflow.
bool FZellvaneEntry::HasPlausibleFileSizes() const
{
	int64 Total = 0;
	for (const FZellvaneFileRecord& File : Files)
	{
		// -1 is the size of a file that was missing when it was recorded; nothing writes a smaller one.
		if (File.SizeBytes < -1 || (Total > 0 && File.SizeBytes > MAX_int64 - Total))
		{
			return false;
		}
		Total += File.SizeBytes;
	}
	return true;
}

// Adds without an overflow check, so sizes read from a file need to pass HasPlausibleFileSizes
// first.
void FZellvaneEntry::RecomputeTotalSize()
{
	TotalSizeBytes = 0;
	for (const FZellvaneFileRecord& File : Files)
	{
		TotalSizeBytes += File.SizeBytes;
	}
}

void FZellvaneEntry::RefreshRuntimeFields()
{
	RecomputeTotalSize();
}

// The reflected field lists: their order is the key order of "entry.json" and of the index records.
IMPLEMENT_STRUCT_REFLECTION(FZellvaneFileRecord, "/Script/Oxtarra.ZellvaneFileRecord",
	REFLECT_FIELD(PackageName), REFLECT_FIELD(ClassName), REFLECT_FIELD(RelativePath), REFLECT_FIELD(SizeBytes),
	REFLECT_FIELD(FileNameInEntry));

// EntryFolder, EntryJsonTimestamp, EntryJsonSize, KeptIndexRecord and bHoldsRefusedEdit are absent
// here because they are runtime state.
IMPLEMENT_STRUCT_REFLECTION(FZellvaneEntry, "/Script/Oxtarra.ZellvaneEntry",
	REFLECT_FIELD(FormatVersion), REFLECT_FIELD(Id), REFLECT_FIELD(DisplayName), REFLECT_FIELD(Category), REFLECT_FIELD(Tags),
	REFLECT_FIELD(Description), REFLECT_FIELD(PrimaryPackage), REFLECT_FIELD(PrimaryObjectPath), REFLECT_FIELD(PrimaryClass),
	REFLECT_FIELD(SourceProjectName), REFLECT_FIELD(bHasMeshStats), REFLECT_FIELD(TriangleCount), REFLECT_FIELD(VertexCount),
	REFLECT_FIELD(LODCount), REFLECT_FIELD(LODTriangleCounts), REFLECT_FIELD(bNanite), REFLECT_FIELD(CollisionComplexity),
	REFLECT_FIELD(LightmapType), REFLECT_FIELD(bRayTracing), REFLECT_FIELD(SourceProjectPath), REFLECT_FIELD(EngineVersion),
	REFLECT_FIELD(ContentSignature), REFLECT_FIELD(CreatedUtc), REFLECT_FIELD(UpdatedUtc), REFLECT_FIELD(TotalSizeBytes),
	REFLECT_FIELD(ThumbnailFile), REFLECT_FIELD(bThumbnailIsPlaceholder), REFLECT_FIELD(bFavorite), REFLECT_FIELD(LastUsedUtc),
	REFLECT_FIELD(Files));
