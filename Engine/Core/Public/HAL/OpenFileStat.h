#pragma once

#include "CoreTypes.h"
#include "GenericPlatform/GenericPlatformFile.h"

// Stand-in addition, not part of the engine: the time stamps and size of an open file as the system gave them
// when it was opened. A reader that records them then needs no second look-up by path, and they are those of the
// very file it read, even when the path was given another file meanwhile. A handle that can tell implements
// IOpenFileStat beside IFileHandle.
class IOpenFileStat
{
public:
	virtual ~IOpenFileStat() = default;
	virtual FFileStatData GetOpenFileStatData() const = 0;
};

namespace UE::StandIn
{
	// Invalid when the handle cannot tell: the caller then asks IPlatformFile::GetStatData.
	CORE_API FFileStatData GetOpenFileStatData(IFileHandle& Handle);
}
