/*
 * Checks how package names map to files and back, and how names and object paths are taken apart.
 * The mapping tests work on mount points, the project path, discovered plugins and an environment
 * variable, all shared by the whole process, so the order of changes matters. The fixture mounts
 * folders of a temporary directory, while the second test resets the mounts and then alters one
 * input at a time. The last test only parses text and needs no files.
 */
#include "Interfaces/IPluginManager.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "UObject/SoftObjectPath.h"

#include "PackageTestUtils.h"

#include <cstdlib>
#include <functional>

using namespace PackageTestUtils;

namespace
{
	class FMountedContent : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// This root ends in a slash and the plugin root below does not; the cases show that
			// both forms map correctly.
			Content = ToF((Temp.Get() / "Content/").string());
			FPackageName::RegisterMountPoint(TEXT("/Game/"), Content);
			FPackageName::RegisterMountPoint(TEXT("/MyPlugin/"), ToF((Temp.Get() / "Plugin/Content").string()));
		}

		FTempDir Temp;
		FString Content;
	};
}

TEST_F(FMountedContent, ConvertsBetweenPackageNamesAndFiles)
{
	struct FCase
	{
		const TCHAR* PackageName;
		const TCHAR* Relative;
	};
	const FCase Cases[] = {
		{TEXT("/Game/Meshes/SM_Rock"), TEXT("Content/Meshes/SM_Rock.uasset")},
		{TEXT("/Game/SM_Top"), TEXT("Content/SM_Top.uasset")},
		{TEXT("/MyPlugin/A/B/C"), TEXT("Plugin/Content/A/B/C.uasset")},
	};
	for (const FCase& Case : Cases)
	{
		FString Filename;
		// An assertion, not an expectation, because the way back below starts from this Filename.
		ASSERT_TRUE(FPackageName::TryConvertLongPackageNameToFilename(Case.PackageName, Filename, FPackageName::GetAssetPackageExtension()));
		EXPECT_EQ(Filename, ToF((Temp.Get() / ToStd(Case.Relative)).string()));
		FString Back;
		ASSERT_TRUE(FPackageName::TryConvertFilenameToLongPackageName(Filename, Back));
		EXPECT_EQ(Back, FString(Case.PackageName));
	}
	FString Filename;
	// Neither root leads to a content folder: /Script/ names code, and /Unmounted/ was never
	// registered.
	EXPECT_FALSE(FPackageName::TryConvertLongPackageNameToFilename(TEXT("/Script/Engine"), Filename));
	EXPECT_FALSE(FPackageName::TryConvertLongPackageNameToFilename(TEXT("/Unmounted/X"), Filename));
	FString Reason;
	EXPECT_FALSE(FPackageName::TryConvertFilenameToLongPackageName(TEXT("/nowhere/X.uasset"), Filename, &Reason));
	EXPECT_TRUE(Reason.Contains(TEXT("does not map to any roots")));
	// Converting a name does not need the file to exist, as the cases above showed;
	// DoesPackageExist does, and nothing has been written yet.
	EXPECT_FALSE(FPackageName::DoesPackageExist(TEXT("/Game/Meshes/SM_Rock")));
	std::filesystem::create_directories(Temp.Get() / "Content/Maps");
	// The temporary stream closes at the end of the statement, so the file is on disk before the
	// next check. That lookup gives no extension and must find the .umap by itself.
	std::ofstream(Temp.Get() / "Content/Maps/L_Main.umap") << "x";
	EXPECT_TRUE(FPackageName::DoesPackageExist(TEXT("/Game/Maps/L_Main"), &Filename));
	EXPECT_TRUE(Filename.EndsWith(TEXT("L_Main.umap")));
	TArray<FString> Roots;
	FPackageName::QueryRootContentPaths(Roots);
	// The fixture does not register /Engine/, so it must be among the roots on its own.
	EXPECT_TRUE(Roots.Contains(TEXT("/Game/")) && Roots.Contains(TEXT("/Engine/")) && Roots.Contains(TEXT("/MyPlugin/")));
	EXPECT_EQ(FPackageName::GetPackageMountPoint(TEXT("/MyPlugin/A/B")), FName(TEXT("MyPlugin")));
}

// The mount list is kept between lookups: each change of what it is made from must show in the very next lookup.
TEST(PackageName, MountsFollowEveryChangeOfTheirInputs)
{
	// Drops mounts registered by tests that ran earlier in the same process, which could otherwise
	// answer for /Game/.
	UE::StandIn::PackageName::ResetMountPoints();
	FTempDir Temp;
	const auto Folder = [&Temp](const char* Relative) { return ToF((Temp.Get() / Relative).string()); };
	std::filesystem::create_directories(Temp.Get() / "Plugins/Extra/Content");
	std::ofstream(Temp.Get() / "Plugins/Extra/Extra.uplugin") << R"({"FileVersion": 3, "CanContainContent": true, "EnabledByDefault": true})";
	FString Reason;
	// Starts with no plugin folder given, so /Extra/ stays unmapped until a later case passes the
	// Plugins folder.
	ASSERT_TRUE(IPluginManager::Get().DiscoverPlugins(FString(), {}, Reason)) << ToStd(Reason);
	// No such project file is written: the content folder follows from the path alone, giving
	// One/Content.
	FPaths::SetProjectFilePath(Folder("One/One.uproject"));

	struct FCase
	{
		const char* Change;
		std::function<void()> Make;
		const TCHAR* PackageName;
		// Empty: the package has no file.
		FString Expected;
	};
	// The cases run in order and each keeps the effects of those before it: /Game/ can only fail
	// after the unregistering because the project was cleared two cases earlier. The Expected
	// values are computed while the table is built, before any Make runs, so EngineContentDir is
	// read before this test sets the variable.
	const FCase Cases[] = {
		{"a project", [] {}, TEXT("/Game/A"), Folder("One/Content/A.uasset")},
		{"another project", [&] { FPaths::SetProjectFilePath(Folder("Two/Two.uproject")); }, TEXT("/Game/A"), Folder("Two/Content/A.uasset")},
		{"no project", [] { FPaths::SetProjectFilePath(FString()); }, TEXT("/Game/A"), FString()},
		{"a registered mount", [&] { FPackageName::RegisterMountPoint(TEXT("/Game/"), Folder("Mounted")); }, TEXT("/Game/A"), Folder("Mounted/A.uasset")},
		{"the mount unregistered", [&] { FPackageName::UnRegisterMountPoint(TEXT("/Game/"), Folder("Mounted")); }, TEXT("/Game/A"), FString()},
		{"the mounts reset", [&] {
			 // Registers and resets within one change, so the lookup shows that a reset also drops
			 // mounts added by hand.
			 FPackageName::RegisterMountPoint(TEXT("/Kept/"), Folder("Kept"));
			 UE::StandIn::PackageName::ResetMountPoints();
		 }, TEXT("/Kept/A"), FString()},
		{"an engine folder from the environment", [&] { setenv("OXTARRA_ENGINE_DIR", TCHAR_TO_UTF8(*Folder("Engine")), 1); }, TEXT("/Engine/A"),
			Folder("Engine/Content/A.uasset")},
		{"the engine folder of the build", [] { unsetenv("OXTARRA_ENGINE_DIR"); }, TEXT("/Engine/A"), FPaths::EngineContentDir() + TEXT("A.uasset")},
		{"a plugin with content", [&] { IPluginManager::Get().DiscoverPlugins(FString(), {Folder("Plugins")}, Reason); }, TEXT("/Extra/A"),
			Folder("Plugins/Extra/Content/A.uasset")},
		{"the plugin gone", [&] { IPluginManager::Get().DiscoverPlugins(FString(), {}, Reason); }, TEXT("/Extra/A"), FString()},
	};
	for (const FCase& Case : Cases)
	{
		// A single lookup follows each change at once, so a mount list that was not rebuilt would
		// give the previous answer and fail here.
		Case.Make();
		FString Filename;
		const bool bMapped = FPackageName::TryConvertLongPackageNameToFilename(Case.PackageName, Filename, FPackageName::GetAssetPackageExtension());
		EXPECT_EQ(bMapped, !Case.Expected.IsEmpty()) << Case.Change;
		// When nothing was mapped, an empty string is compared, so whatever the failed call left
		// in Filename plays no part.
		EXPECT_EQ(ToStd(bMapped ? Filename : FString()), ToStd(Case.Expected)) << Case.Change;
	}
}

TEST(PackageName, NamesAndObjectPaths)
{
	struct FValidity
	{
		const TCHAR* Name;
		bool bValid;
	};
	// Besides a leading slash, a valid name needs something after its root: /Game/A passes, while
	// /Game/ and /Game do not. Empty parts, dots and spaces are refused.
	const FValidity Names[] = {{TEXT("/Game/A/B"), true}, {TEXT("/Game/A"), true}, {TEXT("Game/A"), false}, {TEXT("/Game/"), false},
		{TEXT("/Game"), false}, {TEXT("/Game//A"), false}, {TEXT("/Game/A.B"), false}, {TEXT("/Game/A B"), false}, {TEXT("/Script/Engine"), false}};
	for (const FValidity& Case : Names)
	{
		EXPECT_EQ(FPackageName::IsValidLongPackageName(Case.Name), Case.bValid) << ToStd(Case.Name);
	}
	// The second argument admits /Script/ names, which the table above expects to be refused by
	// default.
	EXPECT_TRUE(FPackageName::IsValidLongPackageName(TEXT("/Script/Engine"), true));
	EXPECT_EQ(FPackageName::GetLongPackagePath(TEXT("/Game/Meshes/SM_Rock")), TEXT("/Game/Meshes"));
	EXPECT_EQ(FPackageName::GetShortName(TEXT("/Game/Meshes/SM_Rock.SM_Rock")), TEXT("SM_Rock"));
	EXPECT_EQ(FPackageName::ObjectPathToPackageName(TEXT("/Game/Meshes/SM_Rock.SM_Rock")), TEXT("/Game/Meshes/SM_Rock"));
	// With a colon in the path, the object name is everything after it, not just the last part.
	EXPECT_EQ(FPackageName::ObjectPathToObjectName(TEXT("/Game/Map.Map:PersistentLevel.Actor")), TEXT("PersistentLevel.Actor"));
	FString Root, Path, Name;
	// The three parts keep their slashes, so joining "/Game/", "A/B/" and "C" gives the full name
	// back.
	ASSERT_TRUE(FPackageName::SplitLongPackageName(TEXT("/Game/A/B/C"), Root, Path, Name));
	EXPECT_EQ(Root, TEXT("/Game/"));
	EXPECT_EQ(Path, TEXT("A/B/"));
	EXPECT_EQ(Name, TEXT("C"));

	// The class name and quotes around the path are stripped, leaving /Game/A/SM.SM.
	const FSoftObjectPath Soft(TEXT("/Script/Engine.StaticMesh'/Game/A/SM.SM'"));
	EXPECT_EQ(Soft.GetAssetPathString(), TEXT("/Game/A/SM.SM"));
	EXPECT_EQ(Soft.GetLongPackageName(), TEXT("/Game/A/SM"));
	EXPECT_EQ(Soft.GetAssetName(), TEXT("SM"));
	const FSoftObjectPath Sub(TEXT("/Game/Map.Map:PersistentLevel.Actor_1"));
	EXPECT_EQ(Sub.GetSubPathString(), TEXT("PersistentLevel.Actor_1"));
	EXPECT_EQ(Sub.ToString(), TEXT("/Game/Map.Map:PersistentLevel.Actor_1"));
	EXPECT_FALSE(FSoftObjectPath(TEXT("not a path")).IsValid());
	FTopLevelAssetPath Top;
	EXPECT_TRUE(Top.TrySetPath(FString(TEXT("/Script/Engine.StaticMesh"))));
	EXPECT_EQ(Top.GetPackageName(), FName(TEXT("/Script/Engine")));
	EXPECT_EQ(Top.GetAssetName(), FName(TEXT("StaticMesh")));
	// Without a package part there is no top-level path, so a bare class name is refused.
	EXPECT_FALSE(Top.TrySetPath(FString(TEXT("StaticMesh"))));
}
