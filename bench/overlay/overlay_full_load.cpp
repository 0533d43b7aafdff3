/*
 * Switches on the settings the overlays read, then writes synthetic data straight into the shared
 * navigation arrays and passes track points and AIS targets through their own modules. One seeded
 * generator feeds waypoints, paths, track and targets in that order, so an extra draw anywhere
 * shifts all positions after it. Routes hold waypoint indices, not positions, and so depend on the
 * waypoint fill. The base folder, database and unit conversion are set up before any setting is
 * written.
 */
#include "overlay_full_load.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "graphics/nv_mercator.h"
#include "nav/t_nav_tick.h"
#include "nav/t_nmea_ais.h"
#include "nav/u_nav.h"
#include "nav/u_nav_track.h"
#include "navdata/t_nav_data.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace overlay_bench {

// The array reference accepts just a four-character id with its terminator; another length does
// not compile.
static void vFullBool(const char (&id)[5], BOOLEAN b) {
  H_DATABASE_bUpdateEverythingBoolean(FCID(id), b, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

void vFillFullLoad(void) {
  static bool s_bFilled = false;
  // Later calls return here, so benchmarks in one program share the data, including changes an
  // earlier one made.
  if (s_bFilled) return;
  s_bFilled = true;
  pelvar_bench_base();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  vFullBool("SNWP", TRUE);  // proximity flags
  vFullBool("SIUF", TRUE);  // Trekla paths
  vFullBool("SAIS", TRUE);  // AIS targets
  vFullBool("SCTV", TRUE);  // the current track
  H_DATABASE_bUpdateEverythingFloat(FCID("ISPD"), 0.0f, P_NORMAL, D_SPEED, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("SUDS"), U_NAUT_MILES_FT, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  std::mt19937 rng(11);
  // 3,200 by 2,400 m in view: waypoints over twice that, routes and paths across it.
  std::uniform_int_distribution<int> dx(-3200, 3200), dy(-2400, 2400), icon(0, 71), step(-30, 30);
  for (int space = 0; space < NAV_DATA_SPACES; space++) {
    for (int i = 0; i < MAX_WAYPOINTS && i < 3000; i++) {
      WAYPOINT& w = s_Waypoint[space][i];
      std::memset(&w, 0, sizeof w);
      w.u8Status = WPT_STATUS_SAVED;
      w.u8Icon = (U8)icon(rng);
      w.u32DateTime = 1;
      w.pt = {FULL_CX + dx(rng), FULL_CY + dy(rng)};
      std::snprintf(w.sName, sizeof w.sName, "S%d %05d", space, i);
    }
    s_nMaxUsedWaypointIndex[space] = 3000;
  }
  for (int r = 0; r < MAX_ROUTES; r++) {
    ROUTE& route = s_Route[r];
    std::memset(&route, 0, sizeof route);
    route.nCount = MAX_ROUTE_POINTS;
    // The remainder keeps each index below the 3,000 set as used above: route 2, point 3 gives 74
    // + 33 = 107.
    for (int k = 0; k < MAX_ROUTE_POINTS; k++) route.anWaypoint[k] = (U16)((r * 37 + k * 11) % 3000);
    std::snprintf(route.sName, sizeof route.sName, "Route %d", r);
  }
  for (int t = 0; t < MAX_TREKLAS; t++) {
    TREKLA& p = s_Trekla[t];
    std::memset(&p, 0, sizeof p);
    p.tHeader.nCount = MAX_TREKLA_POINTS;
    p.tHeader.u32Visible = 1;
    p.tHeader.u32DateTime = 1;
    p.tHeader.u32Color = (U32)(t % 20);
    p.tHeader.u32Style = (U32)(t % 2);
    std::snprintf(p.tHeader.sName, sizeof p.tHeader.sName, "Path %d", t);
    // Halving keeps the start within 1,600 m by 1,200 m of the centre, so each path begins in
    // view.
    POINT at = {FULL_CX + dx(rng) / 2, FULL_CY + dy(rng) / 2};
    // The box grows from the start point, which is not itself stored, so it encloses the path but
    // may be slightly larger.
    POINT lo = at, hi = at;
    for (int i = 0; i < MAX_TREKLA_POINTS; i++) {
      at.x += step(rng), at.y += step(rng);
      p.aTrackPoints[i] = at;
      lo = {std::min(lo.x, at.x), std::min(lo.y, at.y)};
      hi = {std::max(hi.x, at.x), std::max(hi.y, at.y)};
    }
    p.tHeader.ptLowerLeft = lo, p.tHeader.ptUpperRight = hi;
  }
  TRACK* pTrack = T_NAV_pGetCurrentTrack();
  std::memset(pTrack, 0, sizeof(TRACK));
  POINT p{FULL_CX, FULL_CY};
  // One point more than the deltas, as n steps join n + 1 points.
  for (int i = 0; i < MAX_TRACK_DELTAS + 1; i++) {
    p.x += step(rng), p.y += step(rng);
    U_NAV_vAddTrackPoint(pTrack, p, 0, FALSE);
  }
  T_NMEA_vAisClear();
  for (U32 k = 0; k < 150; k++) {
    ais_DeviceInfo d{};
    d.aisInfo.validTarget = TRUE;
    d.aisInfo.MMSI = 211000000u + k;
    const POINT mm = {FULL_CX + dx(rng), FULL_CY + dy(rng)};
    POSITION pos{};
    nv_MeterToDegr(&mm, &pos);
    d.aisInfo.Latitude = pos.lat;
    d.aisInfo.Longitude = pos.lon;
    d.aisInfo.Sog = 6.0;
    d.aisInfo.Cog = (double)(k * 7 % 360);
    d.aisInfo.TrueHeading = k * 7 % 360;
    // The loop variable must be a reference; a copy would leave the flags unset.
    for (BOOLEAN& b : d.aisInfo.validityFlag) b = TRUE;
    T_NMEA_bAisAddTarget(&d);
  }
}

}  // namespace overlay_bench
