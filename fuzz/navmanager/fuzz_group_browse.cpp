// Random group slots, waypoints of four data spaces and routes, as other
// units and cards may hand them over, browsed as the manager window browses
// them: the root, every group and every route entered, with a child to
// highlight; the path built; the default group's path for the bottom line;
// the drawing's directory check and the refresh; marks toggled on the rows
// of some groups and routes (splitting and absorbing through the damaged
// tree) and frames of the window drawn over them. Every walk must end, and
// the list, page, path and marks stay within their bounds.
//
// Input: records of 31 bytes: a kind byte (bit 7: a route, else the data
// space in bits 0-1), a little-endian slot number (modulo 3000, or modulo
// 50 for a route, whose 128 bytes take the record at the offset (kind bits
// 2-3) x 28), then 28 bytes.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "fuzz_base.h"
#include "graphics/g_buffers.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_group_data.h"
#include "navmanager/t_nav_group.h"
#include "system/h_database.h"

namespace {

bool s_bSetUp = false;

void vSetUp(void) {
  if (s_bSetUp) return;
  s_bSetUp = true;
  FUZZ_sBaseFolder("browse");
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueBoolean(FCID("SIUF"), TRUE, 2);
}

void vCheck(void) {
  if (s_u16ListCount > NAV_GROUP_LIST_MAX) abort();
  if (s_u16ShowItemsCount > s_u16MaxShowItems || s_u16ShowItemsCount > NAV_GROUP_SHOW_MAX) abort();
  if (s_u16HighlightIndex != NAV_NO_ITEM && s_u16HighlightIndex >= s_u16ShowItemsCount) abort();
  if (s_u16CurrentGroupPathDepth > NAV_GROUP_PATH_ROWS) abort();
  for (U16 d = 0; d < s_u16CurrentGroupPathDepth; d++)
    if (memchr(s_strGroupPath[d], 0, NAV_GROUP_PATH_NAME) == nullptr) abort();
  if (memchr(s_strInstructionText, 0, sizeof s_strInstructionText) == nullptr) abort();
  if (s_u16SelectedCount > NAV_GROUP_LIST_MAX) abort();
}

BITMAP* s_pBitmap = nullptr;

// Every row of the shown directory marked in turn, then the first one
// again, a frame drawn after each.
void vMarkRowsAndDraw(void) {
  if (s_pBitmap == nullptr) s_pBitmap = G_BUFFERS_pCreateFullScreenBitmap();
  s_GroupMgrMode = MODE_MULTI_SELECT;
  for (U16 i = 0; i <= s_u16ShowItemsCount && i < NAV_GROUP_SHOW_MAX; i++) {
    s_u16HighlightIndex = i < s_u16ShowItemsCount ? i : s_u16ShowItemsCount > 0 ? 0 : NAV_NO_ITEM;
    T_NAV_GROUP_vSelectItem(0);
    vCheck();
    T_NAV_GROUP_vRender(s_pBitmap, nullptr);
    vCheck();
  }
  s_GroupMgrMode = MODE_BROWSE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vSetUp();
  memset(s_Waypoint, 0, sizeof s_Waypoint);
  memset(s_Route, 0, sizeof s_Route);
  for (int s = 0; s < NAV_DATA_SPACES; s++) s_nMaxUsedWaypointIndex[s] = MAX_WAYPOINTS;
  for (size_t o = 0; o + 31 <= size && o < 400 * 31; o += 31) {
    const U8 kind = data[o];
    const U16 slot = (U16)(data[o + 1] | (data[o + 2] << 8));
    if (kind & 0x80) {
      U8* r = reinterpret_cast<U8*>(&s_Route[slot % MAX_ROUTES]);
      memcpy(r + ((kind >> 2) & 3) * 28, data + o + 3, 28);
    } else {
      memcpy(&s_Waypoint[kind & 3][slot % MAX_WAYPOINTS], data + o + 3, 28);
    }
  }
  T_NAV_GROUP_DATA_vSetRootGroup(0xC000);
  if (size >= 2) T_NAV_GROUP_DATA_bSetDefaultGroup((U16)(0xC000 | ((data[0] | (data[1] << 8)) % MAX_WAYPOINTS)));
  s_InputState = STATE_ITEM_LIST;
  s_u16MaxShowItems = 10;
  s_u16CurrentGroupPathDepth = 1;
  const U16 child = size >= 4 ? (U16)(data[2] | (data[3] << 8)) : NAV_NO_ITEM;
  T_NAV_GROUP_bEnterGroup(0xC000, child);
  vCheck();
  T_NAV_GROUP_vSwitchToBrowseMode();
  vCheck();
  s_u16SelectedCount = 0;
  int nMarked = 0;
  for (int i = 0; i < MAX_WAYPOINTS; i++)
    if ((s_Waypoint[0][i].u8Status) == WPT_STATUS_GROUP_HEADER) {
      T_NAV_GROUP_bEnterGroup((U16)(0xC000 + i), child);
      vCheck();
      T_NAV_GROUP_bIsValidAllParentGroup((U16)(0xC000 + i));
      if (nMarked++ < 4) vMarkRowsAndDraw();
    }
  for (int r = 0; r < MAX_ROUTES; r++) {
    s_u16CurrentGroupPathDepth = 2;
    T_NAV_GROUP_bEnterRoute(T_NAV_DATA_u16RouteId((U32)r), child);
    vCheck();
    if (r < 2) vMarkRowsAndDraw();
    T_NAV_GROUP_vOpenDirectory(0);
    vCheck();
  }
  T_NAV_GROUP_vDropDeadSelections();
  vCheck();
  T_NAV_GROUP_vCheckShownDirectory();
  vCheck();
  T_NAV_GROUP_vRefreshDirectory();
  vCheck();
  T_NAV_GROUP_vUpdateDefaultGroup();
  vCheck();
  s_InputState = STATE_SLEEP;
  return 0;
}
