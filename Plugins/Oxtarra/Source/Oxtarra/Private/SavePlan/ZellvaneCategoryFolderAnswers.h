#pragma once

#include "CoreMinimal.h"
#include "ZellvaneCaseSensitivePathMap.h"

// Where each category folder of one save plan's items is. Every item asks for its entry folder, and a category
// folder that is not there yet (a first save into it) is searched for by listing and sorting its parent folder,
// once per item. While the items are built, the first answer for a category is given again: the plan itself makes
// a category folder only by moving an entry, and calls Forget when it does, so a folder made meanwhile is seen.
// Outside the items' stage (between Begin and End) every answer comes from the disk and nothing is kept. Game
// thread only.
class OXTARRA_API FZellvaneCategoryFolderAnswers
{
public:
	void Begin();
	void End();
	void Forget();
	// As ZellvaneCategoryFolders::ResolveFolder.
	FString ResolveFolder(const FString& Root, const TArray<FString>& Segments);

private:
	TZellvaneCaseSensitivePathMap<FString> Answers;
	bool bInPlan = false;
};
