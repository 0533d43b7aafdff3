// What the sonar and its views ask of the navigation, through the record
// the program fills at start.
#include "sonar/u_sonar_nav.h"

namespace {

// Zero-initialised, so each entry is null until the program hands in its record. The wrappers read
// an entry twice without a lock, once to test it and once to call it, which is why the record must
// be in place before the tasks run and stay unchanged afterwards.
U_SONAR_NAV_HOOKS s_sNavHooks = {};

}  // namespace

// The caller's record may go away after this call, but the functions it points to must stay
// callable. Null clears entries set earlier.
void U_SONAR_NAV_vSetHooks(const U_SONAR_NAV_HOOKS* pHooks) { s_sNavHooks = pHooks ? *pHooks : U_SONAR_NAV_HOOKS{}; }

BOOLEAN U_SONAR_NAV_bGpsDetected(void) { return s_sNavHooks.pfnGpsDetected ? s_sNavHooks.pfnGpsDetected() : FALSE; }

BOOLEAN U_SONAR_NAV_bChartViewShown(void) {
  return s_sNavHooks.pfnChartViewShown ? s_sNavHooks.pfnChartViewShown() : FALSE;
}

void U_SONAR_NAV_vCursorDistAndBearing(const POINT* pBoat, const POINT* pCursor) {
  if (s_sNavHooks.pfnCursorDistAndBearing) s_sNavHooks.pfnCursorDistAndBearing(pBoat, pCursor);
}

void U_SONAR_NAV_vClearCursorWaypoint(void) {
  if (s_sNavHooks.pfnClearCursorWaypoint) s_sNavHooks.pfnClearCursorWaypoint();
}

void U_SONAR_NAV_vDrawOverPicture(BITMAP* pBitmap, POINT ptPicture, U32 u32Radius, float fRangeMetres, POINT ptBoatMM,
                                  float fHeading, BOOLEAN bCursor) {
  // The arguments pass through unchecked and unscaled, so the hook must cope with whatever the
  // view supplies.
  if (s_sNavHooks.pfnDrawOverPicture)
    s_sNavHooks.pfnDrawOverPicture(pBitmap, ptPicture, u32Radius, fRangeMetres, ptBoatMM, fHeading, bCursor);
}
