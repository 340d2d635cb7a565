#pragma once

#include "CoreMinimal.h"
#include "HAL/PlatformProcess.h"

// The browsing editor's side of the child processes on another project: starting them, polling what they leave in
// the cache folder, and the thumbnail passes that feed the thumbnail index. Game thread only.
namespace OxtarraExternalProjectUI
{
	// A dump or export run's completion; may be empty.
	using FRunCallback = TFunction<void()>;

	struct FExternalProjectDumpRun
	{
		FString ProjectPath;
		FString ProjectName;
		FString DumpPath;
		FProcHandle Process;
		double StartSeconds = 0.0;
		FRunCallback OnComplete;
	};

	struct FExternalProjectExportRun
	{
		FProcHandle Process;
		double StartSeconds = 0.0;
		FString ResultPath;
		int32 PackageCount = 0;
		FRunCallback OnComplete;
	};

	// A background thumbnail pass: one hidden commandlet in thumbs mode.
	struct FExternalProjectThumbsRun
	{
		FString ProjectPath;
		FString MapPath;
		FString ThumbnailDir;
		FProcHandle Process;
		double StartSeconds = 0.0;
		int32 ReceivedCount = 0;
	};

	// Second engine processes only start with at least this much free physical memory.
	inline constexpr uint64 ThumbnailMemoryGateBytes = 3145728000ull;
	inline constexpr double ChildRunTimeoutSeconds = 300.0;

	// More than the limit since the start. Differences of the seconds clock carry the rounding of its doubles, so a
	// run exactly at its limit could otherwise count as over it by the last bit.
	OXTARRA_API bool IsOverTime(double StartSeconds, double LimitSeconds);

	// Paths reach a child as one argument each, whatever blanks, commas or quotes they hold: the value is quoted
	// for the command-line splitter, which hands the child an argument vector; no shell ever sees it.
	OXTARRA_API FString QuoteSwitch(const TCHAR* Switch, const FString& Value);
	OXTARRA_API FString MakeDumpArguments(const FString& DumpPath);
	OXTARRA_API FString MakeExportArguments(const FString& PickPath, const FString& ResultPath);
	OXTARRA_API FString MakeThumbsArguments(const FString& DumpPath, const FString& MapPath, const FString& ThumbnailDir);
	OXTARRA_API FString MakeCommandletParameters(const FString& ProjectPath, const FString& ModeArguments, bool bAllowRendering);
	OXTARRA_API FString GetEditorCmdExecutable();
	OXTARRA_API FString GetEditorExecutable();

	// Invalid when no process was created.
	OXTARRA_API FProcHandle LaunchExternalProjectCommandlet(const FString& ProjectPath, const FString& ModeArguments, bool bAllowRendering);
	OXTARRA_API void InvokeRunCallback(const FRunCallback& Callback);

	OXTARRA_API void StartExternalProjectDump(const FString& ProjectPath, FRunCallback OnComplete, bool bAllowReuse);
	OXTARRA_API void RequestExternalProjectDump(const FString& ProjectPath, const FRunCallback& OnComplete, bool bAllowReuse);
	OXTARRA_API bool TickExternalProjectDump(const TSharedRef<FExternalProjectDumpRun>& Run);
	OXTARRA_API bool IsExternalProjectDumpRunning(const FString& ProjectPath);

	// The external asset view's export button passes its selection; an empty one only tells the user.
	OXTARRA_API void StartExternalProjectExport(const FString& ProjectName, const FString& ProjectPath, const TArray<FString>& PackageNames,
		FRunCallback OnComplete);
	OXTARRA_API bool TickExternalProjectExport(const TSharedRef<FExternalProjectExportRun>& Run);

	OXTARRA_API void StartBackgroundThumbnailPass(const FString& ProjectPath);
	OXTARRA_API void RequestBackgroundThumbnailPass(const FString& ProjectPath);
	OXTARRA_API bool TickBackgroundThumbnailPass(const TSharedRef<FExternalProjectThumbsRun>& Run);
	// Offers every mapping line of a thumbnail map file to the index; returns how many changed it. bOutDone tells
	// whether the child has written its DONE line.
	OXTARRA_API int32 ReadThumbnailMapIntoIndex(const FString& ProjectPath, const FString& MapPath, bool& bOutDone);
	// The project whose pass runs now (empty when none), and the projects waiting for it, oldest first.
	OXTARRA_API FString GetCurrentThumbnailPassProject();
	OXTARRA_API TArray<FString> GetPendingThumbnailPassProjects();

	OXTARRA_API void BeginEmbeddedThumbnailScan(const FString& ProjectPath);
	// Below 1 counts as 1.
	OXTARRA_API void StepEmbeddedThumbnailScan(int32 MaxFiles);
	// Where the latest embedded scan stands; Project is empty before the first one.
	struct FEmbeddedThumbnailScanCounts
	{
		FString Project;
		int32 Cursor = 0;
		int32 Total = 0;
		int32 Scanned = 0;
		int32 Extracted = 0;
		int32 WithoutImage = 0;
	};
	OXTARRA_API FEmbeddedThumbnailScanCounts GetEmbeddedThumbnailScanCounts();

	OXTARRA_API void StartExtProjFullThumbRender(const FString& ProjectPath);
	OXTARRA_API void LaunchFullThumbRender(const FString& ProjectPath);
	OXTARRA_API bool TickFullThumbRender();
	OXTARRA_API bool IsFullThumbRenderRunning();
	// True when a process was started.
	OXTARRA_API bool StartExtProjThumbBake(const FString& ProjectPath, const FString& AssetPath, int32 MaxCount);

	OXTARRA_API void ProbeExternalThumbnails(const FString& ProjectPath);
	OXTARRA_API void ProbeExternalThumbnailsCommand(const FString& ProjectPath);

	// Writes pictures from the thumbnail maps (or the entries' own packages) over missing or blank library
	// thumbnails; with force over every thumbnail that differs. Returns the entries whose picture was written.
	OXTARRA_API int32 RepairLibraryThumbnailsFromIndexes(bool bForce);
	OXTARRA_API int32 RepairLibraryThumbnailsFromDrawerIndex();

	// Console handlers; their words may quote a path holding blanks.
	OXTARRA_API void HandleExtProjEmbeddedThumbs(const TArray<FString>& Words);
	OXTARRA_API void HandleExtProjRenderAll(const TArray<FString>& Words);
	// "force" among the words (any case) overwrites good thumbnails too.
	OXTARRA_API void HandleRepairLibraryThumbs(const TArray<FString>& Words);
}
