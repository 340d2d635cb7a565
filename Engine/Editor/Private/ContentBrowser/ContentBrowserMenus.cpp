/*
 * Builds the context menus for selected assets and folders, and opens asset editors. Both menus
 * run the extender delegates registered with the content browser module on the current selection,
 * combine the results and give them to the menu builder, which applies them at the named sections.
 * The asset menu adds entries of its own, one of which calls OpenAssetEditors, while the folder
 * menu has only empty sections for extenders to fill.
 */
#include "ContentBrowserMenus.h"

#include "ContentBrowserLog.h"
#include "ContentBrowserModule.h"
#include "Editor.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "Modules/ModuleManager.h"
#include "Subsystems/AssetEditorSubsystem.h"

#define LOCTEXT_NAMESPACE "ContentBrowser"

namespace UE::StandIn::Editor::ContentBrowser
{
	namespace
	{
		// Returns null when the module is not loaded and does not load it; callers then go on
		// without extenders.
		FContentBrowserModule* LoadedContentBrowserModule()
		{
			return FModuleManager::GetModulePtr<FContentBrowserModule>(FName(TEXT("ContentBrowser")));
		}

		// What the engine's menu offers that this editor cannot do shows greyed out, with the reason.
		void AddUnavailableAssetMenuEntry(FMenuBuilder& Builder, const FText& Label)
		{
			// The entry has no action to run, and its can-execute test returns false, which is
			// what greys it out.
			Builder.AddMenuEntry(Label, LOCTEXT("NotAvailableTip", "Not available in this editor"), FSlateIcon(),
				FUIAction(FExecuteAction(), FCanExecuteAction::CreateLambda([]() { return false; })));
		}
	}

	TSharedRef<SWidget> MakeAssetContextMenu(const TArray<FAssetData>& SelectedAssets)
	{
		TArray<TSharedPtr<FExtender>> Extenders;
		if (FContentBrowserModule* Module = LoadedContentBrowserModule())
		{
			for (const FContentBrowserMenuExtender_SelectedAssets& Extender : Module->GetAllAssetViewContextMenuExtenders())
			{
				// Executing an unbound delegate asserts, so those are skipped.
				if (Extender.IsBound())
				{
					Extenders.Add(Extender.Execute(SelectedAssets));
				}
			}
		}
		// The combined extender must be passed at construction, since sections and entries look up
		// their hooks as they are added.
		FMenuBuilder Builder(true, nullptr, FExtender::Combine(Extenders));
		Builder.BeginSection(TEXT("GetAssetActions"), LOCTEXT("AssetActionsHeading", "Asset Actions"));
		// The selection is captured by value because the action runs after this function has
		// returned.
		Builder.AddMenuEntry(LOCTEXT("EditAsset", "Edit..."), LOCTEXT("EditAssetTip", "Opens the selected assets in their editors"), FSlateIcon(),
			FUIAction(FExecuteAction::CreateLambda([SelectedAssets]() { OpenAssetEditors(SelectedAssets); })));
		AddUnavailableAssetMenuEntry(Builder, LOCTEXT("DuplicateAsset", "Duplicate"));
		Builder.EndSection();
		Builder.BeginSection(TEXT("AssetContextExploreMenuOptions"), LOCTEXT("ExploreHeading", "Explore"));
		Builder.AddMenuEntry(LOCTEXT("ShowInFolderView", "Show in Folder View"), LOCTEXT("ShowInFolderViewTip", "Selects the assets' folder in the folder tree"), FSlateIcon(),
			FUIAction(FExecuteAction::CreateLambda([SelectedAssets]()
			{
				// Looked up again at click time, as the module may have been unloaded while the
				// menu was open.
				if (FContentBrowserModule* Module = LoadedContentBrowserModule())
				{
					Module->Get().SyncBrowserToAssets(SelectedAssets);
				}
			})));
		Builder.EndSection();
		Builder.BeginSection(TEXT("AssetContextReferences"), LOCTEXT("ReferencesHeading", "References"));
		AddUnavailableAssetMenuEntry(Builder, LOCTEXT("ReferenceViewer", "Reference Viewer..."));
		Builder.EndSection();
		return Builder.MakeWidget();
	}

	TSharedPtr<SWidget> MakeFolderContextMenu(const TArray<FString>& SelectedFolders)
	{
		TArray<TSharedPtr<FExtender>> Extenders;
		if (FContentBrowserModule* Module = LoadedContentBrowserModule())
		{
			for (const FContentBrowserMenuExtender_SelectedPaths& Extender : Module->GetAllPathViewContextMenuExtenders())
			{
				if (Extender.IsBound())
				{
					Extenders.Add(Extender.Execute(SelectedFolders));
				}
			}
		}
		// This counts extenders that ran, not entries they add: a single bound delegate is enough
		// to get a menu.
		if (Extenders.IsEmpty())
		{
			return nullptr;
		}
		FMenuBuilder Builder(true, nullptr, FExtender::Combine(Extenders));
		// The section names are the hooks extenders attach to, so renaming one would silently drop
		// what they add there.
		Builder.BeginSection(TEXT("PathViewFolderOptions"), LOCTEXT("FolderOptionsHeading", "Folder"));
		Builder.EndSection();
		Builder.BeginSection(TEXT("PathContextBulkOperations"), FText::GetEmpty());
		Builder.EndSection();
		return Builder.MakeWidget();
	}

	int32 OpenAssetEditors(const TArray<FAssetData>& Assets)
	{
		// GEditor is null when no editor engine is running; that case and a missing subsystem
		// share the warning below.
		UAssetEditorSubsystem* Editors = GEditor ? GEditor->GetEditorSubsystem<UAssetEditorSubsystem>() : nullptr;
		if (Editors == nullptr)
		{
			UE_LOG(LogContentBrowser, Warning, TEXT("No asset editor subsystem: the editor engine is not running, so %d asset(s) cannot be opened"), Assets.Num());
			return 0;
		}
		int32 Opened = 0;
		for (const FAssetData& Asset : Assets)
		{
			// Only successes count: with three assets of which one fails to open, the result is 2
			// and the other two still open.
			Opened += Editors->OpenEditorForAsset(FSoftObjectPath(Asset.GetObjectPathString())) ? 1 : 0;
		}
		return Opened;
	}
}

#undef LOCTEXT_NAMESPACE
