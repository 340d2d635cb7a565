#pragma once

#include "CoreMinimal.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Every plugin test runs in a process of its own; this fixture gives it fresh folders for the user settings
// (XDG_CONFIG_HOME), the home folder (the default library root lives there) and a project, before any
// singleton of the plugin is created.
class FOxtarraTestEnvironment : public ::testing::Test
{
protected:
	void SetUp() override
	{
		char Template[] = "/tmp/oxtarra-test-XXXXXX";
		const char* Made = mkdtemp(Template);
		ASSERT_NE(Made, nullptr);
		RootDir = UE::StandIn::Utf8ToFString(Made);
		SettingsDir = FPaths::Combine(RootDir, TEXT("config"));
		HomeDir = FPaths::Combine(RootDir, TEXT("home"));
		ProjectDir = FPaths::Combine(RootDir, TEXT("Project"));
		LibraryDir = FPaths::Combine(RootDir, TEXT("Library"));
		for (const FString& Dir : {SettingsDir, HomeDir, ProjectDir, LibraryDir})
		{
			IFileManager::Get().MakeDirectory(*Dir, true);
		}
		setenv("XDG_CONFIG_HOME", TCHAR_TO_UTF8(*SettingsDir), 1);
		setenv("HOME", TCHAR_TO_UTF8(*HomeDir), 1);
		FFileHelper::SaveStringToFile(TEXT("{\"FileVersion\": 3}"), *FPaths::Combine(ProjectDir, TEXT("TestProject.uproject")));
		FPaths::SetProjectFilePath(FPaths::Combine(ProjectDir, TEXT("TestProject.uproject")));
	}

	void TearDown() override
	{
		if (!RootDir.IsEmpty())
		{
			const std::string Command = "chmod -R u+w '" + UE::StandIn::FStringToUtf8(RootDir) + "' && rm -rf '" + UE::StandIn::FStringToUtf8(RootDir) + "'";
			(void)std::system(Command.c_str());
		}
	}

	FString SettingsFile() const { return FPaths::Combine(SettingsDir, TEXT("Oxtarra"), TEXT("settings.json")); }

	static FString ReadText(const FString& Path)
	{
		FString Text;
		FFileHelper::LoadFileToString(Text, *Path);
		return Text;
	}

	static void WriteText(const FString& Path, const FString& Text)
	{
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, *Path, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM));
	}

	FString RootDir;
	FString SettingsDir;
	FString HomeDir;
	FString ProjectDir;
	FString LibraryDir;
};
