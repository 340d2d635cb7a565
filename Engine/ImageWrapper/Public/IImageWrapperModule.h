#pragma once

#include "CoreMinimal.h"
#include "IImageWrapper.h"

// The module that makes image wrappers: PNG (libspng) and JPEG (libturbojpeg).
class IImageWrapperModule
{
public:
	virtual ~IImageWrapperModule() = default;

	// Null for a format the stand-in does not handle (logged).
	virtual TSharedPtr<IImageWrapper> CreateImageWrapper(const EImageFormat InFormat) = 0;
	// Recognises a compressed picture by its signature; Invalid when unknown.
	virtual EImageFormat DetectImageFormat(const void* InCompressedData, int64 InCompressedSize) = 0;
};

namespace UE::StandIn
{
	// The module's one instance. FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName("ImageWrapper"))
	// hands out this same object once the module manager knows the module.
	IImageWrapperModule& GetImageWrapperModule();
}
