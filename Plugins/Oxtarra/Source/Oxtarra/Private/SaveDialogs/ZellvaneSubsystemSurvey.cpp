/*
 * Turns a selection of assets into the grouped rows a dependency picker shows.
 * GatherSaveDependencySurvey reduces the selection to distinct root packages, then the shallow or
 * the closure walk collects packages in an FZellvaneSaveWalk. AddSurveyRows makes at most one row
 * of each collected package and files it under its class name, counting as it goes. Sorting comes
 * last, because groups and rows first stand in the order the walk found them.
 */
#include "ZellvaneSubsystem.h"

#include "ZellvaneLog.h"
#include "ZellvaneSaveTypes.h"

#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/IAssetRegistry.h"

// The dependency survey shown before a save. It walks the registry the way the save plan's item builder does,
// so the picker offers the packages the save would walk, but it records nothing and reads no file: it runs
// on the game thread while the user waits for the picker to open.
namespace
{
	const TCHAR* const OtherTypeName = TEXT("Other");

	// Asked only about dependencies: both walks visit a root even when its package is in the
	// excluded set.
	bool IsSurveyExcluded(const FZellvaneSaveOptions& Options, FName Package)
	{
		return Options.ExcludedPackages.Contains(Package.ToString());
	}

	void QuerySurveyDependencies(const IAssetRegistry& Registry, FName Package, TArray<FName>& OutDependencies)
	{
		OutDependencies.Reset();
		// Hard and soft, game and editor-only: the default query asks for all of them.
		Registry.GetDependencies(Package, OutDependencies, UE::AssetRegistry::EDependencyCategory::Package, UE::AssetRegistry::FDependencyQuery());
	}

	// Goes one step from each root: if A needs B and B needs C, selecting A collects A and B but
	// not C.
	void WalkShallow(const IAssetRegistry& Registry, const TArray<FName>& Roots, const FZellvaneSaveOptions& Options, FZellvaneSaveWalk& Visits)
	{
		TArray<FName> Dependencies;
		for (const FName Root : Roots)
		{
			Visits.Visit(Root);
			QuerySurveyDependencies(Registry, Root, Dependencies);
			for (const FName Dependency : Dependencies)
			{
				if (!IsSurveyExcluded(Options, Dependency))
				{
					Visits.Visit(Dependency);
				}
			}
		}
	}

	// Depth first, taking the last package off the stack first; an excluded package is not walked through.
	void WalkClosure(const IAssetRegistry& Registry, const TArray<FName>& Roots, const FZellvaneSaveOptions& Options, FZellvaneSaveWalk& Visits)
	{
		TArray<FName> Dependencies;
		TArray<FName> Stack = Roots;
		while (Stack.Num() > 0)
		{
			const FName Package = Stack.Pop();
			// A package can wait on the stack twice. If A needs B and C, and C needs B, C is
			// popped first and pushes B again; the second B is turned away here. This also ends
			// cycles.
			if (!Visits.Visit(Package))
			{
				continue;
			}
			QuerySurveyDependencies(Registry, Package, Dependencies);
			for (const FName Dependency : Dependencies)
			{
				// What lies behind an excluded package is still collected when another walked
				// package refers to it.
				if (!IsSurveyExcluded(Options, Dependency) && !Visits.VisitedSet.Contains(Dependency))
				{
					Stack.Add(Dependency);
				}
			}
		}
	}

	// Counts assets, not packages: Crate, Barrel and Apple give "Apple  (+2)", and two assets of
	// one package still give "(+1)".
	FString MakeRootLabel(const TArray<FAssetData>& ValidAssets)
	{
		TArray<FString> Names;
		for (const FAssetData& Asset : ValidAssets)
		{
			Names.Add(Asset.AssetName.ToString());
		}
		if (Names.IsEmpty())
		{
			return FString();
		}
		Names.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
		if (Names.Num() == 1)
		{
			return Names[0];
		}
		return FString::Printf(TEXT("%s  (+%d)"), *Names[0], Names.Num() - 1);
	}

	// The reference points into the array, so it holds only until the next group is added. A group
	// keeps the spelling of the first type name that made it.
	FZellvaneDependencyGroup& FindOrAddGroup(TArray<FZellvaneDependencyGroup>& Groups, const FString& TypeName)
	{
		for (FZellvaneDependencyGroup& Group : Groups)
		{
			if (Group.TypeName.Equals(TypeName, ESearchCase::IgnoreCase))
			{
				return Group;
			}
		}
		FZellvaneDependencyGroup& Added = Groups.AddDefaulted_GetRef();
		Added.TypeName = TypeName;
		return Added;
	}

	void AddSurveyRows(const IAssetRegistry& Registry, const FZellvaneSaveWalk& Visits, const TSet<FName>& Roots, FZellvaneDependencySurvey& Survey)
	{
		TArray<FAssetData> PackageAssets;
		for (const FName Package : Visits.Visited)
		{
			PackageAssets.Reset();
			Registry.GetAssetsByPackageName(Package, PackageAssets, true, true);
			// A package without registry assets, such as a native script package, gets no row and
			// no count, so RootCount can exceed the number of required rows.
			if (PackageAssets.IsEmpty())
			{
				continue;
			}
			FZellvaneDependencyRow Row;
			Row.PackageName = Package.ToString();
			// The first asset alone names and classes the row, however many the package holds.
			Row.ShownName = PackageAssets[0].AssetName.ToString();
			Row.ClassName = FZellvaneManager::GetAssetClassShortNameFor(PackageAssets[0]);
			if (Row.ClassName.IsEmpty())
			{
				Row.ClassName = OtherTypeName;
			}
			Row.bRequired = Roots.Contains(Package);
			++Survey.TotalCount;
			Survey.DependencyCount += Row.bRequired ? 0 : 1;
			// MoveTemp is only a cast, so ClassName is still intact when the group is looked up;
			// the row moves inside Add.
			FindOrAddGroup(Survey.Groups, Row.ClassName).Rows.Add(MoveTemp(Row));
		}
	}

	void LogSurvey(const FZellvaneDependencySurvey& Survey)
	{
		UE_LOG(LogOxtarra, Display, TEXT("[dep-survey] roots=%d total=%d deps=%d groups=%d"), Survey.RootCount, Survey.TotalCount, Survey.DependencyCount,
			Survey.Groups.Num());
		for (const FZellvaneDependencyGroup& Group : Survey.Groups)
		{
			UE_LOG(LogOxtarra, Display, TEXT("[dep-survey]   %s: %d"), *Group.TypeName, Group.Rows.Num());
			for (const FZellvaneDependencyRow& Row : Group.Rows)
			{
				UE_LOG(LogOxtarra, Display, TEXT("[dep-survey]     %s%s"), Row.bRequired ? TEXT("[ROOT] ") : TEXT("       "), *Row.ShownName);
			}
		}
	}
}

void ZellvaneSubsystem::SortSurveyGroups(TArray<FZellvaneDependencyGroup>& Groups)
{
	// Largest group first. Sort is not stable, so groups of equal size have no guaranteed order.
	Groups.Sort([](const FZellvaneDependencyGroup& A, const FZellvaneDependencyGroup& B) { return A.Rows.Num() > B.Rows.Num(); });
}

void ZellvaneSubsystem::SortSurveyRows(TArray<FZellvaneDependencyRow>& Rows)
{
	Rows.Sort([](const FZellvaneDependencyRow& A, const FZellvaneDependencyRow& B) {
		// Required rows lead whatever their names: a required Crate comes before a dependency
		// called Barrel.
		if (A.bRequired != B.bRequired)
		{
			return A.bRequired;
		}
		return A.ShownName.Compare(B.ShownName, ESearchCase::IgnoreCase) < 0;
	});
}

void FZellvaneManager::GatherSaveDependencySurvey(const TArray<FAssetData>& Selection, const FZellvaneSaveOptions& Options,
	FZellvaneDependencySurvey& OutSurvey) const
{
	// The counts are added to and the groups appended to later, so a survey used before must start
	// empty.
	OutSurvey = FZellvaneDependencySurvey();
	TArray<FAssetData> ValidAssets;
	TArray<FName> Roots;
	TSet<FName> RootSet;
	for (const FAssetData& Asset : Selection)
	{
		if (!Asset.IsValid())
		{
			continue;
		}
		ValidAssets.Add(Asset);
		bool bAlreadyRoot = false;
		// The set answers whether a package is a root, while the array keeps the selection's order
		// for the walk.
		RootSet.Add(Asset.PackageName, &bAlreadyRoot);
		if (!bAlreadyRoot)
		{
			Roots.Add(Asset.PackageName);
		}
	}
	OutSurvey.RootCount = Roots.Num();
	OutSurvey.RootLabel = MakeRootLabel(ValidAssets);

	const IAssetRegistry& Registry = ZellvaneSubsystem::GetAssetRegistry();
	FZellvaneSaveWalk Visits;
	if (Options.bShallowDependencies)
	{
		WalkShallow(Registry, Roots, Options, Visits);
	}
	else
	{
		WalkClosure(Registry, Roots, Options, Visits);
	}
	AddSurveyRows(Registry, Visits, RootSet, OutSurvey);
	for (FZellvaneDependencyGroup& Group : OutSurvey.Groups)
	{
		ZellvaneSubsystem::SortSurveyRows(Group.Rows);
	}
	ZellvaneSubsystem::SortSurveyGroups(OutSurvey.Groups);
	LogSurvey(OutSurvey);
}
