#pragma once

#include "CoreMinimal.h"

// The units of the sizes that log lines and reports print as "MB" and "GB": binary, 1 MB = 1,048,576 bytes.
// Doubles, so that a count of bytes divided by one of them keeps its fraction.
namespace ZellvaneByteUnits
{
	inline constexpr double BytesPerMegabyte = 1048576.0;
	inline constexpr double BytesPerGigabyte = 1073741824.0;
}
