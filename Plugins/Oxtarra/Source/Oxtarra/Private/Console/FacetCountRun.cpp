// The facet-count self-test's checks of one filter combination.
#include "FacetCountRun.h"

#include "SZellvaneBrowser.h"
#include "ZellvaneBrowserFilter.h"
#include "ZellvaneFacetTest.h"

namespace
{
	using namespace ZellvaneTileCapture;

	// The key under which the panel's version map holds the other-minor count. It is no version,
	// so it is taken out before the versions are compared.
	const TCHAR* const MismatchKey = TEXT("__MISMATCH__");

	// A key that is absent counts the same as one holding 0.
	int32 CountOr0(const TMap<FString, int32>& Counts, const FString& Key)
	{
		const int32* Found = Counts.Find(Key);
		return Found ? *Found : 0;
	}

	// Takes the map by value, so the caller's counts keep the key.
	TMap<FString, int32> WithoutKey(TMap<FString, int32> Counts, const FString& Key)
	{
		Counts.Remove(Key);
		return Counts;
	}

	// What a version caption or row should show for its option: the all row, the other-minor row, or one version.
	int32 ExpectedVersionCount(const FZellvaneFacetCounts& Expected, const FString& Key)
	{
		if (Key.IsEmpty())
		{
			return Expected.VersionTotal;
		}
		return Key.Equals(MismatchKey, ESearchCase::IgnoreCase) ? Expected.MismatchCount : CountOr0(Expected.VersionCounts, Key);
	}

	// The version rule without a mismatch case: an empty key is the all row, anything else one
	// source.
	int32 ExpectedSourceCount(const FZellvaneFacetCounts& Expected, const FString& Key)
	{
		return Key.IsEmpty() ? Expected.SourceTotal : CountOr0(Expected.SourceCounts, Key);
	}
}

FFacetCountRun::FFacetCountRun(const TSharedRef<SZellvaneBrowser>& InPanel, const TArray<FZellvaneEntryPtr>& InEntries)
	: Panel(InPanel), Entries(InEntries)
{
}

// Has to run before the first CheckStep. The keys saved here are later matched by index with
// labels read from the same rows; without them the cached checks would compare nothing. The labels
// collected here are not kept, since each step reads them again.
void FFacetCountRun::PrepareCachedRows()
{
	BuildCachedOptionRows(*Panel);
	TArray<FString> Labels;
	CollectVersionOptionRows(*Panel, Labels, CachedVersionKeys);
	CollectSourceOptionRows(*Panel, Labels, CachedSourceKeys);
}

void FFacetCountRun::CheckStep(const FFacetTestStep& Step, TArray<FString>& Lines)
{
	// Recounted from the run's own entry list under the step's three filters, not taken from the
	// panel's maps, so a count the panel failed to update shows up as a difference.
	const FZellvaneFacetCounts Expected = SZellvaneBrowser::ComputeFacetCounts(Entries, {Step.Category, Step.Version, Step.Source});
	FFacetPanelState Shown;
	CollectPanelFacetState(*Panel, Shown);
	Lines.Add(FString::Printf(TEXT("\n[%s] category=\"%s\" version=\"%s\" source=\"%s\""), *Step.Name, *Step.Category, *Step.Version, *Step.Source));
	Lines.Add(FString::Printf(TEXT("  list count: %d (expected %d)"), Shown.ListCount, Expected.TypeTagTotal));
	Lines.Add(FString::Printf(TEXT("  all-category: %d (expected %d) | all-version: %d (expected %d) | all-source: %d (expected %d)"),
		Shown.AllCategoryCount, Expected.CategoryTotal, Shown.AllVersionCount, Expected.VersionTotal, Shown.AllSourceCount, Expected.SourceTotal));
	// From here on each comparison goes to Report; Lines receives only the step's summary above.
	CheckTotals(Step, Expected, Shown);
	CheckCategoryTree(Step, Expected, Shown.TreeRows);
	CheckBuckets(Step, Expected, Shown);
	CheckCaptions(Step, Expected);
	CheckOptionRows(Step, Expected);
	// The chip counts are read straight from the panel's filter state, as Shown has no maps for
	// them.
	Report.ExpectKeySet(TEXT("type chip"), Step, Expected.TypeCounts, Panel->FilterState.TypeCounts);
	Report.ExpectKeySet(TEXT("tag chip"), Step, Expected.TagCounts, Panel->FilterState.TagCounts);
}

void FFacetCountRun::CheckTotals(const FFacetTestStep& Step, const FZellvaneFacetCounts& Expected, const FFacetPanelState& Shown)
{
	Report.ExpectEqual(TEXT("filtered list"), Step, Expected.TypeTagTotal, Shown.ListCount, FString());
	Report.ExpectEqual(TEXT("category all"), Step, Expected.CategoryTotal, Shown.AllCategoryCount, FString());
	Report.ExpectEqual(TEXT("version all"), Step, Expected.VersionTotal, Shown.AllVersionCount, FString());
	Report.ExpectEqual(TEXT("source all"), Step, Expected.SourceTotal, Shown.AllSourceCount, FString());
}

// Each row against the entries at or below its full path, the rule by which the panel counts it: two leaves of
// one name under different parents are different rows.
void FFacetCountRun::CheckCategoryTree(const FFacetTestStep& Step, const FZellvaneFacetCounts& Expected, const TArray<FFacetTestTreeRow>& Rows)
{
	// Expected.CategoryCounts is summed over a row's subtree. With "Props" 2, "Props/Chairs" 3 and
	// "PropsOld" 4, the row "Props" should show 5: the added slash keeps "PropsOld" out. Only
	// categories that have a row are compared here.
	for (const FFacetTestTreeRow& Row : Rows)
	{
		int32 Sum = 0;
		for (const TPair<FString, int32>& Pair : Expected.CategoryCounts)
		{
			const bool bAtOrBelow = Pair.Key.Equals(Row.FullPath, ESearchCase::IgnoreCase) || Pair.Key.StartsWith(Row.FullPath + TEXT("/"), ESearchCase::IgnoreCase);
			Sum += bAtOrBelow ? Pair.Value : 0;
		}
		const FString Detail = FString::Printf(TEXT("row=\"%s\" path=\"%s\""), *Row.Name, *Row.FullPath);
		// The all row is held to the overall total, because its path is no prefix to sum by.
		Report.ExpectEqual(TEXT("category tree"), Step, Row.bIsAll ? Expected.CategoryTotal : Sum, Row.Count, Detail);
	}
}

// The panel keeps special counts among its ordinary keys: the mismatch count in the version map
// and the all-source total under the empty source key. They are removed before the key sets are
// compared, where they would be taken for ordinary or unexpected keys, and then checked on their
// own. Shown versions of "5.3" 4 and "__MISMATCH__" 2 thus compare 4 with that version's count and
// 2 with MismatchCount.
void FFacetCountRun::CheckBuckets(const FFacetTestStep& Step, const FZellvaneFacetCounts& Expected, const FFacetPanelState& Shown)
{
	Report.ExpectKeySet(TEXT("version bucket"), Step, Expected.VersionCounts, WithoutKey(Shown.VersionCounts, MismatchKey));
	Report.ExpectEqual(TEXT("version mismatch"), Step, Expected.MismatchCount, CountOr0(Shown.VersionCounts, MismatchKey), FString());
	Report.ExpectKeySet(TEXT("source bucket"), Step, WithoutKey(Expected.SourceCounts, FString()), WithoutKey(Shown.SourceCounts, FString()));
	Report.ExpectEqual(TEXT("source all(empty key)"), Step, Expected.SourceTotal, CountOr0(Shown.SourceCounts, FString()), FString());
}

// Checks the number a user would read, parsed back out of the button's text. The step's own filter
// value picks the expected count, and the full text goes into the detail so that a failure shows
// what was parsed.
void FFacetCountRun::CheckCaptions(const FFacetTestStep& Step, const FZellvaneFacetCounts& Expected)
{
	const FString VersionText = Panel->GetEngineVersionFilterText().ToString();
	Report.ExpectEqual(TEXT("version button label"), Step, ExpectedVersionCount(Expected, Step.Version), ParseTrailingCount(VersionText),
		FString::Printf(TEXT("text=\"%s\""), *VersionText));
	const FString SourceText = Panel->GetSourceFilterText().ToString();
	Report.ExpectEqual(TEXT("source button label"), Step, ExpectedSourceCount(Expected, Step.Source), ParseSourceLabelCount(SourceText),
		FString::Printf(TEXT("text=\"%s\""), *SourceText));
}

void FFacetCountRun::CheckOptionRows(const FFacetTestStep& Step, const FZellvaneFacetCounts& Expected)
{
	// Both rules hold Expected by reference, which is enough because they are used only within
	// this call.
	const auto VersionRule = [&Expected](const FString& Key) { return ExpectedVersionCount(Expected, Key); };
	const auto SourceRule = [&Expected](const FString& Key) { return ExpectedSourceCount(Expected, Key); };
	TArray<FString> Labels, Keys;
	CollectVersionOptionRows(*Panel, Labels, Keys);
	CheckRows(TEXT("version row"), Step, Labels, Keys, VersionRule, &ParseTrailingCount);
	CollectSourceOptionRows(*Panel, Labels, Keys);
	CheckRows(TEXT("source row"), Step, Labels, Keys, SourceRule, &ParseSourceLabelCount);
	// Rows made in PrepareCachedRows are checked against this step's counts. Their labels are read
	// now but their keys date from then, so a label that does not follow the filters fails even
	// when the freshly collected rows above are right.
	ReadCachedVersionRowLabels(*Panel, Labels);
	CheckRows(TEXT("CACHED version row"), Step, Labels, CachedVersionKeys, VersionRule, &ParseTrailingCount);
	ReadCachedSourceRowLabels(*Panel, Labels);
	CheckRows(TEXT("CACHED source row"), Step, Labels, CachedSourceKeys, SourceRule, &ParseSourceLabelCount);
}

// One routine serves versions and sources: ExpectedFor turns a key into the count it should show,
// and ParseCount reads the count out of a label, whose format differs between the two.
void FFacetCountRun::CheckRows(const TCHAR* Check, const FFacetTestStep& Step, const TArray<FString>& Labels, const TArray<FString>& Keys,
	const TFunction<int32(const FString&)>& ExpectedFor, int32 (*ParseCount)(const FString&))
{
	// Labels and keys belong together by index. The shorter list sets the number of checks, so an
	// empty one gives none.
	for (int32 Index = 0; Index < FMath::Min(Labels.Num(), Keys.Num()); ++Index)
	{
		Report.ExpectEqual(Check, Step, ExpectedFor(Keys[Index]), ParseCount(Labels[Index]),
			FString::Printf(TEXT("key=\"%s\" text=\"%s\""), *Keys[Index], *Labels[Index]));
	}
}
