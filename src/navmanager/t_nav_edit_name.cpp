// Names of navigation items as the manager and the overlays draw them.
#include "navmanager/t_nav_edit_name.h"

#include "graphics/g_string.h"

void T_NAV_EDIT_vRenderWyptRteTrkName(BITMAP* pBitmap, COLOR color, POINT* pAnchor, const FONT_DEF* pFont,
                                      const char* pcName) {
  if (pBitmap == nullptr || pAnchor == nullptr || pFont == nullptr || pcName == nullptr) return;
  G_STRING_vPut(pBitmap, color, pAnchor, pFont, pcName);
}

U32 T_NAV_EDIT_u32GetWidthWaypointName(const FONT_DEF* pFont, const char* pcName) {
  if (pFont == nullptr || pcName == nullptr) return 0;
  return G_STRING_u32GetWidth(pFont, pcName);
}
