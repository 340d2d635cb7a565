/*
 * Loads asset packages found through the asset registry and saves them again, so that their data
 * is written anew. One command takes a single package path, the other a folder with its
 * subfolders; both reduce the assets to distinct packages and hand them to
 * ResavePackagesWithSlowTask. Only the folder command shows progress while loading. The save step
 * replaces the global GWarn for its duration, so it must put the old one back on every way out.
 */
#include "ZellvaneCommands.h"

#include "ZellvaneFeedbackContext.h"
#include "ZellvaneLog.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "FileHelpers.h"
#include "Framework/Application/SlateApplication.h"
#include "Misc/ScopedSlowTask.h"
#include "Modules/ModuleManager.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#define LOCTEXT_NAMESPACE "ZellvaneCommands"

namespace
{
	ZellvaneCommands::FZellvaneKnownWords OnePath()
	{
		// No switches are set and one value is allowed, so a second word makes CheckKnownWords
		// refuse the command.
		ZellvaneCommands::FZellvaneKnownWords Known;
		Known.MaxValues = 1;
		return Known;
	}

	IAssetRegistry& Registry()
	{
		// Loads the module on first use and asserts if that fails, so callers need no null check.
		return FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
	}

	UPackage* LoadAssetPackage(const FAssetData& Asset)
	{
		// Gives null when the package cannot be loaded; both callers test for it.
		return LoadPackage(nullptr, *Asset.PackageName.ToString(), LOAD_None);
	}

	const TCHAR* PromptResultName(FEditorFileUtils::EPromptReturnCode Result)
	{
		switch (Result)
		{
		case FEditorFileUtils::PR_Success: return TEXT("success");
		case FEditorFileUtils::PR_Declined: return TEXT("declined");
		case FEditorFileUtils::PR_Cancelled: return TEXT("cancelled");
		default: return TEXT("failure");
		}
	}

	// Loads the folder's packages one progress unit at a time; the user may cancel between assets. The window's
	// messages are pumped before each load: the whole loop runs inside one console call, so without them the
	// Cancel button and the window would not answer until it ended.
	bool LoadFolderPackages(const TArray<FAssetData>& Assets, FScopedSlowTask& Task, TArray<UPackage*>& OutPackages, int32& OutFailed)
	{
		for (const FAssetData& Asset : Assets)
		{
			if (Task.ShouldCancel())
			{
				return false;
			}
			// One unit per asset, which matches the total of Assets.Num() given to the task by
			// HandleResaveFolder.
			Task.EnterProgressFrame(1.0f, FText::FromName(Asset.AssetName));
			// FSlateApplication::Get() needs an initialised application, which a run without a
			// user interface may not have.
			if (FSlateApplication::IsInitialized())
			{
				FSlateApplication::Get().PumpMessages();
				FSlateApplication::Get().Tick();
			}
			if (UPackage* Package = LoadAssetPackage(Asset))
			{
				// Several assets can live in one package; AddUnique keeps it from being saved more
				// than once.
				OutPackages.AddUnique(Package);
			}
			else
			{
				++OutFailed;
			}
		}
		return true;
	}
}

namespace ZellvaneCommands
{
	void ResavePackagesWithSlowTask(const TArray<UPackage*>& Packages, const FText& Label)
	{
		// Also reached when assets were found but none of their packages could be loaded.
		if (Packages.IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("Zellvane: nothing to resave"));
			return;
		}
		UE_LOG(LogOxtarra, Log, TEXT("Zellvane: resaving %d package(s) (%s) - this rebuilds old-format mesh data, the first run can take a while ..."), Packages.Num(), *Label.ToString());
		// Slow tasks inside the save show as corner notifications rather than modal dialogs.
		FFeedbackContext* const Previous = GWarn;
		{
			FZellvaneFeedbackContext Feedback;
			GWarn = &Feedback;
			// The first false turns off the dirty check: packages that were just loaded are
			// normally not dirty and would be skipped. The second saves without asking the user
			// which packages to include.
			const FEditorFileUtils::EPromptReturnCode Result = FEditorFileUtils::PromptForCheckoutAndSave(Packages, false, false, nullptr, false, true);
			// Restored before the result is tested, because the failure branch returns and
			// Feedback is a local object: GWarn would be left pointing at a destroyed one.
			GWarn = Previous;
			if (Result != FEditorFileUtils::PR_Success)
			{
				UE_LOG(LogOxtarra, Warning, TEXT("Zellvane: resave did not succeed (%s) - %d package(s)"), PromptResultName(Result), Packages.Num());
				return;
			}
		}
		UE_LOG(LogOxtarra, Log, TEXT("Zellvane: resave finished - %d package(s)"), Packages.Num());
		ZellvaneNotify::Success(FText::Format(LOCTEXT("ResaveDoneFmt", "已重存 {0} 个包 —— 旧格式网格数据已缓存"), FText::AsNumber(Packages.Num())), 5.0f);
	}

	void HandleResaveAsset(const TArray<FString>& Words)
	{
		const TArray<FString> Args = JoinQuotedArguments(Words);
		if (Args.Num() < 1 || Args[0].IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("Oxtarra.ResaveAsset: usage: Oxtarra.ResaveAsset /Game/Path/AssetName"));
			return;
		}
		if (!CheckKnownWords(TEXT("Oxtarra.ResaveAsset"), Args, OnePath(), TEXT("Oxtarra.ResaveAsset: usage: Oxtarra.ResaveAsset /Game/Path/AssetName")))
		{
			return;
		}
		TArray<FAssetData> Assets;
		// The last argument limits the search to assets on disk. One package name can yield
		// several assets, hence the loop below.
		Registry().GetAssetsByPackageName(FName(*Args[0]), Assets, true);
		if (Assets.IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("Oxtarra.ResaveAsset: no asset found for %s"), *Args[0]);
			return;
		}
		TArray<UPackage*> Packages;
		for (const FAssetData& Asset : Assets)
		{
			if (UPackage* Package = LoadAssetPackage(Asset))
			{
				Packages.AddUnique(Package);
			}
		}
		ResavePackagesWithSlowTask(Packages, FText::FromString(Args[0]));
	}

	void HandleResaveFolder(const TArray<FString>& Words)
	{
		const TArray<FString> Args = JoinQuotedArguments(Words);
		if (Args.Num() < 1 || Args[0].IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("Oxtarra.ResaveFolder: usage: Oxtarra.ResaveFolder /Game/Some/Folder  (e.g. /Game/KiteDemo)"));
			return;
		}
		if (!CheckKnownWords(TEXT("Oxtarra.ResaveFolder"), Args, OnePath(), TEXT("Oxtarra.ResaveFolder: usage: Oxtarra.ResaveFolder /Game/Some/Folder  (e.g. /Game/KiteDemo)")))
		{
			return;
		}
		TArray<FAssetData> Assets;
		// The first true includes subfolders, the second limits the search to assets on disk.
		Registry().GetAssetsByPath(FName(*Args[0]), Assets, true, true);
		if (Assets.IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("Oxtarra.ResaveFolder: no assets found under %s"), *Args[0]);
			return;
		}
		UE_LOG(LogOxtarra, Log, TEXT("Oxtarra.ResaveFolder: %d asset(s) under %s"), Assets.Num(), *Args[0]);
		FScopedSlowTask Task((float)Assets.Num(), FText::Format(LOCTEXT("ResaveFolderTaskFmt", "正在重存 {0} 个资产（重建旧数据）…"), FText::AsNumber(Assets.Num())));
		// The first argument gives the dialog its Cancel button, which LoadFolderPackages polls
		// through ShouldCancel.
		Task.MakeDialog(true, false);
		TArray<UPackage*> Packages;
		int32 Failed = 0;
		if (!LoadFolderPackages(Assets, Task, Packages, Failed))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("Oxtarra.ResaveFolder: cancelled"));
		}
		ResavePackagesWithSlowTask(Packages, FText::FromString(Args[0]));
		// Load failures do not stop the others from being resaved; their number is reported after
		// the save.
		if (Failed > 0)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("Oxtarra.ResaveFolder: %d asset(s) could not be loaded"), Failed);
		}
	}
}

#undef LOCTEXT_NAMESPACE
