/*
 * Checks where an entry's mesh statistics come from: the object itself when it is already in
 * memory, otherwise the tags in the asset registry, without loading anything. Tests make packages
 * on disk or tags in memory, pass the asset data to FillMeshStats, and read both the filled entry
 * and the counters that tell which source was used. The counters are shared by the whole process,
 * so they are reset before each test and add up within one. Packages have to be scanned before
 * their registry data is asked for.
 */
#include "OxtarraTestEnvironment.h"
#include "ZellvaneSubsystem.h"

#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Engine/Texture2D.h"
#include "Testing/StandInTestAssetFactory.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	using namespace UE::StandIn::Testing;

	// The member order matters: expectations are written as FSources{Loaded, Registry, NoData}, so
	// {1, 1, 0} is one loaded read and one registry read.
	struct FSources
	{
		int32 Loaded = 0;
		int32 Registry = 0;
		int32 NoData = 0;
		bool operator==(const FSources& Other) const { return Loaded == Other.Loaded && Registry == Other.Registry && NoData == Other.NoData; }
	};

	// Reads without resetting, so a later expectation in the same test includes the earlier calls.
	FSources ReadSources()
	{
		FSources Sources;
		ZellvaneSubsystem::GetMeshStatsSourceCounts(Sources.Loaded, Sources.Registry, Sources.NoData);
		return Sources;
	}

	// Gives the levels in order, as in "1200,600,300", so one comparison covers both number and
	// order.
	FString Counts(const FZellvaneEntry& Entry)
	{
		TArray<FString> Parts;
		for (const int32 Count : Entry.LODTriangleCounts)
		{
			Parts.Add(FString::Printf(TEXT("%d"), Count));
		}
		return FString::Join(Parts, TEXT(","));
	}

	// Finds only what a scan has announced, so ScanContent comes first. Asking the registry does
	// not load the asset.
	FAssetData RegistryData(const FString& ObjectPath)
	{
		return FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get().GetAssetByObjectPath(FSoftObjectPath(ObjectPath));
	}

	// No package exists under this name, so the tags given here are the only source of numbers.
	FAssetData DataWithTags(const FAssetDataTagMap& Tags)
	{
		return FAssetData(TEXT("/Game/Nowhere/SM_Tagged"), TEXT("/Game/Nowhere/SM_Tagged.SM_Tagged"), FTopLevelAssetPath(TEXT("/Script/Engine"), TEXT("StaticMesh")), Tags);
	}
}

// Adds the counter reset and the mesh packages to the common environment. Without the reset, the
// exact counter values would depend on which tests ran before.
class MeshStats : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		ZellvaneSubsystem::ResetMeshStatsSourceCounts();
	}

	// Three levels of 1200, 600 and 300 triangles.
	void MakeThreeLevelMesh(const FString& PackageName)
	{
		FStaticMeshPackageDesc Desc;
		Desc.PackageName = PackageName;
		// A grid cell holds two triangles: 30 * 20 * 2 = 1200, 20 * 15 * 2 = 600 and 15 * 10 * 2 =
		// 300.
		Desc.LODs = {MakeGridLOD(30, 20), MakeGridLOD(20, 15), MakeGridLOD(15, 10)};
		// Nanite on and ray tracing off are both the opposite of what the test's entries start
		// with or are set to, so a value that was not written shows.
		Desc.bNaniteEnabled = true;
		Desc.bSupportRayTracing = false;
		FString Error;
		ASSERT_TRUE(MakeStaticMeshPackage(Desc, FString(), Error)) << TCHAR_TO_UTF8(*Error);
	}

	void ScanContent()
	{
		FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get().ScanPathsSynchronous({TEXT("/Game")}, true);
	}
};

// Two equal meshes, of which only SM_Open is loaded, so differences between the results come from
// the source alone.
TEST_F(MeshStats, LoadedMeshAndRegistryTagsGiveTheSameCounts)
{
	MakeThreeLevelMesh(TEXT("/Game/Props/SM_Open"));
	MakeThreeLevelMesh(TEXT("/Game/Props/SM_Closed"));
	ScanContent();
	// This load is what sends SM_Open to the loaded object instead of the tags.
	ASSERT_NE(LoadObject<UStaticMesh>(nullptr, TEXT("/Game/Props/SM_Open.SM_Open")), nullptr);

	FZellvaneEntry Open;
	// Values set beforehand show what the fill touches: this text must survive, the ray tracing
	// flag must be overwritten.
	Open.CollisionComplexity = TEXT("kept");
	Open.bRayTracing = true;
	ZellvaneSubsystem::FillMeshStats(Open, RegistryData(TEXT("/Game/Props/SM_Open.SM_Open")));
	EXPECT_TRUE(Open.bHasMeshStats);
	EXPECT_EQ(Open.LODCount, 3);
	EXPECT_EQ(Open.TriangleCount, 1200);
	// A grid of 30 by 20 cells has 31 by 21 corners, 651 vertices.
	EXPECT_EQ(Open.VertexCount, 31 * 21);
	EXPECT_TRUE(Counts(Open).Equals(TEXT("1200,600,300"))) << TCHAR_TO_UTF8(*Counts(Open));
	EXPECT_TRUE(Open.bNanite);
	EXPECT_FALSE(Open.bRayTracing) << "the loaded mesh's own setting";
	EXPECT_TRUE(Open.CollisionComplexity.Equals(TEXT("kept")));
	EXPECT_TRUE(ReadSources() == (FSources{1, 0, 0}));

	FZellvaneEntry Closed;
	// Left over from an earlier fill, as it were; counts that the registry cannot supply have to
	// be cleared, not kept.
	Closed.LODTriangleCounts = {9, 9};
	Closed.bRayTracing = true;
	const FAssetData ClosedData = RegistryData(TEXT("/Game/Props/SM_Closed.SM_Closed"));
	ASSERT_FALSE(ClosedData.IsAssetLoaded()) << "the statistics must come without loading";
	ZellvaneSubsystem::FillMeshStats(Closed, ClosedData);
	// Asked again after the fill, which must not have loaded the mesh on the way.
	EXPECT_FALSE(ClosedData.IsAssetLoaded());
	EXPECT_TRUE(Closed.bHasMeshStats);
	EXPECT_EQ(Closed.LODCount, 3);
	EXPECT_EQ(Closed.TriangleCount, 1200);
	EXPECT_EQ(Closed.VertexCount, 31 * 21);
	EXPECT_EQ(Closed.LODTriangleCounts.Num(), 0) << "the registry has no per-level counts";
	EXPECT_TRUE(Closed.bNanite);
	EXPECT_TRUE(Closed.bRayTracing) << "the registry says nothing of ray tracing";
	EXPECT_TRUE(ReadSources() == (FSources{1, 1, 0}));
}

TEST_F(MeshStats, RegistryTagValues)
{
	// A null text means that the tag is left out, which is not the same as a tag that reads as
	// zero.
	struct FCase
	{
		const TCHAR* Triangles;
		const TCHAR* Vertices;
		const TCHAR* LODs;
		const TCHAR* Nanite;
		int32 TriangleCount;
		int32 VertexCount;
		int32 LODCount;
		bool bNanite;
	};
	// The rows pin the reading of odd values: a level count of "0" becomes 1 but a missing one
	// stays 0, " 12abc " gives 12, "x" gives 0, and "1" counts as true like "True" in any letter
	// case.
	const FCase Cases[] = {
		{TEXT("1200"), TEXT("800"), TEXT("3"), TEXT("True"), 1200, 800, 3, true},
		{TEXT("1200"), nullptr, TEXT("0"), TEXT("1"), 1200, 0, 1, true},
		{TEXT("1200"), nullptr, nullptr, TEXT("false"), 1200, 0, 0, false},
		{TEXT(" 12abc "), TEXT("x"), TEXT(" 2 "), nullptr, 12, 0, 2, false},
		{nullptr, nullptr, TEXT("4"), TEXT("TRUE"), 0, 0, 4, true},
	};
	for (const FCase& Case : Cases)
	{
		FAssetDataTagMap Tags;
		for (const auto& [Name, Value] : {TPair<const TCHAR*, const TCHAR*>(TEXT("Triangles"), Case.Triangles), TPair<const TCHAR*, const TCHAR*>(TEXT("Vertices"), Case.Vertices),
				 TPair<const TCHAR*, const TCHAR*>(TEXT("LODs"), Case.LODs), TPair<const TCHAR*, const TCHAR*>(TEXT("NaniteEnabled"), Case.Nanite)})
		{
			if (Value)
			{
				Tags.Add(FName(Name), Value);
			}
		}
		FZellvaneEntry Entry;
		ZellvaneSubsystem::FillMeshStats(Entry, DataWithTags(Tags));
		// Holds for the last row too, which has no triangle or vertex tag: its level count and
		// Nanite flag are enough.
		EXPECT_TRUE(Entry.bHasMeshStats);
		EXPECT_EQ(Entry.TriangleCount, Case.TriangleCount) << TCHAR_TO_UTF8(Case.Triangles ? Case.Triangles : TEXT("-"));
		EXPECT_EQ(Entry.VertexCount, Case.VertexCount);
		EXPECT_EQ(Entry.LODCount, Case.LODCount) << TCHAR_TO_UTF8(Case.LODs ? Case.LODs : TEXT("-"));
		EXPECT_EQ(Entry.bNanite, Case.bNanite);
	}
	// Five rows, five reads from the registry.
	EXPECT_TRUE(ReadSources() == (FSources{0, 5, 0}));
}

// Assets that are not static meshes: textures give no statistics, and a skeletal mesh gives only
// its level count.
TEST_F(MeshStats, TexturesAndSkeletalMeshes)
{
	ASSERT_TRUE(MakeTexturePackage(TEXT("/Game/Tex/T_Closed"), 8, 8));
	ASSERT_TRUE(MakeTexturePackage(TEXT("/Game/Tex/T_Open"), 8, 8));
	ScanContent();

	FZellvaneEntry Closed;
	ZellvaneSubsystem::FillMeshStats(Closed, RegistryData(TEXT("/Game/Tex/T_Closed.T_Closed")));
	EXPECT_FALSE(Closed.bHasMeshStats);
	EXPECT_TRUE(ReadSources() == (FSources{0, 0, 1})) << "a texture with no mesh tags counts as no data";

	ASSERT_NE(LoadObject<UTexture2D>(nullptr, TEXT("/Game/Tex/T_Open.T_Open")), nullptr);
	FZellvaneEntry Open;
	ZellvaneSubsystem::FillMeshStats(Open, RegistryData(TEXT("/Game/Tex/T_Open.T_Open")));
	EXPECT_FALSE(Open.bHasMeshStats);
	EXPECT_TRUE(ReadSources() == (FSources{0, 0, 1})) << "a loaded texture moves no counter";

	// This mesh exists only in memory, and its asset data is built from the object, so no scan is
	// needed.
	UPackage* Package = CreatePackage(TEXT("/Game/Chars/SK_Hero"));
	USkeletalMesh* Hero = NewObject<USkeletalMesh>(Package, TEXT("SK_Hero"));
	Hero->SetNumLODs(4);
	FZellvaneEntry Skeletal;
	ZellvaneSubsystem::FillMeshStats(Skeletal, FAssetData(Hero));
	EXPECT_TRUE(Skeletal.bHasMeshStats);
	EXPECT_EQ(Skeletal.LODCount, 4);
	EXPECT_EQ(Skeletal.TriangleCount, 0);
	// The 1 is still that of the closed texture at the start of the test.
	EXPECT_TRUE(ReadSources() == (FSources{0, 0, 1})) << "a skeletal mesh moves no counter";
}
