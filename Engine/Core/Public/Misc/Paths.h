#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

class FText;

// The engine's path functions and the folders of the engine and the open project.
//
// Folders end with "/". Unlike the engine, which returns some of them relative to the executable's
// folder, every folder here is absolute and normalised, so they can be handed to any file API as they
// are. Without a project (SetProjectFilePath not called) the project folders are empty.
//
// A backslash is a separator wherever a path is taken apart; paths that are built or normalised use "/".
// Comparisons of paths are case-sensitive, as the file system is.
class FPaths
{
public:
	static bool ShouldSaveToUserDir() { return false; }

	// The folder the process was started in.
	static FString LaunchDir();
	// The stand-in's engine folder: the OXTARRA_ENGINE_DIR environment variable when set, otherwise the
	// Engine/ folder of the source tree the program was built from.
	static FString EngineDir();
	static FString EngineContentDir();
	static FString EnginePluginsDir();
	static FString EngineConfigDir();
	static FString EngineIntermediateDir();
	// Per-user engine folder, under the user settings folder (XDG_CONFIG_HOME, else ~/.config), as for an
	// installed engine.
	static FString EngineUserDir();
	static FString EngineSavedDir();
	// The folder above the engine folder.
	static FString RootDir();

	static FString ProjectDir();
	static FString ProjectContentDir();
	static FString ProjectSavedDir();
	static FString ProjectIntermediateDir();
	static FString ProjectPluginsDir();
	static FString ProjectConfigDir();
	static FString ProjectLogDir();
	// Where screenshots go without a file name of their own: Saved/Screenshots/<platform>/ of the project.
	static FString ScreenShotDir();
	static FString ProjectUserDir();
	static FString GeneratedConfigDir();
	static FString SourceConfigDir() { return ProjectConfigDir(); }
	static FString GameSourceDir();

	static const FString& GetProjectFilePath();
	// Stored absolute and normalised.
	static void SetProjectFilePath(const FString& NewGameProjectFilePath);
	static bool IsProjectFilePathSet();

	static bool IsSeparator(TCHAR Ch) { return Ch == '/' || Ch == '\\'; }
	static FString GetExtension(const FString& InPath, bool bIncludeDot = false);
	static FString GetCleanFilename(const FString& InPath);
	static FString GetBaseFilename(const FString& InPath, bool bRemovePath = true);
	static FString GetPath(const FString& InPath);
	static FString GetPathLeaf(const FString& InPath);
	// Replaces an existing extension (an empty one removes it); a path without extension is unchanged.
	static FString ChangeExtension(const FString& InPath, const FString& InNewExtension);
	// As ChangeExtension, but adds the extension when there is none.
	static FString SetExtension(const FString& InPath, const FString& InNewExtension);
	static void Split(const FString& InPath, FString& PathPart, FString& FilenamePart, FString& ExtensionPart);

	static bool FileExists(const FString& InPath);
	static bool DirectoryExists(const FString& InPath);
	static bool IsDrive(const FString& InPath);
	static bool IsRelative(const FString& InPath);

	static void NormalizeFilename(FString& InPath);
	// Also drops a trailing "/" (a root such as "/" or "C:/" keeps it).
	static void NormalizeDirectoryName(FString& InPath);
	// Removes "." and "dir/.." steps (and repeated separators). False, with the path left as it was, when
	// a ".." would climb above the start of the path.
	static bool CollapseRelativeDirectories(FString& InPath);
	static void RemoveDuplicateSlashes(FString& InPath);
	// The engine makes such names relative to its root folder; here they are absolute and normalised.
	static void MakeStandardFilename(FString& InPath);
	static void MakePlatformFilename(FString& InPath) { NormalizeFilename(InPath); }
	// Rewrites InPath relative to the folder of InRelativeTo (a path ending with "/" is itself the folder).
	// False when the two have different roots.
	static bool MakePathRelativeTo(FString& InPath, const TCHAR* InRelativeTo);
	// A relative path is taken from the current working folder (the engine takes it from the folder of its
	// executable, which is where its own relative folders point).
	static FString ConvertRelativePathToFull(const FString& InPath);
	static FString ConvertRelativePathToFull(const FString& BasePath, const FString& InPath);
	static bool IsSamePath(const FString& PathA, const FString& PathB);
	// True also when the path is the folder itself.
	static bool IsUnderDirectory(const FString& InPath, const FString& InDirectory);

	// The characters that no file or folder name may hold on the engine's main platform.
	static FString GetInvalidFileSystemChars();
	// Replaces (or, with a zero replacement, removes) the invalid characters and control characters.
	static FString MakeValidFileName(const FString& InString, const TCHAR InReplacementChar = 0);
	static bool ValidatePath(const FString& InPath, FText* OutReason = nullptr);
	// A name in the folder that no file has yet: Prefix, 32 random hexadecimal digits, Extension.
	static FString CreateTempFilename(const TCHAR* Path, const TCHAR* Prefix = TEXT(""), const TCHAR* Extension = TEXT(".tmp"));

	template <typename... PathTypes>
	static FString Combine(PathTypes&&... InPaths)
	{
		const TCHAR* Parts[] = {PathPart(InPaths)...};
		return CombineInternal(Parts, (int32)sizeof...(InPaths));
	}

private:
	static const TCHAR* PathPart(const FString& Part) { return *Part; }
	static const TCHAR* PathPart(const TCHAR* Part) { return Part ? Part : TEXT(""); }
	static FString CombineInternal(const TCHAR** Parts, int32 NumParts);
};
