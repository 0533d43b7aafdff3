// The cursor information window's tide and current graph.
#include "overlay/t_nav_info_graph.h"

#include <math.h>
#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include "chart/u_chart_cache.h"
#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_line.h"
#include "graphics/g_pixel.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "nav/u_nav.h"
#include "overlay/t_nav_info.h"
#include "overlay/t_nav_info_pilot.h"
#include "system/h_database.h"
#include "system/u_convert.h"
#include "ui/t_info_format.h"
#include "ui/u_menu_controls.h"

namespace {

// Hour labels for the 12-hour format, indexed by language; the 24-hour labels are digits only and
// need no translation.
const char* const Graph_12AM[NUM_LANGUAGES] = UI_TEXT(Graph_12AM);
const char* const Graph_6AM[NUM_LANGUAGES] = UI_TEXT(Graph_6AM);
const char* const Graph_12PM[NUM_LANGUAGES] = UI_TEXT(Graph_12PM);
const char* const Graph_6PM[NUM_LANGUAGES] = UI_TEXT(Graph_6PM);

// Six hours are 96 pixels, so the day runs 384 pixels from x 68 to 452 and 4 pixels stand for 15
// minutes. The traces and the time marker rely on this scale.
constexpr S32 GRAPH_GRID_X[5] = {68, 164, 260, 356, 452};
constexpr S32 GRAPH_NAME_WIDTH = 316;
constexpr S32 GRAPH_DAY_SECONDS = 86400;

// The graph's part of the window state (mutex 12). uGeneration changes
// whenever the station or its day does, so that a day read with the mutex
// released is published only when it is still the one asked for.
struct GraphState {
  BITMAP header{};
  // Set from T_NAV_INFO_vShowGraph until T_NAV_INFO_vDropGraph, so non-null means a graph is
  // wanted; bGraphPresent tells whether one has been painted.
  BITMAP* pGraphBitmap = nullptr;
  BOOLEAN bGraphPresent = FALSE;
  // Borrowed, not owned: day steps and redraws read the table again, so it has to stay valid until
  // T_NAV_INFO_vDropGraph.
  BPTABLE* pBluePagesTable = nullptr;
  SINT nSiteCode = 0;
  BOOLEAN bGraphIsTideStation = FALSE;
  S32 nGraphDate = 0;
  U32 uGeneration = 0;
};
GraphState s_Graph;

// Pixels of the graph bitmap. T_NAV_INFO_pu32SharedPixels hands out the same memory, so writing
// there while a graph is present overwrites it.
U32 s_aSharedBitmapBuffer[NAV_INFO_SHARED_WORDS];

// Without a colour table everything is drawn in colour 0 rather than through a null pointer.
COLOR colGraph(U32 i) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[i] : (COLOR)0; }

const FONT_DEF* pGraphFont() { return std_11x14_font_def_ptr; }

S32 nGraphTextWidth(const char* s) { return (S32)G_STRING_u32GetWidth(pGraphFont(), s); }

void vGraphText(BITMAP* b, S32 x, S32 y, const char* s) {
  POINT p = {x, y};
  G_STRING_vPut(b, colGraph(131), &p, pGraphFont(), s);
}

void vGraphLine(BITMAP* b, U32 colour, S32 x0, S32 y0, S32 x1, S32 y1) {
  const POINT a = {x0, y0}, c = {x1, y1};
  G_LINE_vDraw(b, colGraph(colour), &a, &c);
}

// Rows count upward in these bitmaps, so yLow is the bottom edge of the plot and a larger value
// gets a larger y.
void vGraphGrid(BITMAP* b, S32 yLow, S32 yHigh) {
  vGraphLine(b, 130, 68, yLow, 452, yLow);
  vGraphLine(b, 130, 68, yHigh, 452, yHigh);
  for (S32 x : GRAPH_GRID_X) vGraphLine(b, 130, x, yLow, x, yHigh);
}

// The first label starts at the left edge and the last ends at x 454, which keeps both near the
// plot; the three between are centred on their grid lines.
void vGraphTimeLabels(BITMAP* b, S32 y, bool b12, U32 nLang) {
  const char* t[5];
  if (b12) {
    t[0] = t[4] = Graph_12AM[nLang];
    t[1] = Graph_6AM[nLang];
    t[2] = Graph_12PM[nLang];
    t[3] = Graph_6PM[nLang];
  } else {
    t[0] = t[4] = "0:00";
    t[1] = "6:00";
    t[2] = "12:00";
    t[3] = "18:00";
  }
  vGraphText(b, 68, y, t[0]);
  for (int i = 1; i <= 3; i++) vGraphText(b, GRAPH_GRID_X[i] - nGraphTextWidth(t[i]) / 2, y, t[i]);
  vGraphText(b, 454 - nGraphTextWidth(t[4]), y, t[4]);
}

// A label ending at x 68.
void vGraphLabel(BITMAP* b, S32 y, const char* s) { vGraphText(b, 68 - nGraphTextWidth(s), y, s); }

// The result goes straight into a %s, where a null pointer would be undefined, so a missing unit
// becomes an empty text.
const char* pcGraphUnits(UNIT_TYPE u, U32 nLang) {
  const char* p = H_DATABASE_pcUnitsString(u, nLang);
  return p != nullptr ? p : "";
}

// The x of the graph's time of day in station local time. The sum is made in 64 bits, and the
// second modulo brings a negative remainder back into the day: date 3600 with offset -18000 gives
// -14400, then 72000, which is 20:00, and x = 2 * (34 + 160) = 388.
S32 nGraphMarkerX(const NAV_INFO_GRAPH_DAY* d) {
  const S64 s = (((S64)d->nGraphDate + d->nLocalTimeOffset) % GRAPH_DAY_SECONDS + GRAPH_DAY_SECONDS) % GRAPH_DAY_SECONDS;
  return (S32)(2 * (34 + s / 450));
}

void vGraphPaintTide(BITMAP* b, const NAV_INFO_GRAPH_DAY* d, bool b12, U32 nLang) {
  const UNIT_TYPE units = H_DATABASE_CurrentUnits(D_DEPTH);
  double h[NAV_INFO_GRAPH_SAMPLES];
  double dMax = -1000, dMin = 1000;
  for (S32 k = 0; k < NAV_INFO_GRAPH_SAMPLES; k++) {
    double v = dGenericConvert(d->Tides[k].Intensity, U_METRES, units);
    // Written as a negated range test so that NaN fails it too; such a sample counts as height 0.
    if (!(v >= -100 && v <= 100)) v = 0;
    h[k] = v;
    if (v > dMax) dMax = v;
    if (v < dMin) dMin = v;
  }
  // Adding or subtracting a half before lrint widens the scale to whole units: 2.3 gives 3 and
  // -1.2 gives -2. In the default rounding mode exact halves go to the even number, so a maximum
  // of 2.0 stays 2 while 3.0 becomes 4. The clamps below then keep zero within the scale.
  long top = lrint(dMax + 0.5), bottom = lrint(dMin - 0.5);
  if (top < 0) top = 0;
  if (bottom > 0) bottom = 0;
  char s[32];
  snprintf(s, sizeof s, "%1ld%s", bottom, pcGraphUnits(units, nLang));
  vGraphLabel(b, 17, s);
  snprintf(s, sizeof s, "%1ld%s", top, pcGraphUnits(units, nLang));
  vGraphLabel(b, 124, s);
  vGraphGrid(b, 17, 137);
  // The zero level when heights go below it: bottom -1 and top 3 give 17 + 120 / 4 = 47. The
  // divisor is at least 1 here, since top is never below 0. With bottom 0 the zero level is the
  // lower edge already, and the line marks the middle of the plot, 77.
  const S32 level = bottom < 0 ? (S32)(17 + (-120 * bottom) / (top - bottom)) : 77;
  vGraphLine(b, 130, 68, level, 452, level);
  vGraphTimeLabels(b, 2, b12, nLang);
  // Every height 0 (top = bottom): a flat line on the zero level.
  POINT prev{};
  for (S32 k = 0; k < NAV_INFO_GRAPH_SAMPLES; k++) {
    // With bottom -1 and top 3, a height of 1.5 lies at 2.5 * 120 / 4 + 17 = 92.
    const S32 y = top != bottom ? (S32)lrint((h[k] - (double)bottom) * 120.0 / (double)(top - bottom)) + 17 : 17;
    const POINT p = {68 + 4 * k, y};
    if (k > 0) G_LINE_vDraw(b, colGraph(106), &prev, &p);
    prev = p;
  }
  const S32 x = nGraphMarkerX(d);
  vGraphLine(b, 129, x, 18, x, 136);
}

// Two plots share the bitmap and the time scale: speed in rows 82 to 142, direction in rows 1 to
// 61. Both traces come from one cleaned set of samples.
void vGraphPaintCurrent(BITMAP* b, const NAV_INFO_GRAPH_DAY* d, bool b12, U32 nLang) {
  const UNIT_TYPE speedUnits = H_DATABASE_CurrentUnits(D_SPEED);
  const UNIT_TYPE headingUnits = H_DATABASE_CurrentUnits(D_HEADING);
  float fVariation = 0;
  // The variation matters only for magnetic headings; a missing or non-finite one counts as 0,
  // which leaves the directions unchanged.
  if (!H_DATABASE_bFetchFloat(FCID("IMGV"), &fVariation, nullptr, nullptr) || !isfinite(fVariation)) fVariation = 0;
  double speed[NAV_INFO_GRAPH_SAMPLES], dir[NAV_INFO_GRAPH_SAMPLES], knots[NAV_INFO_GRAPH_SAMPLES];
  double dMax = -1000;
  for (S32 k = 0; k < NAV_INFO_GRAPH_SAMPLES; k++) {
    // The speed in knots is kept beside the converted one because the slack-water limit below is
    // in knots whatever unit is shown.
    knots[k] = d->Currents[k].Intensity;
    dir[k] = d->Currents[k].Direction;
    speed[k] = dGenericConvert(knots[k], U_KNOTS, speedUnits);
    // A bad speed or a bad direction clears the whole sample, so it reads as slack water and the
    // direction trace holds its last level.
    if (!(speed[k] >= 0 && speed[k] <= 100) || !(dir[k] >= 0 && dir[k] <= 360)) speed[k] = knots[k] = dir[k] = 0;
    if (speed[k] > dMax) dMax = speed[k];
  }
  const long top = lrint(dMax + 0.5);
  char s[32];
  // Speed above.
  vGraphLabel(b, 82, "0");
  snprintf(s, sizeof s, "%1ld%s", top, pcGraphUnits(speedUnits, nLang));
  vGraphLabel(b, 129, s);
  vGraphGrid(b, 82, 142);
  vGraphTimeLabels(b, 67, b12, nLang);
  POINT prev{};
  for (S32 k = 0; k < NAV_INFO_GRAPH_SAMPLES; k++) {
    // No current all day (top 0): a flat line on the zero level.
    const S32 y = top > 0 ? (S32)lrint(speed[k] * 60.0 / (double)top) + 82 : 82;
    const POINT p = {68 + 4 * k, y};
    if (k > 0) G_LINE_vDraw(b, colGraph(106), &prev, &p);
    prev = p;
  }
  // Direction below.
  snprintf(s, sizeof s, "0%s", pcGraphUnits(headingUnits, nLang));
  vGraphLabel(b, 1, s);
  snprintf(s, sizeof s, "359%s", pcGraphUnits(headingUnits, nLang));
  vGraphLabel(b, 48, s);
  vGraphGrid(b, 1, 61);
  // Slack water at the start of the day has no earlier level to hold, so the trace begins at 0
  // degrees.
  S32 yPrev = 1;
  for (S32 k = 0; k < NAV_INFO_GRAPH_SAMPLES; k++) {
    S32 y = yPrev;
    // Slack water keeps the trace where it was rather than pull it north.
    if (!(knots[k] < 0.2 && dir[k] == 0)) {
      double a = dir[k];
      // Adding 360 first keeps the usual result positive: 90 degrees with a variation of 10 gives
      // 80, drawn at row 14. The test below catches a variation large enough to make it negative
      // still.
      if (headingUnits == U_DEG_MAGNETIC) a = fmod(a + 360.0 - (double)fVariation, 360.0);
      if (a < 0) a += 360.0;
      y = (S32)lrint(a / 6.0) + 1;
    }
    const POINT p = {68 + 4 * k, y};
    if (k > 0) G_LINE_vDraw(b, colGraph(106), &prev, &p);
    prev = p;
    yPrev = y;
  }
  const S32 x = nGraphMarkerX(d);
  vGraphLine(b, 129, x, 83, x, 141);
  vGraphLine(b, 129, x, 2, x, 60);
}

// What the draw needs of the window, copied under mutex 12.
struct GraphRequest {
  // Only the pointer is copied; the table itself is read after the mutex is released.
  BPTABLE* pTable;
  SINT nSite;
  BOOLEAN bTide;
  S32 nDate;
  U32 uGeneration;
  U32 nLang;
};

// Reads the day of the request from the chart (mutex 12 not held): FALSE
// when the engine has no series for it.
bool bGraphReadDay(const GraphRequest& r, NAV_INFO_GRAPH_DAY* d) {
  d->bTide = r.bTide;
  d->nGraphDate = r.nDate;
  d->nLocalTimeOffset = (S32)r.pTable->HarmonicInfoTable.LocalTimeOffset;
  U32 date = 0;
  TC_DATETIME midnight{};
  if (tc_s32StationDate(r.nDate, d->nLocalTimeOffset, &date) != 0) return false;
  if (tc_s32Midnight(date, &midnight) != 0) return false;
  const ERRORCODE e = r.bTide ? tc_GetTidesByPortCode(r.pTable, r.nSite, midnight, 25, 5, d->Tides)
                              : tc_GetCurrentsByPortCode(r.pTable, r.nSite, midnight, 25, 5, d->Currents);
  if (e != ERR_SUCCESS) return false;
  // A name the table cannot give stays empty.
  d->acName[0] = '\0';
  bp_GetPortName(r.pTable, r.nSite, d->acName, (SINT)sizeof d->acName);
  d->acName[sizeof d->acName - 1] = '\0';
  return true;
}

// Publishes the outcome for the generation read: the graph is drawn, or
// dropped when it could not be.
BOOLEAN bGraphPublish(const GraphRequest& r, const NAV_INFO_GRAPH_DAY* d) {
  {
    L_MUTEX_Hold hold(RES_NAV_INFO);
    if (r.uGeneration != s_Graph.uGeneration || s_Graph.pGraphBitmap == nullptr) return FALSE;
    if (d == nullptr) {
      s_Graph.bGraphPresent = FALSE;
    } else {
      T_NAV_INFO_vPaintGraph(s_Graph.pGraphBitmap, d, r.nLang);
      s_Graph.bGraphPresent = TRUE;
    }
  }
  if (d != nullptr)
    log_me("chart info: %s graph of site %d drawn for %d", r.bTide ? "tide" : "current", (int)r.nSite, (int)r.nDate);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return d != nullptr ? TRUE : FALSE;
}

// What a draw keeps over its chart reads: static, since a failed read
// jumps back over the frame; one set for the navigation task (the day
// keys) and one for the chart-info task (opening, palette redraw).
struct GraphDraw {
  GraphRequest r;
  // The jump point that was armed before the draw, put back on both the normal and the failed path
  // so that the caller's own chart reads keep their way out.
  jmp_buf saved;
  NAV_INFO_GRAPH_DAY day;
};
GraphDraw s_GraphDraw[2];

}  // namespace

U32* T_NAV_INFO_pu32SharedPixels(void) { return s_aSharedBitmapBuffer; }

void T_NAV_INFO_vPaintGraph(BITMAP* b, const NAV_INFO_GRAPH_DAY* d, U32 nLang) {
  if (b == nullptr || d == nullptr) return;
  // The language indexes the label arrays, so one out of range falls back to the first.
  if (nLang >= (U32)NUM_LANGUAGES) nLang = 0;
  POINT p = {0, 0};
  // Clears what the previous day left, since the same bitmap is painted again for each one.
  G_BOX_vDrawFilled(b, colGraph(128), &p, (U32)NAV_INFO_GRAPH_WIDTH, (U32)NAV_INFO_GRAPH_HEIGHT);
  S32 format = F_12HOUR;
  if (!H_DATABASE_bFetchS32(FCID("SITF"), &format, nullptr, nullptr)) format = F_12HOUR;
  const bool b12 = format == F_12HOUR;
  // The name, cut before the character that takes it past 316 pixels
  // (the last character is kept).
  char name[sizeof d->acName];
  // The text conversion works in place and the day is const, so a copy is converted and cut.
  memcpy(name, d->acName, sizeof name);
  name[sizeof name - 1] = '\0';
  T_NAV_INFO_vCardTextToFontSet(name, nLang);
  S32 run = 0;
  for (size_t i = 0; name[i] != '\0'; i++) {
    run += (S32)G_FONTS_u32GetWidth(pGraphFont(), (BYTE)name[i]);
    if (run > GRAPH_NAME_WIDTH && name[i + 1] != '\0') {
      name[i] = '\0';
      break;
    }
  }
  vGraphText(b, 5, 156, name);
  char sDate[INFO_TIME_TEXT_SIZE] = {};
  T_INFO_vFormatTime((time_t)(U32)d->nGraphDate, FALSE, FALSE, nullptr, sDate, nullptr);
  p = {328, 153};
  G_BOX_vDrawRounded(b, colGraph(130), &p, 111, 25, 2);
  // Centres the date in its box: a text 70 pixels wide starts at 328 + 20 = 348.
  vGraphText(b, 328 + (110 - nGraphTextWidth(sDate)) / 2, 156, sDate);
  U_MENU_vDrawArrowLeft(b, POINT{325, 154}, 22, colGraph(131));
  U_MENU_vDrawArrowRight(b, POINT{441, 154}, 22, colGraph(131));
  if (d->bTide)
    vGraphPaintTide(b, d, b12, nLang);
  else
    vGraphPaintCurrent(b, d, b12, nLang);
}

// Does nothing while a graph or a photo is present or the window is closed. Otherwise it records
// the station under the mutex and draws after releasing it, as the draw reads the chart.
void T_NAV_INFO_vShowGraph(BPTABLE* pTable, SINT nSiteCode, BOOLEAN bTideStation, S32 nGraphDate) {
  if (pTable == nullptr) return;
  {
    L_MUTEX_Hold hold(RES_NAV_INFO);
    if (s_Graph.bGraphPresent || T_NAV_INFO_bPhotoPresent() || !T_NAV_INFO_bActive()) return;
    s_Graph.pBluePagesTable = pTable;
    s_Graph.nSiteCode = nSiteCode;
    s_Graph.bGraphIsTideStation = bTideStation;
    s_Graph.nGraphDate = nGraphDate;
    s_Graph.pGraphBitmap = G_BUFFERS_pCreateBitmap((U32)NAV_INFO_GRAPH_WIDTH, (U32)NAV_INFO_GRAPH_HEIGHT,
                                                   &s_Graph.header, s_aSharedBitmapBuffer);
    s_Graph.bGraphPresent = FALSE;
    // Makes a read still under way for an earlier station stale.
    s_Graph.uGeneration++;
  }
  T_NAV_INFO_bDrawGraph();
}

// Copies the request under mutex 12, reads the chart without it, then publishes under it again.
// TRUE only when this request's graph was painted; a failed read takes the graph off the window,
// but the station stays set, so a later call can try again.
BOOLEAN T_NAV_INFO_bDrawGraph(void) {
  // Every task but the navigation task shares slot 0, so no two of those may draw at the same
  // time.
  GraphDraw& w = s_GraphDraw[L_TASK_GetID(0) == NAVTASK ? 1 : 0];
  {
    L_MUTEX_Hold hold(RES_NAV_INFO);
    if (s_Graph.pGraphBitmap == nullptr || s_Graph.pBluePagesTable == nullptr || !T_NAV_INFO_bActive()) return FALSE;
    w.r = {s_Graph.pBluePagesTable, s_Graph.nSiteCode, s_Graph.bGraphIsTideStation, s_Graph.nGraphDate,
           s_Graph.uGeneration, T_NAV_INFO_u32Language()};
  }
  // This and the slot reference are set before setjmp and not changed afterwards, so both still
  // hold their values when a failed read jumps back.
  jmp_buf* pJump = U_CHART_CACHE_pJumpBuffer();
  memcpy(w.saved, *pJump, sizeof w.saved);
  if (setjmp(*pJump) != 0) {
    // The earlier jump point is restored first, before anything else can use the buffer.
    memcpy(*pJump, w.saved, sizeof w.saved);
    log_me("chart info: chart read failed, no tide or current graph");
    bGraphPublish(w.r, nullptr);
    return FALSE;
  }
  const bool bRead = bGraphReadDay(w.r, &w.day);
  memcpy(*pJump, w.saved, sizeof w.saved);
  return bGraphPublish(w.r, bRead ? &w.day : nullptr);
}

// TRUE means there was a graph to step, not that the new day could be drawn. The old day stays on
// view until the new one is published.
BOOLEAN T_NAV_INFO_bStepGraphDay(S32 nDays) {
  {
    L_MUTEX_Hold hold(RES_NAV_INFO);
    if (!s_Graph.bGraphPresent || s_Graph.pGraphBitmap == nullptr) return FALSE;
    // Whole days keep the time of day, so the marker stays at the same x.
    s_Graph.nGraphDate = (S32)((S64)s_Graph.nGraphDate + (S64)nDays * GRAPH_DAY_SECONDS);
    s_Graph.uGeneration++;
  }
  T_NAV_INFO_vSetRetrievingData(TRUE);
  T_NAV_INFO_bDrawGraph();
  T_NAV_INFO_vSetRetrievingData(FALSE);
  return TRUE;
}

void T_NAV_INFO_vDropGraph(void) {
  L_MUTEX_Hold hold(RES_NAV_INFO);
  s_Graph.pGraphBitmap = nullptr;
  s_Graph.bGraphPresent = FALSE;
  s_Graph.pBluePagesTable = nullptr;
  // A read still under way then finds its generation stale and cannot bring the graph back.
  s_Graph.uGeneration++;
}

BOOLEAN T_NAV_INFO_bGraphPresent(void) {
  L_MUTEX_Hold hold(RES_NAV_INFO);
  return s_Graph.bGraphPresent;
}

// Takes no lock itself: the caller has to hold mutex 12 so that neither the state nor the pixels
// change during the copy. The three boxes are each inset by one pixel and form the frame.
void T_NAV_INFO_vRenderGraph(BITMAP* pBitmap) {
  if (pBitmap == nullptr || !s_Graph.bGraphPresent || s_Graph.pGraphBitmap == nullptr) return;
  POINT p = {167, 39};
  G_BOX_vDrawRounded(pBitmap, colGraph(128), &p, 466, 186, 4);
  p = {168, 40};
  G_BOX_vDrawRounded(pBitmap, colGraph(131), &p, 464, 184, 4);
  p = {169, 41};
  G_BOX_vDrawRounded(pBitmap, colGraph(131), &p, 462, 182, 2);
  for (S32 y = 0; y < NAV_INFO_GRAPH_HEIGHT; y++)
    for (S32 x = 0; x < NAV_INFO_GRAPH_WIDTH; x++)
      G_PIXEL_vPut(pBitmap, 170 + x, 42 + y, G_PIXEL_colorGetLogicalPixel(s_Graph.pGraphBitmap, x, y));
}

// Null as well while a graph is set up but not yet painted, or after its read failed.
const BITMAP* T_NAV_INFO_pGraphBitmap(void) {
  L_MUTEX_Hold hold(RES_NAV_INFO);
  return s_Graph.bGraphPresent ? s_Graph.pGraphBitmap : nullptr;
}

// The day last asked for, which during a step or after a failed read is not the day drawn.
S32 T_NAV_INFO_nGraphDate(void) {
  L_MUTEX_Hold hold(RES_NAV_INFO);
  return s_Graph.nGraphDate;
}
