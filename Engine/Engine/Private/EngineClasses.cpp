/*
 * Defines the class objects for the engine types under their script paths, and holds small text
 * helpers for engine enums and command lines. RegisterEngineClasses asks every listed type for its
 * StaticClass, so that each exists before it is looked up by path. The enum functions turn values
 * into names, and for collision flags back again through the same names. The command line parser
 * sorts words into tokens, switches and key-value parameters.
 */
#include "Animation/Skeleton.h"
#include "Commandlets/Commandlet.h"
#include "Engine/Blueprint.h"
#include "Engine/SCS_Node.h"
#include "Engine/SimpleConstructionScript.h"
#include "Engine/EngineTypes.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StandInEngineClasses.h"
#include "Engine/StaticMesh.h"
#include "Engine/Texture2D.h"
#include "Engine/TextureCube.h"
#include "Engine/World.h"
#include "Materials/Material.h"
#include "Materials/MaterialFunction.h"
#include "Materials/MaterialInstanceConstant.h"
#include "Sound/SoundCue.h"
#include "Sound/SoundWave.h"
#include "UObject/ObjectRedirector.h"

// The path is the name the class is known by, and it is the form used in asset references, so
// changing one breaks the lookup of stored data that names it.
IMPLEMENT_STANDIN_CLASS(UStaticMesh, "/Script/Engine.StaticMesh")
IMPLEMENT_STANDIN_CLASS(USkeletalMesh, "/Script/Engine.SkeletalMesh")
IMPLEMENT_STANDIN_CLASS(USkeleton, "/Script/Engine.Skeleton")
IMPLEMENT_STANDIN_CLASS(UMaterialInterface, "/Script/Engine.MaterialInterface")
IMPLEMENT_STANDIN_CLASS(UMaterial, "/Script/Engine.Material")
IMPLEMENT_STANDIN_CLASS(UMaterialInstance, "/Script/Engine.MaterialInstance")
IMPLEMENT_STANDIN_CLASS(UMaterialInstanceConstant, "/Script/Engine.MaterialInstanceConstant")
IMPLEMENT_STANDIN_CLASS(UMaterialFunctionInterface, "/Script/Engine.MaterialFunctionInterface")
IMPLEMENT_STANDIN_CLASS(UMaterialFunction, "/Script/Engine.MaterialFunction")
IMPLEMENT_STANDIN_CLASS(UTexture, "/Script/Engine.Texture")
IMPLEMENT_STANDIN_CLASS(UTexture2D, "/Script/Engine.Texture2D")
IMPLEMENT_STANDIN_CLASS(UTextureCube, "/Script/Engine.TextureCube")
IMPLEMENT_STANDIN_CLASS(UBlueprintCore, "/Script/Engine.BlueprintCore")
IMPLEMENT_STANDIN_CLASS(UBlueprint, "/Script/Engine.Blueprint")
IMPLEMENT_STANDIN_CLASS(UBlueprintGeneratedClass, "/Script/Engine.BlueprintGeneratedClass")
IMPLEMENT_STANDIN_CLASS(USoundBase, "/Script/Engine.SoundBase")
IMPLEMENT_STANDIN_CLASS(USoundWave, "/Script/Engine.SoundWave")
IMPLEMENT_STANDIN_CLASS(USoundCue, "/Script/Engine.SoundCue")
IMPLEMENT_STANDIN_CLASS(UWorld, "/Script/Engine.World")
IMPLEMENT_STANDIN_CLASS(UCommandlet, "/Script/Engine.Commandlet")

namespace UE::StandIn::EngineClasses::Private
{
	// Calls StaticClass on each type while building the list, so the calls run even in builds
	// where check compiles to nothing. The list also covers the redirector and the two
	// construction script classes, which are not defined above. A null class stops the program at
	// the check; otherwise the result is true.
	bool RegisterEngineClasses()
	{
		for (UClass* Class : {UStaticMesh::StaticClass(), USkeletalMesh::StaticClass(), USkeleton::StaticClass(), UMaterialInterface::StaticClass(),
				 UMaterial::StaticClass(), UMaterialInstance::StaticClass(), UMaterialInstanceConstant::StaticClass(),
				 UMaterialFunctionInterface::StaticClass(), UMaterialFunction::StaticClass(), UTexture::StaticClass(), UTexture2D::StaticClass(),
				 UTextureCube::StaticClass(), UBlueprintCore::StaticClass(), UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass(),
				 USoundBase::StaticClass(), USoundWave::StaticClass(), USoundCue::StaticClass(), UWorld::StaticClass(), UCommandlet::StaticClass(),
				 UObjectRedirector::StaticClass(), USimpleConstructionScript::StaticClass(), USCS_Node::StaticClass()})
		{
			check(Class);
		}
		return true;
	}
}

const TCHAR* LexToString(ECollisionTraceFlag Flag)
{
	switch (Flag)
	{
	case CTF_UseSimpleAndComplex:
		return TEXT("CTF_UseSimpleAndComplex");
	case CTF_UseSimpleAsComplex:
		return TEXT("CTF_UseSimpleAsComplex");
	case CTF_UseComplexAsSimple:
		return TEXT("CTF_UseComplexAsSimple");
	// Covers CTF_UseDefault as well as values outside the known set, so the function returns a
	// usable string for any input.
	default:
		return TEXT("CTF_UseDefault");
	}
}

// Compares the text with the LexToString name of each flag, ignoring case, so "ctf_usedefault"
// gives CTF_UseDefault. On no match OutFlag is left untouched. A new flag must be added both to
// this list and to LexToString, since an unnamed one would share the default's text.
bool LexTryParseString(ECollisionTraceFlag& OutFlag, const TCHAR* Text)
{
	for (ECollisionTraceFlag Flag : {CTF_UseDefault, CTF_UseSimpleAndComplex, CTF_UseSimpleAsComplex, CTF_UseComplexAsSimple})
	{
		if (FString(Text).Equals(LexToString(Flag), ESearchCase::IgnoreCase))
		{
			OutFlag = Flag;
			return true;
		}
	}
	return false;
}

const TCHAR* LexToString(ELightmapType Type)
{
	switch (Type)
	{
	case ELightmapType::ForceSurface:
		return TEXT("ForceSurface");
	case ELightmapType::ForceVolumetric:
		return TEXT("ForceVolumetric");
	// Default and any unknown value share this name.
	default:
		return TEXT("Default");
	}
}

void UCommandlet::ParseCommandLine(const TCHAR* CmdLine, TArray<FString>& Tokens, TArray<FString>& Switches)
{
	// For callers that do not want parameters: the pairs are collected here and dropped, while
	// Switches still receives the full "key=value" text.
	TMap<FString, FString> Params;
	ParseCommandLine(CmdLine, Tokens, Switches, Params);
}

// Splits on whitespace and adds to the output arrays without clearing them. For Cook -Map="Rock"
// -quiet, Tokens gets Cook, Switches gets Map="Rock" and quiet, and Params gets Map with the value
// Rock.
void UCommandlet::ParseCommandLine(const TCHAR* CmdLine, TArray<FString>& Tokens, TArray<FString>& Switches, TMap<FString, FString>& Params)
{
	TArray<FString> Words;
	// A null command line is read as an empty one and yields nothing.
	FString(CmdLine ? CmdLine : TEXT("")).ParseIntoArrayWS(Words);
	for (const FString& Word : Words)
	{
		// A leading slash marks a switch just as a dash does, so a word such as /Game/Map lands in
		// Switches and not in Tokens.
		if (!Word.StartsWith(TEXT("-")) && !Word.StartsWith(TEXT("/")))
		{
			Tokens.Add(Word);
			continue;
		}
		const FString Switch = Word.Mid(1);
		Switches.Add(Switch);
		FString Key;
		FString Value;
		// Only a switch with an equals sign becomes a parameter. Quotes are trimmed from the value
		// in Params but stay in the Switches entry, and a repeated key keeps the last value.
		if (Switch.Split(TEXT("="), &Key, &Value))
		{
			Params.Add(Key, Value.TrimQuotes());
		}
	}
}
