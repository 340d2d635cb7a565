/*
 * Holds the user's settings and the list of registered library folders, and stores them as one
 * JSON file in the user settings folder. Load reads that file at most once and falls back to a
 * default library when it cannot be read or parsed. ReadFromJson replaces a member only when its
 * field passes a check, then makes sure that at least one library exists and that the active name
 * matches one. The methods that add, remove, select or move a library change memory first and then
 * rewrite the whole file through Save. MigrateLegacyUserDirIfNeeded copies only into a folder
 * without files, so it has to run before the first save.
 */
#include "ZellvaneSettings.h"

#include "ZellvaneLog.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/DateTime.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

namespace
{
	const TCHAR* const DefaultLibraryName = TEXT("Personal");

	FString CurrentSettingsDir() { return FPaths::Combine(FPlatformProcess::UserSettingsDir(), TEXT("Oxtarra")); }
	FString LegacySettingsDir() { return FPaths::Combine(FPlatformProcess::UserSettingsDir(), TEXT("Zellvane")); }

	// Member is written only when the key is there and readable as a bool; otherwise it keeps the
	// value it already had, so a file without a newer key still loads.
	void ReadBool(const TSharedPtr<FJsonObject>& Json, const TCHAR* Key, bool& Member)
	{
		bool Value = false;
		if (Json->TryGetBoolField(Key, Value))
		{
			Member = Value;
		}
	}

	// A damaged settings file is moved aside before anything can be saved over it, so the registered
	// libraries it may still hold can be recovered by hand.
	void KeepDamagedSettingsAside(const FString& Path)
	{
		// The move below replaces an existing destination, so a taken name must be avoided: the
		// first damaged file becomes settings.json.corrupt, and later ones carry the UTC time in
		// their name.
		FString Aside = Path + TEXT(".corrupt");
		if (IFileManager::Get().FileExists(*Aside))
		{
			Aside = FString::Printf(TEXT("%s.%s.corrupt"), *Path, *FDateTime::UtcNow().ToString(TEXT("%Y%m%d-%H%M%S")));
		}
		if (IFileManager::Get().Move(*Aside, *Path, true, true))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("The damaged settings file was kept aside as %s"), *Aside);
		}
		else
		{
			UE_LOG(LogOxtarra, Warning, TEXT("Could not keep the damaged settings file aside (%s)"), *Path);
		}
	}
}

FZellvaneSettings::FZellvaneSettings()
	: DefaultCategory(TEXT("未分类"))
	, ImportConflictPolicy(TEXT("Skip"))
{
}

FZellvaneSettings& FZellvaneSettings::Get()
{
	// Built on the first call with the constructor's defaults. Nothing is read from disk here; the
	// caller has to run Load.
	static FZellvaneSettings Instance;
	return Instance;
}

FString FZellvaneSettings::GetSettingsFilePath()
{
	return FPaths::ConvertRelativePathToFull(FPaths::Combine(CurrentSettingsDir(), TEXT("settings.json")));
}

FString FZellvaneSettings::GetDefaultLibraryRoot()
{
	const FString Home = FPlatformProcess::UserHomeDir();
	// Without a home folder the library goes under the project's Saved folder, so the result is
	// then specific to that project.
	const FString Base = Home.IsEmpty() ? FPaths::ProjectSavedDir() : Home;
	return FPaths::ConvertRelativePathToFull(FPaths::Combine(Base, TEXT("UnrealZellvane")));
}

void FZellvaneSettings::Load()
{
	if (bLoaded)
	{
		return;
	}
	// Set before reading, so a failed load is not tried again and later calls return at once.
	// Edits made to the file while the process runs are not picked up.
	bLoaded = true;

	const FString Path = GetSettingsFilePath();
	// A save cut short between its write and its move leaves the temporary file; the settings file is whole.
	const FString TempPath = Path + TEXT(".tmp");
	if (IFileManager::Get().FileExists(*TempPath) && IFileManager::Get().Delete(*TempPath, false, true, true))
	{
		UE_LOG(LogOxtarra, Display, TEXT("[recover] removed the leftover temporary file of an interrupted settings save: %s"), *TempPath);
	}
	FString Text;
	if (!FFileHelper::LoadFileToString(Text, *Path))
	{
		// Loading fails both for an absent file and for one that cannot be read; only a file that
		// exists is moved aside.
		if (IFileManager::Get().FileExists(*Path))
		{
			KeepDamagedSettingsAside(Path);
		}
		// The default library is added in memory only. No settings file appears until something
		// calls Save.
		EnsureDefaultLibrary(FString());
		UE_LOG(LogOxtarra, Log, TEXT("No settings file found, using default library folder: %s"), *GetLibraryRoot());
		return;
	}

	TSharedPtr<FJsonObject> Json;
	const TSharedRef<TJsonReader<TCHAR>> Reader = TJsonReaderFactory<TCHAR>::Create(Text);
	if (!FJsonSerializer::Deserialize(Reader, Json) || !Json.IsValid())
	{
		KeepDamagedSettingsAside(Path);
		EnsureDefaultLibrary(FString());
		UE_LOG(LogOxtarra, Warning, TEXT("Failed to parse the settings file, using default library folder: %s"), *GetLibraryRoot());
		return;
	}
	ReadFromJson(Json);
}

void FZellvaneSettings::ReadFromJson(const TSharedPtr<FJsonObject>& Json)
{
	// The single-folder key is a fallback: it is used further down only when Libraries yields no
	// usable location. Save does not write it back.
	FString LegacyRoot;
	FString Text;
	if (Json->TryGetStringField(TEXT("LibraryRoot"), Text) && !Text.IsEmpty())
	{
		LegacyRoot = FPaths::ConvertRelativePathToFull(Text);
	}

	ReadBool(Json, TEXT("IncludeEngineContent"), IncludeEngineContent);
	ReadBool(Json, TEXT("AutoUpgradeOnImport"), AutoUpgradeOnImport);
	ReadBool(Json, TEXT("AskAutoUpgrade"), AskAutoUpgrade);
	ReadBool(Json, TEXT("SelfContainedOnSave"), SelfContainedOnSave);
	ReadBool(Json, TEXT("IncludePluginContent"), IncludePluginContent);
	ReadBool(Json, TEXT("OneEntryPerAsset"), OneEntryPerAsset);
	ReadBool(Json, TEXT("GenerateThumbnail"), GenerateThumbnail);
	ReadBool(Json, TEXT("ShallowDependencies"), ShallowDependencies);
	ReadBool(Json, TEXT("ShowSavePreview"), ShowSavePreview);
	ReadBool(Json, TEXT("AutoRepairThumbnailsAfterImport"), AutoRepairThumbnailsAfterImport);
	ReadBool(Json, TEXT("PromptMissingDependencies"), PromptMissingDependencies);
	ReadBool(Json, TEXT("bAutoTags"), bAutoTags);
	ReadBool(Json, TEXT("SyncContentBrowser"), SyncContentBrowser);

	// A policy string wins over the older OverwriteOnImport flag. Without one, a true flag becomes
	// OverwriteWithBackup, while a false or absent flag leaves the current policy. The string is
	// taken as it stands, without a check against known policies.
	if (Json->TryGetStringField(TEXT("ImportConflictPolicy"), Text) && !Text.IsEmpty())
	{
		ImportConflictPolicy = Text;
	}
	else
	{
		bool bOverwrite = false;
		if (Json->TryGetBoolField(TEXT("OverwriteOnImport"), bOverwrite) && bOverwrite)
		{
			ImportConflictPolicy = TEXT("OverwriteWithBackup");
		}
	}
	if (Json->TryGetStringField(TEXT("DefaultCategory"), Text) && !Text.IsEmpty())
	{
		DefaultCategory = Text;
	}
	int32 Number = 0;
	// 31 is ignored and keeps the current size, 32 is the smallest accepted; there is no upper
	// limit here.
	if (Json->TryGetNumberField(TEXT("ThumbnailSize"), Number) && Number > 31)
	{
		ThumbnailSize = Number;
	}
	// A negative count is ignored, 0 is kept as 0, and larger values are capped: 40 becomes 16.
	if (Json->TryGetNumberField(TEXT("CopyWorkerCount"), Number) && Number >= 0)
	{
		CopyWorkerCount = FMath::Min(Number, 16);
	}

	const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
	if (Json->TryGetArrayField(TEXT("DefaultTags"), Array))
	{
		// Cleared only when the key holds an array, so an empty array in the file removes the
		// default tags while an absent key keeps them.
		DefaultTags.Reset();
		for (const TSharedPtr<FJsonValue>& Value : *Array)
		{
			if (Value.IsValid() && !Value->IsNull())
			{
				DefaultTags.Add(Value->AsString());
			}
		}
	}

	// Cleared even when the key is absent, so such a file ends up at the default library below.
	Libraries.Reset();
	if (Json->TryGetArrayField(TEXT("Libraries"), Array))
	{
		for (const TSharedPtr<FJsonValue>& Value : *Array)
		{
			const TSharedPtr<FJsonObject>* Object = nullptr;
			// TryGetObject hands back a pointer to a shared pointer, so both levels are checked
			// before use. One bad element is skipped without giving up the others.
			if (!Value.IsValid() || !Value->TryGetObject(Object) || !Object || !Object->IsValid())
			{
				continue;
			}
			FZellvaneLocation Location;
			(*Object)->TryGetStringField(TEXT("Name"), Location.Name);
			(*Object)->TryGetStringField(TEXT("Path"), Location.Path);
			(*Object)->TryGetBoolField(TEXT("ReadOnly"), Location.ReadOnly);
			if (!Location.Name.IsEmpty() && !Location.Path.IsEmpty())
			{
				// Stored as a full path because AddOrUpdateLibrary recognises a registered folder
				// by comparing full paths.
				Location.Path = FPaths::ConvertRelativePathToFull(Location.Path);
				Libraries.Add(MoveTemp(Location));
			}
		}
	}

	Json->TryGetStringField(TEXT("ActiveLibrary"), ActiveLibrary);

	if (Libraries.Num() == 0)
	{
		EnsureDefaultLibrary(LegacyRoot);
		UE_LOG(LogOxtarra, Log, TEXT("Settings migrated to the multi-library format (%s = %s)"), *ActiveLibrary, *GetLibraryRoot());
	}
	// The step above guarantees an element, so Libraries[0] exists. A missing or unknown active
	// name falls to the first location instead of failing the load.
	if (!FindLibrary(ActiveLibrary))
	{
		ActiveLibrary = Libraries[0].Name;
	}
	UE_LOG(LogOxtarra, Log, TEXT("Settings loaded: %d library(ies), active = %s (%s)"), Libraries.Num(), *ActiveLibrary, *GetLibraryRoot());
}

// Writes the members as they are now, without merging with the file on disk: keys that are not set
// here disappear, and a call before Load would replace stored values with defaults. The key names
// have to stay the same as in ReadFromJson.
void FZellvaneSettings::Save() const
{
	TSharedRef<FJsonObject> Json = MakeShared<FJsonObject>();
	TArray<TSharedPtr<FJsonValue>> LibraryValues;
	for (const FZellvaneLocation& Location : Libraries)
	{
		TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
		Object->SetStringField(TEXT("Name"), Location.Name);
		Object->SetStringField(TEXT("Path"), Location.Path);
		Object->SetBoolField(TEXT("ReadOnly"), Location.ReadOnly);
		LibraryValues.Add(MakeShared<FJsonValueObject>(Object));
	}
	Json->SetArrayField(TEXT("Libraries"), LibraryValues);
	Json->SetStringField(TEXT("ActiveLibrary"), ActiveLibrary);
	Json->SetBoolField(TEXT("IncludeEngineContent"), IncludeEngineContent);
	Json->SetBoolField(TEXT("AutoUpgradeOnImport"), AutoUpgradeOnImport);
	Json->SetBoolField(TEXT("AskAutoUpgrade"), AskAutoUpgrade);
	Json->SetBoolField(TEXT("SelfContainedOnSave"), SelfContainedOnSave);
	Json->SetBoolField(TEXT("IncludePluginContent"), IncludePluginContent);
	Json->SetBoolField(TEXT("OneEntryPerAsset"), OneEntryPerAsset);
	Json->SetBoolField(TEXT("GenerateThumbnail"), GenerateThumbnail);
	Json->SetBoolField(TEXT("ShallowDependencies"), ShallowDependencies);
	Json->SetBoolField(TEXT("ShowSavePreview"), ShowSavePreview);
	Json->SetBoolField(TEXT("AutoRepairThumbnailsAfterImport"), AutoRepairThumbnailsAfterImport);
	Json->SetBoolField(TEXT("PromptMissingDependencies"), PromptMissingDependencies);
	Json->SetBoolField(TEXT("bAutoTags"), bAutoTags);
	Json->SetStringField(TEXT("ImportConflictPolicy"), ImportConflictPolicy);
	Json->SetBoolField(TEXT("SyncContentBrowser"), SyncContentBrowser);
	Json->SetStringField(TEXT("DefaultCategory"), DefaultCategory);
	Json->SetNumberField(TEXT("ThumbnailSize"), ThumbnailSize);
	Json->SetNumberField(TEXT("CopyWorkerCount"), CopyWorkerCount);
	TArray<TSharedPtr<FJsonValue>> TagValues;
	for (const FString& Tag : DefaultTags)
	{
		TagValues.Add(MakeShared<FJsonValueString>(Tag));
	}
	Json->SetArrayField(TEXT("DefaultTags"), TagValues);

	FString Text;
	const TSharedRef<TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>> Writer = TJsonWriterFactory<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::Create(&Text);
	FJsonSerializer::Serialize(Json, Writer);

	// Written beside the target and moved over it, so that a torn write never loses the registered libraries.
	const FString Path = GetSettingsFilePath();
	const FString TempPath = Path + TEXT(".tmp");
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
	// The move runs only after a complete write, so a full disk leaves the previous settings file
	// in place. UTF-8 is forced because names, tags and the default category can hold non-ASCII
	// text.
	const bool bWritten = FFileHelper::SaveStringToFile(Text, *TempPath, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM)
		&& IFileManager::Get().Move(*Path, *TempPath, true, true);
	if (!bWritten)
	{
		// Callers get no result; a failure shows only in the log, and the changed values stay in
		// memory.
		IFileManager::Get().Delete(*TempPath, false, true, true);
		UE_LOG(LogOxtarra, Warning, TEXT("Failed to write settings: %s"), *Path);
	}
}

// Copies the files directly inside the legacy folder, not its subfolders, and leaves the originals
// where they are.
void FZellvaneSettings::MigrateLegacyUserDirIfNeeded()
{
	const FString Current = CurrentSettingsDir();
	const FString Legacy = LegacySettingsDir();
	IFileManager& FileManager = IFileManager::Get();

	TArray<FString> Existing;
	if (FileManager.DirectoryExists(*Current))
	{
		FileManager.FindFiles(Existing, *FPaths::Combine(Current, TEXT("*")), true, false);
		// One file in the current folder is enough to stop, so settings already in use are not
		// overwritten by legacy ones.
		if (Existing.Num() > 0)
		{
			return;
		}
	}
	if (!FileManager.DirectoryExists(*Legacy))
	{
		return;
	}
	FileManager.MakeDirectory(*Current, true);
	TArray<FString> Files;
	FileManager.FindFiles(Files, *FPaths::Combine(Legacy, TEXT("*")), true, false);
	int32 Copied = 0;
	for (const FString& File : Files)
	{
		if (FileManager.Copy(*FPaths::Combine(Current, File), *FPaths::Combine(Legacy, File), true, true, false) == COPY_OK)
		{
			++Copied;
		}
	}
	if (Copied > 0)
	{
		UE_LOG(LogOxtarraMigration, Display, TEXT("migrated %d file(s) from the legacy settings folder (%s -> %s)"), Copied, *Legacy, *Current);
	}
}

// Uses the active location, else the first one, else the default folder, so callers get a folder
// even before Load has run.
FString FZellvaneSettings::GetLibraryRoot() const
{
	const FZellvaneLocation* Active = FindActiveLibrary();
	return Active && !Active->Path.IsEmpty() ? Active->Path : GetDefaultLibraryRoot();
}

// Names are compared without case and the first match wins. The pointer leads into the Libraries
// array, so adding or removing a location can invalidate it.
FZellvaneSettings::FZellvaneLocation* FZellvaneSettings::FindLibrary(const FString& Name)
{
	return Libraries.FindByPredicate([&Name](const FZellvaneLocation& L) { return L.Name.Equals(Name, ESearchCase::IgnoreCase); });
}

const FZellvaneSettings::FZellvaneLocation* FZellvaneSettings::FindLibrary(const FString& Name) const
{
	return Libraries.FindByPredicate([&Name](const FZellvaneLocation& L) { return L.Name.Equals(Name, ESearchCase::IgnoreCase); });
}

// Null only when no location is registered; an unknown active name gives the first one.
FZellvaneSettings::FZellvaneLocation* FZellvaneSettings::FindActiveLibrary()
{
	FZellvaneLocation* Found = FindLibrary(ActiveLibrary);
	return Found ? Found : (Libraries.Num() > 0 ? &Libraries[0] : nullptr);
}

const FZellvaneSettings::FZellvaneLocation* FZellvaneSettings::FindActiveLibrary() const
{
	const FZellvaneLocation* Found = FindLibrary(ActiveLibrary);
	return Found ? Found : (Libraries.Num() > 0 ? &Libraries[0] : nullptr);
}

// A folder is recognised by its path, not its name. Returns the name actually registered, which
// can differ from the one asked for, so callers should go on with the result.
FString FZellvaneSettings::AddOrUpdateLibrary(const FString& Name, const FString& Path)
{
	const FString FullPath = FPaths::ConvertRelativePathToFull(Path);
	FString BaseName = Name;
	if (BaseName.IsEmpty())
	{
		// An empty name is taken from the last part of the path: a folder ending in Assets/Shared
		// is called "Shared".
		BaseName = FPaths::GetCleanFilename(FullPath);
	}
	if (BaseName.IsEmpty())
	{
		BaseName = TEXT("Library");
	}

	// For a registered folder only the name changes; its place in the list and its ReadOnly flag
	// stay.
	if (FZellvaneLocation* Existing = Libraries.FindByPredicate([&FullPath](const FZellvaneLocation& L) { return L.Path.Equals(FullPath, ESearchCase::IgnoreCase); }))
	{
		Existing->Name = BaseName;
		Save();
		return BaseName;
	}

	FString Chosen = BaseName;
	// If "Shared" is taken, "Shared 2" is tried, then "Shared 3". The list is finite, so a free
	// name is found.
	for (int32 Suffix = 2; FindLibrary(Chosen); ++Suffix)
	{
		Chosen = FString::Printf(TEXT("%s %d"), *BaseName, Suffix);
	}
	Libraries.Add(FZellvaneLocation{Chosen, FullPath, false});
	Save();
	return Chosen;
}

bool FZellvaneSettings::RemoveLibrary(const FString& Name)
{
	// The last location cannot be removed, and an unknown name changes nothing and saves nothing.
	if (Libraries.Num() <= 1 || !FindLibrary(Name))
	{
		return false;
	}
	// Several locations can share a name in a hand-edited file; removing them all must never leave the
	// list empty, since every reader of the active library relies on at least one location.
	const int32 Remaining = Libraries.FilterByPredicate([&Name](const FZellvaneLocation& L) { return !L.Name.Equals(Name, ESearchCase::IgnoreCase); }).Num();
	if (Remaining == 0)
	{
		return false;
	}
	Libraries.RemoveAll([&Name](const FZellvaneLocation& L) { return L.Name.Equals(Name, ESearchCase::IgnoreCase); });
	// Removing the active location makes the first remaining one active; the count above ensures
	// there is one.
	if (!FindLibrary(ActiveLibrary))
	{
		ActiveLibrary = Libraries[0].Name;
	}
	Save();
	return true;
}

bool FZellvaneSettings::SetActiveLibrary(const FString& Name)
{
	const FZellvaneLocation* Found = FindLibrary(Name);
	if (!Found)
	{
		return false;
	}
	// Takes the registered spelling, not the caller's: asking for "personal" stores "Personal".
	ActiveLibrary = Found->Name;
	Save();
	return true;
}

void FZellvaneSettings::SetLibraryRoot(const FString& Path)
{
	const FString FullPath = FPaths::ConvertRelativePathToFull(Path);
	// GetLibraryRoot picks its location by the same rule, so the folder set here is the one it
	// returns next, even when the active name matches nothing and both use the first location.
	if (FZellvaneLocation* Active = FindActiveLibrary())
	{
		Active->Path = FullPath;
	}
	else
	{
		// Registers and saves; the save below writes the same again.
		AddOrUpdateLibrary(DefaultLibraryName, FullPath);
	}
	Save();
}

void FZellvaneSettings::EnsureDefaultLibrary(const FString& LegacyRoot)
{
	// A list that already has locations is left alone, including its active name.
	if (Libraries.Num() > 0)
	{
		return;
	}
	const FString Root = LegacyRoot.IsEmpty() ? GetDefaultLibraryRoot() : FPaths::ConvertRelativePathToFull(LegacyRoot);
	Libraries.Add(FZellvaneLocation{DefaultLibraryName, Root, false});
	// Set together with the new location so that the active name matches it. Saving is left to the
	// caller.
	ActiveLibrary = DefaultLibraryName;
}
