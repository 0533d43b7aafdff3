// The chart overlay: the drawing order of the navigation picture over a 2D
// chart window, the transform every renderer shares, and the orientation
// text beside the north arrow.
#include "overlay/t_nav_overlay.h"

#include <algorithm>
#include <cmath>

#include "common/ui_text.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "nav/t_nav_cursor.h"
#include "nav/t_nav_glidra.h"
#include "nav/t_nav_glidra_ftc.h"
#include "nav/t_nav_inputs.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_tick.h"
#include "nav/t_nmea_ais.h"
#include "nav/u_nav.h"
#include "navdata/t_nav_group_member.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_trekla.h"
#include "overlay/t_nav_boat.h"
#include "overlay/t_nav_labels.h"
#include "overlay/t_nav_tracks.h"
#include "overlay/t_nav_waypoint.h"
#include "system/h_database.h"

namespace {

const char* const Orient_N_up[NUM_LANGUAGES] = UI_TEXT(Orient_N_up);
const char* const Orient_H_up[NUM_LANGUAGES] = UI_TEXT(Orient_H_up);
const char* const Orient_COG[NUM_LANGUAGES] = UI_TEXT(Orient_COG);
const char* const Orient_C_up[NUM_LANGUAGES] = UI_TEXT(Orient_C_up);

// Doubles as the fetch default for "ICWP" and "GLPN" below, so an unreadable setting takes the
// same path as one that holds no waypoint.
constexpr U16 NO_WAYPOINT_ID = 0xFFFF;
constexpr U32 NUM_ROUTES = 50;
constexpr U32 NUM_TREKLAS = 50;
// "CCRT" while the route navigated is none of the saved ones.
constexpr U32 NO_SAVED_ROUTE = 50;
constexpr S32 COLOR_TEXT = 32;
constexpr S32 COLOR_TEXT_NIGHT = 40;

// A free entry is 0xFFFF stored in an S16 and so reads back as -1. Comparing it directly with
// NO_WAYPOINT_ID (65535) fails; cast the entry to U16 first.
S16 s_ProxTable[NAV_PROX_TABLE_SIZE];
U32 s_u32WPPCount = 0;
// The overlay copies five fields into this at step 19; the others keep their zero initialisation,
// so a thumbnail renderer must not rely on them.
NAV_VIEW_INFO s_SnapshotNVI{};
BOOLEAN s_bRegisterThumbnailLayer = FALSE;
// Borrowed, not owned: whoever sets a path here must keep it alive until it sets another one or
// null.
const TREKLA* s_pMoveCopyTrkq = nullptr;
U32 s_u32MoveCopyTrkqId = 0xFFFFFFFF;
T_NAV_OVERLAY_OBSERVER* s_pfnObserver = nullptr;

// The array reference accepts only literals of four characters plus the terminator, so a key of
// another length does not compile. bDefault stands in when the fetch fails.
BOOLEAN bFlag(const char (&id)[5], BOOLEAN bDefault) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr) ? b : bDefault;
}

U32 u32Value(const char (&id)[5], U32 u32Default) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr) ? v : u32Default;
}

U32 u32OverlayLanguage(void) {
  S32 n = 0;
  if (!H_DATABASE_bFetchS32(FCID("SLNG"), &n, nullptr, nullptr) || n < 0 || n >= NUM_LANGUAGES) n = 0;
  return (U32)n;
}

// Step 12: every used waypoint of this unit and the peers, the Pinhold one
// held back for step 14.
void vRenderWaypoints(NAV_VIEW_INFO* pNVI, U32 u32Pinhold, S32* pDeclutter) {
  // Starts TRUE for each scan. Once cleared it stays FALSE for the waypoints that follow in the
  // same scan; the waypoint that cleared it has already been drawn.
  BOOLEAN bCheckForDuplicates = TRUE;
  T_NAV_vBeginWaypointScan();
  S32 id = -1;
  WAYPOINT* pWaypoint = nullptr;
  while (T_NAV_bScanWaypoints(&id, &pWaypoint, FALSE)) {
    // The scan also passes free slots and group records below the highest used slot.
    if (pWaypoint == nullptr || id < 0 || pWaypoint->u8Status == WPT_STATUS_FREE ||
        pWaypoint->u8Status >= WPT_STATUS_GROUP_HEADER)
      continue;
    if (pWaypoint->bHide || (U32)id == u32Pinhold) continue;
    // Status 2 and waypoints that are not local are drawn whatever their groups say. Only the
    // remaining local ones need a visible group, so the order of the tests also spares the group
    // lookup.
    const bool bDraw = pWaypoint->u8Status == 2 || !T_NAV_TWR_bIsLocalWaypoint((U32)id) ||
                       T_NAV_GROUP_bCheckWaypointIsInVisibleGroup((U32)id);
    if (!bDraw) continue;
    T_NAV_vRenderWaypoint((U32)id, pWaypoint, pNVI, pDeclutter != nullptr ? pDeclutter[id] : 0, FALSE,
                          bCheckForDuplicates);
    if (bCheckForDuplicates && T_NAV_TWR_bIsDuplicateWaypoint((U32)id)) {
      const U32 dup = T_NAV_TWR_nGetDuplicateWaypointIndex((U32)id);
      const WAYPOINT* pDup = dup != NO_WAYPOINT_ID ? T_NAV_pGetWaypoint(dup) : nullptr;
      if (pDup != nullptr && pDup->u8Status != 2 && !T_NAV_GROUP_DATA_bIsInAnyVisibleGroup((U16)dup))
        bCheckForDuplicates = FALSE;
    }
  }
  // Closes the scan opened by T_NAV_vBeginWaypointScan. The loop uses only continue, so every path
  // comes through here; an early return added above would leave the scan open.
  T_NAV_vEndWaypointScan();
}

// Step 13: the Trekla paths, only on a unit a trolling motor has met.
void vRenderTreklas(NAV_VIEW_INFO* pNVI) {
  if (!bFlag("SIUF", FALSE)) return;
  // The overlay already holds RES_NAV_DATA when it calls this, and the leg below takes it a third
  // time. The lock must therefore be one that its holder may take again.
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // Matches no slot from 0 to 49, so without a moving path no stored path is drawn with bMoveCopy
  // TRUE.
  U32 u32Moving = 0xFFFFFFFF;
  const TREKLA* pMoving = T_NAV_pMoveCopyTrekla(&u32Moving);
  for (U32 i = 0; i < NUM_TREKLAS; i++) {
    TREKLA* p = T_NAV_pGetTrekla(i);
    if (p != nullptr && p->tHeader.nCount != 0 && T_NAV_bGetTreklaVisibility(i))
      T_NAV_vRenderTrekla(p, pNVI, FALSE, TRUE, TRUE, i == u32Moving ? TRUE : FALSE);
  }
  // The path's stored slot was drawn in the loop with bMoveCopy TRUE. The moving path itself comes
  // after the loop, so that it and its arrow lie over all the stored ones.
  if (pMoving != nullptr && pMoving->tHeader.u32Visible != 0) {
    T_NAV_vRenderTrekla(pMoving, pNVI, FALSE, TRUE, TRUE, FALSE);
    T_NAV_vRenderTreklaOffsetArrow(pMoving, pNVI);
  }
  const ST_NAV_TREKLA_DATA* pNav = T_NAV_GLIDRA_pTrkqData();
  if (pNav != nullptr && pNav->pTrekla != nullptr && pNav->pTrekla->tHeader.nCount != 0) {
    L_MUTEX_Hold inner(RES_NAV_DATA);
    // Contour and recording legs are drawn without a target point, while a regular path needs
    // u16wpt to name one. Other kinds draw no leg.
    switch (pNav->eTrkqType) {
      case TREKLA_TYPE_FTC:
      case TREKLA_TYPE_RECORDING: T_NAV_vRenderNavTreklaLeg((U32)pNav->eTrkqType, pNVI); break;
      case TREKLA_TYPE_REGULAR:
        if (pNav->u16wpt != NO_WAYPOINT_ID) T_NAV_vRenderNavTreklaLeg((U32)pNav->eTrkqType, pNVI);
        break;
      default: break;
    }
  }
  const TREKLA* pContour = T_NAV_GLIDRA_pContourTrekla();
  if (pContour != nullptr && pContour->tHeader.u32Visible != 0)
    T_NAV_vRenderTrekla(pContour, pNVI, FALSE, FALSE, FALSE, FALSE);
}

}  // namespace

// ---- Transform and limits -------------------------------------------------------------------

void T_NAV_vTransformPoint(NAV_VIEW_INFO* pNVI, POINT* ptMM) {
  if (pNVI == nullptr || ptMM == nullptr) return;
  // In 64 bits: positions from the store, the GPS or the radio may be
  // anything, and a difference of two S32 need not fit one.
  S64 dx = (S64)ptMM->x - pNVI->ptCenterMM.x;
  // One world width is added or taken off at most once, which is enough for two positions on the
  // same world. With the centre at 20000000 and a point at -20000000, dx is -40000000 and becomes
  // 76600: a short step east across the meridian instead of almost a whole turn west.
  if (dx > NAV_HALF_WORLD_MM)
    dx -= NAV_WORLD_WIDTH_MM;
  else if (dx < -NAV_HALF_WORLD_MM)
    dx += NAV_WORLD_WIDTH_MM;
  const S64 dy = (S64)ptMM->y - pNVI->ptCenterMM.y;
  // Narrowing without the clamp could turn a far point into a near one of the opposite sign.
  // Clamped values stay at the ends of S32, where T_NAV_bProjectOffset refuses them.
  ptMM->x = (S32)std::clamp<S64>(dx, INT32_MIN, INT32_MAX);
  ptMM->y = (S32)std::clamp<S64>(dy, INT32_MIN, INT32_MAX);
}

S32 T_NAV_s32ChartClipLimitMM(const NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr || pNVI->nPixelsPerMMM <= 0) return 0;
  // 0x32000000 is 800 shifted left by 20 bits, so nPixelsPerMMM counts pixels per 1048576 MM. A
  // scale of 4000 gives 209715.
  return 0x32000000 / pNVI->nPixelsPerMMM;
}

S32 T_NAV_s32RadarClipLimitMM(const NAV_VIEW_INFO* pNVI) {
  // Written as a negated comparison because a NaN fails every comparison; "<= 0" would let it
  // through.
  if (pNVI == nullptr || !(pNVI->fPixelsPerMM > 0.0f)) return 0;
  const double m = 800.0 / (double)pNVI->fPixelsPerMM;
  // Converting a double beyond S32's range to an integer is undefined, so the size is checked
  // first. A scale of 0.0000001 gives 8000000000 and returns INT32_MAX.
  return m >= (double)INT32_MAX ? INT32_MAX : (S32)m;
}

BOOLEAN T_NAV_bProjectOffset(NAV_VIEW_INFO* pNVI, POINT* pt, BOOLEAN bRadar) {
  if (pNVI == nullptr || pt == nullptr) return FALSE;
  const S32 m = bRadar ? T_NAV_s32RadarClipLimitMM(pNVI) : T_NAV_s32ChartClipLimitMM(pNVI);
  // The bounds themselves are outside. As m is at most INT32_MAX, a coordinate that
  // T_NAV_vTransformPoint clamped to either end of S32 always fails here and never reaches the
  // projection.
  if (m <= 0 || pt->x <= -m || pt->x >= m || pt->y <= -m || pt->y >= m) return FALSE;
  if (bRadar)
    U_NAV_vConvertMMToRadarPixel(pt, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->fPixelsPerMM);
  else
    U_NAV_vConvertMMToPixel(pt, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
  return TRUE;
}

// ---- The chart overlay -----------------------------------------------------------------------

void T_NAV_vDrawChartOverlay(NAV_VIEW_INFO* pNVI, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane) {
  if (pNVI == nullptr) return;
  // 1.
  const BOOLEAN bCursorActive = bFlag("ICAC", FALSE);
  (void)bCursorActive;  // the cursor items below follow the caller's window
  {
    // 2.
    L_MUTEX_Hold hold(RES_NAV_DATA);
    // Table and count are handed out separately by the accessors below, so they are reset
    // together, before the first renderer of the draw can use them.
    for (S16& s : s_ProxTable) s = (S16)NO_WAYPOINT_ID;
    s_u32WPPCount = 0;
    // The vessels' MMSIs, the waypoints' names and the proximity flags claim
    // their places in this order; none is drawn over another.
    T_NAV_LABEL_vBegin(pNVI->pBitmap);
    // 3. AIS targets: the pool is locked inside the navigation data, always.
    {
      // Read before the AIS lock is taken, so the pool is not held during the database fetch. The
      // note goes out even when the setting is off, which lets an observer see the step was
      // reached.
      const BOOLEAN bAis = bFlag("SAIS", FALSE);
      L_MUTEX_Hold ais(RES_AIS_DATA);
      T_NAV_OVERLAY_vNote("ais walk", nullptr, bAis);
      if (bAis) {
        ais_DeviceInfo* pTarget = nullptr;
        for (int i = 0; T_NMEA_bScanAisPoints(i, &pTarget); i++)
          if (pTarget != nullptr) T_NAV_vRenderAIS(pTarget, pNVI, FALSE);
      }
    }
    // 4.
    T_NAV_vRenderTargetRings(pNVI, FALSE);
    T_NAV_vRenderWaypointGrid(pNVI, FALSE);
    // 5.
    if (U_VIEW_eCurrentView() == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY && bFlag("SPVO", TRUE))
      T_NAV_vRender3DViewOutline(pNVI);
    // 6.
    T_NAV_vRenderAlarmLimits(pNVI, FALSE);
    // 7.
    ROUTE* pCurrent = T_NAV_pGetCurrentRoute();
    // Steps 8 to 10 then draw the track and the saved routes over it; the second call at step 11
    // brings it back on top of them.
    if (pCurrent != nullptr) T_NAV_vRenderRoute(pCurrent, pNVI, FALSE);
    // 8.
    T_NAV_vRenderTrack(T_NAV_pGetCurrentTrack(), pNVI, TRUE, u32Value("SNCP", 0), u32Value("SNCC", 0), FALSE);
    // 9.
    const U32 u32Ccrt = u32Value("CCRT", NO_SAVED_ROUTE);
    for (U32 i = 0; i < NUM_ROUTES; i++) {
      ROUTE* p = T_NAV_pGetRoute(i);
      // The default for "CCRT" is 50, one past the last slot, so when no saved route is being
      // navigated the last test excludes none of them.
      if (p != nullptr && p->nCount != 0 && !p->bHide && i != u32Ccrt) T_NAV_vRenderSavedRoute(p, pNVI, FALSE, FALSE);
    }
    // 10.
    const U32 u32Icwp = u32Value("ICWP", NO_WAYPOINT_ID);
    if (u32Icwp != NO_WAYPOINT_ID) {
      const S32 r = T_NAV_TWR_s32GetIndexOfLastRouteStartingAt((S32)u32Icwp);
      ROUTE* p = r >= 0 ? T_NAV_pGetRoute((U32)r) : nullptr;
      if (p != nullptr && p->nCount != 0 && !p->bHide && u32Ccrt != NO_SAVED_ROUTE)
        T_NAV_vRenderSavedRoute(p, pNVI, FALSE, TRUE);
    }
    // 11.
    if (pCurrent != nullptr) T_NAV_vRenderRoute(pCurrent, pNVI, FALSE);
    // 12.
    const U32 u32Pinhold = u32Value("GLPN", NO_WAYPOINT_ID);
    // May be null, in which case every waypoint is drawn with a declutter value of 0.
    S32* pDeclutter = T_NAV_TWR_pGetDeclutterWaypointTable(bLeftPane);
    vRenderWaypoints(pNVI, u32Pinhold, pDeclutter);
    // 13.
    vRenderTreklas(pNVI);
    // 14.
    if (u32Pinhold != NO_WAYPOINT_ID) {
      WAYPOINT* p = T_NAV_pGetWaypoint(u32Pinhold);
      if (p != nullptr)
        T_NAV_vRenderWaypoint(u32Pinhold, p, pNVI, pDeclutter != nullptr ? pDeclutter[u32Pinhold] : 0, FALSE, FALSE);
    }
    // 15.
    T_NAV_vRenderProximityFlags(pNVI);
    // 16.
    if (bRenderCursorWaypoint) {
      T_NAV_vRenderCursorTrekla(pNVI);
      T_NAV_vRenderCursorWaypoint(pNVI);
    }
    // Ends the placement begun by T_NAV_LABEL_vBegin. It has to follow the proximity flags, the
    // last of the three kinds that claim places.
    T_NAV_LABEL_vEnd();
  }  // 17.
  // RES_NAV_DATA was released with the block above. The boat, the north arrow and the thumbnail
  // are drawn without it, so a step that reads stored navigation data belongs inside the block.
  T_NAV_OVERLAY_vNote("boat", nullptr, 0);
  T_NAV_vRenderBoat(pNVI);
  // 18.
  const U32 u32Scor = u32Value("SCOR", 0);
  if (bFlag("SNUP", FALSE)) {
    T_NAV_vRenderNorthArrow(pNVI);
    T_NAV_vRenderOrientationText(pNVI, u32Scor);
  }
  // 19.
  if (bRenderCursorWaypoint && T_NAV_bSnapshotThumbnailPreviewed()) {
    // The geometry is refreshed at each draw of the cursor's window while the preview is up, so
    // the thumbnail follows panning and zooming.
    s_SnapshotNVI.RotContext = pNVI->RotContext;
    s_SnapshotNVI.ptCenterMM = pNVI->ptCenterMM;
    s_SnapshotNVI.CenterOffset = pNVI->CenterOffset;
    s_SnapshotNVI.nPixelsPerMMM = pNVI->nPixelsPerMMM;
    s_SnapshotNVI.GrContext = pNVI->GrContext;
    if (s_bRegisterThumbnailLayer) {
      // Cleared before registering, so one request leads to one registration. A request made while
      // no preview is shown stays pending, since this block is not reached.
      s_bRegisterThumbnailLayer = FALSE;
      U_VIEW_bRegisterLayer(T_NAV_vDrawPreviewThumbnail, SNAPSHOT_THUMBNAIL_LAYER, U_VIEW_eCurrentView(), 0, 0, TRUE,
                            nullptr, nullptr, nullptr);
      T_NAV_OVERLAY_vNote("thumbnail layer", nullptr, SNAPSHOT_THUMBNAIL_LAYER);
    }
  }
}

const char* T_NAV_pcOrientationText(U32 u32Scor, U32 nLang) {
  if (nLang >= (U32)NUM_LANGUAGES) nLang = 0;
  switch (u32Scor) {
    case 0: return Orient_N_up[nLang];
    case 1: {
      float f = 0;
      BOOLEAN bValid = FALSE;
      // Both the fetch and its validity flag must agree; the heading's value in f is not used.
      const bool bCompass = H_DATABASE_bFetchFloat(FCID("IHDC"), &f, &bValid, nullptr) && bValid;
      return bCompass ? Orient_H_up[nLang] : Orient_COG[nLang];
    }
    case 2: return Orient_C_up[nLang];
    default: return nullptr;
  }
}

void T_NAV_vRenderOrientationText(NAV_VIEW_INFO* pNVI, U32 u32Scor) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  const char* pcText = T_NAV_pcOrientationText(u32Scor, u32OverlayLanguage());
  if (pcText == nullptr || std_11x14_font_def_ptr == nullptr) return;
  const S32 nClipBottom = pNVI->pBitmap->s32ClipBottom;
  POINT at{};
  // Vertical middle of the arrow box, less 6 rows. With no clip bottom and a box 40 high, y is 126
  // + 20 - 6 = 140; with a clip bottom of 100 it is 125 + 20 - 6 = 139.
  at.y = (nClipBottom == 0 ? 126 : nClipBottom + 25) + NupBox.nHeight / 2 - 6;
  const LAYER_ID eView = (LAYER_ID)u32Value("CVEW", (U32)NO_VIEW_PRIORITY);
  // The text starts at the arrow box's left edge; a text wider than the
  // box (most languages' words are) ends where the box ends instead.
  const S32 right = eView == SONAR_PPI_PLUS_CHART_VIEW_PRIORITY || eView == RADAR_PLUS_CHART_VIEW_PRIORITY
                        ? pNVI->nWindowWidth - 4
                        : 796;
  // Subtracting the wider of box and text covers both cases. With right at 796 and a box 30 wide,
  // a text of 20 starts at 766, and one of 50 starts at 746 and ends at 796.
  at.x = right - std::max<S32>((S32)NupBox.nWidth, (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr, pcText));
  const COLOR* pTable = gCOLOR_pcolColorTable;
  if (pTable == nullptr) return;
  const COLOR c = pTable[u32Value("SPAL", 0) == 2 ? COLOR_TEXT_NIGHT : COLOR_TEXT];
  T_NAV_OVERLAY_vNote("orientation text", pcText, at.x);
  G_STRING_vPut(pNVI->pBitmap, c, &at, std_11x14_font_def_ptr, pcText);
}

S16* T_NAV_ps16ProximityTable(void) { return s_ProxTable; }
U32* T_NAV_pu32ProximityCount(void) { return &s_u32WPPCount; }

void T_NAV_vRequestThumbnailLayer(void) { s_bRegisterThumbnailLayer = TRUE; }
const NAV_VIEW_INFO* T_NAV_pSnapshotNVI(void) { return &s_SnapshotNVI; }

void T_NAV_vSetMoveCopyTrekla(const TREKLA* pTrekla, U32 u32Slot) {
  s_pMoveCopyTrkq = pTrekla;
  s_u32MoveCopyTrkqId = pTrekla != nullptr ? u32Slot : 0xFFFFFFFF;
}

const TREKLA* T_NAV_pMoveCopyTrekla(U32* pu32Slot) {
  const TREKLA* p = s_pMoveCopyTrkq;
  U32 u32Slot = s_u32MoveCopyTrkqId;
  // The path editor's preview is asked only when none was set through T_NAV_vSetMoveCopyTrekla,
  // and only while its slot is a real one (below 50).
  if (p == nullptr && T_NAV_u32MoveCopyTreklaSlot() < NUM_TREKLAS) {
    p = T_NAV_pGetMoveCopyTrekla();
    u32Slot = T_NAV_u32MoveCopyTreklaSlot();
  }
  // Both assignments, joined by the comma, belong to the if: a path without points counts as no
  // path, and the slot is reset with it so that the two results always agree.
  if (p == nullptr || p->tHeader.nCount == 0) u32Slot = 0xFFFFFFFF, p = nullptr;
  if (pu32Slot != nullptr) *pu32Slot = u32Slot;
  return p;
}

// ---- What the renderers drew, for whoever observes them (tests) -----------------------------------


void T_NAV_OVERLAY_vSetObserver(T_NAV_OVERLAY_OBSERVER* pfn) { s_pfnObserver = pfn; }
// The observer is called synchronously on the drawing thread. Notes sent from the locked part of
// the overlay reach it with RES_NAV_DATA held, and "ais walk" with RES_AIS_DATA held too, so it
// should return quickly and take no lock that could wait on these.
void T_NAV_OVERLAY_vNote(const char* pcWhat, const void* p, S32 n) {
  if (s_pfnObserver != nullptr) s_pfnObserver(pcWhat, p, n);
}
