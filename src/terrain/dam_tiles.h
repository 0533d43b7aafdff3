// Tile services of the terrain library that the 3D chart's rendering
// context calls (the whole library is terrain/dam_lib.h).
#pragma once

#include "terrain/dam_lib.h"
