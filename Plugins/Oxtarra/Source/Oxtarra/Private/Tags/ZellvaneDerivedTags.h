#pragma once

#include "CoreMinimal.h"

// Automatic tags that repeat what the entry's own fields show (type, source, category, size, engine version). The
// library derives them, so the details pane shows no chip for them and the add-tag menu never offers them.
namespace ZellvaneDerivedTags
{
	inline bool IsFieldEchoTag(const FString& Tag)
	{
		static const TCHAR* const Prefixes[] = {TEXT("类型:"), TEXT("来源:"), TEXT("分类:"), TEXT("体积:"), TEXT("版本:")};
		for (const TCHAR* Prefix : Prefixes)
		{
			if (Tag.StartsWith(Prefix, ESearchCase::IgnoreCase))
			{
				return true;
			}
		}
		return false;
	}
}
