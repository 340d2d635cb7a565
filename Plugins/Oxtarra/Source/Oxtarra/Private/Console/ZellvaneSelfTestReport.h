#pragma once

#include "CoreMinimal.h"

// The outcome of one self-test phase: every check is counted and logged as it is made.
struct OXTARRA_API FZellvaneSelfTestReport
{
	int32 Passed = 0;
	int32 Failed = 0;
	TArray<FString> FailedChecks;

	void Check(bool bCondition, const FString& Label);
	// The phase's closing block; a script reads the OVERALL line.
	void LogSummary(const FString& PhaseKey) const;
};
