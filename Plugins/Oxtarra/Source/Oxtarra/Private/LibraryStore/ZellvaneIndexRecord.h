#pragma once

#include "CoreMinimal.h"
#include "ZellvaneTypes.h"

// One record body of the library index: the entry's "entry.json" path (UTF-8), the file's two stamps, then the
// entry's reflected fields in their declared order, without names or tags. Strings take the engine archive's string
// form, counts and numbers are little-endian, flags one byte. The fields open with the number of fields of an entry
// and of a file record, so a record of another field list is refused, never misread. Decoding reads the bytes in
// place: the only allocations are the entry's own strings and arrays.
namespace ZellvaneIndexRecord
{
	// Reflected fields of FZellvaneEntry and FZellvaneFileRecord that a record carries.
	constexpr uint8 NumEntryFields = 30;
	constexpr uint8 NumFileFields = 5;
	// The stamps of the record of an entry that holds a refused edit: no file has them (a size below any file's and
	// below the -1 of none, a time before any file's), so no reader takes the record for its "entry.json", and a
	// writer that held such an entry would find the file changed.
	constexpr int64 HeldBackJsonTicks = 1;
	constexpr int64 HeldBackJsonSize = -2;

	enum class EBodyRead : uint8
	{
		Read,
		// The path or the stamps do not fit in the body.
		Damaged,
		// The fields end early or are not of this form.
		Truncated,
	};

	/** Appends the record body of an entry that has an entry folder. */
	void AppendBody(TArray<uint8>& Out, const FZellvaneEntry& Entry);

	/** The entry's kept record when it still stands for the entry as it is now, else null. Game thread. */
	const TSharedPtr<const FZellvaneIndexRecordBlock, ESPMode::ThreadSafe>* FindKept(const FZellvaneEntry& Entry);

	/** Makes the whole record of an entry that has an entry folder (the body's length, then the body), with what it
	 *  was made from, for FindKept to compare. Any thread, while nothing edits the entry. */
	TSharedRef<FZellvaneIndexRecordBlock, ESPMode::ThreadSafe> MakeBlock(const FZellvaneEntry& Entry);

	/** Reads a record body into the path and a default entry (its fields and the two stamps). Bytes after the
	 *  fields are ignored. */
	EBodyRead ReadBody(const uint8* Body, int32 Bytes, FString& OutJsonPath, FZellvaneEntry& OutEntry);
}
