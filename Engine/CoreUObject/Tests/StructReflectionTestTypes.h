#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ScriptStruct.h"

// Small reflected structs for the reflection and binary-form tests; described in StructReflectionTests.cpp.
USTRUCT()
struct FReflectionTestInner
{
	GENERATED_BODY()

	UPROPERTY()
	FString Label;

	UPROPERTY()
	int64 Size = -1;
};

USTRUCT()
struct FReflectionTestRecord
{
	GENERATED_BODY()

	UPROPERTY()
	int32 Count = 7;

	UPROPERTY()
	bool bEnabled = false;

	UPROPERTY()
	FString Title;

	UPROPERTY()
	TArray<int32> Numbers;

	UPROPERTY()
	TArray<FString> Words;

	UPROPERTY()
	FReflectionTestInner Single;

	UPROPERTY()
	TArray<FReflectionTestInner> Items;

	UPROPERTY()
	double Ratio = 0.5;

	UPROPERTY()
	float Scale = 2.0f;

	UPROPERTY()
	FName Tag;

	UPROPERTY()
	FText Caption;

	UPROPERTY()
	uint8 Byte = 3;

	// Not reflected: must be left alone by every reflected operation.
	FString RuntimeOnly = TEXT("runtime");
};

// The same record as an older build knew it: fewer fields, for the skip tests.
USTRUCT()
struct FReflectionTestOldRecord
{
	GENERATED_BODY()

	UPROPERTY()
	int32 Count = 0;

	UPROPERTY()
	FString Title;
};
