#pragma once

#include "CoreMinimal.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

// A project of its own in a temporary folder, with /Game/ mounted on its Content folder.
class FEditorTestProject : public ::testing::Test
{
protected:
	void SetUp() override
	{
		char Template[] = "/tmp/oxtarra_editor_XXXXXX";
		ASSERT_NE(mkdtemp(Template), nullptr);
		Root = Template;
		std::filesystem::create_directories(Root / "Content");
		std::ofstream(Root / "EditorProject.uproject") << "{\"FileVersion\": 3}";
		FPaths::SetProjectFilePath(UE::StandIn::Utf8ToFString((Root / "EditorProject.uproject").string()));
		ContentDir = FPaths::ProjectContentDir();
		FPackageName::RegisterMountPoint(TEXT("/Game/"), ContentDir);
	}
	void TearDown() override
	{
		// A program run whole keeps its mounts and its registry from test to test: the next project's /Game/
		// must not resolve here, nor its registry list this project's assets.
		FPackageName::UnRegisterMountPoint(TEXT("/Game/"), ContentDir);
		FModuleManager::Get().UnloadModule(FName(TEXT("AssetRegistry")));
		std::error_code Ignored;
		std::filesystem::remove_all(Root, Ignored);
	}

	std::filesystem::path ContentFile(const char* Relative) const { return Root / "Content" / Relative; }

	std::filesystem::path Root;
	FString ContentDir;
};
