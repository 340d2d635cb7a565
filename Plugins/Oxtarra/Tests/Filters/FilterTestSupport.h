/*
 * Turns rows of literal fields into shared library entries for the filter tests. The fixture pins
 * two things the results depend on: the default category, written at each SetUp, and the engine
 * version, overridden as long as the fixture object lives. Entry lists are compared or printed as
 * one joined string of names.
 */
#pragma once

#include "OxtarraTestEnvironment.h"
#include "ZellvaneBrowserFilter.h"
#include "ZellvaneSettings.h"

#include "Testing/EngineVersionOverride.h"

// One entry of a fixture library: the fields the filter reads.
struct FFixtureEntry
{
	const TCHAR* Name;
	const TCHAR* Category;
	TArray<FString> Tags;
	const TCHAR* PrimaryClass;
	const TCHAR* Source;
	const TCHAR* Version;
	bool bFavorite = false;
};

inline FZellvaneEntryPtr MakeFixtureEntry(const FFixtureEntry& Fields)
{
	FZellvaneEntryPtr Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
	// Derived from the name: Rock2 gets id-Rock2, and rows that share a name share an id.
	Entry->Id = FString(TEXT("id-")) + Fields.Name;
	Entry->DisplayName = Fields.Name;
	Entry->Category = Fields.Category;
	Entry->Tags = Fields.Tags;
	Entry->PrimaryClass = Fields.PrimaryClass;
	Entry->SourceProjectName = Fields.Source;
	Entry->EngineVersion = Fields.Version;
	Entry->bFavorite = Fields.bFavorite;
	return Entry;
}

// The running engine is 5.3 and the default category "未分类", whatever the machine's settings say.
class FFilterTest : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		FZellvaneSettings::Get().DefaultCategory = TEXT("未分类");
	}

	static FString Names(const TArray<FZellvaneEntryPtr>& Entries)
	{
		TArray<FString> Out;
		for (const FZellvaneEntryPtr& Entry : Entries)
		{
			// A null entry is printed, not dereferenced.
			Out.Add(Entry.IsValid() ? Entry->DisplayName : FString(TEXT("<null>")));
		}
		return FString::Join(Out, TEXT(", "));
	}

	FScopedEngineVersionOverride Engine{FEngineVersion(5, 3, 2, 29314046, TEXT("++UE5+Release-5.3"))};
};
