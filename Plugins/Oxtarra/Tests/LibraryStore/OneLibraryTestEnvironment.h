#pragma once

#include "OxtarraTestEnvironment.h"

#include "Testing/TestClock.h"

// The plugin started over one library, "Test", in LibraryDir, with the test clock held still.
class FOneLibraryTestEnvironment : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		FTestClock::Freeze();
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\"}"), *LibraryDir));
		RestartPluginIfStartedBefore();
	}

	void TearDown() override
	{
		FOxtarraTestEnvironment::TearDown();
		FTestClock::Unfreeze();
	}
};
