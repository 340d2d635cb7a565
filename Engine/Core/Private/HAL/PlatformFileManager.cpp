/*
 * Keeps the chain of file layers, from an atomic topmost pointer down to the physical layer. Each
 * layer holds the link to the one below. ChainMutex guards changes and searches, while
 * GetPlatformFile reads the top without locking.
 */
#include "HAL/PlatformFileManager.h"

#include "HAL/PhysicalPlatformFile.h"
#include "Misc/CString.h"

FPlatformFileManager::FPlatformFileManager()
	: TopmostPlatformFile(&GetPlatformPhysical())
{
}

FPlatformFileManager& FPlatformFileManager::Get()
{
	// Never destroyed: worker threads and static destructors may still touch files at exit.
	static FPlatformFileManager* Manager = new FPlatformFileManager();
	return *Manager;
}

IPlatformFile& FPlatformFileManager::GetPlatformPhysical()
{
	static FPhysicalPlatformFile* Physical = new FPhysicalPlatformFile();
	return *Physical;
}

IPlatformFile& FPlatformFileManager::GetPlatformFile()
{
	return *TopmostPlatformFile.load(std::memory_order_acquire);
}

void FPlatformFileManager::SetPlatformFile(IPlatformFile& NewTopmostPlatformFile)
{
	std::lock_guard<std::mutex> Lock(ChainMutex);
	// Unlike InsertPlatformFile, this sets no link: the new top must already lead to the layers
	// below.
	TopmostPlatformFile.store(&NewTopmostPlatformFile, std::memory_order_release);
}

IPlatformFile* FPlatformFileManager::FindPlatformFile(const TCHAR* Name)
{
	std::lock_guard<std::mutex> Lock(ChainMutex);
	for (IPlatformFile* Layer = TopmostPlatformFile.load(); Layer; Layer = Layer->GetLowerLevel())
	{
		if (FCString::Stricmp(Layer->GetName(), Name) == 0)
		{
			return Layer;
		}
	}
	return nullptr;
}

void FPlatformFileManager::RemovePlatformFile(IPlatformFile* PlatformFileToRemove)
{
	std::lock_guard<std::mutex> Lock(ChainMutex);
	IPlatformFile* Upper = nullptr;
	// Upper trails one layer behind, so it can be linked past the removed one; a layer not in the
	// chain changes nothing.
	for (IPlatformFile* Layer = TopmostPlatformFile.load(); Layer; Upper = Layer, Layer = Layer->GetLowerLevel())
	{
		// The physical layer stays, as removing it from the top would leave a null pointer there.
		if (Layer != PlatformFileToRemove || Layer == &GetPlatformPhysical())
		{
			continue;
		}
		if (Upper)
		{
			Upper->SetLowerLevel(Layer->GetLowerLevel());
		}
		else
		{
			TopmostPlatformFile.store(Layer->GetLowerLevel(), std::memory_order_release);
		}
		return;
	}
}

bool FPlatformFileManager::InsertPlatformFile(IPlatformFile* NewPlatformFile)
{
	if (!NewPlatformFile)
	{
		return false;
	}
	std::lock_guard<std::mutex> Lock(ChainMutex);
	// Linked before it is published, so a reader without the lock finds the lower layers already
	// attached.
	NewPlatformFile->SetLowerLevel(TopmostPlatformFile.load());
	TopmostPlatformFile.store(NewPlatformFile, std::memory_order_release);
	return true;
}
