#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Containers/UnrealString.h"
#include "Logging/LogMacros.h"
#include "UObject/NameTypes.h"

#include <type_traits>

DECLARE_LOG_CATEGORY_EXTERN(LogSerialization, Log, All)

// Base of every binary archive: one class both loads and saves, so a type writes a single operator<<
// that works in both directions. Values are little-endian, as on every platform the engine ships on.
// Once an archive is in error, loaders hand out zeroes and never touch memory past their data.
class FArchive
{
public:
	FArchive() = default;
	FArchive(const FArchive&) = default;
	FArchive& operator=(const FArchive&) = default;
	virtual ~FArchive() = default;

	virtual void Serialize(void* V, int64 Length);
	virtual int64 Tell() { return INDEX_NONE; }
	virtual int64 TotalSize() { return INDEX_NONE; }
	virtual bool AtEnd();
	virtual void Seek(int64 InPos) { (void)InPos; }
	virtual void Flush() {}
	virtual bool Close() { return !ArIsError; }
	virtual FString GetArchiveName() const { return TEXT("FArchive"); }
	// Names travel as their text: there is no name table in a plain binary archive.
	virtual FArchive& operator<<(FName& Value);

	void ByteOrderSerialize(void* V, int64 Length) { Serialize(V, Length); }

	bool IsLoading() const { return ArIsLoading; }
	bool IsSaving() const { return ArIsSaving; }
	bool IsPersistent() const { return ArIsPersistent; }
	bool IsError() const { return ArIsError; }
	bool GetError() const { return ArIsError; }
	bool IsCriticalError() const { return ArIsCriticalError; }
	bool IsForcingUnicode() const { return ArForceUnicode; }
	bool IsTextFormat() const { return false; }
	bool IsByteSwapping() const { return false; }
	void SetError() { ArIsError = true; }
	void SetCriticalError()
	{
		ArIsError = true;
		ArIsCriticalError = true;
	}
	void ClearError()
	{
		ArIsError = false;
		ArIsCriticalError = false;
	}
	void SetIsLoading(bool bInIsLoading) { ArIsLoading = bInIsLoading; }
	void SetIsSaving(bool bInIsSaving) { ArIsSaving = bInIsSaving; }
	void SetIsPersistent(bool bInIsPersistent) { ArIsPersistent = bInIsPersistent; }
	void SetForceUnicode(bool bInForceUnicode) { ArForceUnicode = bInForceUnicode; }
	int64 GetMaxSerializeSize() const { return ArMaxSerializeSize; }
	void SetMaxSerializeSize(int64 InMax) { ArMaxSerializeSize = InMax; }

	// Stand-in guard for loaders: whether Length more bytes can be read. When not (negative length, past
	// the end of a sized archive, over the size limit) the archive is put in error, so a damaged length
	// read from data never turns into a huge allocation or a read past the end.
	bool CanLoadBytes(int64 Length);

	friend FArchive& operator<<(FArchive& Ar, int8& V) { Ar.Serialize(&V, 1); return Ar; }
	friend FArchive& operator<<(FArchive& Ar, uint8& V) { Ar.Serialize(&V, 1); return Ar; }
	friend FArchive& operator<<(FArchive& Ar, int16& V) { Ar.Serialize(&V, 2); return Ar; }
	friend FArchive& operator<<(FArchive& Ar, uint16& V) { Ar.Serialize(&V, 2); return Ar; }
	friend FArchive& operator<<(FArchive& Ar, int32& V) { Ar.Serialize(&V, 4); return Ar; }
	friend FArchive& operator<<(FArchive& Ar, uint32& V) { Ar.Serialize(&V, 4); return Ar; }
	friend FArchive& operator<<(FArchive& Ar, int64& V) { Ar.Serialize(&V, 8); return Ar; }
	friend FArchive& operator<<(FArchive& Ar, uint64& V) { Ar.Serialize(&V, 8); return Ar; }
	friend FArchive& operator<<(FArchive& Ar, float& V) { Ar.Serialize(&V, 4); return Ar; }
	friend FArchive& operator<<(FArchive& Ar, double& V) { Ar.Serialize(&V, 8); return Ar; }
	friend FArchive& operator<<(FArchive& Ar, char16_t& V) { Ar.Serialize(&V, 2); return Ar; }
	// A bool is stored as 32 bits; any value other than 0 or 1 marks the data as damaged.
	friend FArchive& operator<<(FArchive& Ar, bool& V);
	// Length with sign, then the characters with a terminating zero: positive for one byte per character
	// (Latin-1), negative for UTF-16 code units; 0 for the empty string.
	friend FArchive& operator<<(FArchive& Ar, FString& V);

	template <typename EnumType, typename = std::enable_if_t<std::is_enum_v<EnumType>>>
	friend FArchive& operator<<(FArchive& Ar, EnumType& V)
	{
		return Ar << reinterpret_cast<std::underlying_type_t<EnumType>&>(V);
	}

protected:
	bool ArIsLoading = false;
	bool ArIsSaving = false;
	bool ArIsPersistent = false;
	bool ArIsError = false;
	bool ArIsCriticalError = false;
	bool ArForceUnicode = false;
	// 0 = no limit beyond the archive's own size.
	int64 ArMaxSerializeSize = 0;
};

namespace UE::StandIn::Private
{
	// Element types whose in-memory bytes are their stored form (bool is not: it is stored as 32 bits).
	template <typename T>
	inline constexpr bool TCanBulkSerialize = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

	// Reads an element count and checks it against what is left, assuming each element needs at least
	// MinBytes bytes in the archive.
	inline bool LoadCount(FArchive& Ar, int32& OutCount, int64 MinBytes)
	{
		Ar << OutCount;
		if (Ar.IsError() || OutCount < 0 || !Ar.CanLoadBytes((int64)OutCount * MinBytes))
		{
			Ar.SetError();
			OutCount = 0;
			return false;
		}
		return true;
	}
}

template <typename T, typename A>
FArchive& operator<<(FArchive& Ar, TArray<T, A>& Array)
{
	using namespace UE::StandIn::Private;
	if (Ar.IsLoading())
	{
		Array.Empty();
		int32 Count = 0;
		if (!LoadCount(Ar, Count, TCanBulkSerialize<T> ? (int64)sizeof(T) : 1))
		{
			return Ar;
		}
		if constexpr (TCanBulkSerialize<T>)
		{
			Array.SetNumZeroed(Count);
			Ar.Serialize(Array.GetData(), (int64)Count * (int64)sizeof(T));
		}
		else
		{
			for (int32 Index = 0; Index < Count && !Ar.IsError(); ++Index)
			{
				Ar << Array.AddDefaulted_GetRef();
			}
		}
		return Ar;
	}
	int32 Count = Array.Num();
	Ar << Count;
	if constexpr (TCanBulkSerialize<T>)
	{
		Ar.Serialize(Array.GetData(), (int64)Count * (int64)sizeof(T));
	}
	else
	{
		for (T& Element : Array)
		{
			Ar << Element;
		}
	}
	return Ar;
}

template <typename K, typename V, typename SA, typename KF>
FArchive& operator<<(FArchive& Ar, TMap<K, V, SA, KF>& Map)
{
	if (Ar.IsLoading())
	{
		Map.Empty();
		int32 Count = 0;
		if (!UE::StandIn::Private::LoadCount(Ar, Count, 1))
		{
			return Ar;
		}
		for (int32 Index = 0; Index < Count && !Ar.IsError(); ++Index)
		{
			K Key{};
			V Value{};
			Ar << Key << Value;
			Map.Add(MoveTemp(Key), MoveTemp(Value));
		}
		return Ar;
	}
	int32 Count = Map.Num();
	Ar << Count;
	for (auto& Pair : Map)
	{
		Ar << const_cast<K&>(Pair.Key) << Pair.Value;
	}
	return Ar;
}

template <typename T, typename KF, typename A>
FArchive& operator<<(FArchive& Ar, TSet<T, KF, A>& Set)
{
	if (Ar.IsLoading())
	{
		Set.Empty();
		int32 Count = 0;
		if (!UE::StandIn::Private::LoadCount(Ar, Count, 1))
		{
			return Ar;
		}
		for (int32 Index = 0; Index < Count && !Ar.IsError(); ++Index)
		{
			T Element{};
			Ar << Element;
			Set.Add(MoveTemp(Element));
		}
		return Ar;
	}
	int32 Count = Set.Num();
	Ar << Count;
	for (const T& Element : Set)
	{
		Ar << const_cast<T&>(Element);
	}
	return Ar;
}
