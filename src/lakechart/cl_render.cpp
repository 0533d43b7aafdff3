// Chart image rendering (see cl_render.h).
//
// A render is a strict sequence: geometry and level choice, then per level
// (the coverage fill adds coarser ones) per sub-file: open, tiles, close.
// Nothing of a picture is kept between renders; the read cache and the
// slot table survive between renders of one level and are emptied at a
// level change or an abort.
#include "lakechart/cl_render.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "lakechart/cl_contour.h"
#include "lakechart/cl_dbio.h"
#include "lakechart/cl_files.h"
#include "lakechart/cl_stretch.h"

// Types 1 and 2 matter only while g_bRenderingOverlay is set; type 3 leaves tile palettes alone
// with or without an overlay.
int g_eLayerType = 0;
int g_bRenderingOverlay = 0;
int g_nDepthFactor = 4;
int g_bShowHazard = 0, g_nHazardDepth = 0;
int g_bContourTexts = 0;
struct tag_TARQ_CONTOUR* g_pRenderContour = nullptr;
ClRenderStats g_RenderStats;

namespace cl_render {

bool s_bLastHadContour = false;
// No level resolves to -1, so the first GetTARQImageInit finds a change and empties the read
// cache.
int s_nLastLevel = -1;
U32 s_u32LastGeneration = 0;

// Writes blue, green, red from a value with red in its low byte. The fourth byte of the entry
// stays as it was.
void vSet(U8* e, U32 c) {
  e[0] = (U8)(c >> 16);
  e[1] = (U8)(c >> 8);
  e[2] = (U8)c;
}

bool bOverlayOfType2(void) { return g_bRenderingOverlay && g_eLayerType == 2; }

// Odd depths share the shade of the even one below, so 6 and 7 both give 255 - 12 = 243 for red
// and green. Deeper is darker down to 1, reached at 128; negative depths count as 0.
U32 u32Shade(int g) {
  g = std::max(0, g);
  g -= g % 2;
  const int s = 255 - 2 * std::min(127, g);
  return ClRgb(s, s, 255);
}

// Factor 4 is neutral, smaller ones exaggerate depth and larger ones flatten it: a depth of 10
// becomes 40 at factor 1, 20 at 3, 5 at 5 and 3 at 6.
int nFactored(int g) {
  const int f = g_nDepthFactor;
  if (f < 4) return g * (5 - f);
  if (f > 4) return g / (f - 3);
  return g;
}

}  // namespace cl_render

using namespace cl_render;

// Gives the first grid that is not coarser than the scale, which need not be the nearest. It
// relies on GridDefs running from coarse to fine: with grids of 100, 50 and 25, a scale of 60
// gives index 1. -1 means no grids are loaded.
int GetClosestScaleIndex(double dScale) {
  if (NumGridDefs <= 0) return -1;
  if (dScale >= GridDefs[0].mpp) return 0;
  for (int i = 0; i < NumGridDefs; i++)
    if (GridDefs[i].mpp <= dScale) return i;
  return NumGridDefs - 1;
}

// Snaps to the nearer of the two neighbouring grids: between 100 and 50, 80 becomes 100 and 70
// becomes 50, while the tie at 75 goes to the finer. A scale at or above the coarsest grid is
// kept; one below the finest is raised to it.
double AdjustToClosestScale(double dScale) {
  if (NumGridDefs <= 0 || dScale >= GridDefs[0].mpp) return dScale;
  for (int i = 1; i < NumGridDefs; i++)
    if (GridDefs[i].mpp <= dScale) {
      const double fine = GridDefs[i].mpp, coarse = GridDefs[i - 1].mpp;
      return coarse - dScale < dScale - fine ? coarse : fine;
    }
  return GridDefs[NumGridDefs - 1].mpp;
}

int GetRenderLevel(double dScale) {
  if (NumGridDefs < 2) return 0;
  for (int i = 1; i < NumGridDefs; i++)
    if (GridDefs[i].mpp <= dScale) return i;
  return NumGridDefs - 1;
}

int ClContourMode(int nContourLines, double dScale, int* pbTexts) {
  int c = nContourLines;
  int texts = c != 0;
  // Beyond the limit, mode 5 thins the lines to depths divisible by 4, and past twice the limit
  // there are none. With a limit of 10, a scale of 20 still gets mode 5.
  if (dScale > g_Tuning.nMXCTLS) {
    if (g_Tuning.nMXCTLS < dScale / 2) {
      c = 0;
      texts = 0;
    } else {
      c = 5;
    }
  }
  if (dScale > g_Tuning.nMXCTTS) texts = 0;
  if (pbTexts != nullptr) *pbTexts = texts;
  return c;
}

U32 DepthColor(int a, int b, int h, int r, int bDepthColours) {
  // An area is shaded by its mean depth: 4 to 8 takes the shade of 6 at the neutral factor.
  const U32 shade = u32Shade(nFactored((a + b) / 2));
  U32 c;
  if (!bDepthColours) {
    // The band is open at both ends. With h = 10 and r = 2, an area from 7 to 9 is lit, but 5 to 8
    // and 12 to 15 only touch the band and are not.
    c = h != 0 && r != 0 && a < h + r && b > h - r ? CL_HIGHLIGHT_COLOUR : CL_PLAIN_WATER;
    if (c == CL_PLAIN_WATER && bOverlayOfType2()) c = CL_OVERLAY_KEY;
    return c;
  }
  if (h == 0) {
    c = shade;
  } else {
    // Without a range, a single depth must equal h, while an area must reach past it on both
    // sides: for h = 10, 8 to 12 is lit and 10 to 12 is not.
    const bool lit = (r == 0 && a == b && a == h) || (a < h + r && b > h - r);
    c = lit ? CL_HIGHLIGHT_COLOUR : shade;
  }
  // The highlight has no blue and a shade has full blue, so the comparison cannot mistake one for
  // the other. An overlay of type 2 thus keeps only its highlight.
  if (c == shade && bOverlayOfType2()) c = CL_OVERLAY_KEY;
  return c;
}

U32 ColorOfDepth(int x) { return u32Shade(nFactored(x)); }

// Works in place on colours alone; the pixels keep their indices. The order of the tests matters,
// as each one settles an entry before the later ones see it. The offset, hazard and g_Image values
// must be set beforehand.
int ConvertVeldrnColors(int n, U8* pal) {
  if (g_eLayerType == 3) return 1;
  const bool overlay = g_bRenderingOverlay != 0;
  const bool plainKeyed = overlay && (g_eLayerType == 1 || g_eLayerType == 2);
  const U32 offsetColour = bOverlayOfType2() ? CL_OVERLAY_KEY : g_Tuning.u32DOC;
  const TarqImage& im = g_Image;
  const int o = g_nDepthOffset, hz = g_nHazardDepth;
  const bool hazard = g_bShowHazard != 0;
  n = std::clamp(n, 0, 256);
  for (int i = 0; i < n; i++) {
    U8* e = pal + 4 * i;
    if (overlay && e[3] == 1) {
      vSet(e, CL_OVERLAY_KEY);
      continue;
    }
    // All four bytes take part, so the reserved byte must match the no-data word too.
    const U32 word = (U32)e[0] | ((U32)e[1] << 8) | ((U32)e[2] << 16) | ((U32)e[3] << 24);
    if (word == CL_NODATA_SR || word == CL_NODATA_HD) {
      vSet(e, bOverlayOfType2() ? CL_OVERLAY_KEY : word == CL_NODATA_SR ? g_Tuning.u32SRC : g_Tuning.u32XFC);
      continue;
    }
    // These entries are plain colours, not depth codes. They stay as they are, except that
    // overlays of types 1 and 2 key out all but the kept colour.
    if (e[0] < CL_CODE_SR || (e[1] == 255 && e[2] == 255)) {
      if (plainKeyed && memcmp(e, CL_KEPT_COLOUR, 3) != 0) vSet(e, CL_OVERLAY_KEY);
      continue;
    }
    int s = 0, d = 0;
    // The code is a 16-bit number, high byte first, biased by 32768: bytes 128 and 10 give 10. An
    // entry that does not decode keeps its colour.
    if (!ClSymbolDepths(e[1] * 256 + e[2] - 32768, &s, &d)) continue;
    U32 c;
    // The raw second depth decides between a single depth and an area, before the water-level
    // offset is added, so the offset cannot turn one into the other.
    if (d == 0) {
      const int v = s + o;
      if (im.nContourMode == 0) {
        if (v < 0)
          c = offsetColour;
        else if (hazard && v < hz)
          c = g_Tuning.u32HDC;
        else
          c = DepthColor(v, v, im.nHighlightDepth, im.nHighlightRange, im.bDepthColours);
      } else if (im.nHighlightDepth != 0 && v == im.nHighlightDepth && im.nHighlightRange == 0) {
        // (A highlight depth of 0 is none: the shore line stays a line.)
        c = CL_HIGHLIGHT_COLOUR;
      } else if (v < 0) {
        // Below zero after the offset: a depth of 3 with an offset of -5 is -2 and takes the
        // water-level colour.
        c = offsetColour;
      } else if (im.nContourMode > 1 && v % (im.nContourMode - 1) != 0) {
        // Mode n above 1 keeps lines at multiples of n - 1: in mode 6 a depth of 10 is a line and
        // 12 blends into the shading. Mode 1 keeps every line and must skip the remainder, whose
        // divisor would be 0.
        c = DepthColor(v, v, im.nHighlightDepth, im.nHighlightRange, im.bDepthColours);
      } else {
        c = CL_CONTOUR_LINE;
      }
    } else {
      const int a = s + o, b = d + o;
      if (a < 0 || b < 0)
        c = offsetColour;
      else if (hazard && (a < hz || b < hz))
        c = g_Tuning.u32HDC;
      else
        c = DepthColor(a, b, im.nHighlightDepth, im.nHighlightRange, im.bDepthColours);
    }
    vSet(e, c);
  }
  return 1;
}

// These setters last only until the next GetTARQImageInit, which overwrites the same g_Image
// fields with its arguments.
void SetShowContourLines(int nMode) { g_Image.nContourMode = nMode; }
void SetShowDepthColors(int bOn) { g_Image.bDepthColours = bOn; }
void SetHighlightDepth(int nDepth, int nRange) {
  g_Image.nHighlightDepth = nDepth;
  g_Image.nHighlightRange = nRange;
}

// Stores the view, then opens one sub-file and returns the point at which the tile walk starts.
// After a success the caller must end the walk with GetTARQImageTerminate.
CL_BOOL GetTARQImageInit(int nWidth, int nHeight, S32 E, S32 N, double m, int nLevel, char cLetter, int bDepthColours,
                         int nContourMode, int nHighlightDepth, int nHighlightRange, CL_POINT* pTilePoint) {
  TarqImage& im = g_Image;
  im.cx = nWidth / 2;
  im.cy = nHeight / 2;
  im.width = nWidth;
  im.height = nHeight;
  im.E = E;
  im.N = N;
  im.E100 = E * 100;
  im.N100 = N * 100;
  im.m = m;
  im.m100000 = (S32)(m * 100000);
  im.bDepthColours = bDepthColours;
  im.nContourMode = nContourMode;
  im.nHighlightDepth = nHighlightDepth;
  im.nHighlightRange = nHighlightRange;
  if (nLevel < 0) nLevel = GetRenderLevel(m);
  // Level 0 is drawn only in a set of one level.
  if (nLevel < 1 && NumGridDefs >= 2) nLevel = 1;
  // Cached data belongs to one level of one chart set. Sub-files of the same level pass through
  // here without losing it.
  if (nLevel != s_nLastLevel || s_u32LastGeneration != g_u32SetGeneration) ClearReadBuffer(0, -1);
  s_nLastLevel = nLevel;
  s_u32LastGeneration = g_u32SetGeneration;
  return ClTilesOpenSubFile(nLevel, cLetter, pTilePoint);
}

int TarnwrightToVeldrnImage2(ClInstanceHandle h, LakeChartBitmap* bm, int nWidth, int nHeight, S32 E, S32 N,
                             double* pdScale, int nLevel, int, int bDepthColours, int nContourMode,
                             int nHighlightDepth, int nHighlightRange, U32* pu32Filled,
                             struct tag_TARQ_CONTOUR* pContour, ClAbortCallback pfnAbort, int nUserArg, int* pbFailed) {
  const double m = *pdScale;
  g_Image.m = m;
  MnMxL& b = g_Image.bounds;
  // The half size is a whole number of pixels: 801 pixels at 2 m reach 400 x 2 = 800 m each way.
  const S32 hw = (S32)(nWidth / 2 * m), hh = (S32)(nHeight / 2 * m);
  b = MnMxL{E - hw, N - hh, E + hw, N + hh};
  InflateMnMxL(&b, 1);
  if ((pContour != nullptr) != s_bLastHadContour) ClMarkImageTilesEmpty();
  s_bLastHadContour = pContour != nullptr;
  if (pContour != nullptr) {
    // The contour's walk reads the view: its geometry first.
    g_Image.width = nWidth;
    g_Image.height = nHeight;
    g_Image.E = E;
    g_Image.N = N;
    if (ProcessGlidraCommand(pContour, m)) b = MnMxL{E - hw, N - hh, E + hw, N + hh};
  }
  // Levels beyond the array's size are still drawn, just not recorded.
  if (g_RenderStats.nLevels < (int)(sizeof g_RenderStats.anLevels / sizeof g_RenderStats.anLevels[0]))
    g_RenderStats.anLevels[g_RenderStats.nLevels++] = nLevel;
  for (char c = 'A'; c <= LastSubFileLetter; c++) {
    if (!ImageBoundsInFileBounds(nLevel, &c, nullptr)) continue;
    CL_POINT tp{};
    if (!GetTARQImageInit(nWidth, nHeight, E, N, m, nLevel, c, bDepthColours, nContourMode, nHighlightDepth,
                          nHighlightRange, &tp))
      continue;
    int failed = 0;
    while (TarqTile* t = GetTARQImageTile(&tp, nLevel, pContour, &failed)) {
      ConvertVeldrnColors(t->nPaletteSize, t->palette);
      // Only the part inside the picture counts: a tile 256 high at row -20 adds 236 rows.
      // Overlapping tiles count twice, so the sum is an estimate of coverage. It grows without a
      // bitmap too.
      const S64 rows = std::max<S64>(0, std::min<S64>((S64)t->dstY + t->dstH, nHeight) - std::max<S32>(t->dstY, 0));
      const S64 cols = std::max<S64>(0, std::min<S64>((S64)t->dstX + t->dstW, nWidth) - std::max<S32>(t->dstX, 0));
      *pu32Filled += (U32)(rows * cols);
      StretchVDBits(bm, t->dstX, t->dstY, t->dstW, t->dstH, t->srcX, t->srcY, t->srcW, t->srcH, t->pPixels,
                    t->nHeight, t->nWidth, t->nPaletteSize, t->palette);
      ClFreeTile(t);
      g_RenderStats.nTiles++;
      // Asked after the tile is freed, so an abort leaks nothing. The caches are emptied and the
      // sub-file ended before returning.
      if (pfnAbort != nullptr && pfnAbort(h, nUserArg) != 0) {
        ClearReadBuffer(0, -1);
        ClMarkImageTilesEmpty();
        GetTARQImageTerminate();
        return 0;
      }
    }
    GetTARQImageTerminate();
    if (failed) *pbFailed = 1;
  }
  return 1;
}

int TarnwrightToVeldrnImage(ClInstanceHandle h, LakeChartBitmap* bm, int nWidth, int nHeight, S32 E, S32 N,
                            double* pdScale, int nDepthOffset, int, int, int nRotation, int nDepthColours,
                            int nContourLines, int nHighlightDepth, int nHighlightRange, int bShowHazard,
                            int nHazardDepth, int bSnapScale, ClAbortCallback pfnAbort, int nUserArg, int* pbFailed) {
  g_nDepthOffset = nDepthOffset;
  *pbFailed = 0;
  g_RenderStats = ClRenderStats{};
  if (g_Tuning.nDbug != 0 && nDepthOffset == -1) g_bRenderDebug = 1;
  // 0 switches depth colours off through the separate argument below; the factor itself must stay
  // at least 1.
  g_nDepthFactor = std::max(1, nDepthColours);
  g_bShowHazard = bShowHazard;
  g_nHazardDepth = nHazardDepth;
  // Uses the scale as requested, before snapping can change it.
  const int mode = ClContourMode(nContourLines, *pdScale, &g_bContourTexts);
  if (bSnapScale) *pdScale = AdjustToClosestScale(*pdScale);
  if (NumGridDefs <= 0) return 1;
  int level = GetRenderLevel(*pdScale);
  g_Image.m = *pdScale;
  SetGridVals(level);
  const U32 total = (U32)nWidth * (U32)nHeight;
  U32 covered = 0;
  int ok = TarnwrightToVeldrnImage2(h, bm, nWidth, nHeight, E, N, pdScale, level, nRotation, nDepthColours != 0, mode,
                                    nHighlightDepth, nHighlightRange, &covered, g_pRenderContour, pfnAbort, nUserArg,
                                    pbFailed);
  // The coverage fill, never below level 6: an odd level alone, then the
  // levels in pairs from an even one down, each pair with a fresh count.
  while (ok && covered < total && level > 6) {
    // An odd level completes a pair. From level 9 the count restarts for 8, 7 adds to it, and it
    // restarts again for 6, the last level.
    if (level % 2 != 0) covered = 0;
    level--;
    ok = TarnwrightToVeldrnImage2(h, bm, nWidth, nHeight, E, N, pdScale, level, nRotation, nDepthColours != 0, mode,
                                  nHighlightDepth, nHighlightRange, &covered, g_pRenderContour, pfnAbort, nUserArg,
                                  pbFailed);
  }
  g_RenderStats.u32Covered = covered;
  return ok;
}

// With a null bitmap the tiles are still walked and recoloured but not copied. Only the contour
// pointer and the depth offset are restored; g_Image, the colouring values and the statistics
// remain those of this render. A tile that fails to decode does not show in the result.
int ClRenderForContour(struct tag_TARQ_CONTOUR* o, int w, int h, S32 E, S32 N, double m) {
  const int offset = g_nDepthOffset;
  struct tag_TARQ_CONTOUR* saved = g_pRenderContour;
  g_pRenderContour = o;
  int failed = 0;
  const int r = TarnwrightToVeldrnImage(nullptr, nullptr, w, h, E, N, &m, 0, 0, 0, 0, 4, 1, 0, 0, 0, 0, 0, nullptr, 0,
                                        &failed);
  g_pRenderContour = saved;
  g_nDepthOffset = offset;
  return r;
}
