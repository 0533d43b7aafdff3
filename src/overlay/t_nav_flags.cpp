// Proximity flags: the ten waypoints of the proximity table nearest to the
// boat (or to the cursor) get a flag with their distance. Each flag takes
// the first of its four sides (up or down, right or left) that fits the
// window and covers no label placed before it in the draw
// (overlay/t_nav_labels.h: the vessels' MMSIs, the waypoints' names, the
// nearer flags), else it is left out; the farthest is drawn first. The
// table is the waypoint renderer's (at most NAV_PROX_TABLE_SIZE ids, reset
// by every chart overlay draw); the ids in it are checked against the store
// before they are used.
#include "overlay/t_nav_flags.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/ui_text.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "kernel/h_memory.h"
#include "kernel/l_log.h"
#include "nav/t_nav_route.h"
#include "nav/u_nav.h"
#include "navdata/t_nav_data.h"
#include "overlay/t_nav_labels.h"
#include "overlay/t_nav_overlay.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

const char* const Prox_Feet[NUM_LANGUAGES] = UI_TEXT(Prox_Feet);
const char* const Prox_Statute_Miles[NUM_LANGUAGES] = UI_TEXT(Prox_Statute_Miles);
const char* const Prox_Metres[NUM_LANGUAGES] = UI_TEXT(Prox_Metres);
const char* const Prox_Kilometres[NUM_LANGUAGES] = UI_TEXT(Prox_Kilometres);
const char* const Prox_Nautical_Miles[NUM_LANGUAGES] = UI_TEXT(Prox_Nautical_Miles);

constexpr double FEET_PER_METRE = 3.2808333290409095;
// Nautical miles with feet: the switch to nautical miles near 265 m.
constexpr double NM_FT_SWITCH_PER_METRE = 3.775515267229085;
constexpr S32 FLAG_TEXT = 32;
constexpr S32 FLAG_TEXT_NIGHT = 40;
constexpr U16 NO_ID = 0xFFFF;

// The number of flags the last chart draw showed (the view task's alone).
U32 s_u32LastFlags = 0;

U32 u32FlagLanguage(void) {
  S32 n = 0;
  if (!H_DATABASE_bFetchS32(FCID("SLNG"), &n, nullptr, nullptr) || n < 0 || n >= NUM_LANGUAGES) n = 0;
  return (U32)n;
}

int nCompare(float a, float b) {
  if (a == b) return 0;
  return a > b ? 1 : -1;
}

void vPieces(BITMAP* pBitmap, const ICON* pFirst, POINT at, S32 nMiddles, const ICON* pLast) {
  if (pFirst != nullptr) {
    G_ICON_vPut(pBitmap, pFirst, &at);
    at.x += (S32)G_ICON_u32GetWidth(pFirst);
  }
  for (S32 i = 0; i < nMiddles; i++) {
    G_ICON_vPut(pBitmap, &PBox_Middle, &at);
    at.x += (S32)G_ICON_u32GetWidth(&PBox_Middle);
  }
  if (pLast != nullptr) G_ICON_vPut(pBitmap, pLast, &at);
}

}  // namespace

int T_NAV_nCompareDistToBoat(const void* pX, const void* pY) {
  return nCompare(static_cast<const WP_NODE*>(pX)->fDistToBoat, static_cast<const WP_NODE*>(pY)->fDistToBoat);
}

int T_NAV_nCompareDistToCenter(const void* pX, const void* pY) {
  return nCompare(static_cast<const WP_NODE*>(pX)->fDistToCenter, static_cast<const WP_NODE*>(pY)->fDistToCenter);
}

void T_NAV_vFormatProximityDistance(float fDistance, char* pcText, U32 u32Size, U32 nLang) {
  if (pcText == nullptr || u32Size == 0) return;
  if (nLang >= (U32)NUM_LANGUAGES) nLang = 0;
  U32 suds = 0;
  if (!H_DATABASE_bFetchU32(FCID("SUDS"), &suds, nullptr, nullptr)) suds = U_KM;
  const double d = fDistance;
  const char* pcFormat = Prox_Kilometres[nLang];
  UNIT_TYPE eUnit = U_KM;
  switch (suds) {
    case U_STAT_MILES:
      if (d * FEET_PER_METRE < 1000.0)
        pcFormat = Prox_Feet[nLang], eUnit = U_FEET;
      else
        pcFormat = Prox_Statute_Miles[nLang], eUnit = U_STAT_MILES;
      break;
    case U_KM:
      if (d < 1000.0) pcFormat = Prox_Metres[nLang], eUnit = U_METRES;
      break;
    case U_NAUT_MILES_FT:
      if (d * NM_FT_SWITCH_PER_METRE < 1000.0)
        pcFormat = Prox_Feet[nLang], eUnit = U_FEET;
      else
        pcFormat = Prox_Nautical_Miles[nLang], eUnit = U_NAUT_MILES;
      break;
    case U_NAUT_MILES_M:
      if (d < 1000.0)
        pcFormat = Prox_Metres[nLang], eUnit = U_METRES;
      else
        pcFormat = Prox_Nautical_Miles[nLang], eUnit = U_NAUT_MILES;
      break;
    default: break;
  }
  double v = dConvertFromInternal(d, D_DISTANCE, eUnit);
  if (!std::isfinite(v)) v = 0.0;
  v = std::clamp(v, -1e9, 1e9);
  std::snprintf(pcText, u32Size, pcFormat, v);
}

NAV_PROX_FLAG_PLACE T_NAV_tPlaceProximityFlagAs(const BITMAP* pBitmap, const POINT* pt, S32 nTextWidth,
                                                BOOLEAN bCursorActive, BOOLEAN bDown, BOOLEAN bLeft) {
  NAV_PROX_FLAG_PLACE place{};
  if (pBitmap == nullptr || pt == nullptr) return place;
  const S32 h = NAV_PROX_FLAG_HEIGHT, w = NAV_PROX_FLAG_WIDTH, e = NAV_PROX_CLOTH_HEIGHT;
  const S32 endW = (S32)G_ICON_u32GetWidth(&PBox_End_R), midW = std::max<S32>(1, (S32)G_ICON_u32GetWidth(&PBox_Middle));
  place.nLength = (S32)G_ICON_u32GetWidth(&PBox_R) + endW - 15 + nTextWidth;
  place.nMiddles = nTextWidth > 15 ? (nTextWidth - 15 + midW - 1) / midW : 0;
  const S32 top = bCursorActive ? std::min<S32>(pBitmap->s32ClipTop, NAV_PROX_CURSOR_TOP - 1) : pBitmap->s32ClipTop;
  place.bDown = bDown ? TRUE : FALSE;
  place.bLeft = bLeft ? TRUE : FALSE;
  const bool bFitsV = place.bDown ? pt->y - h >= pBitmap->s32ClipBottom : pt->y + h <= top;
  const bool bFitsH = place.bLeft ? pt->x - place.nLength >= pBitmap->s32ClipLeft
                                  : pt->x + place.nLength <= pBitmap->s32ClipRight;
  place.bDrawn = bFitsV && bFitsH ? TRUE : FALSE;
  const S32 nExtra = nTextWidth - 15;
  if (!place.bDown && !place.bLeft) {
    place.ptText = {pt->x + w - 9, pt->y + h - e + 13};
  } else if (!place.bDown) {
    const S32 anchorX = pt->x - w + 2;
    place.ptText = {anchorX - endW - nExtra + 13 - 5, pt->y + h - e + 13};
  } else if (!place.bLeft) {
    place.ptText = {pt->x + w - 6, pt->y - h + 15};
  } else {
    place.ptText = {pt->x - w - endW - nExtra + 1 + 13 - 3, pt->y - h + 1 + 11};
  }
  return place;
}

NAV_PROX_FLAG_PLACE T_NAV_tPlaceProximityFlag(const BITMAP* pBitmap, const POINT* pt, S32 nTextWidth,
                                              BOOLEAN bCursorActive) {
  if (pBitmap == nullptr || pt == nullptr) return NAV_PROX_FLAG_PLACE{};
  const S32 nLength = (S32)G_ICON_u32GetWidth(&PBox_R) + (S32)G_ICON_u32GetWidth(&PBox_End_R) - 15 + nTextWidth;
  const S32 top = bCursorActive ? std::min<S32>(pBitmap->s32ClipTop, NAV_PROX_CURSOR_TOP - 1) : pBitmap->s32ClipTop;
  return T_NAV_tPlaceProximityFlagAs(pBitmap, pt, nTextWidth, bCursorActive,
                                     pt->y + NAV_PROX_FLAG_HEIGHT > top ? TRUE : FALSE,
                                     pt->x + nLength > pBitmap->s32ClipRight ? TRUE : FALSE);
}

U32 T_NAV_nProximityFlagBoxes(const NAV_PROX_FLAG_PLACE* pPlace, const POINT* pt, NAV_LABEL_BOX (&aBox)[2]) {
  if (pPlace == nullptr || pt == nullptr) return 0;
  const S32 h = NAV_PROX_FLAG_HEIGHT, e = NAV_PROX_CLOTH_HEIGHT, L = pPlace->nLength, f = NAV_PROX_POLE_FOOT;
  // The pole, a column above (below) the waypoint's icon, and the cloth at
  // its far end, with the few pixels its pieces reach past the length (the
  // middle pieces come in fives) and a row of margin; the corner between
  // them stays free for a name. The foot, on the icon, is left out: two
  // flags of one spot share it.
  aBox[0] = {pt->x - 1, pPlace->bDown ? pt->y - h + 1 : pt->y + f, 4, h - f};
  aBox[1] = {pPlace->bLeft ? pt->x - L - 4 : pt->x - 1, (pPlace->bDown ? pt->y - h + 1 : pt->y + h - e) - 1, L + 6,
             e + 2};
  return 2;
}

NAV_PROX_FLAG_PLACE T_NAV_tClaimProximityFlag(const BITMAP* pBitmap, const POINT* pt, S32 nTextWidth,
                                              BOOLEAN bCursorActive) {
  const NAV_PROX_FLAG_PLACE first = T_NAV_tPlaceProximityFlag(pBitmap, pt, nTextWidth, bCursorActive);
  if (pBitmap == nullptr || pt == nullptr) return first;
  // The side the edges choose, then the other side, then hanging the other
  // way on either side.
  const BOOLEAN d = first.bDown, l = first.bLeft;
  const BOOLEAN aDown[4] = {d, d, (BOOLEAN)!d, (BOOLEAN)!d}, aLeft[4] = {l, (BOOLEAN)!l, l, (BOOLEAN)!l};
  for (int i = 0; i < 4; i++) {
    const NAV_PROX_FLAG_PLACE p =
        i == 0 ? first : T_NAV_tPlaceProximityFlagAs(pBitmap, pt, nTextWidth, bCursorActive, aDown[i], aLeft[i]);
    if (!p.bDrawn) continue;
    NAV_LABEL_BOX boxes[2];
    const U32 n = T_NAV_nProximityFlagBoxes(&p, pt, boxes);
    if (T_NAV_LABEL_bClaim(boxes, n)) return p;
  }
  NAV_PROX_FLAG_PLACE none = first;
  none.bDrawn = FALSE;
  return none;
}

namespace {

// One flag at its place (its side and text spot already chosen).
void vDrawFlagAt(NAV_VIEW_INFO* pNVI, const POINT* pt, const NAV_PROX_FLAG_PLACE& place, const char* pcText, S32 tw) {
  T_NAV_OVERLAY_vNote(place.bDrawn ? "proximity flag" : "proximity flag left out", pcText,
                      (place.bDown ? 2 : 0) | (place.bLeft ? 1 : 0));
  if (!place.bDrawn) return;
  const COLOR* pTable = gCOLOR_pcolColorTable;
  if (pTable == nullptr) return;
  U32 spal = 0;
  H_DATABASE_bFetchU32(FCID("SPAL"), &spal, nullptr, nullptr);
  const COLOR cText = pTable[spal == 2 ? FLAG_TEXT_NIGHT : FLAG_TEXT];
  BITMAP* pBmp = pNVI->pBitmap;
  const S32 h = NAV_PROX_FLAG_HEIGHT, w = NAV_PROX_FLAG_WIDTH, e = NAV_PROX_CLOTH_HEIGHT;
  const S32 endW = (S32)G_ICON_u32GetWidth(&PBox_End_L), nExtra = tw - 15;
  const POINT origin = {0, 0};
  if (!place.bDown && !place.bLeft) {
    G_ICON_vPut(pBmp, &PBox_R, pt);
    vPieces(pBmp, nullptr, {pt->x + w - 1, pt->y + h - e}, place.nMiddles, &PBox_End_R);
  } else if (!place.bDown) {
    const POINT anchor = {pt->x - w + 2, pt->y};
    G_ICON_vPut(pBmp, &PBox_L, &anchor);
    vPieces(pBmp, &PBox_End_L, {anchor.x - endW - nExtra, pt->y + h - e}, place.nMiddles, nullptr);
  } else if (!place.bLeft) {
    const POINT anchor = {pt->x + w, pt->y};
    G_ICON_vPutRotatedAngle(pBmp, &PBox_L, &anchor, &origin, M_PI);
    vPieces(pBmp, nullptr, {anchor.x + 1, pt->y - h + 1}, place.nMiddles, &PBox_End_R);
  } else {
    G_ICON_vPutRotatedAngle(pBmp, &PBox_R, pt, &origin, M_PI);
    vPieces(pBmp, &PBox_End_L, {pt->x - w - endW - nExtra + 1, pt->y - h + 1}, place.nMiddles, nullptr);
  }
  POINT at = place.ptText;
  G_STRING_vPut(pBmp, cText, &at, std_11x14_font_def_ptr, pcText);
}

bool bCursorOn(void) {
  BOOLEAN bCursor = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("ICAC"), &bCursor, nullptr, nullptr) && bCursor;
}

}  // namespace

void T_NAV_vDrawProximityFlag(NAV_VIEW_INFO* pNVI, POINT* pt, float WP_Dist) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || pt == nullptr || std_11x14_font_def_ptr == nullptr) return;
  char acText[32];
  T_NAV_vFormatProximityDistance(WP_Dist, acText, sizeof acText, u32FlagLanguage());
  const S32 tw = (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr, acText);
  const NAV_PROX_FLAG_PLACE place = T_NAV_tClaimProximityFlag(pNVI->pBitmap, pt, tw, bCursorOn() ? TRUE : FALSE);
  vDrawFlagAt(pNVI, pt, place, acText, tw);
}

// The overlay's proximity step: the collected ids measured, sorted and the
// ten nearest flagged. The caller holds RES_NAV_DATA.
void T_NAV_vRenderProximityFlags(NAV_VIEW_INFO* pNVI) {
  T_NAV_OVERLAY_vNote("proximity flags", nullptr, 0);
  if (pNVI == nullptr) return;
  const U32 nCount = std::min<U32>(*T_NAV_pu32ProximityCount(), NAV_PROX_TABLE_SIZE);
  if (nCount == 0) {
    if (s_u32LastFlags != 0) log_me("overlay: 0 proximity flags");
    s_u32LastFlags = 0;
    return;
  }
  WP_NODE* pNodes = static_cast<WP_NODE*>(H_MEMORY_pvMalloc(nCount * (U32)sizeof(WP_NODE)));
  if (pNodes == nullptr) return;  // no flags this draw
  const S16* pTable = T_NAV_ps16ProximityTable();
  U32 n = 0;
  for (U32 i = 0; i < nCount; i++) {
    const U16 id = (U16)pTable[i];
    const WAYPOINT* pWpt = id != NO_ID ? T_NAV_pGetWaypoint(id) : nullptr;
    if (pWpt == nullptr) continue;
    WP_NODE& node = pNodes[n++];
    node.ptWyptMM = pWpt->pt;
    node.fDistToBoat = T_NAV_fDistanceBetweenPoints(&pNVI->ptBoatMM, &node.ptWyptMM);
    node.fDistToCenter = T_NAV_fDistanceBetweenPoints(&pNVI->ptCenterMM, &node.ptWyptMM);
  }
  const BOOLEAN bCursor = bCursorOn() ? TRUE : FALSE;
  std::qsort(pNodes, n, sizeof(WP_NODE), bCursor ? T_NAV_nCompareDistToCenter : T_NAV_nCompareDistToBoat);
  n = std::min(n, NAV_PROX_MAX_FLAGS);
  if (n != s_u32LastFlags) {
    // Told when the number changes, not every draw: the nearest's text as it was then.
    char acNearest[32] = "";
    if (n != 0)
      T_NAV_vFormatProximityDistance(bCursor ? pNodes[0].fDistToCenter : pNodes[0].fDistToBoat, acNearest,
                                     sizeof acNearest, u32FlagLanguage());
    log_me("overlay: %u proximity flags, the nearest \"%s\"", (unsigned)n, acNearest);
    s_u32LastFlags = n;
  }
  // Placed nearest first, so the nearest keeps the side the edges choose and
  // a farther flag that would cover it (or a name) turns or stays away;
  // drawn farthest first, as before.
  struct Flag {
    bool bShown;
    POINT pt;
    NAV_PROX_FLAG_PLACE place;
    char acText[32];
    S32 tw;
  } aFlag[NAV_PROX_MAX_FLAGS] = {};
  const U32 nLang = u32FlagLanguage();
  for (U32 k = 0; k < n; k++) {
    Flag& f = aFlag[k];
    f.pt = pNodes[k].ptWyptMM;
    T_NAV_vTransformPoint(pNVI, &f.pt);
    if (!T_NAV_bProjectOffset(pNVI, &f.pt, FALSE)) continue;
    f.bShown = true;
    T_NAV_vFormatProximityDistance(bCursor ? pNodes[k].fDistToCenter : pNodes[k].fDistToBoat, f.acText,
                                   sizeof f.acText, nLang);
    if (pNVI->pBitmap == nullptr || std_11x14_font_def_ptr == nullptr) {
      f.bShown = false;
      continue;
    }
    f.tw = (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr, f.acText);
    f.place = T_NAV_tClaimProximityFlag(pNVI->pBitmap, &f.pt, f.tw, bCursor);
  }
  for (U32 k = n; k-- > 0;)
    if (aFlag[k].bShown) vDrawFlagAt(pNVI, &aFlag[k].pt, aFlag[k].place, aFlag[k].acText, aFlag[k].tw);
  H_MEMORY_vFree(pNodes);
}
