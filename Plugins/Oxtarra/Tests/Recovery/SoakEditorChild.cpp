// The editors of the soak (scripts/soak, "./oxtarra soak"): this test program started again as an editor of its own
// on the soak's shared library, with a project, settings and home of its own and, when asked, another computer's
// name. It runs the operations of a file, one per line, and writes a line when each begins and how it ended, with
// the bytes each save put into the project, for the soak's checker to judge the library by. The same program also
// starts as the checking editor: a start on the library (which settles what others left) that lists every entry
// with the bytes of its files. Both skip in a plain test run.
//
// Operation lines ("<id> <kind> <arguments>"):
//   save <Asset> <Version>              the project's asset written at that version, then saved (in the background)
//   save2 <A> <Va> <B> <Vb>              two saves started back to back, then waited for
//   savepack <Asset> <Version> <zip>     a save started, and its entry packed at once, before the save has ended
//   edit <Asset> <text>                  the entry's notes set to the text (these three name the entry's id at
//                                        their beginning)
//   move <Asset> <category>              the entry moved to the category
//   delete <Asset>                       the entry deleted
//   pack <Asset> <zip>                   the entry packed into a bundle
//   import <zip>                         a bundle brought into the library
//   pause <milliseconds>                 nothing for a while
// Lines written: "[soak-op] <monotonic ns> <id> begin|ok|failed|skipped <detail>" and, for a save, one
// "[soak-file] <Version> <Asset> <package>|<file name> <md5> <size>" per project file it saves.
#include "Recovery/CrashSweep.h"

#include "ZellvaneSaveTypes.h"

#include "HAL/PlatformProcess.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Modules/ModuleManager.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonWriter.h"
#include "Testing/FramePump.h"
#include "Testing/PlatformProcessHooks.h"
#include "Testing/StandInTestAssetFactory.h"

#include <ctime>

namespace OxtarraSoak
{
	FString EnvText(const char* Name)
	{
		const char* Value = std::getenv(Name);
		return Value ? UE::StandIn::Utf8ToFString(Value) : FString();
	}

	long long MonotonicNs()
	{
		timespec Now = {};
		clock_gettime(CLOCK_MONOTONIC, &Now);
		return (long long)Now.tv_sec * 1000000000LL + Now.tv_nsec;
	}

	void Say(const FString& Line)
	{
		std::printf("%s\n", CrashSweep::U8(Line).c_str());
		std::fflush(stdout);
	}

	void SayOp(const FString& Id, const TCHAR* What, const FString& Detail = FString())
	{
		FString Flat = Detail.Replace(TEXT("\n"), TEXT(" | "));
		Say(FString::Printf(TEXT("[soak-op] %lld %s %s %s"), MonotonicNs(), *Id, What, *Flat));
		// What this editor holds of each entry as the operation begins and ends, for reading a round's log afterwards.
		for (const FZellvaneEntryPtr& Entry : FZellvaneManager::Get().GetEntries())
		{
			Say(FString::Printf(TEXT("[soak-listed] %s %s notes=\"%s\" record=%lld@%s object=%p"), *Entry->DisplayName, *Entry->Id.Left(8), *Entry->Description,
				(long long)Entry->EntryJsonSize, *Entry->EntryJsonTimestamp.ToString(TEXT("%H:%M:%S.%s")), Entry.Get()));
		}
	}

	FString PackageOf(const FString& Asset) { return TEXT("/Game/Props/") + Asset; }

	FString ObjectPathOf(const FString& Package) { return Package + TEXT(".") + FPaths::GetCleanFilename(Package); }

	IAssetRegistry& SoakRegistry() { return FAssetRegistryModule::GetRegistry(); }

	FAssetData AssetOf(const FString& Asset)
	{
		TArray<FAssetData> Found;
		SoakRegistry().GetAssetsByPackageName(FName(*PackageOf(Asset)), Found);
		return Found.IsEmpty() ? FAssetData() : Found[0];
	}

	// The mesh's size follows the version in a cycle of five (so that some updates keep every file's size and some
	// do not); its material's colour and texture's pixels are the version's own, so every version's bytes are unique.
	int32 QuadsOfVersion(int32 Version) { return 1 + Version % 5; }

	// The project's packages that this editor loaded move out of the way before a version is written over their
	// files, as an editor reloads what changed on disk: what a save reads from a loaded asset is then the new
	// version's. (A save in flight copies its files from disk; a later load of its assets finds them unchanged.)
	struct FSoakProjectPackages : FOxtarraTestEnvironment
	{
		using FOxtarraTestEnvironment::RetireProjectPackages;
	};

	// A picture of the version's own noise, stored in the mesh's package: the thumbnail a pack takes when a render
	// of the mesh is too plain to count as a real one.
	TArray<uint8> NoisyPng(int32 Version)
	{
		TArray<uint8> Raw;
		uint32 State = 2166136261u ^ (uint32)Version;
		for (int32 Index = 0; Index < 64 * 64; ++Index)
		{
			State = State * 1664525u + 1013904223u;
			Raw.Append({(uint8)(State >> 24), (uint8)(State >> 16), (uint8)(State >> 8), 0xFF});
		}
		TSharedPtr<IImageWrapper> Wrapper = FModuleManager::LoadModuleChecked<IImageWrapperModule>(TEXT("ImageWrapper")).CreateImageWrapper(EImageFormat::PNG);
		if (!Wrapper || !Wrapper->SetRaw(Raw.GetData(), Raw.Num(), 64, 64, ERGBFormat::BGRA, 8))
		{
			return {};
		}
		return Wrapper->GetCompressed();
	}

	bool WriteVersion(const FString& Asset, int32 Version, FString& OutError)
	{
		using namespace UE::StandIn::Testing;
		const FString Texture = TEXT("/Game/Props/T_") + Asset;
		const FString Material = TEXT("/Game/Props/M_") + Asset;
		FSoakProjectPackages::RetireProjectPackages();
		TArray<uint8> Pixels;
		for (int32 Pixel = 0; Pixel < 8 * 8; ++Pixel)
		{
			Pixels.Append({(uint8)(Version & 0xFF), (uint8)((Version >> 8) & 0xFF), (uint8)Pixel, 0xFF});
		}
		if (!MakeTexturePackage(Texture, 8, 8, Pixels, false, FString(), &OutError))
		{
			return false;
		}
		const FLinearColor Colour((Version & 0xFF) / 255.0f, ((Version >> 8) & 0xFF) / 255.0f, 0.25f, 1.0f);
		if (!MakeMaterialPackage(Material, Colour, {ObjectPathOf(Texture)}))
		{
			OutError = TEXT("could not write the material");
			return false;
		}
		// A cube (which a thumbnail shows) and a grid of the version's quads in one LOD: 12 + 2 x quads triangles. The
		// sides are the version's own, so the mesh's bytes are too; its size follows the quads alone.
		FTestMeshLOD Shape = MakeCubeLOD(100.0f + (float)Version);
		const FTestMeshLOD Grid = MakeGridLOD(1, QuadsOfVersion(Version), 50.0f + (float)Version);
		const int32 Offset = Shape.Vertices.Num();
		Shape.Vertices.Append(Grid.Vertices);
		Shape.UVs.Append(Grid.UVs);
		for (const int32 Index : Grid.Triangles)
		{
			Shape.Triangles.Add(Offset + Index);
		}
		FStaticMeshPackageDesc Mesh;
		Mesh.PackageName = PackageOf(Asset);
		Mesh.LODs.Add(MoveTemp(Shape));
		Mesh.Materials = {ObjectPathOf(Material)};
		Mesh.ThumbnailPNG = NoisyPng(Version);
		return MakeStaticMeshPackage(Mesh, FString(), OutError);
	}

	// The project's files of the asset at the version just written, as the save will find them.
	void SayVersionFiles(const FString& Asset, int32 Version)
	{
		const FString Folder = FPaths::Combine(FPaths::ProjectContentDir(), TEXT("Props"));
		for (const FString& Package : {PackageOf(Asset), TEXT("/Game/Props/M_") + Asset, TEXT("/Game/Props/T_") + Asset})
		{
			TArray<FString> Files;
			IFileManager::Get().FindFiles(Files, *FPaths::Combine(Folder, FPaths::GetCleanFilename(Package) + TEXT(".*")), true, false);
			for (const FString& File : Files)
			{
				const FString Path = FPaths::Combine(Folder, File);
				Say(FString::Printf(TEXT("[soak-file] %d %s %s|%s %s %lld"), Version, *Asset, *Package, *File, *CrashSweep::Hash(Path),
					(long long)IFileManager::Get().FileSize(*Path)));
			}
		}
	}

	FZellvaneSaveOptions SoakSaveOptions(int32 Version)
	{
		FZellvaneSaveOptions Options;
		Options.bSkipSavePreview = true;
		Options.bSkipMissingDependencyPrompt = true;
		Options.bGenerateThumbnail = Version % 3 == 0;
		return Options;
	}

	// The entry of the asset as this editor lists it, after a look at the library when it lists none.
	FZellvaneEntryPtr ListedEntryOf(const FString& Asset)
	{
		for (const FZellvaneEntryPtr& Entry : FZellvaneManager::Get().GetEntries())
		{
			if (Entry->PrimaryPackage.Equals(PackageOf(Asset), ESearchCase::IgnoreCase))
			{
				return Entry;
			}
		}
		return nullptr;
	}

	FZellvaneEntryPtr EntryOf(const FString& Asset)
	{
		FZellvaneEntryPtr Entry = ListedEntryOf(Asset);
		if (!Entry.IsValid())
		{
			FZellvaneManager::Get().RefreshLibrary();
			Entry = ListedEntryOf(Asset);
		}
		return Entry;
	}

	// The editor's log while it runs: a failure's line carries the warnings and errors logged since its operation
	// began (the manager's last warnings speak of its last save only).
	FLogCapture& EditorLog()
	{
		// Lives as long as the process: the log's own shutdown may still write to it.
		static FLogCapture* Log = new FLogCapture();
		return *Log;
	}

	int32 LogMark() { return EditorLog().GetLines().Num(); }

	FString Warnings(int32 Since)
	{
		TArray<FString> Found;
		const TArray<FCapturedLogLine> Lines = EditorLog().GetLines();
		for (int32 Index = Since; Index < Lines.Num(); ++Index)
		{
			if (Lines[Index].Verbosity <= ELogVerbosity::Warning)
			{
				Found.Add(Lines[Index].Message);
			}
		}
		return FString::Join(Found, TEXT(" | ")).Left(1500);
	}

	struct FSaveInFlight
	{
		FString Id;
		int32 LogFrom = 0;
		bool bDone = false;
	};

	// Writes the version into the project and starts its save; the line of its end comes from its callback.
	bool StartSave(const FString& Id, const FString& Asset, int32 Version, const TSharedRef<FSaveInFlight>& Flight)
	{
		Flight->Id = Id;
		Flight->LogFrom = LogMark();
		FString Error;
		if (!WriteVersion(Asset, Version, Error))
		{
			SayOp(Id, TEXT("skipped"), TEXT("the project's asset could not be written: ") + Error);
			Flight->bDone = true;
			return false;
		}
		SoakRegistry().ScanPathsSynchronous({TEXT("/Game/")}, true);
		SayVersionFiles(Asset, Version);
		const FAssetData Data = AssetOf(Asset);
		SayOp(Id, TEXT("begin"), FString::Printf(TEXT("save %s %d"), *Asset, Version));
		FZellvaneManager::Get().SaveAssetsToLibraryAsync({Data}, SoakSaveOptions(Version), [Flight](int32 Created, bool bCancelled) {
			if (Created == 1 && !bCancelled)
			{
				SayOp(Flight->Id, TEXT("ok"));
			}
			else
			{
				SayOp(Flight->Id, TEXT("failed"), FString::Printf(TEXT("saved %d%s: %s"), Created, bCancelled ? TEXT(", cancelled") : TEXT(""), *Warnings(Flight->LogFrom)));
			}
			Flight->bDone = true;
		});
		return true;
	}

	void WaitForSaves(const TArray<TSharedRef<FSaveInFlight>>& Flights)
	{
		const bool bEnded = FTestFrames::PumpUntil([&Flights]() {
			return !Flights.ContainsByPredicate([](const TSharedRef<FSaveInFlight>& Flight) { return !Flight->bDone; });
		});
		if (!bEnded)
		{
			for (const TSharedRef<FSaveInFlight>& Flight : Flights)
			{
				if (!Flight->bDone)
				{
					SayOp(Flight->Id, TEXT("hung"), TEXT("the save did not end"));
				}
			}
		}
	}

	void SayBoolOp(const FString& Id, bool bOk, const FString& Error, int32 LogFrom)
	{
		if (bOk)
		{
			SayOp(Id, TEXT("ok"));
		}
		else
		{
			SayOp(Id, TEXT("failed"), Error + TEXT(" || ") + Warnings(LogFrom));
		}
	}

	void Pack(const FString& Id, const FString& Asset, const FString& Zip)
	{
		const FZellvaneEntryPtr Entry = EntryOf(Asset);
		if (!Entry.IsValid())
		{
			SayOp(Id, TEXT("skipped"), TEXT("no entry of ") + Asset);
			return;
		}
		SayOp(Id, TEXT("begin"), FString::Printf(TEXT("pack %s %s"), *Asset, *Zip));
		const int32 LogFrom = LogMark();
		FString Error;
		SayBoolOp(Id, FZellvaneManager::Get().ExportEntryToZip(*Entry, Zip, Error), Error, LogFrom);
	}

	// One operation line.
	void RunLine(const FString& Line)
	{
		TArray<FString> Words;
		Line.ParseIntoArrayWS(Words);
		if (Words.Num() < 2)
		{
			return;
		}
		const FString& Id = Words[0];
		const FString& Kind = Words[1];
		FZellvaneManager& Manager = FZellvaneManager::Get();
		// Frames between operations, as an editor's would run: other editors' changes arrive meanwhile.
		FTestFrames::Pump(10);
		if (Kind == TEXT("pause") && Words.Num() >= 3)
		{
			usleep((useconds_t)FCString::Atoi(*Words[2]) * 1000);
			return;
		}
		if (Kind == TEXT("save") && Words.Num() >= 4)
		{
			const TSharedRef<FSaveInFlight> Flight = MakeShared<FSaveInFlight>();
			StartSave(Id, Words[2], FCString::Atoi(*Words[3]), Flight);
			WaitForSaves({Flight});
			return;
		}
		if (Kind == TEXT("save2") && Words.Num() >= 6)
		{
			const TSharedRef<FSaveInFlight> First = MakeShared<FSaveInFlight>();
			const TSharedRef<FSaveInFlight> Second = MakeShared<FSaveInFlight>();
			StartSave(Id + TEXT("a"), Words[2], FCString::Atoi(*Words[3]), First);
			StartSave(Id + TEXT("b"), Words[4], FCString::Atoi(*Words[5]), Second);
			WaitForSaves({First, Second});
			return;
		}
		if (Kind == TEXT("savepack") && Words.Num() >= 5)
		{
			const TSharedRef<FSaveInFlight> Flight = MakeShared<FSaveInFlight>();
			StartSave(Id + TEXT("a"), Words[2], FCString::Atoi(*Words[3]), Flight);
			Pack(Id + TEXT("b"), Words[2], Words[4]);
			WaitForSaves({Flight});
			return;
		}
		if (Kind == TEXT("pack") && Words.Num() >= 4)
		{
			Pack(Id, Words[2], Words[3]);
			return;
		}
		if (Kind == TEXT("import") && Words.Num() >= 3)
		{
			SayOp(Id, TEXT("begin"), TEXT("import ") + Words[2]);
			const int32 LogFrom = LogMark();
			FString Name;
			FString Version;
			FString Error;
			SayBoolOp(Id, Manager.ImportZipBundle(Words[2], Name, Version, Error), Error, LogFrom);
			return;
		}
		if (((Kind == TEXT("edit") || Kind == TEXT("move")) && Words.Num() >= 4) || (Kind == TEXT("delete") && Words.Num() >= 3))
		{
			const FZellvaneEntryPtr Entry = EntryOf(Words[2]);
			if (!Entry.IsValid())
			{
				SayOp(Id, TEXT("skipped"), TEXT("no entry of ") + Words[2]);
				return;
			}
			// The entry's id ends the line: the checker follows that entry (another of the same asset may be listed).
			SayOp(Id, TEXT("begin"), Line.RightChop(Id.Len()).TrimStart() + TEXT(" ") + Entry->Id);
			const int32 LogFrom = LogMark();
			if (Kind == TEXT("edit"))
			{
				Entry->Description = Words[3];
				SayBoolOp(Id, Manager.SaveEntryMetadata(*Entry), FString(), LogFrom);
			}
			else if (Kind == TEXT("move"))
			{
				SayBoolOp(Id, Manager.MoveEntryToCategory(*Entry, Words[3]), FString(), LogFrom);
			}
			else
			{
				SayBoolOp(Id, Manager.DeleteEntry(*Entry), FString(), LogFrom);
			}
			return;
		}
		SayOp(Id, TEXT("skipped"), TEXT("not an operation: ") + Line);
	}

	// The editor's folders: the shared library (named in its own settings, written by the soak) and a project, home
	// and settings folder of its own.
	bool EnterEditorFolders()
	{
		const FString Root = EnvText("OXTARRA_SOAK_ROOT");
		const FString Editor = EnvText("OXTARRA_SOAK_EDITOR");
		if (Root.IsEmpty() || Editor.IsEmpty())
		{
			return false;
		}
		const FString Own = FPaths::Combine(Root, TEXT("editors"), Editor);
		setenv("XDG_CONFIG_HOME", TCHAR_TO_UTF8(*FPaths::Combine(Own, TEXT("config"))), 1);
		setenv("HOME", TCHAR_TO_UTF8(*FPaths::Combine(Own, TEXT("home"))), 1);
		setenv("OXTARRA_ENGINE_DIR", TCHAR_TO_UTF8(*(FPaths::Combine(Root, TEXT("Engine")) + TEXT("/"))), 1);
		FPaths::SetProjectFilePath(FPaths::Combine(Own, TEXT("Project"), TEXT("TestProject.uproject")));
		const FString Host = EnvText("OXTARRA_SOAK_HOST");
		if (!Host.IsEmpty())
		{
			FPlatformProcessTestHooks::SetComputerName(Host);
		}
		return true;
	}

	FString JsonLine(const TSharedRef<FJsonObject>& Object)
	{
		FString Text;
		const TSharedRef<TJsonWriter<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>> Writer = TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text);
		FJsonSerializer::Serialize(Object, Writer);
		return Text;
	}
}

TEST(SoakEditor, RunsItsOperations)
{
	using namespace OxtarraSoak;
	const FString Operations = EnvText("OXTARRA_SOAK_OPS");
	if (Operations.IsEmpty() || !EnterEditorFolders())
	{
		GTEST_SKIP() << "runs only as an editor of a soak";
	}
	FMessageDialogTestHooks::Reset();
	(void)EditorLog();
	FZellvaneManager& Manager = FZellvaneManager::Get();
	ASSERT_FALSE(Manager.GetLibraryRoot().IsEmpty());
	SoakRegistry().ScanPathsSynchronous({TEXT("/Game/")}, true);
	// A crash point or a failing disk, when the soak asks for one, counts from here: the start is the checking editor's
	// business.
	(void)FFaultInjectingPlatformFile::ArmDiskFaultFromEnvironment(FFaultInjectingPlatformFile::InstallAbortFromEnvironment());
	Say(FString::Printf(TEXT("[soak-editor] %lld started as %s, process %d"), MonotonicNs(), FPlatformProcess::ComputerName(), (int32)getpid()));
	TArray<FString> Lines;
	ASSERT_TRUE(FFileHelper::LoadFileToStringArray(Lines, *Operations)) << CrashSweep::U8(Operations);
	for (const FString& Line : Lines)
	{
		OxtarraSoak::RunLine(Line);
	}
	// What the editor still does in the background (index writes, notes) ends before the process does, and an index
	// save due or running is written and waited for as the module's shut-down does: the pool's write of it uses what
	// the process's exit takes away.
	FTestFrames::Pump(30);
	Manager.FlushDeferredIndexSave();
	Say(FString::Printf(TEXT("[soak-editor] %lld done"), MonotonicNs()));
}

// The checking editor: a start on the library, then every listed entry with its record's files as they are on disk,
// the records on disk that the start did not list, and what staging or temporary files the start left.
TEST(SoakEditor, ListsTheLibrary)
{
	using namespace OxtarraSoak;
	if (EnvText("OXTARRA_SOAK_LIST").IsEmpty() || !EnterEditorFolders())
	{
		GTEST_SKIP() << "runs only as the checking editor of a soak";
	}
	FMessageDialogTestHooks::Reset();
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Library = Manager.GetLibraryRoot();
	ASSERT_FALSE(Library.IsEmpty());
	TSet<FString> ListedRecords;
	for (const FZellvaneEntryPtr& Entry : Manager.GetEntries())
	{
		const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
		Object->SetStringField(TEXT("id"), Entry->Id);
		Object->SetStringField(TEXT("package"), Entry->PrimaryPackage);
		Object->SetStringField(TEXT("folder"), Entry->EntryFolder.RightChop(Library.Len() + 1));
		Object->SetStringField(TEXT("category"), Entry->Category);
		Object->SetStringField(TEXT("notes"), Entry->Description);
		Object->SetBoolField(TEXT("stats"), Entry->bHasMeshStats);
		Object->SetNumberField(TEXT("triangles"), Entry->TriangleCount);
		FZellvaneEntry OnDisk;
		Object->SetBoolField(TEXT("record"), FZellvaneManager::ReadEntryJson(FPaths::Combine(Entry->EntryFolder, TEXT("entry.json")), OnDisk));
		ListedRecords.Add(FPaths::Combine(Entry->EntryFolder, TEXT("entry.json")));
		TArray<TSharedPtr<FJsonValue>> Files;
		for (const FZellvaneFileRecord& Record : Entry->Files)
		{
			const FString Path = ZellvanePaths::ResolveRecordFileInEntry(Entry->EntryFolder, Record);
			const TSharedRef<FJsonObject> File = MakeShared<FJsonObject>();
			File->SetStringField(TEXT("key"), CrashSweep::RecordKey(Record));
			File->SetNumberField(TEXT("recorded"), (double)Record.SizeBytes);
			const int64 Size = Path.IsEmpty() ? -1 : IFileManager::Get().FileSize(*Path);
			File->SetNumberField(TEXT("size"), (double)Size);
			File->SetStringField(TEXT("md5"), Size >= 0 ? CrashSweep::Hash(Path) : FString());
			Files.Add(MakeShared<FJsonValueObject>(File));
		}
		Object->SetArrayField(TEXT("files"), Files);
		Say(TEXT("[soak-entry] ") + JsonLine(Object));
	}
	const FString Assets = FPaths::Combine(Library, TEXT("Assets"));
	TArray<FString> Records;
	IFileManager::Get().FindFilesRecursive(Records, *Assets, TEXT("entry.json"), true, false);
	for (const FString& Record : Records)
	{
		if (!Record.RightChop(Assets.Len()).Contains(TEXT("/_")) && !ListedRecords.Contains(Record))
		{
			Say(TEXT("[soak-unlisted] ") + Record.RightChop(Library.Len() + 1));
		}
	}
	for (const FString& Left : CrashSweep::FindLeftovers(Library))
	{
		Say(TEXT("[soak-leftover] ") + Left);
	}
	// Every package file below the entry folders (outside the library's own "_" folders), for traces of failed saves.
	TArray<FString> All;
	IFileManager::Get().FindFilesRecursive(All, *Assets, TEXT("*"), true, false);
	for (const FString& Path : All)
	{
		if (!Path.RightChop(Assets.Len()).Contains(TEXT("/_")) && !Path.EndsWith(TEXT("entry.json")))
		{
			Say(FString::Printf(TEXT("[soak-disk] %s %s"), *CrashSweep::Hash(Path), *Path.RightChop(Library.Len() + 1)));
		}
	}
	FTestFrames::Pump(30);
}
