#pragma once

#include "CoreMinimal.h"

// The Engine module's C++ classes bind to the class table from here: every header of an Engine class includes
// this, so loading a package makes objects of the C++ types (UStaticMesh, UTexture2D...) whatever the link
// order, as soon as any code that can name those types is linked.
namespace UE::StandIn::EngineClasses::Private
{
	bool RegisterEngineClasses();
	inline const bool GEngineClassesRegistered = RegisterEngineClasses();
}
