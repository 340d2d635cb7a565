#pragma once

#include "Maintenance/MaintenanceTestLibrary.h"

#include "Engine/Engine.h"
#include "Testing/LogCapture.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

// Runs console lines the way a user does: through GEngine->Exec, with every log line captured.
class FConsoleCommandTest : public FMaintenanceTest
{
protected:
	void SetUp() override
	{
		FMaintenanceTest::SetUp();
		GEngine = NewObject<UEngine>(GetTransientPackage());
		// The manager's start-up lines stay out of the capture.
		FZellvaneManager::Get();
		Log = MakeUnique<FLogCapture>();
	}

	void TearDown() override
	{
		Log.Reset();
		GEngine = nullptr;
		FMaintenanceTest::TearDown();
	}

	void Exec(const FString& Line)
	{
		EXPECT_TRUE(GEngine->Exec(nullptr, *Line)) << TCHAR_TO_UTF8(*Line);
	}

	// The messages of the module's captured lines, in order, that begin with the prefix (timings left out).
	TArray<FString> Messages(const FString& Prefix = FString()) const
	{
		TArray<FString> Out;
		for (const FCapturedLogLine& Line : Log->GetLines())
		{
			if (Line.Category == FName(TEXT("LogOxtarra")) && Line.Message.StartsWith(Prefix, ESearchCase::CaseSensitive)
				&& !Line.Message.StartsWith(TEXT("[perf]"), ESearchCase::CaseSensitive))
			{
				Out.Add(Line.Message);
			}
		}
		return Out;
	}

	bool HasLine(const FString& Message, ELogVerbosity::Type Verbosity) const
	{
		for (const FCapturedLogLine& Line : Log->GetLines())
		{
			if (Line.Message.Equals(Message, ESearchCase::CaseSensitive) && Line.Verbosity == Verbosity)
			{
				return true;
			}
		}
		return false;
	}

	FString AllText() const
	{
		FString Text;
		for (const FCapturedLogLine& Line : Log->GetLines())
		{
			Text += Line.Message + TEXT("\n");
		}
		return Text;
	}

	TUniquePtr<FLogCapture> Log;
};
