/*
 * Runs the registered fuzz targets over stored files as ordinary gtest cases. A replay test hands
 * a target's name to ReplayAll, which looks the function up in the registry, collects the input
 * files and feeds them in one at a time. One further test compares the registry's names with a
 * written list, and another has the plugin write a small library index and compares it byte for
 * byte with the stored seed, which an environment variable can renew.
 */
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "ZellvaneSubsystem.h"

#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

// Every fuzz target over its seed corpus and the inputs that once broke it, under the test build's sanitizers:
// a regression of a reader shows in the ordinary test run, without clang or a fuzzing session.
namespace
{
	std::vector<std::filesystem::path> InputsOf(const std::string& Target)
	{
		std::vector<std::filesystem::path> Files;
		for (const char* Kind : {"Corpus", "Regressions"})
		{
			const std::filesystem::path Folder = std::filesystem::path(OXTARRA_SOURCE_DIR) / "Fuzz" / Kind / Target;
			// A missing folder is no failure here: the constructor reports it in Error and the
			// loop has nothing to visit, so a target without a Regressions folder still gets its
			// corpus.
			std::error_code Error;
			for (const auto& Item : std::filesystem::directory_iterator(Folder, Error))
			{
				if (Item.is_regular_file())
				{
					Files.push_back(Item.path());
				}
			}
		}
		// Large real packages stay in the shared fixtures; where they are present the package reader replays them too.
		const std::filesystem::path Shared = std::filesystem::path(OXTARRA_SHARED_DIR) / "fixtures";
		std::error_code Error;
		if (Target == "PackageReader" && std::filesystem::is_directory(Shared, Error))
		{
			for (const auto& Item : std::filesystem::recursive_directory_iterator(Shared, Error))
			{
				const std::string Extension = Item.path().extension().string();
				if (Item.is_regular_file() && (Extension == ".uasset" || Extension == ".umap"))
				{
					Files.push_back(Item.path());
				}
			}
		}
		// Directory iteration has no fixed order; sorting makes the inputs run in the same order
		// each time.
		std::sort(Files.begin(), Files.end());
		return Files;
	}

	// An ASSERT leaves only this function, not the test that called it, so a test should do
	// nothing after this call. An unknown name or an empty input list fails instead of passing
	// with nothing run.
	void ReplayAll(const std::string& Target)
	{
		const FOxtarraFuzzFunction Function = OxtarraFuzz::FindTarget(Target);
		ASSERT_NE(Function, nullptr) << "no fuzz target named " << Target;
		const std::vector<std::filesystem::path> Inputs = InputsOf(Target);
		ASSERT_FALSE(Inputs.empty()) << "the target has no seed corpus";
		for (const std::filesystem::path& Input : Inputs)
		{
			SCOPED_TRACE(Input.string());
			std::ifstream Stream(Input, std::ios::binary);
			// The extra parentheses keep this from being parsed as a function declaration.
			const std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
			Function(Bytes.data(), Bytes.size());
		}
	}
}

TEST(FuzzReplay, ZipReader) { ReplayAll("ZipReader"); }
TEST(FuzzReplay, BundleRecord) { ReplayAll("BundleRecord"); }
TEST(FuzzReplay, ChangeNotes) { ReplayAll("ChangeNotes"); }
TEST(FuzzReplay, EntryJson) { ReplayAll("EntryJson"); }
TEST(FuzzReplay, Settings) { ReplayAll("Settings"); }
TEST(FuzzReplay, LibraryIndex) { ReplayAll("LibraryIndex"); }
TEST(FuzzReplay, PackageReader) { ReplayAll("PackageReader"); }
TEST(FuzzReplay, PngImage) { ReplayAll("PngImage"); }
TEST(FuzzReplay, JpegImage) { ReplayAll("JpegImage"); }
TEST(FuzzReplay, ExternalDump) { ReplayAll("ExternalDump"); }
TEST(FuzzReplay, ImportJournal) { ReplayAll("ImportJournal"); }
TEST(FuzzReplay, SwapMark) { ReplayAll("SwapMark"); }

TEST(FuzzReplay, EveryTargetIsReplayed)
{
	// Must stay in alphabetical order: GetTargetNames walks a std::map, and the two vectors are
	// compared element by element.
	const std::vector<std::string> Replayed = {"BundleRecord", "ChangeNotes", "EntryJson", "ExternalDump", "ImportJournal", "JpegImage",
		"LibraryIndex", "PackageReader", "PngImage", "Settings", "SwapMark", "ZipReader"};
	EXPECT_EQ(OxtarraFuzz::GetTargetNames(), Replayed) << "a new target needs its replay test above";
}

namespace
{
	// Ids, times and sizes are fixed so that they add no difference between one run's index and
	// the next. Chair with a FileCount of 2 gets Chair_0.uasset and Chair_1.uasset.
	FZellvaneEntryPtr SeedEntry(const TCHAR* Name, const TCHAR* Id, int32 FileCount)
	{
		FZellvaneEntryPtr Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
		Entry->Id = Id;
		Entry->DisplayName = Name;
		Entry->Category = TEXT("Props");
		Entry->Tags = {TEXT("wood")};
		Entry->PrimaryPackage = FString(TEXT("/Game/Props/")) + Name;
		Entry->CreatedUtc = TEXT("2026-01-02T03:04:05Z");
		// Chair's folder ends in Chair__0f4c2a9e; an id shorter than eight characters, such as
		// lamp-1, is kept whole.
		Entry->EntryFolder = FString(TEXT("/library/Assets/Props/")) + Name + TEXT("__") + FString(Id).Left(8);
		Entry->EntryJsonTimestamp = FDateTime(2026, 1, 2, 3, 4, 5);
		Entry->EntryJsonSize = 700;
		for (int32 Index = 0; Index < FileCount; ++Index)
		{
			FZellvaneFileRecord& File = Entry->Files.AddDefaulted_GetRef();
			File.PackageName = Entry->PrimaryPackage;
			File.ClassName = TEXT("StaticMesh");
			File.FileNameInEntry = FString::Printf(TEXT("%s_%d.uasset"), Name, Index);
			File.SizeBytes = 4;
		}
		return Entry;
	}
}

// The index seed must pass the header checks of today's reader, or fuzzing it only ever tests the refusal.
TEST(FuzzReplay, LibraryIndexSeedIsWhatTheWriterWrites)
{
	// Comes before FZellvaneManager::Get(), because the first FreshFolder call also sets up the
	// sandbox that the manager has to start in.
	const FString Root = OxtarraFuzz::FreshFolder(TEXT("IndexSeed"));
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.SaveLibraryIndex(Root, {SeedEntry(TEXT("Chair"), TEXT("0f4c2a9e81b34f7d9a1c55e2d8b0c3aa"), 2), SeedEntry(TEXT("Lamp"), TEXT("lamp-1"), 1)});
	TArray<uint8> Written;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Written, *FPaths::Combine(Root, FPaths::GetCleanFilename(Manager.GetLibraryIndexFilePath()))));
	const FString Seed = FPaths::Combine(UE::StandIn::Utf8ToFString(OXTARRA_SOURCE_DIR), TEXT("Fuzz/Corpus/LibraryIndex/two-entries.bin"));
	const char* Renew = std::getenv("OXTARRA_WRITE_FUZZ_SEEDS");
	if (Renew && Renew[0] == '1')
	{
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(Seed), true);
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Written, *Seed));
	}
	TArray<uint8> Committed;
	// The result is not checked here: a seed that cannot be loaded shows up as a mismatch in the
	// comparison below.
	FFileHelper::LoadFileToArray(Committed, *Seed);
	EXPECT_TRUE(Committed == Written) << "the index format changed: run this test with OXTARRA_WRITE_FUZZ_SEEDS=1 to renew the seed";
}
