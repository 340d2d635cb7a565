#pragma once

#include "CoreMinimal.h"
#include "ZellvaneCaseSensitivePathKeyFuncs.h"

// A map from paths, compared as the file system compares them, to values: the set's element ids index the
// values, as nothing is ever removed but all at once.
template <typename ValueType>
class TZellvaneCaseSensitivePathMap
{
public:
	void Reset()
	{
		Keys.Reset();
		Values.Reset();
	}

	ValueType* Find(const FString& Key)
	{
		const FSetElementId Id = Keys.FindId(Key);
		return Id.IsValidId() ? &Values[Id.AsInteger()] : nullptr;
	}

	ValueType& FindOrAdd(const FString& Key)
	{
		const int32 Index = Keys.Add(Key).AsInteger();
		if (Index >= Values.Num())
		{
			Values.SetNum(Index + 1);
		}
		return Values[Index];
	}

	int32 Num() const { return Keys.Num(); }

private:
	FZellvaneCaseSensitivePathSet Keys;
	TArray<ValueType> Values;
};
