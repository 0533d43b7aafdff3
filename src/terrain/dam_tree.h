// The two triangle trees of a terrain tile: right triangles split level by
// level at the midpoint of their hypotenuse, stored as compact node records
// in the tile's blocks. Tree 1 is (A, B, D), tree 2 (C, D, B), each as apex,
// first end and second end. A node record:
//   flags F: bit 7 coarse values (x 4, else / 2); bits 5 and 6 both set: a
//   16-bit midpoint water level follows (then both cleared); bit 4 a byte
//   midpoint height delta (else 16-bit); bit 6 the parent's error (else a
//   byte error with bit 5, or 16-bit); a 16-bit midpoint normal index when
//   the tile has normals; then the children by the low four bits (1 left
//   follows, 2 right follows, 3 a 16-bit left length then both, 5, 7, 10,
//   11 and 15 with 3-byte references: block v >> 14, offset v & 16383).
// Walks use the tree's stack of 25 nodes (the root at 1) and never pass the
// tile's depth, the stack, a block's end or the tile's block count.
#pragma once

#include "kernel/l_types.h"
#include "terrain/dam_lib.h"

constexpr S32 DAM_MAX_DEPTH = 23;
constexpr S32 DAM_RADII = 24;
constexpr S32 DAM_STACK_NODES = 25;
constexpr S32 DAM_STAGE_AREAS = 16;
constexpr U32 DAM_NORMALS = 65536;

struct DamTile;

typedef struct {
  S32 x, y;  // column, row
} DamVertex;

typedef struct DamNode {
  DamVertex apex, end1, end2, mid;
  damFixed hApex, hEnd1, hEnd2, hMid;
  damFixed error;
  S32 radius;
  U16 nApex, nEnd1, nEnd2, nMid;
  damFixed wMid, wApex, wEnd1, wEnd2;
  S32 level;
  U32 id;
  S32 step;
  U8 flags;
  // Child records: block and byte offset, block -1 for none.
  S32 leftBlock, leftOffset, rightBlock, rightOffset;
  S32 block;
} DamNode;

typedef struct DamTree {
  struct DamTile* tile;
  S32 depth;
  DamVertex corner[3];
  damFixed height[3];
  U16 normal[3];
  damFixed water[3];
  S32 firstBlock, blockCount;
  DamNode nodes[DAM_STACK_NODES];
  S32 current;
  void* stageData[DAM_STAGE_AREAS];
  U32 stageSize[DAM_STAGE_AREAS];
} DamTree;

// A face found by a lookup: its three vertices in grid units x 8 with
// heights.
typedef struct {
  DF_Point3d v[3];
} DamFace;

extern float DamTile_sNormTable[DAM_NORMALS][3];

void DamTile_InitNormalsTable(void);
void DamTree_DamTree(DamTree* pTree, struct DamTile* pTile);
void DamTree_InitDamTree(DamTree* pTree);
void DamTree_Destructor(DamTree* pTree);
void DamTree_ReleaseDamTree(DamTree* pTree);
bool DamTree_ReserveStageData(DamTree* pTree, S32 nStage, U32 u32Size);
void DamTree_ReleaseStage(DamTree* pTree, S32 nStage);
void DamNode_DamNode(DamNode* pNode);

// The geometry of a root (no parent) or of a parent's child on a side;
// then, with a record, its decoding from the block's bytes. 0, or -11 for
// a record that does not fit its block or names a block past the tile's.
S32 DamNode_InitBlockNode(DamTree* pTree, DamNode* pNode, const DamNode* pParent, S32 nSide, const U8* pBlock,
                          S32 nBlock, S32 nOffset);

// The loaded bytes of a tile's block, touched on the use list; none when
// the block cannot be had (no free entry, or its load failed).
const U8* DamTile_pBlockBytes(struct DamTile* pTile, S32 nBlock);

// The level radii for a level scale; FALSE when scale + depth passes the
// table (levels 0..23).
bool DamTile_SetRadii(struct DamTile* pTile, S32 nLevelScale);

// P in grid units x 8: 1 with height and water level (and face) when P lies
// in the tree, 0 when not or when a block cannot be had, -11 for a bad tile.
S32 DamTree_GetMeshValue(DamTree* pTree, S32 nX, S32 nY, damFixed* pHeight, damFixed* pWater, DamFace* pFace);
// Kind 1: damFixed dataset coordinates; 2: relative to the tile; 3: grid
// units x 8. Tree 1 first. 1 with a value, 0 without, -11 for a bad tile.
S32 DamTile_GetMeshValue(struct DamTile* pTile, damFixed x, damFixed y, S32 nKind, damFixed* pHeight,
                         damFixed* pWater, DamFace* pFace);
// Whether P (grid units x 8) lies in the node's triangle (edges inside).
bool DamNode_Contains(const DamNode* pNode, S32 nX, S32 nY);
