/*
 * Answers where the engine and project folders are, and takes paths apart, joins, normalizes and
 * compares them. Engine folders derive from EngineDir, project folders from the stored project
 * file path, and ConvertRelativePathToFull is the common route to an absolute path. The
 * comparisons work on text after that conversion and do not resolve links on disk.
 * SetProjectFilePath changes the shared project path and then raises a version counter that other
 * code can poll.
 */
#include "Misc/Paths.h"
#include "Misc/ContentRootsVersion.h"
#include "Testing/PathOverrides.h"
#include "Misc/App.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Internationalization/Text.h"

#include <atomic>
#include <cstdlib>
#include <random>
#include <unistd.h>

#ifndef OXTARRA_ENGINE_DIR
#define OXTARRA_ENGINE_DIR ""
#endif

namespace
{
	FString CurrentWorkingDir()
	{
		std::string Buffer(4096, '\0');
		// getcwd fails if the folder is gone or its path does not fit the buffer; the root then
		// stands in for it.
		if (!getcwd(Buffer.data(), Buffer.size()))
		{
			return TEXT("/");
		}
		// Going through c_str() stops at the terminator, dropping the rest of the padded buffer.
		FString Dir = UE::StandIn::Utf8ToFString(Buffer.c_str());
		if (!Dir.EndsWith(TEXT("/")))
		{
			Dir += TEXT("/");
		}
		return Dir;
	}

	// Taken once at start-up, before anything can change the working folder.
	const FString GLaunchDir = CurrentWorkingDir();

	FString& ProjectFilePath()
	{
		// A function-local static is built on first use, so it is ready even if called while other
		// globals are being initialized.
		static FString Path;
		return Path;
	}

	FString AsFolder(FString Path)
	{
		// An empty path stays empty; adding a slash would turn "no folder" into the root.
		if (!Path.IsEmpty() && !Path.EndsWith(TEXT("/")))
		{
			Path += TEXT("/");
		}
		return Path;
	}

	// A project folder: empty while no project is open.
	FString ProjectSubDir(const TCHAR* Sub)
	{
		const FString Dir = FPaths::ProjectDir();
		// Without this test, a closed project would give a relative path such as "Content/",
		// resolved against the working folder.
		return Dir.IsEmpty() ? FString() : Dir + Sub;
	}

	FString EnvDir(const char* Name)
	{
		const char* Value = std::getenv(Name);
		return (Value && *Value) ? UE::StandIn::Utf8ToFString(Value) : FString();
	}

	// Length of the root part of a path that uses "/": "X:/", "X:", "//", "/" or nothing.
	int32 RootLength(const FString& Path)
	{
		if (Path.Len() >= 2 && FChar::IsAlpha(Path[0]) && Path[1] == ':')
		{
			return Path.Len() >= 3 && Path[2] == '/' ? 3 : 2;
		}
		// Must be tested before the single slash, which would match here too and give 1.
		if (Path.StartsWith(TEXT("//")))
		{
			return 2;
		}
		return Path.StartsWith(TEXT("/")) ? 1 : 0;
	}

	// Whether the part of the path after its root has no "." or ".." and no empty component (one slash at its end
	// aside): such a path collapses to itself, which is the common case and needs no split.
	bool IsAlreadyCollapsed(const FString& Path, int32 Root)
	{
		const int32 Len = Path.Len();
		int32 Start = Root;
		// Runs one step past the last character so that the final component is checked as well. In
		// "/a//b" the second slash closes an empty component, so the path is not collapsed.
		for (int32 Index = Root; Index <= Len; ++Index)
		{
			if (Index < Len && Path[Index] != '/')
			{
				continue;
			}
			const int32 Count = Index - Start;
			const bool bDots = (Count == 1 && Path[Start] == '.') || (Count == 2 && Path[Start] == '.' && Path[Start + 1] == '.');
			if (bDots || (Count == 0 && Index < Len))
			{
				return false;
			}
			Start = Index + 1;
		}
		return true;
	}

	TArray<FString> SplitComponents(const FString& Path)
	{
		TArray<FString> Components;
		// The last argument drops empty components, so repeated and trailing slashes vanish here.
		Path.ParseIntoArray(Components, TEXT("/"), true);
		return Components;
	}

	// Gives "/a/b/" and "/a/b" the same spelling, which the comparisons below depend on.
	FString FullNormalizedDirectory(const FString& Path)
	{
		FString Full = FPaths::ConvertRelativePathToFull(Path);
		FPaths::NormalizeDirectoryName(Full);
		return Full;
	}

	bool IsReservedWindowsName(const FString& Component)
	{
		static const TCHAR* const Reserved[] = {TEXT("CON"), TEXT("PRN"), TEXT("AUX"), TEXT("NUL")};
		// The extension does not matter: "NUL.txt" is as reserved as "NUL".
		const FString Base = FPaths::GetBaseFilename(Component);
		for (const TCHAR* Name : Reserved)
		{
			if (Base == Name)
			{
				return true;
			}
		}
		// Covers COM1 to COM9 and LPT1 to LPT9; a 0 as the last digit is not reserved.
		const bool bNumbered = Base.Len() == 4 && FChar::IsDigit(Base[3]) && Base[3] != '0';
		return bNumbered && (Base.StartsWith(TEXT("COM")) || Base.StartsWith(TEXT("LPT")));
	}
}

FString FPaths::LaunchDir()
{
	return GLaunchDir;
}

FString FPaths::EngineDir()
{
	// The environment variable is read on each call and wins over the folder built in at compile
	// time.
	FString Dir = EnvDir("OXTARRA_ENGINE_DIR");
	if (Dir.IsEmpty())
	{
		Dir = UE::StandIn::Utf8ToFString(OXTARRA_ENGINE_DIR);
	}
	return AsFolder(ConvertRelativePathToFull(Dir));
}

FString FPaths::EngineContentDir() { return EngineDir() + TEXT("Content/"); }
FString FPaths::EnginePluginsDir() { return EngineDir() + TEXT("Plugins/"); }
FString FPaths::EngineConfigDir() { return EngineDir() + TEXT("Config/"); }
namespace
{
	FString& EngineIntermediateOverride()
	{
		static FString Dir;
		return Dir;
	}
}

void FPathOverrides::SetEngineIntermediateDir(const FString& Dir)
{
	// Stored absolute and with a trailing slash, the same shape EngineDir returns, so callers can
	// append to either.
	EngineIntermediateOverride() = AsFolder(FPaths::ConvertRelativePathToFull(Dir));
}

void FPathOverrides::ClearEngineIntermediateDir()
{
	EngineIntermediateOverride().Empty();
}

FString FPaths::EngineIntermediateDir()
{
	const FString& Override = EngineIntermediateOverride();
	// An empty override means that none is set.
	return Override.IsEmpty() ? EngineDir() + TEXT("Intermediate/") : Override;
}

FString FPaths::ScreenShotDir() { return ProjectSavedDir() + TEXT("Screenshots/Linux/"); }

FString FPaths::EngineUserDir()
{
	// The version is part of the path, so engines with different major or minor numbers keep
	// separate user folders.
	const FString Version = FString::Printf(TEXT("Epic/UnrealEngine/%d.%d/"), ENGINE_MAJOR_VERSION, ENGINE_MINOR_VERSION);
	return AsFolder(ConvertRelativePathToFull(FString(FPlatformProcess::UserSettingsDir()))) + Version;
}

FString FPaths::EngineSavedDir() { return EngineUserDir() + TEXT("Saved/"); }

FString FPaths::RootDir()
{
	FString Root = EngineDir() + TEXT("../");
	// Removes the last folder: "/opt/engine/../" becomes "/opt/".
	CollapseRelativeDirectories(Root);
	return AsFolder(Root);
}

FString FPaths::ProjectDir()
{
	const FString& Project = ProjectFilePath();
	return Project.IsEmpty() ? FString() : AsFolder(GetPath(Project));
}

FString FPaths::ProjectContentDir() { return ProjectSubDir(TEXT("Content/")); }
FString FPaths::ProjectSavedDir() { return ProjectSubDir(TEXT("Saved/")); }
FString FPaths::ProjectIntermediateDir() { return ProjectSubDir(TEXT("Intermediate/")); }
FString FPaths::ProjectPluginsDir() { return ProjectSubDir(TEXT("Plugins/")); }
FString FPaths::ProjectConfigDir() { return ProjectSubDir(TEXT("Config/")); }
FString FPaths::ProjectLogDir() { return ProjectSubDir(TEXT("Saved/Logs/")); }
FString FPaths::ProjectUserDir() { return ProjectDir(); }
FString FPaths::GeneratedConfigDir() { return ProjectSubDir(TEXT("Saved/Config/")); }
FString FPaths::GameSourceDir() { return ProjectSubDir(TEXT("Source/")); }

const FString& FPaths::GetProjectFilePath()
{
	return ProjectFilePath();
}

void FPaths::SetProjectFilePath(const FString& NewGameProjectFilePath)
{
	// An empty path closes the project. It must bypass the conversion, which never returns an
	// empty string and would make a project appear to be open.
	ProjectFilePath() = NewGameProjectFilePath.IsEmpty() ? FString() : ConvertRelativePathToFull(NewGameProjectFilePath);
	// The project's name is its file's base name, as the engine derives it.
	FApp::SetProjectName(*GetBaseFilename(ProjectFilePath()));
	// Comes last, so that code reacting to the new version already finds the new path and name.
	UE::StandIn::NoteContentRootsChanged();
}

bool FPaths::IsProjectFilePathSet()
{
	return !ProjectFilePath().IsEmpty();
}

FString FPaths::GetExtension(const FString& InPath, bool bIncludeDot)
{
	// The folder part is removed first, so the dot in "a.b/c" is not taken for an extension.
	// "x.tar.gz" gives "gz", or ".gz" with the dot.
	const FString Filename = GetCleanFilename(InPath);
	int32 DotPos = INDEX_NONE;
	if (!Filename.FindLastChar('.', DotPos))
	{
		return FString();
	}
	return Filename.Mid(DotPos + (bIncludeDot ? 0 : 1));
}

FString FPaths::GetCleanFilename(const FString& InPath)
{
	const int32 Pos = InPath.FindLastCharByPredicate(IsSeparator);
	return Pos == INDEX_NONE ? InPath : InPath.Mid(Pos + 1);
}

FString FPaths::GetBaseFilename(const FString& InPath, bool bRemovePath)
{
	FString Result = bRemovePath ? GetCleanFilename(InPath) : InPath;
	int32 DotPos = INDEX_NONE;
	if (Result.FindLastChar('.', DotPos))
	{
		const int32 LeafPos = Result.FindLastCharByPredicate(IsSeparator);
		// When the path is kept, a dot before the last separator belongs to a folder and must
		// stay: "a.b/c" is returned unchanged.
		if (LeafPos == INDEX_NONE || DotPos > LeafPos)
		{
			Result.LeftInline(DotPos);
		}
	}
	return Result;
}

FString FPaths::GetPath(const FString& InPath)
{
	const int32 Pos = InPath.FindLastCharByPredicate(IsSeparator);
	return Pos == INDEX_NONE ? FString() : InPath.Left(Pos);
}

FString FPaths::GetPathLeaf(const FString& InPath)
{
	FString Trimmed = InPath;
	// Trailing separators go first, so "a/b/" gives "b" where GetCleanFilename alone would give
	// nothing. A lone separator is left, which ends the loop.
	while (Trimmed.Len() > 1 && IsSeparator(Trimmed[Trimmed.Len() - 1]))
	{
		Trimmed.LeftChopInline(1);
	}
	return GetCleanFilename(Trimmed);
}

// Replaces an extension that is already there and returns the path unchanged otherwise;
// SetExtension also adds one. For "a.b/c" and "txt", this gives "a.b/c" and SetExtension gives
// "a.b/c.txt".
FString FPaths::ChangeExtension(const FString& InPath, const FString& InNewExtension)
{
	int32 DotPos = INDEX_NONE;
	if (!InPath.FindLastChar('.', DotPos) || InPath.FindLastCharByPredicate(IsSeparator) > DotPos)
	{
		return InPath;
	}
	FString Result = InPath.Left(DotPos);
	// The new extension may come with or without its dot. An empty one removes the old extension
	// together with its dot.
	if (!InNewExtension.IsEmpty() && InNewExtension[0] != '.')
	{
		Result += TEXT(".");
	}
	return Result + InNewExtension;
}

FString FPaths::SetExtension(const FString& InPath, const FString& InNewExtension)
{
	int32 DotPos = INDEX_NONE;
	if (InPath.FindLastChar('.', DotPos) && InPath.FindLastCharByPredicate(IsSeparator) < DotPos)
	{
		return ChangeExtension(InPath, InNewExtension);
	}
	FString Result = InPath;
	if (!InNewExtension.IsEmpty() && InNewExtension[0] != '.')
	{
		Result += TEXT(".");
	}
	return Result + InNewExtension;
}

void FPaths::Split(const FString& InPath, FString& PathPart, FString& FilenamePart, FString& ExtensionPart)
{
	PathPart = GetPath(InPath);
	FilenamePart = GetBaseFilename(InPath);
	ExtensionPart = GetExtension(InPath);
}

bool FPaths::FileExists(const FString& InPath)
{
	return IFileManager::Get().FileExists(*InPath);
}

bool FPaths::DirectoryExists(const FString& InPath)
{
	return IFileManager::Get().DirectoryExists(*InPath);
}

bool FPaths::IsDrive(const FString& InPath)
{
	if (InPath.IsEmpty())
	{
		return false;
	}
	FString Path = InPath;
	NormalizeFilename(Path);
	// Collapsing first lets "C:/x/.." count as a drive. A path that climbs above its start is
	// none.
	if (!CollapseRelativeDirectories(Path))
	{
		return false;
	}
	const int32 Root = RootLength(Path);
	if (Root == 2 && Path.StartsWith(TEXT("//")))
	{
		// "//server" names a share: a drive of its own.
		return Path.Mid(2).Find(TEXT("/")) == INDEX_NONE || Path.Len() == 2;
	}
	// What remains must be nothing but a root, such as "/", "C:" or "C:/".
	return Root > 0 && Root == Path.Len();
}

bool FPaths::IsRelative(const FString& InPath)
{
	const bool bRooted = InPath.StartsWith(TEXT("/")) || InPath.StartsWith(TEXT("\\"))
		|| (InPath.Len() >= 2 && FChar::IsAlpha(InPath[0]) && InPath[1] == ':');
	return !bRooted;
}

void FPaths::NormalizeFilename(FString& InPath)
{
	InPath.ReplaceCharInline('\\', '/', ESearchCase::CaseSensitive);
}

void FPaths::NormalizeDirectoryName(FString& InPath)
{
	NormalizeFilename(InPath);
	// The slash is kept where it is part of the root: "/", "C:/" and "//" would change their
	// meaning without it.
	if (InPath.EndsWith(TEXT("/")) && !InPath.EndsWith(TEXT("//")) && !InPath.EndsWith(TEXT(":/")) && InPath.Len() > 1)
	{
		InPath.LeftChopInline(1);
	}
}

bool FPaths::CollapseRelativeDirectories(FString& InPath)
{
	// Works on a copy, so a path that cannot be collapsed is left exactly as it came in,
	// backslashes included.
	FString Path = InPath;
	NormalizeFilename(Path);
	const int32 Root = RootLength(Path);
	if (IsAlreadyCollapsed(Path, Root))
	{
		// Still written back, because the backslashes may have been replaced.
		InPath = MoveTemp(Path);
		return true;
	}
	const bool bTrailingSlash = Path.Len() > Root && Path.EndsWith(TEXT("/"));
	TArray<FString> Kept;
	for (const FString& Component : SplitComponents(Path.Mid(Root)))
	{
		if (Component == TEXT("."))
		{
			continue;
		}
		if (Component == TEXT(".."))
		{
			if (Kept.IsEmpty())
			{
				// A ".." with nothing left to remove would climb above the root or the start of a
				// relative path.
				return false;
			}
			// Takes back the latest kept folder: "/a/./b/../c/" keeps a and c and becomes "/a/c/".
			Kept.Pop();
			continue;
		}
		Kept.Add(Component);
	}
	FString Result = Path.Left(Root) + FString::Join(Kept, TEXT("/"));
	// With nothing kept, a slash would turn "/" into "//" and an empty relative result into the
	// root.
	if (bTrailingSlash && !Kept.IsEmpty())
	{
		Result += TEXT("/");
	}
	InPath = MoveTemp(Result);
	return true;
}

void FPaths::RemoveDuplicateSlashes(FString& InPath)
{
	FString Result;
	Result.Reserve(InPath.Len());
	for (TCHAR C : InPath)
	{
		if (IsSeparator(C) && !Result.IsEmpty() && IsSeparator(Result[Result.Len() - 1]))
		{
			continue;
		}
		Result.AppendChar(C);
	}
	InPath = MoveTemp(Result);
}

void FPaths::MakeStandardFilename(FString& InPath)
{
	if (!InPath.IsEmpty())
	{
		InPath = ConvertRelativePathToFull(InPath);
	}
}

bool FPaths::MakePathRelativeTo(FString& InPath, const TCHAR* InRelativeTo)
{
	const FString Target = ConvertRelativePathToFull(InPath);
	FString From = ConvertRelativePathToFull(FString(InRelativeTo));
	if (!From.EndsWith(TEXT("/")))
	{
		// The last step names a file: its folder is the base (the root keeps its separator).
		From.LeftInline(From.FindLastCharByPredicate(IsSeparator) + 1);
	}
	const int32 TargetRoot = RootLength(Target);
	// No chain of "../" leads from one root to another, so this fails and leaves InPath unchanged.
	if (!Target.Left(TargetRoot).Equals(From.Left(RootLength(From))))
	{
		return false;
	}
	const TArray<FString> TargetParts = SplitComponents(Target.Mid(TargetRoot));
	const TArray<FString> FromParts = SplitComponents(From.Mid(RootLength(From)));
	int32 Common = 0;
	// Counts the leading folders both paths share. From "/a/b/x.txt" to "/a/c/d.txt" that is one;
	// the base's remaining folder b adds "../", giving "../c/d.txt".
	while (Common < TargetParts.Num() && Common < FromParts.Num() && TargetParts[Common].Equals(FromParts[Common]))
	{
		++Common;
	}
	FString Result;
	for (int32 Index = Common; Index < FromParts.Num(); ++Index)
	{
		Result += TEXT("../");
	}
	for (int32 Index = Common; Index < TargetParts.Num(); ++Index)
	{
		Result += TargetParts[Index];
		// The last component gets a slash only if the target had one, so a folder still reads as a
		// folder.
		if (Index + 1 < TargetParts.Num() || Target.EndsWith(TEXT("/")))
		{
			Result += TEXT("/");
		}
	}
	InPath = MoveTemp(Result);
	return true;
}

FString FPaths::ConvertRelativePathToFull(const FString& InPath)
{
	// Asking the system for the working folder costs a call; an absolute path does not need it.
	return ConvertRelativePathToFull(IsRelative(InPath) ? CurrentWorkingDir() : FString(), InPath);
}

FString FPaths::ConvertRelativePathToFull(const FString& BasePath, const FString& InPath)
{
	FString Full = IsRelative(InPath) ? Combine(BasePath, InPath) : InPath;
	NormalizeFilename(Full);
	RemoveDuplicateSlashes(Full);
	// The result is not checked: a path that climbs above its root keeps its ".." parts.
	CollapseRelativeDirectories(Full);
	return Full.IsEmpty() ? FString(TEXT("/")) : Full;
}

bool FPaths::IsSamePath(const FString& PathA, const FString& PathB)
{
	return FullNormalizedDirectory(PathA).Equals(FullNormalizedDirectory(PathB));
}

bool FPaths::IsUnderDirectory(const FString& InPath, const FString& InDirectory)
{
	const FString Path = FullNormalizedDirectory(InPath);
	FString Directory = FullNormalizedDirectory(InDirectory);
	if (Path.Equals(Directory))
	{
		return true;
	}
	// The slash makes the prefix end at a folder boundary; otherwise "/a/bc" would count as lying
	// under "/a/b".
	Directory = AsFolder(Directory);
	return Path.StartsWith(Directory, ESearchCase::CaseSensitive);
}

FString FPaths::GetInvalidFileSystemChars()
{
	return TEXT("/\\:*?\"<>|");
}

FString FPaths::MakeValidFileName(const FString& InString, const TCHAR InReplacementChar)
{
	const FString Invalid = GetInvalidFileSystemChars();
	FString Result;
	Result.Reserve(InString.Len());
	for (TCHAR C : InString)
	{
		int32 Unused = INDEX_NONE;
		// Control characters below 32 are rejected along with the listed ones.
		const bool bInvalid = C < 32 || Invalid.FindChar(C, Unused);
		if (!bInvalid)
		{
			Result.AppendChar(C);
		}
		else if (InReplacementChar != 0)
		{
			Result.AppendChar(InReplacementChar);
		}
	}
	return Result;
}

bool FPaths::ValidatePath(const FString& InPath, FText* OutReason)
{
	FString Path = InPath;
	NormalizeFilename(Path);
	const FString Invalid = TEXT(":*?\"<>|");
	// The root is left out, so the colon of "C:" passes while one further on is refused. Slashes
	// need no check, since the path is split at them.
	for (const FString& Component : SplitComponents(Path.Mid(RootLength(Path))))
	{
		for (TCHAR C : Component)
		{
			int32 Unused = INDEX_NONE;
			if (C < 32 || Invalid.FindChar(C, Unused))
			{
				if (OutReason)
				{
					*OutReason = FText::Format(NSLOCTEXT("Core", "PathContainsInvalidCharacters", "Path may not contain the following characters: {0}"), FText::FromString(Invalid));
				}
				return false;
			}
		}
		if (IsReservedWindowsName(Component))
		{
			if (OutReason)
			{
				*OutReason = FText::Format(NSLOCTEXT("Core", "PathContainsRestrictedName", "Path may not contain a restricted name: {0}"), FText::FromString(Component));
			}
			return false;
		}
	}
	return true;
}

FString FPaths::CreateTempFilename(const TCHAR* Path, const TCHAR* Prefix, const TCHAR* Extension)
{
	// Each thread seeds its own generator, so no lock is needed.
	static thread_local std::mt19937_64 Generator{std::random_device{}()};
	for (;;)
	{
		const uint64 Words[2] = {Generator(), Generator()};
		const FString Name = FString(Prefix ? Prefix : TEXT("")) + BytesToHex((const uint8*)Words, (int32)sizeof(Words)) + (Extension ? Extension : TEXT(""));
		const FString Candidate = Combine(FString(Path ? Path : TEXT("")), Name);
		// Draws a new name while the candidate is taken. The file itself is not created here; that
		// is up to the caller.
		if (!FileExists(Candidate))
		{
			return Candidate;
		}
	}
}

FString FPaths::CombineInternal(const TCHAR** Parts, int32 NumParts)
{
	FString Out;
	for (int32 Index = 0; Index < NumParts; ++Index)
	{
		const TCHAR* Part = Parts[Index];
		if (Index == 0)
		{
			Out = Part;
			continue;
		}
		// As the engine's "/" operator: one separator between parts; an empty part ends the path with one.
		const bool bOutEndsWithSeparator = !Out.IsEmpty() && IsSeparator(Out[Out.Len() - 1]);
		// With Out still empty no slash is added, so a relative part after an empty one does not
		// turn absolute. Part must not be null, since its first character is read.
		if (!Out.IsEmpty() && !bOutEndsWithSeparator && !IsSeparator(Part[0]))
		{
			Out += TEXT("/");
		}
		Out += Part;
	}
	return Out;
}

namespace
{
	// Starts at 1, so code that remembers 0 as "nothing seen yet" finds a difference on its first
	// look.
	std::atomic<uint64> ContentRootsVersion{1};
}

namespace UE::StandIn
{
	uint64 GetContentRootsVersion()
	{
		// Pairs with the release in NoteContentRootsChanged: a thread that sees the new number
		// also sees what was written before it was raised.
		return ContentRootsVersion.load(std::memory_order_acquire);
	}

	void NoteContentRootsChanged()
	{
		// Atomic, so changes noted by several threads at once are each counted.
		ContentRootsVersion.fetch_add(1, std::memory_order_acq_rel);
	}
}
