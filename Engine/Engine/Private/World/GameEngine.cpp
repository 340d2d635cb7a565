#include "Engine/Engine.h"

#include "Engine/World.h"
#include "HAL/IConsoleManager.h"

IMPLEMENT_STANDIN_CLASS(UEngine, "/Script/Engine.Engine")

UEngine* GEngine = nullptr;

bool UEngine::Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar)
{
	const FString Line = FString(Cmd ? Cmd : TEXT("")).TrimStartAndEnd();
	if (Line.IsEmpty())
	{
		return false;
	}
	return IConsoleManager::Get().ProcessUserConsoleInput(*Line, Ar, InWorld);
}

FWorldContext& UEngine::CreateNewWorldContext(EWorldType::Type WorldType)
{
	TSharedRef<FWorldContext> Context = MakeShared<FWorldContext>();
	Context->WorldType = WorldType;
	Context->ContextHandle = FName(*FString::Printf(TEXT("Context_%d"), WorldContexts.Num()));
	WorldContexts.Add(Context);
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
