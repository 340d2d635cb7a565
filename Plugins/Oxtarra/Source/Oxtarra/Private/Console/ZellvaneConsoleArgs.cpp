#include "ZellvaneCommands.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Misc/CString.h"
#include "Modules/ModuleManager.h"

namespace ZellvaneCommands
{
	TArray<FString> JoinQuotedArguments(const TArray<FString>& Words)
	{
		TArray<FString> Args;
		int32 Index = 0;
		while (Index < Words.Num())
		{
			const FString& Word = Words[Index++];
			if (!Word.StartsWith(TEXT("\"")))
			{
				Args.Add(Word);
				continue;
			}
			// A word that is a lone quote opens a group; it does not also close it.
			FString Joined = Word;
			bool bClosed = Word.Len() > 1 && Word.EndsWith(TEXT("\""));
			while (!bClosed && Index < Words.Num())
			{
				Joined += TEXT(" ") + Words[Index];
				bClosed = Words[Index++].EndsWith(TEXT("\""));
			}
			Joined.RemoveFromStart(TEXT("\""));
			if (bClosed)
			{
				Joined.RemoveFromEnd(TEXT("\""));
			}
			Args.Add(Joined);
		}
		return Args;
	}

	TArray<FAssetData> FindPackageAssets(const FString& PackageName)
	{
		TArray<FAssetData> Assets;
		IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
		Registry.GetAssetsByPackageName(FName(*PackageName), Assets);
		return Assets;
	}

	int32 ParseMaxCountArgument(const TArray<FString>& Args, int32 Index)
	{
		if (!Args.IsValidIndex(Index) || Args[Index].IsEmpty())
		{
			return MAX_int32;
		}
		return FMath::Max(1, FCString::Atoi(*Args[Index]));
	}
}
