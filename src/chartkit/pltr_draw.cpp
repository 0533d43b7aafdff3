// Layer presentation driver. A render owns its window, settings and flags;
// the place in the layer sequence is the map context's. The module's only
// shared state is the two seabed switches, written by the chart layer
// settings on the chart task that also renders.
#include "chartkit/pltr_draw.h"

#include <atomic>

#include "chartkit/pl_area.h"
#include "chartkit/pl_codes.h"
#include "chartkit/pltr_area.h"
#include "chartkit/pltr_line.h"
#include "chartkit/pltr_point.h"

namespace {

// Hands the layers of a render to the point, line or area drawer, and sorts features into groups
// that a reduced chart detail can switch off. pltr_InitWL resets the window, so it must run before
// plt_SetLayerOnOff, which fills the group switches and the map's layer switches. pltr_DrawLayer
// then takes one layer per call until it returns ERR_CH2_NO_MORE_LAYERS. For single features,
// pl_ProcessUserChartDetail gets the group from pl_GetFeatureGroup and looks it up in the window's
// switches.
std::atomic<bool> s_bCreekBeds{true};
std::atomic<bool> s_bNatureOfSeabed{false};

// RESTRN 1: anchoring prohibited.
constexpr U8 RESTRN_NO_ANCHORING = 1;
constexpr SINT PL_GROUP_ANCHORAGE = 13;
constexpr SINT PL_GROUP_NO_ANCHORING = 14;
// Dangers this shallow or shallower (metres) follow the isolated dangers.
constexpr double PL_DANGER_DEPTH = 50.0;

bool bIn(UCHAR c, std::initializer_list<UCHAR> l) {
  for (UCHAR x : l)
    if (x == c) return true;
  return false;
}

// An attribute read: an error is returned, a status (absent, unknown, not
// available) leaves bFound false.
ERRORCODE eRead(MAPCONTEXT2* m, FEATURECONTEXT2* f, U16 code, ATTRIBUTEINFO2* a, bool* pbFound) {
  const ERRORCODE e = ch2_GetSpecificAttribute(m, f, a, code);
  *pbFound = e == ERR_SUCCESS;
  return ch2_bOk(e) ? ERR_SUCCESS : e;
}

}  // namespace

ERRORCODE pltr_InitWL(PLTK_WINDOWINFO* pWin, GR_CONTEXT* pGC, GP_ROTCONTEXT* pRot, POINT* pCenterRel,
                      POINT* pCenterPixel) {
  *pWin = PLTK_WINDOWINFO{};
  // Only the pointers are kept, so the four objects must outlive the window's use.
  pWin->ptrGC = pGC;
  pWin->ptrRotContext = pRot;
  pWin->ptrCenterRel = pCenterRel;
  pWin->ptrCenterPixel = pCenterPixel;
  return ERR_SUCCESS;
}

ERRORCODE plt_SetLayerOnOff(PLTK_WINDOWINFO* pWin, MAPCONTEXT2* pMap, PL_CHARTDETAIL eDetail,
                            const UCHAR* const* ppGroups, const UCHAR* const* ppLayers) {
  // A missing list counts as full detail, with every group and layer on. This path also resets
  // both seabed switches; the reduced path below leaves them as they are.
  if (eDetail == PL_DETAILED || ppGroups == nullptr || ppLayers == nullptr) {
    pl_CreekBedsOn(TRUE);
    pl_NatureOfSeabedOn(FALSE);
    for (BOOLEAN& g : pWin->pltGroupOn) g = TRUE;
    return ch2_SetAllLayersOn(pMap);
  }
  // Group lists end with 0xFF, so 0 can be listed as a group, whereas layer lists end with 0. Both
  // outer lists end with a null pointer, and group numbers of PL_GROUPS or more are ignored.
  for (BOOLEAN& g : pWin->pltGroupOn) g = FALSE;
  for (const UCHAR* const* pp = ppGroups; *pp != nullptr; pp++)
    for (const UCHAR* g = *pp; *g != 0xFF; g++)
      if (*g < PL_GROUPS) pWin->pltGroupOn[*g] = TRUE;
  // Everything goes off first so that just the listed layers remain. An error on the way leaves
  // the switches partly set.
  ERRORCODE e = ch2_SetAllLayersOff(pMap);
  if (!ch2_bOk(e)) return e;
  for (const UCHAR* const* pp = ppLayers; *pp != nullptr; pp++) {
    for (const UCHAR* c = *pp; *c != 0; c++) {
      e = ch2_SetLayerOn(pMap, *c);
      if (!ch2_bOk(e)) return e;
    }
  }
  return ERR_SUCCESS;
}

ERRORCODE pltr_DrawLayer(PLTK_WINDOWINFO* pWin, MAPCONTEXT2* pMap, RESOURCECONTEXT2* pRes, PLT_CONSTDBASE* pConst,
                         BOOLEAN bFirst, PL_DRAW_FLAGS* pFlags) {
  // Cleared on every call, so the caller has to act on it before asking for the next layer.
  pFlags->bRequiredRedraw = FALSE;
  LAYERCONTEXT2 layer{};
  const ERRORCODE e = ch2_GetLayer(pMap, &layer, bFirst);
  if (!ch2_bOk(e)) return e;
  if (e != ERR_SUCCESS) {
    // Raised at the end as well, as no further change of type will follow the last layer.
    pFlags->bRequiredRedraw = TRUE;
    return ERR_CH2_NO_MORE_LAYERS;
  }
  const UCHAR code = layer.sLayerInformation.ucLayerCode;
  const SINT id = ch2_GetLayerIDFromLayerCode(code);
  const UCHAR type = (UCHAR)ch2_GetLayerTypeFromLayerCode(code);
  // Group (52-55) and Metadata (76-79) carry nothing to draw.
  if (id == 52 || id == 76 || !ch2_IsLayerOn(pMap, code)) {
    pFlags->ucLayerType = type;
    return ERR_SUCCESS;
  }
  // The callback may replace itself: it is read again before each call.
  if (pWin->LayerCodeCallback != nullptr) pWin->LayerCodeCallback(pWin, code);
  // A redraw is asked for when the layer type changes: after an area layer (2), a line layer (1)
  // raises the flag, and a second line layer does not.
  if (type != pFlags->ucLayerType) {
    pFlags->ucLayerType = type;
    pFlags->bRequiredRedraw = TRUE;
  }
  switch (type) {
    case 0: return pltr_DrawPointLayer(pWin, pConst, pMap, pRes, &layer);
    case 1: return pltr_DrawLineLayer(pWin, pConst, pMap, &layer);
    case 2: {
      // The timber rule compares a text that may be one of the chart's
      // text resources.
      pl_SetRuleTextResources(pRes);
      const ERRORCODE d = pltr_DrawAreaLayer(pWin, pConst, pMap, &layer, &pFlags->bDrgAreaFound);
      // The result is held in d so that the resources are withdrawn after a failed draw too.
      pl_SetRuleTextResources(nullptr);
      return d;
    }
    default: return ERR_SUCCESS;
  }
}

// Chooses by layer code first and by class within the matching branch. A code that matches a
// branch never reaches the class tests at the end of the chain, even if its class is listed there;
// it stays PL_GROUP_OTHER when the branch sets nothing. pGroup is written only on success.
ERRORCODE pl_GetFeatureGroup(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, UCHAR ucLayerCode, SINT* pGroup) {
  const U8 cls = pFeature->sFeatureRecordInfo.ucS57Type;
  ATTRIBUTEINFO2 a;
  bool bFound = false;
  ERRORCODE e = ERR_SUCCESS;
  SINT g = PL_GROUP_OTHER;
  const UCHAR c = ucLayerCode;
  if (bIn(c, {9, 10})) {
    if (cls == S57_ADMARE) g = 18;
  } else if (bIn(c, {12, 13, 14})) {
    g = PL_GROUP_ANCHORAGE;
    if (cls == S57_ACHARE) {
      e = eRead(pMap, pFeature, ATTR_RESTRN, &a, &bFound);
      // The restriction may come as a list (type 2) or as a single value (type 1). One matching
      // list entry is enough, wherever it stands, and reading stops at PL_LIST_VALUES even if the
      // count is larger.
      if (bFound && a.ucAttributeType == 2) {
        const SINT n = a.uAttributeValue.sList.iNoInList;
        for (SINT i = 0; i < n && i < PL_LIST_VALUES; i++)
          if (a.uAttributeValue.sList.ucAttributeListValue[i] == RESTRN_NO_ANCHORING) g = PL_GROUP_NO_ANCHORING;
      } else if (bFound && a.ucAttributeType == 1 && a.uAttributeValue.ucEnum == RESTRN_NO_ANCHORING) {
        g = PL_GROUP_NO_ANCHORING;
      }
    }
  } else if (c == 16 || bIn(c, {136, 137, 138})) {
    g = PL_GROUP_ALWAYS;
  } else if (bIn(c, {20, 22})) {
    g = 11;
  } else if (bIn(c, {25, 26})) {
    g = cls == S57_CBLSUB ? PL_GROUP_OTHER : 6;
  } else if (bIn(c, {32, 33, 34})) {
    if (cls == S57_BRIDGE || cls == S57_PYLONS) g = 6;
  } else if (bIn(c, {37, 38})) {
    g = PL_GROUP_ALWAYS;
    if (cls == S57_DEPCNT) {
      e = eRead(pMap, pFeature, ATTR_VALDCO, &a, &bFound);
      // A contour of unknown depth is not shown: it could be taken for
      // any depth.
      if (!bFound || a.ucAttributeType != 4) g = PL_GROUP_NEVER;
      else if (a.uAttributeValue.fFloat == 0.0) g = PL_GROUP_DRYING_LINES;
    }
  } else if (bIn(c, {60, 61, 62})) {
    g = cls == S57_COALNE ? 5 : PL_GROUP_ALWAYS;
  } else if (bIn(c, {80, 82})) {
    g = 17;
  } else if (bIn(c, {84, 85, 86})) {
    g = 19;
  } else if (bIn(c, {88, 89, 90})) {
    g = 7;
  } else if (bIn(c, {96, 97, 98, 144, 145, 146})) {
    g = PL_GROUP_DANGERS;
  } else if (bIn(c, {100, 101, 102})) {
    g = 6;
  } else if (c == 113) {
    g = PL_GROUP_NEVER;
  } else if (bIn(c, {117, 118, 157, 158, 168, 170})) {
    g = 15;
  } else if (c == 140) {
    g = PL_GROUP_SOUNDINGS;
  } else if (bIn(c, {148, 149, 150})) {
    g = cls == S57_FAIRWY ? 3 : cls == S57_NAVLNE ? PL_GROUP_OTHER : cls == S57_RCRTCL ? 10 : 9;
  } else if (bIn(c, {173, 174})) {
    if (cls == S57_CANALS || cls == S57_RIVERS) g = 2;
  } else if (bIn(c, {181, 182})) {
    g = 3;
  } else if (cls == S57_FLODOC || cls == S57_HULKES || cls == S57_PONTON) {
    g = PL_GROUP_ALWAYS;
  } else if (cls == S57_MARCUL || cls == S57_OBSTRN || cls == S57_UWTROC || cls == S57_WRECKS) {
    e = eRead(pMap, pFeature, ATTR_VALSOU, &a, &bFound);
    // A danger of unknown depth is kept with the isolated dangers, so that
    // it stays in sight.
    g = PL_GROUP_DANGERS;
    // The limit itself still belongs to the dangers: 50.0 stays in that group and 50.5 moves to
    // the others.
    if (bFound && a.ucAttributeType == 4 && a.uAttributeValue.fFloat > PL_DANGER_DEPTH) g = PL_GROUP_OTHER;
  }
  // Read errors from the branches above are held in e and returned here, after the group was
  // provisionally chosen.
  if (e != ERR_SUCCESS) return e;
  *pGroup = g;
  return ERR_SUCCESS;
}

ERRORCODE pl_ProcessUserChartDetail(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, UCHAR ucLayerCode,
                                    PL_CHARTDETAIL eDetail, const PLTK_WINDOWINFO* pWin, BOOLEAN* pbDraw) {
  // Full detail answers at once, without reading attributes or the group switches.
  if (eDetail == PL_DETAILED) {
    *pbDraw = TRUE;
    return ERR_SUCCESS;
  }
  SINT g = PL_GROUP_OTHER;
  // PL_GROUP_ALWAYS and PL_GROUP_NEVER are decided without the window; any other group is used as
  // an index into pltGroupOn.
  const ERRORCODE e = pl_GetFeatureGroup(pMap, pFeature, ucLayerCode, &g);
  if (e != ERR_SUCCESS) return e;
  *pbDraw = g == PL_GROUP_ALWAYS ? TRUE : g == PL_GROUP_NEVER ? FALSE : pWin->pltGroupOn[g];
  return ERR_SUCCESS;
}

// Call it after plt_SetLayerOnOff, whose reduced path clears all groups first.
void pl_SetDryingLinesOn(PLTK_WINDOWINFO* pWin) { pWin->pltGroupOn[PL_GROUP_DRYING_LINES] = TRUE; }

void pl_CreekBedsOn(BOOLEAN bOn) { s_bCreekBeds = bOn != FALSE; }

// Any nonzero value counts as on. The setting applies to every window and lasts until the next
// call or until plt_SetLayerOnOff takes its full-detail path.
void pl_NatureOfSeabedOn(BOOLEAN bOn) { s_bNatureOfSeabed = bOn != FALSE; }

BOOLEAN pl_AreCreekBedsOn(void) { return s_bCreekBeds ? TRUE : FALSE; }

// A second name for pl_AreCreekBedsOn; both read the same switch.
BOOLEAN pl_bCreekBedsOn(void) { return pl_AreCreekBedsOn(); }

BOOLEAN pl_bNatureOfSeabedOn(void) { return s_bNatureOfSeabed ? TRUE : FALSE; }
