#pragma once

#include "CoreMinimal.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"

enum class EActorIteratorFlags
{
	AllActors = 0x00000000,
	OnlyActiveLevels = 0x00000001,
	SkipPendingKill = 0x00000002,
	OnlySelectedActors = 0x00000004,
};

// Walks the actors of a world's levels that are of a class (the persistent level is the only level here). The
// default mode skips null slots and actors being destroyed, as the engine's does; the list is taken at
// construction, so spawning or destroying while iterating does not disturb the walk.
template <typename T>
class TActorIterator
{
public:
	explicit TActorIterator(const UWorld* InWorld, UClass* InClass = T::StaticClass(),
		EActorIteratorFlags InFlags = (EActorIteratorFlags)((int32)EActorIteratorFlags::OnlyActiveLevels | (int32)EActorIteratorFlags::SkipPendingKill))
		: bSkipPendingKill(((int32)InFlags & (int32)EActorIteratorFlags::SkipPendingKill) != 0)
	{
		if (InWorld && InWorld->PersistentLevel)
		{
			for (AActor* Actor : InWorld->PersistentLevel->Actors)
			{
				if (Actor && Actor->IsA(InClass))
				{
					Actors.Add(Actor);
				}
			}
		}
		SkipUnwanted();
	}

	explicit operator bool() const { return Index < Actors.Num(); }
	T* operator*() const { return static_cast<T*>(Actors[Index]); }
	T* operator->() const { return static_cast<T*>(Actors[Index]); }
	TActorIterator& operator++()
	{
		++Index;
		SkipUnwanted();
		return *this;
	}

private:
	void SkipUnwanted()
	{
		while (Index < Actors.Num() && bSkipPendingKill && (Actors[Index]->IsActorBeingDestroyed() || !IsValid(Actors[Index])))
		{
			++Index;
		}
	}

	TArray<AActor*> Actors;
	int32 Index = 0;
	bool bSkipPendingKill = true;
};

using FActorIterator = TActorIterator<AActor>;
