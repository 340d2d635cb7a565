#include "HostEditor.h"
#include "Testing/FaultInjectingPlatformFile.h"

int main(int ArgC, char** ArgV)
{
	TArray<FString> Args;
	for (int Index = 1; Index < ArgC; ++Index)
	{
		Args.Add(FString(UTF8_TO_TCHAR(ArgV[Index])));
	}
	// Crash-point runs end the editor at a chosen change of the file system (OXTARRA_ABORT_AT_FILE_OP); unset, nothing.
	(void)FFaultInjectingPlatformFile::InstallAbortFromEnvironment();
	FHostEditor Editor;
	return Editor.Run(Args);
}
