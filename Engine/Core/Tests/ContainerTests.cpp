/*
 * Pins down how the core containers, delegates, text formatting, log capture and CRC functions
 * behave, by comparing them with fixed results or with a simple reference worked out in the test.
 * Nothing is shared between tests, but inside a test the steps build on each other: a map, array
 * or event keeps what the earlier lines did to it. Several tests hold a table of named closures
 * and run it in one loop, so that a failure prints the case that caused it.
 */
#include "CoreMinimal.h"
#include "Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(Map, KeepsInsertionOrderAndFillsHolesAfterRemoval)
{
	// Slots can be followed by hand: Mesh takes 0, Material 1 and Texture 2. Adding mesh finds the
	// key in slot 0, so the count stays at 3 while both the spelling of the key and the value
	// change, 1 to 10.
	TMap<FString, int32> Map;
	Map.Add(TEXT("Mesh"), 1);
	Map.Add(TEXT("Material"), 2);
	Map.Add(TEXT("Texture"), 3);
	EXPECT_EQ(Map.FindRef(TEXT("MESH")), 1) << "FString keys ignore case";
	Map.Add(TEXT("mesh"), 10);
	EXPECT_EQ(Map.Num(), 3);

	TArray<FString> Keys;
	Map.GetKeys(Keys);
	ASSERT_EQ(Keys.Num(), 3);
	EXPECT_TRUE(Keys[0].Equals(TEXT("mesh"))) << "re-adding a key replaces the element in its slot";
	EXPECT_TRUE(Keys[1].Equals(TEXT("Material")));

	Map.Remove(TEXT("Material"));
	Map.Add(TEXT("Sound"), 4);
	Map.GetKeys(Keys);
	ASSERT_EQ(Keys.Num(), 3);
	EXPECT_TRUE(Keys[1].Equals(TEXT("Sound"))) << "the new key takes the hole left by the removal";
	EXPECT_TRUE(Keys[2].Equals(TEXT("Texture")));

	for (auto It = Map.CreateIterator(); It; ++It)
	{
		if (It.Value() == 3)
		{
			// Removal goes through the iterator because it must stay usable for the next step of
			// the loop; Map.Remove would change the map behind its back. Only Texture holds 3,
			// which leaves mesh with 10 and Sound with 4.
			It.RemoveCurrent();
		}
	}
	EXPECT_FALSE(Map.Contains(TEXT("Texture")));
	EXPECT_EQ(Map.Num(), 2);
}

TEST(Set, CaseInsensitiveStringsAndSetAlgebra)
{
	TSet<FString> Tags{TEXT("Wood"), TEXT("wood"), TEXT("Metal")};
	EXPECT_EQ(Tags.Num(), 2);
	TSet<FString> Other{TEXT("METAL"), TEXT("Stone")};
	EXPECT_EQ(Tags.Intersect(Other).Num(), 1);
	EXPECT_EQ(Tags.Union(Other).Num(), 3);
	EXPECT_EQ(Tags.Difference(Other).Num(), 1);
	for (int32 I = 0; I < 1000; ++I)
	{
		Tags.Add(FString::Printf(TEXT("t%d"), I));
	}
	EXPECT_TRUE(Tags.Contains(TEXT("T999")));
	EXPECT_EQ(Tags.Remove(TEXT("t500")), 1);
	EXPECT_FALSE(Tags.Contains(TEXT("t500")));
	// Two tags from the start plus t0 to t999 make 1002, less t500.
	EXPECT_EQ(Tags.Num(), 1001);
}

TEST(Array, EditsSortsAndKeepsBoolsReal)
{
	TArray<int32> A{5, 1, 4, 1};
	EXPECT_EQ(A.Remove(1), 2);
	A.Insert(9, 0);
	A.Sort();
	EXPECT_EQ(A, (TArray<int32>{4, 5, 9}));
	A.Add(A[0]); // adding an element of the array itself must survive a reallocation
	EXPECT_EQ(A.Last(), 4);
	TArray<bool> Flags;
	Flags.Add(true);
	// A plain reference can bind only if every flag is a bool of its own in memory. A packed array
	// of bits, such as std::vector<bool>, would hand out a proxy object and this line would not
	// compile.
	bool& First = Flags[0];
	First = false;
	EXPECT_FALSE(Flags[0]);

	int32 X = 3, Y = 1, Z = 2;
	TArray<int32*> Pointers{&X, &Y, &Z};
	Pointers.Sort();
	EXPECT_EQ(*Pointers[0], 1) << "sorting raw pointers compares the values they point at";
	EXPECT_EQ(*Pointers[2], 3);

	TArray<FString> Names{TEXT("b"), TEXT("A"), TEXT("c")};
	Names.StableSort([](const FString& L, const FString& R) { return L < R; });
	EXPECT_TRUE(Names[0].Equals(TEXT("A")));
}

// Shared pointers shift through the list as bytes: each edit leaves the same pointers, in the same order, with the
// same counts of owners, as the same edits on a standard vector of the same pointers.
TEST(Array, SharedPointersShiftAsTheyWouldOneByOne)
{
	using FPtr = TSharedPtr<int32>;
	// Edit makes one change to both containers. The cases are not independent: they run in order
	// on the same pair, so an index relies on the length left by the cases before it (10 elements
	// at the start, 15 after the five inserts, 10 again before the growth case).
	struct FCase
	{
		const char* What;
		TFunction<void(TArray<FPtr>&, std::vector<FPtr>&)> Edit;
	};
	const auto Make = [](int32 Value) { return MakeShared<int32>(Value); };
	const FCase Cases[] = {
		{"insert at the front", [&](TArray<FPtr>& A, std::vector<FPtr>& V) { const FPtr P = Make(100); A.Insert(P, 0); V.insert(V.begin(), P); }},
		{"insert in the middle", [&](TArray<FPtr>& A, std::vector<FPtr>& V) { const FPtr P = Make(101); A.Insert(P, 3); V.insert(V.begin() + 3, P); }},
		{"insert at the end", [&](TArray<FPtr>& A, std::vector<FPtr>& V) { const FPtr P = Make(102); A.Insert(P, A.Num()); V.push_back(P); }},
		{"insert an element of the array itself", [](TArray<FPtr>& A, std::vector<FPtr>& V) { A.Insert(A[4], 1); V.insert(V.begin() + 1, V[4]); }},
		{"insert one moved out of the array", [](TArray<FPtr>& A, std::vector<FPtr>& V) {
			A.Insert(MoveTemp(A[5]), 2);
			// The vector's pointer goes through a local first, since std::vector may assume that
			// an rvalue passed to insert is not one of its own elements. The array is given its
			// own element directly. Both end up with an empty pointer at the old place, shifted
			// from index 5 to 6.
			FPtr Moved = MoveTemp(V[5]);
			V.insert(V.begin() + 2, MoveTemp(Moved));
		}},
		{"remove the first", [](TArray<FPtr>& A, std::vector<FPtr>& V) { A.RemoveAt(0); V.erase(V.begin()); }},
		{"remove three in the middle", [](TArray<FPtr>& A, std::vector<FPtr>& V) { A.RemoveAt(2, 3); V.erase(V.begin() + 2, V.begin() + 5); }},
		{"remove the last", [](TArray<FPtr>& A, std::vector<FPtr>& V) { A.RemoveAt(A.Num() - 1); V.pop_back(); }},
		{"grow past the storage", [&](TArray<FPtr>& A, std::vector<FPtr>& V) {
			for (int32 I = 0; I < 40; ++I)
			{
				const FPtr P = Make(200 + I);
				A.Insert(P, I % 3);
				V.insert(V.begin() + I % 3, P);
			}
		}},
		{"remove by value", [](TArray<FPtr>& A, std::vector<FPtr>& V) {
			const FPtr Gone = V[1];
			A.Remove(Gone);
			V.erase(std::remove(V.begin(), V.end(), Gone), V.end());
		}},
	};
	TArray<FPtr> Array;
	std::vector<FPtr> Plain;
	for (int32 I = 0; I < 10; ++I)
	{
		Array.Add(Make(I));
		Plain.push_back(Array.Last());
	}
	for (const FCase& Case : Cases)
	{
		Case.Edit(Array, Plain);
		ASSERT_EQ(Array.Num(), (int32)Plain.size()) << Case.What;
		for (int32 I = 0; I < Array.Num(); ++I)
		{
			ASSERT_EQ(Array[I], Plain[I]) << Case.What << ", at " << I;
			// One owner in each container for every place that holds the pointer (none for the empty one a move
			// left behind).
			const int32 Places = Plain[I] ? (int32)std::count(Plain.begin(), Plain.end(), Plain[I]) : 0;
			// The object holding 2 shows the rule: inserting A[4] at index 1 puts it at two places
			// in each container, so it then has 4 owners.
			EXPECT_EQ(Array[I].GetSharedReferenceCount(), 2 * Places) << Case.What << ", at " << I;
		}
	}
	// Plain[0] is the object made with 239, put at index 0 by the last step of the growth case, so
	// the weak pointer starts out valid and its end means something.
	const TWeakPtr<int32> Watched = Plain[0];
	Plain.clear();
	Array.RemoveAt(0, Array.Num());
	EXPECT_FALSE(Watched.IsValid()) << "the last owner removed, the object goes";
}

namespace
{
	// Appends a hundred thousand elements one at a time through one growth path and counts how often the
	// storage moved: a geometric policy moves it a few dozen times, an exact-size one a hundred thousand times.
	template <typename ElementType>
	int32 CountReallocations(const TFunction<void(TArray<ElementType>&)>& AddOne)
	{
		constexpr int32 Count = 100000;
		TArray<ElementType> Array;
		int32 Moves = 0;
		for (int32 I = 0; I < Count; ++I)
		{
			const int32 MaxBefore = Array.Max();
			AddOne(Array);
			Moves += Array.Max() != MaxBefore ? 1 : 0;
		}
		EXPECT_EQ(Array.Num(), Count);
		return Moves;
	}
}

TEST(Array, EveryGrowthPathGrowsGeometrically)
{
	struct FCase
	{
		const char* What;
		TFunction<void(TArray<int32>&)> AddOne;
	};
	const FCase Cases[] = {
		{"Add", [](TArray<int32>& A) { A.Add(1); }},
		{"AddDefaulted", [](TArray<int32>& A) { A.AddDefaulted(); }},
		{"AddDefaulted_GetRef", [](TArray<int32>& A) { A.AddDefaulted_GetRef() = 1; }},
		{"AddZeroed", [](TArray<int32>& A) { A.AddZeroed(); }},
		{"AddZeroed_GetRef", [](TArray<int32>& A) { A.AddZeroed_GetRef() = 1; }},
		{"AddUninitialized", [](TArray<int32>& A) { A.AddUninitialized(); }},
		{"SetNum growing", [](TArray<int32>& A) { A.SetNum(A.Num() + 1); }},
		{"SetNumZeroed growing", [](TArray<int32>& A) { A.SetNumZeroed(A.Num() + 1); }},
		{"SetNumUninitialized growing", [](TArray<int32>& A) { A.SetNumUninitialized(A.Num() + 1); }},
		{"InsertDefaulted", [](TArray<int32>& A) { A.InsertDefaulted(A.Num()); }},
		{"EmplaceAt", [](TArray<int32>& A) { A.EmplaceAt(A.Num(), 1); }},
		{"Append one", [](TArray<int32>& A) { const int32 One = 1; A.Append(&One, 1); }},
		{"Append array", [](TArray<int32>& A) { A.Append(TArray<int32>{1}); }},
		{"operator+=", [](TArray<int32>& A) { A += TArray<int32>{1}; }},
		{"Push", [](TArray<int32>& A) { A.Push(1); }},
	};
	for (const FCase& Case : Cases)
	{
		// A capacity that doubles from 1 passes 100000 after 17 steps, as 2 to the 17th is 131072.
		// The limit of 100 leaves room for a gentler factor while still catching growth by one
		// element at a time.
		EXPECT_LT(CountReallocations<int32>(Case.AddOne), 100) << Case.What;
	}
	const int32 StringMoves = CountReallocations<FString>([](TArray<FString>& A) { A.AddDefaulted_GetRef() = TEXT("x"); });
	EXPECT_LT(StringMoves, 100) << "elements that are not plain data grow the same way";

	// Inserting at the front shifts every element, so it is checked at a smaller size.
	TArray<int32> Front;
	int32 FrontMoves = 0;
	for (int32 I = 0; I < 10000; ++I)
	{
		const int32 MaxBefore = Front.Max();
		Front.Insert(I, 0);
		FrontMoves += Front.Max() != MaxBefore ? 1 : 0;
	}
	EXPECT_LT(FrontMoves, 40) << "inserting grows the storage geometrically too";
	EXPECT_EQ(Front[0], 9999);
	EXPECT_EQ(Front.Last(), 0);

	TArray<int32> Exact;
	Exact.Reserve(10);
	EXPECT_EQ(Exact.Max(), 10) << "Reserve asks for an exact size, as in the engine";
}

namespace
{
	struct FListener : TSharedFromThis<FListener>
	{
		int32 Calls = 0;
		void OnEvent(int32 Value) { Calls += Value; }
	};
}

TEST(Delegate, WeakBindingsAreSkippedAfterTheirObjectDies)
{
	TMulticastDelegate<void(int32)> Event;
	TSharedPtr<FListener> Alive = MakeShared<FListener>();
	TSharedPtr<FListener> Doomed = MakeShared<FListener>();
	// The event keeps only a weak reference to each listener. Doomed therefore stays the one owner
	// of its object, and resetting it is enough to end the object; the later broadcast of 3 then
	// reaches Alive alone, whose sum becomes 5.
	Event.AddSP(Alive.ToSharedRef(), &FListener::OnEvent);
	Event.AddSP(Doomed.ToSharedRef(), &FListener::OnEvent);
	TWeakPtr<FListener> WeakDoomed = Doomed;
	Event.Broadcast(2);
	EXPECT_EQ(Doomed->Calls, 2);
	Doomed.Reset();
	EXPECT_FALSE(WeakDoomed.IsValid());
	Event.Broadcast(3);
	EXPECT_EQ(Alive->Calls, 5);

	TDelegate<void(int32)> Single;
	{
		TSharedPtr<FListener> Temp = MakeShared<FListener>();
		// Temp is the only owner, so the binding counts as bound inside the braces and as unbound
		// after them, where ExecuteIfBound returns false without calling anything.
		Single.BindSP(Temp.ToSharedRef(), &FListener::OnEvent);
		EXPECT_TRUE(Single.IsBound());
	}
	EXPECT_FALSE(Single.IsBound());
	EXPECT_FALSE(Single.ExecuteIfBound(1));
}

TEST(Delegate, HandlesRemoveAndBroadcastToleratesChanges)
{
	TMulticastDelegate<void()> Event;
	int32 Count = 0;
	FDelegateHandle Second;
	// Second is captured by reference and gets its handle on the next line, before the first
	// broadcast reads it. The lambda removes another binding while the event is being walked,
	// which the event must tolerate.
	Event.AddLambda([&]() { ++Count; Event.Remove(Second); });
	Second = Event.AddLambda([&]() { Count += 100; });
	Event.Broadcast();
	// The engine walks bindings from last to first, so the second ran before the first removed it.
	EXPECT_EQ(Count, 101);
	Event.Broadcast();
	EXPECT_EQ(Count, 102);

	TDelegate<int32(int32)> Payload = TDelegate<int32(int32)>::CreateLambda([](int32 A, int32 B) { return A * B; }, 7);
	EXPECT_EQ(Payload.Execute(6), 42) << "payload values follow the call's own arguments";
}

TEST(Text, FormatsNumbersWithGroupingAndArguments)
{
	EXPECT_TRUE(FText::AsNumber(1234).ToString().Equals(TEXT("1,234")));
	EXPECT_TRUE(FText::AsNumber(-1234567).ToString().Equals(TEXT("-1,234,567")));
	EXPECT_TRUE(FText::AsNumber(1234.5).ToString().Equals(TEXT("1,234.5")));
	FNumberFormattingOptions TwoDigits;
	TwoDigits.SetMinimumFractionalDigits(2).SetMaximumFractionalDigits(2);
	EXPECT_TRUE(FText::AsNumber(3.14159, &TwoDigits).ToString().Equals(TEXT("3.14")));

	const FText Pattern = NSLOCTEXT("ZellvaneBrowser", "Count", "{0} 个资产，{1}");
	const FText Result = FText::Format(Pattern, 1234, FText::FromString(TEXT("ok")));
	EXPECT_TRUE(Result.ToString().Equals(TEXT("1,234 个资产，ok")));
	EXPECT_TRUE(Pattern.GetNamespace().Equals(TEXT("ZellvaneBrowser")));

	FFormatNamedArguments Args;
	Args.Add(TEXT("Name"), FText::FromString(TEXT("Chair")));
	// The backtick keeps the brace after it as plain text, so {x} is not looked up, and a name
	// with no argument stays in the result as it was written.
	EXPECT_TRUE(FText::Format(NSLOCTEXT("T", "K", "`{x} {Name} {Missing}"), Args).ToString().Equals(TEXT("{x} Chair {Missing}")));
}

// The first verbosity is the default at run time and the second the limit at compile time. With
// All the Verbose line is compiled in, so it is the run-time level that drops it in the test
// below.
DEFINE_LOG_CATEGORY_STATIC(LogCaptureTest, Log, All)

TEST(Log, CaptureSeesCategoryVerbosityAndFiltering)
{
	FLogCapture Capture;
	UE_LOG(LogCaptureTest, Warning, TEXT("[perf] took %d ms"), 12);
	UE_LOG(LogCaptureTest, Verbose, TEXT("hidden"));
	const TArray<FCapturedLogLine> Lines = Capture.GetLines();
	ASSERT_EQ(Lines.Num(), 1) << "Verbose is above the category's Log verbosity";
	EXPECT_EQ(Lines[0].Category, FName(TEXT("LogCaptureTest")));
	EXPECT_EQ(Lines[0].Verbosity, ELogVerbosity::Warning);
	EXPECT_TRUE(Lines[0].Message.Equals(TEXT("[perf] took 12 ms")));
	EXPECT_TRUE(FormatLogLine(TEXT("x"), ELogVerbosity::Warning, FName(TEXT("LogCaptureTest"))).EndsWith(TEXT("]LogCaptureTest: Warning: x")));
	EXPECT_TRUE(FormatLogLine(TEXT("x"), ELogVerbosity::Log, FName(TEXT("LogCaptureTest"))).EndsWith(TEXT("]LogCaptureTest: x")));
}

TEST(Crc, StandardVectorsAndStringHashes)
{
	EXPECT_EQ(FCrc::MemCrc32("123456789", 9), 0xCBF43926u);
	const uint32 Part = FCrc::MemCrc32("12345", 5);
	EXPECT_EQ(FCrc::MemCrc32("6789", 4, Part), 0xCBF43926u) << "chunks chain through the running value";
	// Entry 1 is the CRC-32 polynomial written high bit first, so this is the unreflected table.
	// Strihash_DEPRECATED looks its bytes up in it below.
	EXPECT_EQ(FCrc::CRCTable_DEPRECATED[1], 0x04C11DB7u);

	// "A" as four bytes 41 00 00 00 through the standard CRC-32.
	const uint8 Bytes[] = {0x41, 0, 0, 0};
	EXPECT_EQ(FCrc::StrCrc32(TEXT("A")), FCrc::MemCrc32(Bytes, 4));
	// Worked out from the definition with an independent CRC-32: each unit low byte, high byte, two zeros.
	EXPECT_EQ(FCrc::StrCrc32(TEXT("A")), 0x02ECE044u);
	EXPECT_EQ(FCrc::StrCrc32(TEXT("Game/A.uasset|10\nGame/B.uasset|20")), 0x6E211A67u);
	EXPECT_EQ(FCrc::StrCrc32(TEXT("中a")), 0x90FF36ACu) << "the high byte of a unit counts";

	// Worked by hand: h = 0; for 'a' folded to 'A' (0x41): h = T[0x41]; then h = (h >> 8) ^ T[h & 0xFF].
	const uint32 T41 = FCrc::CRCTable_DEPRECATED[0x41];
	const uint32 Expected = (T41 >> 8) ^ FCrc::CRCTable_DEPRECATED[T41 & 0xFF];
	EXPECT_EQ(FCrc::Strihash_DEPRECATED(TEXT("a")), Expected);
	// The hash of an FString folds case, which has to match the comparison of keys without regard
	// to case: equal keys need equal hashes, or MESH would not be found under Mesh.
	EXPECT_EQ(GetTypeHash(FString(TEXT("a"))), Expected);
	EXPECT_EQ(FCrc::Strihash_DEPRECATED(TEXT("StaticMesh")), 0x2073CBD3u);
	EXPECT_EQ(FCrc::Strihash_DEPRECATED(TEXT("staticmesh")), 0x2073CBD3u) << "a..z fold to upper case";
	EXPECT_EQ(FCrc::Strihash_DEPRECATED(TEXT("中")), 0xD1D07504u) << "other characters are not folded";

	// Two characters are hashed per step: every length, odd and even, gives what one byte at a time gives.
	const FString Mixed = TEXT("/Game/Props/中Chair_01/entry.JSON-ÄöüZz");
	for (int32 Length = 0; Length <= Mixed.Len(); ++Length)
	{
		uint32 ByteByByte = 0;
		for (int32 Index = 0; Index < Length; ++Index)
		{
			const TCHAR Ch = Mixed[Index] >= 'a' && Mixed[Index] <= 'z' ? (TCHAR)(Mixed[Index] - 32) : Mixed[Index];
			// Low byte first, then high byte: 中 is 4E2D and feeds 2D, then 4E. The order matters
			// because each step mixes the byte into the running value.
			for (const uint32 Byte : {(uint32)(Ch & 0xFF), (uint32)(Ch >> 8)})
			{
				ByteByByte = (ByteByByte >> 8) ^ FCrc::CRCTable_DEPRECATED[(ByteByByte ^ Byte) & 0xFF];
			}
		}
		EXPECT_EQ(FCrc::Strihash_DEPRECATED(Length, *Mixed), ByteByByte) << Length;
	}
}

// The by-hash forms take the caller's hash of the key and otherwise behave as Add and Find.
TEST(Map, ByHashFormsAgreeWithThePlainOnes)
{
	TMap<FString, int32> Map;
	// The hash has to come from GetTypeHash of an equal key. CHAIR and Chair hash alike, so the
	// later AddByHash meets this pair and replaces it.
	Map.AddByHash(GetTypeHash(FString(TEXT("Chair"))), TEXT("Chair"), 1);
	Map.Add(TEXT("Lamp"), 2);
	EXPECT_EQ(Map.FindRef(TEXT("chair")), 1) << "found by the plain form, the key compared without regard to case";
	ASSERT_NE(Map.FindByHash(GetTypeHash(FString(TEXT("LAMP"))), TEXT("LAMP")), nullptr);
	EXPECT_EQ(*Map.FindByHash(GetTypeHash(FString(TEXT("LAMP"))), TEXT("LAMP")), 2);
	EXPECT_EQ(Map.FindByHash(GetTypeHash(FString(TEXT("Vase"))), TEXT("Vase")), nullptr);
	Map.AddByHash(GetTypeHash(FString(TEXT("CHAIR"))), TEXT("CHAIR"), 3);
	EXPECT_EQ(Map.Num(), 2) << "an equal key replaces the pair";
	EXPECT_EQ(Map.FindRef(TEXT("Chair")), 3);

	TSet<FString> Set;
	Set.AddByHash(GetTypeHash(FString(TEXT("a"))), TEXT("a"));
	EXPECT_TRUE(Set.Contains(TEXT("A")));
	EXPECT_TRUE(Set.ContainsByHash(GetTypeHash(FString(TEXT("A"))), TEXT("A")));
	EXPECT_TRUE(Set.FindIdByHash(GetTypeHash(FString(TEXT("b"))), TEXT("b")) == FSetElementId());
}
