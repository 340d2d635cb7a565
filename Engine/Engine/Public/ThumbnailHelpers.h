#pragma once

#include "CoreMinimal.h"

class AActor;
class AStaticMeshActor;
class FSceneInterface;
class FSceneView;
class FSceneViewFamily;
class UMaterialInterface;
class USkeletalMesh;
class UStaticMesh;
class UWorld;

// A small world that shows one asset the way its thumbnail shows it. When it is made, the thumbnail manager's
// backdrop meshes that are set (EditorSkySphere, EditorPlane) become a sky sphere around the subject and a floor
// under it; a reference that is null then leaves it out for the scene's whole life.
class FThumbnailPreviewScene
{
public:
	FThumbnailPreviewScene();
	virtual ~FThumbnailPreviewScene();
	FThumbnailPreviewScene(const FThumbnailPreviewScene&) = delete;
	FThumbnailPreviewScene& operator=(const FThumbnailPreviewScene&) = delete;

	UWorld* GetWorld() const { return World; }
	FSceneInterface* GetScene() const;
	// Adds to the family a view of (X, Y, SizeX, SizeY) from the camera that frames the subject as its thumbnail
	// does, so that a square view lines up pixel for pixel with the thumbnail of the same size. The family owns the
	// view. Null when the scene has no subject with geometry to frame.
	FSceneView* CreateView(FSceneViewFamily* ViewFamily, int32 X, int32 Y, uint32 SizeX, uint32 SizeY) const;

	bool HasSkySphere() const { return SkyActor != nullptr; }
	bool HasFloor() const { return FloorActor != nullptr; }

protected:
	// Shows the mesh at the world's origin (null removes the subject); Material, when set, overrides its first slot.
	void SetSubject(UStaticMesh* Mesh, UMaterialInterface* Material);

private:
	void PlaceBackdrop();

	UWorld* World = nullptr;
	AStaticMeshActor* SubjectActor = nullptr;
	AStaticMeshActor* SkyActor = nullptr;
	AStaticMeshActor* FloorActor = nullptr;
	// The subject's geometry, which the camera is fitted to.
	TArray<FVector3f> SubjectPositions;
	TArray<int32> SubjectIndices;
};

class FStaticMeshThumbnailScene : public FThumbnailPreviewScene
{
public:
	void SetStaticMesh(UStaticMesh* StaticMesh);
};

// The stand-in shows a skeletal mesh in its reference pose: its first level of detail as it is stored.
class FSkeletalMeshThumbnailScene : public FThumbnailPreviewScene
{
public:
	~FSkeletalMeshThumbnailScene() override;
	void SetSkeletalMesh(USkeletalMesh* InSkeletalMesh);

private:
	UStaticMesh* PoseMesh = nullptr;
};

// A material on the preview sphere.
class FMaterialThumbnailScene : public FThumbnailPreviewScene
{
public:
	void SetMaterialInterface(UMaterialInterface* InMaterial);
};
