#pragma once

#include "PackageByteWriter.h"

namespace UE::StandIn::Package
{
	// Writes a summary in the layout its own file versions call for (the mirror of ReadSummary).
	void WriteSummary(FByteWriter& Writer, const FPackageFileSummary& Summary);
}
