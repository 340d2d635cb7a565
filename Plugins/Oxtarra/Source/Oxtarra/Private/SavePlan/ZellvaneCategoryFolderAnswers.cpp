#include "ZellvaneCategoryFolderAnswers.h"

#include "ZellvaneCategoryFolders.h"

void FZellvaneCategoryFolderAnswers::Begin()
{
	Answers.Reset();
	bInPlan = true;
}

void FZellvaneCategoryFolderAnswers::End()
{
	Answers.Reset();
	bInPlan = false;
}

void FZellvaneCategoryFolderAnswers::Forget()
{
	Answers.Reset();
}

FString FZellvaneCategoryFolderAnswers::ResolveFolder(const FString& Root, const TArray<FString>& Segments)
{
	if (!bInPlan)
	{
		return ZellvaneCategoryFolders::ResolveFolder(Root, Segments);
	}
	// Clean segments hold no separator, so with the root's length and the count the text names the question exactly.
	const FString Question = FString::Printf(TEXT("%d:%s|%d:%s"), Root.Len(), *Root, Segments.Num(), *FString::Join(Segments, TEXT("/")));
	if (const FString* Known = Answers.Find(Question))
	{
		return *Known;
	}
	const FString Answer = ZellvaneCategoryFolders::ResolveFolder(Root, Segments);
	Answers.FindOrAdd(Question) = Answer;
	return Answer;
}
