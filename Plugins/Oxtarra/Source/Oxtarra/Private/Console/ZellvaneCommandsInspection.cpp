/*
 * Console commands that show internal state: registry tags and dependencies of an asset, the
 * dependency survey of a save, and the list-like widgets in the open windows; one more opens the
 * panel's add-library dialog. The registry commands answer within the call. Those that need the
 * panel start tickers that wait for ZellvaneActiveBrowser to become valid. Widgets are listed
 * twice, as pass1 and pass2, so that the log shows what changed in between.
 */
#include "ZellvaneCommands.h"

#include "SZellvaneBrowser.h"
#include "Zellvane.h"
#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Containers/Ticker.h"
#include "Framework/Application/SlateApplication.h"
#include "Modules/ModuleManager.h"
#include "Widgets/SWindow.h"

namespace
{
	// 1200 runs at 0.05 s each make the 60 seconds named in the warning; change the count, the
	// interval and the text together. Slow frames stretch the real wait.
	constexpr int32 AddLibraryDialogRuns = 1200;

	IAssetRegistry& Registry()
	{
		return FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
	}

	FAssetData FindAssetByObjectOrPackagePath(const FString& Path)
	{
		// "/Game/A/B.B" is found here; the plain package path "/Game/A/B" falls through to the
		// package lookup, which takes the first asset in the package.
		const FAssetData ByObject = Registry().GetAssetByObjectPath(FSoftObjectPath(Path));
		if (ByObject.IsValid())
		{
			return ByObject;
		}
		TArray<FAssetData> Assets;
		Registry().GetAssetsByPackageName(FName(*Path), Assets);
		return Assets.IsEmpty() ? FAssetData() : Assets[0];
	}

	FString FirstOnDiskClassName(FName Package)
	{
		TArray<FAssetData> Assets;
		// The last argument limits the lookup to assets on disk. A package without any, such as a
		// /Script one, gives an empty name.
		Registry().GetAssetsByPackageName(Package, Assets, true);
		return Assets.IsEmpty() ? FString() : Assets[0].AssetClassPath.GetAssetName().ToString();
	}

	// Matches parts of names regardless of case, so SListView counts, but so does SViewport
	// because it contains "View".
	bool IsListLike(const FString& TypeName)
	{
		for (const TCHAR* Word : {TEXT("View"), TEXT("List"), TEXT("Combo"), TEXT("Tree")})
		{
			if (TypeName.Contains(Word, ESearchCase::IgnoreCase))
			{
				return true;
			}
		}
		return false;
	}

	bool RunSecondWidgetPass(float DeltaTime)
	{
		ZellvaneCommands::DumpListWidgetsPass(TEXT("pass2"));
		// False ends the ticker, so the second pass runs once.
		return false;
	}

	bool DumpListWidgetsStart(float DeltaTime, FString Fragment)
	{
		const TSharedPtr<SZellvaneBrowser> Panel = ZellvaneActiveBrowser.Pin();
		if (!Panel.IsValid())
		{
			// Keeps polling until a panel is live; this wait has no time limit.
			return true;
		}
		if (!Fragment.IsEmpty())
		{
			// Selecting comes before the first pass, so pass1 shows the widgets right after the
			// selection and pass2 those six seconds later.
			Panel->SelectEntryByName(Fragment);
		}
		ZellvaneCommands::DumpListWidgetsPass(TEXT("pass1"));
		FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateStatic(&RunSecondWidgetPass), 6.0f);
		return false;
	}

	bool TickDebugAddLibraryDialog(float DeltaTime, TSharedRef<int32> Runs)
	{
		++*Runs;
		// Counted before the test: runs 1 to 1200 look for the panel and run 1201 gives up.
		if (*Runs > AddLibraryDialogRuns)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("DebugAddLibraryDialog: panel not found in 60s"));
			return false;
		}
		const TSharedPtr<SZellvaneBrowser> Panel = ZellvaneActiveBrowser.Pin();
		if (!Panel.IsValid())
		{
			return true;
		}
		UE_LOG(LogOxtarra, Display, TEXT("DebugAddLibraryDialog: panel found -> triggering dialog"));
		Panel->DebugTriggerAddLibraryDialog();
		return false;
	}
}

namespace ZellvaneCommands
{
	void HandleDumpAssetTags(const TArray<FString>& Words)
	{
		const TArray<FString> Args = JoinQuotedArguments(Words);
		if (Args.Num() < 1)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("usage: Oxtarra.DumpAssetTags <object path or package path>"));
			return;
		}
		const FAssetData Asset = FindAssetByObjectOrPackagePath(Args[0]);
		if (!Asset.IsValid())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("DumpAssetTags: nothing found for \"%s\""), *Args[0]);
			return;
		}
		UE_LOG(LogOxtarra, Display, TEXT("DumpAssetTags: %s (%s)"), *Asset.GetFullName(), *Asset.AssetClassPath.ToString());
		// Collected and sorted without regard to case, so that the dumps of two assets can be
		// compared line by line.
		TArray<FString> Lines;
		for (const auto& Tag : Asset.TagsAndValues)
		{
			Lines.Add(FString::Printf(TEXT("    %s = %s"), *Tag.Key.ToString(), *Tag.Value.AsString()));
		}
		Lines.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
		for (const FString& Line : Lines)
		{
			UE_LOG(LogOxtarra, Display, TEXT("%s"), *Line);
		}
	}

	void HandleDumpDependencies(const TArray<FString>& Words)
	{
		const TArray<FString> Args = JoinQuotedArguments(Words);
		if (Args.Num() < 1)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("usage: Oxtarra.DumpDependencies <package path or object path>"));
			return;
		}
		FString Package = Args[0];
		int32 Dot = INDEX_NONE;
		// Cuts an object path to its package: "/Game/A/B.B" becomes "/Game/A/B". A package path
		// has no dot and stays as it is.
		if (Package.FindChar(TEXT('.'), Dot))
		{
			Package.LeftInline(Dot);
		}
		TArray<FName> All;
		TArray<FName> Hard;
		// The default query covers all dependency categories, while the second keeps only hard
		// package references, so the first list can be longer.
		Registry().GetDependencies(FName(*Package), All);
		Registry().GetDependencies(FName(*Package), Hard, UE::AssetRegistry::EDependencyCategory::Package,
			UE::AssetRegistry::FDependencyQuery(UE::AssetRegistry::EDependencyQuery::Hard));
		UE_LOG(LogOxtarra, Display, TEXT("DumpDependencies: %s"), *Package);
		UE_LOG(LogOxtarra, Display, TEXT("   默认查询 -> %d 个:"), All.Num());
		for (const FName& Dependency : All)
		{
			UE_LOG(LogOxtarra, Display, TEXT("      %s"), *Dependency.ToString());
		}
		UE_LOG(LogOxtarra, Display, TEXT("   仅硬引用 -> %d 个:"), Hard.Num());
		for (const FName& Dependency : Hard)
		{
			// The brackets stay empty for a package that has no asset on disk.
			UE_LOG(LogOxtarra, Display, TEXT("      %s   [%s]"), *Dependency.ToString(), *FirstOnDiskClassName(Dependency));
		}
	}

	void HandleDumpDeps(const TArray<FString>& Words)
	{
		const TArray<FString> Args = JoinQuotedArguments(Words);
		if (Args.Num() < 1)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("usage: Oxtarra.DumpDeps <package path>"));
			return;
		}
		TArray<FAssetData> Assets;
		// Unlike HandleDumpDependencies, this does not cut off an object name, so the argument has
		// to be a plain package path.
		Registry().GetAssetsByPackageName(FName(*Args[0]), Assets);
		if (Assets.IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("Oxtarra.DumpDeps: nothing found for \"%s\""), *Args[0]);
			return;
		}
		// Default options on purpose: the preview shows the plain grouping, whatever the user's settings say.
		FZellvaneDependencySurvey Survey;
		FZellvaneManager::Get().GatherSaveDependencySurvey(Assets, FZellvaneSaveOptions(), Survey);
		UE_LOG(LogOxtarra, Display, TEXT("Oxtarra.DumpDeps: see [dep-survey] lines above"));
	}

	void HandleDumpListWidgets(const TArray<FString>& Words)
	{
		const TArray<FString> Args = JoinQuotedArguments(Words);
		// Without an argument the fragment is empty and the panel's current selection is left
		// alone.
		const FString Fragment = Args.Num() >= 1 ? Args[0] : FString();
		if (FModuleManager::Get().IsModuleLoaded(TEXT("Oxtarra")))
		{
			FZellvaneModule::OpenPanel();
		}
		// The first try comes after four seconds, which gives a panel opened just now time to
		// appear.
		FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateStatic(&DumpListWidgetsStart, Fragment), 4.0f);
	}

	void DumpListWidgetsPass(const FString& Label)
	{
		// FSlateApplication::Get() needs an initialized application, which a commandlet, for
		// example, may not have.
		if (!FSlateApplication::IsInitialized())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[widgetlist] %s: no user interface in this process"), *Label);
			return;
		}
		const TArray<TSharedRef<SWindow>> Windows = FSlateApplication::Get().GetInteractiveTopLevelWindows();
		// An explicit stack replaces recursion. The last item added is taken first, so windows and
		// children are listed from last to first.
		TArray<TSharedRef<SWidget>> Work;
		for (const TSharedRef<SWindow>& Window : Windows)
		{
			Work.Add(Window);
		}
		int32 Visited = 0;
		int32 ListLike = 0;
		while (!Work.IsEmpty())
		{
			const TSharedRef<SWidget> Widget = Work.Pop();
			const FString TypeName = Widget->GetTypeAsString();
			if (IsListLike(TypeName))
			{
				++ListLike;
				UE_LOG(LogOxtarra, Display, TEXT("[widgetlist] %s %-36s %s"), *Label, *TypeName, *Widget->GetReadableLocation());
			}
			// Windows are widgets too and are included in this total.
			++Visited;
			FChildren* Children = Widget->GetChildren();
			for (int32 Index = 0; Children && Index < Children->Num(); ++Index)
			{
				Work.Add(Children->GetChildAt(Index));
			}
		}
		UE_LOG(LogOxtarra, Display, TEXT("[widgetlist] %s 顶层窗口 %d 个, 控件 %d 个, 列表类 %d 个"), *Label, Windows.Num(), Visited, ListLike);
	}

	void HandleDebugAddLibraryDialog(const TArray<FString>& Args)
	{
		// The counter is shared because it has to keep its value between ticks; each use of the
		// command starts its own ticker with its own count.
		FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateStatic(&TickDebugAddLibraryDialog, MakeShared<int32>(0)), 0.05f);
	}
}
