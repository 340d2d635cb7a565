// The panel's members of the filter and category model: thin wrappers over the Filters area's functions, which
// work on FilterState and plain entry lists so that they can be tested and measured without widgets.
#include "SZellvaneBrowser.h"
#include "ZellvaneBrowserFilter.h"
#include "ZellvaneCategoryModel.h"
#include "ZellvaneSubsystem.h"

// Feeds the panel's own state (FilterState, AllEntries, CategoryRootItems) into free functions
// that hold the actual rules. Filter questions go to ZellvaneBrowserFilter, category names and
// paths to ZellvaneCategoryModel. The global manager is reached in two places here: through this
// probe and for the library root. EntryPassesFiltersExcept and RecomputeFacetCounts both take this
// probe, so a single check and the counts ask the same availability question.
FZellvaneAvailabilityProbe ZellvaneBrowserFilter::MakeManagerProbe()
{
	// Captures nothing and looks the manager up on each call, so a probe that is kept holds no
	// stale pointer or answer.
	return [](const FZellvaneEntry& Entry) { return FZellvaneManager::Get().IsEntryAvailableInProject(Entry); };
}

int32 SZellvaneBrowser::GetActiveFilterCount() const
{
	return ZellvaneBrowserFilter::GetActiveFilterCount(FilterState);
}

bool SZellvaneBrowser::MatchesSourceFilter(const FZellvaneEntryPtr& Entry, const FString& Filter)
{
	// The null test must come first because the entry is dereferenced next; a null entry matches
	// no filter, not even an empty one.
	return Entry.IsValid() && ZellvaneBrowserFilter::MatchesSourceFilter(*Entry, Filter);
}

FZellvaneCategoryItemPtr SZellvaneBrowser::FindCategoryItem(const TArray<FZellvaneCategoryItemPtr>& Items, const FString& CategoryPath)
{
	return ZellvaneCategoryModel::FindCategoryItem(Items, CategoryPath);
}

bool SZellvaneBrowser::EntryPassesFiltersExcept(const FZellvaneEntry& Entry, EZellvaneFilterFacet Facet)
{
	// Query and probe are built anew per call, so the answer follows the current FilterState, but
	// a loop over entries pays that cost each time.
	return ZellvaneBrowserFilter::EntryPassesFiltersExcept(Entry, ZellvaneBrowserFilter::BuildQuery(FilterState), FilterState,
		ZellvaneBrowserFilter::MakeManagerProbe(), Facet);
}

void SZellvaneBrowser::RecomputeFacetCounts()
{
	ZellvaneBrowserFilter::RecomputeFacetCounts(AllEntries, FilterState, ZellvaneBrowserFilter::MakeManagerProbe(), CategoryRootItems);
}

FZellvaneFacetCounts SZellvaneBrowser::ComputeFacetCounts(const TArray<FZellvaneEntryPtr>& Entries, const FZellvaneFacetSelection& Selection)
{
	return ZellvaneBrowserFilter::ComputeFacetCounts(Entries, Selection);
}

bool SZellvaneBrowser::PassesCategoryFilter(const FZellvaneEntry& Entry, const FString& Category)
{
	return ZellvaneBrowserFilter::PassesCategoryFilter(Entry, Category);
}

bool SZellvaneBrowser::PassesEngineVersionFilter(const FZellvaneEntry& Entry, const FZellvaneFacetSelection& Selection)
{
	// Judges by the selection passed in; the panel's FilterState is not consulted.
	return ZellvaneBrowserFilter::PassesEngineVersionFilter(Entry, Selection);
}

FString SZellvaneBrowser::GetCategoriesRootDir() const
{
	// The root is asked for on each call, not cached here.
	return ZellvaneCategoryModel::GetCategoriesRootDir(FZellvaneManager::Get().GetLibraryRoot());
}

FString SZellvaneBrowser::GetCategoryDisplayName(const FString& Name) const
{
	return ZellvaneCategoryModel::GetCategoryDisplayName(Name);
}

bool SZellvaneBrowser::IsUncategorizedCategory(const FString& Name)
{
	return ZellvaneCategoryModel::IsUncategorizedCategory(Name);
}

FString SZellvaneBrowser::GetCategoryLeafName(const FString& CategoryPath)
{
	return ZellvaneCategoryModel::GetCategoryLeafName(CategoryPath);
}

FString SZellvaneBrowser::CanonicalCategoryName(const FString& Name)
{
	return ZellvaneCategoryModel::CanonicalCategoryName(Name);
}

FString SZellvaneBrowser::LastCategorySegments(const FString& Path, int32 Count)
{
	return ZellvaneCategoryModel::LastCategorySegments(Path, Count);
}
