/*
 * Compares a sample project's packages with what its generator writes, follows their dependencies
 * through the asset registry, and loads them, in one test by two editors started one after the
 * other. Tests that use /Game/ paths call OpenSampleProject first, which mounts the content folder
 * and scans it; the fixture's TearDown undoes that by means of the ContentDir saved there. The
 * generator test compares plain files and needs no mount. The tests compile only if both macros,
 * for the generator and the project folder, are defined.
 */
#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "Editor.h"
#include "Engine/Level.h"
#include "FileHelpers.h"
#include "StandIn/EditorEngineLifetime.h"
#include "UObject/Package.h"
#include "Materials/MaterialInstanceConstant.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#if defined(OXTARRA_MAKE_SAMPLE_CONTENT) && defined(OXTARRA_SAMPLE_PROJECT_DIR)

namespace
{
	namespace fs = std::filesystem;

	const fs::path SampleProjectDir = OXTARRA_SAMPLE_PROJECT_DIR;

	// Every package file under Folder (relative path -> bytes).
	std::map<std::string, std::string> PackageFiles(const fs::path& Folder)
	{
		std::map<std::string, std::string> Result;
		// A missing Folder throws filesystem_error here instead of giving an empty map.
		for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Folder))
		{
			const std::string Extension = Entry.path().extension().string();
			if (Entry.is_regular_file() && (Extension == ".uasset" || Extension == ".umap" || Extension == ".uexp"))
			{
				std::ifstream Stream(Entry.path(), std::ios::binary);
				// Keys are relative to Folder, so one package has the same key under both roots:
				// <root>/Props/SM_Crate.uexp becomes Props/SM_Crate.uexp in the generated and in
				// the committed map.
				Result[fs::relative(Entry.path(), Folder).string()] = std::string(std::istreambuf_iterator<char>(Stream), {});
			}
		}
		return Result;
	}

	// The sample project opened by a test: /Game/ mounted on its content and the registry scanned, until the test
	// ends.
	class SampleProject : public ::testing::Test
	{
	protected:
		void TearDown() override
		{
			// An empty ContentDir means the test never opened the project, so nothing is mounted.
			if (!ContentDir.IsEmpty())
			{
				FPackageName::UnRegisterMountPoint(TEXT("/Game/"), ContentDir);
				// Unloading drops the scanned state, so the next test that opens the project loads
				// a registry of its own.
				FModuleManager::Get().UnloadModule(FName(TEXT("AssetRegistry")));
			}
		}

		IAssetRegistry& OpenSampleProject()
		{
			// The project path must be set first, because ProjectContentDir is derived from it.
			FPaths::SetProjectFilePath(UE::StandIn::Utf8ToFString((SampleProjectDir / "DemoProject.uproject").string()));
			ContentDir = FPaths::ProjectContentDir();
			// The mount must come before the scan, which finds the files of /Game through it.
			FPackageName::RegisterMountPoint(TEXT("/Game/"), ContentDir);
			IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(FName(TEXT("AssetRegistry"))).Get();
			Registry.ScanPathsSynchronous({TEXT("/Game")}, true);
			return Registry;
		}

		// The folder as it was mounted; TearDown has to pass the same one to remove the mount
		// point.
		FString ContentDir;
	};
}

// The committed sample content is exactly what its generator writes, so it can always be made again.
TEST_F(SampleProject, GeneratorWritesTheCommittedContent)
{
	// mkdtemp writes the chosen name over the six X's, so this has to be a writable array and not
	// a pointer to a literal.
	char Template[] = "/tmp/oxtarra-sample-XXXXXX";
	ASSERT_NE(mkdtemp(Template), nullptr);
	const fs::path Generated = fs::path(Template) / "Content";
	// The quotes keep a path with spaces as one shell argument.
	const std::string Command = std::string("\"") + OXTARRA_MAKE_SAMPLE_CONTENT + "\" \"" + Generated.string() + "\" >/dev/null 2>&1";
	ASSERT_EQ(std::system(Command.c_str()), 0);
	const std::map<std::string, std::string> Fresh = PackageFiles(Generated);
	const std::map<std::string, std::string> Committed = PackageFiles(SampleProjectDir / "Content");
	// Both sides are in memory by now, so the folder can go before the assertions below, which may
	// leave the test early.
	fs::remove_all(Template);

	// Equal sizes let the loop check one direction only: if each fresh path is also committed and
	// the counts match, no extra committed file can be left over.
	ASSERT_EQ(Fresh.size(), Committed.size());
	for (const auto& [Path, Bytes] : Fresh)
	{
		ASSERT_TRUE(Committed.count(Path)) << Path << " is not committed";
		// Compared inside EXPECT_TRUE so that a failure prints the path and not two binary blobs.
		EXPECT_TRUE(Committed.at(Path) == Bytes) << Path << " differs from the generator's output; run the OxtarraSampleContent target";
	}
}

// Every package the sample's packages depend on is on disk: in the sample, or in the engine content for /Engine/
// (/Script/ names native classes, which have no file).
TEST_F(SampleProject, RegistryResolvesEveryDependency)
{
	IAssetRegistry& Registry = OpenSampleProject();
	TArray<FAssetData> Assets;
	ASSERT_TRUE(Registry.GetAssetsByPath(FName(TEXT("/Game")), Assets, true));
	// A set, because the count below is of packages and one package may list several assets.
	TSet<FName> Packages;
	for (const FAssetData& Asset : Assets)
	{
		Packages.Add(Asset.PackageName);
	}
	EXPECT_EQ(Packages.Num(), 12) << "textures 3, materials 3, meshes 4, Blueprint, map";
	for (const TCHAR* Expected : {TEXT("/Game/Props/椅子"), TEXT("/Game/Props/SM_Crate"), TEXT("/Game/Maps/L_Showroom"), TEXT("/Game/Blueprints/BP_LampPost")})
	{
		EXPECT_TRUE(Packages.Contains(FName(Expected))) << UE::StandIn::FStringToUtf8(Expected);
	}

	int32 CrossFolder = 0;
	for (const FName& Package : Packages)
	{
		TArray<FName> Dependencies;
		Registry.GetDependencies(Package, Dependencies);
		for (const FName& Dependency : Dependencies)
		{
			const FString Name = Dependency.ToString();
			if (Name.StartsWith(TEXT("/Script/")))
			{
				continue;
			}
			EXPECT_TRUE(FPackageName::DoesPackageExist(Name)) << UE::StandIn::FStringToUtf8(Package.ToString()) << " depends on "
															  << UE::StandIn::FStringToUtf8(Name) << ", which is not on disk";
			// Compares the folder parts: L_Showroom in /Game/Maps using a mesh in /Game/Props
			// counts 1, a dependency in the package's own folder counts 0.
			CrossFolder += FPackageName::GetLongPackagePath(Name) != FPackageName::GetLongPackagePath(Package.ToString()) ? 1 : 0;
		}
	}
	// Also keeps the loop from passing on empty dependency lists, where it would have checked
	// nothing.
	EXPECT_GE(CrossFolder, 8) << "the sample's references cross folders";

	TArray<FName> MapDependencies;
	Registry.GetDependencies(FName(TEXT("/Game/Maps/L_Showroom")), MapDependencies);
	EXPECT_TRUE(MapDependencies.Contains(FName(TEXT("/Game/Props/椅子"))));
	EXPECT_TRUE(MapDependencies.Contains(FName(TEXT("/Engine/BasicShapes/Plane"))));
}

// The packages load: the map with its placed meshes, the split package from its .uasset and .uexp, the instance
// with its parent.
TEST_F(SampleProject, SamplePackagesLoad)
{
	// Called for the mount, through which LoadObject finds the files; the returned registry is not
	// needed.
	OpenSampleProject();
	UWorld* Showroom = LoadObject<UWorld>(nullptr, TEXT("/Game/Maps/L_Showroom.L_Showroom"));
	ASSERT_NE(Showroom, nullptr);
	int32 Placed = 0;
	for (TActorIterator<AStaticMeshActor> It(Showroom); It; ++It)
	{
		EXPECT_NE(It->GetStaticMeshComponent()->GetStaticMesh(), nullptr) << UE::StandIn::FStringToUtf8(It->GetName());
		++Placed;
	}
	EXPECT_EQ(Placed, 6);

	UStaticMesh* Crate = LoadObject<UStaticMesh>(nullptr, TEXT("/Game/Props/SM_Crate.SM_Crate"));
	ASSERT_NE(Crate, nullptr);
	EXPECT_EQ(Crate->GetNumLODs(), 2) << "the exports come from SM_Crate.uexp";
	UStaticMesh* Table = LoadObject<UStaticMesh>(nullptr, TEXT("/Game/Props/SM_Table.SM_Table"));
	ASSERT_NE(Table, nullptr);
	EXPECT_EQ(Table->GetNumLODs(), 3);
	UMaterialInstanceConstant* DarkWood = LoadObject<UMaterialInstanceConstant>(nullptr, TEXT("/Game/Materials/MI_Wood_Dark.MI_Wood_Dark"));
	ASSERT_NE(DarkWood, nullptr);
	ASSERT_NE(DarkWood->GetParent(), nullptr);
	EXPECT_EQ(DarkWood->GetParent()->GetPathName(), TEXT("/Game/Materials/M_Wood.M_Wood"));
}

// An editor stopped and another started in the same process opens the map again, as a fresh one would: the
// first editor's map gives up its name when that editor stops.
TEST_F(SampleProject, AnEditorStartedAfterAStoppedOneOpensTheMapAgain)
{
	OpenSampleProject();
	const TCHAR* const Map = TEXT("/Game/Maps/L_Showroom");
	TArray<UWorld*> Worlds;
	for (int32 Start = 0; Start < 2; ++Start)
	{
		ASSERT_NE(UE::StandIn::Editor::StartEditorEngine(), nullptr);
		EXPECT_TRUE(FEditorFileUtils::LoadMap(Map)) << "start " << Start;
		UWorld* World = GEditor->GetEditorWorldContext().World();
		ASSERT_NE(World, nullptr);
		EXPECT_EQ(World->GetOutermost()->GetName(), FString(Map)) << "start " << Start;
		ASSERT_NE(World->PersistentLevel, nullptr) << "start " << Start;
		EXPECT_GT(World->PersistentLevel->Actors.Num(), 0) << "start " << Start;
		Worlds.Add(World);
		UE::StandIn::Editor::StopEditorEngine();
	}
	// Had the second LoadMap handed back a world still in memory, both pointers would be the same.
	EXPECT_NE(Worlds[0], Worlds[1]) << "the second editor read the map from its file";
	EXPECT_TRUE(Worlds[0]->IsGarbage());
	EXPECT_EQ(FindPackage(nullptr, Map), nullptr) << "a stopped editor's map holds no name";
}

#endif
