/*
 * Exercises the asset layer end to end: packages are written to disk, loaded back as engine
 * objects and looked up through the asset registry, and the values at each stage are compared. The
 * fixture tests need real files, so they run against a temporary content folder mounted as /Game/.
 * The EngineClasses tests work only on classes and in-memory objects and write no packages. The
 * registry, the class table, the log and the core ticker are shared by the whole process, so
 * handlers added to them have to be taken off again. Each test uses package names of its own, a
 * habit to keep, since TearDown makes no call that drops loaded objects.
 */
#include "AssetRegistry/AssetRegistryModule.h"
#include "Containers/Ticker.h"
#include "Engine/StaticMesh.h"
#include "Engine/Texture2D.h"
#include "Materials/Material.h"
#include "Materials/MaterialInstanceConstant.h"
#include "Misc/PackageName.h"
#include "Testing/LogCapture.h"
#include "Testing/StandInTestAssetFactory.h"
#include "Testing/StaticMeshCompilingTestHooks.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/PackageFileInfo.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/WeakObjectPtrTemplates.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace UE::StandIn::Testing;

namespace
{
	FString ToF(const std::filesystem::path& Path)
	{
		return UE::StandIn::Utf8ToFString(Path.string());
	}

	// A content folder mounted as /Game/ (as a project's would be) for one test.
	class FEngineAssets : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// A writable array rather than a pointer to a literal, because mkdtemp replaces the
			// trailing X characters in place with the unique suffix it picked.
			char Template[] = "/tmp/oxtarra-engine-XXXXXX";
			Dir = mkdtemp(Template);
			FPackageName::RegisterMountPoint(TEXT("/Game/"), ToF(Dir / "Content"));
		}
		void TearDown() override
		{
			// Takes the same root and folder pair that SetUp registered, and runs before the
			// folder is deleted, so the mount point never refers to a directory that is gone.
			FPackageName::UnRegisterMountPoint(TEXT("/Game/"), ToF(Dir / "Content"));
			std::filesystem::remove_all(Dir);
		}

		std::filesystem::path Dir;
	};
}

// Packages written by the factory load back as objects of the engine classes with their export data, references
// and tags, and the registry sees the same tags and dependencies from the headers alone.
TEST_F(FEngineAssets, FactoryPackagesLoadBackWithDataTagsAndDependencies)
{
	// Builds a chain of references, mesh to material to texture, which the checks below follow
	// both through loaded objects and through the registry.
	ASSERT_TRUE(MakeTexturePackage(TEXT("/Game/T/T_Rock"), 16, 8, {}, true));
	FMaterialPackageDesc MaterialDesc;
	MaterialDesc.PackageName = TEXT("/Game/M/M_Rock");
	MaterialDesc.BaseColor = FLinearColor(0.8f, 0.1f, 0.1f, 1.0f);
	MaterialDesc.Textures = {TEXT("/Game/T/T_Rock.T_Rock")};
	FString Error;
	ASSERT_TRUE(MakeMaterialPackage(MaterialDesc, FString(), Error)) << UE::StandIn::FStringToUtf8(Error);
	FStaticMeshPackageDesc MeshDesc;
	MeshDesc.PackageName = TEXT("/Game/SM/SM_Rock");
	// Two levels with different counts, so a mix-up of levels shows: the cube has 12 triangles (6
	// faces of 2) and 24 vertices (4 for each face), the 2 x 2 grid has 8 triangles (4 cells of
	// 2).
	MeshDesc.LODs = {MakeCubeLOD(), MakeGridLOD(2, 2)};
	MeshDesc.Materials = {TEXT("/Game/M/M_Rock.M_Rock")};
	MeshDesc.bNaniteEnabled = true;
	MeshDesc.CollisionComplexity = CTF_UseComplexAsSimple;
	MeshDesc.ThumbnailPNG = MakeSolidPNG(4, 4, FColor(10, 20, 30, 255));
	ASSERT_TRUE(MakeStaticMeshPackage(MeshDesc, FString(), Error)) << UE::StandIn::FStringToUtf8(Error);

	UStaticMesh* Mesh = LoadObject<UStaticMesh>(nullptr, TEXT("/Game/SM/SM_Rock.SM_Rock"));
	ASSERT_NE(Mesh, nullptr);
	EXPECT_EQ(Mesh->GetClass()->GetDisplayNameText().ToString(), TEXT("Static Mesh"));
	EXPECT_EQ(Mesh->GetNumLODs(), 2);
	EXPECT_EQ(Mesh->GetNumTriangles(0), 12);
	EXPECT_EQ(Mesh->GetNumVertices(0), 24);
	EXPECT_EQ(Mesh->GetNumTriangles(1), 8);
	EXPECT_TRUE(Mesh->NaniteSettings.bEnabled);
	EXPECT_EQ(Mesh->CollisionComplexity, CTF_UseComplexAsSimple);
	// The extent is half the size, so 50 here agrees with the 100x100x100 expected of the
	// ApproxSize tag below.
	EXPECT_NEAR(Mesh->GetBounds().BoxExtent.X, 50.0, 1e-3);
	UMaterial* Material = Cast<UMaterial>(Mesh->GetMaterial(0));
	ASSERT_NE(Material, nullptr);
	EXPECT_NEAR(Material->BaseColor.R, 0.8f, 1e-6);
	TArray<UTexture*> Textures;
	Material->GetUsedTextures(Textures);
	ASSERT_EQ(Textures.Num(), 1);
	UTexture2D* Texture = Cast<UTexture2D>(Textures[0]);
	ASSERT_NE(Texture, nullptr);
	EXPECT_EQ(Texture->GetSizeX(), 16);
	// Four bytes a pixel: 16 * 8 * 4 = 512.
	EXPECT_EQ(Texture->GetPixels().Num(), 16 * 8 * 4);

	// The package's thumbnail map is keyed by the object's full name, which is the class name, a
	// space and the object path, not by the path alone.
	const FObjectThumbnail* Thumbnail = Mesh->GetOutermost()->GetThumbnailMap().Find(FName(*Mesh->GetFullName()));
	ASSERT_NE(Thumbnail, nullptr);
	EXPECT_EQ(Thumbnail->GetImageWidth(), 4);
	ASSERT_EQ(Thumbnail->GetUncompressedImageData().Num(), 4 * 4 * 4);
	// The image data is in BGRA order, so the first byte is the blue of FColor(10, 20, 30), which
	// is 30.
	EXPECT_EQ(Thumbnail->GetUncompressedImageData()[0], 30);

	IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(FName(TEXT("AssetRegistry"))).Get();
	Registry.ScanPathsSynchronous({TEXT("/Game")});
	// The true asks for on-disk data only. The mesh is already loaded at this point, and without
	// it the tags could come from the live object instead of the package header.
	const FAssetData Data = Registry.GetAssetByObjectPath(FSoftObjectPath(TEXT("/Game/SM/SM_Rock.SM_Rock")), true);
	ASSERT_TRUE(Data.IsValid());
	EXPECT_EQ(Data.AssetClassPath.ToString(), TEXT("/Script/Engine.StaticMesh"));
	// Triangles and Vertices are those of the first level alone: 12, not 12 + 8 = 20.
	const TPair<const TCHAR*, const TCHAR*> Expected[] = {{TEXT("Triangles"), TEXT("12")}, {TEXT("Vertices"), TEXT("24")}, {TEXT("LODs"), TEXT("2")},
		{TEXT("NaniteEnabled"), TEXT("True")}, {TEXT("Materials"), TEXT("1")}, {TEXT("CollisionComplexity"), TEXT("CTF_UseComplexAsSimple")},
		{TEXT("UVChannels"), TEXT("1")}, {TEXT("CollisionPrims"), TEXT("1")}, {TEXT("ApproxSize"), TEXT("100x100x100")}};
	for (const TPair<const TCHAR*, const TCHAR*>& Tag : Expected)
	{
		FString Value;
		EXPECT_TRUE(Data.GetTagValue(FName(Tag.Key), Value)) << UE::StandIn::FStringToUtf8(Tag.Key);
		EXPECT_EQ(Value, FString(Tag.Value)) << UE::StandIn::FStringToUtf8(Tag.Key);
	}
	TArray<FName> Dependencies;
	ASSERT_TRUE(Registry.GetDependencies(FName(TEXT("/Game/SM/SM_Rock")), Dependencies));
	EXPECT_TRUE(Dependencies.Contains(FName(TEXT("/Game/M/M_Rock"))));
	TArray<FName> Referencers;
	Registry.GetReferencers(FName(TEXT("/Game/T/T_Rock")), Referencers);
	// Compared as a whole list: the mesh reaches the texture only through the material, so it must
	// not appear as a referencer.
	EXPECT_EQ(Referencers, TArray<FName>({FName(TEXT("/Game/M/M_Rock"))}));
	EXPECT_TRUE(Data.IsAssetLoaded());
	EXPECT_EQ(Data.FastGetAsset(), Mesh);
}

// An object made in memory and saved with SavePackage reads back with its class, data and dependencies, and the
// registry hears of it.
TEST_F(FEngineAssets, SavePackageWritesWhatLoadingReadsBack)
{
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/M/M_Base"), FLinearColor(0.0f, 0.0f, 1.0f, 1.0f)));
	IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(FName(TEXT("AssetRegistry"))).Get();
	int32 Added = 0;
	// Registered before the new asset is created, so the count of 1 checked later covers creation
	// and saving together. The lambda holds a reference to the local Added.
	const FDelegateHandle AddedHandle = Registry.OnAssetAdded().AddLambda([&Added](const FAssetData&) { ++Added; });

	UPackage* Package = CreatePackage(TEXT("/Game/M/MI_Blue"));
	UMaterialInstanceConstant* Instance = NewObject<UMaterialInstanceConstant>(Package, FName(TEXT("MI_Blue")), RF_Public | RF_Standalone);
	ASSERT_NE(Instance, nullptr);
	Instance->SetParentEditorOnly(LoadObject<UMaterialInterface>(nullptr, TEXT("/Game/M/M_Base.M_Base")));
	ASSERT_NE(Instance->Parent, nullptr);
	EXPECT_TRUE(Instance->MarkPackageDirty());
	EXPECT_TRUE(Package->IsDirty());
	const FString Filename = FPackageName::LongPackageNameToFilename(TEXT("/Game/M/MI_Blue"), FPackageName::GetAssetPackageExtension());
	FSavePackageArgs Args;
	Args.TopLevelFlags = RF_Public | RF_Standalone;
	const bool bSaved = UPackage::SavePackage(Package, Instance, *Filename, Args);
	// The save result is checked only after the handler is gone: a failing ASSERT returns from the
	// test at once and would leave the registry with a lambda that refers to a dead local.
	Registry.OnAssetAdded().Remove(AddedHandle);
	ASSERT_TRUE(bSaved);
	EXPECT_FALSE(Package->IsDirty());
	EXPECT_EQ(Added, 1);

	TArray<FName> Dependencies;
	ASSERT_TRUE(Registry.GetDependencies(FName(TEXT("/Game/M/MI_Blue")), Dependencies, UE::AssetRegistry::EDependencyCategory::Package,
		UE::AssetRegistry::EDependencyQuery::Hard));
	EXPECT_TRUE(Dependencies.Contains(FName(TEXT("/Game/M/M_Base"))));
	FPackageFileInfo Info;
	FString Error;
	// Reads the saved file itself, so the class path is checked against what was written and not
	// against the instance still in memory.
	ASSERT_TRUE(ReadPackageFileInfo(Filename, Info, Error));
	ASSERT_NE(Info.FindMainAssetExport(), nullptr);
	EXPECT_EQ(Info.FindMainAssetExport()->ClassPath, TEXT("/Script/Engine.MaterialInstanceConstant"));
	// The instance was given nothing but a parent, so this blue of 1.0 is inherited from M_Base.
	EXPECT_EQ(Instance->GetBaseColor().B, 1.0f);
}

// Checks lookup by short name and by path, the parent chain, and display names, which are the
// class name split into words.
TEST(EngineClasses, ClassTableNamesAndChains)
{
	UClass* Mesh = Cast<UClass>(StaticFindFirstObject(UClass::StaticClass(), TEXT("StaticMesh")));
	ASSERT_EQ(Mesh, UStaticMesh::StaticClass());
	EXPECT_EQ(Mesh->GetPathName(), TEXT("/Script/Engine.StaticMesh"));
	EXPECT_EQ(Mesh->GetClassPathName().ToString(), TEXT("/Script/Engine.StaticMesh"));
	EXPECT_TRUE(UMaterialInstanceConstant::StaticClass()->IsChildOf(UMaterialInterface::StaticClass()));
	EXPECT_EQ(UMaterialInstanceConstant::StaticClass()->GetDisplayNameText().ToString(), TEXT("Material Instance Constant"));
	UClass* Niagara = UE::StandIn::FindClassByPath(TEXT("/Script/Niagara.NiagaraSystem"));
	ASSERT_NE(Niagara, nullptr);
	EXPECT_EQ(Niagara->GetDisplayNameText().ToString(), TEXT("Niagara System"));
	// A path outside the engine's own modules still yields a usable class deriving from UObject,
	// and objects can be constructed from it under its name.
	UClass* Unknown = UE::StandIn::FindOrAddClassByPath(TEXT("/Script/CesiumRuntime.CesiumEllipsoid"));
	ASSERT_NE(Unknown, nullptr);
	EXPECT_TRUE(Unknown->IsChildOf(UObject::StaticClass()));
	UObject* Object = UE::StandIn::StaticConstructObject(Unknown, CreatePackage(TEXT("/Game/E")), FName(TEXT("E")), RF_Public);
	ASSERT_NE(Object, nullptr);
	EXPECT_EQ(Object->GetFullName(), TEXT("CesiumEllipsoid /Game/E.E"));
	EXPECT_EQ(Cast<UStaticMesh>(Object), nullptr);
}

// Code that names a class by its short name ("StaticMesh") finds and loads the native class as the engine does,
// quietly: a warning here reads as a fault to whoever watches the log.
TEST(EngineClasses, ShortClassNamesResolveWithoutAWarning)
{
	FLogCapture Log;
	// The lower-case "skeletalmesh" is deliberate: names are matched without regard to case.
	const TPair<const TCHAR*, UClass*> Cases[] = {{TEXT("StaticMesh"), UStaticMesh::StaticClass()}, {TEXT("Texture2D"), UTexture2D::StaticClass()},
		{TEXT("Material"), UMaterial::StaticClass()}, {TEXT("skeletalmesh"), UE::StandIn::FindClassByPath(TEXT("/Script/Engine.SkeletalMesh"))},
		{TEXT("Blueprint"), UE::StandIn::FindClassByPath(TEXT("/Script/Engine.Blueprint"))}};
	for (const TPair<const TCHAR*, UClass*>& Case : Cases)
	{
		ASSERT_NE(Case.Value, nullptr) << TCHAR_TO_UTF8(Case.Key);
		EXPECT_EQ(FindObject<UClass>(nullptr, Case.Key), Case.Value) << TCHAR_TO_UTF8(Case.Key);
		EXPECT_EQ(LoadObject<UClass>(nullptr, Case.Key), Case.Value) << TCHAR_TO_UTF8(Case.Key);
		// The same name in export-text form, for example Class'StaticMesh'.
		EXPECT_EQ(FindObject<UClass>(nullptr, *FString::Printf(TEXT("Class'%s'"), Case.Key)), Case.Value) << TCHAR_TO_UTF8(Case.Key);
	}
	EXPECT_EQ(FindObject<UClass>(nullptr, TEXT("NoSuchClass")), nullptr);
	EXPECT_EQ(FindObject<UStaticMesh>(nullptr, TEXT("StaticMesh")), nullptr) << "only a class is found by a class's name";
	// Lower verbosity values are more severe, so this counts errors as well as warnings. It has to
	// come before the load of NoSuchClass below, which is expected to log one.
	EXPECT_EQ(Log.GetLines().FilterByPredicate([](const FCapturedLogLine& Line) { return Line.Verbosity <= ELogVerbosity::Warning; }).Num(), 0);
	EXPECT_EQ(LoadObject<UClass>(nullptr, TEXT("NoSuchClass")), nullptr);
	EXPECT_TRUE(Log.Contains(TEXT("Failed to find object 'Class NoSuchClass'"))) << "a class that does not exist is still worth a warning";
}

// MarkAsGarbage only flags the object and no collection runs here, so the raw pointer can still be
// passed to IsValid while the weak pointer and the delegate already treat the object as gone.
TEST(EngineClasses, WeakPointersAndDelegatesSkipObjectsMarkedAsGarbage)
{
	UStaticMesh* Mesh = NewObject<UStaticMesh>(CreatePackage(TEXT("/Game/W")), FName(TEXT("W")));
	TWeakObjectPtr<UStaticMesh> Weak(Mesh);
	TDelegate<int32()> Delegate;
	Delegate.BindUObject(Mesh, &UStaticMesh::GetNumLODs);
	EXPECT_TRUE(Weak.IsValid());
	EXPECT_TRUE(Delegate.IsBound());
	Mesh->MarkAsGarbage();
	EXPECT_FALSE(Weak.IsValid());
	EXPECT_FALSE(IsValid(Mesh));
	EXPECT_FALSE(Delegate.IsBound());
}

TEST(EngineClasses, CompilingHookFinishesAfterItsDelay)
{
	UStaticMesh* Mesh = NewObject<UStaticMesh>(CreatePackage(TEXT("/Game/C")), FName(TEXT("C")));
	StartCompiling(Mesh, 0.5f);
	EXPECT_TRUE(Mesh->IsCompiling());
	EXPECT_EQ(Mesh->GetRenderData(), nullptr);
	FTSTicker::GetCoreTicker().Tick(0.25f);
	EXPECT_TRUE(Mesh->IsCompiling());
	FTSTicker::GetCoreTicker().Tick(0.3f);
	EXPECT_FALSE(Mesh->IsCompiling());
	EXPECT_NE(Mesh->GetRenderData(), nullptr);
}
