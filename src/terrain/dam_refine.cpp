// The refinement walk. It uses the tree's stack of 25 nodes (never deeper
// than the tile's depth), integer arithmetic only, and emits a triangle
// only while more than three slots remain.
#include "terrain/dam_refine.h"

#include <stdlib.h>

#include <algorithm>

namespace {

// Turns a tile's two triangle trees into one flat vertex list for a camera.
// DamTile_RefineTileMesh_Fix makes the camera relative to the tile, walks one tree after the other
// into the same arrays, then derives depths and texture coordinates before it moves the vertices
// to dataset coordinates. Within a tree, vRefine goes down while bSplit agrees and emits a
// triangle where it stops. This state passes through the whole recursion, and n is the shared
// write position.
struct Walk {
  DamTree* tree;
  DamTile* tile;
  const DamCamera* cam;
  DF_Point3d eye;
  damFixed screenError;
  S64 lambda;
  DF_Point3d* v;
  U16* normals;
  damFixed* water;
  S32 cap;
  S32 n;
};

struct Corner {
  DamVertex at;
  damFixed h;
  U16 normal;
  damFixed w;
};

// Does not check the capacity itself; both callers do so first. Positions gain three fraction bits
// here, which the final conversion to dataset coordinates shifts out again.
void vEmit(Walk& k, const Corner (&c)[3]) {
  for (const Corner& p : c) {
    k.v[k.n] = {p.at.x * 8, p.at.y * 8, p.h};
    if (k.normals != nullptr) k.normals[k.n] = p.normal;
    if (k.water != nullptr) k.water[k.n] = p.w;
    ++k.n;
  }
}

void vEmitOwn(Walk& k, const DamNode* n) {
  // At exactly three free slots nothing is written, so a capacity of 6 yields one triangle and 7
  // yields two.
  if (k.cap - k.n <= 3) return;
  vEmit(k, {{n->apex, n->hApex, n->nApex, n->wApex},
            {n->end1, n->hEnd1, n->nEnd1, n->wEnd1},
            {n->end2, n->hEnd2, n->nEnd2, n->wEnd2}});
}

// The half of a node on a side, in the node's winding.
void vEmitHalf(Walk& k, const DamNode* n, S32 side) {
  if (k.cap - k.n <= 3) return;
  const Corner a = {n->apex, n->hApex, n->nApex, n->wApex};
  const Corner e1 = {n->end1, n->hEnd1, n->nEnd1, n->wEnd1};
  const Corner e2 = {n->end2, n->hEnd2, n->nEnd2, n->wEnd2};
  const Corner m = {n->mid, n->hMid, n->nMid, n->wMid};
  // Side 0 is the end1 half on even levels and the end2 half on odd ones; the corner order changes
  // with it to keep the winding.
  const bool even = (n->level & 1) == 0;
  if (side == 0) {
    if (even) vEmit(k, {e1, m, a});
    else vEmit(k, {e2, a, m});
  } else {
    if (even) vEmit(k, {m, e2, a});
    else vEmit(k, {m, a, e1});
  }
}

// Whether a node is split: inside the frustum and (with a positive screen
// error) the eye within its sphere widened by its error.
bool bSplit(const Walk& k, const DamNode* n) {
  if (k.screenError == 0) return true;
  const S64 step = k.tile->step;
  const S64 cx = (S64)n->mid.x * step - k.eye.x, cy = (S64)n->mid.y * step - k.eye.y;
  const S64 cz = (((S64)n->hMid * k.cam->exaggeration) >> 3) - k.eye.z;
  // A sphere wholly beyond one plane ends the splitting, but vRefine still emits the node's own
  // triangle, so the surface keeps no hole there.
  for (const DamPlane& q : k.cam->planes)
    if ((q.a * cx + q.b * cy + q.c * cz) >> 4 > n->radius) return false;
  if (k.screenError < 0) return true;
  const S64 dx = llabs(cx), dy = llabs(cy), dz = llabs((S64)n->hMid - k.eye.z);
  // 128-bit arithmetic keeps the product and the squares below from overflowing. With radius 100,
  // error 4 and lambda 800 the reach is 100 + 400 = 500.
  const __int128 e = (__int128)n->radius + (((__int128)n->error * k.lambda) >> 3);
  const __int128 ae = e < 0 ? -e : e;
  if (!(std::max({dx, dy, dz}) < ae)) return false;
  return (__int128)dx * dx + (__int128)dy * dy + (__int128)dz * dz < ae * ae;
}

void vRefine(Walk& k, S32 i) {
  DamNode* n = &k.tree->nodes[i];
  if (!bSplit(k, n)) {
    vEmitOwn(k, n);
    return;
  }
  for (S32 side = 0; side < 2; ++side) {
    const S32 cb = side ? n->rightBlock : n->leftBlock, co = side ? n->rightOffset : n->leftOffset;
    bool bChild = false;
    if (cb >= 0) {
      if (n->level >= k.tree->depth || i + 1 >= DAM_STACK_NODES) {
        DamTile_nBad(k.tile, "a walk passes the depth");
      } else if (const U8* bytes = DamTile_pBlockBytes(k.tile, cb)) {
        // The child is built in the next stack entry, overwriting the first side's subtree when
        // the second is walked; the parent in entry i stays intact. If the child is not stored or
        // cannot be read, its half is emitted instead.
        bChild = DamNode_InitBlockNode(k.tree, &k.tree->nodes[i + 1], n, side, bytes, cb, co) == 0;
      }
    }
    if (bChild) vRefine(k, i + 1);
    else vEmitHalf(k, n, side);
  }
}

}  // namespace

S32 DamTree_RefineTreeScreen(DamTree* tree, const DamCamera* cam, const DF_Point3d* eye, damFixed screenError,
                             S64 lambda, DF_Point3d* v, U16* normals, damFixed* water, S32 cap) {
  if (cap <= 0 || v == nullptr || tree->tile == nullptr || tree->blockCount <= 0) return 0;
  const U8* root = DamTile_pBlockBytes(tree->tile, tree->firstBlock);
  if (root == nullptr) return 0;
  if (DamNode_InitBlockNode(tree, &tree->nodes[1], nullptr, 0, root, tree->firstBlock, 0) != 0) return 0;
  Walk k = {tree, tree->tile, cam, *eye, screenError, lambda, v, normals, water, cap, 0};
  vRefine(k, 1);
  return k.n;
}

S32 DamTile_RefineTileMesh_Fix(DamTile* t, DamCamera* cam, DF_Point3d* v, damFixed* depth, S32* tex, S32 cap) {
  if (t == nullptr || v == nullptr || cap <= 0) return 0;
  cam->rx = (damFixed)((S64)cam->x - t->west);
  cam->ry = (damFixed)((S64)cam->y - t->south);
  cam->rz = cam->z;
  const DF_Point3d eye = {cam->rx, cam->ry, cam->rz};
  const S64 fe = (S64)cam->focal * cam->exaggeration;
  const S64 lambda = cam->screenError != 0 ? fe / cam->screenError : fe;
  t->lastUsedStage = -1;
  S32 n = DamTree_RefineTreeScreen(&t->trees[0], cam, &eye, cam->screenError, lambda, v, nullptr, depth, cap);
  n += DamTree_RefineTreeScreen(&t->trees[1], cam, &eye, cam->screenError, lambda, v + n, nullptr,
                                depth != nullptr ? depth + n : nullptr, cap - n);
  // The array holds water levels until here. This must run before the last loop, while z is still
  // the unexaggerated height; water below the ground becomes depth 0.
  if (depth != nullptr)
    for (S32 i = 0; i < n; ++i) depth[i] = depth[i] > v[i].z ? depth[i] - v[i].z : 0;
  if (tex != nullptr) {
    // Scales a side of 2^(depth/2) cells to 65536. At depth 14 the far edge is 128 * 8 = 1024,
    // shifted by 6 to 65536, then lowered to 65535.
    const S32 shift = std::max(0, 13 - t->depth / 2);
    for (S32 i = 0; i < n; ++i) {
      S64 u = (S64)v[i].x << shift, w = (S64)v[i].y << shift;
      if (u > 65535) u -= 1;
      if (w > 65535) w -= 1;
      tex[2 * i] = (S32)u;
      tex[2 * i + 1] = (S32)w;
    }
  }
  S64 step = t->step, west = t->west, south = t->south;
  // A scale of 256 means unchanged. The origin is scaled in whole steps: step 80 and west 8000 at
  // scale 128 become 40 and 4000.
  if (cam->w3dScale != 256 && step != 0) {
    const S64 scaled = step * cam->w3dScale >> 8;
    west = west / step * scaled;
    south = south / step * scaled;
    step = scaled;
  }
  for (S32 i = 0; i < n; ++i) {
    v[i].x = (damFixed)(west + ((S64)v[i].x * step >> 3));
    v[i].y = (damFixed)(south + ((S64)v[i].y * step >> 3));
    v[i].z = (damFixed)((S64)v[i].z * cam->exaggeration >> 3);
  }
  return n;
}
