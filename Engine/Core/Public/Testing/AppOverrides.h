#pragma once

#include "CoreTypes.h"

// Test hook for FApp's unattended flag, which otherwise comes from the command line.
struct FAppOverrides
{
	static void SetUnattended(bool bUnattended);
	static void ClearUnattended();
};
