// The navigation engine tick.
//
// Runs once a second on the navigation task only, so its statics need no
// lock of their own. The current track is shared with the chart overlays
// under RES_NAV_DATA: the tick takes it without waiting for the track point
// (a busy lock drops the point, never stalls the tick), waiting for the
// distance to the final point; RES_AIS_DATA (68) for the AIS walk; never
// two at once. Missing inputs leave their outputs unwritten: a readout keeps
// its last value rather than show a guess. Every point the tick adds in the
// normal-run state goes to the current track's flash log under the same
// hold of RES_NAV_DATA, so the log never lags the ring by a whole point.
#include "nav/t_nav_tick.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <type_traits>

#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "motorlink/t_glidra.h"
#include "nav/nv_calc.h"
#include "nav/t_nav.h"
#include "nav/t_nav_end.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_sim.h"
#include "nav/u_nav.h"
#include "navdata/t_nav_crtrack.h"
#include "navdata/t_nav_data.h"
#include "nav/t_nmea_ais.h"
#include "system/h_database.h"
#include "system/h_keyboard.h"
#include "platform/h_tick.h"
#include "system/u_convert.h"
#include "ui/u_keyboard.h"

namespace {

constexpr double NO_TIME_S = 359940.0;  // 99 h 59 min: shown as no time
constexpr U32 EXIT_KEY_MASK = 8;
// An east-west difference above half a turn is shorter the other way round. With x at 20000000 and
// -20000000 the difference of 40000000 loses one TURN and becomes -76600.
constexpr S32 HALF_TURN = 20038300;
constexpr S32 TURN = 40076600;

TRACK s_CurrentTrack{};
BOOLEAN s_bTrackEnable = TRUE;
U32 s_u32ZoomKeyDownTime = 0;
// Counts ticks since the last point was due and attempted. A tick stopped by the distance test
// leaves it as it is, so the next tick tests again at once.
U32 s_nTrackTickCounter = 0;
// Set while the time left is short, even after the layer has gone; the next flag tells whether the
// layer is still up. With one flag alone the warning would come back on the tick after it was
// withdrawn.
BOOLEAN s_bTrackingMemoryWarning = FALSE;
BOOLEAN s_bTrackingMemoryWarningDisplayed = FALSE;
U8 s_u8TrackingMemoryWarningTime = 0;
BOOLEAN s_bAddPowerOnGapPoint = TRUE;
BOOLEAN s_bFTCNavOn = FALSE;
POINT ptPrevBoatMM{};
// -1 means no distance is being measured: the next navigating tick then only notes the boat's
// position and starts from 0.
float s_fDistTraveled = -1.0f;
U32 s_u32NavStartTime = 0;
U32 s_u32AisExamined = 0;
U32 s_u32LastTickMs = 0;
U32 s_u32WorstGapMs = 0;

// A stored value counts even when stale, unless bNeedValid asks for a valid one. Types other than
// float, S32 and U32 go to the Boolean fetch.
template <typename T>
bool Fetch(FOURCHARID id, T* p, bool bNeedValid = false) {
  BOOLEAN bValid = FALSE;
  BOOLEAN bOk = FALSE;
  // Only the branch for T is compiled. A plain if would have to compile all four, and T* does not
  // fit the other fetches.
  if constexpr (std::is_same_v<T, float>) bOk = H_DATABASE_bFetchFloat(id, p, &bValid, nullptr);
  else if constexpr (std::is_same_v<T, S32>) bOk = H_DATABASE_bFetchS32(id, p, &bValid, nullptr);
  else if constexpr (std::is_same_v<T, U32>) bOk = H_DATABASE_bFetchU32(id, p, &bValid, nullptr);
  else bOk = H_DATABASE_bFetchBoolean(id, p, &bValid, nullptr);
  return bOk && (!bNeedValid || bValid);
}

// The array of 5 is four characters and the terminator, so an id literal of another length does
// not compile.
void PutFloat(const char (&id)[5], double v, DATA_TYPE kind) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), (float)v, P_NORMAL, kind, nullptr, DB_TIMEOUT_NEVER);
}
void PutBool(const char (&id)[5], BOOLEAN v) {
  H_DATABASE_bUpdateEverythingBoolean(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}
void PutS32(const char (&id)[5], S32 v, DATA_TYPE kind) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, kind, nullptr, DB_TIMEOUT_NEVER);
}
void PutU32(const char (&id)[5], U32 v, DATA_TYPE kind) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, kind, nullptr, DB_TIMEOUT_NEVER);
}

// fmod(a - b + 360, 360) for any a and b.
double Diff(double a, double b) { return nv_RoundTo360(a - b); }
double Rad(double deg) { return deg * M_PI / 180.0; }

// Distance along the course dCourse, which has to be the bearing between the two points. The
// result is in internal distance units, like the limits it is compared with.
double RhumbDistance(const POINT& from, const POINT& to, double dCourse) {
  POSITION a{}, b{};
  nv_MeterToDegr(&from, &a);
  nv_MeterToDegr(&to, &b);
  double dMiles = 0.0;
  nv_CalcDistance(&a, &b, dCourse, &dMiles);
  // A NaN or infinity here would spread to every readout and alarm test worked out from the
  // distance.
  if (!std::isfinite(dMiles)) dMiles = 0.0;
  return dConvertToInternal(dMiles, D_DISTANCE, U_NAUT_MILES);
}

// Returns -1 for no time: when not closing on the target, or when the result reaches NO_TIME_S. A
// distance of 1000 at speed 2.5 gives 400; 720000 at 2 gives 360000, which is over the limit, so
// -1.
S32 TimeToGo(double dDistance, double dSpeed) {
  // Written as a negated comparison so that a NaN speed is refused too.
  if (!(dSpeed > 0.0)) return -1;
  const double t = dDistance / dSpeed;
  if (!std::isfinite(t) || t >= NO_TIME_S) return -1;
  return (S32)std::lrint(t);
}

// The caller holds RES_NAV_DATA. On false *ppt is untouched, so callers that go on regardless keep
// their initial value.
bool WaypointPoint(U16 id, POINT* ppt) {
  const WAYPOINT* p = T_NAV_pGetWaypoint(id);
  if (p == nullptr || p->u8Status == WPT_STATUS_FREE || p->u8Status > WPT_STATUS_MOB) return false;
  *ppt = p->pt;
  return true;
}

// For single lookups. The sum over the remaining legs holds the lock itself and calls
// WaypointPoint directly.
bool LockedWaypointPoint(U16 id, POINT* ppt) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  return WaypointPoint(id, ppt);
}

U16 TrackDepth() {
  float f = 0.0f;
  if (!Fetch(FCID("IDEP"), &f)) return 0;
  // The upper bound times 100 is 65535, the largest U16. A depth of 12.34 is stored as 1234, and a
  // missing one as 0.
  const double d = std::clamp((double)f, 0.0, 655.35);
  return (U16)std::lrint(d * 100.0);
}

void TrackMemoryWarning(float fInterval) {
  // Seconds of recording left if a point is added at each interval. At 5 s a point, 120 free
  // entries make 600 and no warning; 119 make 595 and raise it.
  const double dLeft = fInterval * (double)(MAX_TRACK_DELTAS + 1 - s_CurrentTrack.sHeader.u16Count);
  if (dLeft >= 600.0) {
    s_bTrackingMemoryWarning = FALSE;
    return;
  }
  if (!s_bTrackingMemoryWarning) {
    U_VIEW_bRegisterLayer(T_NAV_vTrackMemoryWarning, INFO_TRACKING_MEMORY_WARNING_LAYER, USED_BY_ALL, 0, 0, TRUE,
                          nullptr, nullptr, nullptr);
    U_KEYBOARD_bRegisterKeys(M_NAV, EXIT_KEY_MASK, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
    s_u8TrackingMemoryWarningTime = 0;
    s_bTrackingMemoryWarning = TRUE;
    s_bTrackingMemoryWarningDisplayed = TRUE;
  }
  // The call that raises the warning already counts as 1, so the eleventh call withdraws it. Calls
  // come only on ticks where a point is due, not necessarily once a second.
  if (s_bTrackingMemoryWarningDisplayed && ++s_u8TrackingMemoryWarningTime > 10) {
    U_VIEW_bUnRegisterLayer(INFO_TRACKING_MEMORY_WARNING_LAYER);
    s_bTrackingMemoryWarningDisplayed = FALSE;
    U_KEYBOARD_bUnregisterKeys(M_NAV, EXIT_KEY_MASK);
  }
}

}  // namespace

// A gap's marker pair and the step after it go as one append.
void T_NAV_vAddCurrentTrackPointsToNVRAM(U16 first) {
  const TRACK_HEADER& h = s_CurrentTrack.sHeader;
  // The first point of a track needs no delta, so n points have n - 1 deltas and the last index is
  // first + n - 2. A lone point with first delta 0 wraps to 0xFFFF: there is no delta to copy.
  U16 last = (U16)(h.u16FirstDelta + h.u16Count - 2);
  if (last == 0xFFFF) {
    T_NAV_NVRAM_vAddCurrentTrackPoint(&s_CurrentTrack, first == 0xFFFF ? 0 : first, 0xFFFF, FALSE);
    return;
  }
  if (last > MAX_TRACK_DELTAS - 1) last = (U16)(last - MAX_TRACK_DELTAS);
  if (first == 0xFFFF) first = 0;
  // The entries from first to last inclusive. When the range runs over the ring's end the
  // difference is negative and one ring length puts it right: from MAX_TRACK_DELTAS - 1 to 1 gives
  // 3.
  S32 n = last - first + 1;
  if (last + 1 < first) n += MAX_TRACK_DELTAS;
  for (U32 guard = 0; n > 0 && guard <= (U32)MAX_TRACK_DELTAS; guard++) {
    const U16 i = (U16)(first % MAX_TRACK_DELTAS);
    const BOOLEAN bGap = U_NAV_bTrackDeltaIsGapPoint(&s_CurrentTrack, i);
    T_NAV_NVRAM_vAddCurrentTrackPoint(&s_CurrentTrack, i, last, bGap);
    // The marker pair and its following step fill three entries and were passed on together, so
    // all three are skipped. Going on by one would copy parts of the gap as ordinary steps.
    const U16 step = bGap ? 3 : 1;
    first = (U16)((i + step) % MAX_TRACK_DELTAS);
    n -= step;
  }
}

namespace {

// The CPSP modes in which TrackStep takes points off the track instead of adding them. A missing
// CPSP leaves mode 1, which adds.
bool PlayingBackward(U32 mode) { return (mode >= 2 && mode <= 5) || mode == 12; }

// Each test that fails ends the step for this tick: playback direction, recording interval,
// position fix item, then distance moved. Only a point that passes them all reaches the lock.
void TrackStep(const POINT& B, S32 state, bool bHaveState) {
  if (bHaveState && state == STATE_PLAYBACK) {
    U32 mode = 1;
    Fetch(FCID("CPSP"), &mode);
    if (PlayingBackward(mode)) {
      L_MUTEX_Hold hold(RES_NAV_DATA);
      U_NAV_bRemoveTrackPoint(&s_CurrentTrack, B);
      return;
    }
  }
  U32 glmd = 0;
  Fetch(FCID("GLMD"), &glmd);
  if (glmd == 9) {
    // Recording stops while GLMD is 9. Setting the flag on each such tick makes the first point
    // afterwards open a new segment, not a line across the pause.
    s_bAddPowerOnGapPoint = TRUE;
    s_bFTCNavOn = TRUE;
  } else {
    s_bFTCNavOn = FALSE;
  }
  s_nTrackTickCounter++;
  U32 snti = 0;
  if (!Fetch(FCID("SNTI"), &snti) || s_bFTCNavOn || s_nTrackTickCounter < snti) return;
  U32 ipfi = 0;
  if (!Fetch(FCID("IPFI"), &ipfi, true) || ipfi == 0) return;
  // Ahead of the distance test, so the warning also appears and times out while the boat lies
  // still.
  TrackMemoryWarning((float)snti);

  const TRACK_HEADER& h = s_CurrentTrack.sHeader;
  const POINT last = h.u16Count != 0 ? h.ptLast : POINT{0, 0};
  // Widened to 64 bits because the difference of two S32 values can overflow.
  S64 dx = (S64)last.x - B.x;
  if (dx > HALF_TURN) dx -= TURN;
  else if (dx < -HALF_TURN) dx += TURN;
  const S64 dy = (S64)last.y - B.y;
  float sntd = 5.0f;
  if (!Fetch(FCID("SNTD"), &sntd)) sntd = 5.0f;
  const double dMetres = dConvertFromInternal(sntd, D_DISTANCE, U_METRES);
  // Turns the minimum distance into map units at the boat's latitude. The integer division drops
  // the fraction: a scaling of 1000 and 5 metres give 5000 / 1024 = 4.
  const S32 r = (S32)(std::lrint(U_NAV_u16ScalingMMPerKm(B.y) * dMetres) / 1024);
  const POINT ptMove{(S32)std::clamp<S64>(dx, INT32_MIN, INT32_MAX), (S32)std::clamp<S64>(dy, INT32_MIN, INT32_MAX)};
  if (U_NAV_bDistanceLessThanOrEqual(ptMove, r)) return;

  BOOLEAN bGap = FALSE;
  if (s_bAddPowerOnGapPoint) {
    s_bAddPowerOnGapPoint = FALSE;
    bGap = TRUE;
  }
  const U16 u16Depth = TrackDepth();
  const ERC rc = L_MUTEX_Lock(RES_NAV_DATA);
  if (rc != -lsMUTEX_BUSY && rc != -lsMUTEX_INVALID) {
    const TRACK_HEADER& th = s_CurrentTrack.sHeader;
    // Taken before the add, as it is the index the next delta will get. With first delta 0 and 5
    // points it is 4; after a plain add the count is 6 and the last index is also 4, so one entry
    // is copied. An empty track gives 0xFFFF, which must skip the modulo to stay recognisable.
    U16 first = (U16)(th.u16FirstDelta + th.u16Count - 1);
    if (first != 0xFFFF) first = (U16)(first % MAX_TRACK_DELTAS);
    if (s_bTrackEnable) {
      U_NAV_vAddTrackPoint(&s_CurrentTrack, B, u16Depth, bGap);
      if (th.u16Count % 50 == 0) log_me("navigation: current track of %u points", (unsigned)th.u16Count);
    }
    // Simulated and played-back positions enter the ring but not the flash log.
    if (s_bTrackEnable && bHaveState && state == STATE_NORMAL_RUN) T_NAV_vAddCurrentTrackPointsToNVRAM(first);
    L_MUTEX_Unlock(RES_NAV_DATA);
  }
  // Also cleared when the lock was busy, so the next attempt waits a full interval.
  s_nTrackTickCounter = 0;
}

}  // namespace

namespace {

void AisWalk() {
  BOOLEAN bAis = FALSE;
  // Cleared before the SAIS test, so the count reads 0 while AIS is off.
  s_u32AisExamined = 0;
  if (!Fetch(FCID("SAIS"), &bAis) || !bAis) return;
  L_MUTEX_Hold hold(RES_AIS_DATA);
  // The closest approaches for the boat as it is now: worked out here once
  // a second at most, whatever the receiver's rate.
  T_NMEA_vAisRefreshCollisionValues();
  ais_DeviceInfo* p = nullptr;
  // Bounded: each step either removes a target or moves on.
  for (int i = 0, guard = 0; guard < 100000 && T_NMEA_bScanAisPoints(i, &p); guard++) {
    // The index stays put after a removal, because the next target is then found at i. Advancing
    // would skip it.
    if (T_NMEA_bAisCheckTimeout(p, i)) continue;
    s_u32AisExamined++;
    T_NAV_vUpdateAisAlarm(T_NMEA_bAisHasAlarm(p) != FALSE ? TRUE : FALSE, p);
    i++;
  }
}

bool NavLog() {
  static const bool bLog = [] {
    const char* env = getenv("PELVAR_NAV_LOG");
    return env != nullptr && env[0] != '\0' && std::string_view(env) != "0";
  }();
  return bLog;
}

void LogTickGap() {
  if (!NavLog()) return;
  const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  if (s_u32LastTickMs != 0) {
    // Unsigned subtraction stays right when the free-running timer wraps.
    const U32 gap = now - s_u32LastTickMs;
    if (gap > s_u32WorstGapMs) s_u32WorstGapMs = gap;
    log_me("navigation tick: gap %u ms, worst %u ms", (unsigned)gap, (unsigned)s_u32WorstGapMs);
  }
  s_u32LastTickMs = now;
}

// Step 9: the outputs of the navigation under way.
void NavigationOutputs(POINT B, U32 inip, bool bGlidraNav, bool bTrekla, bool bDrift) {
  float loc = 0, larr = 0, T = 0, S = 0, Hdg = 0;
  U32 idwp = 0;
  BOOLEAN sncm = FALSE, ccnc = FALSE;
  // While the motor steers a route or a path, the off-course and arrival limits come from its own
  // items.
  const bool bMotorLimits = bGlidraNav && (bTrekla || inip != 0);
  // These inputs are needed together. If one is missing no output below is written, and only the
  // drift alarm can still be raised.
  if (!Fetch(bMotorLimits ? FCID("SIOC") : FCID("SNAO"), &loc) ||
      !Fetch(bMotorLimits ? FCID("SIAA") : FCID("SNAA"), &larr) || !Fetch(FCID("IDWP"), &idwp) ||
      !Fetch(FCID("TRKQ"), &T) || !Fetch(FCID("ISOG"), &S, true) || !Fetch(FCID("IHDG"), &Hdg, true) ||
      !Fetch(FCID("SNCM"), &sncm) || !Fetch(FCID("CCNC"), &ccnc)) {
    T_NAV_vUpdateAlarms(FALSE, bDrift, FALSE, FALSE, T_NAV_vOnArrival);
    return;
  }
  float ihdc = 0;
  const double H = Fetch(FCID("IHDC"), &ihdc) ? ihdc : Hdg;

  const ROUTE_V3* pRoute = T_NAV_pGetCurrentRoute();
  const U32 nCount = pRoute->nCount;
  POINT P{};
  double Brg = 0.0;
  if (bTrekla) {
    T_GLIDRA_vGetTreklaTargetPt(&P);
    Brg = T_GLIDRA_u32GetGlidraBearingDeg();
  } else {
    LockedWaypointPoint((U16)idwp, &P);
    nv_RouteAngle(&B, &P, &Brg);
  }
  PutFloat("IBRG", Brg, D_HEADING);
  const double D = RhumbDistance(B, P, Brg);
  const double dMotorRemain = dConvertToInternal(T_GLIDRA_u32GetGlidraRemainDistFt(), D_DISTANCE, U_FEET);
  // On a motor path the distance to go follows the path as the motor reports it. D stays the
  // direct distance to the target and still serves cross-track error and arrival.
  const double dToGo = bTrekla ? dMotorRemain : D;
  PutFloat("IDTG", dToGo, D_DISTANCE);
  const double a = Diff(T, Brg);
  // Signed by side: with D at 1000, an angle of 30 degrees gives 500 and 330 gives -500.
  const double xte = std::sin(Rad(a)) * D;
  PutFloat("IXTE", xte, D_DISTANCE);
  // The part of the speed that points at the target: 4 at 60 degrees off gives 2. Heading away
  // makes it negative, and TimeToGo then returns -1.
  const double V = std::cos(Rad(Diff(H, Brg))) * S;
  PutFloat("IDCV", V, D_SPEED);
  const S32 ttg = TimeToGo(dToGo, V);
  PutS32("ITTG", ttg, D_TIME);

  bool ace = larr > D;
  // Beyond 90 degrees from TRKQ the target lies behind the boat, so its perpendicular has been
  // passed.
  bool ppd = a >= 90.0 && a <= 270.0;
  bool bArrivalWritten = true;
  // The route's last waypoint with SNCM on, for example INIP 3 of 4 points. Arrival then latches
  // CCNC, which nothing here clears, and both flags are dropped so that no arrival alarm follows.
  if (sncm && inip != 0 && nCount == inip + 1) {
    if (ace || ppd) ccnc = TRUE;
    ace = ppd = false;
    bArrivalWritten = false;
  } else {
    if (bGlidraNav) {
      ppd = false;
      // Under motor navigation arrival counts only at the route's last point or at a path's
      // target.
      ace = inip != 0 ? (inip + 1 == nCount && ace) : (bTrekla && ace);
    }
    PutBool("IACE", ace);
    PutBool("IPPD", ppd);
  }
  PutBool("CCNC", ccnc);

  double dtf = dMotorRemain;
  if (!bTrekla) {
    dtf = D;
    L_MUTEX_Hold hold(RES_NAV_DATA);
    // Adds the legs after the current target: INIP 1 of 4 points adds legs 1-2 and 2-3. A leg with
    // an unusable end is left out of the sum.
    for (U32 i = inip; i + 1 < nCount && i + 1 < (U32)MAX_ROUTE_POINTS; i++) {
      POINT p1{}, p2{};
      if (WaypointPoint(pRoute->anWaypoint[i], &p1) && WaypointPoint(pRoute->anWaypoint[i + 1], &p2))
        dtf += T_NAV_fDistanceBetweenPoints(&p1, &p2);
    }
  }
  PutFloat("IDTF", dtf, D_DISTANCE);
  const S32 ttf = TimeToGo(dtf, V);
  PutS32("ITTF", ttf, D_TIME);

  POINT ptOWT{};
  U32 u32TimeOWT = 0;
  T_NAV_vGetLegStart(&ptOWT, &u32TimeOWT);
  double cmg = 0.0;
  POINT ptOrigin{};
  if (bTrekla) {
    nv_RouteAngle(&ptOWT, &B, &cmg);
    PutFloat("ICMG", cmg, D_HEADING);
  } else if (inip >= 1 && inip < (U32)MAX_ROUTE_POINTS && LockedWaypointPoint(pRoute->anWaypoint[inip - 1], &ptOrigin)) {
    nv_RouteAngle(&ptOrigin, &B, &cmg);
    PutFloat("ICMG", cmg, D_HEADING);
  }
  const bool bMob = T_NAV_bIsMOBInProgress() != FALSE;
  PutFloat("IVMG", bMob ? 0.0 : std::cos(Rad(Diff(H, T))) * S, D_SPEED);

  double progress = 0.0;
  {
    double q = 0.0, r = 0.0;
    nv_RouteAngle(&ptOWT, &B, &q);
    POINT X = P;
    bool bHaveX = bTrekla || (inip < (U32)MAX_ROUTE_POINTS && LockedWaypointPoint(pRoute->anWaypoint[inip], &X));
    if (bHaveX) {
      nv_RouteAngle(&ptOWT, &X, &r);
      // The boat's way from the leg start, projected on the line to the target: 100 made good at
      // 60 degrees off counts as 50.
      progress = std::cos(Rad(Diff(r, q))) * T_NAV_fDistanceBetweenPoints(&ptOWT, &B);
    }
  }
  U32 idtm = 0;
  Fetch(FCID("IDTM"), &idtm);
  // Signed, so a clock set back gives a negative time, which the tests below turn away instead of
  // a huge one.
  const S64 legTime = (S64)idtm - u32TimeOWT;
  if (s_u32NavStartTime == 0) s_u32NavStartTime = idtm;
  PutS32("IETM", (S32)(idtm - s_u32NavStartTime), D_TIME);
  // Too short a way or time would give a meaningless average, so the item is deleted and no old
  // speed stays on show.
  if (progress > 5.0 && legTime > 5) PutFloat("ISMG", progress / (double)legTime, D_SPEED);
  else H_DATABASE_vDeleteEntry(FCID("ISMG"));
  PutU32("IETA", ttg == -1 ? 0xFFFFFFFFu : idtm + (U32)ttg, D_DATETIME);
  PutU32("IETF", ttf == -1 ? 0xFFFFFFFFu : idtm + (U32)ttf, D_DATETIME);

  if (bMob) {
    PutU32("MOBT", legTime >= (S64)NO_TIME_S || legTime < 0 ? 0xFFFFFFFFu : (U32)legTime, D_LONG_TIME);
    T_NAV_vUpdateAlarms(FALSE, bDrift, FALSE, FALSE, T_NAV_vOnArrival);
    return;
  }

  bool bOCA = false;
  const double dLimitDist = D;
  // A limit of 0 turns the off-course test off.
  if (loc != 0.0f && !T_GLIDRA_bIsNavigationPaused()) {
    if (xte < -loc || xte > loc) {
      bOCA = true;
    } else if (!bArrivalWritten && a >= 90.0 && a <= 270.0 && dLimitDist > loc) {
      bOCA = true;
    } else {
      POINT O{};
      bool bHaveO = true;
      if (bTrekla) {
        T_GLIDRA_vGetTreklaOriginPt(&O);
      } else {
        U32 iowp = 0;
        bHaveO = Fetch(FCID("IOWP"), &iowp) && LockedWaypointPoint((U16)iowp, &O);
      }
      if (bHaveO) {
        double c = 0.0;
        nv_RouteAngle(&B, &O, &c);
        const double b = Diff(T, c);
        // The origin lies ahead along TRKQ, so the boat is still short of the leg's start. TRKQ 10
        // and a bearing of 350 to the origin give 20, which counts once the origin is farther than
        // the limit.
        bOCA = (b < 90.0 || b > 270.0) && RhumbDistance(B, O, c) > loc;
      }
    }
  }
  if (bGlidraNav) {
    // Arrival and off-course go through the Glidra alarms here, so both are FALSE and no arrival
    // routine is passed. Arrival takes precedence over off-course in the next call.
    T_NAV_vUpdateAlarms(FALSE, bDrift, ppd, FALSE, nullptr);
    T_NAV_vUpdateGlidraAlarms(ace, ace ? FALSE : bOCA);
  } else {
    T_NAV_vUpdateAlarms(bOCA, bDrift, ppd, ace, T_NAV_vOnArrival);
  }
}

}  // namespace

TRACK* T_NAV_pGetCurrentTrack(void) { return &s_CurrentTrack; }
void T_NAV_vSetTrackEnable(BOOLEAN bEnable) { s_bTrackEnable = bEnable; }
BOOLEAN T_NAV_bTrackEnabled(void) { return s_bTrackEnable; }
void T_NAV_vAddGapBeforeNextTrackPoint(void) { s_bAddPowerOnGapPoint = TRUE; }
void T_NAV_vSetZoomKeyDownTime(U32 u32Milliseconds) { s_u32ZoomKeyDownTime = u32Milliseconds; }
U32 T_NAV_u32ZoomKeyDownTime(void) { return s_u32ZoomKeyDownTime; }
BOOLEAN T_NAV_bTrackMemoryWarningShown(void) { return s_bTrackingMemoryWarningDisplayed; }

BOOLEAN T_NAV_bDismissTrackMemoryWarning(void) {
  // s_bTrackingMemoryWarning stays set after a dismissal, so the warning does not return until
  // there has been room again.
  if (!s_bTrackingMemoryWarning || !s_bTrackingMemoryWarningDisplayed) return FALSE;
  U_VIEW_bUnRegisterLayer(INFO_TRACKING_MEMORY_WARNING_LAYER);
  s_bTrackingMemoryWarningDisplayed = FALSE;
  return TRUE;
}
U32 T_NAV_u32AisTargetsExamined(void) { return s_u32AisExamined; }


// Holds RES_NAV_DATA because the track is shared. The tick-gap timing is left running.
void T_NAV_vResetEngineTick(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  U_NAV_vClearTrack(&s_CurrentTrack.sHeader);
  s_bTrackEnable = TRUE;
  s_u32ZoomKeyDownTime = 0;
  s_nTrackTickCounter = 0;
  s_bTrackingMemoryWarning = s_bTrackingMemoryWarningDisplayed = FALSE;
  s_u8TrackingMemoryWarningTime = 0;
  s_bAddPowerOnGapPoint = TRUE;
  s_bFTCNavOn = FALSE;
  ptPrevBoatMM = POINT{};
  s_fDistTraveled = -1.0f;
  s_u32NavStartTime = 0;
  s_u32AisExamined = 0;
}

void T_NAV_vEngineTick(void) {
  LogTickGap();
  U32 idtm = 0;
  Fetch(FCID("IDTM"), &idtm);

  // Ahead of the position test, so a held zoom key works without a position. Clearing the time
  // makes one press report once, from 1800 ms on.
  if (s_u32ZoomKeyDownTime != 0 &&
      H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - s_u32ZoomKeyDownTime > 1799u) {
    PutBool("KZHD", TRUE);
    s_u32ZoomKeyDownTime = 0;
  }

  S32 lat = 0, lon = 0;
  // A coordinate of exactly 0 counts as no position. Leaving here also skips the alarms, the AIS
  // walk and the cursor.
  if (!Fetch(FCID("ILAT"), &lat, true) || !Fetch(FCID("ILON"), &lon, true) || lat == 0 || lon == 0) return;
  POINT B{lon, lat};

  S32 state = 0;
  const bool bHaveState = Fetch(FCID("CCST"), &state);
  if (bHaveState && (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE)) {
    float f = 0;
    U32 t = 0;
    // Only tests that the simulator's inputs exist; the values themselves are not used. The
    // position is then read again so that the rest of the tick works from the stepped boat.
    if (Fetch(FCID("ISOG"), &f) && Fetch(FCID("IHDG"), &f) && Fetch(FCID("IDTM"), &t)) {
      T_NAV_vStepBoatSimulation(&B);
      S32 x = 0, y = 0;
      if (Fetch(FCID("ILON"), &x) && Fetch(FCID("ILAT"), &y)) B = POINT{x, y};
    }
  }

  // Must come before B is replaced by the motor's path point below, so that the track records the
  // boat's own position.
  TrackStep(B, state, bHaveState);

  BOOLEAN glno = FALSE;
  Fetch(FCID("GLNO"), &glno);
  const bool bGlidraNav = glno != FALSE;
  U32 glmd = 0;
  const bool bTrekla = bGlidraNav && Fetch(FCID("GLMD"), &glmd) && (glmd == 1 || glmd == 2);
  if (bTrekla) T_GLIDRA_vGetTreklaCurrentPt(&B);

  U32 inip = 0;
  const bool bNavigating = Fetch(FCID("INIP"), &inip) && inip != 0;
  if (bNavigating && !bGlidraNav) {
    if (s_fDistTraveled == -1.0f) {
      s_fDistTraveled = 0.0f;
    } else {
      // Adds the straight step since the last tick, so IDST is first written on the second
      // navigating tick.
      s_fDistTraveled += T_NAV_fDistanceBetweenPoints(&ptPrevBoatMM, &B);
      H_DATABASE_bUpdateValueFloat(FCID("IDST"), s_fDistTraveled, P_NORMAL);
    }
    ptPrevBoatMM = B;
  } else {
    s_fDistTraveled = -1.0f;
  }
  if (!bNavigating) s_u32NavStartTime = 0;

  bool bDrift = false;
  float cnda = 0;
  S32 dlx = 0, dly = 0;
  // CNDA is the allowed distance from the anchor point; if it is missing or not above 0, there is
  // no drift alarm.
  if (Fetch(FCID("CNDA"), &cnda) && cnda > 0 && Fetch(FCID("IDLN"), &dlx) && Fetch(FCID("IDLT"), &dly)) {
    const POINT anchor{dlx, dly};
    double c = 0.0;
    nv_RouteAngle(&B, &anchor, &c);
    bDrift = RhumbDistance(B, anchor, c) > cnda;
  }

  if (bNavigating || bTrekla)
    NavigationOutputs(B, inip, bGlidraNav, bTrekla, bDrift);
  else
    T_NAV_vUpdateAlarms(FALSE, bDrift, FALSE, FALSE, T_NAV_vOnArrival);

  // After NavigationOutputs, so that the 0 replaces the time it has just written.
  if (bGlidraNav && T_GLIDRA_bIsNavigationPaused()) PutS32("ITTG", 0, D_TIME);

  AisWalk();

  BOOLEAN icac = FALSE;
  S32 clt = 0, cln = 0;
  // A cursor over sonar history no positioned ping has filled stands at
  // (0, 0): not a place to measure from the boat.
  if (Fetch(FCID("ICAC"), &icac) && icac && Fetch(FCID("ICLT"), &clt) && Fetch(FCID("ICLN"), &cln) &&
      (clt != 0 || cln != 0)) {
    const POINT cursor{cln, clt};
    T_NAV_vUpdateCursorDistAndBearing(&B, &cursor);
    if (NavLog()) {
      float fDist = 0, fBrg = 0;
      Fetch(FCID("ICBD"), &fDist);
      Fetch(FCID("ICBH"), &fBrg);
      // The cursor's position as its readouts show it (the map datum, the
      // position format), the font's degree sign as a blank for the log.
      float fLat = 0, fLon = 0;
      S32 s32Format = F_DD_MM_MMM;
      Fetch(FCID("ICTD"), &fLat);
      Fetch(FCID("ICND"), &fLon);
      Fetch(FCID("SIPF"), &s32Format);
      char acLat[U_NAV_POSITION_TEXT_SIZE], acLon[U_NAV_POSITION_TEXT_SIZE];
      U_NAV_vFormatPosition(D_POSITION_LAT, fLat, acLat, (NAV_FORMAT_ENUM)s32Format, 0, IPS_SPACE);
      U_NAV_vFormatPosition(D_POSITION_LON, fLon, acLon, (NAV_FORMAT_ENUM)s32Format, 0, IPS_SPACE);
      for (char* pc : {acLat, acLon})
        for (; *pc != 0; pc++)
          if (*pc == '\xBA') *pc = ' ';
      log_me("navigation tick: cursor %.1f m, bearing %.0f, at %s %s", fDist, fBrg, acLat, acLon);
    }
  }
}
