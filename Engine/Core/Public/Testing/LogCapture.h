/*
 * Collects log lines in memory so that a test can ask afterwards what was logged. Lines enter
 * through Serialize; Contains and Count both rest on Find, so the three agree on what matches.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "Logging/LogVerbosity.h"
#include "Misc/OutputDevice.h"
#include "UObject/NameTypes.h"

#include <mutex>

// Test hook: while alive, records every log line with its category and verbosity.
struct FCapturedLogLine
{
	FName Category;
	ELogVerbosity::Type Verbosity = ELogVerbosity::Log;
	FString Message;
};

class FLogCapture : public FOutputDevice
{
public:
	FLogCapture();
	~FLogCapture() override;
	FLogCapture(const FLogCapture&) = delete;
	FLogCapture& operator=(const FLogCapture&) = delete;

	void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category) override;
	bool CanBeUsedOnAnyThread() const override { return true; }

	// Returned by value, so the result stays as it was while more lines arrive.
	TArray<FCapturedLogLine> GetLines() const;
	// Lines whose message contains the text (case-sensitive).
	TArray<FCapturedLogLine> Find(const FString& Text) const;
	bool Contains(const FString& Text) const { return Find(Text).Num() > 0; }
	int32 Count(const FString& Text) const { return Find(Text).Num(); }
	void Clear();

private:
	// Mutable so that const queries can lock it too; lines may come from any thread.
	mutable std::mutex Mutex;
	TArray<FCapturedLogLine> Lines;
};
