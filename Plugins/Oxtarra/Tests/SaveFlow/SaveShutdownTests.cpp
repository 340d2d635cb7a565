#include "SaveFlowTestProject.h"

#include "ZellvaneCopyRunner.h"

#include "Async/StandInThreadPool.h"
#include "Framework/Application/SlateApplication.h"
#include "Modules/ModuleManager.h"

#include <cstdio>

// Closing the editor while a save is still copying. The editor's end is played in a child process of this very
// program: it starts the module, starts an asynchronous save whose copies are slowed, and quits at once the way the
// host does (modules shut down, then the thread pool drains), so that static destruction and the sanitizers see
// the real exit. The parent then looks at what the library holds.
namespace
{
	const char* const ChildProjectVariable = "OXTARRA_SHUTDOWN_CHILD_PROJECT";
	const TCHAR* const ChildTest = TEXT("SaveShutdownChild.DISABLED_QuitsWhileAnAsyncSaveCopies");

	// Every copy takes a while, so the quit comes while the batch is still copying.
	class FSlowCopies : public FFaultInjectingPlatformFile
	{
	public:
		bool CopyFile(const TCHAR* To, const TCHAR* From, EPlatformFileRead ReadFlags = EPlatformFileRead::None,
			EPlatformFileWrite WriteFlags = EPlatformFileWrite::None) override
		{
			FPlatformProcess::Sleep(0.25f);
			return FFaultInjectingPlatformFile::CopyFile(To, From, ReadFlags, WriteFlags);
		}
	};
}

class SaveShutdown : public FSaveFlowProject
{
protected:
	int32 RunChild(FString& OutText)
	{
		setenv(ChildProjectVariable, TCHAR_TO_UTF8(*FPaths::GetProjectFilePath()), 1);
		int32 Code = -1;
		FString StdOut, StdErr;
		const FString Params = FString::Printf(TEXT("--gtest_also_run_disabled_tests --gtest_filter=%s"), ChildTest);
		EXPECT_TRUE(FPlatformProcess::ExecProcess(FPlatformProcess::ExecutablePath(), *Params, &Code, &StdOut, &StdErr));
		unsetenv(ChildProjectVariable);
		OutText = StdOut + StdErr;
		return Code;
	}

	bool IndexHasRecordNamed(const FString& DisplayName)
	{
		TMap<FString, FZellvaneEntryPtr> Indexed;
		FZellvaneManager::Get().LoadLibraryIndex(LibraryDir, Indexed);
		for (const TPair<FString, FZellvaneEntryPtr>& Record : Indexed)
		{
			if (Record.Value.IsValid() && Record.Value->DisplayName == DisplayName)
			{
				return true;
			}
		}
		return false;
	}
};

TEST_F(SaveShutdown, QuittingDuringAnAsyncSaveExitsCleanlyAndLeavesTheWholeEntryOrNothing)
{
	MakeMeshes(TEXT("SM_Q"), 1);
	FString Output;
	const int32 Code = RunChild(Output);
	const std::string Text = TCHAR_TO_UTF8(*Output);
	ASSERT_EQ(Code, 0) << Text;
	EXPECT_FALSE(Output.Contains(TEXT("runtime error")) || Output.Contains(TEXT("Sanitizer"))) << Text;
	EXPECT_TRUE(Output.Contains(TEXT("[  PASSED  ] 1 test"))) << Text;
	EXPECT_TRUE(Output.Contains(TEXT("Shutting down: cancelling 1 running copy task(s) and waiting for them to stop"))) << Text;
	ASSERT_TRUE(Output.Contains(TEXT("save completion ran: "))) << "the batch's completion ran before the module was gone\n" << Text;

	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	EXPECT_TRUE(FilesBelow(FPaths::Combine(LibraryDir, TEXT("_save_backups"))).IsEmpty()) << "no backup is left behind";
	if (Output.Contains(TEXT("save completion ran: created=1 cancelled=0")))
	{
		// The batch had finished before the quit: the save stands whole.
		ASSERT_EQ(Manager.GetEntries().Num(), 1);
		TArray<FString> Missing;
		EXPECT_EQ(Manager.VerifyEntryFiles(*Manager.GetEntries()[0], Missing), 0);
		EXPECT_EQ(Manager.GetEntries()[0]->Files.Num(), 2);
		return;
	}
	EXPECT_TRUE(Output.Contains(TEXT("save completion ran: created=0 cancelled=1"))) << Text;
	EXPECT_TRUE(Output.Contains(TEXT("Saving to the library was cancelled; 1 entry(ies) were rolled back"))) << Text;
	EXPECT_TRUE(FilesBelow(FPaths::Combine(LibraryDir, TEXT("Assets"))).IsEmpty()) << "no folder of the entry: " << TCHAR_TO_UTF8(*Listing(LibraryDir));
	EXPECT_TRUE(Manager.GetEntries().IsEmpty());
	EXPECT_FALSE(IndexHasRecordNamed(TEXT("SM_Q00"))) << "no index record";
}

// Run only as the child of the test above (disabled in a normal run).
TEST(SaveShutdownChild, DISABLED_QuitsWhileAnAsyncSaveCopies)
{
	const char* Project = std::getenv(ChildProjectVariable);
	ASSERT_NE(Project, nullptr) << "started by SaveShutdown only";
	FPaths::SetProjectFilePath(UTF8_TO_TCHAR(Project));
	FSlateApplication::Create();
	FModuleManager::Get().LoadModule(TEXT("Oxtarra"));
	FAssetRegistryModule::GetRegistry().ScanPathsSynchronous({TEXT("/Game/")}, true);
	TArray<FAssetData> Assets;
	FAssetRegistryModule::GetRegistry().GetAssetsByPackageName(FName(TEXT("/Game/Props/SM_Q00")), Assets);
	ASSERT_EQ(Assets.Num(), 1);

	FSlowCopies Slow;
	FZellvaneSaveOptions Options;
	Options.bSkipSavePreview = true;
	Options.bSkipMissingDependencyPrompt = true;
	FZellvaneManager::Get().SaveAssetsToLibraryAsync(Assets, Options, [](int32 Created, bool bCancelled) {
		std::fprintf(stderr, "save completion ran: created=%d cancelled=%d\n", Created, bCancelled ? 1 : 0);
	});
	ASSERT_TRUE(FZellvaneCopyRunner::IsAnyActive()) << "the save copies in the background";

	// The editor quits at once: what the host does on its way out.
	FModuleManager::Get().UnloadModulesAtShutdown();
	EXPECT_FALSE(FZellvaneCopyRunner::IsAnyActive()) << "no batch outlives the module";
	EXPECT_TRUE(UE::StandIn::WaitForThreadPoolToDrain(120.0));
	FSlateApplication::Shutdown();
}
