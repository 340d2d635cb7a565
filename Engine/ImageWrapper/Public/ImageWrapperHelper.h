#pragma once

#include "CoreMinimal.h"

namespace UE::StandIn
{
	// Hands a stored thumbnail on as PNG: a JPEG (as editors store thumbnails since 5.1) is decoded and
	// encoded again; a PNG is checked by decoding its header and passed on as it is. Out gives the size.
	bool ConvertThumbnailToPNG(const TArray<uint8>& Compressed, TArray<uint8>& OutPNG, int32& OutWidth, int32& OutHeight, FString& OutError);
}
