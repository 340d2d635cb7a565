#pragma once

#include "CoreMinimal.h"
#include "ExternalProjectSource.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "ZellvaneManagerTestAccess.h"
#include "ZellvaneSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Counts the manager's library-changed broadcasts into a test's counter while alive; the binding goes with it, so
// no later broadcast reaches the counter once the test is over.
class FScopedLibraryChangeCount
{
public:
	explicit FScopedLibraryChangeCount(int32& Count)
		: Handle(FZellvaneManager::Get().OnLibraryChanged.AddLambda([&Count]() { ++Count; }))
	{
	}
	~FScopedLibraryChangeCount() { FZellvaneManager::Get().OnLibraryChanged.Remove(Handle); }
	FScopedLibraryChangeCount(const FScopedLibraryChangeCount&) = delete;
	FScopedLibraryChangeCount& operator=(const FScopedLibraryChangeCount&) = delete;

private:
	FDelegateHandle Handle;
};

// Under CTest every plugin test runs in a process of its own; this fixture gives it fresh folders for the user settings
// (XDG_CONFIG_HOME), the home folder (the default library root lives there) and a project, before any
// singleton of the plugin is created.
class FOxtarraTestEnvironment : public ::testing::Test
{
protected:
	void SetUp() override
	{
		(void)DefaultSettings();
		++TestsStartedInProcess;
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
		// No list, note or cache of an earlier test's manager reaches this one.
		RestartPluginIfStartedBefore();
	}

	void TearDown() override
	{
		if (!RootDir.IsEmpty())
		{
			ForgetAssetsUnder(RootDir);
			RetireProjectPackages();
			// Tests that mount the project's content themselves take the mount with them.
			FPackageName::UnRegisterMountPoint(TEXT("/Game/"), FPaths::ProjectContentDir());
			// The projects opened for browsing live as long as the editor; a test's go with its folders.
			FExternalProjectSources::Get().Projects.Empty();
			FExternalProjectThumbnailIndex::Get().Mappings.Empty();
			const std::string Command = "chmod -R u+w '" + UE::StandIn::FStringToUtf8(RootDir) + "' && rm -rf '" + UE::StandIn::FStringToUtf8(RootDir) + "'";
			(void)std::system(Command.c_str());
		}
	}

	// A program run whole runs all its tests in one process, where an earlier test has already started the
	// plugin's settings and manager over its own folders. A fixture calls this once its settings file is written,
	// and the manager starts over from that file as its first use in a fresh process would. In a process of its
	// own the test leaves the start to its first use of the manager.
	void RestartPluginIfStartedBefore() const
	{
		if (TestsStartedInProcess > 1)
		{
			FZellvaneManagerTestAccess::Restart(DefaultSettings());
		}
	}

	// The settings as the process made them, before anything loaded the file.
	static const FZellvaneSettings& DefaultSettings()
	{
		static const FZellvaneSettings Defaults = FZellvaneSettings::Get();
		return Defaults;
	}

	// The registry outlives the test in a program run whole: the assets it read from this test's folders leave it
	// with them, or a later test's project would seem to hold them.
	static void ForgetAssetsUnder(const FString& Folder)
	{
		if (!FModuleManager::Get().IsModuleLoaded(TEXT("AssetRegistry")))
		{
			return;
		}
		IAssetRegistry& Registry = FAssetRegistryModule::GetRegistry();
		TArray<FAssetData> Assets;
		Registry.GetAllAssets(Assets, true);
		TArray<FString> Packages;
		for (const FAssetData& Asset : Assets)
		{
			const FString Package = Asset.PackageName.ToString();
			FString File;
			if (FPackageName::DoesPackageExist(Package, &File) && File.StartsWith(Folder + TEXT("/")))
			{
				IFileManager::Get().Delete(*File, false, true, true);
				Packages.AddUnique(Package);
			}
		}
		Registry.ScanFilesSynchronous(Packages, true);
	}

	// Objects live until the process ends: the project's packages that the test made or loaded move out of the
	// way, as a deleted asset's do, so that a later test can make or load its own of the same names.
	static void RetireProjectPackages()
	{
		static int32 Retired = 0;
		for (UObject* Object : UE::StandIn::GetObjectsOfClass(UPackage::StaticClass()))
		{
			const FString Name = Object->GetName();
			// A package already marked as garbage (a deleted asset's) still holds its name.
			if (!Name.StartsWith(TEXT("/Game/")))
			{
				continue;
			}
			for (UObject* Inner : UE::StandIn::GetObjectsWithOuter(Object, false))
			{
				Inner->Rename(*FString::Printf(TEXT("%s_Retired%d"), *Inner->GetName(), ++Retired));
				Inner->MarkAsGarbage();
			}
			Object->Rename(*FString::Printf(TEXT("/Temp/Retired%d%s"), ++Retired, *Name));
			Object->MarkAsGarbage();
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

	inline static int32 TestsStartedInProcess = 0;
	FString RootDir;
	FString SettingsDir;
	FString HomeDir;
	FString ProjectDir;
	FString LibraryDir;
};
