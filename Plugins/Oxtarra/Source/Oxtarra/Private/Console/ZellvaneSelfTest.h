#pragma once

#include "CoreMinimal.h"
#include "AssetRegistry/AssetData.h"
#include "ZellvaneSaveTypes.h"
#include "ZellvaneSelfTestReport.h"
#include "ZellvaneTypes.h"

class FZellvaneManager;
class IAssetRegistry;
struct FZellvaneCopyResult;

// The console self-test: six phases that drive the library's main roads end to end inside the editor and report
// every result as a "[SELFTEST]" log line.
namespace ZellvaneSelfTest
{
	extern OXTARRA_API const TCHAR* const TestContentFolder;
	extern OXTARRA_API const TCHAR* const TestAssetName;
	extern OXTARRA_API const TCHAR* const TestCategory;
	OXTARRA_API FString GetTestPackageName();
	OXTARRA_API FString GetPackageFile(const FString& PackageName);

	// The options every saving phase uses: one entry per asset of category "SelfTest", no engine content.
	OXTARRA_API FZellvaneSaveOptions MakeSaveOptions(bool bGenerateThumbnail);

	OXTARRA_API void LogInfo(const FString& Text);
	OXTARRA_API FAssetData CreateTestAsset(FZellvaneSelfTestReport& Report);
	OXTARRA_API void DeleteTestAssetFromProject(const FString& PackageName);
	OXTARRA_API void DeleteTestFolder();
	// Leftovers of an interrupted run: the project's test asset and the active library's test entry.
	OXTARRA_API void RemoveLeftovers(FZellvaneManager& Manager);
	OXTARRA_API void DeleteFolderTree(const FString& Folder);
	OXTARRA_API FZellvaneEntryPtr FindTestEntry(FZellvaneManager& Manager);
	OXTARRA_API IAssetRegistry& GetAssetRegistry();
	// Where a file record of the entry lives inside the entry folder.
	OXTARRA_API FString GetEntryFileLocation(const FZellvaneEntry& Entry, const FZellvaneFileRecord& Record);

	// A phase given while an asynchronous phase (the background copy runner or the asynchronous save) still runs
	// would share its test asset, folders and run library: it waits, and the waiting phases start in the order they
	// were given once no asynchronous phase runs. True when the handler was put off (the caller then returns).
	OXTARRA_API bool DeferWhileAsyncPhaseRuns(void (*Handler)());
	// Around the background part of an asynchronous phase: from just before it starts to its completion.
	OXTARRA_API void BeginAsyncPhase();
	OXTARRA_API void EndAsyncPhase();

	OXTARRA_API void HandlePrepare();
	OXTARRA_API void HandleFinish();
	OXTARRA_API void RunFinishPhase(bool bStrict);
	OXTARRA_API void HandleSelfTest();

	struct FAsyncRunnerContext
	{
		FZellvaneSelfTestReport Report;
		FString SourceFolder;
		FString DestFolder;
		FString RootFolder;
		int32 ExpectedCopies = 3;
	};

	struct FAsyncSaveContext
	{
		FZellvaneSelfTestReport Report;
		FZellvaneManager* Manager = nullptr;
	};

	OXTARRA_API void HandleAsync();
	OXTARRA_API void OnAsyncRunnerDone(const FAsyncRunnerContext& Context, const FZellvaneCopyResult& Result);
	OXTARRA_API void HandleAsyncSave();
	OXTARRA_API void OnAsyncSaveDone(FAsyncSaveContext& Context, int32 CreatedCount, bool bCancelled);
	OXTARRA_API void HandleLibrary();
	OXTARRA_API void HandleExport();
}
