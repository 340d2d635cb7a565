#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "ZellvaneZipRead.h"

#include "Misc/Paths.h"

// A received bundle, byte for byte: whatever its directory claims, extraction stays inside the target folder
// and writes no more bytes than the archive holds.
OXTARRA_FUZZ_TARGET(ZipReader)
{
	const FString Work = OxtarraFuzz::FreshFolder(TEXT("ZipReader"));
	const FString ZipPath = FPaths::Combine(Work, TEXT("bundle.zip"));
	const FString Target = FPaths::Combine(Work, TEXT("out"));
	if (!OxtarraFuzz::WriteInput(ZipPath, Data, Size))
	{
		return 0;
	}
	int32 FileCount = 0;
	FString Error;
	const bool bExtracted = ZellvaneZip::UnzipToDirectory(ZipPath, Target, FileCount, Error);
	OxtarraFuzz::Check(bExtracted || !Error.IsEmpty(), "a refused archive gives a reason");
	int64 Written = 0;
	for (const TPair<FString, int64>& File : OxtarraFuzz::ListFiles(Work))
	{
		if (File.Key != ZipPath)
		{
			OxtarraFuzz::Check(OxtarraFuzz::IsBelow(File.Key, Target), "a member landed outside the target folder", File.Key);
			Written += File.Value;
		}
	}
	OxtarraFuzz::Check(Written <= (int64)Size, "extraction wrote more bytes than the archive holds",
		FString::Printf(TEXT("%lld from %lld"), (long long)Written, (long long)Size));
	return 0;
}
