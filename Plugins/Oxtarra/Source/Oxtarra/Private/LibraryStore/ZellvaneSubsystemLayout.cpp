#include "ZellvaneSubsystem.h"

#include "ZellvaneCategoryFolders.h"
#include "ZellvaneUtils.h"

#include "HAL/FileManager.h"
#include "Misc/EngineVersion.h"
#include "Misc/Paths.h"

FString FZellvaneManager::EnsureLibraryLayout()
{
	const FString Root = GetLibraryRoot();
	IFileManager& FileManager = IFileManager::Get();
	FileManager.MakeDirectory(*Root, true);
	FileManager.MakeDirectory(*FPaths::Combine(Root, TEXT("Assets")), true);
	FileManager.MakeDirectory(*FPaths::Combine(Root, TEXT("Thumbnails")), true);
	return Root;
}

FString FZellvaneManager::MakeEntryFolderPath(const FString& Category, const FString& DisplayName, const FString& Id) const
{
	const FString& Configured = FZellvaneSettings::Get().DefaultCategory;
	TArray<FString> Segments = ZellvaneCategoryFolders::CleanSegments(Category);
	if (Segments.Num() == 0)
	{
		Segments = ZellvaneCategoryFolders::CleanSegments(Configured.IsEmpty() ? FString(TEXT("未分类")) : Configured);
	}
	// A category folder that exists in other letter case is the same category: reuse it rather than make a twin.
	const FString Base = SavePlanCategoryFolders.ResolveFolder(FPaths::Combine(GetLibraryRoot(), TEXT("Assets")), Segments);
	const FString Name = ZellvanePaths::SanitizePathSegment(DisplayName.IsEmpty() ? FString(TEXT("Asset")) : DisplayName);
	const FString Short = ZellvanePaths::ShortId(Id);
	return FPaths::Combine(Base, Short.IsEmpty() ? Name : FString::Printf(TEXT("%s__%s"), *Name, *Short));
}

FString FZellvaneManager::GetEntryFolder(const FZellvaneEntry& Entry) const
{
	return Entry.EntryFolder.IsEmpty() ? MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id) : Entry.EntryFolder;
}

FString FZellvaneManager::GetLibraryIndexFilePath() const
{
	const FEngineVersion& Version = FEngineVersion::Current();
	return FPaths::Combine(GetLibraryRoot(), FString::Printf(TEXT("library_index_%d.%d.bin"), (int32)Version.GetMajor(), (int32)Version.GetMinor()));
}

FString FZellvaneManager::GetLibraryFoldersFilePath() const
{
	return FPaths::Combine(GetLibraryRoot(), TEXT("library_folders.bin"));
}
