#include "ZellvaneSubsystem.h"

#include "ZellvaneLog.h"
#include "ZellvaneSaveTypes.h"
#include "ZellvaneSettings.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/ARFilter.h"
#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Async/ParallelFor.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/App.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#define LOCTEXT_NAMESPACE "ZellvaneSubsystem"

// One plan item: the dependency walk from the selected packages, the files found for them, the entry record
// with its folder (a new entry, an update of an existing one, or an export bundle folder), and the placement
// of every file in that folder. Game thread only.
namespace
{
	struct FClassFolder
	{
		const TCHAR* Fragment;
		const TCHAR* Folder;
	};

	// First match wins, so "PhysicalMaterial" lands in Materials and "AnimBlueprint" in Animations.
	const FClassFolder ClassFolders[] = {
		{TEXT("Material"), TEXT("Materials")},
		{TEXT("Texture"), TEXT("Textures")},
		{TEXT("RenderTarget"), TEXT("Textures")},
		{TEXT("SkeletalMesh"), TEXT("SkeletalMeshes")},
		{TEXT("StaticMesh"), TEXT("StaticMeshes")},
		{TEXT("Skeleton"), TEXT("Skeletons")},
		{TEXT("Anim"), TEXT("Animations")},
		{TEXT("Blueprint"), TEXT("Blueprints")},
		{TEXT("Niagara"), TEXT("Niagara")},
		{TEXT("Sound"), TEXT("Sounds")},
		{TEXT("Physics"), TEXT("Physics")},
		{TEXT("Data"), TEXT("Data")},
	};

	const TCHAR* const SaveBackupsFolder = TEXT("_save_backups");

	bool IsScriptPackage(const FString& PackageName)
	{
		return PackageName.StartsWith(TEXT("/Script/"), ESearchCase::IgnoreCase);
	}

	bool IsExcluded(const FZellvaneSaveOptions& Options, FName Package)
	{
		return Options.ExcludedPackages.Contains(Package.ToString());
	}

	// Adds the package's dependencies; false when the registry has no dependency data for it.
	bool QueryDependencies(FName Package, TArray<FName>& OutDependencies)
	{
		OutDependencies.Reset();
		return ZellvaneSubsystem::GetAssetRegistry().GetDependencies(Package, OutDependencies, UE::AssetRegistry::EDependencyCategory::Package,
			UE::AssetRegistry::FDependencyQuery());
	}

	FString JoinNames(const TArray<FString>& Names)
	{
		return FString::Join(Names, TEXT(", "));
	}

	FString NumberedName(const FString& Folder, const FString& Name, int32 K)
	{
		const FString Extension = FPaths::GetExtension(Name);
		const FString Base = Extension.IsEmpty() ? Name : Name.LeftChop(Extension.Len() + 1);
		const FString Numbered = Extension.IsEmpty() ? FString::Printf(TEXT("%s_%d"), *Base, K) : FString::Printf(TEXT("%s_%d.%s"), *Base, K, *Extension);
		return Folder.IsEmpty() ? Numbered : Folder + TEXT("/") + Numbered;
	}

	FString EntryLocalPath(const FString& Folder, const FString& NameInEntry)
	{
		return FPaths::Combine(Folder, NameInEntry.Replace(TEXT("/"), TEXT("\\"), ESearchCase::CaseSensitive));
	}

	bool IsEarlierExportOf(const FString& Folder, const FString& DisplayName)
	{
		FString Manifest;
		if (!FFileHelper::LoadFileToString(Manifest, *FPaths::Combine(Folder, TEXT("zellvane.json"))))
		{
			return false;
		}
		return Manifest.Contains(TEXT("\"FormatVersion\""), ESearchCase::IgnoreCase)
			&& Manifest.Contains(FString::Printf(TEXT("\"DisplayName\": \"%s\""), *DisplayName), ESearchCase::IgnoreCase);
	}

	// TakenFolders: the bundle folders of the plan's earlier items. Two assets of one name in one export each
	// get a folder of their own, instead of the second writing over the first's files.
	void DecideExportFolder(FZellvaneEntry& Entry, const FString& RootFolder, TSet<FString>& TakenFolders)
	{
		const FString Name = ZellvanePaths::SanitizePathSegment(Entry.DisplayName.IsEmpty() ? FString(TEXT("Asset")) : Entry.DisplayName);
		const FString Candidate = FPaths::Combine(RootFolder, Name);
		const bool bTaken = TakenFolders.Contains(Candidate);
		Entry.EntryFolder = Candidate;
		if (!bTaken && FPaths::DirectoryExists(Candidate) && IsEarlierExportOf(Candidate, Entry.DisplayName))
		{
			// A failed removal is not fatal: the copy then writes over what is left.
			IFileManager::Get().DeleteDirectory(*Candidate, false, true);
		}
		else if (bTaken || FPaths::DirectoryExists(Candidate))
		{
			Entry.EntryFolder = FPaths::Combine(RootFolder, FString::Printf(TEXT("%s_%s"), *Name, *ZellvanePaths::ShortId(Entry.Id)));
		}
		TakenFolders.Add(Entry.EntryFolder);
	}

	double SecondsSince(double Start)
	{
		return FPlatformTime::Seconds() - Start;
	}
}

namespace ZellvaneSubsystem
{
	FString GetDependencyFolderForClass(const FString& ClassName)
	{
		if (ClassName.IsEmpty())
		{
			return TEXT("Other");
		}
		for (const FClassFolder& Rule : ClassFolders)
		{
			if (ClassName.Contains(Rule.Fragment, ESearchCase::IgnoreCase))
			{
				return Rule.Folder;
			}
		}
		return TEXT("Other");
	}
}

void FZellvaneManager::WalkSaveDependencies(const TArray<FName>& Roots, const FZellvaneSaveOptions& Options, FZellvaneSaveWalk& Walk)
{
	TArray<FName> Dependencies;
	auto NoteNoData = [this](FName Package) {
		if (!IsScriptPackage(Package.ToString()))
		{
			SavePlanMissingPackages.Add(Package.ToString());
		}
	};
	if (Options.bShallowDependencies)
	{
		for (const FName Root : Roots)
		{
			Walk.Visit(Root);
			if (!QueryDependencies(Root, Dependencies))
			{
				NoteNoData(Root);
			}
			for (const FName Dependency : Dependencies)
			{
				if (!IsExcluded(Options, Dependency))
				{
					Walk.Visit(Dependency);
				}
			}
		}
		UE_LOG(LogOxtarra, Log, TEXT("shallow dependency mode: %d root(s) -> %d package(s)"), Roots.Num(), Walk.Visited.Num());
		return;
	}
	// Depth first from the last root; roots are never tested against the exclusions.
	TArray<FName> Stack = Roots;
	while (Stack.Num() > 0)
	{
		const FName Package = Stack.Pop();
		if (!Walk.Visit(Package))
		{
			continue;
		}
		if (!QueryDependencies(Package, Dependencies))
		{
			NoteNoData(Package);
		}
		for (const FName Dependency : Dependencies)
		{
			if (!IsExcluded(Options, Dependency) && !Walk.VisitedSet.Contains(Dependency))
			{
				Stack.Add(Dependency);
			}
		}
	}
}

void FZellvaneManager::LookUpSaveClasses(FZellvaneSaveWalk& Walk)
{
	// One registry query for every package not seen before, instead of one per package.
	FARFilter Uncached;
	Uncached.bIncludeOnlyOnDiskAssets = true;
	for (const FName Package : Walk.Visited)
	{
		if (!SavePlanClassCache.Contains(Package))
		{
			Uncached.PackageNames.Add(Package);
		}
	}
	if (Uncached.PackageNames.Num() > 0)
	{
		TArray<FAssetData> Assets;
		ZellvaneSubsystem::GetAssetRegistry().GetAssets(Uncached, Assets, true);
		for (const FAssetData& Asset : Assets)
		{
			// The first asset of a package names its class, as a query for that package alone would.
			if (!SavePlanClassCache.Contains(Asset.PackageName))
			{
				SavePlanClassCache.Add(Asset.PackageName, GetAssetClassShortNameFor(Asset));
			}
		}
		for (const FName Package : Uncached.PackageNames)
		{
			if (!SavePlanClassCache.Contains(Package))
			{
				SavePlanClassCache.Add(Package, FString());
			}
		}
	}
	for (const FName Package : Walk.Visited)
	{
		const FString& ClassName = SavePlanClassCache.FindChecked(Package);
		if (!ClassName.IsEmpty())
		{
			Walk.Classes.Add(Package, ClassName);
		}
	}
}

FString FZellvaneManager::ResolveSaveDiskFile(FName Package)
{
	if (const FString* Cached = SavePlanDiskFileCache.Find(Package))
	{
		return *Cached;
	}
	const FString Name = Package.ToString();
	const auto SourceFileExists = [this](const FString& Candidate) { return SavePlanSourceFiles.FileExists(Candidate); };
	FString File;
	if (!ZellvanePaths::ResolvePackageToDiskFile(Name, File, SourceFileExists))
	{
		// A package made in this session exists only in memory until it is saved.
		UPackage* Loaded = FindPackage(nullptr, *Name);
		if (Loaded && Loaded->IsDirty())
		{
			const bool bSaved = ZellvaneSubsystem::SaveDirtyPackagesBeforeCopy({Loaded}).IsEmpty();
			// Saving wrote into the source folders: what the plan knew of them is out of date.
			SavePlanSourceFiles.Forget();
			SavePlanCategoryFolders.Forget();
			if (bSaved)
			{
				ZellvanePaths::ResolvePackageToDiskFile(Name, File, SourceFileExists);
			}
		}
	}
	SavePlanDiskFileCache.Add(Package, File);
	return File;
}

namespace
{
	// Where an export may take files from: the project's folder and the engine's, each as written and as resolved.
	struct FExportSourceRoot
	{
		FString Written;
		FString Real;
	};

	TArray<FExportSourceRoot> ExportSourceRoots()
	{
		TArray<FExportSourceRoot> Roots;
		for (const FString& Folder : {FPaths::ProjectDir(), FPaths::EngineDir()})
		{
			const FString Written = FPaths::ConvertRelativePathToFull(Folder);
			Roots.Add({Written, ZellvanePaths::ResolveLinks(Written)});
		}
		return Roots;
	}

	// A package file, or a file beside it, that lies in the project (or the engine) by its name but is a link to a
	// file elsewhere: an export would copy somebody else's file out under the package's name. Empty when none.
	FString FindExportSourceLeadingOut(const FString& PackageFile, const TArray<FString>& Sidecars, const TArray<FExportSourceRoot>& Roots)
	{
		TArray<FString> Files = Sidecars;
		Files.Insert(PackageFile, 0);
		for (const FString& File : Files)
		{
			const FString Full = FPaths::ConvertRelativePathToFull(File);
			const FExportSourceRoot* Root = Roots.FindByPredicate([&Full](const FExportSourceRoot& Candidate) {
				return !Candidate.Real.IsEmpty() && ZellvanePaths::IsSameOrBelow(Full, Candidate.Written);
			});
			// A file that cannot be opened is reported by the copy that fails on it.
			if (Root && !ZellvanePaths::ResolveLinks(Full).IsEmpty() && ZellvanePaths::LeadsOutOf(Full, Root->Real))
			{
				return File;
			}
		}
		return FString();
	}
}

void FZellvaneManager::FindSaveSourceFiles(const FZellvaneSaveOptions& Options, FZellvaneSaveWalk& Walk)
{
	const FString ExportRoot = Options.OverrideRootFolder.IsEmpty() ? FString() : FPaths::ConvertRelativePathToFull(Options.OverrideRootFolder);
	const TArray<FExportSourceRoot> SourceRoots = ExportRoot.IsEmpty() ? TArray<FExportSourceRoot>() : ExportSourceRoots();
	const FString EngineDir = ZellvanePaths::FullEngineDir();
	for (const FName Package : Walk.Visited)
	{
		const FString Name = Package.ToString();
		if (IsScriptPackage(Name))
		{
			continue;
		}
		const FString File = ResolveSaveDiskFile(Package);
		if (File.IsEmpty())
		{
			Walk.NotFound.Add(Name);
			continue;
		}
		if (!Options.bIncludeEngineContent && ZellvanePaths::IsEngineDiskPath(File, EngineDir))
		{
			// The engine's own plugins lie below the engine folder and go with it; the project's plugins are copied.
			Walk.SkippedEngineRoots.AddUnique(ZellvanePaths::GetPackageRoot(Name));
			++Walk.SkippedEngineCount;
			continue;
		}
		if (!ExportRoot.IsEmpty() && FPaths::ConvertRelativePathToFull(File).StartsWith(ExportRoot, ESearchCase::IgnoreCase))
		{
			continue;
		}
		if (!ExportRoot.IsEmpty())
		{
			const FString LeadingOut = FindExportSourceLeadingOut(File, FindSaveSidecars(File), SourceRoots);
			if (!LeadingOut.IsEmpty())
			{
				AddWarning(FString::Printf(TEXT("Not exported: %s is a link that leads out of the project (package %s)"), *LeadingOut, *Name));
				continue;
			}
		}
		const FString* ClassName = Walk.Classes.Find(Package);
		Walk.Found.Add({Name, ClassName ? *ClassName : FString(), File, ZellvanePaths::MakeLibraryRelativePath(Name, File)});
	}
}

FZellvaneEntryPtr FZellvaneManager::MakeSaveEntryRecord(const TArray<FAssetData>& Assets, const FZellvaneSaveOptions& Options)
{
	const FAssetData& Primary = Assets[0];
	FZellvaneEntryPtr Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
	Entry->Id = FGuid::NewGuid().ToString(EGuidFormats::Digits).ToUpper();
	Entry->DisplayName = GetAssetDisplayNameFor(Primary);
	if (Assets.Num() > 1)
	{
		Entry->DisplayName = FString::Printf(TEXT("%s (+%d more)"), *Entry->DisplayName, Assets.Num() - 1);
	}
	const double StatsStart = FPlatformTime::Seconds();
	Entry->Category = Options.Category;
	Entry->Tags = Options.Tags;
	// Size 0 for now: the finalisation adds the size tag once the files are copied.
	ZellvaneSubsystem::BuildAutoTagsForEntry(*Entry, 0);
	ZellvaneSubsystem::BuildAssetMetadataTags(*Entry, Primary);
	ZellvaneSubsystem::FillMeshStats(*Entry, Primary);
	FZellvaneSavePlanTimings::Get().MeshStatsSeconds += SecondsSince(StatsStart);

	Entry->PrimaryPackage = Primary.PackageName.ToString();
	Entry->PrimaryObjectPath = Entry->PrimaryPackage + TEXT(".") + Primary.AssetName.ToString();
	Entry->PrimaryClass = GetAssetClassShortNameFor(Primary);
	Entry->SourceProjectName = FApp::GetProjectName();
	Entry->SourceProjectPath = FPaths::ConvertRelativePathToFull(FPaths::ProjectDir());
	Entry->EngineVersion = ZellvanePaths::GetEngineVersionString();
	Entry->CreatedUtc = ZellvanePaths::UtcNowString();
	Entry->UpdatedUtc = Entry->CreatedUtc;
	return Entry;
}

FZellvaneEntryPtr FZellvaneManager::FindEntryByPrimaryPackage(const FString& PrimaryPackage) const
{
	// When a package is listed more than once, the list is walked.
	const bool bPackagesRepeat = EntriesByPackage.HasRepeats();
	const FZellvaneEntryPtr* Found = bPackagesRepeat ? nullptr : EntriesByPackage.Find(PrimaryPackage);
	if (!bPackagesRepeat && (!Found || (*Found)->PrimaryPackage.Equals(PrimaryPackage, ESearchCase::IgnoreCase)))
	{
		return Found ? *Found : nullptr;
	}
	for (const FZellvaneEntryPtr& Existing : Entries)
	{
		if (Existing.IsValid() && Existing->PrimaryPackage.Equals(PrimaryPackage, ESearchCase::IgnoreCase))
		{
			return Existing;
		}
	}
	return nullptr;
}

void FZellvaneManager::MoveUpdatedEntryToCategory(FZellvaneEntry& Entry, const FZellvaneEntry& Existing)
{
	const FString NewFolder = MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
	const FString& OldFolder = Existing.EntryFolder;
	if (NewFolder.Equals(OldFolder, ESearchCase::IgnoreCase) || !FPaths::DirectoryExists(OldFolder))
	{
		return;
	}
	// Folders change here: later items of the plan look again.
	SavePlanCategoryFolders.Forget();
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(NewFolder), true);
	if (IFileManager::Get().Move(*NewFolder, *OldFolder, true, true))
	{
		UE_LOG(LogOxtarra, Display, TEXT("[extproj] category changed -> entry folder moved: \"%s\" -> \"%s\""), *OldFolder, *NewFolder);
		Entry.EntryFolder = NewFolder;
		return;
	}
	UE_LOG(LogOxtarra, Warning, TEXT("[extproj] category changed but the folder could not be moved - keeping the old category: \"%s\" -> \"%s\""), *OldFolder,
		*NewFolder);
	Entry.Category = Existing.Category;
}

void FZellvaneManager::DecideUpdatedEntryFields(FZellvaneEntry& Entry, const FZellvaneEntry& Existing, const FZellvaneSaveOptions& Options)
{
	Entry.Id = Existing.Id;
	Entry.CreatedUtc = Existing.CreatedUtc;
	Entry.EntryFolder = Existing.EntryFolder;
	const FString& Configured = FZellvaneSettings::Get().DefaultCategory;
	const FString DefaultCategory = Configured.IsEmpty() ? FString(TEXT("未分类")) : Configured;
	const FString Incoming = Entry.Category;
	const bool bKeepCategory = !Options.bExplicitCategory
		&& (Incoming.Equals(DefaultCategory, ESearchCase::IgnoreCase) || Incoming.Equals(Existing.Category, ESearchCase::IgnoreCase));
	if (bKeepCategory)
	{
		Entry.Category = Existing.Category;
		UE_LOG(LogOxtarra, Display, TEXT("[extproj] re-import \"%s\": keep category \"%s\" (incoming \"%s\" is the program default)"), *Entry.DisplayName,
			*Existing.Category, *Incoming);
	}
	if (Entry.Tags.IsEmpty())
	{
		Entry.Tags = Existing.Tags;
	}
	if (Entry.Description.IsEmpty())
	{
		Entry.Description = Existing.Description;
	}
	// The favourite mark is the user's own, as the notes are; a save has none of its own to give.
	Entry.bFavorite = Existing.bFavorite;
	if (!bKeepCategory && !Entry.Category.Equals(Existing.Category, ESearchCase::IgnoreCase) && !Existing.EntryFolder.IsEmpty())
	{
		MoveUpdatedEntryToCategory(Entry, Existing);
	}
}

bool FZellvaneManager::DecideLibraryFolder(FSavePlanItem& Item, const FZellvaneSaveOptions& Options, FText& OutError)
{
	FZellvaneEntry& Entry = *Item.Entry;
	const FZellvaneEntryPtr Existing = FindEntryByPrimaryPackage(Entry.PrimaryPackage);
	if (!Existing.IsValid())
	{
		Entry.EntryFolder = MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
		return true;
	}
	// Before anything of the entry is moved or marked. Another editor's save that does not name its entries yet is
	// met by the look the save takes once its own mark names them.
	FString Saving;
	if (IsEntryWorkedOn(*Existing, EZellvaneEntryWork::Save, Saving))
	{
		const FString Message = FString::Printf(TEXT("\"%s\" was not saved: %s"), *Existing->DisplayName, *Saving);
		UE_LOG(LogOxtarra, Warning, TEXT("[lock] %s"), *Message);
		OutError = FText::FromString(Message);
		LastSaveStopNotice = EntrySavedElsewhereNotice(*Existing);
		return false;
	}
	DecideUpdatedEntryFields(Entry, *Existing, Options);
	if (!Entry.EntryFolder.Equals(Existing->EntryFolder, ESearchCase::IgnoreCase))
	{
		// The folder was moved to the new category and stays there whatever becomes of this save (a prompt
		// answered No, a failed copy): the listed entry follows its files.
		Existing->EntryFolder = Entry.EntryFolder;
		Existing->MarkChanged();
	}
	// The files this update replaces are kept aside, so a cancelled or failed update gives the entry back whole.
	Item.ExistingEntry = Existing;
	Item.ExistingAsPlanned = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>(*Existing);
	Item.BackupFolder = FPaths::Combine(GetLibraryRoot(), SaveBackupsFolder,
		FString::Printf(TEXT("%s_%s"), *ZellvanePaths::ShortId(Entry.Id), *ZellvanePaths::ShortId(FGuid::NewGuid().ToString(EGuidFormats::Digits))));
	UE_LOG(LogOxtarra, Log, TEXT("\"%s\" is already in the library - updating that entry instead of adding a duplicate (%s)"), *Entry.DisplayName,
		*Entry.EntryFolder);
	return true;
}

void FZellvaneManager::PlaceFileInEntry(FZellvaneFilePlacement& Placement, const FSaveSourceFile& Source, const FString& ClassName, const FString& FilePath,
	const FString& RelativePath)
{
	FZellvaneFileRecord Record;
	Record.PackageName = Source.PackageName;
	Record.ClassName = ClassName;
	Record.RelativePath = RelativePath;
	// Measured with the plan's other sources, side by side, when the plan does so.
	Record.SizeBytes = bSavePlanSizesLeftForLater ? 0 : FMath::Max<int64>(SavePlanSourceFiles.FileSize(FilePath), 0);

	const FString Folder = Source.PackageName.Equals(Placement.PrimaryPackage, ESearchCase::IgnoreCase)
		? FString()
		: ZellvaneSubsystem::GetDependencyFolderForClass(ClassName);
	FString Name = FPaths::GetCleanFilename(RelativePath);
	if (Name.IsEmpty())
	{
		Name = TEXT("file");
	}
	FString Candidate = Folder.IsEmpty() ? Name : Folder + TEXT("/") + Name;
	for (int32 K = 2; Placement.UsedNames.Contains(Candidate); ++K)
	{
		Candidate = NumberedName(Folder, Name, K);
	}
	Placement.UsedNames.Add(Candidate);
	Record.FileNameInEntry = Candidate;

	FZellvaneCopyJob Job;
	Job.SourceFile = FilePath;
	Job.DestFile = EntryLocalPath(Placement.EntryFolder, Candidate);
	if (!Placement.Item.BackupFolder.IsEmpty() && FPaths::FileExists(Job.DestFile))
	{
		Job.BackupFile = EntryLocalPath(Placement.Item.BackupFolder, Candidate);
	}
	Job.PackageName = Source.PackageName;
	const FString Extension = FPaths::GetExtension(RelativePath).ToLower();
	Job.bIsPackageFile = Extension == TEXT("uasset") || Extension == TEXT("umap");
	Job.SizeBytes = Record.SizeBytes;
	// The finalisation records the size each copy has.
	Job.bMeasureCopy = true;
	Job.Tag = -1;
	Placement.Item.Jobs.Add(MoveTemp(Job));
	Placement.Item.Files.Add(MoveTemp(Record));
}

const TArray<FString>& FZellvaneManager::FindSaveSidecars(const FString& PackageFile)
{
	const FString WithoutExtension = FPaths::GetBaseFilename(PackageFile, false);
	if (const TArray<FString>* Cached = SavePlanSidecarCache.Find(WithoutExtension))
	{
		return *Cached;
	}
	TArray<FString> Sidecars;
	ZellvanePaths::CollectSidecarFiles(WithoutExtension, Sidecars, [this](const FString& Candidate) { return SavePlanSourceFiles.FileExists(Candidate); });
	return SavePlanSidecarCache.FindOrAdd(WithoutExtension) = MoveTemp(Sidecars);
}

void FZellvaneManager::PlaceSaveFiles(FSavePlanItem& Item, const FZellvaneSaveWalk& Walk)
{
	FZellvaneFilePlacement Placement{Item, Item.Entry->EntryFolder, Item.Entry->PrimaryPackage, {}};
	for (const FSaveSourceFile& Source : Walk.Found)
	{
		// A package file was just found by name; its size, when left for later, is not asked for here.
		if (bSavePlanSizesLeftForLater ? !SavePlanSourceFiles.FileExists(Source.SourceFile) : SavePlanSourceFiles.FileSize(Source.SourceFile) < 0)
		{
			AddWarning(FString::Printf(TEXT("Source file does not exist, skipped: %s"), *Source.SourceFile));
			continue;
		}
		PlaceFileInEntry(Placement, Source, Source.ClassName, Source.SourceFile, Source.RelativePath);
		const FString RelativeFolder = FPaths::GetPath(Source.RelativePath);
		for (const FString& Sidecar : FindSaveSidecars(Source.SourceFile))
		{
			const FString SidecarName = FPaths::GetCleanFilename(Sidecar);
			PlaceFileInEntry(Placement, Source, Source.ClassName, Sidecar, RelativeFolder.IsEmpty() ? SidecarName : RelativeFolder + TEXT("/") + SidecarName);
		}
	}
	const bool bAnyBackup = Item.Jobs.ContainsByPredicate([](const FZellvaneCopyJob& Job) { return !Job.BackupFile.IsEmpty(); });
	if (!bAnyBackup)
	{
		Item.BackupFolder.Reset();
	}
}

// Each stat asked one by one while placing was a large share of the serial planning; asked side by side after it,
// they cost a fraction of that. A file that changes in between has the size a moment later, and the copy still
// records the size it copies.
void FZellvaneManager::MeasureSavePlanSizes(FSavePlan& Plan)
{
	ParallelFor(TEXT("ZellvaneSavePlanSizes"), Plan.Items.Num(), 8, [&Plan](int32 ItemIndex) {
		FSavePlanItem& Item = Plan.Items[ItemIndex];
		for (int32 Index = 0; Index < Item.Jobs.Num(); ++Index)
		{
			const int64 Size = FMath::Max<int64>(IFileManager::Get().FileSize(*Item.Jobs[Index].SourceFile), 0);
			Item.Jobs[Index].SizeBytes = Size;
			Item.Files[Index].SizeBytes = Size;
			Plan.Jobs[Item.FirstJobIndex + Index].SizeBytes = Size;
		}
	});
	for (const FSavePlanItem& Item : Plan.Items)
	{
		SavePlanSizesMeasuredAside += Item.Jobs.Num();
	}
}

void FZellvaneManager::ReportLeftOutPackages(const FZellvaneSaveWalk& Walk)
{
	if (Walk.NotFound.Num() > 0)
	{
		for (const FString& Name : Walk.NotFound)
		{
			SavePlanMissingPackages.Add(Name);
		}
		AddWarning(FString::Printf(TEXT("%d dependency(ies) were not found on disk (usually unsaved assets): %s"), Walk.NotFound.Num(), *JoinNames(Walk.NotFound)));
	}
	if (Walk.SkippedEngineRoots.Num() > 0)
	{
		AddWarning(FString::Printf(TEXT("Skipped engine / engine-plugin content (already present in every project): %s"), *JoinNames(Walk.SkippedEngineRoots)));
	}
}

bool FZellvaneManager::BuildSavePlanItem(const TArray<FAssetData>& Assets, const FZellvaneSaveOptions& Options, FSavePlanItem& OutItem, FText& OutError)
{
	OutItem = FSavePlanItem();
	if (Assets.IsEmpty())
	{
		OutError = LOCTEXT("NoInputAsset", "没有输入资产");
		return false;
	}
	FZellvaneSavePlanTimings& Timings = FZellvaneSavePlanTimings::Get();
	const FZellvaneSavePlanTimings Before = Timings;
	const double ItemStart = FPlatformTime::Seconds();
	TArray<FName> Roots;
	for (const FAssetData& Asset : Assets)
	{
		Roots.AddUnique(Asset.PackageName);
	}

	FZellvaneSaveWalk Walk;
	double Phase = FPlatformTime::Seconds();
	WalkSaveDependencies(Roots, Options, Walk);
	const double DepsSeconds = SecondsSince(Phase);
	Phase = FPlatformTime::Seconds();
	LookUpSaveClasses(Walk);
	const double ClassSeconds = SecondsSince(Phase);
	Phase = FPlatformTime::Seconds();
	FindSaveSourceFiles(Options, Walk);
	const double DiskSeconds = SecondsSince(Phase);
	if (Walk.Found.IsEmpty())
	{
		OutError = LOCTEXT("NothingToSave",
			"没有可保存的内容：这里找到的素材全部属于【引擎内置资源】(/Engine/...)，它们由引擎自带、无法打包进Oxtarra。请改用你自己工程里的素材（/Game/...）。");
		return false;
	}
	ReportLeftOutPackages(Walk);

	Phase = FPlatformTime::Seconds();
	OutItem.Entry = MakeSaveEntryRecord(Assets, Options);
	if (Options.OverrideRootFolder.IsEmpty() && !DecideLibraryFolder(OutItem, Options, OutError))
	{
		Timings.MeshStatsSeconds = Before.MeshStatsSeconds;
		OutItem = FSavePlanItem();
		return false;
	}
	if (!Options.OverrideRootFolder.IsEmpty())
	{
		DecideExportFolder(*OutItem.Entry, Options.OverrideRootFolder, SavePlanExportFolders);
	}
	OutItem.SkippedEngineCount = Walk.SkippedEngineCount;
	const double EntrySeconds = SecondsSince(Phase);

	Phase = FPlatformTime::Seconds();
	PlaceSaveFiles(OutItem, Walk);
	const double JobsSeconds = SecondsSince(Phase);
	if (OutItem.Jobs.IsEmpty())
	{
		// Only a finished item counts; the mesh-statistics time of a failed one is not kept either.
		Timings.MeshStatsSeconds = Before.MeshStatsSeconds;
		OutError = LOCTEXT("CopyAllFailed", "所有文件都复制失败了, 请检查磁盘权限");
		return false;
	}
	Timings.DepsSeconds += DepsSeconds;
	Timings.ClassSeconds += ClassSeconds;
	Timings.DiskSeconds += DiskSeconds;
	Timings.EntrySeconds += EntrySeconds;
	Timings.JobsSeconds += JobsSeconds;
	Timings.ItemTotalSeconds += SecondsSince(ItemStart);
	++Timings.ItemCount;
	return true;
}

#undef LOCTEXT_NAMESPACE
