/*
 * Tests copying a set of packages to new names so that references inside the set follow the
 * copies. The fixture writes a material and its two textures into a temporary project, and CopyMap
 * names where each one goes. Tests then run AdvancedCopyPackages and check the result in up to
 * three places: the asset registry, the loaded objects and the files on disk. The registry has to
 * be rescanned after a copy before its dependencies are read. The last test needs no project, as
 * it only checks how package names are replaced in strings.
 */
#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetToolsModule.h"
#include "EditorTestProject.h"
#include "Engine/StaticMesh.h"
#include "Engine/Texture2D.h"
#include "Materials/Material.h"
#include "Modules/ModuleManager.h"
#include "Testing/StandInTestAssetFactory.h"
#include "UObject/Package.h"
#include "UObject/PackageFileInfo.h"
#include "UObject/StandInPackageWriter.h"
#include "UObject/UObjectGlobals.h"

#include "AssetToolsCopy.h"

#include <cstring>

namespace
{
	using namespace UE::StandIn::Testing;

	// Gives each test a project holding M_Wood, which references T_Wood and T_WoodNormal, so a
	// copy has references to redirect.
	class AdvancedCopyTest : public FEditorTestProject
	{
	protected:
		void SetUp() override
		{
			// The base set-up comes first because the packages below are written into the project
			// it prepares. A failed ASSERT in SetUp makes the test framework skip the test body.
			FEditorTestProject::SetUp();
			ASSERT_TRUE(MakeTexturePackage(TEXT("/Game/Lib/Textures/T_Wood"), 8, 8));
			ASSERT_TRUE(MakeTexturePackage(TEXT("/Game/Lib/Textures/T_WoodNormal"), 8, 8));
			ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/Lib/Materials/M_Wood"), FLinearColor(0.6f, 0.4f, 0.2f),
				{TEXT("/Game/Lib/Textures/T_Wood.T_Wood"), TEXT("/Game/Lib/Textures/T_WoodNormal.T_WoodNormal")}));
		}

		// Maps source package names to destination names, without the ".Object" suffix. The folder
		// layout changes on purpose: the material moves up out of Materials while the textures
		// keep their subfolder, so a reference can't come out right by keeping its relative path.
		TMap<FString, FString> CopyMap() const
		{
			TMap<FString, FString> Map;
			Map.Add(TEXT("/Game/Lib/Materials/M_Wood"), TEXT("/Game/Copy/M_Wood"));
			Map.Add(TEXT("/Game/Lib/Textures/T_Wood"), TEXT("/Game/Copy/Textures/T_Wood"));
			Map.Add(TEXT("/Game/Lib/Textures/T_WoodNormal"), TEXT("/Game/Copy/Textures/T_WoodNormal"));
			return Map;
		}

		IAssetRegistry& Registry() { return FModuleManager::LoadModuleChecked<FAssetRegistryModule>(FName(TEXT("AssetRegistry"))).Get(); }
		IAssetTools& Tools() { return FModuleManager::LoadModuleChecked<FAssetToolsModule>(FName(TEXT("AssetTools"))).Get(); }
	};

	// Answers from what the registry last scanned, not from the files, so callers scan after a
	// copy. FName is turned into FString so that tests can compare with plain text.
	TArray<FString> Dependencies(IAssetRegistry& Registry, const TCHAR* PackageName)
	{
		TArray<FName> Names;
		Registry.GetDependencies(FName(PackageName), Names);
		TArray<FString> Out;
		for (const FName& Name : Names)
		{
			Out.Add(Name.ToString());
		}
		return Out;
	}
}

TEST_F(AdvancedCopyTest, CopiesReferenceEachOtherAndNotTheOriginals)
{
	FDuplicatedObjects Duplicated;
	ASSERT_TRUE(Tools().AdvancedCopyPackages(CopyMap(), true, true, &Duplicated));

	// The second argument forces a rescan, so the files just written are read even if /Game/ was
	// scanned before.
	Registry().ScanPathsSynchronous({TEXT("/Game/")}, true);
	const TArray<FString> Deps = Dependencies(Registry(), TEXT("/Game/Copy/M_Wood"));
	EXPECT_TRUE(Deps.Contains(TEXT("/Game/Copy/Textures/T_Wood")));
	EXPECT_TRUE(Deps.Contains(TEXT("/Game/Copy/Textures/T_WoodNormal")));
	EXPECT_FALSE(Deps.Contains(TEXT("/Game/Lib/Textures/T_Wood"))) << "the copy must not reach back to the original";
	EXPECT_TRUE(Dependencies(Registry(), TEXT("/Game/Lib/Materials/M_Wood")).Contains(TEXT("/Game/Lib/Textures/T_Wood")))
		<< "the original is untouched";

	// One object per package in the map: the material and two textures. Their order isn't relied
	// on, so the loop below finds the material by its class.
	ASSERT_EQ(Duplicated.Num(), 3);
	UMaterial* CopiedMaterial = nullptr;
	for (const TWeakObjectPtr<UObject>& Object : Duplicated)
	{
		if (UMaterial* Material = Cast<UMaterial>(Object.Get()))
		{
			CopiedMaterial = Material;
		}
	}
	ASSERT_NE(CopiedMaterial, nullptr);
	EXPECT_EQ(CopiedMaterial->GetPathName(), TEXT("/Game/Copy/M_Wood.M_Wood"));
	TArray<UTexture*> Textures;
	CopiedMaterial->GetUsedTextures(Textures);
	// Resolving the textures shows that the references work on loaded objects too, not just in the
	// dependency list.
	ASSERT_EQ(Textures.Num(), 2);
	EXPECT_TRUE(Textures[0]->GetPathName().StartsWith(TEXT("/Game/Copy/Textures/")));

	// The copy loads as objects that save again.
	const FString Resaved = UE::StandIn::Utf8ToFString((Root / "resaved.uasset").string());
	// Saved beside the Content folder, so the copy's own file stays as the copy wrote it. The
	// dependencies are then read from this new file directly, without the registry.
	EXPECT_TRUE(UPackage::SavePackage(CopiedMaterial->GetOutermost(), CopiedMaterial, EObjectFlags(RF_Public | RF_Standalone), *Resaved));
	FPackageFileInfo Info;
	FString Error;
	ASSERT_TRUE(ReadPackageFileInfo(Resaved, Info, Error)) << TCHAR_TO_UTF8(*Error);
	EXPECT_TRUE(Info.GetHardPackageDependencies().Contains(TEXT("/Game/Copy/Textures/T_Wood")));
}

TEST_F(AdvancedCopyTest, SecondCopyReplacesTheFirstOnlyWhenOverlapsAreAllowed)
{
	ASSERT_TRUE(Tools().AdvancedCopyPackages(CopyMap(), true, true));
	// Time and size of the first copy are the baseline: an unchanged time shows that the refused
	// copy wrote nothing, and a changed size shows that the allowed one did.
	const auto Written = std::filesystem::last_write_time(ContentFile("Copy/M_Wood.uasset"));
	const auto Size = std::filesystem::file_size(ContentFile("Copy/M_Wood.uasset"));

	EXPECT_FALSE(Tools().AdvancedCopyPackages(CopyMap(), true, false)) << "overlaps not allowed";
	EXPECT_EQ(std::filesystem::last_write_time(ContentFile("Copy/M_Wood.uasset")), Written);

	// The source now has one texture instead of two. Dropping a reference is what makes the file
	// size differ, since a new colour alone could leave it the same.
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/Lib/Materials/M_Wood"), FLinearColor(0.1f, 0.9f, 0.2f), {TEXT("/Game/Lib/Textures/T_Wood.T_Wood")}));
	EXPECT_TRUE(Tools().AdvancedCopyPackages(CopyMap(), true, true));
	EXPECT_NE(std::filesystem::file_size(ContentFile("Copy/M_Wood.uasset")), Size) << "the second copy replaced the first";
	// Neither the refused nor the finished copies may leave a file or folder with ".copying" in
	// its path, in subfolders either.
	for (const auto& Entry : std::filesystem::recursive_directory_iterator(Root / "Content" / "Copy"))
	{
		EXPECT_EQ(Entry.path().string().find(".copying"), std::string::npos) << Entry.path();
	}
}

// The objects handed back are the copy's, even where an earlier copy to the same place is still loaded: saving
// them again must not put the earlier content back.
TEST_F(AdvancedCopyTest, CopyOverALoadedCopyHandsBackTheNewContent)
{
	FDuplicatedObjects First;
	ASSERT_TRUE(Tools().AdvancedCopyPackages(CopyMap(), true, true, &First));
	// FindObject finds only objects already in memory and loads nothing, so a result here proves
	// that the first copy is still loaded when the second one runs.
	UMaterial* OldCopy = FindObject<UMaterial>(nullptr, TEXT("/Game/Copy/M_Wood.M_Wood"));
	ASSERT_NE(OldCopy, nullptr);

	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/Lib/Materials/M_Wood"), FLinearColor(0.1f, 0.9f, 0.2f), {TEXT("/Game/Lib/Textures/T_Wood.T_Wood")}));
	FDuplicatedObjects Second;
	ASSERT_TRUE(Tools().AdvancedCopyPackages(CopyMap(), true, true, &Second));
	UMaterial* NewCopy = FindObject<UMaterial>(nullptr, TEXT("/Game/Copy/M_Wood.M_Wood"));
	ASSERT_NE(NewCopy, nullptr);
	EXPECT_NE(NewCopy, OldCopy) << "the earlier copy's object is not handed back";
	// The replaced object must be marked as no longer in use, not merely hidden behind the new one
	// under the same path.
	EXPECT_FALSE(IsValid(OldCopy));
	EXPECT_TRUE(Second.Contains(NewCopy));
	// Green was 0.4 in the first copy and is 0.9 in the changed source, so this tells new content
	// from old. The texture count below does the same, going from two to one.
	EXPECT_FLOAT_EQ(NewCopy->GetBaseColor().G, 0.9f);
	TArray<UTexture*> Textures;
	NewCopy->GetUsedTextures(Textures);
	ASSERT_EQ(Textures.Num(), 1);
	EXPECT_EQ(Textures[0]->GetPathName(), TEXT("/Game/Copy/Textures/T_Wood.T_Wood"));

	const FString File = UE::StandIn::Utf8ToFString(ContentFile("Copy/M_Wood.uasset").string());
	// Saves over the copy's own file. Had the earlier content come back, T_WoodNormal would be
	// listed as a dependency again.
	ASSERT_TRUE(UPackage::SavePackage(NewCopy->GetOutermost(), NewCopy, EObjectFlags(RF_Public | RF_Standalone), *File));
	FPackageFileInfo Info;
	FString Error;
	ASSERT_TRUE(ReadPackageFileInfo(File, Info, Error)) << TCHAR_TO_UTF8(*Error);
	EXPECT_FALSE(Info.GetHardPackageDependencies().Contains(TEXT("/Game/Copy/Textures/T_WoodNormal"))) << "the resave kept the new content";
}

// A split package (header in the .uasset, exports in the .uexp beside it) copies like a whole one, and the copy is
// stored split as well, as the editor writes the files a package has; a save of the copy keeps them in step.
TEST_F(AdvancedCopyTest, CopiesASplitPackageIntoASplitCopy)
{
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Lib/Meshes/SM_Crate"), {TEXT("/Game/Lib/Materials/M_Wood.M_Wood")}));
	const std::filesystem::path Header = ContentFile("Lib/Meshes/SM_Crate.uasset");
	FPackageFileInfo Whole;
	FString Error;
	// The package is written whole first, and its summary gives the header size at which to cut
	// it.
	ASSERT_TRUE(ReadPackageFileInfo(UE::StandIn::Utf8ToFString(Header.string()), Whole, Error)) << TCHAR_TO_UTF8(*Error);
	std::ifstream In(Header, std::ios::binary);
	const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
	In.close();
	const size_t HeaderSize = (size_t)Whole.Summary.TotalHeaderSize;
	// Cuts the file in two at the end of the header: with a 1000-byte header, a 5000-byte file
	// leaves 1000 bytes here and 4000 in the .uexp. The reading stream is closed before this
	// truncates the same file, and each temporary stream is flushed and closed at the end of its
	// statement, before the copy reads it.
	std::ofstream(Header, std::ios::binary | std::ios::trunc) << Bytes.substr(0, HeaderSize);
	std::ofstream(ContentFile("Lib/Meshes/SM_Crate.uexp"), std::ios::binary) << Bytes.substr(HeaderSize);

	TMap<FString, FString> Map = CopyMap();
	// The mesh uses M_Wood, which is in the same map, so its copy must point at /Game/Copy/M_Wood.
	Map.Add(TEXT("/Game/Lib/Meshes/SM_Crate"), TEXT("/Game/Copy/SM_Crate"));
	FDuplicatedObjects Duplicated;
	ASSERT_TRUE(Tools().AdvancedCopyPackages(Map, true, true, &Duplicated));
	Registry().ScanPathsSynchronous({TEXT("/Game/")}, true);
	EXPECT_TRUE(Dependencies(Registry(), TEXT("/Game/Copy/SM_Crate")).Contains(TEXT("/Game/Copy/M_Wood")));
	UStaticMesh* Mesh = FindObject<UStaticMesh>(nullptr, TEXT("/Game/Copy/SM_Crate.SM_Crate"));
	ASSERT_NE(Mesh, nullptr);
	EXPECT_GT(Mesh->GetNumTriangles(0), 0) << "the mesh data came along from the .uexp";
	const std::filesystem::path CopyHeader = ContentFile("Copy/SM_Crate.uasset");
	const std::filesystem::path CopyExports = ContentFile("Copy/SM_Crate.uexp");
	ASSERT_TRUE(std::filesystem::exists(CopyExports)) << "the copy has its exports file";
	FPackageFileInfo Copied;
	ASSERT_TRUE(ReadPackageFileInfo(UE::StandIn::Utf8ToFString(CopyHeader.string()), Copied, Error)) << TCHAR_TO_UTF8(*Error);
	EXPECT_EQ((int64)std::filesystem::file_size(CopyHeader), (int64)Copied.Summary.TotalHeaderSize) << "the header alone stays in the .uasset";

	// Saving to the header's path must write both files again. If everything went into the
	// .uasset, its size would exceed TotalHeaderSize in the check below.
	ASSERT_TRUE(UPackage::SavePackage(Mesh->GetOutermost(), Mesh, EObjectFlags(RF_Public | RF_Standalone), *UE::StandIn::Utf8ToFString(CopyHeader.string())));
	ASSERT_TRUE(ReadPackageFileInfo(UE::StandIn::Utf8ToFString(CopyHeader.string()), Copied, Error)) << TCHAR_TO_UTF8(*Error);
	EXPECT_EQ((int64)std::filesystem::file_size(CopyHeader), (int64)Copied.Summary.TotalHeaderSize) << "the save kept the package split";
	TArray<uint8> SavedBytes;
	// Loads the package's bytes so that the export lookup below can be made on them instead of on
	// the header file alone.
	ASSERT_TRUE(LoadPackageFileBytes(UE::StandIn::Utf8ToFString(CopyHeader.string()), SavedBytes));
	ASSERT_TRUE(ReadPackageFileInfo(SavedBytes, Copied, Error)) << TCHAR_TO_UTF8(*Error);
	const FPackageFileExport* Saved = Copied.FindAssetExport(TEXT("SM_Crate"));
	ASSERT_NE(Saved, nullptr);
	EXPECT_TRUE(Saved->bHasStandInData) << "the saved exports are read from the .uexp beside the header";

	// A whole package copied over a split one leaves no stale exports file for readers to append.
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Lib/Meshes/SM_Whole"), {TEXT("/Game/Lib/Materials/M_Wood.M_Wood")}));
	// The source has another name but the destination is the split SM_Crate, so the old .uexp must
	// go.
	ASSERT_TRUE(Tools().AdvancedCopyPackages({{TEXT("/Game/Lib/Meshes/SM_Whole"), TEXT("/Game/Copy/SM_Crate")}}, true, true, nullptr));
	EXPECT_FALSE(std::filesystem::exists(CopyExports));
}

TEST_F(AdvancedCopyTest, PackageThatCannotBeRewrittenFailsWithoutPartialFiles)
{
	// A package whose header says an editor saved it: its export data is not the stand-in's.
	std::filesystem::create_directories(ContentFile("Lib/Foreign"));
	FStandInPackageDesc Desc;
	Desc.PackageName = TEXT("/Game/Lib/Foreign/SM_Foreign");
	Desc.Assets.AddDefaulted_GetRef() = {TEXT("SM_Foreign"), TEXT("/Script/Engine.StaticMesh"), {}, {}, {}};
	TArray<uint8> Bytes;
	FString Error;
	ASSERT_TRUE(UE::StandIn::WriteStandInPackage(Desc, Bytes, Error));
	// Blank the stand-in's custom version key so the reader takes the file for an editor's.
	const FGuid& Key = UE::StandIn::OxtarraStandInVersionGuid;
	bool bPatched = false;
	// Looks for the 16 key bytes at every offset, aligned or not, and stops at the first match.
	// The bound keeps the compare inside the array: with 40 bytes the last offset tried is 24.
	for (int32 At = 0; At + 16 <= Bytes.Num() && !bPatched; ++At)
	{
		if (std::memcmp(&Bytes[At], &Key, 16) == 0)
		{
			// Overwrites the key with the same number of bytes, so nothing after it moves and the
			// offsets stored in the package still hold.
			std::memset(&Bytes[At], 0x11, 16);
			bPatched = true;
		}
	}
	// Without a match the package would remain an ordinary one that can be copied, and the test
	// would not reach the case it is about.
	ASSERT_TRUE(bPatched);
	std::ofstream(ContentFile("Lib/Foreign/SM_Foreign.uasset"), std::ios::binary).write((const char*)Bytes.GetData(), Bytes.Num());

	// Three packages that can be copied and one that can't: the single bad one must stop the whole
	// set, so M_Wood is checked as well.
	TMap<FString, FString> Map = CopyMap();
	Map.Add(TEXT("/Game/Lib/Foreign/SM_Foreign"), TEXT("/Game/Copy/SM_Foreign"));
	EXPECT_FALSE(Tools().AdvancedCopyPackages(Map, true, true));
	EXPECT_FALSE(std::filesystem::exists(Root / "Content" / "Copy" / "M_Wood.uasset")) << "no package of the set is copied";
	EXPECT_FALSE(std::filesystem::exists(Root / "Content" / "Copy" / "SM_Foreign.uasset"));
}

TEST(AdvancedCopyRename, ReplacesWholePackageNamesOnly)
{
	using namespace UE::StandIn::AssetTools;
	FPackageRenames Renames;
	// The first rename changes only the folder, the second also the asset's own name, which has to
	// change after the dot as well.
	Renames.Add(TEXT("/Game/A/M_Red"), TEXT("/Game/B/M_Red"));
	Renames.Add(TEXT("/Game/A/BP_Door"), TEXT("/Game/B/BP_Gate"));
	// Each row is an input and its expected result. M_Red2, M_Red/Sub and X/Game stay as they are
	// because the name runs on at one end. Matching ignores case, and the result takes the
	// spelling of the new name. BP_Door.BP_Door_C becomes BP_Gate.BP_Gate_C, keeping the _C
	// suffix.
	const TPair<const TCHAR*, const TCHAR*> Cases[] = {
		{TEXT("/Game/A/M_Red"), TEXT("/Game/B/M_Red")},
		{TEXT("/Game/A/M_Red.M_Red"), TEXT("/Game/B/M_Red.M_Red")},
		{TEXT("/Game/A/M_Red2.M_Red2"), TEXT("/Game/A/M_Red2.M_Red2")},
		{TEXT("/Game/A/M_Red/Sub"), TEXT("/Game/A/M_Red/Sub")},
		{TEXT("(/Game/A/M_Red.M_Red,/Game/A/BP_Door.BP_Door_C)"), TEXT("(/Game/B/M_Red.M_Red,/Game/B/BP_Gate.BP_Gate_C)")},
		{TEXT("Material'/game/a/m_red.M_Red'"), TEXT("Material'/Game/B/M_Red.M_Red'")},
		{TEXT("X/Game/A/M_Red"), TEXT("X/Game/A/M_Red")},
	};
	for (const TPair<const TCHAR*, const TCHAR*>& Case : Cases)
	{
		// The input is printed on failure, since the loop would otherwise not show which row went
		// wrong.
		EXPECT_EQ(RenameReferences(Case.Key, Renames), FString(Case.Value)) << TCHAR_TO_UTF8(Case.Key);
	}
}
