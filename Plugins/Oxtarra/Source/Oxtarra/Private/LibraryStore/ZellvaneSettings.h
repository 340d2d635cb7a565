/*
 * Holds option values that code reads straight from public fields, while the list of libraries and
 * the choice of the active one also have methods to look up and change them. The private
 * constructor makes Get the way to the shared object. Copying is allowed, but a copy is a
 * snapshot: changes made to it do not reach that object.
 */
#pragma once

#include "CoreMinimal.h"

// The user's options and the registered libraries, kept in "settings.json" in the user settings folder,
// outside every project. One process-wide instance; filled once by Load when the manager starts.
class OXTARRA_API FZellvaneSettings
{
public:
	struct FZellvaneLocation
	{
		FString Name;
		FString Path;
		bool ReadOnly = false;
	};

	static FZellvaneSettings& Get();

	FZellvaneSettings(const FZellvaneSettings&) = default;
	FZellvaneSettings(FZellvaneSettings&&) = default;
	FZellvaneSettings& operator=(const FZellvaneSettings&) = default;
	FZellvaneSettings& operator=(FZellvaneSettings&&) = default;
	~FZellvaneSettings() = default;

	void Load();
	void Save() const;

	static FString GetSettingsFilePath();
	static FString GetDefaultLibraryRoot();
	static void MigrateLegacyUserDirIfNeeded();

	FString GetLibraryRoot() const;
	FZellvaneLocation* FindLibrary(const FString& Name);
	const FZellvaneLocation* FindLibrary(const FString& Name) const;
	FZellvaneLocation* FindActiveLibrary();
	const FZellvaneLocation* FindActiveLibrary() const;
	// Callers go on with the returned name: AddLibrary logs and returns it, not the one passed in.
	FString AddOrUpdateLibrary(const FString& Name, const FString& Path);
	bool RemoveLibrary(const FString& Name);
	bool SetActiveLibrary(const FString& Name);
	void SetLibraryRoot(const FString& Path);

	TArray<FZellvaneLocation> Libraries;
	FString ActiveLibrary;
	bool IncludeEngineContent = false;
	bool IncludePluginContent = false;
	bool AutoUpgradeOnImport = false;
	bool AskAutoUpgrade = true;
	bool SelfContainedOnSave = false;
	bool OneEntryPerAsset = true;
	// Given to an entry whose record names no category when it is read.
	FString DefaultCategory;
	TArray<FString> DefaultTags;
	bool GenerateThumbnail = true;
	bool ShallowDependencies = false;
	bool bShowDependencyPicker = true;
	bool bAutoTags = false;
	bool ShowSavePreview = true;
	bool AutoRepairThumbnailsAfterImport = true;
	int32 ThumbnailSize = 256;
	int32 CopyWorkerCount = 0;
	bool PromptMissingDependencies = true;
	// Only OverwriteWithBackup, in whatever letter case, selects overwriting; other text, or an
	// empty string, means Skip.
	FString ImportConflictPolicy;
	bool SyncContentBrowser = true;
	bool bLoaded = false;

private:
	FZellvaneSettings();
	void EnsureDefaultLibrary(const FString& LegacyRoot);
	void ReadFromJson(const TSharedPtr<class FJsonObject>& Json);
};
