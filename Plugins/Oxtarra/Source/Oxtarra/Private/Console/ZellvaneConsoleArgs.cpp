/*
 * Turns the raw words of a console command into checked arguments and looks up the assets of a
 * package. JoinQuotedArguments rebuilds quoted text first, giving a list whose positions
 * CheckKnownWords and ParseMaxCountArgument can work with. No state is kept between calls.
 */
#include "ZellvaneCommands.h"

#include "ZellvaneLog.h"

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
			// The words "My and Props" become the one argument My Props, while "" closes itself at
			// once and yields an empty argument.
			bool bClosed = Word.Len() > 1 && Word.EndsWith(TEXT("\""));
			while (!bClosed && Index < Words.Num())
			{
				Joined += TEXT(" ") + Words[Index];
				bClosed = Words[Index++].EndsWith(TEXT("\""));
			}
			Joined.RemoveFromStart(TEXT("\""));
			// A group that is left open runs to the last word and loses only its opening quote.
			if (bClosed)
			{
				Joined.RemoveFromEnd(TEXT("\""));
			}
			Args.Add(Joined);
		}
		return Args;
	}

	bool CheckKnownWords(const FString& Command, const TArray<FString>& Args, const FZellvaneKnownWords& Known, const FString& Usage)
	{
		int32 Values = 0;
		for (int32 Index = 0; Index < Args.Num(); ++Index)
		{
			const FString& Arg = Args[Index];
			const bool bSwitch = Known.Switches.ContainsByPredicate([&Arg](const FString& Word) { return Word.Equals(Arg, ESearchCase::IgnoreCase); })
				|| (Index == 0 && !Known.FirstWordPrefix.IsEmpty() && Arg.StartsWith(Known.FirstWordPrefix, ESearchCase::IgnoreCase));
			if (bSwitch)
			{
				continue;
			}
			// Switches were skipped above and use up no allowance: with MaxValues 1, a second
			// plain word is refused however many switches surround it.
			const bool bValue = (Known.bValuesMayBeginWithDash || !Arg.StartsWith(TEXT("-"))) && Values < Known.MaxValues;
			if (!bValue)
			{
				UE_LOG(LogOxtarra, Warning, TEXT("%s: unknown word \"%s\" - nothing was changed"), *Command, *Arg);
				UE_LOG(LogOxtarra, Warning, TEXT("%s"), *Usage);
				return false;
			}
			++Values;
		}
		return true;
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
		// Atoi gives 0 for text without a number, so abc, 0 and -5 all become 1.
		return FMath::Max(1, FCString::Atoi(*Args[Index]));
	}
}
