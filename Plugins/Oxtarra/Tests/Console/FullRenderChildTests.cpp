/*
 * Runs two child processes in turn on a second project and checks what they leave on disk. The
 * commandlet run writes dump.tsv; the full editor run reads it, renders pictures and writes
 * map.tsv. The second run needs the first one's file, so the test stops unless the first exits
 * with 0.
 */
#include "ExternalProjects/ExternalProjectFixture.h"

#include "Misc/FileHelper.h"

namespace
{
	class FFullRenderChild : public FExternalProjectFixture
	{
	protected:
		// The blank and the Chinese characters in the folder name are the point: they must survive
		// command-line parsing in both children.
		FString Cache(const TCHAR* Name) const { return FPaths::Combine(ProjectDir, TEXT("Saved"), TEXT("cache 缓存"), Name); }
		// Only the path is quoted, after the switch's equals sign, so a blank inside it does not
		// end the value.
		static FString Quoted(const TCHAR* Switch, const FString& Path) { return FString(Switch) + TEXT("\"") + Path + TEXT("\""); }

		int32 Run(const FString& Executable, const FString& Params, FString& OutStdErr) const
		{
			// Starting at -1 keeps a process that could not be launched from looking like a clean
			// exit with 0.
			int32 Code = -1;
			FString StdOut;
			EXPECT_TRUE(FPlatformProcess::ExecProcess(*Executable, *Params, &Code, &StdOut, &OutStdErr));
			return Code;
		}
	};
}

// The full render's child editor gets its three paths as quoted switches and the bare command in -ExecCmds, so
// a project folder holding a blank and Chinese characters reaches the command whole.
TEST_F(FFullRenderChild, TheChildEditorRendersFromPathsOnItsCommandLine)
{
	MakeOtherContent();
	const FString Binaries = FPaths::Combine(FPaths::EngineDir(), TEXT("Binaries/Win64"));
	FString StdErr;
	ASSERT_EQ(Run(FPaths::Combine(Binaries, TEXT("UnrealEditor-Cmd.exe")), FString::Printf(TEXT("\"%s\" -run=Oxtarra.OxtarraExternalProject %s -unattended"),
		*OtherProject, *Quoted(TEXT("-OxtarraOut="), Cache(TEXT("dump.tsv")))), StdErr), 0) << TCHAR_TO_UTF8(*StdErr);

	const FString Params = FString::Printf(TEXT("\"%s\" %s %s %s -ExecCmds=\"Oxtarra.ExtProjThumbsPng\" -unattended"), *OtherProject,
		*Quoted(TEXT("-OxtarraIn="), Cache(TEXT("dump.tsv"))), *Quoted(TEXT("-OxtarraOut="), Cache(TEXT("map.tsv"))), *Quoted(TEXT("-OxtarraThumbs="), Cache(TEXT("png 图"))));
	ASSERT_EQ(Run(FPaths::Combine(Binaries, TEXT("UnrealEditor.exe")), Params, StdErr), 0) << TCHAR_TO_UTF8(*StdErr);

	TArray<FString> Lines;
	ASSERT_TRUE(FFileHelper::LoadFileToStringArray(Lines, *Cache(TEXT("map.tsv")))) << TCHAR_TO_UTF8(*StdErr);
	ASSERT_GE(Lines.Num(), 2) << TCHAR_TO_UTF8(*StdErr);
	// The last line carries the number of rows before it: a file of 3 lines ends in DONE and 2.
	EXPECT_EQ(Lines.Last(), FString::Printf(TEXT("DONE\t%d"), Lines.Num() - 1));
	// The bound leaves out the closing DONE line, which is not a path and picture pair.
	for (int32 Index = 0; Index + 1 < Lines.Num(); ++Index)
	{
		TArray<FString> Fields;
		Lines[Index].ParseIntoArray(Fields, TEXT("\t"));
		ASSERT_EQ(Fields.Num(), 2) << TCHAR_TO_UTF8(*Lines[Index]);
		EXPECT_TRUE(Fields[1].StartsWith(Cache(TEXT("png 图")))) << TCHAR_TO_UTF8(*Fields[1]);
		EXPECT_TRUE(FPaths::FileExists(Fields[1])) << TCHAR_TO_UTF8(*Fields[1]);
	}
	// The tab after the name pins the whole first field, so a longer asset name with the same
	// beginning would not match.
	EXPECT_TRUE(Lines.ContainsByPredicate([](const FString& Line) { return Line.StartsWith(TEXT("/Game/Props/Chairs/SM_Chair\t")); }))
		<< TCHAR_TO_UTF8(*FString::Join(Lines, TEXT("\n")));
	EXPECT_TRUE(StdErr.Contains(TEXT("[thumbsPng] done - rendered "))) << TCHAR_TO_UTF8(*StdErr);
}
