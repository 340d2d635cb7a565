#pragma once

#include "CoreMinimal.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

// A project of its own in a temporary folder, with /Game/ mounted on its Content folder.
class FEngineTestProject : public ::testing::Test
{
protected:
	void SetUp() override
	{
		char Template[] = "/tmp/oxtarra_engine_XXXXXX";
		ASSERT_NE(mkdtemp(Template), nullptr);
		Root = Template;
		std::filesystem::create_directories(Root / "Content");
		std::ofstream(Root / "EngineProject.uproject") << "{\"FileVersion\": 3}";
		FPaths::SetProjectFilePath(UE::StandIn::Utf8ToFString((Root / "EngineProject.uproject").string()));
		ContentDir = FPaths::ProjectContentDir();
		FPackageName::RegisterMountPoint(TEXT("/Game/"), ContentDir);
	}
	void TearDown() override
	{
		// The mount goes with the project, or a later test's /Game/ would resolve here.
		FPackageName::UnRegisterMountPoint(TEXT("/Game/"), ContentDir);
		std::error_code Ignored;
		std::filesystem::remove_all(Root, Ignored);
	}

	std::filesystem::path Root;
	FString ContentDir;
};
