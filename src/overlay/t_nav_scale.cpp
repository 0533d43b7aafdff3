// The scale-bar lengths of every chart zoom step in the four distance-unit
// tables, and the north arrow in its box near the chart window's right edge.
// The tables are constant; the unit is read from "SUDS" on every lookup, so a
// change of units shows on the next draw without a notice.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "chart/t_chart_orient.h"
#include "common/ui_text.h"
#include "graphics/g_icon.h"
#include "graphics/g_icons.h"
#include "graphics/u_view.h"
#include "overlay/t_nav_overlay.h"
#include "system/h_database.h"

// The unit names of the tables (their own namespace: the boat's course
// marks name the same texts in this folder's unity batch).
namespace nav_scale_units {
// One text per language. The tables below store the address of the whole array, so a row stays the
// same whatever language is in use and the text is picked by whoever reads the row.
const char* const km[NUM_LANGUAGES] = UI_TEXT(km);
const char* const m[NUM_LANGUAGES] = UI_TEXT(m);
const char* const nm[NUM_LANGUAGES] = UI_TEXT(nm);
const char* const ft[NUM_LANGUAGES] = UI_TEXT(ft);
const char* const sm[NUM_LANGUAGES] = UI_TEXT(sm);
}  // namespace nav_scale_units

namespace {

// The zoom step that row 0 of each table stands for. Together with the row count it bounds the
// lookup, so a row added at either end needs these two changed and all four tables extended alike,
// or one unit would be shifted against the others.
constexpr S32 SCALE_FIRST = 8;
constexpr S32 SCALE_ROWS = 18;

// Rows for zoom steps 8 to 25.
const SCALE_BAR_LENGTHS ScaleBarKM[SCALE_ROWS] = {
    {"5", "10", "15", nav_scale_units::m, 5},           {"10", "20", "30", nav_scale_units::m, 10},
    {"15", "30", "45", nav_scale_units::m, 15},         {"25", "50", "75", nav_scale_units::m, 25},
    {"50", "100", "150", nav_scale_units::m, 50},       {"100", "200", "300", nav_scale_units::m, 100},
    {"250", "500", "750", nav_scale_units::m, 250},     {"500", "1000", "1500", nav_scale_units::m, 500},
    {"1", "2", "3", nav_scale_units::km, 1000},         {"2", "4", "6", nav_scale_units::km, 2000},
    {"5", "10", "15", nav_scale_units::km, 5000},       {"10", "20", "30", nav_scale_units::km, 10000},
    {"15", "30", "45", nav_scale_units::km, 15000},     {"25", "50", "75", nav_scale_units::km, 25000},
    {"50", "100", "150", nav_scale_units::km, 50000},   {"100", "200", "300", nav_scale_units::km, 100000},
    {"250", "500", "750", nav_scale_units::km, 250000}, {"500", "1000", "1500", nav_scale_units::km, 500000},
};

// The last field is the first label's length in whole metres, whatever the label's unit: 0.25 nm
// is 0.25 * 1852 = 463. The rings and the grid take their step from it, so label and metres must
// change together.
const SCALE_BAR_LENGTHS ScaleBarNM_M[SCALE_ROWS] = {
    {"5", "10", "15", nav_scale_units::m, 5},            {"10", "20", "30", nav_scale_units::m, 10},
    {"15", "30", "45", nav_scale_units::m, 15},          {"25", "50", "75", nav_scale_units::m, 25},
    {"50", "100", "150", nav_scale_units::m, 50},        {"100", "200", "300", nav_scale_units::m, 100},
    {"250", "500", "750", nav_scale_units::m, 250},      {"0.25", "0.5", "0.75", nav_scale_units::nm, 463},
    {"0.5", "1", "1.5", nav_scale_units::nm, 926},       {"1", "2", "3", nav_scale_units::nm, 1852},
    {"2", "4", "6", nav_scale_units::nm, 3704},          {"5", "10", "15", nav_scale_units::nm, 9260},
    {"10", "20", "30", nav_scale_units::nm, 18520},      {"15", "30", "45", nav_scale_units::nm, 27780},
    {"25", "50", "75", nav_scale_units::nm, 46300},      {"50", "100", "150", nav_scale_units::nm, 92600},
    {"100", "200", "300", nav_scale_units::nm, 185200},  {"250", "500", "750", nav_scale_units::nm, 463000},
};

// Feet are rounded to whole metres: 10 ft is 3.048 m and stands as 3, 200 ft is 60.96 m and stands
// as 61. From step 15 on the rows equal those of ScaleBarNM_M.
const SCALE_BAR_LENGTHS ScaleBarNM_FT[SCALE_ROWS] = {
    {"10", "20", "30", nav_scale_units::ft, 3},          {"20", "40", "60", nav_scale_units::ft, 6},
    {"50", "100", "150", nav_scale_units::ft, 15},       {"100", "200", "300", nav_scale_units::ft, 30},
    {"200", "400", "600", nav_scale_units::ft, 61},      {"500", "1000", "1500", nav_scale_units::ft, 152},
    {"1000", "2000", "3000", nav_scale_units::ft, 305},  {"0.25", "0.5", "0.75", nav_scale_units::nm, 463},
    {"0.5", "1", "1.5", nav_scale_units::nm, 926},       {"1", "2", "3", nav_scale_units::nm, 1852},
    {"2", "4", "6", nav_scale_units::nm, 3704},          {"5", "10", "15", nav_scale_units::nm, 9260},
    {"10", "20", "30", nav_scale_units::nm, 18520},      {"15", "30", "45", nav_scale_units::nm, 27780},
    {"25", "50", "75", nav_scale_units::nm, 46300},      {"50", "100", "150", nav_scale_units::nm, 92600},
    {"100", "200", "300", nav_scale_units::nm, 185200},  {"250", "500", "750", nav_scale_units::nm, 463000},
};

// The foot rows match ScaleBarNM_FT. The mile rows use 1609.344 m, so 0.5 sm gives 805, and they
// part from the nautical lengths at step 21, with 20 instead of 15.
const SCALE_BAR_LENGTHS ScaleBarSM[SCALE_ROWS] = {
    {"10", "20", "30", nav_scale_units::ft, 3},          {"20", "40", "60", nav_scale_units::ft, 6},
    {"50", "100", "150", nav_scale_units::ft, 15},       {"100", "200", "300", nav_scale_units::ft, 30},
    {"200", "400", "600", nav_scale_units::ft, 61},      {"500", "1000", "1500", nav_scale_units::ft, 152},
    {"1000", "2000", "3000", nav_scale_units::ft, 305},  {"0.25", "0.5", "0.75", nav_scale_units::sm, 402},
    {"0.5", "1", "1.5", nav_scale_units::sm, 805},       {"1", "2", "3", nav_scale_units::sm, 1609},
    {"2", "4", "6", nav_scale_units::sm, 3219},          {"5", "10", "15", nav_scale_units::sm, 8047},
    {"10", "20", "30", nav_scale_units::sm, 16093},      {"20", "40", "60", nav_scale_units::sm, 32187},
    {"50", "100", "150", nav_scale_units::sm, 80467},    {"100", "200", "300", nav_scale_units::sm, 160934},
    {"150", "300", "450", nav_scale_units::sm, 241402},  {"250", "500", "750", nav_scale_units::sm, 402336},
};

}  // namespace

// The result points into a constant table, is never null and needs no release. Step 16 in
// kilometres gives index 16 - 8 = 8, the "1", "2", "3" km row of 1000 m; step 30 is held to 25 and
// gives the last row, step 3 the first.
const SCALE_BAR_LENGTHS* T_NAV_pGetScaleBarLengths(S32 nChartScale) {
  // Stands for any unit the switch doesn't name, so the lookup has a table even for an unexpected
  // setting.
  const SCALE_BAR_LENGTHS* pTable = ScaleBarSM;
  switch (H_DATABASE_CurrentUnits(D_DISTANCE)) {
    case U_KM: pTable = ScaleBarKM; break;
    case U_NAUT_MILES_M: pTable = ScaleBarNM_M; break;
    case U_NAUT_MILES_FT: pTable = ScaleBarNM_FT; break;
    default: break;
  }
  // The perspective views' rings ask for steps beyond the chart's: the
  // nearest row serves them.
  return &pTable[std::clamp<S32>(nChartScale, SCALE_FIRST, SCALE_FIRST + SCALE_ROWS - 1) - SCALE_FIRST];
}

void T_NAV_vRenderNorthArrow(NAV_VIEW_INFO* pNVI) {
  T_NAV_OVERLAY_vNote("north arrow", nullptr, 0);
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  // Sizes are made signed before the arithmetic below, where H - h may be negative; unsigned
  // operands would wrap.
  const S32 W = (S32)NupBox.nWidth, H = (S32)NupBox.nHeight;
  const S32 w = (S32)NupArrow.nWidth, h = (S32)NupArrow.nHeight;
  // Given a value beforehand because the fetch result is ignored: a read that stores nothing must
  // not leave the comparison below with an uninitialised view.
  U32 u32View = (U32)NO_VIEW_PRIORITY;
  (void)H_DATABASE_bFetchU32(FCID("CVEW"), &u32View, nullptr, nullptr);
  // Degrees to radians, rounded to float precision before widening again. The angle depends on
  // whether the cursor is active, so the arrow follows the orientation of that state.
  const double dAngle =
      (float)((double)T_CHART_s32GetChartOrientationAngle(pNVI->bCursorActive) * 0.017453292519943295);
  const S32 nClipBottom = pNVI->pBitmap->s32ClipBottom;
  POINT box{};
  // Screen y grows upwards here. A clip bottom of 0 puts the box at 126; any other value lifts it
  // 25 pixels above the clip, so 40 gives 65.
  box.y = nClipBottom == 0 ? 126 : nClipBottom + 25;
  // Either way the box ends 10 pixels short of an edge: the window's own in the two combined
  // views, otherwise that of an 800-pixel width.
  box.x = u32View == RADAR_PLUS_CHART_VIEW_PRIORITY || u32View == SONAR_PPI_PLUS_CHART_VIEW_PRIORITY
              ? pNVI->nWindowWidth - W - 10
              : 790 - W;
  // The box goes down before the arrow, which would otherwise be covered by it.
  G_ICON_vPut(pNVI->pBitmap, &NupBox, &box);
  // With an arrow at least as tall as its box, the vertical terms reduce to about half the box
  // height plus 1: H = 40 and h = 60 give 40 + 10 - 30 + 1 = 21.
  const POINT at = {box.x + W - w / 2 - 4, box.y + H + std::abs(H - h) / 2 - h / 2 + 1};
  // The pivot is counted within the arrow icon, not on the screen, and halves round down: a width
  // of 31 gives 15.
  const POINT centre = {w / 2, h / 2};
  G_ICON_vPutRotatedAngle(pNVI->pBitmap, &NupArrow, &at, &centre, dAngle);
}
