#include "OxtarraTestEnvironment.h"
#include "ZellvaneCategoryFolderAnswers.h"
#include "ZellvaneCategoryFolders.h"

#include "HAL/FileManager.h"
#include "Misc/Paths.h"

class CategoryFolderAnswers : public FOxtarraTestEnvironment
{
protected:
	FString Root() const { return FPaths::Combine(RootDir, TEXT("Library/Assets")); }
	void MakeFolder(const TCHAR* Relative) const { IFileManager::Get().MakeDirectory(*FPaths::Combine(Root(), Relative), true); }

	// Existing folders in other letter case, a missing one, a missing parent, nothing at all.
	static TArray<TArray<FString>> Questions()
	{
		return {{TEXT("Trees")}, {TEXT("trees")}, {TEXT("TREES"), TEXT("pines")}, {TEXT("Props")}, {TEXT("New")}, {TEXT("new"), TEXT("Deep")}, {}, {TEXT("Trees"), TEXT("Asset")}};
	}
};

// Before a plan, in it, once it forgot and after it, the answers are the disk's; within a plan the first answer
// for a category stands until the plan forgets, so one listing serves every item.
TEST_F(CategoryFolderAnswers, AnswerAsTheDiskAndKeepTheFirstAnswerOnlyUntilForgotten)
{
	MakeFolder(TEXT("trees/Pines"));
	MakeFolder(TEXT("props"));
	FZellvaneCategoryFolderAnswers Answers;
	const auto ExpectDisk = [&](const char* Stage) {
		for (const TArray<FString>& Segments : Questions())
		{
			EXPECT_EQ(Answers.ResolveFolder(Root(), Segments), ZellvaneCategoryFolders::ResolveFolder(Root(), Segments))
				<< Stage << ": " << TCHAR_TO_UTF8(*FString::Join(Segments, TEXT("/")));
		}
	};
	ExpectDisk("before the plan");
	Answers.Begin();
	ExpectDisk("first answers of the plan");
	TArray<FString> Kept;
	for (const TArray<FString>& Segments : Questions())
	{
		Kept.Add(Answers.ResolveFolder(Root(), Segments));
	}

	// Folders appear in another spelling: a plan that has not forgotten gives its first answers again.
	MakeFolder(TEXT("NEW/deep"));
	MakeFolder(TEXT("Trees"));
	for (int32 Index = 0; Index < Kept.Num(); ++Index)
	{
		EXPECT_EQ(Answers.ResolveFolder(Root(), Questions()[Index]), Kept[Index]) << Index;
	}
	EXPECT_EQ(Answers.ResolveFolder(Root(), {TEXT("new")}), FPaths::Combine(Root(), TEXT("NEW"))) << "a new question is asked of the disk";
	EXPECT_EQ(Answers.ResolveFolder(FPaths::Combine(Root(), TEXT("props")), {TEXT("New")}), FPaths::Combine(Root(), TEXT("props/New")))
		<< "another root is another question";

	Answers.Forget();
	ExpectDisk("after forgetting");
	Answers.End();
	IFileManager::Get().DeleteDirectory(*FPaths::Combine(Root(), TEXT("NEW")), false, true);
	ExpectDisk("after the plan");
}
