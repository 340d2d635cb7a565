/*
 * Keeps a list of named, typed values for an export and turns it into a byte block and back. The
 * setters go through FindOrAdd, so setting a name again replaces its field, and the getters answer
 * only when both name and type match. Serialize writes magic, version and field count, then each
 * field as name, type byte and value. Parse reads the same order back, so WriteField and
 * ReadFieldValue must change together. A block that fails anywhere leaves the object with no
 * fields.
 */
#include "UObject/StandInExportData.h"

#include "PackageByteReader.h"
#include "PackageByteWriter.h"

namespace
{
	using namespace UE::StandIn::Package;

	// "OXSD" and the block's version, so that a damaged or foreign block is told apart from an empty one.
	constexpr uint32 BlockMagic = 0x4453584Fu;
	// Parse accepts this value alone, so raising it makes it refuse blocks written before.
	constexpr uint32 BlockVersion = 1;

	template <typename T>
	void WriteArray(FByteWriter& Writer, const TArray<T>& Values)
	{
		Writer.WriteInt32(Values.Num());
		// Elements go out as raw memory, which suits only plain types such as the int32, float and
		// uint8 used here. The product is widened first: 600,000,000 floats are 2,400,000,000
		// bytes, too many for an int32.
		Writer.WriteBytes(Values.GetData(), (int64)Values.Num() * (int64)sizeof(T));
	}

	template <typename T>
	bool ReadArray(FByteReader& Reader, TArray<T>& Out)
	{
		int32 Count = 0;
		if (!Reader.ReadCount(Count, (int64)sizeof(T), TEXT("array element")))
		{
			return false;
		}
		// The elements can stay uninitialized because the read below fills them; if it fails,
		// Parse throws the field away.
		Out.SetNumUninitialized(Count);
		return Reader.ReadBytes(Out.GetData(), (int64)Count * (int64)sizeof(T));
	}

	void WriteField(FByteWriter& Writer, const FStandInExportField& Field)
	{
		Writer.WriteString(Field.Name);
		const uint8 Type = (uint8)Field.Type;
		Writer.WriteBytes(&Type, 1);
		switch (Field.Type)
		{
		case EStandInFieldType::Int:
		// Bool shares the 64-bit integer form with Int, and only the type byte tells them apart.
		case EStandInFieldType::Bool:
			Writer.WriteInt64(Field.IntValue);
			break;
		case EStandInFieldType::Float:
			Writer.WriteBytes(&Field.FloatValue, 8);
			break;
		case EStandInFieldType::String:
			Writer.WriteString(Field.StringValue);
			break;
		case EStandInFieldType::Ints:
			WriteArray(Writer, Field.Ints);
			break;
		case EStandInFieldType::Floats:
			WriteArray(Writer, Field.Floats);
			break;
		case EStandInFieldType::Bytes:
			WriteArray(Writer, Field.Bytes);
			break;
		}
	}

	bool ReadFieldValue(FByteReader& Reader, FStandInExportField& Field)
	{
		switch (Field.Type)
		{
		case EStandInFieldType::Int:
		case EStandInFieldType::Bool:
			return Reader.ReadInt64(Field.IntValue);
		case EStandInFieldType::Float:
			return Reader.ReadBytes(&Field.FloatValue, 8);
		case EStandInFieldType::String:
			return Reader.ReadString(Field.StringValue);
		case EStandInFieldType::Ints:
			return ReadArray(Reader, Field.Ints);
		case EStandInFieldType::Floats:
			return ReadArray(Reader, Field.Floats);
		case EStandInFieldType::Bytes:
			return ReadArray(Reader, Field.Bytes);
		}
		// Reached when the type byte matches no case. The size of such a value is unknown, so the
		// fields after it could not be found either.
		return Reader.Fail(EPackageFileFailure::Corrupt, FString::Printf(TEXT("field %s has unknown type %d"), *Field.Name, (int32)Field.Type));
	}
}

// An existing field is reset to defaults but keeps its place, so a change of type leaves no old
// value behind. The reference holds only until Fields next grows; the setters use it at once.
FStandInExportField& FStandInExportData::FindOrAdd(const FString& Name, EStandInFieldType Type)
{
	FStandInExportField* Field = Fields.FindByPredicate([&Name](const FStandInExportField& F) { return F.Name.Equals(Name); });
	if (!Field)
	{
		Field = &Fields.AddDefaulted_GetRef();
		Field->Name = Name;
	}
	*Field = FStandInExportField();
	Field->Name = Name;
	Field->Type = Type;
	return *Field;
}

void FStandInExportData::SetInt(const FString& Name, int64 Value) { FindOrAdd(Name, EStandInFieldType::Int).IntValue = Value; }
void FStandInExportData::SetFloat(const FString& Name, double Value) { FindOrAdd(Name, EStandInFieldType::Float).FloatValue = Value; }
void FStandInExportData::SetBool(const FString& Name, bool bValue) { FindOrAdd(Name, EStandInFieldType::Bool).IntValue = bValue ? 1 : 0; }
void FStandInExportData::SetString(const FString& Name, const FString& Value) { FindOrAdd(Name, EStandInFieldType::String).StringValue = Value; }
void FStandInExportData::SetInts(const FString& Name, TArray<int32> Values) { FindOrAdd(Name, EStandInFieldType::Ints).Ints = MoveTemp(Values); }
void FStandInExportData::SetFloats(const FString& Name, TArray<float> Values) { FindOrAdd(Name, EStandInFieldType::Floats).Floats = MoveTemp(Values); }
void FStandInExportData::SetBytes(const FString& Name, TArray<uint8> Values) { FindOrAdd(Name, EStandInFieldType::Bytes).Bytes = MoveTemp(Values); }

const FStandInExportField* FStandInExportData::FindField(const FString& Name) const
{
	return Fields.FindByPredicate([&Name](const FStandInExportField& F) { return F.Name.Equals(Name); });
}

// Like the other scalar getters, leaves the output untouched when it returns false. There is no
// conversion: GetInt fails on a Bool or Float field.
bool FStandInExportData::GetInt(const FString& Name, int64& OutValue) const
{
	const FStandInExportField* Field = FindField(Name);
	if (!Field || Field->Type != EStandInFieldType::Int)
	{
		return false;
	}
	OutValue = Field->IntValue;
	return true;
}

bool FStandInExportData::GetFloat(const FString& Name, double& OutValue) const
{
	const FStandInExportField* Field = FindField(Name);
	if (!Field || Field->Type != EStandInFieldType::Float)
	{
		return false;
	}
	OutValue = Field->FloatValue;
	return true;
}

bool FStandInExportData::GetBool(const FString& Name, bool& bOutValue) const
{
	const FStandInExportField* Field = FindField(Name);
	if (!Field || Field->Type != EStandInFieldType::Bool)
	{
		return false;
	}
	bOutValue = Field->IntValue != 0;
	return true;
}

bool FStandInExportData::GetString(const FString& Name, FString& OutValue) const
{
	const FStandInExportField* Field = FindField(Name);
	if (!Field || Field->Type != EStandInFieldType::String)
	{
		return false;
	}
	OutValue = Field->StringValue;
	return true;
}

// The array getters point into the stored field. Setting that name again, adding another field or
// calling Parse can leave the pointer stale.
const TArray<int32>* FStandInExportData::GetInts(const FString& Name) const
{
	const FStandInExportField* Field = FindField(Name);
	return Field && Field->Type == EStandInFieldType::Ints ? &Field->Ints : nullptr;
}

const TArray<float>* FStandInExportData::GetFloats(const FString& Name) const
{
	const FStandInExportField* Field = FindField(Name);
	return Field && Field->Type == EStandInFieldType::Floats ? &Field->Floats : nullptr;
}

const TArray<uint8>* FStandInExportData::GetBytes(const FString& Name) const
{
	const FStandInExportField* Field = FindField(Name);
	return Field && Field->Type == EStandInFieldType::Bytes ? &Field->Bytes : nullptr;
}

void FStandInExportData::Serialize(TArray<uint8>& Out) const
{
	FByteWriter Writer;
	Writer.WriteUInt32(BlockMagic);
	Writer.WriteUInt32(BlockVersion);
	Writer.WriteInt32(Fields.Num());
	for (const FStandInExportField& Field : Fields)
	{
		WriteField(Writer, Field);
	}
	Out = MoveTemp(Writer.GetBytes());
}

bool FStandInExportData::Parse(const uint8* Data, int64 Size, FString& OutError)
{
	Fields.Reset();
	FByteReader Reader(Data, Size, Size);
	Reader.SetContext(TEXT("stand-in export data"));
	uint32 Magic = 0;
	uint32 Version = 0;
	int32 Count = 0;
	Reader.ReadUInt32(Magic);
	Reader.ReadUInt32(Version);
	// The header reads are not checked one by one; the error state is tested here, so a block that
	// is too short keeps its own message instead of this one.
	if (!Reader.IsError() && (Magic != BlockMagic || Version != BlockVersion))
	{
		Reader.Fail(EPackageFileFailure::Corrupt, FString::Printf(TEXT("not a stand-in data block (magic 0x%08X, version %u)"), Magic, Version));
	}
	Reader.ReadCount(Count, 6, TEXT("field"));
	for (int32 I = 0; I < Count && !Reader.IsError(); ++I)
	{
		FStandInExportField& Field = Fields.AddDefaulted_GetRef();
		uint8 Type = 0;
		Reader.ReadString(Field.Name);
		Reader.ReadBytes(&Type, 1);
		// The byte may hold a value outside the enum; ReadFieldValue turns that into an error.
		Field.Type = (EStandInFieldType)Type;
		if (!Reader.IsError())
		{
			ReadFieldValue(Reader, Field);
		}
	}
	if (Reader.IsError())
	{
		OutError = Reader.GetError();
		// Drops the fields read before the failure, so callers never see half a block.
		Fields.Reset();
		return false;
	}
	return true;
}
