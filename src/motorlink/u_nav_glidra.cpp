// Whether the trolling-motor link may command the motor.
#include "motorlink/u_nav_glidra.h"

#include "system/h_database.h"

BOOLEAN U_NAV_GLIDRA_bIsGlidraNavigationEnabled(void) {
  BOOLEAN bEnabled = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("GLNE"), &bEnabled, nullptr, nullptr) && bEnabled ? TRUE : FALSE;
}
