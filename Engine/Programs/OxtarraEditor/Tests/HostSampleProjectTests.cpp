#include "CoreMinimal.h"
#include "HAL/PlatformProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The host opens (a copy of) the sample project, starts the editor engine and reports what its registry found.
TEST(HostSampleProject, StartupLogsTheRegistrysAssetCount)
{
	namespace fs = std::filesystem;
	char Template[] = "/tmp/oxtarra-host-sample-XXXXXX";
	ASSERT_NE(mkdtemp(Template), nullptr);
	const fs::path Project = fs::path(Template) / "DemoProject";
	fs::copy(fs::path(OXTARRA_SOURCE_DIR) / "Samples" / "DemoProject", Project, fs::copy_options::recursive);
	fs::remove_all(Project / "Saved");

	int32 Code = -1;
	FString StdOut, StdErr;
	const FString Params = FString::Printf(TEXT("\"%s\" -unattended"), UTF8_TO_TCHAR((Project / "DemoProject.uproject").string().c_str()));
	ASSERT_TRUE(FPlatformProcess::ExecProcess(*(FString(TEXT(OXTARRA_HOST_DIR_FOR_TESTS)) + TEXT("OxtarraEditor")), *Params, &Code, &StdOut, &StdErr));
	std::ifstream Stream(Project / "Saved" / "Logs" / "DemoProject.log");
	std::stringstream Log;
	Log << Stream.rdbuf();
	fs::remove_all(Template);

	EXPECT_EQ(Code, 0);
	EXPECT_NE(Log.str().find("LogEditor: Editor engine started; editor world /Temp/"), std::string::npos) << Log.str();
	// 12 packages: the Blueprint's generated class is an asset of its own.
	EXPECT_NE(Log.str().find("LogInit: Display: Asset registry: 13 assets in /Game"), std::string::npos) << Log.str();
}
