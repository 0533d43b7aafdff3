// Layer presentation driver. One render owns its window, settings, layer
// context and polyfill; the module's only shared state is the two seabed
// switches, written by the chart layer settings.
#include "chartkit/pltr_draw.h"

#include <atomic>

#include "chart/u_poly.h"

namespace {

std::atomic<bool> s_bCreekBeds{true};
std::atomic<bool> s_bNatureOfSeabed{false};

// The walk of the render in progress; a render is drawn by one task.
thread_local LAYERCONTEXT2 t_layer;

struct Render {
  PLTK_WINDOWINFO* w;
  MAPCONTEXT2* m;
  PLT_CONSTDBASE* k;
  U32 vectors = 0;

  bool bAbandon() {
    return w->pCheckpointFunction != nullptr && (++vectors % 64) == 0 && w->pCheckpointFunction();
  }
  // A view pixel to the public coordinates of the window's context.
  POINT ptImage(SINT x, SINT y) const {
    S64 dx = (S64)x - w->ptrCenterRel->x, dy = (S64)y - w->ptrCenterRel->y;
    const GP_ROTCONTEXT* r = w->ptrRotContext;
    if (r != nullptr && r->IntSinAngle != 0) {
      const S64 rx = (dx * r->IntCosAngle + dy * r->IntSinAngle) / 1024;
      const S64 ry = (dy * r->IntCosAngle - dx * r->IntSinAngle) / 1024;
      dx = rx;
      dy = ry;
    }
    const S64 px = dx + w->ptrCenterPixel->x, py = dy + w->ptrCenterPixel->y;
    auto clamp = [](S64 v) { return (S32)(v < -0x3FFFFFFF ? -0x3FFFFFFF : v > 0x3FFFFFFF ? 0x3FFFFFFF : v); };
    return {clamp(px), clamp(py)};
  }
};

SINT nAreaColour(Render& r, FEATURECONTEXT2& f, U8 code) {
  if (code == 62) return PL_COLOUR_LAND;
  if (code == 38) {
    ATTRIBUTEINFO2 a;
    if (ch2_GetSpecificAttribute(r.m, &f, &a, ATTR_DRVAL1) == ERR_SUCCESS && a.ucAttributeType == 4 &&
        a.uAttributeValue.fFloat >= PL_SHALLOW_DEPTH)
      return PL_COLOUR_DEEP;
    return PL_COLOUR_SHALLOW;
  }
  return PL_COLOUR_OTHER_AREA;
}

ERRORCODE eDrawAreas(Render& r, U8 code) {
  GL_POLYFILL* fill = r.k->pPolyFillDescr;
  if (fill == nullptr) return ERR_SUCCESS;
  GL_CHECKPOINT check = nullptr;
  static thread_local PL_CHECKPOINT_CALLBACK t_check;
  t_check = r.w->pCheckpointFunction;
  if (t_check != nullptr) check = [](SINT) -> SINT { return t_check() ? 1 : 0; };
  FEATURECONTEXT2 f{};
  while (ch2_GetFeature(r.m, &t_layer, &f, CH2_FILTER_VIEW | CH2_FILTER_ZOOM) == ERR_SUCCESS) {
    gr_PolyFillStart(fill, nullptr, 1);
    VECTORCONTEXT2 v{};
    MAPDATA2 buf;
    t_layer.usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
    for (;;) {
      const ERRORCODE e = ch2_GetVector(r.m, &t_layer, &f, &v, &buf);
      POINT pts[MAPDATA2_VALUES / 2];
      const SINT n = buf.iCount / 2;
      for (SINT i = 0; i < n; i++) pts[i] = r.ptImage(buf.iBuf[2 * i], buf.iBuf[2 * i + 1]);
      if (n >= 2 && !ch2_bOk(U_POLY_eClipSegment(fill, pts, n))) break;
      if (r.bAbandon()) return ERR_CH2_LAYER_ABANDONED;
      if (e == ERR_SUCCESS && t_layer.usCurrentState != LAYERSTATE_BUFFER_RETURNED2) break;
      if (!ch2_bOk(e)) break;
    }
    t_layer.usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
    if (gr_PolyFillProcess(fill, check) == ERR_GR_FILL_ABANDONED) return ERR_CH2_LAYER_ABANDONED;
    if (gr_PolyFillDraw(fill, r.w->ptrGC, nAreaColour(r, f, code), check) == ERR_GR_FILL_ABANDONED)
      return ERR_CH2_LAYER_ABANDONED;
    gr_PolyFillAddToInverseMask(fill);
    if (r.w->pCheckpointFunction != nullptr && r.w->pCheckpointFunction()) return ERR_CH2_LAYER_ABANDONED;
  }
  return ERR_SUCCESS;
}

ERRORCODE eDrawLines(Render& r, U8 code) {
  GR_CONTEXT* gc = r.w->ptrGC;
  gr_SetColor(gc, code == 61 ? PL_COLOUR_COASTLINE : PL_COLOUR_OTHER_LINE);
  FEATURECONTEXT2 f{};
  while (ch2_GetFeature(r.m, &t_layer, &f, CH2_FILTER_VIEW | CH2_FILTER_ZOOM) == ERR_SUCCESS) {
    VECTORCONTEXT2 v{};
    MAPDATA2 buf;
    t_layer.usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
    for (;;) {
      const ERRORCODE e = ch2_GetVector(r.m, &t_layer, &f, &v, &buf);
      const SINT n = buf.iCount / 2;
      if (n >= 1 && !v.bIsHiddenLine) {
        POINT p = r.ptImage(buf.iBuf[0], buf.iBuf[1]);
        gr_SetAbsPenPos(gc, p.x, p.y);
        if (n == 1) gr_DrawAbsLine(gc, p.x, p.y);
        for (SINT i = 1; i < n; i++) {
          p = r.ptImage(buf.iBuf[2 * i], buf.iBuf[2 * i + 1]);
          gr_DrawAbsLine(gc, p.x, p.y);
        }
      }
      if (r.bAbandon()) return ERR_CH2_LAYER_ABANDONED;
      if (e == ERR_SUCCESS && t_layer.usCurrentState != LAYERSTATE_BUFFER_RETURNED2) break;
      if (!ch2_bOk(e)) break;
    }
    t_layer.usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
  }
  return ERR_SUCCESS;
}

ERRORCODE eDrawPoints(Render& r, U8 code) {
  GR_CONTEXT* gc = r.w->ptrGC;
  FEATURECONTEXT2 f{};
  U32 drawn = 0;
  while (ch2_GetFeature(r.m, &t_layer, &f, CH2_FILTER_VIEW | CH2_FILTER_ZOOM) == ERR_SUCCESS) {
    const FEATUREINFO2& i = f.sFeatureRecordInfo;
    SINT colour = PL_COLOUR_NAVAID, type = 1;
    if (f.usRecordTypeOfFeature == 44 || i.ucS57Type == 136 || code == 140) {
      colour = PL_COLOUR_SOUNDING;
      type = 3;
    } else if (i.ucS57Type == 71) {
      colour = PL_COLOUR_LIGHT;
      type = 2;
    } else if (code != 88) {
      colour = PL_COLOUR_OTHER_LINE;
      type = 0;
    }
    gr_SetColor(gc, colour);
    const POINT p = r.ptImage(i.lxViewCoordinates, i.lyViewCoordinates);
    gr_SetAbsPenPos(gc, p.x, p.y);
    gr_PrintBitmapWithType(gc, i.ucS57Type, type);
    if (r.w->pCheckpointFunction != nullptr && (++drawn % 64) == 0 && r.w->pCheckpointFunction())
      return ERR_CH2_LAYER_ABANDONED;
  }
  return ERR_SUCCESS;
}

}  // namespace

ERRORCODE pltr_InitWL(PLTK_WINDOWINFO* pWin, GR_CONTEXT* pGC, GP_ROTCONTEXT* pRot, POINT* pCenterRel,
                      POINT* pCenterPixel) {
  for (BOOLEAN& g : pWin->pltGroupOn) g = TRUE;
  pWin->ptrGC = pGC;
  pWin->ptrRotContext = pRot;
  pWin->ptrCenterRel = pCenterRel;
  pWin->ptrCenterPixel = pCenterPixel;
  pWin->pCheckpointFunction = nullptr;
  pWin->LayerCodeCallback = nullptr;
  return ERR_SUCCESS;
}

ERRORCODE plt_SetLayerOnOff(PLTK_WINDOWINFO* pWin, MAPCONTEXT2* pMap, PL_CHARTDETAIL eDetail, const UCHAR* pGroups,
                            const UCHAR* pLayers) {
  (void)eDetail;
  (void)pGroups;
  (void)pLayers;
  for (BOOLEAN& g : pWin->pltGroupOn) g = TRUE;
  return ch2_SetAllLayersOn(pMap);
}

ERRORCODE pltr_DrawLayer(PLTK_WINDOWINFO* pWin, MAPCONTEXT2* pMap, RESOURCECONTEXT2* pRes, PLT_CONSTDBASE* pConst,
                         BOOLEAN bFirst, PL_DRAW_FLAGS* pFlags) {
  (void)pRes;
  BOOLEAN first = bFirst;
  for (;;) {
    const ERRORCODE e = ch2_GetLayer(pMap, &t_layer, first);
    first = FALSE;
    if (e != ERR_SUCCESS) {
      if (pFlags != nullptr) pFlags->bRequiredRedraw = TRUE;
      return ERR_CH2_NO_MORE_LAYERS;
    }
    const U8 code = t_layer.sLayerInformation.ucLayerCode;
    if (!ch2_IsLayerOn(pMap, code)) continue;
    // The callback may replace itself: it is read again before each call.
    if (pWin->LayerCodeCallback != nullptr) pWin->LayerCodeCallback(pWin, code);
    const U8 type = (U8)ch2_GetLayerTypeFromLayerCode(code);
    if (pFlags != nullptr) {
      pFlags->bRequiredRedraw = pFlags->ucLayerType != type;
      pFlags->ucLayerType = type;
    }
    Render r{pWin, pMap, pConst};
    ERRORCODE d = ERR_SUCCESS;
    switch (type) {
      case 0: d = eDrawPoints(r, code); break;
      case 1: d = eDrawLines(r, code); break;
      case 2: d = eDrawAreas(r, code); break;
      default: break;
    }
    return d == ERR_CH2_LAYER_ABANDONED ? d : ERR_SUCCESS;
  }
}

void pl_ClearNavaidGroupData(NAVAID_GROUPDATA* pGroup) { pGroup->iCount = 0; }

void pl_ClearLightGroupData(LIGHT_GROUPDATA* pGroup) { pGroup->iCount = 0; }

void pl_CreekBedsOn(BOOLEAN bOn) { s_bCreekBeds = bOn != FALSE; }

void pl_NatureOfSeabedOn(BOOLEAN bOn) { s_bNatureOfSeabed = bOn != FALSE; }

BOOLEAN pl_bCreekBedsOn(void) { return s_bCreekBeds ? TRUE : FALSE; }

BOOLEAN pl_bNatureOfSeabedOn(void) { return s_bNatureOfSeabed ? TRUE : FALSE; }
