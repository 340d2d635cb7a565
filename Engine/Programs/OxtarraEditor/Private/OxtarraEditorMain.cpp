#include "HostEditor.h"

int main(int ArgC, char** ArgV)
{
	TArray<FString> Args;
	for (int Index = 1; Index < ArgC; ++Index)
	{
		Args.Add(FString(UTF8_TO_TCHAR(ArgV[Index])));
	}
	FHostEditor Editor;
	return Editor.Run(Args);
}
