#include "UObject/PackageFileInfo.h"
#include "UObject/StandInPackageWriter.h"

#include "PackageTestUtils.h"
#include "Testing/FaultInjectingPlatformFile.h"

#include <cstring>

using namespace PackageTestUtils;

namespace
{
	// A 2 x 2 RGBA picture with half-transparent red pixels.
	const TArray<uint8> TinyPng = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
		0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xB6, 0x0D, 0x24, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78,
		0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xD0, 0xC0, 0xF0, 0x1F, 0x0C, 0x21, 0x0C, 0x00, 0x3C, 0x5F, 0x06, 0xFB, 0x43, 0x98, 0x42, 0x3E, 0x00, 0x00,
		0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

	// Returns a new description on each call, so a test may change its own. The tests below repeat
	// its numbers, such as nine mesh tags, nine vertex floats and sixteen pixel bytes, and must be
	// changed along with it.
	FStandInPackageDesc MakeMeshPackage()
	{
		FStandInPackageDesc Desc;
		Desc.PackageName = TEXT("/Game/Meshes/SM_Rock");
		FStandInPackageAsset& Mesh = Desc.Assets.AddDefaulted_GetRef();
		Mesh.Name = TEXT("SM_Rock");
		Mesh.ClassPath = TEXT("/Script/Engine.StaticMesh");
		Mesh.Tags = {{TEXT("Triangles"), TEXT("12")}, {TEXT("Vertices"), TEXT("8")}, {TEXT("LODs"), TEXT("2")}, {TEXT("NaniteEnabled"), TEXT("False")},
			{TEXT("CollisionComplexity"), TEXT("CTF_UseDefault")}, {TEXT("Materials"), TEXT("1")}, {TEXT("UVChannels"), TEXT("1")},
			{TEXT("CollisionPrims"), TEXT("1")}, {TEXT("ApproxSize"), TEXT("100x100x100")}};
		Mesh.ThumbnailPNG = TinyPng;
		// Three vertices of three coordinates make nine floats; the triangle below refers to them
		// by the indexes 0, 1 and 2.
		Mesh.ExportData.SetFloats(TEXT("LOD0.Vertices"), {0.f, 0.f, 0.f, 100.f, 0.f, 0.f, 0.f, 100.f, 0.f});
		Mesh.ExportData.SetInts(TEXT("LOD0.Triangles"), {0, 1, 2});
		Mesh.ExportData.SetInt(TEXT("LODs"), 2);
		Mesh.ExportData.SetBool(TEXT("NaniteEnabled"), false);
		Mesh.ExportData.SetString(TEXT("CollisionComplexity"), TEXT("CTF_UseDefault"));
		Mesh.ExportData.SetString(TEXT("LightMapType"), TEXT("ForceVolumetric"));
		Mesh.ExportData.SetBool(TEXT("RayTracing"), true);
		Mesh.ExportData.SetFloat(TEXT("ApproxRadius"), 86.6);
		// This asset deliberately gets no ThumbnailPNG, which lets a test check the entry of an
		// asset without a picture.
		FStandInPackageAsset& Texture = Desc.Assets.AddDefaulted_GetRef();
		Texture.Name = TEXT("T_Rock");
		Texture.ClassPath = TEXT("/Script/Engine.Texture2D");
		Texture.Tags = {{TEXT("Dimensions"), TEXT("2x2")}, {TEXT("HasAlphaChannel"), TEXT("True")}, {TEXT("Format"), TEXT("TSF_BGRA8")}};
		// 2 x 2 pixels of four bytes each give 16 bytes.
		Texture.ExportData.SetBytes(TEXT("Pixels"), {255, 0, 0, 128, 0, 255, 0, 255, 255, 0, 0, 128, 0, 255, 0, 255});
		// Shows both forms of a dependency: an object path with the class of that object, and a
		// bare package name that has no class.
		Desc.Dependencies = {{TEXT("/Game/Materials/M_Stone.M_Stone"), TEXT("/Script/Engine.Material")}, {TEXT("/Engine/BasicShapes/Cube"), FString()}};
		Desc.SoftPackageReferences = {TEXT("/Game/Textures/T_Moss")};
		return Desc;
	}

	// Uses EXPECT because ASSERT needs a function that returns void. After a failed write the
	// bytes are still returned, and the reader's own check in the test then deals with them.
	TArray<uint8> WriteOrFail(const FStandInPackageDesc& Desc)
	{
		TArray<uint8> Bytes;
		FString Error;
		EXPECT_TRUE(UE::StandIn::WriteStandInPackage(Desc, Bytes, Error)) << ToStd(Error);
		return Bytes;
	}

	// Joins name and class into one string, as in "SM_Rock /Script/Engine.StaticMesh", so one
	// array comparison covers both and the order of the assets.
	TArray<FString> AssetClassPaths(const FPackageFileInfo& Info)
	{
		TArray<FString> Result;
		for (const FPackageFileExport* Export : Info.GetAssetExports())
		{
			Result.Add(Export->ObjectName + TEXT(" ") + Export->ClassPath);
		}
		return Result;
	}
}

TEST(PackageWriter, WritesWhatTheReaderReadsBack)
{
	const TArray<uint8> Bytes = WriteOrFail(MakeMeshPackage());
	FPackageFileInfo Info;
	FString Error;
	ASSERT_TRUE(ReadPackageFileInfo(Bytes, Info, Error)) << ToStd(Error);
	EXPECT_TRUE(Info.IsStandInPackage());
	EXPECT_FALSE(Info.IsNewerThanRunningEngine());
	EXPECT_EQ(Info.Summary.FileVersionUE5, 1009);
	EXPECT_EQ(ToStd(Info.PackageName), "/Game/Meshes/SM_Rock");
	EXPECT_EQ(ToStd(Info.GetSavedBy()), "5.3.2-0+++Oxtarra+StandIn-5.3");
	EXPECT_EQ(AssetClassPaths(Info), TArray<FString>({TEXT("SM_Rock /Script/Engine.StaticMesh"), TEXT("T_Rock /Script/Engine.Texture2D")}));
	ASSERT_NE(Info.FindMainAssetExport(), nullptr);
	EXPECT_EQ(ToStd(Info.FindMainAssetExport()->ObjectName), "SM_Rock");
	// The result is not in the order of the description, where the material comes first. The
	// object part is dropped as well: "/Game/Materials/M_Stone.M_Stone" becomes
	// "/Game/Materials/M_Stone".
	EXPECT_EQ(Info.GetHardPackageDependencies(), TArray<FString>({TEXT("/Engine/BasicShapes/Cube"), TEXT("/Game/Materials/M_Stone")}));
	// The classes used all live in the same script package, which must be listed once.
	EXPECT_EQ(Info.GetScriptPackages(), TArray<FString>({TEXT("/Script/Engine")}));
	EXPECT_EQ(Info.SoftPackageReferences, TArray<FString>({TEXT("/Game/Textures/T_Moss")}));
	// Looked up by name so that the test does not depend on where the writer places the import.
	const int32 MaterialImport = Info.Imports.IndexOfByPredicate([](const FPackageFileImport& I) { return I.ObjectName.Equals(TEXT("M_Stone")); });
	ASSERT_NE(MaterialImport, INDEX_NONE);
	// Imports have negative package indexes that start at -1: position 0 becomes -1 and position 3
	// becomes -4.
	EXPECT_EQ(ToStd(Info.GetObjectPath(-MaterialImport - 1)), "/Game/Materials/M_Stone.M_Stone");
	EXPECT_EQ(ToStd(Info.Imports[MaterialImport].ClassName), "Material");
	EXPECT_EQ(Info.Summary.TotalHeaderSize, Info.Exports[0].SerialOffset) << "export data follows the header";
}

TEST(PackageWriter, ThumbnailsTagsAndExportDataSurviveTheRoundTrip)
{
	FPackageFileInfo Info;
	FString Error;
	ASSERT_TRUE(ReadPackageFileInfo(WriteOrFail(MakeMeshPackage()), Info, Error)) << ToStd(Error);
	// Both assets have an entry, although just the mesh was given a picture.
	ASSERT_EQ(Info.Thumbnails.Num(), 2);
	const FPackageFileThumbnail& Thumb = Info.Thumbnails[0];
	EXPECT_EQ(ToStd(Thumb.ClassName), "StaticMesh");
	// The path is relative to the package, so the package name is not part of it.
	EXPECT_EQ(ToStd(Thumb.ObjectPath), "SM_Rock");
	EXPECT_EQ(Thumb.Width, 2);
	EXPECT_EQ(Thumb.Height, 2);
	EXPECT_EQ(Thumb.Format, EPackageThumbnailFormat::PNG);
	EXPECT_EQ(Thumb.Bytes, TinyPng);
	EXPECT_EQ(Info.Thumbnails[1].Format, EPackageThumbnailFormat::Empty) << "an asset without a picture has an empty thumbnail";

	ASSERT_EQ(Info.RegistryObjects.Num(), 2);
	EXPECT_EQ(ToStd(Info.RegistryObjects[0].ObjectClassName), "/Script/Engine.StaticMesh");
	EXPECT_EQ(Info.RegistryObjects[0].Tags.Num(), 9);
	EXPECT_EQ(ToStd(*Info.RegistryObjects[0].FindTag(TEXT("ApproxSize"))), "100x100x100");
	EXPECT_EQ(ToStd(*Info.RegistryObjects[1].FindTag(TEXT("Dimensions"))), "2x2");

	const FStandInExportData& Mesh = Info.Exports[0].StandInData;
	ASSERT_TRUE(Info.Exports[0].bHasStandInData);
	// Stops the test before the pointer is dereferenced on the next line.
	ASSERT_NE(Mesh.GetFloats(TEXT("LOD0.Vertices")), nullptr);
	EXPECT_EQ(Mesh.GetFloats(TEXT("LOD0.Vertices"))->Num(), 9);
	EXPECT_EQ(*Mesh.GetInts(TEXT("LOD0.Triangles")), TArray<int32>({0, 1, 2}));
	// The starting values differ from the expected ones, so a getter that returns true without
	// writing its output still fails.
	int64 Lods = 0;
	bool bNanite = true;
	bool bRayTracing = false;
	double Radius = 0;
	FString LightMap;
	EXPECT_TRUE(Mesh.GetInt(TEXT("LODs"), Lods) && Lods == 2);
	EXPECT_TRUE(Mesh.GetBool(TEXT("NaniteEnabled"), bNanite) && !bNanite);
	EXPECT_TRUE(Mesh.GetBool(TEXT("RayTracing"), bRayTracing) && bRayTracing);
	// The exact comparison holds only if the value stays a double throughout. Passing through a
	// float would turn 86.6 into about 86.599998.
	EXPECT_TRUE(Mesh.GetFloat(TEXT("ApproxRadius"), Radius) && Radius == 86.6);
	EXPECT_TRUE(Mesh.GetString(TEXT("LightMapType"), LightMap) && LightMap.Equals(TEXT("ForceVolumetric")));
	// NaniteEnabled exists but was stored as a bool, so asking for it as an integer must fail.
	EXPECT_FALSE(Mesh.GetInt(TEXT("NaniteEnabled"), Lods)) << "a field is read only as its own type";
	EXPECT_EQ(Info.Exports[1].StandInData.GetBytes(TEXT("Pixels"))->Num(), 16);
}

TEST(PackageWriter, KeepsNonAsciiNamesAndReadsBackFromAFile)
{
	FStandInPackageDesc Desc = MakeMeshPackage();
	// The name mixes ASCII with characters that take two and three bytes in UTF-8, so a mix-up of
	// character and byte counts would show. The asset is renamed alongside the package.
	Desc.PackageName = TEXT("/Game/Meshes/SM_Fels_\u00E4\u77F3");
	Desc.Assets[0].Name = TEXT("SM_Fels_\u00E4\u77F3");
	FTempDir Dir;
	// The file on disk keeps a plain ASCII name, so the package name compared below cannot have
	// come from the path.
	const FString File = ToF((Dir.Get() / "SM_Fels.uasset").string());
	FString Error;
	ASSERT_TRUE(UE::StandIn::WriteStandInPackageToFile(Desc, File, Error)) << ToStd(Error);
	FPackageFileInfo Info;
	ASSERT_TRUE(ReadPackageFileInfo(File, Info, Error)) << ToStd(Error);
	EXPECT_TRUE(Info.PackageName.Equals(Desc.PackageName));
	EXPECT_TRUE(Info.Exports[0].ObjectName.Equals(Desc.Assets[0].Name));
	EXPECT_TRUE(Info.Exports[0].bHasStandInData);
}

TEST(PackageWriter, WritesFilesThroughThePlatformFileChain)
{
	FTempDir Dir;
	const FString File = ToF((Dir.Get() / "SM_Rock.uasset").string());
	FString Error;
	{
		// Lives just for this block, so the save after it runs without the injected fault and must
		// succeed on the same path.
		FFaultInjectingPlatformFile Faults;
		Faults.FailAll(EFileFault::OpenWrite);
		EXPECT_FALSE(UE::StandIn::WriteStandInPackageToFile(MakeMeshPackage(), File, Error)) << "a failed write is a failed save";
		EXPECT_FALSE(Error.IsEmpty());
		// One attempt to open the file for writing, so a failure is reported and not retried.
		EXPECT_EQ(Faults.GetCount(EFileFault::OpenWrite), 1);
	}
	EXPECT_TRUE(UE::StandIn::WriteStandInPackageToFile(MakeMeshPackage(), File, Error)) << ToStd(Error);
}

TEST(PackageWriter, RefusesDescriptionsItCannotWriteFaithfully)
{
	struct FCase
	{
		const char* What;
		TFunction<void(FStandInPackageDesc&)> Damage;
	};
	// Each case breaks one rule of an otherwise valid description. "sm_rock" clashes with
	// "SM_Rock" because names are compared without regard to case. Dependencies[0] names an object
	// and so needs its class, while Dependencies[1] names just a package and is valid without one.
	const FCase Cases[] = {
		{"package name without a root", [](FStandInPackageDesc& D) { D.PackageName = TEXT("Meshes/SM_Rock"); }},
		{"package name with a dot", [](FStandInPackageDesc& D) { D.PackageName = TEXT("/Game/SM_Rock.SM_Rock"); }},
		{"asset without a name", [](FStandInPackageDesc& D) { D.Assets[0].Name.Reset(); }},
		{"two assets of one name", [](FStandInPackageDesc& D) { D.Assets[1].Name = TEXT("sm_rock"); }},
		{"class that is no path", [](FStandInPackageDesc& D) { D.Assets[0].ClassPath = TEXT("StaticMesh"); }},
		{"thumbnail that is no PNG", [](FStandInPackageDesc& D) { D.Assets[0].ThumbnailPNG = {1, 2, 3}; }},
		{"dependency without its class", [](FStandInPackageDesc& D) { D.Dependencies[0].ClassPath.Reset(); }},
		{"soft reference that is no package", [](FStandInPackageDesc& D) { D.SoftPackageReferences = {TEXT("T_Moss")}; }},
	};
	for (const FCase& Case : Cases)
	{
		// Built anew so that exactly one fault is present when the writer is called.
		FStandInPackageDesc Desc = MakeMeshPackage();
		Case.Damage(Desc);
		TArray<uint8> Bytes;
		FString Error;
		EXPECT_FALSE(UE::StandIn::WriteStandInPackage(Desc, Bytes, Error)) << Case.What;
		EXPECT_FALSE(Error.IsEmpty()) << Case.What;
	}
}
