#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ScriptStruct.h"

// The library's entry and file records as the plugin declares them: the same field names, types, order and
// defaults, so that these tests pin the exact text the records produce.
USTRUCT()
struct FTestFileRecord
{
	GENERATED_BODY()

	UPROPERTY() FString PackageName;
	UPROPERTY() FString ClassName;
	UPROPERTY() FString RelativePath;
	UPROPERTY() int64 SizeBytes = 0;
	UPROPERTY() FString FileNameInEntry;
};

USTRUCT()
struct FTestEntry
{
	GENERATED_BODY()

	UPROPERTY() int32 FormatVersion = 1;
	UPROPERTY() FString Id;
	UPROPERTY() FString DisplayName;
	UPROPERTY() FString Category;
	UPROPERTY() TArray<FString> Tags;
	UPROPERTY() FString Description;
	UPROPERTY() FString PrimaryPackage;
	UPROPERTY() FString PrimaryObjectPath;
	UPROPERTY() FString PrimaryClass;
	UPROPERTY() FString SourceProjectName;
	UPROPERTY() bool bHasMeshStats = false;
	UPROPERTY() int32 TriangleCount = 0;
	UPROPERTY() int32 VertexCount = 0;
	UPROPERTY() int32 LODCount = 0;
	UPROPERTY() TArray<int32> LODTriangleCounts;
	UPROPERTY() bool bNanite = false;
	UPROPERTY() FString CollisionComplexity;
	UPROPERTY() FString LightmapType;
	UPROPERTY() bool bRayTracing = false;
	UPROPERTY() FString SourceProjectPath;
	UPROPERTY() FString EngineVersion;
	UPROPERTY() FString ContentSignature;
	UPROPERTY() FString CreatedUtc;
	UPROPERTY() FString UpdatedUtc;
	UPROPERTY() int64 TotalSizeBytes = 0;
	UPROPERTY() FString ThumbnailFile;
	UPROPERTY() bool bThumbnailIsPlaceholder = false;
	UPROPERTY() bool bFavorite = false;
	UPROPERTY() FString LastUsedUtc;
	UPROPERTY() TArray<FTestFileRecord> Files;

	// Runtime only: never part of the JSON.
	FString EntryFolder;
	int64 EntryJsonSize = -1;
};

namespace EntryRecordFixture
{
	// A record with every field set, about 2 KB as JSON: Chinese text, quotes, backslashes, control
	// characters and numbers beyond 32 bits. Seed varies the content.
	FTestEntry MakeRealisticEntry(int32 Seed);
}
