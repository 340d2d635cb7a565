// Writes the content of the sample project (Samples/DemoProject/Content, mounted as /Game/) from scratch: textures,
// materials and a material instance, static meshes with levels of detail, an actor Blueprint whose components show
// two of the meshes and a map that places the meshes, with references across folders, a package with a Chinese name
// and one stored as a split package (.uasset header and .uexp exports, as the engine writes split packages). Every
// byte follows from this file, so two runs write identical files.
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Testing/StandInTestAssetFactory.h"
#include "UObject/PackageFileInfo.h"

#include <cstdio>

using namespace UE::StandIn::Testing;

namespace
{
	// A BGRA picture of Width x Height from a rule per pixel.
	template <typename FPixelRule>
	TArray<uint8> MakePixels(int32 Width, int32 Height, FPixelRule Rule)
	{
		TArray<uint8> Pixels;
		for (int32 Y = 0; Y < Height; ++Y)
		{
			for (int32 X = 0; X < Width; ++X)
			{
				const FColor Colour = Rule(X, Y);
				Pixels.Append({Colour.B, Colour.G, Colour.R, Colour.A});
			}
		}
		return Pixels;
	}

	bool WriteTextures(FString& OutError)
	{
		// Planks of four tones with dark seams and a wavy grain, and brushed metal plates with seams and rivets: each
		// with the tonal range of a real texture, so that its thumbnail reads as a picture and not as a flat fill.
		const TArray<uint8> Wood = MakePixels(64, 64, [](int32 X, int32 Y)
		{
			const int32 Plank = Y / 16;
			if (Y % 16 == 0)
			{
				return FColor(62, 38, 20, 255);
			}
			const int32 Tones[4] = {150, 176, 136, 162};
			// A triangle wave along the plank, shifted row by row: integer arithmetic, so every machine writes the same bytes.
			const int32 Phase = (X + Plank * 23 + (Y * 5) % 9) % 24;
			const int32 Wave = 3 * (FMath::Abs(Phase - 12) - 6);
			const int32 Red = Tones[Plank % 4] + Wave + ((X * 7 + Y * 3) / 5) % 10 - 8;
			return FColor((uint8)Red, (uint8)(Red * 63 / 100), (uint8)(Red * 33 / 100), 255);
		});
		const TArray<uint8> Metal = MakePixels(32, 32, [](int32 X, int32 Y)
		{
			if ((X % 16 == 2 || X % 16 == 13) && (Y % 16 == 2 || Y % 16 == 13))
			{
				return FColor(70, 72, 78, 255);
			}
			if (X % 16 == 15 || Y % 16 == 15)
			{
				return FColor(96, 98, 106, 255);
			}
			const int32 Value = 150 + (Y * 37 % 11) * 3 + (X + Y * 5) % 7;
			return FColor((uint8)Value, (uint8)(Value + 4), (uint8)(Value + 14), 255);
		});
		const TArray<uint8> Glow = MakePixels(16, 16, [](int32 X, int32 Y) { return FColor(255, 230, 150, (uint8)(255 - 8 * FMath::Abs(X - 8) - 8 * FMath::Abs(Y - 8))); });
		return MakeTexturePackage(TEXT("/Game/Textures/T_Wood"), 64, 64, Wood, false, FString(), &OutError)
			&& MakeTexturePackage(TEXT("/Game/Textures/T_Metal"), 32, 32, Metal, false, FString(), &OutError)
			&& MakeTexturePackage(TEXT("/Game/Textures/T_Glow"), 16, 16, Glow, true, FString(), &OutError);
	}

	bool WriteMaterials(FString& OutError)
	{
		FMaterialPackageDesc Wood;
		Wood.PackageName = TEXT("/Game/Materials/M_Wood");
		Wood.BaseColor = FLinearColor(0.45f, 0.28f, 0.12f, 1.0f);
		Wood.Textures = {TEXT("/Game/Textures/T_Wood.T_Wood")};
		FMaterialPackageDesc Metal;
		Metal.PackageName = TEXT("/Game/Materials/M_Metal");
		Metal.BaseColor = FLinearColor(0.6f, 0.62f, 0.66f, 1.0f);
		Metal.Textures = {TEXT("/Game/Textures/T_Metal.T_Metal"), TEXT("/Game/Textures/T_Glow.T_Glow")};
		FMaterialPackageDesc DarkWood;
		DarkWood.PackageName = TEXT("/Game/Materials/MI_Wood_Dark");
		DarkWood.BaseColor = FLinearColor(0.2f, 0.12f, 0.05f, 1.0f);
		DarkWood.Parent = TEXT("/Game/Materials/M_Wood.M_Wood");
		return MakeMaterialPackage(Wood, FString(), OutError) && MakeMaterialPackage(Metal, FString(), OutError)
			&& MakeMaterialPackage(DarkWood, FString(), OutError);
	}

	FStaticMeshPackageDesc MeshDesc(const TCHAR* PackageName, TArray<FTestMeshLOD> LODs, const TCHAR* Material)
	{
		FStaticMeshPackageDesc Desc;
		Desc.PackageName = PackageName;
		Desc.LODs = MoveTemp(LODs);
		Desc.Materials = {Material};
		return Desc;
	}

	// The .uasset keeps the header; the exports move to the .uexp beside it, as a split package stores them.
	bool SplitIntoCompanion(const FString& PackageName, FString& OutError)
	{
		const FString Filename = FPackageName::LongPackageNameToFilename(PackageName, FPackageName::GetAssetPackageExtension());
		TArray<uint8> Bytes;
		FPackageFileInfo Info;
		if (!FFileHelper::LoadFileToArray(Bytes, *Filename) || !ReadPackageFileInfo(Bytes, Info, OutError))
		{
			OutError = FString::Printf(TEXT("cannot read %s back: %s"), *Filename, *OutError);
			return false;
		}
		const int32 HeaderSize = Info.Summary.TotalHeaderSize;
		const TArray<uint8> Header(Bytes.GetData(), HeaderSize);
		const TArray<uint8> Exports(Bytes.GetData() + HeaderSize, Bytes.Num() - HeaderSize);
		return FFileHelper::SaveArrayToFile(Header, *Filename)
			&& FFileHelper::SaveArrayToFile(Exports, *(FPaths::ChangeExtension(Filename, TEXT(".uexp"))));
	}

	bool WriteMeshes(FString& OutError)
	{
		FStaticMeshPackageDesc Table = MeshDesc(TEXT("/Game/Props/SM_Table"), {MakeGridLOD(8, 8, 200.0f), MakeGridLOD(4, 4, 200.0f), MakeGridLOD(1, 1, 200.0f)},
			TEXT("/Game/Materials/M_Wood.M_Wood"));
		Table.LODs[0] = MakeCubeLOD(120.0f);
		FStaticMeshPackageDesc Chair = MeshDesc(TEXT("/Game/Props/椅子"), {MakeCubeLOD(60.0f), MakeGridLOD(2, 2, 60.0f)}, TEXT("/Game/Materials/MI_Wood_Dark.MI_Wood_Dark"));
		FStaticMeshPackageDesc Lamp = MeshDesc(TEXT("/Game/Props/SM_Lamp"), {MakeCubeLOD(30.0f)}, TEXT("/Game/Materials/M_Metal.M_Metal"));
		Lamp.ThumbnailPNG = MakeSolidPNG(64, 64, FColor(200, 200, 210, 255));
		Lamp.SoftPackageReferences = {TEXT("/Game/Textures/T_Glow")};
		FStaticMeshPackageDesc Crate = MeshDesc(TEXT("/Game/Props/SM_Crate"), {MakeCubeLOD(80.0f), MakeGridLOD(1, 1, 80.0f)}, TEXT("/Game/Materials/M_Wood.M_Wood"));
		Crate.bNaniteEnabled = true;
		bool bOk = true;
		for (const FStaticMeshPackageDesc* Desc : {&Table, &Chair, &Lamp, &Crate})
		{
			bOk = bOk && MakeStaticMeshPackage(*Desc, FString(), OutError);
		}
		return bOk && SplitIntoCompanion(TEXT("/Game/Props/SM_Crate"), OutError);
	}

	bool WriteBlueprintAndMap(FString& OutError)
	{
		// A street lamp below a scene root, as the editor gives a new actor Blueprint: a wooden foot and post (the
		// table's cube, scaled), a crossbar, and the metal lamp hanging at each end of it.
		auto Part = [](const TCHAR* Name, const TCHAR* Mesh, FVector3f Location, FVector3f Scale)
		{
			return FBlueprintComponentDesc::MeshBelow(TEXT("DefaultSceneRoot"), Name, Mesh, Location, Scale);
		};
		const TCHAR* const Wood = TEXT("/Game/Props/SM_Table.SM_Table");
		const TCHAR* const Lamp = TEXT("/Game/Props/SM_Lamp.SM_Lamp");
		FBlueprintComponentDesc Root;
		Root.Name = TEXT("DefaultSceneRoot");
		const TArray<FBlueprintComponentDesc> Components = {Root,
			Part(TEXT("Foot"), Wood, FVector3f(0.0f, 0.0f, 12.0f), FVector3f(0.7f, 0.7f, 0.2f)),
			Part(TEXT("Post"), Wood, FVector3f(0.0f, 0.0f, 156.0f), FVector3f(0.15f, 0.15f, 2.2f)),
			Part(TEXT("Crossbar"), Wood, FVector3f(0.0f, 0.0f, 276.0f), FVector3f(1.4f, 0.12f, 0.12f)),
			Part(TEXT("LampLeft"), Lamp, FVector3f(-70.0f, 0.0f, 244.0f), FVector3f(1.5f, 1.5f, 1.5f)),
			Part(TEXT("LampRight"), Lamp, FVector3f(70.0f, 0.0f, 244.0f), FVector3f(1.5f, 1.5f, 1.5f))};
		const bool bBlueprint = MakeBlueprintPackage(TEXT("/Game/Blueprints/BP_LampPost"), TEXT("/Script/Engine.Actor"),
			{TEXT("/Game/Materials/M_Metal.M_Metal")}, FString(), &OutError, {}, Components);
		return bBlueprint
			&& MakeLevelPackage(TEXT("/Game/Maps/L_Showroom"),
				{{TEXT("/Engine/BasicShapes/Plane.Plane"), FVector3f(0.0f, 0.0f, 0.0f)},
					{TEXT("/Game/Props/SM_Table.SM_Table"), FVector3f(0.0f, 0.0f, 60.0f)},
					{TEXT("/Game/Props/椅子.椅子"), FVector3f(-120.0f, 0.0f, 30.0f)},
					{TEXT("/Game/Props/椅子.椅子"), FVector3f(120.0f, 0.0f, 30.0f)},
					{TEXT("/Game/Props/SM_Lamp.SM_Lamp"), FVector3f(0.0f, 0.0f, 135.0f)},
					{TEXT("/Game/Props/SM_Crate.SM_Crate"), FVector3f(300.0f, 200.0f, 40.0f)}},
				FString(), &OutError);
	}
}

int main(int ArgC, char** ArgV)
{
	if (ArgC != 2)
	{
		std::fprintf(stderr, "usage: %s <content folder>\n", ArgV[0]);
		return 2;
	}
	const FString Content = FPaths::ConvertRelativePathToFull(UE::StandIn::Utf8ToFString(ArgV[1]));
	// From scratch: a package left from an earlier sample must not survive (other files are not this program's).
	for (const TCHAR* Pattern : {TEXT("*.uasset"), TEXT("*.umap"), TEXT("*.uexp")})
	{
		TArray<FString> Stale;
		IFileManager::Get().FindFilesRecursive(Stale, *Content, Pattern, true, false);
		for (const FString& File : Stale)
		{
			IFileManager::Get().Delete(*File);
		}
	}
	IFileManager::Get().MakeDirectory(*Content, true);
	FPackageName::RegisterMountPoint(TEXT("/Game/"), Content);
	FString Error;
	if (!WriteTextures(Error) || !WriteMaterials(Error) || !WriteMeshes(Error) || !WriteBlueprintAndMap(Error))
	{
		std::fprintf(stderr, "sample content not written: %s\n", TCHAR_TO_UTF8(*Error));
		return 1;
	}
	std::printf("sample content written to %s\n", TCHAR_TO_UTF8(*Content));
	return 0;
}
