#pragma once

#include "CoreMinimal.h"

// The diagnostics report a user attaches to a problem report: environment, settings file, library summary,
// the manager's warnings and the module's lines of the editor log, as one UTF-8 text file.
namespace ZellvaneDiagnostics
{
	// Returns the written file's full path, or an empty string when nothing could be written.
	OXTARRA_API FString WriteDiagnosticsReport();
	OXTARRA_API void ExportDiagnosticsAndNotify();
	OXTARRA_API FString GetDiagnosticsDir();
	// Appends the file's last lines, at most MaxLines, oldest first; nothing when it cannot be read.
	OXTARRA_API void ReadLogTail(const FString& LogPath, int32 MaxLines, TArray<FString>& OutLines);
	// The newest MaxTaken lines holding "LogOxtarra" or "[SELFTEST]" (ignoring case), oldest first.
	OXTARRA_API TArray<FString> SelectModuleLines(const TArray<FString>& Tail, int32 MaxTaken);
}
