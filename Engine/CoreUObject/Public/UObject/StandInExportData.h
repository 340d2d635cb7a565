#pragma once

#include "CoreMinimal.h"

// The export data of packages the stand-in writes itself: a self-describing block of named, typed fields per
// asset (a mesh's vertices and triangles per level of detail, a material's base colour, a texture's pixels).
// Only the stand-in reads it; packages that carry it are marked by the stand-in's custom version, so an engine
// package's tagged properties are never parsed as this.
enum class EStandInFieldType : uint8
{
	Int = 1,
	Float = 2,
	Bool = 3,
	String = 4,
	Ints = 5,
	Floats = 6,
	Bytes = 7,
};

struct FStandInExportField
{
	FString Name;
	EStandInFieldType Type = EStandInFieldType::Int;
	int64 IntValue = 0;
	double FloatValue = 0.0;
	FString StringValue;
	TArray<int32> Ints;
	TArray<float> Floats;
	TArray<uint8> Bytes;
};

class FStandInExportData
{
public:
	// Setting a name that exists replaces its value (and type).
	void SetInt(const FString& Name, int64 Value);
	void SetFloat(const FString& Name, double Value);
	void SetBool(const FString& Name, bool bValue);
	void SetString(const FString& Name, const FString& Value);
	void SetInts(const FString& Name, TArray<int32> Values);
	void SetFloats(const FString& Name, TArray<float> Values);
	void SetBytes(const FString& Name, TArray<uint8> Values);

	// Getters return false when the field is absent or of another type; names compare case-sensitively.
	bool GetInt(const FString& Name, int64& OutValue) const;
	bool GetFloat(const FString& Name, double& OutValue) const;
	bool GetBool(const FString& Name, bool& bOutValue) const;
	bool GetString(const FString& Name, FString& OutValue) const;
	const TArray<int32>* GetInts(const FString& Name) const;
	const TArray<float>* GetFloats(const FString& Name) const;
	const TArray<uint8>* GetBytes(const FString& Name) const;

	const FStandInExportField* FindField(const FString& Name) const;
	const TArray<FStandInExportField>& GetFields() const { return Fields; }
	bool IsEmpty() const { return Fields.IsEmpty(); }

	void Serialize(TArray<uint8>& Out) const;
	// Refuses (with a reason) a block that is damaged, of an unknown field type, or that runs past its end.
	bool Parse(const uint8* Data, int64 Size, FString& OutError);

private:
	FStandInExportField& FindOrAdd(const FString& Name, EStandInFieldType Type);

	TArray<FStandInExportField> Fields;
};
