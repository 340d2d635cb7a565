#pragma once

#include "CoreMinimal.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "ZellvaneSettings.h"

#include <cstdlib>
#include <string>

// A benchmark's own temporary folder with an empty project and a library: the user settings and home live inside
// it, so a run never touches the user's own library, and the settings name the library. Removed with the object.
struct FBenchmarkLibrarySandbox
{
	FString Root;
	FString Library;
	FString Project;

	explicit FBenchmarkLibrarySandbox(const char* Name)
	{
		std::string Template = std::string("/tmp/") + Name + "-XXXXXX";
		Root = UE::StandIn::Utf8ToFString(mkdtemp(Template.data()));
		Library = FPaths::Combine(Root, TEXT("Library"));
		setenv("XDG_CONFIG_HOME", TCHAR_TO_UTF8(*FPaths::Combine(Root, TEXT("config"))), 1);
		setenv("HOME", TCHAR_TO_UTF8(*Root), 1);
		Project = FPaths::Combine(Root, TEXT("Project"));
		IFileManager::Get().MakeDirectory(*FPaths::Combine(Project, TEXT("Content")), true);
		FFileHelper::SaveStringToFile(TEXT("{\"FileVersion\": 3}"), *FPaths::Combine(Project, TEXT("Bench.uproject")));
		FPaths::SetProjectFilePath(FPaths::Combine(Project, TEXT("Bench.uproject")));
		FZellvaneSettings::Get().Load();
		FZellvaneSettings::Get().SetLibraryRoot(Library);
	}

	~FBenchmarkLibrarySandbox()
	{
		const std::string Command = "rm -rf '" + UE::StandIn::FStringToUtf8(Root) + "'";
		(void)std::system(Command.c_str());
	}
};
