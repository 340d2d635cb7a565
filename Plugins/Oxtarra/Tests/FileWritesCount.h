#pragma once

#include "CoreMinimal.h"
#include "Misc/Paths.h"
#include "Testing/FaultInjectingPlatformFile.h"

// Counts the openings for writing of one file (a mark, a record) while it is installed.
class FWritesOfOneFile : public FFaultInjectingPlatformFile
{
public:
	explicit FWritesOfOneFile(const FString& InFile) : File(InFile) {}

	IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead) override
	{
		Writes += FPaths::IsSamePath(Filename, File) ? 1 : 0;
		return FFaultInjectingPlatformFile::OpenWrite(Filename, bAppend, bAllowRead);
	}

	const FString File;
	int32 Writes = 0;
};
