/*
 * Checks the JSON form of a library entry and the small questions an entry answers about its own
 * files. The default entry's text is compared with one built here key by key, so a field added,
 * renamed or moved shows up as a difference. The record helpers are tried in memory alone. The
 * fixture tests write an "entry.json" below the library folder and read it back through the
 * manager, where absent keys, other key casing and unusable ids are dealt with.
 */
#include "OxtarraTestEnvironment.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneTypes.h"

#include "JsonObjectConverter.h"

namespace
{
	// The order matters, since the text is compared whole. The converter lowers only the first
	// letter of a property name, hence "lODCount".
	const TCHAR* const EntryKeys[] = {
		TEXT("formatVersion"), TEXT("id"), TEXT("displayName"), TEXT("category"), TEXT("tags"), TEXT("description"),
		TEXT("primaryPackage"), TEXT("primaryObjectPath"), TEXT("primaryClass"), TEXT("sourceProjectName"), TEXT("bHasMeshStats"),
		TEXT("triangleCount"), TEXT("vertexCount"), TEXT("lODCount"), TEXT("lODTriangleCounts"), TEXT("bNanite"),
		TEXT("collisionComplexity"), TEXT("lightmapType"), TEXT("bRayTracing"), TEXT("sourceProjectPath"), TEXT("engineVersion"),
		TEXT("contentSignature"), TEXT("createdUtc"), TEXT("updatedUtc"), TEXT("totalSizeBytes"), TEXT("thumbnailFile"),
		TEXT("bThumbnailIsPlaceholder"), TEXT("bFavorite"), TEXT("lastUsedUtc"), TEXT("files"),
	};

	FString ExpectedDefaultEntryJson()
	{
		// One tab deeper than the indent of 4 the test passes to the converter; the closing brace
		// stands at 4 tabs and the opening one has none.
		const FString Indent = TEXT("\t\t\t\t\t");
		FString Text = TEXT("{\r\n");
		for (int32 I = 0; I < UE_ARRAY_COUNT(EntryKeys); ++I)
		{
			const FString Key = EntryKeys[I];
			FString Value = TEXT("\"\"");
			if (Key == TEXT("formatVersion"))
			{
				Value = TEXT("1");
			}
			else if (Key.StartsWith(TEXT("b"), ESearchCase::CaseSensitive))
			{
				// Goes by the name alone: a new key with a small "b" in front is expected to be a
				// boolean.
				Value = TEXT("false");
			}
			else if (Key == TEXT("tags") || Key == TEXT("lODTriangleCounts") || Key == TEXT("files"))
			{
				Value = TEXT("[ ]");
			}
			else if (Key == TEXT("triangleCount") || Key == TEXT("vertexCount") || Key == TEXT("lODCount") || Key == TEXT("totalSizeBytes"))
			{
				Value = TEXT("0");
			}
			Text += Indent + TEXT("\"") + Key + TEXT("\": ") + Value + (I + 1 < UE_ARRAY_COUNT(EntryKeys) ? TEXT(",\r\n") : TEXT("\r\n"));
		}
		return Text + TEXT("\t\t\t\t}");
	}
}

TEST(EntryRecord, DefaultEntryWritesTheExactFileFormat)
{
	FString Json;
	ASSERT_TRUE(FJsonObjectConverter::UStructToJsonObjectString(FZellvaneEntry(), Json, 0, 0, 4, nullptr, true));
	// Equals minds letter case, where FString's == would let a key in the wrong case through.
	EXPECT_TRUE(Json.Equals(ExpectedDefaultEntryJson())) << TCHAR_TO_UTF8(*Json);
}

TEST(EntryRecord, RecordHelpers)
{
	struct FCase
	{
		const TCHAR* RelativePath;
		const TCHAR* Extension;
		bool bPackage;
	};
	// The upper-case "UMAP" must come out lowered, and the dot in the folder "Props.v2" must not
	// be taken for the start of an extension.
	const FCase Cases[] = {
		{TEXT("Game/Maps/Level.UMAP"), TEXT("umap"), true},
		{TEXT("Game/Props/Chair.uasset"), TEXT("uasset"), true},
		{TEXT("Game/Props/Chair.uexp"), TEXT("uexp"), false},
		{TEXT("Game/Props/Chair.ubulk"), TEXT("ubulk"), false},
		{TEXT("Game/Props/Chair.uptnl"), TEXT("uptnl"), false},
		{TEXT("Game/Props.v2/Chair"), TEXT(""), false},
	};
	for (const FCase& Case : Cases)
	{
		FZellvaneFileRecord Record;
		Record.RelativePath = Case.RelativePath;
		EXPECT_TRUE(Record.GetExtension().Equals(Case.Extension, ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(Case.RelativePath);
		EXPECT_EQ(Record.IsAssetPackageFile(), Case.bPackage) << TCHAR_TO_UTF8(Case.RelativePath);
	}

	FZellvaneEntry Entry;
	Entry.PrimaryPackage = TEXT("/Game/Props/Chair");
	auto AddFile = [&Entry](const TCHAR* Package, const TCHAR* Path, int64 Size) {
		FZellvaneFileRecord& File = Entry.Files.AddDefaulted_GetRef();
		File.PackageName = Package;
		File.RelativePath = Path;
		File.SizeBytes = Size;
	};
	EXPECT_TRUE(Entry.GetPrimaryRelativePath().IsEmpty());
	// The companion goes in first, so taking the first file of the package would give the wrong
	// path.
	AddFile(TEXT("/Game/Props/Chair"), TEXT("Game/Props/Chair.uexp"), 10);
	// The package is in lower case here, so it matches the primary one only if case is ignored.
	AddFile(TEXT("/game/props/chair"), TEXT("Game/Props/Chair.uasset"), 20);
	AddFile(TEXT("/Engine/BasicShapes/Cube"), TEXT("Engine/BasicShapes/Cube.uasset"), 5);
	EXPECT_TRUE(Entry.GetPrimaryRelativePath().Equals(TEXT("Game/Props/Chair.uasset"))) << "the companion file is skipped";
	// The chair's and the cube's .uasset count, the .uexp does not.
	EXPECT_EQ(Entry.NumPackageFiles(), 2);
	EXPECT_TRUE(Entry.HasGameContent());
	Entry.RefreshRuntimeFields();
	// 10 + 20 + 5: companions and engine files count towards the size.
	EXPECT_EQ(Entry.TotalSizeBytes, 35);

	FZellvaneEntry EngineOnly;
	EngineOnly.Files = {Entry.Files[2]};
	EXPECT_FALSE(EngineOnly.HasGameContent());
}

class EntryJsonRead : public FOxtarraTestEnvironment
{
};

TEST_F(EntryJsonRead, FillsDefaultsAndAcceptsOtherKeyCasing)
{
	const FString Folder = FPaths::Combine(LibraryDir, TEXT("Assets/Props/Chair__ABCDEF12"));
	WriteText(FPaths::Combine(Folder, TEXT("entry.json")), TEXT("{\"DISPLAYNAME\": \"椅子 \\\"A\\\"\", \"TotalSizeBytes\": 7, \"unknownKey\": [1,2]}"));
	FZellvaneEntry Entry;
	ASSERT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(Folder, TEXT("entry.json")), Entry));
	EXPECT_TRUE(Entry.DisplayName.Equals(TEXT("椅子 \"A\"")));
	EXPECT_EQ(Entry.FormatVersion, 1);
	EXPECT_EQ(Entry.Id.Len(), 32);
	EXPECT_TRUE(Entry.Category.Equals(TEXT("未分类")));
	EXPECT_TRUE(Entry.UpdatedUtc.IsEmpty() && Entry.CreatedUtc.IsEmpty());
	// The stored total is kept as read, though no files are listed that would add up to 7.
	EXPECT_EQ(Entry.TotalSizeBytes, 7);
	EXPECT_TRUE(Entry.EntryFolder.Equals(Folder));
	EXPECT_GT(Entry.EntryJsonSize, 0);
	EXPECT_NE(Entry.EntryJsonTimestamp.GetTicks(), 0);
}

TEST_F(EntryJsonRead, RefusesTextThatIsNotAnEntryAndReplacesUnsafeIds)
{
	const FString Path = FPaths::Combine(LibraryDir, TEXT("e/entry.json"));
	for (const TCHAR* Bad : {TEXT("[1, 2]"), TEXT("{\"tags\": \"not an array\"}"), TEXT("{ broken")})
	{
		WriteText(Path, Bad);
		FZellvaneEntry Entry;
		EXPECT_FALSE(FZellvaneManager::ReadEntryJson(Path, Entry)) << TCHAR_TO_UTF8(Bad);
	}
	// The third id reaches the file as a\\b, which JSON reads as a\b with a single backslash.
	for (const TCHAR* UnsafeId : {TEXT("../../x"), TEXT("a/b"), TEXT("a\\\\b"), TEXT("a.b")})
	{
		WriteText(Path, FString::Printf(TEXT("{\"id\": \"%s\"}"), UnsafeId));
		FZellvaneEntry First, Second;
		ASSERT_TRUE(FZellvaneManager::ReadEntryJson(Path, First));
		ASSERT_TRUE(FZellvaneManager::ReadEntryJson(Path, Second));
		EXPECT_EQ(First.Id.Len(), 32) << TCHAR_TO_UTF8(UnsafeId);
		EXPECT_FALSE(First.Id.Equals(Second.Id)) << "an unusable id is replaced afresh at every read until a write stores one";
	}
}
