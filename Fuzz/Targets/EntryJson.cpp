#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

// An "entry.json" as another version or a hand edit left it, in a library of its own: read, listed by a scan,
// then put through the layout upgrade and the folder migration, which move files by what the record says.
// Nothing outside the entry's own folder may be touched.
namespace
{
	const TCHAR* const OutsideText = TEXT("must stay");

	FString PrepareLibrary(const uint8_t* Data, size_t Size, FString& OutEntryJson, FString& OutSentinel)
	{
		const FString Work = OxtarraFuzz::FreshFolder(TEXT("EntryJson"));
		const FString Library = FPaths::Combine(Work, TEXT("Library"));
		static bool bRootSet = false;
		if (!bRootSet)
		{
			FZellvaneSettings::Get().SetLibraryRoot(Library);
			bRootSet = true;
		}
		const FString Entry = FPaths::Combine(Library, TEXT("Assets"), TEXT("Props"), TEXT("Chair"));
		OutEntryJson = FPaths::Combine(Entry, TEXT("entry.json"));
		OutSentinel = FPaths::Combine(Work, TEXT("Outside"), TEXT("keep.txt"));
		OxtarraFuzz::WriteInput(OutEntryJson, Data, Size);
		// The files an older record of the seed corpus names, and one that a record must never reach.
		FFileHelper::SaveStringToFile(TEXT("mesh"), *FPaths::Combine(Entry, TEXT("Files"), TEXT("Game"), TEXT("Props"), TEXT("Chair.uasset")));
		FFileHelper::SaveStringToFile(OutsideText, *OutSentinel);
		return Work;
	}
}

OXTARRA_FUZZ_TARGET(EntryJson)
{
	FString EntryJson;
	FString Sentinel;
	const FString Work = PrepareLibrary(Data, Size, EntryJson, Sentinel);
	FZellvaneEntry Entry;
	if (FZellvaneManager::ReadEntryJson(EntryJson, Entry))
	{
		Entry.RecomputeTotalSize();
		ZellvanePaths::HasUnsafeThumbnailFile(FZellvaneSettings::Get().GetLibraryRoot(), Entry);
	}
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	TArray<FString> Lines;
	Manager.UpgradeLibraryLayout(false, Lines);
	Manager.MigrateEntryFoldersToStableNames(false, Lines);

	const FString Library = FPaths::Combine(Work, TEXT("Library"));
	FString Kept;
	OxtarraFuzz::Check(FFileHelper::LoadFileToString(Kept, *Sentinel) && Kept == OutsideText, "a file outside the library was changed");
	for (const TPair<FString, int64>& File : OxtarraFuzz::ListFiles(Work))
	{
		OxtarraFuzz::Check(File.Key == Sentinel || OxtarraFuzz::IsBelow(File.Key, Library), "a file appeared outside the library", File.Key);
	}
	return 0;
}
