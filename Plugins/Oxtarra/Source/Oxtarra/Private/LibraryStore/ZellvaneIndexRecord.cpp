/*
 * Turns a library entry into the bytes of one index record and back, and tells whether a record
 * made earlier still fits its entry. MakeBlock puts the body's length before the bytes of
 * AppendBody and notes the state they came from; FindKept compares that note with the entry, so an
 * unchanged one need not be encoded again. ReadBody walks a body with a cursor whose first failure
 * sticks, so field reads need no check of their own. Writing and reading list the fields
 * separately, and the two lists must keep the same order and types.
 */
#include "ZellvaneIndexRecord.h"

#include "Misc/Paths.h"

#include <climits>
#include <cstring>

namespace
{
	// T sets the stored width, so callers spell it out instead of letting the argument choose. The
	// bytes are copied in the machine's own order, so the little-endian form rests on a
	// little-endian machine.
	template <typename T>
	void AppendRecordValue(TArray<uint8>& Out, T Value)
	{
		// The offset is taken before the array grows and the pointer after it, since growing may
		// move the buffer.
		const int32 At = Out.Num();
		Out.AddUninitialized((int32)sizeof(T));
		std::memcpy(Out.GetData() + At, &Value, sizeof(T));
	}

	void AppendRecordFlag(TArray<uint8>& Out, bool bValue) { AppendRecordValue<uint8>(Out, bValue ? 1 : 0); }

	// The engine archive's string form: the count includes the terminator; narrow bytes when every unit is below
	// 128, else the negated count and UTF-16 units.
	void AppendRecordString(TArray<uint8>& Out, const FString& Text)
	{
		// "Oak" becomes the count 4 and the bytes O, a, k, 0, eight bytes in all; a single unit of
		// 128 or more becomes the count -2 and four bytes.
		const std::u16string& Units = Text.GetStd();
		if (Units.empty())
		{
			// An empty string is the count 0 with no terminator after it; MinRecordTextBytes
			// relies on these four bytes.
			AppendRecordValue<int32>(Out, 0);
			return;
		}
		const int32 Num = (int32)Units.size() + 1;
		bool bNarrow = true;
		for (const char16_t Unit : Units)
		{
			bNarrow &= Unit < 128;
		}
		AppendRecordValue<int32>(Out, bNarrow ? Num : -Num);
		const int32 At = Out.Num();
		Out.AddUninitialized(bNarrow ? Num : Num * 2);
		uint8* const Into = Out.GetData() + At;
		if (bNarrow)
		{
			for (size_t Index = 0; Index < Units.size(); ++Index)
			{
				Into[Index] = (uint8)Units[Index];
			}
			Into[Num - 1] = 0;
			return;
		}
		std::memcpy(Into, Units.data(), Units.size() * 2);
		std::memset(Into + Units.size() * 2, 0, 2);
	}

	void AppendRecordStrings(TArray<uint8>& Out, std::initializer_list<const FString*> Texts)
	{
		for (const FString* Text : Texts)
		{
			AppendRecordString(Out, *Text);
		}
	}

	// The order here is the format: ReadRecordFields and its helpers consume the values in the
	// same sequence, with no names to find their place by. A field added, dropped or moved must
	// change on both sides, and a new number of fields needs the constants changed too, or records
	// of the old form pass the opening check.
	void AppendRecordFields(TArray<uint8>& Out, const FZellvaneEntry& Entry)
	{
		AppendRecordValue<uint8>(Out, ZellvaneIndexRecord::NumEntryFields);
		AppendRecordValue<uint8>(Out, ZellvaneIndexRecord::NumFileFields);
		AppendRecordValue<int32>(Out, Entry.FormatVersion);
		AppendRecordStrings(Out, {&Entry.Id, &Entry.DisplayName, &Entry.Category});
		AppendRecordValue<int32>(Out, Entry.Tags.Num());
		for (const FString& Tag : Entry.Tags)
		{
			AppendRecordString(Out, Tag);
		}
		AppendRecordStrings(Out, {&Entry.Description, &Entry.PrimaryPackage, &Entry.PrimaryObjectPath, &Entry.PrimaryClass, &Entry.SourceProjectName});
		AppendRecordFlag(Out, Entry.bHasMeshStats);
		AppendRecordValue<int32>(Out, Entry.TriangleCount);
		AppendRecordValue<int32>(Out, Entry.VertexCount);
		AppendRecordValue<int32>(Out, Entry.LODCount);
		AppendRecordValue<int32>(Out, Entry.LODTriangleCounts.Num());
		for (const int32 Triangles : Entry.LODTriangleCounts)
		{
			AppendRecordValue<int32>(Out, Triangles);
		}
		AppendRecordFlag(Out, Entry.bNanite);
		AppendRecordStrings(Out, {&Entry.CollisionComplexity, &Entry.LightmapType});
		AppendRecordFlag(Out, Entry.bRayTracing);
		AppendRecordStrings(Out, {&Entry.SourceProjectPath, &Entry.EngineVersion, &Entry.ContentSignature, &Entry.CreatedUtc, &Entry.UpdatedUtc});
		AppendRecordValue<int64>(Out, Entry.TotalSizeBytes);
		AppendRecordString(Out, Entry.ThumbnailFile);
		AppendRecordFlag(Out, Entry.bThumbnailIsPlaceholder);
		AppendRecordFlag(Out, Entry.bFavorite);
		AppendRecordString(Out, Entry.LastUsedUtc);
		AppendRecordValue<int32>(Out, Entry.Files.Num());
		for (const FZellvaneFileRecord& File : Entry.Files)
		{
			AppendRecordStrings(Out, {&File.PackageName, &File.ClassName, &File.RelativePath});
			AppendRecordValue<int64>(Out, File.SizeBytes);
			AppendRecordString(Out, File.FileNameInEntry);
		}
	}

	// Reads values from a byte range; every read checks the end first, and once one fails all later ones do.
	class FIndexRecordCursor
	{
	public:
		FIndexRecordCursor(const uint8* InData, int32 Bytes) : At(InData), End(InData + Bytes) {}

		bool Failed() const { return bFailed; }
		int64 Left() const { return End - At; }
		const uint8* Here() const { return At; }

		// Leaves Out untouched when the bytes run out, so callers set a default first. Take has
		// already moved At past the value, hence the step back; memcpy copes with values left
		// unaligned by the strings before them.
		template <typename T>
		void Value(T& Out)
		{
			if (Take((int64)sizeof(T)))
			{
				std::memcpy(&Out, At - sizeof(T), sizeof(T));
			}
		}

		void Flag(bool& Out)
		{
			uint8 Byte = 0;
			Value(Byte);
			bFailed |= Byte > 1;
			Out = Byte == 1;
		}

		// A count of items that each take at least MinItemBytes: one the rest of the bytes cannot hold is damage,
		// refused before anything is sized by it.
		int32 Count(int64 MinItemBytes)
		{
			int32 Num = 0;
			Value(Num);
			// Widened to 64 bits before multiplying, so a huge count cannot wrap. With 47 bytes
			// left and items of at least 24, a count of 2 needs 48 and is refused.
			if (Num < 0 || (int64)Num * MinItemBytes > Left())
			{
				bFailed = true;
			}
			return bFailed ? 0 : Num;
		}

		// An empty or unreadable string leaves Out as it was, so the entry's strings must start
		// empty. A count of 4 takes four bytes, a count of -4 takes eight.
		void Text(FString& Out)
		{
			int32 Stored = 0;
			Value(Stored);
			if (bFailed || Stored == 0)
			{
				return;
			}
			if (Stored == INT_MIN)
			{
				bFailed = true;
				return;
			}
			const int64 Units = Stored < 0 ? -(int64)Stored : (int64)Stored;
			const uint8* const From = At;
			if (Take(Stored < 0 ? Units * 2 : Units))
			{
				Stored < 0 ? WideText(From, Units, Out) : NarrowText(From, Units, Out);
			}
		}

		// Bytes must not be negative, as only the far end is checked. On failure At stays put, and
		// later calls are refused even if they would fit.
		bool Take(int64 Bytes)
		{
			if (bFailed || Bytes > Left())
			{
				bFailed = true;
				return false;
			}
			At += Bytes;
			return true;
		}

	private:
		// The stored terminator goes; a missing or early one keeps the text before the first zero, as the engine's
		// reader does, so damage never makes an embedded zero.
		static void NarrowText(const uint8* From, int64 Units, FString& Out)
		{
			const void* Zero = std::memchr(From, 0, (size_t)Units);
			const size_t Len = Zero ? (size_t)(static_cast<const uint8*>(Zero) - From) : (size_t)Units;
			// Made at its length and widened as it is copied, in one pass (a resize would first fill it).
			Out.GetStdMutable() = std::u16string(From, From + Len);
		}

		static void WideText(const uint8* From, int64 Units, FString& Out)
		{
			std::u16string& Into = Out.GetStdMutable();
			// Sized for the terminator too, then cut at the first zero: a count of -2, holding one
			// unit and its zero, ends as one unit. The copy goes by bytes since From may lie at an
			// odd address.
			Into.resize((size_t)Units);
			std::memcpy(Into.data(), From, (size_t)Units * 2);
			const size_t Zero = Into.find(u'\0');
			if (Zero != std::u16string::npos)
			{
				Into.resize(Zero);
			}
		}

		const uint8* At;
		const uint8* End;
		bool bFailed = false;
	};

	// The smallest stored string (an empty one) and file record (four empty strings and a size).
	constexpr int64 MinRecordTextBytes = 4;
	// Comes to 4 * 4 + 8 = 24 bytes. A value above what the smallest file record takes would make
	// Count refuse good records.
	constexpr int64 MinRecordFileBytes = 4 * MinRecordTextBytes + 8;

	void ReadRecordTexts(FIndexRecordCursor& Cursor, std::initializer_list<FString*> Texts)
	{
		for (FString* Text : Texts)
		{
			Cursor.Text(*Text);
		}
	}

	void ReadRecordTags(FIndexRecordCursor& Cursor, TArray<FString>& Out)
	{
		// Count gives 0 once the cursor has failed, so the array ends empty and the loop does
		// nothing.
		Out.SetNum(Cursor.Count(MinRecordTextBytes));
		for (FString& Text : Out)
		{
			Cursor.Text(Text);
		}
	}

	void ReadRecordInts(FIndexRecordCursor& Cursor, TArray<int32>& Out)
	{
		Out.SetNum(Cursor.Count((int64)sizeof(int32)));
		for (int32& Value : Out)
		{
			Cursor.Value(Value);
		}
	}

	void ReadRecordFiles(FIndexRecordCursor& Cursor, TArray<FZellvaneFileRecord>& Out)
	{
		Out.SetNum(Cursor.Count(MinRecordFileBytes));
		for (FZellvaneFileRecord& File : Out)
		{
			ReadRecordTexts(Cursor, {&File.PackageName, &File.ClassName, &File.RelativePath});
			Cursor.Value(File.SizeBytes);
			Cursor.Text(File.FileNameInEntry);
		}
	}

	// Covers the run from bHasMeshStats to bRayTracing in AppendRecordFields, and has to be called
	// at that place in the sequence.
	void ReadRecordMeshStats(FIndexRecordCursor& Cursor, FZellvaneEntry& Entry)
	{
		Cursor.Flag(Entry.bHasMeshStats);
		Cursor.Value(Entry.TriangleCount);
		Cursor.Value(Entry.VertexCount);
		Cursor.Value(Entry.LODCount);
		ReadRecordInts(Cursor, Entry.LODTriangleCounts);
		Cursor.Flag(Entry.bNanite);
		ReadRecordTexts(Cursor, {&Entry.CollisionComplexity, &Entry.LightmapType});
		Cursor.Flag(Entry.bRayTracing);
	}

	bool ReadRecordFields(FIndexRecordCursor& Cursor, FZellvaneEntry& Entry)
	{
		uint8 EntryFields = 0;
		uint8 FileFields = 0;
		Cursor.Value(EntryFields);
		Cursor.Value(FileFields);
		if (Cursor.Failed() || EntryFields != ZellvaneIndexRecord::NumEntryFields || FileFields != ZellvaneIndexRecord::NumFileFields)
		{
			return false;
		}
		Cursor.Value(Entry.FormatVersion);
		ReadRecordTexts(Cursor, {&Entry.Id, &Entry.DisplayName, &Entry.Category});
		ReadRecordTags(Cursor, Entry.Tags);
		ReadRecordTexts(Cursor, {&Entry.Description, &Entry.PrimaryPackage, &Entry.PrimaryObjectPath, &Entry.PrimaryClass, &Entry.SourceProjectName});
		ReadRecordMeshStats(Cursor, Entry);
		ReadRecordTexts(Cursor, {&Entry.SourceProjectPath, &Entry.EngineVersion, &Entry.ContentSignature, &Entry.CreatedUtc, &Entry.UpdatedUtc});
		Cursor.Value(Entry.TotalSizeBytes);
		Cursor.Text(Entry.ThumbnailFile);
		Cursor.Flag(Entry.bThumbnailIsPlaceholder);
		Cursor.Flag(Entry.bFavorite);
		Cursor.Text(Entry.LastUsedUtc);
		ReadRecordFiles(Cursor, Entry.Files);
		// One test is enough for all the fields above. The entry may be partly filled when this is
		// false.
		return !Cursor.Failed();
	}

	// Paths are nearly always plain ASCII: those are widened in place, the rest go through the UTF-8 decoder.
	FString RecordTextFromUtf8(const uint8* Data, int32 Bytes)
	{
		// Below 0x80 each UTF-8 byte is a whole character with the same value as its UTF-16 unit,
		// so widening gives what the decoder would.
		for (int32 Index = 0; Index < Bytes; ++Index)
		{
			if (Data[Index] >= 0x80)
			{
				return UE::StandIn::Utf8ToFString(std::string_view(reinterpret_cast<const char*>(Data), (size_t)Bytes));
			}
		}
		FString Text;
		Text.GetStdMutable() = std::u16string(Data, Data + Bytes);
		return Text;
	}
}

namespace ZellvaneIndexRecord
{
	void AppendBody(TArray<uint8>& Out, const FZellvaneEntry& Entry)
	{
		const FTCHARToUTF8 Utf8(*FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")));
		const int32 PathBytes = Utf8.Length();
		AppendRecordValue<int32>(Out, PathBytes);
		const int32 At = Out.Num();
		Out.AddUninitialized(PathBytes);
		std::memcpy(Out.GetData() + At, Utf8.Get(), (size_t)PathBytes);
		// An entry holding a refused edit is this editor's memory, not the record: its stamps are ones no file has, so
		// that every reader of the index (this editor after a restart too) reads its "entry.json" instead.
		const bool bHeldBack = Entry.bHoldsRefusedEdit;
		AppendRecordValue<int64>(Out, bHeldBack ? HeldBackJsonTicks : Entry.EntryJsonTimestamp.GetTicks());
		AppendRecordValue<int64>(Out, bHeldBack ? HeldBackJsonSize : Entry.EntryJsonSize);
		AppendRecordFields(Out, Entry);
	}

	const TSharedPtr<const FZellvaneIndexRecordBlock, ESPMode::ThreadSafe>* FindKept(const FZellvaneEntry& Entry)
	{
		const TSharedPtr<const FZellvaneIndexRecordBlock, ESPMode::ThreadSafe>& Kept = Entry.KeptIndexRecord.Block;
		if (!Kept.IsValid())
		{
			return nullptr;
		}
		const FZellvaneIndexRecordBlock& Block = *Kept;
		// Strings are compared by length only, which is cheap. A change that none of these values
		// shows, such as a new display name or another folder of the same length, is noticed only
		// through Changes, so whatever makes such an edit has to move that count.
		const bool bSame = Block.MadeAtChange == Entry.KeptIndexRecord.Changes.load(std::memory_order_acquire)
			&& Block.JsonTicks == Entry.EntryJsonTimestamp.GetTicks() && Block.JsonSize == Entry.EntryJsonSize
			&& Block.TotalSizeBytes == Entry.TotalSizeBytes && Block.FolderLength == Entry.EntryFolder.Len()
			&& Block.LastUsedLength == Entry.LastUsedUtc.Len() && Block.FileRecords == Entry.Files.Num() && Block.bFavorite == Entry.bFavorite
			&& Block.bThumbnailIsPlaceholder == Entry.bThumbnailIsPlaceholder;
		return bSame ? &Kept : nullptr;
	}

	TSharedRef<FZellvaneIndexRecordBlock, ESPMode::ThreadSafe> MakeBlock(const FZellvaneEntry& Entry)
	{
		const TSharedRef<FZellvaneIndexRecordBlock, ESPMode::ThreadSafe> Block = MakeShared<FZellvaneIndexRecordBlock, ESPMode::ThreadSafe>();
		// Read before the body is made, so a change counted after this point leaves the block out
		// of step and FindKept turns it down.
		Block->MadeAtChange = Entry.KeptIndexRecord.Changes.load(std::memory_order_acquire);
		// Made in a buffer of the thread's that keeps its room, then copied once at its size.
		thread_local TArray<uint8> Scratch;
		// Reset keeps the allocation. Four bytes are held open for the body's length, known only
		// after AppendBody: a body of 200 bytes makes 204 here, and the leading int32 becomes 200.
		Scratch.Reset();
		Scratch.AddUninitialized((int32)sizeof(int32));
		AppendBody(Scratch, Entry);
		const int32 BodyBytes = Scratch.Num() - (int32)sizeof(int32);
		std::memcpy(Scratch.GetData(), &BodyBytes, sizeof(int32));
		Block->Bytes.SetNumUninitialized(Scratch.Num());
		std::memcpy(Block->Bytes.GetData(), Scratch.GetData(), (size_t)Scratch.Num());
		Block->FileRecords = Entry.Files.Num();
		// The entry's own stamps, even when AppendBody wrote the held-back ones, because FindKept
		// compares them with the entry.
		Block->JsonTicks = Entry.EntryJsonTimestamp.GetTicks();
		Block->JsonSize = Entry.EntryJsonSize;
		Block->TotalSizeBytes = Entry.TotalSizeBytes;
		Block->FolderLength = Entry.EntryFolder.Len();
		Block->LastUsedLength = Entry.LastUsedUtc.Len();
		Block->bFavorite = Entry.bFavorite;
		Block->bThumbnailIsPlaceholder = Entry.bThumbnailIsPlaceholder;
		return Block;
	}

	// OutJsonPath is set once the path fits, even if the result is then Damaged or Truncated; the
	// stamps reach OutEntry only on Read.
	EBodyRead ReadBody(const uint8* Body, int32 Bytes, FString& OutJsonPath, FZellvaneEntry& OutEntry)
	{
		FIndexRecordCursor Cursor(Body, Bytes);
		int32 PathBytes = 0;
		Cursor.Value(PathBytes);
		if (Cursor.Failed() || PathBytes < 0 || PathBytes > Cursor.Left())
		{
			return EBodyRead::Damaged;
		}
		OutJsonPath = RecordTextFromUtf8(Cursor.Here(), PathBytes);
		Cursor.Take(PathBytes);
		// Room for the two int64 stamps, tested here so that a body ending within them counts as
		// Damaged, not Truncated.
		if (Cursor.Left() < 16)
		{
			return EBodyRead::Damaged;
		}
		int64 Ticks = 0;
		int64 Size = -1;
		Cursor.Value(Ticks);
		Cursor.Value(Size);
		if (!ReadRecordFields(Cursor, OutEntry))
		{
			return EBodyRead::Truncated;
		}
		// Whole, yet not what this plugin writes: the entry's size is the sum of these.
		if (!OutEntry.HasPlausibleFileSizes())
		{
			return EBodyRead::Damaged;
		}
		OutEntry.EntryJsonTimestamp = FDateTime(Ticks);
		OutEntry.EntryJsonSize = Size;
		return EBodyRead::Read;
	}
}
