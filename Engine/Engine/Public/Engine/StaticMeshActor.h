#pragma once

#include "Components/StaticMeshComponent.h"
#include "GameFramework/Actor.h"

// An actor that shows one static mesh: its root is a static mesh component, "StaticMeshComponent0".
class AStaticMeshActor : public AActor
{
	DECLARE_STANDIN_CLASS(AStaticMeshActor, AActor)

public:
	void PostInitProperties() override;

	UStaticMeshComponent* GetStaticMeshComponent() const { return StaticMeshComponent; }
	void SetMobility(EComponentMobility::Type InMobility);

private:
	TObjectPtr<UStaticMeshComponent> StaticMeshComponent;
};
