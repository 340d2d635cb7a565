#pragma once

#include "CoreTypes.h"
#include "HAL/PlatformTime.h"

// A moment of the application's clock as renderers see it: real time and world time since start.
class FGameTime
{
public:
	FGameTime() = default;
	static FGameTime CreateUndilated(double InRealTimeSeconds, double InDeltaRealTimeSeconds)
	{
		FGameTime Time;
		Time.RealTimeSeconds = InRealTimeSeconds;
		Time.WorldTimeSeconds = InRealTimeSeconds;
		Time.DeltaRealTimeSeconds = InDeltaRealTimeSeconds;
		Time.DeltaWorldTimeSeconds = InDeltaRealTimeSeconds;
		return Time;
	}
	// The stand-in's one clock (frozen in tests) gives the time since start.
	static FGameTime GetTimeSinceAppStart() { return CreateUndilated(FPlatformTime::Seconds(), 0.0); }

	double GetRealTimeSeconds() const { return RealTimeSeconds; }
	double GetWorldTimeSeconds() const { return WorldTimeSeconds; }
	float GetDeltaRealTimeSeconds() const { return (float)DeltaRealTimeSeconds; }
	float GetDeltaWorldTimeSeconds() const { return (float)DeltaWorldTimeSeconds; }

private:
	double RealTimeSeconds = 0.0;
	double WorldTimeSeconds = 0.0;
	double DeltaRealTimeSeconds = 0.0;
	double DeltaWorldTimeSeconds = 0.0;
};
