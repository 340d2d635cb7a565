/*
 * Checks how a plan turns chosen assets into items: which packages the dependency walk brings in,
 * where their files go inside an entry, and how the jobs of the items join the plan's one list.
 * Most tests write small packages, call Scan so that the registry knows them, build a plan and
 * compare names, packages and warnings. Two tests build no plan and call the folder lookup and
 * PlaceFileInEntry directly with chosen names. Missing packages and warnings are not part of the
 * plan and are read separately after BuildPlan.
 */
#include "SavePlanTestProject.h"

#include "Testing/LogCapture.h"

using namespace UE::StandIn::Testing;

class SavePlanItems : public FSavePlanProject
{
protected:
	// A chair whose material uses two textures of the same name from different folders, each with bulk data.
	void MakeChair()
	{
		// Built from the leaves up: textures, material, mesh, then the scan. The two textures
		// share a file name, so they collide once both are placed in the entry's Textures folder.
		ASSERT_TRUE(MakeTexturePackage(TEXT("/Game/A/T_Wood"), 4, 4));
		ASSERT_TRUE(MakeTexturePackage(TEXT("/Game/B/T_Wood"), 4, 4));
		WriteText(ContentFile(TEXT("/Game/A/T_Wood"), TEXT("ubulk")), TEXT("bulk a"));
		WriteText(ContentFile(TEXT("/Game/B/T_Wood"), TEXT("ubulk")), TEXT("bulk b"));
		ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/M/M_Wood"), FLinearColor::White, {ObjectPath(TEXT("/Game/A/T_Wood")), ObjectPath(TEXT("/Game/B/T_Wood"))}));
		ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Props/SM_Chair"), {ObjectPath(TEXT("/Game/M/M_Wood"))}));
		WriteText(ContentFile(TEXT("/Game/Props/SM_Chair"), TEXT("uexp")), TEXT("exports"));
		Scan();
	}
};

// Needs no project, hence no fixture.
TEST(SavePlanFolders, DependencyFolderForClass)
{
	// Several class names fit more than one folder, so the order of the rules matters:
	// AnimBlueprint must reach Animations before Blueprints, and PhysicalMaterial goes to
	// Materials while PhysicsAsset goes to Physics. The row staticmesh shows that letter case is
	// ignored. An empty name and a class without a rule, such as World, end in Other.
	const TPair<const TCHAR*, const TCHAR*> Cases[] = {
		{TEXT(""), TEXT("Other")},
		{TEXT("Material"), TEXT("Materials")},
		{TEXT("PhysicalMaterial"), TEXT("Materials")},
		{TEXT("MaterialInstanceConstant"), TEXT("Materials")},
		{TEXT("Texture2D"), TEXT("Textures")},
		{TEXT("TextureRenderTarget2D"), TEXT("Textures")},
		{TEXT("CanvasRenderTarget"), TEXT("Textures")},
		{TEXT("SkeletalMesh"), TEXT("SkeletalMeshes")},
		{TEXT("staticmesh"), TEXT("StaticMeshes")},
		{TEXT("Skeleton"), TEXT("Skeletons")},
		{TEXT("AnimBlueprint"), TEXT("Animations")},
		{TEXT("AnimSequence"), TEXT("Animations")},
		{TEXT("Blueprint"), TEXT("Blueprints")},
		{TEXT("NiagaraSystem"), TEXT("Niagara")},
		{TEXT("SoundWave"), TEXT("Sounds")},
		{TEXT("PhysicsAsset"), TEXT("Physics")},
		{TEXT("DataTable"), TEXT("Data")},
		{TEXT("World"), TEXT("Other")},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(ZellvaneSubsystem::GetDependencyFolderForClass(Case.Key), FString(Case.Value)) << TCHAR_TO_UTF8(Case.Key);
	}
}

TEST_F(SavePlanItems, PlacesFilesPerTypeWithNumberingAndCompanions)
{
	MakeChair();
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	ASSERT_TRUE(BuildPlan({Asset(TEXT("/Game/Props/SM_Chair"))}, QuietOptions(), Plan, Error)) << TCHAR_TO_UTF8(*Error.ToString());
	ASSERT_EQ(Plan.Items.Num(), 1);
	const FZellvaneManager::FSavePlanItem& Item = Plan.Items[0];
	const FZellvaneEntry& Entry = *Item.Entry;

	TArray<FString> Names = NamesInEntry(Item);
	Names.Sort();
	// Four packages and three companions give seven files. The chair is the primary package, so it
	// and its uexp stay at the top; the rest go to the folder of their class. The second T_Wood
	// becomes T_Wood_2 and its ubulk must take the same number, because the engine pairs the two
	// by base name.
	const TArray<FString> Expected = {TEXT("Materials/M_Wood.uasset"), TEXT("SM_Chair.uasset"), TEXT("SM_Chair.uexp"), TEXT("Textures/T_Wood.uasset"),
		TEXT("Textures/T_Wood.ubulk"), TEXT("Textures/T_Wood_2.uasset"), TEXT("Textures/T_Wood_2.ubulk")};
	EXPECT_EQ(Names, Expected);
	ASSERT_EQ(Item.Files.Num(), Item.Jobs.Num());
	for (int32 I = 0; I < Item.Files.Num(); ++I)
	{
		const FZellvaneFileRecord& File = Item.Files[I];
		const FZellvaneCopyJob& Job = Item.Jobs[I];
		EXPECT_EQ(Job.PackageName, File.PackageName);
		// The two sides use different separators, so they are compared as paths and not as
		// strings.
		EXPECT_TRUE(FPaths::IsSamePath(Job.DestFile, FPaths::Combine(Entry.EntryFolder, File.FileNameInEntry))) << TCHAR_TO_UTF8(*Job.DestFile);
		// Textures/T_Wood.uasset has a slash, so its target must contain a backslash;
		// SM_Chair.uasset has none, so its target must not. The second case also means that the
		// entry folder's own part keeps forward slashes.
		EXPECT_TRUE(Job.DestFile.Contains(TEXT("\\"), ESearchCase::CaseSensitive) == File.FileNameInEntry.Contains(TEXT("/")))
			<< "entry-relative separators become backslashes";
		// Companions such as uexp and ubulk are not packages themselves.
		EXPECT_EQ(Job.bIsPackageFile, File.GetExtension() == TEXT("uasset"));
		EXPECT_EQ(Job.SizeBytes, IFileManager::Get().FileSize(*Job.SourceFile));
		EXPECT_EQ(File.SizeBytes, Job.SizeBytes);
		EXPECT_TRUE(Job.BackupFile.IsEmpty()) << "a new entry replaces nothing";
		EXPECT_EQ(Job.Tag, -1);
		if (File.FileNameInEntry.Contains(TEXT("T_Wood")))
		{
			// A companion follows its package's number, and keeps the package's restore folder.
			const bool bSecond = File.FileNameInEntry.Contains(TEXT("_2"));
			// Folder holds a package name, not a directory: that of the .uasset with the same
			// number as this file.
			const FString Folder = Item.Files.FindByPredicate([&](const FZellvaneFileRecord& F) {
				return F.FileNameInEntry == (bSecond ? TEXT("Textures/T_Wood_2.uasset") : TEXT("Textures/T_Wood.uasset"));
			})->PackageName;
			EXPECT_EQ(File.PackageName, Folder) << TCHAR_TO_UTF8(*File.FileNameInEntry);
			// Without its leading slash /Game/A/T_Wood becomes Game/A/T_Wood, which RelativePath
			// must begin with. This keeps the two textures apart by origin although they share one
			// folder in the entry.
			EXPECT_TRUE(File.RelativePath.StartsWith(File.PackageName.RightChop(1))) << TCHAR_TO_UTF8(*File.RelativePath);
		}
	}
	EXPECT_EQ(Entry.DisplayName, TEXT("SM_Chair"));
	EXPECT_EQ(Entry.PrimaryPackage, TEXT("/Game/Props/SM_Chair"));
	EXPECT_EQ(Entry.PrimaryObjectPath, TEXT("/Game/Props/SM_Chair.SM_Chair"));
	EXPECT_EQ(Entry.PrimaryClass, TEXT("StaticMesh"));
	EXPECT_EQ(Entry.Id.Len(), 32);
	EXPECT_EQ(Entry.Id, Entry.Id.ToUpper());
	// A new entry gets one time for both fields; an update changes only the second.
	EXPECT_EQ(Entry.CreatedUtc, Entry.UpdatedUtc);
	EXPECT_EQ(Entry.Category, TEXT("未分类"));
	EXPECT_EQ(Entry.EntryFolder, FZellvaneManager::Get().MakeEntryFolderPath(TEXT("未分类"), TEXT("SM_Chair"), Entry.Id));
	EXPECT_EQ(Entry.SourceProjectName, TEXT("TestProject"));
	EXPECT_FALSE(Entry.EngineVersion.IsEmpty());
	EXPECT_TRUE(Entry.bHasMeshStats) << "registry tags of the mesh give its statistics";
	EXPECT_EQ(Plan.Jobs.Num(), Item.Jobs.Num());
	EXPECT_FALSE(FPaths::DirectoryExists(Entry.EntryFolder)) << "the plan copies nothing";
}

TEST_F(SavePlanItems, NumberingIgnoresCaseAndNamesWithoutExtension)
{
	FZellvaneManager::FSavePlanItem Item;
	// One Placement goes through the five calls below, because the numbering depends on the names
	// already given out in it.
	FZellvaneFilePlacement Placement{Item, FPaths::Combine(LibraryDir, TEXT("E")), TEXT("/Game/P/Main"), {}};
	const FString Source = FPaths::Combine(RootDir, TEXT("README"));
	WriteText(Source, TEXT("1234"));
	// The empty class sends the file to Other. Its name in the entry comes from the path passed to
	// PlaceFileInEntry, so one source file can serve every call.
	const FZellvaneSaveSourceFile Dependency{TEXT("/Game/X/Doc"), FString(), Source, TEXT("Game/X/README")};
	FZellvaneManagerTestAccess::PlaceFileInEntry(Placement, Dependency, TEXT("Game/X/README"));
	FZellvaneManagerTestAccess::PlaceFileInEntry(Placement, Dependency, TEXT("Game/Y/README"));
	FZellvaneManagerTestAccess::PlaceFileInEntry(Placement, Dependency, TEXT("Game/Z/readme"));
	// The package name differs from the placement's /Game/P/Main in letter case only and must
	// still count as the primary, or the file would go to StaticMeshes.
	const FZellvaneSaveSourceFile Primary{TEXT("/game/p/main"), TEXT("StaticMesh"), Source, TEXT("Game/P/Main.uasset")};
	FZellvaneManagerTestAccess::PlaceFileInEntry(Placement, Primary, TEXT("Game/P/Main.uasset"));
	FZellvaneManagerTestAccess::PlaceFileInEntry(Placement, Primary, TEXT("Game/Q/MAIN.uasset"));
	// The third file, readme, equals README without regard to case and README_2 is taken, so it
	// becomes readme_3 and keeps its own spelling. For MAIN.uasset the number goes before the
	// extension.
	EXPECT_EQ(NamesInEntry(Item),
		(TArray<FString>{TEXT("Other/README"), TEXT("Other/README_2"), TEXT("Other/readme_3"), TEXT("Main.uasset"), TEXT("MAIN_2.uasset")}));
	EXPECT_EQ(Item.Files[0].SizeBytes, 4);
	EXPECT_FALSE(Item.Jobs[0].bIsPackageFile);
	// This job copies the same README as job 0, so the flag does not come from the source file's
	// extension.
	EXPECT_TRUE(Item.Jobs[3].bIsPackageFile);
}

TEST_F(SavePlanItems, DependencyWalkFullShallowAndExcluded)
{
	MakeGraph();
	struct FCase
	{
		const char* Name;
		bool bShallow;
		TArray<FString> Excluded;
		TArray<FString> Packages;
	};
	// Shallow stops at what the root uses directly, which drops T_Only. An exclusion cuts the walk
	// at that package, so whatever is reached only through it goes too, and its lower-case
	// spelling must still match. The chosen root cannot be excluded.
	const FCase Cases[] = {
		{"full closure", false, {}, {TEXT("/Game/G/BP_Root"), TEXT("/Game/G/M_Mid"), TEXT("/Game/G/T_Only"), TEXT("/Game/G/T_Shared")}},
		{"shallow", true, {}, {TEXT("/Game/G/BP_Root"), TEXT("/Game/G/M_Mid"), TEXT("/Game/G/T_Shared")}},
		// T_Only is reached only through the excluded material; T_Shared also straight from the root.
		{"excluded material", false, {TEXT("/game/g/m_mid")}, {TEXT("/Game/G/BP_Root"), TEXT("/Game/G/T_Shared")}},
		{"excluded root stays", false, {TEXT("/Game/G/BP_Root")}, {TEXT("/Game/G/BP_Root"), TEXT("/Game/G/M_Mid"), TEXT("/Game/G/T_Only"), TEXT("/Game/G/T_Shared")}},
	};
	for (const FCase& Case : Cases)
	{
		// Made anew for each case, so that exclusions do not carry over to the next one.
		FZellvaneSaveOptions Options = QuietOptions();
		Options.bShallowDependencies = Case.bShallow;
		Options.ExcludedPackages.Append(Case.Excluded);
		FZellvaneManager::FSavePlan Plan;
		FText Error;
		ASSERT_TRUE(BuildPlan({Asset(TEXT("/Game/G/BP_Root"))}, Options, Plan, Error)) << Case.Name;
		EXPECT_EQ(PackagesOf(Plan.Items[0]), Case.Packages) << Case.Name;
		EXPECT_TRUE(FZellvaneManagerTestAccess::MissingPackages().IsEmpty()) << Case.Name << ": script packages are never missing";
	}
}

TEST_F(SavePlanItems, ShallowModeLogsItsCounts)
{
	MakeGraph();
	// Capturing must start before BuildPlan, which writes the line. The expected text ends at the
	// arrow, so the resulting counts are left open.
	FLogCapture Log;
	FZellvaneSaveOptions Options = QuietOptions();
	Options.bShallowDependencies = true;
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	ASSERT_TRUE(BuildPlan({Asset(TEXT("/Game/G/BP_Root"))}, Options, Plan, Error));
	EXPECT_TRUE(Log.Contains(TEXT("shallow dependency mode: 1 root(s) -> "))) << "one line per item";
}

TEST_F(SavePlanItems, EngineContentIsSkippedWithItsWarningUnlessAsked)
{
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Engine/EngineMaterials/M_Default"), FLinearColor::Gray));
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Props/SM_Plain"), {ObjectPath(TEXT("/Engine/EngineMaterials/M_Default"))}));
	Scan();

	FZellvaneManager::FSavePlan Plan;
	FText Error;
	ASSERT_TRUE(BuildPlan({Asset(TEXT("/Game/Props/SM_Plain"))}, QuietOptions(), Plan, Error));
	EXPECT_EQ(NamesInEntry(Plan.Items[0]), TArray<FString>{TEXT("SM_Plain.uasset")});
	// The skipped package is counted on its item; the save still succeeds with the mesh alone.
	EXPECT_EQ(Plan.Items[0].SkippedEngineCount, 1);
	EXPECT_TRUE(HasWarning(TEXT("Skipped engine / engine-plugin content (already present in every project): /Engine")));

	FZellvaneSaveOptions WithEngine = QuietOptions();
	WithEngine.bIncludeEngineContent = true;
	// The same Plan is filled again, so the checks below also show that the first build's items
	// and skip count do not remain.
	ASSERT_TRUE(BuildPlan({Asset(TEXT("/Game/Props/SM_Plain"))}, WithEngine, Plan, Error));
	EXPECT_EQ(NamesInEntry(Plan.Items[0]), (TArray<FString>{TEXT("SM_Plain.uasset"), TEXT("Materials/M_Default.uasset")}));
	EXPECT_EQ(Plan.Items[0].SkippedEngineCount, 0);
}

TEST_F(SavePlanItems, OnlyEngineContentFailsTheItemAndTheOthersGoOn)
{
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Engine/EngineMaterials/M_Default"), FLinearColor::Gray));
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Props/SM_Box"), {}));
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Props/SM_Ball"), {}));
	Scan();
	FZellvaneManager::FSavePlan Plan;
	// A marker text, to see whether BuildPlan writes to Error.
	FText Error = FText::FromString(TEXT("untouched"));
	ASSERT_TRUE(BuildPlan({Asset(TEXT("/Game/Props/SM_Box")), Asset(TEXT("/Engine/EngineMaterials/M_Default")), Asset(TEXT("/Game/Props/SM_Ball"))}, QuietOptions(),
		Plan, Error));
	// The engine material in the middle yields no item, so Items[1] is the ball.
	ASSERT_EQ(Plan.Items.Num(), 2);
	// FirstJobIndex is where an item's jobs begin in Plan.Jobs. Box and ball have one file each,
	// so their jobs are 0 and 1; a failed item must leave no jobs behind or the later offsets
	// would be wrong.
	EXPECT_EQ(Plan.Items[1].FirstJobIndex, Plan.Items[0].Jobs.Num());
	EXPECT_EQ(Plan.Jobs.Num(), Plan.Items[0].Jobs.Num() + Plan.Items[1].Jobs.Num());
	EXPECT_EQ(Plan.Jobs[Plan.Items[1].FirstJobIndex].DestFile, Plan.Items[1].Jobs[0].DestFile);
	EXPECT_TRUE(HasWarning(TEXT("没有可保存的内容：这里找到的素材全部属于【引擎内置资源】(/Engine/...)")));

	EXPECT_FALSE(BuildPlan({Asset(TEXT("/Engine/EngineMaterials/M_Default"))}, QuietOptions(), Plan, Error));
	EXPECT_EQ(Error.ToString(), TEXT("untouched")) << "every item failed: the reasons are warnings";
	// The two items of the earlier build are gone as well, so a failed plan holds no old results.
	EXPECT_TRUE(Plan.Items.IsEmpty());
}

TEST_F(SavePlanItems, OneEntryForAllKeepsOnlyTheFirstAssetOnTop)
{
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Props/SM_Chair"), {}));
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Props/SM_Table"), {}));
	ASSERT_TRUE(MakeTexturePackage(TEXT("/Game/Props/T_Cloth"), 2, 2));
	Scan();
	FZellvaneSaveOptions Options = QuietOptions();
	Options.bOneEntryPerAsset = false;
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	ASSERT_TRUE(BuildPlan({Asset(TEXT("/Game/Props/SM_Chair")), Asset(TEXT("/Game/Props/SM_Table")), Asset(TEXT("/Game/Props/T_Cloth"))}, Options, Plan, Error));
	ASSERT_EQ(Plan.Items.Num(), 1);
	// The first asset gives the name and the other two are counted.
	EXPECT_EQ(Plan.Items[0].Entry->DisplayName, TEXT("SM_Chair (+2 more)"));
	EXPECT_EQ(Plan.Items[0].FirstJobIndex, 0);
	EXPECT_EQ(Plan.Jobs.Num(), Plan.Items[0].Jobs.Num());
	TArray<FString> Names = NamesInEntry(Plan.Items[0]);
	Names.Sort();
	// SM_Table was chosen by the user too, yet it is placed by class like a dependency, since an
	// entry has one primary package.
	EXPECT_EQ(Names, (TArray<FString>{TEXT("SM_Chair.uasset"), TEXT("StaticMeshes/SM_Table.uasset"), TEXT("Textures/T_Cloth.uasset")}));
}

TEST_F(SavePlanItems, UnknownClassGoesToOtherAndMissingDependenciesAreCollected)
{
	// M_Gone is never created, so the blueprint depends on a package that has no file.
	ASSERT_TRUE(MakeBlueprintPackage(TEXT("/Game/P/BP_Lamp"), TEXT("/Script/Engine.Actor"), {TEXT("/Game/P/M_Gone.M_Gone")}));
	WriteText(ContentFile(TEXT("/Game/P/Notes"), TEXT("uasset")), TEXT("not a package"));
	Scan();
	FZellvaneSaveOptions Options = QuietOptions();
	// Notes must not be the first asset of its entry: a primary file stays at the top and its
	// class folder would not show.
	Options.bOneEntryPerAsset = false;
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	ASSERT_TRUE(BuildPlan({Asset(TEXT("/Game/P/BP_Lamp")), FAssetData(TEXT("/Game/P/Notes"), TEXT("/Game/P/Notes.Notes"), FTopLevelAssetPath())}, Options, Plan, Error));
	TArray<FString> Names = NamesInEntry(Plan.Items[0]);
	EXPECT_TRUE(Names.Contains(TEXT("Other/Notes.uasset"))) << "a package the registry cannot read has no class";
	// The blueprint refers to the object path M_Gone.M_Gone, but the missing list holds package
	// names.
	EXPECT_TRUE(FZellvaneManagerTestAccess::MissingPackages().Contains(TEXT("/Game/P/M_Gone")));
	// A missing dependency gives a warning and does not fail the plan.
	EXPECT_TRUE(HasWarning(TEXT("1 dependency(ies) were not found on disk (usually unsaved assets): /Game/P/M_Gone")));
}
