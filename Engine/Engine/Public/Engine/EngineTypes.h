#pragma once

#include "CoreMinimal.h"

enum ECollisionTraceFlag : int32
{
	CTF_UseDefault,
	CTF_UseSimpleAndComplex,
	CTF_UseSimpleAsComplex,
	CTF_UseComplexAsSimple,
	CTF_MAX,
};

// "CTF_UseSimpleAndComplex", as the engine writes the value in registry tags.
const TCHAR* LexToString(ECollisionTraceFlag Flag);
bool LexTryParseString(ECollisionTraceFlag& OutFlag, const TCHAR* Text);

enum class ELightmapType : uint8
{
	Default,
	ForceSurface,
	ForceVolumetric,
};

const TCHAR* LexToString(ELightmapType Type);

enum EBlendMode : int32
{
	BLEND_Opaque,
	BLEND_Masked,
	BLEND_Translucent,
	BLEND_Additive,
	BLEND_Modulate,
	BLEND_AlphaComposite,
	BLEND_AlphaHoldout,
	BLEND_MAX,
};

// The world and actor types (the engine's values).
namespace ECollisionEnabled
{
	enum Type : int32
	{
		NoCollision,
		QueryOnly,
		PhysicsOnly,
		QueryAndPhysics,
		ProbeOnly,
		QueryAndProbe,
	};
}

namespace EComponentMobility
{
	enum Type : int32
	{
		Static,
		Stationary,
		Movable,
	};
}

enum class ETeleportType : uint8
{
	None,
	TeleportPhysics,
	ResetPhysics,
};

enum class ESpawnActorCollisionHandlingMethod : uint8
{
	Undefined,
	AlwaysSpawn,
	AdjustIfPossibleButAlwaysSpawn,
	AdjustIfPossibleButDontSpawnIfColliding,
	DontSpawnIfColliding,
};

namespace EWorldType
{
	enum Type : int32
	{
		None,
		Game,
		Editor,
		PIE,
		EditorPreview,
		GamePreview,
		GameRPC,
		Inactive,
	};
}

// Trace and object channels (the engine's values; the stand-in traces every channel against the same shapes).
enum ECollisionChannel : int32
{
	ECC_WorldStatic,
	ECC_WorldDynamic,
	ECC_Pawn,
	ECC_Visibility,
	ECC_Camera,
	ECC_PhysicsBody,
	ECC_Vehicle,
	ECC_Destructible,
	ECC_MAX = 32,
};

enum ECollisionResponse : int32
{
	ECR_Ignore,
	ECR_Overlap,
	ECR_Block,
	ECR_MAX,
};
