#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "UObject/PackageFileInfo.h"

// A package file of any engine version, or anything that only looks like one: the header reader refuses with a
// reason or gives tables whose every index can be followed.
OXTARRA_FUZZ_TARGET(PackageReader)
{
	OxtarraFuzz::GetSandbox();
	const TArray<uint8> Bytes = OxtarraFuzz::ToArray(Data, Size);
	FPackageFileInfo Info;
	FString Error;
	if (!ReadPackageFileInfo(Bytes, Info, Error))
	{
		OxtarraFuzz::Check(!Error.IsEmpty() && Info.Failure != EPackageFileFailure::None, "a refused package gives a reason");
		return 0;
	}
	Info.GetHardPackageDependencies();
	Info.GetScriptPackages();
	Info.GetAssetExports();
	Info.FindMainAssetExport();
	Info.IsStandInPackage();
	Info.IsNewerThanRunningEngine();
	Info.GetSavedBy();
	for (int32 Index = -Info.Imports.Num() - 1; Index <= Info.Exports.Num() + 1; ++Index)
	{
		Info.GetObjectPath(Index);
	}
	for (const FPackageFileThumbnail& Thumbnail : Info.Thumbnails)
	{
		OxtarraFuzz::Check(Thumbnail.Bytes.Num() <= Bytes.Num(), "a thumbnail larger than its package");
	}
	Info.SetPackageName(TEXT("/Game/Fuzz/Renamed"));
	return 0;
}
