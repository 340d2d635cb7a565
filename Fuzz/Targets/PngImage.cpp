#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneThumbnails.h"

#include "IImageWrapper.h"
#include "IImageWrapperModule.h"

// A thumbnail PNG from a bundle, a shared folder or a package: through the image wrapper with its decode limits,
// and through the plugin's own checks that judge library pictures.
OXTARRA_FUZZ_TARGET(PngImage)
{
	OxtarraFuzz::GetSandbox();
	const TArray<uint8> Png = OxtarraFuzz::ToArray(Data, Size);
	const TSharedPtr<IImageWrapper> Wrapper = UE::StandIn::GetImageWrapperModule().CreateImageWrapper(EImageFormat::PNG);
	TArray<uint8> Raw;
	if (Wrapper.IsValid() && Wrapper->SetCompressed(Png.GetData(), Png.Num()) && Wrapper->GetRaw(ERGBFormat::BGRA, 8, Raw))
	{
		OxtarraFuzz::Check((int64)Raw.Num() == Wrapper->GetWidth() * Wrapper->GetHeight() * 4, "decoded size does not match the header");
	}
	TArray<uint8> Bgra;
	int32 Width = 0;
	int32 Height = 0;
	if (ZellvaneThumbnails::DecodePngBgra(Png, Bgra, Width, Height))
	{
		OxtarraFuzz::Check((int64)Bgra.Num() == (int64)Width * Height * 4, "decoded size does not match the picture");
	}
	ZellvaneThumbnails::LooksLikeBlankPng(Png);
	ZellvaneThumbnails::LooksLikeTransparentThumbnailPng(Png);
	ZellvaneSubsystem::IsRealThumbnailPng(Png);
	return 0;
}
