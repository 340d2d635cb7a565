/*
 * Builds a small preview world holding a subject mesh, a sky sphere and a floor, and creates the
 * view that frames the subject. The constructor makes the world and its backdrop, SetSubject swaps
 * the subject and keeps a copy of its first LOD, and CreateView works out the camera from that
 * copy, so a subject has to be set before a view can exist. The static mesh, skeletal mesh and
 * material scenes each turn their asset into a static mesh and hand it to SetSubject.
 */
#include "ThumbnailHelpers.h"

#include "Components/StaticMeshComponent.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "Materials/MaterialInterface.h"
#include "SceneView.h"
#include "ThumbnailRendering/ThumbnailManager.h"
#include "ThumbnailRendering/ThumbnailRasterizer.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	using UE::StandIn::Thumbnails::FThumbnailGeometry;

	// The sky sphere is a unit sphere scaled far beyond the camera, which stands about four radii from the subject.
	constexpr float SkyRadiusPerSubjectRadius = 40.0f;
	// The floor mesh runs from -1 to 1, so its scale equals its half side: a subject of radius 50
	// gets a floor reaching 300 units each way.
	constexpr float FloorHalfSidePerSubjectRadius = 6.0f;

	// Spawns at the origin without rotation. A null world or mesh gives a null actor, which the
	// callers store and test later.
	AStaticMeshActor* SpawnMeshActor(UWorld* World, UStaticMesh* Mesh)
	{
		if (!World || !Mesh)
		{
			return nullptr;
		}
		AStaticMeshActor* Actor = World->SpawnActor<AStaticMeshActor>(FVector(0.0), FRotator(0.0, 0.0, 0.0));
		if (Actor && Actor->GetStaticMeshComponent())
		{
			Actor->GetStaticMeshComponent()->SetStaticMesh(Mesh);
		}
		return Actor;
	}

	FThumbnailGeometry ToGeometry(const TArray<FVector3f>& Positions, const TArray<int32>& Indices)
	{
		FThumbnailGeometry Geometry;
		Geometry.Positions = Positions;
		Geometry.Indices = Indices;
		return Geometry;
	}

	UStaticMesh* MakeTransientMesh(const TArray<FVector3f>& Positions, const TArray<uint32>& Indices)
	{
		UStaticMesh* Mesh = NewObject<UStaticMesh>(GetTransientPackage(), NAME_None, RF_Transient);
		if (Mesh)
		{
			FStaticMeshLODResources LOD;
			LOD.Positions = Positions;
			LOD.Indices = Indices;
			TArray<FStaticMeshLODResources> LODs;
			LODs.Add(MoveTemp(LOD));
			Mesh->SetLODs(MoveTemp(LODs));
		}
		return Mesh;
	}

	// The sphere that material thumbnails are drawn on, as a mesh of its own.
	UStaticMesh* GetPreviewSphereMesh()
	{
		// Built once and shared by the material scenes. That works because the material is set on
		// each actor's component and not on this mesh.
		static UStaticMesh* const Sphere = []() {
			const FThumbnailGeometry Geometry = UE::StandIn::Thumbnails::MakeSphere(64, 32);
			TArray<uint32> Indices;
			for (const int32 Index : Geometry.Indices)
			{
				Indices.Add((uint32)Index);
			}
			return MakeTransientMesh(Geometry.Positions, Indices);
		}();
		return Sphere;
	}
}

FThumbnailPreviewScene::FThumbnailPreviewScene()
{
	World = UWorld::CreateWorld(EWorldType::EditorPreview, false, NAME_None, nullptr, false);
	UThumbnailManager* Manager = UThumbnailManager::TryGet();
	// Without a manager the scene still has a world and can show a subject, only with no sky or
	// floor.
	if (World && Manager)
	{
		SkyActor = SpawnMeshActor(World, Manager->EditorSkySphere);
		FloorActor = SpawnMeshActor(World, Manager->EditorPlane);
	}
}

FThumbnailPreviewScene::~FThumbnailPreviewScene()
{
	if (!World)
	{
		return;
	}
	// Any of the three may be null. They are destroyed while the world is still usable, before it
	// is marked as garbage.
	for (AActor* Actor : TArray<AActor*>{SubjectActor, SkyActor, FloorActor})
	{
		if (Actor)
		{
			World->DestroyActor(Actor, false, false);
		}
	}
	World->MarkAsGarbage();
}

FSceneInterface* FThumbnailPreviewScene::GetScene() const
{
	return World ? World->Scene : nullptr;
}

// Clears the old subject before looking at the new one, so a null mesh or one without LODs leaves
// the scene empty and CreateView then returns null.
void FThumbnailPreviewScene::SetSubject(UStaticMesh* Mesh, UMaterialInterface* Material)
{
	SubjectPositions.Reset();
	SubjectIndices.Reset();
	if (SubjectActor)
	{
		// World needs no test here, since a subject actor can only have been spawned in one.
		World->DestroyActor(SubjectActor, false, false);
		SubjectActor = nullptr;
	}
	const FStaticMeshRenderData* RenderData = Mesh ? Mesh->GetRenderData() : nullptr;
	if (!World || !RenderData || RenderData->LODResources.IsEmpty())
	{
		return;
	}
	SubjectActor = SpawnMeshActor(World, Mesh);
	if (SubjectActor && Material)
	{
		SubjectActor->GetStaticMeshComponent()->SetMaterial(0, Material);
	}
	const FStaticMeshLODResources& LOD = RenderData->LODResources[0];
	SubjectPositions = LOD.Positions;
	for (const uint32 Index : LOD.Indices)
	{
		// Clamping stops a huge index from turning negative: 0xFFFFFFFF becomes 2147483647, which
		// lies past the end of the vertex array, so framing skips its triangle.
		SubjectIndices.Add((int32)FMath::Min<uint32>(Index, (uint32)MAX_int32));
	}
	PlaceBackdrop();
}

void FThumbnailPreviewScene::PlaceBackdrop()
{
	FBox Bounds(ForceInit);
	for (const FVector3f& Position : SubjectPositions)
	{
		Bounds += FVector(Position);
	}
	// The box stays invalid until a point is added, so a mesh without vertices leaves the backdrop
	// where it was.
	if (!Bounds.IsValid)
	{
		return;
	}
	const FVector Center = Bounds.GetCenter();
	// The lower limit of 1 keeps the backdrop from collapsing around a tiny subject. A cube from
	// -50 to 50 has radius 86.6, giving a sky scale of about 3464 and a floor scale of about 520.
	const double Radius = FMath::Max(Bounds.GetExtent().Size(), 1.0);
	if (SkyActor)
	{
		SkyActor->SetActorLocation(Center);
		SkyActor->SetActorScale3D(FVector(Radius * SkyRadiusPerSubjectRadius));
	}
	if (FloorActor)
	{
		// The floor touches the subject's lowest point. Its Z scale stays 1 because the plane has
		// no thickness.
		FloorActor->SetActorLocation(FVector(Center.X, Center.Y, Bounds.Min.Z));
		FloorActor->SetActorScale3D(FVector(Radius * FloorHalfSidePerSubjectRadius, Radius * FloorHalfSidePerSubjectRadius, 1.0));
	}
}

// The new view is both added to the family's list and returned; this scene keeps no pointer to it.
FSceneView* FThumbnailPreviewScene::CreateView(FSceneViewFamily* ViewFamily, int32 X, int32 Y, uint32 SizeX, uint32 SizeY) const
{
	FVector3f Eye, Forward;
	float FovDegrees = 0.0f;
	// Framing is computed last, after the cheap tests. It fails when no valid triangle spans a
	// measurable size.
	if (!ViewFamily || SizeX == 0 || SizeY == 0 || !SubjectActor
		|| !UE::StandIn::Thumbnails::ComputeThumbnailFraming(ToGeometry(SubjectPositions, SubjectIndices), Eye, Forward, FovDegrees))
	{
		return nullptr;
	}
	FSceneViewInitOptions Options;
	Options.ViewFamily = ViewFamily;
	Options.ViewRect = FIntRect(X, Y, X + (int32)SizeX, Y + (int32)SizeY);
	Options.ViewOrigin = FVector(Eye);
	Options.ViewRotation = FVector(Forward).Rotation();
	Options.FOV = FovDegrees;
	FSceneView* View = new FSceneView(Options);
	ViewFamily->Views.Add(View);
	return View;
}

void FStaticMeshThumbnailScene::SetStaticMesh(UStaticMesh* StaticMesh)
{
	// With a null material no override is set on the component.
	SetSubject(StaticMesh, nullptr);
}

// The scene made this mesh itself, so it retires it here; the skeletal mesh asset is left alone.
FSkeletalMeshThumbnailScene::~FSkeletalMeshThumbnailScene()
{
	if (PoseMesh)
	{
		PoseMesh->MarkAsGarbage();
	}
}

void FSkeletalMeshThumbnailScene::SetSkeletalMesh(USkeletalMesh* InSkeletalMesh)
{
	if (PoseMesh)
	{
		PoseMesh->MarkAsGarbage();
		PoseMesh = nullptr;
	}
	const TArray<FStaticMeshLODResources>* LODs = InSkeletalMesh ? &InSkeletalMesh->GetLODGeometry() : nullptr;
	if (LODs && !LODs->IsEmpty())
	{
		// Only the first LOD's positions and indices are copied, so later changes to the asset do
		// not reach this mesh.
		PoseMesh = MakeTransientMesh((*LODs)[0].Positions, (*LODs)[0].Indices);
	}
	SetSubject(PoseMesh, nullptr);
}

void FMaterialThumbnailScene::SetMaterialInterface(UMaterialInterface* InMaterial)
{
	// A null material passes a null mesh, which empties the scene instead of showing a bare
	// sphere.
	SetSubject(InMaterial ? GetPreviewSphereMesh() : nullptr, InMaterial);
}
