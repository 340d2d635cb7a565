/*
 * Registers the reflected fields of two test record structs and builds a filled entry from a seed.
 * The registered fields are what the JSON converter writes and reads, and what the tests'
 * whole-struct comparison looks at. The builder depends on nothing but its argument, so the same
 * seed gives the same entry and a test can predict values in it.
 */
#include "EntryRecordFixture.h"

IMPLEMENT_STRUCT_REFLECTION(FTestFileRecord, "/Script/OxtarraTests.TestFileRecord",
	REFLECT_FIELD(PackageName),
	REFLECT_FIELD(ClassName),
	REFLECT_FIELD(RelativePath),
	REFLECT_FIELD(SizeBytes),
	REFLECT_FIELD(FileNameInEntry));

// WrittenFileParsesWithPython expects formatVersion as the first key, files as the last and 30
// keys in all, so a field added, removed or moved at either end must be matched there. EntryFolder
// and EntryJsonSize are left out, which keeps them out of the JSON.
IMPLEMENT_STRUCT_REFLECTION(FTestEntry, "/Script/OxtarraTests.TestEntry",
	REFLECT_FIELD(FormatVersion),
	REFLECT_FIELD(Id),
	REFLECT_FIELD(DisplayName),
	REFLECT_FIELD(Category),
	REFLECT_FIELD(Tags),
	REFLECT_FIELD(Description),
	REFLECT_FIELD(PrimaryPackage),
	REFLECT_FIELD(PrimaryObjectPath),
	REFLECT_FIELD(PrimaryClass),
	REFLECT_FIELD(SourceProjectName),
	REFLECT_FIELD(bHasMeshStats),
	REFLECT_FIELD(TriangleCount),
	REFLECT_FIELD(VertexCount),
	REFLECT_FIELD(LODCount),
	REFLECT_FIELD(LODTriangleCounts),
	REFLECT_FIELD(bNanite),
	REFLECT_FIELD(CollisionComplexity),
	REFLECT_FIELD(LightmapType),
	REFLECT_FIELD(bRayTracing),
	REFLECT_FIELD(SourceProjectPath),
	REFLECT_FIELD(EngineVersion),
	REFLECT_FIELD(ContentSignature),
	REFLECT_FIELD(CreatedUtc),
	REFLECT_FIELD(UpdatedUtc),
	REFLECT_FIELD(TotalSizeBytes),
	REFLECT_FIELD(ThumbnailFile),
	REFLECT_FIELD(bThumbnailIsPlaceholder),
	REFLECT_FIELD(bFavorite),
	REFLECT_FIELD(LastUsedUtc),
	REFLECT_FIELD(Files));

FTestEntry EntryRecordFixture::MakeRealisticEntry(int32 Seed)
{
	FTestEntry Entry;
	// The unsigned factor makes the product wrap modulo 2^32. Seed 1 gives 9E3779B1, then the
	// fixed middle part, then 0000001: 32 characters.
	Entry.Id = FString::Printf(TEXT("%08X9B1C4D2E8F7A6B5C4%07d"), Seed * 2654435761u, Seed % 10000000);
	Entry.DisplayName = FString::Printf(TEXT("SM_Chair_%d 椅子 \"Deluxe\""), Seed);
	Entry.Category = TEXT("Props/Chairs/家具");
	Entry.Tags = {TEXT("chair"), TEXT("wood"), TEXT("家具"), FString::Printf(TEXT("batch-%d"), Seed % 17)};
	Entry.Description = TEXT("A sturdy chair.\r\nLine two with a tab\tand a backslash C:\\Temp\\x and a bell \x07.");
	Entry.PrimaryPackage = FString::Printf(TEXT("/Game/Props/Chair_%d/SM_Chair"), Seed);
	Entry.PrimaryObjectPath = Entry.PrimaryPackage + TEXT(".SM_Chair");
	Entry.PrimaryClass = TEXT("StaticMesh");
	Entry.SourceProjectName = TEXT("DemoProject");
	Entry.bHasMeshStats = true;
	Entry.TriangleCount = 12000 + Seed;
	Entry.VertexCount = 8000 + Seed;
	Entry.LODCount = 3;
	Entry.LODTriangleCounts = {12000 + Seed, 6000, 3000};
	// Odd seeds give false; the Python check relies on this for seed 3.
	Entry.bNanite = (Seed % 2) == 0;
	Entry.CollisionComplexity = TEXT("Simple and Complex");
	Entry.LightmapType = TEXT("StaticLighting");
	Entry.SourceProjectPath = TEXT("D:/Projects/DemoProject/DemoProject.uproject");
	Entry.EngineVersion = TEXT("5.3.2-29314046+++UE5+Release-5.3");
	Entry.ContentSignature = TEXT("v1:4f6e2a1b9c8d7e6f5a4b3c2d1e0f9a8b");
	Entry.CreatedUtc = TEXT("2024-05-01T12:34:56Z");
	Entry.UpdatedUtc = TEXT("2024-06-02T08:00:00Z");
	Entry.ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Entry.Id);
	Entry.bFavorite = (Seed % 3) == 0;
	Entry.LastUsedUtc = TEXT("2024-06-03T09:10:11Z");
	const TCHAR* Extensions[] = {TEXT("uasset"), TEXT("uexp"), TEXT("ubulk")};
	for (int32 Index = 0; Index < 3; ++Index)
	{
		// The reference points into the array's storage, so it must not be used after the next
		// add.
		FTestFileRecord& File = Entry.Files.AddDefaulted_GetRef();
		File.PackageName = Entry.PrimaryPackage;
		File.ClassName = TEXT("StaticMesh");
		File.RelativePath = FString::Printf(TEXT("Game/Props/Chair_%d/SM_Chair.%s"), Seed, Extensions[Index]);
		File.SizeBytes = 5000000000LL + Seed * 1000 + Index;
		File.FileNameInEntry = FString::Printf(TEXT("SM_Chair.%s"), Extensions[Index]);
		// Starts from the field's default of 0. Seed 7 adds 5000007000, 5000007001 and 5000007002,
		// giving 15000021003.
		Entry.TotalSizeBytes += File.SizeBytes;
	}
	return Entry;
}
