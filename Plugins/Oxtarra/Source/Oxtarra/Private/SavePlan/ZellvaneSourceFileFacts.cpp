#include "ZellvaneSourceFileFacts.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/Paths.h"

void FZellvaneSourceFileFacts::Begin()
{
	Forget();
	bInPlan = true;
}

void FZellvaneSourceFileFacts::End()
{
	Forget();
	bInPlan = false;
}

void FZellvaneSourceFileFacts::Forget()
{
	Folders.Reset();
	Sizes.Reset();
	ListedFolderCount = 0;
}

bool FZellvaneSourceFileFacts::FileExists(const FString& File)
{
	if (!bInPlan)
	{
		return FPaths::FileExists(File);
	}
	if (const int64* Size = Sizes.Find(File))
	{
		return *Size >= 0;
	}
	FFolder& Folder = Folders.FindOrAdd(FPaths::GetPath(File));
	if (!Folder.bListed && ++Folder.Questions <= QuestionsBeforeListing)
	{
		return FPaths::FileExists(File);
	}
	if (!Folder.bListed)
	{
		List(FPaths::GetPath(File), Folder);
	}
	return Folder.Files.Contains(FPaths::GetCleanFilename(File));
}

int64 FZellvaneSourceFileFacts::FileSize(const FString& File)
{
	if (const int64* Known = Sizes.Find(File))
	{
		return *Known;
	}
	const int64 Size = IFileManager::Get().FileSize(*File);
	// A missing file is asked again: only a found one is a fact for the rest of the plan.
	if (bInPlan && Size >= 0)
	{
		Sizes.FindOrAdd(File) = Size;
	}
	return Size;
}

int32 FZellvaneSourceFileFacts::GetListedFolderCount() const
{
	return ListedFolderCount;
}

// Names only: the kind of each entry comes with the listing, so no file is looked at on its own. A folder that
// cannot be listed holds no file, as each file's own check would find.
void FZellvaneSourceFileFacts::List(const FString& Folder, FFolder& Out)
{
	Out.bListed = true;
	++ListedFolderCount;
	FPlatformFileManager::Get().GetPlatformFile().IterateDirectory(*Folder, [&Out](const TCHAR* Path, bool bIsDirectory) {
		if (!bIsDirectory)
		{
			Out.Files.Add(FPaths::GetCleanFilename(FString(Path)));
		}
		return true;
	});
}
