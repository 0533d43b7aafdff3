// The sonar cursor's readouts.
#include "sonarview/t_n_history_cursor.h"

#include <cmath>

#include "common/datadict.h"
#include "common/u_datum.h"
#include "common/u_nav_math.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "graphics/nv_mercator.h"
#include "sonar/u_sonar_nav.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_keys.h"
#include "sonarview/t_n_history_mss.h"
#include "sonarview/t_n_history_mss_keys.h"
#include "sonarview/t_n_history_mss_state.h"
#include "sonarview/t_n_history_viewmode.h"
#include "sonarview/t_n_history_views.h"
#include "sonarview/t_n_history_windows.h"
#include "system/h_database.h"
#include "ui/t_info.h"

// Turns the cursor's pixel into database readouts: the pixel picks a column-store slot, and that
// slot's position, depth and heading, together with the window's displayed range, give the values.
// T_N_HISTORY_vUpdateCursor chooses the route. Pictures scrolling sideways count columns back from
// a right edge and take depth from the height; side-looking ones count rows down from the top and
// take range from x. Both hand a location to vUpdateCursorNavData and signal a view update. The
// slot arithmetic relies on no column being added meanwhile, and vMakeCursorInactive undoes what
// the active cursor holds.
POINT s_CurrentCursorPosition = {0, 0};

namespace {

// Half the world's width in Mercator metres. The full turn below is exactly twice this, so a point
// just past one edge lands just inside the other.
constexpr S32 MAX_EASTING = 20038300;
constexpr S32 EARTH_EASTINGS = 40076600;

// Written without a timeout, so a readout that an early return skips keeps its last value.
void vPutS32(FOURCHARID id, S32 v, DATA_TYPE kind) {
  H_DATABASE_bUpdateEverythingS32(id, v, P_NORMAL, kind, nullptr, DB_TIMEOUT_NEVER);
}

void vPutFloat(FOURCHARID id, float v, DATA_TYPE kind) {
  H_DATABASE_bUpdateEverythingFloat(id, v, P_NORMAL, kind, nullptr, DB_TIMEOUT_NEVER);
}

U32 u32UnZoomedWidth(void) { return g_sHistorySettings.u32UnZoomedWidth; }

// The column store window 0's picture is made from; null (with a log line)
// when its beam has none: the layout of a new view may not be made yet.
const FULL_SCREEN_TSU* pStoreOfWindow0(void) {
  const BEAM b = SonarViewInfo.Window[0].Beam;
  BEAM s = BEAM_NONE;
  if (b < TSU_BEAMS) s = b;
  if (b == DISPLAY_BEAM_PLUMBSCAN) s = g_sHistorySettings.au32TransducerSelect[1] == 15 ? 3 : 2;
  // A blended picture has no store of its own; the first beam marked as part of the blend supplies
  // the columns.
  if (b == DISPLAY_BEAM_BLENDED_2D)
    for (BEAM i = 0; i < TSU_BEAMS && s == BEAM_NONE; i++)
      if (s_sBeamInfo[i].beamBlend == DISPLAY_BEAM_BLENDED_2D) s = i;
  const FULL_SCREEN_TSU* p = s < TSU_BEAMS ? s_sBeamInfo[s].pTSUStore : nullptr;
  if (!p) log_me("sonar cursor: no column store for window 0 (beam %u)", (unsigned)b);
  return p;
}

// The slot k columns behind the newest; the next free index read under the
// store lock. The slot itself does not change while the cursor is active.
const TSU_STORE_COLUMN& rCursorColumn(const FULL_SCREEN_TSU* pStore, S32 k) {
  // Only the index needs the lock; the inner scope releases it before the slot is looked up. The
  // reference returned points into the store itself, not to a copy.
  U32 n = 0;
  {
    L_MUTEX_Hold hold(RES_TSU);
    n = pStore->u32NextFreeColumn;
  }
  return pStore->aTsuStore[T_N_HISTORY_u32CursorColumn(n, k)];
}

BOOLEAN bZoomView(void) { return U_VIEW_eCurrentView() == SONAR_ZOOM_VIEW_PRIORITY ? TRUE : FALSE; }

}  // namespace

BOOLEAN T_N_HISTORY_bCursorActive(void) { return s_bCursorActive; }

POINT T_N_HISTORY_ptCursorPosition(void) { return s_CurrentCursorPosition; }

// Signed arithmetic, because n - 1 - k can fall below zero and the C++ remainder keeps that sign.
// With 820 slots, next free 5 and k 7 give -3, so slot 817; next free 0 and k 0 give 819.
U32 T_N_HISTORY_u32CursorColumn(U32 u32NextFree, S32 k) {
  const S64 n = u32NextFree % TSU_COLUMNS;
  S64 c = (n - 1 - k) % (S64)TSU_COLUMNS;
  if (c < 0) c += TSU_COLUMNS;
  return (U32)c;
}

// The right view runs from U at the left edge to L at the right edge, the left view mirrors it
// with a minus sign, and the view of both sides has U in the middle. Across edges 0 to 800 with U
// 0 and L 40, x 600 gives 2 * 40 * 200 / 800 = 20 and x 200 gives -20. An empty area gives 0
// instead of dividing by zero.
float T_N_HISTORY_fCursorSlantRange(S32 x, S32 s32Left, S32 s32Right, float U, float L, U32 u32SideBeamView) {
  const S32 w = s32Right - s32Left;
  if (w <= 0) return 0.0f;
  switch (u32SideBeamView) {
    case SIDE_BEAM_RIGHT: return (float)(x - s32Left) * (L - U) / (float)w + U;
    case SIDE_BEAM_LEFT: return -((float)(s32Right - x) * (L - U) / (float)w + U);
    default: return 2.0f * (L - U) * (float)(x - s32Left - w / 2) / (float)w + U;
  }
}

// Pythagoras with the slant range as hypotenuse: r -5 over depth 3 gives -4. The early return
// keeps the square root's argument from going negative when the range ends above the bottom.
float T_N_HISTORY_fGroundDistance(float r, float d) {
  const float a = std::fabs(r);
  if (a <= d) return 0.0f;
  const float g = std::sqrt(r * r - d * d);
  return r < 0 ? -g : g;
}

// Takes 64 bits so that the caller's sum is wrapped before it is narrowed. At most one turn is
// corrected: 20038301 becomes -20038299.
S32 T_N_HISTORY_s32WrapEasting(S64 x) {
  if (x > MAX_EASTING) x -= EARTH_EASTINGS;
  if (x < -MAX_EASTING) x += EARTH_EASTINGS;
  return (S32)x;
}

// Right of the track is heading plus 90 degrees, hence minus sine for north and plus cosine for
// east: heading 0 moves the point east, heading 90 south. Heading and distance are rounded to
// whole units first, and dividing by 65536 removes the scale of the integer sine and cosine.
POINT T_N_HISTORY_ptAbeam(POINT ptFrom, float g, float fHeadingDegrees) {
  const S64 m = std::lround((double)g / 1024.0 * U_NAV_u16ScalingMMPerKm(ptFrom.y));
  const S32 h = (S32)std::lround(fHeadingDegrees);
  POINT pt = ptFrom;
  pt.y = (S32)(ptFrom.y - m * U_NAV_nIntSin(h) / 65536);
  pt.x = T_N_HISTORY_s32WrapEasting(ptFrom.x + m * U_NAV_nIntCos(h) / 65536);
  return pt;
}

POINT T_N_HISTORY_ptGroundPoint(POINT ptFrom, double dMetres, double dAzimuthDegrees) {
  const double m = dMetres / 1024.0 * U_NAV_u16ScalingMMPerKm(ptFrom.y);
  const double a = dAzimuthDegrees * M_PI / 180.0;
  POINT pt = ptFrom;
  pt.y = (S32)std::lround(ptFrom.y + m * std::cos(a));
  pt.x = T_N_HISTORY_s32WrapEasting(ptFrom.x + std::llround(m * std::sin(a)));
  return pt;
}

void vUpdateCursorDepthHorizScroll(void) {
  // The last x of the zoom pane. An unzoomed width of 300 makes it 496, so in the zoom view x 496
  // reads window 1 and x 497 window 0.
  const U32 N = 796 - u32UnZoomedWidth();
  S32 x = 0, y = 0;
  const BOOLEAN bOverZoom = bZoomView() && H_DATABASE_bFetchS32(FCID("ICPX"), &x, nullptr, nullptr) && x <= (S32)N;
  if (!H_DATABASE_bFetchS32(FCID("ICPY"), &y, nullptr, nullptr)) return;
  const S32 B = (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_FULL_WINDOW);
  const S32 T = CursorWindow.s32ClipTop;
  // Equal edges would divide by zero below; "ICCD" then stays as it was.
  if (T == B) return;
  const SONAR_WINDOW& W = SonarViewInfo.Window[bOverZoom ? 1 : 0];
  const float U = W.fUpperDisplayedMetres, L = W.fLowerDisplayedMetres;
  float d = 0.0f;
  // With bottom lock the scale runs from -L at the bottom row to U at the top; otherwise it runs
  // from L to U.
  if (bOverZoom && SonarViewInfo.bBottomLockZoom)
    d = (float)(y - B) * (U + L) / (float)(T - B) - L;  // measured from the bottom
  else
    d = (float)(y - B) * (U - L) / (float)(T - B) + L;
  vPutFloat(FCID("ICCD"), d, D_DEPTH);
}

void vUpdateCursorNavData(const SONAR_PING_LOCATION* pLocation) {
  const POINT cursor = {pLocation->s32LongitudeMM, pLocation->s32LatitudeMM};
  vPutS32(FCID("ICLN"), cursor.x, D_POSITION_LON_MM);
  vPutS32(FCID("ICLT"), cursor.y, D_POSITION_LAT_MM);
  // A column no positioned ping ever filled holds (0, 0), not a place: its
  // distance from the boat would read thousands of kilometres. The bar then
  // shows the depth readouts alone. A stored position merely not marked
  // valid (the last one known when the fix was lost) is still shown.
  if (!pLocation->bPositionValid && cursor.x == 0 && cursor.y == 0) {
    H_DATABASE_bUpdateEverythingBoolean(FCID("ICLV"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    return;
  }
  POINT boat = {0, 0};
  // Distance and bearing need both boat coordinates; without them the cursor's own position is
  // still written.
  if (H_DATABASE_bFetchS32(FCID("ILAT"), &boat.y, nullptr, nullptr) &&
      H_DATABASE_bFetchS32(FCID("ILON"), &boat.x, nullptr, nullptr))
    U_SONAR_NAV_vCursorDistAndBearing(&boat, &cursor);
  POSITION pos{};
  nv_MeterToDegr(&cursor, &pos);
  U32 u32Datum = 0;
  // If no datum can be read, the position goes out unconverted.
  if (H_DATABASE_bFetchU32(FCID("SDTM"), &u32Datum, nullptr, nullptr))
    WGS84_2_Datum(pos.lat, pos.lon, &pos.lat, &pos.lon, u32Datum);
  vPutFloat(FCID("ICTD"), (float)pos.lat, D_POSITION_LAT);
  vPutFloat(FCID("ICND"), (float)pos.lon, D_POSITION_LON);
  // Set after the coordinates, so the flag turns TRUE once they are in place.
  H_DATABASE_bUpdateEverythingBoolean(FCID("ICLV"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

void vUpdateSonarCursorPositionHorizScroll(POINT pt, S32 s32RightPixel) {
  const LAYER_ID eView = U_VIEW_eCurrentView();
  const S32 N = 796 - (S32)u32UnZoomedWidth();
  // Each pane has its newest column at its own right edge. In the dual-beam view, x 390 is
  // measured from 397 and so lies 7 columns behind the newest.
  S32 R = s32RightPixel;
  if (eView == SONAR_ZOOM_VIEW_PRIORITY && pt.x <= N) R = N;
  if (eView == SONAR_DUAL_BEAM_VIEW_PRIORITY && pt.x < 398) R = 397;
  const FULL_SCREEN_TSU* pStore = pStoreOfWindow0();
  if (!pStore) return;
  // Must precede vUpdateCursorDepthHorizScroll, which reads "ICPX" and "ICPY" back from the
  // database.
  vPutS32(FCID("ICPX"), pt.x, D_SIGNED32);
  vPutS32(FCID("ICPY"), pt.y, D_SIGNED32);
  const TSU_STORE_COLUMN& c = rCursorColumn(pStore, R - pt.x);
  vUpdateCursorDepthHorizScroll();
  vUpdateCursorNavData(&c.Location);
  vPutFloat(FCID("ICDP"), c.fDepthMetres, D_DEPTH);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void vUpdateSonarCursorPositionVerticalScroll(POINT pt, WINDOW_LOCATION CursorArea) {
  const BEAM b = SonarViewInfo.Window[0].Beam == 0 ? 0 : 1;
  const FULL_SCREEN_TSU* pStore = s_sBeamInfo[b].pTSUStore;
  if (!pStore) {
    log_me("sonar cursor: no column store for beam %u", (unsigned)b);
    return;
  }
  vPutS32(FCID("ICPX"), pt.x, D_SIGNED32);
  vPutS32(FCID("ICPY"), pt.y, D_SIGNED32);
  // The newest ping is the top row, so the distance down from the top is the column's age.
  const TSU_STORE_COLUMN& c = rCursorColumn(pStore, CursorArea.s32ClipTop - pt.y);
  // Without a heading there is no direction to offset the point in, so only the pixel readouts
  // change.
  if (c.HeadingSource == 0) {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return;
  }
  // With no valid fix the offset is left out, and the slot's stored location is passed on as it
  // is.
  if (!c.Location.bPositionValid) {
    vUpdateCursorNavData(&c.Location);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return;
  }
  const SONAR_WINDOW& side = SonarViewInfo.Window[1];
  const float r = T_N_HISTORY_fCursorSlantRange(pt.x, CursorArea.s32ClipLeft, CursorArea.s32ClipRight,
                                                side.fUpperDisplayedMetres, side.fLowerDisplayedMetres,
                                                g_sHistorySettings.u32SideBeamView);
  const float d = c.fDepthMetres;
  vPutFloat(FCID("ICCD"), std::fabs(r), D_DEPTH);
  // The bottom depth belongs to the place under the boat, so it is given only within 2 metres of
  // slant range on either side, and 0 beyond.
  vPutFloat(FCID("ICDP"), std::fabs(r) <= 2.0f ? d : 0.0f, D_DEPTH);
  const POINT from = {c.Location.s32LongitudeMM, c.Location.s32LatitudeMM};
  const POINT at = T_N_HISTORY_ptAbeam(from, T_N_HISTORY_fGroundDistance(r, d), c.fHeadingTrueDegrees);
  const SONAR_PING_LOCATION loc = {TRUE, at.x, at.y};
  vUpdateCursorNavData(&loc);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_N_HISTORY_vUpdateCursor(void) {
  if (bVerticalScrollingWindow(U_VIEW_eCurrentView(), U_VIEW_eCurrentSplit()))
    vUpdateSonarCursorPositionVerticalScroll(s_CurrentCursorPosition, CursorWindow);
  else
    vUpdateSonarCursorPositionHorizScroll(s_CurrentCursorPosition, CursorWindow.s32ClipRight);
}

void T_N_HISTORY_vClearCursorPlaces(void) {
  // The 360 picture's cursor goes back to the centre; a zoomed picture
  // fits its isolated area again.
  T_N_HISTORY_vMssSetCursorOffset(POINT{0, 0});
  s_PPIDisplayDescriptor.s32CursorOffset = {0, 0};
  if (s_u32PPIZoom != 0) s_u8IsolateSweepSetuped = 0;
  L_MUTEX_Hold hold(RES_MSS_VIEW);
  U_SONAR_NAV_vClearCursorWaypoint();
}

void vMakeCursorInactive(void) {
  // Makes a second call harmless: keys are not given back twice, nor an old playback mode written
  // again.
  if (!s_bCursorActive) return;
  U_KEYBOARD_bUnregisterKeys(M_HISTORY, KEY_MASK_EXIT);
  if (g_sHistorySettings.u32SystemState == STATE_PLAYBACK)
    H_DATABASE_bUpdateValueU32(FCID("CPSP"), s_u32OldPlaybackMode, P_NORMAL);
  constexpr U32 ZOOM_KEYS = KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT;
  // The zoom keys are given back only if a cursor flag took them and s_bZoomKeysRegistered does
  // not still claim them. Both cursor flags are cleared either way.
  if ((s_bFkZoomKeysRegistered || s_bPBZoomKeysRegistered) && !s_bZoomKeysRegistered)
    U_KEYBOARD_bUnregisterKeys(M_HISTORY, ZOOM_KEYS);
  s_bFkZoomKeysRegistered = s_bPBZoomKeysRegistered = FALSE;
  T_N_HISTORY_vClearCursorPlaces();
  s_bCursorActive = FALSE;
  H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  // Signalled last, so the redraw finds the cursor already inactive.
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}
