#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"
#include "Stats/Stats.h"

class AActor;

// How a scene query runs. The stand-in's queries test simple collision only (each actor's world bounding box),
// so bTraceComplex is kept but changes nothing; TraceTag and StatId name the query for diagnostics.
struct FCollisionQueryParams
{
	FCollisionQueryParams() = default;
	FCollisionQueryParams(FName InTraceTag, bool bInTraceComplex = false, const AActor* InIgnoreActor = nullptr)
		: TraceTag(InTraceTag), bTraceComplex(bInTraceComplex)
	{
		AddIgnoredActor(InIgnoreActor);
	}
	FCollisionQueryParams(FName InTraceTag, const TStatId& InStatId, bool bInTraceComplex = false, const AActor* InIgnoreActor = nullptr)
		: TraceTag(InTraceTag), StatId(InStatId), bTraceComplex(bInTraceComplex)
	{
		AddIgnoredActor(InIgnoreActor);
	}

	void AddIgnoredActor(const AActor* InIgnoreActor)
	{
		if (InIgnoreActor)
		{
			IgnoredActors.AddUnique(InIgnoreActor);
		}
	}
	void AddIgnoredActors(const TArray<AActor*>& InIgnoreActors)
	{
		for (const AActor* Actor : InIgnoreActors)
		{
			AddIgnoredActor(Actor);
		}
	}
	bool IsIgnored(const AActor* Actor) const { return IgnoredActors.Contains(Actor); }
	const TArray<const AActor*>& GetIgnoredActors() const { return IgnoredActors; }
	void ClearIgnoredActors() { IgnoredActors.Reset(); }

	FName TraceTag;
	TStatId StatId;
	bool bTraceComplex = false;
	bool bReturnPhysicalMaterial = false;

	static const FCollisionQueryParams DefaultQueryParam;

private:
	TArray<const AActor*> IgnoredActors;
};

// How each channel responds to the query; the stand-in's shapes block every channel that is not ignored.
struct FCollisionResponseParams
{
	FCollisionResponseParams(ECollisionResponse DefaultResponse = ECR_Block) : Response(DefaultResponse) {}

	ECollisionResponse Response = ECR_Block;

	static const FCollisionResponseParams DefaultResponseParam;
};

// A named stat for scene queries: the stand-in keeps the name only (see Stats/Stats.h).
#define DECLARE_SCENE_QUERY_STAT_EXTERN(CategoryName, StatName)
#define DECLARE_SCENE_QUERY_STAT(CategoryName, StatName)
#define SCENE_QUERY_STAT_ONLY(StatName) TStatId(FName(TEXT(#StatName)))
#define SCENE_QUERY_STAT_NAME_ONLY(StatName) FName(TEXT(#StatName))
#define SCENE_QUERY_STAT(StatName) SCENE_QUERY_STAT_NAME_ONLY(StatName), SCENE_QUERY_STAT_ONLY(StatName)
