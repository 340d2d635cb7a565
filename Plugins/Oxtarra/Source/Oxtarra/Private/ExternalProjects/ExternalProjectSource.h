#pragma once

#include "CoreMinimal.h"

// One asset of another project, as its dump lists it. Made once by a reader and shared, never changed.
struct FExternalAssetItem
{
	// The class's package path, a point, the class name.
	FString ClassPath;
	FString ClassName;
	FString PackageName;
	FString ObjectPath;
	FString AssetName;
	int64 SizeBytes = 0;
	// Asset name, class name and package name in lower case, for the asset view's search box.
	FString SearchText;
};
using FExternalAssetItemPtr = TSharedPtr<FExternalAssetItem>;

struct FExternalProjectSource;

namespace OxtarraExternalProjectUI
{
	// A folder of a project's content tree: "/Game" (labelled "内容") or a folder below it.
	struct FExtProjFolderItem
	{
		FString Path;
		// The last segment as the first item that made the folder spelled it.
		FString Label;
		// Items in this folder or anywhere below it.
		int32 Count = 0;
		// Sorted by label, ignoring case.
		TArray<TSharedPtr<FExtProjFolderItem>> Children;
	};

	// "Name（5.3）", or the name alone when the engine association names no version.
	OXTARRA_API FText FormatProjectNameAndVersion(const FExternalProjectSource& Source);

	enum : int32
	{
		DumpNotReady = 0,
		DumpRead = 1,
		DumpMalformed = 2,
	};
	// The strict reader, polled while a child writes the dump: not ready until its DONE line is there.
	// Items come out sorted by asset name, ignoring case.
	OXTARRA_API int32 ParseExternalProjectDump(const FString& DumpPath, TArray<FExternalAssetItemPtr>& OutItems, FString& OutProjectName,
		FString& OutError);
}

// An open project, known by the full path of its ".uproject" file.
struct OXTARRA_API FExternalProjectSource
{
	FString Name;
	FString ProjectPath;
	// Empty when the project file cannot be read.
	FString EngineAssociation;
	TArray<FExternalAssetItemPtr> Items;
	// Empty, or the content root "/Game" alone.
	TArray<TSharedPtr<OxtarraExternalProjectUI::FExtProjFolderItem>> FolderRoots;

	// Folders that differ only in letter case are one folder, as package paths are in the engine.
	void BuildFolderTree();
};
using FExternalProjectSourcePtr = TSharedPtr<FExternalProjectSource>;

// The projects opened for browsing while the editor runs; nothing of it is saved.
class OXTARRA_API FExternalProjectSources
{
public:
	static FExternalProjectSources& Get();

	// A project opened again replaces its record and moves to the end of the list.
	void AddOrReplace(const FString& Name, const FString& ProjectPath, TArray<FExternalAssetItemPtr> Items);
	void Remove(const FString& ProjectPath);
	// Null for an empty path, even when a project was registered with one.
	FExternalProjectSourcePtr FindByProjectPath(const FString& ProjectPath) const;
	static FString ReadEngineAssociation(const FString& ProjectFile);

	// Fired after every add-or-replace and every removal.
	FSimpleMulticastDelegate OnChanged;
	// Oldest registration first; never two records of one project path (ignoring case).
	TArray<FExternalProjectSourcePtr> Projects;
};

// Which PNG of the external-project cache shows which package, per project. Only grows while the editor runs,
// so a project opened again finds its thumbnails at once.
class OXTARRA_API FExternalProjectThumbnailIndex
{
public:
	static FExternalProjectThumbnailIndex& Get();

	// True when the mapping was added or changed; false for an empty argument or an equal mapping.
	bool AddMapping(const FString& ProjectPath, const FString& PackageName, const FString& PngPath);
	int32 CountMappings(const FString& ProjectPath) const;
	// How many of the project's first MaxCount mapped PNG files (all of them when MaxCount is 0 or less) the
	// thumbnail cache has decoded. Asking starts the decode of the others, so a later call can count more.
	int32 CountUsableThumbnails(const FString& ProjectPath, int32 MaxCount) const;

	// Project path to (package name to PNG path); both levels ignore case.
	TMap<FString, TMap<FString, FString>> Mappings;
	// The asset view reports each mapped PNG it shows or has pending; past 200 the oldest is forgotten, also by the
	// thumbnail cache, so browsing a large project keeps a bounded number of pictures decoded.
	void TrackLoadedThumbnail(const FString& PngPath);

	// PNG files the asset view has shown, oldest first (kept by the view's loader).
	TSet<FString> TrackedFiles;
	TArray<FString> TrackedOrder;
};

namespace ZellvaneCommands
{
	// The lenient reader behind the console's dump loading: takes whatever asset lines fit, registers the project
	// and returns it; null when the file cannot be read or is empty, or when the project it names is not found.
	OXTARRA_API FExternalProjectSourcePtr LoadDumpIntoSources(const FString& DumpPath);
}
