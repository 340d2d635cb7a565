/*
 * Routes console input and keeps the engine's list of world contexts. Exec answers one command
 * itself and passes other input to the console manager, while the context functions add, remove
 * and find entries in WorldContexts by the world they hold.
 */
#include "Engine/Engine.h"

#include "Engine/World.h"
#include "HAL/IConsoleManager.h"

IMPLEMENT_STANDIN_CLASS(UEngine, "/Script/Engine.Engine")

UEngine* GEngine = nullptr;

namespace
{
	// Every console command and variable with its help, sorted by name, so a user can see what the console offers.
	void DumpConsoleCommands(FOutputDevice& Ar)
	{
		TArray<TPair<FString, IConsoleObject*>> Objects;
		IConsoleManager::Get().ForEachConsoleObjectThatStartsWith(FConsoleObjectVisitor::CreateLambda(
			[&Objects](const TCHAR* Name, IConsoleObject* Object) { Objects.Add({FString(Name), Object}); }));
		// Sorted without regard to case, so r.B comes right after R.a instead of being split off
		// by its lowercase letter.
		Objects.Sort([](const TPair<FString, IConsoleObject*>& A, const TPair<FString, IConsoleObject*>& B)
		{
			return A.Key.Compare(B.Key, ESearchCase::IgnoreCase) < 0;
		});
		for (const TPair<FString, IConsoleObject*>& Pair : Objects)
		{
			const TCHAR* Kind = Pair.Value->AsCommand() ? TEXT("command") : TEXT("variable");
			Ar.Logf(TEXT("%s (%s): %s"), *Pair.Key, Kind, Pair.Value->GetHelp());
		}
		Ar.Logf(TEXT("%d console object(s)"), Objects.Num());
	}
}

bool UEngine::Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar)
{
	// A null command counts as an empty one, and blank input returns false as not handled.
	const FString Line = FString(Cmd ? Cmd : TEXT("")).TrimStartAndEnd();
	if (Line.IsEmpty())
	{
		return false;
	}
	if (Line.Equals(TEXT("DumpConsoleCommands"), ESearchCase::IgnoreCase))
	{
		DumpConsoleCommands(Ar);
		return true;
	}
	return IConsoleManager::Get().ProcessUserConsoleInput(*Line, Ar, InWorld);
}

FWorldContext& UEngine::CreateNewWorldContext(EWorldType::Type WorldType)
{
	TSharedRef<FWorldContext> Context = MakeShared<FWorldContext>();
	Context->WorldType = WorldType;
	Context->ContextHandle = FName(*FString::Printf(TEXT("Context_%d"), WorldContexts.Num()));
	WorldContexts.Add(Context);
	// The array holds shared references, so this reference stays valid when WorldContexts later
	// grows; it may dangle once DestroyWorldContext drops the entry.
	return *Context;
}

void UEngine::DestroyWorldContext(UWorld* InWorld)
{
	WorldContexts.RemoveAll([InWorld](const TSharedRef<FWorldContext>& Context) { return Context->World() == InWorld; });
}

FWorldContext* UEngine::GetWorldContextFromWorld(const UWorld* InWorld)
{
	for (const TSharedRef<FWorldContext>& Context : WorldContexts)
	{
		if (Context->World() == InWorld)
		{
			return &Context.Get();
		}
	}
	return nullptr;
}
