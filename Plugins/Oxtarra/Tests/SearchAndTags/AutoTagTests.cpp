/*
 * Tests the automatic tags of library entries: the rules that build them from an entry's fields
 * and asset registry values, and the edits that add, rebuild, clear, rename or delete tags across
 * a library. The AutoTagRules tests work on entries in memory. The AutoTags tests write
 * "entry.json" files, let the manager load them, run an edit and compare memory, disk and log.
 * Settings and manager are shared singletons, so a test that depends on bAutoTags sets it before
 * tagging. The later tests also check how refused writes are reported and how few file writes an
 * edit needs.
 */
#include "ChangeNoteAppends.h"
#include "FileWritesCount.h"
#include "OxtarraTestEnvironment.h"
#include "ZellvaneLibraryLock.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "Misc/FileHelper.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/LogCapture.h"
#include "Testing/StandInTestAssetFactory.h"

namespace
{
	FString JoinTags(const TArray<FString>& Tags) { return FString::Join(Tags, TEXT("|")); }

	// Package, object path and class are fixed and no asset is loaded, so the registry tags are
	// all that differs between calls.
	FAssetData MakeAssetData(const FAssetDataTagMap& Tags)
	{
		return FAssetData(TEXT("/Game/Props/SM_Chair"), TEXT("/Game/Props/SM_Chair.SM_Chair"), FTopLevelAssetPath(TEXT("/Script/Engine"), TEXT("StaticMesh")), Tags);
	}

	// The tags BuildAssetMetadataTags makes from one registry tag.
	FString MetadataTagsFor(const TCHAR* Name, const TCHAR* Value)
	{
		FAssetDataTagMap Tags;
		Tags.Add(FName(Name), Value);
		// A new entry for each call, so the joined result holds nothing but what this one registry
		// tag produced.
		FZellvaneEntry Entry;
		ZellvaneSubsystem::BuildAssetMetadataTags(Entry, MakeAssetData(Tags));
		return JoinTags(Entry.Tags);
	}
}

// Gives each test a library called "Test" at LibraryDir, a way to put entries into it through
// their files, and a way to read tags back without going through the manager's memory.
class AutoTags : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		// Written before the restart below, so that a plugin started by an earlier test comes up
		// again with this library as the active one.
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\"}"), *LibraryDir));
		RestartPluginIfStartedBefore();
	}

	// Writes the record to disk and refreshes the manager, then returns the manager's own entry
	// rather than the local one, so later edits show through the pointer. Callers check IsValid
	// because a failed write or load is only an EXPECT here. Without a package, "One" becomes
	// "/Game/One" with object path "/Game/One.One"; no folder lies between, so such an entry gets
	// no 路径 tag.
	FZellvaneEntryPtr Add(const FString& Name, const FString& Id, const TArray<FString>& Tags, const FString& PrimaryPackage = FString())
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		FZellvaneEntry Entry;
		Entry.Id = Id;
		Entry.DisplayName = Name;
		Entry.Category = TEXT("Props");
		Entry.Tags = Tags;
		Entry.PrimaryClass = TEXT("StaticMesh");
		Entry.EngineVersion = TEXT("5.3.2");
		Entry.PrimaryPackage = PrimaryPackage.IsEmpty() ? TEXT("/Game/") + Name : PrimaryPackage;
		Entry.PrimaryObjectPath = Entry.PrimaryPackage + TEXT(".") + FPaths::GetCleanFilename(Entry.PrimaryPackage);
		// Must be set before the write, since the entry itself is the only thing that tells
		// WriteEntryJsonFile where the record goes.
		Entry.EntryFolder = Manager.MakeEntryFolderPath(Entry.Category, Name, Id);
		FString Error;
		FDateTime Time;
		int64 Size;
		EXPECT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size));
		// The file was written behind the manager's back, so it has to reload before the Id can be
		// found. Tests go on using pointers from earlier calls, and so rely on a refresh keeping
		// the object of an unchanged entry.
		Manager.RefreshLibrary();
		return Manager.FindEntryById(Id);
	}

	// Parses the file anew on each call. An edit that was refused leaves memory and file
	// different, and only this shows what was really saved.
	TArray<FString> TagsOnDisk(const FZellvaneEntryPtr& Entry) const
	{
		FZellvaneEntry Read;
		EXPECT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(Entry->EntryFolder, TEXT("entry.json")), Read));
		return Read.Tags;
	}
};

TEST(AutoTagRules, TagsFromTheEntrysFields)
{
	FZellvaneSettings::Get().bAutoTags = true;
	struct FCase
	{
		// The path tag takes the last two folders below /Game, whose letter case does not matter:
		// /game/A/B/C/SM_X gives B/C. A package outside /Game, or directly in it, gets none.
		const TCHAR* Package;
		// Folders equal to the display name, ignoring case, are dropped before the last two are
		// taken: A/chairs/B with the name "Chairs" gives A/B, and Chairs/Chairs leaves nothing to
		// tag.
		const TCHAR* Name;
		// In bytes, set around the limits: 20971519 is one below 20 MiB and gives 小, 20971520
		// gives 中, and 104857600 (100 MiB) gives 大. Zero gives no size tag.
		int64 Size;
		// The whole tag list in order: type, source project, path, size, engine version. A tag
		// that does not apply is left out without moving the others.
		const TCHAR* Expected;
	};
	const FCase Cases[] = {
		{TEXT("/Game/Props/Chairs/SM_Chair"), TEXT("SM_Chair"), 0, TEXT("类型:静态网格体|源:Kit|路径:Props/Chairs|版本:5.3")},
		{TEXT("/game/A/B/C/SM_X"), TEXT("SM_X"), 20971519, TEXT("类型:静态网格体|源:Kit|路径:B/C|体积:小|版本:5.3")},
		{TEXT("/Game/SM_X"), TEXT("SM_X"), 20971520, TEXT("类型:静态网格体|源:Kit|体积:中|版本:5.3")},
		{TEXT("/Game/Chairs/Chairs/SM_X"), TEXT("Chairs"), 104857600, TEXT("类型:静态网格体|源:Kit|体积:大|版本:5.3")},
		{TEXT("/Game/A/chairs/B/SM_X"), TEXT("Chairs"), 0, TEXT("类型:静态网格体|源:Kit|路径:A/B|版本:5.3")},
		{TEXT("/Engine/A/B/SM_X"), TEXT("SM_X"), 0, TEXT("类型:静态网格体|源:Kit|版本:5.3")},
	};
	for (const FCase& Case : Cases)
	{
		FZellvaneEntry Entry;
		// Lower case on purpose: the type name is still found, as it would be for "StaticMesh".
		Entry.PrimaryClass = TEXT("staticmesh");
		Entry.SourceProjectName = TEXT("Kit");
		Entry.EngineVersion = TEXT("5.3.2-29314046+++UE5+Release-5.3");
		Entry.PrimaryPackage = Case.Package;
		Entry.DisplayName = Case.Name;
		ZellvaneSubsystem::BuildAutoTagsForEntry(Entry, Case.Size);
		// FString's == ignores letter case, so a wrongly cased tag would pass unless the
		// comparison asks for case, here and in the tests below.
		EXPECT_TRUE(JoinTags(Entry.Tags).Equals(Case.Expected, ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*JoinTags(Entry.Tags));
	}

	// A second run adds only what is new: an entry that grew keeps its old size class beside the new one.
	FZellvaneEntry Entry;
	Entry.Tags = {TEXT("体积:小"), TEXT("Mine")};
	// 30000000 lies between 20971520 and 104857600, which makes it 体积:中. The second call finds
	// that tag already present and adds no duplicate.
	ZellvaneSubsystem::BuildAutoTagsForEntry(Entry, 30000000);
	ZellvaneSubsystem::BuildAutoTagsForEntry(Entry, 30000000);
	EXPECT_TRUE(JoinTags(Entry.Tags).Equals(TEXT("体积:小|Mine|体积:中"), ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*JoinTags(Entry.Tags));
}

// Class, version, size and triangle count would each give a tag with the setting on, so an empty
// list shows that both builders check the setting themselves and do not leave it to their callers.
TEST(AutoTagRules, NothingWhileTheSettingIsOff)
{
	FZellvaneSettings::Get().bAutoTags = false;
	FZellvaneEntry Entry;
	Entry.PrimaryClass = TEXT("StaticMesh");
	Entry.EngineVersion = TEXT("5.3");
	ZellvaneSubsystem::BuildAutoTagsForEntry(Entry, 100);
	FAssetDataTagMap Tags;
	Tags.Add(TEXT("Triangles"), TEXT("10"));
	ZellvaneSubsystem::BuildAssetMetadataTags(Entry, MakeAssetData(Tags));
	EXPECT_EQ(Entry.Tags.Num(), 0);
}

TEST(AutoTagRules, TagsFromRegistryValues)
{
	FZellvaneSettings::Get().bAutoTags = true;
	struct FCase
	{
		const TCHAR* Tag;
		// Registry values are text. " 3 " is trimmed before use, and "many", which is no number,
		// lands in the lowest triangle class. Flags are on for "true" in any letter case; "0" and
		// "no" count as off.
		const TCHAR* Value;
		// Triangles change class at 5000 and 50000. For ApproxSize and Dimensions the largest side
		// decides: 50x120x30 counts as 120 and falls in the 1 to 5 metre class, 1024x512 counts as
		// 1024 and gives 1K. The separator may be x or X, but "1024" without one is not read as a
		// pair and gives 小.
		const TCHAR* Expected;
	};
	// Where a text matches more than one format the order of the checks decides: HDR wins over the
	// float format, and BC5 over the dxt1 that stands before it. Formats and collision settings
	// that are not recognised are passed through as they are, as with PF_G8 and Odd.
	const FCase Cases[] = {
		{TEXT("Triangles"), TEXT("4999"), TEXT("面数:低")}, {TEXT("Triangles"), TEXT("5000"), TEXT("面数:中")},
		{TEXT("Triangles"), TEXT("50000"), TEXT("面数:高")}, {TEXT("Triangles"), TEXT("many"), TEXT("面数:低")},
		{TEXT("Triangles"), TEXT("  "), TEXT("")},
		{TEXT("LODs"), TEXT(" 3 "), TEXT("LOD:3级")},
		{TEXT("NaniteEnabled"), TEXT("TRUE"), TEXT("Nanite:开")}, {TEXT("NaniteEnabled"), TEXT("0"), TEXT("Nanite:关")},
		{TEXT("CollisionComplexity"), TEXT("CTF_UseSimpleAndComplex"), TEXT("碰撞:简单加复杂")},
		{TEXT("CollisionComplexity"), TEXT("CTF_UseSimpleAsComplex"), TEXT("碰撞:简单")},
		{TEXT("CollisionComplexity"), TEXT("ctf_usecomplexassimple"), TEXT("碰撞:复杂")},
		{TEXT("CollisionComplexity"), TEXT("CTF_ProjectDefault"), TEXT("碰撞:默认")},
		{TEXT("CollisionComplexity"), TEXT("Odd"), TEXT("碰撞:Odd")},
		{TEXT("Materials"), TEXT("1"), TEXT("材质数:单")}, {TEXT("Materials"), TEXT("2"), TEXT("材质数:中")},
		{TEXT("Materials"), TEXT("4"), TEXT("材质数:多")},
		{TEXT("UVChannels"), TEXT("2"), TEXT("UV:2通道")},
		{TEXT("CollisionPrims"), TEXT("3"), TEXT("碰撞体:有")}, {TEXT("CollisionPrims"), TEXT("0"), TEXT("碰撞体:无")},
		{TEXT("ApproxSize"), TEXT("50x120x30"), TEXT("尺寸:中(1-5米)")}, {TEXT("ApproxSize"), TEXT("0x0x0"), TEXT("")},
		{TEXT("ApproxSize"), TEXT("99x20"), TEXT("尺寸:小(1米内)")}, {TEXT("ApproxSize"), TEXT("500x1x1"), TEXT("尺寸:大(5米以上)")},
		{TEXT("ApproxSize"), TEXT("600X20"), TEXT("尺寸:大(5米以上)")},
		{TEXT("Dimensions"), TEXT("1024x512"), TEXT("贴图尺寸:1K")}, {TEXT("Dimensions"), TEXT("4096x4096"), TEXT("贴图尺寸:4K以上")},
		{TEXT("Dimensions"), TEXT("2048x2048"), TEXT("贴图尺寸:2K")}, {TEXT("Dimensions"), TEXT("1024"), TEXT("贴图尺寸:小")},
		{TEXT("HasAlphaChannel"), TEXT("True"), TEXT("含透明通道:是")}, {TEXT("HasAlphaChannel"), TEXT("no"), TEXT("含透明通道:否")},
		{TEXT("Format"), TEXT("PF_FloatRGBA HDR"), TEXT("贴图格式:HDR")}, {TEXT("Format"), TEXT("TC_BC7"), TEXT("贴图格式:BC7")},
		{TEXT("Format"), TEXT("PF_FloatRGBA"), TEXT("贴图格式:浮点")}, {TEXT("Format"), TEXT("PF_G8"), TEXT("贴图格式:PF_G8")},
		{TEXT("Format"), TEXT("dxt1 bc5"), TEXT("贴图格式:BC5")},
	};
	for (const FCase& Case : Cases)
	{
		const FString Tags = MetadataTagsFor(Case.Tag, Case.Value);
		EXPECT_TRUE(Tags.Equals(Case.Expected, ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(Case.Tag) << "=" << TCHAR_TO_UTF8(Case.Value) << " -> " << TCHAR_TO_UTF8(*Tags);
	}
}

TEST(AutoTagRules, RegistryTagsComeInTableOrder)
{
	FZellvaneSettings::Get().bAutoTags = true;
	FAssetDataTagMap Tags;
	// Added in a different order from the one expected, so the result shows that the builder's own
	// table sets the order: triangles, LODs, materials, format.
	Tags.Add(TEXT("Format"), TEXT("BC4"));
	Tags.Add(TEXT("Materials"), TEXT("3"));
	Tags.Add(TEXT("Triangles"), TEXT("60000"));
	Tags.Add(TEXT("LODs"), TEXT("2"));
	FZellvaneEntry Entry;
	// Already present, so the LODs value of 2 adds nothing and this tag keeps its place at the
	// front instead of moving behind 面数.
	Entry.Tags = {TEXT("LOD:2级")};
	ZellvaneSubsystem::BuildAssetMetadataTags(Entry, MakeAssetData(Tags));
	EXPECT_TRUE(JoinTags(Entry.Tags).Equals(TEXT("LOD:2级|面数:高|材质数:中|贴图格式:BC4"), ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*JoinTags(Entry.Tags));
}

TEST(AutoTagRules, EngineVersionAndTypeNames)
{
	// At most two number parts are kept and reading stops at other text: "5.3-beta" gives 5.3.
	// Surplus dots are skipped, so "..5..3" gives 5.3, but "5.abc" keeps the dot it had already
	// taken. "5.1234" comes back cut to 5.123, while 5.10 must not shrink to 5.1.
	const TCHAR* Versions[][2] = {
		{TEXT("5.3.2-29314046+++UE5+Release-5.3"), TEXT("5.3")}, {TEXT("5.10"), TEXT("5.10")}, {TEXT("5.3-beta"), TEXT("5.3")},
		{TEXT("5"), TEXT("5")}, {TEXT("5.abc"), TEXT("5.")}, {TEXT("..5..3"), TEXT("5.3")}, {TEXT("5.1234"), TEXT("5.123")},
	};
	for (const auto& Case : Versions)
	{
		EXPECT_TRUE(ZellvaneSubsystem::TrimEngineVersionForTag(Case[0]).Equals(Case[1], ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(Case[0]);
	}
	// The lookup ignores letter case, and a class it does not know comes back as it was given.
	EXPECT_TRUE(ZellvaneSubsystem::GetChineseTypeName(TEXT("particlesystem")).Equals(TEXT("粒子特效"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(ZellvaneSubsystem::GetChineseTypeName(TEXT("World")).Equals(TEXT("World"), ESearchCase::CaseSensitive)) << "not in the short list";
}

// A tag counts as automatic by its prefix and an ASCII colon alone; the text after the colon plays
// no part. ClearAutoTags draws the same line in the test below, so a prefix the builders use but
// IsAutoTag does not know would be taken for a user's tag.
TEST(AutoTagRules, PrefixesTellAutomaticTagsFromUserTags)
{
	for (const TCHAR* Prefix : {TEXT("类型"), TEXT("源"), TEXT("路径"), TEXT("体积"), TEXT("版本"), TEXT("面数"), TEXT("材质数"), TEXT("碰撞"),
			 TEXT("碰撞体"), TEXT("尺寸"), TEXT("UV"), TEXT("Nanite"), TEXT("LOD"), TEXT("贴图尺寸"), TEXT("贴图格式"), TEXT("含透明通道")})
	{
		EXPECT_TRUE(ZellvanePaths::IsAutoTag(FString(Prefix) + TEXT(":x"))) << TCHAR_TO_UTF8(Prefix);
		EXPECT_FALSE(ZellvanePaths::IsAutoTag(FString(Prefix) + TEXT("：x"))) << "full-width colon: " << TCHAR_TO_UTF8(Prefix);
	}
	EXPECT_TRUE(ZellvanePaths::IsAutoTag(TEXT("nanite:whatever")));
	EXPECT_FALSE(ZellvanePaths::IsAutoTag(TEXT("大小:大"))) << "a search key, not a tag prefix";
}

TEST_F(AutoTags, AutoTagLibraryOffChangesNothingAndClearStillWorks)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneSettings::Get().bAutoTags = false;
	// 类型:Mine is removed later even though no builder made it, because the prefix and ASCII colon
	// are enough. The full-width colon and the bare 类型 mark user tags, which must survive in their
	// order.
	const FZellvaneEntryPtr Chair = Add(TEXT("Chair"), TEXT("AAAAAAAA000000000000000000000001"), {TEXT("Wood"), TEXT("类型:Mine"), TEXT("类型：Full"), TEXT("类型"), TEXT("Red")});
	const FZellvaneEntryPtr Lamp = Add(TEXT("Lamp"), TEXT("BBBBBBBB000000000000000000000002"), {TEXT("Light")});
	ASSERT_TRUE(Chair.IsValid() && Lamp.IsValid());
	const FDateTime LampStamp = Lamp->EntryJsonTimestamp;

	FLogCapture Log;
	// With the setting off this writes nothing, but it still logs its summary with a zero.
	EXPECT_EQ(Manager.AutoTagLibrary(), 0);
	EXPECT_TRUE(Log.Contains(TEXT("AutoTagLibrary: 0 entr(ies) got new auto tags")));
	EXPECT_TRUE(JoinTags(TagsOnDisk(Chair)).Equals(TEXT("Wood|类型:Mine|类型：Full|类型|Red"), ESearchCase::CaseSensitive));

	int32 Broadcasts = 0;
	// Starts counting only here, so that the entries added above and the AutoTagLibrary call do
	// not add to the broadcasts of ClearAutoTags.
	const FScopedLibraryChangeCount CountingBroadcasts(Broadcasts);
	EXPECT_EQ(Manager.ClearAutoTags(), 1) << "only the chair had an automatic tag";
	EXPECT_TRUE(JoinTags(Chair->Tags).Equals(TEXT("Wood|类型：Full|类型|Red"), ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*JoinTags(Chair->Tags));
	EXPECT_TRUE(JoinTags(TagsOnDisk(Chair)).Equals(JoinTags(Chair->Tags), ESearchCase::CaseSensitive));
	EXPECT_EQ(Lamp->EntryJsonTimestamp, LampStamp) << "an entry without automatic tags is not written";
	EXPECT_EQ(Broadcasts, 2) << "one from the save, one at the end";
	EXPECT_TRUE(Log.Contains(TEXT("ClearAutoTags: removed automatic tags from 1 entr(ies); your own tags were kept")));
}

TEST_F(AutoTags, RebuildWithTheSettingOffStripsAndWritesEveryEntry)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneSettings::Get().bAutoTags = false;
	const FZellvaneEntryPtr Chair = Add(TEXT("Chair"), TEXT("AAAAAAAA000000000000000000000001"), {TEXT("Wood"), TEXT("面数:高"), TEXT("Red"), TEXT("LOD:2级")});
	const FZellvaneEntryPtr Lamp = Add(TEXT("Lamp"), TEXT("BBBBBBBB000000000000000000000002"), {TEXT("Light")});
	ASSERT_TRUE(Chair.IsValid() && Lamp.IsValid());
	// Planted in memory as a marker. Lamp has no tag to strip, so its tags cannot show whether it
	// was written; a save replaces this old time, and a skipped entry would still carry it.
	Lamp->UpdatedUtc = TEXT("2000-01-01T00:00:00Z");

	FLogCapture Log;
	// Counts both entries, unlike ClearAutoTags, which in the test above counts and writes only
	// the one that had an automatic tag.
	EXPECT_EQ(Manager.RebuildAutoTags(), 2);
	EXPECT_TRUE(JoinTags(TagsOnDisk(Chair)).Equals(TEXT("Wood|Red"), ESearchCase::CaseSensitive));
	EXPECT_FALSE(Lamp->UpdatedUtc.Equals(TEXT("2000-01-01T00:00:00Z"))) << "the unchanged entry was written too";
	EXPECT_TRUE(Log.Contains(TEXT("RebuildAutoTags: 2 entr(ies) updated (manual tags kept)")));
}

TEST_F(AutoTags, WithTheSettingOnTagsComeFromFieldsAndTheRegistry)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneSettings::Get().bAutoTags = true;
	UE::StandIn::Testing::FStaticMeshPackageDesc Desc;
	Desc.PackageName = TEXT("/Game/Props/Seats/SM_Chair");
	// The grid must come out between 5000 and 49999 triangles to give 面数:中, so that it contradicts
	// the 面数:低 which the entry starts with.
	Desc.LODs = {UE::StandIn::Testing::MakeGridLOD(60, 50)};
	Desc.CollisionPrims = 0;
	FString Error;
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(Desc, FString(), Error)) << TCHAR_TO_UTF8(*Error);
	// The package has only just been made, so the registry has to scan /Game again before tagging.
	// Without its data Chair would get only the tags of its fields, as Ghost does.
	FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get().ScanPathsSynchronous({TEXT("/Game")}, true);

	const FZellvaneEntryPtr Chair = Add(TEXT("SM_Chair"), TEXT("AAAAAAAA000000000000000000000001"), {TEXT("Mine"), TEXT("面数:低")}, Desc.PackageName);
	const FZellvaneEntryPtr Ghost = Add(TEXT("Ghost"), TEXT("BBBBBBBB000000000000000000000002"), {});
	ASSERT_TRUE(Chair.IsValid() && Ghost.IsValid());

	FLogCapture Log;
	EXPECT_EQ(Manager.AutoTagLibrary(), 2);
	const FString ChairTags = JoinTags(TagsOnDisk(Chair));
	// Existing tags come first, then those from the fields, then those from the registry. The old
	// 面数:低 stays beside 面数:中 because AutoTagLibrary only adds. Only the start is compared, since
	// further registry tags follow.
	EXPECT_TRUE(ChairTags.StartsWith(TEXT("Mine|面数:低|类型:静态网格体|路径:Props/Seats|版本:5.3|面数:中|LOD:1级|Nanite:关|"), ESearchCase::CaseSensitive))
		<< TCHAR_TO_UTF8(*ChairTags);
	EXPECT_TRUE(ChairTags.Contains(TEXT("碰撞体:无"), ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*ChairTags);
	EXPECT_TRUE(JoinTags(TagsOnDisk(Ghost)).Equals(TEXT("类型:静态网格体|版本:5.3"), ESearchCase::CaseSensitive))
		<< "an asset the project does not hold gets only the tags of its fields: " << TCHAR_TO_UTF8(*JoinTags(TagsOnDisk(Ghost)));

	EXPECT_EQ(Manager.AutoTagLibrary(), 0) << "a second run finds nothing new";
	EXPECT_TRUE(Log.Contains(TEXT("AutoTagLibrary: 0 entr(ies) got new auto tags")));

	// A rebuild strips the automatic tags before building them again, which is what removes the
	// outdated 面数:低 that the two runs above left alone.
	EXPECT_EQ(Manager.RebuildAutoTags(), 2);
	EXPECT_TRUE(JoinTags(Chair->Tags).StartsWith(TEXT("Mine|类型:静态网格体|"), ESearchCase::CaseSensitive))
		<< "the stale 面数:低 is gone, the user's tag stays first: " << TCHAR_TO_UTF8(*JoinTags(Chair->Tags));
	EXPECT_FALSE(JoinTags(Chair->Tags).Contains(TEXT("面数:低"), ESearchCase::CaseSensitive));
}

TEST_F(AutoTags, RenameMergesAndKeepsOrder)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	// Holds both the old and the new name of the rename below. The result must be C|B, with A gone
	// and the existing B neither doubled nor moved.
	const FZellvaneEntryPtr One = Add(TEXT("One"), TEXT("AAAAAAAA000000000000000000000001"), {TEXT("A"), TEXT("C"), TEXT("B")});
	// Has only the old name, in the other letter case. The new tag goes to the end of the list and
	// not into the old one's place, so a|C becomes C|B.
	const FZellvaneEntryPtr Two = Add(TEXT("Two"), TEXT("BBBBBBBB000000000000000000000002"), {TEXT("a"), TEXT("C")});
	const FZellvaneEntryPtr Three = Add(TEXT("Three"), TEXT("CCCCCCCC000000000000000000000003"), {TEXT("C")});
	ASSERT_TRUE(One.IsValid() && Two.IsValid() && Three.IsValid());

	FLogCapture Log;
	// Tags are matched without regard to case, so a rename that changes nothing but case is
	// refused, as is a blank name.
	EXPECT_EQ(Manager.RenameTag(TEXT("Wood"), TEXT("wood")), 0);
	EXPECT_EQ(Manager.RenameTag(TEXT(" "), TEXT("x")), 0);
	EXPECT_EQ(Log.Count(TEXT("RenameTag:")), 0) << "refused renames write no log line";

	// Both names are trimmed before use, which is why the log line shows "A" and "B" without
	// spaces.
	EXPECT_EQ(Manager.RenameTag(TEXT(" A "), TEXT(" B ")), 2);
	EXPECT_TRUE(JoinTags(TagsOnDisk(One)).Equals(TEXT("C|B"), ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*JoinTags(One->Tags));
	EXPECT_TRUE(JoinTags(TagsOnDisk(Two)).Equals(TEXT("C|B"), ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*JoinTags(Two->Tags));
	EXPECT_TRUE(JoinTags(Three->Tags).Equals(TEXT("C"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Log.Contains(TEXT("RenameTag: \"A\" -> \"B\" on 2 entr(ies)")));

	EXPECT_EQ(Manager.DeleteTag(TEXT("   ")), 0);
	EXPECT_EQ(Log.Count(TEXT("DeleteTag:")), 0);
	// The lower-case "c" removes "C" from the three entries, and the log repeats the name as the
	// caller spelled it.
	EXPECT_EQ(Manager.DeleteTag(TEXT("c")), 3);
	EXPECT_TRUE(JoinTags(TagsOnDisk(Three)).IsEmpty());
	EXPECT_TRUE(Log.Contains(TEXT("DeleteTag: \"c\" removed from 3 entr(ies)")));
}

// An entry whose "entry.json" another program rewrote keeps the edit in memory only: it is not reported as
// changed, and the refused ones come back through the optional count.
TEST_F(AutoTags, RenameAndDeleteCountOnlyTheEntriesWritten)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr One = Add(TEXT("One"), TEXT("AAAAAAAA000000000000000000000001"), {TEXT("wood")});
	const FZellvaneEntryPtr Two = Add(TEXT("Two"), TEXT("BBBBBBBB000000000000000000000002"), {TEXT("Wood"), TEXT("stone")});
	ASSERT_TRUE(One.IsValid() && Two.IsValid());
	const FString TwoJson = FPaths::Combine(Two->EntryFolder, TEXT("entry.json"));
	FString OnDisk;
	ASSERT_TRUE(FFileHelper::LoadFileToString(OnDisk, *TwoJson));
	// Two more line ends leave the JSON readable with the same values, but the file no longer
	// equals what the manager loaded, and that is enough for the save to be refused.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(OnDisk + TEXT("\n\n"), *TwoJson, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM));

	FLogCapture Log;
	// Starts at -1, a value no count can have, so the check also fails if the call leaves the
	// variable untouched.
	int32 NotSaved = -1;
	EXPECT_EQ(Manager.RenameTag(TEXT("wood"), TEXT("timber"), &NotSaved), 1);
	EXPECT_EQ(NotSaved, 1);
	EXPECT_TRUE(Log.Contains(TEXT("RenameTag: \"wood\" -> \"timber\" on 1 entr(ies)")));
	EXPECT_TRUE(JoinTags(TagsOnDisk(One)).Equals(TEXT("timber"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(JoinTags(TagsOnDisk(Two)).Equals(TEXT("Wood|stone"), ESearchCase::CaseSensitive)) << "the other program's file is left alone";

	NotSaved = -1;
	// Two is the only entry with this tag and its file still differs, so nothing is written; in
	// memory it is now left with timber alone.
	EXPECT_EQ(Manager.DeleteTag(TEXT("stone"), &NotSaved), 0);
	EXPECT_EQ(NotSaved, 1);
	EXPECT_TRUE(Log.Contains(TEXT("DeleteTag: \"stone\" removed from 0 entr(ies)")));

	NotSaved = -1;
	EXPECT_EQ(Manager.DeleteTag(TEXT("timber"), &NotSaved), 1) << "Two carries timber in memory only";
	EXPECT_EQ(NotSaved, 1);
	NotSaved = -1;
	EXPECT_EQ(Manager.RenameTag(TEXT("x"), TEXT("X"), &NotSaved), 0);
	EXPECT_EQ(NotSaved, 0) << "a refused rename sets the count too";
}

namespace
{
	// Fails every opening for writing of a file under one folder.
	class FFolderWritesFail : public FFaultInjectingPlatformFile
	{
	public:
		explicit FFolderWritesFail(const FString& InFolder) : Folder(InFolder) {}

		// A null handle is how a platform file reports that a file could not be opened. Paths
		// outside the folder go on to the base class, so the log, the settings and other entries
		// can still be written.
		IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead) override
		{
			// StartsWith compares plain text, not path parts, so a sibling folder whose name
			// begins with the same text would be caught as well.
			return FString(Filename).StartsWith(Folder) ? nullptr : FFaultInjectingPlatformFile::OpenWrite(Filename, bAppend, bAllowRead);
		}

		const FString Folder;
	};
}

// A tag edit's summary of the entries it could not write names them and leaves the reason to the line each refusal
// wrote: a record write is refused for more than one reason, and the summary once gave the same one ("entry.json
// changed on disk or folder deleted") to a write that simply failed.
TEST_F(AutoTags, TagEditSummariesNameTheRefusedEntriesWithoutGuessingWhy)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	struct FCase
	{
		// Different for each case, so the second rename does not also pick up the entry which the
		// first case left behind. It is part of the display name too, which ties the summary to
		// the right entry.
		const TCHAR* Tag;
		const TCHAR* Id;
		// Makes the entry's record write fail; gives what it left in place, if anything.
		TFunction<TUniquePtr<FFaultInjectingPlatformFile>(const FZellvaneEntry&)> Refuse;
		// What the refusal itself says.
		const TCHAR* Why;
	};
	// One refusal comes from a file that was changed after loading, the other from a file that
	// cannot be opened for writing. The summary must read the same for both.
	const FCase Cases[] = {
		{TEXT("wood"), TEXT("BBBBBBBB000000000000000000000002"),
			[](const FZellvaneEntry& Entry) {
				const FString Json = FPaths::Combine(Entry.EntryFolder, TEXT("entry.json"));
				FString OnDisk;
				EXPECT_TRUE(FFileHelper::LoadFileToString(OnDisk, *Json));
				EXPECT_TRUE(FFileHelper::SaveStringToFile(OnDisk + TEXT("\n\n"), *Json, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM));
				return TUniquePtr<FFaultInjectingPlatformFile>();
			},
			TEXT("differs from what we loaded")},
		{TEXT("moss"), TEXT("CCCCCCCC000000000000000000000003"),
			[](const FZellvaneEntry& Entry) { return TUniquePtr<FFaultInjectingPlatformFile>(new FFolderWritesFail(Entry.EntryFolder)); }, nullptr},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.Tag));
		const FZellvaneEntryPtr Refused = Add(FString(TEXT("Refused_")) + Case.Tag, Case.Id, {Case.Tag});
		ASSERT_TRUE(Refused.IsValid());
		FLogCapture Log;
		int32 NotSaved = -1;
		{
			// The inner block ends the fault layer right after the rename, before the file is read
			// back and the next case adds its entry. In the first case the pointer is empty and
			// the changed file alone does the work.
			const TUniquePtr<FFaultInjectingPlatformFile> Faults = Case.Refuse(*Refused);
			EXPECT_EQ(Manager.RenameTag(Case.Tag, TEXT("timber"), &NotSaved), 0);
		}
		EXPECT_EQ(NotSaved, 1);
		EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("RenameTag: 1 entr(ies) not saved (\"%s\"); why each was refused is logged above"), *Refused->DisplayName)));
		EXPECT_FALSE(Log.Contains(TEXT("changed on disk or folder deleted")));
		// Only the changed file has a known text to look for; the failed opening sets no Why and
		// is checked through the summary alone.
		if (Case.Why)
		{
			EXPECT_TRUE(Log.Contains(Case.Why));
		}
		EXPECT_TRUE(JoinTags(TagsOnDisk(Refused)).Equals(Case.Tag, ESearchCase::CaseSensitive));
	}
}

TEST_F(AutoTags, TagCountsFoldLetterCase)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Add(TEXT("One"), TEXT("AAAAAAAA000000000000000000000001"), {TEXT("Wood"), TEXT("Red")});
	Add(TEXT("Two"), TEXT("BBBBBBBB000000000000000000000002"), {TEXT("wood")});
	const TArray<FZellvaneEntryPtr>& Entries = Manager.GetEntries();
	ASSERT_EQ(Entries.Num(), 2);
	// The order in which the manager holds the two entries is not assumed. Red belongs only to
	// One, so it tells which entry is first and hence which spelling the count should carry.
	const FString FirstSpelling = Entries[0]->Tags.Contains(TEXT("Red")) ? TEXT("Wood") : TEXT("wood");

	const TMap<FString, int32> Counts = Manager.ComputeTagCounts();
	ASSERT_EQ(Counts.Num(), 2);
	const int32* Wood = Counts.Find(TEXT("WOOD"));
	ASSERT_NE(Wood, nullptr);
	EXPECT_EQ(*Wood, 2);
	// Find ignores letter case for FString keys, so it cannot tell how the key was stored; the
	// loop looks at the stored key itself.
	for (const TPair<FString, int32>& Pair : Counts)
	{
		if (Pair.Key.Equals(TEXT("wood"), ESearchCase::IgnoreCase))
		{
			EXPECT_TRUE(Pair.Key.Equals(FirstSpelling, ESearchCase::CaseSensitive)) << "spelled as in the entry that comes first";
		}
	}
}

// A tag edit over the whole library notes the records it writes for the other editors on it in one append (each
// append is a look at the notes folder and an open, write and close of the notes file: round trips on a share).
TEST_F(AutoTags, EachLibraryWideTagEditNotesItsRecordsInOneAppend)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	// AutoTagLibrary below needs the setting on to have something to add; with it off it would
	// write no entries and note none.
	FZellvaneSettings::Get().bAutoTags = true;
	for (int32 Number = 1; Number <= 3; ++Number)
	{
		ASSERT_TRUE(Add(FString::Printf(TEXT("Prop%d"), Number), FString::Printf(TEXT("%08X000000000000000000000000"), Number), {TEXT("Wood")}).IsValid());
	}
	const struct
	{
		const TCHAR* Name;
		TFunction<int32()> Edit;
	} Edits[] = {
		{TEXT("RenameTag"), [&Manager]() { return Manager.RenameTag(TEXT("Wood"), TEXT("Oak")); }},
		{TEXT("DeleteTag"), [&Manager]() { return Manager.DeleteTag(TEXT("Oak")); }},
		{TEXT("AutoTagLibrary"), [&Manager]() { return Manager.AutoTagLibrary(); }},
		{TEXT("RebuildAutoTags"), [&Manager]() { return Manager.RebuildAutoTags(); }},
		{TEXT("ClearAutoTags"), [&Manager]() { return Manager.ClearAutoTags(); }},
	};
	const FString Notes = FChangeNoteAppends::OwnNotes(LibraryDir);
	for (const auto& Edit : Edits)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Edit.Name));
		// The notes file keeps the notes of earlier edits, so the check below looks at the growth,
		// which must be 3 for each edit.
		const int32 NotedBefore = FChangeNoteAppends::CountRecordNotes(Notes);
		FChangeNoteAppends Appends(LibraryDir);
		EXPECT_EQ(Edit.Edit(), 3);
		EXPECT_EQ(Appends.GetAppends(), 1);
		EXPECT_EQ(FChangeNoteAppends::CountRecordNotes(Notes), NotedBefore + 3) << "every record written is noted";
	}
}

// A tag renamed or deleted across the library is the user's edit of every entry that has it: the entries are claimed
// together, named in one write of this editor's mark (each entry's own claim would cost a write, a rewrite and a removal
// of it: round trips on a network share), and the mark goes once they are written. An entry another editor's work names
// is left out of that claim and refused, naming that editor; the others are written.
TEST_F(AutoTags, RenameAndDeleteOfATagClaimTheirEntriesInOneWriteOfTheMark)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr One = Add(TEXT("One"), TEXT("AAAAAAAA000000000000000000000001"), {TEXT("wood")});
	const FZellvaneEntryPtr Two = Add(TEXT("Two"), TEXT("BBBBBBBB000000000000000000000002"), {TEXT("wood"), TEXT("stone")});
	const FZellvaneEntryPtr Three = Add(TEXT("Three"), TEXT("CCCCCCCC000000000000000000000003"), {TEXT("Wood")});
	ASSERT_TRUE(One.IsValid() && Two.IsValid() && Three.IsValid());
	const FString Key = FZellvaneLibraryLock::LibraryKey(LibraryDir);
	// The mark carries the name of this process, so it is the file this editor would write while
	// it claims entries.
	const FString Mark = FPaths::Combine(FZellvaneLibraryLock::WorkMarksFolder(Key), FZellvaneProcessMark::Current().ToName());
	{
		FWritesOfOneFile Layer(Mark);
		EXPECT_EQ(Manager.RenameTag(TEXT("wood"), TEXT("timber")), 3);
		EXPECT_EQ(Layer.Writes, 2) << "renamed: the names, then their time";
	}
	{
		FWritesOfOneFile Layer(Mark);
		// Only Two has stone, yet the mark is again written twice: the cost is the same for one
		// entry as for the three renamed above.
		EXPECT_EQ(Manager.DeleteTag(TEXT("stone")), 1);
		EXPECT_EQ(Layer.Writes, 2) << "deleted: the names, then their time";
	}
	EXPECT_FALSE(FPaths::FileExists(Mark));
	EXPECT_EQ(JoinTags(TagsOnDisk(Two)), TEXT("timber"));

	const FString Other = FPaths::Combine(FZellvaneLibraryLock::WorkMarksFolder(Key), TEXT("otherbox-4242"));
	// Plays a second editor on another machine that is saving Two. The entry is named by its Id
	// and its folder relative to the library; RightChop drops the key and the slash after it,
	// which counts on the entry folder beginning with the key.
	WriteText(Other, FString::Printf(TEXT("host=otherbox\npid=4242\nstarted=1\nsince=2026-01-02T03:04:05Z\nsaving=%s %s\nitems=1\n"), *Two->Id,
						 *Two->EntryFolder.RightChop(Key.Len() + 1)));
	int32 NotSaved = -1;
	EXPECT_EQ(Manager.RenameTag(TEXT("timber"), TEXT("oak"), &NotSaved), 2);
	EXPECT_EQ(NotSaved, 1);
	// The refusal has to name the process and host taken from the mark above, so that the user can
	// tell which editor holds the entry.
	EXPECT_TRUE(Manager.GetLastWarnings().ContainsByPredicate([](const FString& Warning) {
		return Warning.StartsWith(TEXT("Another editor is saving into this entry's folder (process 4242 on otherbox, saving "));
	})) << TCHAR_TO_UTF8(*FString::Join(Manager.GetLastWarnings(), TEXT("\n")));
	EXPECT_EQ(JoinTags(TagsOnDisk(One)), TEXT("oak"));
	EXPECT_EQ(JoinTags(TagsOnDisk(Two)), TEXT("timber")) << "the entry the other editor's work names is left as it is";
	EXPECT_EQ(JoinTags(TagsOnDisk(Three)), TEXT("oak"));
	// This editor's own mark must also go when part of the claim was refused; otherwise it would
	// go on naming One and Three as being saved.
	EXPECT_FALSE(FPaths::FileExists(Mark));
	IFileManager::Get().Delete(*Other);
}
