#pragma once

#include "ExternalProjectFixture.h"

#include "ExternalProjectRuns.h"

#include "HAL/PlatformMemory.h"
#include "Misc/FrameLoop.h"
#include "Testing/FramePump.h"
#include "Testing/LogCapture.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/TestClock.h"
#include "Testing/TestPlatform.h"
#include "Widgets/Notifications/SNotificationList.h"

#include <chrono>
#include <signal.h>
#include <sys/stat.h>

// Child runs under a frozen clock that frames move by half a second. The browsing project's own folder holds a
// blank, a comma and Chinese characters too. A stand-in host (a small script, through OXTARRA_HOST_DIR) plays a
// child that dies at once, never finishes, or writes a chosen text to the path of one of its switches; it records
// its working folder and every argument it was given.
class FChildRunFixture : public FExternalProjectFixture
{
protected:
	static constexpr double FrameSeconds = 0.5;

	void SetUp() override
	{
		FExternalProjectFixture::SetUp();
		ProjectDir = FPaths::Combine(RootDir, TEXT("当前 工程, Here"));
		WriteText(FPaths::Combine(ProjectDir, TEXT("TestProject.uproject")), TEXT("{\"FileVersion\": 3}"));
		FPaths::SetProjectFilePath(FPaths::Combine(ProjectDir, TEXT("TestProject.uproject")));
		SetAvailableMemory(8ull << 30);
		FTestClock::Freeze();
		Driver = MakeUnique<FSlateTestDriver>();
		FakeLog = FPaths::Combine(RootDir, TEXT("fake host.log"));
		FakePids = FPaths::Combine(RootDir, TEXT("fake host.pids"));
		setenv("OXTARRA_FAKE_LOG", TCHAR_TO_UTF8(*FakeLog), 1);
		setenv("OXTARRA_FAKE_PIDS", TCHAR_TO_UTF8(*FakePids), 1);
	}

	void TearDown() override
	{
		TArray<FString> Pids;
		FFileHelper::LoadFileToStringArray(Pids, *FakePids);
		for (const FString& Pid : Pids)
		{
			KillChild(FCString::Atoi(*Pid));
		}
		for (const uint32 Pid : RealChildren)
		{
			KillChild(Pid);
		}
		for (const char* Name : {"OXTARRA_HOST_DIR", "OXTARRA_FAKE_LOG", "OXTARRA_FAKE_PIDS", "OXTARRA_FAKE_SWITCH", "OXTARRA_FAKE_TEXT", "OXTARRA_FAKE_SLEEP"})
		{
			unsetenv(Name);
		}
		Driver.Reset();
		FTestClock::Unfreeze();
		FTestPlatform::ResetMemoryStats();
		FExternalProjectFixture::TearDown();
	}

	static void KillChild(int32 Pid)
	{
		if (Pid > 1)
		{
			kill((pid_t)Pid, SIGKILL);
		}
	}

	static void SetAvailableMemory(uint64 Bytes)
	{
		FPlatformMemoryStats Stats;
		Stats.AvailablePhysical = Bytes;
		Stats.UsedPhysical = 1ull << 30;
		Stats.PeakUsedPhysical = 2ull << 30;
		FTestPlatform::SetMemoryStats(Stats);
	}

	// Children from now on are the stand-in script: it writes Text to the value of Switch (when given) and then
	// exits, or sleeps SleepSeconds.
	void UseFakeHost(const TCHAR* Switch = TEXT(""), const TCHAR* Text = TEXT(""), int32 SleepSeconds = 0)
	{
		const FString Dir = FPaths::Combine(RootDir, TEXT("fake host"));
		const FString Script = TEXT(
			"#!/bin/sh\n"
			"{ printf '%s' \"$(pwd)\"; for a in \"$@\"; do printf '|%s' \"$a\"; done; printf '\\n'; } >> \"$OXTARRA_FAKE_LOG\"\n"
			"if [ -n \"$OXTARRA_FAKE_SWITCH\" ]; then\n"
			"  for a in \"$@\"; do case \"$a\" in \"$OXTARRA_FAKE_SWITCH\"*) printf '%b' \"$OXTARRA_FAKE_TEXT\" > \"${a#\"$OXTARRA_FAKE_SWITCH\"}\";; esac; done\n"
			"fi\n"
			"if [ \"${OXTARRA_FAKE_SLEEP:-0}\" != 0 ]; then echo $$ >> \"$OXTARRA_FAKE_PIDS\"; exec sleep \"$OXTARRA_FAKE_SLEEP\"; fi\n");
		for (const TCHAR* Name : {TEXT("OxtarraEditor"), TEXT("OxtarraEditor-Cmd")})
		{
			const FString Path = FPaths::Combine(Dir, Name);
			WriteText(Path, Script);
			chmod(TCHAR_TO_UTF8(*Path), 0755);
		}
		setenv("OXTARRA_HOST_DIR", TCHAR_TO_UTF8(*Dir), 1);
		setenv("OXTARRA_FAKE_SWITCH", TCHAR_TO_UTF8(Switch), 1);
		setenv("OXTARRA_FAKE_TEXT", TCHAR_TO_UTF8(Text), 1);
		setenv("OXTARRA_FAKE_SLEEP", TCHAR_TO_UTF8(*FString::FromInt(SleepSeconds)), 1);
	}

	// One line per started fake child: its working folder, then its arguments, split at "|".
	TArray<TArray<FString>> FakeStarts() const
	{
		TArray<FString> Lines;
		FFileHelper::LoadFileToStringArray(Lines, *FakeLog);
		TArray<TArray<FString>> Starts;
		for (const FString& Line : Lines)
		{
			Line.ParseIntoArray(Starts.AddDefaulted_GetRef(), TEXT("|"), false);
		}
		return Starts;
	}

	static TArray<FString> WithoutFolder(TArray<FString> Start)
	{
		if (Start.Num() > 0)
		{
			Start.RemoveAt(0);
		}
		return Start;
	}

	// One frame; every notification that appears is remembered, since the short ones fade within a few frames.
	// With bMoveClock false the tickers still get the frame's time but the clock stands.
	void Frame(bool bMoveClock = true)
	{
		if (bMoveClock)
		{
			FTestFrames::Pump(1, FrameSeconds);
		}
		else
		{
			UE::StandIn::RunFrame((float)FrameSeconds);
		}
		for (const TSharedRef<SNotificationItem>& Item : Driver->GetNotifications())
		{
			if (!SeenItems.Contains(&Item.Get()))
			{
				SeenItems.Add(&Item.Get());
				KeptItems.Add(Item);
				Seen.Add(Item->GetText().ToString());
			}
		}
	}

	void Frames(int32 Count)
	{
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Frame();
		}
	}

	// Frames, with a little real time each for the children, until Done. The clock moves with the first
	// MaxFrames frames only, never as far as a run's time limit; a child still busy after those (a loaded
	// machine starts processes slowly) is polled on with the clock standing, up to a generous real-time cap.
	bool FramesUntil(TFunctionRef<bool()> Done, int32 MaxFrames = 400)
	{
		const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(FTestFrames::GenerousWaitSeconds);
		for (int32 Index = 0; !Done(); ++Index)
		{
			if (Index >= MaxFrames && std::chrono::steady_clock::now() > End)
			{
				return false;
			}
			Frame(Index < MaxFrames);
			FPlatformProcess::Sleep(0.05f);
		}
		return true;
	}

	// Real time only: the frozen clock stands while a child works, so no run can time out meanwhile.
	static bool WaitReal(TFunctionRef<bool()> Done, double Seconds = FTestFrames::GenerousWaitSeconds)
	{
		for (double Waited = 0.0; Waited < Seconds && !Done(); Waited += 0.05)
		{
			FPlatformProcess::Sleep(0.05f);
		}
		return Done();
	}

	static bool FileHas(const FString& Path, const char* Text) { return ReadRaw(Path).find(Text) != std::string::npos; }

	// What the child host logged as its command line.
	static FString ChildCommandLine(const FString& LogPath)
	{
		TArray<FString> Lines;
		FFileHelper::LoadFileToStringArray(Lines, *LogPath);
		for (const FString& Line : Lines)
		{
			const int32 At = Line.Find(TEXT("Command Line: "), ESearchCase::CaseSensitive);
			if (At != INDEX_NONE)
			{
				return Line.Mid(At + 14);
			}
		}
		return FString();
	}

	int32 CountSeen(const FString& Text) const
	{
		return Seen.FilterByPredicate([&Text](const FString& Shown) { return Shown.Equals(Text, ESearchCase::CaseSensitive); }).Num();
	}

	FString OtherLog() const { return FPaths::Combine(OtherDir, TEXT("Saved"), TEXT("Logs"), TEXT("OtherGame.log")); }
	FString DumpPath() const { return OxtarraExternalProjectUI::GetDumpPath(OtherProject); }

	// A complete dump of the other project with two items.
	void WriteDump() const
	{
		WriteText(DumpPath(), FString::Printf(TEXT("PROJECT\tOtherGame\t%s\r\n/Script/Engine.StaticMesh\t/Game/A/SM_A\t/Game/A/SM_A.SM_A\t10\r\n")
			TEXT("/Script/Engine.StaticMesh\t/Game/A/SM_B\t/Game/A/SM_B.SM_B\t10\r\nDONE\t2\r\n"), *OtherProject));
	}

	TUniquePtr<FSlateTestDriver> Driver;
	FString FakeLog;
	FString FakePids;
	TArray<FString> Seen;
	// Kept alive, so a later notification never reuses a remembered address.
	TSet<const SNotificationItem*> SeenItems;
	TArray<TSharedRef<SNotificationItem>> KeptItems;
	TArray<uint32> RealChildren;
};
