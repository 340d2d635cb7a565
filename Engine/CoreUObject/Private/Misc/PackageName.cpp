#include "Misc/PackageName.h"

#include "Interfaces/IPluginManager.h"
#include "Misc/Paths.h"

#include <mutex>

namespace
{
	struct FMountPoint
	{
		FString Root;
		FString ContentPath;
	};

	std::mutex& GetMountMutex()
	{
		static std::mutex Mutex;
		return Mutex;
	}

	TArray<FMountPoint>& GetRegisteredMounts()
	{
		static TArray<FMountPoint> Mounts;
		return Mounts;
	}

	FString AsFolder(FString Path)
	{
		FPaths::NormalizeFilename(Path);
		if (!Path.EndsWith(TEXT("/")))
		{
			Path += TEXT("/");
		}
		return Path;
	}

	// Registered mounts first (so a test may mount over a default), then /Game/, /Engine/ and the plugins.
	TArray<FMountPoint> GetMounts()
	{
		TArray<FMountPoint> Mounts;
		{
			std::lock_guard<std::mutex> Lock(GetMountMutex());
			Mounts = GetRegisteredMounts();
		}
		if (FPaths::IsProjectFilePathSet())
		{
			Mounts.Add({TEXT("/Game/"), AsFolder(FPaths::ConvertRelativePathToFull(FPaths::ProjectContentDir()))});
		}
		Mounts.Add({TEXT("/Engine/"), AsFolder(FPaths::ConvertRelativePathToFull(FPaths::EngineContentDir()))});
		for (const TSharedRef<IPlugin>& Plugin : IPluginManager::Get().GetEnabledPluginsWithContent())
		{
			Mounts.Add({TEXT("/") + Plugin->GetName() + TEXT("/"), AsFolder(FPaths::ConvertRelativePathToFull(Plugin->GetContentDir()))});
		}
		return Mounts;
	}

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
	if (!Text.StartsWith(TEXT(".")))
	{
		Text = TEXT(".") + Text;
	}
	return Text.Equals(GetAssetPackageExtension(), ESearchCase::IgnoreCase) || Text.Equals(GetMapPackageExtension(), ESearchCase::IgnoreCase);
}

bool FPackageName::IsValidLongPackageName(const FString& InLongPackageName, bool bIncludeReadOnlyRoots, FText* OutReason)
{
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
	return InObjectPath.Contains(TEXT(".")) && IsValidLongPackageName(PackageName, true, OutReason) && !ObjectPathToObjectName(InObjectPath).IsEmpty();
}

bool FPackageName::IsShortPackageName(const FString& PossiblyLongName)
{
	return !PossiblyLongName.Contains(TEXT("/"));
}

bool FPackageName::TryConvertLongPackageNameToFilename(const FString& InLongPackageName, FString& OutFilename, const FString& InExtension)
{
	if (IsScriptPackage(InLongPackageName) || !InLongPackageName.StartsWith(TEXT("/")))
	{
		return false;
	}
	for (const FMountPoint& Mount : GetMounts())
	{
		if (InLongPackageName.StartsWith(Mount.Root) || (InLongPackageName + TEXT("/")).Equals(Mount.Root, ESearchCase::IgnoreCase))
		{
			OutFilename = Mount.ContentPath + InLongPackageName.Mid(FMath::Min(Mount.Root.Len(), InLongPackageName.Len())) + InExtension;
			return true;
		}
	}
	return false;
}

FString FPackageName::LongPackageNameToFilename(const FString& InLongPackageName, const FString& InExtension)
{
	FString Result;
	TryConvertLongPackageNameToFilename(InLongPackageName, Result, InExtension);
	return Result;
}

bool FPackageName::TryConvertFilenameToLongPackageName(const FString& InFilename, FString& OutPackageName, FString* OutFailureReason)
{
	if (InFilename.StartsWith(TEXT("/")) && !FPaths::FileExists(InFilename) && !FPaths::DirectoryExists(InFilename))
	{
		for (const FMountPoint& Mount : GetMounts())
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
	if (IsPackageExtension(*Extension))
	{
		Full.LeftChopInline(Extension.Len());
	}
	for (const FMountPoint& Mount : GetMounts())
	{
		if (Full.StartsWith(Mount.ContentPath, ESearchCase::CaseSensitive) || (Full + TEXT("/")).Equals(Mount.ContentPath, ESearchCase::CaseSensitive))
		{
			OutPackageName = Mount.Root + Full.Mid(FMath::Min(Mount.ContentPath.Len(), Full.Len()));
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
	return InLongPackageName.FindLastChar('/', Slash) ? InLongPackageName.Left(Slash) : InLongPackageName;
}

FString FPackageName::GetShortName(const FString& LongName)
{
	FString Name = LongName;
	int32 Index = INDEX_NONE;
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
	RootEnd += 2;
	OutPackageRoot = InLongPackageName.Left(RootEnd);
	const FString Rest = InLongPackageName.Mid(RootEnd);
	int32 Slash = INDEX_NONE;
	OutPackagePath = Rest.FindLastChar('/', Slash) ? Rest.Left(Slash + 1) : FString();
	OutPackageName = Slash == INDEX_NONE ? Rest : Rest.Mid(Slash + 1);
	if (bStripRootLeadingSlash)
	{
		OutPackageRoot.RightChopInline(1);
	}
	return true;
}

FName FPackageName::GetPackageMountPoint(const FString& InPackagePath, bool InWithoutSlashes)
{
	for (const FMountPoint& Mount : GetMounts())
	{
		if (InPackagePath.StartsWith(Mount.Root) || (InPackagePath + TEXT("/")).Equals(Mount.Root, ESearchCase::IgnoreCase))
		{
			return FName(*(InWithoutSlashes ? Mount.Root.Mid(1, Mount.Root.Len() - 2) : Mount.Root));
		}
	}
	return FName();
}

void FPackageName::RegisterMountPoint(const FString& RootPath, const FString& ContentPath)
{
	std::lock_guard<std::mutex> Lock(GetMountMutex());
	GetRegisteredMounts().Add({AsFolder(RootPath), AsFolder(FPaths::ConvertRelativePathToFull(ContentPath))});
}

void FPackageName::UnRegisterMountPoint(const FString& RootPath, const FString& ContentPath)
{
	std::lock_guard<std::mutex> Lock(GetMountMutex());
	const FString Root = AsFolder(RootPath);
	const FString Content = AsFolder(FPaths::ConvertRelativePathToFull(ContentPath));
	GetRegisteredMounts().RemoveAll([&](const FMountPoint& Mount) { return Mount.Root.Equals(Root) && Mount.ContentPath.Equals(Content, ESearchCase::CaseSensitive); });
}

bool FPackageName::MountPointExists(const FString& RootPath)
{
	const FString Root = AsFolder(RootPath);
	for (const FMountPoint& Mount : GetMounts())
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
	TArray<FMountPoint> Mounts = GetMounts();
	if (bIncludeReadOnlyRoots)
	{
		Mounts.Add({TEXT("/Script/"), FString()});
	}
	for (const FMountPoint& Mount : Mounts)
	{
		FString Root = Mount.Root;
		Root = bWithoutLeadingSlashes ? Root.Mid(1) : Root;
		Root = bWithoutTrailingSlashes ? Root.LeftChop(1) : Root;
		OutRootContentPaths.AddUnique(Root);
	}
}

FString FPackageName::GetContentPathForRoot(const FString& RootPath)
{
	const FString Root = AsFolder(RootPath);
	for (const FMountPoint& Mount : GetMounts())
	{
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
		GetRegisteredMounts().Reset();
	}
}
