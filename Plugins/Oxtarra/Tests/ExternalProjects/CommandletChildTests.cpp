/*
 * Runs the external-project commandlet in a child process on the other project and checks its exit
 * code, stderr and output files. List mode writes a dump of the assets; thumbnail mode reads that
 * dump and writes pictures plus a map of them, so it needs a list run first. Export mode reads a
 * pick list, saves the packages into the library and writes a one-line result. The helpers build
 * the switches for each mode and use the same cache file names, which is how one run's output
 * becomes the next one's input.
 */
#include "ExternalProjectFixture.h"

#include "ZellvaneSubsystem.h"

#include "HAL/PlatformProcess.h"

#include <filesystem>

namespace
{
	// The commandlet in a real child host on the other project; files go to a cache folder whose path has a blank.
	class FCommandletChild : public FExternalProjectFixture
	{
	protected:
		FString Cache(const TCHAR* Name) const { return FPaths::Combine(RootDir, TEXT("cache dir"), Name); }

		// The quotes enclose the value only, as in -OxtarraOut="/tmp/cache dir/x.tsv". Without
		// them a path with a blank would be split into two arguments.
		static FString Quoted(const TCHAR* Switch, const FString& Value) { return FString::Printf(TEXT("%s\"%s\""), Switch, *Value); }

		// Returns the child's exit code, 0 on success. With no Mode the switch is left out
		// altogether, which tests that listing is the default.
		int32 RunList(const FString& OutPath, const TCHAR* Mode = nullptr, FString* OutStdErr = nullptr) const
		{
			FString Switches = Quoted(TEXT("-OxtarraOut="), OutPath);
			if (Mode)
			{
				Switches += FString(TEXT(" -OxtarraMode=")) + Mode;
			}
			return RunChild(Switches, OutStdErr);
		}

		// PickText is written as given, so that tests can supply blank lines, padding and repeated
		// packages.
		int32 RunExport(const FString& PickText, FString* OutStdErr = nullptr) const
		{
			WriteText(Cache(TEXT("OtherGame-pick.txt")), PickText);
			return RunChild(Quoted(TEXT("-OxtarraMode="), TEXT("export")) + TEXT(" ") + Quoted(TEXT("-OxtarraPick="), Cache(TEXT("OtherGame-pick.txt"))) +
				TEXT(" ") + Quoted(TEXT("-OxtarraResult="), Cache(TEXT("OtherGame-result.tsv"))), OutStdErr);
		}

		// Reads OtherGame-dump.tsv from the cache folder, so RunList must have written to that
		// very name before.
		int32 RunThumbs(FString* OutStdErr = nullptr) const
		{
			return RunChild(Quoted(TEXT("-OxtarraMode="), TEXT("thumbs")) + TEXT(" ") + Quoted(TEXT("-OxtarraIn="), Cache(TEXT("OtherGame-dump.tsv"))) +
				TEXT(" ") + Quoted(TEXT("-OxtarraOut="), Cache(TEXT("map.tsv"))) + TEXT(" ") + Quoted(TEXT("-OxtarraThumbs="), Cache(TEXT("pngs"))), OutStdErr);
		}

		static int64 FileSize(const FString& Path) { return IFileManager::Get().FileSize(*Path); }
		static FString CrcName(const FString& PackageName, const TCHAR* Suffix = TEXT(""))
		{
			// The picture name is the checksum of the package name in eight hex digits plus the
			// suffix: 0x2f with "_1" gives 0000002f_1.png.
			return FString::Printf(TEXT("%08x%s.png"), OxtarraExternalProject::TextCrc(PackageName), Suffix);
		}
	};
}

TEST_F(FCommandletChild, ListModeWritesTheSortedDump)
{
	MakeOtherContent();
	// The lower-case folder checks that sorting ignores case. By character code "a" (0x61) comes
	// after "M" (0x4D) and this package would be listed last; the dump must have it first.
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/aardvark/SM_First"), {}, OtherFile(TEXT("/Game/aardvark/SM_First"))));
	// A companion file counts into the size; an empty one does not matter.
	WriteText(OtherFile(TEXT("/Game/Props/SM_Table"), TEXT(".uexp")), TEXT("0123456789"));
	WriteText(OtherFile(TEXT("/Game/Props/SM_Table"), TEXT(".ubulk")), TEXT(""));

	FString StdErr;
	ASSERT_EQ(RunList(Cache(TEXT("OtherGame-dump.tsv")), nullptr, &StdErr), 0) << TCHAR_TO_UTF8(*StdErr);
	const std::string Dump = ReadRaw(Cache(TEXT("OtherGame-dump.tsv")));
	// An asset line has four fields parted by tabs: class path, package name, object path and size
	// in bytes. The sizes are taken from the files on disk, so the test does not depend on how
	// long a generated package is.
	const auto Line = [this](const TCHAR* Class, const FString& Package, int64 Size)
	{
		return std::string(TCHAR_TO_UTF8(*FString::Printf(TEXT("/Script/Engine.%s\t%s\t%s\t%lld\r\n"), Class, *Package, *ObjectPathOf(Package), (long long)Size)));
	};
	// SM_Table's size is its package file plus the 10 bytes of the .uexp file. The number after
	// DONE is the count of asset lines, without the PROJECT line.
	const std::string Expected = std::string("PROJECT\tOtherGame\t") + TCHAR_TO_UTF8(*OtherProject) + "\r\n" +
		Line(TEXT("StaticMesh"), TEXT("/Game/aardvark/SM_First"), FileSize(OtherFile(TEXT("/Game/aardvark/SM_First")))) +
		Line(TEXT("Material"), TEXT("/Game/Materials/M_Rock"), FileSize(OtherFile(TEXT("/Game/Materials/M_Rock")))) +
		Line(TEXT("StaticMesh"), TEXT("/Game/Props/Chairs/SM_Chair"), FileSize(OtherFile(TEXT("/Game/Props/Chairs/SM_Chair")))) +
		Line(TEXT("StaticMesh"), TEXT("/Game/Props/SM_Table"), FileSize(OtherFile(TEXT("/Game/Props/SM_Table"))) + 10) +
		Line(TEXT("Texture2D"), TEXT("/Game/Textures/T_Rock"), FileSize(OtherFile(TEXT("/Game/Textures/T_Rock")))) +
		"DONE\t5\r\n";
	EXPECT_EQ(Dump, Expected);
	EXPECT_TRUE(StdErr.Contains(TEXT("external-project commandlet: mode=list, project=") + OtherProject)) << TCHAR_TO_UTF8(*StdErr);
	EXPECT_TRUE(StdErr.Contains(TEXT("listed 5 asset(s) of \"OtherGame\" -> ") + Cache(TEXT("OtherGame-dump.tsv"))));
}

TEST_F(FCommandletChild, EmptyContentGivesProjectAndDoneZero)
{
	// A project without assets is a success. The DONE line with 0 lets a reader tell an empty
	// project from a dump that was cut short.
	ASSERT_EQ(RunList(Cache(TEXT("OtherGame-dump.tsv"))), 0);
	EXPECT_EQ(ReadRaw(Cache(TEXT("OtherGame-dump.tsv"))), std::string("PROJECT\tOtherGame\t") + TCHAR_TO_UTF8(*OtherProject) + "\r\nDONE\t0\r\n");
}

TEST_F(FCommandletChild, AnyOtherModeWithAnOutPathIsListModeAndNoOutPathFails)
{
	for (const TCHAR* Mode : {TEXT("LIST"), TEXT("xyz")})
	{
		// Each mode gets its own file name, so the file found below was written by that mode and
		// not left by the one before.
		const FString Out = Cache(*FString::Printf(TEXT("%s-dump.tsv"), Mode));
		EXPECT_EQ(RunList(Out, Mode), 0) << TCHAR_TO_UTF8(Mode);
		EXPECT_TRUE(FPaths::FileExists(Out)) << TCHAR_TO_UTF8(Mode);
	}
	FString StdErr;
	// Naming the list mode does not help without an output path: the child fails with code 1.
	EXPECT_EQ(RunChild(TEXT("-OxtarraMode=list"), &StdErr), 1);
	EXPECT_TRUE(StdErr.Contains(TEXT("missing -OxtarraOut= (list/thumbnail mode) or -OxtarraMode= (export mode)"))) << TCHAR_TO_UTF8(*StdErr);
}

// The child saves into the active library of the settings it shares with this process (XDG_CONFIG_HOME).
TEST_F(FCommandletChild, ExportSavesPickedPackagesIntoTheSharedLibrary)
{
	MakeOtherContent();
	// Shows that the library starts empty, so the single entry found at the end is the child's.
	EXPECT_TRUE(FZellvaneManager::Get().GetEntries().IsEmpty());
	FString StdErr;
	// The padded first line is trimmed and exported, and the empty line is dropped. The lower-case
	// line names the same package and counts neither as a second export nor as skipped. The last
	// package does not exist, so the result is 1 exported and 1 skipped, still with exit code 0.
	ASSERT_EQ(RunExport(TEXT("  /Game/Props/SM_Table \r\n\r\n/game/props/sm_table\r\n/Game/Gone/SM_Gone\r\n"), &StdErr), 0) << TCHAR_TO_UTF8(*StdErr);
	EXPECT_EQ(ReadRaw(Cache(TEXT("OtherGame-result.tsv"))), "OK\t1\r\n");
	EXPECT_TRUE(StdErr.Contains(TEXT("1 package(s) were no longer in the project and were skipped"))) << TCHAR_TO_UTF8(*StdErr);
	EXPECT_TRUE(StdErr.Contains(TEXT("exported 1 entry(ies) into the library \"") + LibraryDir)) << TCHAR_TO_UTF8(*StdErr);

	// The entries were already read above, and another process has changed the library since then,
	// so it must be read again.
	FZellvaneManager::Get().RefreshLibrary();
	const TArray<FZellvaneEntryPtr>& Entries = FZellvaneManager::Get().GetEntries();
	ASSERT_EQ(Entries.Num(), 1);
	EXPECT_EQ(Entries[0]->PrimaryPackage, FString(TEXT("/Game/Props/SM_Table")));
	EXPECT_EQ(Entries[0]->SourceProjectName, FString(TEXT("OtherGame")));
}

TEST_F(FCommandletChild, ExportFailuresWriteTheirFailLines)
{
	MakeOtherContent();
	struct FCase
	{
		const TCHAR* Pick;
		std::string Expected;
	};
	// When no picked package exists, the export fails and names them in pick order. A list with
	// only blanks, tabs and line breaks counts as no selection and gets a text of its own.
	const FCase Cases[] = {
		{TEXT("/Game/Gone/A\r\n/Game/Gone/B\r\n"), "FAIL\t这些包在该工程里都找不到了: /Game/Gone/A, /Game/Gone/B\r\n"},
		{TEXT(" \r\n\r\n\t\r\n"), "FAIL\t没有选中任何资产\r\n"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(RunExport(Case.Pick), 1);
		EXPECT_EQ(ReadRaw(Cache(TEXT("OtherGame-result.tsv"))), Case.Expected);
	}
	const FString Missing = Cache(TEXT("no pick.txt"));
	// The switches are written out here because RunExport would create its pick list first, and
	// this case needs one that does not exist.
	EXPECT_EQ(RunChild(TEXT("-OxtarraMode=export ") + Quoted(TEXT("-OxtarraPick="), Missing) + TEXT(" ") + Quoted(TEXT("-OxtarraResult="), Cache(TEXT("r.tsv")))), 1);
	EXPECT_EQ(ReadRaw(Cache(TEXT("r.tsv"))), "FAIL\t读不到选择清单: " + std::string(TCHAR_TO_UTF8(*Missing)) + "\r\n");

	FString StdErr;
	// The capital letter shows that the mode is matched without regard to case: the error is that
	// of export mode, not the one about a missing output path. With no result path there is no
	// file for a FAIL line, so the message is looked for on stderr.
	EXPECT_EQ(RunChild(TEXT("-OxtarraMode=Export ") + Quoted(TEXT("-OxtarraPick="), Missing), &StdErr), 1);
	EXPECT_TRUE(StdErr.Contains(TEXT("export mode needs -OxtarraPick= and -OxtarraResult="))) << TCHAR_TO_UTF8(*StdErr);
}

TEST_F(FCommandletChild, ThumbsModeMapsTexturesFirstReusesAndRendersDeletedAgain)
{
	MakeOtherContent();
	// A flat black texture renders blank: no line for it.
	TArray<uint8> Black;
	// 16 x 16 pixels of four bytes make 1024 bytes, all zero.
	Black.SetNumZeroed(16 * 16 * 4);
	ASSERT_TRUE(UE::StandIn::Testing::MakeTexturePackage(TEXT("/Game/Textures/T_Black"), 16, 16, Black, false, OtherFile(TEXT("/Game/Textures/T_Black"))));
	// The dump lists five assets including the black texture, while the map below has just four
	// lines.
	ASSERT_EQ(RunList(Cache(TEXT("OtherGame-dump.tsv"))), 0);

	FString StdErr;
	ASSERT_EQ(RunThumbs(&StdErr), 0) << TCHAR_TO_UTF8(*StdErr);
	const FString Pngs = Cache(TEXT("pngs"));
	const std::string First = ReadRaw(Cache(TEXT("map.tsv")));
	const auto MapLine = [&Pngs](const TCHAR* Package, const TCHAR* Suffix = TEXT(""))
	{
		return std::string(TCHAR_TO_UTF8(*(FString(Package) + TEXT("\t") + FPaths::Combine(Pngs, CrcName(Package, Suffix))))) + "\r\n";
	};
	// The texture comes first although the dump sorts it last; the others keep the dump's order.
	// Unlike the dump's, the map's DONE line has no line break after it.
	EXPECT_EQ(First, MapLine(TEXT("/Game/Textures/T_Rock")) + MapLine(TEXT("/Game/Materials/M_Rock")) + MapLine(TEXT("/Game/Props/Chairs/SM_Chair")) +
		MapLine(TEXT("/Game/Props/SM_Table")) + "DONE\t4");
	// Every listed asset is accounted for: 4 rendered and 1 blank make 5.
	EXPECT_TRUE(StdErr.Contains(TEXT("thumbnails: 4 rendered, 0 reused, 1 blank (type icon), 0 without a thumbnail, 0 skipped (time budget)")))
		<< TCHAR_TO_UTF8(*StdErr);

	// Only the picture whose file is gone is rendered again, and it gets the suffix "_1" instead
	// of its old name. The other three keep their files, and the black texture is counted as blank
	// once more: 1 + 3 + 1 = 5.
	ASSERT_TRUE(IFileManager::Get().Delete(*FPaths::Combine(Pngs, CrcName(TEXT("/Game/Props/Chairs/SM_Chair")))));
	ASSERT_EQ(RunThumbs(&StdErr), 0);
	EXPECT_EQ(ReadRaw(Cache(TEXT("map.tsv"))), MapLine(TEXT("/Game/Textures/T_Rock")) + MapLine(TEXT("/Game/Materials/M_Rock")) +
		MapLine(TEXT("/Game/Props/Chairs/SM_Chair"), TEXT("_1")) + MapLine(TEXT("/Game/Props/SM_Table")) + "DONE\t4");
	EXPECT_TRUE(StdErr.Contains(TEXT("thumbnails: 1 rendered, 3 reused, 1 blank (type icon), 0 without a thumbnail, 0 skipped (time budget)")))
		<< TCHAR_TO_UTF8(*StdErr);
}

// The map is opened with read sharing and flushed per line: the browsing editor reads lines before the DONE line.
TEST_F(FCommandletChild, AReaderSeesMapLinesWhileTheChildStillWrites)
{
	// Forty packages keep the child writing long enough for the polling loop to catch the map half
	// done.
	for (int32 Index = 0; Index < 40; ++Index)
	{
		const FString Name = FString::Printf(TEXT("/Game/Many/SM_%02d"), Index);
		ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(Name, {}, OtherFile(Name)));
	}
	ASSERT_EQ(RunList(Cache(TEXT("OtherGame-dump.tsv"))), 0);

	const FString Params = FString::Printf(TEXT("\"%s\" -run=Oxtarra.OxtarraExternalProject -OxtarraMode=thumbs %s %s %s -unattended"), *OtherProject,
		*Quoted(TEXT("-OxtarraIn="), Cache(TEXT("OtherGame-dump.tsv"))), *Quoted(TEXT("-OxtarraOut="), Cache(TEXT("map.tsv"))),
		*Quoted(TEXT("-OxtarraThumbs="), Cache(TEXT("pngs"))));
	// Started directly, because the map has to be read while the child is running and RunChild
	// returns only with the exit code.
	FProcHandle Child = FPlatformProcess::CreateProc(*EditorCmdPath(), *Params, false, true, true, nullptr, 0, nullptr, nullptr);
	ASSERT_TRUE(Child.IsValid());
	bool bSawPartial = false;
	while (FPlatformProcess::IsProcRunning(Child))
	{
		const std::string Map = ReadRaw(Cache(TEXT("map.tsv")));
		// A partial map holds at least one finished line and no DONE yet. Asking for the line
		// break keeps an empty read from counting, and once seen the flag stays set.
		bSawPartial = bSawPartial || (Map.find("\r\n") != std::string::npos && Map.find("DONE") == std::string::npos);
		// The pause is short because the time between the first map line and DONE may be brief.
		FPlatformProcess::Sleep(0.002f);
	}
	int32 Code = -1;
	// The exit code must be fetched before CloseProc, which gives up the handle.
	ASSERT_TRUE(FPlatformProcess::GetProcReturnCode(Child, &Code));
	FPlatformProcess::CloseProc(Child);
	EXPECT_EQ(Code, 0);
	EXPECT_TRUE(bSawPartial) << "no partial map was ever seen";
	EXPECT_TRUE(ReadRaw(Cache(TEXT("map.tsv"))).ends_with("\r\nDONE\t40"));
}

// Engine-saved packages of the shared fixtures list like the stand-in's own, when the fixtures are there.
TEST_F(FCommandletChild, ListModeDumpsTheSharedRealContent)
{
	const std::filesystem::path Real = std::filesystem::path(OXTARRA_SHARED_DIR) / "fixtures" / "real-content";
	if (!std::filesystem::is_directory(Real))
	{
		// The shared content is optional, so its absence skips the test instead of failing it.
		GTEST_SKIP() << "no shared real content at " << Real;
	}
	// The shared content is a plugin's content folder; here it becomes the other project's "/Game".
	for (const std::filesystem::directory_entry& Folder : std::filesystem::directory_iterator(Real))
	{
		if (std::filesystem::is_directory(Folder.path() / "Content"))
		{
			// All Content folders are merged into one tree. Without an overwrite option
			// std::filesystem::copy throws when a target file already exists, so two folders must
			// not hold the same relative path.
			std::filesystem::copy(Folder.path() / "Content", std::filesystem::path(TCHAR_TO_UTF8(*OtherDir)) / "Content", std::filesystem::copy_options::recursive);
		}
	}
	FString StdErr;
	ASSERT_EQ(RunList(Cache(TEXT("OtherGame-dump.tsv")), nullptr, &StdErr), 0) << TCHAR_TO_UTF8(*StdErr);

	TArray<FExternalAssetItemPtr> Items;
	FString Name, Error;
	// Reads the child's dump with the reader the editor UI uses, so writer and reader are checked
	// against each other on real packages.
	ASSERT_EQ(OxtarraExternalProjectUI::ParseExternalProjectDump(Cache(TEXT("OtherGame-dump.tsv")), Items, Name, Error), OxtarraExternalProjectUI::DumpRead);
	EXPECT_EQ(Name, FString(TEXT("OtherGame")));
	// The loop below would pass on an empty list without checking anything, so at least one asset
	// is required.
	EXPECT_GT(Items.Num(), 0);
	for (const FExternalAssetItemPtr& Item : Items)
	{
		EXPECT_TRUE(Item->PackageName.StartsWith(TEXT("/Game/"))) << TCHAR_TO_UTF8(*Item->PackageName);
		EXPECT_TRUE(Item->ClassPath.StartsWith(TEXT("/Script/"))) << TCHAR_TO_UTF8(*Item->ClassPath);
		EXPECT_GT(Item->SizeBytes, 0) << TCHAR_TO_UTF8(*Item->PackageName);
	}
}
