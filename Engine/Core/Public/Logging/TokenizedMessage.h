#pragma once

#include "CoreTypes.h"

// How serious a message is; notification filters show messages at or above a severity (lower values are worse).
namespace EMessageSeverity
{
	enum Type
	{
		CriticalError = 0,
		Error = 1,
		PerformanceWarning = 2,
		Warning = 3,
		Info = 4,
	};
}
