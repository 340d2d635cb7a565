// The step of a tile drag when the cursor first leaves the panel, for an entry of about 50 MB that the project does
// not hold, as the game thread spends it: a Blueprint of two meshes of one material that samples three 2048 x 2048 textures. The drag's import of
// the whole entry with its Blueprint loaded (what the step does), beside the primary package alone with its
// Blueprint loaded (whose meshes then stay missing), and a plain serial copy of the same files.
#include "BenchmarkLibrarySandbox.h"
#include "SZellvaneTile.h"
#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"

#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "Containers/Ticker.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Testing/StandInTestAssetFactory.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace
{
	constexpr int32 TextureSide = 2048;
	// Each iteration leaves the entry's loaded objects in memory (about 50 MB), as the stand-in frees nothing.
	constexpr int32 Iterations = 10;

	struct FDragFixture : FBenchmarkLibrarySandbox
	{
		FZellvaneEntryPtr Entry;
		// The entry's files in the library and where the import puts them.
		TArray<TPair<FString, FString>> Files;
		int64 Bytes = 0;

		FDragFixture()
			: FBenchmarkLibrarySandbox("oxtarra-dragbench")
		{
			LogOxtarra.SetVerbosity(ELogVerbosity::Warning);
			MakeContent();
			IAssetRegistry& Registry = FAssetRegistryModule::GetRegistry();
			Registry.ScanPathsSynchronous({TEXT("/Game/")}, true);
			FZellvaneSaveOptions Options;
			Options.bSkipSavePreview = true;
			Options.bSkipMissingDependencyPrompt = true;
			Options.bGenerateThumbnail = false;
			TArray<FZellvaneEntryPtr> Saved;
			FZellvaneManager::Get().SaveAssetsToLibrary({Registry.GetAssetByObjectPath(FSoftObjectPath(TEXT("/Game/Blueprints/BP_Post.BP_Post")))}, Options,
				Saved);
			Entry = Saved.Num() == 1 ? Saved[0] : nullptr;
			const FString EntryFolder = Entry.IsValid() ? FZellvaneManager::Get().GetEntryFolder(*Entry) : FString();
			for (const FZellvaneFileRecord& Record : Entry.IsValid() ? Entry->Files : TArray<FZellvaneFileRecord>())
			{
				Files.Emplace(FPaths::Combine(EntryFolder, Record.FileNameInEntry),
					FPackageName::LongPackageNameToFilename(Record.PackageName, TEXT(".") + Record.GetExtension()));
				Bytes += Record.SizeBytes;
			}
		}

		static void MakeContent()
		{
			using namespace UE::StandIn::Testing;
			TArray<FString> Textures;
			for (const TCHAR* Name : {TEXT("T_Albedo"), TEXT("T_Normal"), TEXT("T_Rough")})
			{
				MakeTexturePackage(FString(TEXT("/Game/Textures/")) + Name, TextureSide, TextureSide);
				Textures.Add(FString::Printf(TEXT("/Game/Textures/%s.%s"), Name, Name));
			}
			MakeMaterialPackage(TEXT("/Game/Materials/M_Post"), FLinearColor(0.4f, 0.3f, 0.2f, 1.0f), Textures);
			for (const TCHAR* Name : {TEXT("SM_Pole"), TEXT("SM_Head")})
			{
				FStaticMeshPackageDesc Mesh;
				Mesh.PackageName = FString(TEXT("/Game/Props/")) + Name;
				Mesh.LODs = {MakeGridLOD(64, 64)};
				Mesh.Materials = {TEXT("/Game/Materials/M_Post.M_Post")};
				FString Error;
				MakeStaticMeshPackage(Mesh, FString(), Error);
			}
			FBlueprintComponentDesc Root;
			Root.Name = TEXT("Root");
			MakeBlueprintPackage(TEXT("/Game/Blueprints/BP_Post"), TEXT("/Script/Engine.Actor"), {}, FString(), nullptr, {},
				{Root, FBlueprintComponentDesc::MeshBelow(TEXT("Root"), TEXT("Pole"), TEXT("/Game/Props/SM_Pole.SM_Pole"), FVector3f(0.0f), FVector3f(1.0f)),
					FBlueprintComponentDesc::MeshBelow(TEXT("Root"), TEXT("Head"), TEXT("/Game/Props/SM_Head.SM_Head"), FVector3f(0.0f, 0.0f, 200.0f),
						FVector3f(1.0f))});
		}

		// The project as before the drag: none of the entry's files, none of its objects loaded, the registry
		// knowing neither. The loaded objects stay in memory under other names, as the stand-in frees nothing.
		void EmptyProject() const
		{
			static int32 Retired = 0;
			IFileManager::Get().DeleteDirectory(*FPaths::Combine(Project, TEXT("Content")), false, true);
			IFileManager::Get().MakeDirectory(*FPaths::Combine(Project, TEXT("Content")), true);
			for (UObject* Package : UE::StandIn::GetObjectsOfClass(UPackage::StaticClass()))
			{
				const FString Name = Package->GetName();
				if (!Name.StartsWith(TEXT("/Game/")))
				{
					continue;
				}
				for (UObject* Inner : UE::StandIn::GetObjectsWithOuter(Package, false))
				{
					Inner->Rename(*FString::Printf(TEXT("%s_Retired%d"), *Inner->GetName(), ++Retired));
					Inner->MarkAsGarbage();
				}
				Package->Rename(*FString::Printf(TEXT("/Temp/Retired%d%s"), ++Retired, *Name));
				Package->MarkAsGarbage();
			}
			FAssetRegistryModule::GetRegistry().ScanPathsSynchronous({TEXT("/Game/")}, true);
		}

		double PlainCopy() const
		{
			IFileManager::Get().DeleteDirectory(*FPaths::Combine(Project, TEXT("Content")), false, true);
			IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
			const auto Start = std::chrono::steady_clock::now();
			for (const TPair<FString, FString>& File : Files)
			{
				PlatformFile.CreateDirectoryTree(*FPaths::GetPath(File.Value));
				benchmark::DoNotOptimize(PlatformFile.CopyFile(*File.Value, *File.Key));
			}
			return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
		}

		bool AllFilesInProject() const
		{
			return !Files.IsEmpty() && Files.FindByPredicate([](const TPair<FString, FString>& File) { return !FPaths::FileExists(File.Value); }) == nullptr;
		}
	};

	FDragFixture& Fixture()
	{
		static FDragFixture Instance;
		return Instance;
	}

	using FOnAssets = TFunction<void(const TArray<FAssetData>&)>;

	// The primary package alone, as a drag imported it before: the Blueprint loads without its meshes.
	void ImportPrimaryOnlyThen(const FZellvaneEntryPtr& Entry, FOnAssets Then)
	{
		FZellvaneImportOptions Options;
		Options.bPrimaryPackageOnly = true;
		FZellvaneManager::Get().ImportEntryThen(*Entry, Options, [Entry, Then = MoveTemp(Then)](bool, const TArray<FAssetData>&) {
			const FAssetData Primary = SZellvaneTile::CollectProjectAssetData(Entry);
			Then(Primary.IsValid() ? TArray<FAssetData>({Primary}) : TArray<FAssetData>());
		});
	}

	double SecondsSince(std::chrono::steady_clock::time_point Start)
	{
		return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
	}

	// An import started as the drag starts it, and the frames after it until its assets are loaded, as the editor's
	// loop runs them. What counts is the game thread's time: the start, the frame that ends the import and the loads.
	// The frames between, while the pool takes the journal to the device and copies, only look whether it is done;
	// OutReadySeconds is the whole time until the assets are loaded.
	double RunGameThreadPart(const TFunction<void(FOnAssets)>& Start, TArray<UObject*>& OutObjects, double& OutReadySeconds)
	{
		bool bDone = false;
		TArray<FAssetData> Assets;
		const auto Begin = std::chrono::steady_clock::now();
		Start([&bDone, &Assets](const TArray<FAssetData>& Imported) {
			Assets = Imported;
			bDone = true;
		});
		double GameThread = SecondsSince(Begin);
		while (!bDone)
		{
			const auto Frame = std::chrono::steady_clock::now();
			FTSTicker::GetCoreTicker().Tick(0.001f);
			if (bDone)
			{
				GameThread += SecondsSince(Frame);
				break;
			}
			std::this_thread::sleep_for(std::chrono::microseconds(100));
		}
		const auto Load = std::chrono::steady_clock::now();
		SZellvaneTile::LoadDragObjects(Assets, OutObjects);
		GameThread += SecondsSince(Load);
		OutReadySeconds = SecondsSince(Begin);
		return GameThread;
	}
}

// The leave step of one drag per iteration, into a project emptied before it; the plain copy of the same files
// follows it in the same iteration. Argument 1: the whole entry (the drag's import); 0: the primary package alone.
// The time is the game thread's (ready_ms: until the assets are loaded, the pool's part included).
static void BM_LeavePanelImport(benchmark::State& State)
{
	FDragFixture& Bench = Fixture();
	if (!Bench.Entry.IsValid())
	{
		State.SkipWithError("the entry was not saved");
		return;
	}
	const bool bWhole = State.range(0) != 0;
	double StepSeconds = 0.0;
	double ReadySeconds = 0.0;
	double FloorSeconds = 0.0;
	const FZellvaneEntryPtr Entry = Bench.Entry;
	for (auto _ : State)
	{
		Bench.EmptyProject();
		TArray<UObject*> Objects;
		double Ready = 0.0;
		const double Step = RunGameThreadPart(
			[bWhole, Entry](FOnAssets Then) {
				if (bWhole)
				{
					SZellvaneTile::ImportForDragThen(&FZellvaneManager::Get(), Entry,
						[Then = MoveTemp(Then)](const TArray<FAssetData>& Assets, const FZellvaneCopyResult&) { Then(Assets); });
				}
				else
				{
					ImportPrimaryOnlyThen(Entry, MoveTemp(Then));
				}
			},
			Objects, Ready);
		State.SetIterationTime(Step);
		StepSeconds += Step;
		ReadySeconds += Ready;
		if (Objects.Num() != 1 || (bWhole && !Bench.AllFilesInProject()))
		{
			State.SkipWithError("the leave step did not bring what it should");
		}
		FloorSeconds += Bench.PlainCopy();
	}
	const double Count = (double)State.iterations();
	State.counters["entry_mb"] = (double)Bench.Bytes / 1e6;
	State.counters["floor_ms"] = FloorSeconds * 1000.0 / Count;
	State.counters["ready_ms"] = ReadySeconds * 1000.0 / Count;
	State.counters["ratio"] = StepSeconds / FloorSeconds;
}
BENCHMARK(BM_LeavePanelImport)->ArgName("whole")->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations);

// The same leave step timed whole: from the drag's start of the import until its assets are loaded, the pool's
// copies and the frames between included (the ready_ms of the step above, as a time of its own).
static void BM_LeavePanelImportReady(benchmark::State& State)
{
	FDragFixture& Bench = Fixture();
	if (!Bench.Entry.IsValid())
	{
		State.SkipWithError("the entry was not saved");
		return;
	}
	const bool bWhole = State.range(0) != 0;
	const FZellvaneEntryPtr Entry = Bench.Entry;
	for (auto _ : State)
	{
		Bench.EmptyProject();
		TArray<UObject*> Objects;
		double Ready = 0.0;
		RunGameThreadPart(
			[bWhole, Entry](FOnAssets Then) {
				if (bWhole)
				{
					SZellvaneTile::ImportForDragThen(&FZellvaneManager::Get(), Entry,
						[Then = MoveTemp(Then)](const TArray<FAssetData>& Assets, const FZellvaneCopyResult&) { Then(Assets); });
				}
				else
				{
					ImportPrimaryOnlyThen(Entry, MoveTemp(Then));
				}
			},
			Objects, Ready);
		State.SetIterationTime(Ready);
		if (Objects.Num() != 1 || (bWhole && !Bench.AllFilesInProject()))
		{
			State.SkipWithError("the leave step did not bring what it should");
		}
	}
}
BENCHMARK(BM_LeavePanelImportReady)->ArgName("whole")->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations);


// A synchronous import on the game thread (ImportEntry, as the project copy and the self-contained import run it),
// into a project emptied before it: the whole entry (1) or its primary package alone (0). The time is the call's.
static void BM_ImportEntrySync(benchmark::State& State)
{
	FDragFixture& Bench = Fixture();
	if (!Bench.Entry.IsValid())
	{
		State.SkipWithError("the entry was not saved");
		return;
	}
	FZellvaneImportOptions Options;
	Options.bPrimaryPackageOnly = State.range(0) == 0;
	for (auto _ : State)
	{
		Bench.EmptyProject();
		TArray<FAssetData> Assets;
		const auto Start = std::chrono::steady_clock::now();
		const bool bImported = FZellvaneManager::Get().ImportEntry(*Bench.Entry, Options, Assets);
		State.SetIterationTime(SecondsSince(Start));
		if (!bImported || (!Options.bPrimaryPackageOnly && !Bench.AllFilesInProject()))
		{
			State.SkipWithError("the import did not bring what it should");
		}
	}
}
BENCHMARK(BM_ImportEntrySync)->ArgName("whole")->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
