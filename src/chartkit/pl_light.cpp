// The symbol of one light: a flare coloured by its first colour, turned
// toward its carrier when it stands on a buoy, beacon or structure, major
// or minor by its nominal range, and the light categories with a picture
// of their own (flood, spot and strip lights).
#include "chartkit/pl_navaid.h"
#include "chartkit/plt_install.h"

namespace {

// Classes that carry a light in the international presentation besides
// the buoys and beacons.
bool bCarriedClass(SINT cls) {
  switch (cls) {
    case S57_DAYMAR:
    case S57_LITFLT:
    case S57_LITVES:
    case S57_LNDMRK:
    case S57_BUISGL:
    case S57_PILPNT:
    case S57_SLCONS:
    case S57_BRIDGE:
    case S57_MORFAC:
    case S57_OFSPLF: return true;
    default: return false;
  }
}
bool bBeaconOrBuoy(SINT cls) {
  return (cls >= S57_BCNCAR && cls <= S57_BCNSPP) || (cls >= S57_BOYCAR && cls <= S57_BOYSPP);
}

// The carried flare by colour: red, green, yellow, other.
U32 u32CarriedFlare(U32 colour, bool bLarge) {
  switch (colour) {
    case 3: return bLarge ? 2 : 1;
    case 4: return bLarge ? 3 : 2;
    case 6: return bLarge ? 4 : 3;
    default: return bLarge ? 1 : 0;
  }
}

U32 u32Packed(U32 slot, U32 icon, SINT* pAnchor) {
  pl_IconAnchor(slot, icon, pAnchor);
  return pl_u32PackSymbol(slot, icon);
}
U32 u32FixedAnchor(U32 slot, U32 icon, SINT ax, SINT ay, SINT* pAnchor) {
  pAnchor[0] = ax;
  pAnchor[1] = ay;
  return pl_u32PackSymbol(slot, icon);
}

}  // namespace

U32 pl_ProcessLightBitmaps(MAPCONTEXT2* pMap, SINT nCarrierClass, const LIGHT_DATA* pLight, SINT* pAnchor,
                           PL_PRESENTATION ePresentation, BOOLEAN bObjectInformation) {
  pAnchor[0] = pAnchor[1] = 0;
  const U32 c = pLight->ulColour[0], k = pLight->ulCatlit[0];
  double r = pLight->fValnmr;
  bool bLarge = false;
  if (bObjectInformation) {
    r = 1.5;
  } else {
    double range = 0;
    if (ctk2r_GetViewRange(pMap, &range) != ERR_SUCCESS) return PL_NO_SYMBOL;
    bLarge = range <= 0.5;
  }
  const U32 chosen = bLarge ? PLT_SLOT_LIGHTS : PLT_SLOT_SMALL_LIGHTS;
  if (ePresentation != PL_TOGGLE_INT && ePresentation != PL_TOGGLE_US) {
    if (bObjectInformation) return u32FixedAnchor(PLT_SLOT_SMALL_LIGHTS, 0, 1, 32, pAnchor);
    return u32Packed(chosen, 0, pAnchor);
  }
  const bool bCarried = bBeaconOrBuoy(nCarrierClass) || bCarriedClass(nCarrierClass);
  if (ePresentation == PL_TOGGLE_INT && bCarried) return u32Packed(chosen, u32CarriedFlare(c, bLarge), pAnchor);
  if (k == 8 || k == 11) return u32FixedAnchor(PLT_SLOT_LIGHTS, 0, 5, 11, pAnchor);
  if (k == 9) return u32FixedAnchor(PLT_SLOT_LIGHTS, 9, 8, 12, pAnchor);
  if (ePresentation == PL_TOGGLE_INT) {
    // Major and minor flares: large and small of each, by colour.
    static const U32 table[4][4] = {{14, 6, 18, 22}, {15, 7, 19, 23}, {16, 8, 20, 24}, {13, 5, 17, 21}};
    const SINT row = c == 3 ? 0 : c == 4 ? 1 : c == 6 ? 2 : 3;
    const SINT col = (r >= 15 ? 0 : 2) + (bLarge ? 0 : 1);
    return u32Packed(PLT_SLOT_SMALL_LIGHTS, table[row][col], pAnchor);
  }
  const bool bFloating = nCarrierClass >= S57_BOYINB && nCarrierClass <= S57_BOYSPP;
  if (bFloating) {
    const U32 icon = c == 3 ? 11 : c == 4 ? 12 : c == 6 ? 13 : 10;
    return u32Packed(PLT_SLOT_LIGHTS, icon, pAnchor);
  }
  return u32Packed(chosen, u32CarriedFlare(c, bLarge), pAnchor);
}

U32 pl_u32SectorLightSymbol(MAPCONTEXT2* pMap, SINT nCarrierClass, SINT* pAnchor, PL_PRESENTATION ePresentation) {
  pAnchor[0] = pAnchor[1] = 0;
  if (ePresentation != PL_TOGGLE_INT) return u32Packed(PLT_SLOT_POINT, 52, pAnchor);
  if (nCarrierClass != 0) return u32Packed(PLT_SLOT_POINT, 53, pAnchor);
  double range = 0;
  if (ctk2r_GetViewRange(pMap, &range) != ERR_SUCCESS) return PL_NO_SYMBOL;
  return u32Packed(PLT_SLOT_SMALL_LIGHTS, range <= 0.5 ? 12 : 4, pAnchor);
}
