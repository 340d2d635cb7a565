/*
 * Counts the checks of one self-test phase and logs each outcome at once; the closing summary then
 * repeats the labels of the failed ones, so that they need not be searched for in a long log.
 */
#include "ZellvaneSelfTestReport.h"

#include "ZellvaneSelfTest.h"
#include "ZellvaneLog.h"

void FZellvaneSelfTestReport::Check(bool bCondition, const FString& Label)
{
	if (bCondition)
	{
		++Passed;
		UE_LOG(LogOxtarra, Display, TEXT("[SELFTEST] PASS  %s"), *Label);
		return;
	}
	++Failed;
	FailedChecks.Add(Label);
	UE_LOG(LogOxtarra, Error, TEXT("[SELFTEST] FAIL  %s"), *Label);
}

void FZellvaneSelfTestReport::LogSummary(const FString& PhaseKey) const
{
	UE_LOG(LogOxtarra, Display, TEXT("[SELFTEST] ==== %s: %d passed, %d failed ===="), *PhaseKey, Passed, Failed);
	for (const FString& Label : FailedChecks)
	{
		UE_LOG(LogOxtarra, Error, TEXT("[SELFTEST] failed check: %s"), *Label);
	}
	// Only the failure count decides the verdict, so a report without a single check reads PASS.
	UE_LOG(LogOxtarra, Display, TEXT("[SELFTEST] OVERALL(%s): %s"), *PhaseKey, Failed != 0 ? TEXT("FAIL") : TEXT("PASS"));
}

namespace ZellvaneSelfTest
{
	void LogInfo(const FString& Text)
	{
		UE_LOG(LogOxtarra, Display, TEXT("[SELFTEST] ....  %s"), *Text);
	}
}
