// One waypoint on a chart, radar or rotating-sonar view: its icon (this
// unit's or another unit's, the small declutter dot, or the route-start
// flag), its name cut to the room the declutter table leaves it and put
// where no earlier label of the draw lies (overlay/t_nav_labels.h), its
// casting rings, and its entry in the proximity table; and the waypoint
// under the cursor on top of everything, its name larger and boxed.
// Records come from the store and from other units: the icon number and
// the name are bounded here before they index or are read. Callers hold
// RES_NAV_DATA.
#include <algorithm>
#include <cstring>

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "graphics/u_view.h"
#include "nav/t_nav_route.h"
#include "nav/u_nav.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_store.h"
#include "navmanager/t_nav_edit_name.h"
#include "overlay/t_nav_labels.h"
#include "overlay/t_nav_overlay.h"
#include "overlay/t_nav_rings.h"
#include "overlay/t_nav_waypoint.h"
#include "sonarview/t_n_history_mss.h"
#include "system/h_database.h"
#include "ui/t_info.h"
#include "ui/t_info_box.h"

namespace {

constexpr S32 WPT_NAME_CHART = 101;
constexpr S32 WPT_NAME_TEMPORARY = 102;
constexpr S32 WPT_NAME_RADAR = 35;
constexpr S32 WPT_CURSOR_BOX = 100;
constexpr S32 WPT_PROXIMITY_LAST_SCALE = 16;
constexpr float WPT_PROXIMITY_TOP_SPEED = 15.0f;  // metres per second

// The name colour's table entry, or -1 for a record that is no waypoint.
S32 nWaypointNameColor(const WAYPOINT* pWaypoint, BOOLEAN bRadar) {
  const U8 u8Status = pWaypoint->u8Status;
  if (u8Status != WPT_STATUS_SAVED && u8Status != WPT_STATUS_TEMPORARY && u8Status != WPT_STATUS_MOB) return -1;
  if (!bRadar) return u8Status == WPT_STATUS_TEMPORARY ? WPT_NAME_TEMPORARY : WPT_NAME_CHART;
  U32 u32Smsc = 0;
  const bool bDark = T_N_HISTORY_bIsSweepingView(U_VIEW_eCurrentView()) &&
                     H_DATABASE_bFetchU32(FCID("SMSC"), &u32Smsc, nullptr, nullptr) && u32Smsc == 2;
  return bDark ? WPT_NAME_CHART : WPT_NAME_RADAR;
}

S32 nWaypointClipMM(const NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  return bRadar ? T_NAV_s32RadarClipLimitMM(pNVI) : T_NAV_s32ChartClipLimitMM(pNVI);
}

// The waypoint's offset from the view when it lies within the clip square.
bool bWaypointOffset(NAV_VIEW_INFO* pNVI, const WAYPOINT* pWaypoint, BOOLEAN bRadar, POINT* pOffset) {
  const S32 m = nWaypointClipMM(pNVI, bRadar);
  POINT p = pWaypoint->pt;
  T_NAV_vTransformPoint(pNVI, &p);
  if (m <= 0 || p.x <= -m || p.x >= m || p.y <= -m || p.y >= m) return false;
  *pOffset = p;
  return true;
}

POINT ptWaypointPixel(NAV_VIEW_INFO* pNVI, POINT p, BOOLEAN bRadar) {
  if (bRadar)
    U_NAV_vConvertMMToRadarPixel(&p, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->fPixelsPerMM);
  else
    U_NAV_vConvertMMToPixel(&p, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
  return p;
}

const ICON* pWaypointIcon(U32 u32Id, const WAYPOINT* pWaypoint) {
  const ICON* const* pTable = T_NAV_TWR_bIsLocalWaypoint(u32Id) ? g_NAV_Icons_Large : g_NAV_Icons_Remote;
  return pTable[pWaypoint->u8Icon < NAV_NUM_WAYPOINT_ICONS ? pWaypoint->u8Icon : (U8)WAYPOINT1_ICON];
}

COLOR colWaypoint(S32 n) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[n] : 0; }

// The settings every waypoint reads, read once for a whole scan between
// T_NAV_vBeginWaypointScan and T_NAV_vEndWaypointScan (on the drawing
// thread): thousands of waypoints would otherwise take the database's lock
// a few times each. Outside a scan every call reads them itself.
struct WaypointScanSettings {
  bool bValid;
  BOOLEAN bDeclutter, bProximity;
  float fSpeed;
};
thread_local WaypointScanSettings s_WptScan{};

BOOLEAN bWptDeclutterOn(void) { return s_WptScan.bValid ? s_WptScan.bDeclutter : T_INFO_bFCIDNonZero(FCID("SNWD")); }
BOOLEAN bWptProximityOn(void) { return s_WptScan.bValid ? s_WptScan.bProximity : T_INFO_bFCIDNonZero(FCID("SNWP")); }
float fWptSpeed(void) {
  if (s_WptScan.bValid) return s_WptScan.fSpeed;
  float f = 0;
  (void)H_DATABASE_bFetchFloat(FCID("ISPD"), &f, nullptr, nullptr);
  return f;
}

}  // namespace

void T_NAV_vWaypointName(const WAYPOINT* pWaypoint, char (&acName)[NAV_WAYPOINT_LABEL_SIZE]) {
  acName[0] = 0;
  if (pWaypoint == nullptr) return;
  const size_t n = strnlen(pWaypoint->sName, NAV_WAYPOINT_LABEL_SIZE - 1);
  memcpy(acName, pWaypoint->sName, n);
  acName[n] = 0;
}

void T_NAV_vWaypointLabel(const char* pcName, S32 nFreeWidth, BOOLEAN bDeclutter, S32 nIconWidth,
                          char (&acLabel)[NAV_WAYPOINT_LABEL_SIZE + 3]) {
  acLabel[0] = 0;
  const FONT_DEF* pFont = std_11x14_font_def_ptr;
  if (pcName == nullptr || pFont == nullptr) return;
  const size_t n = strnlen(pcName, NAV_WAYPOINT_LABEL_SIZE - 1);
  if (!bDeclutter || nFreeWidth <= 0) {
    memcpy(acLabel, pcName, n);
    acLabel[n] = 0;
    return;
  }
  char acName[NAV_WAYPOINT_LABEL_SIZE];
  memcpy(acName, pcName, n);
  acName[n] = 0;
  const S32 nName = (S32)T_NAV_EDIT_u32GetWidthWaypointName(pFont, acName);
  if (nFreeWidth >= nIconWidth + nName) {
    memcpy(acLabel, acName, n + 1);
    return;
  }
  const S32 nDots = (S32)G_STRING_u32GetWidth(pFont, "...");
  if (nFreeWidth <= nIconWidth + nDots) return;
  const S32 nRoom = nFreeWidth - nIconWidth - nDots;
  S32 nWidth = 0;
  size_t k = 0;
  while (k < n) {
    const S32 w = (S32)G_FONTS_u32GetWidth(pFont, (BYTE)acName[k]);
    if (nWidth + w >= nRoom) break;
    nWidth += w;
    acLabel[k] = acName[k];
    k++;
  }
  memcpy(acLabel + k, "...", 4);
}

void T_NAV_vBeginWaypointScan(void) {
  s_WptScan.bValid = false;
  s_WptScan.bDeclutter = bWptDeclutterOn();
  s_WptScan.bProximity = bWptProximityOn();
  s_WptScan.fSpeed = fWptSpeed();
  s_WptScan.bValid = true;
}

void T_NAV_vEndWaypointScan(void) { s_WptScan.bValid = false; }

void T_NAV_vAddtoProximityTable(NAV_VIEW_INFO* pNVI, U32 u32Id) {
  if (pNVI == nullptr || pNVI->nChartScale > WPT_PROXIMITY_LAST_SCALE || !bWptProximityOn()) return;
  if (fWptSpeed() > WPT_PROXIMITY_TOP_SPEED) return;
  U32* pCount = T_NAV_pu32ProximityCount();
  if (*pCount >= NAV_PROX_TABLE_SIZE) return;
  T_NAV_ps16ProximityTable()[(*pCount)++] = (S16)u32Id;
}

void T_NAV_vRenderWaypoint(U32 u32Id, WAYPOINT* pWaypoint, NAV_VIEW_INFO* pNVI, S32 nDeclutter, BOOLEAN bRadar,
                           BOOLEAN bCheckForDuplicates) {
  T_NAV_OVERLAY_vNote(bCheckForDuplicates ? "waypoint" : "waypoint, no duplicate check", pWaypoint, (S32)u32Id);
  if (pWaypoint == nullptr || pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  const S32 nColor = nWaypointNameColor(pWaypoint, bRadar);
  POINT offset{};
  if (nColor < 0 || !bWaypointOffset(pNVI, pWaypoint, bRadar, &offset)) return;
  if (bCheckForDuplicates && T_NAV_TWR_bIsDuplicateWaypoint(u32Id)) return;
  const BOOLEAN bDeclutterOn = bWptDeclutterOn();
  const bool bDecluttered = bDeclutterOn && nDeclutter == -1 && pWaypoint->u8Icon != MOB_ICON;
  const ICON* pIcon = pWaypointIcon(u32Id, pWaypoint);
  if (bDecluttered)
    pIcon = T_NAV_TWR_bIsLocalWaypoint(u32Id) ? &Waypoint_dctr_icon : &Waypoint_dctr_remote_icon;
  const ROUTE* pTravelled = T_NAV_pGetCurrentRoute();
  if (pTravelled != nullptr && pTravelled->nCount != 0 && pTravelled->anWaypoint[0] == u32Id)
    pIcon = &WaypointStart_icon;
  const POINT px = ptWaypointPixel(pNVI, offset, bRadar);
  const S32 w = (S32)G_ICON_u32GetWidth(pIcon), h = (S32)G_ICON_u32GetHeight(pIcon);
  const POINT corner = {px.x + 1 - w / 2, px.y - h / 2};
  G_ICON_vPut(pNVI->pBitmap, pIcon, &corner);
  T_NAV_OVERLAY_vNote("waypoint icon", pIcon, (S32)u32Id);
  if (!bRadar && nDeclutter != -1) {
    POINT centre = {corner.x + w / 2, corner.y + h / 2};
    T_NAV_vDrawCastingRings(pNVI, &centre);
  }
  T_NAV_vAddtoProximityTable(pNVI, u32Id);
  // The free width in pixels, scaled without the view's turn.
  POINT free = {nDeclutter, 0}, zero = {0, 0};
  if (bRadar)
    U_NAV_vConvertMMToRadarPixelNoRotation(&free, &zero, pNVI->fPixelsPerMM);
  else
    U_NAV_vConvertMMToPixelNoRotation(&free, &zero, pNVI->nPixelsPerMMM);
  char acName[NAV_WAYPOINT_LABEL_SIZE];
  T_NAV_vWaypointName(pWaypoint, acName);
  char acLabel[NAV_WAYPOINT_LABEL_SIZE + 3];
  if (bDeclutterOn && nDeclutter == -1)
    acLabel[0] = 0;
  else
    T_NAV_vWaypointLabel(acName, free.x, bDeclutterOn, w, acLabel);
  if (acLabel[0] == 0) return;
  if (bRadar && T_INFO_bIsMssView()) {
    U32 u32Cursor = 0xFFFF;
    if (H_DATABASE_bFetchU32(FCID("ICWP"), &u32Cursor, nullptr, nullptr) && u32Cursor == u32Id) return;
  }
  // Right of the icon, else left of it where an earlier label of the draw
  // (a vessel's MMSI, another name) holds the right; else left out.
  const S32 tw = (S32)T_NAV_EDIT_u32GetWidthWaypointName(std_11x14_font_def_ptr, acLabel);
  const POINT anchors[] = {{px.x + 1 + w / 2, px.y - 7}, {px.x - w / 2 - 1 - tw, px.y - 7}};
  const S32 k = T_NAV_LABEL_nClaimText(anchors, 2, std_11x14_font_def_ptr, acLabel);
  if (k < 0) {
    T_NAV_OVERLAY_vNote("waypoint label left out", acLabel, (S32)u32Id);
    return;
  }
  POINT at = anchors[k];
  T_NAV_OVERLAY_vNote("waypoint label", acLabel, (S32)u32Id);
  T_NAV_EDIT_vRenderWyptRteTrkName(pNVI->pBitmap, colWaypoint(nColor), &at, std_11x14_font_def_ptr, acLabel);
}

void T_NAV_vRenderCursorWaypoint(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  T_NAV_OVERLAY_vNote("cursor waypoint", nullptr, 0);
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  U32 u32Id = 0xFFFF;
  if (!H_DATABASE_bFetchU32(FCID("ICWP"), &u32Id, nullptr, nullptr) || u32Id == 0xFFFF) return;
  const WAYPOINT* pWaypoint = T_NAV_pGetWaypoint(u32Id);
  if (pWaypoint == nullptr) return;
  const S32 nColor = nWaypointNameColor(pWaypoint, bRadar);
  POINT offset{};
  if (nColor < 0 || !bWaypointOffset(pNVI, pWaypoint, bRadar, &offset) || T_NAV_TWR_bIsDuplicateWaypoint(u32Id))
    return;
  const ICON* pIcon = pWaypointIcon(u32Id, pWaypoint);
  const POINT px = ptWaypointPixel(pNVI, offset, bRadar);
  const bool bSweep = bRadar && T_INFO_bIsMssView();
  if (bSweep) T_N_HISTORY_vUpdateMSSCurosrWaypoint(px);
  const S32 w = (S32)G_ICON_u32GetWidth(pIcon), h = (S32)G_ICON_u32GetHeight(pIcon);
  const POINT corner = {px.x + 1 - w / 2, px.y - h / 2};
  G_ICON_vPut(pNVI->pBitmap, pIcon, &corner);
  if (bSweep) {
    const POINT cross = {px.x - (S32)Cursor_icon.nWidth / 2, px.y - (S32)Cursor_icon.nHeight / 2};
    G_ICON_vPut(pNVI->pBitmap, &Cursor_icon, &cross);
  }
  char acName[NAV_WAYPOINT_LABEL_SIZE];
  T_NAV_vWaypointName(pWaypoint, acName);
  POINT at = {px.x + 2 + w / 2, px.y - 8};
  if (!bRadar) {
    POINT centre = {corner.x + w / 2, corner.y + h / 2};
    T_NAV_vDrawCastingRings(pNVI, &centre);
    const U32 width = T_NAV_EDIT_u32GetWidthWaypointName(std_16x17_font_def_ptr, acName) + 1;
    G_BOX_vDrawFilled(pNVI->pBitmap, colWaypoint(WPT_CURSOR_BOX), &at, width, 19);
  }
  T_NAV_OVERLAY_vNote("cursor waypoint label", acName, (S32)u32Id);
  T_NAV_EDIT_vRenderWyptRteTrkName(pNVI->pBitmap, colWaypoint(nColor), &at, std_16x17_font_def_ptr, acName);
}
