// Layer presentation driver. One render owns its window, settings, layer
// context and polyfill; the module's only shared state is the two seabed
// switches, written by the chart layer settings.
#include "chartkit/pltr_draw.h"

#include <math.h>
#include <stdio.h>

#include <atomic>

#include "chart/u_poly.h"
#include "chartkit/plt_install.h"
#include "kernel/l_log.h"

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
    bool bRefused = false;
    for (;;) {
      const ERRORCODE e = ch2_GetVector(r.m, &t_layer, &f, &v, &buf);
      POINT pts[MAPDATA2_VALUES / 2];
      const SINT n = buf.iCount / 2;
      for (SINT i = 0; i < n; i++) pts[i] = r.ptImage(buf.iBuf[2 * i], buf.iBuf[2 * i + 1]);
      if (n >= 2 && !ch2_bOk(U_POLY_eClipSegment(fill, pts, n))) {
        bRefused = true;
        break;
      }
      if (r.bAbandon()) return ERR_CH2_LAYER_ABANDONED;
      if (e == ERR_SUCCESS && t_layer.usCurrentState != LAYERSTATE_BUFFER_RETURNED2) break;
      if (!ch2_bOk(e)) break;
    }
    t_layer.usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
    if (bRefused) {
      // Only part of its outline would be filled: wrong pixels, so none.
      log_me("chart: an area of layer %d has more edges than the filler holds (65,535); it is not drawn",
             (int)code);
      continue;
    }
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

// A sounding's depth as printed: tenths below 10 m, whole metres above.
void vDepthText(double dDepth, char* pc, size_t n) {
  if (!(dDepth > -1000.0 && dDepth < 100000.0)) dDepth = 0;
  if (dDepth < 10.0 && dDepth > -10.0) {
    snprintf(pc, n, "%.1f", dDepth);
  } else {
    snprintf(pc, n, "%ld", lround(dDepth));
  }
}

// Soundings print their depth in the 6 x 11 font centred on the point; other
// points get the presentation's small symbols (plt_install.h) around it. Both
// draw over the chart without a background.
ERRORCODE eDrawPoints(Render& r, U8 code) {
  GR_CONTEXT* gc = r.w->ptrGC;
  const SINT savedTransp = gc->transpflag;
  const GL_COLOUR savedTranspColour = gc->bmpattrib.transpcolour;
  const SINT savedFont = gc->fntattrib.Ftyp;
  gr_SetTranspAttr(gc, 1, PLT_SYMBOL_TRANSPARENT);
  gr_SetFontType(gc, PL_SOUNDING_FONT);
  gr_SetFontZoom(gc, 1, 1);
  gr_SetFontDirection(gc, 0);
  gc->PrintDir = 0;
  gr_SetBitmapZoom(gc, 1, 1);
  gr_SetBitmapDirection(gc, 0);
  FEATURECONTEXT2 f{};
  U32 drawn = 0;
  ERRORCODE result = ERR_SUCCESS;
  while (ch2_GetFeature(r.m, &t_layer, &f, CH2_FILTER_VIEW | CH2_FILTER_ZOOM) == ERR_SUCCESS) {
    const FEATUREINFO2& i = f.sFeatureRecordInfo;
    const POINT p = r.ptImage(i.lxViewCoordinates, i.lyViewCoordinates);
    if (f.usRecordTypeOfFeature == 44 || i.ucS57Type == 136 || code == 140) {
      char text[16];
      vDepthText(i.fValue, text, sizeof text);
      PIXELDIM dim{0, 0};
      gr_StringPixelDim(gc, text, &dim);
      const SINT below = gr_GetFontDescender(PL_SOUNDING_FONT);
      gr_SetColor(gc, PL_COLOUR_SOUNDING);
      gr_SetAbsPenPos(gc, gf_nSaturate((S64)p.x - dim.pw / 2), gf_nSaturate((S64)p.y - (dim.ph - below) / 2 - below));
      gr_PrintString(gc, text);
    } else {
      SINT symbol = 0;
      if (i.ucS57Type == 71) {
        symbol = 2;
      } else if (code == 88) {
        symbol = 1;
      }
      gr_SetAbsPenPos(gc, gf_nSaturate((S64)p.x - PLT_SYMBOL_SIZE / 2), gf_nSaturate((S64)p.y - PLT_SYMBOL_SIZE / 2));
      gr_PrintBitmapWithType(gc, PLT_SYMBOL_SLOT, symbol);
    }
    if (r.w->pCheckpointFunction != nullptr && (++drawn % 64) == 0 && r.w->pCheckpointFunction()) {
      result = ERR_CH2_LAYER_ABANDONED;
      break;
    }
  }
  gr_SetTranspAttr(gc, savedTransp, savedTranspColour);
  gr_SetFontType(gc, savedFont);
  return result;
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

ERRORCODE pl_ClearNavaidGroupData(NAVAID_GROUPDATA* pGroup) {
  for (UCHAR& t : pGroup->ucObjtype) t = 255;
  for (NAVAID_DATA& d : pGroup->sNavaidData) {
    for (U32& c : d.ulColour) c = 255;
    d.ulCatras = d.ulTopshp = d.ulMarsys = d.ulBoyshp = d.ulBcnshp = d.ulCatcam = 255;
    d.iNoInList = 0;
  }
  pGroup->bIsFloating = FALSE;
  pGroup->iIndex = -1;
  return ERR_SUCCESS;
}

ERRORCODE pl_ClearLightGroupData(LIGHT_GROUPDATA* pGroup) {
  for (LIGHT_DATA& d : pGroup->sLightData) {
    for (SINT i = 0; i < PL_LIST_VALUES; i++) d.ulColour[i] = d.ulCatlit[i] = d.ulLitvis[i] = 255;
    d.fValnmr = 0;
  }
  for (SECTOR_DATA& s : pGroup->sSectorData) s = {-1.0, -1.0, FALSE};
  pGroup->iIndex = -1;
  return ERR_SUCCESS;
}

namespace {

constexpr U32 PL_SLOT_NAVAIDS = 53;
constexpr U32 PL_SLOT_SMALL_LIGHTS = 64;

U32 u32Packed(U32 slot, U32 icon) { return slot | icon << 8 | 1u << 16 | 1u << 24; }

// The first up to 15 values of a list attribute, or its one enumeration.
ERRORCODE eList(MAPCONTEXT2* m, FEATURECONTEXT2* f, U16 code, U32* pOut, SINT* pCount) {
  ATTRIBUTEINFO2 a;
  const ERRORCODE e = ch2_GetSpecificAttribute(m, f, &a, code);
  if (e == ERR_CH2_ATTRIBUTE_ABSENT || e == ERR_CH2_NO_ATTRIBUTES || e == ERR_CH2_VALUE_UNKNOWN ||
      e == ERR_CH2_VALUE_NOT_AVAILABLE)
    return ERR_SUCCESS;
  if (!ch2_bOk(e)) return e;
  if (a.ucAttributeType == 2) {
    const SINT n = a.uAttributeValue.sList.iNoInList < PL_LIST_VALUES ? a.uAttributeValue.sList.iNoInList : PL_LIST_VALUES;
    for (SINT i = 0; i < n; i++) pOut[i] = a.uAttributeValue.sList.ucAttributeListValue[i];
    if (pCount != nullptr) *pCount = n;
  } else if (a.ucAttributeType == 1) {
    pOut[0] = a.uAttributeValue.ucEnum;
    if (pCount != nullptr) *pCount = 1;
  }
  return ERR_SUCCESS;
}

}  // namespace

ERRORCODE pl_DrawNavaids(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, GR_CONTEXT* pGC, U32* pSymbol, SINT* pAnchor,
                         SINT x, SINT y, double dRotation, const char* pcText, PL_TOGGLE eSectors,
                         PL_PRESENTATION ePresentation, NAVAID_GROUPDATA* pNavaids, LIGHT_GROUPDATA* pLights,
                         BOOLEAN bObjectInformation) {
  (void)pGC;
  (void)x;
  (void)y;
  (void)dRotation;
  (void)pcText;
  const U8 cls = pFeature->sFeatureRecordInfo.ucS57Type;
  *pAnchor = 0;
  if (cls == 71) {
    const SINT k = pLights->iIndex + 1;
    if (k >= PL_GROUP_MEMBERS) return ERR_CH2_GROUP_FULL;
    LIGHT_DATA& d = pLights->sLightData[k];
    ERRORCODE e;
    if (!ch2_bOk(e = eList(pMap, pFeature, ATTR_COLOUR, d.ulColour, nullptr))) return e;
    if (!ch2_bOk(e = eList(pMap, pFeature, ATTR_CATLIT, d.ulCatlit, nullptr))) return e;
    if (!ch2_bOk(e = eList(pMap, pFeature, ATTR_LITVIS, d.ulLitvis, nullptr))) return e;
    ATTRIBUTEINFO2 a;
    if (ch2_GetSpecificAttribute(pMap, pFeature, &a, 142) == ERR_SUCCESS && a.ucAttributeType == 4)
      d.fValnmr = a.uAttributeValue.fFloat;
    if (eSectors == PL_TOGGLE_ON) {
      SECTOR_DATA& s = pLights->sSectorData[k];
      for (U16 code : {(U16)122, (U16)123}) {
        const ERRORCODE r = ch2_GetSpecificAttribute(pMap, pFeature, &a, code);
        if (r == ERR_SUCCESS || r == ERR_CH2_VALUE_NOT_AVAILABLE) s.bIsSectorPresent = TRUE;
        if (r == ERR_SUCCESS) (code == 122 ? s.fSectr1 : s.fSectr2) = a.uAttributeValue.fFloat;
      }
    }
    pLights->iIndex = k;
    SINT carrier = 0;
    for (SINT i = 0; i <= pNavaids->iIndex && i < PL_GROUP_MEMBERS; i++) {
      const U8 t = pNavaids->ucObjtype[i];
      if ((ePresentation == PL_TOGGLE_INT && ((t >= 5 && t <= 9) || (t >= 11 && t <= 16))) ||
          (ePresentation != PL_TOGGLE_INT && t >= 12 && t <= 16))
        carrier = 16;
    }
    *pSymbol = pl_ProcessLightBitmaps(pMap, carrier, &d, pAnchor, ePresentation, bObjectInformation);
    return ERR_SUCCESS;
  }
  const SINT k = pNavaids->iIndex + 1;
  if (k >= PL_GROUP_MEMBERS) return ERR_CH2_GROUP_FULL;
  pNavaids->ucObjtype[k] = cls;
  NAVAID_DATA& d = pNavaids->sNavaidData[k];
  ERRORCODE e;
  if (!ch2_bOk(e = eList(pMap, pFeature, ATTR_COLOUR, d.ulColour, &d.iNoInList))) return e;
  const struct {
    U16 code;
    U32* p;
  } one[] = {{ATTR_CATRAS, &d.ulCatras}, {ATTR_TOPSHP, &d.ulTopshp}, {ATTR_MARSYS, &d.ulMarsys},
             {ATTR_BOYSHP, &d.ulBoyshp}, {ATTR_BCNSHP, &d.ulBcnshp}, {ATTR_CATCAM, &d.ulCatcam}};
  for (const auto& o : one) {
    U32 v[PL_LIST_VALUES] = {255};
    if (!ch2_bOk(e = eList(pMap, pFeature, o.code, v, nullptr))) return e;
    *o.p = v[0];
  }
  pNavaids->iIndex = k;
  *pSymbol = pl_ProcessNavaidBitmaps(pMap, cls, &d, pAnchor, ePresentation);
  return ERR_SUCCESS;
}

U32 pl_ProcessLightBitmaps(MAPCONTEXT2* pMap, SINT nCarrierClass, const LIGHT_DATA* pLight, SINT* pAnchor,
                           PL_PRESENTATION ePresentation, BOOLEAN bObjectInformation) {
  (void)pMap;
  (void)nCarrierClass;
  (void)pLight;
  (void)ePresentation;
  (void)bObjectInformation;
  *pAnchor = 0;
  return u32Packed(PL_SLOT_SMALL_LIGHTS, 0);
}

U32 pl_ProcessNavaidBitmaps(MAPCONTEXT2* pMap, SINT nClass, const NAVAID_DATA* pNavaid, SINT* pAnchor,
                            PL_PRESENTATION ePresentation) {
  (void)pMap;
  (void)nClass;
  (void)pNavaid;
  (void)ePresentation;
  *pAnchor = 0;
  return u32Packed(PL_SLOT_NAVAIDS, 0);
}

void pl_CreekBedsOn(BOOLEAN bOn) { s_bCreekBeds = bOn != FALSE; }

void pl_NatureOfSeabedOn(BOOLEAN bOn) { s_bNatureOfSeabed = bOn != FALSE; }

BOOLEAN pl_bCreekBedsOn(void) { return s_bCreekBeds ? TRUE : FALSE; }

BOOLEAN pl_bNatureOfSeabedOn(void) { return s_bNatureOfSeabed ? TRUE : FALSE; }
