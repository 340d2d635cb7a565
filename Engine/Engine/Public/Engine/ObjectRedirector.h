#pragma once

#include "UObject/ObjectRedirector.h"
