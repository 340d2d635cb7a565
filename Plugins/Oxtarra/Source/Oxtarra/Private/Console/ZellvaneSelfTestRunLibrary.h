#pragma once

#include "CoreMinimal.h"

// The library the saving phases of the self-test work in, so they never read, write or delete anything in the
// user's libraries: "__SelfTestRun" in "Saved/ZellvaneSelfTestRun" of the open project. Enter registers it (or
// reuses a registration of that folder) and makes it active; Leave switches back to the library that was active
// and unregisters it. The folder itself stays on disk unless the caller asks to drop it once it holds no entry.
class OXTARRA_API FZellvaneSelfTestRunLibrary
{
public:
	static FString GetFolder();

	bool Enter();
	void Leave(bool bDeleteFolderWhenEmpty);

	const FString& GetName() const { return Name; }

private:
	FString PreviousActive;
	FString Name;
	bool bEntered = false;
};
