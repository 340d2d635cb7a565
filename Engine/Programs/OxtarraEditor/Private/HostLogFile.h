#pragma once

#include "CoreMinimal.h"

#include <cstdio>
#include <mutex>

// The editor's log file: every line of GLog in the engine's log-file form, flushed as it is written so
// that a parent process or a test reading the file sees each line at once.
class FHostLogFile : public FOutputDevice
{
public:
	~FHostLogFile() override;
	bool Open(const FString& FileName, FString& OutError);
	void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category) override;
	void Flush() override;
	void TearDown() override;
	bool CanBeUsedOnAnyThread() const override { return true; }

private:
	std::mutex Mutex;
	FILE* File = nullptr;
};
