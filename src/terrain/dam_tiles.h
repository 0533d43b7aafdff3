// Tile services of the terrain library that the 3D chart's rendering
// context calls. Stand-in until the terrain library is built: a release is
// only recorded, for the caller's tests.
#pragma once

#include "kernel/l_types.h"

// Releases a loaded tile.
void ReleaseTile(S32 tile);
// Moves up to max recorded releases, oldest first, into out; their count.
U32 DAM_u32TakeReleasedTiles(S32* out, U32 max);
