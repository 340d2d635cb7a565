/*
 * Plays a text file of console commands back on the core ticker, one line per tick, so that a test
 * run leaves time for background work between commands. HandleRunTestScript reads the file once
 * into a shared state and registers TickTestScript, which keeps its place in that state and
 * returns false after the last command to end the ticker. Later edits to the file do not affect a
 * run already started.
 */
#include "ZellvaneCommands.h"

#include "ZellvaneLog.h"
#include "ZellvaneTestScriptState.h"

#include "Containers/Ticker.h"
#include "Engine/Engine.h"
#include "HAL/PlatformTime.h"
#include "Misc/CString.h"
#include "Misc/FileHelper.h"

namespace
{
	constexpr float ScriptLineInterval = 10.0f;

	// Plain C conversion, as the console reads numbers: text that is no number pauses 0 seconds.
	double ReadPauseSeconds(const FString& Text)
	{
		return FMath::Max(0.0, FCString::Atod(*Text.TrimStartAndEnd()));
	}
}

namespace ZellvaneCommands
{
	void HandleRunTestScript(const TArray<FString>& Words)
	{
		const TArray<FString> Args = JoinQuotedArguments(Words);
		if (Args.Num() < 1 || Args[0].IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("usage: Oxtarra.RunTestScript <file with one console command per line>"));
			return;
		}
		TArray<FString> Lines;
		if (!FFileHelper::LoadFileToStringArray(Lines, *Args[0]))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("RunTestScript: cannot read %s"), *Args[0]);
			return;
		}
		const TSharedRef<FTestScriptState, ESPMode::ThreadSafe> State = MakeShared<FTestScriptState, ESPMode::ThreadSafe>();
		for (const FString& Line : Lines)
		{
			const FString Trimmed = Line.TrimStartAndEnd();
			if (!Trimmed.IsEmpty() && !Trimmed.StartsWith(TEXT("#")))
			{
				State->Commands.Add(Trimmed);
			}
		}
		UE_LOG(LogOxtarra, Display, TEXT("[TESTRUN] loaded %d command(s) from %s"), State->Commands.Num(), *Args[0]);
		// The lambda holds the shared state, which keeps it alive after this function returns. The
		// first command runs about 10 seconds after loading, not at once.
		FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([State](float DeltaTime) { return TickTestScript(DeltaTime, State); }), ScriptLineInterval);
	}

	// Each line is handed to the console as one command, exactly as typed there; its outcome never stops the run.
	bool TickTestScript(float DeltaTime, TSharedRef<FTestScriptState, ESPMode::ThreadSafe> State)
	{
		const double Now = FPlatformTime::Seconds();
		if (State->WaitUntilSeconds > 0.0)
		{
			if (State->WaitUntilSeconds > Now)
			{
				return true;
			}
			State->WaitUntilSeconds = 0.0;
		}
		if (State->NextIndex >= State->Commands.Num())
		{
			UE_LOG(LogOxtarra, Display, TEXT("[TESTRUN] DONE %d command(s)"), State->Commands.Num());
			return false;
		}
		const FString Line = State->Commands[State->NextIndex++];
		// Lines were trimmed on loading, so a bare WAIT lacks the space and goes to the console.
		if (Line.StartsWith(TEXT("WAIT "), ESearchCase::IgnoreCase))
		{
			const double Seconds = ReadPauseSeconds(Line.RightChop(5));
			// Checked only on ticks 10 seconds apart, so pauses round up: WAIT 25 lets the next
			// command run on the third tick, at about 30 seconds.
			State->WaitUntilSeconds = Now + Seconds;
			UE_LOG(LogOxtarra, Display, TEXT("[TESTRUN] WAIT %.1f s (background work keeps running)"), Seconds);
			return true;
		}
		UE_LOG(LogOxtarra, Display, TEXT("[TESTRUN] EXEC %d/%d: %s"), State->NextIndex, State->Commands.Num(), *Line);
		if (GEngine)
		{
			GEngine->Exec(nullptr, *Line, *GLog);
		}
		return true;
	}
}
