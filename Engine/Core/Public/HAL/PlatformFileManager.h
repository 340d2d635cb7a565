#pragma once

#include "CoreTypes.h"
#include "GenericPlatform/GenericPlatformFile.h"

#include <atomic>
#include <mutex>

// Owns the chain of file layers and hands out the topmost. The physical layer is always at the bottom.
// Layers may be put on and taken off while other threads use the chain: a caller keeps the layer it got.
class FPlatformFileManager
{
public:
	static FPlatformFileManager& Get();

	IPlatformFile& GetPlatformFile();
	// The new topmost layer must already have its lower level set (Initialize or SetLowerLevel).
	void SetPlatformFile(IPlatformFile& NewTopmostPlatformFile);
	IPlatformFile* FindPlatformFile(const TCHAR* Name);
	// Takes a layer out of the chain, wherever it is, joining its upper and lower neighbours.
	void RemovePlatformFile(IPlatformFile* PlatformFileToRemove);
	// Puts a layer on top of the current chain.
	bool InsertPlatformFile(IPlatformFile* NewPlatformFile);
	static IPlatformFile& GetPlatformPhysical();

private:
	FPlatformFileManager();

	std::mutex ChainMutex;
	std::atomic<IPlatformFile*> TopmostPlatformFile;
};
