/*
 * Checks the texts that go with an exported bundle: the JSON manifest, the readme and the two
 * restore scripts. SetUp builds one entry record by hand, and each test adjusts it if needed,
 * calls a writer and reads the result back from disk. Files are loaded as raw bytes first, so that
 * the byte order mark and line ends can be checked before the text is split into lines. The
 * manifest is also parsed by python3, which gives a reading independent of the engine's own JSON
 * code.
 */
#include "SavePlan/SavePlanTestProject.h"

#include "HAL/FileManager.h"
#include "Misc/EngineVersion.h"
#include "Misc/FileHelper.h"
#include "Testing/LogCapture.h"
#include "ZellvaneUtils.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace UE::StandIn::Testing;

// The four generated files of a bundle, written from a hand-made entry record.
class ExportTexts : public FOxtarraTestEnvironment
{
protected:
	// The record covers the awkward cases in three files: a package name in another case than the
	// primary's, a sidecar of the same package with no name in the entry, and a dependency in a
	// subfolder.
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		Entry.EntryFolder = FPaths::Combine(RootDir, TEXT("Bundle"));
		IFileManager::Get().MakeDirectory(*Entry.EntryFolder, true);
		Entry.DisplayName = TEXT("SM_Chair 椅子");
		Entry.PrimaryPackage = TEXT("/Game/Props/SM_Chair");
		Entry.PrimaryObjectPath = TEXT("/Game/Props/SM_Chair.SM_Chair");
		Entry.PrimaryClass = TEXT("StaticMesh");
		Entry.EngineVersion = TEXT("5.3.2-29314046+++UE5+Release-5.3");
		Entry.LODTriangleCounts = {1200, 300};
		// Lower case on purpose; the file must still be recognised as part of PrimaryPackage.
		AddFile(TEXT("/game/props/sm_chair"), TEXT("Game/Props/SM_Chair.uasset"), TEXT("SM_Chair.uasset"), 1200);
		// With no name given, the writers have to take SM_Chair.uexp from the end of the relative
		// path.
		AddFile(TEXT("/Game/Props/SM_Chair"), TEXT("Game/Props/SM_Chair.uexp"), TEXT(""), 3400);
		AddFile(TEXT("/Game/M/M_Wood"), TEXT("Game/M/M_Wood.uasset"), TEXT("Materials/M_Wood.uasset"), 560);
		// Has to follow the AddFile calls, as it adds up their sizes: 1200 + 3400 + 560 = 5160,
		// the total the tests expect.
		Entry.RecomputeTotalSize();
	}

	// Appends one record in call order, and the tests rely on that order when they compare rows by
	// index.
	void AddFile(const TCHAR* Package, const TCHAR* Relative, const TCHAR* NameInEntry, int64 Size)
	{
		FZellvaneFileRecord& File = Entry.Files.AddDefaulted_GetRef();
		File.PackageName = Package;
		File.ClassName = TEXT("StaticMesh");
		File.RelativePath = Relative;
		File.FileNameInEntry = NameInEntry;
		File.SizeBytes = Size;
	}

	FString InBundle(const TCHAR* Name) const { return FPaths::Combine(Entry.EntryFolder, Name); }

	// Reads without any text conversion, which could hide the byte order mark or the line ends. A
	// file that cannot be read is reported and gives an empty array.
	static TArray<uint8> Bytes(const FString& Path)
	{
		TArray<uint8> Data;
		EXPECT_TRUE(FFileHelper::LoadFileToArray(Data, *Path)) << TCHAR_TO_UTF8(*Path);
		return Data;
	}

	// The three bytes are the UTF-8 byte order mark. The length is tested first, so short or empty
	// data is never indexed.
	static bool HasBom(const TArray<uint8>& Data) { return Data.Num() >= 3 && Data[0] == 0xEF && Data[1] == 0xBB && Data[2] == 0xBF; }

	// Every line feed follows a carriage return, and the file ends with one.
	static bool IsCrLfOnly(const TArray<uint8>& Data)
	{
		for (int32 Index = 0; Index < Data.Num(); ++Index)
		{
			// A line feed at index 0 has nothing before it and fails as well. "a\r\nb\r\n" passes,
			// while "a\nb\r\n" fails at index 1.
			if (Data[Index] == '\n' && (Index == 0 || Data[Index - 1] != '\r'))
			{
				return false;
			}
		}
		// The length test also keeps Last() away from empty data. The loop has already shown that
		// a final line feed has its carriage return.
		return Data.Num() >= 2 && Data.Last() == '\n';
	}

	static TArray<FString> Lines(const TArray<uint8>& Data)
	{
		// The mark is skipped so that it does not become part of the first line, which the tests
		// compare exactly.
		const int32 Skip = HasBom(Data) ? 3 : 0;
		const FString Text = UE::StandIn::Utf8ToFString(std::string_view(reinterpret_cast<const char*>(Data.GetData()) + Skip, Data.Num() - Skip));
		TArray<FString> Out;
		// Empty lines are kept, so an index stays a line number counted from 0. A closing CR LF
		// therefore adds one empty string at the end: "a\r\nb\r\n" gives three items.
		Text.ParseIntoArray(Out, TEXT("\r\n"), false);
		return Out;
	}

	// Runs python3 over the manifest; its output, one line per fact.
	FString PythonFacts() const
	{
		const FString Script = FPaths::Combine(RootDir, TEXT("facts.py"));
		// The hook hands each JSON object over as a list of pairs in file order, which lets the
		// first line print the keys as written. That is why the script turns the objects into
		// dicts before looking anything up.
		WriteText(Script, TEXT("import json, sys\n")
			TEXT("d = json.load(open(sys.argv[1], encoding='utf-8'), object_pairs_hook=lambda p: p)\n")
			TEXT("print(','.join(k for k, _ in d))\n")
			TEXT("m = dict(d)\n")
			TEXT("for f in m['Files']:\n")
			TEXT("    f = dict(f); print(f['FileName'], f['IsPrimary'], f['SizeBytes'])\n")
			TEXT("print(m['DisplayName'], m['TotalSizeBytes'], m['LODTriangleCounts'], m['IncludeEngineContent'])\n"));
		const FString Out = FPaths::Combine(RootDir, TEXT("facts.txt"));
		// Error output goes into the same file, so a Python failure shows up in the message of the
		// row count check. The paths stand in single quotes and must not contain one themselves.
		const std::string Command = std::string("python3 '") + TCHAR_TO_UTF8(*Script) + "' '" + TCHAR_TO_UTF8(*InBundle(TEXT("zellvane.json"))) + "' > '" + TCHAR_TO_UTF8(*Out) + "' 2>&1";
		EXPECT_EQ(std::system(Command.c_str()), 0);
		return ReadText(Out);
	}

	// Built anew for each test by SetUp, so a test may change it freely before calling a writer.
	FZellvaneEntry Entry;
};

// Checks the manifest twice: its bytes and line ends as a file, and its keys, order and values as
// parsed JSON.
TEST_F(ExportTexts, ManifestParsesWithItsKeysInOrder)
{
	FZellvaneSaveOptions Options;
	Options.bIncludeEngineContent = true;
	ASSERT_TRUE(FZellvaneManagerTestAccess::WriteExportManifest(Entry, Options));
	const TArray<uint8> Data = Bytes(InBundle(TEXT("zellvane.json")));
	EXPECT_FALSE(HasBom(Data));
	// The manifest may stop right after its closing brace. Adding a CR LF to a copy lets the same
	// check judge the rest of the line ends in that case.
	TArray<uint8> Closed = Data;
	Closed.Append({'\r', '\n'});
	EXPECT_TRUE(IsCrLfOnly(Data) || (Data.Last() == '}' && IsCrLfOnly(Closed))) << "CR LF line ends";
	const TArray<FString> Text = Lines(Data);
	EXPECT_TRUE(Text.Contains(TEXT("\t\"DisplayName\": \"SM_Chair 椅子\",")));

	const FString Facts = PythonFacts();
	TArray<FString> Rows;
	Facts.ParseIntoArray(Rows, TEXT("\n"), true);
	// One row of keys, three of files and one of totals. The assertion protects the index reads
	// below.
	ASSERT_EQ(Rows.Num(), 5) << TCHAR_TO_UTF8(*Facts);
	EXPECT_EQ(Rows[0], TEXT("FormatVersion,ExportedUtc,EngineVersion,SourceProject,SourceProjectPath,DisplayName,PrimaryPackage,PrimaryObjectPath,")
		TEXT("PrimaryClass,TotalSizeBytes,bHasMeshStats,TriangleCount,VertexCount,LODCount,bNanite,bRayTracing,LODTriangleCounts,PathNote,RestoreNote,Files,IncludeEngineContent"))
		<< "no CollisionComplexity or LightmapType when they are empty";
	EXPECT_EQ(Rows[1], TEXT("SM_Chair.uasset True 1200")) << "package names that differ only in case still mark the primary";
	EXPECT_EQ(Rows[2], TEXT("SM_Chair.uexp False 3400")) << "an empty FileNameInEntry falls back to the last path segment; a sidecar is no primary";
	EXPECT_EQ(Rows[3], TEXT("Materials/M_Wood.uasset False 560"));
	// The last value comes from the save options and not from the entry, which is why the option
	// was switched on above.
	EXPECT_EQ(Rows[4], TEXT("SM_Chair 椅子 5160 [1200, 300] True"));
}

// Keys left out when empty must appear in their fixed places once filled, and a missing engine
// version is handled differently in the manifest and the readme.
TEST_F(ExportTexts, ManifestOptionalKeysAndEngineVersionFallback)
{
	Entry.CollisionComplexity = TEXT("CTF_UseDefault");
	Entry.LightmapType = TEXT("Default");
	Entry.EngineVersion.Reset();
	ASSERT_TRUE(FZellvaneManagerTestAccess::WriteExportManifest(Entry, FZellvaneSaveOptions()));
	const FString Json = ReadText(InBundle(TEXT("zellvane.json")));
	const int32 RayTracing = Json.Find(TEXT("\"bRayTracing\""));
	const int32 Collision = Json.Find(TEXT("\"CollisionComplexity\": \"CTF_UseDefault\""));
	const int32 Lightmap = Json.Find(TEXT("\"LightmapType\": \"Default\""));
	const int32 Lods = Json.Find(TEXT("\"LODTriangleCounts\""));
	// A missing key gives INDEX_NONE, which is -1. As the first position must be above 0 and each
	// next one larger, this line also proves that all four keys are there.
	EXPECT_TRUE(RayTracing > 0 && RayTracing < Collision && Collision < Lightmap && Lightmap < Lods);
	// With no stored version, the manifest falls back to that of the running engine.
	EXPECT_TRUE(Json.Contains(FString::Printf(TEXT("\"EngineVersion\": \"%s\""), *FEngineVersion::Current().ToString())));

	ASSERT_TRUE(FZellvaneManagerTestAccess::WriteExportReadme(Entry));
	EXPECT_EQ(Lines(Bytes(InBundle(TEXT("README-HowToUse.txt"))))[6], TEXT("Engine / 引擎       : ")) << "the readme shows the stored version only";
}

// A bundle's files can be hard links that share their data with another path. Writing in place
// would change that other file too, so the manifest has to be a new file put under the old name.
TEST_F(ExportTexts, ManifestIsReplacedNotWrittenIntoAHardLinkedTwin)
{
	const FString Manifest = InBundle(TEXT("zellvane.json"));
	const FString Twin = FPaths::Combine(RootDir, TEXT("twin.json"));
	WriteText(Manifest, TEXT("old"));
	// Both names now lead to the same data on disk. A hard link needs one file system, which holds
	// here as both paths lie under RootDir.
	ASSERT_EQ(link(TCHAR_TO_UTF8(*Manifest), TCHAR_TO_UTF8(*Twin)), 0);
	ASSERT_TRUE(FZellvaneManagerTestAccess::WriteExportManifest(Entry, FZellvaneSaveOptions()));
	EXPECT_EQ(ReadText(Twin), TEXT("old"));
	EXPECT_TRUE(ReadText(Manifest).StartsWith(TEXT("{")));
	// No temporary file may stay behind in the bundle after the replacement.
	EXPECT_FALSE(FPaths::FileExists(Manifest + TEXT(".tmp")));

	FLogCapture Log;
	FZellvaneEntry Nowhere = Entry;
	// The twin is a regular file, so no folder can be made beneath it and each of the three
	// writers has to fail and return false.
	Nowhere.EntryFolder = FPaths::Combine(Twin, TEXT("under-a-file"));
	EXPECT_FALSE(FZellvaneManagerTestAccess::WriteExportManifest(Nowhere, FZellvaneSaveOptions()));
	EXPECT_TRUE(Log.Contains(TEXT("Failed to write the export manifest: ") + FPaths::Combine(Nowhere.EntryFolder, TEXT("zellvane.json"))));
	EXPECT_FALSE(FZellvaneManagerTestAccess::WriteExportReadme(Nowhere));
	EXPECT_FALSE(FZellvaneManagerTestAccess::WriteExportRestoreScript(Nowhere));
}

// Compares the readme by line index, so adding or removing a fixed line means moving the numbers
// in this test.
TEST_F(ExportTexts, ReadmeHasBomCrLfAndOneRowPerFile)
{
	// The first file becomes a map with its extension in capitals; its row must still carry the
	// primary mark checked below.
	Entry.Files[0].RelativePath = TEXT("Game/Props/SM_Chair.UMAP");
	ASSERT_TRUE(FZellvaneManagerTestAccess::WriteExportReadme(Entry));
	const TArray<uint8> Data = Bytes(InBundle(TEXT("README-HowToUse.txt")));
	EXPECT_TRUE(HasBom(Data));
	EXPECT_TRUE(IsCrLfOnly(Data));
	const TArray<FString> Text = Lines(Data);
	// That makes 45 items, so the highest index is 44. The assertion comes first because the lines
	// below read fixed indexes.
	ASSERT_EQ(Text.Num(), 41 + 3 + 1) << "41 fixed lines, 3 rows and the empty last line after the closing CR LF";
	EXPECT_EQ(Text[0], TEXT("Zellvane export / Oxtarra导出"));
	EXPECT_EQ(Text[1], FString::ChrN(70, TEXT('=')));
	EXPECT_EQ(Text[2], TEXT("Asset / 素材        : SM_Chair 椅子"));
	EXPECT_EQ(Text[5], FString::Printf(TEXT("Files / 文件数      : 3  (%s)"), *ZellvanePaths::FormatFileSize(5160)));
	EXPECT_EQ(Text[6], TEXT("Engine / 引擎       : 5.3.2-29314046+++UE5+Release-5.3"));
	EXPECT_TRUE(Text[7].StartsWith(TEXT("Exported / 导出时间  : ")));
	EXPECT_EQ(Text[11], TEXT("    <name>.uasset                     <- the asset / 主资产"));
	EXPECT_EQ(Text[13], FString::ChrN(41, TEXT(' ')) + TEXT("依赖按类型各一层子文件夹(材质/贴图/网格...)"));
	EXPECT_EQ(Text[16], TEXT("    RestoreToProject.bat / .ps1       <- one-click restore into a project"));
	// These are indexes from 0, and the message adds 1 to give the line number an editor would
	// show. Index 44 is the empty item after the closing CR LF.
	for (const int32 Empty : {8, 17, 28, 38, 44})
	{
		EXPECT_TRUE(Text[Empty].IsEmpty()) << "line " << Empty + 1;
	}
	EXPECT_EQ(Text[18], TEXT("How to use it in another project / 在别的工程里怎么用"));
	EXPECT_EQ(Text[20], TEXT("      RestoreToProject.bat \"D:\\Projects\\MyGame\""));
	EXPECT_EQ(Text[29], TEXT("Why not just copy the files in by hand? / 为什么不能直接手动拷进去?"));
	EXPECT_EQ(Text[39], TEXT("Files / 文件清单"));
	EXPECT_EQ(Text[40], FString::ChrN(70, TEXT('-')));
	// Names are padded to 40 characters on the right and sizes to 10 on the left, so the columns
	// line up. The LL suffix matters, as %lld takes a 64-bit argument.
	EXPECT_EQ(Text[41], FString::Printf(TEXT("  %-40s %10lld  ->  %s   <== primary / 主资产"), TEXT("SM_Chair.uasset"), 1200LL, TEXT("Game/Props/SM_Chair.UMAP")));
	EXPECT_EQ(Text[42], FString::Printf(TEXT("  %-40s %10lld  ->  %s"), TEXT("SM_Chair.uexp"), 3400LL, TEXT("Game/Props/SM_Chair.uexp")));
	EXPECT_EQ(Text[43], FString::Printf(TEXT("  %-40s %10lld  ->  %s"), TEXT("Materials/M_Wood.uasset"), 560LL, TEXT("Game/M/M_Wood.uasset")));
}

// The scripts do not depend on the entry's contents, so they are checked against fixed pieces of
// text.
TEST_F(ExportTexts, RestoreScriptsAreTheFixedTexts)
{
	ASSERT_TRUE(FZellvaneManagerTestAccess::WriteExportRestoreScript(Entry));
	const TArray<uint8> Ps1 = Bytes(InBundle(TEXT("RestoreToProject.ps1")));
	const TArray<uint8> Bat = Bytes(InBundle(TEXT("RestoreToProject.bat")));
	// Windows PowerShell relies on the mark to read a script as UTF-8. In a batch file the mark
	// would become part of the first command and spoil "@echo off".
	EXPECT_TRUE(HasBom(Ps1));
	EXPECT_FALSE(HasBom(Bat));
	EXPECT_TRUE(IsCrLfOnly(Ps1));
	EXPECT_TRUE(IsCrLfOnly(Bat));

	// Joined again with plain line feeds, so that one expected piece can span several lines and
	// fix their order, such as a message followed by its exit.
	const FString Script = FString::Join(Lines(Ps1), TEXT("\n"));
	for (const TCHAR* Expected : {
		TEXT("# Zellvane export - restore this bundle into an Unreal project."),
		TEXT("    [Parameter(Mandatory = $true)][string]$Project"),
		TEXT("$ErrorActionPreference = 'Stop'"),
		TEXT("    Write-Host 'zellvane.json not found next to this script.'\n    exit 1"),
		TEXT("    Write-Host ('Not a project folder (no Content sub-folder): ' + $Project)\n    exit 1"),
		TEXT("Get-Content -LiteralPath $Manifest -Raw -Encoding UTF8 | ConvertFrom-Json"),
		TEXT("    if ([string]::IsNullOrEmpty($Name)) { $Name = $Rel.Split('/')[-1] }"),
		TEXT("Write-Host ('MISSING in bundle: ' + $Name)\n        $Missing++\n        continue"),
		TEXT("Write-Host ('BAD relative path: ' + $Rel)\n        $Missing++\n        continue"),
		TEXT("Copy-Item -LiteralPath $Source -Destination $Dest -Force\n    Write-Host ('restored: ' + $Sub)\n    $Restored++"),
		TEXT("Write-Host ''\nWrite-Host ('Done. Restored ' + $Restored + ' file(s), missing ' + $Missing + '.')"),
		TEXT("Write-Host 'Now open the project (or refresh the Content Browser) and the asset should be there.'")})
	{
		EXPECT_TRUE(Script.Contains(Expected, ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(Expected);
	}
	// A received bundle cannot write outside Content nor read outside itself.
	for (const TCHAR* Guard : {
		// In these literals "\\" stands for one backslash in the script. The pieces cover both
		// layers: the name is first checked segment by segment, then the full path is resolved and
		// compared with its root.
		TEXT("if ($Path.Contains(':') -or $Path.StartsWith('/') -or $Path.StartsWith('\\')) { return $false }"),
		TEXT("if ($Segment -eq '' -or $Segment -eq '.' -or $Segment -eq '..') { return $false }"),
		TEXT("if (Test-PlainSegments $Name 2) { $Source = Get-PathInside $Bundle $Name }\n    if ($Source -eq '') {\n        Write-Host ('BAD file name: ' + $Name)\n        $Missing++"),
		TEXT("if ($Slash -ge 0 -and (Test-PlainSegments $Sub 0)) { $Dest = Get-PathInside $Content $Sub }\n    if ($Dest -eq '') {\n        Write-Host ('BAD relative path: ' + $Rel)"),
		// Both sides resolve the joined path and keep it only inside its root; a path .NET refuses counts as bad
		// instead of stopping the whole restore.
		TEXT("    try {\n        $RootFull = [System.IO.Path]::GetFullPath($Root).TrimEnd('\\') + '\\'\n")
		TEXT("        $Full = [System.IO.Path]::GetFullPath((Join-Path $Root ($Path.Replace('/', '\\'))))\n    } catch {\n        return ''\n    }\n")
		TEXT("    if ($Full.StartsWith($RootFull, [System.StringComparison]::OrdinalIgnoreCase)) { return $Full }\n    return ''")})
	{
		EXPECT_TRUE(Script.Contains(Guard, ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(Guard);
	}
	// Nothing is read or written before its name has passed the checks.
	EXPECT_LT(Script.Find(TEXT("Get-PathInside $Bundle $Name")), Script.Find(TEXT("Test-Path -LiteralPath $Source")));
	// Find gives the first position, or -1 if the text is missing, which would also count as
	// smaller. The loop above has already looked for the left-hand text, so a missing one is
	// reported there.
	EXPECT_LT(Script.Find(TEXT("Get-PathInside $Content $Sub")), Script.Find(TEXT("Copy-Item")));
	EXPECT_EQ(Script.Find(TEXT("Join-Path $Bundle ($Name")), INDEX_NONE) << "the bundle file is only reached through the checked path";

	const TArray<FString> BatLines = Lines(Bat);
	// Twelve lines of script and the empty item after the last CR LF, so "pause" at index 11 is
	// the final command.
	ASSERT_EQ(BatLines.Num(), 13);
	EXPECT_EQ(BatLines[0], TEXT("@echo off"));
	EXPECT_EQ(BatLines[1], TEXT("setlocal"));
	EXPECT_EQ(BatLines[2], TEXT("if \"%~1\"==\"\" ("));
	EXPECT_EQ(BatLines[3], TEXT("    echo Usage: drag a Unreal project folder onto this .bat, or run:"));
	EXPECT_EQ(BatLines[4], TEXT("    echo    RestoreToProject.bat \"D:\\Projects\\MyGame\""));
	EXPECT_EQ(BatLines[7], TEXT("    exit /b 1"));
	// %~dp0 is the batch file's own folder, so the script is found whatever the current folder is.
	// %~1 strips the quotes from the argument, and new ones are put around it to keep paths with
	// spaces whole.
	EXPECT_EQ(BatLines[9], TEXT("powershell -NoProfile -ExecutionPolicy Bypass -File \"%~dp0RestoreToProject.ps1\" -Project \"%~1\""));
	EXPECT_EQ(BatLines[11], TEXT("pause"));
}
