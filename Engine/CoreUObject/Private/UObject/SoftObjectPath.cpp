/*
 * Parses, prints and resolves textual asset paths. FTopLevelAssetPath holds a package and an asset
 * name; FSoftObjectPath adds an optional subobject path and turns the whole into an object by
 * searching memory, then loading. FSoftObjectPtr puts a weak pointer in front of that path, so
 * repeated access can skip the search.
 */
#include "UObject/SoftObjectPath.h"

#include "Misc/PackageName.h"
#include "UObject/Object.h"
#include "UObject/SoftObjectPtr.h"
#include "UObject/TopLevelAssetPath.h"
#include "UObject/UObjectGlobals.h"

// Both names are stored even when the result is false.
bool FTopLevelAssetPath::TrySetPath(FName InPackageName, FName InAssetName)
{
	PackageName = InPackageName;
	AssetName = InAssetName;
	return !PackageName.IsNone();
}

// Clears the old value first, so a refused text leaves the path empty. "/Game/A" sets just the
// package, "/Game/A.B" sets both names, and "/Game/A.B.C" or a text with a colon is refused.
bool FTopLevelAssetPath::TrySetPath(const FString& Path)
{
	Reset();
	if (Path.IsEmpty() || Path.Equals(TEXT("None")))
	{
		return false;
	}
	int32 Dot = INDEX_NONE;
	if (!Path.StartsWith(TEXT("/")) || Path.Contains(TEXT(":")))
	{
		return false;
	}
	if (!Path.FindChar('.', Dot))
	{
		PackageName = FName(*Path);
		return true;
	}
	const FString Asset = Path.Mid(Dot + 1);
	if (Dot == 0 || Asset.IsEmpty() || Asset.Contains(TEXT(".")))
	{
		return false;
	}
	PackageName = FName(*Path.Left(Dot));
	AssetName = FName(*Asset);
	return true;
}

FString FTopLevelAssetPath::ToString() const
{
	if (PackageName.IsNone())
	{
		return FString();
	}
	return AssetName.IsNone() ? PackageName.ToString() : PackageName.ToString() + TEXT(".") + AssetName.ToString();
}

int32 FTopLevelAssetPath::Compare(const FTopLevelAssetPath& Other) const
{
	return ToString().Compare(Other.ToString(), ESearchCase::IgnoreCase);
}

FSoftObjectPath::FSoftObjectPath(const UObject* Object)
{
	if (Object)
	{
		SetPath(Object->GetPathName());
	}
}

void FSoftObjectPath::SetPath(const FString& InPath)
{
	Reset();
	FString Path = InPath.TrimStartAndEnd();
	int32 Quote = INDEX_NONE;
	if (Path.EndsWith(TEXT("'")) && Path.FindChar('\'', Quote) && Quote < Path.Len() - 1)
	{
		// Strips the class from export text: in "Texture2D'/Game/A.A'" the first quote is at 9 and
		// the length is 20, so 9 characters from index 10 remain, "/Game/A.A".
		Path = Path.Mid(Quote + 1, Path.Len() - Quote - 2);
	}
	int32 Colon = INDEX_NONE;
	FString TopLevel = Path;
	if (Path.FindChar(':', Colon))
	{
		TopLevel = Path.Left(Colon);
		SubPathString = Path.Mid(Colon + 1);
	}
	else
	{
		// "/Pkg/Name.Asset.Sub": the engine's older form of a subobject path.
		int32 FirstDot = INDEX_NONE;
		if (TopLevel.FindChar('.', FirstDot))
		{
			// SecondDot counts from just after FirstDot. For "/P/N.A.Sub" they are 1 and 4, so the
			// subpath starts at 7 ("Sub") and the top level keeps 6 characters ("/P/N.A").
			int32 SecondDot = TopLevel.Mid(FirstDot + 1).Find(TEXT("."));
			if (SecondDot != INDEX_NONE)
			{
				SubPathString = TopLevel.Mid(FirstDot + 2 + SecondDot);
				TopLevel = TopLevel.Left(FirstDot + 1 + SecondDot);
			}
		}
	}
	if (!AssetPath.TrySetPath(TopLevel))
	{
		// A subpath must not outlive a refused asset path.
		SubPathString.Reset();
	}
}

void FSoftObjectPath::SetPath(const FTopLevelAssetPath& InAssetPath, const FString& InSubPathString)
{
	AssetPath = InAssetPath;
	SubPathString = InSubPathString;
}

FString FSoftObjectPath::ToString() const
{
	if (!AssetPath.IsValid())
	{
		return FString();
	}
	return SubPathString.IsEmpty() ? AssetPath.ToString() : AssetPath.ToString() + TEXT(":") + SubPathString;
}

UObject* FSoftObjectPath::ResolveObject() const
{
	return IsValid() ? StaticFindObject(nullptr, nullptr, *ToString()) : nullptr;
}

UObject* FSoftObjectPath::TryLoad() const
{
	if (!IsValid())
	{
		return nullptr;
	}
	if (UObject* Found = ResolveObject())
	{
		return Found;
	}
	return StaticLoadObject(nullptr, nullptr, *ToString());
}

UObject* FSoftObjectPtr::Get() const
{
	if (UObject* Object = Weak.Get())
	{
		return Object;
	}
	// The weak pointer is empty before the first lookup and after its object is gone. A failed
	// search stores null, so the next call searches again and can find an object loaded since.
	UObject* Found = Path.ResolveObject();
	Weak = Found;
	return Found;
}

UObject* FSoftObjectPtr::LoadSynchronous() const
{
	if (UObject* Object = Get())
	{
		return Object;
	}
	UObject* Loaded = Path.TryLoad();
	Weak = Loaded;
	return Loaded;
}
