/*
 * Traces a line through a world by testing it against the bounding boxes of the persistent level's
 * actors and, in editor worlds, a ground plane. GetActorQueryBox merges an actor's colliding
 * static mesh components into one world box, and an actor without such a box cannot be hit. Ground
 * and box tests both give the hit time as a fraction of the segment, so LineTraceSingleByChannel
 * can compare them, keep the nearest and let FillHit turn it into the result.
 */
#include "Engine/World.h"

#include "CollisionQueryParams.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/HitResult.h"
#include "Engine/Level.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "GameFramework/Actor.h"

const FCollisionQueryParams FCollisionQueryParams::DefaultQueryParam(FName(TEXT("DefaultQueryParam")), TStatId(), true);
const FCollisionResponseParams FCollisionResponseParams::DefaultResponseParam;

AActor* FHitResult::GetActor() const
{
	return HitActor.Get();
}

UPrimitiveComponent* FHitResult::GetComponent() const
{
	return Component.Get();
}

void FHitResult::SetActor(AActor* InActor)
{
	HitActor = InActor;
}

namespace
{
	FBox TransformBox(const FBox& Local, const FTransform& Transform)
	{
		// Most placed actors are not rotated: their box only scales and moves.
		if (Transform.GetRotation().IsIdentity())
		{
			// A negative scale swaps the ends: X from -10 to 20 at scale -1 gives 10 and -20, so
			// minimum and maximum are taken again.
			const FVector A = Local.Min * Transform.GetScale3D() + Transform.GetLocation();
			const FVector B = Local.Max * Transform.GetScale3D() + Transform.GetLocation();
			return FBox(A.ComponentMin(B), A.ComponentMax(B));
		}
		FBox World(ForceInit);
		// The three bits of Corner pick max or min for X, Y and Z: 5 is binary 101, giving Max.X,
		// Min.Y, Max.Z. The result encloses the rotated box and can be larger than it.
		for (int32 Corner = 0; Corner < 8; ++Corner)
		{
			const FVector Point((Corner & 1) ? Local.Max.X : Local.Min.X, (Corner & 2) ? Local.Max.Y : Local.Min.Y, (Corner & 4) ? Local.Max.Z : Local.Min.Z);
			World += Transform.TransformPosition(Point);
		}
		return World;
	}

	struct FSegmentHit
	{
		double Time = 0.0;
		FVector Normal = FVector(0, 0, 0);
	};

	// Slab test of the segment Start + t * Delta, t in [0, 1]; the normal is that of the face entered. A segment
	// that starts inside the box hits at t = 0, facing back along the segment.
	bool IntersectSegmentBox(const FVector& Start, const FVector& Delta, const FBox& Box, FSegmentHit& OutHit)
	{
		double Enter = 0.0, Exit = 1.0;
		int32 EnterAxis = -1;
		for (int32 Axis = 0; Axis < 3; ++Axis)
		{
			const double S = Start[Axis], D = Delta[Axis];
			// The segment runs parallel to this pair of faces, so there is no crossing to divide
			// for; the start has to lie between them already.
			if (FMath::Abs(D) < 1e-12)
			{
				if (S < Box.Min[Axis] || S > Box.Max[Axis])
				{
					return false;
				}
				continue;
			}
			double T0 = (Box.Min[Axis] - S) / D, T1 = (Box.Max[Axis] - S) / D;
			if (T0 > T1)
			{
				std::swap(T0, T1);
			}
			// Strict, with Enter starting at 0, so a start inside the box or exactly on its face
			// leaves EnterAxis at -1. With Start.X -100, Delta.X 400 and a box from 0 to 100, T0
			// is 0.25 and T1 is 0.5.
			if (T0 > Enter)
			{
				Enter = T0;
				EnterAxis = Axis;
			}
			Exit = FMath::Min(Exit, T1);
			// Also rejects a box behind the start, where Exit falls below 0, and one past the end,
			// where Enter exceeds 1.
			if (Enter > Exit)
			{
				return false;
			}
		}
		OutHit.Time = Enter;
		OutHit.Normal = FVector(0, 0, 0);
		if (EnterAxis >= 0)
		{
			OutHit.Normal[EnterAxis] = Delta[EnterAxis] > 0.0 ? -1.0 : 1.0;
		}
		else
		{
			OutHit.Normal = -Delta.GetSafeNormal();
		}
		return true;
	}

	// The editor's ground: a plane at Z = 0 that blocks what comes from above.
	bool IntersectGround(const FVector& Start, const FVector& Delta, FSegmentHit& OutHit)
	{
		if (Start.Z < 0.0 || Delta.Z >= 0.0 || Start.Z + Delta.Z > 0.0)
		{
			return false;
		}
		// From Z 300 with Delta.Z -400 this gives 0.75; the checks above rule out a zero Delta.Z.
		OutHit.Time = -Start.Z / Delta.Z;
		OutHit.Normal = FVector(0, 0, 1);
		return true;
	}

	void FillHit(FHitResult& OutHit, const FVector& Start, const FVector& Delta, const FSegmentHit& Hit, AActor* Actor)
	{
		OutHit.bBlockingHit = true;
		// A hit at time 0 on the ground has no actor and is not reported as penetrating.
		OutHit.bStartPenetrating = Hit.Time <= 0.0 && Actor != nullptr;
		OutHit.Time = (float)Hit.Time;
		OutHit.Distance = (float)(Delta.Size() * Hit.Time);
		OutHit.Location = Start + Delta * Hit.Time;
		OutHit.ImpactPoint = OutHit.Location;
		OutHit.Normal = Hit.Normal;
		OutHit.ImpactNormal = Hit.Normal;
		OutHit.SetActor(Actor);
		OutHit.Component = Actor ? Actor->FindComponentByClass<UStaticMeshComponent>() : nullptr;
	}
}

namespace UE::StandIn
{
	bool GetActorQueryBox(const AActor* Actor, FBox& OutBox)
	{
		OutBox = FBox(ForceInit);
		if (!IsValid(Actor) || Actor->IsActorBeingDestroyed() || !Actor->GetActorEnableCollision())
		{
			return false;
		}
		auto AddComponent = [&OutBox](const UStaticMeshComponent* Component) {
			const UStaticMesh* Mesh = Component ? Component->GetStaticMesh() : nullptr;
			if (Mesh && Component->IsCollisionEnabled() && Component->GetCollisionEnabled() != ECollisionEnabled::PhysicsOnly)
			{
				OutBox += TransformBox(Mesh->GetBoundingBox(), Component->GetComponentTransform());
			}
		};
		// A static mesh actor's one component is found without listing the actor's components (traces test
		// every actor of the level).
		if (const AStaticMeshActor* MeshActor = Cast<AStaticMeshActor>(Actor))
		{
			AddComponent(MeshActor->GetStaticMeshComponent());
			return OutBox.IsValid != 0;
		}
		TArray<UStaticMeshComponent*> Components;
		Actor->GetComponents(Components);
		for (const UStaticMeshComponent* Component : Components)
		{
			AddComponent(Component);
		}
		return OutBox.IsValid != 0;
	}
}

void UWorld::PostInitProperties()
{
	Super::PostInitProperties();
	SceneStorage = MakeUnique<FSceneInterface>(this);
	Scene = SceneStorage.Get();
}

bool UWorld::LineTraceSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
	const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam) const
{
	OutHit.Init(Start, End);
	if (ResponseParam.Response == ECR_Ignore)
	{
		return false;
	}
	const FVector Delta = End - Start;
	FSegmentHit Best;
	// Real hits are at most 1, so 2 stands for no hit yet.
	Best.Time = 2.0;
	AActor* BestActor = nullptr;
	FSegmentHit Hit;
	if (WorldType == EWorldType::Editor && IntersectGround(Start, Delta, Hit))
	{
		Best = Hit;
	}
	if (PersistentLevel)
	{
		for (AActor* Actor : PersistentLevel->Actors)
		{
			FBox Box;
			if (Params.IsIgnored(Actor) || !UE::StandIn::GetActorQueryBox(Actor, Box))
			{
				continue;
			}
			// Strict, so on equal times the earlier candidate stays: the ground before an actor,
			// then the actor earlier in Actors.
			if (IntersectSegmentBox(Start, Delta, Box, Hit) && Hit.Time < Best.Time)
			{
				Best = Hit;
				BestActor = Actor;
			}
		}
	}
	if (Best.Time > 1.0)
	{
		return false;
	}
	FillHit(OutHit, Start, Delta, Best, BestActor);
	return true;
}
