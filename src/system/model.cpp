// The model table: feature bits and texts by model code ("SMDL").

#include "system/model.h"

#include "common/datadict.h"
#include "system/h_database.h"

namespace {

struct MODEL_ROW {
  MODEL_TYPE eModel;
  U32 support_flags;
  char sModelText[16];
  U32 u32NetworkName;  // the number the unit announces on the network
};

// The network's model numbers (the list other units show, network/
// t_ethernet_ifconfig.cpp): this unit's hardware, and a model not in it.
constexpr U32 NETWORK_NAME_OWN = 29;  // "Pelvar 10 SI GPS"
constexpr U32 NETWORK_NAME_UNKNOWN = 71;

// Feature bits of support_flags.
constexpr U32 F_INTL_TYPE1 = 1u << 0;
constexpr U32 F_INTL_TYPE2 = 1u << 1;
constexpr U32 F_INTL_TYPE3 = 1u << 2;
constexpr U32 F_INTL_TYPE4 = 1u << 3;
constexpr U32 F_DISPLAY_160X240 = 1u << 8;
constexpr U32 F_DISPLAY_240X240 = 1u << 9;
constexpr U32 F_DISPLAY_240X320 = 1u << 10;
// Of the bits named here, both ordinary rows set F_COLOR and F_CARTOGRAPHY. 0x207800F1 differs
// from 0x207800F0 only in bit 0, F_INTL_TYPE1, which is what makes code 414 international.
constexpr U32 F_COLOR = 1u << 19;
constexpr U32 F_CARTOGRAPHY = 1u << 22;
constexpr U32 F_FISHFINDER_SERIES = 1u << 24;
constexpr U32 F_PLUMBSCAN = 1u << 25;

// Row 0 holds code 74 and is reached only through that code's own rule.
MODEL_ROW s_modelFeatures[] = {
    {MODEL_CODE_SPECIAL, 0x00000000u, "74", NETWORK_NAME_UNKNOWN},
    {MODEL_CODE_DOMESTIC, 0x207800F0u, "413", NETWORK_NAME_OWN},
    {MODEL_CODE_INTERNATIONAL, 0x207800F1u, "414 INTL", NETWORK_NAME_OWN},
};
constexpr U32 NUM_MODEL_ROWS = sizeof s_modelFeatures / sizeof s_modelFeatures[0];

const MODEL_TYPE s_modelSupported[] = {MODEL_CODE_DOMESTIC, MODEL_CODE_INTERNATIONAL};

char s_acBlankText[] = "     ";

MODEL_TYPE eCurrentModel(void) {
  U32 u = MODEL_CODE_INTERNATIONAL;
  // Sets the default again, so nothing a failed fetch may leave in u is used.
  if (!H_DATABASE_bFetchU32(FCID("SMDL"), &u, nullptr, nullptr)) u = MODEL_CODE_INTERNATIONAL;
  return u;
}

// Starts at row 1, so code 74 is never found here and gives null like an unknown code. Callers
// that treat 74 differently test for it first.
const MODEL_ROW* pFindRow(MODEL_TYPE e) {
  for (U32 i = 1; i < NUM_MODEL_ROWS; i++)
    if (s_modelFeatures[i].eModel == e) return &s_modelFeatures[i];
  return nullptr;
}

// The bit test of every feature query: code 74 and unknown codes answer FALSE.
BOOLEAN bHasFeature(U32 bits) {
  const MODEL_TYPE e = eCurrentModel();
  if (e == MODEL_CODE_SPECIAL) return FALSE;
  const MODEL_ROW* r = pFindRow(e);
  if (!r) return FALSE;
  return (r->support_flags & bits) ? TRUE : FALSE;
}

// Chooses between types 1 and 2 for a model with F_INTL_TYPE1; 1 when the setting is absent.
U32 u32InternationalType(void) {
  U32 u = 1;
  if (!H_DATABASE_bFetchU32(FCID("SIMT"), &u, nullptr, nullptr)) u = 1;
  return u;
}

}  // namespace

BOOLEAN MODEL_bInternationalModel1(void) { return bHasFeature(F_INTL_TYPE1) && u32InternationalType() == 1; }
// Code 414 lacks the type 2 bit and gets here through "SIMT" = 2, which also turns
// MODEL_bInternationalModel1 off. With any other value than 1 or 2 it is neither type, yet still
// not domestic.
BOOLEAN MODEL_bInternationalModel2(void) {
  return bHasFeature(F_INTL_TYPE2) || (bHasFeature(F_INTL_TYPE1) && u32InternationalType() == 2);
}
BOOLEAN MODEL_bInternationalModel3(void) { return bHasFeature(F_INTL_TYPE3); }
BOOLEAN MODEL_bInternationalModel4(void) { return bHasFeature(F_INTL_TYPE4); }

// Code 74 and unknown codes count as domestic, although every feature query answers FALSE for
// them. The test reads the flags directly, so "SIMT" has no influence.
BOOLEAN MODEL_bDomesticModel(void) {
  const MODEL_TYPE e = eCurrentModel();
  if (e == MODEL_CODE_SPECIAL) return TRUE;
  const MODEL_ROW* r = pFindRow(e);
  if (!r) return TRUE;
  return (r->support_flags & (F_INTL_TYPE1 | F_INTL_TYPE2 | F_INTL_TYPE3 | F_INTL_TYPE4)) ? FALSE : TRUE;
}

U32 MODEL_u32DefaultDepthUnit(void) { return MODEL_bDomesticModel() ? U_FEET : U_METRES; }

BOOLEAN MODEL_bFishFinderSeries(void) { return bHasFeature(F_FISHFINDER_SERIES); }
BOOLEAN MODEL_bDisplay160x240(void) { return bHasFeature(F_DISPLAY_160X240); }
BOOLEAN MODEL_bDisplay240x240(void) { return bHasFeature(F_DISPLAY_240X240); }
BOOLEAN MODEL_bDisplay240x320(void) { return bHasFeature(F_DISPLAY_240X320); }
BOOLEAN MODEL_bIsPlumbscan(void) { return bHasFeature(F_PLUMBSCAN); }
BOOLEAN MODEL_bIsColor(void) { return bHasFeature(F_COLOR); }
BOOLEAN MODEL_bSupportsCartography(void) { return bHasFeature(F_CARTOGRAPHY); }

// Only checks that the code is 413 or 414; nothing is recorded. Code 74 gives FALSE.
BOOLEAN MODEL_bRegisterModel(MODEL_TYPE eModel) {
  for (MODEL_TYPE m : s_modelSupported)
    if (m == eModel) return TRUE;
  return FALSE;
}

// Never returns null: code 0 and unknown codes give a text of five spaces. The pointer leads to
// the shared static text, so writing through it would change what later callers get.
char* MODEL_pcFetchModelText(MODEL_TYPE eModel) {
  if (eModel == MODEL_CODE_SPECIAL) return s_modelFeatures[0].sModelText;
  if (eModel == 0) return s_acBlankText;
  for (U32 i = 1; i < NUM_MODEL_ROWS; i++)
    if (s_modelFeatures[i].eModel == eModel) return s_modelFeatures[i].sModelText;
  return s_acBlankText;
}

U32 MODEL_u32NetworkDeviceName(void) {
  // Code 74 finds no row here and so gives 71, the same number its own row holds.
  const MODEL_ROW* r = pFindRow(eCurrentModel());
  return r != nullptr ? r->u32NetworkName : NETWORK_NAME_UNKNOWN;
}
