// Drawing the 360 picture: the circle's geometry in its window, the pixel
// map from screen pixels to colours of the store (built once per geometry,
// so a frame costs two pointer loads a pixel), the shading of steps outside
// the live sweep area, rings, sweep and area lines, the heading-offset line,
// the boat with the pod's offset and the box of readings and help texts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/datadict.h"
#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_circle.h"
#include "graphics/g_color.h"
#include "graphics/g_icons.h"
#include "graphics/g_line.h"
#include "graphics/g_pixel.h"
#include "graphics/g_pixel_access.h"
#include "graphics/g_string.h"
#include "graphics/u_fonts.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "sonar/t_n_process_acc.h"
#include "sonar/u_sonar_nav.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_mss.h"
#include "sonarview/t_n_history_mss_state.h"
#include "sonarview/t_n_history_windows.h"
#include "system/h_database.h"
#include "system/u_convert.h"
#include "ui/t_info.h"

// The sample count 247 is the width 236 plus 11, the relation vGeometry keeps.
// T_N_HISTORY_vResetPPIDisplay repeats these values, so change both together.
PPI_DISPLAY_DESCRIPTOR s_PPIDisplayDescriptor = {400, 352, 400, 352, 2, 236, 247, {0, 0}, {0, 0}, 0, FALSE, nullptr};

namespace {

const char* const PPI_Range[NUM_LANGUAGES] = UI_TEXT(PPI_Range);
const char* const PPI_Ring[NUM_LANGUAGES] = UI_TEXT(PPI_Ring);
const char* const Quick_Sweep[NUM_LANGUAGES] = UI_TEXT(Quick_Sweep);
const char* const Set_Area[NUM_LANGUAGES] = UI_TEXT(Set_Area);
const char* const Adjust_Size[NUM_LANGUAGES] = UI_TEXT(Adjust_Size);
const char* const Adjust_Position[NUM_LANGUAGES] = UI_TEXT(Adjust_Position);
const char* const Set_Angle[NUM_LANGUAGES] = UI_TEXT(Set_Angle);
const char* const Adjust_Angle[NUM_LANGUAGES] = UI_TEXT(Adjust_Angle);
const char* const m[NUM_LANGUAGES] = UI_TEXT(m);
const char* const ft[NUM_LANGUAGES] = UI_TEXT(ft);
const char* const fthm[NUM_LANGUAGES] = UI_TEXT(fthm);

constexpr S32 MAP_W = G_SCREEN_PIXELS_WIDE;
constexpr S32 MAP_H = G_SCREEN_PIXELS_HIGH;
// A signed copy of PPI_STEPS: steps go negative before they are wrapped, and mixing them with the
// unsigned constant would turn them into huge numbers.
constexpr S32 N_STEPS = static_cast<S32>(PPI_STEPS);

// The pixel map, by logical y and x.
const COLOR* s_paBitmapColor[MAP_H][MAP_W];
// Pointers to the shading class of the step, not copies, so vShadingClasses can change the look of
// the whole picture without the map being rebuilt. Entries are null until the first build.
const U8* s_pu8BitmapAlphaBlending[MAP_H][MAP_W];
const U8 s_cNullBlending = 0;
U8 s_u8PPIAlphaBlending[PPI_STEPS];
// No real centre has this value, so the first drawing finds a difference and builds the map.
S32 s_s32SavedCenterX = -100000, s_s32SavedCenterY = -100000;
U32 s_u32SavedWidth = 0;
// The centre of the full 360 view before a front, rear, left or right placement moves it. The
// user's shift is already included, despite the name.
POINT s_ptCenterNoOffset = {0, 0};
U32 s_u32ScreenX = 400, s_u32ScreenY = 352;
S32 LastIsolateZoom = -1;
POINT s_ptCursorWaypoint = {0, 0};

// 65536 x cot(2 pi k / 1600) for the steps of the first octant.
struct TANGENTS {
  U32 e[200];
  TANGENTS() {
    e[0] = 0x7FFFFFFF;
    for (U32 k = 1; k < 200; k++) e[k] = static_cast<U32>(65536.0 / std::tan(2.0 * M_PI * k / 1600.0));
  }
};
const TANGENTS fpTangentTable1600;

COLOR colour(U32 u32Index) { return gCOLOR_pcolColorTable[u32Index]; }

U32 u32FetchU32(FOURCHARID id, U32 u32Absent = 0) {
  U32 v = u32Absent;
  return H_DATABASE_bFetchU32(id, &v, nullptr, nullptr) ? v : u32Absent;
}

BOOLEAN bFetchBoolean(FOURCHARID id) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(id, &b, nullptr, nullptr) ? b : FALSE;
}

// The step of the first octant for a ratio larger x 65536 / smaller.
U32 u32OctantStep(U32 a, U32 b) {
  if (a == 0) return 0;
  const unsigned long long ratio = (static_cast<unsigned long long>(b) << 16) / a;
  U32 lo = 0, hi = 199;  // largest k with entry >= ratio
  while (lo < hi) {
    // Rounded up on purpose: with hi = lo + 1 a midpoint rounded down would equal lo, and the
    // assignment lo = mid would loop for ever.
    const U32 mid = (lo + hi + 1) / 2;
    if (fpTangentTable1600.e[mid] >= ratio) lo = mid; else hi = mid - 1;
  }
  return lo;
}

S32 s32Mod(S32 v, S32 n) {
  // The remainder takes the sign of v in C++, so -5 gives -5 here and 1595 after the correction.
  const S32 r = v % n;
  return r < 0 ? r + n : r;
}

// Whether step i lies strictly inside the area ending at start, range wide.
BOOLEAN bInArea(S32 i, S32 start, S32 range) {
  // The area crosses step 0 when start is below range. With start 100 and range 300 the live steps
  // are those below 100 and those above 1400. Both limits are excluded, so an area of range r
  // holds r - 1 steps.
  if (start < range) return (i < start || i > start + N_STEPS - range) ? TRUE : FALSE;
  return (start - range < i && i < start) ? TRUE : FALSE;
}

// Gives each of the 1600 steps its class: 0 live, 1 dimmed, 2 blank. While the user is still
// adjusting an area the rest of the turn is dimmed, so the old picture stays readable; once the
// sweep runs the rest is blanked. The pixel map points into this table, so the result shows at the
// next vDrawPPIPixels.
void vShadingClasses(void) {
  const MSS_STATUS_DESCRIPTOR& o = s_MSSObject;
  const S32 start = o.s32SweepStart, range = o.s32SweepRange;
  switch (o.SweepingSetting) {
    case QUICK_SWEEP_SETTING:
    case QUICK_SWEEP_ON: {
      const U8 other = o.SweepingSetting == QUICK_SWEEP_SETTING ? 1 : 2;
      std::fill(s_u8PPIAlphaBlending, s_u8PPIAlphaBlending + PPI_STEPS, other);
      // A quick sweep is live on two opposite sectors, so start is reduced to half a turn and each
      // step is marked again 800 further on. Start 1000 and range 100 give a = 200 and the live
      // steps 101 to 199 and 901 to 999. When range exceeds a, j starts negative and s32Mod wraps
      // it.
      const S32 a = start % 800;
      for (S32 j = a - range + 1; j < a; j++) {
        s_u8PPIAlphaBlending[s32Mod(j, N_STEPS)] = 0;
        s_u8PPIAlphaBlending[s32Mod(j + 800, N_STEPS)] = 0;
      }
      break;
    }
    case ISOLATE_SWEEP_SETTING:
    case ISOLATE_SWEEP_ON: {
      const U8 other = o.SweepingSetting == ISOLATE_SWEEP_SETTING ? 1 : 2;
      for (S32 i = 0; i < N_STEPS; i++) s_u8PPIAlphaBlending[i] = bInArea(i, start, range) ? 0 : other;
      break;
    }
    case QUICK_SWEEP_IN_ISOLATE_SETTING:
    case QUICK_SWEEP_IN_ISOLATE_ON:
      for (S32 i = 0; i < N_STEPS; i++) {
        // Two areas are nested here: steps outside the saved isolated area are blank, steps inside
        // it but outside the quick sweep are dimmed, and the quick sweep itself is live.
        if (!bInArea(i, o.s32SweepStartSaved, o.s32SweepRangeSaved))
          s_u8PPIAlphaBlending[i] = 2;
        else
          s_u8PPIAlphaBlending[i] = bInArea(i, o.s32SweepDisplayStart, o.s32SweepDisplayRange) ? 0 : 1;
      }
      break;
    default: std::fill(s_u8PPIAlphaBlending, s_u8PPIAlphaBlending + PPI_STEPS, 0); break;
  }
}

// The range of window 4 in the depth unit.
float fRangeInUnit(float fMetres, U32 u32Units) {
  // A unit other than feet or fathoms leaves the value in metres.
  if (u32Units == U_FEET || u32Units == U_FATHOMS)
    return static_cast<float>(dGenericConvert(fMetres, U_METRES, static_cast<UNIT_TYPE>(u32Units)));
  return fMetres;
}

// The sector's extents (up, right, down, left) for an outer radius.
void vSectorExtents(S32 s32Start, S32 s32Range, double R, double ext[4]) {
  // An extent is the full radius if the sector contains that axis, otherwise the larger reach of
  // its two edges. With start 200 and range 400 the sector runs from 1400 through 0 to 200: up is
  // R, left and right are 0.707 R and down is 0. The length is held to 0..1600, and a full turn
  // gives R on all four sides.
  const S32 a = s32Mod(s32Start - s32Range, N_STEPS), len = std::min<S32>(std::max<S32>(s32Range, 0), N_STEPS);
  const S32 ends[2] = {a, s32Mod(a + len, N_STEPS)};
  for (int side = 0; side < 4; side++) {
    const S32 axis = side * 400;
    if (s32Mod(axis - a, N_STEPS) <= len) {
      ext[side] = R;
      continue;
    }
    // Starts at 0 because the centre belongs to the sector: an edge pointing away from this side
    // adds nothing.
    double best = 0.0;
    for (S32 e : ends) {
      const double t = e * 2.0 * M_PI / N_STEPS;
      const double x = std::sin(t) * R, y = std::cos(t) * R;  // right, up
      const double v = side == 0 ? y : side == 1 ? x : side == 2 ? -y : -x;
      if (v > 0.0) best = std::max(best, v);
    }
    ext[side] = best;
  }
}

// The offset moves the centre so that the sector's bounding box, not the circle, sits in the
// middle of the window. Extents of 400 up and 0 down give y = -200, a centre 200 pixels lower. It
// is written even when the result is FALSE, and T_N_HISTORY_vFitIsolatedArea uses that value too.
BOOLEAN bFits(S32 s32Start, S32 s32Range, U32 u32Width, U32 W, U32 H, POINT* pOffset) {
  double e[4];
  vSectorExtents(s32Start, s32Range, static_cast<double>(u32Width) + s_PPIDisplayDescriptor.u32CenterRadius, e);
  pOffset->x = static_cast<S32>(std::trunc((e[3] - e[1]) / 2.0));
  pOffset->y = static_cast<S32>(std::trunc((e[2] - e[0]) / 2.0));
  return (e[0] + e[2] <= H && e[1] + e[3] <= W) ? TRUE : FALSE;
}

void vPutLine(BITMAP* b, U32 c, S32 x0, S32 y0, S32 x1, S32 y1) {
  const POINT s = {x0, y0}, e = {x1, y1};
  G_LINE_vDraw(b, colour(c), &s, &e);
}

// The three outlines and the fill of a readings box.
void vReadingsBox(BITMAP* b, S32 x, S32 y, U32 w, U32 h) {
  POINT p = {x, y};
  G_BOX_vDraw(b, colour(35), &p, w, h);
  p = {x + 1, y + 1};
  G_BOX_vDraw(b, colour(35), &p, w - 2, h - 2);
  p = {x + 2, y + 2};
  G_BOX_vDrawFilledAlpha(b, colour(32), &p, w - 4, h - 4, 0);
}

// A help box of rows of icons and texts, bottom row first.
struct HELP_ROW {
  const ICON* pLeft;
  const ICON* pMiddle;
  const char* pText;
  const ICON* pRight;
};
// The width is that of the widest row, so it has to be measured over all rows before the frame can
// be drawn. Null icons take no space. As y grows upwards, row 0 ends up at the bottom.
void vHelpBox(BITMAP* b, S32 x, S32 y, U32 h, const HELP_ROW* rows, U32 n) {
  const FONT_DEF* f = std_11x14_font_def_ptr;
  U32 w = 0;
  for (U32 i = 0; i < n; i++) {
    U32 rw = G_STRING_u32GetWidth(f, rows[i].pText) + 10;
    for (const ICON* ic : {rows[i].pLeft, rows[i].pMiddle, rows[i].pRight})
      if (ic) rw += G_ICON_u32GetWidth(ic) + 4;
    w = std::max(w, rw);
  }
  const U32 H = n * h + 8;
  POINT p = {x, y};
  G_BOX_vDraw(b, colour(35), &p, w + 8, H);
  p = {x + 1, y + 1};
  G_BOX_vDraw(b, colour(32), &p, w + 6, H - 2);
  p = {x + 2, y + 2};
  G_BOX_vDraw(b, colour(32), &p, w + 4, H - 4);
  p = {x + 3, y + 3};
  G_BOX_vDrawFilled(b, colour(35), &p, w + 2, H - 6);
  for (U32 i = 0; i < n; i++) {
    S32 cx = x + 6;
    const S32 cy = y + 4 + static_cast<S32>(i * h);
    for (const ICON* ic : {rows[i].pLeft, rows[i].pMiddle}) {
      if (!ic) continue;
      const POINT ip = {cx, cy};
      G_ICON_vPut(b, ic, &ip);
      cx += static_cast<S32>(G_ICON_u32GetWidth(ic)) + 4;
    }
    POINT tp = {cx, cy};
    G_STRING_vPut(b, colour(32), &tp, f, rows[i].pText);
    cx += static_cast<S32>(G_STRING_u32GetWidth(f, rows[i].pText)) + 4;
    if (rows[i].pRight) {
      const POINT ip = {cx, cy};
      G_ICON_vPut(b, rows[i].pRight, &ip);
    }
  }
}

// The boat at the centre: a hull pointing up, white with a black outline.
constexpr S32 BOAT_HEIGHT = 24;
constexpr S32 POD_MARK_SIZE = 7;
void vDrawBoat(BITMAP* b, POINT c) {
  const S32 top = c.y + BOAT_HEIGHT / 2, bottom = c.y - BOAT_HEIGHT / 2;
  for (S32 y = bottom; y <= top; y++) {
    // The hull is 5 pixels to each side up to two rows above the centre, then narrows to a point.
    // Eight rows above the centre, four below the tip, the half width is 5 x 4 / 10 = 2.
    const S32 half = y > c.y + 2 ? 5 * (top - y) / (top - c.y - 2) : 5;
    vPutLine(b, y == bottom ? 32 : 35, c.x - half, y, c.x + half, y);
    G_PIXEL_vPut(b, c.x - half - 1, y, colour(32));
    G_PIXEL_vPut(b, c.x + half + 1, y, colour(32));
  }
}
// The pod's position: a small square, lower edge at y.
void vDrawPodMark(BITMAP* b, S32 cx, S32 y) {
  POINT p = {cx - POD_MARK_SIZE / 2, y};
  G_BOX_vDrawFilled(b, colour(36), &p, POD_MARK_SIZE, POD_MARK_SIZE);
  G_BOX_vDraw(b, colour(32), &p, POD_MARK_SIZE, POD_MARK_SIZE);
}

// The geometry of the circle for the window (resource 28 held).
void vGeometry(const WINDOW_SPECIFICATION& ws, LAYER_ID eLayer) {
  PPI_DISPLAY_DESCRIPTOR& d = s_PPIDisplayDescriptor;
  // Works out centre, width and sample count for this frame, in an order that matters: zoom
  // change, placement by view, fit to an isolated area, sample count. An early return leaves the
  // geometry of the previous frame in force.
  const WINDOW_LOCATION& r = ws.drawWindow;
  const S32 y0 = static_cast<S32>(T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_FULL_WINDOW));
  S32 H = r.s32ClipTop - r.s32ClipBottom + 1 - (eLayer == SONAR_PPI_DISPLAY_VIEW_PRIORITY ? 105 : 0);
  d.u32CenterRadius = 2;
  const S32 L = std::max<S32>(r.s32ClipLeft, 0);
  const S32 W = r.s32ClipRight - L;
  s_u32ScreenX = static_cast<U32>((L + 800) / 2);
  s_u32ScreenY = 352;
  const S32 z = static_cast<S32>(u32FetchU32(FCID("PPIZ")));
  const MSS_STATUS_DESCRIPTOR& o = s_MSSObject;
  const BOOLEAN bOffsetView = eLayer == SONAR_PPI_DISPLAY_VIEW_PRIORITY && s_u32PPIViewOffset >= 2 && s_u32PPIViewOffset <= 5;
  // s_u8IsolateSweepSetuped counts the fits made since isolation began or the zoom changed. A fit
  // sets the offset only after the centre has been computed, so it takes effect one frame later:
  // the first frame is not drawn, the second and third use the fitted offset, and from the fourth
  // on the geometry is left alone.
  if (o.SweepingSetting < ISOLATE_SWEEP_ON) {
    s_u8IsolateSweepSetuped = 0;
  } else {
    // Without a valid area there is nothing to fit.
    if (o.s32SweepStart < 0 || o.s32SweepRange < 1) return;
    if (z == LastIsolateZoom && s_u8IsolateSweepSetuped > 2) return;
    if (z != LastIsolateZoom) {
      LastIsolateZoom = z;
      s_u8IsolateSweepSetuped = 0;
    }
  }
  if (z != d.u8ZoomLevel) {
    // The user's shift is scaled with the radius so that the same part of the picture stays in
    // view. This needs the old u32Width, which is replaced only further down. With H / 2 = 247,
    // going from zoom 0 to 1 changes the width from 236 to 308, the factor is 310 / 238, and a
    // shift of 100 becomes 130.
    const U32 u32New = static_cast<U32>(72 * z - 11 + (bOffsetView ? W / 2 : H / 2));
    const float fScale = static_cast<float>(d.u32CenterRadius + u32New) / static_cast<float>(d.u32CenterRadius + d.u32Width);
    d.s32CursorOffset.x = static_cast<S32>(static_cast<float>(d.s32CursorOffset.x) * fScale);
    d.s32CursorOffset.y = static_cast<S32>(static_cast<float>(d.s32CursorOffset.y) * fScale);
    d.u8ZoomLevel = z;
  }
  const POINT& off = d.s32CursorOffset;
  if (eLayer == SONAR_PPI_DISPLAY_VIEW_PRIORITY) {
    s_ptCenterNoOffset = {L + off.x + W / 2, y0 + off.y + H / 2};
    d.CenterX = s_ptCenterNoOffset.x;
    d.CenterY = s_ptCenterNoOffset.y;
    switch (s_u32PPIViewOffset) {
      case 2:
        d.u32Width = static_cast<U16>(72 * z - 11 + W / 2);
        // The centre follows from the width, so the circle's upper edge stays about 22 rows below
        // the top of the window and zooming extends the picture downwards. Case 3 does the same
        // from the bottom edge.
        d.CenterY = y0 + H + off.y - 22 - d.u32Width;
        break;
      case 3:
        d.u32Width = static_cast<U16>(72 * z - 11 + W / 2);
        d.CenterY = y0 + off.y + 22 + d.u32Width;
        break;
      case 4:
        // The centre moves to about three quarters of the width here and to one quarter in case 5,
        // which leaves more room on one side. For W = 800 and zoom 0 the centre is at 66 + 2 x 266
        // = 598 and the width is 588.
        d.u32Width = static_cast<U16>(std::trunc(W / 2 + W / 12 - 11 + (z + 1.85) * 72));
        d.CenterX = W / 12 + off.x + 2 * (W / 3);
        break;
      case 5:
        d.u32Width = static_cast<U16>(std::trunc(W / 2 + W / 12 - 11 + (z + 1.85) * 72));
        d.CenterX = off.x + W / 4;
        break;
      default: d.u32Width = static_cast<U16>(72 * z - 11 + H / 2); break;
    }
  } else if (eLayer == SONAR_PPI_PLUS_2D_VIEW_PRIORITY || eLayer == SONAR_PPI_PLUS_CHART_VIEW_PRIORITY) {
    // The split views do not apply the front, rear, left and right placements.
    const S32 H2 = H - y0, W2 = r.s32ClipRight - r.s32ClipLeft;
    d.u32Width = static_cast<U16>(72 * z - 11 + H2 / 2);
    d.CenterX = r.s32ClipLeft + off.x + W2 / 2;
    d.CenterY = y0 + off.y + H2 / 2;
  }
  // From ISOLATE_SWEEP_ON on, the fit replaces the width chosen above. During a quick sweep inside
  // the area the saved start and range are fitted, because the current ones belong to the quick
  // sweep.
  if (o.SweepingSetting > ISOLATE_SWEEP_SETTING) {
    const BOOLEAN bQuickIn = o.SweepingSetting >= QUICK_SWEEP_IN_ISOLATE_SETTING;
    U32 u32Width = d.u32Width;
    POINT fit = {0, 0};
    T_N_HISTORY_vFitIsolatedArea(bQuickIn ? o.s32SweepStartSaved : o.s32SweepStart,
                                 bQuickIn ? o.s32SweepRangeSaved : o.s32SweepRange, static_cast<U32>(W),
                                 static_cast<U32>(H), z, &u32Width, &fit);
    s_u8IsolateSweepSetuped++;
    d.u32Width = static_cast<U16>(u32Width);
    // The fit becomes the ordinary cursor offset, replacing any shift the user had made.
    d.s32CursorOffset = fit;
    d.s32IsolateCursorOffset = fit;
    d.IsolateCenterX = d.CenterX;
    d.IsolateCenterY = d.CenterY;
  }
  // The number of samples per row follows the width, so a new width makes the stored rows
  // unusable. The flag makes T_N_HISTORY_vDrawPPIDisplay rebuild them before it draws this same
  // frame.
  if (d.u32MaxSamples != d.u32Width + 11) {
    d.u32MaxSamples = static_cast<U16>(std::min<U32>(d.u32Width + 11u, PPI_ROW_SAMPLES));
    s_bPPIDisplayReset = TRUE;
  }
}

}  // namespace

// The map holds pointers into the colour store, so new pings appear without a rebuild; only a
// changed centre or width needs one. Call it with RES_MSS held, as the drawing does.
void T_N_HISTORY_vBuildPPIPixelMap(const BITMAP* pBitmap, PIXEL cx, PIXEL cy, U32 u32Width) {
  const PPI_DISPLAY_DESCRIPTOR& d = s_PPIDisplayDescriptor;
  const S32 x0 = std::max<S32>(pBitmap->s32ClipLeft, 0), x1 = std::min<S32>(pBitmap->s32ClipRight, MAP_W - 1);
  const S32 y0 = std::max<S32>(pBitmap->s32ClipBottom, 0), y1 = std::min<S32>(pBitmap->s32ClipTop, MAP_H - 1);
  for (S32 y = y0; y <= y1; y++)
    for (S32 x = x0; x <= x1; x++) {
      // Everything in the clip is cleared first, because the loops below write only pixels of the
      // ring between hole and outer radius; the remainder must read as outside the circle.
      s_paBitmapColor[y][x] = nullptr;
      s_pu8BitmapAlphaBlending[y][x] = &s_cNullBlending;
    }
  const S32 cr = d.u32CenterRadius, R = static_cast<S32>(u32Width) + cr;
  // A strongly zoomed circle can be wider than a store row. Holding the distance to the last
  // sample, at most element 975, keeps the pointer inside its row, and pixels further out repeat
  // that last colour.
  const S32 u32Max = std::max<S32>(std::min<S32>(d.u32MaxSamples, PPI_ROW_SAMPLES) - 1, 0);
  auto put = [&](S32 dx, S32 dy, U32 k, S32 dist) {
    const S32 x = cx + dx, y = cy + dy;
    // Mirrored points may fall outside the clip or the map, and this test is what keeps the array
    // writes in bounds.
    if (x < x0 || x > x1 || y < y0 || y > y1) return;
    s_paBitmapColor[y][x] = &s_aPPIColorData[k][std::min(dist, u32Max)];
    s_pu8BitmapAlphaBlending[y][x] = &s_u8PPIAlphaBlending[k];
  };
  // One octant (a across, b along the axis, a <= b), mirrored eight ways in
  // clockwise order; on the axis and the diagonal the later mirror holds the
  // step that contains the angle.
  for (S32 b = 0; b <= R; b++) {
    for (S32 a = 0; a <= b; a++) {
      const S32 q = a * a + b * b;
      // Skips the hole and the corner beyond the outer radius; comparing squares leaves the square
      // root to the pixels that are kept.
      if (q < cr * cr || q > R * R) continue;
      const U32 k = u32OctantStep(static_cast<U32>(a), static_cast<U32>(b));
      const S32 dist = static_cast<S32>(std::sqrt(static_cast<double>(q)));
      const bool axis = a == 0;
      // For a = 1, b = 10 the step is 25, and the eight mirrors get 25, 374, 425, 774, 825, 1174,
      // 1225 and 1574. On an axis the mirror tests skip the second write, since two mirrors would
      // hit the same pixel there.
      put(a, b, k, dist);
      if (!axis) put(b, a, 400 - 1 - k, dist);
      put(b, -a, 400 + k, dist);
      if (!axis) put(a, -b, 800 - 1 - k, dist);
      put(-a, -b, 800 + k, dist);
      if (!axis) put(-b, -a, 1200 - 1 - k, dist);
      put(-b, a, 1200 + k, dist);
      if (!axis) put(-a, b, 1600 - 1 - k, dist);
    }
  }
  // T_N_HISTORY_vDrawPPIDisplay compares these with the new geometry to decide on a rebuild, and
  // vDrawPPIPixels uses them to limit its loops to the circle.
  s_s32SavedCenterX = cx;
  s_s32SavedCenterY = cy;
  s_u32SavedWidth = u32Width;
}

const COLOR* T_N_HISTORY_pPPIPixelColor(PIXEL x, PIXEL y) {
  if (x < 0 || y < 0 || x >= MAP_W || y >= MAP_H) return nullptr;
  return s_paBitmapColor[y][x];
}

U8 T_N_HISTORY_u8PPIPixelShading(PIXEL x, PIXEL y) {
  // The pointer itself can be null before the first build, which also counts as live.
  if (x < 0 || y < 0 || x >= MAP_W || y >= MAP_H || !s_pu8BitmapAlphaBlending[y][x]) return 0;
  return *s_pu8BitmapAlphaBlending[y][x];
}

// Runs twice per frame. The first pass paints live, dimmed and blank steps; rings and ticks are
// then drawn, and the second pass repaints the dimmed and blank steps over them. Rings therefore
// stay visible only across the live part of the turn.
void vDrawPPIPixels(const BITMAP* pDest, WINDOW_SPECIFICATION_POINTER psWindowSpec, BOOLEAN bBackground) {
  BITMAP* b = const_cast<BITMAP*>(pDest);
  const WINDOW_LOCATION& r = psWindowSpec->drawWindow;
  S32 x0 = std::max({r.s32ClipLeft, b->s32ClipLeft, 0}), x1 = std::min({r.s32ClipRight, b->s32ClipRight, MAP_W - 1});
  S32 y0 = std::max({r.s32ClipBottom, b->s32ClipBottom, 0}), y1 = std::min({r.s32ClipTop, b->s32ClipTop, MAP_H - 1});
  // In an isolated sweep the surroundings of the circle are painted as well, so the loops must
  // cover the whole window and cannot be limited to the circle.
  const BOOLEAN bPlainOutside = s_MSSObject.SweepingSetting > ISOLATE_SWEEP_SETTING;
  const bool bAllLive =
      std::all_of(s_u8PPIAlphaBlending, s_u8PPIAlphaBlending + PPI_STEPS, [](U8 c) { return c == 0; });
  if (bBackground && bAllLive && !bPlainOutside) return;  // the second pass would change nothing
  if (!bPlainOutside) {
    // Outside the circle the map holds nothing and nothing is painted.
    const S32 R = static_cast<S32>(s_u32SavedWidth) + s_PPIDisplayDescriptor.u32CenterRadius;
    x0 = std::max(x0, s_s32SavedCenterX - R);
    x1 = std::min(x1, s_s32SavedCenterX + R);
    y0 = std::max(y0, s_s32SavedCenterY - R);
    y1 = std::min(y1, s_s32SavedCenterY + R);
  }
  const COLOR cBlank = bPlainOutside ? colour(32) : SweepscanGrayScaleTable.acColor[0];
  const COLOR cWhite = colour(35), cOutside = colour(32);
  // Pixels are written straight into the raster, so the limits x0 to x1 and y0 to y1 worked out
  // above are the only protection against writing outside it.
  U16* pix = g_raster::pu16Pixels(b);
  if (bAllLive && !bBackground && !bPlainOutside) {
    // The usual full sweep: one colour load per pixel of the circle.
    for (S32 y = y0; y <= y1; y++) {
      U16* row = pix + g_raster::nIndex(b, 0, y);
      const COLOR* const* pc = s_paBitmapColor[y];
      for (S32 x = x0; x <= x1; x++)
        if (const COLOR* c = pc[x]) row[x] = *c;
    }
    return;
  }
  for (S32 y = y0; y <= y1; y++) {
    U16* row = pix + g_raster::nIndex(b, 0, y);
    const COLOR* const* pc = s_paBitmapColor[y];
    const U8* const* pa = s_pu8BitmapAlphaBlending[y];
    for (S32 x = x0; x <= x1; x++) {
      const COLOR* c = pc[x];
      if (c == nullptr) {
        if (bPlainOutside) row[x] = cOutside;
        continue;
      }
      // The class is read through the pointer at drawing time, so it reflects the latest
      // vShadingClasses call.
      switch (*pa[x]) {
        case 0:
          if (!bBackground) row[x] = *c;
          break;
        case 1: row[x] = G_PIXEL_colorBlend(cWhite, *c, 86); break;
        default: row[x] = cBlank; break;
      }
    }
  }
}

void T_N_HISTORY_vDrawPPISweepLine(BITMAP* pBitmap, S32 SweepPosition, COLOR LineColor) {
  if (s_bMSSDataLocked) return;
  // Colour 35 identifies the moving sweep line, which is left out while the unit is outside the
  // sweep area. Area edges come in colour 36 and skip this test, so changing either colour changes
  // the behaviour.
  if (LineColor == colour(35) && (s_bMSSSweepLineHide || !bIsSectorInSweepArea(SweepPosition, s_bClockwise, s_u32PPISectorStepFactor)))
    return;
  const PPI_DISPLAY_DESCRIPTOR& d = s_PPIDisplayDescriptor;
  const float R = static_cast<float>(d.u32Width + d.u32CenterRadius);
  // 0.00125 pi is 2 pi / 1600, the angle of one step. Step 400 gives a quarter turn, which points
  // right.
  const float t = static_cast<float>(SweepPosition) * 0.00125f * static_cast<float>(M_PI);
  const S32 dx = static_cast<S32>(std::sin(t) * R), dy = static_cast<S32>(std::cos(t) * R);
  const POINT outer = {d.CenterX + dx, d.CenterY + dy};
  // The line crosses the whole circle until an area is isolated; after that it is a single radius
  // from the centre.
  const POINT inner = s_MSSObject.SweepingSetting < ISOLATE_SWEEP_ON ? POINT{d.CenterX - dx, d.CenterY - dy}
                                                                       : POINT{d.CenterX, d.CenterY};
  // Callers may pass a negative step, so it is wrapped before its direction is tested. Steps
  // within 200 of 0 or 800 are closer to vertical and are thickened sideways; the others are
  // thickened up and down. Shifting a line along its own direction would hardly widen it.
  const S32 st = s32Mod(SweepPosition, N_STEPS);
  const bool bAcrossX = st < 200 || st > 1400 || (st > 600 && st < 1000);
  // Each pair shifts the outer and the inner end, and the first pair draws the exact line.
  const S32 shifts[5][2] = {{0, 0}, {1, -1}, {1, 0}, {-1, 1}, {0, 1}};
  for (const auto& s : shifts) {
    POINT a = outer, e = inner;
    if (bAcrossX) {
      a.x += s[0];
      e.x += s[1];
    } else {
      a.y += s[0];
      e.y += s[1];
    }
    G_LINE_vDraw(pBitmap, LineColor, &a, &e);
  }
}

void T_N_HISTORY_vPPIRangeTexts(float fRangeMetres, U32 u32Units, char* pRange, U32 u32RangeSize, char* pRing,
                                U32 u32RingSize) {
  const U32 lang = static_cast<U32>(nCurrentLanguage());
  // An unknown unit yields a null label and the numbers are printed without one; in that case the
  // range is still in metres.
  const char* unit = u32Units == U_METRES ? m[lang] : u32Units == U_FEET ? ft[lang] : u32Units == U_FATHOMS ? fthm[lang] : nullptr;
  const float f = fRangeInUnit(fRangeMetres, u32Units);
  if (unit) {
    std::snprintf(pRange, u32RangeSize, "%s  %.0f%s", PPI_Range[lang], f, unit);
    // The rings divide the radius into quarters, so the ring text is a quarter of the range: 40 m
    // gives 10m.
    std::snprintf(pRing, u32RingSize, "%.0f%s", f / 4.0f, unit);
  } else {
    std::snprintf(pRange, u32RangeSize, "%s  %.0f", PPI_Range[lang], f);
    std::snprintf(pRing, u32RingSize, "%.0f", f / 4.0f);
  }
}

void T_N_HISTORY_vDrawSweepInfoBox(BITMAP* pBitmap, WINDOW_LOCATION* pWindowLocation) {
  const FONT_DEF* f = std_11x14_font_def_ptr;
  const U32 lang = static_cast<U32>(nCurrentLanguage());
  const S32 left = std::max<S32>(pWindowLocation->s32ClipLeft, 0);
  char range[64], ring[32];
  T_N_HISTORY_vPPIRangeTexts(SonarViewInfo.Window[4].fLowerDisplayedMetres, u32FetchU32(FCID("YUDP"), U_METRES), range,
                             sizeof range, ring, sizeof ring);
  U32 w = G_STRING_u32GetWidth(f, range);
  // Right-aligned: with a frame of w + 8 the right edge stays at x = 800 whatever the text width.
  S32 x = static_cast<S32>(801 - w - 9);
  vReadingsBox(pBitmap, x, 105, w + 8, 46);
  if (bFetchBoolean(FCID("SRNG"))) {
    POINT p = {x + 5, 105 + 7};
    G_STRING_vPut(pBitmap, colour(35), &p, f, PPI_Ring[lang]);
    p = {795 - static_cast<S32>(G_STRING_u32GetWidth(f, ring)), 105 + 7};
    G_STRING_vPut(pBitmap, colour(35), &p, f, ring);
  }
  POINT p = {x + 5, 105 + 26};
  G_STRING_vPut(pBitmap, colour(35), &p, f, range);
  const PPI_DISPLAY_DESCRIPTOR& d = s_PPIDisplayDescriptor;
  if (d.u8ZoomLevel > 0) {
    char zoom[16];
    // The label shows twice the zoom level, so level 1 reads 2x and level 3 reads 6x.
    std::snprintf(zoom, sizeof zoom, " %dx ", static_cast<int>(2 * d.u8ZoomLevel));
    w = G_STRING_u32GetWidth(f, zoom);
    x = static_cast<S32>(801 - w - 9);
    vReadingsBox(pBitmap, x, 151, w + 8, 30);
    p = {x + 4, 151 + 8};
    G_STRING_vPut(pBitmap, colour(35), &p, f, zoom);
  }
  const SWEEPING_SETTING_STATUS s = s_MSSObject.SweepingSetting;
  if (s == QUICK_SWEEP_ON) {
    const FONT_DEF* big = std_16x17_font_def_ptr;
    w = G_STRING_u32GetWidth(big, Quick_Sweep[lang]);
    vReadingsBox(pBitmap, left - 1, 558, w + 18, 59);
    p = {left + 10, 573};
    G_STRING_vPut(pBitmap, colour(35), &p, big, Quick_Sweep[lang]);
  }
  // The row height is the taller of the two icons, but at least 14 for the text.
  const U32 h = std::max({G_ICON_u32GetHeight(&confirm_icon), G_ICON_u32GetHeight(&Radar_hdg_left_icon), 14u});
  if (s == ISOLATE_SWEEP_SETTING) {
    const HELP_ROW rows[3] = {{&confirm_icon, nullptr, Set_Area[lang], nullptr},
                              {&Zoom_out_icon, &Zoom_in_icon, Adjust_Size[lang], nullptr},
                              {&Radar_hdg_left_icon, &Radar_hdg_right_icon, Adjust_Position[lang], nullptr}};
    // The box is 3 h + 8 high, so its upper edge stays at 590 whatever the icon height.
    vHelpBox(pBitmap, left, static_cast<S32>(582 - 3 * h), h, rows, 3);
  }
  if (s_u32360HeadingOffsetEnabled) {
    const HELP_ROW rows[2] = {{&confirm_icon, nullptr, Set_Angle[lang], nullptr},
                              {&Radar_hdg_left_icon, nullptr, Adjust_Angle[lang], &Radar_hdg_right_icon}};
    vHelpBox(pBitmap, left + 2, static_cast<S32>(588 - 2 * h), h, rows, 2);
  }
}

void T_N_HISTORY_vFitIsolatedArea(S32 s32Start, S32 s32Range, U32 W, U32 H, S32 z, U32* pu32Width, POINT* pOffset) {
  // The zoom fraction f counts in fifths (n / 5) so that f + z reaches 8 exactly.
  auto widthFor = [&](S32 n) {
    return static_cast<U32>(std::trunc(static_cast<double>(std::min(W, H) / 2) - 11.0 + (n / 5.0 + z) * 72.0));
  };
  // The width grows in steps of 14.4 pixels until the sector no longer fits. For start 200, range
  // 400, W = 800, H = 400 and zoom 0 it begins at 189; n = 14 gives 390, whose radius 392 fits,
  // and n = 15 gives 405, which does not. The result is width 390 with offset y = -196.
  S32 n = 0;
  U32 width = widthFor(n);
  POINT cand = {0, 0}, lastFit = {0, 0};
  while (bFits(s32Start, s32Range, width, W, H, &cand)) {
    lastFit = cand;
    if (2 * (n + 1) + 10 * z >= 80) {  // f + z reaches 8: this size is taken
      *pu32Width = width;
      *pOffset = cand;
      return;
    }
    n++;
    width = widthFor(n);
  }
  // The loop ended on a size that does not fit, so one step back is taken. If even n = 0 failed,
  // this is a step below the starting width and lastFit is still zero.
  width = widthFor(n - 1);
  if (z <= 0) {
    *pu32Width = width;
    *pOffset = lastFit;
    return;
  }
  // Enlarged by 72 z while it fits; the first that does not is taken, with
  // the offset of the try before it.
  POINT before = cand;
  for (int i = 0; i < 64; i++) {
    width += static_cast<U32>(72 * z);
    POINT o2;
    if (!bFits(s32Start, s32Range, width, W, H, &o2)) break;
    before = o2;
  }
  *pu32Width = width;
  *pOffset = before;
}

namespace {

// The compass heading the overlay turns with, smoothed: a change of 3
// degrees or more starts afresh, smaller ones are averaged over up to 40
// readings.
float s_fOverlayAverageHeading = 0.0f;
U32 s_u32OverlayHeadingCount = 0;

float fSmoothedHeading(float fHeading) {
  // The difference is not wrapped at north on purpose of the plain mean below: going from 359 to 1
  // counts as 358 degrees and starts afresh, so readings from the two sides of north are not
  // averaged into a southerly heading.
  if (s_u32OverlayHeadingCount == 0 || std::fabs(fHeading - s_fOverlayAverageHeading) >= 3.0f) {
    s_fOverlayAverageHeading = fHeading;
    s_u32OverlayHeadingCount = 1;
  } else if (s_u32OverlayHeadingCount < 40) {
    const float n = static_cast<float>(s_u32OverlayHeadingCount);
    s_u32OverlayHeadingCount++;
    // A true mean of the readings so far: with an average of 100 over 3 readings, a new 102 gives
    // (102 + 300) / 4 = 100.5. From 40 readings on, the branch below gives a new one a fixed
    // weight of 1 / 41, so the average keeps following slow turns.
    s_fOverlayAverageHeading = (fHeading + n * s_fOverlayAverageHeading) / (n + 1.0f);
  } else {
    s_fOverlayAverageHeading = (fHeading + 40.0f * s_fOverlayAverageHeading) / 41.0f;
  }
  return s_fOverlayAverageHeading;
}

// Where the picture stands and which way it points: the frozen picture's
// position and heading while it is held, else the boat's with the
// simulator's heading ("IHDG") or the compass ("IHDC", smoothed). FALSE
// without a heading: nothing can be laid over a picture of unknown turn.
BOOLEAN bOverlayPose(POINT* pCentre, float* pfHeading) {
  // The frozen pose is used whole: a live position or heading would shift the overlay against a
  // picture that no longer moves.
  if (s_bLockedPosValid) {
    *pCentre = s_ptLockedPosition;
    *pfHeading = s_fLockedHeading;
    return TRUE;
  }
  BOOLEAN bLat = FALSE, bLon = FALSE;
  // Both coordinates must be present and flagged valid. pCentre may already be partly written when
  // FALSE is returned, so callers must not use it then.
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &pCentre->y, &bLat, nullptr) ||
      !H_DATABASE_bFetchS32(FCID("ILON"), &pCentre->x, &bLon, nullptr) || !bLat || !bLon)
    return FALSE;
  const U32 state = g_sHistorySettings.u32SystemState;
  if (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE)
    return H_DATABASE_bFetchFloat(FCID("IHDG"), pfHeading, nullptr, nullptr) && std::isfinite(*pfHeading);
  BOOLEAN bValid = FALSE;
  float f = 0.0f;
  if (!H_DATABASE_bFetchFloat(FCID("IHDC"), &f, &bValid, nullptr) || !bValid || !std::isfinite(f)) return FALSE;
  *pfHeading = fSmoothedHeading(f);
  return TRUE;
}

// Waypoints over the picture ("SNIM"), when it has a heading. The cursor
// waypoint is this display's own.
void vDrawNavigationOverPicture(BITMAP* pBitmap, LAYER_ID eLayer, POINT c, U32 R) {
  if (!s_bNavInMSS) return;
  POINT centre{};
  float fHeading = 0.0f;
  if (!bOverlayPose(&centre, &fHeading)) return;
  // In the split view with the chart, the cursor waypoint is drawn only while the right window is
  // the current one; the other views always ask for it.
  const BOOLEAN bCursor =
      eLayer != SONAR_PPI_PLUS_CHART_VIEW_PRIORITY || U_VIEW_eCurrentSplit() == SPLIT_RIGHT_WINDOW ? TRUE : FALSE;
  U_SONAR_NAV_vDrawOverPicture(pBitmap, c, R, SonarViewInfo.Window[4].fLowerDisplayedMetres, centre, fHeading, bCursor);
}

}  // namespace

void T_N_HISTORY_vResetPPIDisplay(void) {
  // The impossible centre forces a new pixel map, and the cleared counter and zoom make an
  // isolated area be fitted again from the start.
  s_s32SavedCenterX = s_s32SavedCenterY = -100000;
  s_u32SavedWidth = 0;
  s_u8IsolateSweepSetuped = 0;
  LastIsolateZoom = -1;
  s_PPIDisplayDescriptor = PPI_DISPLAY_DESCRIPTOR{400, 352, 400, 352, 2, 236, 247, {0, 0}, {0, 0}, 0, FALSE, nullptr};
}

void T_N_HISTORY_vDrawPPIDisplay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  // Order within a frame: bring the store up to date, settle the geometry, fill the background,
  // paint the picture, draw the rings, cover them outside the live area, then add overlay, lines,
  // boat and texts. Later items lie on top, so moving a step changes what is visible.
  PPI_DISPLAY_DESCRIPTOR& d = s_PPIDisplayDescriptor;
  const LAYER_ID eLayer = psWindowSpec->currentLayer;
  // Read once, as the processing task may move the sweep line during the drawing.
  const S32 s = s_s32PPISector;
  // Drawing through this callback ends a frozen view: the pose is released and the rows are
  // rebuilt from the raw store.
  if (s_bMSSDataLocked) {
    s_bMSSDataLocked = FALSE;
    s_bLockedPosValid = FALSE;
    T_N_HISTORY_vRecalculateMSSData();
  } else if (s_bPPIDisplayReset) {
    T_N_HISTORY_vRecalculateMSSData();
  }
  {
    L_MUTEX_Hold hold(RES_S_INFO);
    vGeometry(*psWindowSpec, eLayer);
  }
  // Catches a change of width found by vGeometry just now; without it the new circle would show
  // rows made for the old size.
  if (s_bPPIDisplayReset) T_N_HISTORY_vRecalculateMSSData();
  // On the first fit of an isolated area the centre does not yet include the fitted offset, so
  // this frame is skipped. It has to stay ahead of the clip changes below, which are undone only
  // at the end of the function.
  if (s_u8IsolateSweepSetuped == 1) return;
  d.bRotated90 = FALSE;
  d.pIcon = nullptr;  // the boat is drawn (vDrawBoat)

  const BITMAP saved = *pBitmap;
  const WINDOW_LOCATION& r = psWindowSpec->drawWindow;
  pBitmap->s32ClipLeft = std::max(r.s32ClipLeft, saved.s32ClipLeft);
  pBitmap->s32ClipRight = std::min(r.s32ClipRight, saved.s32ClipRight);
  pBitmap->s32ClipBottom = std::max(r.s32ClipBottom, saved.s32ClipBottom);
  pBitmap->s32ClipTop = std::min(r.s32ClipTop, saved.s32ClipTop);
  // An empty intersection must not reach the fill: its negative size would become a huge unsigned
  // one.
  if (pBitmap->s32ClipLeft <= pBitmap->s32ClipRight && pBitmap->s32ClipBottom <= pBitmap->s32ClipTop) {
    POINT anchor = {pBitmap->s32ClipLeft, pBitmap->s32ClipBottom};
    G_BOX_vDrawFilled(pBitmap, colour(32), &anchor, static_cast<U32>(pBitmap->s32ClipRight - pBitmap->s32ClipLeft + 1),
                      static_cast<U32>(pBitmap->s32ClipTop - pBitmap->s32ClipBottom + 1));
  }
  // The flag is cleared only after both the raw store and the colours made from it have been
  // emptied and rebuilt.
  if (s_bClearMSSBuffer) {
    {
      L_MUTEX_Hold hold(RES_MSS);
      T_N_PROCESS_vClearMssBuffer();
    }
    T_N_HISTORY_vRecalculateMSSData();
    s_bClearMSSBuffer = FALSE;
  }
  if (s_bMSSDeployed) {
    vShadingClasses();
    const MSS_STATUS_DESCRIPTOR& o = s_MSSObject;
    {
      L_MUTEX_Hold hold(RES_MSS);
      // Building the map visits the whole circle, so it is done only when centre or width differs
      // from the last build.
      if (d.CenterX != s_s32SavedCenterX || d.CenterY != s_s32SavedCenterY || d.u32Width != s_u32SavedWidth)
        T_N_HISTORY_vBuildPPIPixelMap(pBitmap, d.CenterX, d.CenterY, d.u32Width);
      vDrawPPIPixels(pBitmap, psWindowSpec, FALSE);
    }
    const POINT c = {d.CenterX, d.CenterY};
    const U32 D = 2u * d.u32CenterRadius + 2u * d.u32Width;
    const U32 R = d.u32Width + d.u32CenterRadius;
    // The outline normally lies just outside the picture. In an isolated sweep the second pixel
    // pass paints everything outside the circle, so the outline is moved inward to survive it.
    if (o.SweepingSetting < ISOLATE_SWEEP_ON) {
      G_CIRCLE_vDraw(pBitmap, colour(35), &c, D + 2);
      G_CIRCLE_vDraw(pBitmap, colour(35), &c, D + 1);
    } else {
      G_CIRCLE_vDraw(pBitmap, colour(35), &c, D);
      G_CIRCLE_vDraw(pBitmap, colour(35), &c, D - 1);
    }
    if (bFetchBoolean(FCID("SRNG"))) {
      // These are diameters: 1.5, 1 and 0.5 times the width give rings at three quarters, half and
      // one quarter of the radius, in line with the ring text.
      const U32 base = 2u * d.u32CenterRadius + 1u;
      G_CIRCLE_vDraw(pBitmap, colour(35), &c, base + 6u * d.u32Width / 4u);
      G_CIRCLE_vDraw(pBitmap, colour(35), &c, base + d.u32Width);
      G_CIRCLE_vDraw(pBitmap, colour(35), &c, base + d.u32Width / 2u);
      for (int deg = 0; deg < 360; deg += 10) {
        const double t = deg * M_PI / 180.0;
        vPutLine(pBitmap, 35, c.x + static_cast<S32>(std::sin(t) * (R - 15)), c.y + static_cast<S32>(std::cos(t) * (R - 15)),
                 c.x + static_cast<S32>(std::sin(t) * R), c.y + static_cast<S32>(std::cos(t) * R));
      }
    }
    {
      L_MUTEX_Hold hold(RES_MSS);
      // Must come after rings and ticks, which it covers on dimmed and blank steps, and before the
      // overlay and the area lines, which are to stay visible.
      vDrawPPIPixels(pBitmap, psWindowSpec, TRUE);
    }
    vDrawNavigationOverPicture(pBitmap, eLayer, c, R);
    if (o.SweepingSetting >= ISOLATE_SWEEP_SETTING) {
      const BOOLEAN bQuickIn = o.SweepingSetting >= QUICK_SWEEP_IN_ISOLATE_SETTING;
      const S32 start = bQuickIn ? o.s32SweepStartSaved : o.s32SweepStart;
      const S32 range = bQuickIn ? o.s32SweepRangeSaved : o.s32SweepRange;
      // The edges of the isolated area: start 800 with range 200 gives lines at steps 800 and 601.
      // Three slightly shifted lines make each edge thicker.
      for (S32 step : {start, start - range + 1}) {
        const double t = step * 2.0 * M_PI / N_STEPS;
        const S32 ex = c.x + static_cast<S32>(std::sin(t) * R), ey = c.y + static_cast<S32>(std::cos(t) * R);
        vPutLine(pBitmap, 36, c.x, c.y, ex, ey);
        vPutLine(pBitmap, 36, c.x, c.y + 1, ex, ey - 1);
        vPutLine(pBitmap, 36, c.x, c.y - 1, ex, ey + 1);
      }
    }
    // While a quick sweep is being set up and the unit turns clockwise, the line is drawn one ping
    // further back. Near step 0 this is negative, which the drawing function accepts.
    if (o.SweepingSetting == QUICK_SWEEP_SETTING)
      T_N_HISTORY_vDrawPPISweepLine(pBitmap, s - (s_bClockwise ? static_cast<S32>(s_u32PPISectorStepFactor) : 0), colour(35));
    else
      T_N_HISTORY_vDrawPPISweepLine(pBitmap, s, colour(35));
    if (o.SweepingSetting == QUICK_SWEEP_SETTING || o.SweepingSetting == QUICK_SWEEP_ON) {
      if (o.s32SweepStart > -1600) T_N_HISTORY_vDrawPPISweepLine(pBitmap, o.s32SweepStart, colour(36));
      // The other edge of the quick sweep, wrapped into one turn: start 100 and range 300 give
      // step 1400.
      if (o.SweepingSetting == QUICK_SWEEP_ON)
        T_N_HISTORY_vDrawPPISweepLine(pBitmap, s32Mod(o.s32SweepStart + N_STEPS - o.s32SweepRange, N_STEPS), colour(36));
    }
    if (s_u32360HeadingOffsetEnabled) {
      vPutLine(pBitmap, 39, c.x, c.y, c.x, c.y + 600);
      // The distance from the centre to the point (800, 600), so the turned line is long enough to
      // reach that corner.
      const double len = std::trunc(std::sqrt(static_cast<double>((600 - c.y) * (600 - c.y) + (800 - c.x) * (800 - c.x))));
      const double t = s_s32HeadingOffsetDegrees * M_PI / 180.0;
      // Sine and cosine are scaled by 65536 and 0x8000 is added before the shift to round. At 30
      // degrees and length 500 this gives 32768 x 500 >> 16 = 250.
      const long long sn = std::lround(std::sin(t) * 65536.0), cs = std::lround(std::cos(t) * 65536.0);
      const long long L = static_cast<long long>(len);
      vPutLine(pBitmap, 33, c.x, c.y, c.x + static_cast<S32>((sn * L + 0x8000) >> 16),
               c.y + static_cast<S32>((cs * L + 0x8000) >> 16));
    }
    if (bFetchBoolean(FCID("SMSB"))) {
      constexpr S32 bh = BOAT_HEIGHT, ih = POD_MARK_SIZE;
      vDrawBoat(pBitmap, c);
      S32 so = 0;
      H_DATABASE_bFetchS32(FCID("YMSO"), &so, nullptr, nullptr);
      const BOOLEAN bBow = s_bPodIsBowMounted == 1 ? TRUE : FALSE;
      if (bBow) so = -so;
      const float fFeet = static_cast<float>(dGenericConvert(SonarViewInfo.Window[4].fLowerDisplayedMetres, U_METRES, U_FEET));
      // The pod offset is scaled like the picture: 10 feet at a range of 100 feet and width 236 is
      // 24 pixels. A range of zero puts the pod at the centre instead of dividing by zero.
      const S32 po = fFeet > 0.0f ? static_cast<S32>(std::lrintf(static_cast<float>(so) / fFeet * d.u32Width)) : 0;
      const S32 iy = bBow ? c.y - ih / 2 - po : c.y + 1 + po - ih / 2;
      vDrawPodMark(pBitmap, c.x, iy);
      // For both mountings a positive YMSO moves the mark up, since the sign is turned twice for a
      // bow mount. What differs is the end of the hull it is compared with: the lower one for a
      // bow mount, the upper one otherwise.
      const S32 edge = bBow ? c.y - bh / 2 : c.y + bh / 2;
      const BOOLEAN bBeyond = bBow ? (iy + ih < edge) : (iy > edge);
      // A mark clear of the hull is joined to it by a line two pixels wide. Otherwise the boat is
      // drawn again on top, so the hull covers the mark where they overlap.
      if (bBeyond) {
        const S32 near = bBow ? iy + ih : iy;
        vPutLine(pBitmap, 38, c.x, edge, c.x, near);
        vPutLine(pBitmap, 38, c.x - 1, edge, c.x - 1, near);
      } else {
        vDrawBoat(pBitmap, c);
      }
    }
    WINDOW_LOCATION wl = psWindowSpec->drawWindow;
    T_N_HISTORY_vDrawSweepInfoBox(pBitmap, &wl);
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  // The bitmap belongs to the caller, so its clip is put back as it was found.
  pBitmap->s32ClipLeft = saved.s32ClipLeft;
  pBitmap->s32ClipRight = saved.s32ClipRight;
  pBitmap->s32ClipBottom = saved.s32ClipBottom;
  pBitmap->s32ClipTop = saved.s32ClipTop;
}

BOOLEAN T_N_HISTORY_bMSSCursorOffset(POINT* pPoint) {
  // TRUE says that an isolated sweep is active, not that the point was changed: the fitted offset
  // is subtracted only at zoom 0, and a null point is accepted.
  if (s_MSSObject.SweepingSetting < ISOLATE_SWEEP_ON) return FALSE;
  if (u32FetchU32(FCID("PPIZ")) == 0 && pPoint) {
    pPoint->x -= s_PPIDisplayDescriptor.s32CursorOffset.x;
    pPoint->y -= s_PPIDisplayDescriptor.s32CursorOffset.y;
  }
  return TRUE;
}

BOOLEAN T_N_HISTORY_bCursoredWaypointInMSS(void) { return FALSE; }

void T_N_HISTORY_vUpdateMSSCurosrWaypoint(POINT ptCursor) {
  L_MUTEX_Hold hold(RES_MSS_VIEW);
  s_ptCursorWaypoint = ptCursor;
}

BOOLEAN T_N_HISTORY_bIsSweepingView(LAYER_ID eView) {
  return (eView == SONAR_PPI_DISPLAY_VIEW_PRIORITY || eView == SONAR_PPI_PLUS_2D_VIEW_PRIORITY ||
          eView == SONAR_PPI_PLUS_CHART_VIEW_PRIORITY)
             ? TRUE
             : FALSE;
}
