/*
 * Provides two independent random streams. Rand and FRand share a mutex-guarded Mersenne Twister,
 * seeded from the system until RandInit reseeds it; SRand advances a separate atomic seed, so
 * SRandInit makes its sequence repeatable.
 */
#include "Math/UnrealMathUtility.h"

#include <atomic>
#include <mutex>
#include <random>

namespace
{
	struct FRandomState
	{
		std::mutex Mutex;
		std::mt19937 Engine{std::random_device{}()};
	};

	FRandomState& RandomState()
	{
		// Left allocated so that static destructors can still draw numbers.
		static FRandomState* State = new FRandomState();
		return *State;
	}

	std::atomic<int32>& SRandSeed()
	{
		static std::atomic<int32> Seed{0};
		return Seed;
	}
}

void FMath::RandInit(int32 Seed)
{
	FRandomState& State = RandomState();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	State.Engine.seed((uint32)Seed);
}

int32 FMath::Rand()
{
	FRandomState& State = RandomState();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	return (int32)(State.Engine() & 0x7fffffff);
}

float FMath::FRand()
{
	// 24 random bits give every float in [0, 1) that has an exact step of 2^-24, never 1 itself.
	return (float)(Rand() >> 7) / 16777216.0f;
}

void FMath::SRandInit(int32 Seed)
{
	SRandSeed().store(Seed);
}

int32 FMath::GetRandSeed()
{
	return SRandSeed().load();
}

float FMath::SRand()
{
	// The Numerical Recipes generator: multiplier 1664525 and increment 1013904223.
	int32 Old = SRandSeed().load();
	int32 Next;
	do
	{
		// Unsigned arithmetic makes the overflow wrap. A failed exchange reloads Old, so each
		// concurrent caller takes its own step.
		Next = (int32)((uint32)Old * 1664525u + 1013904223u);
	} while (!SRandSeed().compare_exchange_weak(Old, Next));
	return (float)(((uint32)Next) >> 8) / 16777216.0f;
}
