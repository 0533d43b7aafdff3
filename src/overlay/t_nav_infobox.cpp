// The navigation target text of the data boxes. The trolling-motor modes
// and paths are not known yet, so only a destination waypoint is named.
#include "overlay/t_nav_infobox.h"

#include "navdata/t_nav_store.h"
#include "system/h_database.h"

void T_NAV_INFOBOX_vGetGlidraActiveStr(char* pacStr, U8* pu8WayPtIcon, BOOLEAN bFinal) {
  (void)bFinal;
  if (pacStr != nullptr) pacStr[0] = 0;
  if (pu8WayPtIcon != nullptr) *pu8WayPtIcon = 0;
  BOOLEAN bNavigating = FALSE, bValid = FALSE;
  U32 u32Index = 0xFFFF;
  if (!H_DATABASE_bFetchBoolean(FCID("INIP"), &bNavigating, &bValid, nullptr) || !bValid || !bNavigating) return;
  if (!H_DATABASE_bFetchU32(FCID("IDWP"), &u32Index, nullptr, nullptr) || u32Index == 0xFFFF) return;
  if (pacStr != nullptr) T_NAV_vCopyWaypointName(u32Index, pacStr, NAV_INFOBOX_TARGET_TEXT_SIZE);
  if (pu8WayPtIcon != nullptr) *pu8WayPtIcon = T_NAV_u8GetWaypointIcon(u32Index);
}
