/*
 * Supplies a small library and a table of filter settings with the names each must leave. A test
 * takes a fresh state, lets the case's Set change it, runs the filter over the library and
 * compares the names in order. Library and table belong together: a changed row can alter the
 * expected list of several cases, and each call builds new entries, so one test's edits don't
 * reach another.
 */
#pragma once

#include "FilterTestSupport.h"

// Seven entries and a null pointer: categories below Props and beside it, the three spellings of the default
// category, plain, automatic and half-empty tags, versions on either side of the running 5.3, and sources
// in different letter case.
inline TArray<FZellvaneEntryPtr> MakeFixtureLibrary()
{
	// The rows are deliberately not in name order: Rock10 stands before Rock2 here, while the
	// expected lists have Rock2 first, so a filter that kept the list's order would fail.
	const FFixtureEntry Fields[] = {
		{TEXT("Rock10"), TEXT("Props/Rocks"), {TEXT("Rocky")}, TEXT("StaticMesh"), TEXT("Beta"), TEXT("5.3.0-1234+++UE5"), false},
		{TEXT("Barrel"), TEXT("Props2"), {TEXT("Tree")}, TEXT("Blueprint"), TEXT("Alpha"), TEXT("5.2.1"), false},
		{TEXT("Rock2"), TEXT("Props"), {TEXT("Rock"), TEXT("类型:StaticMesh")}, TEXT("StaticMesh"), TEXT("Alpha"), TEXT("5.3.2"), true},
		{TEXT("Pine"), TEXT(""), {TEXT("tree:")}, TEXT("Material"), TEXT("beta"), TEXT("5.1"), false},
		{TEXT("Crate"), TEXT("PROPS/x"), {TEXT("Wood")}, TEXT("StaticMesh"), TEXT(""), TEXT(""), false},
		{TEXT("Oak"), TEXT("Uncategorized"), {TEXT(":oak")}, TEXT("Texture2D"), TEXT("Alpha"), TEXT("5.3"), false},
		{TEXT("Fern"), TEXT("未分类"), {}, TEXT(""), TEXT("Gamma"), TEXT("5.4.0"), false},
	};
	TArray<FZellvaneEntryPtr> Entries;
	for (const FFixtureEntry& Entry : Fields)
	{
		Entries.Add(MakeFixtureEntry(Entry));
	}
	// Index 3 puts the null between Rock2 and Pine, so the filter has to step over it midway. The
	// array then holds 8 elements, of which 7 can be shown.
	Entries.Insert(nullptr, 3);
	return Entries;
}

// One case of the filter table: how the state is set and the names expected on the wall, in order.
struct FFilterCase
{
	const char* What;
	// Changes only the fields its case is about, so the caller must reset the state before each
	// case or the previous case's filters would still apply.
	TFunction<void(FZellvaneFilterState&)> Set;
	// Null in tables whose test compares two runs with each other instead of with a fixed list.
	const TCHAR* Expected;
};

inline TArray<FFilterCase> MakeFilterCases()
{
	// Some results come from less obvious fields. The tag 类型:StaticMesh also finds Crate and
	// Rock10, which have that class but not the tag. Rock and Tree together find Rock10 by its tag
	// Rocky and Pine by tree:. Crate has no version, so it is not among the mismatches.
	return {
		{"no filter: every entry in natural order", [](FZellvaneFilterState&) {}, TEXT("Barrel, Crate, Fern, Oak, Pine, Rock2, Rock10")},
		{"all categories", [](FZellvaneFilterState& S) { S.SelectedCategory = TEXT("__all__"); }, TEXT("Barrel, Crate, Fern, Oak, Pine, Rock2, Rock10")},
		{"category subtree, not Props2", [](FZellvaneFilterState& S) { S.SelectedCategory = TEXT("Props"); }, TEXT("Crate, Rock2, Rock10")},
		{"default category collects its synonyms", [](FZellvaneFilterState& S) { S.SelectedCategory = TEXT("未分类"); }, TEXT("Fern, Oak, Pine")},
		{"a search ignores the category", [](FZellvaneFilterState& S) { S.SelectedCategory = TEXT("Props"); S.SearchText = TEXT("  oak "); }, TEXT("Oak")},
		{"plain tags widen each other, by containment", [](FZellvaneFilterState& S) { S.TagFilter = {TEXT("Rock"), TEXT("Tree")}; },
			TEXT("Barrel, Pine, Rock2, Rock10")},
		{"prefix:value tag goes through its search key", [](FZellvaneFilterState& S) { S.TagFilter = {TEXT("类型:StaticMesh")}; },
			TEXT("Crate, Rock2, Rock10")},
		{"tag with an empty value is a plain tag", [](FZellvaneFilterState& S) { S.TagFilter = {TEXT("tree:")}; }, TEXT("Pine")},
		{"tag with an empty key is a plain tag", [](FZellvaneFilterState& S) { S.TagFilter = {TEXT(":oak")}; }, TEXT("Oak")},
		{"free tokens keep scoring entries in name order", [](FZellvaneFilterState& S) { S.SearchText = TEXT("rock"); }, TEXT("Rock2, Rock10")},
		{"other minor versions, any letter case", [](FZellvaneFilterState& S) { S.EngineVersionFilter = TEXT("__mismatch__"); },
			TEXT("Barrel, Fern, Pine")},
		{"one short version", [](FZellvaneFilterState& S) { S.EngineVersionFilter = TEXT("5.3"); }, TEXT("Oak, Rock2, Rock10")},
		{"entries without a version under the name their count has", [](FZellvaneFilterState& S) { S.EngineVersionFilter = TEXT("(Unknown)"); },
			TEXT("Crate")},
		{"entries without a source", [](FZellvaneFilterState& S) { S.SourceFilter = TEXT("__none__"); }, TEXT("Crate")},
		{"one source ignoring case", [](FZellvaneFilterState& S) { S.SourceFilter = TEXT("BETA"); }, TEXT("Pine, Rock10")},
		{"types; an empty class fails", [](FZellvaneFilterState& S) { S.TypeFilter = {TEXT("staticmesh"), TEXT("Material")}; },
			TEXT("Crate, Pine, Rock2, Rock10")},
		{"favourites only", [](FZellvaneFilterState& S) { S.bFavoritesOnly = true; }, TEXT("Rock2")},
		{"filters combine", [](FZellvaneFilterState& S) { S.SourceFilter = TEXT("alpha"); S.SelectedCategory = TEXT("props"); }, TEXT("Rock2")},
	};
}
