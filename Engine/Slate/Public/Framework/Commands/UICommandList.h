#pragma once

#include "CoreMinimal.h"
#include "Framework/Commands/UIAction.h"

// A list of command bindings. The plugin's menus use direct actions; the list is carried for the engine's
// signatures and holds nothing the stand-in acts on.
class FUICommandList : public TSharedFromThis<FUICommandList>
{
public:
	FUICommandList() = default;
};
