// The keys of the 360 views.
#include "sonarview/t_n_history_mss_keys.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "sonar/u_sonar_nav.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_cursor.h"
#include "sonarview/t_n_history_enhance.h"
#include "sonarview/t_n_history_mss.h"
#include "sonarview/t_n_history_windows.h"
#include "system/h_database.h"
#include "system/h_ppi_motor.h"

// Turns cursor, zoom, info and exit presses on the 360 views into sweep areas, a heading offset, a
// zoom level and a cursor on the picture. T_N_HISTORY_v360ViewShown claims the keys when such a
// view appears, and T_N_HISTORY_bHandle360Keys then passes presses on according to the sweeping
// setting in s_MSSObject. The info key steps that setting forward, while the exit key backs out
// one layer at a time. Results go out through four-letter database items or, in simulation and
// point of sale, largely by direct calls to the motor. Sweep positions are steps on a circle of
// TURN, so sums on them have to be wrapped.
BOOLEAN s_bCursorInitWithNoMove = FALSE;
U32 s_u32PPIZoom = 0;

namespace {

constexpr S32 TURN = static_cast<S32>(PPI_STEPS);
// Limits of an isolated area in motor steps. MIN_AREA is also the shortest stretch accepted when a
// quick sweep starts inside an isolated area.
constexpr S32 MIN_AREA = 44, MAX_AREA = 798;
constexpr S32 MAX_AREA_STEP = 80, MAX_CURSOR_STEP = 5;
constexpr S32 HEADING_LIMIT = 30;
constexpr U32 MAX_ZOOM = 8, ZOOM_PIXELS = 72, MAX_ZOOMED_WIDTH = 975;

// Kept as centre minus point, so a point right of the centre has a negative x. Adding the offset
// to the centre instead of subtracting it would mirror the cursor.
POINT s_ptCursor = {0, 0};  // the working offset, centre minus point

// Wraps a step count into 0..TURN-1. In C++ the remainder takes the sign of the dividend, so -5 %
// TURN is -5 and needs one more turn to become TURN - 5.
S32 s32Mod(S32 v) {
  const S32 r = v % TURN;
  return r < 0 ? r + TURN : r;
}

BOOLEAN bSimulationOrPos(void) {
  const U32 s = g_sHistorySettings.u32SystemState;
  return (s == STATE_SIMULATION || s == STATE_POINT_OF_SALE) ? TRUE : FALSE;
}

BOOLEAN bNormalRun(void) { return g_sHistorySettings.u32SystemState == STATE_NORMAL_RUN ? TRUE : FALSE; }

void vTone(BOOLEAN bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// The reference to a five-character array makes the compiler accept just four-letter literals plus
// their terminator, so an id of the wrong length fails to build.
void vWriteS32(const char (&id)[5], S32 v) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
}

void vWriteBool(const char (&id)[5], BOOLEAN b) {
  H_DATABASE_bUpdateEverythingBoolean(FCID(id), b, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

// The heading offset in whole degrees ("YMHL"), as another unit or a card
// script may have written it: a value outside -30..30 is taken at the
// nearer limit.
S32 s32HeadingDegrees(void) {
  S32 h = 0;
  if (!H_DATABASE_bFetchS32(FCID("YMHL"), &h, nullptr, nullptr)) return 0;
  return std::clamp(h, -HEADING_LIMIT, HEADING_LIMIT);
}

// Converts the stored offset to motor steps, dropping the fraction towards zero, so equal offsets
// to either side give step counts of equal size.
S32 s32OffsetSteps(void) {
  return static_cast<S32>(std::trunc(static_cast<double>(s32HeadingDegrees()) * PPI_STEPS_PER_DEGREE));
}

S32 s32Shifted(S32 s32Start) { return s32Mod(s32Start + s32OffsetSteps() + TURN); }

// The flag makes the exit key register in the same way as a cursor key. The cursor passes TRUE,
// the sweep settings pass FALSE.
void vRegisterExit(BOOLEAN bCursorLike) {
  U_KEYBOARD_bRegisterKeys(M_HISTORY, KEY_MASK_EXIT, KEY_DOWN, bCursorLike, bCursorLike,
                           bCursorLike ? CURSOR_8 : NOT_CURSOR_KEY, REGISTER_VIEW);
}

// Heading offset mode also ends with the exit key, so the key stays registered while that mode is
// on. Without this test, finishing a sweep setting would leave the mode with no exit.
void vWithdrawExit(void) {
  if (!s_u32360HeadingOffsetEnabled) U_KEYBOARD_bUnregisterKeys(M_HISTORY, KEY_MASK_EXIT);
}

// The flag and the edge change together here. Code that sets an edge must set both, as
// vQuickSweepInIsolatedArea does.
void vClearLeftEdge(void) {
  s_bQuickSweepLeftEdgeSet = FALSE;
  s_s32QuickSweepLeftEdge = -1600;
}

BOOLEAN bEastward(CURSOR_POSITION d) {
  return (d == CURSOR_NORTH_EAST || d == CURSOR_EAST || d == CURSOR_SOUTH_EAST) ? TRUE : FALSE;
}
BOOLEAN bWestward(CURSOR_POSITION d) {
  return (d == CURSOR_SOUTH_WEST || d == CURSOR_WEST || d == CURSOR_NORTH_WEST) ? TRUE : FALSE;
}
BOOLEAN bNorthward(CURSOR_POSITION d) {
  return (d == CURSOR_NORTH || d == CURSOR_NORTH_EAST || d == CURSOR_NORTH_WEST) ? TRUE : FALSE;
}
BOOLEAN bSouthward(CURSOR_POSITION d) {
  return (d == CURSOR_SOUTH || d == CURSOR_SOUTH_EAST || d == CURSOR_SOUTH_WEST) ? TRUE : FALSE;
}

BOOLEAN bDeployedNotRetracting(void) { return (s_bMSSDeployed && !s_bMSSRetracting) ? TRUE : FALSE; }

// Placing the isolated area: north shrinks it about its middle, south
// grows it, east and west turn it.
void vMoveIsolatedArea(CURSOR_POSITION d, S32 step) {
  MSS_STATUS_DESCRIPTOR& o = s_MSSObject;
  if (d == CURSOR_NORTH) {
    // An area covers the steps from its start down to start minus range, so moving the start by
    // one step and the range by two keeps the middle still. At the limit just the range is set and
    // the start stays: from 50, a step of 3 gives 44 and moves the start, while a step of 4 would
    // give 42, so the range becomes 44 with the start unmoved.
    if (o.s32SweepRange - 2 * step <= MIN_AREA - 1) {
      o.s32SweepRange = MIN_AREA;
    } else {
      o.s32SweepStart -= step;
      o.s32SweepRange -= 2 * step;
    }
  } else if (d == CURSOR_SOUTH) {
    // The same rule at the upper end: from 790, a step of 3 gives 796 and moves the start, while a
    // step of 4 reaches 798 and leaves the start where it was.
    if (o.s32SweepRange + 2 * step > MAX_AREA - 1) {
      o.s32SweepRange = MAX_AREA;
    } else {
      o.s32SweepStart += step;
      o.s32SweepRange += 2 * step;
    }
  } else if (bEastward(d)) {
    o.s32SweepStart += step;
  } else if (bWestward(d)) {
    o.s32SweepStart -= step;
  }
  // Wrapped after the move, because turning past zero in either direction leaves the start outside
  // 0..TURN-1.
  o.s32SweepStart = s32Mod(o.s32SweepStart);
  if (bSimulationOrPos()) H_PPI_MOTOR_vSetSweepArea(o.s32SweepStart, o.s32SweepRange);
}

// Changes the working offset without storing it. s_bMSSDataLocked stays set until the info key
// writes the value to the database or the exit key reloads the stored one. A turn of 5 from 28
// gives 33 and is held at 30.
void vTurnHeadingOffset(CURSOR_POSITION d, S32 step) {
  s_bMSSDataLocked = TRUE;
  S32& h = s_s32HeadingOffsetDegrees;
  if (bEastward(d)) h += step;
  if (bWestward(d)) h -= step;
  if (h > HEADING_LIMIT - 1) h = HEADING_LIMIT;
  if (h < -(HEADING_LIMIT - 1)) h = -HEADING_LIMIT;
  if (bSimulationOrPos()) H_PPI_MOTOR_vSetSweepArea(s_MSSObject.s32SweepStart, s_MSSObject.s32SweepRange);
}

// The shading class of a frame pixel in the pixel map (2: outside the
// shown sector), 0 off the screen.
U8 u8Shading(S32 x, S32 y) {
  // Keeps the lookup inside the 800 by 600 frame. Since 0 differs from 2, a point off the screen
  // does not count as outside the shown sector.
  if (x < 0 || y < 0 || x >= 800 || y >= 600) return 0;
  return T_N_HISTORY_u8PPIPixelShading(x, y);
}

// Range (metres) and bearing (degrees from the picture's top) of an offset
// from the centre; both 0 inside twice the empty centre.
void vOffsetRangeAndBearing(POINT o, float* pfRange, float* pfBearing) {
  const PPI_DISPLAY_DESCRIPTOR& p = s_PPIDisplayDescriptor;
  const double d = std::sqrt(static_cast<double>(o.x) * o.x + static_cast<double>(o.y) * o.y);
  *pfRange = *pfBearing = 0.0f;
  // Range is counted from the rim of the empty centre, not from the middle. With a centre radius
  // of 10, a width of 200 and 40 metres displayed, a distance of 110 gives (110 - 10) * 40 / 200 =
  // 20 metres. The width test prevents a division by zero.
  if (d > 2.0 * p.u32CenterRadius && p.u32Width != 0) {
    *pfRange = static_cast<float>(
        std::fabs((d - p.u32CenterRadius) * SonarViewInfo.Window[4].fLowerDisplayedMetres / p.u32Width));
    *pfBearing = T_N_HISTORY_fMssBearing(o.x, o.y);
  }
}

// Range and bearing of the cursor from the centre ("ICMD", "ICMB").
void vRangeAndBearing(POINT o) {
  float fRange = 0.0f, fBearing = 0.0f;
  vOffsetRangeAndBearing(o, &fRange, &fBearing);
  H_DATABASE_bUpdateEverythingFloat(FCID("ICMD"), fRange, P_NORMAL, D_DEPTH, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingFloat(FCID("ICMB"), fBearing, P_NORMAL, D_HEADING, nullptr, DB_TIMEOUT_NEVER);
}

// The first press just places the cursor on the centre, whatever its direction, and later presses
// move it. A move past the outer radius is pulled back to the rim, while a move out of the shown
// sector is dropped and the old place kept.
void vMoveCursor(CURSOR_POSITION d, U32 u32Count) {
  const PPI_DISPLAY_DESCRIPTOR& p = s_PPIDisplayDescriptor;
  const SWEEPING_SETTING_STATUS setting = s_MSSObject.SweepingSetting;
  if (!s_bCursorActive) {
    s_ptCursor = {0, 0};
    vWriteS32("ICPX", p.CenterX);
    vWriteS32("ICPY", p.CenterY);
    // The comparison depends on the order of the enumerators in SWEEPING_SETTING_STATUS, as does
    // the sector test further down. Inserting or moving one changes which settings count.
    if (setting > ISOLATE_SWEEP_SETTING) s_bCursorInitWithNoMove = TRUE;
    vRegisterExit(TRUE);
    s_bCursorActive = TRUE;
    // Written before T_N_HISTORY_vMssCursorPosition runs below, since that function reads "ICAC"
    // back into s_bCursorActive and clears the cursor waypoint when it finds FALSE.
    vWriteBool("ICAC", TRUE);
  } else {
    U32 z = 0;
    const BOOLEAN bZoom = H_DATABASE_bFetchU32(FCID("PPIZ"), &z, nullptr, nullptr);
    if (bZoom && z != 0) L_SEMA_Signal(SEMA_VIEW_UPDATE);
    s_bCursorInitWithNoMove = FALSE;
    // The count is cut to 1000 before the cast, because a huge unsigned value could turn negative
    // as S32. The step is at most 5 plus the zoom level: a count of 20 at zoom 3 moves 8 pixels.
    const S32 step = std::min<S32>(static_cast<S32>(std::min<U32>(u32Count, 1000)), MAX_CURSOR_STEP) +
                     (bZoom ? static_cast<S32>(std::min(z, MAX_ZOOM)) : 0);
    POINT n = s_ptCursor;
    // North lowers y, matching T_N_HISTORY_fMssBearing, where a negative y with x at 0 is bearing
    // 0. Change the signs here and there together.
    if (bNorthward(d)) n.y -= step;
    if (bSouthward(d)) n.y += step;
    if (bEastward(d)) n.x -= step;
    if (bWestward(d)) n.x += step;
    const double dist = std::sqrt(static_cast<double>(n.x) * n.x + static_cast<double>(n.y) * n.y);
    const S32 R = static_cast<S32>(p.u32CenterRadius) + static_cast<S32>(p.u32Width);
    if (dist >= R) {
      // Scales both parts by R / dist, which keeps the direction. With R = 400, an offset of (300,
      // 400) has length 500 and becomes (240, 320).
      n.x = static_cast<S32>(static_cast<double>(n.x) * R / dist);
      n.y = static_cast<S32>(static_cast<double>(n.y) * R / dist);
      s_ptCursor = n;
      vTone(FALSE);
    } else if (setting > ISOLATE_SWEEP_SETTING && u8Shading(p.CenterX - n.x, p.CenterY - n.y) == 2) {
      vTone(FALSE);
    } else {
      s_ptCursor = n;
    }
  }
  if (u32Count == 1) vTone(TRUE);
  // The cursor's point on the screen, where the readouts draw it.
  vWriteS32("ICPX", p.CenterX - s_ptCursor.x);
  vWriteS32("ICPY", p.CenterY - s_ptCursor.y);
  T_N_HISTORY_vMssCursorPosition();
  vRangeAndBearing(s_ptCursor);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// The info key in an isolated area: a quick sweep inside it from the sector
// being pinged, clockwise to the area's end or back to its start.
void vQuickSweepInIsolatedArea(void) {
  MSS_STATUS_DESCRIPTOR& o = s_MSSObject;
  const S32 sector = s_s32PPISector;
  const S32 start = o.s32SweepStart, range = o.s32SweepRange;
  if (s_bClockwise) {
    if (s32Mod(start - sector) < MIN_AREA) {
      vTone(FALSE);
      return;
    }
    vRegisterExit(FALSE);
    o.s32SweepDisplayStart = s32Mod(sector);
    o.s32QuickSweepRangeInIsolate = start + range + sector - start - (start < sector ? TURN : 0);
    vClearLeftEdge();
  } else {
    // Adds a turn when the sector lies numerically above the start, so the distance is counted
    // across zero. A start of 300 with the sector at 200 gives 100 and is accepted, while a start
    // of 100 with the sector at 80 gives 20 and is refused.
    const S32 between = start - sector + (start < sector ? TURN : 0);
    if (between < MIN_AREA) {
      vTone(FALSE);
      return;
    }
    vRegisterExit(FALSE);
    o.s32SweepDisplayRange = 0;
    // Going this way, the sector where the sweep began is the fixed left edge, and the stretch
    // runs from there back to the area's start.
    s_s32QuickSweepLeftEdge = sector;
    s_bQuickSweepLeftEdgeSet = TRUE;
    o.s32SweepDisplayStart = start;
    o.s32QuickSweepRangeInIsolate = between;
  }
  T_N_HISTORY_vSetSweepingSetting(QUICK_SWEEP_IN_ISOLATE_SETTING);
  if (bSimulationOrPos()) {
    H_PPI_MOTOR_vSetSweepArea(o.s32SweepDisplayStart, o.s32QuickSweepRangeInIsolate);
  } else {
    vWriteS32("YQSS", s32Shifted(o.s32SweepDisplayStart));
    vWriteS32("YQSR", o.s32QuickSweepRangeInIsolate);
  }
  vTone(TRUE);
}

}  // namespace

// Turns the cursor's offset into a ground position from the boat's position and heading, and
// publishes it as "ICLN" and "ICLT". It does nothing unless "SNIM" is set and there is either a
// live fix or a locked one.
void T_N_HISTORY_vMssCursorPosition(void) {
  BOOLEAN bNav = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("SNIM"), &bNav, nullptr, nullptr) || !bNav) return;
  const BOOLEAN bSim = bSimulationOrPos();
  POINT boat = {0, 0};
  float fHeading = 0.0f;
  BOOLEAN bHeadingValid = FALSE;
  // Outside simulation and point of sale the fix also needs a valid heading. Those two states skip
  // that test and read their heading from "IHDG" below.
  const BOOLEAN bLive = H_DATABASE_bFetchS32(FCID("ILAT"), &boat.y, nullptr, nullptr) &&
                        H_DATABASE_bFetchS32(FCID("ILON"), &boat.x, nullptr, nullptr) &&
                        (bSim || (H_DATABASE_bFetchFloat(FCID("IHDC"), &fHeading, &bHeadingValid, nullptr) &&
                                  bHeadingValid));
  if (!bLive && !s_bLockedPosValid) return;
  H_DATABASE_bFetchBoolean(FCID("ICAC"), &s_bCursorActive, nullptr, nullptr);
  if (!s_bCursorActive) {
    // The hold covers the waypoint change and is released at the end of this block, before the
    // remaining database work.
    L_MUTEX_Hold hold(RES_MSS_VIEW);
    U_SONAR_NAV_vClearCursorWaypoint();
  }
  if (bSim) H_DATABASE_bFetchFloat(FCID("IHDG"), &fHeading, nullptr, nullptr);
  // A locked position replaces both live values together, so the heading and position used for the
  // result belong to the same moment.
  if (s_bLockedPosValid) {
    fHeading = s_fLockedHeading;
    boat = s_ptLockedPosition;
  }
  // The picture is heading-up: the bearing on it is counted from the bow.
  float fRange = 0.0f, fBearing = 0.0f;
  vOffsetRangeAndBearing(s_ptCursor, &fRange, &fBearing);
  const POINT at = T_N_HISTORY_ptGroundPoint(boat, fRange, static_cast<double>(fHeading) + fBearing);
  H_DATABASE_bUpdateEverythingS32(FCID("ICLN"), at.x, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingS32(FCID("ICLT"), at.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_TIMEOUT_NEVER);
  vWriteBool("ICLV", TRUE);
}

BOOLEAN T_N_HISTORY_bIs360View(LAYER_ID eView) {
  return (T_N_HISTORY_bIsSweepingView(eView) || eView == SONAR_PPI_DISPLAY_HALF_VIEW_PRIORITY) ? TRUE : FALSE;
}

POINT T_N_HISTORY_ptMssCursorOffset(void) { return s_ptCursor; }
// Stores the offset as given: it is not limited to the picture's radius, and the cursor's database
// items are not updated.
void T_N_HISTORY_vMssSetCursorOffset(POINT pt) { s_ptCursor = pt; }

// Takes a centre-minus-point offset and returns degrees clockwise from the top. The arctangent
// covers half a turn, so the sign tests pick the quadrant: (-10, -10) gives 45, (-10, 10) gives
// -45 + 180 = 135, (10, 10) gives 225 and (10, -10) gives -45 + 360 = 315. An offset of (0, 0)
// yields 90, so callers wanting 0 at the centre must test for it first.
float T_N_HISTORY_fMssBearing(S32 x, S32 y) {
  double b = y == 0 ? 90.0 : std::atan(static_cast<double>(x) / y) * 180.0 / M_PI;
  if (x > 0) b += 180.0;
  if ((x > 0 && y < 0) || (x < 0 && y > 0)) b += 180.0;
  if (x == 0 && y >= 1) b += 180.0;
  // Straight up, the arctangent yields negative zero, which fabs turns into a plain 0.
  return static_cast<float>(std::fabs(std::fmod(b, 360.0)));
}

// Cancels a setting that is still being made. FALSE means there was none, which lets the key
// handler offer the same press to the next layer.
BOOLEAN T_N_HISTORY_bMssExitSweepSetting(void) {
  MSS_STATUS_DESCRIPTOR& o = s_MSSObject;
  switch (o.SweepingSetting) {
    case ISOLATE_SWEEP_SETTING:
      if (s_bIsLastSweepFull) {
        T_N_HISTORY_vClearIsolateSweepArea();
      } else {
        // The saved area goes back in before the isolated sweep is created again, so the edits
        // made during the setting are dropped.
        o.s32SweepStart = o.s32SweepStartSaved;
        o.s32SweepRange = o.s32SweepRangeSaved;
        T_N_HISTORY_vCreateIsolateSweepArea();
        if (bSimulationOrPos()) H_PPI_MOTOR_vSetSweepArea(o.s32SweepStart, o.s32SweepRange);
      }
      break;
    case QUICK_SWEEP_SETTING:
      T_N_HISTORY_vSetSweepingSetting(SWEEP_SETTING_OFF);
      o.s32SweepStart = -1600;
      o.s32SweepRange = 0;
      vWriteBool("YQSO", FALSE);
      vWriteS32("YQSS", -1);
      if (bSimulationOrPos()) H_PPI_MOTOR_vReturnFullSweep();
      break;
    case QUICK_SWEEP_IN_ISOLATE_SETTING:
      T_N_HISTORY_vSetSweepingSetting(ISOLATE_SWEEP_ON);
      o.s32QuickSweepRangeInIsolate = 0;
      o.s32SweepStart = o.s32SweepStartSaved;
      o.s32SweepRange = o.s32SweepRangeSaved;
      if (bSimulationOrPos()) {
        H_PPI_MOTOR_vSetSweepArea(s32Shifted(o.s32SweepStart), o.s32SweepRange);
      } else {
        vWriteS32("YQSS", s32Shifted(o.s32SweepStart));
        vWriteS32("YQSR", o.s32SweepRange);
      }
      vClearLeftEdge();
      break;
    default: return FALSE;
  }
  vWithdrawExit();
  vTone(TRUE);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}

BOOLEAN T_N_HISTORY_bMssExitHeadingOffset(void) {
  if (!s_u32360HeadingOffsetEnabled) return FALSE;
  H_DATABASE_bUpdateEverythingU32(FCID("MHLE"), 0, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  s_u32360HeadingOffsetEnabled = 0;
  // Reloads the stored offset, which discards turns not confirmed with the info key.
  s_s32HeadingOffsetDegrees = s32HeadingDegrees();
  s_bMSSDataLocked = FALSE;
  T_N_HISTORY_vClearIsolateSweepArea();
  vWriteS32("YQSS", -1);
  vWriteS32("YQSR", -1);
  vWriteBool("YQSO", FALSE);
  U_KEYBOARD_bUnregisterKeys(M_HISTORY, KEY_MASK_INFO | KEY_MASK_EXIT);
  vTone(TRUE);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}

// Heading offset mode comes ahead of the sweep settings. While a quick sweep is being set the keys
// do nothing, and the picture cursor gets them last, provided the unit is deployed and not
// retracting.
void T_N_HISTORY_vMssCursorKey(CURSOR_POSITION d, U32 u32Count) {
  const S32 step = std::min<S32>(static_cast<S32>(std::min<U32>(u32Count, 1000)), MAX_AREA_STEP);
  const SWEEPING_SETTING_STATUS s = s_MSSObject.SweepingSetting;
  if (s == ISOLATE_SWEEP_SETTING && !s_u32360HeadingOffsetEnabled) {
    vMoveIsolatedArea(d, step);
  } else if (s_u32360HeadingOffsetEnabled) {
    vTurnHeadingOffset(d, step);
  } else if (s == QUICK_SWEEP_SETTING || s == QUICK_SWEEP_IN_ISOLATE_SETTING) {
    return;
  } else if (bDeployedNotRetracting()) {
    // vMoveCursor receives the raw count, because it applies its own smaller step limit and tests
    // for a count of 1. It also signals the view update itself, hence the return.
    vMoveCursor(d, u32Count);
    return;
  } else {
    return;
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_N_HISTORY_vMssZoomKey(BOOLEAN bZoomIn) {
  const SWEEPING_SETTING_STATUS s = s_MSSObject.SweepingSetting;
  if (!bDeployedNotRetracting() ||
      !(s == SWEEP_SETTING_OFF || s == ISOLATE_SWEEP_ON || s == QUICK_SWEEP_IN_ISOLATE_ON))
    return;
  U32 z = 0;
  if (!H_DATABASE_bFetchU32(FCID("PPIZ"), &z, nullptr, nullptr)) return;
  // A level another unit wrote beyond the largest is taken as the largest.
  z = std::min(z, MAX_ZOOM);
  const U32 w = s_PPIDisplayDescriptor.u32Width;
  if (bZoomIn) {
    // The width test uses the level before the increase. With a width of 600, level 5 gives 600 +
    // 360 = 960 and may go to 6, while level 6 gives 1032 and is refused with the bad tone.
    if (z > MAX_ZOOM - 1 || w + z * ZOOM_PIXELS > MAX_ZOOMED_WIDTH) {
      vTone(FALSE);
      return;
    }
    z++;
  } else {
    // The level is unsigned, so stepping down from 0 would wrap to a huge value.
    if (z == 0) {
      vTone(FALSE);
      return;
    }
    z--;
  }
  s_u32PPIZoom = z;
  H_DATABASE_bUpdateEverythingU32(FCID("PPIZ"), z, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  vTone(TRUE);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Steps the sweep state machine. A quick sweep goes from off to setting to on and back to off;
// inside an isolated area it goes from isolated to setting to on and back to isolated. In heading
// offset mode the press stores the working offset instead and leaves the sweep alone.
void T_N_HISTORY_vMssInfoKey(void) {
  if (!s_bMSSDeployed) return;
  if (s_u32360HeadingOffsetEnabled) {
    vWriteS32("YMHL", s_s32HeadingOffsetDegrees);
    vWriteS32("SMHL", s_s32HeadingOffsetDegrees);
    s_bMSSDataLocked = FALSE;
    vTone(TRUE);
    return;
  }
  MSS_STATUS_DESCRIPTOR& o = s_MSSObject;
  const S32 off = s32OffsetSteps();
  BOOLEAN bGood = TRUE;
  switch (o.SweepingSetting) {
    case SWEEP_SETTING_OFF:
      vRegisterExit(FALSE);
      T_N_HISTORY_vSetSweepingSetting(QUICK_SWEEP_SETTING);
      o.s32SweepRange = 0;
      o.s32SweepStart = s32Mod(s_s32PPISector + off + TURN);
      vWriteS32("YQSS", o.s32SweepStart);
      if (bSimulationOrPos()) H_PPI_MOTOR_vSweepAreaStart();
      break;
    case QUICK_SWEEP_SETTING:
      // The range was set to 0 when this setting began and must have reached 45 by now. At 44 or
      // less the press gets the bad tone and the setting goes on.
      if (o.s32SweepRange < MIN_AREA + 1) {
        bGood = FALSE;
        break;
      }
      T_N_HISTORY_vSetSweepingSetting(QUICK_SWEEP_ON);
      o.SweepStatus = SWEEP_IN_AREA;
      if (bNormalRun()) {
        vWriteS32("YQSS", s32Mod(o.s32SweepStart + off + TURN));
        vWriteS32("YQSR", o.s32SweepRange);
        vWriteBool("YQSO", TRUE);
      } else {
        H_PPI_MOTOR_vSetSweepArea(s32Mod(o.s32SweepStart + off + TURN), o.s32SweepRange);
      }
      vWithdrawExit();
      break;
    case QUICK_SWEEP_ON:
      o.SweepStatus = FULL_SWEEP;
      T_N_HISTORY_vSetSweepingSetting(SWEEP_SETTING_OFF);
      vWriteS32("YQSS", -1);
      vWriteS32("YQSR", -1);
      vWriteBool("YQSO", FALSE);
      o.s32SweepRange = o.s32SweepDisplayRange = 0;
      o.s32SweepStart = o.s32SweepDisplayStart = -1600;
      s_u32PPIViewOffset = s_u32PPIViewOffsetSaved;
      if (bSimulationOrPos()) H_PPI_MOTOR_vReturnFullSweep();
      break;
    case ISOLATE_SWEEP_SETTING:
      o.SweepStatus = SWEEP_IN_AREA;
      T_N_HISTORY_vCreateIsolateSweepArea();
      vWithdrawExit();
      break;
    case ISOLATE_SWEEP_ON:
      vQuickSweepInIsolatedArea();
      // The helper has already sounded a tone, good or bad, so this case returns before the shared
      // one below.
      vWriteS32("YSPL", static_cast<S32>(o.SweepStatus));
      return;
    case QUICK_SWEEP_IN_ISOLATE_SETTING:
      if (o.s32SweepDisplayRange < MIN_AREA + 1) {
        bGood = FALSE;
        break;
      }
      T_N_HISTORY_vSetSweepingSetting(QUICK_SWEEP_IN_ISOLATE_ON);
      if (bNormalRun()) {
        vWriteS32("YQSS", s32Mod(o.s32SweepDisplayStart + off + TURN));
        vWriteS32("YQSR", o.s32SweepDisplayRange);
        vWriteBool("YQSO", TRUE);
      } else {
        H_PPI_MOTOR_vSetSweepArea(s32Mod(o.s32SweepDisplayStart + off + TURN), o.s32SweepDisplayRange);
      }
      vClearLeftEdge();
      vWithdrawExit();
      break;
    case QUICK_SWEEP_IN_ISOLATE_ON:
      T_N_HISTORY_vSetSweepingSetting(ISOLATE_SWEEP_ON);
      // The isolated area comes back from its saved copy, so the quick sweep inside it leaves no
      // trace in the start and range.
      o.s32SweepStart = o.s32SweepStartSaved;
      o.s32SweepRange = o.s32SweepRangeSaved;
      o.s32QuickSweepRangeInIsolate = 0;
      vClearLeftEdge();
      if (bSimulationOrPos()) {
        H_PPI_MOTOR_vSetSweepArea(s32Shifted(o.s32SweepStart), o.s32SweepRange);
      } else {
        vWriteS32("YQSS", -1);
        vWriteS32("YQSR", -1);
        vWriteBool("YQSO", FALSE);
      }
      break;
    default: bGood = FALSE; break;
  }
  vTone(bGood);
  vWriteS32("YSPL", static_cast<S32>(o.SweepStatus));
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Returns TRUE when the press is used up, which includes 360 keys that had no effect in the
// current state. Key events other than KEY_DOWN, and a null pointer, are left to others.
BOOLEAN T_N_HISTORY_bHandle360Keys(const MSG_KEY_CHANGE* pKey, LAYER_ID eView) {
  if (!pKey || pKey->state != KEY_DOWN) return FALSE;
  const BOOLEAN b360 = T_N_HISTORY_bIs360View(eView);
  if (pKey->key == KEY_MASK_EXIT) {
    // The order decides what one exit press ends: a sweep setting first, then an enhance dialog,
    // then heading offset mode, and the cursor last. Each step returns at once, so one press does
    // not close two layers.
    if (b360 && T_N_HISTORY_bMssExitSweepSetting()) return TRUE;
    if (T_N_HISTORY_bEnhanceDialogKey(pKey)) return TRUE;
    if (T_N_HISTORY_bMssExitHeadingOffset()) return TRUE;
    if (b360 && s_bCursorActive) {
      // The 360 cursor did not pause a playback: only the cursor ends.
      s_bCursorActive = FALSE;
      vWriteBool("ICAC", FALSE);
      U_KEYBOARD_bUnregisterKeys(M_HISTORY, KEY_MASK_EXIT);
      T_N_HISTORY_vClearCursorPlaces();
      vTone(TRUE);
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      return TRUE;
    }
    return FALSE;
  }
  // An open enhance dialog receives the remaining keys ahead of the picture, even if it declines
  // them.
  if (T_N_HISTORY_bAnyEnhanceDialogOpen()) return T_N_HISTORY_bEnhanceDialogKey(pKey);
  if (!b360) return FALSE;
  switch (pKey->key) {
    case KEY_MASK_CURSOR: T_N_HISTORY_vMssCursorKey(pKey->cursor, pKey->count); return TRUE;
    case KEY_MASK_ZOOM_IN: T_N_HISTORY_vMssZoomKey(TRUE); return TRUE;
    case KEY_MASK_ZOOM_OUT: T_N_HISTORY_vMssZoomKey(FALSE); return TRUE;
    case KEY_MASK_INFO: T_N_HISTORY_vMssInfoKey(); return TRUE;
    default: return FALSE;
  }
}

void T_N_HISTORY_v360ViewShown(LAYER_ID eView) {
  // Remembers whether the keys are held, so repeated calls or a change from one 360 view to
  // another neither register them twice nor drop them. It starts FALSE, so a first call with
  // another view does nothing.
  static BOOLEAN s_bTaken = FALSE;
  const BOOLEAN b360 = T_N_HISTORY_bIs360View(eView);
  if (b360 == s_bTaken) return;
  s_bTaken = b360;
  if (b360) {
    U_KEYBOARD_bRegisterKeys(M_HISTORY, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_8, REGISTER_VIEW);
    U_KEYBOARD_bRegisterKeys(M_HISTORY, KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT | KEY_MASK_INFO, KEY_DOWN, FALSE, FALSE,
                             NOT_CURSOR_KEY, REGISTER_VIEW);
    return;
  }
  U_KEYBOARD_bUnregisterKeys(M_HISTORY, KEY_MASK_CURSOR | KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT | KEY_MASK_INFO);
  // The cursor does not outlive the 360 views. Clearing "ICAC" along with the flag matters,
  // because T_N_HISTORY_vMssCursorPosition takes the flag from the database.
  if (s_bCursorActive) {
    s_bCursorActive = FALSE;
    vWriteBool("ICAC", FALSE);
  }
}
