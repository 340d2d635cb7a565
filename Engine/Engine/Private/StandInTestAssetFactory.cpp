/*
 * Builds small asset packages for tests: meshes, materials, textures, blueprints, levels and
 * redirectors. Each maker fills export data with the keys that the asset classes load, has
 * MakeAsset turn it into an asset with matching registry tags, lists the referenced objects as
 * dependencies, and passes the package through Write and Report. Dependency classes are looked up
 * on disk, so referenced packages should be written before the ones that use them. Helpers produce
 * simple geometry and solid PNG pictures.
 */
#include "Testing/StandInTestAssetFactory.h"

#include "Engine/StandInAssetDataKeys.h"
#include "Engine/StandInEngineClasses.h"
#include "IImageWrapperModule.h"
#include "Misc/PackageName.h"
#include "StandInAssetHelpers.h"
#include "UObject/Class.h"
#include "UObject/PackageFileInfo.h"
#include "UObject/StandInPackageWriter.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"

namespace Keys = UE::StandIn::AssetDataKeys;

namespace UE::StandIn::Testing
{
	namespace
	{
		// The registry tags the class gives for this export data: a throwaway object loads it and is dropped.
		TArray<TPair<FString, FString>> TagsFor(const TCHAR* ClassPath, const FStandInExportData& Data)
		{
			TArray<TPair<FString, FString>> Result;
			// Letting the real class load the data and report its own tags keeps the written tags
			// in step with that class, with no second list to maintain here.
			UObject* Probe = StaticConstructObject(FindOrAddClassByPath(ClassPath), GetTransientPackage(), FName(), RF_Transient);
			if (!Probe)
			{
				return Result;
			}
			Probe->LoadStandInData(Data);
			TArray<UObject::FAssetRegistryTag> Tags;
			Probe->GetAssetRegistryTags(Tags);
			for (const UObject::FAssetRegistryTag& Tag : Tags)
			{
				Result.Add(TPair<FString, FString>(Tag.Name.ToString(), Tag.Value));
			}
			// The probe is needed only for its tags, which have been copied by now, so it is
			// released for garbage collection.
			Probe->MarkAsGarbage();
			return Result;
		}

		// The class of an object path: from its package on disk when there is one, else the given default.
		FString ClassOfDependency(const FString& ObjectPath, const TCHAR* DefaultClass)
		{
			FString Filename;
			FPackageFileInfo Info;
			FString Error;
			// Both steps must succeed: the package is found under a mount point and its file
			// information can be read. A package written to a file outside the mount points is not
			// found, and the default class is used.
			if (FPackageName::DoesPackageExist(FPackageName::ObjectPathToPackageName(ObjectPath), &Filename) && ReadPackageFileInfo(Filename, Info, Error))
			{
				if (const FPackageFileExport* Export = Info.FindAssetExport(FPackageName::ObjectPathToObjectName(ObjectPath)))
				{
					return Export->ClassPath;
				}
			}
			return DefaultClass;
		}

		bool Write(FStandInPackageDesc& Desc, const FString& Filename, const FString& Extension, FString& OutError)
		{
			FString Target = Filename;
			// An explicit file name is used as it is, even if the package path has no mount point.
			// The conversion runs just for an empty name and supplies the extension as well.
			if (Target.IsEmpty() && !FPackageName::TryConvertLongPackageNameToFilename(Desc.PackageName, Target, Extension))
			{
				OutError = FString::Printf(TEXT("%s is under no mount point"), *Desc.PackageName);
				return false;
			}
			IFileManager::Get().MakeDirectory(*FPaths::GetPath(Target), true);
			return WriteStandInPackageToFile(Desc, Target, OutError);
		}

		FStandInPackageAsset MakeAsset(const FString& PackageName, const TCHAR* ClassPath, FStandInExportData Data, TArray<uint8> Thumbnail)
		{
			FStandInPackageAsset Asset;
			Asset.Name = FPackageName::GetShortName(PackageName);
			Asset.ClassPath = ClassPath;
			// The tags must be taken before the next lines move Data away; afterwards the probe
			// would load emptied data.
			Asset.Tags = TagsFor(ClassPath, Data);
			Asset.ExportData = MoveTemp(Data);
			Asset.ThumbnailPNG = MoveTemp(Thumbnail);
			return Asset;
		}

		void SaveLOD(FStandInExportData& Data, int32 Index, const FTestMeshLOD& LOD)
		{
			TArray<float> Vertices;
			for (const FVector3f& V : LOD.Vertices)
			{
				Vertices.Append({V.X, V.Y, V.Z});
			}
			// Vectors are flattened to three floats per vertex, so vertex i starts at 3 * i; UVs
			// below take two. Both arrays keep the vertex order that the triangle indices refer
			// to.
			Data.SetFloats(Keys::LODField(Index, Keys::LODVertices), MoveTemp(Vertices));
			Data.SetInts(Keys::LODField(Index, Keys::LODTriangles), LOD.Triangles);
			// The UV field is left out entirely when the LOD has none.
			if (LOD.UVs.Num() > 0)
			{
				TArray<float> UVs;
				for (const FVector2f& UV : LOD.UVs)
				{
					UVs.Append({UV.X, UV.Y});
				}
				Data.SetFloats(Keys::LODField(Index, Keys::LODUVs), MoveTemp(UVs));
			}
		}

		// Error is taken by reference, so callers can run Write inside the same call and its
		// message is still seen here. Makers whose OutError is itself a reference pass null as the
		// last argument, since Write has already filled it.
		bool Report(bool bOk, const FString& Error, FString* OutError)
		{
			if (!bOk)
			{
				UE_LOG(LogStandInAssets, Warning, TEXT("Test asset not written: %s"), *Error);
			}
			if (OutError)
			{
				*OutError = Error;
			}
			return bOk;
		}
	}

	// Builds 24 vertices and 12 triangles. Corners are not shared between faces, because each face
	// needs its own full set of UVs.
	FTestMeshLOD MakeCubeLOD(float Size)
	{
		FTestMeshLOD LOD;
		const float H = Size * 0.5f;
		// Each face: its normal axis and two in-plane axes, four corners, two triangles.
		const FVector3f Normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
		for (const FVector3f& N : Normals)
		{
			// U must not be parallel to the normal, or the cross product below would be zero, so
			// the two Z faces use the X axis instead.
			const FVector3f U = FMath::Abs(N.Z) > 0.5f ? FVector3f(1, 0, 0) : FVector3f(0, 0, 1);
			// V is N x U. For N = (1, 0, 0) and U = (0, 0, 1) this gives (0, -1, 0).
			const FVector3f V = FVector3f(N.Y * U.Z - N.Z * U.Y, N.Z * U.X - N.X * U.Z, N.X * U.Y - N.Y * U.X);
			const int32 Base = LOD.Vertices.Num();
			for (const FVector2f& Corner : {FVector2f(-1, -1), FVector2f(1, -1), FVector2f(1, 1), FVector2f(-1, 1)})
			{
				// With Size 100, H is 50, and the first corner of the +X face is (1, 1, -1) * 50 =
				// (50, 50, -50).
				LOD.Vertices.Add((N + U * Corner.X + V * Corner.Y) * H);
				LOD.UVs.Add(FVector2f((Corner.X + 1) * 0.5f, (Corner.Y + 1) * 0.5f));
			}
			// As U x V equals N, both triangles turn the same way about the outward normal on all
			// six faces.
			LOD.Triangles.Append({Base, Base + 1, Base + 2, Base, Base + 2, Base + 3});
		}
		return LOD;
	}

	FTestMeshLOD MakeGridLOD(int32 QuadsX, int32 QuadsY, float Size)
	{
		FTestMeshLOD LOD;
		// At least one quad each way, which also keeps the divisions below away from zero.
		QuadsX = FMath::Max(1, QuadsX);
		QuadsY = FMath::Max(1, QuadsY);
		// The loops include the end value, since n quads need n + 1 vertices per row. For 2x1
		// quads of Size 100, X takes -50, 0 and 50, giving 6 vertices in all.
		for (int32 Y = 0; Y <= QuadsY; ++Y)
		{
			for (int32 X = 0; X <= QuadsX; ++X)
			{
				LOD.Vertices.Add(FVector3f(Size * ((float)X / QuadsX - 0.5f), Size * ((float)Y / QuadsY - 0.5f), 0.0f));
				LOD.UVs.Add(FVector2f((float)X / QuadsX, (float)Y / QuadsY));
			}
		}
		for (int32 Y = 0; Y < QuadsY; ++Y)
		{
			for (int32 X = 0; X < QuadsX; ++X)
			{
				// A is the quad's first corner and B the one a row further on. In a 2x1 grid the
				// first quad has A = 0 and B = 3, giving triangles 0, 1, 4 and 0, 4, 3.
				const int32 A = Y * (QuadsX + 1) + X;
				const int32 B = A + QuadsX + 1;
				LOD.Triangles.Append({A, A + 1, B + 1, A, B + 1, B});
			}
		}
		return LOD;
	}

	bool MakeStaticMeshPackage(const FStaticMeshPackageDesc& Desc, const FString& Filename, FString& OutError)
	{
		FStandInExportData Data;
		Data.SetInt(Keys::LODs, Desc.LODs.Num());
		for (int32 Index = 0; Index < Desc.LODs.Num(); ++Index)
		{
			SaveLOD(Data, Index, Desc.LODs[Index]);
		}
		Data.SetBool(Keys::NaniteEnabled, Desc.bNaniteEnabled);
		Data.SetBool(Keys::SupportRayTracing, Desc.bSupportRayTracing);
		Data.SetInt(Keys::CollisionComplexity, (int64)Desc.CollisionComplexity);
		Data.SetInt(Keys::CollisionPrims, Desc.CollisionPrims);
		Data.SetString(Keys::LightmapType, LexToString(Desc.LightmapType));
		AssetHelpers::SavePathList(Data, Keys::Materials, Keys::MaterialPrefix, Desc.Materials);
		FStandInPackageDesc Package;
		Package.PackageName = Desc.PackageName;
		Package.SoftPackageReferences = Desc.SoftPackageReferences;
		// Data is moved from here, so all mesh fields have to be set before this line.
		Package.Assets.Add(MakeAsset(Desc.PackageName, TEXT("/Script/Engine.StaticMesh"), MoveTemp(Data), Desc.ThumbnailPNG));
		for (const FString& Material : Desc.Materials)
		{
			// A material instance already on disk is recorded with its own class; Material is the
			// fallback for paths that cannot be found.
			Package.Dependencies.Add({Material, ClassOfDependency(Material, TEXT("/Script/Engine.Material"))});
		}
		return Report(Write(Package, Filename, FPackageName::GetAssetPackageExtension(), OutError), OutError, nullptr);
	}

	bool MakeStaticMeshPackage(const FString& PackageName, const TArray<FString>& Materials, const FString& Filename)
	{
		FStaticMeshPackageDesc Desc;
		Desc.PackageName = PackageName;
		// One cube is the default geometry. This shorter form gives callers just the result, and
		// the reason for a failure goes to the log.
		Desc.LODs.Add(MakeCubeLOD());
		Desc.Materials = Materials;
		FString Error;
		return MakeStaticMeshPackage(Desc, Filename, Error);
	}

	bool MakeMaterialPackage(const FMaterialPackageDesc& Desc, const FString& Filename, FString& OutError)
	{
		FStandInExportData Data;
		Data.SetFloats(Keys::BaseColor, {Desc.BaseColor.R, Desc.BaseColor.G, Desc.BaseColor.B, Desc.BaseColor.A});
		// A parent path alone decides between the two classes: with one, the asset becomes a
		// MaterialInstanceConstant and depends on its parent; without one, it is a Material.
		const bool bInstance = !Desc.Parent.IsEmpty();
		FStandInPackageDesc Package;
		Package.PackageName = Desc.PackageName;
		if (bInstance)
		{
			Data.SetString(Keys::Parent, Desc.Parent);
			Package.Dependencies.Add({Desc.Parent, ClassOfDependency(Desc.Parent, TEXT("/Script/Engine.Material"))});
		}
		AssetHelpers::SavePathList(Data, Keys::Textures, Keys::TexturePrefix, Desc.Textures);
		for (const FString& Texture : Desc.Textures)
		{
			Package.Dependencies.Add({Texture, ClassOfDependency(Texture, TEXT("/Script/Engine.Texture2D"))});
		}
		const TCHAR* ClassPath = bInstance ? TEXT("/Script/Engine.MaterialInstanceConstant") : TEXT("/Script/Engine.Material");
		Package.Assets.Add(MakeAsset(Desc.PackageName, ClassPath, MoveTemp(Data), Desc.ThumbnailPNG));
		return Report(Write(Package, Filename, FPackageName::GetAssetPackageExtension(), OutError), OutError, nullptr);
	}

	bool MakeMaterialPackage(const FString& PackageName, const FLinearColor& BaseColor, const TArray<FString>& Textures, const FString& Filename)
	{
		FMaterialPackageDesc Desc;
		Desc.PackageName = PackageName;
		Desc.BaseColor = BaseColor;
		Desc.Textures = Textures;
		FString Error;
		return MakeMaterialPackage(Desc, Filename, Error);
	}

	bool MakeTexturePackage(const FString& PackageName, int32 Width, int32 Height, TArray<uint8> Pixels, bool bHasAlpha, const FString& Filename, FString* OutError)
	{
		// No pixels with a valid size asks for a test pattern. Other input falls through to the
		// size check below.
		if (Pixels.Num() == 0 && Width > 0 && Height > 0)
		{
			Pixels.SetNumUninitialized(Width * Height * 4);
			for (int32 Index = 0; Index < Width * Height; ++Index)
			{
				// Squares of 8x8 pixels alternate: at width 64, index 0 gives 90, index 8 gives (1
				// + 0) % 2 = 1 and so 200, and index 520 (column 8, row 8) gives 90 again.
				const uint8 Grey = (((Index % Width) / 8 + (Index / Width) / 8) % 2) ? 200 : 90;
				Pixels[Index * 4 + 0] = Grey;
				Pixels[Index * 4 + 1] = Grey;
				Pixels[Index * 4 + 2] = Grey;
				Pixels[Index * 4 + 3] = 255;
			}
		}
		// Pixels are four bytes each, so a 4x4 texture needs exactly 64. A mismatch is reported to
		// both the log and the caller, and no file is written.
		if (Width <= 0 || Height <= 0 || Pixels.Num() != Width * Height * 4)
		{
			return Report(false, FString::Printf(TEXT("%d bytes are not %dx%d BGRA pixels"), Pixels.Num(), Width, Height), OutError);
		}
		FStandInExportData Data;
		Data.SetInt(Keys::SizeX, Width);
		Data.SetInt(Keys::SizeY, Height);
		Data.SetBool(Keys::HasAlpha, bHasAlpha);
		Data.SetString(Keys::PixelFormat, TEXT("PF_B8G8R8A8"));
		Data.SetBytes(Keys::Pixels, MoveTemp(Pixels));
		FStandInPackageDesc Package;
		Package.PackageName = PackageName;
		Package.Assets.Add(MakeAsset(PackageName, TEXT("/Script/Engine.Texture2D"), MoveTemp(Data), {}));
		FString Error;
		return Report(Write(Package, Filename, FPackageName::GetAssetPackageExtension(), Error), Error, OutError);
	}

	namespace
	{
		void AddComponentNodes(FStandInExportData& Data, const TArray<FBlueprintComponentDesc>& Components, TArray<FString>& InOutReferences)
		{
			Data.SetInt(Keys::ComponentNodes, Components.Num());
			for (int32 Index = 0; Index < Components.Num(); ++Index)
			{
				const FBlueprintComponentDesc& Component = Components[Index];
				// Kept as an FString so that + can join it to the property keys, which places
				// these fields under the node's template.
				const FString Template = Keys::NodeTemplatePrefix;
				Data.SetString(Keys::NodeField(Index, Keys::NodeVariable), Component.Name);
				Data.SetString(Keys::NodeField(Index, Keys::NodeParent), Component.Parent);
				// The mesh path selects the class: without one, the node is a plain scene
				// component that only carries a transform.
				Data.SetString(Keys::NodeField(Index, Keys::NodeClass),
					Component.StaticMesh.IsEmpty() ? TEXT("/Script/Engine.SceneComponent") : TEXT("/Script/Engine.StaticMeshComponent"));
				Data.SetFloats(Keys::NodeField(Index, *(Template + Keys::RelativeLocation)), {Component.Location.X, Component.Location.Y, Component.Location.Z});
				Data.SetFloats(Keys::NodeField(Index, *(Template + Keys::RelativeRotation)), {Component.Rotation.X, Component.Rotation.Y, Component.Rotation.Z});
				Data.SetFloats(Keys::NodeField(Index, *(Template + Keys::RelativeScale3D)), {Component.Scale.X, Component.Scale.Y, Component.Scale.Z});
				if (!Component.StaticMesh.IsEmpty())
				{
					Data.SetString(Keys::NodeField(Index, *(Template + Keys::ComponentStaticMesh)), Component.StaticMesh);
					// Several components may use the same mesh, but the package should list it as
					// a dependency once.
					InOutReferences.AddUnique(Component.StaticMesh);
				}
			}
		}
	}

	bool MakeBlueprintPackage(const FString& PackageName, const FString& ParentClass, const TArray<FString>& InReferences, const FString& Filename,
		FString* OutError, TArray<uint8> ThumbnailPNG, const TArray<FBlueprintComponentDesc>& Components)
	{
		FStandInExportData Data;
		Data.SetString(Keys::ParentClass, ParentClass);
		// Copied because the component meshes are added to the list, while the caller's references
		// stay unchanged.
		TArray<FString> References = InReferences;
		if (!Components.IsEmpty())
		{
			// Must run before Data is moved into the asset and before the dependencies are built
			// from References.
			AddComponentNodes(Data, Components, References);
		}
		FStandInPackageDesc Package;
		Package.PackageName = PackageName;
		Package.Assets.Add(MakeAsset(PackageName, TEXT("/Script/Engine.Blueprint"), MoveTemp(Data), MoveTemp(ThumbnailPNG)));
		FStandInPackageAsset Generated;
		// A blueprint package carries two assets: for /Game/BP_Door these are BP_Door and its
		// class BP_Door_C. The second has neither tags nor export data.
		Generated.Name = FPackageName::GetShortName(PackageName) + TEXT("_C");
		Generated.ClassPath = TEXT("/Script/Engine.BlueprintGeneratedClass");
		Package.Assets.Add(MoveTemp(Generated));
		for (const FString& Reference : References)
		{
			Package.Dependencies.Add({Reference, ClassOfDependency(Reference, TEXT("/Script/CoreUObject.Object"))});
		}
		FString Error;
		return Report(Write(Package, Filename, FPackageName::GetAssetPackageExtension(), Error), Error, OutError);
	}

	bool MakeLevelPackage(const FString& PackageName, const TArray<FLevelPlacement>& Placements, const FString& Filename, FString* OutError)
	{
		FStandInExportData Data;
		Data.SetInt(TEXT("Actors"), Placements.Num());
		FStandInPackageDesc Package;
		Package.PackageName = PackageName;
		for (int32 Index = 0; Index < Placements.Num(); ++Index)
		{
			const FLevelPlacement& Placement = Placements[Index];
			// Fields are numbered by placement: the first one uses "Actor0" for its mesh and
			// "Actor0.Location" for its position.
			Data.SetString(FString::Printf(TEXT("Actor%d"), Index), Placement.StaticMesh);
			Data.SetFloats(FString::Printf(TEXT("Actor%d.Location"), Index), {Placement.Location.X, Placement.Location.Y, Placement.Location.Z});
			// Three placements of one mesh give three actor entries but a single dependency.
			if (!Package.Dependencies.ContainsByPredicate([&](const FStandInPackageDependency& D) { return D.ObjectPath == Placement.StaticMesh; }))
			{
				Package.Dependencies.Add({Placement.StaticMesh, ClassOfDependency(Placement.StaticMesh, TEXT("/Script/Engine.StaticMesh"))});
			}
		}
		Package.Assets.Add(MakeAsset(PackageName, TEXT("/Script/Engine.World"), MoveTemp(Data), {}));
		FString Error;
		// Levels take the map extension, unlike the other makers, which use the asset one.
		return Report(Write(Package, Filename, FPackageName::GetMapPackageExtension(), Error), Error, OutError);
	}

	bool MakeRedirectorPackage(const FString& PackageName, const FString& DestinationObjectPath, const FString& DestinationClass, const FString& Filename,
		FString* OutError)
	{
		FStandInExportData Data;
		Data.SetString(Keys::Destination, DestinationObjectPath);
		FStandInPackageDesc Package;
		Package.PackageName = PackageName;
		Package.Assets.Add(MakeAsset(PackageName, TEXT("/Script/CoreUObject.ObjectRedirector"), MoveTemp(Data), {}));
		// The destination's class is the caller's to give and is not looked up, so the target need
		// not exist yet.
		Package.Dependencies.Add({DestinationObjectPath, DestinationClass});
		FString Error;
		return Report(Write(Package, Filename, FPackageName::GetAssetPackageExtension(), Error), Error, OutError);
	}

	TArray<uint8> MakeSolidPNG(int32 Width, int32 Height, FColor Colour)
	{
		TArray<uint8> Raw;
		Raw.SetNumUninitialized(Width * Height * 4);
		for (int32 Index = 0; Index < Width * Height; ++Index)
		{
			// Bytes go in as B, G, R, A to match the BGRA format passed to the encoder; another
			// order would swap red and blue.
			Raw[Index * 4 + 0] = Colour.B;
			Raw[Index * 4 + 1] = Colour.G;
			Raw[Index * 4 + 2] = Colour.R;
			Raw[Index * 4 + 3] = Colour.A;
		}
		TSharedPtr<IImageWrapper> Wrapper = GetImageWrapperModule().CreateImageWrapper(EImageFormat::PNG);
		if (!Wrapper || !Wrapper->SetRaw(Raw.GetData(), Raw.Num(), Width, Height, ERGBFormat::BGRA, 8))
		{
			// An empty array tells the caller that encoding was not possible.
			return {};
		}
		return Wrapper->GetCompressed();
	}
}
