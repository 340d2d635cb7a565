#pragma once

#include "CoreMinimal.h"

// The feature levels of the rendering hardware; the stand-in renders on the CPU and reports the highest.
namespace ERHIFeatureLevel
{
	enum Type : int32
	{
		ES3_1,
		SM5,
		SM6,
		Num
	};
}

extern ERHIFeatureLevel::Type GMaxRHIFeatureLevel;

enum ERangeCompressionMode
{
	RCM_UNorm,
	RCM_SNorm,
	RCM_MinMaxNorm,
	RCM_MinMax,
};

enum ECubeFace : uint32
{
	CubeFace_PosX = 0,
	CubeFace_NegX,
	CubeFace_PosY,
	CubeFace_NegY,
	CubeFace_PosZ,
	CubeFace_NegZ,
	CubeFace_MAX
};

// How a surface is read back; the stand-in's surfaces are 8-bit, so only the defaults exist here.
class FReadSurfaceDataFlags
{
public:
	FReadSurfaceDataFlags(ERangeCompressionMode InCompressionMode = RCM_UNorm, ECubeFace InCubeFace = CubeFace_MAX)
		: CompressionMode(InCompressionMode), CubeFace(InCubeFace)
	{
	}
	ERangeCompressionMode GetCompressionMode() const { return CompressionMode; }
	ECubeFace GetCubeFace() const { return CubeFace; }

private:
	ERangeCompressionMode CompressionMode;
	ECubeFace CubeFace;
};

// Waits for the render thread's queued work; the stand-in renders at once, so nothing is ever queued.
void FlushRenderingCommands();
