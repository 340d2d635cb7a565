/*
 * Provides the image wrapper module: it detects a format from the leading bytes and creates the
 * matching wrapper. The module is registered with the module manager under a name, and
 * GetImageWrapperModule loads it by that same name.
 */
#include "IImageWrapperModule.h"

#include "Modules/ModuleManager.h"

#include "JpegImageWrapper.h"
#include "PngImageWrapper.h"

#include <cstring>

namespace
{
	class FImageWrapperModule : public IImageWrapperModule
	{
	public:
		TSharedPtr<IImageWrapper> CreateImageWrapper(const EImageFormat InFormat) override
		{
			switch (InFormat)
			{
			case EImageFormat::PNG:
				return MakeShared<FPngImageWrapper>();
			case EImageFormat::JPEG:
			// Both JPEG formats share one wrapper, which learns from the header whether the
			// picture is grey.
			case EImageFormat::GrayscaleJPEG:
				return MakeShared<FJpegImageWrapper>();
			default:
				UE_LOG(LogImageWrapper, Warning, TEXT("image format %d is not supported by the stand-in (PNG and JPEG only)"), (int32)InFormat);
				return nullptr;
			}
		}

		EImageFormat DetectImageFormat(const void* InCompressedData, int64 InCompressedSize) override
		{
			static constexpr uint8 Png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
			static constexpr uint8 Jpeg[] = {0xFF, 0xD8, 0xFF};
			const uint8* Bytes = (const uint8*)InCompressedData;
			// The size is tested before memcmp, so short input is never read past its end.
			if (Bytes && InCompressedSize >= 8 && std::memcmp(Bytes, Png, sizeof(Png)) == 0)
			{
				return EImageFormat::PNG;
			}
			if (Bytes && InCompressedSize >= 3 && std::memcmp(Bytes, Jpeg, sizeof(Jpeg)) == 0)
			{
				return EImageFormat::JPEG;
			}
			// BMP is recognised but has no wrapper: CreateImageWrapper returns null for it.
			if (Bytes && InCompressedSize >= 2 && Bytes[0] == 'B' && Bytes[1] == 'M')
			{
				return EImageFormat::BMP;
			}
			return EImageFormat::Invalid;
		}
	};
}

namespace UE::StandIn
{
	// The module manager owns the one instance; asking for it starts the module when needed.
	IImageWrapperModule& GetImageWrapperModule()
	{
		return FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
	}
}

namespace UE::StandIn::ImageWrapper::Private
{
	bool RegisterImageWrapperModule()
	{
		// Registers only a factory; the module object is made when the manager calls it.
		FModuleManager::Get().RegisterStaticallyLinkedModule(FName(TEXT("ImageWrapper")), []() -> IModuleInterface* { return new FImageWrapperModule(); });
		return true;
	}
}
