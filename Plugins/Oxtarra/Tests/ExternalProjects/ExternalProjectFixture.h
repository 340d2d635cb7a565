#pragma once

#include "OxtarraTestEnvironment.h"

#include "ExternalProjectSource.h"
#include "OxtarraExternalProject.h"

#include "HAL/PlatformProcess.h"
#include "Math/Color.h"
#include "Testing/StandInTestAssetFactory.h"

#include <cstdio>
#include <string>

// The browsing editor's own project (from the environment), plus another project on disk in a folder whose path
// holds a blank and Chinese characters, with content written by the stand-in's package writer.
class FExternalProjectFixture : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		OtherDir = FPaths::Combine(RootDir, TEXT("Other Game 其他工程"));
		OtherProject = FPaths::Combine(OtherDir, TEXT("OtherGame.uproject"));
		WriteText(OtherProject, TEXT("{\"FileVersion\": 3, \"EngineAssociation\": \"5.3\", \"Plugins\": []}"));
		IFileManager::Get().MakeDirectory(*FPaths::Combine(OtherDir, TEXT("Content")), true);
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\"}"), *LibraryDir));
		RestartPluginIfStartedBefore();
	}

	FString OtherFile(const FString& PackageName, const TCHAR* Extension = TEXT(".uasset")) const
	{
		return FPaths::Combine(OtherDir, TEXT("Content"), PackageName.RightChop(6)) + Extension;
	}

	static FString ObjectPathOf(const FString& PackageName) { return PackageName + TEXT(".") + FPaths::GetCleanFilename(PackageName); }

	// BGRA pixels of a colour ramp: far from what the blank test rejects.
	static TArray<uint8> RampPixels(int32 Width, int32 Height)
	{
		TArray<uint8> Pixels;
		for (int32 Y = 0; Y < Height; ++Y)
		{
			for (int32 X = 0; X < Width; ++X)
			{
				Pixels.Append({(uint8)(X * 255 / Width), (uint8)(Y * 255 / Height), (uint8)(255 - X * 255 / Width), 255});
			}
		}
		return Pixels;
	}

	// A texture, a material using it and two meshes using the material, in folders up to two levels deep.
	void MakeOtherContent()
	{
		namespace Factory = UE::StandIn::Testing;
		ASSERT_TRUE(Factory::MakeTexturePackage(TEXT("/Game/Textures/T_Rock"), 16, 16, RampPixels(16, 16), false, OtherFile(TEXT("/Game/Textures/T_Rock"))));
		ASSERT_TRUE(Factory::MakeMaterialPackage(TEXT("/Game/Materials/M_Rock"), FLinearColor(0.7f, 0.3f, 0.1f, 1.0f),
			{ObjectPathOf(TEXT("/Game/Textures/T_Rock"))}, OtherFile(TEXT("/Game/Materials/M_Rock"))));
		ASSERT_TRUE(Factory::MakeStaticMeshPackage(TEXT("/Game/Props/Chairs/SM_Chair"), {ObjectPathOf(TEXT("/Game/Materials/M_Rock"))},
			OtherFile(TEXT("/Game/Props/Chairs/SM_Chair"))));
		ASSERT_TRUE(Factory::MakeStaticMeshPackage(TEXT("/Game/Props/SM_Table"), {ObjectPathOf(TEXT("/Game/Materials/M_Rock"))},
			OtherFile(TEXT("/Game/Props/SM_Table"))));
	}

	// Runs the commandlet in a child host on the other project; the switches are given quoted.
	int32 RunChild(const FString& Switches, FString* OutStdErr = nullptr) const
	{
		const FString Params = FString::Printf(TEXT("\"%s\" -run=Oxtarra.OxtarraExternalProject %s -unattended -nosplash -nopause"), *OtherProject, *Switches);
		int32 Code = -1;
		FString StdOut, StdErr;
		const bool bRan = FPlatformProcess::ExecProcess(*EditorCmdPath(), *Params, &Code, &StdOut, &StdErr);
		EXPECT_TRUE(bRan);
		if (OutStdErr)
		{
			*OutStdErr = StdErr;
		}
		return Code;
	}

	// The engine's own command-line editor, as the plugin names it; the stand-in runs its host program instead.
	static FString EditorCmdPath() { return FPaths::Combine(FPaths::EngineDir(), TEXT("Binaries/Win64/UnrealEditor-Cmd.exe")); }

	static TArray<uint8> ReadBytes(const FString& Path)
	{
		TArray<uint8> Bytes;
		FFileHelper::LoadFileToArray(Bytes, *Path);
		return Bytes;
	}

	static std::string ReadRaw(const FString& Path)
	{
		const TArray<uint8> Bytes = ReadBytes(Path);
		return std::string((const char*)Bytes.GetData(), (size_t)Bytes.Num());
	}

	static std::string RunPython(const std::string& Script)
	{
		const std::string Command = "python3 -c '" + Script + "'";
		std::string Output;
		if (FILE* Pipe = popen(Command.c_str(), "r"))
		{
			char Buffer[256];
			while (fgets(Buffer, sizeof(Buffer), Pipe))
			{
				Output += Buffer;
			}
			pclose(Pipe);
		}
		return Output;
	}

	FString OtherDir;
	FString OtherProject;
};
