// Contour following (see cl_contour.h): the tracing of a depth line during
// a render, and the contour object's pick, selection, highlight and track.
//
// Invariants: items holds at most itemCapacity - 1 entries written by a
// walk (the crossing pair needs two); trace holds at most maxTrackPoints
// points; tiles of the walk cache are its own (freed when replaced or when
// the cache is emptied), every other tile is freed by whoever loaded it; a
// walk takes at most one step per pixel of the tiles it may load, so it
// ends even on a picture of line pixels alone.
#include "lakechart/cl_contour.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "kernel/l_log.h"
#include "lakechart/cl_files.h"
#include "lakechart/cl_geometry.h"
#include "lakechart/cl_malloc.h"
#include "lakechart/cl_objects.h"
#include "lakechart/cl_render.h"
#include "lakechart/cl_utm.h"

namespace cl_contour {

int s_nLastState = -1;
constexpr double MAX_CONTOURTEXT_SCALE = 5;
// A walk's longest run of steps: every pixel of the five cached tiles.
constexpr long MAX_WALK_STEPS = 5L * CL_TILE_MAX_SIDE * CL_TILE_MAX_SIDE;

// The palette index of the line's colour in a tile (its entries' bytes in
// memory order, blue first), 255 when absent.
U8 u8Line(const TarqTile* t, const FTC_RGBQUAD& c) {
  const int i = GetPaletteIndexForColor((U32)c.rgbBlue | ((U32)c.rgbGreen << 8) | ((U32)c.rgbRed << 16), t);
  return i < 0 ? 255 : (U8)i;
}

bool bInside(const TarqTile* t, int x, int y) { return x >= 0 && y >= 0 && x < t->nWidth && y < t->nHeight; }
U8& rPixel(TarqTile* t, int x, int y) { return t->pPixels[(size_t)y * t->nWidth + x]; }

DPOINT World(const TarqTile* t, int x, int y) {
  DPOINT p{};
  TilePointToWorldPoint2(x, y, t, &p.x, &p.y);
  return p;
}

// A world point in a tile's pixels (x east, y north from its lower-left
// corner), fractions kept.
void vWorldToTile(const TarqTile* t, const DPOINT& w, double* px, double* py) {
  *px = (w.x - t->bounds.minX) * t->nWidth / (double)(t->bounds.maxX - t->bounds.minX);
  *py = (w.y - t->bounds.minY) * t->nHeight / (double)(t->bounds.maxY - t->bounds.minY);
}

void vAppendItem(FTC_CONTOUR* o, const TarqTile* t, int x, int y) {
  if (o->items == nullptr || o->itemCount >= o->itemCapacity) return;
  o->items[o->itemCount++] = TilePointToWorldPoint64(x, y, t);
}

// The tile of a grid by number through the walk cache (painted for the
// object when it comes new).
TarqTile* pCached(int grid, int tile, FTC_CONTOUR* o) {
  int error = 0;
  return GetTARQImageTileFromScaleAndID(grid, tile, o, &error, 1);
}

}  // namespace cl_contour

using namespace cl_contour;

int ClRingOffsets(int r, CL_POINT* p) {
  if (r == 1) {
    static const CL_POINT ring1[8] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    memcpy(p, ring1, sizeof ring1);
    return 8;
  }
  int n = 0;
  for (int y = 0; y <= r; y++) p[n++] = CL_POINT{-r, y};
  for (int x = -r + 1; x <= r; x++) p[n++] = CL_POINT{x, r};
  for (int y = r - 1; y >= -r; y--) p[n++] = CL_POINT{r, y};
  for (int x = r - 1; x >= -r; x--) p[n++] = CL_POINT{x, -r};
  for (int y = -r + 1; y <= -1; y++) p[n++] = CL_POINT{-r, y};
  return n;
}

int IsPixelValue(int x, int y, U8 value, const TarqTile* t) {
  return bInside(t, x, y) && t->pPixels[(size_t)y * t->nWidth + x] == value ? 1 : 0;
}

void SetWidePoint(U8* pPixels, int x, int y, U8 value, int size, const TarqTile* t) {
  const int r = std::clamp(size, 1, 5);
  for (int dy = -r; dy <= r; dy++)
    for (int dx = -r; dx <= r; dx++)
      if (bInside(t, x + dx, y + dy)) pPixels[(size_t)(y + dy) * t->nWidth + (x + dx)] = value;
}

int GetAdjoiningTile(CL_POINT* p, TarqTile** ppTile, FTC_CONTOUR* o) {
  TarqTile* t = *ppTile;
  if (!SetGridVals(t->nLevel)) return 0;
  const int cols = g_Grid.cols, rows = g_Grid.rows;
  int col = t->nTile % cols, row = t->nTile / cols;
  CL_POINT q = *p;
  if (q.x < 0) q.x += t->nWidth, col--;
  else if (q.x >= t->nWidth) q.x -= t->nWidth, col++;
  if (q.y < 0) q.y += t->nHeight, row--;
  else if (q.y >= t->nHeight) q.y -= t->nHeight, row++;
  if (col < 0 || row < 0 || col >= cols || row >= rows) return 0;
  const int id = col + cols * row;
  if (id == t->nTile) return 0;
  TarqTile* n = pCached(t->nLevel, id, o);
  if (n == nullptr || !bInside(n, q.x, q.y)) return 0;
  *p = q;
  *ppTile = n;
  return 1;
}

int GoToNextPoint(CL_POINT cur, CL_POINT* pCand, TarqTile** ppTile, FTC_CONTOUR* o, int bCrossTiles, U8* pu8Line) {
  TarqTile* t = *ppTile;
  const CL_POINT c = *pCand;
  if (bInside(t, c.x, c.y)) {
    t->u32LastUse = g_u32LastUse++;
    return rPixel(t, c.x, c.y) == *pu8Line ? 1 : 0;
  }
  if (!bCrossTiles || o == nullptr) return 0;
  if (o->state == 1) {
    const DPOINT w = World(t, c.x, c.y);
    const MnMxL& b = g_Image.bounds;
    if (w.x < b.minX || w.x > b.maxX || w.y < b.minY || w.y > b.maxY) return 0;
  }
  CL_POINT p = c;
  TarqTile* n = t;
  if (!GetAdjoiningTile(&p, &n, o)) return 0;
  const U8 line = u8Line(n, o->contourColour);
  if (line == 255 || rPixel(n, p.x, p.y) != line) return 0;
  if (o->itemCount >= o->itemCapacity - 1) return 0;
  vAppendItem(o, t, cur.x, cur.y);
  vAppendItem(o, n, p.x, p.y);
  *ppTile = n;
  *pu8Line = line;
  *pCand = p;
  return 1;
}

int GetNextDepthPixel(CL_POINT* pPixel, TarqTile** ppTile, FTC_CONTOUR* o, int nStep, int bCrossTiles, U8* pu8Line) {
  if (o != nullptr && o->state == 3) {
    const int d = std::clamp(o->direction - 1, 0, 1);
    if (nStep < o->firstCount[d] && nStep < 8) {
      const int id = o->firstTileIds[d][nStep];
      TarqTile* t = *ppTile;
      if (id != t->nTile) {
        if (!bCrossTiles) return 0;
        t = pCached(t->nLevel, id, o);
        if (t == nullptr) return 0;
      }
      *ppTile = t;
      *pPixel = o->firstPixels[d][nStep];
      *pu8Line = o->firstContourIndex[d][nStep];
      return 1;
    }
  }
  CL_POINT ring[40];
  for (int r = 1; r <= 5; r++) {
    const int n = ClRingOffsets(r, ring);
    for (int k = 0; k < n; k++) {
      CL_POINT c{pPixel->x + ring[k].x, pPixel->y + ring[k].y};
      if (GoToNextPoint(*pPixel, &c, ppTile, o, bCrossTiles, pu8Line)) {
        *pPixel = c;
        return 1;
      }
    }
  }
  return 0;
}

void SetSurroundingPixels(int x, int y, TarqTile* t, FTC_CONTOUR* o, int nSlot, U8 u8Wanted) {
  CL_POINT ring[8];
  ClRingOffsets(1, ring);
  for (const CL_POINT& d : ring) {
    CL_POINT p{x + d.x, y + d.y};
    if (bInside(t, p.x, p.y)) {
      if (rPixel(t, p.x, p.y) == u8Wanted) rPixel(t, p.x, p.y) = (U8)t->anFree[nSlot & 1];
      continue;
    }
    if (o == nullptr) continue;
    TarqTile* n = t;
    if (!GetAdjoiningTile(&p, &n, o)) continue;
    const U8 line = u8Line(n, o->contourColour);
    if (line != 255 && rPixel(n, p.x, p.y) == line) rPixel(n, p.x, p.y) = (U8)n->anFree[nSlot & 1];
  }
}

void FixTopAndRightEdge(TarqTile* t, FTC_CONTOUR* o, U8 c, U8 value) {
  if (o == nullptr || (o->state != 1 && o->state != 3)) return;
  if (!SetGridVals(t->nLevel)) return;
  const int cols = g_Grid.cols, rows = g_Grid.rows;
  const int col = t->nTile % cols, row = t->nTile / cols;
  const int w = t->nWidth, h = t->nHeight;
  // A neighbour is read (and decoded) only when this tile's edge holds a
  // run of three line pixels, the only pixels it can change: most tiles of
  // a walk have none, and the walk read three tiles for each of its own.
  auto runOnTop = [&] {
    for (int x = 1; x <= w - 2; x++)
      if (rPixel(t, x, h - 1) == c && rPixel(t, x - 1, h - 1) == c && rPixel(t, x + 1, h - 1) == c) return true;
    return false;
  };
  auto runOnRight = [&] {
    for (int y = 1; y <= h - 2; y++)
      if (rPixel(t, w - 1, y) == c && rPixel(t, w - 1, y - 1) == c && rPixel(t, w - 1, y + 1) == c) return true;
    return false;
  };
  int error = 0;
  TarqTile* north = row + 1 < rows && runOnTop()
                        ? GetTARQImageTileFromScaleAndID(t->nLevel, t->nTile + cols, nullptr, &error, 0)
                        : nullptr;
  if (north != nullptr) {
    const U8 cn = u8Line(north, o->contourColour);
    if (cn != 255 && north->nWidth == w)
      for (int x = 1; x <= w - 2; x++)
        if (rPixel(t, x, h - 1) == c && rPixel(t, x - 1, h - 1) == c && rPixel(t, x + 1, h - 1) == c &&
            rPixel(north, x, 0) == cn)
          rPixel(t, x, h - 1) = value;
    ClFreeTile(north);
  }
  TarqTile* east = col + 1 < cols && runOnRight()
                       ? GetTARQImageTileFromScaleAndID(t->nLevel, t->nTile + 1, nullptr, &error, 0)
                       : nullptr;
  if (east == nullptr) return;
  const U8 ce = u8Line(east, o->contourColour);
  if (ce != 255 && east->nHeight == h)
    for (int y = 1; y <= h - 2; y++)
      if (rPixel(t, w - 1, y) == c && rPixel(t, w - 1, y - 1) == c && rPixel(t, w - 1, y + 1) == c &&
          rPixel(east, 0, y) == ce)
        rPixel(t, w - 1, y) = value;
  ClFreeTile(east);
}

void ProcessGlidraCrossingPoints(FTC_CONTOUR* o, TarqTile* t) {
  if (o == nullptr || t == nullptr) return;
  if (o->state == 4 && !o->highlightOn) return;
  const U8 s1 = (U8)t->anFree[0], s2 = (U8)t->anFree[1];
  memcpy(t->palette + 4 * s1, &o->lineColour[0], 4);
  memcpy(t->palette + 4 * s2, &o->lineColour[1], 4);
  U8 c = u8Line(t, o->contourColour);
  if (c == 255) return;
  FixTopAndRightEdge(t, o, c, s1);
  const int w = o->state == 3 ? 0 : std::clamp(o->lineWidth, 0, 5);
  const size_t n = (size_t)t->nWidth * t->nHeight;
  U8* B = nullptr;
  if (w != 0) {
    B = static_cast<U8*>(cl_malloc((U32)n));
    if (B != nullptr) memcpy(B, t->pPixels, n);
  }
  auto inTile = [&](const CL_POINT& item, CL_POINT* p) {
    *p = WorldPoint64ToTilePoint(item.x, item.y, t);
    return bInside(t, p->x, p->y);
  };
  CL_POINT p{};
  CL_POINT stop{-1, -1};
  int passes = 1;
  if (o->state == 2) {
    if ((o->loopFarPoint.x != 0 || o->loopFarPoint.y != 0) && inTile(o->loopFarPoint, &p))
      SetWidePoint(t->pPixels, p.x, p.y, s1, 3, t);
    if (o->secondDirItem >= 1 && o->secondDirItem < o->itemCount) {
      inTile(o->items[o->secondDirItem], &stop);
      passes = 2;
    }
  }
  long counter = 0;
  // Marks a pixel of the path with the slot, and the line's pixels beside
  // it (as the walk marked them: the paint never turns back); with wide
  // strokes, in B too.
  auto paint = [&](const CL_POINT& q, U8 slot, bool second) {
    rPixel(t, q.x, q.y) = slot;
    SetSurroundingPixels(q.x, q.y, t, nullptr, second ? 1 : 0, c);
    if (B != nullptr) {
      // B is copied over the tile at the end: what was marked beside the
      // pixel goes into it too, or the line shows dotted where no wide
      // stroke covers it (the dashes' gaps).
      for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
          const int x = q.x + dx, y = q.y + dy;
          if (!bInside(t, x, y)) continue;
          U8& b = B[(size_t)y * t->nWidth + x];
          if (b == c && rPixel(t, x, y) == slot) b = slot;
        }
      B[(size_t)q.y * t->nWidth + q.x] = slot;
      if (!(second && o->dashSecond) || (counter & 8)) SetWidePoint(B, q.x, q.y, slot, w, t);
    }
    counter++;
  };
  if (o->state == 4 && t->nLevel != o->gridIndex) {
    // A tile of another level than the traced one: its line is another
    // drawing of the depth, off the entries' pixels, and a walk along it
    // would not know where the track ends. The traced points, joined.
    for (int i = 0; i + 1 < o->traceCount && o->trace != nullptr; i++) {
      double ax = 0, ay = 0, bx = 0, by = 0;
      vWorldToTile(t, o->trace[i], &ax, &ay);
      vWorldToTile(t, o->trace[i + 1], &bx, &by);
      const int steps = (int)std::min(4.0 * CL_TILE_MAX_SIDE, std::max(fabs(bx - ax), fabs(by - ay))) + 1;
      for (int j = 0; j <= steps; j++) {
        const CL_POINT q{(int)floor(ax + (bx - ax) * j / steps), (int)floor(ay + (by - ay) * j / steps)};
        if (bInside(t, q.x, q.y)) paint(q, s1, false);
      }
    }
    passes = 0;
  }
  for (int pass = 0; pass < passes; pass++)
    for (int k = 0; k <= o->itemCount - 1; k++) {
      // (The last entry ends the path; but for the second direction's
      // start, when its walk crossed no tile edge.)
      if (k == o->itemCount - 1 && k != o->secondDirItem) continue;
      if (!inTile(o->items[k], &p)) continue;
      const bool second = o->state == 2 && k >= o->secondDirItem;
      const U8 slot = second ? s2 : s1;
      TarqTile* tt = t;
      // From the start, each direction leaves the way its walk left; a
      // track the way it was traced.
      const int dir = o->state == 4 ? std::clamp(o->direction - 1, 0, 1) : second ? 1 : 0;
      const bool fromStart = (k == 0 || k == o->secondDirItem) && o->firstCount[dir] > 1 &&
                             t->nLevel == o->gridIndex && o->firstTileIds[dir][1] == t->nTile;
      // A track's paint from an entry ends at the next: where it leaves the
      // tile, or its end (it ran on to the line's end).
      CL_POINT next{-9, -9};
      const bool bNext = o->state == 4 && k + 1 < o->itemCount && inTile(o->items[k + 1], &next);
      for (long step = 0; step < (long)n; step++) {
        paint(p, slot, second);
        // Direction 1's paint ends where direction 2 begins (the start, for
        // a walk leaving from elsewhere); direction 2's runs to its end.
        if (!second && step > 0 && p.x == stop.x && p.y == stop.y) break;
        if (bNext && step > 0 && abs(p.x - next.x) <= 1 && abs(p.y - next.y) <= 1) {
          paint(next, slot, second);
          break;
        }
        if (step == 0 && fromStart) {
          p = o->firstPixels[dir][1];
          continue;
        }
        if (!GetNextDepthPixel(&p, &tt, nullptr, 0, 0, &c)) break;
      }
    }
  // The end marks are for the eye (the selection and the highlight), drawn
  // over the painted line: a walk that reloads its start tile must still
  // find the line there, and the paint from the start must not stop at a
  // mark (it left line pixels unpainted), nor a wide stroke cover one.
  if (o->itemCount > 0 && (o->state == 2 || o->state == 4)) {
    U8* marks = B != nullptr ? B : t->pPixels;
    if (inTile(o->items[0], &p)) SetWidePoint(marks, p.x, p.y, s1, 5, t);
    if (inTile(o->items[o->itemCount - 1], &p)) SetWidePoint(marks, p.x, p.y, s1, 5, t);
  }
  if (B != nullptr) {
    memcpy(t->pPixels, B, n);
    cl_free(B);
  }
}

namespace cl_contour {

// One walk from the start pixel: marks as it goes, records the first eight
// pixels (the pick and the searches), stops at step nStopAt (a closed line's
// half), remembers the pixel of step nQuarterAt, and in a trace collects
// the track points. Returns the steps made; the end pixel and tile in
// *pEnd, *ppEnd.
struct WalkResult {
  int steps;
  CL_POINT end;
  TarqTile* tile;
  bool finished;  // the trace reached its length
  bool haveQuarter;
  CL_POINT quarter;
  TarqTile* quarterTile;
};

WalkResult Walk(FTC_CONTOUR* o, TarqTile* tile, CL_POINT px, U8 line, int dir, int nStopAt, int nQuarterAt, int k,
                double M, double* pLength) {
  WalkResult r{0, px, tile, false, false, {}, nullptr};
  const bool search = o->state == 1 || (o->state >= 5 && o->state <= 8);
  int counter = 0;
  for (long i = 0; i < MAX_WALK_STEPS; i++) {
    if (o->state >= 5 && o->state <= 8 && i == 8) break;
    if (nStopAt > 0 && i == nStopAt) {
      if (o->state == 1) o->loopFarPoint = TilePointToWorldPoint64(px.x, px.y, tile);
      break;
    }
    rPixel(tile, px.x, px.y) = (U8)tile->anFree[dir];
    SetSurroundingPixels(px.x, px.y, tile, o, dir, line);
    if (search && i < 8) {
      o->firstPixels[dir][i] = px;
      o->firstTileIds[dir][i] = tile->nTile;
      o->firstContourIndex[dir][i] = line;
      o->firstCount[dir] = (int)i + 1;
      if (i == 7) o->dirPoint[dir] = World(tile, px.x, px.y);
    }
    if (nQuarterAt > 0 && i == nQuarterAt) {
      r.haveQuarter = true;
      r.quarter = px;
      r.quarterTile = tile;
    }
    if (o->state == 3 && o->trace != nullptr && ++counter > k) {
      const DPOINT P = World(tile, px.x, px.y);
      const double d = distpd(&P, &o->trace[o->traceCount - 1]);
      if (d >= o->trackPointSpacing) {
        if (o->traceCount < o->maxTrackPoints) o->trace[o->traceCount++] = P;
        *pLength += d;
        counter = 0;
        if (o->traceCount >= o->maxTrackPoints || (M >= 1 && *pLength >= M)) {
          vAppendItem(o, tile, px.x, px.y);
          r.finished = true;
          r.steps = (int)i + 1;
          r.end = px;
          r.tile = tile;
          return r;
        }
      }
    }
    r.steps = (int)i + 1;
    r.end = px;
    r.tile = tile;
    if (!GetNextDepthPixel(&px, &tile, o, (int)i, 1, &line)) break;
  }
  r.end = px;
  r.tile = tile;
  return r;
}

// The values of a completed pick: the azimuths of the two directions, the
// side the user pointed at and the deeper side.
void vPickSides(FTC_CONTOUR* o) {
  const int picked = atoi(o->pickText);
  for (int d = 0; d < 2; d++) {
    o->azimuthFromStart[d] = GetAZMInDegrees(&o->startPoint, &o->dirPoint[d]);
    const double a = getazmd(&o->startPoint, &o->dirPoint[d]);
    const double toPick = getazmd(&o->startPoint, &o->pickPoint);
    o->userPicked[d] = DeltaAZ(&a, &toPick) < 0 ? 1 : -1;
    DPOINT right{}, left{};
    dnewpt(&right, &o->dirPoint[d], a - CL_HALF_PI, 2 * MAX_CONTOURTEXT_SCALE);
    dnewpt(&left, &o->dirPoint[d], a + CL_HALF_PI, 2 * MAX_CONTOURTEXT_SCALE);
    o->deeperFlag[d] = GetDepthAtPoint(&right) < GetDepthAtPoint(&left) ? -1 : 1;
    if (picked <= g_nHazardDepth) o->userPicked[d] = o->deeperFlag[d];
  }
}

}  // namespace cl_contour

int ProcessGlidraCommand(FTC_CONTOUR* o, double dRenderMpp) {
  if (o == nullptr) return 0;
  const MnMxL renderBounds = g_Image.bounds;
  const int imgW = g_Image.width, imgH = g_Image.height;
  if (o->state != s_nLastState) ClMarkImageTilesEmpty();
  s_nLastState = o->state;
  for (int round = 0; round < 2; round++) {
    if (o->state == 5 || o->state == 6) {
      o->itemCount = 0;
      o->startPoint = o->endPoint;
      if (o->state == 6) o->contourOffset = -o->contourOffset;
    }
    o->pickPoint = o->startPoint;
    const S32 sx = ININT(o->startPoint.x), sy = ININT(o->startPoint.y);
    const bool search = o->state == 1 || (o->state >= 5 && o->state <= 8);
    double R = 0, g = 1;
    int k = 0;
    double M = 0;
    if (search) {
      R = dRenderMpp * o->searchScale + 1;
      int grid = 0;
      g = ClPickPixelSize(0.5, &grid);
      o->searchPending = 1;
      o->loopFarPoint = CL_POINT{0, 0};
      const S32 r = (S32)(R + 0.5) + 1;
      g_Image.bounds = MnMxL{sx - r, sy - r, sx + r, sy + r};
      ObjectTextEnum* s = nullptr;
      bool found = false;
      if (TARQBeginEnumObjectsText(sx, sy, R, g, &s)) {
        char text[64];
        if (TARQEnumNextObjectText(s, text, sizeof text - 1) && s->depthKind == 1) {
          found = true;
          o->startTileId = s->tileId;
          o->startPixel[0] = s->pixel.x;
          o->startPixel[1] = s->pixel.y;
          o->contourColour = FTC_RGBQUAD{s->colour[0], s->colour[1], s->colour[2], s->colour[3]};
          o->gridIndex = s->grid;
          snprintf(o->pickText, sizeof o->pickText, "%s", text);
        }
        TARQEndEnumObjectsText(s);
      }
      if (!found) {
        g_Image.bounds = renderBounds;
        ClMarkImageTilesEmpty();
        return 0;
      }
    } else if (o->state == 3) {
      if (o->gridIndex < 0 || o->gridIndex >= NumGridDefs) return 0;
      g = GridDefs[o->gridIndex].mpp;
      SetGridVals(o->gridIndex);
      if (o->trace == nullptr) return 0;
      o->traceCount = 1;
      o->trace[0] = o->startPoint;
      R = 10000 * g;
      k = (int)(o->trackPointSpacing / g) / 3;
      M = o->maxTrackPoints * o->trackPointSpacing;
      g_nSameDepthFilter = (int)(g_Tuning.nSDF * dRenderMpp);
      g_nDiffDepthFilter = (int)(g_Tuning.nDDF * dRenderMpp);
      o->secondDirItem = 0;
    } else {
      ClearGlidraTileBuffer();
      return 0;
    }
    // The text there once more (the pick's label). A trace asks at its
    // start pixel alone: its radius of 10000 pixels would decode every tile
    // of the level.
    {
      ObjectTextEnum* s = nullptr;
      if (TARQBeginEnumObjectsText(sx, sy, o->state == 3 ? g : R, g, &s)) {
        char text[64];
        if (TARQEnumNextObjectText(s, text, sizeof text - 1) && s->depthKind == 1)
          snprintf(o->pickText, sizeof o->pickText, "%s", text);
        TARQEndEnumObjectsText(s);
      }
      g_Image.bounds = renderBounds;
    }
    // The walk bounds.
    if (o->state == 3) InflateMnMxL(&g_Image.bounds, 200000);
    if (o->state >= 5 && o->state <= 8) {
      const S32 hw = (S32)(g * imgW / 2), hh = (S32)(g * imgH / 2);
      g_Image.bounds = MnMxL{sx - hw, sy - hh, sx + hw, sy + hh};
      InflateMnMxL(&g_Image.bounds, 1);
    }
    if (search && o->gridIndex >= 0 && o->gridIndex < NumGridDefs) {
      g_Image.bounds.minX -= GridDefs[o->gridIndex].tileWidth;
      g_Image.bounds.maxX += GridDefs[o->gridIndex].tileWidth;
      g_Image.bounds.minY -= GridDefs[o->gridIndex].tileHeight;
      g_Image.bounds.maxY += GridDefs[o->gridIndex].tileHeight;
    }
    ClearGlidraTileBuffer();
    TarqTile* tile = pCached(o->gridIndex, o->startTileId, o);
    bool closed = false;
    if (tile != nullptr && bInside(tile, o->startPixel[0], o->startPixel[1])) {
      const CL_POINT start{o->startPixel[0], o->startPixel[1]};
      o->startPoint = World(tile, start.x, start.y);
      double length = 0;
      int L = 0;
      WalkResult w1{};
      for (int again = 0; again < 2; again++) {
        o->itemCount = 0;
        vAppendItem(o, tile, start.x, start.y);
        const U8 line = u8Line(tile, o->contourColour);
        if (line == 255) break;
        w1 = Walk(o, tile, start, line, 0, L, L / 2, k, M, &length);
        if (o->state == 3) {
          // A trace that ran to the line's end ends its entries there too
          // (the highlight paints from entry to entry).
          if (!w1.finished && w1.tile != nullptr) vAppendItem(o, w1.tile, w1.end.x, w1.end.y);
          break;
        }
        // A closed line comes back near its start: walk half of it again.
        const CL_POINT s64 = TilePointToWorldPoint64(start.x, start.y, tile);
        const CL_POINT sp = WorldPoint64ToTilePoint(s64.x, s64.y, w1.tile);
        if (L == 0 && w1.steps >= 2 && abs(w1.end.x - sp.x) + abs(w1.end.y - sp.y) <= 9) {
          closed = true;
          L = w1.steps / 2;
          o->itemCount = 0;  // before the reload: the fresh tile is painted from the items
          ClearGlidraTileBuffer();
          tile = pCached(o->gridIndex, o->startTileId, o);
          if (tile == nullptr) break;
          continue;
        }
        break;
      }
      if (o->state != 3 && tile != nullptr) {
        // Walk 2, the other way from the start, in the start tile.
        if (w1.haveQuarter) vAppendItem(o, w1.quarterTile, w1.quarter.x, w1.quarter.y);
        o->secondDirItem = o->itemCount;
        TarqTile* t2 = pCached(o->gridIndex, o->startTileId, o);
        if (t2 != nullptr) {
          vAppendItem(o, t2, start.x, start.y);
          const U8 line = u8Line(t2, o->contourColour);
          if (line != 255) {
            const WalkResult w2 = Walk(o, t2, start, line, 1, 0, L > 0 ? L / 2 : 0, 0, 0, &length);
            if (w2.haveQuarter) vAppendItem(o, w2.quarterTile, w2.quarter.x, w2.quarter.y);
          }
        }
        if (closed && o->itemCount > 0 && o->itemCount < o->itemCapacity) o->items[o->itemCount] = o->items[0], o->itemCount++;
        o->searchPending = 0;
      }
    }
    if (o->state == 3) {
      // The end of a trace.
      if (o->traceCount > 2) {
        o->endPoint = o->trace[o->traceCount - 1];
        o->refPoint = o->trace[o->traceCount - 2];
        o->continuous = distpd(&o->startPoint, &o->endPoint) < 2 * o->trackPointSpacing ? 1 : 0;
      }
      o->state = 4;
      ClearGlidraTileBuffer();
      g_Image.bounds = renderBounds;
      return 1;
    }
    // The end of a search.
    if (o->state == 1) {
      vPickSides(o);
      ClMarkImageTilesEmpty();
      o->state = 2;
      ClearGlidraTileBuffer();
      g_Image.bounds = renderBounds;
      return 1;
    }
    o->itemCount = 0;
    const double d1 = distpd(&o->dirPoint[0], &o->refPoint), d2 = distpd(&o->dirPoint[1], &o->refPoint);
    o->direction = 1;
    if (((o->state == 5 || o->state == 8) && d1 < d2) || ((o->state == 6 || o->state == 7) && d1 > d2))
      o->direction = 2;
    o->state = 3;
    ClearGlidraTileBuffer();
    g_Image.bounds = renderBounds;
  }
  return 0;
}
