#pragma once

#include "CoreTypes.h"

// The pixel formats of textures and render targets that the stand-in holds: 8-bit BGRA on the CPU.
enum EPixelFormat : uint8
{
	PF_Unknown = 0,
	PF_B8G8R8A8,
	PF_R8G8B8A8,
	PF_FloatRGBA,
	PF_MAX,
};

// Bytes of one pixel; 0 for a format the stand-in cannot hold.
inline int32 GetStandInPixelBytes(EPixelFormat Format)
{
	return Format == PF_B8G8R8A8 || Format == PF_R8G8B8A8 ? 4 : 0;
}
