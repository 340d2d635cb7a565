#pragma once

#include "CoreMinimal.h"
#include "ZellvaneCaseSensitivePathMap.h"

// What one save plan learns about the files it copies from: which exist and how large they are. A plan asks
// the same few source folders about thousands of names (each package, each possible companion file), so a
// folder asked about often enough is listed once and answered from the listing; a folder asked about rarely
// is asked file by file, so one asset from a huge folder costs no listing of it. Sizes found are kept.
// Anything that writes into the source folders while the plan is built (saving a package that was only in
// memory) must call Forget, or the plan would miss the files it wrote. Outside a plan (between Begin and End)
// every question goes to the disk and nothing is kept. Game thread only.
class OXTARRA_API FZellvaneSourceFileFacts
{
public:
	// Questions about one folder answered file by file before the folder is listed.
	static constexpr int32 QuestionsBeforeListing = 4;

	void Begin();
	void End();
	void Forget();
	// As FPaths::FileExists: a regular file (or a link to one) of exactly this name.
	bool FileExists(const FString& File);
	// As IFileManager::FileSize: -1 when the file does not exist.
	int64 FileSize(const FString& File);
	int32 GetListedFolderCount() const;

private:
	struct FFolder
	{
		int32 Questions = 0;
		bool bListed = false;
		FZellvaneCaseSensitivePathSet Files;
	};

	void List(const FString& Folder, FFolder& Out);

	TZellvaneCaseSensitivePathMap<FFolder> Folders;
	TZellvaneCaseSensitivePathMap<int64> Sizes;
	int32 ListedFolderCount = 0;
	bool bInPlan = false;
};
