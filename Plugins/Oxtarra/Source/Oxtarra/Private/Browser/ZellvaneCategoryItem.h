#pragma once

#include "CoreMinimal.h"

struct FZellvaneCategoryItem;
using FZellvaneCategoryItemPtr = TSharedPtr<FZellvaneCategoryItem>;

// One node of the panel's category tree. The tree is rebuilt whole; a node is never patched in place except
// for its count, which every filter run recounts.
struct FZellvaneCategoryItem
{
	// The category path ("/"-separated); "全部" on the all-categories node.
	FString FullPath;
	// The last segment ("Uncategorized" shows as "未分类"); "全部" on the all-categories node.
	FString DisplayName;
	int32 Count = 0;
	// Only the all-categories node, whose selection stands for "__ALL__".
	bool bIsAll = false;
	TArray<FZellvaneCategoryItemPtr> Children;
};
