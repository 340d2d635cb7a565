#pragma once

#include "Rendering/DrawElements.h"
