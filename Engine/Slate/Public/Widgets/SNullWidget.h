#pragma once

#include "CoreMinimal.h"

class SWidget;

// The one widget that stands for "nothing here": it takes no space and draws nothing.
class SNullWidget
{
public:
	static TSharedRef<SWidget> NullWidget;
};
