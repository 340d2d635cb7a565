/*
 * Declares a name type that holds only an index, so copying, equality and hashing cost no more
 * than for an int32. Index 0 is the None name. Ordering comes in two kinds: operator< and
 * LexicalLess go through Compare, while FastLess goes by index.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

enum EName { NAME_None = 0 };

enum EFindName { FNAME_Find, FNAME_Add };

// An interned name: compared and hashed without regard to case; it keeps the spelling it was first
// created with, as the engine's name table does.
class FName
{
public:
	FName() = default;
	// Ignores its argument and leaves Index at 0, which is right only while NAME_None is the sole
	// EName.
	FName(EName) {}
	FName(const TCHAR* Name, EFindName FindType = FNAME_Add);
	FName(const FString& Name, EFindName FindType = FNAME_Add) : FName(*Name, FindType) {}
	FName(const ANSICHAR* Name, EFindName FindType = FNAME_Add) : FName(FString(Name), FindType) {}

	FString ToString() const;
	void ToString(FString& Out) const { Out = ToString(); }
	void AppendString(FString& Out) const { Out += ToString(); }
	bool IsNone() const { return Index == 0; }
	// True for None as well; ask IsNone to tell an empty name.
	bool IsValid() const { return true; }
	int32 GetComparisonIndex() const { return Index; }
	bool IsEqual(const FName& Other) const { return Index == Other.Index; }
	int32 Compare(const FName& Other) const;
	bool LexicalLess(const FName& Other) const { return Compare(Other) < 0; }
	// Index order says nothing about the alphabet, so don't use it for output people read.
	bool FastLess(const FName& Other) const { return Index < Other.Index; }

	bool operator==(const FName& Other) const { return Index == Other.Index; }
	bool operator!=(const FName& Other) const { return Index != Other.Index; }
	bool operator==(EName) const { return Index == 0; }
	bool operator!=(EName) const { return Index != 0; }
	bool operator<(const FName& Other) const { return Compare(Other) < 0; }

	friend uint32 GetTypeHash(const FName& N) { return (uint32)N.Index; }

private:
	int32 Index = 0;
};

inline FString LexToString(const FName& Name) { return Name.ToString(); }

struct FNameLexicalLess
{
	bool operator()(const FName& A, const FName& B) const { return A.LexicalLess(B); }
};
