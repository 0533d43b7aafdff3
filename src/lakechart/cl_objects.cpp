// Chart texts, names, points and objects (see cl_objects.h).
//
// Invariants: an enumeration's cell buffer holds nRecords whole records of
// its file's kind; every string handed out is terminated inside its
// buffer; the cached text.bin handle is closed after every long text and
// by GetObjectText(null). The enumerations share the current grid and the
// image bounds with the render: one at a time, under the caller's mutex.
#include "lakechart/cl_objects.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "kernel/l_log.h"
#include "lakechart/cl_files.h"
#include "lakechart/cl_malloc.h"

// Reads chart records from container files of keyed chunks, one chunk per grid cell, and hands
// them out as heap blocks the caller frees with cl_free. An enumeration opens one file, makes its
// grid current and walks the cells overlapping a square box round the query point, holding one
// cell's records at a time and decoding them until one passes the filters. The object-text query
// is built on top: it tries depth tiles or lake names first, depending on the grid, and the aids
// after depth tiles. A begin call must come before the next calls, and the end call closes the
// file and releases the cell buffer.
int MinPopulation = 0;
// Counted per cell, since vFreeCell resets the count; the default amounts to no limit.
int MaxNamesPerTile = 1 << 30;
// Nonzero lets GetObjectText look in text.bin for a point without inline text;
// TARQBeginEnumObjectsText turns it on.
int WantExtendedText = 0;

namespace cl_objects {

ClContainer s_Text{};  // text.bin, kept open between calls

// Rounds halves away from zero, because the cast truncates: 2.5 gives 3 and -2.5 gives -3. The
// value must fit an int.
int nObjRound(double d) { return (int)(d < 0 ? d - 0.5 : d + 0.5); }

bool bPath(char* pcOut, const char* pcName) {
  // snprintf returns the length it wanted, so a result equal to CL_PATH_BYTES already means the
  // path was cut.
  const int n = snprintf(pcOut, CL_PATH_BYTES, "%s%s%s", TARQPath, MapPrefix, pcName);
  return n > 0 && n < CL_PATH_BYTES;
}

// Turns a grid's number in the files into its index in GridDefs; an entry without columns counts
// as absent.
int nGridOfNumber(S32 number) {
  for (int i = 0; i < NumGridDefs; i++)
    if (GridDefs[i].id == number && GridDefs[i].cols > 0) return i;
  return -1;
}

// The first grid whose metres per pixel are at most r, else the last.
int nGridAtMost(double r) {
  for (int i = 0; i < NumGridDefs; i++)
    if (GridDefs[i].mpp <= r) return i;
  // This is -1 when no grids are loaded, which callers must test before indexing GridDefs.
  return NumGridDefs - 1;
}

// Edges are inclusive: boxes that share just a border line overlap.
bool bOverlaps(const MnMxL& a, const MnMxL& b) {
  return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

// A position inside a cell: X = minX + (cell width x (x / 10)) / 1000.
S32 nCellX(const MnMxL& b, S32 x) { return b.minX + (S32)((S64)(b.maxX - b.minX) * (x / 10) / 1000); }
// Record positions run from 0 to 10000 and lose their last digit first, so a cell has 1000 steps:
// with a height of 2000, y = 5009 becomes 500 and lands 1000 above minY. The product is taken in
// 64 bits because it can exceed 32.
S32 nCellY(const MnMxL& b, S32 y) { return b.minY + (S32)((S64)(b.maxY - b.minY) * (y / 10) / 1000); }

// Record and text share one block, so a single cl_free releases both. pcText may be null when len
// is 0; the result is null when the heap has no room.
ChartObjectRec* pNewRec(int kind, int code, int population, int level, int x, int y, const char* pcText, int len) {
  if (len < 0) len = 0;
  ChartObjectRec* r = static_cast<ChartObjectRec*>(cl_malloc((U32)(sizeof(ChartObjectRec) + (size_t)len)));
  if (r == nullptr) return nullptr;
  memset(r, 0, sizeof *r);
  r->kind = kind;
  r->code = code;
  r->population = population;
  r->level = level;
  r->x = x;
  r->y = y;
  r->textLength = len;
  if (len > 0) memcpy(r->text, pcText, (size_t)len);
  r->text[len] = 0;
  return r;
}

// Clearing the counters with the buffer makes the enumerators ask for another cell and restarts
// the per-cell name count.
void vFreeCell(ObjectEnum* e) {
  if (e->pRecords != nullptr) cl_free(e->pRecords);
  e->pRecords = nullptr;
  e->nRecords = e->nNext = e->nReturned = 0;
}

// Moves to the next cell of the box that holds records; false at the end.
bool bNextCell(ObjectEnum* e, int nRecordBytes) {
  vFreeCell(e);
  // The guard bounds the walk by the number of cells in the grid. A cell of -1 marks the
  // enumeration as finished, and it stays so for later calls.
  for (S64 guard = (S64)g_Grid.cols * g_Grid.rows + 2; guard > 0 && e->cell != -1; guard--) {
    // The cursor moves before it is looked up, which is why TARQBeginEnumObjects starts it one
    // tile width to the left.
    e->cursor.x += g_Grid.tileWidth;
    int cell = GridCellID(&e->cursor);
    MnMxL b{};
    // Past the right edge of the box or the grid, the cursor returns to the left edge one row on.
    // If that position is outside too, no rows are left.
    if (cell < 0 || !GetGridBounds(cell, &b) || !bOverlaps(b, e->box)) {
      e->cursor.x = std::max(e->box.minX, g_Grid.minX);
      e->cursor.y += g_Grid.tileHeight;
      cell = GridCellID(&e->cursor);
      if (cell < 0 || !GetGridBounds(cell, &b) || !bOverlaps(b, e->box)) {
        e->cell = -1;
        return false;
      }
    }
    long at = 0;
    S32 len = 0;
    if (!ClContainerFind(&e->c, cell, &at, &len) || len == 0) continue;
    // A remainder means the chunk does not hold this kind of record, and decoding it would read
    // past the buffer at the end.
    if (len % nRecordBytes != 0) {
      log_me("lake chart: cell %d of %d bytes is not whole records of %d: left out", cell, (int)len, nRecordBytes);
      continue;
    }
    U8* p = static_cast<U8*>(cl_malloc((U32)len));
    if (p == nullptr) continue;
    // A failed read ends the whole enumeration, whereas a cell that is empty or finds no heap room
    // is passed over.
    if (!ClContainerRead(&e->c, at, p, (size_t)len)) {
      cl_free(p);
      e->cell = -1;
      return false;
    }
    e->cell = cell;
    e->cellBounds = b;
    e->pRecords = p;
    e->nRecords = (int)(len / nRecordBytes);
    return true;
  }
  e->cell = -1;
  return false;
}

bool bInBox(const MnMxL& b, S32 x, S32 y) { return x >= b.minX && x <= b.maxX && y >= b.minY && y <= b.maxY; }

}  // namespace cl_objects

using namespace cl_objects;

// ---- The container -------------------------------------------------------------------

bool ClContainerOpen(const char* pcPath, ClContainer* c) {
  *c = ClContainer{};
  // The struct was zeroed first, so after a failure its file is null and reading or closing it
  // does nothing.
  FILE* f = fopen(pcPath, "rb");
  if (f == nullptr) return false;
  long len = -1;
  U8 t[CL_CONTAINER_TRAILER];
  if (fseek(f, 0, SEEK_END) == 0) len = ftell(f);
  // The trailer is the last piece of the file and holds four 4-byte numbers. A failed seek leaves
  // len at -1, which this test also refuses.
  if (len < CL_CONTAINER_TRAILER || fseek(f, len - CL_CONTAINER_TRAILER, SEEK_SET) != 0 ||
      fread(t, 1, sizeof t, f) != sizeof t) {
    fclose(f);
    return false;
  }
  *c = ClContainer{f, len, ClLeS32(t), ClLeS32(t + 4), ClLeS32(t + 8), ClLeS32(t + 12)};
  // ClContainerFind relies on these limits: n sizes its reads into a fixed stack buffer, levels
  // bounds its descent, and first is where it starts.
  if (c->n <= 0 || c->n > CL_CONTAINER_MAX_N || c->levels < 0 || c->levels > CL_TILE_MAX_INDEX_LEVELS ||
      c->first < 0 || c->first >= len) {
    log_me("lake chart: %s with %d entries a block, %d levels, index at %d refused", pcPath, (int)c->n,
           (int)c->levels, (int)c->first);
    fclose(f);
    *c = ClContainer{};
    return false;
  }
  return true;
}

void ClContainerClose(ClContainer* c) {
  if (c->f != nullptr) fclose(c->f);
  *c = ClContainer{};
}

bool ClContainerRead(ClContainer* c, long lOffset, void* p, size_t n) {
  // Subtracting instead of adding avoids overflow in offset plus size. In a file of 100 bytes, a
  // read of 8 is accepted at offset 92 and refused at 93.
  if (c->f == nullptr || lOffset < 0 || (long)n > c->lLength || lOffset > c->lLength - (long)n) return false;
  return fseek(c->f, lOffset, SEEK_SET) == 0 && fread(p, 1, n, c->f) == n;
}

// Descends the index levels to the start of a run of chunks, then scans that run for the key. The
// outputs are written just on success, with the offset pointing past the 8-byte chunk header.
bool ClContainerFind(ClContainer* c, S32 nKey, long* plData, S32* pnLength) {
  long pos = c->first;
  U8 pairs[8 * (CL_CONTAINER_MAX_N + 1)];
  for (int level = 0; level < c->levels; level++) {
    if (!ClContainerRead(c, pos, pairs, 8 * (size_t)(c->n + 1))) return false;
    if (nKey < ClLeS32(pairs)) return false;
    S32 off = ClLeS32(pairs + 4);
    // Follows the last entry whose key does not exceed the wanted one: with keys 10, 20 and 30, a
    // search for 25 takes the entry of 20. A negative offset ends a partly filled block.
    for (int k = 1; k <= c->n; k++) {
      const S32 key = ClLeS32(pairs + 8 * k), o = ClLeS32(pairs + 8 * k + 4);
      if (key > nKey || o < 0) break;
      off = o;
    }
    if (off < 0) return false;
    pos = off;
  }
  // The chunks, in ascending key: a key past the one wanted or a negative
  // length ends the run.
  for (;;) {
    U8 h[8];
    if (!ClContainerRead(c, pos, h, 8)) return false;
    const S32 key = ClLeS32(h), len = ClLeS32(h + 4);
    if (len < 0 || key > nKey) return false;
    if (len > c->lLength - pos - 8) {
      log_me("lake chart: chunk %d of length %d at %ld runs past its file", (int)key, (int)len, pos);
      return false;
    }
    if (key == nKey) {
      *plData = pos + 8;
      *pnLength = len;
      return true;
    }
    // Each step advances by at least the 8 header bytes, so the scan ends at the latest when a
    // header no longer fits the file.
    pos += 8 + (long)len;
  }
}

// ---- Records -------------------------------------------------------------------------

bool DecodeNameRec(const U8* p, NameRec* r) {
  r->population = ClLeS32(p);
  r->type = ClLeS16(p + 4);
  r->length = ClLeS16(p + 6);
  r->x = ClLeS16(p + 8);
  r->y = ClLeS16(p + 10);
  // The level is two characters without a terminator, and atoi needs one: "07" gives 7.
  const char level[3] = {(char)p[12], (char)p[13], 0};
  r->level = atoi(level);
  if (r->length < 0) r->length = 0;
  if (r->length > CL_NAME_TEXT) {
    log_me("lake chart: a name of %d characters cut to %d", (int)r->length, CL_NAME_TEXT);
    r->length = CL_NAME_TEXT;
  }
  memcpy(r->text, p + 16, (size_t)r->length);
  r->text[r->length] = 0;
  // A zero byte may end the text before its stored length, so the length is measured again for
  // pNewRec to copy.
  r->length = (S32)strlen(r->text);
  if (r->x < 0 || r->x > 10000 || r->y < 0 || r->y > 10000) {
    log_me("lake chart: name \"%s\" at %d, %d outside its cell left out", r->text, (int)r->x, (int)r->y);
    return false;
  }
  return true;
}

bool DecodePointRec(const U8* p, PointRec* r) {
  r->id = ClLeS32(p);
  const U16 code = (U16)ClLeS16(p + 4);
  // The top bit marks a shield, whose code is stored negated: 0xFFFE reads as -2 and becomes code
  // 2.
  const bool shield = (code & 0x8000) != 0;
  r->code = shield ? -(S16)code : (S16)code;
  r->flag = ClLeS16(p + 6);
  r->x = ClLeS16(p + 8);
  r->y = ClLeS16(p + 10);
  // A text may fill its field without a zero byte; the search stays inside the field and the
  // terminator is added to the copy.
  const void* end = memchr(p + 12, 0, CL_POINT_TEXT);
  size_t n = end != nullptr ? (size_t)(static_cast<const U8*>(end) - (p + 12)) : CL_POINT_TEXT;
  if (end == nullptr) log_me("lake chart: a point text without its end cut to %d characters", CL_POINT_TEXT);
  memcpy(r->text, p + 12, n);
  r->text[n] = 0;
  // The shield bit outranks the text. A flag other than 0 or 1 without inline text leaves the
  // point an aid, although GetObjectText may still find a long text for it.
  r->kind = shield ? CL_KIND_SHIELD : (r->text[0] != 0 || r->flag == 1) ? CL_KIND_LABELLED : CL_KIND_AID;
  if (r->x < 0 || r->x > 10000 || r->y < 0 || r->y > 10000) {
    log_me("lake chart: point %d at %d, %d outside its cell left out", (int)r->id, (int)r->x, (int)r->y);
    return false;
  }
  return true;
}

// ---- Enumerations --------------------------------------------------------------------

int TARQBeginEnumObjects(int x, int y, double dRadius, double dResolution, int nKind, ObjectEnum** ppOut) {
  *ppOut = nullptr;
  const int kind = abs(nKind);
  char name[32];
  if (kind == CL_KIND_LAKE) {
    snprintf(name, sizeof name, "lnames.bin");
  } else if (kind == CL_KIND_CITY) {
    snprintf(name, sizeof name, "cities.bin");
  } else if (kind == CL_KIND_SHIELD) {
    // Shields have a file per grid, and resolutions coarser than 800 use the grid chosen for 800.
    const int g = nGridAtMost(std::min(dResolution, 800.0));
    if (g < 0) return 0;
    snprintf(name, sizeof name, "%dS.bin", (int)GridDefs[g].id);
  } else {
    snprintf(name, sizeof name, "pnts.bin");
  }
  char path[CL_PATH_BYTES];
  if (!bPath(path, name)) return 0;
  ObjectEnum* e = static_cast<ObjectEnum*>(cl_malloc(sizeof(ObjectEnum)));
  if (e == nullptr) return 0;
  memset(e, 0, sizeof *e);
  if (!ClContainerOpen(path, &e->c)) {
    cl_free(e);
    return 0;
  }
  // Chunk keys are cell numbers of the grid the container names, so that grid must be current
  // before any cell is looked up.
  e->grid = nGridOfNumber(e->c.grid);
  if (e->grid < 0 || !SetGridVals(e->grid)) {
    log_me("lake chart: %s names grid %d, which the set does not have", name, (int)e->c.grid);
    ClContainerClose(&e->c);
    cl_free(e);
    return 0;
  }
  const int r = nObjRound(dRadius);
  e->cx = x;
  e->cy = y;
  e->box = MnMxL{x - r, y - r, x + r, y + r};
  e->kind = kind;
  e->cell = 0;
  // With a tile width of 1000 and a box starting at 2500, the cursor starts at 1500 and the first
  // step of bNextCell brings it to 2500.
  e->cursor = CL_POINT{std::max(e->box.minX, g_Grid.minX) - g_Grid.tileWidth, std::max(e->box.minY, g_Grid.minY)};
  *ppOut = e;
  return 1;
}

// The caller owns the returned record. A result of 0 means the end, a null enumeration, a grid
// that cannot be set or no heap room.
int TARQEnumNextObject(ObjectEnum* e, ChartObjectRec** ppOut) {
  *ppOut = nullptr;
  if (e == nullptr) return 0;
  // The current grid is shared and may have changed since the last call, and bNextCell computes
  // its cells from it.
  if (!SetGridVals(e->grid)) return 0;
  for (;;) {
    while (e->pRecords != nullptr && e->nNext < e->nRecords) {
      PointRec p;
      if (!DecodePointRec(e->pRecords + (size_t)CL_POINT_RECORD * e->nNext++, &p)) continue;
      const S32 x = nCellX(e->cellBounds, p.x), y = nCellY(e->cellBounds, p.y);
      // Filtering comes before the text is fetched, so points that are not wanted cost no lookup
      // in text.bin.
      if (!bInBox(e->box, x, y) || p.kind != e->kind) continue;
      char* text = nullptr;
      const int len = GetObjectText(&p, &text);
      // Point records carry neither population nor level, so fixed values fill those fields.
      ChartObjectRec* r = pNewRec(p.kind, p.code, 16, 1, x, y, text, len);
      if (text != nullptr) cl_free(text);
      if (r == nullptr) return 0;
      *ppOut = r;
      return 1;
    }
    if (!bNextCell(e, CL_POINT_RECORD)) return 0;
  }
}

int TARQEnumNextName(ObjectEnum* e, ChartObjectRec** ppOut) {
  *ppOut = nullptr;
  if (e == nullptr) return 0;
  if (!SetGridVals(e->grid)) return 0;
  for (;;) {
    while (e->pRecords != nullptr && e->nNext < e->nRecords && e->nReturned < MaxNamesPerTile) {
      NameRec n;
      if (!DecodeNameRec(e->pRecords + (size_t)CL_NAME_RECORD * e->nNext++, &n)) continue;
      // The records of a cell run by decreasing population.
      if (n.population < MinPopulation) {
        e->nNext = e->nRecords;
        break;
      }
      const S32 x = nCellX(e->cellBounds, n.x), y = nCellY(e->cellBounds, n.y);
      // Name types are stored as the kind less 10: type 2 belongs to kind 12.
      if (n.type + 10 != e->kind || !bInBox(e->box, x, y)) continue;
      ChartObjectRec* r = pNewRec(n.type + 10, n.type, n.population, e->kind == CL_KIND_LAKE ? n.level : 1, x, y,
                                  n.text, n.length);
      if (r == nullptr) return 0;
      e->nReturned++;
      *ppOut = r;
      return 1;
    }
    if (!bNextCell(e, CL_NAME_RECORD)) return 0;
  }
}

// Accepts null, which TARQEndEnumObjectsText passes when its inner enumeration was not opened.
void TARQEndEnumObjects(ObjectEnum* e) {
  if (e == nullptr) return;
  vFreeCell(e);
  ClContainerClose(&e->c);
  cl_free(e);
}

// Inline text wins over text.bin. The string is a heap copy for the caller to free, and it can be
// non-null with a length of 0 when the stored text is empty.
int GetObjectText(const PointRec* p, char** ppOut) {
  if (p == nullptr) {
    ClContainerClose(&s_Text);
    return 0;
  }
  *ppOut = nullptr;
  if (p->text[0] != 0) {
    const int n = (int)strlen(p->text);
    char* t = static_cast<char*>(cl_malloc((U32)n + 1));
    if (t == nullptr) return 0;
    memcpy(t, p->text, (size_t)n + 1);
    *ppOut = t;
    return n;
  }
  if (p->flag == 0 || !WantExtendedText) return 0;
  char path[CL_PATH_BYTES];
  if (s_Text.f == nullptr && (!bPath(path, "text.bin") || !ClContainerOpen(path, &s_Text))) return 0;
  long at = 0;
  S32 len = 0;
  int n = 0;
  if (ClContainerFind(&s_Text, p->id, &at, &len)) {
    if (len > CL_LONG_TEXT) {
      log_me("lake chart: the text of object %d cut from %d to %d characters", (int)p->id, (int)len, CL_LONG_TEXT);
      len = CL_LONG_TEXT;
    }
    char* t = static_cast<char*>(cl_malloc((U32)len + 1));
    if (t != nullptr && ClContainerRead(&s_Text, at, t, (size_t)len)) {
      t[len] = 0;
      n = (int)strlen(t);
      *ppOut = t;
    } else if (t != nullptr) {
      cl_free(t);
    }
  }
  ClContainerClose(&s_Text);
  return n;
}

int TARQGetObjectNameFromID(int nCode, char* pcDst, int nSize) {
  if (pcDst == nullptr || nSize <= 0) return 0;
  char path[CL_PATH_BYTES];
  if (snprintf(path, sizeof path, "%sobjlst.txt", TARQPath) >= (int)sizeof path) return 0;
  FILE* f = fopen(path, "rb");
  if (f == nullptr) return 0;
  char text[1025];
  // Just the first 1024 bytes of the list are searched; the extra byte of the buffer holds the
  // terminator strstr needs.
  const size_t got = fread(text, 1, 1024, f);
  fclose(f);
  text[got] = 0;
  char key[24];
  // Both delimiters belong to the key, so code 1 does not match the entry of 11 or 12.
  snprintf(key, sizeof key, "|%d,", nCode);
  const char* p = strstr(text, key);
  if (p == nullptr) return 0;
  p += strlen(key);
  const char* end = strchr(p, '\r');
  size_t n = end != nullptr ? (size_t)(end - p) : strlen(p);
  if (n > (size_t)nSize - 1) {
    log_me("lake chart: the name of object type %d cut to %d characters", nCode, nSize - 1);
    n = (size_t)nSize - 1;
  }
  memcpy(pcDst, p, n);
  pcDst[n] = 0;
  return 1;
}

int TARQGetNavaidData(const ChartObjectRec* r, int* px, int* py, int* pnCode) {
  if (r == nullptr || r->kind != CL_KIND_AID) return 0;
  *px = r->x;
  *py = r->y;
  *pnCode = r->code;
  return 1;
}

// A kind of 0 accepts any record. nMax leaves out the terminator, so the buffer needs nMax + 1
// bytes.
int TARQGetChartText(const ChartObjectRec* r, int nKind, int* px, int* py, char* pcDst, int nMax) {
  if (r == nullptr || (nKind != 0 && nKind != r->kind) || pcDst == nullptr || nMax < 0) return 0;
  *px = r->x;
  *py = r->y;
  const int n = std::min(r->textLength, nMax);
  memcpy(pcDst, r->text, (size_t)n);
  pcDst[n] = 0;
  return n;
}

int TARQGetHighwayShieldData(void) { return 1; }

// ---- The object-text query -----------------------------------------------------------

int TARQBeginEnumObjectsText(int x, int y, double dRadius, double dResolution, ObjectTextEnum** ppOut) {
  *ppOut = nullptr;
  // These limits keep the radius within what nObjRound can cast to an int.
  if (!isfinite(dRadius) || dRadius < 0 || dRadius > 1e6 || !isfinite(dResolution)) return 0;
  // The extra unit keeps the box from collapsing to a point at radius 0. The shared image bounds
  // are overwritten here, so a caller that needs them must save them, as GetDepthAtPoint does.
  const int r = nObjRound(dRadius) + 1;
  g_Image.bounds = MnMxL{x - r, y - r, x + r, y + r};
  ObjectTextEnum* s = static_cast<ObjectTextEnum*>(cl_malloc(sizeof(ObjectTextEnum)));
  if (s == nullptr) return 0;
  // Zeroing sets phase 0 and a null inner enumeration, so the query can be ended before its first
  // next call.
  memset(s, 0, sizeof *s);
  s->x = x;
  s->y = y;
  s->dRadius = dRadius;
  s->dResolution = dResolution;
  s->bFirst = 1;
  WantExtendedText = 1;
  *ppOut = s;
  return 1;
}

namespace cl_objects {

// Searches the depth tiles of the grid under the query's point: a line
// pixel at the point, else the nearest line pixel in the square rings up to
// half the radius, else the area at the point. Its text into pcText.
bool bDepthText(ObjectTextEnum* s, char* pcText, int nMax) {
  char area[CL_ELEV_TEXT_BYTES] = "";
  char line[CL_ELEV_TEXT_BYTES] = "";
  // The smallest ring with a line so far, across all tiles. Later tiles search just the rings
  // below it, so a tie keeps the earlier hit and a hit at ring 0 ends the search.
  int best = INT32_MAX;
  const int rings = std::min(64, s->nRadiusPx / 2);
  for (char c = 'A'; c <= LastSubFileLetter && best > 0; c++) {
    if (!ImageBoundsInFileBounds(s->grid, &c, nullptr)) continue;
    CL_POINT tp{};
    if (!ClTilesOpenSubFile(s->grid, c, &tp)) continue;
    int failed = 0;
    while (TarqTile* t = GetTARQImageTile(&tp, s->grid, nullptr, &failed)) {
      const CL_POINT p = WorldPointToTilePoint(s->x + 0.5, s->y + 0.5, t);
      U8 colour[4];
      char text[CL_ELEV_TEXT_BYTES];
      for (int r = 0; r <= rings && r < best; r++) {
        bool hit = false;
        for (int dy = -r; dy <= r && !hit; dy++)
          for (int dx = -r; dx <= r && !hit; dx++) {
            // Skips the inside of the square, which smaller rings have covered: of the 25 pixels
            // at r = 2, the 16 on the border are tested.
            if (std::max(abs(dx), abs(dy)) != r) continue;
            const int k = GetTileElevAtPoint(p.x + dx, p.y + dy, t, colour, text);
            if (k == 2) {
              hit = true;
              best = r;
              snprintf(line, sizeof line, "%s", text);
              s->tileId = t->nTile;
              s->pixel = CL_POINT{p.x + dx, p.y + dy};
              memcpy(s->colour, colour, 4);
              double wx = 0, wy = 0;
              TilePointToWorldPoint2(p.x + dx, p.y + dy, t, &wx, &wy);
              s->hitX = (S32)wx;
              s->hitY = (S32)wy;
            } else if (k == 1 && r == 0 && strcmp(text, "-999") != 0) {
              // (A plain colour, land, has no depth to tell.)
              snprintf(area, sizeof area, "%s", text);
            }
          }
        if (hit) break;
      }
      ClFreeTile(t);
      if (best == 0) break;
    }
    GetTARQImageTerminate();
  }
  // A line wins over an area even when it lies farther from the point; depthKind records which of
  // the two gave the text.
  if (line[0] != 0) {
    s->depthKind = 1;
    snprintf(pcText, (size_t)nMax + 1, "%s", line);
    return true;
  }
  if (area[0] != 0) {
    s->depthKind = 2;
    snprintf(pcText, (size_t)nMax + 1, "%s", area);
    return true;
  }
  return false;
}

// The next aid of the point enumeration with its text or its type's name.
bool bNextAid(ObjectTextEnum* s, char* pcText, int nMax) {
  ChartObjectRec* r = nullptr;
  while (TARQEnumNextObject(s->pEnum, &r)) {
    bool ok = false;
    if (r->textLength > 0) {
      snprintf(pcText, (size_t)nMax + 1, "%s", r->text);
      ok = true;
    } else {
      // This function takes the buffer size with the terminator, hence nMax + 1. An aid with
      // neither text nor a listed name is skipped.
      ok = TARQGetObjectNameFromID(r->code, pcText, nMax + 1) != 0;
    }
    cl_free(r);
    if (ok) return true;
  }
  return false;
}

}  // namespace cl_objects

// Runs as a state machine: phase 0 picks the source, phase 1 gives one lake name, phase 2 gives an
// aid per call, and phase 3 is finished. The buffer needs nMax + 1 bytes.
int TARQEnumNextObjectText(ObjectTextEnum* s, char* pcText, int nMax) {
  if (s == nullptr || pcText == nullptr || nMax < 0) return 0;
  pcText[0] = 0;
  if (s->phase == 0) {
    s->bFirst = 0;
    s->grid = nGridAtMost(s->dResolution);
    if (s->grid < 0) {
      s->phase = 3;
      return 0;
    }
    // A resolution of 0 or less would spoil the division below, so the grid's own pixel size
    // replaces it. A radius of 500 at resolution 10 gives 50 pixels, and bDepthText then searches
    // 25 rings.
    const double res = s->dResolution > 0 ? s->dResolution : GridDefs[s->grid].mpp;
    s->nRadiusPx = (int)std::min(1e6, s->dRadius / res);
    if (s->grid >= MaxDepthLayer) {
      g_Image.m = GridDefs[s->grid].mpp;
      const bool found = bDepthText(s, pcText, nMax);
      s->phase = 2;
      // The result can be ignored: a failure leaves the enumeration null, and the next calls
      // answer 0 for that.
      TARQBeginEnumObjects(s->x, s->y, s->dRadius, s->dResolution, CL_KIND_AID, &s->pEnum);
      if (found) return 1;
    } else {
      s->phase = 1;
      TARQBeginEnumObjects(s->x, s->y, s->dRadius, s->dResolution, CL_KIND_LAKE, &s->pEnum);
    }
  }
  if (s->phase == 1) {
    s->phase = 3;
    ChartObjectRec* r = nullptr;
    ChartObjectRec* best = nullptr;
    while (TARQEnumNextName(s->pEnum, &r)) {
      // The name with the largest population wins and a tie keeps the first; the losing record is
      // freed at once.
      if (best == nullptr || r->population > best->population) {
        if (best != nullptr) cl_free(best);
        best = r;
      } else {
        cl_free(r);
      }
    }
    if (best == nullptr) return 0;
    snprintf(pcText, (size_t)nMax + 1, "%s", best->text);
    cl_free(best);
    return 1;
  }
  if (s->phase == 2) {
    if (bNextAid(s, pcText, nMax)) return 1;
    s->phase = 3;
  }
  return 0;
}

void TARQEndEnumObjectsText(ObjectTextEnum* s) {
  // Comes before the null test, so text.bin is closed even when there is no query to end.
  GetObjectText(nullptr, nullptr);
  if (s == nullptr) return;
  TARQEndEnumObjects(s->pEnum);
  cl_free(s);
}

// Picks the valid grid nearest the target, relying on grids that run from coarse to fine. With
// sizes 10 and 4, a target of 9 gives 10, while 5 gives 4, and so does the tie at 7. A target at
// or above the size of a valid grid 0 is returned unchanged.
double ClPickPixelSize(double dTarget, int* pnGrid) {
  int last = -1, prev = -1;
  for (int i = 0; i < NumGridDefs; i++) {
    if (!GridDefsValid[i]) continue;
    const double r = GridDefs[i].mpp;
    if (r <= dTarget) {
      if (i == 0) {
        if (pnGrid != nullptr) *pnGrid = 0;
        return dTarget;
      }
      const int pg = prev >= 0 ? prev : 0;
      const double p = GridDefs[pg].mpp;
      const bool fine = dTarget - r <= p - dTarget;
      if (pnGrid != nullptr) *pnGrid = fine ? i : pg;
      return fine ? r : p;
    }
    prev = i;
    last = i;
  }
  // No valid grid is fine enough, so the last valid one is used, or index 0 if there is none.
  const int g = last >= 0 ? last : 0;
  if (pnGrid != nullptr) *pnGrid = g;
  return NumGridDefs > 0 ? GridDefs[g].mpp : dTarget;
}

double GetDepthAtPoint(const DPOINT* p) {
  if (p == nullptr || NumGridDefs <= 0) return 0;
  const int x = nObjRound(p->x), y = nObjRound(p->y);
  const double px = ClPickPixelSize(1.0, nullptr);
  // The query overwrites the image bounds and may overwrite the scale, so both are put back before
  // returning.
  const MnMxL saved = g_Image.bounds;
  const double savedM = g_Image.m;
  const int r = nObjRound(px) + 1;
  g_Image.bounds = MnMxL{x - r, y - r, x + r, y + r};
  double depth = 0;
  ObjectTextEnum* s = nullptr;
  if (TARQBeginEnumObjectsText(x, y, px, px, &s)) {
    char text[CL_ELEV_TEXT_BYTES];
    // A depthKind of 0 means the text is a lake or aid name, not a depth; the result then stays 0.
    if (TARQEnumNextObjectText(s, text, sizeof text - 1) && s->depthKind != 0) {
      int a = 0, b = 0;
      // A range yields its middle: "3 to 6" gives 4.5. Other texts go through atoi, which keeps
      // just the leading whole number.
      if (strstr(text, " to ") != nullptr && sscanf(text, "%d to %d", &a, &b) == 2)
        depth = (a + b) / 2.0;
      else
        depth = atoi(text);
    }
    TARQEndEnumObjectsText(s);
  }
  g_Image.bounds = saved;
  g_Image.m = savedM;
  return depth;
}
