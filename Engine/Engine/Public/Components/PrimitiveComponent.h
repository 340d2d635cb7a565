#pragma once

#include "Components/SceneComponent.h"

class UMaterialInterface;

// A component that renders and collides. The stand-in keeps the settings the editor and callers read back.
class UPrimitiveComponent : public USceneComponent
{
	DECLARE_STANDIN_CLASS(UPrimitiveComponent, USceneComponent)

public:
	uint8 CastShadow : 1 = true;

	void SetCastShadow(bool bNewCastShadow) { CastShadow = bNewCastShadow; }
	void SetCollisionEnabled(ECollisionEnabled::Type NewType) { CollisionEnabled = NewType; }
	ECollisionEnabled::Type GetCollisionEnabled() const { return CollisionEnabled; }
	bool IsCollisionEnabled() const { return CollisionEnabled != ECollisionEnabled::NoCollision; }

	virtual int32 GetNumMaterials() const { return 0; }
	virtual UMaterialInterface* GetMaterial(int32 ElementIndex) const { return nullptr; }

private:
	ECollisionEnabled::Type CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
};
