// Whether the trolling-motor link may command the motor.
#include "motorlink/u_nav_glidra.h"

#include "system/h_database.h"
#include "system/u_convert.h"

BOOLEAN U_NAV_GLIDRA_bIsGlidraNavigationEnabled(void) {
  BOOLEAN bEnabled = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("GLNE"), &bEnabled, nullptr, nullptr) && bEnabled ? TRUE : FALSE;
}

BOOLEAN U_NAV_GLIDRA_bIsGlidraConnectedBefore(void) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("SIUF"), &b, nullptr, nullptr) && b ? TRUE : FALSE;
}

BOOLEAN U_NAV_GLIDRA_bIsTreklaNavActive(void) {
  BOOLEAN bOn = FALSE;
  S32 s32Mode = 0;
  if (!H_DATABASE_bFetchBoolean(FCID("GLNO"), &bOn, nullptr, nullptr) || !bOn) return FALSE;
  return H_DATABASE_bFetchS32(FCID("GLMD"), &s32Mode, nullptr, nullptr) && (s32Mode == 1 || s32Mode == 2) ? TRUE
                                                                                                         : FALSE;
}

BOOLEAN U_NAV_GLIDRA_bIsCursorPointCloseForGlidraNav(void) {
  float f = 0.0f;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchFloat(FCID("ICBD"), &f, &bValid, nullptr) || !bValid) return FALSE;
  return dConvertFromInternal(f, D_DISTANCE, U_STAT_MILES) < 0.25 ? TRUE : FALSE;
}
