#pragma once

#include "CoreMinimal.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"
#include "Testing/PlatformProcessHooks.h"

#include <cstdlib>

// Another editor on the same library: this test program started a second time, running only the
// OtherEditorOnLibrary test (OtherEditorWatchTests.cpp), which opens the library, does one operation there and ends
// as an editor does. What it is given travels in these environment variables.
namespace OtherEditorProcess
{
	inline const char* const LibraryVariable = "OXTARRA_OTHER_EDITOR_LIBRARY";
	inline const char* const OperationVariable = "OXTARRA_OTHER_EDITOR_OPERATION";
	inline const char* const ResultVariable = "OXTARRA_OTHER_EDITOR_RESULT";
	// The id of the entry the operation changes (empty: the tests' chair).
	inline const char* const EntryVariable = "OXTARRA_OTHER_EDITOR_ENTRY";
	// The computer name the other editor runs under (empty: this machine's).
	inline const char* const HostVariable = "OXTARRA_OTHER_EDITOR_HOST";

	inline FString Variable(const char* Name)
	{
		const char* Value = std::getenv(Name);
		return Value ? FString(UTF8_TO_TCHAR(Value)) : FString();
	}

	// The child's side: the library it was started on (empty when this program was not started as the other editor),
	// run as an editor of the machine it was given.
	inline FString TakeUpLibrary()
	{
		const FString Library = Variable(LibraryVariable);
		const FString Host = Variable(HostVariable);
		if (!Library.IsEmpty() && !Host.IsEmpty())
		{
			FPlatformProcessTestHooks::SetComputerName(Host);
		}
		return Library;
	}

	// Settings of an editor on that library alone that asks nothing and renders no pictures.
	inline FString QuietSettingsOn(const FString& Library)
	{
		return FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Shared\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Shared\", ")
							   TEXT("\"ShowSavePreview\": false, \"bShowDependencyPicker\": false, \"GenerateThumbnail\": false}"),
			*Library);
	}

	// Started, not waited for; the variables are cleared again once the child has them. Tests: the test the child runs
	// (a test program of another area has its own).
	inline FProcHandle Start(const FString& Library, const FString& Operation, const FString& ResultFile, const FString& EntryId = FString(),
		const FString& Host = FString(), const FString& Tests = TEXT("OtherEditorOnLibrary.*"))
	{
		const TPair<const char*, FString> Given[] = {
			{LibraryVariable, Library}, {OperationVariable, Operation}, {ResultVariable, ResultFile}, {EntryVariable, EntryId}, {HostVariable, Host}};
		for (const TPair<const char*, FString>& Each : Given)
		{
			FPlatformMisc::SetEnvironmentVar(ANSI_TO_TCHAR(Each.Key), *Each.Value);
		}
		FProcHandle Other = FPlatformProcess::CreateProc(FPlatformProcess::ExecutablePath(), *(TEXT("--gtest_filter=") + Tests), false, true, true, nullptr, 0,
			nullptr, nullptr);
		for (const TPair<const char*, FString>& Each : Given)
		{
			FPlatformMisc::SetEnvironmentVar(ANSI_TO_TCHAR(Each.Key), TEXT(""));
		}
		return Other;
	}
}
