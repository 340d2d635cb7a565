#include "OxtarraExternalProject.h"

#include "ZellvaneLog.h"
#include "ZellvaneSaveTypes.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"

IMPLEMENT_STANDIN_CLASS(UOxtarraExternalProjectCommandlet, "/Script/Oxtarra.OxtarraExternalProjectCommandlet")
IMPLEMENT_STANDIN_COMMANDLET(UOxtarraExternalProjectCommandlet, "Oxtarra.OxtarraExternalProject")

namespace
{
	FString ReadSwitch(const FString& Params, const TCHAR* Switch)
	{
		FString Value;
		FParse::Value(*Params, Switch, Value);
		return Value.TrimStartAndEnd();
	}

	FString RunningProjectFile()
	{
		const FString& ProjectFile = FPaths::GetProjectFilePath();
		return ProjectFile.IsEmpty() ? FString() : FPaths::ConvertRelativePathToFull(ProjectFile);
	}

	IAssetRegistry& AssetRegistry()
	{
		return FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
	}

	TArray<FString> BuildListing(const FString& ProjectFile, TArray<FAssetData>& Assets)
	{
		Assets.Sort([](const FAssetData& A, const FAssetData& B) { return A.PackageName.LexicalLess(B.PackageName); });
		TArray<FString> Lines;
		Lines.Reserve(Assets.Num() + 2);
		Lines.Add(FString::Printf(TEXT("%s\t%s\t%s"), TEXT("PROJECT"), *FPaths::GetBaseFilename(ProjectFile), *ProjectFile));
		for (const FAssetData& Asset : Assets)
		{
			const FString PackageName = Asset.PackageName.ToString();
			Lines.Add(FString::Printf(TEXT("%s\t%s\t%s\t%lld"), *Asset.AssetClassPath.ToString(), *PackageName,
				*Asset.GetObjectPathString(), (long long)OxtarraExternalProject::GetPackageDiskSize(PackageName)));
		}
		Lines.Add(FString::Printf(TEXT("%s\t%d"), TEXT("DONE"), Assets.Num()));
		return Lines;
	}

	// Trimmed, non-empty names in file order, each once whatever its letter case.
	TArray<FString> ReadPickedPackages(const TArray<FString>& Lines)
	{
		TArray<FString> Picked;
		TSet<FString> Seen;
		for (const FString& Line : Lines)
		{
			const FString Name = Line.TrimStartAndEnd();
			if (!Name.IsEmpty() && !Seen.Contains(Name))
			{
				Seen.Add(Name);
				Picked.Add(Name);
			}
		}
		return Picked;
	}

	FZellvaneSaveOptions ExportOptionsFromSettings()
	{
		const FZellvaneSettings& Settings = FZellvaneSettings::Get();
		FZellvaneSaveOptions Options;
		Options.bIncludeEngineContent = Settings.IncludeEngineContent;
		Options.bOneEntryPerAsset = Settings.OneEntryPerAsset;
		Options.Category = Settings.DefaultCategory;
		Options.Tags = Settings.DefaultTags;
		Options.bShallowDependencies = Settings.ShallowDependencies;
		Options.bGenerateThumbnail = false;
		Options.ThumbnailSize = 256;
		// Nobody sits at a commandlet: a question would only stall the browsing editor's run.
		Options.bSkipSavePreview = true;
		Options.bSkipMissingDependencyPrompt = true;
		return Options;
	}

	int32 FailExport(const FString& ResultPath, const FString& Message)
	{
		OxtarraExternalProject::WriteResultFile(ResultPath, TEXT("FAIL"), Message);
		return 1;
	}
}

UOxtarraExternalProjectCommandlet::UOxtarraExternalProjectCommandlet()
{
	IsClient = false;
	IsServer = true;
	IsEditor = true;
	LogToConsole = true;
	ShowErrorCount = true;
}

int32 UOxtarraExternalProjectCommandlet::Main(const FString& Params)
{
	const FString Mode = ReadSwitch(Params, TEXT("-OxtarraMode="));
	const FString OutPath = ReadSwitch(Params, TEXT("-OxtarraOut="));
	const FString PickPath = ReadSwitch(Params, TEXT("-OxtarraPick="));
	const FString ResultPath = ReadSwitch(Params, TEXT("-OxtarraResult="));
	const FString InPath = ReadSwitch(Params, TEXT("-OxtarraIn="));
	const FString ThumbsPath = ReadSwitch(Params, TEXT("-OxtarraThumbs="));

	UE_LOG(LogOxtarraExternalProject, Display, TEXT("external-project commandlet: mode=%s, project=%s"),
		Mode.IsEmpty() ? TEXT("list") : *Mode, *RunningProjectFile());

	if (Mode.Equals(TEXT("export"), ESearchCase::IgnoreCase))
	{
		return OxtarraExternalProject::RunExportMode(PickPath, ResultPath);
	}
	if (Mode.Equals(TEXT("thumbs"), ESearchCase::IgnoreCase))
	{
		return OxtarraExternalProject::RunThumbsMode(InPath, OutPath, ThumbsPath);
	}
	if (!OutPath.IsEmpty())
	{
		return OxtarraExternalProject::RunListMode(OutPath);
	}
	UE_LOG(LogOxtarraExternalProject, Error, TEXT("missing %s (list/thumbnail mode) or %s (export mode)"), TEXT("-OxtarraOut="), TEXT("-OxtarraMode="));
	return 1;
}

namespace OxtarraExternalProject
{
	void ScanGameContentSynchronous()
	{
		IAssetRegistry& Registry = AssetRegistry();
		Registry.ScanPathsSynchronous({TEXT("/Game")}, true, false);
		Registry.WaitForCompletion();
	}

	int64 GetPackageDiskSize(const FString& PackageName)
	{
		FString File;
		if (!ZellvanePaths::ResolvePackageToDiskFile(PackageName, File))
		{
			return 0;
		}
		int64 Total = FMath::Max<int64>(IFileManager::Get().FileSize(*File), 0);
		TArray<FString> Sidecars;
		ZellvanePaths::CollectSidecarFiles(FPaths::Combine(FPaths::GetPath(File), FPaths::GetBaseFilename(File)), Sidecars);
		for (const FString& Sidecar : Sidecars)
		{
			const int64 Size = IFileManager::Get().FileSize(*Sidecar);
			if (Size >= 1)
			{
				Total += Size;
			}
		}
		return Total;
	}

	int32 RunListMode(const FString& OutPath)
	{
		ScanGameContentSynchronous();
		TArray<FAssetData> Assets;
		AssetRegistry().GetAssetsByPath(FName(TEXT("/Game")), Assets, true, true);
		const FString ProjectFile = RunningProjectFile();
		const TArray<FString> Lines = BuildListing(ProjectFile, Assets);

		FString Text = FString::Join(Lines, TEXT("\r\n"));
		Text += TEXT("\r\n");
		// One write once everything is known: the DONE line reaching the disk means the listing is whole.
		if (!FFileHelper::SaveStringToFile(Text, *OutPath, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM))
		{
			UE_LOG(LogOxtarraExternalProject, Error, TEXT("could not write the listing: %s"), *OutPath);
			return 1;
		}
		UE_LOG(LogOxtarraExternalProject, Display, TEXT("listed %d asset(s) of \"%s\" -> %s"), Assets.Num(), *FPaths::GetBaseFilename(ProjectFile), *OutPath);
		return 0;
	}

	int32 RunExportMode(const FString& PickPath, const FString& ResultPath)
	{
		if (PickPath.IsEmpty() || ResultPath.IsEmpty())
		{
			UE_LOG(LogOxtarraExternalProject, Error, TEXT("export mode needs %s and %s"), TEXT("-OxtarraPick="), TEXT("-OxtarraResult="));
			return 1;
		}
		TArray<FString> Lines;
		if (!FFileHelper::LoadFileToStringArray(Lines, *PickPath))
		{
			return FailExport(ResultPath, FString::Printf(TEXT("读不到选择清单: %s"), *PickPath));
		}
		const TArray<FString> Picked = ReadPickedPackages(Lines);
		if (Picked.IsEmpty())
		{
			return FailExport(ResultPath, TEXT("没有选中任何资产"));
		}

		ScanGameContentSynchronous();
		TArray<FAssetData> Selection;
		TArray<FString> Missing;
		for (const FString& PackageName : Picked)
		{
			TArray<FAssetData> Assets;
			AssetRegistry().GetAssetsByPackageName(FName(*PackageName), Assets, true, true);
			if (Assets.IsEmpty())
			{
				Missing.Add(PackageName);
			}
			else
			{
				Selection.Add(Assets[0]);
			}
		}
		if (Selection.IsEmpty())
		{
			return FailExport(ResultPath, FString::Printf(TEXT("这些包在该工程里都找不到了: %s"), *FString::Join(Missing, TEXT(", "))));
		}

		FZellvaneManager& Manager = FZellvaneManager::Get();
		TArray<FZellvaneEntryPtr> Created;
		const int32 Count = Manager.SaveAssetsToLibrary(Selection, ExportOptionsFromSettings(), Created);
		if (Count <= 0)
		{
			const TArray<FString>& Warnings = Manager.GetLastWarnings();
			return FailExport(ResultPath, Warnings.IsEmpty() ? FString(TEXT("保存流程没有建出任何条目(详见日志)")) : FString::Join(Warnings, TEXT("; ")));
		}
		if (!Missing.IsEmpty())
		{
			UE_LOG(LogOxtarraExternalProject, Warning, TEXT("%d package(s) were no longer in the project and were skipped"), Missing.Num());
		}
		WriteResultFile(ResultPath, TEXT("OK"), FString::Printf(TEXT("%d"), Count));
		UE_LOG(LogOxtarraExternalProject, Display, TEXT("exported %d entry(ies) into the library \"%s\""), Count, *Manager.GetLibraryRoot());
		return 0;
	}
}
