// Map choice and the fast outline render.
//
// The chooser reads the chart task's tables without locks: they change only
// while the chart task reloads with the charts marked unavailable, and
// every caller tests that mark first. Map headers come from cards, so every
// product of the border test is taken in 64 bits and a map whose extent or
// resolution is not positive is passed over.
//
// The fast render keeps its layer context in file scope so that a call
// that ran out of time is continued by the next one in the same layer; it
// is made by one task at a time (the view task, between the pause
// handshake with the chart task).
#include "chart/t_chart_choose.h"

#include <string.h>

#include <algorithm>

#include "chart/t_chart.h"
#include "chart/t_chart_image.h"
#include "chart/t_chart_readb.h"
#include "chart/t_chart_setup.h"
#include "chart/u_chart_generic.h"
#include "chartkit/ch2_vector.h"
#include "kernel/l_timer.h"
#include "nav/u_nav.h"
#include "system/h_database.h"

namespace {

S32 nSetupCount(void) { return T_CHART_nNumCharts(); }

// An entry without a configuration, or with chart id -1, gets a null directory, and
// T_CHART_bPickMap passes over such an entry. pnBestScale stays null here, which sends nBestScale
// to the chart task's function instead of an array.
void vSetupSource(S32 i, CHART_MAP_SOURCE* s) {
  const CHARTCONFIG2* c = T_CHART_pChartListEntry(i);
  const MAPDIRECTORY2* d = T_CHART_pMapDirectory(i);
  s->pDirectory = c != nullptr && c->iChartId != -1 ? d : nullptr;
  s->pnBestScale = nullptr;
  s->eFileType = c != nullptr ? U_CHART_CACHE_eGetChartFileType(c->iChartId) : CHART_FILETYPE_UNKNOWN;
  s->ucSelectType = c != nullptr ? c->ucChartSelectFileType : 0;
  s->bRemovable = c != nullptr ? c->bDeviceIsRemovable : FALSE;
}

const CHART_MAP_TABLES s_setupTables = {nSetupCount, vSetupSource};
const CHART_MAP_TABLES* s_pTables = &s_setupTables;

// The chart task's best scales are asked map by map; a test's table gives
// them in an array.
S32 nBestScale(const CHART_MAP_SOURCE& s, S32 i, S32 j) {
  return s.pnBestScale != nullptr ? s.pnBestScale[j] : T_CHART_s32BestChartScale(i, j);
}

// Brings an easting difference into -20,038,300 .. 20,038,300 by whole world widths; both ends are
// left as they are. For example 20,038,301 becomes -20,038,299.
S64 lWrap(S64 dx) {
  while (dx > CHART_HALF_WORLD_MM) dx -= CHART_WORLD_WIDTH_MM;
  while (dx < -CHART_HALF_WORLD_MM) dx += CHART_WORLD_WIDTH_MM;
  return dx;
}

// The best map found so far in one class of the scan; nFile -1 means none yet.
struct Candidate {
  S32 nFile = -1, nMap = -1, nScale = 0;
  BOOLEAN bRemovable = FALSE;
  bool bSet() const { return nFile >= 0; }
};

// Border margins of the views: pixels at the map's zoom, in metres.
bool bCoversView(const MAPHEADER2& h, S32 nShift, const POINT& c) {
  // Divides by the map's resolution, so the caller must have rejected maps whose resolution is
  // zero or negative.
  S32 l = 0, r = 0, b = 0, t = 0;
  T_CHART_vGetBorderPixels(&l, &r, &b, &t);
  S64 width = (S64)h.slRightInMercatorMeters - h.slLeftInMercatorMeters;
  // A map across the 180 degree meridian has its left edge numerically greater than its right,
  // which makes the plain difference negative.
  if (width < 0) width += CHART_WORLD_WIDTH_MM;
  const S64 height = (S64)h.slTopInMercatorMeters - h.slBottomInMercatorMeters;
  // The shift turns border pixels at the drawn zoom into pixels of the map's full resolution, and
  // the clamp keeps it valid. With 100 border pixels, a shift of 2, a width of 100,000 m and a
  // resolution of 10,000, the margin is 100,000 * 400 / 10,000 = 4,000 m.
  const S32 s = std::clamp(nShift, 0, 30);
  const S64 ml = width * ((S64)l << s) / h.slResolutionX, mr = width * ((S64)r << s) / h.slResolutionX;
  const S64 mb = height * ((S64)b << s) / h.slResolutionY, mt = height * ((S64)t << s) / h.slResolutionY;
  const S64 dl = lWrap((S64)c.x - h.slLeftInMercatorMeters), dr = lWrap((S64)h.slRightInMercatorMeters - c.x);
  return dl >= ml && dr >= mr && (S64)c.y - h.slBottomInMercatorMeters >= mb &&
         (S64)h.slTopInMercatorMeters - c.y >= mt;
}

bool bContainsX(const MAPHEADER2& h, S32 x) {
  // For a map across the 180 degree meridian the two tests are joined by "or": with left
  // 19,000,000 and right -19,000,000, an x of 19,500,000 passes the first and -19,500,000 the
  // second.
  if (h.slLeftInMercatorMeters > h.slRightInMercatorMeters)
    return x >= h.slLeftInMercatorMeters || x <= h.slRightInMercatorMeters;
  return x >= h.slLeftInMercatorMeters && x <= h.slRightInMercatorMeters;
}

bool bFetchS32(FOURCHARID id, S32* p) { return H_DATABASE_bFetchS32(id, p, nullptr, nullptr) ? true : false; }

}  // namespace

// Only the pointer is kept, so a caller's table must stay alive until another one, or null, is
// set.
void T_CHART_vSetMapTables(const CHART_MAP_TABLES* pTables) {
  s_pTables = pTables != nullptr ? pTables : &s_setupTables;
}

S32 T_CHART_nWrapEasting(S64 x) { return (S32)lWrap(x); }

S32 T_CHART_nClampNorthing(S64 y) { return (S32)std::clamp<S64>(y, -CHART_MAX_NORTHING_MM, CHART_MAX_NORTHING_MM); }

S32 T_CHART_nMapTopLevel(const MAPHEADER2& h) { return std::min(h.sEnvLim.iMaxScale + h.sEnvLim.iMaxOvz, h.iMaxScale); }

// Inverts the zoom formula of T_CHART_eChooseView (zoom = scale + iMaxOvz - U). With top level 11,
// iMaxOvz 2 and U 12 the result is scale 21, and 21 + 2 - 12 gives 11 again.
S64 T_CHART_nMapTopScale(const MAPHEADER2& h, S32 U) { return (S64)T_CHART_nMapTopLevel(h) - h.sEnvLim.iMaxOvz + U; }

BOOLEAN T_CHART_bPickMap(CHART_FILETYPE eChartFileType, S32 nChartScale, const POINT* pptCenterMM,
                         S32 nAllowedOverzoomLevels, S32 s32Select, BOOLEAN bLakeOpen, CHART_MAP_PICK* pPick,
                         BOOLEAN bBeyondTopLevel) {
  const S32 nFiles = std::min<S32>(s_pTables->pfnCount(), (S32)CHART_CACHE_FILES);
  // Three classes are kept apart: cover has its margins inside the map and a native scale up to
  // the wanted one, ovz has the margins but a larger native scale and must be overzoomed, and
  // fallback contains the centre without the margins. A later class counts only when the earlier
  // ones are empty.
  Candidate cover, ovz, fallback;
  const POINT c = *pptCenterMM;
  for (S32 i = 0; i < nFiles; i++) {
    CHART_MAP_SOURCE s{};
    s_pTables->pfnSource(i, &s);
    if (s.pDirectory == nullptr || s.pDirectory->sMapHeader == nullptr || s.eFileType != eChartFileType) continue;
    // The source filter applies to NV2 files while no lake chart is open. The automatic setting
    // leaves out both lakeside types; another setting demands an exact match.
    if (eChartFileType == CHART_FILETYPE_NV2 && !bLakeOpen) {
      if (s32Select == CHART_SELECT_AUTO) {
        if (s.ucSelectType == CHART_SELECT_BOTTOMLAKESIDE || s.ucSelectType == CHART_SELECT_TOPLAKESIDE) continue;
      } else if (s.ucSelectType != s32Select) {
        continue;
      }
    }
    // The header's map count is held to the directory's capacity, and negative numbers become 0,
    // so j stays inside sMapHeader.
    const S32 nMaps = std::clamp<S32>(s.pDirectory->iNumOfMaps, 0, std::max<S32>(s.pDirectory->iMaxMaps, 0));
    for (S32 j = 0; j < nMaps; j++) {
      const MAPHEADER2& h = s.pDirectory->sMapHeader[j];
      const S32 U = nBestScale(s, i, j);
      // Limits overzoom: with 6 levels allowed, a map of native scale 18 serves scale 12 but not
      // 11.
      if ((S64)nChartScale < (S64)U - nAllowedOverzoomLevels) continue;
      if (!bLakeOpen && !bBeyondTopLevel && (S64)nChartScale > T_CHART_nMapTopScale(h, U)) continue;
      // Cheap pruning before the border arithmetic. Once a covering map is held, one with the same
      // or a smaller native scale cannot improve on it; the next line likewise drops maps that
      // would need as much overzoom as the one held, or more.
      if (cover.bSet() && U <= cover.nScale) continue;
      if (ovz.bSet() && U >= ovz.nScale) continue;
      if (c.y < h.slBottomInMercatorMeters || c.y > h.slTopInMercatorMeters) continue;
      if (!bContainsX(h, c.x)) continue;
      // Has to stand before bCoversView, which divides by both resolutions.
      if (h.slResolutionX <= 0 || h.slResolutionY <= 0) continue;
      const bool bCovers = bCoversView(h, (nChartScale - U) + h.sEnvLim.iMaxOvz, c);
      Candidate k{i, j, U, s.bRemovable};
      if (bCovers) {
        Candidate& best = U <= nChartScale ? cover : ovz;
        // A map on a removable device is not displaced by one that is not removable, even if that
        // one's scale is nearer. Otherwise the newcomer wins, as the pruning above has already
        // shown its scale to be better for its class.
        if (!best.bSet() || !(best.bRemovable && !s.bRemovable)) best = k;
      } else if (!fallback.bSet() || U > fallback.nScale) {
        fallback = k;
      }
    }
  }
  // Suitability is higher for a better fit. At wanted scale 12 a removable covering map of scale
  // 10 gets -2 and a fixed one -27; an overzoomed removable map of scale 14 gets -52; a fallback
  // of scale 10 gets -115. A fallback still counts as found, with bCovered FALSE.
  if (cover.bSet()) {
    *pPick = {cover.nFile, cover.nMap, (cover.nScale - nChartScale) - (cover.bRemovable ? 0 : 25), TRUE};
  } else if (ovz.bSet()) {
    *pPick = {ovz.nFile, ovz.nMap, (nChartScale - ovz.nScale) - 50 - (ovz.bRemovable ? 0 : 25), TRUE};
  } else if (fallback.bSet()) {
    *pPick = {fallback.nFile, fallback.nMap, fallback.nScale - 125, FALSE};
  } else {
    *pPick = {-1, -1, 0, FALSE};
    return FALSE;
  }
  return TRUE;
}

void T_CHART_vConvertMMtoRelPixel(const MAPCONTEXT2* m, const POINT* pptMM, POINT* pptRel) {
  POINT abs = {0, 0};
  ch2_MeterToPixel(m, pptMM, &abs);
  ch2_RelativePixels(m, &abs, pptRel);
}

ERRORCODE T_CHART_eChooseView(CHART_FILETYPE eChartFileType, S32 nChartScale, POINT* pptCenterMM,
                              MAPCONTEXT2* pMapContext, POINT* pptCenterRel, S32 nAllowedOverzoomLevels,
                              S32* pnSuitability, BOOLEAN* pbCovered, BOOLEAN bBeyondTopLevel) {
  // The caller must have set m->sVideoSize, normally through T_CHART_vInitializeMapContext,
  // because the zoom is computed for that size. When no map is found the context and the outputs
  // stay untouched; a later chart engine error is returned after suitability and coverage have
  // been written.
  S32 s32Select = CHART_SELECT_AUTO;
  bFetchS32(FCID("SCSL"), &s32Select);
  if (s_pTables->pfnCount() == 0) return CHART_NO_MAP;
  CHART_MAP_PICK pick;
  if (!T_CHART_bPickMap(eChartFileType, nChartScale, pptCenterMM, nAllowedOverzoomLevels, s32Select,
                        U_CHART_GENERIC_bIsChartCardOpen(), &pick, bBeyondTopLevel))
    return CHART_NO_MAP;
  CHART_MAP_SOURCE s{};
  s_pTables->pfnSource(pick.nFile, &s);
  const MAPHEADER2& h = s.pDirectory->sMapHeader[pick.nMap];
  const S32 U = nBestScale(s, pick.nFile, pick.nMap);
  if (pnSuitability != nullptr) *pnSuitability = pick.nSuitability;
  if (pbCovered != nullptr) *pbCovered = pick.bCovered;
  MAPCONTEXT2* m = pMapContext;
  ch2_SetMapHeader(m, &h);
  // At its native scale a map is drawn at zoom level iMaxOvz, and each step of chart scale adds
  // one level: scale 14 with U 12 and iMaxOvz 2 gives level 4.
  ERRORCODE e = ch2_CalcMapZoom(m, nChartScale + h.sEnvLim.iMaxOvz - U, m->sVideoSize.iWidth, m->sVideoSize.iHeight);
  if (!ch2_bOk(e)) return e;
  POINT px = {0, 0};
  e = ch2_MeterToPixel(m, pptCenterMM, &px);
  if (!ch2_bOk(e)) return e;
  const S32 ovz = std::clamp(h.sEnvLim.iMaxOvz, 0, 30);
  // Clears the low iMaxOvz bits, so that the view's origin falls on a multiple of that power of
  // two: with 3 levels, 1237 becomes 1232.
  const S64 mask = ~(((S64)1 << ovz) - 1);
  auto origin = [&](S32 centre, S32 size, S32 resolution) {
    S64 o = (S64)centre - size / 2;
    // The upper limit comes before the lower one on purpose. For a map smaller than the view, say
    // resolution 1,000 and size 4,096, it gives -3,096, and the following line then settles on 0.
    o = std::min<S64>(o, (S64)resolution - size);
    o = std::max<S64>(o, 0);
    return (S32)(o & mask);
  };
  MAPVIEW2& v = m->sMapView;
  const MAPZOOM2& z = m->sMapZoom;
  v.sPointScreenOrg = {origin(px.x, z.slGCSizeX, h.slResolutionX), origin(px.y, z.slGCSizeY, h.slResolutionY)};
  v.sPointLeftBottom = v.sPointScreenOrg;
  // Added in 64 bits and capped, since origin plus size could pass the 32-bit range.
  v.sPointRightTop = {(S32)std::min<S64>((S64)v.sPointScreenOrg.x + z.slGCSizeX, INT32_MAX),
                      (S32)std::min<S64>((S64)v.sPointScreenOrg.y + z.slGCSizeY, INT32_MAX)};
  v.sPointMiddle = {(S32)(((S64)v.sPointLeftBottom.x + v.sPointRightTop.x) / 2),
                    (S32)(((S64)v.sPointLeftBottom.y + v.sPointRightTop.y) / 2)};
  v.fRange = (float)(h.fMinField * z.fEle / 3704.54);
  if (ch2_bOk(ch2_PixelToMeter(m, &v.sPointLeftBottom, &v.sLeftBottomInMM)))
    ch2_PixelToMeter(m, &v.sPointRightTop, &v.sRightTopInMM);
  // Must follow the setting of the origin. Near a map's edge the origin was pushed inwards, so the
  // centre's pixel is then not the middle of the raster, and callers need the value returned here.
  if (pptCenterRel != nullptr) T_CHART_vConvertMMtoRelPixel(m, pptCenterMM, pptCenterRel);
  ch2_CalcChartView(m);
  e = ch2_CountLayers(m);
  // Success codes other than ERR_SUCCESS are folded into it, because callers compare with
  // ERR_SUCCESS directly.
  return ch2_bOk(e) ? ERR_SUCCESS : e;
}

// Clears what an earlier choice left behind and switches the layers off, so that a render draws
// just the layers it switches on itself.
void T_CHART_vInitializeMapContext(MAPCONTEXT2* m, S32 nSizeX, S32 nSizeY) {
  ch2_ClearMapHeader(m);
  ch2_ClearMapZoom(m);
  ch2_ClearMapView(m);
  ch2_ClearChartView(m);
  ch2_SetAllLayersOff(m);
  m->sVideoSize = {nSizeX, nSizeY};
}

BOOLEAN T_CHART_bGetResourceContext(RESOURCECONTEXT2** pp, S32 nChartId) {
  *pp = nullptr;
  // An id of -1 marks an entry without a chart, so it must not be allowed to match one.
  if (nChartId == -1) return FALSE;
  for (S32 i = 0; i < T_CHART_nNumCharts() && i < (S32)CHART_CACHE_FILES; i++) {
    RESOURCECONTEXT2* r = T_CHART_pResourceContext(i);
    if (r != nullptr && r->iChartDeviceId == nChartId) {
      *pp = r;
      return TRUE;
    }
  }
  return FALSE;
}

BOOLEAN T_CHART_bGetMapDirectory(MAPDIRECTORY2** pp, S32 nChartId) {
  *pp = nullptr;
  if (nChartId == -1) return FALSE;
  for (S32 i = 0; i < T_CHART_nNumCharts() && i < (S32)CHART_CACHE_FILES; i++) {
    const CHARTCONFIG2* c = T_CHART_pChartListEntry(i);
    // The scan goes on after a match, so of two entries with the same id the later one decides.
    // The caller receives the chart task's own directory, not a copy.
    if (c != nullptr && c->iChartId == nChartId) *pp = const_cast<MAPDIRECTORY2*>(T_CHART_pMapDirectory(i));
  }
  return *pp != nullptr ? TRUE : FALSE;
}

BOOLEAN T_CHART_bGetCurrentMapContext(CHART_FILETYPE eChartFileType, POINT* pptCenterMM, MAPCONTEXT2* m,
                                      RESOURCECONTEXT2** pp) {
  T_CHART_vInitializeMapContext(m, 1024, 768);
  S32 nScale = 0;
  const bool bLeft = T_NAV_bIsMyChartPlusChartLeftView((LAYER_ID)-3, (SPLIT_WINDOW_TYPE)-3);
  // The scale comes from a different setting for the left chart view than for the others, and
  // scales below 8 are refused.
  if (!bFetchS32(bLeft ? FCID("SNCL") : FCID("SNCS"), &nScale) || nScale < 8) return FALSE;
  POINT local = {0, 0};
  if (T_CHART_eChooseView(eChartFileType, nScale, pptCenterMM, m, &local,
                          U_CHART_GENERIC_bIsChartCardOpen() ? 24 : 6, nullptr, nullptr) != ERR_SUCCESS)
    return FALSE;
  // The result is not tested: the function returns TRUE with a null resource context when no entry
  // has the map's device id.
  T_CHART_bGetResourceContext(pp, m->sMapHeader.iChartDeviceId);
  return TRUE;
}

// ---- Fast outline render ---------------------------------------------------------------

namespace {

// Starts in the ended state, so that a first call asking to continue begins a fresh render. The
// feature, vector and data records below are kept between calls for the same reason as this one.
LAYERCONTEXT2 s_LayerContext = {0, 0, 0, {}, 0, LAYERSTATE_ENDOF_LAYER2};
TICKS s_FastRenderStartTime = 0;
FEATURECONTEXT2 s_Feature;
VECTORCONTEXT2 s_Vector;
MAPDATA2 s_Data;

// Turns a view pixel about the centre's pixel, then moves it to where the centre lies on the
// screen.
POINT ptScreen(NAV_VIEW_INFO* pNVI, S32 x, S32 y) {
  POINT rel = {x - pNVI->ptCenterRel.x, y - pNVI->ptCenterRel.y}, out = {0, 0};
  U_NAV_vRotatePoint(&pNVI->RotContext, &rel, &out);
  return {out.x + pNVI->CenterOffset.x, out.y + pNVI->CenterOffset.y};
}

// One segment with the pen: drawn directly between visible points, else
// clipped to the box around the raster unless both ends lie beyond one
// side of it.
void vPenSegment(GR_CONTEXT* gc, POINT a, POINT b, S32 limit) {
  auto visible = [&](const POINT& p) { return p.x >= -15 && p.x < limit && p.y >= -15 && p.y < limit; };
  if (visible(a) && visible(b)) {
    gr_SetAbsPenPos(gc, a.x, a.y);
    gr_DrawAbsLine(gc, b.x, b.y);
    return;
  }
  // Both ends beyond the same side means that no part of the segment can cross the box.
  if ((a.x < -16 && b.x < -16) || (a.x > limit && b.x > limit) || (a.y < -16 && b.y < -16) ||
      (a.y > limit && b.y > limit))
    return;
  U_NAV_vClipLineToBox(&a, &b, -16, limit);
  auto inBox = [&](const POINT& p) { return p.x >= -16 && p.x <= limit && p.y >= -16 && p.y <= limit; };
  // A slanting segment can pass a corner of the box without entering it; its ends are then still
  // outside after clipping, and it is dropped.
  if (!inBox(a) || !inBox(b)) return;
  gr_SetAbsPenPos(gc, a.x, a.y);
  gr_DrawAbsLine(gc, b.x, b.y);
}

ERRORCODE eRenderFastMap(MAPCONTEXT2* m, NAV_VIEW_INFO* pNVI, BOOLEAN bContinue) {
  L_TIMER_GetElapsed(&s_FastRenderStartTime);
  GR_CONTEXT* gc = &pNVI->GrContext;
  // The box is square, because a turned chart can bring points from the longer side to either
  // axis: 1024 x 768 gives a limit of 1040.
  const S32 limit = std::max(m->sVideoSize.iWidth, m->sVideoSize.iHeight) + 16;
  bool bFresh = !bContinue || s_LayerContext.usCurrentState == LAYERSTATE_ENDOF_LAYER2;
  ERRORCODE e = ERR_SUCCESS;
  if (bFresh) {
    // The outline layers: coastlines and the depth outlines.
    for (SINT code : {61, 60, 58}) ch2_SetLayerOn(m, code);
    e = ch2_GetLayer(m, &s_LayerContext, TRUE);
    if (!ch2_bOk(e)) return e;
    // A success code other than ERR_SUCCESS means there is no layer to draw, which counts as a
    // finished render.
    if (e != ERR_SUCCESS) {
      s_LayerContext.usCurrentState = LAYERSTATE_ENDOF_LAYER2;
      return ERR_SUCCESS;
    }
  }
  S32 nVectors = 0;
  while (e == ERR_SUCCESS) {
    const SINT code = s_LayerContext.sLayerInformation.ucLayerCode;
    if (ch2_IsLayerOn(m, code)) {
      gr_SetColor(gc, 0);
      const SINT type = ch2_GetLayerTypeFromLayerCode(code);
      for (;;) {
        // On a continued call that stopped inside a feature this is false for the first pass, so
        // the kept feature and vector records go on from their place. bFresh is then set, and
        // later passes fetch a new feature.
        const bool bTake = bFresh || s_LayerContext.usCurrentState == LAYERSTATE_LAYERSPECIFIED2 ||
                           s_LayerContext.usCurrentState == LAYERSTATE_ENDOF_RECORD2;
        bFresh = true;
        if (bTake) {
          ch2_GetFeature(m, &s_LayerContext, &s_Feature, TRUE);
          if (s_LayerContext.usCurrentState == LAYERSTATE_ENDOF_LAYER2) break;
          // Reset only along with a new feature; clearing it on a continued call would lose the
          // place within the feature.
          s_Vector = VECTORCONTEXT2{};
        }
        if (type == 0) {
          const POINT p = ptScreen(pNVI, s_Feature.sFeatureRecordInfo.lxViewCoordinates,
                                   s_Feature.sFeatureRecordInfo.lyViewCoordinates);
          gr_SetPixel(gc, p.x, p.y);
          s_LayerContext.usCurrentState = LAYERSTATE_ENDOF_RECORD2;
          continue;
        }
        if (type != 1 && type != 2) {
          s_LayerContext.usCurrentState = LAYERSTATE_ENDOF_RECORD2;
          continue;
        }
        // Bounds the strings read from one feature, so that damaged chart data cannot hold the
        // task here.
        for (S32 guard = 0; guard < 1 << 20; guard++) {
          // The tests run before strings 0, 64, 128 and so on of a call. The view test is skipped
          // at the first, while the clock is looked at even there. Both returns come before
          // ch2_GetVector, so no string is fetched and then lost.
          if (nVectors++ % CHART_FAST_RENDER_VECTORS == 0) {
            if (!T_NAV_bIsMyChartView((LAYER_ID)-3) && nVectors > 1) return CHART_RENDER_STOPPED;
            // The clock is asked through a copy, so the start time stays that of the call.
            TICKS since = s_FastRenderStartTime;
            if (L_TIMER_GetElapsed(&since) > CHART_FAST_RENDER_MS) return CHART_RENDER_STOPPED;
          }
          const ERRORCODE v = ch2_GetVector(m, &s_LayerContext, &s_Feature, &s_Vector, &s_Data);
          // iCount counts values, two a point.
          const S32 n = std::clamp<S32>(s_Data.iCount / 2, 0, MAPDATA2_VALUES / 2);
          // Joins neighbouring points: an iCount of 10 is 5 points and 4 segments, and a string of
          // one point or none draws nothing.
          for (S32 k = 1; k < n; k++)
            vPenSegment(gc, ptScreen(pNVI, s_Data.iBuf[2 * k - 2], s_Data.iBuf[2 * k - 1]),
                        ptScreen(pNVI, s_Data.iBuf[2 * k], s_Data.iBuf[2 * k + 1]), limit);
          // A string ended with more of the feature to come (the same
          // contour or a new one, a lake's shore after an island's) goes on.
          if (!ch2_bOk(v) || (v == ERR_SUCCESS && s_LayerContext.usCurrentState != LAYERSTATE_BUFFER_RETURNED2))
            break;
        }
        s_LayerContext.usCurrentState = LAYERSTATE_ENDOF_RECORD2;
      }
    }
    e = ch2_GetLayer(m, &s_LayerContext, FALSE);
    // A new layer has to begin by fetching a feature, also when this call began as a continuation.
    bFresh = true;
  }
  // Reached when the layers run out or ch2_GetLayer fails; both count as finished, and a later
  // call asking to continue starts from the first layer.
  s_LayerContext.usCurrentState = LAYERSTATE_ENDOF_LAYER2;
  return ERR_SUCCESS;
}

}  // namespace

ERRORCODE T_CHART_eRenderFastMap(MAPCONTEXT2* m, NAV_VIEW_INFO* pNVI, BOOLEAN bContinue) {
  jmp_buf* pJump = U_CHART_CACHE_pJumpBuffer();
  jmp_buf saved;
  // The jump buffer is shared with the chart cache's other users, so the caller's own target is
  // kept and put back on both paths below.
  memcpy(saved, *pJump, sizeof saved);
  ERRORCODE e = ERR_SUCCESS;
  // A jump lands here out of the middle of eRenderFastMap and skips the rest of it, so that
  // function must not hold locals that need a destructor. e has not been changed by then, and the
  // call returns ERR_SUCCESS.
  if (setjmp(*pJump) == 0) {
    e = eRenderFastMap(m, pNVI, bContinue);
  } else {
    // A closed chart file leaves nothing more to draw.
    s_LayerContext.usCurrentState = LAYERSTATE_ENDOF_LAYER2;
  }
  memcpy(*pJump, saved, sizeof saved);
  return e;
}
