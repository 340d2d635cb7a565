#pragma once

#include "CoreTypes.h"

// Stand-in: the engine's content roots follow the project file and the plugins. This counts the changes of those
// inputs; a cache of folders derived from them keeps the count it was made at and is made again once the count
// moved on.
namespace UE::StandIn
{
	uint64 GetContentRootsVersion();
	void NoteContentRootsChanged();
}
