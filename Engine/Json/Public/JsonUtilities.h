#pragma once

// The JsonUtilities module's umbrella header.
#include "Json.h"
#include "JsonObjectConverter.h"
