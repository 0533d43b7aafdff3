// Label placement after rotation (see cl_labels.h).
//
// Invariants: nNamesOnScreen <= MaxNamesOnScreen slots of
// NamesOnScreenBuffer are in use, only during TARQPostRotationProcessing;
// at most CL_MAX_TEXT_IN_IMAGE depth labels are recorded; a chart text
// label collects at most 4 characters (a fifth discards it).
#include "lakechart/cl_labels.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "kernel/l_log.h"
#include "lakechart/cl_dbio.h"
#include "lakechart/cl_files.h"
#include "lakechart/cl_malloc.h"
#include "lakechart/cl_objects.h"
#include "lakechart/cl_render.h"
#include "lakechart/cl_stretch.h"
#include "lakechart/cl_utm.h"

// Puts the texts and symbols of a view onto a picture that is already rendered and turned.
// TARQPostRotationProcessing sets the view and scale that the helpers read from globals, so it has
// to run before bounds, boxes or distances mean anything. Depth labels and aid symbols are drawn
// as they are read, while object texts, lake and city names and shields first compete for slots
// through RoomForNameOnScreen and are drawn once the last kind has been offered. All drawing
// passes through ClContextPixel, which turns UTM metres into turned picture pixels. The shared
// tables are file-wide, so two renders cannot run at the same time.
NameSlot* NamesOnScreenBuffer = nullptr;
int nNamesOnScreen = 0, MaxNamesOnScreen = 0, MinDistBetweenShields = 0;
double MetersPerPixel = 1;
int nTextInImage = 0;
int DoFilter = 1, FlipText = 1;
ClTextLog g_TextLog;

namespace cl_labels {

// A depth label accepted in this render: its place in UTM metres and, as key, its value with the
// water level offset added.
struct PlacedText {
  S32 x, y;
  int key;
};
// Only the first nTextInImage entries count. Setting that counter to 0 is all it takes to forget
// the labels of the render before.
PlacedText s_aPlaced[CL_MAX_TEXT_IN_IMAGE];

// Bytes in one character record: at 0 the character's index in its label (0 starts a new label),
// at 2 the character, at 4 and 6 its x and y within the cell in ten-thousandths, at 8 the font
// size, at 10 the angle.
constexpr int CTEXT_RECORD = 12;
constexpr U32 WHITE = 0xFFFFFF;

// A colour of the set's tuning (red low) is kept as it is; the shield
// colours below are written the same way.
bool bTouch(const MnMxL& a, const MnMxL& b) {
  // The edges count as part of the box, so two boxes that merely share an edge touch.
  return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

bool bAsk(ClRenderContext* c) { return c->pfnAbort == nullptr || c->pfnAbort(c->hInstance, c->nUserArg) == 0; }

// The depth labels of one chart text file: its cells over the view, row by
// row; false when the callback asked to stop.
bool bDepthLabels(ClRenderContext* c, char cLetter) {
  // A set without this letter's file, or whose file names an unknown grid, gives true: there is
  // nothing to draw and the render goes on.
  char path[CL_PATH_BYTES];
  char name[24];
  snprintf(name, sizeof name, "ctext%c.bin", cLetter);
  if (snprintf(path, sizeof path, "%s%s%s", TARQPath, MapPrefix, name) >= (int)sizeof path) return true;
  ClContainer f{};
  if (!ClContainerOpen(path, &f)) return true;
  int grid = -1;
  for (int i = 0; i < NumGridDefs && grid < 0; i++)
    if (GridDefs[i].id == f.grid && GridDefs[i].cols > 0) grid = i;
  if (grid < 0 || !SetGridVals(grid)) {
    ClContainerClose(&f);
    return true;
  }
  // The cells that touch the view, row by row.
  const MnMxL& ib = g_Image.bounds;
  // Cell index of a coordinate, held to the grid: with min 1000, size 1000 and 10 cells, 2500
  // gives 1500 / 1000 = 1, and 50000 gives 9. The difference is taken in 64 bits so that far apart
  // values cannot overflow.
  auto first = [](S32 v, S32 min, S32 size, S32 count) {
    return (S32)std::clamp<S64>(((S64)v - min) / size, 0, count - 1);
  };
  const S32 c0 = first(ib.minX, g_Grid.minX, g_Grid.tileWidth, g_Grid.cols);
  const S32 c1 = first(ib.maxX, g_Grid.minX, g_Grid.tileWidth, g_Grid.cols);
  const S32 r0 = first(ib.minY, g_Grid.minY, g_Grid.tileHeight, g_Grid.rows);
  const S32 r1 = first(ib.maxY, g_Grid.minY, g_Grid.tileHeight, g_Grid.rows);
  // A view wholly west or south of the grid would be clamped to the first cells, so the loops are
  // not entered for it.
  bool goOn = ib.maxX >= g_Grid.minX && ib.maxY >= g_Grid.minY;
  for (S32 row = r0; goOn && row <= r1; row++) {
    for (S32 col = c0; goOn && col <= c1; col++) {
      const int cell = col + g_Grid.cols * row;
      MnMxL b{};
      GetGridBounds(cell, &b);
      long at = 0;
      S32 len = 0;
      if (!ClContainerFind(&f, cell, &at, &len) || len <= 0) continue;
      // A length that is no whole number of records cannot be split reliably, so the cell is
      // skipped and the rest of the file still read.
      if (len % CTEXT_RECORD != 0) {
        log_me("lake chart: chart text cell %d of %d bytes left out", cell, (int)len);
        continue;
      }
      U8* recs = static_cast<U8*>(cl_malloc((U32)len));
      if (recs == nullptr) continue;
      // A failed read ends the walk with false, which the caller handles like a stop.
      if (!ClContainerRead(&f, at, recs, (size_t)len)) {
        cl_free(recs);
        goOn = false;
        break;
      }
      char label[8];
      int n = 0, sumX = 0, sumY = 0, sumA = 0, size = 0;
      bool exempt = false, discarded = false;
      // Draws the label gathered so far, at the mean place and angle of its characters, and clears
      // the sums for the next. With nothing gathered it only clears, so the call made by the very
      // first record does no harm.
      auto complete = [&](int fontSize) {
        if (n > 0 && !discarded) {
          const S32 mx = sumX / n, my = sumY / n;
          // The mean goes from ten-thousandths to thousandths of the cell: characters at x 2000
          // and 3000 give 2500, then 250, which is 1000 m from the west edge of a cell 4000 m
          // wide. The file's y runs down from the north edge, hence 10000 - my.
          const S32 X = b.minX + (S32)((S64)(b.maxX - b.minX) * (mx / 10) / 1000);
          const S32 Y = b.minY + (S32)((S64)(b.maxY - b.minY) * ((10000 - my) / 10) / 1000);
          label[n] = 0;
          DisplayTextChar(c, label, n, X, Y, sumA / n, fontSize, exempt ? 1 : 0);
        }
        n = sumX = sumY = sumA = 0;
        exempt = discarded = false;
      };
      for (S32 k = 0; k < len / CTEXT_RECORD; k++) {
        const U8* r = recs + (size_t)k * CTEXT_RECORD;
        const int first = ClLeS16(r);
        const char ch = (char)r[2];
        size = ClLeS16(r + 8);
        // The label before has to be closed before this record's character is looked at, or the
        // character would join the wrong label.
        if (first == 0) complete(size);
        // The mark is not part of the text. It lets the label it stands in skip the thinning,
        // until complete clears the flag.
        if (ch == '!') {
          exempt = true;
          continue;
        }
        // At most 4 characters are stored, so label always has room for the ending zero that
        // complete writes.
        if (n <= 3) {
          label[n++] = ch;
          sumX += std::clamp<int>(ClLeS16(r + 4), 0, 10000);
          sumY += std::clamp<int>(ClLeS16(r + 6), 0, 10000);
          sumA += ClLeS16(r + 10);
        } else {
          discarded = true;
        }
      }
      // No record with index 0 follows the last label of a cell, so it is closed here.
      complete(size);
      cl_free(recs);
      goOn = bAsk(c);
    }
  }
  ClContainerClose(&f);
  return goOn;
}

// Offers every object of a kind to the name slots.
bool bOfferNames(ClRenderContext* c, int kind, double R, int size, U32 colour, bool names) {
  // A kind that cannot be enumerated counts as having no objects and gives true. False means the
  // callback asked to stop, and the enumeration is ended in that case too.
  ObjectEnum* e = nullptr;
  if (!TARQBeginEnumObjects(c->E, c->N, R, MetersPerPixel, kind, &e)) return true;
  ChartObjectRec* r = nullptr;
  bool goOn = true;
  while (goOn && (names ? TARQEnumNextName(e, &r) : TARQEnumNextObject(e, &r))) {
    if (r->textLength > 0) {
      // The box is sized from the shortened length, the same one that is handed on with the text.
      const int n = std::min(r->textLength, CL_LONG_TEXT);
      const MnMxL box = ClNameBox(r->x, r->y, n, size);
      const int shield = kind == CL_KIND_SHIELD ? r->code : 0;
      // Lake and city names compete by population. Object texts and shields have priority 0, so a
      // name with people behind it can take their place but they cannot take its.
      const int priority = names ? r->population : 0;
      RoomForNameOnScreen(r->text, n, shield, priority, size, colour, WHITE, &box);
    }
    // The enumerator hands over a record for each object, and it is freed here whether or not its
    // text found room.
    cl_free(r);
    goOn = bAsk(c);
  }
  TARQEndEnumObjects(e);
  return goOn;
}

}  // namespace cl_labels

using namespace cl_labels;

void ClLabelsEnd(ClRenderContext* c) {
  BmDestroy(&c->symbol);
  // The path is cleared with the bitmap, so the next VDDisplayBitmap loads its file again instead
  // of drawing a destroyed symbol.
  c->acSymbolPath[0] = 0;
}

CL_POINT ClContextPixel(const ClRenderContext* c, S32 E, S32 N) {
  // The scale in 1/256 metre per pixel. Below 1/256 it becomes 0, and the middle of the picture is
  // returned rather than dividing by it. At m = 2, q is 512 and a point 100 m east lies 25600 /
  // 512 = 50 pixels right.
  const S64 q = (S64)(c->m * 256);
  if (q <= 0) return CL_POINT{c->out.iWidth / 2, c->out.iHeight / 2};
  // Whole pixels east and south of the middle, then turned as the picture.
  const S64 dx = ((S64)(E - c->E) * 256) / q, dy = -((S64)(N - c->N) * 256) / q;
  S64 x = dx, y = dy;
  if (c->nRotation != 0) {
    // Degrees to radians with 8 fraction bits, 804 / 256 standing for pi: 90 gives 128, then 402,
    // or about 1.57. The sine and cosine carry 8 fraction bits as well, which the shift below
    // removes after adding a half.
    const S32 a = (S32)((S64)c->nRotation * 256 / 180 * 804 / 256);
    const S32 cs = FxCos(a), sn = FxSin(a);
    x = (dx * cs + dy * sn + 128) >> 8;
    y = (-dx * sn + dy * cs + 128) >> 8;
  }
  // The clamp keeps far points within a range where later pixel arithmetic in int has room to
  // spare.
  return CL_POINT{(int)std::clamp<S64>(c->out.iWidth / 2 + x, -65536, 65536),
                  (int)std::clamp<S64>(c->out.iHeight / 2 + y, -65536, 65536)};
}

int ClTextAngle(int nAngleTenths, int nRotation) {
  // An angle of exactly 0 means level text and ignores the picture's turn. Shields and names rely
  // on this.
  if (nAngleTenths == 0) return 0;
  int a = (nAngleTenths + 10 * nRotation) % 3600;
  if (a < 0) a += 3600;
  // Text that would stand on its head is turned by half a circle: 450 tenths in a picture turned
  // 90 degrees give 1350, then 3150, so 315 degrees. The sum is not reduced again, so results up
  // to 450 degrees occur.
  if (a > 900 && a < 2700) a += 1800;
  return (a + 5) / 10;
}

void VDDisplayTextChar(ClRenderContext* c, const char* pcText, int nLength, S32 E, S32 N, int nAngleTenths,
                       int nFontSize, U32 u32Colour, U32 u32Halo) {
  // The font is chosen first because a refused size draws nothing and leaves no entry in
  // g_TextLog.
  const ClError e = TextChangeFontSize(&c->text, c->pcFolder, nFontSize);
  if (e != clError_Success) {
    // A size the set's font list lacks (a card's record may name any): the
    // text is left out, once logged a size, and the render reports it.
    static int s_nLastRefused = -1;
    // The last refused size is kept across renders. Further refusals of it stay silent until a
    // different size is refused.
    if (nFontSize != s_nLastRefused) log_me("lake chart: a text of font size %d left out (%d)", nFontSize, (int)e);
    s_nLastRefused = nFontSize;
    c->eText = e;
    return;
  }
  // (Of the northing only its low 24 bits count.)
  const CL_POINT q = ClContextPixel(c, E, N & 0xFFFFFF);
  const int degrees = ClTextAngle(nAngleTenths, c->nRotation);
  if (g_TextLog.n < 64) {
    auto& l = g_TextLog.e[g_TextLog.n++];
    // The precision bounds the copy, so a text without an ending zero is not read past nLength.
    snprintf(l.text, sizeof l.text, "%.*s", std::clamp(nLength, 0, 23), pcText);
    l.x = q.x;
    l.y = q.y;
    l.degrees = degrees;
  }
  TextRender(&c->text, &c->out, pcText, nLength, 1, q.x, q.y, degrees, 0, u32Colour, (int)(u32Halo & 0xFFFFFF));
}

void VDDisplayBitmap(ClRenderContext* c, const char* pcPath, int nPercent, S32 E, S32 N) {
  // Runs of the same symbol reuse the loaded bitmap. A path that does not fit acSymbolPath never
  // compares equal and is loaded each time.
  if (strncmp(c->acSymbolPath, pcPath, sizeof c->acSymbolPath) != 0 || !BmIsValid(&c->symbol)) {
    ClLabelsEnd(c);
    const ClError e = BmLoad(&c->symbol, pcPath);
    // The path stays empty after a failed load, so the next call tries the file again. The error
    // is kept in the context and the other symbols still get their turn.
    if (e != clError_Success) {
      c->eBitmap = e;
      return;
    }
    snprintf(c->acSymbolPath, sizeof c->acSymbolPath, "%s", pcPath);
  }
  const CL_POINT p = ClContextPixel(c, E, N & 0xFFFFFF);
  const LakeChartBitmap& s = c->symbol;
  // Scaled size rounded to the nearest pixel: 15 pixels at 50 percent give 1920, plus 128 is 2048,
  // shifted 8.
  const int w = (int)(((S64)s.iWidth * nPercent * 256 / 100 + 128) >> 8);
  const int h = (int)(((S64)s.iHeight * nPercent * 256 / 100 + 128) >> 8);
  U8 quads[1024] = {};
  PaletteCopyToRgbQuad(quads, 256, &s.palette);
  TransparentStretchVDBits(&c->out, p.x - w / 2, p.y - h / 2, w, h, 0, 0, s.iWidth, s.iHeight, s.pData, s.iHeight,
                           s.iWidth, s.palette.nColorCount, quads, 1, ClRgb(255, 255, 255));
}

int FilterNearbyText(int nKey, S32 x, S32 y) {
  // With the filter off nothing is recorded either, and labels outside the view are let through.
  if (!DoFilter) return 0;
  if (!PointInBound(x, y, &g_Image.bounds)) return 1;
  for (int i = 0; i < nTextInImage; i++) {
    const PlacedText& t = s_aPlaced[i];
    // Distance is the sum of the east and north differences in metres: (1000, 2000) and (1030,
    // 2040) are 70 apart. A label exactly at the limit is kept.
    const S64 d = llabs((S64)t.x - x) + llabs((S64)t.y - y);
    if (d < (t.key == nKey ? g_nSameDepthFilter : g_nDiffDepthFilter)) return 1;
  }
  // When the table is full the label is still drawn, but later ones are no longer compared with
  // it.
  if (nTextInImage < CL_MAX_TEXT_IN_IMAGE) s_aPlaced[nTextInImage++] = PlacedText{x, y, nKey};
  return 0;
}

bool ClDepthLabel(const char* pcText, int nLength, int nAngleTenths, char* pcOut, int nOut, int* pnAngleTenths,
                  int* pnValue) {
  if (nLength < 1 || nLength > 7) return false;
  if (nLength == 1 && pcText[0] == '0') return false;
  char head[8];
  // The text need not end in a zero, so it is copied before atoi. The 7 character limit above is
  // what makes it fit.
  memcpy(head, pcText, (size_t)nLength);
  head[nLength] = 0;
  // Text that does not begin with a number counts as 0, and is then drawn only if the offset lifts
  // it to 1 or more.
  const int v = atoi(head) + g_nDepthOffset;
  if (v < 1) return false;
  // Metric sets hold quarters, printed with as few decimals as they need: 8 gives 2, 6 gives 1.5
  // and 7 gives 1.75. The value returned stays in quarters.
  if (!isMetricEncoded)
    snprintf(pcOut, (size_t)nOut, "%i", v);
  else if (v % 4 == 0)
    snprintf(pcOut, (size_t)nOut, "%i", v / 4);
  else if (v % 4 == 2)
    snprintf(pcOut, (size_t)nOut, "%.1f", v * 0.25);
  else
    snprintf(pcOut, (size_t)nOut, "%.2f", v * 0.25);
  int angle = nAngleTenths;
  // Turns the label upright for an unturned picture. The sum may pass 3600; ClTextAngle reduces it
  // and tests again with the picture's turn added.
  if (FlipText && angle >= 901 && angle <= 2699) angle += 1800;
  *pnAngleTenths = angle;
  *pnValue = v;
  return true;
}

void DisplayTextChar(ClRenderContext* c, const char* pcText, int nLength, S32 x, S32 y, int nAngleTenths,
                     int nFontSize, int bNoFilter) {
  char text[16];
  int angle = 0, v = 0;
  if (!ClDepthLabel(pcText, nLength, nAngleTenths, text, sizeof text, &angle, &v)) return;
  // This comes after the text check because passing the filter records the label, and one that is
  // not drawn must not push others out. An exempt label is neither tested nor recorded.
  if (!bNoFilter && FilterNearbyText(v, x, y)) return;
  // The depth's colour goes into the halo and the text itself is drawn with colour 0. The hazard
  // colour takes precedence over the depth colours.
  const U32 colour = g_bShowHazard && v <= g_nHazardDepth
                         ? g_Tuning.u32HDC
                         : DepthColor(v, v, c->nHighlightDepth, c->nHighlightRange, g_Image.bDepthColours);
  VDDisplayTextChar(c, text, (int)strlen(text), x, y, angle, nFontSize, 0, colour);
}

void ClNameThresholds(double m, int* pnLake, int* pnCity) {
  // At 120 m per pixel big is 70, so lakes need 4900 / 7 = 700 and cities 4900 / 50 = 98. Below 51
  // m per pixel both are 0.
  const int big = std::max(0, (int)(m - 50));
  *pnLake = big * big / 7;
  *pnCity = big * big / 50;
}

MnMxL ClNameBox(S32 x, S32 y, int n, int s) {
  // Half extents in metres, assuming characters about half as wide as the font size. For n = 5, s
  // = 16 and m = 2, w is 16 * 3 = 48 and h is 34.
  const double w = MetersPerPixel * 0.5 * s * (n / 2 + 1), h = (s + 1) * MetersPerPixel;
  return MnMxL{(S32)(x - w), (S32)(y - h), (S32)(x + w), (S32)(y + h)};
}

namespace cl_labels {

// The slots' boxes side by side, kept with the slots this module fills: the
// search for the first slot a name overlaps (thousands of names against
// hundreds of slots) compares the four edges of sixteen slots at a time,
// each edge an array of its own, and reads a slot itself only where it
// must. The index follows NamesOnScreenBuffer and nNamesOnScreen and is
// made again from the slots when either was changed from outside; beyond
// its room the slots are searched one by one.
constexpr int SLOT_INDEX = 8192;
S32 s_aMinX[SLOT_INDEX], s_aMinY[SLOT_INDEX], s_aMaxX[SLOT_INDEX], s_aMaxY[SLOT_INDEX];
int s_aShield[SLOT_INDEX];
// The buffer and count the index was made for. Changing a slot's box or shield type in place
// alters neither, so such code must call vIndexBox as well.
const NameSlot* s_pIndexed = nullptr;
int s_nIndexed = 0;

void vIndexBox(int i, const MnMxL& b, int nShield) {
  // Slots beyond the index are ignored here, so callers need not test for them.
  if (i < 0 || i >= SLOT_INDEX) return;
  s_aMinX[i] = b.minX, s_aMinY[i] = b.minY, s_aMaxX[i] = b.maxX, s_aMaxY[i] = b.maxY;
  s_aShield[i] = nShield;
}

void vIndexSlots(void) {
  const int n = std::clamp(nNamesOnScreen, 0, SLOT_INDEX);
  for (int i = 0; i < n; i++) vIndexBox(i, NamesOnScreenBuffer[i].box, NamesOnScreenBuffer[i].shieldType);
  s_pIndexed = NamesOnScreenBuffer;
  // The full count is stored even when fewer slots were indexed. Otherwise the next call would see
  // a difference and make the index again every time.
  s_nIndexed = nNamesOnScreen;
}

// The first slot below n whose box touches b, or n.
int nFirstTouching(const MnMxL& b, int n) {
  int i = 0;
  // Whole blocks of 16 are tested first, without branching on a slot. With 40 slots and slot 21
  // touching, the block from 16 reports a hit and the plain loop below walks from 16 to 21. That
  // loop also covers a last part of fewer than 16. n must not exceed SLOT_INDEX.
  for (; i + 16 <= n; i += 16) {
    int any = 0;
    for (int k = i; k < i + 16; k++)
      any |= (s_aMinX[k] <= b.maxX) & (b.minX <= s_aMaxX[k]) & (s_aMinY[k] <= b.maxY) & (b.minY <= s_aMaxY[k]);
    if (any) break;
  }
  for (; i < n; i++)
    if (s_aMinX[i] <= b.maxX && b.minX <= s_aMaxX[i] && s_aMinY[i] <= b.maxY && b.minY <= s_aMaxY[i]) return i;
  return n;
}

}  // namespace cl_labels

int RoomForNameOnScreen(const char* pcText, int nLength, int nShieldType, int nPriority, int nFontSize, U32 u32Colour,
                        U32 u32Second, const MnMxL* pBox) {
  // There is no buffer when the picture is too small for a slot or the allocation failed; names
  // are then dropped and the render goes on.
  if (NamesOnScreenBuffer == nullptr) return 0;
  if (NamesOnScreenBuffer != s_pIndexed || nNamesOnScreen != s_nIndexed) vIndexSlots();
  // Leaves room for the ending zero in the slot. The comparisons below use the same shortened
  // length, so a long text still matches its stored copy.
  const int n = std::clamp(nLength, 0, (int)sizeof NamesOnScreenBuffer[0].text - 1);
  auto fill = [&](NameSlot& s) {
    s.box = *pBox;
    s.priority = nPriority;
    s.fontSize = nFontSize;
    s.colour = u32Colour;
    s.second = u32Second;
    s.shieldType = nShieldType;
    memcpy(s.text, pcText, (size_t)n);
    s.text[n] = 0;
  };
  // The slots in order: the first one the name overlaps takes it when of
  // lower priority, and refuses it either way; an equal shield too near
  // before it refuses it.
  const int count = nNamesOnScreen;
  // With more slots than the index holds, first is 0 and the loop further down does all the work.
  const int first = count <= SLOT_INDEX ? nFirstTouching(*pBox, count) : 0;
  MnMxL grown = *pBox;
  // This box is grown here and the other shield's below, so the spacing asked for comes from both.
  if (nShieldType != 0) InflateMnMxL(&grown, MinDistBetweenShields);
  // Before the first overlapped slot only an equal shield can refuse it.
  for (int i = 0; i < first && nShieldType != 0; i++) {
    if (s_aShield[i] != nShieldType) continue;
    const NameSlot& s = NamesOnScreenBuffer[i];
    // The zero at n makes this a match of whole texts: 10 does not match a stored 101.
    if (strncmp(s.text, pcText, (size_t)n) != 0 || s.text[n] != 0) continue;
    MnMxL other = s.box;
    InflateMnMxL(&other, MinDistBetweenShields);
    if (bTouch(other, grown)) return 0;
  }
  for (int i = first; i < count; i++) {
    NameSlot& s = NamesOnScreenBuffer[i];
    if (bTouch(s.box, *pBox)) {
      // On equal priority the earlier name stays, so the order in which kinds are offered matters.
      // A replacement leaves the count as it is, and so works even when the slots are full.
      if (s.priority < nPriority) {
        fill(s);
        vIndexBox(i, s.box, s.shieldType);
      }
      return 0;
    }
    if (nShieldType != 0 && s.shieldType == nShieldType && strncmp(s.text, pcText, (size_t)n) == 0 &&
        s.text[n] == 0) {
      MnMxL other = s.box;
      InflateMnMxL(&other, MinDistBetweenShields);
      if (bTouch(other, grown)) return 0;
    }
  }
  if (nNamesOnScreen >= MaxNamesOnScreen) return 0;
  vIndexBox(nNamesOnScreen, *pBox, nShieldType);
  fill(NamesOnScreenBuffer[nNamesOnScreen++]);
  // Keeps the index in step with the new slot, which saves making it again on the next call.
  s_nIndexed = nNamesOnScreen;
  return 1;
}

int TARQPostRotationProcessing(ClRenderContext* c, int nWidth, int nHeight, int, int, double m, ClInstanceHandle h,
                               ClAbortCallback pfnAbort, int nUserArg) {
  // The callback is stored before anything is drawn, because bAsk reads it from the context.
  c->pfnAbort = pfnAbort;
  c->nUserArg = nUserArg;
  c->hInstance = h;
  // 1. The view.
  MetersPerPixel = m;
  g_Image.m = m;
  g_Image.E = c->E;
  g_Image.N = c->N;
  g_Image.cx = nWidth / 2;
  g_Image.cy = nHeight / 2;
  g_Image.width = nWidth;
  g_Image.height = nHeight;
  // Half the view in metres, with 1 m added so that cutting off the fraction does not shrink it.
  const S32 hw = (S32)(m * nWidth / 2 + 1), hh = (S32)(m * nHeight / 2 + 1);
  g_Image.bounds = MnMxL{c->E - hw, c->N - hh, c->E + hw, c->N + hh};
  // 100 pixels expressed in metres.
  MinDistBetweenShields = (int)(m * 100);
  // One slot for every 2500 pixels: 800 by 600 has room for 192 names.
  MaxNamesOnScreen = (int)(nWidth * nHeight * 0.0004);
  const double R = m * 0.5 * std::max(nWidth, nHeight);
  nTextInImage = 0;
  g_TextLog.n = 0;
  WantExtendedText = 1;
  // 2. Depth labels.
  if (h != nullptr && g_bContourTexts && m < g_Tuning.nMXCTTS) {
    for (char l = 'A'; l <= LastSubFileLetter; l++) {
      if (!ImageBoundsInFileBounds(-2, &l, nullptr)) continue;
      // A plain return is enough here, since the name slots have not been allocated yet.
      if (!bDepthLabels(c, l)) return 0;
    }
  }
  // 3. The name slots.
  NamesOnScreenBuffer =
      MaxNamesOnScreen > 0 ? static_cast<NameSlot*>(cl_malloc((U32)(sizeof(NameSlot) * (size_t)MaxNamesOnScreen)))
                           : nullptr;
  nNamesOnScreen = 0;
  // Ends the use of the slots on every way out after this point. The normal end calls it too and
  // ignores its 0.
  auto stop = [&]() {
    if (NamesOnScreenBuffer != nullptr) cl_free(NamesOnScreenBuffer);
    NamesOnScreenBuffer = nullptr;
    nNamesOnScreen = 0;
    GetObjectText(nullptr, nullptr);
    return 0;
  };
  // 4. Symbols of the aids.
  if (m < g_Tuning.nMXCOS) {
    ObjectEnum* e = nullptr;
    if (TARQBeginEnumObjects(c->E, c->N, R, m, CL_KIND_AID, &e)) {
      ChartObjectRec* r = nullptr;
      bool goOn = true;
      while (goOn && TARQEnumNextObject(e, &r)) {
        char path[CL_PATH_BYTES];
        snprintf(path, sizeof path, "%s%s%i.bmp", TARQPath, MapPrefix, r->code);
        VDDisplayBitmap(c, path, 100, r->x, r->y);
        cl_free(r);
        goOn = bAsk(c);
      }
      TARQEndEnumObjects(e);
      if (!goOn) return stop();
    }
  }
  // 5. Object texts.
  if (m < g_Tuning.nMXCTS && !bOfferNames(c, CL_KIND_LABELLED, R, g_Tuning.nChartTS, g_Tuning.u32ChartTC, false))
    return stop();
  // 6. and 7. Lake and city names, thinned by population at small scales.
  int lakes = 0, cities = 0;
  ClNameThresholds(m, &lakes, &cities);
  if (m > g_Tuning.nMNLTS) {
    // Set before the enumeration begins, as the least population wanted for this kind.
    MinPopulation = lakes;
    ObjectEnum* probe = nullptr;
    if (TARQBeginEnumObjects(c->E, c->N, R, m, CL_KIND_LAKE, &probe)) {
      // The tile's area over the view's area, times 2048: a tile 10 km square at 100 m per pixel
      // and 800 by 600 gives 42, plus 1. The 1 keeps the limit above zero for tiny tiles. No
      // record is read through the probe; g_Grid is read between its begin and end, before
      // bOfferNames enumerates.
      MaxNamesPerTile = (int)((double)g_Grid.tileHeight * g_Grid.tileWidth / (m * m * nWidth * nHeight) * 2048) + 1;
      TARQEndEnumObjects(probe);
      if (!bOfferNames(c, CL_KIND_LAKE, R, g_Tuning.nLakeTS, g_Tuning.u32LakeTC, true)) return stop();
    }
  }
  // Cities come after lakes, so a lake keeps its slot against an overlapping city of the same
  // population.
  if (m > g_Tuning.nMNCTYTS) {
    MinPopulation = cities;
    ObjectEnum* probe = nullptr;
    if (TARQBeginEnumObjects(c->E, c->N, R, m, CL_KIND_CITY, &probe)) {
      MaxNamesPerTile = (int)((double)g_Grid.tileHeight * g_Grid.tileWidth / (m * m * nWidth * nHeight) * 2048) + 1;
      TARQEndEnumObjects(probe);
      if (!bOfferNames(c, CL_KIND_CITY, R, g_Tuning.nCityTS, g_Tuning.u32CityTC, true)) return stop();
    }
  }
  // The limits are global, so they are opened again before the shields and for whatever enumerates
  // next.
  MinPopulation = 0;
  MaxNamesPerTile = 1 << 30;
  // 8. Highway shields.
  if (!bOfferNames(c, CL_KIND_SHIELD, R, g_Tuning.nChartTS, g_Tuning.u32ChartTC, false)) return stop();
  GetObjectText(nullptr, nullptr);
  // 9. The slots, drawn in order.
  for (int i = 0; i < nNamesOnScreen; i++) {
    const NameSlot& s = NamesOnScreenBuffer[i];
    // The slot keeps only the box, so the text's place is taken back from its middle, summed in 64
    // bits.
    const S32 x = (S32)(((S64)s.box.minX + s.box.maxX) / 2), y = (S32)(((S64)s.box.minY + s.box.maxY) / 2);
    U32 colour = s.colour, second = s.second;
    const int n = (int)strlen(s.text);
    if (s.shieldType != 0) {
      char path[CL_PATH_BYTES];
      // Texts of one or two characters use the symbol file ending in a, longer ones b. The symbol
      // is drawn before the text so that the text lies on top.
      snprintf(path, sizeof path, "%ssh%i%c.bmp", TARQPath, s.shieldType, n < 3 ? 'a' : 'b');
      VDDisplayBitmap(c, path, 100, x, y);
      if (s.shieldType == 5001) colour = WHITE;
      if (s.shieldType == 5001 || s.shieldType == 5002 || s.shieldType == 5100 || s.shieldType == 5200) second = 0;
    }
    VDDisplayTextChar(c, s.text, n, x, y, 0, s.fontSize, colour, second);
  }
  // 10. Diagnostics, asked for by the set's tuning file.
  if (g_Tuning.nDbug != 0 && g_bRenderDebug) {
    char line[160];
    snprintf(line, sizeof line, "PARM  X-%i  Y-%i  IW-%i  IH-%i  SCL-%f LEV-%i AB-%i IC-%i", (int)c->E, (int)c->N,
             nWidth, nHeight, m, (int)g_Grid.nLevel, 0, g_RenderStats.nTiles);
    // 40 * m metres is 40 pixels north of the centre, and the second line sits at 20, so the two
    // do not overlap.
    VDDisplayTextChar(c, line, (int)strlen(line), c->E, (S32)(c->N + 40 * m), 0, 16, 164, WHITE);
    snprintf(line, sizeof line, "IO  opens %i maxopentime %i seeks %i  maxtime %i  reads %i  totread %i:%i  nnread %i no %i",
             g_IoStats.nOpens, g_IoStats.nMaxOpenTime, g_IoStats.nSeeks, g_IoStats.nMaxSeekTime, g_IoStats.nReads,
             (int)g_IoStats.u32TotalBytes, (int)g_IoStats.u32ReadTime, (int)g_IoStats.u32NotNeeded, 0);
    VDDisplayTextChar(c, line, (int)strlen(line), c->E, (S32)(c->N + 20 * m), 0, 16, 164, WHITE);
  }
  stop();
  return 1;
}
