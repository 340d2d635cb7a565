#include "Serialization/Archive.h"

#include <climits>
#include <cstring>

DEFINE_LOG_CATEGORY(LogSerialization)

namespace
{
	// A string needs Latin-1 bytes only when every unit fits below 128; anything else keeps its exact
	// UTF-16 form, as the engine decides.
	bool IsPureAnsi(const FString& Str)
	{
		for (TCHAR C : Str)
		{
			if (C >= 128)
			{
				return false;
			}
		}
		return true;
	}

	void SaveString(FArchive& Ar, FString& Str)
	{
		const bool bUnicode = Ar.IsForcingUnicode() || !IsPureAnsi(Str);
		const int32 Num = Str.IsEmpty() ? 0 : Str.Len() + 1;
		int32 SaveNum = bUnicode ? -Num : Num;
		Ar << SaveNum;
		if (Num == 0)
		{
			return;
		}
		if (bUnicode)
		{
			Ar.Serialize(const_cast<TCHAR*>(*Str), (int64)Num * (int64)sizeof(TCHAR));
			return;
		}
		TArray<uint8> Bytes;
		Bytes.SetNumZeroed(Num);
		for (int32 Index = 0; Index < Str.Len(); ++Index)
		{
			Bytes[Index] = (uint8)Str[Index];
		}
		Ar.Serialize(Bytes.GetData(), Num);
	}

	// The stored terminator is dropped; a string whose terminator is missing or early keeps the text
	// before the first zero, so damaged data can never yield an embedded zero.
	void TrimToTerminator(std::u16string& Units)
	{
		const size_t Zero = Units.find(u'\0');
		if (Zero != std::u16string::npos)
		{
			Units.resize(Zero);
		}
	}

	void LoadString(FArchive& Ar, FString& Str)
	{
		// Cleared, not freed: a reader that loads into the same string again reuses its buffer.
		Str.GetStdMutable().clear();
		int32 SaveNum = 0;
		Ar << SaveNum;
		if (Ar.IsError() || SaveNum == 0)
		{
			return;
		}
		const bool bUnicode = SaveNum < 0;
		if (SaveNum == INT_MIN)
		{
			UE_LOG(LogSerialization, Warning, TEXT("%s: refused a string of impossible length"), *Ar.GetArchiveName());
			Ar.SetCriticalError();
			return;
		}
		const int64 Num = bUnicode ? -(int64)SaveNum : (int64)SaveNum;
		const int64 Bytes = Num * (bUnicode ? 2 : 1);
		if (!Ar.CanLoadBytes(Bytes))
		{
			UE_LOG(LogSerialization, Warning, TEXT("%s: refused a string of %lld characters (damaged length)"), *Ar.GetArchiveName(), (long long)Num);
			return;
		}
		std::u16string& Units = Str.GetStdMutable();
		if (bUnicode)
		{
			Units.resize((size_t)Num);
			Ar.Serialize(Units.data(), Bytes);
		}
		else
		{
			// The narrow bytes land in the front half of the string's own buffer and are widened from the
			// back, so no byte is overwritten before it is read and no second buffer is needed.
			Units.resize((size_t)Num);
			uint8* const Narrow = reinterpret_cast<uint8*>(Units.data());
			Ar.Serialize(Narrow, Bytes);
			for (size_t Index = (size_t)Num; Index-- > 0;)
			{
				const uint8 Byte = Narrow[Index];
				Units[Index] = (TCHAR)Byte;
			}
		}
		if (Ar.IsError())
		{
			Str.Empty();
			return;
		}
		TrimToTerminator(Units);
	}
}

void FArchive::Serialize(void* V, int64 Length)
{
	// The base archive has no data: a loader gets zeroes rather than whatever was in memory.
	if (ArIsLoading && V && Length > 0)
	{
		std::memset(V, 0, (size_t)Length);
	}
}

bool FArchive::AtEnd()
{
	const int64 Pos = Tell();
	return Pos != INDEX_NONE && Pos >= TotalSize();
}

FArchive& FArchive::operator<<(FName& Value)
{
	if (IsLoading())
	{
		FString Text;
		*this << Text;
		Value = IsError() ? FName() : FName(*Text);
		return *this;
	}
	FString Text = Value.ToString();
	*this << Text;
	return *this;
}

bool FArchive::CanLoadBytes(int64 Length)
{
	if (ArIsError || Length < 0)
	{
		ArIsError = true;
		return false;
	}
	if (ArMaxSerializeSize > 0 && Length > ArMaxSerializeSize)
	{
		SetCriticalError();
		return false;
	}
	const int64 Size = TotalSize();
	const int64 Pos = Tell();
	const bool bSized = Size >= 0 && Pos >= 0;
	// Without a known end, a single value of more than a gigabyte is taken as damage, not data.
	if ((bSized && Length > Size - Pos) || (!bSized && Length > (int64(1) << 30)))
	{
		ArIsError = true;
		return false;
	}
	return true;
}

FArchive& operator<<(FArchive& Ar, bool& V)
{
	uint32 Stored = V ? 1 : 0;
	Ar.Serialize(&Stored, sizeof(Stored));
	if (Ar.IsLoading())
	{
		if (Stored > 1)
		{
			Ar.SetError();
		}
		V = Stored != 0;
	}
	return Ar;
}

FArchive& operator<<(FArchive& Ar, FString& V)
{
	if (Ar.IsLoading())
	{
		LoadString(Ar, V);
	}
	else
	{
		SaveString(Ar, V);
	}
	return Ar;
}
