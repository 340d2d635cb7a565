/*
 * Tests scanning and querying on small packages written to temporary folders, so each case
 * controls exactly what is on disk. The usual path is to write packages, scan, change files, scan
 * again and compare the answers, the events, the log and the number of headers read. Whether a
 * file counts as changed depends on its size and time, so the helpers and tests set file times by
 * hand where a change must be seen. Event handlers capture local variables and are removed before
 * those go out of scope.
 */
#include "AssetRegistryTestUtils.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Testing/AssetRegistryTestHooks.h"
#include "Testing/LogCapture.h"
#include "UObject/StandInPackageWriter.h"

#include <fstream>

using namespace AssetRegistryTestUtils;

namespace
{
	// Writes Count small stand-in packages under <Dir>/Content/Bulk/<N / 100>/, each referencing the previous one.
	void WritePackages(const std::filesystem::path& Content, int32 Count)
	{
		FStandInPackageDesc Desc;
		Desc.Assets.AddDefaulted();
		Desc.Assets[0].ClassPath = TEXT("/Script/Engine.DataAsset");
		for (int32 Index = 0; Index < Count; ++Index)
		{
			const FString Name = FString::Printf(TEXT("DA_%d"), Index);
			// A hundred packages go into each folder: index 250 becomes /Game/Bulk/2/DA_250.
			Desc.PackageName = FString::Printf(TEXT("/Game/Bulk/%d/%s"), Index / 100, *Name);
			Desc.Assets[0].Name = Name;
			Desc.Assets[0].Tags = {TPair<FString, FString>(TEXT("Index"), FString::Printf(TEXT("%d"), Index))};
			// Desc is reused for each package, so the last reference is cleared; otherwise DA_3
			// would reference DA_0 and DA_1 as well as DA_2.
			Desc.Dependencies.Reset();
			if (Index > 0)
			{
				// The folder is worked out from Index - 1, so DA_100 in folder 1 correctly
				// references /Game/Bulk/0/DA_99.
				Desc.Dependencies.Add({FString::Printf(TEXT("/Game/Bulk/%d/DA_%d.DA_%d"), (Index - 1) / 100, Index - 1, Index - 1), TEXT("/Script/Engine.DataAsset")});
			}
			FString Error;
			const FString Filename = ToF(Content / "Bulk" / std::to_string(Index / 100) / (ToStd(Name) + ".uasset"));
			std::filesystem::create_directories(Content / "Bulk" / std::to_string(Index / 100));
			// ASSERT_TRUE returns from this helper alone, which is why the helper must return
			// void; the calling test is marked as failed but runs on.
			ASSERT_TRUE(UE::StandIn::WriteStandInPackageToFile(Desc, Filename, Error)) << ToStd(Error);
		}
	}

	class FScannedFolder : public ::testing::Test
	{
	protected:
		FTempDir Temp;
		// Declared after Temp because its initialiser reads Temp's path. Destruction runs in
		// reverse, so the content is unmounted and the registry unloaded before the folder is
		// deleted.
		FScopedContentMount Mount{TEXT("/Game/"), ToF(Temp.Get() / "Content")};
	};
}

TEST_F(FScannedFolder, ReadsEachHeaderOnceAndUnchangedFilesNeverAgain)
{
	// Three folders of packages: enough for a recursive scan, a rescan and a scan of one subfolder.
	WritePackages(Temp.Get() / "Content", 300);
	// Reset right before the scan so that the count covers this scan alone.
	UE::AssetRegistry::Testing::ResetHeaderReadCount();
	Registry().ScanPathsSynchronous({TEXT("/Game")}, true);
	EXPECT_EQ(UE::AssetRegistry::Testing::GetHeaderReadCount(), 300);
	TArray<FAssetData> Assets;
	Registry().GetAssetsByPath(FName(TEXT("/Game/Bulk")), Assets, true);
	EXPECT_EQ(Assets.Num(), 300);

	UE::AssetRegistry::Testing::ResetHeaderReadCount();
	Registry().ScanPathsSynchronous({TEXT("/Game")}, true);
	// The forced rescan of everything and this plain scan of one subfolder must together read no
	// header: forcing a folder does not bypass the cache for files that have not changed.
	Registry().ScanPathsSynchronous({TEXT("/Game/Bulk/2")}, false);
	EXPECT_EQ(UE::AssetRegistry::Testing::GetHeaderReadCount(), 0);

	TArray<FName> Referencers;
	Registry().GetReferencers(FName(TEXT("/Game/Bulk/0/DA_7")), Referencers);
	// Each package references the one before it, so DA_8 is the only referencer of DA_7.
	EXPECT_EQ(Referencers, TArray<FName>({FName(TEXT("/Game/Bulk/0/DA_8"))}));
}

// A changed file is read again and reported as updated; a removed one as removed; a damaged one is refused with a
// log line and leaves nothing behind.
TEST_F(FScannedFolder, ChangedRemovedAndDamagedFiles)
{
	// Each of the three packages meets a different fate below: DA_0 gets a new time, DA_1 is
	// damaged and DA_2 is deleted.
	WritePackages(Temp.Get() / "Content", 3);
	Registry().ScanPathsSynchronous({TEXT("/Game")});
	TArray<FString> Events;
	const FDelegateHandle Updated = Registry().OnAssetUpdated().AddLambda([&](const FAssetData& Data) { Events.Add(TEXT("updated ") + Data.AssetName.ToString()); });
	const FDelegateHandle Removed = Registry().OnAssetRemoved().AddLambda([&](const FAssetData& Data) { Events.Add(TEXT("removed ") + Data.AssetName.ToString()); });

	const std::filesystem::path Bulk = Temp.Get() / "Content" / "Bulk" / "0";
	std::filesystem::remove(Bulk / "DA_2.uasset");
	{
		std::ofstream Damaged(Bulk / "DA_1.uasset", std::ios::binary | std::ios::trunc);
		// This is the text form of a Git LFS pointer, which a checkout without the large files
		// leaves where the binary package belongs.
		Damaged << "version https://git-lfs.github.com/spec/v1\noid sha256:0\nsize 12\n";
	}
	// The bytes stay the same; moving the time by five seconds is enough to make the file count as
	// changed.
	std::filesystem::last_write_time(Bulk / "DA_0.uasset", std::filesystem::last_write_time(Bulk / "DA_0.uasset") + std::chrono::seconds(5));
	FLogCapture Log;
	UE::AssetRegistry::Testing::ResetHeaderReadCount();
	Registry().ScanPathsSynchronous({TEXT("/Game")}, true);
	// The handlers hold a reference to the local Events, while the registry lives until the
	// fixture is torn down, so they must go before this test returns.
	Registry().OnAssetUpdated().Remove(Updated);
	Registry().OnAssetRemoved().Remove(Removed);
	// DA_0 and the damaged DA_1 are each opened, so a refused file counts as a read too; the
	// deleted DA_2 adds nothing.
	EXPECT_EQ(UE::AssetRegistry::Testing::GetHeaderReadCount(), 2);
	EXPECT_TRUE(Events.Contains(TEXT("updated DA_0")));
	// A package that was listed and can no longer be read is reported as removed, not as updated.
	EXPECT_TRUE(Events.Contains(TEXT("removed DA_1")));
	EXPECT_TRUE(Events.Contains(TEXT("removed DA_2")));
	EXPECT_TRUE(Log.Contains(TEXT("Skipping /Game/Bulk/0/DA_1")));
	TArray<FAssetData> Assets;
	Registry().GetAssetsByPath(FName(TEXT("/Game/Bulk")), Assets, true);
	ASSERT_EQ(Assets.Num(), 1);
	EXPECT_EQ(Assets[0].AssetName, FName(TEXT("DA_0")));
	FString Index;
	EXPECT_TRUE(Assets[0].GetTagValue(FName(TEXT("Index")), Index));
	EXPECT_EQ(Index, TEXT("0"));
}

// A forced rescan of a file reads it again though its size and time are the ones cached: a split package refused
// while the exports beside it were missing (a copy cut short) is listed once they are there. A plain scan, or a
// forced one of its folder, keeps what it read.
TEST_F(FScannedFolder, AForcedRescanOfAFileReadsItAgainWhenOnlyItsExportsChanged)
{
	FStandInPackageDesc Desc;
	Desc.PackageName = TEXT("/Game/Props/SM_Crate");
	Desc.Assets.AddDefaulted_GetRef().Name = TEXT("SM_Crate");
	Desc.Assets[0].ClassPath = TEXT("/Script/Engine.StaticMesh");
	std::filesystem::create_directories(Temp.Get() / "Content" / "Props");
	const FString File = ToF(Temp.Get() / "Content" / "Props" / "SM_Crate.uasset");
	const FString Exports = ToF(Temp.Get() / "Content" / "Props" / "SM_Crate.uexp");
	FString Error;
	// The last argument asks for a split package, with the exports in a .uexp file beside the
	// header file.
	ASSERT_TRUE(UE::StandIn::WriteStandInPackageToFile(Desc, File, Error, true)) << ToStd(Error);
	TArray<uint8> Kept;
	// The exact bytes are kept so that the same .uexp can be put back later without writing the
	// .uasset again, which would change its time.
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Kept, *Exports));
	ASSERT_TRUE(IFileManager::Get().Delete(*Exports));
	const auto Listed = []() {
		TArray<FAssetData> Assets;
		Registry().GetAssetsByPackageName(FName(TEXT("/Game/Props/SM_Crate")), Assets, true);
		return Assets.Num();
	};
	FLogCapture Log;
	Registry().ScanPathsSynchronous({TEXT("/Game")}, true);
	EXPECT_TRUE(Log.Contains(TEXT("Skipping /Game/Props/SM_Crate")));
	EXPECT_EQ(Listed(), 0);

	// Only the .uexp returns; the .uasset keeps the size and time under which the registry refused
	// it.
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(Kept, *Exports));
	Registry().ScanFilesSynchronous({File}, false);
	// Both weaker scans have to come before the forced file scan, which would list the package and
	// leave nothing for them to show.
	Registry().ScanPathsSynchronous({TEXT("/Game/Props")}, true);
	EXPECT_EQ(Listed(), 0) << "the header file is unchanged";
	Registry().ScanFilesSynchronous({File}, true);
	EXPECT_EQ(Listed(), 1);
}

TEST_F(FScannedFolder, FiltersByClassTagAndPath)
{
	WritePackages(Temp.Get() / "Content", 150);
	Registry().ScanPathsSynchronous({TEXT("/Game")});
	FARFilter Filter;
	// The packages are written as DataAsset, so naming Object matches them only through the class
	// hierarchy, which bRecursiveClasses turns on.
	Filter.ClassPaths.Add(FTopLevelAssetPath(TEXT("/Script/CoreUObject.Object")));
	Filter.bRecursiveClasses = true;
	Filter.PackagePaths.Add(FName(TEXT("/Game/Bulk/1")));
	// All the conditions must hold at once: folder 1 has DA_100 to DA_149, and the tag value 120
	// leaves one of them.
	Filter.TagsAndValues.Add(FName(TEXT("Index")), FString(TEXT("120")));
	TArray<FAssetData> Assets;
	Registry().GetAssets(Filter, Assets);
	ASSERT_EQ(Assets.Num(), 1);
	EXPECT_EQ(Assets[0].GetObjectPathString(), TEXT("/Game/Bulk/1/DA_120.DA_120"));
	EXPECT_EQ(Assets[0].GetFullName(), TEXT("DataAsset /Game/Bulk/1/DA_120.DA_120"));
	TArray<FString> SubPaths;
	Registry().GetSubPaths(TEXT("/Game/Bulk"), SubPaths, false);
	// 150 packages fill folder 0 with 0 to 99 and folder 1 with 100 to 149, hence two subfolders.
	EXPECT_EQ(SubPaths.Num(), 2);
}

namespace
{
	// Writes one package holding the given name and class pairs, replacing a file already there.
	// Replacing also moves the file's time forward, so the next scan reads it again.
	void WritePackage(const std::filesystem::path& Content, const FString& PackageName, const TArray<TPair<FString, FString>>& NamesAndClasses)
	{
		FStandInPackageDesc Desc;
		Desc.PackageName = PackageName;
		for (const TPair<FString, FString>& Each : NamesAndClasses)
		{
			FStandInPackageAsset& Asset = Desc.Assets.AddDefaulted_GetRef();
			Asset.Name = Each.Key;
			Asset.ClassPath = Each.Value;
		}
		// Drops the six characters of "/Game/", so /Game/Idx/A/P becomes Idx/A/P.uasset under
		// Content. A root of another length would be cut in the wrong place.
		const std::filesystem::path File = Content / (ToStd(PackageName.RightChop(6)) + ".uasset");
		std::filesystem::create_directories(File.parent_path());
		const bool bExisted = std::filesystem::exists(File);
		// The old time has to be taken before the write below replaces it.
		const auto OldTime = bExisted ? std::filesystem::last_write_time(File) : std::filesystem::file_time_type();
		FString Error;
		ASSERT_TRUE(UE::StandIn::WriteStandInPackageToFile(Desc, ToF(File), Error)) << ToStd(Error);
		if (bExisted)
		{
			// A rewrite within the same clock tick must still look changed to the rescan.
			std::filesystem::last_write_time(File, OldTime + std::chrono::seconds(5));
		}
	}

	// Sorted, so tests can compare with a literal list whatever order the registry answers in.
	TArray<FString> ObjectPaths(const TArray<FAssetData>& Assets)
	{
		TArray<FString> Paths;
		for (const FAssetData& Asset : Assets)
		{
			Paths.Add(Asset.GetObjectPathString());
		}
		Paths.Sort();
		return Paths;
	}
}

// The registry answers by package, path, class and object path from indexes kept in step with every rescan:
// a package whose assets change class, and a package whose file goes away, are answered as they now are.
TEST_F(FScannedFolder, QueriesFollowChangedAndRemovedPackages)
{
	const std::filesystem::path Content = Temp.Get() / "Content";
	WritePackage(Content, TEXT("/Game/Idx/A/P"), {{TEXT("P"), TEXT("/Script/Engine.StaticMesh")}, {TEXT("P_Mat"), TEXT("/Script/Engine.Material")}});
	WritePackage(Content, TEXT("/Game/Idx/B/Q"), {{TEXT("Q"), TEXT("/Script/Engine.DataAsset")}});
	Registry().ScanPathsSynchronous({TEXT("/Game")}, true);

	// These helpers query the registry afresh on each call, so the same checks can be made before
	// and after the rescan.
	const auto ByPackage = [](const TCHAR* Name) { TArray<FAssetData> Out; Registry().GetAssetsByPackageName(FName(Name), Out); return ObjectPaths(Out); };
	const auto ByPath = [](const TCHAR* Path, bool bRecursive) { TArray<FAssetData> Out; Registry().GetAssetsByPath(FName(Path), Out, bRecursive); return ObjectPaths(Out); };
	const auto ByClass = [](const TCHAR* Class, bool bSubClasses) { TArray<FAssetData> Out; Registry().GetAssetsByClass(FTopLevelAssetPath(Class), Out, bSubClasses); return ObjectPaths(Out); };
	const auto Has = [](const TCHAR* ObjectPath) { return Registry().GetAssetByObjectPath(FSoftObjectPath(ObjectPath)).IsValid(); };

	EXPECT_EQ(ByPackage(TEXT("/Game/Idx/A/P")), (TArray<FString>{TEXT("/Game/Idx/A/P.P"), TEXT("/Game/Idx/A/P.P_Mat")}));
	EXPECT_EQ(ByPath(TEXT("/Game/Idx"), true).Num(), 3);
	EXPECT_EQ(ByPath(TEXT("/Game/Idx"), false).Num(), 0) << "no package lies directly in /Game/Idx";
	EXPECT_EQ(ByPath(TEXT("/Game/Idx/A"), false).Num(), 2);
	EXPECT_EQ(ByPath(TEXT("/Game/Id"), true).Num(), 0) << "a path matches whole folder names only";
	EXPECT_EQ(ByClass(TEXT("/Script/Engine.StaticMesh"), false), (TArray<FString>{TEXT("/Game/Idx/A/P.P")}));
	EXPECT_EQ(ByClass(TEXT("/Script/CoreUObject.Object"), true).Num(), 3);
	EXPECT_TRUE(Has(TEXT("/Game/Idx/A/P.P_Mat")));
	EXPECT_FALSE(Has(TEXT("/Game/Idx/A/P.Missing")));

	// Drops P_Mat and turns P from a StaticMesh into a DataAsset, so a stale entry by package,
	// class or object path would show up below.
	WritePackage(Content, TEXT("/Game/Idx/A/P"), {{TEXT("P"), TEXT("/Script/Engine.DataAsset")}});
	std::filesystem::remove(Content / "Idx" / "B" / "Q.uasset");
	Registry().ScanPathsSynchronous({TEXT("/Game")}, true);

	EXPECT_EQ(ByPackage(TEXT("/Game/Idx/A/P")), (TArray<FString>{TEXT("/Game/Idx/A/P.P")}));
	EXPECT_TRUE(ByPackage(TEXT("/Game/Idx/B/Q")).IsEmpty());
	EXPECT_TRUE(ByClass(TEXT("/Script/Engine.StaticMesh"), false).IsEmpty());
	EXPECT_TRUE(ByClass(TEXT("/Script/Engine.Material"), false).IsEmpty());
	// P joins this class in the same rescan that takes Q out of it, so both the addition and the
	// removal are checked here.
	EXPECT_EQ(ByClass(TEXT("/Script/Engine.DataAsset"), false), (TArray<FString>{TEXT("/Game/Idx/A/P.P")}));
	EXPECT_TRUE(ByPath(TEXT("/Game/Idx/B"), true).IsEmpty());
	EXPECT_FALSE(Has(TEXT("/Game/Idx/A/P.P_Mat")));
	EXPECT_FALSE(Has(TEXT("/Game/Idx/B/Q.Q")));

	FARFilter Many;
	// Q's package is gone by now and must add nothing, while the repeated P must not add a second
	// result.
	Many.PackageNames = {FName(TEXT("/Game/Idx/A/P")), FName(TEXT("/Game/Idx/B/Q")), FName(TEXT("/Game/Idx/A/P"))};
	TArray<FAssetData> Found;
	Registry().GetAssets(Many, Found);
	EXPECT_EQ(ObjectPaths(Found), (TArray<FString>{TEXT("/Game/Idx/A/P.P")})) << "a package named twice is answered once";
}

// A content path mounted on another folder (the editor opening another project, or a test program running many
// projects in one process) answers with the new folder's packages only once that folder is scanned: the files of
// the folder mounted before are forgotten, with removal events, even when that folder is still on disk.
TEST(FRemountedContent, ForcedRescanOfTheNewFolderForgetsTheFolderMountedBefore)
{
	FTempDir First;
	FTempDir Second;
	// Four letters like "Game", as WritePackage cuts the root by its length.
	const FString Root = TEXT("/Swap/");
	// Mounted by hand rather than with FScopedContentMount, whose destructor would unload the
	// registry between the two folders and so lose the state under test.
	FPackageName::RegisterMountPoint(Root, ToF(First.Get() / "Content"));
	WritePackage(First.Get() / "Content", TEXT("/Swap/Props/Old"), {{TEXT("Old"), TEXT("/Script/Engine.StaticMesh")}});
	WritePackage(First.Get() / "Content", TEXT("/Swap/Props/Shared"), {{TEXT("Shared"), TEXT("/Script/Engine.StaticMesh")}});
	Registry().ScanPathsSynchronous({TEXT("/Swap")}, true);
	TArray<FAssetData> Assets;
	Registry().GetAssetsByPath(FName(TEXT("/Swap")), Assets, true);
	ASSERT_EQ(Assets.Num(), 2);

	FPackageName::UnRegisterMountPoint(Root, ToF(First.Get() / "Content"));
	FPackageName::RegisterMountPoint(Root, ToF(Second.Get() / "Content"));
	// Shared exists in both folders with different classes, so the class found below tells which
	// file the answer came from.
	WritePackage(Second.Get() / "Content", TEXT("/Swap/Props/Shared"), {{TEXT("Shared"), TEXT("/Script/Engine.DataAsset")}});
	WritePackage(Second.Get() / "Content", TEXT("/Swap/Maps/New"), {{TEXT("New"), TEXT("/Script/Engine.DataAsset")}});
	TArray<FString> Removed;
	const FDelegateHandle Handle = Registry().OnAssetRemoved().AddLambda([&Removed](const FAssetData& Data) { Removed.Add(Data.GetObjectPathString()); });
	Registry().ScanPathsSynchronous({TEXT("/Swap")}, true);
	Registry().OnAssetRemoved().Remove(Handle);
	// The queries below run with the root unmounted, so they must be answered from what the scan
	// stored.
	FPackageName::UnRegisterMountPoint(Root, ToF(Second.Get() / "Content"));

	Assets.Reset();
	Registry().GetAssetsByPath(FName(TEXT("/Swap")), Assets, true);
	EXPECT_EQ(ObjectPaths(Assets), (TArray<FString>{TEXT("/Swap/Maps/New.New"), TEXT("/Swap/Props/Shared.Shared")}));
	TArray<FAssetData> Shared;
	Registry().GetAssetsByPackageName(FName(TEXT("/Swap/Props/Shared")), Shared);
	ASSERT_EQ(Shared.Num(), 1) << "the package of both folders is answered once, from the new one";
	EXPECT_EQ(Shared[0].AssetClassPath, FTopLevelAssetPath(TEXT("/Script/Engine.DataAsset")));
	EXPECT_TRUE(Removed.Contains(TEXT("/Swap/Props/Old.Old")));
}
