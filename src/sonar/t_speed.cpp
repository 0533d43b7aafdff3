// SPEEDTASK: the water speed from the paddle wheel and the trip log.
#include "sonar/t_speed.h"

#include <stdlib.h>

#include <algorithm>
#include <mutex>

#include "common/datadict.h"
#include "common/db_msg.h"
#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/h_speed.h"
#include "platform/h_tick.h"
#include "system/model.h"
#include "platform/u_reset.h"
#include "ui/t_info_box.h"
#include "ui/t_info_texts.h"
#include "ui/t_alarm_texts.h"
#include "ui/u_info.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

// Once a second the task reads the paddle wheel and the speed over ground from the database, and
// T_SPEED_Poll decides from both what counts as water speed and what drives the trip. The first
// trip speed sets up the menus, the info box and the stored totals; later ones are integrated over
// measured time and published. Menus and info boxes get their values through the database, so the
// drawing code never touches the trip record. The poll and the menu's reset share that record
// under s_tripLock. Polling waits for the run message, except in the inline test state.
const char* const Water_Speed[NUM_LANGUAGES] = UI_TEXT(Water_Speed);
const char* const Triplog[NUM_LANGUAGES] = UI_TEXT(Triplog);
const char* const Speed_Calibration[NUM_LANGUAGES] = UI_TEXT(Speed_Calibration);
const char* const Triplog_Reset[NUM_LANGUAGES] = UI_TEXT(Triplog_Reset);
const char* const Units_Speed[NUM_LANGUAGES] = UI_TEXT(Units_Speed);
const char* const Units_Distance[NUM_LANGUAGES] = UI_TEXT(Units_Distance);
const char* const Statute_Miles[NUM_LANGUAGES] = UI_TEXT(Statute_Miles);
const char* const Nautical_Miles[NUM_LANGUAGES] = UI_TEXT(Nautical_Miles);
const char* const Meters_Kilometers[NUM_LANGUAGES] = UI_TEXT(Meters_Kilometers);
const char* const Meters_Nautical_Miles[NUM_LANGUAGES] = UI_TEXT(Meters_Nautical_Miles);
const char* const Feet_Statute_Miles[NUM_LANGUAGES] = UI_TEXT(Feet_Statute_Miles);
const char* const Feet_Nautical_Miles[NUM_LANGUAGES] = UI_TEXT(Feet_Nautical_Miles);
const char* const Speed_kph[NUM_LANGUAGES] = UI_TEXT(Speed_kph);
const char* const Speed_mph[NUM_LANGUAGES] = UI_TEXT(Speed_mph);
const char* const Speed_kts[NUM_LANGUAGES] = UI_TEXT(Speed_kts);

namespace {

constexpr FOURCHARID FCID_TSPD = FCID("TSPD");
constexpr FOURCHARID FCID_SCAS = FCID("SCAS");
constexpr FOURCHARID FCID_SUDS = FCID("SUDS");
constexpr FOURCHARID FCID_SUSP = FCID("SUSP");
constexpr FOURCHARID FCID_SFSP = FCID("SFSP");
constexpr FOURCHARID FCID_ISTW = FCID("ISTW");
constexpr FOURCHARID FCID_BSTW = FCID("BSTW");
constexpr FOURCHARID FCID_ISPD = FCID("ISPD");
constexpr FOURCHARID FCID_BSPD = FCID("BSPD");
constexpr FOURCHARID FCID_STLD = FCID("STLD");
constexpr FOURCHARID FCID_STLT = FCID("STLT");
constexpr FOURCHARID FCID_ITLS = FCID("ITLS");
constexpr FOURCHARID FCID_BTLX = FCID("BTLX");
constexpr FOURCHARID FCID_ISOG = FCID("ISOG");
constexpr FOURCHARID FCID_CCST = FCID("CCST");

constexpr U32 POLL_MS = 1000;
// Five steps up mirror five steps down and none is zero, so the simulated speed wanders without a
// built-in drift. T_SPEED_fSimulatedSpeed takes its index modulo 10, which must stay the length of
// this table.
constexpr float fSpeedIncrement[10] = {1.25f, 1.0f, 0.75f, 0.5f, 0.25f, -0.25f, -0.5f, -0.75f, -1.0f, -1.25f};
constexpr UNIT_TYPE domesticSpeedUnits[] = {U_MPH, U_KNOTS};
constexpr UNIT_TYPE domesticDistanceUnits[] = {U_STAT_MILES, U_NAUT_MILES_FT};

// The same -20..20 percent is written out again in the clamps of vHandleMessage and T_SPEED_vMain;
// change all three together.
const MENU_LIMITS speedCalibrationLimits = {U_NONE, -20.0f, 20.0f, 1.0f};
// Each choices array pairs by position with the values array after it, and vFirstTripSpeed passes
// the lengths as plain numbers. Adding or moving an entry means changing both arrays and that
// count.
const LANG_TEXT domesticSpeedChoices[] = {Speed_mph, Speed_kts};
const U32 domesticSpeedValues[] = {U_MPH, U_KNOTS};
const LANG_TEXT domesticDistanceChoices[] = {Statute_Miles, Nautical_Miles};
const U32 domesticDistanceValues[] = {U_STAT_MILES, U_NAUT_MILES_FT};
const LANG_TEXT speedChoices[] = {Speed_kph, Speed_mph, Speed_kts};
const U32 speedValues[] = {U_KPH, U_MPH, U_KNOTS};
const LANG_TEXT distanceChoices[] = {Meters_Kilometers, Meters_Nautical_Miles, Feet_Statute_Miles,
                                     Feet_Nautical_Miles};
const U32 distanceValues[] = {U_KM, U_NAUT_MILES_M, U_STAT_MILES, U_NAUT_MILES_FT};

SPEED_STATE s_state = T_SPEED_InitialState();
TIMER_INFO* s_pPollTimer = nullptr;
BOOLEAN s_bSystemRunning = FALSE;
BOOLEAN s_bShutDown = FALSE;
// This flag and s_bSpeedDetected go from FALSE to TRUE once and are not cleared, so menus and info
// boxes are registered a single time even if the speed comes and goes.
BOOLEAN s_bWaterSpeedDetected = FALSE;
BOOLEAN s_bSpeedDetected = FALSE;
// Time up to which the trip has been counted; vFirstTripSpeed sets it and vTripUpdate moves it on.
U32 s_u32TripReferenceMs = 0;

// The trip log, written by the poll and by the reset of the menu task.
std::mutex s_tripLock;
TRIP_LOG s_trip = {0.0f, 0, 0};

S32 s32Fetch(FOURCHARID fcid, S32 s32Default) {
  S32 v = 0;
  return H_DATABASE_bFetchS32(fcid, &v, nullptr, nullptr) ? v : s32Default;
}

// Runs at start with default priority and again on CMD_ID_RESET_POS with normal priority.
// T_SPEED_vMain reads the calibration back after the first run instead of assuming the 0 written
// here.
void vSetDefaultSettings(BOOLEAN bForceFactoryDefaults) {
  const U32 prio = bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
  const BOOLEAN bDomestic = MODEL_bDomesticModel();
  if (bDomestic) {
    // Domestic models offer fewer units, so the stored ones are checked against the short lists
    // before the defaults are written.
    H_DATABASE_vCheckForValidUnits(FCID_SUDS, domesticDistanceUnits, 2, U_STAT_MILES);
    H_DATABASE_vCheckForValidUnits(FCID_SUSP, domesticSpeedUnits, 2, U_MPH);
  }
  H_DATABASE_bUpdateEverythingS32(FCID_SCAS, 0, prio, D_PERCENT, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID_SUDS, bDomestic ? U_STAT_MILES : U_KM, prio, D_UNITS, nullptr,
                                  DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID_SUSP, bDomestic ? U_MPH : U_KPH, prio, D_UNITS, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingBoolean(FCID_SFSP, FALSE, prio, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

// Callers hold s_tripLock, so distance and time come from the same moment and a poll cannot
// publish old totals over a reset.
void vPublishTrip(const TRIP_LOG& trip) {
  H_DATABASE_bUpdateEverythingFloat(FCID_STLD, trip.fDistance, P_NORMAL, D_DISTANCE, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID_STLT, trip.u32Time, P_NORMAL, D_TIME, nullptr, DB_TIMEOUT_NEVER);
}

void vPublishAverage(const TRIP_LOG& trip) {
  H_DATABASE_bUpdateEverythingFloat(FCID_ITLS, T_SPEED_fTripAverage(&trip), P_NORMAL, D_SPEED, nullptr,
                                    DB_TIMEOUT_NEVER);
}

// Runs for the first trip speed only. It adds no distance, since no earlier moment exists to
// measure from; it sets the reference time and loads the stored totals that vTripUpdate then
// continues.
void vFirstTripSpeed(float fSpeed) {
  if (MODEL_bDomesticModel()) {
    U_MENU_bRegisterMainSelectorMenu(Units_Speed, Setup, MENU_UNITS_SPEED, FCID_SUSP, 2, domesticSpeedChoices,
                                     domesticSpeedValues, M_BASIC);
    U_MENU_bRegisterMainSelectorMenu(Units_Distance, Setup, MENU_UNITS_DISTANCE, FCID_SUDS, 2,
                                     domesticDistanceChoices, domesticDistanceValues, M_BASIC);
  } else {
    U_MENU_bRegisterMainSelectorMenu(Units_Speed, Setup, MENU_UNITS_SPEED, FCID_SUSP, 3, speedChoices, speedValues,
                                     M_BASIC);
    U_MENU_bRegisterMainSelectorMenu(Units_Distance, Setup, MENU_UNITS_DISTANCE, FCID_SUDS, 4, distanceChoices,
                                     distanceValues, M_BASIC);
  }
  U_MENU_bRegisterMainActionMenu(Triplog_Reset, Setup, MENU_RESET_TRIP_LOG, T_SPEED_vResetTripLog, FALSE, M_BASIC);
  H_DATABASE_bUpdateEverythingVoidPointer(FCID_BTLX, reinterpret_cast<void*>(&IBRF_vRenderTripLogInfoBox), P_NORMAL,
                                          D_POINTER, Triplog, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID_BSPD, FCID_ISPD, P_NORMAL, D_FCID, Info_Speed, DB_TIMEOUT_NEVER);
  BOOLEAN bShown = FALSE;
  H_DATABASE_bFetchBoolean(FCID_SFSP, &bShown, nullptr, nullptr);
  // The stored flag keeps the box from being placed again on later starts, while point-of-sale
  // mode tries every time. The flag is written only when U_INFO_bDisplayInInfoBox succeeds, so a
  // failed attempt is repeated at the next start.
  if ((!bShown || s_state.bPOS_mode) && U_INFO_bDisplayInInfoBox(FCID_BSPD, 4))
    H_DATABASE_bUpdateValueBoolean(FCID_SFSP, TRUE, P_NORMAL);
  L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
  s_u32TripReferenceMs = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  H_DATABASE_bUpdateEverythingFloat(FCID_ISPD, fSpeed, P_NORMAL, D_SPEED, Info_Speed, 2);
  std::lock_guard<std::mutex> hold(s_tripLock);
  s_trip.u32ExcessMs = 0;
  float fDistance = 0.0f;
  U32 u32Time = 0;
  BOOLEAN bValid = FALSE;
  // Each stored total is taken only when it was fetched and is marked valid; otherwise the value
  // in memory stays. The range check that follows is written as a negation because comparisons
  // with NaN are false, so NaN is caught along with negative and huge values.
  if (H_DATABASE_bFetchFloat(FCID_STLD, &fDistance, &bValid, nullptr) && bValid) s_trip.fDistance = fDistance;
  if (H_DATABASE_bFetchU32(FCID_STLT, &u32Time, &bValid, nullptr) && bValid) s_trip.u32Time = u32Time;
  // A stored distance that is no number starts the trip anew.
  if (!(s_trip.fDistance >= 0.0f && s_trip.fDistance < 1e30f)) s_trip.fDistance = 0.0f;
  vPublishAverage(s_trip);
}

void vTripUpdate(float fSpeed) {
  const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  // Time is measured rather than assumed to be POLL_MS, so a late poll still counts in full. After
  // polls without a trip speed, the whole gap is counted at the speed that ends it.
  const U32 elapsed = H_TICK_u32ElapsedTime(s_u32TripReferenceMs, now);
  s_u32TripReferenceMs = now;
  H_DATABASE_bUpdateEverythingFloat(FCID_ISPD, fSpeed, P_NORMAL, D_SPEED, Info_Speed, 2);
  std::lock_guard<std::mutex> hold(s_tripLock);
  T_SPEED_vTripAdvance(&s_trip, fSpeed, elapsed);
  vPublishTrip(s_trip);
  vPublishAverage(s_trip);
}

void vPollSensor(void) {
  // During playback the sensor is not read and T_SPEED_Poll returns an empty result, so live
  // readings do not mix with recorded data and the trip stands still.
  const BOOLEAN bPlayback = s32Fetch(FCID_CCST, 0) == STATE_PLAYBACK;
  float fReading = 0.0f;
  const BOOLEAN bValid = bPlayback ? FALSE : H_SPEED_bGetSpeed(&fReading);
  float fSog = 0.0f;
  BOOLEAN bSogValid = FALSE;
  if (!H_DATABASE_bFetchFloat(FCID_ISOG, &fSog, &bSogValid, nullptr)) bSogValid = FALSE;
  // A failed read is no reading: neither a speed of 0 nor a wheel gone.
  const BOOLEAN bReadFailed = !bPlayback && H_SPEED_bLastReadFailed();
  // T_SPEED_Poll clears the detected flag when there is no valid reading. Saving it here and
  // putting it back after a failed read means one bad read does not cost the next good reading its
  // water speed.
  const BOOLEAN bDetected = s_state.bFirstPaddleWheelDetected;
  const SPEED_POLL p = T_SPEED_Poll(&s_state, bPlayback, bValid, fReading, bSogValid, fSog, rand());
  if (bReadFailed) s_state.bFirstPaddleWheelDetected = bDetected;
  if (p.bWaterSpeed) {
    if (!s_bWaterSpeedDetected) {
      s_bWaterSpeedDetected = TRUE;
      U_MENU_bRegisterMainProgBarMenu(Speed_Calibration, Setup, MENU_SPEED_CALIBRATION, FCID_SCAS,
                                      &speedCalibrationLimits, nullptr, nullptr, Alarm_Percent, M_ADVANCED);
      H_DATABASE_bUpdateEverythingU32(FCID_BSTW, FCID_ISTW, P_NORMAL, D_FCID, Water_Speed, DB_TIMEOUT_NEVER);
      L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
    }
    H_DATABASE_bUpdateEverythingFloat(FCID_ISTW, p.fWaterSpeed, P_NORMAL, D_SPEED, Info_STW, 4);
  }
  // Water speed and trip speed are independent: a valid speed over ground runs the trip even with
  // no paddle wheel fitted.
  if (!p.bTripSpeed) return;
  if (!s_bSpeedDetected) {
    s_bSpeedDetected = TRUE;
    vFirstTripSpeed(p.fTripSpeed);
  } else {
    vTripUpdate(p.fTripSpeed);
  }
}

void vRunSystem(void) {
  // The timer may already have started the system in the inline test state; the modes are then
  // left alone, but the registration below is still needed to follow later state changes.
  if (!s_bSystemRunning) {
    const S32 state = s32Fetch(FCID_CCST, 0);
    if (state == STATE_POINT_OF_SALE) s_state.bPOS_mode = TRUE;
    if (state == STATE_INLINE_TEST) s_state.bInlinetest_mode = TRUE;
    s_bSystemRunning = TRUE;
  }
  H_DATABASE_bRegisterForDataWithConditions(FCID_CCST, M_SPEED, TRUE, FALSE, FALSE);
}

void vHandleMessage(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_SHUTDOWN:
      if (s_pPollTimer) {
        L_TIMER_Stop(s_pPollTimer);
        L_TIMER_Release(s_pPollTimer);
        // Cleared so that a second shutdown message does not release the timer again.
        s_pPollTimer = nullptr;
      }
      s_bShutDown = TRUE;
      break;
    case CMD_ID_NEW_DATA: {
      const auto* p = reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg);
      if (p->FourCharId == FCID_SCAS && p->bValid) {
        // Outside input: a calibration outside the menu's range is held to it.
        s_state.s32Calibration = std::clamp<S32>(p->dbValue.s32Val, -20, 20);
      } else if (p->FourCharId == FCID_CCST) {
        // Follows the state both ways, so simulation ends when point of sale is left. The inline
        // test mode, in contrast, stays set once entered.
        s_state.bPOS_mode = p->dbValue.s32Val == STATE_POINT_OF_SALE ? TRUE : FALSE;
      }
      break;
    }
    case CMD_ID_RESET_POS:
      vSetDefaultSettings(TRUE);
      break;
    case CMD_ID_RUN_SYSTEM:
      vRunSystem();
      break;
    default:
      break;
  }
}

void vOnTimer(void) {
  // A timer signal raised before the timer was stopped can still arrive after shutdown and must
  // not start another poll.
  if (s_bShutDown) return;
  if (!s_bSystemRunning) {
    if (s32Fetch(FCID_CCST, 0) != STATE_INLINE_TEST) return;
    s_state.bInlinetest_mode = TRUE;
    s_bSystemRunning = TRUE;
  }
  vPollSensor();
}

}  // namespace

// The percentage is added to the reading: 5.0 at 10 percent gives 5.5, and at -20 percent 4.0.
float T_SPEED_fCalibrated(float fReading, S32 s32CalibrationPercent) {
  return fReading + static_cast<float>(s32CalibrationPercent) * 0.01f * fReading;
}

float T_SPEED_fSimulatedSpeed(float fSpeed, int nRandom) {
  // The remainder of a negative number is negative in C++, so it is folded into 0..9: -3 gives 7.
  const int i = ((nRandom % 10) + 10) % 10;
  const float f = fSpeed + fSpeedIncrement[i];
  // Leaving 4.0..9.9 on either side restarts at 4.0 instead of stopping at the limit: 9.5 + 1.0 =
  // 10.5 becomes 4.0.
  return f > 9.9f || f < 4.0f ? 4.0f : f;
}

// Distance grows by speed times seconds, so it is in the speed's own length unit. Milliseconds
// short of a full second are carried over, which keeps rounding losses out of the time: 600 left
// over plus 1500 elapsed is 2100, giving 2 seconds and 100 kept.
void T_SPEED_vTripAdvance(TRIP_LOG* t, float fSpeed, U32 u32ElapsedMs) {
  t->fDistance += fSpeed * 0.001f * static_cast<float>(u32ElapsedMs);
  t->u32ExcessMs += u32ElapsedMs;
  while (t->u32ExcessMs > 999) {
    t->u32ExcessMs -= 1000;
    t->u32Time++;
  }
}

float T_SPEED_fTripAverage(const TRIP_LOG* t) {
  // Avoids a division by zero on a new trip; the average stays 0 until one full second has been
  // counted.
  if (t->u32Time == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(t->fDistance) /
                            (static_cast<double>(t->u32Time) + static_cast<double>(t->u32ExcessMs) * 0.001));
}

SPEED_STATE T_SPEED_InitialState(void) { return SPEED_STATE{0, FALSE, FALSE, FALSE, 4.0f}; }

// Works only on its arguments and the state passed in; the caller does the reading and publishing.
// With the wheel already detected, a reading of 4.0, calibration 10 and a valid speed over ground
// of 5.0, water speed is 4.4 and trip speed 5.0; without the speed over ground the trip uses 4.4.
SPEED_POLL T_SPEED_Poll(SPEED_STATE* s, BOOLEAN bPlayback, BOOLEAN bReadingValid, float fReading, BOOLEAN bSogValid,
                        float fSog, int nRandom) {
  SPEED_POLL p{};
  if (bPlayback) return p;
  // A real reading wins over simulation. The simulated one passes through the same calibration and
  // detection steps below.
  if (!bReadingValid && s->bPOS_mode) {
    s->fSimulatedSpeed = T_SPEED_fSimulatedSpeed(s->fSimulatedSpeed, nRandom);
    fReading = s->fSimulatedSpeed;
    bReadingValid = TRUE;
  }
  // Set ahead of the check below, so in the inline test the very first valid reading already
  // yields a water speed.
  if (s->bInlinetest_mode) s->bFirstPaddleWheelDetected = TRUE;
  float fSpeed = 0.0f;
  if (bReadingValid) {
    fSpeed = T_SPEED_fCalibrated(fReading, s->s32Calibration);
    // The first valid reading after a gap only marks the wheel as present; water speed starts with
    // the second in a row. The trip speed below does not wait for this.
    if (!s->bFirstPaddleWheelDetected) {
      s->bFirstPaddleWheelDetected = TRUE;
    } else {
      p.bWaterSpeed = TRUE;
      p.fWaterSpeed = fSpeed;
    }
  } else {
    s->bFirstPaddleWheelDetected = FALSE;
  }
  if (bSogValid) {
    p.bTripSpeed = TRUE;
    p.fTripSpeed = fSog;
  } else if (bReadingValid) {
    p.bTripSpeed = TRUE;
    p.fTripSpeed = fSpeed;
  }
  return p;
}

void T_SPEED_vResetTripLog(void) {
  {
    // The block ends the lock before the key click is signalled. Publishing inside it keeps the
    // zeros in order with the poll's totals; the average follows with the next vTripUpdate.
    std::lock_guard<std::mutex> hold(s_tripLock);
    s_trip.fDistance = 0.0f;
    s_trip.u32Time = 0;
    vPublishTrip(s_trip);
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void IBRF_vRenderTripLogInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang) {
  // Nothing is drawn until a trip speed has been published.
  if (!pBitmap || !ppt || !H_DATABASE_bFetch(FCID_ISPD, nullptr, nullptr, nullptr)) return;
  const S32 x = ppt->x, y = ppt->y;
  const bool bDark = T_INFO_bIsRadarInfoView() || T_INFO_bIsMssView();
  T_INFO_vDrawInfoBar(pBitmap, 158, 101, x, y, bDark ? IBS_ALWAYS_BLACK_BAR : IBS_SEMITRANSPARENT_WHITE_BAR);
  const COLOR line = gCOLOR_pcolColorTable[129];
  // The two lines split the box into distance at upper left, average at upper right and time
  // below. The fields start where the 2-pixel lines end: 65 + 2 = 67 down and 78 + 2 = 80 across.
  const POINT across = {x + 4, y + 65};
  G_BOX_vDrawFilled(pBitmap, line, &across, 150, 2);
  const POINT down = {x + 78, y + 4};
  G_BOX_vDrawFilled(pBitmap, line, &down, 2, 61);
  // The log's mark: a small flag on a staff, top at y + 97.
  const POINT staff = {x + 4, y + 81};
  G_BOX_vDrawFilled(pBitmap, line, &staff, 2, 16);
  const POINT flag = {x + 6, y + 89};
  G_BOX_vDrawFilled(pBitmap, line, &flag, 9, 8);
  // The upper fields sit one pixel higher than the box, but not above the bitmap's top edge: y =
  // 50 gives 49, y = 0 stays 0.
  const S32 yLow = std::max<S32>(0, y - 1);
  T_INFO_nDrawInfoBox(pBitmap, 155, 34, x, y + 67, FCID_STLT, f15x21_font_def_ptr, f15x21_font_def_ptr, IBS_NONE,
                      INSTRUMENTATION_JUSTIFY_RIGHT_NO_TICK, nLang);
  T_INFO_nDrawInfoBox(pBitmap, 78, 63, x, yLow, FCID_STLD, f15x21_font_def_ptr, std_16x17_font_def_ptr, IBS_NONE,
                      INSTRUMENTATION_JUSTIFY_RIGHT_NO_TICK, nLang);
  T_INFO_nDrawInfoBox(pBitmap, 75, 63, x + 80, yLow, FCID_ITLS, f15x21_font_def_ptr, std_16x17_font_def_ptr, IBS_NONE,
                      INSTRUMENTATION_JUSTIFY_RIGHT_NO_TICK, nLang);
}

void T_SPEED_vMain(void) {
  // A TRUE result is treated as the entry having existed already, meaning another owner of the
  // mailbox, and leads to a reset.
  if (H_DATABASE_bUpdateEverythingU32(FCID_TSPD, M_SPEED, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the Speed Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  vSetDefaultSettings(FALSE);
  // Read after the defaults are in place and before the first poll; later changes arrive as
  // messages through the registration that follows.
  s_state.s32Calibration = std::clamp<S32>(s32Fetch(FCID_SCAS, 0), -20, 20);
  if (!H_DATABASE_bRegisterForDataWithConditions(FCID_SCAS, M_SPEED, TRUE, FALSE, FALSE)) {
    ERROR_error(__FILE__, __LINE__, "T_SPEED: Database problem");
    U_RESET_vReset(FALSE, FALSE);
  }
  H_SPEED_vInit();
  s_pPollTimer = L_TIMER_Allocate();
  if (!s_pPollTimer || !L_TIMER_Start(s_pPollTimer, POLL_MS, POLL_MS, SEMA_TIMER_SPEED)) {
    ERROR_error(__FILE__, __LINE__, "T_SPEED: no timer");
    U_RESET_vReset(FALSE, FALSE);
  }
  static const SEMA waitList[] = {SEMA_MBOX_SPEED, SEMA_TIMER_SPEED, 0};
  for (;;) {
    if (L_SEMA_WaitMultiple(waitList) == SEMA_TIMER_SPEED) {
      vOnTimer();
      continue;
    }
    // The mailbox is emptied on each wake-up, so messages that piled up do not wait for further
    // signals. Every message is disposed of here, so vHandleMessage must not keep a pointer to it.
    while (RTXCMSG* raw = L_MBOX_Receive(M_SPEED)) {
      auto* msg = reinterpret_cast<GENERIC_MESSAGE*>(raw);
      vHandleMessage(msg);
      H_MEMORY_vDumpMail(msg);
    }
  }
}
