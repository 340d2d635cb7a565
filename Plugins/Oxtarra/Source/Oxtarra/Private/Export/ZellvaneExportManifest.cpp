/*
 * Writes the files that let an export bundle be put back into a project: a JSON manifest, a
 * readme, and a PowerShell script with its batch launcher. The three WriteExport methods share no
 * state; each builds its text in memory and passes it to ReplaceTextFile, which puts it into the
 * entry's folder. Manifest and script form a contract: the script reads the keys Files,
 * RelativePath and FileName, so renaming one means changing both. The manifest and the readme's
 * table use the same helpers for file names and the primary mark, so their lists agree.
 */
#include "ZellvaneSubsystem.h"
#include "ZellvaneLog.h"
#include "ZellvaneUtils.h"

#include "HAL/FileManager.h"
#include "Misc/EngineVersion.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Policies/PrettyJsonPrintPolicy.h"
#include "Serialization/JsonWriter.h"

// The four generated files of an export bundle. A bundle travels to other people's machines, so the restore
// script checks every name it reads from the manifest before it touches the target project.
namespace
{
	// These two notes are copied into the manifest for a person who opens it; the script does not
	// read them.
	const TCHAR* const PathNote = TEXT("Each RelativePath is the file's path inside a project's Content folder, which in UE is also the package path. FileName is where the file actually sits in this bundle (flat: all files are siblings).");
	const TCHAR* const RestoreNote = TEXT("Run RestoreToProject.bat and give it the target project folder (or drag the project folder onto the .bat). It copies every file back to its original path inside Content, so references stay intact. Doing it by hand means keeping the same relative paths yourself.");

	// Each record is checked and copied on its own: a bad or missing one is counted and the rest
	// go on, and a file already at the destination is overwritten. "Game/Props/Rock.uasset" loses
	// its first segment and lands in Content\Props\Rock.uasset; a path without a slash, or with a
	// ".." segment, is refused. A FileName may have two segments, so "Textures/T_Rock.uasset"
	// passes and "A/B/C.uasset" does not; a limit of 0 means no limit. A doubled backslash here is
	// a single one in the script.
	const TCHAR* const RestorePs1Text =
		TEXT("# Zellvane export - restore this bundle into an Unreal project.\n")
		TEXT("#\n")
		TEXT("# Usage: RestoreToProject.bat \"D:\\Projects\\MyGame\"   (or drag the project folder onto the .bat)\n")
		TEXT("#\n")
		TEXT("# Reads zellvane.json, which sits next to this script, and copies every file back to its original\n")
		TEXT("# path inside the project's Content folder, so references stay intact.\n")
		TEXT("# The manifest may come from someone else: a file name or relative path that could reach outside\n")
		TEXT("# this bundle or outside Content is refused and counted as missing.\n")
		TEXT("param(\n")
		TEXT("    [Parameter(Mandatory = $true)][string]$Project\n")
		TEXT(")\n")
		TEXT("$ErrorActionPreference = 'Stop'\n")
		TEXT("\n")
		TEXT("function Test-PlainSegments([string]$Path, [int]$MaxSegments) {\n")
		TEXT("    if ([string]::IsNullOrEmpty($Path)) { return $false }\n")
		TEXT("    if ($Path.Contains(':') -or $Path.StartsWith('/') -or $Path.StartsWith('\\')) { return $false }\n")
		TEXT("    $Segments = $Path.Split([char[]]@('/', '\\'))\n")
		TEXT("    if ($MaxSegments -gt 0 -and $Segments.Count -gt $MaxSegments) { return $false }\n")
		TEXT("    foreach ($Segment in $Segments) {\n")
		TEXT("        if ($Segment -eq '' -or $Segment -eq '.' -or $Segment -eq '..') { return $false }\n")
		TEXT("    }\n")
		TEXT("    return $true\n")
		TEXT("}\n")
		TEXT("\n")
		TEXT("# The full path of a manifest path below Root, or '' when it does not stay inside Root (or is no valid path).\n")
		TEXT("function Get-PathInside([string]$Root, [string]$Path) {\n")
		TEXT("    try {\n")
		TEXT("        $RootFull = [System.IO.Path]::GetFullPath($Root).TrimEnd('\\') + '\\'\n")
		TEXT("        $Full = [System.IO.Path]::GetFullPath((Join-Path $Root ($Path.Replace('/', '\\'))))\n")
		TEXT("    } catch {\n")
		TEXT("        return ''\n")
		TEXT("    }\n")
		TEXT("    if ($Full.StartsWith($RootFull, [System.StringComparison]::OrdinalIgnoreCase)) { return $Full }\n")
		TEXT("    return ''\n")
		TEXT("}\n")
		TEXT("\n")
		TEXT("$Bundle = $PSScriptRoot\n")
		TEXT("$Manifest = Join-Path $Bundle 'zellvane.json'\n")
		TEXT("if (-not (Test-Path -LiteralPath $Manifest -PathType Leaf)) {\n")
		TEXT("    Write-Host 'zellvane.json not found next to this script.'\n")
		TEXT("    exit 1\n")
		TEXT("}\n")
		TEXT("$Content = Join-Path $Project 'Content'\n")
		TEXT("if (-not (Test-Path -LiteralPath $Content -PathType Container)) {\n")
		TEXT("    Write-Host ('Not a project folder (no Content sub-folder): ' + $Project)\n")
		TEXT("    exit 1\n")
		TEXT("}\n")
		TEXT("$Data = Get-Content -LiteralPath $Manifest -Raw -Encoding UTF8 | ConvertFrom-Json\n")
		TEXT("$Restored = 0\n")
		TEXT("$Missing = 0\n")
		TEXT("\n")
		TEXT("foreach ($File in $Data.Files) {\n")
		TEXT("    $Rel = [string]$File.RelativePath\n")
		TEXT("    $Name = [string]$File.FileName\n")
		TEXT("    if ([string]::IsNullOrEmpty($Name)) { $Name = $Rel.Split('/')[-1] }\n")
		TEXT("    # A bundle holds its files at the top or one per-type folder down, never anywhere else.\n")
		TEXT("    $Source = ''\n")
		TEXT("    if (Test-PlainSegments $Name 2) { $Source = Get-PathInside $Bundle $Name }\n")
		TEXT("    if ($Source -eq '') {\n")
		TEXT("        Write-Host ('BAD file name: ' + $Name)\n")
		TEXT("        $Missing++\n")
		TEXT("        continue\n")
		TEXT("    }\n")
		TEXT("    if (-not (Test-Path -LiteralPath $Source -PathType Leaf)) {\n")
		TEXT("        Write-Host ('MISSING in bundle: ' + $Name)\n")
		TEXT("        $Missing++\n")
		TEXT("        continue\n")
		TEXT("    }\n")
		TEXT("    # The first segment names the content root; the copy goes into Content already.\n")
		TEXT("    $Slash = $Rel.IndexOf('/')\n")
		TEXT("    $Sub = ''\n")
		TEXT("    if ($Slash -ge 0) { $Sub = $Rel.Substring($Slash + 1) }\n")
		TEXT("    $Dest = ''\n")
		TEXT("    if ($Slash -ge 0 -and (Test-PlainSegments $Sub 0)) { $Dest = Get-PathInside $Content $Sub }\n")
		TEXT("    if ($Dest -eq '') {\n")
		TEXT("        Write-Host ('BAD relative path: ' + $Rel)\n")
		TEXT("        $Missing++\n")
		TEXT("        continue\n")
		TEXT("    }\n")
		TEXT("    $Parent = Split-Path -Parent $Dest\n")
		TEXT("    if (-not (Test-Path -LiteralPath $Parent -PathType Container)) {\n")
		TEXT("        New-Item -ItemType Directory -Path $Parent -Force | Out-Null\n")
		TEXT("    }\n")
		TEXT("    Copy-Item -LiteralPath $Source -Destination $Dest -Force\n")
		TEXT("    Write-Host ('restored: ' + $Sub)\n")
		TEXT("    $Restored++\n")
		TEXT("}\n")
		TEXT("\n")
		TEXT("Write-Host ''\n")
		TEXT("Write-Host ('Done. Restored ' + $Restored + ' file(s), missing ' + $Missing + '.')\n")
		TEXT("Write-Host 'Now open the project (or refresh the Content Browser) and the asset should be there.'\n");

	// "%~1" strips the quotes from the argument and the call adds its own, so a folder name with
	// spaces arrives as one parameter. "%~dp0" is the batch file's own folder, so the script is
	// found whatever the current directory is. The policy switch applies to this one PowerShell
	// process. The closing pause keeps the window open for the result.
	const TCHAR* const RestoreBatText =
		TEXT("@echo off\n")
		TEXT("setlocal\n")
		TEXT("if \"%~1\"==\"\" (\n")
		TEXT("    echo Usage: drag a Unreal project folder onto this .bat, or run:\n")
		TEXT("    echo    RestoreToProject.bat \"D:\\Projects\\MyGame\"\n")
		TEXT("    echo.\n")
		TEXT("    pause\n")
		TEXT("    exit /b 1\n")
		TEXT(")\n")
		TEXT("powershell -NoProfile -ExecutionPolicy Bypass -File \"%~dp0RestoreToProject.ps1\" -Project \"%~1\"\n")
		TEXT("echo.\n")
		TEXT("pause\n");

	// The file's place in the bundle: its own name, or the last segment of its restore path.
	FString BundleFileName(const FZellvaneFileRecord& File)
	{
		// A name that is present is returned as it stands, including a sub-folder. Otherwise
		// "Game/Props/Rock.uasset" has its last slash at 10, and chopping 11 characters leaves
		// "Rock.uasset"; a path without a slash is returned whole. The restore script has the same
		// fallback for an empty FileName.
		if (!File.FileNameInEntry.IsEmpty())
		{
			return File.FileNameInEntry;
		}
		int32 Slash = INDEX_NONE;
		return File.RelativePath.FindLastChar(TEXT('/'), Slash) ? File.RelativePath.RightChop(Slash + 1) : File.RelativePath;
	}

	// Only the package file of the primary package, not its companions.
	bool IsPrimaryFile(const FZellvaneEntry& Entry, const FZellvaneFileRecord& File)
	{
		// Companions such as .uexp and .ubulk files can carry the same package name, so the name
		// alone could mark several files as primary. Both comparisons ignore case, as Unreal does
		// with package names.
		const FString Extension = File.GetExtension();
		const bool bPackageFile = Extension.Equals(TEXT("uasset"), ESearchCase::IgnoreCase) || Extension.Equals(TEXT("umap"), ESearchCase::IgnoreCase);
		return bPackageFile && File.PackageName.Equals(Entry.PrimaryPackage, ESearchCase::IgnoreCase);
	}

	// The input must hold bare line feeds: an existing "\r\n" would turn into "\r\r\n". The readme
	// does not pass through here, as it joins its lines with "\r\n" itself.
	FString WithCrLf(const FString& Text)
	{
		return Text.Replace(TEXT("\n"), TEXT("\r\n"), ESearchCase::CaseSensitive);
	}

	// Every generated file is replaced through a temporary file and a move: after deduplication a file of an
	// entry folder may share its bytes with a twin elsewhere, which must keep them.
	bool ReplaceTextFile(const FString& Text, const FString& Target, FFileHelper::EEncodingOptions Encoding)
	{
		// The temporary file sits beside the target, so the move stays on one volume. The flags
		// let the move replace an existing file, even a read-only one, and give up without
		// retries.
		const FString Temp = Target + TEXT(".tmp");
		if (FFileHelper::SaveStringToFile(Text, *Temp, Encoding) && IFileManager::Get().Move(*Target, *Temp, true, true, false, true))
		{
			return true;
		}
		// Reached when either step failed. The temporary file may not exist then, so the delete
		// does not require it and stays quiet. After a failed save the old target is still as it
		// was.
		IFileManager::Get().Delete(*Temp, false, true, true);
		return false;
	}

	// Must run between the caller's WriteObjectStart and WriteObjectEnd, as it adds values to the
	// object that is open.
	void WriteManifestHeader(TJsonWriter<>& Writer, const FZellvaneEntry& Entry)
	{
		// The restore script does not look at this number, so raising it will not stop an older
		// script from reading a changed layout.
		Writer.WriteValue(TEXT("FormatVersion"), (int32)1);
		Writer.WriteValue(TEXT("ExportedUtc"), ZellvanePaths::UtcNowString());
		// The version recorded with the entry wins; the running editor's version is written only
		// when the entry has none.
		Writer.WriteValue(TEXT("EngineVersion"), Entry.EngineVersion.IsEmpty() ? FEngineVersion::Current().ToString(EVersionComponent::Branch) : Entry.EngineVersion);
		Writer.WriteValue(TEXT("SourceProject"), Entry.SourceProjectName);
		Writer.WriteValue(TEXT("SourceProjectPath"), Entry.SourceProjectPath);
		Writer.WriteValue(TEXT("DisplayName"), Entry.DisplayName);
		Writer.WriteValue(TEXT("PrimaryPackage"), Entry.PrimaryPackage);
		Writer.WriteValue(TEXT("PrimaryObjectPath"), Entry.PrimaryObjectPath);
		Writer.WriteValue(TEXT("PrimaryClass"), Entry.PrimaryClass);
		Writer.WriteValue(TEXT("TotalSizeBytes"), Entry.TotalSizeBytes);
	}

	void WriteManifestMeshStats(TJsonWriter<>& Writer, const FZellvaneEntry& Entry)
	{
		// The counts below are written whatever this flag says, so a reader has to check it before
		// taking a zero as a measured value.
		Writer.WriteValue(TEXT("bHasMeshStats"), Entry.bHasMeshStats);
		Writer.WriteValue(TEXT("TriangleCount"), Entry.TriangleCount);
		Writer.WriteValue(TEXT("VertexCount"), Entry.VertexCount);
		Writer.WriteValue(TEXT("LODCount"), Entry.LODCount);
		Writer.WriteValue(TEXT("bNanite"), Entry.bNanite);
		Writer.WriteValue(TEXT("bRayTracing"), Entry.bRayTracing);
		// The two text values are left out when empty, so a reader must treat their keys as
		// optional.
		if (!Entry.CollisionComplexity.IsEmpty())
		{
			Writer.WriteValue(TEXT("CollisionComplexity"), Entry.CollisionComplexity);
		}
		if (!Entry.LightmapType.IsEmpty())
		{
			Writer.WriteValue(TEXT("LightmapType"), Entry.LightmapType);
		}
		// Always present, with no elements when the entry has no counts; the numbers keep the
		// entry's order, so 1200 and 600 become [1200, 600].
		Writer.WriteArrayStart(TEXT("LODTriangleCounts"));
		for (const int32 Count : Entry.LODTriangleCounts)
		{
			Writer.WriteValue(Count);
		}
		Writer.WriteArrayEnd();
	}

	void WriteManifestFiles(TJsonWriter<>& Writer, const FZellvaneEntry& Entry)
	{
		// The restore script walks this array: FileName tells it where to read in the bundle, and
		// RelativePath where to write in the project.
		Writer.WriteArrayStart(TEXT("Files"));
		for (const FZellvaneFileRecord& File : Entry.Files)
		{
			Writer.WriteObjectStart();
			Writer.WriteValue(TEXT("PackageName"), File.PackageName);
			Writer.WriteValue(TEXT("Class"), File.ClassName);
			Writer.WriteValue(TEXT("RelativePath"), File.RelativePath);
			// Goes through the helper so that a record without its own name still gets one derived
			// from its path.
			Writer.WriteValue(TEXT("FileName"), BundleFileName(File));
			Writer.WriteValue(TEXT("SizeBytes"), File.SizeBytes);
			Writer.WriteValue(TEXT("IsPrimary"), IsPrimaryFile(Entry, File));
			Writer.WriteObjectEnd();
		}
		Writer.WriteArrayEnd();
	}

	// One line of the "what is inside" list: the item in a 34-wide column, then its comment.
	FString InsideLine(const TCHAR* Item, const TCHAR* Comment)
	{
		// The indent of 4 and the column of 34 make 38. "zellvane.json" has 13 characters, so the
		// line starts at 17 and gets 21 spaces. An item longer than 34 is not cut; it pushes the
		// arrow to the right.
		FString Line = FString(TEXT("    ")) + Item;
		while (Line.Len() < 38)
		{
			Line.AppendChar(TEXT(' '));
		}
		return Line + TEXT("<- ") + Comment;
	}

	void AddReadmeHeader(TArray<FString>& Lines, const FZellvaneEntry& Entry)
	{
		Lines.Add(TEXT("Zellvane export / Oxtarra导出"));
		Lines.Add(FString::ChrN(70, TEXT('=')));
		Lines.Add(FString::Printf(TEXT("Asset / 素材        : %s"), *Entry.DisplayName));
		Lines.Add(FString::Printf(TEXT("Primary / 主资产    : %s"), *Entry.PrimaryPackage));
		Lines.Add(FString::Printf(TEXT("Class / 类型        : %s"), *Entry.PrimaryClass));
		Lines.Add(FString::Printf(TEXT("Files / 文件数      : %d  (%s)"), Entry.Files.Num(), *ZellvanePaths::FormatFileSize(Entry.TotalSizeBytes)));
		Lines.Add(FString::Printf(TEXT("Engine / 引擎       : %s"), *Entry.EngineVersion));
		Lines.Add(FString::Printf(TEXT("Exported / 导出时间  : %s"), *ZellvanePaths::UtcNowString()));
		Lines.Add(FString());
		Lines.Add(TEXT("What is inside / 里面有什么"));
		Lines.Add(TEXT("  The asset you picked sits in the FIRST level (same name as this folder) / 你选中的素材在第一层, 与文件夹同名:"));
		Lines.Add(InsideLine(TEXT("<name>.uasset"), TEXT("the asset / 主资产")));
		Lines.Add(InsideLine(TEXT("Materials\\  Textures\\  ..."), TEXT("its dependencies, grouped by type")));
		// 41 is the 38 of the padded column plus the 3 characters of the arrow and its space, so
		// this line starts right under the comment above it.
		Lines.Add(FString::ChrN(41, TEXT(' ')) + TEXT("依赖按类型各一层子文件夹(材质/贴图/网格...)"));
		Lines.Add(InsideLine(TEXT("zellvane.json"), TEXT("machine-readable list (original paths)")));
		Lines.Add(InsideLine(TEXT("README-HowToUse.txt"), TEXT("this file")));
		Lines.Add(InsideLine(TEXT("RestoreToProject.bat / .ps1"), TEXT("one-click restore into a project")));
		Lines.Add(FString());
	}

	// Fixed text that does not depend on the entry. The file names in it are literals, so they
	// must be changed together with those in the WriteExport methods.
	void AddReadmeProse(TArray<FString>& Lines)
	{
		Lines.Add(TEXT("How to use it in another project / 在别的工程里怎么用"));
		Lines.Add(TEXT("  Drag the target project folder onto RestoreToProject.bat, or run it with the project folder:"));
		Lines.Add(TEXT("      RestoreToProject.bat \"D:\\Projects\\MyGame\""));
		Lines.Add(TEXT("  It reads zellvane.json and puts every file back to its ORIGINAL path inside that"));
		Lines.Add(TEXT("  project's Content folder, so all references stay intact."));
		Lines.Add(TEXT("  Then refresh the Content Browser (or restart the editor)."));
		Lines.Add(TEXT("  把目标工程文件夹拖到 RestoreToProject.bat 上, 或者带上工程文件夹运行它:"));
		Lines.Add(TEXT("      RestoreToProject.bat \"D:\\工程\\我的游戏\""));
		Lines.Add(TEXT("  它读取 zellvane.json, 把每个文件放回该工程 Content 文件夹里的原始路径, 引用不会断。"));
		Lines.Add(TEXT("  然后刷新内容浏览器(或重启编辑器)。"));
		Lines.Add(FString());
		Lines.Add(TEXT("Why not just copy the files in by hand? / 为什么不能直接手动拷进去?"));
		Lines.Add(TEXT("  In Unreal a file's path under the project's Content folder IS its package path."));
		Lines.Add(TEXT("  This bundle is flat, so the files sit somewhere else than where they came from."));
		Lines.Add(TEXT("  A plain copy leaves the old paths missing and breaks mesh->material->texture."));
		Lines.Add(TEXT("  The restore script puts every file back exactly where it belongs."));
		Lines.Add(TEXT("  在虚幻里, 文件在工程 Content 文件夹下的路径就是它的包路径。本包是平铺的, 文件不在原来的位置;"));
		Lines.Add(TEXT("  直接拷贝会让原路径找不到, 网格->材质->贴图的引用就断了。还原脚本会把每个文件放回原位。"));
		Lines.Add(TEXT("  The bundle carries every dependency it needs: nothing is left behind."));
		Lines.Add(TEXT("  本包已带齐所有依赖, 没有遗漏。"));
		Lines.Add(FString());
	}

	void AddReadmeTable(TArray<FString>& Lines, const FZellvaneEntry& Entry)
	{
		Lines.Add(TEXT("Files / 文件清单"));
		Lines.Add(FString::ChrN(70, TEXT('-')));
		for (const FZellvaneFileRecord& File : Entry.Files)
		{
			const TCHAR* const Marker = IsPrimaryFile(Entry, File) ? TEXT("   <== primary / 主资产") : TEXT("");
			// The name is padded to 40 and the size right-aligned in 10, so 2048 gets six spaces
			// before it. Longer values are not cut; they shift the rest of their row. The cast
			// makes the argument match %lld on every platform.
			Lines.Add(FString::Printf(TEXT("  %-40s %10lld  ->  %s%s"), *BundleFileName(File), (long long)File.SizeBytes, *File.RelativePath, Marker));
		}
		// This last empty element makes the joined readme end with a line break.
		Lines.Add(FString());
	}
}

// Returns false if either serialising or writing fails, with a log line for each case. The JSON is
// completed in memory first, so a serialising failure does not touch a manifest already on disk.
bool FZellvaneManager::WriteExportManifest(const FZellvaneEntry& Entry, const FZellvaneSaveOptions& Options)
{
	FString Json;
	const TSharedRef<TJsonWriter<>> Writer = TJsonWriter<>::Create(&Json);
	Writer->WriteObjectStart();
	WriteManifestHeader(*Writer, Entry);
	WriteManifestMeshStats(*Writer, Entry);
	Writer->WriteValue(TEXT("PathNote"), PathNote);
	Writer->WriteValue(TEXT("RestoreNote"), RestoreNote);
	WriteManifestFiles(*Writer, Entry);
	// Stored next to the file list, so a reader can tell whether engine content was asked for in
	// this export.
	Writer->WriteValue(TEXT("IncludeEngineContent"), Options.bIncludeEngineContent);
	Writer->WriteObjectEnd();
	// Close succeeds only when each opened object and array has been ended, so an unbalanced
	// helper shows up here. Json must not be read before this call, which completes the text.
	if (!Writer->Close())
	{
		UE_LOG(LogOxtarra, Error, TEXT("Failed to serialize the export manifest for %s"), *Entry.DisplayName);
		return false;
	}
	const FString Path = FPaths::Combine(Entry.EntryFolder, TEXT("zellvane.json"));
	// Written without a byte order mark, which many JSON parsers reject. The script therefore
	// names UTF8 when it reads the file, as Windows PowerShell would otherwise assume the system
	// code page.
	if (!ReplaceTextFile(Json, Path, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM))
	{
		UE_LOG(LogOxtarra, Error, TEXT("Failed to write the export manifest: %s"), *Path);
		return false;
	}
	return true;
}

bool FZellvaneManager::WriteExportReadme(const FZellvaneEntry& Entry)
{
	TArray<FString> Lines;
	AddReadmeHeader(Lines, Entry);
	AddReadmeProse(Lines);
	AddReadmeTable(Lines, Entry);
	const FString Text = FString::Join(Lines, TEXT("\r\n"));
	// The byte order mark lets text editors recognise the mixed English and Chinese text as UTF-8.
	return ReplaceTextFile(Text, FPaths::Combine(Entry.EntryFolder, TEXT("README-HowToUse.txt")), FFileHelper::EEncodingOptions::ForceUTF8);
}

bool FZellvaneManager::WriteExportRestoreScript(const FZellvaneEntry& Entry)
{
	// The encodings differ on purpose: Windows PowerShell needs the byte order mark to read a
	// script as UTF-8, while cmd would take the mark as part of the first command and fail on
	// "@echo off".
	const bool bPs1 = ReplaceTextFile(WithCrLf(RestorePs1Text), FPaths::Combine(Entry.EntryFolder, TEXT("RestoreToProject.ps1")), FFileHelper::EEncodingOptions::ForceUTF8);
	const bool bBat = ReplaceTextFile(WithCrLf(RestoreBatText), FPaths::Combine(Entry.EntryFolder, TEXT("RestoreToProject.bat")), FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM);
	// Both writes have been tried by now, so a failed script does not keep the launcher from being
	// written; success needs both.
	return bPs1 && bBat;
}
