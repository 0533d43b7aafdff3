// Tile caches and tiled region reading. A cache's tiles form one list from
// firstTile to lastTile: tiles in use (a name) before free ones, the most
// recently used first; a miss takes the last tile (least recently used or
// free) and puts it back at the end, unchanged, when its decode fails. The
// caches' memory is the caller's, sized at set-up; no read allocates.
//
// Decoded tiles and untiled regions go to the start of the load buffer and
// must fit what is left of it (for JPEG 2000, before the compressed file at
// its end); every copy into the caller's image goes through itlCopyImage,
// which clips.
#include "terrain/iit_cache.h"

#include <stdio.h>
#include <string.h>

#include "kernel/h_memory.h"
#include "terrain/iit_image.h"

// The array is allocated by InitTileCaches, while the tile memory behind each cache stays the
// caller's and is not freed here.
TileCache* gTileCacheArr = nullptr;
// Counts the caches set up so far, not the slots allocated, so a release after a failed set-up
// touches just the finished ones.
S32 gTileCacheArrCount = 0;
U32 gIITTileDecodes = 0;

namespace {

// Leaves t's own prev and next stale, so t must be linked in again before the list is walked from
// it. The end nodes firstTile and lastTile spare this code a null test at either end.
void vUnlink(Tile* t) {
  t->prev->next = t->next;
  t->next->prev = t->prev;
}

void vInsertAfter(Tile* at, Tile* t) {
  t->prev = at;
  t->next = at->next;
  at->next->prev = t;
  at->next = t;
}

void vToFront(TileCache* c, Tile* t) {
  if (c->firstTile.next == t) return;
  vUnlink(t);
  vInsertAfter(&c->firstTile, t);
}

// Expects a tile already out of the list. A tile is taken from the end, and free tiles stand last,
// so a named one is taken only when no free one is left. Putting it back here after a failed
// decode therefore keeps named tiles ahead of free ones.
void vToEnd(TileCache* c, Tile* t) { vInsertAfter(c->lastTile.prev, t); }

// The tile of the path at (x, y), moved to the front, or none.
Tile* pHit(TileCache* c, const char* path, S32 x, S32 y) {
  // Stops at the first free tile, which is right only while named tiles precede free ones. The
  // reduction needs no place in the key: one picture's tiles at another reduction have another
  // size and so belong to another cache.
  for (Tile* t = c->firstTile.next; t != &c->lastTile && t->filename[0] != '\0'; t = t->next)
    if (t->tilePosX == x && t->tilePosY == y && strcmp(t->filename, path) == 0) {
      vToFront(c, t);
      return t;
    }
  return nullptr;
}

// A decoded region of the load buffer into the taken tile, which becomes
// the most recent.
void vKeep(TileCache* c, Tile* t, const char* path, const ItlRect* r, const ItlImage* decoded) {
  // A tile at the picture's right or lower edge fills only part of its square block. Clearing
  // first keeps the previous tile's pixels out of the rest.
  memset(t->image.data, 0, t->image.imageSize);
  snprintf(t->filename, sizeof t->filename, "%s", path);
  t->tilePosX = r->left;
  // The position is in reduced pixels, the same units pHit is asked for.
  t->tilePosY = r->top;
  const ItlRect whole = {0, 0, r->width, r->height};
  itlCopyImage(decoded, &t->image, &whole, &whole, ITL_PLAIN);
  // The tile was unlinked by pTileToDecode; linking it at the front completes the move and makes
  // it the last candidate for reuse.
  vInsertAfter(&c->firstTile, t);
  gIITTileDecodes++;
}

// The reduction of a clipped read and the picture's tile size T (0: none).
void vReduction(const ItlRect* S, const ItlRect* D, S32 maxShift, IitReduction* red) {
  *red = {1, 0, 1.0f, 1.0f};
  float d = 1.0f;
  // A reduction is considered only when both sides shrink. If either side keeps its size or grows,
  // d stays 1 and the scales stay 1.
  if (D->width < S->width && D->height < S->height) {
    red->scaleX = (float)D->width / (float)S->width;
    red->scaleY = (float)D->height / (float)S->height;
    // The larger scale decides, so the side that shrinks least still has enough pixels after the
    // reduction.
    d = red->scaleX > red->scaleY ? red->scaleX : red->scaleY;
  }
  // Each halving of the picture doubles the scale left for the copy. With a scale of 0.25 and a
  // threshold of 0.6, d goes 0.25, 0.5, 1.0 and the loop ends at shift 2, factor 4.
  while (d < gIITResamplingThresh && red->shift < maxShift) {
    red->factor *= 2;
    d *= 2;
    red->shift++;
  }
}

// Picks the cache by reduced tile size: T 256 at shift 2 needs a cache of 64-pixel tiles. Without
// one, *ppCache is null, B is left untouched and the caller reads the region in one piece.
void vBounds(S32 T, S32 shift, const ItlRect* S, TileCache** ppCache, ItlRect* B) {
  *ppCache = T > 0 ? IIT_pFindCache(T >> shift) : nullptr;
  if (*ppCache == nullptr) return;
  // Rounds the source out to whole tiles in full-size pixels. With T 256, left 300 and width 300,
  // the last pixel is 599, so B starts at 256 and is 256 + 512 - 256 = 512 wide.
  B->left = T * (S->left / T);
  B->top = T * (S->top / T);
  B->width = T + T * ((S->left + S->width - 1) / T) - B->left;
  B->height = T + T * ((S->top + S->height - 1) / T) - B->top;
}

// The load buffer's space for decoded pixels.
U64 u64Space(bool bJp2) { return (U64)gIITLoadBufferSize - (bJp2 ? LwLoadedLength() : 0); }

using TileLoader = S32 (*)(TileCache*, const char*, const void*, const IitReduction*, const ItlRect*, ItlImage**);

// These two adapters give both loaders one signature. The cast holds because nReadTiled chooses
// the loader by bJp2, and its callers pass the info type that matches that flag.
S32 nLoadJp2(TileCache* c, const char* p, const void* i, const IitReduction* r, const ItlRect* t, ItlImage** o) {
  return LoadJP2Tile(c, p, static_cast<const LwImageInfo*>(i), r, t, o);
}
S32 nLoadTpg(TileCache* c, const char* p, const void* i, const IitReduction* r, const ItlRect* t, ItlImage** o) {
  return LoadTpgTile(c, p, static_cast<const TpgInfo*>(i), r, t, o);
}

// The tiled reading of both readers.
S32 nReadTiled(bool bJp2, const char* path, const void* info, S32 W, S32 H, S32 T, TileCache* cache,
               const IitReduction* red, const ItlRect& S, const ItlRect& D, const ItlRect& B, ItlImage* dest) {
  const TileLoader load = bJp2 ? nLoadJp2 : nLoadTpg;
  const bool sameW = D.width == S.width, sameH = D.height == S.height;
  const double sx = sameW ? 1.0 : (double)D.width / S.width, sy = sameH ? 1.0 : (double)D.height / S.height;
  // The offsets make ox + x * sx the destination position of source column x, and likewise for
  // rows.
  const double ox = D.left - sx * S.left, oy = D.top - sy * S.top;
  const S32 sh = red->shift;
  bool lastOk = true, drawn = false;
  // B can reach past the picture's edge, so the counters are 64-bit and each tile is cut to W and
  // H below.
  for (S64 y = B.top; y < (S64)B.top + B.height; y += T) {
    for (S64 x = B.left; x < (S64)B.left + B.width; x += T) {
      const S32 tw = (S32)(W - x < T ? W - x : T), th = (S32)(H - y < T ? H - y : T);
      const ItlRect reduced = {(S32)x >> sh, (S32)y >> sh, tw >> sh, th >> sh};
      ItlImage* tile = nullptr;
      const S32 r = load(cache, path, info, red, &reduced, &tile);
      if (r != 0) {
        // A TPG read stops at the first failing tile: its own error is returned if something was
        // already drawn, else the nothing-drawn code. A JPEG 2000 read only gives up the row and
        // goes on with the next.
        if (!bJp2) return drawn ? r : IIT_ERR_NOTHING_DRAWN;
        lastOk = false;
        break;  // the rest of the row
      }
      lastOk = true;
      if (tile == nullptr) continue;  // a TPG tile without data
      // The part of this tile inside S, still in full-size picture pixels.
      const S64 ix = x > S.left ? x : S.left, iy = y > S.top ? y : S.top;
      const S64 iw = ((S64)S.left + S.width < x + T ? (S64)S.left + S.width : x + T) - ix;
      const S64 ih = ((S64)S.top + S.height < y + T ? (S64)S.top + S.height : y + T) - iy;
      ItlRect dst;
      // An unscaled side is placed in whole numbers, with no rounding.
      if (sameW) {
        dst.left = (S32)(D.left - S.left + ix);
        dst.width = (S32)iw;
      } else {
        dst.left = (S32)(ox + 0.5 + ix * sx);
        // Both edges are rounded by the same formula and the width is their difference, so
        // neighbouring tiles meet without gap or overlap. With 512 source columns onto 300 and T
        // 256, the tiles cover 0 to 150 and 150 to 300.
        dst.width = (S32)(ox + 0.5 + (ix + iw) * sx) - dst.left;
        if ((S64)dst.left + dst.width > dest->width) dst.width = dest->width - dst.left;
      }
      if (sameH) {
        dst.top = (S32)(D.top - S.top + iy);
        dst.height = (S32)ih;
        if (!bJp2 && (S64)dst.top + dst.height > dest->height) dst.height = dest->height - dst.top;
      } else {
        dst.top = (S32)(oy + 0.5 + iy * sy);
        dst.height = (S32)(oy + 0.5 + (iy + ih) * sy) - dst.top;
        if ((S64)dst.top + dst.height > dest->height) dst.height = dest->height - dst.top;
      }
      // Relative to the tile and in its reduced pixels: source column 300 in the tile at 256, at
      // shift 1, is column 22.
      const ItlRect src = {(S32)(ix - x) >> sh, (S32)(iy - y) >> sh, (S32)iw >> sh, (S32)ih >> sh};
      itlCopyImage(tile, dest, &src, &dst, gIITInterpMethod);
      drawn = true;
    }
  }
  // For JPEG 2000 the last tile tried decides the result; for TPG at least one tile must have been
  // drawn.
  if (bJp2) return lastOk ? 0 : IIT_ERR_DECODING;
  return drawn ? 0 : IIT_ERR_NOTHING_DRAWN;
}

// A tile decode of path's rectangle r (components bytes a pixel) starts
// here: a cached tile is found in *out (nullptr back, result 0); otherwise
// the least-recently-used tile comes back out of the list for the decode,
// or nullptr with the error in *pnResult when there is none or r does not
// fit a tile or the load buffer.
Tile* pTileToDecode(TileCache* c, const char* path, const ItlRect* r, S32 components, bool bJp2, ItlImage** out,
                    S32* pnResult) {
  *out = nullptr;
  *pnResult = 0;
  // A hit returns null with result 0, so the loaders' early return on null reports success with
  // *out already set.
  if (Tile* t = pHit(c, path, r->left, r->top)) {
    *out = &t->image;
    return nullptr;
  }
  // With free tiles last and the rest ordered by use, the tile before the end node is the one to
  // give up.
  Tile* t = c->lastTile.prev;
  if (t == &c->firstTile) {
    *pnResult = IIT_ERR_DECODING;
    return nullptr;
  }
  // From here the caller owns the tile and must link it back, through vKeep on success or vToEnd
  // otherwise, or the cache loses it for good.
  vUnlink(t);
  const U64 bytes = (U64)r->width * r->height * components;
  // The sign tests come first, so a byte count computed from a negative side is not relied on.
  if (r->width <= 0 || r->height <= 0 || r->width > c->tileSize || r->height > c->tileSize ||
      bytes > u64Space(bJp2)) {
    vToEnd(c, t);
    *pnResult = IIT_ERR_LOAD_BUFFER;
    return nullptr;
  }
  return t;
}

}  // namespace

U64 IIT_u64CacheBytes(S32 nTileSize, S32 nTileCount) {
  if (nTileSize <= 0 || nTileCount <= 0) return 0;
  return (U64)nTileCount * (sizeof(Tile) + (U64)nTileSize * nTileSize * 2);
}

// Lays the caller's block out as count tile records followed by count pixel blocks, so it must
// hold at least IIT_u64CacheBytes(size, count) bytes. With no cache or memory given, nothing is
// touched and the result is 0.
S32 InitTileCache(TileCache* c, S32 size, S32 count, U8* mem) {
  if (count < 1 || count > IIT_MAX_TILES || size < 1) return IIT_ERR_RECT;
  if (c == nullptr || mem == nullptr) return 0;
  memset(c, 0, sizeof *c);
  c->tileSize = size;
  c->tileCount = count;
  c->tiles = reinterpret_cast<Tile*>(mem);
  memset(c->tiles, 0, sizeof(Tile) * (size_t)count);
  // The list points at end nodes inside the cache itself, so a TileCache must not be copied or
  // moved once set up.
  c->firstTile.next = &c->lastTile;
  c->lastTile.prev = &c->firstTile;
  U8* pixels = mem + sizeof(Tile) * (size_t)count;
  const U32 block = (U32)size * (U32)size * 2;
  for (S32 i = 0; i < count; i++) {
    Tile* t = &c->tiles[i];
    t->image = {pixels + (size_t)i * block, size, size, 2, block};
    t->status = eLoadStatus_unloaded;
    vInsertAfter(&c->firstTile, t);
  }
  return 0;
}

S32 InitTileCaches(const S32* sizes, const S32* counts, U8* const* mems, S32 n) {
  // Earlier caches go first, so a count of zero or less simply leaves none.
  ReleaseAllTileCaches();
  if (n <= 0) return 0;
  gTileCacheArr = static_cast<TileCache*>(H_MEMORY_pvMalloc((U32)(sizeof(TileCache) * (size_t)n)));
  if (gTileCacheArr == nullptr) return IIT_ERR_MEMORY;
  memset(gTileCacheArr, 0, sizeof(TileCache) * (size_t)n);
  for (S32 i = 0; i < n; i++) {
    const S32 r = InitTileCache(&gTileCacheArr[i], sizes[i], counts[i], mems[i]);
    if (r != 0) {
      ReleaseAllTileCaches();
      return r;
    }
    // Raised only after success; on a failure the release above undoes the earlier caches and
    // frees the array.
    gTileCacheArrCount++;
  }
  return 0;
}

S32 ResizeCache(TileCache* c, S32 count, U8* mem) {
  if (c == nullptr) return IIT_ERR_RECT;
  // An unchanged count keeps the cached tiles and ignores mem.
  if (count == c->tileCount) return 0;
  // Checked before the release, so a count out of range leaves the old cache intact.
  if (count < 1 || count > IIT_MAX_TILES) return IIT_ERR_RECT;
  // Saved because the release zeroes the whole cache, size included.
  const S32 size = c->tileSize;
  ReleaseTileCache(c);
  return InitTileCache(c, size, count, mem);
}

// Frees the tiles by clearing their names where they stand; pixels and list order stay. A null
// next pointer marks a zeroed cache that was never set up.
void EmptyCache(TileCache* c) {
  if (c == nullptr || c->firstTile.next == nullptr) return;
  for (Tile* t = c->firstTile.next; t != &c->lastTile && t->filename[0] != '\0'; t = t->next) t->filename[0] = '\0';
}

void ReleaseTileCache(TileCache* c) {
  if (c == nullptr) return;
  for (S32 i = 0; c->tiles != nullptr && i < c->tileCount; i++) c->tiles[i].image.data = nullptr;
  memset(c, 0, sizeof *c);
  // Relinks the ends into an empty list, so a later walk ends at once and pTileToDecode reports an
  // error instead of following null pointers.
  c->firstTile.next = &c->lastTile;
  c->lastTile.prev = &c->firstTile;
}

void ReleaseAllTileCaches(void) {
  if (gTileCacheArr != nullptr) {
    for (S32 i = 0; i < gTileCacheArrCount; i++) ReleaseTileCache(&gTileCacheArr[i]);
    H_MEMORY_vFree(gTileCacheArr);
  }
  gTileCacheArr = nullptr;
  gTileCacheArrCount = 0;
}

// The first match wins, so a second cache of the same size would not be used.
TileCache* IIT_pFindCache(S32 size) {
  for (S32 i = 0; i < gTileCacheArrCount; i++)
    if (gTileCacheArr[i].tileSize == size) return &gTileCacheArr[i];
  return nullptr;
}

S32 iitResizeCache(S32 size, S32 count, U8* mem) {
  TileCache* c = IIT_pFindCache(size);
  return c == nullptr ? IIT_ERR_RECT : ResizeCache(c, count, mem);
}

S32 iitEmptyCache(S32 size) {
  TileCache* c = IIT_pFindCache(size);
  if (c == nullptr) return IIT_ERR_RECT;
  EmptyCache(c);
  return 0;
}

void GetCacheAndBounds(const LwImageInfo* info, const ItlRect* S, const ItlRect* D, TileCache** ppCache,
                       IitReduction* red, ItlRect* B) {
  // At most 30 halvings, since 1 << 30 is the largest power of two an S32 holds.
  vReduction(S, D, 30, red);
  // Only square tiles can use a cache; other pictures get T 0 and are read as one region.
  const S32 T = info->tileCount != 0 && info->tileWidth == info->tileHeight && info->tileWidth > 0
                    ? info->tileWidth
                    : 0;
  vBounds(T, red->shift, S, ppCache, B);
}

void Tpg_GetCacheAndBounds(const TpgInfo* info, const ItlRect* S, const ItlRect* D, TileCache** ppCache,
                           IitReduction* red, ItlRect* B) {
  // The JPEG decoder scales by 1/8 at most: the rest is left to the copy.
  vReduction(S, D, 3, red);
  vBounds(info->tileSize, red->shift, S, ppCache, B);
}

S32 LoadJP2Tile(TileCache* c, const char* path, const LwImageInfo* info, const IitReduction* red, const ItlRect* r,
                ItlImage** out) {
  S32 result = 0;
  Tile* t = pTileToDecode(c, path, r, info->components, true, out, &result);
  if (t == nullptr) return result;
  const U64 bytes = (U64)r->width * r->height * info->components;
  ItlImage decoded = {gIITLoadBuffer, r->width, r->height, info->components, (U32)bytes};
  // This decoder takes the rectangle in reduced pixels, whereas the TPG one takes full-size
  // pixels.
  if (!LwDecompress(&decoded, r, red->factor)) {
    vToEnd(c, t);
    return IIT_ERR_DECODING;
  }
  vKeep(c, t, path, r, &decoded);
  *out = &t->image;
  return 0;
}

S32 LoadTpgTile(TileCache* c, const char* path, const TpgInfo*, const IitReduction* red, const ItlRect* r,
                ItlImage** out) {
  S32 result = 0;
  Tile* t = pTileToDecode(c, path, r, 3, false, out, &result);
  if (t == nullptr) return result;
  // The whole space is the decode's: a tile's decoder needs room for its
  // full-size pixels.
  ItlImage decoded = {gIITLoadBuffer, r->width, r->height, 3, (U32)u64Space(false)};
  const S32 f = red->factor;
  // Back to full-size pixels: a reduced tile at 64 of width 64 with factor 4 becomes 256 and 256.
  const ItlRect full = {r->left * f, r->top * f, r->width * f, r->height * f};
  S32 has = 0;
  if (!TpgDecompress(&decoded, &full, f, &has)) {
    vToEnd(c, t);
    return IIT_ERR_DECODING;
  }
  // A tile without data is no error: the taken tile returns to the end, *out stays null and
  // nReadTiled skips it.
  if (!has) {
    vToEnd(c, t);
    return 0;
  }
  vKeep(c, t, path, r, &decoded);
  *out = &t->image;
  return 0;
}

// LwMemOpen puts the compressed file in the load buffer, where it must stay until the last tile is
// decoded; every path after a successful open therefore closes the reader.
S32 ReadJP2Image(const char* path, ItlImage* dest, ItlRect* S, ItlRect* D) {
  LwImageInfo info;
  if (!LwMemOpen(path)) return IIT_ERR_TYPE;
  if (!LwGetInfo(&info) || !LwCompatible(&info)) {
    LwMemClose();
    return IIT_ERR_TYPE;
  }
  // Carries only the picture's dimensions for the rectangle check, hence no pixels.
  const ItlImage picture = {nullptr, info.width, info.height, info.components, 0};
  S32 r = 0;
  // When the check refuses the rectangles nothing is drawn and the result stays 0, unlike
  // ReadTpgImage.
  if (itlCheckRects(&picture, dest, S, D)) {
    TileCache* cache = nullptr;
    IitReduction red;
    ItlRect B = {};
    GetCacheAndBounds(&info, S, D, &cache, &red, &B);
    if (cache != nullptr) {
      r = nReadTiled(true, path, &info, info.width, info.height, info.tileWidth, cache, &red, *S, *D, B, dest);
    } else {
      const ItlRect reduced = {S->left >> red.shift, S->top >> red.shift, S->width >> red.shift,
                               S->height >> red.shift};
      const U64 bytes = (U64)reduced.width * reduced.height * info.components;
      if (reduced.width <= 0 || reduced.height <= 0) {
        r = 0;
      } else if (bytes > u64Space(true)) {
        r = IIT_ERR_LOAD_BUFFER;
      } else {
        ItlImage decoded = {gIITLoadBuffer, reduced.width, reduced.height, info.components, (U32)bytes};
        if (!LwDecompress(&decoded, &reduced, red.factor))
          r = IIT_ERR_DECODING;
        else
          itlCopyImage(&decoded, dest, nullptr, D, gIITInterpMethod);
      }
    }
  }
  LwMemClose();
  return r;
}

S32 ReadTpgImage(const char* path, ItlImage* dest, ItlRect* S, ItlRect* D) {
  if (!TpgOpen(path)) return IIT_ERR_OPEN;
  TpgInfo info;
  // Stands until pixels reach the caller's image, so refused rectangles, a region too large for
  // the buffer and a failed decode all give this code.
  S32 r = IIT_ERR_NOTHING_DRAWN;
  if (TpgGetInfo(&info)) {
    const ItlImage pic = {nullptr, info.width, info.height, 3, 0};
    if (itlCheckRects(&pic, dest, S, D)) {
      TileCache* cache = nullptr;
      IitReduction red;
      ItlRect B = {};
      Tpg_GetCacheAndBounds(&info, S, D, &cache, &red, &B);
      if (cache != nullptr) {
        r = nReadTiled(false, path, &info, info.width, info.height, info.tileSize, cache, &red, *S, *D, B, dest);
      } else {
        const S32 f = red.factor;
        const ItlRect reduced = {S->left >> red.shift, S->top >> red.shift, S->width >> red.shift,
                                 S->height >> red.shift};
        const U64 bytes = (U64)reduced.width * reduced.height * 3;
        if (reduced.width > 0 && reduced.height > 0 && bytes <= u64Space(false)) {
          ItlImage decoded = {gIITLoadBuffer, reduced.width, reduced.height, 3, (U32)u64Space(false)};
          // Built from the reduced rectangle, so the origin is a multiple of f: left 301 at shift
          // 2 gives 75, then 300.
          const ItlRect full = {reduced.left * f, reduced.top * f, reduced.width * f, reduced.height * f};
          S32 has = 0;
          if (TpgDecompress(&decoded, &full, f, &has) && has) {
            itlCopyImage(&decoded, dest, nullptr, D, gIITInterpMethod);
            r = 0;
          }
        }
      }
    }
  }
  TpgClose();
  return r;
}

// A selection sort: each pass finds the largest remaining value and swaps it into place with its
// companion. Values 3, 9, 5 with companions 0, 1, 2 become 9, 5, 3 with 1, 2, 0. Equal values may
// change their relative order.
void BubbleSort(S32* v, S32* c, S32 n) {
  for (S32 i = 0; i + 1 < n; i++) {
    S32 best = i;
    for (S32 j = i + 1; j < n; j++)
      if (v[j] > v[best]) best = j;
    if (best != i) {
      const S32 a = v[i], b = c[i];
      v[i] = v[best];
      c[i] = c[best];
      v[best] = a;
      c[best] = b;
    }
  }
}
