// Chart layers and detail lists.
//
// "SLAY" holds one bit per custom entry (bit n for "JLnn"); the 28 items
// mirror it for the menu's selectors. The two output lists are built and
// read only by the chart task's render, lazily before each detailed
// render; the item handlers (chart task, profile and navigation code) only
// mark them for rebuild. The declutter lists overwrite them, so they too
// mark the next detailed render's lists for rebuild.
#include "chart/t_chart_layer.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <iterator>

#include "chart/t_chart_readb.h"
#include "chart/u_chart_generic.h"
#include "chartkit/pltr_draw.h"
#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "kernel/l_log.h"
#include "system/h_database.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

// Each text is one table indexed by language. The menu code passes the same table both to register
// and to remove an item, so both calls must keep using one symbol.
const char* const Custom_Chart_Layers[NUM_LANGUAGES] = UI_TEXT(Custom_Chart_Layers);
const char* const Layer_Off[NUM_LANGUAGES] = UI_TEXT(Layer_Off);
const char* const Layer_On[NUM_LANGUAGES] = UI_TEXT(Layer_On);
const char* const Isolated_Dangers[NUM_LANGUAGES] = UI_TEXT(Isolated_Dangers);
const char* const Navigable_Canals[NUM_LANGUAGES] = UI_TEXT(Navigable_Canals);
const char* const Boundaries[NUM_LANGUAGES] = UI_TEXT(Boundaries);
const char* const Drying_Lines[NUM_LANGUAGES] = UI_TEXT(Drying_Lines);
const char* const Coastline[NUM_LANGUAGES] = UI_TEXT(Coastline);
const char* const Bridges[NUM_LANGUAGES] = UI_TEXT(Bridges);
const char* const Navaids[NUM_LANGUAGES] = UI_TEXT(Navaids);
const char* const Routing_Systems[NUM_LANGUAGES] = UI_TEXT(Routing_Systems);
const char* const Recom_Routes[NUM_LANGUAGES] = UI_TEXT(Recom_Routes);
const char* const Conspicuous_Features[NUM_LANGUAGES] = UI_TEXT(Conspicuous_Features);
const char* const Anchorage_Areas[NUM_LANGUAGES] = UI_TEXT(Anchorage_Areas);
const char* const Anchorage_Prohibited[NUM_LANGUAGES] = UI_TEXT(Anchorage_Prohibited);
const char* const Restricted_Areas[NUM_LANGUAGES] = UI_TEXT(Restricted_Areas);
const char* const Regulated_Areas[NUM_LANGUAGES] = UI_TEXT(Regulated_Areas);
const char* const Military_Practice[NUM_LANGUAGES] = UI_TEXT(Military_Practice);
const char* const Int_Boundaries[NUM_LANGUAGES] = UI_TEXT(Int_Boundaries);
const char* const Creek_Beds[NUM_LANGUAGES] = UI_TEXT(Creek_Beds);
const char* const Nature_Of_Seabed[NUM_LANGUAGES] = UI_TEXT(Nature_Of_Seabed);
const char* const Other_Elements[NUM_LANGUAGES] = UI_TEXT(Other_Elements);
const char* const Elevation_Peak[NUM_LANGUAGES] = UI_TEXT(Elevation_Peak);
const char* const Ski[NUM_LANGUAGES] = UI_TEXT(Ski);
const char* const Trails[NUM_LANGUAGES] = UI_TEXT(Trails);
const char* const Other_POI[NUM_LANGUAGES] = UI_TEXT(Other_POI);
const char* const Roads[NUM_LANGUAGES] = UI_TEXT(Roads);
const char* const Land_Coverage[NUM_LANGUAGES] = UI_TEXT(Land_Coverage);
const char* const Hydrography[NUM_LANGUAGES] = UI_TEXT(Hydrography);
const char* const Outdoor_POI[NUM_LANGUAGES] = UI_TEXT(Outdoor_POI);

namespace {

// ---- The layer groups: group number, layer codes, 0 ---------------------------------

const UCHAR nv_g_ISOLATED_DANGERS[] = {1, 144, 145, 146, 96, 97, 98, 136, 137, 138, 124, 93, 92, 94, 45, 46, 0};
// The first byte is the group number and goes to the group list; the rest are layer codes and go
// to the layer list. Here 2 is the group, and 173 and 174 are its layers. The closing 0 ends the
// copy, so 0 can't serve as a layer code.
const UCHAR nv_g_NAVIGABLE_CANALS[] = {2, 173, 174, 0};
const UCHAR nv_g_BOUNDARIES[] = {3, 181, 182, 148, 149, 150, 0};
const UCHAR nv_g_DRYING_LINES[] = {4, 37, 38, 0};
const UCHAR nv_g_COASTLINE[] = {5, 60, 61, 62, 16, 58, 0};
const UCHAR nv_g_BRIDGES_OVH[] = {6, 25, 26, 100, 101, 102, 32, 33, 34, 65, 66, 0};
const UCHAR nv_g_NAVAIDS[] = {7, 88, 89, 90, 28, 68, 69, 70, 176, 42, 41, 178, 0};
const UCHAR nv_g_ROUTING_SYSTEMS[] = {9, 148, 149, 150, 192, 0};
// Codes 148, 149 and 150 also stand under groups 3, 9, 22 and 23. With this entry off and
// Boundaries on, the layer list still holds them and only group number 10 is absent.
const UCHAR nv_g_RECOM_ROUTES[] = {10, 148, 149, 150, 0};
const UCHAR nv_g_CONSP_FEAT[] = {11, 20, 22, 132, 0};
const UCHAR nv_g_ANCHORAGE_AREAS[] = {13, 12, 13, 14, 0};
// Has the same layer codes as the list above, so only the group number, 13 against 14, tells the
// two apart in the output.
const UCHAR nv_g_ANCHPROHIB_AREA[] = {14, 12, 13, 14, 0};
const UCHAR nv_g_RESTRICTED_AREA[] = {15, 116, 117, 118, 168, 169, 170, 157, 158, 0};
// A list with no layer codes is valid: it adds its group number and leaves the layer list as it
// was.
const UCHAR nv_g_REGULATED_AREA[] = {16, 0};
const UCHAR nv_g_MILITARY_PRACTICE[] = {17, 80, 82, 0};
const UCHAR nv_g_INTERN_BOUNDARIES[] = {18, 9, 10, 0};
const UCHAR nv_g_NATURE_OF_SEABED[] = {19, 84, 85, 86, 0};
const UCHAR nv_g_OTHER_ELEMENTS[] = {20, 188, 190, 25, 26, 104, 105, 106, 128, 130, 0};
const UCHAR nv_g_ELEVATION_PEAK[] = {21, 112, 0};
const UCHAR nv_g_SKI_TRAILS[] = {22, 148, 149, 150, 121, 196, 0};
const UCHAR nv_g_OTHER_TRAILS[] = {23, 148, 149, 150, 121, 0};
const UCHAR nv_g_SKI_LIFTS[] = {24, 25, 26, 0};
const UCHAR nv_g_SKI_POI[] = {25, 0};
const UCHAR nv_g_OTHER_POI[] = {26, 48, 64, 152, 160, 184, 185, 186, 0};
const UCHAR nv_g_ROADS[] = {27, 120, 121, 109, 0};
const UCHAR nv_g_LAND_COVERAGE[] = {28, 181, 182, 80, 82, 84, 85, 86, 164, 165, 166, 124, 117, 0};
const UCHAR nv_g_HYDROGRAPHY[] = {29, 173, 174, 172, 56, 58, 49, 50, 0};
const UCHAR nv_g_HIKING_TRAILS[] = {30, 0};
const UCHAR nv_g_LIFTS[] = {31, 0};
const UCHAR nv_g_OUTDOOR_POI[] = {32, 0};

// ---- The custom entries -----------------------------------------------------------------

struct BRW_GROUP_INFO {
  // Equals the index in the table, not the number that heads a layer group: entry 0 points to the
  // list that starts with 1.
  U8 u8BrwGroupNumber;
  const UCHAR* const* pu8BrwGroups;  // null-terminated
  FOURCHARID fcidFeatureControl;
  U32 u32FeatureMask;
  LANG_TEXT pTitle;  // null: not in the menu
};

// Puts the first character in the lowest byte: jl(16) gives 'J', 'L', '1', '6' from low to high.
// Holds for n up to 99, since each digit gets one character.
constexpr FOURCHARID jl(U32 n) {
  return (U32)'J' | ((U32)'L' << 8) | ((U32)('0' + n / 10) << 16) | ((U32)('0' + n % 10) << 24);
}

// Adds the closing nullptr itself, because vAppend has no count and runs until it meets one.
#define GROUPS(name, ...) const UCHAR* const name[] = {__VA_ARGS__, nullptr}
GROUPS(g0, nv_g_ISOLATED_DANGERS);
GROUPS(g1, nv_g_NAVIGABLE_CANALS);
GROUPS(g2, nv_g_BOUNDARIES);
GROUPS(g3, nv_g_DRYING_LINES);
GROUPS(g4, nv_g_COASTLINE);
GROUPS(g5, nv_g_BRIDGES_OVH);
GROUPS(g6, nv_g_NAVAIDS);
GROUPS(g7, nv_g_ROUTING_SYSTEMS);
GROUPS(g8, nv_g_RECOM_ROUTES);
GROUPS(g9, nv_g_CONSP_FEAT);
GROUPS(g10, nv_g_ANCHORAGE_AREAS);
GROUPS(g11, nv_g_ANCHPROHIB_AREA);
GROUPS(g12, nv_g_RESTRICTED_AREA);
GROUPS(g13, nv_g_REGULATED_AREA);
GROUPS(g14, nv_g_MILITARY_PRACTICE);
GROUPS(g15, nv_g_INTERN_BOUNDARIES);
// An empty selection is a pointer to the end mark, not a null pointer, since vAppend dereferences
// its argument at once. The two entries that use it act through vSwitchKit instead of the lists.
const UCHAR* const gNone[] = {nullptr};
GROUPS(g18, nv_g_OTHER_ELEMENTS);
GROUPS(g19, nv_g_ELEVATION_PEAK);
// One switch can drive several groups. This one adds group numbers 22, 24, 25 and 31, but layer
// codes only from the first two lists: 148, 149, 150, 121, 196, 25 and 26.
GROUPS(g20, nv_g_SKI_TRAILS, nv_g_SKI_LIFTS, nv_g_SKI_POI, nv_g_LIFTS);
GROUPS(g21, nv_g_OTHER_TRAILS, nv_g_HIKING_TRAILS);
GROUPS(g22, nv_g_OTHER_POI);
GROUPS(g23, nv_g_ROADS);
GROUPS(g24, nv_g_LAND_COVERAGE);
GROUPS(g25, nv_g_HYDROGRAPHY);
GROUPS(g26, nv_g_OUTDOOR_POI);
GROUPS(g27, nv_g_NATURE_OF_SEABED);

// Fixed selections.
GROUPS(s_pChartBasicGroups, nv_g_COASTLINE, nv_g_ISOLATED_DANGERS, nv_g_RESTRICTED_AREA, nv_g_OTHER_ELEMENTS);
// The four basic groups plus eight more; the underwater selection below holds these twelve and
// adds five. A group added to the basic selection has to be added to the other two by hand.
GROUPS(s_pChartNavigationGroups, nv_g_ANCHORAGE_AREAS, nv_g_ANCHPROHIB_AREA, nv_g_MILITARY_PRACTICE, nv_g_NAVAIDS,
       nv_g_BRIDGES_OVH, nv_g_BOUNDARIES, nv_g_RECOM_ROUTES, nv_g_ROUTING_SYSTEMS, nv_g_COASTLINE,
       nv_g_ISOLATED_DANGERS, nv_g_RESTRICTED_AREA, nv_g_OTHER_ELEMENTS);
GROUPS(s_pChartUnderwaterGroups, nv_g_HYDROGRAPHY, nv_g_OTHER_POI, nv_g_LAND_COVERAGE, nv_g_DRYING_LINES,
       nv_g_NAVIGABLE_CANALS, nv_g_ANCHORAGE_AREAS, nv_g_ANCHPROHIB_AREA, nv_g_MILITARY_PRACTICE, nv_g_NAVAIDS,
       nv_g_BRIDGES_OVH, nv_g_BOUNDARIES, nv_g_RECOM_ROUTES, nv_g_ROUTING_SYSTEMS, nv_g_COASTLINE,
       nv_g_ISOLATED_DANGERS, nv_g_RESTRICTED_AREA, nv_g_OTHER_ELEMENTS);
GROUPS(s_pChartDeclutterGroups, nv_g_COASTLINE);
#undef GROUPS

// Index, "JLnn" number and mask bit must agree in each row, because the loops pass the index to
// vSwitchKit and use it for the menu priority, but take the item and the bit from the row. The row
// without a title must stay last: the loop that registers the menu stops one short of the end and
// doesn't test for null.
const BRW_GROUP_INFO s_sBrwLayerGroups[CHART_LAYER_CUSTOM_ENTRIES] = {
    {0, g0, jl(0), 1u << 0, Isolated_Dangers},       {1, g1, jl(1), 1u << 1, Navigable_Canals},
    {2, g2, jl(2), 1u << 2, Boundaries},             {3, g3, jl(3), 1u << 3, Drying_Lines},
    {4, g4, jl(4), 1u << 4, Coastline},              {5, g5, jl(5), 1u << 5, Bridges},
    {6, g6, jl(6), 1u << 6, Navaids},                {7, g7, jl(7), 1u << 7, Routing_Systems},
    {8, g8, jl(8), 1u << 8, Recom_Routes},           {9, g9, jl(9), 1u << 9, Conspicuous_Features},
    {10, g10, jl(10), 1u << 10, Anchorage_Areas},    {11, g11, jl(11), 1u << 11, Anchorage_Prohibited},
    {12, g12, jl(12), 1u << 12, Restricted_Areas},   {13, g13, jl(13), 1u << 13, Regulated_Areas},
    {14, g14, jl(14), 1u << 14, Military_Practice},  {15, g15, jl(15), 1u << 15, Int_Boundaries},
    {16, gNone, jl(16), 1u << 16, Creek_Beds},       {17, gNone, jl(17), 1u << 17, Nature_Of_Seabed},
    {18, g18, jl(18), 1u << 18, Other_Elements},     {19, g19, jl(19), 1u << 19, Elevation_Peak},
    {20, g20, jl(20), 1u << 20, Ski},                {21, g21, jl(21), 1u << 21, Trails},
    {22, g22, jl(22), 1u << 22, Other_POI},          {23, g23, jl(23), 1u << 23, Roads},
    {24, g24, jl(24), 1u << 24, Land_Coverage},      {25, g25, jl(25), 1u << 25, Hydrography},
    {26, g26, jl(26), 1u << 26, Outdoor_POI},        {27, g27, jl(27), 1u << 27, nullptr},
};

// Runs parallel to kOffOnValues: the text at index 0 belongs to value 0, the one at index 1 to
// value 1.
const LANG_TEXT kOffOn[2] = {Layer_Off, Layer_On};
const U32 kOffOnValues[2] = {0, 1};
const LANG_TEXT kCustomSub[1] = {Custom_Chart_Layers};

// ---- The output lists ---------------------------------------------------------------------

UCHAR s_u8MaroviaGroups[CHART_LAYER_GROUP_LIST_BYTES];
UCHAR s_u8MaroviaLayers[CHART_LAYER_LAYER_LIST_BYTES];
// The getters hand out these null-terminated lists of lists, each with a single entry. The
// pointers stay the same for the whole run; only the bytes behind them change.
const UCHAR* s_pu8GroupListList[2] = {s_u8MaroviaGroups, nullptr};
const UCHAR* s_pu8LayerListList[2] = {s_u8MaroviaLayers, nullptr};
// Starts true so that the first setup builds the lists even if its token equals the initial
// s_eLastToken. Atomic because other tasks set it while the render tests and clears it.
std::atomic<bool> s_bListUpdateRequired{true};
S32 s_eLastToken = 0;
U32 s_u32Builds = 0;
std::atomic<bool> s_bCustomMenuShown{false};

// Falls back to the default mask both when the fetch fails and when the stored value is not valid,
// so callers needn't handle a missing item.
U32 u32Mask(void) {
  U32 u32 = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(FCID("SLAY"), &u32, &bValid, nullptr) && bValid ? u32 : CHART_LAYER_DEFAULT_MASK;
}

// Creek beds and nature of seabed are switched in the drawing kit; for other entries this does
// nothing, so loops can call it for each index without a test.
void vSwitchKit(U32 u32Entry, BOOLEAN bOn) {
  if (u32Entry == CHART_LAYER_CREEK_BEDS) pl_CreekBedsOn(bOn);
  if (u32Entry == CHART_LAYER_NATURE_OF_SEABED) pl_NatureOfSeabedOn(bOn);
}

// Fills the whole arrays, so whatever vAppend doesn't overwrite serves as the end mark: 0xFF in
// the group list, 0 in the layer list.
void vClearLists(void) {
  memset(s_u8MaroviaGroups, 0xFF, sizeof s_u8MaroviaGroups);
  memset(s_u8MaroviaLayers, 0, sizeof s_u8MaroviaLayers);
}

// Appends the groups of a selection; the last byte of each list stays its
// end mark whatever the tables hold.
void vAppend(const UCHAR* const* ppGroups, U32* pnGroups, U32* pnLayers) {
  // Adds to the counts the caller carries, so several calls build one list. Codes shared by groups
  // are copied again, not merged. With room enough, the coastline alone gives groups 5, 0xFF and
  // layers 60, 61, 62, 16, 58, 0.
  for (; *ppGroups != nullptr; ppGroups++) {
    const UCHAR* g = *ppGroups;
    // The + 1 keeps the last byte out of reach. Once the list is full, further entries are dropped
    // without a message, and the loop still goes on to the layer codes, which have a limit of
    // their own.
    if (*pnGroups + 1 < CHART_LAYER_GROUP_LIST_BYTES) s_u8MaroviaGroups[(*pnGroups)++] = g[0];
    for (const UCHAR* c = g + 1; *c != 0; c++)
      if (*pnLayers + 1 < CHART_LAYER_LAYER_LIST_BYTES) s_u8MaroviaLayers[(*pnLayers)++] = *c;
  }
}

// The validity check runs only if the slot holds a chart card.
bool bLakeChartIn(U32 u32Slot) {
  return T_CHART_READB_bIsChartCard(u32Slot) && U_CHART_GENERIC_bIsChartCardValid(u32Slot, DEPTHWEAVE_BASE);
}

}  // namespace

void T_CHART_LAYER_vRegisterForDatabaseItems(MBOX mailBox) {
  for (const BRW_GROUP_INFO& e : s_sBrwLayerGroups)
    H_DATABASE_bRegisterForDataWithConditions(e.fcidFeatureControl, mailBox, TRUE, FALSE, FALSE);
}

void T_CHART_LAYER_vSetupDatabaseItems(BOOLEAN bForce) {
  U32 u32 = 0;
  BOOLEAN bValid = FALSE;
  // A forced call replaces even a valid stored mask with the default. Otherwise the stored mask is
  // kept and only the items and kit switches are brought in line with it.
  if (!H_DATABASE_bFetchU32(FCID("SLAY"), &u32, &bValid, nullptr) || !bValid || bForce) {
    u32 = CHART_LAYER_DEFAULT_MASK;
    H_DATABASE_bUpdateEverythingU32(FCID("SLAY"), u32, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    s_bListUpdateRequired = true;
  }
  for (U32 i = 0; i < CHART_LAYER_CUSTOM_ENTRIES; i++) {
    const BOOLEAN bOn = (u32 & s_sBrwLayerGroups[i].u32FeatureMask) != 0 ? TRUE : FALSE;
    vSwitchKit(i, bOn);
    H_DATABASE_bUpdateEverythingBoolean(s_sBrwLayerGroups[i].fcidFeatureControl, bOn, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_TIMEOUT_NEVER);
  }
}

void T_CHART_LAYER_vProcessLayerChange(FOURCHARID fcid, BOOLEAN bNewState) {
  // Starts from the stored mask so the other entries keep their state: with mask 0x3, switching
  // "JL01" off stores 0x1. An item that isn't in the table leaves the loop with nothing written.
  U32 u32 = u32Mask();
  for (U32 i = 0; i < CHART_LAYER_CUSTOM_ENTRIES; i++) {
    if (s_sBrwLayerGroups[i].fcidFeatureControl != fcid) continue;
    if (bNewState)
      u32 |= s_sBrwLayerGroups[i].u32FeatureMask;
    else
      u32 &= ~s_sBrwLayerGroups[i].u32FeatureMask;
    vSwitchKit(i, bNewState ? TRUE : FALSE);
    s_bListUpdateRequired = true;
    H_DATABASE_bUpdateEverythingU32(FCID("SLAY"), u32, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    return;
  }
}

BOOLEAN T_CHART_LAYER_bIsCustomNeeded(void) {
  S32 s32Source = 0;
  BOOLEAN bValid = FALSE;
  // A missing or invalid source counts as 0, which looks in both slots.
  if (!H_DATABASE_bFetchS32(FCID("SCSL"), &s32Source, &bValid, nullptr) || !bValid) s32Source = 0;
  switch (s32Source) {
    // The conditional applies to the whole "or": a valid base chart in either slot makes the
    // custom layers unneeded. Sources 2 and 3 look at slot 0 only, 4 and 5 at slot 1 only, so with
    // source 2 a chart in slot 1 alone still gives TRUE.
    case 0: return bLakeChartIn(0) || bLakeChartIn(1) ? FALSE : TRUE;
    case 2:
    case 3: return bLakeChartIn(0) ? FALSE : TRUE;
    case 4:
    case 5: return bLakeChartIn(1) ? FALSE : TRUE;
    default: return TRUE;
  }
}

void T_CHART_LAYER_vSetupCustomChartLayerMenu(BOOLEAN bAddMenu) {
  const bool bAdd = bAddMenu != FALSE;
  // The exchange stores the new state and returns the old one in one step, so a repeated call ends
  // here and the menu isn't registered or removed twice.
  if (s_bCustomMenuShown.exchange(bAdd) == bAdd) return;
  if (bAdd) {
    U_MENU_bRegisterMainSubMenu(Custom_Chart_Layers, Chart_Tab, MENU_CUSTOM_DETAIL_SETUP, kCustomSub, kCustomSub,
                                nullptr, 1, M_BASIC);
    U32 u32 = 0;
    BOOLEAN bValid = FALSE;
    // Without a stored mask this counts each entry as on, unlike u32Mask. The value only feeds the
    // kit switches; the selectors are tied to their own "JLnn" items.
    if (!H_DATABASE_bFetchU32(FCID("SLAY"), &u32, &bValid, nullptr) || !bValid) u32 = 0xFFFFFFFFu;
    for (U32 i = 0; i + 1 < CHART_LAYER_CUSTOM_ENTRIES; i++) {
      const BRW_GROUP_INFO& e = s_sBrwLayerGroups[i];
      vSwitchKit(i, (u32 & e.u32FeatureMask) != 0 ? TRUE : FALSE);
      U_MENU_bRegisterSubMenuSelectorMenu(e.pTitle, Custom_Chart_Layers, nullptr, (MENU_PRIORITY)(MENU_PRIORITY_0 + i),
                                          e.fcidFeatureControl, 2, kOffOn, kOffOnValues, M_BASIC);
    }
  } else {
    // Undoes the registration in reverse: first the selectors, then the submenu that holds them.
    // The entry without a title was never registered and is passed over.
    for (const BRW_GROUP_INFO& e : s_sBrwLayerGroups)
      if (e.pTitle != nullptr) U_MENU_bUnregisterSubMenuItem(Custom_Chart_Layers, e.pTitle);
    U_MENU_bUnregisterMainMenuItem(Custom_Chart_Layers, Chart_Tab);
  }
  log_me("chart: custom layer menu %s", bAdd ? "shown" : "withdrawn");
}

BOOLEAN T_CHART_LAYER_bCustomMenuShown(void) { return s_bCustomMenuShown ? TRUE : FALSE; }

void T_CHART_LAYERS_vSetupLayers(LAYER_TOKENS eLayerToken) {
  // The lists are kept only if the token is the same and nothing has marked them, so calling this
  // before each detailed render is cheap.
  if (eLayerToken == s_eLastToken && !s_bListUpdateRequired) return;
  s_eLastToken = eLayerToken;
  // Cleared before the mask is read: a mark set while the build runs survives and makes the next
  // call build again.
  s_bListUpdateRequired = false;
  s_u32Builds++;
  vClearLists();
  U32 nGroups = 0, nLayers = 0;
  switch (eLayerToken) {
    case GRP_NAVIGATION: vAppend(s_pChartNavigationGroups, &nGroups, &nLayers); break;
    case GRP_UNDERWATER: vAppend(s_pChartUnderwaterGroups, &nGroups, &nLayers); break;
    case GRP_CUSTOM: {
      const U32 u32 = u32Mask();
      for (U32 i = 0; i < CHART_LAYER_CUSTOM_ENTRIES; i++) {
        const bool bOn = (u32 & s_sBrwLayerGroups[i].u32FeatureMask) != 0;
        // Entries that are off must be passed on too, or the kit would keep drawing a feature
        // switched on earlier. With mask 0x3 the lists get groups 1 and 2; with mask 0 they hold
        // only end marks.
        vSwitchKit(i, bOn ? TRUE : FALSE);
        if (bOn) vAppend(s_sBrwLayerGroups[i].pu8BrwGroups, &nGroups, &nLayers);
      }
      break;
    }
    // Any token without a case of its own gets the basic selection, so the lists never stay empty
    // for an unknown token.
    default: vAppend(s_pChartBasicGroups, &nGroups, &nLayers); break;
  }
}

// Builds on each call and leaves s_eLastToken alone. Without the mark at the end, a detailed
// render with the same token as before would take the coastline lists for its own.
void T_CHART_LAYERS_vSetupChartDeclutterLayer(void) {
  vClearLists();
  U32 nGroups = 0, nLayers = 0;
  vAppend(s_pChartDeclutterGroups, &nGroups, &nLayers);
  // The next detailed render builds its own lists again.
  s_bListUpdateRequired = true;
}

// Gives access to the static buffer, not a copy: the next setup call changes what the caller sees.
// A setup must have run first, since before that the group list holds zeros and not its 0xFF end
// mark.
const UCHAR** T_CHART_LAYERS_pu8GetGroupListPointer(void) { return s_pu8GroupListList; }
const UCHAR** T_CHART_LAYERS_pu8GetLayerListPointer(void) { return s_pu8LayerListList; }
// Counts the builds of T_CHART_LAYERS_vSetupLayers only; calls it skipped and declutter builds
// don't raise it.
U32 T_CHART_LAYERS_u32Builds(void) { return s_u32Builds; }
