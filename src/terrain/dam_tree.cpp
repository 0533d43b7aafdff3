// The triangle trees: node geometry from the parent, node records decoded
// from the tile's blocks, the level radii, the normals table and the height
// lookup. Every read of a record is bounded by the tile's block size, every
// reference by its block count, and every walk by the tile's depth and the
// node stack; a record that breaks one makes the tile bad (-11, logged).
#include "terrain/dam_tree.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "terrain/dam_tile.h"

// Answers height and water lookups by walking a tile's two trees. DamTile_GetMeshValue turns a
// position into grid units x 8 and asks the trees in turn; DamTree_GetMeshValue decodes the root,
// then one child per level into the tree's node stack, until the side holding the point has no
// child, and interpolates over that half. Each node is built from its parent's vertices plus its
// own record. The stack belongs to the tree, so a second lookup overwrites the nodes of the first.
// DamTile_SetRadii has to run before nodes are built, as they copy their radius from its table.
float DamTile_sNormTable[DAM_NORMALS][3];

namespace {

bool s_bNormalsBuilt = false;

// A height kept inside a range no sum of a record's values can leave.
constexpr S64 HEIGHT_LIMIT = 1 << 29;
// Two clamped values add or subtract to at most 2^30 in size, so the S32 differences in nPlane
// cannot overflow for them.
damFixed nClampHeight(S64 v) { return (damFixed)std::clamp<S64>(v, -HEIGHT_LIMIT, HEIGHT_LIMIT); }

}  // namespace

// The pointer is the cache entry's own buffer, so the caller must not free it. Null means only
// that the bytes are not to be had; lookups turn it into 0, not into a bad tile.
const U8* DamTile_pBlockBytes(DamTile* t, S32 b) {
  if (b < 0 || b >= t->blocks.blockCount) return nullptr;
  if (DamTile_LoadBlock(&t->blocks, b) < 0) return nullptr;
  const S32 i = t->slots[b];
  if (i < 0 || i >= gBlockCache.count) return nullptr;
  DamBlockEntry* e = &gBlockCache.entries[i];
  if (e->status != DAM_BLOCK_LOADED) return nullptr;
  DamTile_TouchEntry(e);
  return e->buffer;
}

namespace {

// The side of the node's midpoint line that P lies on, as the child to take.
S32 nSideOf(const DamNode* n, S32 x, S32 y) {
  const S64 dx = (S64)(n->mid.x - n->apex.x) * 8, dy = (S64)(n->mid.y - n->apex.y) * 8;
  const S64 qx = (S64)x - (S64)n->apex.x * 8, qy = (S64)y - (S64)n->apex.y * 8;
  // The sign of a cross product tells the side: with apex (0,0), mid (4,4) and P (64,0) it is 32 *
  // 64 - 32 * 0 = 2048, so s is 1. That is the half at end1, which is child 1 on odd levels and
  // child 0 on even ones, matching the vertex choice in DamNode_InitBlockNode.
  const S32 s = dy * qx - dx * qy > 0 ? 1 : 0;
  return s == (n->level & 1) ? 1 : 0;
}

// The value at P of the plane through three vertices (grid units x 8), in
// single precision; 0 for a degenerate triangle.
damFixed nPlane(const float v[3][2], const damFixed z[3], S32 x, S32 y) {
  const float ax = v[1][0] - v[0][0], ay = v[1][1] - v[0][1];
  const float bx = v[2][0] - v[0][0], by = v[2][1] - v[0][1];
  const float det = ax * by - ay * bx;
  if (det == 0.0f) return 0;
  const float px = (float)x - v[0][0], py = (float)y - v[0][1];
  // u and w are the weights of the second and third vertex. For (0,0), (64,0), (0,64) and P
  // (32,16) they are 0.5 and 0.25, so heights 100, 200, 300 give 100 + 50 + 50 = 200.
  const float u = (px * by - py * bx) / det, w = (ax * py - ay * px) / det;
  const float r = (float)z[0] + u * (float)(z[1] - z[0]) + w * (float)(z[2] - z[0]);
  return nClampHeight((S64)lroundf(std::clamp(r, -(float)HEIGHT_LIMIT, (float)HEIGHT_LIMIT)));
}

}  // namespace

void DamTile_InitNormalsTable(void) {
  if (s_bNormalsBuilt) return;
  const float k = (float)(2.0 * M_PI / 512.0);
  for (U32 a = 0; a < 512; ++a)
    for (U32 p = 0; p < 128; ++p) {
      const float alpha = (float)a * k, phi = (float)p * k;
      // The upper nine bits of a normal index are the angle around the vertical and the lower
      // seven the tilt from it, both in steps of 360/512 degrees. Index 16448 is a = 128 (90
      // degrees) and p = 64 (45 degrees), about (0, 0.71, 0.71).
      float* n = DamTile_sNormTable[a << 7 | p];
      n[0] = cosf(alpha) * sinf(phi);
      n[1] = sinf(alpha) * sinf(phi);
      n[2] = cosf(phi);
    }
  s_bNormalsBuilt = true;
}

void DamNode_DamNode(DamNode* n) {
  memset(n, 0, sizeof *n);
  n->step = 8;
  // Block 0 is a real block, so the zeros of memset cannot stand for "none".
  n->block = -1;
  n->leftBlock = n->rightBlock = -1;
}

void DamTree_DamTree(DamTree* t, DamTile* tile) {
  // Clears the stage pointers without freeing them, so a tree that already holds stage buffers
  // must go through DamTree_InitDamTree instead.
  memset(t, 0, sizeof *t);
  t->tile = tile;
  for (DamNode& n : t->nodes) DamNode_DamNode(&n);
}

void DamTree_InitDamTree(DamTree* t) {
  // The buffers go first, since the reset below forgets their pointers. Only the tile pointer
  // survives; corners, heights and block range must be set again.
  DamTree_ReleaseDamTree(t);
  DamTile* tile = t->tile;
  DamTree_DamTree(t, tile);
}

void DamTree_ReleaseDamTree(DamTree* t) {
  for (S32 s = 0; s < DAM_STAGE_AREAS; ++s) DamTree_ReleaseStage(t, s);
}

void DamTree_Destructor(DamTree* t) { DamTree_ReleaseDamTree(t); }

// A buffer of the same size is kept with its contents. Otherwise the old one is freed before the
// new one is allocated, so after a failure, or for size 0, the stage has no buffer. New bytes are
// not initialised.
bool DamTree_ReserveStageData(DamTree* t, S32 s, U32 size) {
  if (s < 0 || s >= DAM_STAGE_AREAS) return false;
  if (t->stageData[s] != nullptr && t->stageSize[s] == size) return true;
  DamTree_ReleaseStage(t, s);
  t->stageData[s] = size > 0 ? malloc(size) : nullptr;
  t->stageSize[s] = t->stageData[s] != nullptr ? size : 0;
  return t->stageData[s] != nullptr;
}

void DamTree_ReleaseStage(DamTree* t, S32 s) {
  if (s < 0 || s >= DAM_STAGE_AREAS) return;
  free(t->stageData[s]);
  t->stageData[s] = nullptr;
  t->stageSize[s] = 0;
}

S32 DamNode_InitBlockNode(DamTree* tree, DamNode* n, const DamNode* parent, S32 side, const U8* block, S32 nBlock,
                          S32 off) {
  DamTile* tile = tree->tile;
  if (parent == nullptr) {
    n->apex = tree->corner[0];
    n->end1 = tree->corner[1];
    n->end2 = tree->corner[2];
    n->hApex = tree->height[0];
    n->hEnd1 = tree->height[1];
    n->hEnd2 = tree->height[2];
    n->nApex = tree->normal[0];
    n->nEnd1 = tree->normal[1];
    n->nEnd2 = tree->normal[2];
    n->wApex = tree->water[0];
    n->wEnd1 = tree->water[1];
    n->wEnd2 = tree->water[2];
    n->level = 1;
    n->id = 0;
    n->step = tile != nullptr ? tile->step : 8;
  } else {
    n->apex = parent->mid;
    n->hApex = parent->hMid;
    n->nApex = parent->nMid;
    n->wApex = parent->wMid;
    const bool even = (parent->level & 1) == 0;
    // The two children swap sides on each level. Side 0 of an even parent, or side 1 of an odd
    // one, takes the half between apex and end1; the other takes the half between end2 and apex.
    // Both keep the vertex order that DamNode_Contains relies on.
    if ((side == 0) == even) {
      n->end1 = parent->apex, n->hEnd1 = parent->hApex, n->nEnd1 = parent->nApex, n->wEnd1 = parent->wApex;
      n->end2 = parent->end1, n->hEnd2 = parent->hEnd1, n->nEnd2 = parent->nEnd1, n->wEnd2 = parent->wEnd1;
    } else {
      n->end1 = parent->end2, n->hEnd1 = parent->hEnd2, n->nEnd1 = parent->nEnd2, n->wEnd1 = parent->wEnd2;
      n->end2 = parent->apex, n->hEnd2 = parent->hApex, n->nEnd2 = parent->nApex, n->wEnd2 = parent->wApex;
    }
    n->level = parent->level + 1;
    // The sides taken from the root, as bits: 1, 0, 1 gives 5. The root and its child 0 both have
    // id 0, so an id is unique only together with its level.
    n->id = parent->id * 2 + (U32)side;
    n->step = parent->step;
  }
  n->mid = {(n->end1.x + n->end2.x) / 2, (n->end1.y + n->end2.y) / 2};
  n->hMid = nClampHeight(((S64)n->hEnd1 + n->hEnd2) >> 1);
  n->nMid = n->nApex;
  n->wMid = n->wApex;
  n->radius = tile != nullptr && n->level < DAM_RADII ? tile->radius[n->level] : 0;
  n->leftBlock = n->rightBlock = -1;
  n->leftOffset = n->rightOffset = 0;
  n->flags = 0;
  n->error = 0;
  n->block = nBlock;
  // Without a record the node keeps its geometry, the averaged midpoint height and the apex's
  // water level. The lookup uses this for its final half.
  if (block == nullptr || tile == nullptr) return 0;

  // The record, every byte inside the block.
  const U32 size = tile->blocks.blockSize;
  // This also guarantees that the first take(1) below succeeds, whose result is read without a
  // null test.
  if (off < 0 || (U32)off >= size) return DamTile_nBad(tile, "a node record starts past its block");
  U32 p = (U32)off;
  bool bShort = false;
  // Once a read would pass the block's end, all later ones fail too, so a single test of bShort
  // after the decoding is enough.
  const auto take = [&](U32 k) -> const U8* {
    if (bShort || p + k > size) {
      bShort = true;
      return nullptr;
    }
    const U8* at = block + p;
    p += k;
    return at;
  };
  U8 f = *take(1);
  n->flags = f;
  const bool coarse = (f & 0x80) != 0;
  // A stored 300 becomes 1200 when coarse and 150 otherwise. The shift rounds down, so -3 becomes
  // -2.
  const auto scaled = [&](S32 v) -> S64 { return coarse ? (S64)v * 4 : (S64)(v >> 1); };
  if ((f & 0x60) == 0x60) {
    if (const U8* b = take(2)) n->wMid = nClampHeight(scaled((S16)(b[0] | b[1] << 8)));
    // Cleared so that the error tests below don't read the water marker as "parent's error" or
    // "byte error"; such a record carries a 16-bit error. n->flags keeps the original bits.
    f &= (U8)~0x60;
  }
  S32 delta = 0;
  if (f & 0x10) {
    if (const U8* b = take(1)) delta = (S8)b[0];
  } else if (const U8* b = take(2)) {
    delta = (S16)(b[0] | b[1] << 8);
  }
  // The delta is relative to the average of the ends: 100 and 200 with a fine delta of 20 give 150
  // + 10 = 160.
  n->hMid = nClampHeight((((S64)n->hEnd1 + n->hEnd2) >> 1) + scaled(delta));
  if (parent != nullptr && (f & 0x40)) {
    n->error = parent->error;
  } else if (f & 0x20) {
    if (const U8* b = take(1)) n->error = (damFixed)scaled(b[0]);
  } else if (const U8* b = take(2)) {
    n->error = (damFixed)scaled(b[0] | b[1] << 8);
  }
  if (tile->normals) {
    if (const U8* b = take(2)) n->nMid = (U16)(b[0] | b[1] << 8);
  }
  bool bBadRef = false;
  const auto ref = [&](S32* pBlock, S32* pOffset) {
    if (const U8* b = take(3)) {
      // Bytes 05 40 01 make 0x14005, which is block 5, offset 5. Only the block is checked here;
      // the offset is checked when the child itself is decoded.
      const U32 v = (U32)b[0] | (U32)b[1] << 8 | (U32)b[2] << 16;
      *pBlock = (S32)(v >> 14);
      *pOffset = (S32)(v & 16383);
      if (*pBlock >= tile->blocks.blockCount) bBadRef = true;
    }
  };
  switch (f & 15) {
    case 1:
      n->leftBlock = nBlock, n->leftOffset = (S32)p;
      break;
    case 2:
      n->rightBlock = nBlock, n->rightOffset = (S32)p;
      break;
    case 3:
      // The length is that of the left child's data: if p is 10 after this field and the length is
      // 40, left starts at 10 and right at 50.
      if (const U8* b = take(2)) {
        const U32 length = (U32)(b[0] | b[1] << 8);
        n->leftBlock = n->rightBlock = nBlock;
        n->leftOffset = (S32)p;
        n->rightOffset = (S32)std::min<U32>(p + length, size);
        if (p + length >= size) bBadRef = true;
      }
      break;
    case 5:
      ref(&n->leftBlock, &n->leftOffset);
      break;
    case 7:
      // The reference must be read first, as the right child starts where p stands after its three
      // bytes.
      ref(&n->leftBlock, &n->leftOffset);
      n->rightBlock = nBlock, n->rightOffset = (S32)p;
      break;
    case 10:
      ref(&n->rightBlock, &n->rightOffset);
      break;
    case 11:
      ref(&n->rightBlock, &n->rightOffset);
      n->leftBlock = nBlock, n->leftOffset = (S32)p;
      break;
    case 15:
      ref(&n->leftBlock, &n->leftOffset);
      ref(&n->rightBlock, &n->rightOffset);
      break;
    default:
      break;
  }
  if (bShort) return DamTile_nBad(tile, "a node record runs past its block");
  if (bBadRef) return DamTile_nBad(tile, "a child reference lies past the tile's blocks");
  return 0;
}

// On failure the old radii stay. Otherwise the table is filled from the deepest level up, each
// radius being the one below plus 8 * r, rounded up. With step 8, scale 0 and depth 2, level 2
// gets 6 (from 5.66) and level 1 gets 6 + 8 = 14.
bool DamTile_SetRadii(DamTile* t, S32 s) {
  if (s < 0 || s + t->depth > DAM_MAX_DEPTH) return false;
  memset(t->radius, 0, sizeof t->radius);
  const float r0 = (float)(t->step / 8) * (float)M_SQRT1_2;
  double r = r0;
  for (S32 i = 0; i < s; ++i) r *= (double)(float)M_SQRT1_2;
  const auto up = [](double v) {
    const S64 whole = (S64)v;
    return (S32)std::min<S64>(whole + ((double)whole < v ? 1 : 0), 0x7FFFFFFF);
  };
  const S32 last = s + t->depth;
  t->radius[last] = up(8.0 * r);
  for (S32 k = last - 1; k >= 1; --k) {
    r *= (double)(float)M_SQRT2;
    t->radius[k] = up((double)t->radius[k + 1] + 8.0 * r);
  }
  return true;
}

bool DamNode_Contains(const DamNode* n, S32 x, S32 y) {
  const DamVertex v[3] = {n->apex, n->end1, n->end2};
  for (S32 i = 0; i < 3; ++i) {
    const DamVertex& a = v[i];
    const DamVertex& b = v[(i + 1) % 3];
    const S64 ex = (S64)(b.x - a.x) * 8, ey = (S64)(b.y - a.y) * 8;
    const S64 qx = (S64)x - (S64)a.x * 8, qy = (S64)y - (S64)a.y * 8;
    // Inside is to the left of each edge, with columns to the right and rows upward, so the
    // vertices must run counter-clockwise.
    if (ey * qx - ex * qy > 0) return false;
  }
  return true;
}

S32 DamTree_GetMeshValue(DamTree* tree, S32 x, S32 y, damFixed* pHeight, damFixed* pWater, DamFace* pFace) {
  DamTile* tile = tree->tile;
  if (tile == nullptr || tree->blockCount <= 0) return 0;
  const U8* root = DamTile_pBlockBytes(tile, tree->firstBlock);
  if (root == nullptr) return 0;
  DamNode* nodes = tree->nodes;
  S32 r = DamNode_InitBlockNode(tree, &nodes[1], nullptr, 0, root, tree->firstBlock, 0);
  if (r < 0) return r;
  // Only the root needs this test: two children cover their parent exactly, so picking a side
  // keeps P inside.
  if (!DamNode_Contains(&nodes[1], x, y)) return 0;
  S32 i = 1, side = 0;
  const U8* here = root;
  for (;;) {
    const DamNode* n = &nodes[i];
    side = nSideOf(n, x, y);
    const S32 cb = side ? n->rightBlock : n->leftBlock, co = side ? n->rightOffset : n->leftOffset;
    if (cb < 0) break;
    // Tested before nodes[i + 1] is written. It also ends a walk whose references lead back to an
    // earlier record.
    if (n->level >= tree->depth || i + 1 >= DAM_STACK_NODES) return DamTile_nBad(tile, "a walk passes the depth");
    // A child in the block of its parent needs no second look at the cache.
    const U8* bytes = cb == n->block ? here : DamTile_pBlockBytes(tile, cb);
    if (bytes == nullptr) return 0;
    here = bytes;
    r = DamNode_InitBlockNode(tree, &nodes[i + 1], n, side, bytes, cb, co);
    if (r < 0) return r;
    ++i;
  }
  tree->current = i;
  // The half of the last node that holds P.
  DamNode half;
  DamNode_DamNode(&half);
  DamNode_InitBlockNode(tree, &half, &nodes[i], side, nullptr, -1, 0);
  half.hApex = nodes[i].hMid;
  half.wApex = nodes[i].wMid;
  const float v[3][2] = {{(float)half.apex.x * 8, (float)half.apex.y * 8},
                         {(float)half.end1.x * 8, (float)half.end1.y * 8},
                         {(float)half.end2.x * 8, (float)half.end2.y * 8}};
  const damFixed z[3] = {half.hApex, half.hEnd1, half.hEnd2};
  const damFixed w[3] = {half.wApex, half.wEnd1, half.wEnd2};
  if (pHeight != nullptr) *pHeight = nPlane(v, z, x, y);
  if (pWater != nullptr) *pWater = nPlane(v, w, x, y);
  if (pFace != nullptr) {
    const DamVertex* p[3] = {&half.apex, &half.end1, &half.end2};
    for (S32 k = 0; k < 3; ++k) pFace->v[k] = {p[k]->x * 8, p[k]->y * 8, z[k]};
  }
  return 1;
}

S32 DamTile_GetMeshValue(DamTile* t, damFixed x, damFixed y, S32 kind, damFixed* pHeight, damFixed* pWater,
                         DamFace* pFace) {
  if (t == nullptr || t->step <= 0) return 0;
  S64 gx, gy;
  switch (kind) {
    case 1:
      // With west 1000, step 80 and x 1240 this is 240 * 8 / 80 = 24, three cells into the tile.
      gx = ((S64)x - t->west) * 8 / t->step;
      gy = ((S64)y - t->south) * 8 / t->step;
      break;
    case 2:
      gx = (S64)x * 8 / t->step;
      gy = (S64)y * 8 / t->step;
      break;
    case 3:
      gx = x;
      gy = y;
      break;
    default:
      return 0;
  }
  // Keeps the casts to S32 below exact.
  if (gx < INT32_MIN / 2 || gx > INT32_MAX / 2 || gy < INT32_MIN / 2 || gy > INT32_MAX / 2) return 0;
  for (DamTree& tree : t->trees) {
    const S32 r = DamTree_GetMeshValue(&tree, (S32)gx, (S32)gy, pHeight, pWater, pFace);
    // An error from the first tree is returned at once; only a 0 moves on to the second.
    if (r != 0) return r;
  }
  return 0;
}
