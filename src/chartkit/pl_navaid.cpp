// Navigation-aid and light groups: the members met at one position are
// gathered so that their symbols can be chosen together.
//
// Least form until the navaid symbol rules come: the group data are filled
// as those rules will read them, and every symbol is the first icon of its
// table.
#include "chartkit/pltr_draw.h"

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

