// Depth tiles (see cl_tiles.h).
//
// Invariants: the iteration's sub-file is open only between
// GetTARQImageInit and GetTARQImageTerminate; a tile record handed out is
// its caller's to free (ClFreeTile), except those the contour tile cache
// holds; a tile's image area always holds 1078 + width x height bytes
// (what the decoder did not produce is zero), so that every pixel read
// lies inside it.
#include "lakechart/cl_tiles.h"

#include <lzo/lzo1x.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "kernel/l_log.h"
#include "lakechart/cl_dbio.h"
#include "lakechart/cl_files.h"

// Filled by SetGridVals. Tile numbers and the functions that turn them into bounds refer to this
// grid, so selecting another level changes what a number means.
TarqGrid g_Grid;
// World point (E, N) lies at pixel (cx, cy), and m is the world distance one pixel covers; the
// conversions below rest on this.
TarqImage g_Image;
int g_nSameDepthFilter = 0, g_nDiffDepthFilter = 0;
int g_nDepthOffset = 0;
// Owns its tiles: AddTileToBuffer frees the one it replaces and ClearGlidraTileBuffer frees the
// rest.
TarqTile* pTARQTileBuffer[CL_TILE_CACHE];
// Stamped on a buffered tile at each use and then raised, so the smallest stamp marks the tile
// unused for longest.
U32 g_u32LastUse = 0;

namespace cl_tiles {

// The sub-file bounds table of one level.
MnMxL s_aSub[CL_MAX_SUBFILES];
int s_nSub = 0;
// The start value equals no level, so the first ImageBoundsInFileBounds call loads the table.
int s_nSubLevel = -1000;  // the level loaded (-2 the text sub-files)
U32 s_u32SubGeneration = 0;

// The iteration's open sub-file.
FILE* s_pFile = nullptr;
long s_lFileLength = 0;
TileFileHeader s_Header;
char s_cLetter = 'A';
int s_nImageMode = -1;

int s_nLzo = 0;  // 1 initialised

// Handed to db_fread by bReadAt: one number for index nodes and the file header, the other for
// tile records.
constexpr int SITE_INDEX = 20;
constexpr int SITE_RECORD = 21;

// Reads of a tile file: through the slot cache (the iteration's sub-file)
// or plain (a tile by number), always inside the file.
struct Reader {
  FILE* f;
  long lLength;
  bool bSlot;
};

bool bReadAt(const Reader& r, long lOffset, void* p, size_t n, int nSite) {
  // Compares by subtraction, because lOffset can come from the file and lOffset + n might
  // overflow.
  if (lOffset < 0 || (long)n > r.lLength || lOffset > r.lLength - (long)n) return false;
  if (r.bSlot) {
    db_fseek(r.f, lOffset, SEEK_SET);
    return db_fread(p, nSite, n, r.f) == n;
  }
  return fseek(r.f, lOffset, SEEK_SET) == 0 && fread(p, 1, n, r.f) == n;
}

// The record of tile n: its data's offset and length, or false (absent).
// *pnNext: the next larger tile number the index or the run showed, -1
// none.
bool bFindTile(const Reader& r, const TileFileHeader& h, int n, long* plData, S32* pnLength, S32* pnNext) {
  *pnNext = -1;
  // Goes down h.levels index nodes, each B + 1 pairs {tile number, offset}, following the last
  // pair whose number is not past n, then walks the records there. With pairs {0, 100}, {40, 900},
  // {80, 1700} and n = 57 it goes to 900 and notes 80 as the next number. With no levels, root is
  // the record run itself.
  long pos = h.root;
  U8 pairs[8 * (CL_TILE_MAX_B + 1)];
  for (int level = 0; level < h.levels; level++) {
    if (h.B == 0 || !bReadAt(r, pos, pairs, 8 * (size_t)(h.B + 1), SITE_INDEX)) return false;
    const S32 first = ClLeS32(pairs);
    if (n < first) {
      *pnNext = first;
      return false;
    }
    S32 off = ClLeS32(pairs + 4);
    int k = 1;
    for (; k < h.B; k++) {
      const S32 num = ClLeS32(pairs + 8 * k), o = ClLeS32(pairs + 8 * k + 4);
      // A negative offset ends the pairs in use.
      if (num > n || o < 0) break;
      off = o;
    }
    // If the loop ran out, k is B and this is the node's extra last pair, which gives a next
    // number but is not followed itself.
    const S32 next = ClLeS32(pairs + 8 * k);
    if (next > n) *pnNext = next;
    if (off < 0) return false;
    pos = off;
  }
  // The record run, in ascending tile number: a number past n ends it.
  for (;;) {
    U8 rec[8];
    if (!bReadAt(r, pos, rec, 8, SITE_RECORD)) return false;
    const S32 num = ClLeS32(rec), len = ClLeS32(rec + 4);
    // The length is both an allocation size for pReadTile and the step to the next record.
    // Refusing a negative one keeps pos growing, so the walk ends at the file's end at the latest.
    if (len < 0 || len > r.lLength - pos - 8) {
      log_me("lake chart: tile record %d of length %d at %ld refused", (int)num, (int)len, pos);
      return false;
    }
    if (num == n) {
      *plData = pos + 8;
      *pnLength = len;
      return true;
    }
    if (num > n) {
      // Keeps the smaller of the index's and the run's number, so that the caller does not jump
      // over a tile.
      if (*pnNext < 0 || num < *pnNext) *pnNext = num;
      return false;
    }
    pos += 8 + (long)len;
  }
}

// The run-length stage's output count (0: failure), so that the record can
// clear what it did not fill.
U32 u32Decompress(U8* pDst, U32 u32Cap, const U8* pSrc, U32 u32Len) {
  // Two stages: LZO into a scratch buffer, then the run-length code into pDst. The scratch buffer
  // has the size of the final output, so a record whose LZO stage needs more than u32Cap fails.
  if (!InitLZO() || u32Cap == 0) return 0;
  U8* tmp = static_cast<U8*>(cl_malloc(u32Cap));
  if (tmp == nullptr) return 0;
  // Goes in as the buffer's capacity and comes back as the number of bytes produced.
  lzo_uint out = u32Cap;
  const int e = lzo1x_decompress_safe(pSrc, u32Len, tmp, &out, nullptr);
  U32 n = 0;
  if (e == LZO_E_OK && out > 0) n = DeCompressByteArray(tmp, (U32)out, pDst, u32Cap);
  cl_free(tmp);
  return n;
}

// Numbers run east along a row and the rows go north from the grid's south-west corner: with 10
// columns tile 23 is column 3, row 2. Needs cols above 0 and the grid of the tile's own level.
void vFillBounds(TarqTile* t, int nTile) {
  const S32 col = nTile % g_Grid.cols, row = nTile / g_Grid.cols;
  t->bounds.minX = g_Grid.minX + col * g_Grid.tileWidth;
  t->bounds.maxX = t->bounds.minX + g_Grid.tileWidth;
  t->bounds.minY = g_Grid.minY + row * g_Grid.tileHeight;
  t->bounds.maxY = t->bounds.minY + g_Grid.tileHeight;
  t->bounds64 = {t->bounds.minX * 64, t->bounds.minY * 64, t->bounds.maxX * 64, t->bounds.maxY * 64};
}

void vFillDestination(TarqTile* t) {
  const TarqImage& im = g_Image;
  if (!(im.m > 0)) {
    t->dstX = t->dstY = t->dstW = t->dstH = 0;
    return;
  }
  // Each edge is projected on its own and the size is the difference, so neighbouring tiles share
  // an edge pixel for pixel instead of leaving a seam from rounding. Image y grows downwards,
  // hence the top comes from maxY.
  const S32 x = im.cx - (S32)((im.E - t->bounds.minX) / im.m);
  const S32 y = im.cy + (S32)((im.N - t->bounds.maxY) / im.m);
  t->dstX = x;
  t->dstY = y;
  t->dstW = im.cx - (S32)((im.E - t->bounds.maxX) / im.m) - x;
  t->dstH = im.cy + (S32)((im.N - t->bounds.minY) / im.m) - y;
}

bool bTileNumberOk(int n) { return g_Grid.cols > 0 && n >= 0 && n < g_Grid.cols * g_Grid.rows; }

// Bounds that merely touch count as overlapping.
bool bOverlap(const MnMxL& a, const MnMxL& b) {
  return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

// An id of 20 and letter 'B' give "20B.bin" behind the path and prefix. Except for -2, nLevel must
// already be checked against NumGridDefs.
bool bSubFilePath(char* pcOut, int nLevel, char cLetter) {
  char name[32];
  if (nLevel == -2)
    snprintf(name, sizeof name, "ctext%c.bin", cLetter);
  else
    snprintf(name, sizeof name, "%d%c.bin", (int)GridDefs[nLevel].id, cLetter);
  const int n = snprintf(pcOut, CL_PATH_BYTES, "%s%s%s", TARQPath, MapPrefix, name);
  // A path that does not fit is refused, since a cut one could name another file.
  return n > 0 && n < CL_PATH_BYTES;
}

void vLoadSubFiles(int nLevel) {
  s_nSub = 0;
  // Noted before anything can fail, so a missing table is remembered as no sub-files and not
  // looked for again at each call.
  s_nSubLevel = nLevel;
  s_u32SubGeneration = g_u32SetGeneration;
  if (nLevel != -2 && (nLevel < 0 || nLevel >= NumGridDefs)) return;
  char path[CL_PATH_BYTES];
  if (!bSubFilePath(path, nLevel, 'X')) return;
  FILE* f = fopen(path, "rb");
  if (f == nullptr) return;
  U8 b[16 * CL_MAX_SUBFILES];
  const size_t n = fread(b, 1, sizeof b, f);
  fclose(f);
  // Record k belongs to the sub-file with letter 'A' + k. An incomplete last record is dropped: 40
  // bytes give 2.
  s_nSub = (int)(n / 16);
  for (int k = 0; k < s_nSub; k++)
    s_aSub[k] = {ClLeS32(b + 16 * k), ClLeS32(b + 16 * k + 4), ClLeS32(b + 16 * k + 8), ClLeS32(b + 16 * k + 12)};
}

// Tile n's world bounds in the current grid.
MnMxL TileBounds(int n) {
  MnMxL b{};
  GetGridBounds(n, &b);
  return b;
}

}  // namespace cl_tiles

using namespace cl_tiles;

// ---- Decoding ------------------------------------------------------------------------

CL_BOOL InitLZO(void) {
  // A failed start leaves 0, so the next call tries again.
  if (s_nLzo == 0) s_nLzo = lzo_init() == LZO_E_OK ? 1 : 0;
  return s_nLzo;
}

// A signed count leads each group: k > 0 copies the next k bytes, k < 0 repeats the next byte -k
// times, and 0 skips one byte. The bytes 3 'a' 'b' 'c' -2 'z' give "abczz" and the result 5. Input
// that ends early keeps what was written so far, while output past the capacity returns 0.
U32 DeCompressByteArray(const U8* pSrc, U32 u32SrcLength, U8* pDst, U32 u32DstCapacity) {
  U32 i = 0, o = 0;
  while (i < u32SrcLength) {
    const int k = (S8)pSrc[i++];
    if (k > 0) {
      if ((U32)k > u32SrcLength - i) break;  // a group cut by the input's end
      if ((U32)k > u32DstCapacity - o) return 0;
      memcpy(pDst + o, pSrc + i, (size_t)k);
      o += (U32)k;
      i += (U32)k;
    } else {
      if (i >= u32SrcLength) break;
      const U8 v = pSrc[i++];
      if (k < 0) {
        if ((U32)-k > u32DstCapacity - o) return 0;
        memset(pDst + o, v, (size_t)-k);
        o += (U32)-k;
      }
    }
  }
  return o;
}

// Any output at all counts as success, so a caller that reads the whole of pDst must clear it
// first.
CL_BOOL DecompressTile(U8* pDst, U32 u32DstCapacity, const U8* pSrc, U32 u32SrcLength) {
  return u32Decompress(pDst, u32DstCapacity, pSrc, u32SrcLength) > 0 ? 1 : 0;
}

// LZO alone, without the run-length stage, straight into pDst; returns the bytes produced.
U32 DecompressBinaryRecord(U8* pDst, U32 u32DstCapacity, const U8* pSrc, U32 u32SrcLength) {
  if (!InitLZO()) return 0;
  lzo_uint out = u32DstCapacity;
  if (lzo1x_decompress_safe(pSrc, u32SrcLength, pDst, &out, nullptr) != LZO_E_OK) return 0;
  return (U32)out;
}

// ---- Tiles ---------------------------------------------------------------------------

bool ClReadTileHeader(const U8 au8[CL_TILE_HEADER_BYTES], long lFileLength, TileFileHeader* h) {
  *h = {ClLeS32(au8), ClLeS32(au8 + 4), ClLeS32(au8 + 8), ClLeS32(au8 + 12), ClLeS32(au8 + 16), ClLeS32(au8 + 20)};
  // Later code leans on these limits: bFindTile's pair buffer is sized for CL_TILE_MAX_B, the
  // levels bound its descent, and the side bounds the tile allocation.
  if (h->width <= 0 || h->width > CL_TILE_MAX_SIDE || h->height != h->width || h->B < 0 || h->B > CL_TILE_MAX_B ||
      h->levels < 0 || h->levels > CL_TILE_MAX_INDEX_LEVELS || h->root < 0 || h->root >= lFileLength) {
    log_me("lake chart: tile file header %d x %d, B %d, %d levels, root %d refused", (int)h->width, (int)h->height,
           (int)h->B, (int)h->levels, (int)h->root);
    return false;
  }
  return true;
}

namespace cl_tiles {

// Reads and fills tile n of the current grid; null when absent, without
// room or not decodable (*pbUndecodable).
TarqTile* pReadTile(const Reader& r, const TileFileHeader& h, int n, int* pbUndecodable, S32* pnNext) {
  *pbUndecodable = 0;
  long at = 0;
  S32 len = 0;
  S32 next = -1;
  const bool found = bFindTile(r, h, n, &at, &len, &next);
  if (pnNext != nullptr) *pnNext = next;
  if (!found) return nullptr;
  // The tile is listed but has no data, which is reported as undecodable and not as absent.
  if (len == 0) {
    *pbUndecodable = 1;
    return nullptr;
  }
  const U32 room = ClTileRecordBytes(h.width, h.height);
  TarqTile* t = static_cast<TarqTile*>(cl_malloc(room));
  // Stays null when the first allocation failed, so the one test below covers both.
  U8* comp = t != nullptr ? static_cast<U8*>(cl_malloc((U32)len)) : nullptr;
  if (comp == nullptr) {
    log_me("lake chart: no room for tile %d (%u + %d bytes)", n, (unsigned)room, (int)len);
    if (t != nullptr) cl_free(t);
    return nullptr;
  }
  // Clears the fields ahead of the image only; the image area is filled by the decoder and zeroed
  // behind its output.
  memset(t, 0, offsetof(TarqTile, image));
  t->u32ImageBytes = room - (U32)offsetof(TarqTile, image);
  U32 got = 0;
  // A failed read leaves got at 0 and is handled like data that does not decode.
  if (bReadAt(r, at, comp, (size_t)len, SITE_RECORD)) got = u32Decompress(ClTileImage(t), t->u32ImageBytes, comp, (U32)len);
  cl_free(comp);
  if (got == 0) {
    log_me("lake chart: tile %d of level %d does not decode", n, (int)g_Grid.nLevel);
    cl_free(t);
    *pbUndecodable = 1;
    return nullptr;
  }
  // A short image leaves the rest of the pixels zero, never unread memory.
  if (got < t->u32ImageBytes) memset(ClTileImage(t) + got, 0, t->u32ImageBytes - got);
  t->nWidth = h.width;
  t->nHeight = h.height;
  t->srcX = 0;
  t->srcY = 0;
  t->srcW = h.height;
  t->srcH = h.height;
  t->nTile = n;
  t->nLevel = g_Grid.nLevel;
  memcpy(t->palette, ClTileImage(t) + CL_BMP_HEADER_BYTES, sizeof t->palette);
  t->pPixels = ClTileImage(t) + CL_BMP_IMAGE_OFFSET;
  // Must come before vFillDestination, which projects these bounds. The destination follows
  // g_Image as it is now and does not move along when the image changes later.
  vFillBounds(t, n);
  vFillDestination(t);
  // Counts pixels, so width, height and pPixels have to be set by now.
  GetLeastUsedPaletteEntry(t);
  return t;
}

}  // namespace cl_tiles

TarqTile* ClReadTileFromFile(FILE* f, long lFileLength, const TileFileHeader& h, int nTile, int* pbUndecodable,
                             S32* pnNextNumber) {
  // The current grid must be that of the tile's level, because pReadTile takes the bounds from it.
  return pReadTile(Reader{f, lFileLength, false}, h, nTile, pbUndecodable, pnNextNumber);
}

void ClFreeTile(TarqTile* t) {
  if (t != nullptr) cl_free(t);
}

// A result of 0 has two meanings, told apart by the letter: unchanged, this sub-file does not
// touch the image; set to LastSubFileLetter, there is no such sub-file and a search can stop.
CL_BOOL ImageBoundsInFileBounds(int nLevel, char* pcLetter, const MnMxL*) {
  // The table is kept for one level of one chart set and loaded again when either changes.
  if (s_nSubLevel != nLevel || s_u32SubGeneration != g_u32SetGeneration) vLoadSubFiles(nLevel);
  const int k = *pcLetter - 'A';
  if (k < 0 || k >= s_nSub) {
    *pcLetter = LastSubFileLetter;
    return 0;
  }
  return bOverlap(s_aSub[k], g_Image.bounds) ? 1 : 0;
}

int ClSubFileCount(void) { return s_nSub; }
// Points into the shared table, which the next load for another level or set overwrites.
const MnMxL* ClSubFileBounds(int k) { return k >= 0 && k < s_nSub ? &s_aSub[k] : nullptr; }

CL_BOOL ClTilesOpenSubFile(int nLevel, char cLetter, CL_POINT* pTilePoint) {
  GetTARQImageTerminate();
  if (!SetGridVals(nLevel)) return 0;
  // The iteration starts one tile west of the first tile of the image's
  // (and the grid's) south-west corner.
  const MnMxL& ib = g_Image.bounds;
  // GetTARQImageTile adds a tile width before it looks, so its first step lands on the corner: a
  // corner at 5000 with tiles 1000 wide starts at 4000.
  pTilePoint->x = std::max(ib.minX, g_Grid.minX) - g_Grid.tileWidth;
  pTilePoint->y = std::max(ib.minY, g_Grid.minY);
  char path[CL_PATH_BYTES];
  if (!bSubFilePath(path, nLevel, cLetter)) return 0;
  FILE* f = db_fopen2(path, "rb");
  if (f == nullptr) {
    // With 0 columns GridCellID, GetGridBounds and bTileNumberOk refuse until SetGridVals runs
    // again.
    g_Grid.cols = 0;
    return 0;
  }
  db_fseek(f, 0, SEEK_END);
  const long len = db_ftell(f);
  U8 head[CL_TILE_HEADER_BYTES];
  TileFileHeader h;
  // The header is the last CL_TILE_HEADER_BYTES bytes of the file, so a shorter file cannot hold
  // one.
  if (len < CL_TILE_HEADER_BYTES || db_fseek(f, -CL_TILE_HEADER_BYTES, SEEK_END) != 0 ||
      db_fread(head, SITE_INDEX, sizeof head, f) != sizeof head || !ClReadTileHeader(head, len, &h)) {
    db_fclose(f);
    return 0;
  }
  // Set only after the header has passed, so an open s_pFile goes with a matching length and
  // header.
  s_pFile = f;
  s_lFileLength = len;
  s_Header = h;
  s_cLetter = cLetter;
  return 1;
}

void GetTARQImageTerminate(void) {
  if (s_pFile != nullptr) db_fclose(s_pFile);
  s_pFile = nullptr;
}

// Gives the next tile touching the image, eastwards along a row and then one row north. The
// position is kept in p alone, so the caller must hand it back unchanged. Null ends the walk;
// *pbFailed is set to 1 if an undecodable tile was the reason, and is not cleared here.
TarqTile* GetTARQImageTile(CL_POINT* p, int nLevel, struct tag_TARQ_CONTOUR* pCmd, int* pbFailed) {
  if (s_pFile == nullptr || g_Grid.cols <= 0) return nullptr;
  const Reader r{s_pFile, s_lFileLength, true};
  const MnMxL& ib = g_Image.bounds;
  // Every step moves on in tile order: the walk ends within the grid's
  // tile count.
  for (S64 guard = (S64)g_Grid.cols * g_Grid.rows + 2; guard > 0; guard--) {
    p->x += g_Grid.tileWidth;
    int n = GridCellID(p);
    // Off the grid or beyond the image: go on at the west edge of the next row, and if that has no
    // tile in the image either, the walk is over.
    if (n < 0 || !bOverlap(TileBounds(n), ib)) {
      p->x = std::max(ib.minX, g_Grid.minX);
      p->y += g_Grid.tileHeight;
      n = GridCellID(p);
      if (n < 0 || !bOverlap(TileBounds(n), ib)) return nullptr;
    }
    int undecodable = 0;
    S32 next = -1;
    TarqTile* t = pReadTile(r, s_Header, n, &undecodable, &next);
    if (undecodable) {
      *pbFailed = 1;
      return nullptr;
    }
    if (t != nullptr) {
      t->nLevel = nLevel;
      t->cLetter = s_cLetter;
      t->ptE = p->x;
      t->ptN = p->y;
      ProcessGlidraCrossingPoints(pCmd, t);
      return t;
    }
    if (next > n && bTileNumberOk(next)) {
      // Straight on to the next tile the file holds.
      const MnMxL nb = TileBounds(next);
      // The next stored tile may lie south of the image, then the walk resumes at the image's
      // first row; if it lies west of the image, at the west edge of that tile's row.
      if (nb.maxY < ib.minY) {
        p->x = std::max(ib.minX, g_Grid.minX);
        p->y = std::max(ib.minY, g_Grid.minY);
      } else {
        p->y = nb.minY;
        p->x = nb.maxX < ib.minX ? std::max(ib.minX, g_Grid.minX) : nb.minX;
      }
      // One tile back, because the loop adds a width before it looks.
      p->x -= g_Grid.tileWidth;
    }
  }
  return nullptr;
}

// *pnError is 0 for a tile, 1 for none and 2 for a level without a grid. The first sub-file that
// touches the image and yields the tile is used. With bBuffered the buffer owns the result and the
// caller must not free it.
TarqTile* GetTARQImageTileFromScaleAndID(int nLevel, int nTile, struct tag_TARQ_CONTOUR* pCmd, int* pnError,
                                         int bBuffered) {
  *pnError = 0;
  if (!SetGridVals(nLevel)) {
    *pnError = 2;
    return nullptr;
  }
  if (bBuffered) {
    TarqTile* t = GetTileFromBuffer(nLevel, nTile);
    if (t != nullptr) return t;
  }
  *pnError = 1;
  if (!bTileNumberOk(nTile)) return nullptr;
  for (char c = 'A'; c <= 'A' + CL_MAX_SUBFILES - 1; c++) {
    // A copy, because ImageBoundsInFileBounds may overwrite the letter while the loop still needs
    // c.
    char letter = c;
    if (!ImageBoundsInFileBounds(nLevel, &letter, nullptr)) {
      if (letter != c) break;  // past the last sub-file
      continue;
    }
    char path[CL_PATH_BYTES];
    if (!bSubFilePath(path, nLevel, c)) break;
    FILE* f = fopen(path, "rb");
    if (f == nullptr) continue;
    long len = -1;
    if (fseek(f, 0, SEEK_END) == 0) len = ftell(f);
    U8 head[CL_TILE_HEADER_BYTES];
    TileFileHeader h;
    TarqTile* t = nullptr;
    if (len >= CL_TILE_HEADER_BYTES && fseek(f, len - CL_TILE_HEADER_BYTES, SEEK_SET) == 0 &&
        fread(head, 1, sizeof head, f) == sizeof head && ClReadTileHeader(head, len, &h)) {
      int undecodable = 0;
      t = pReadTile(Reader{f, len, false}, h, nTile, &undecodable, nullptr);
    }
    fclose(f);
    // Absent, refused and undecodable are treated alike here: the next sub-file is tried.
    if (t == nullptr) continue;
    *pnError = 0;
    t->nLevel = nLevel;
    t->cLetter = c;
    ProcessGlidraCrossingPoints(pCmd, t);
    if (bBuffered) AddTileToBuffer(t);
    return t;
  }
  return nullptr;
}

int GetLeastUsedPaletteEntry(TarqTile* t) {
  U32 count[256] = {};
  const size_t n = (size_t)t->nWidth * (size_t)t->nHeight;
  for (size_t i = 0; i < n; i++) count[t->pPixels[i]]++;
  int high = 0;
  for (int i = 0; i < 256; i++)
    if (count[i] != 0) high = i;
  // Takes the two entries above the highest one in use: 200 gives 201 and 202 and a palette of
  // 203. From 254 on there is no room for two, so the two least used entries are taken, though
  // pixels may use them.
  if (high < 254) {
    t->anFree[0] = high + 1;
    t->anFree[1] = high + 2;
    t->nPaletteSize = high + 3;
  } else {
    int a = 0;
    for (int i = 1; i < 256; i++)
      if (count[i] < count[a]) a = i;
    // Starts on an entry other than a, so the two always differ; ties go to the lower index.
    int b = a == 0 ? 1 : 0;
    for (int i = 0; i < 256; i++)
      if (i != a && count[i] < count[b]) b = i;
    t->anFree[0] = a;
    t->anFree[1] = b;
    t->nPaletteSize = 256;
  }
  return t->nPaletteSize;
}

// Returns 0 for no depth, 2 for a symbol with a single depth, otherwise 1. Outside the tile
// neither output is written; pcText needs CL_ELEV_TEXT_BYTES bytes.
int GetTileElevAtPoint(int x, int y, const TarqTile* t, U8 au8Colour[4], char* pcText) {
  if (t == nullptr || x < 0 || y < 0 || x >= t->nWidth || y >= t->nHeight) return 0;
  const U8* e = t->palette + 4 * t->pPixels[(size_t)y * t->nWidth + x];
  memcpy(au8Colour, e, 4);
  pcText[0] = 0;
  const U32 word = (U32)ClLeS32(e);
  if (word == CL_NODATA_HD || word == CL_NODATA_SR) return 0;
  if (e[0] < CL_CODE_SR || (e[1] == 255 && e[2] == 255)) {
    snprintf(pcText, CL_ELEV_TEXT_BYTES, "-999");
    return 1;
  }
  int s = 0, d = 0;
  // The palette entry itself carries the depth symbol, high byte first: 128 and 10 give 128 * 256
  // + 10 - 32768 = 10.
  if (!ClSymbolDepths(e[1] * 256 + e[2] - 32768, &s, &d)) return 0;
  const char* suffix = g_Tuning.nDbug != 0 && g_bRenderDebug ? (e[0] == CL_CODE_SR ? "(SR)" : "(XF)") : "";
  const int o = g_nDepthOffset;
  if (d == 0) {
    snprintf(pcText, CL_ELEV_TEXT_BYTES, "%i feet %s", std::max(0, s + o), suffix);
    return 2;
  }
  // Both ends are held at 0 after the offset, so a range can shrink to one value: 1 and 3 with an
  // offset of -4 are both shown as 0.
  const int a = std::max(0, s + o), b = std::max(0, d + o);
  if (a == b)
    snprintf(pcText, CL_ELEV_TEXT_BYTES, "%i feet %s", a, suffix);
  else
    snprintf(pcText, CL_ELEV_TEXT_BYTES, "%i to %i feet %s", a, b, suffix);
  return 1;
}

// Compares the low three bytes, lowest byte first, and ignores the fourth. The lowest matching
// index is returned, -1 if there is none.
int GetPaletteIndexForColor(U32 u32Colour, const TarqTile* t) {
  for (int i = 0; i < t->nPaletteSize && i < 256; i++) {
    const U8* e = t->palette + 4 * i;
    if (e[0] == (U8)u32Colour && e[1] == (U8)(u32Colour >> 8) && e[2] == (U8)(u32Colour >> 16)) return i;
  }
  return -1;
}

CL_BOOL TilePointOnScreen(int x, int y, const TarqTile* t) {
  double wx = 0, wy = 0;
  TilePointToWorldPoint2(x, y, t, &wx, &wy);
  const MnMxL& b = g_Image.bounds;
  return wx >= b.minX && wx <= b.maxX && wy >= b.minY && wy <= b.maxY ? 1 : 0;
}

// Takes over the tile. With no empty place it frees the least recently used one, so a pointer got
// from the buffer may be gone after the next call.
void AddTileToBuffer(TarqTile* t) {
  int k = -1;
  for (int i = 0; i < CL_TILE_CACHE && k < 0; i++)
    if (pTARQTileBuffer[i] == nullptr) k = i;
  if (k < 0) {
    k = 0;
    for (int i = 1; i < CL_TILE_CACHE; i++)
      if (pTARQTileBuffer[i]->u32LastUse < pTARQTileBuffer[k]->u32LastUse) k = i;
    cl_free(pTARQTileBuffer[k]);
  }
  t->u32LastUse = g_u32LastUse++;
  pTARQTileBuffer[k] = t;
}

TarqTile* GetTileFromBuffer(int nLevel, int nTile) {
  for (TarqTile* t : pTARQTileBuffer)
    if (t != nullptr && t->nLevel == nLevel && t->nTile == nTile) {
      t->u32LastUse = g_u32LastUse++;
      return t;
    }
  return nullptr;
}

// Pointers handed out by GetTileFromBuffer are invalid afterwards.
void ClearGlidraTileBuffer(void) {
  for (TarqTile*& t : pTARQTileBuffer) {
    if (t != nullptr) cl_free(t);
    t = nullptr;
  }
}

void SetTARQImageMode(int nMode) {
  // Setting the same mode again leaves the image tiles as they are.
  if (nMode == s_nImageMode) return;
  s_nImageMode = nMode;
  ClMarkImageTilesEmpty();
}

// ---- Coordinates ---------------------------------------------------------------------

CL_BOOL SetGridVals(int nLevel) {
  if (nLevel < 0 || nLevel >= NumGridDefs) {
    g_Grid = TarqGrid{};
    g_Grid.nLevel = nLevel;
    return 0;
  }
  const GridDefinition& d = GridDefs[nLevel];
  g_Grid = {nLevel, d.minX, d.minY, d.maxX, d.maxY, d.tileWidth, d.tileHeight, d.cols, d.rows, d.mpp};
  // Both filters scale with g_Image.m, so the image has to be set up before this call.
  g_nSameDepthFilter = (int)(g_Tuning.nSDF * g_Image.m);
  g_nDiffDepthFilter = (int)(g_Tuning.nDDF * g_Image.m);
  return g_Grid.cols > 0 ? 1 : 0;
}

int GridCellID(const CL_POINT* p) {
  // West and south are tested before dividing, because division rounds towards zero: a point 1
  // west of the grid would otherwise come out as column 0.
  if (g_Grid.cols <= 0 || p->x < g_Grid.minX || p->y < g_Grid.minY) return -1;
  const S64 col = ((S64)p->x - g_Grid.minX) / g_Grid.tileWidth;
  const S64 row = ((S64)p->y - g_Grid.minY) / g_Grid.tileHeight;
  if (col >= g_Grid.cols || row >= g_Grid.rows) return -1;
  return (int)(col + (S64)g_Grid.cols * row);
}

int GridCellRow(const CL_POINT* p) {
  if (g_Grid.tileHeight <= 0) return -1;
  // Taking off 1 puts a point on the border of two rows into the southern one, where GridCellID
  // picks the northern: with rows 1000 high, 1000 above minY gives 999 / 1000 = 0.
  return (int)(((S64)p->y - g_Grid.minY - 1) / g_Grid.tileHeight);
}

// Leaves *b untouched when it returns 0. Numbers past the last tile are not refused and give
// bounds beyond the grid.
CL_BOOL GetGridBounds(int n, MnMxL* b) {
  if (g_Grid.cols <= 0 || n < 0) return 0;
  const S32 col = n % g_Grid.cols, row = n / g_Grid.cols;
  b->minX = g_Grid.minX + col * g_Grid.tileWidth;
  b->maxX = b->minX + g_Grid.tileWidth;
  b->minY = g_Grid.minY + row * g_Grid.tileHeight;
  b->maxY = b->minY + g_Grid.tileHeight;
  return 1;
}

CL_POINT GetGridPoint(int n) {
  MnMxL b{};
  if (!GetGridBounds(n, &b)) return CL_POINT{0, 0};
  return CL_POINT{b.minX, b.minY};
}

CL_POINT WorldPointToImagePoint(S32 x, S32 y) {
  const TarqImage& im = g_Image;
  if (!(im.m > 0)) return CL_POINT{im.cx, im.cy};
  // With E = 5000, cx = 400 and m = 10, x = 5200 gives 400 - (-200 / 10) = 420. North is up, so a
  // larger world y gives a smaller pixel y.
  return CL_POINT{im.cx - (S32)((im.E - x) / im.m), im.cy + (S32)((im.N - y) / im.m)};
}

CL_POINT WorldPointToScreenPoint(S32 x, S32 y) { return WorldPointToImagePoint(x, y); }

CL_POINT ScreenPointToWorldPoint(S32 px, S32 py) {
  const TarqImage& im = g_Image;
  return CL_POINT{(S32)(im.E - (im.cx - px) * im.m), (S32)(im.N + (im.cy - py) * im.m)};
}

CL_POINT TilePointToImagePoint(S32 a, S32 b, const MnMxL* p) {
  const TarqImage& im = g_Image;
  // a and b are ten-thousandths of the tile, b downwards from the north edge, and the result is in
  // hundredths: minX 300, a width of 2000 and a = 5000 give 30000 + 100000 = 130000, which is
  // 1300.
  const S64 wx = 100 * (S64)p->minX + (S64)a * (p->maxX - p->minX) / 100;
  const S64 wy = 100 * (S64)p->maxY - (S64)b * (p->maxY - p->minY) / 100;
  if (im.m100000 <= 0) return CL_POINT{im.cx, im.cy};
  return CL_POINT{(S32)(im.cx - ((S64)im.E100 - wx) * 1000 / im.m100000),
                  (S32)(im.cy + ((S64)im.N100 - wy) * 1000 / im.m100000)};
}

namespace cl_tiles {
// Rounds halves away from zero, -2.5 to -3, where a plain cast would cut towards zero.
S32 nRound(double d) { return (S32)(d < 0 ? d - 0.5 : d + 0.5); }
}  // namespace cl_tiles

// Here a and b are tile pixels and b counts up from the south edge, unlike in
// TilePointToImagePoint.
CL_POINT TilePointToImagePoint2(double a, double b, const TarqTile* t) {
  const TarqImage& im = g_Image;
  const double w = t->bounds.maxX - t->bounds.minX, h = t->bounds.maxY - t->bounds.minY;
  if (!(im.m > 0)) return CL_POINT{im.cx, im.cy};
  return CL_POINT{nRound((t->bounds.minX - im.E + a * w / t->nWidth) / im.m + im.cx),
                  nRound((im.N - t->bounds.minY - b * h / t->nHeight) / im.m + im.cy)};
}

CL_POINT TilePointToWorldPoint(S32 a, S32 b, const MnMxL* p) {
  // Ten-thousandths are first cut to thousandths, so a = 1234 counts as 123.
  return CL_POINT{(S32)(p->minX + (S64)(p->maxX - p->minX) * (a / 10) / 1000),
                  (S32)(p->minY + (S64)((10000 - b) / 10) * (p->maxY - p->minY) / 1000)};
}

void TilePointToWorldPoint2(double a, double b, const TarqTile* t, double* pdX, double* pdY) {
  *pdX = a * (t->bounds.maxX - t->bounds.minX) / t->nWidth + t->bounds.minX;
  *pdY = b * (t->bounds.maxY - t->bounds.minY) / t->nHeight + t->bounds.minY;
}

// The result is in 64ths of a world unit, as in bounds64.
CL_POINT TilePointToWorldPoint64(double a, double b, const TarqTile* t) {
  const MnMxL& p = t->bounds64;
  return CL_POINT{nRound(a * (p.maxX - p.minX) / t->nWidth + p.minX),
                  nRound(b * (p.maxY - p.minY) / t->nHeight + p.minY)};
}

// The reverse of TilePointToWorldPoint64, cut instead of rounded. Points outside the tile are not
// clipped; (-1, -1) also stands for bounds without extent.
CL_POINT WorldPoint64ToTilePoint(S32 x, S32 y, const TarqTile* t) {
  const MnMxL& p = t->bounds64;
  if (p.maxX <= p.minX || p.maxY <= p.minY) return CL_POINT{-1, -1};
  return CL_POINT{(S32)(((S64)x - p.minX) * t->nWidth / (p.maxX - p.minX)),
                  (S32)(((S64)y - p.minY) * t->nHeight / (p.maxY - p.minY))};
}

CL_POINT WorldPointToTilePoint(double x, double y, const TarqTile* t) {
  const double w = t->bounds.maxX - t->bounds.minX, h = t->bounds.maxY - t->bounds.minY;
  if (!(w > 0) || !(h > 0)) return CL_POINT{-1, -1};
  return CL_POINT{(S32)((x - t->bounds.minX) * t->nWidth / w), (S32)((y - t->bounds.minY) * t->nHeight / h)};
}

CL_BOOL PointInBound(S32 x, S32 y, const MnMxL* b) {
  return x >= b->minX && x <= b->maxX && y >= b->minY && y <= b->maxY ? 1 : 0;
}

// Mode 0 asks whether a lies wholly inside b, mode 1 whether they overlap or touch; other modes
// accept everything.
CL_BOOL BoundsInBound(const MnMxL* a, const MnMxL* b, int nMode) {
  if (nMode == 0) return a->minX >= b->minX && a->maxX <= b->maxX && a->minY >= b->minY && a->maxY <= b->maxY;
  if (nMode == 1) return bOverlap(*a, *b) ? 1 : 0;
  return 1;
}

// Moves each side outwards by d, so width and height grow by 2 * d; a negative d shrinks the
// bounds.
void InflateMnMxL(MnMxL* b, S32 d) {
  b->minX -= d;
  b->minY -= d;
  b->maxX += d;
  b->maxY += d;
}
