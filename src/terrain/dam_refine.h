// Screen-error refinement of a tile's triangle trees: a node is split into
// its children when its bounding sphere, widened by its error seen at the
// camera's focal length, holds the eye, and when it is inside the view
// frustum; the result is a triangle list in damFixed with optional normal
// indices, water levels and texture coordinates. Blocks of deeper nodes are
// loaded on demand through the block cache.
#pragma once

#include "kernel/l_types.h"
#include "terrain/dam_camera.h"
#include "terrain/dam_tile.h"

// One tree for the eye E relative to the tile: the vertex count written
// (grid units x 8 and heights), three a triangle, while more than 3 of the
// capacity's slots remain. Screen error 0 splits every stored node; a
// negative one splits every node inside the frustum.
S32 DamTree_RefineTreeScreen(DamTree* pTree, const DamCamera* pCamera, const DF_Point3d* pEye, damFixed screenError,
                             S64 lambda, DF_Point3d* pVerts, U16* pNormals, damFixed* pWater, S32 nCapacity);
// Both trees for the camera: vertices in fixed dataset coordinates, water
// depths and texture coordinates (two a vertex, 0..65535 across the tile)
// when asked; the vertex count.
S32 DamTile_RefineTileMesh_Fix(DamTile* pTile, DamCamera* pCamera, DF_Point3d* pVerts, damFixed* pWaterDepth,
                               S32* pTexCoords, S32 nCapacity);
