#pragma once

#include "CoreMinimal.h"
#include "HAL/PlatformProcess.h"

// "unzip -t" over a written bundle: its exit code, with what it printed on both streams.
inline int32 RunUnzipTest(const FString& ZipPath, FString& OutText)
{
	int32 ReturnCode = -1;
	FString StdErr;
	FPlatformProcess::ExecProcess(TEXT("/usr/bin/unzip"), *(TEXT("-t ") + ZipPath), &ReturnCode, &OutText, &StdErr);
	OutText += StdErr;
	return ReturnCode;
}
