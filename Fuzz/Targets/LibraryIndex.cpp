#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "ZellvaneSubsystem.h"

#include "Misc/Paths.h"

// The binary library index as it lies on disk: it is only a cache, so any damage means "scan instead".
OXTARRA_FUZZ_TARGET(LibraryIndex)
{
	const FString Root = OxtarraFuzz::FreshFolder(TEXT("LibraryIndex"));
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString IndexPath = FPaths::Combine(Root, FPaths::GetCleanFilename(Manager.GetLibraryIndexFilePath()));
	if (!OxtarraFuzz::WriteInput(IndexPath, Data, Size))
	{
		return 0;
	}
	TMap<FString, FZellvaneEntryPtr> Entries;
	if (Manager.LoadLibraryIndex(Root, Entries))
	{
		for (const TPair<FString, FZellvaneEntryPtr>& Pair : Entries)
		{
			OxtarraFuzz::Check(Pair.Value.IsValid(), "a loaded index holds a null entry", Pair.Key);
		}
	}
	else
	{
		OxtarraFuzz::Check(Entries.Num() == 0, "a refused index still handed out entries");
	}
	return 0;
}
