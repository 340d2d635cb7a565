#pragma once

#include "Components/MeshComponent.h"

class UStaticMesh;

class UStaticMeshComponent : public UMeshComponent
{
	DECLARE_STANDIN_CLASS(UStaticMeshComponent, UMeshComponent)

public:
	// False when the mesh is already the one set, or the component may not change (static mobility while
	// registered in a world that has begun play, which never happens in the editor).
	virtual bool SetStaticMesh(UStaticMesh* NewMesh);
	UStaticMesh* GetStaticMesh() const { return StaticMesh; }

	int32 GetNumMaterials() const override;

	// The mesh by its path, as a Blueprint keeps its component templates.
	void SaveStandInData(FStandInExportData& Out) const override;
	void LoadStandInData(const FStandInExportData& In) override;
	void GetStandInReferences(TArray<const UObject*>& OutObjects) const override;
	UMaterialInterface* GetMaterial(int32 ElementIndex) const override;

private:
	TObjectPtr<UStaticMesh> StaticMesh;
};
