/*
 * Translates between package names such as /Game/Maps/Town and file paths by walking a list of
 * mount points, and checks and splits names and object paths as plain text. GetMounts supplies the
 * list from a cache or builds it anew, and in each lookup the first matching mount wins.
 * Registering, unregistering or resetting mounts raises a version number, which makes the next
 * lookup rebuild the list. One mutex guards the registered mounts, their version and the cache,
 * while lookups walk a shared constant list without holding it.
 */
#include "Misc/PackageName.h"

#include "Interfaces/IPluginManager.h"
#include "Misc/ContentRootsVersion.h"
#include "Misc/Paths.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

namespace
{
	// Both folders in a listed mount end in a slash. That keeps a prefix test for /Game/ from
	// matching /GameExtra/Town.
	struct FMountPoint
	{
		FString Root;
		FString ContentPath;
	};

	// Made on first use, so static initialisers elsewhere can already register mounts. It is not
	// recursive: code holding it must not call GetMounts.
	std::mutex& GetMountMutex()
	{
		static std::mutex Mutex;
		return Mutex;
	}

	// The caller must hold the mount mutex while it uses the returned reference.
	TArray<FMountPoint>& GetRegisteredMounts()
	{
		static TArray<FMountPoint> Mounts;
		return Mounts;
	}

	FString AsFolder(FString Path)
	{
		// "/Game" becomes "/Game/", and a path that already ends in a slash keeps just that one.
		FPaths::NormalizeFilename(Path);
		if (!Path.EndsWith(TEXT("/")))
		{
			Path += TEXT("/");
		}
		return Path;
	}

	using FMountList = std::shared_ptr<const TArray<FMountPoint>>;

	// Every package name and file name lookup walks the mounts, and a save plans thousands of lookups: the list is
	// made once and kept until one of its inputs changes. The registered mounts change here; the project file and
	// the plugins say so through the content roots' version; the engine folder is read from the environment, which
	// tells nobody, so its text is compared on each lookup (and a relative one, which depends on the working folder,
	// is never kept).
	struct FMountCache
	{
		// Starts at 0 while the live version starts at 1, so an unfilled cache cannot pass for a
		// current one.
		uint64 RegisteredVersion = 0;
		uint64 RootsVersion = 0;
		std::string EngineDirVariable;
		FMountList Mounts;
	};

	uint64& RegisteredMountsVersion()
	{
		static uint64 Version = 1;
		return Version;
	}

	FMountCache& GetMountCache()
	{
		static FMountCache Cache;
		return Cache;
	}

	std::string EngineDirVariable()
	{
		const char* Value = std::getenv("OXTARRA_ENGINE_DIR");
		// An unset variable and an empty one both give an empty string and count as the same
		// setting. The text is copied because a later change to the environment may invalidate the
		// pointer.
		return Value ? std::string(Value) : std::string();
	}

	// Registered mounts first (so a test may mount over a default), then /Game/, /Engine/ and the plugins.
	FMountList MakeMounts(TArray<FMountPoint> Mounts)
	{
		// Without a project file there is no /Game/ mount, and names below it resolve only if a
		// registered mount covers them.
		if (FPaths::IsProjectFilePathSet())
		{
			Mounts.Add({TEXT("/Game/"), AsFolder(FPaths::ConvertRelativePathToFull(FPaths::ProjectContentDir()))});
		}
		Mounts.Add({TEXT("/Engine/"), AsFolder(FPaths::ConvertRelativePathToFull(FPaths::EngineContentDir()))});
		for (const TSharedRef<IPlugin>& Plugin : IPluginManager::Get().GetEnabledPluginsWithContent())
		{
			Mounts.Add({TEXT("/") + Plugin->GetName() + TEXT("/"), AsFolder(FPaths::ConvertRelativePathToFull(Plugin->GetContentDir()))});
		}
		// The array is constant from here on, so several threads can walk it while a newer list
		// replaces it in the cache.
		return std::make_shared<const TArray<FMountPoint>>(MoveTemp(Mounts));
	}

	FMountList GetMounts()
	{
		// Read before the inputs: a change while the list is made leaves it with the older count, made again next time.
		const uint64 RootsVersion = UE::StandIn::GetContentRootsVersion();
		std::string EngineVariable = EngineDirVariable();
		const bool bKeepable = EngineVariable.empty() || EngineVariable[0] == '/';
		TArray<FMountPoint> Registered;
		uint64 RegisteredVersion = 0;
		{
			std::lock_guard<std::mutex> Lock(GetMountMutex());
			const FMountCache& Cache = GetMountCache();
			if (bKeepable && Cache.Mounts && Cache.RegisteredVersion == RegisteredMountsVersion() && Cache.RootsVersion == RootsVersion
				&& Cache.EngineDirVariable == EngineVariable)
			{
				return Cache.Mounts;
			}
			// Mounts and version are copied under one lock, so the version stored later is the one
			// this list was really made from.
			Registered = GetRegisteredMounts();
			RegisteredVersion = RegisteredMountsVersion();
		}
		// Made outside the lock: the plugin manager takes its own.
		FMountList Mounts = MakeMounts(MoveTemp(Registered));
		if (bKeepable)
		{
			// Two threads may build lists at once, and the last to finish stores its own. If that
			// list is the older one, its version no longer matches and the next lookup builds
			// again.
			std::lock_guard<std::mutex> Lock(GetMountMutex());
			FMountCache& Cache = GetMountCache();
			Cache.RegisteredVersion = RegisteredVersion;
			Cache.RootsVersion = RootsVersion;
			Cache.EngineDirVariable = MoveTemp(EngineVariable);
			// The mounts are stored along with the three values they were built from; all of these
			// must change together under the lock.
			Cache.Mounts = Mounts;
		}
		return Mounts;
	}

	// Refuses control characters and the listed marks. The dot is among them, so an object path
	// does not pass as a package name; the slash is not, and the caller deals with it separately.
	bool IsNameCharValid(TCHAR Ch)
	{
		return Ch > 31 && FString(TEXT("\\:*?\"<>|' ,.&!~\n\r\t@#")).Find(FString::Chr(Ch)) == INDEX_NONE;
	}
}

const FString& FPackageName::GetAssetPackageExtension()
{
	static const FString Extension(TEXT(".uasset"));
	return Extension;
}

const FString& FPackageName::GetMapPackageExtension()
{
	static const FString Extension(TEXT(".umap"));
	return Extension;
}

bool FPackageName::IsPackageExtension(const TCHAR* Ext)
{
	FString Text(Ext ? Ext : TEXT(""));
	// Accepts the extension with or without its dot and in either case: "uasset" and ".UASSET"
	// both match. Null becomes a lone dot, which matches neither.
	if (!Text.StartsWith(TEXT(".")))
	{
		Text = TEXT(".") + Text;
	}
	return Text.Equals(GetAssetPackageExtension(), ESearchCase::IgnoreCase) || Text.Equals(GetMapPackageExtension(), ESearchCase::IgnoreCase);
}

bool FPackageName::IsValidLongPackageName(const FString& InLongPackageName, bool bIncludeReadOnlyRoots, FText* OutReason)
{
	// Returns false so that each check can leave with its reason in one statement; the reason is
	// dropped when the caller passed no place for it.
	auto Fail = [OutReason](const TCHAR* Reason)
	{
		if (OutReason)
		{
			*OutReason = FText::FromString(FString(Reason));
		}
		return false;
	};
	const FString& Name = InLongPackageName;
	if (Name.Len() < 2 || Name[0] != '/')
	{
		return Fail(TEXT("Input is not a long package name: it does not start with '/'"));
	}
	if (Name.EndsWith(TEXT("/")) || Name.Contains(TEXT("//")))
	{
		return Fail(TEXT("Input has an empty path element"));
	}
	for (int32 Index = 1; Index < Name.Len(); ++Index)
	{
		if (Name[Index] != '/' && !IsNameCharValid(Name[Index]))
		{
			return Fail(TEXT("Input contains a character that is not allowed in package names"));
		}
	}
	int32 Second = INDEX_NONE;
	// The search skips the leading slash: /Game has no further one and fails, /Game/Town passes.
	if (!Name.Mid(1).FindChar('/', Second))
	{
		return Fail(TEXT("Input has no name after its root"));
	}
	if (!bIncludeReadOnlyRoots && IsScriptPackage(Name))
	{
		return Fail(TEXT("Input is in a read-only root (/Script/)"));
	}
	return true;
}

bool FPackageName::IsValidObjectPath(const FString& InObjectPath, FText* OutReason)
{
	const FString PackageName = ObjectPathToPackageName(InObjectPath);
	// The reason is filled in by the package name check alone. A missing dot or an empty object
	// name gives false and leaves OutReason as it was.
	return InObjectPath.Contains(TEXT(".")) && IsValidLongPackageName(PackageName, true, OutReason) && !ObjectPathToObjectName(InObjectPath).IsEmpty();
}

bool FPackageName::IsShortPackageName(const FString& PossiblyLongName)
{
	return !PossiblyLongName.Contains(TEXT("/"));
}

bool FPackageName::TryConvertLongPackageNameToFilename(const FString& InLongPackageName, FString& OutFilename, const FString& InExtension)
{
	// Script packages are refused before the mounts are walked, so even a mount registered over
	// that root gives them no file name.
	if (IsScriptPackage(InLongPackageName) || !InLongPackageName.StartsWith(TEXT("/")))
	{
		return false;
	}
	const FMountList Mounts = GetMounts();
	for (const FMountPoint& Mount : *Mounts)
	{
		// The second test lets the bare root through: /Game lacks the final slash of /Game/ and
		// would fail the prefix test.
		if (InLongPackageName.StartsWith(Mount.Root) || (InLongPackageName + TEXT("/")).Equals(Mount.Root, ESearchCase::IgnoreCase))
		{
			// For /Game/Maps/Town the six characters of /Game/ are cut and Maps/Town is added to
			// the content folder. For /Game the smaller length, 5, leaves nothing to add.
			OutFilename = Mount.ContentPath + InLongPackageName.Mid(FMath::Min(Mount.Root.Len(), InLongPackageName.Len())) + InExtension;
			return true;
		}
	}
	return false;
}

// A name that maps to no file gives an empty string, with no warning.
FString FPackageName::LongPackageNameToFilename(const FString& InLongPackageName, const FString& InExtension)
{
	FString Result;
	TryConvertLongPackageNameToFilename(InLongPackageName, Result, InExtension);
	return Result;
}

bool FPackageName::TryConvertFilenameToLongPackageName(const FString& InFilename, FString& OutPackageName, FString* OutFailureReason)
{
	// Text that is already a package name is passed through, minus an extension. A real file or
	// folder at that path goes first, since an absolute path on disk also starts with a slash.
	if (InFilename.StartsWith(TEXT("/")) && !FPaths::FileExists(InFilename) && !FPaths::DirectoryExists(InFilename))
	{
		const FMountList Mounts = GetMounts();
		for (const FMountPoint& Mount : *Mounts)
		{
			if (InFilename.StartsWith(Mount.Root) || (InFilename + TEXT("/")).Equals(Mount.Root, ESearchCase::IgnoreCase))
			{
				OutPackageName = FPaths::GetExtension(InFilename).IsEmpty() ? InFilename : FPaths::ChangeExtension(InFilename, FString());
				return true;
			}
		}
	}
	FString Full = FPaths::ConvertRelativePathToFull(InFilename);
	FPaths::NormalizeFilename(Full);
	const FString Extension = FPaths::GetExtension(Full, true);
	// Cuts package extensions only, so other dotted endings stay part of the name.
	if (IsPackageExtension(*Extension))
	{
		Full.LeftChopInline(Extension.Len());
	}
	const FMountList Mounts = GetMounts();
	for (const FMountPoint& Mount : *Mounts)
	{
		// File paths are compared with case, since two folders may differ in case alone.
		if (Full.StartsWith(Mount.ContentPath, ESearchCase::CaseSensitive) || (Full + TEXT("/")).Equals(Mount.ContentPath, ESearchCase::CaseSensitive))
		{
			OutPackageName = Mount.Root + Full.Mid(FMath::Min(Mount.ContentPath.Len(), Full.Len()));
			// The content folder itself yields its root: "/Game/" with nothing added, shortened to
			// "/Game".
			if (OutPackageName.Len() > 1 && OutPackageName.EndsWith(TEXT("/")))
			{
				OutPackageName.LeftChopInline(1);
			}
			return true;
		}
	}
	if (OutFailureReason)
	{
		*OutFailureReason = FString::Printf(TEXT("FilenameToLongPackageName failed to convert '%s'. Path does not map to any roots."), *InFilename);
	}
	return false;
}

FString FPackageName::FilenameToLongPackageName(const FString& InFilename)
{
	FString Result;
	FString Reason;
	if (!TryConvertFilenameToLongPackageName(InFilename, Result, &Reason))
	{
		UE_LOG(LogStandIn, Warning, TEXT("%s"), *Reason);
	}
	return Result;
}

bool FPackageName::FindPackageFileWithoutExtension(const FString& InPackageFilename, FString& OutFilename)
{
	// The order decides when both files exist: the .uasset is found before the .umap.
	for (const FString* Extension : {&GetAssetPackageExtension(), &GetMapPackageExtension()})
	{
		const FString Candidate = InPackageFilename + *Extension;
		if (FPaths::FileExists(Candidate))
		{
			OutFilename = Candidate;
			return true;
		}
	}
	return false;
}

bool FPackageName::DoesPackageExist(const FString& LongPackageName, FString* OutFilename, bool)
{
	FString Base;
	if (!IsValidLongPackageName(LongPackageName) || !TryConvertLongPackageNameToFilename(LongPackageName, Base))
	{
		return false;
	}
	FString Found;
	// The mapping to a path does not prove that a file is there, so the disk is asked for both
	// extensions.
	if (!FindPackageFileWithoutExtension(Base, Found))
	{
		return false;
	}
	if (OutFilename)
	{
		*OutFilename = Found;
	}
	return true;
}

FString FPackageName::GetLongPackagePath(const FString& InLongPackageName)
{
	int32 Slash = INDEX_NONE;
	// /Game/Maps/Town gives /Game/Maps, without a final slash. Text with no slash comes back
	// unchanged.
	return InLongPackageName.FindLastChar('/', Slash) ? InLongPackageName.Left(Slash) : InLongPackageName;
}

FString FPackageName::GetShortName(const FString& LongName)
{
	FString Name = LongName;
	int32 Index = INDEX_NONE;
	// The folder goes first, then everything from the first dot: /Game/Maps/Town.Town becomes
	// Town.Town and then Town.
	if (Name.FindLastChar('/', Index))
	{
		Name = Name.Mid(Index + 1);
	}
	if (Name.FindChar('.', Index))
	{
		Name = Name.Left(Index);
	}
	return Name;
}

FName FPackageName::GetShortFName(const FString& LongName)
{
	return FName(*GetShortName(LongName));
}

FString FPackageName::ObjectPathToPackageName(const FString& InObjectPath)
{
	int32 Index = INDEX_NONE;
	// Cuts at the first dot, as does ObjectPathToPathWithinPackage: /Game/Town.Town:Level splits
	// into /Game/Town and Town:Level.
	return InObjectPath.FindChar('.', Index) ? InObjectPath.Left(Index) : InObjectPath;
}

FString FPackageName::ObjectPathToPathWithinPackage(const FString& InObjectPath)
{
	int32 Index = INDEX_NONE;
	return InObjectPath.FindChar('.', Index) ? InObjectPath.Mid(Index + 1) : FString();
}

FString FPackageName::ObjectPathToObjectName(const FString& InObjectPath)
{
	FString Within = InObjectPath;
	int32 Index = INDEX_NONE;
	// A colon takes precedence over a dot: /Game/Town.Town:Level gives Level, /Game/Town.Town
	// gives Town. With neither, the whole text is returned.
	if (Within.FindLastChar(':', Index))
	{
		return Within.Mid(Index + 1);
	}
	return Within.FindLastChar('.', Index) ? Within.Mid(Index + 1) : Within;
}

bool FPackageName::SplitLongPackageName(const FString& InLongPackageName, FString& OutPackageRoot, FString& OutPackagePath, FString& OutPackageName,
	const bool bStripRootLeadingSlash)
{
	int32 RootEnd = INDEX_NONE;
	if (!InLongPackageName.StartsWith(TEXT("/")) || !InLongPackageName.Mid(1).FindChar('/', RootEnd))
	{
		return false;
	}
	// The index was counted without the leading slash. Adding 2 restores that slash and takes in
	// the closing one: for /Game/Maps/Town 4 becomes 6, and the root is "/Game/".
	RootEnd += 2;
	OutPackageRoot = InLongPackageName.Left(RootEnd);
	const FString Rest = InLongPackageName.Mid(RootEnd);
	int32 Slash = INDEX_NONE;
	OutPackagePath = Rest.FindLastChar('/', Slash) ? Rest.Left(Slash + 1) : FString();
	// Relies on the search just above having set Slash. "Maps/Town" splits into "Maps/" and
	// "Town"; a bare "Town" has an empty path.
	OutPackageName = Slash == INDEX_NONE ? Rest : Rest.Mid(Slash + 1);
	if (bStripRootLeadingSlash)
	{
		OutPackageRoot.RightChopInline(1);
	}
	return true;
}

FName FPackageName::GetPackageMountPoint(const FString& InPackagePath, bool InWithoutSlashes)
{
	const FMountList Mounts = GetMounts();
	for (const FMountPoint& Mount : *Mounts)
	{
		if (InPackagePath.StartsWith(Mount.Root) || (InPackagePath + TEXT("/")).Equals(Mount.Root, ESearchCase::IgnoreCase))
		{
			// Taking two off the length drops both slashes: /Game/ has 6 characters, and 4 from
			// the second on give Game.
			return FName(*(InWithoutSlashes ? Mount.Root.Mid(1, Mount.Root.Len() - 2) : Mount.Root));
		}
	}
	return FName();
}

void FPackageName::RegisterMountPoint(const FString& RootPath, const FString& ContentPath)
{
	std::lock_guard<std::mutex> Lock(GetMountMutex());
	// Stored in the same normalised form that unregistering and the root queries build for their
	// comparisons. Among registered mounts with the same root, the earlier one wins.
	GetRegisteredMounts().Add({AsFolder(RootPath), AsFolder(FPaths::ConvertRelativePathToFull(ContentPath))});
	++RegisteredMountsVersion();
}

void FPackageName::UnRegisterMountPoint(const FString& RootPath, const FString& ContentPath)
{
	std::lock_guard<std::mutex> Lock(GetMountMutex());
	const FString Root = AsFolder(RootPath);
	const FString Content = AsFolder(FPaths::ConvertRelativePathToFull(ContentPath));
	// Root and content folder must both match, so another mount on the same root stays. Repeated
	// registrations of one pair all go at once.
	GetRegisteredMounts().RemoveAll([&](const FMountPoint& Mount) { return Mount.Root.Equals(Root) && Mount.ContentPath.Equals(Content, ESearchCase::CaseSensitive); });
	++RegisteredMountsVersion();
}

bool FPackageName::MountPointExists(const FString& RootPath)
{
	const FString Root = AsFolder(RootPath);
	const FMountList Mounts = GetMounts();
	for (const FMountPoint& Mount : *Mounts)
	{
		if (Mount.Root.Equals(Root))
		{
			return true;
		}
	}
	return false;
}

void FPackageName::QueryRootContentPaths(TArray<FString>& OutRootContentPaths, bool bIncludeReadOnlyRoots, bool bWithoutLeadingSlashes, bool bWithoutTrailingSlashes)
{
	OutRootContentPaths.Reset();
	// A copy, because the shared list is constant and other lookups may be walking it.
	TArray<FMountPoint> Mounts = *GetMounts();
	if (bIncludeReadOnlyRoots)
	{
		Mounts.Add({TEXT("/Script/"), FString()});
	}
	for (const FMountPoint& Mount : Mounts)
	{
		FString Root = Mount.Root;
		Root = bWithoutLeadingSlashes ? Root.Mid(1) : Root;
		Root = bWithoutTrailingSlashes ? Root.LeftChop(1) : Root;
		// A registered mount over a default root puts that root in the list twice; it is reported
		// once.
		OutRootContentPaths.AddUnique(Root);
	}
}

FString FPackageName::GetContentPathForRoot(const FString& RootPath)
{
	const FString Root = AsFolder(RootPath);
	const FMountList Mounts = GetMounts();
	for (const FMountPoint& Mount : *Mounts)
	{
		// The first match counts, so a mount registered over /Game/ hides the project's own
		// content folder here.
		if (Mount.Root.Equals(Root))
		{
			return Mount.ContentPath;
		}
	}
	return FString();
}

namespace UE::StandIn::PackageName
{
	void ResetMountPoints()
	{
		std::lock_guard<std::mutex> Lock(GetMountMutex());
		// Clears the registered mounts alone; the project, engine and plugin mounts come back when
		// the next lookup rebuilds the list.
		GetRegisteredMounts().Reset();
		++RegisteredMountsVersion();
	}
}
