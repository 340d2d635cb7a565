#pragma once

#include "CoreMinimal.h"
#include "UObject/WeakObjectPtrTemplates.h"

class AActor;
class UPrimitiveComponent;

// What a trace hit: where, the surface's normal there, and the actor and component it belongs to.
struct FHitResult
{
	FHitResult() = default;
	FHitResult(const FVector& Start, const FVector& End) : TraceStart(Start), TraceEnd(End) {}

	// Set when the trace was stopped by something that blocks it.
	bool bBlockingHit = false;
	bool bStartPenetrating = false;
	// Fraction of the way from TraceStart to TraceEnd, and the distance travelled.
	float Time = 1.0f;
	float Distance = 0.0f;
	FVector Location = FVector(0, 0, 0);
	FVector ImpactPoint = FVector(0, 0, 0);
	FVector Normal = FVector(0, 0, 0);
	FVector ImpactNormal = FVector(0, 0, 0);
	FVector TraceStart = FVector(0, 0, 0);
	FVector TraceEnd = FVector(0, 0, 0);
	TWeakObjectPtr<UPrimitiveComponent> Component;

	// Null for a hit on the world itself (the editor's ground plane) or a destroyed actor.
	AActor* GetActor() const;
	UPrimitiveComponent* GetComponent() const;
	void SetActor(AActor* InActor);
	bool IsValidBlockingHit() const { return bBlockingHit && !bStartPenetrating; }

	void Init(const FVector& Start, const FVector& End)
	{
		*this = FHitResult(Start, End);
	}

private:
	TWeakObjectPtr<AActor> HitActor;
};
