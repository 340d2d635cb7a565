#pragma once

#include "CoreMinimal.h"

class UStaticMesh;

// Test-only: makes a static mesh report that its build is running (IsCompiling true, no render data) until
// the core ticker has run for FinishAfterSeconds (0 keeps it compiling until FinishCompiling).
namespace UE::StandIn::Testing
{
	void StartCompiling(UStaticMesh* Mesh, float FinishAfterSeconds);
	void FinishCompiling(UStaticMesh* Mesh);
}
