#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "IImageWrapper.h"
#include "IImageWrapperModule.h"

// A JPEG thumbnail as older packages store them: through the image wrapper with its decode limits.
OXTARRA_FUZZ_TARGET(JpegImage)
{
	OxtarraFuzz::GetSandbox();
	IImageWrapperModule& Module = UE::StandIn::GetImageWrapperModule();
	Module.DetectImageFormat(Data, (int64)Size);
	const TSharedPtr<IImageWrapper> Wrapper = Module.CreateImageWrapper(EImageFormat::JPEG);
	TArray<uint8> Raw;
	if (Wrapper.IsValid() && Wrapper->SetCompressed(Data, (int64)Size) && Wrapper->GetRaw(ERGBFormat::RGBA, 8, Raw))
	{
		OxtarraFuzz::Check((int64)Raw.Num() == Wrapper->GetWidth() * Wrapper->GetHeight() * 4, "decoded size does not match the header");
		// What a package thumbnail becomes on its way to the panel.
		const TSharedPtr<IImageWrapper> Png = Module.CreateImageWrapper(EImageFormat::PNG);
		if (Wrapper->GetWidth() * Wrapper->GetHeight() <= 1024 * 1024 &&
			Png->SetRaw(Raw.GetData(), Raw.Num(), (int32)Wrapper->GetWidth(), (int32)Wrapper->GetHeight(), ERGBFormat::RGBA, 8))
		{
			OxtarraFuzz::Check(Png->GetCompressed().Num() > 0, "a decoded JPEG did not encode as PNG");
		}
	}
	return 0;
}
