#pragma once

#include "CoreMinimal.h"
#include "IImageWrapper.h"
#include "Modules/ModuleInterface.h"

// The module that makes image wrappers: PNG (libspng) and JPEG (libturbojpeg).
class IImageWrapperModule : public IModuleInterface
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

namespace UE::StandIn::ImageWrapper::Private
{
	// Registers the module "ImageWrapper" with the module manager; called from this header, so the module is
	// known whatever the link order: code that can name the module's interface includes this header.
	bool RegisterImageWrapperModule();
	inline const bool GImageWrapperModuleRegistered = RegisterImageWrapperModule();
}
