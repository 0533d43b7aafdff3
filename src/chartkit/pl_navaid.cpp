// Navigation-aid and light groups: the members met at one position are
// gathered into two group records, each member gets its symbol as it
// arrives, and the member without the group flag draws the sectors of the
// group's lights and empties both records.
//
// A group never holds more than 30 members of either kind: the 31st is
// refused with 0x8122 and nothing of it is stored, so the records' indexes
// stay within their arrays whatever a chart file holds. Attribute values
// beyond a list's first 15 are dropped.
#include "chartkit/pl_navaid.h"

#include "chartkit/plt_install.h"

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

// The nominal range is left: a light's range is read again whenever the
// light is stored.
ERRORCODE pl_ClearLightGroupData(LIGHT_GROUPDATA* pGroup) {
  for (LIGHT_DATA& d : pGroup->sLightData)
    for (SINT i = 0; i < PL_LIST_VALUES; i++) d.ulColour[i] = d.ulCatlit[i] = d.ulLitvis[i] = 255;
  for (SECTOR_DATA& s : pGroup->sSectorData) s = {PL_SECTOR_UNSET, PL_SECTOR_UNSET, FALSE};
  pGroup->iIndex = -1;
  return ERR_SUCCESS;
}

namespace {

// The first up to 15 values of a list attribute, or its one enumeration;
// a missing attribute leaves the values as they are.
ERRORCODE eNavList(MAPCONTEXT2* m, FEATURECONTEXT2* f, U16 code, U32* pOut, SINT* pCount) {
  ATTRIBUTEINFO2 a;
  const ERRORCODE e = ch2_GetSpecificAttribute(m, f, &a, code);
  if (e == ERR_CH2_ATTRIBUTE_ABSENT || e == ERR_CH2_NO_ATTRIBUTES || e == ERR_CH2_VALUE_UNKNOWN ||
      e == ERR_CH2_VALUE_NOT_AVAILABLE)
    return ERR_SUCCESS;
  if (!ch2_bOk(e)) return e;
  if (a.ucAttributeType == 2) {
    SINT n = a.uAttributeValue.sList.iNoInList;
    n = n < 0 ? 0 : n < PL_LIST_VALUES ? n : PL_LIST_VALUES;
    for (SINT i = 0; i < n; i++) pOut[i] = a.uAttributeValue.sList.ucAttributeListValue[i];
    if (pCount != nullptr) *pCount = n;
  } else if (a.ucAttributeType == 1) {
    pOut[0] = a.uAttributeValue.ucEnum;
    if (pCount != nullptr) *pCount = 1;
  }
  return ERR_SUCCESS;
}

// A number attribute: found (with its value), absent, or an error.
ERRORCODE eNavNumber(MAPCONTEXT2* m, FEATURECONTEXT2* f, U16 code, double* pValue, bool* pbFound) {
  ATTRIBUTEINFO2 a;
  const ERRORCODE e = ch2_GetSpecificAttribute(m, f, &a, code);
  *pbFound = false;
  if (e == ERR_SUCCESS) {
    if (a.ucAttributeType == 4) {
      *pValue = a.uAttributeValue.fFloat;
      *pbFound = true;
    }
    return ERR_SUCCESS;
  }
  return ch2_bOk(e) ? ERR_SUCCESS : e;
}

// The carrier of a light: a buoy or beacon stored before it in the group.
SINT nCarrier(const NAVAID_GROUPDATA* pNavaids, PL_PRESENTATION ePresentation) {
  const SINT last = pNavaids->iIndex < PL_GROUP_MEMBERS ? pNavaids->iIndex : PL_GROUP_MEMBERS - 1;
  for (SINT i = 0; i <= last; i++) {
    const U8 t = pNavaids->ucObjtype[i];
    const bool bBeacon = t >= S57_BCNCAR && t <= S57_BCNSPP;
    const bool bBuoy = t >= S57_BOYCAR && t <= S57_BOYSPP;
    const bool bBuoyNotCardinal = t >= S57_BOYINB && t <= S57_BOYSPP;
    if (ePresentation == PL_TOGGLE_INT && (bBeacon || bBuoy)) return PL_NAV_CARRIER_FLOATING;
    if (ePresentation == PL_TOGGLE_US && bBuoyNotCardinal) return PL_NAV_CARRIER_FLOATING;
  }
  return 0;
}

ERRORCODE eAddLight(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, U32* pSymbol, SINT* pAnchor, const char* pcText,
                    PL_TOGGLE eSectors, PL_PRESENTATION ePresentation, const NAVAID_GROUPDATA* pNavaids,
                    LIGHT_GROUPDATA* pLights, BOOLEAN bObjectInformation) {
  const SINT k = pLights->iIndex + 1;
  if (k < 0 || k >= PL_GROUP_MEMBERS) return ERR_CH2_GROUP_FULL;
  // Read into a copy so that a failed read stores nothing.
  LIGHT_DATA d = pLights->sLightData[k];
  SECTOR_DATA s = pLights->sSectorData[k];
  ERRORCODE e;
  if (!ch2_bOk(e = eNavList(pMap, pFeature, ATTR_COLOUR, d.ulColour, nullptr))) return e;
  if (!ch2_bOk(e = eNavList(pMap, pFeature, ATTR_CATLIT, d.ulCatlit, nullptr))) return e;
  if (!ch2_bOk(e = eNavList(pMap, pFeature, ATTR_LITVIS, d.ulLitvis, nullptr))) return e;
  bool bFound;
  double v = 0;
  if (!ch2_bOk(e = eNavNumber(pMap, pFeature, ATTR_VALNMR, &v, &bFound))) return e;
  d.fValnmr = bFound ? v : 0;
  if (eSectors == PL_TOGGLE_ON) {
    for (U16 code : {(U16)ATTR_SECTR1, (U16)ATTR_SECTR2}) {
      ATTRIBUTEINFO2 a;
      e = ch2_GetSpecificAttribute(pMap, pFeature, &a, code);
      if (e == ERR_SUCCESS && a.ucAttributeType == 4) {
        (code == ATTR_SECTR1 ? s.fSectr1 : s.fSectr2) = a.uAttributeValue.fFloat;
        s.bIsSectorPresent = TRUE;
      } else if (e == ERR_CH2_VALUE_NOT_AVAILABLE) {
        s.bIsSectorPresent = TRUE;
      } else if (!ch2_bOk(e)) {
        return e;
      }
    }
  }
  pLights->sLightData[k] = d;
  pLights->sSectorData[k] = s;
  pLights->iIndex = k;
  const SINT carrier = nCarrier(pNavaids, ePresentation);
  if (s.bIsSectorPresent) {
    *pSymbol = pl_u32SectorLightSymbol(pMap, carrier, pAnchor, ePresentation);
    return ERR_SUCCESS;
  }
  pl_DrawLightGroup(pMap, pSymbol, pAnchor, carrier, &pLights->sLightData[k], pcText, ePresentation,
                    bObjectInformation);
  return ERR_SUCCESS;
}

ERRORCODE eAddNavaid(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, U32* pSymbol, SINT* pAnchor, const char* pcText,
                     PL_PRESENTATION ePresentation, NAVAID_GROUPDATA* pNavaids) {
  const SINT k = pNavaids->iIndex + 1;
  if (k < 0 || k >= PL_GROUP_MEMBERS) return ERR_CH2_GROUP_FULL;
  const U8 cls = pFeature->sFeatureRecordInfo.ucS57Type;
  NAVAID_DATA d = pNavaids->sNavaidData[k];
  ERRORCODE e;
  if (!ch2_bOk(e = eNavList(pMap, pFeature, ATTR_COLOUR, d.ulColour, &d.iNoInList))) return e;
  const struct {
    U16 code;
    U32* p;
  } one[] = {{ATTR_CATRAS, &d.ulCatras}, {ATTR_TOPSHP, &d.ulTopshp}, {ATTR_MARSYS, &d.ulMarsys},
             {ATTR_BOYSHP, &d.ulBoyshp}, {ATTR_BCNSHP, &d.ulBcnshp}, {ATTR_CATCAM, &d.ulCatcam}};
  for (const auto& o : one) {
    U32 v[PL_LIST_VALUES];
    v[0] = *o.p;
    if (!ch2_bOk(e = eNavList(pMap, pFeature, o.code, v, nullptr))) return e;
    *o.p = v[0];
  }
  pNavaids->ucObjtype[k] = cls;
  pNavaids->sNavaidData[k] = d;
  pNavaids->iIndex = k;
  pl_DrawNavaidGroup(pMap, pSymbol, pAnchor, cls, &pNavaids->sNavaidData[k], pcText, ePresentation);
  return ERR_SUCCESS;
}

}  // namespace

ERRORCODE pl_DrawNavaidGroup(MAPCONTEXT2* pMap, U32* pSymbol, SINT* pAnchor, SINT nClass, const NAVAID_DATA* pNavaid,
                             const char* pcText, PL_PRESENTATION ePresentation) {
  (void)pcText;
  *pSymbol = pl_ProcessNavaidBitmaps(pMap, nClass, pNavaid, pAnchor, ePresentation);
  return ERR_SUCCESS;
}

ERRORCODE pl_DrawLightGroup(MAPCONTEXT2* pMap, U32* pSymbol, SINT* pAnchor, SINT nCarrierClass,
                            const LIGHT_DATA* pLight, const char* pcText, PL_PRESENTATION ePresentation,
                            BOOLEAN bObjectInformation) {
  (void)pcText;
  *pSymbol = pl_ProcessLightBitmaps(pMap, nCarrierClass, pLight, pAnchor, ePresentation, bObjectInformation);
  return ERR_SUCCESS;
}

// The sectors are drawn only when there is a context to draw into: the
// symbol-only callers pass none.
ERRORCODE pl_DrawNavaids(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, GR_CONTEXT* pGC, U32* pSymbol, SINT* pAnchor,
                         SINT x, SINT y, double dRotation, const char* pcText, PL_TOGGLE eSectors,
                         PL_PRESENTATION ePresentation, NAVAID_GROUPDATA* pNavaids, LIGHT_GROUPDATA* pLights,
                         BOOLEAN bObjectInformation) {
  *pSymbol = PL_NO_SYMBOL;
  pAnchor[0] = pAnchor[1] = 0;
  const ERRORCODE e =
      pFeature->sFeatureRecordInfo.ucS57Type == S57_LIGHTS
          ? eAddLight(pMap, pFeature, pSymbol, pAnchor, pcText, eSectors, ePresentation, pNavaids, pLights,
                      bObjectInformation)
          : eAddNavaid(pMap, pFeature, pSymbol, pAnchor, pcText, ePresentation, pNavaids);
  // A member refused for want of room still ends its group when it is the
  // last: the next group at another position must start empty.
  if (e != ERR_SUCCESS && e != ERR_CH2_GROUP_FULL) return e;
  if (pFeature->sFeatureRecordInfo.bGroupFlag) return e;
  if (pGC != nullptr) pl_DrawLightSectors(pGC, pLights, x, y, dRotation);
  pl_ClearNavaidGroupData(pNavaids);
  pl_ClearLightGroupData(pLights);
  return e;
}
