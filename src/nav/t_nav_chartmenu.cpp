// The "Chart" menu items that follow the lake chart cards.
//
// Invariants: the lists handed to the menu task are static (the menu task
// keeps the pointers while the item is registered), one pair of arrays per
// card, built and registered on the navigation task's thread only.
#include "nav/t_nav_chartmenu.h"

#include <iterator>

#include "chart/t_chart_layer.h"
#include "chart/u_chart_generic.h"
#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "graphics/g_icons.h"
#include "graphics/u_view.h"
#include "kernel/l_log.h"
#include "nav/t_nav_texts.h"
#include "system/h_database.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

// Turns the folders found on the left and right chart cards into menu lists, and registers or
// removes the layer and transparency items that use them. A registering routine reads the current
// selections from the database, picks a card, has a builder fill that card's static arrays, and
// passes them to a small wrapper for either the main Chart tab or the express menu. The builders
// ask one folder query about each kind. For overlays the left card is handled before the right,
// because two flags tell the right card's pass what the left one has taken. The detail level item
// is separate and depends on database settings and the chart layer module.
const char* const Base_Layer[NUM_LANGUAGES] = UI_TEXT(Base_Layer);
const char* const Overlay_Layer[NUM_LANGUAGES] = UI_TEXT(Overlay_Layer);

// Shared with the wireless remote, which opens these settings' menus by their titles.
extern const char* const Chart_Detail_Level[NUM_LANGUAGES] = UI_TEXT(Chart_Detail_Level);

namespace {

const char* const Detail_Basic[NUM_LANGUAGES] = UI_TEXT(Detail_Basic);
const char* const Detail_Navigation[NUM_LANGUAGES] = UI_TEXT(Detail_Navigation);
const char* const Detail_Underwater[NUM_LANGUAGES] = UI_TEXT(Detail_Underwater);
const char* const Detail_All[NUM_LANGUAGES] = UI_TEXT(Detail_All);
const char* const Detail_Custom[NUM_LANGUAGES] = UI_TEXT(Detail_Custom);

// The folder kinds' names. Codes and product names read the same in every
// language.
const char* const Layer_Default[NUM_LANGUAGES] = UI_TEXT(Layer_Default);
const char* const Layer_Satellite_Only[NUM_LANGUAGES] = UI_TEXT(Layer_Satellite_Only);
// Defines one label that has the same text in every language; undefined again after the list so
// that the short name does not reach the code below.
#define CODE(n, s) const char* const n[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY(s)
CODE(Layer_RQ, "RQ");
CODE(Layer_RQ1, "RQ1");
CODE(Layer_RQ2, "RQ2");
CODE(Layer_RQ3, "RQ3");
CODE(Layer_FK, "FK");
CODE(Layer_FK1, "FK1");
CODE(Layer_FK2, "FK2");
CODE(Layer_FK3, "FK3");
CODE(Layer_IMG, "IMG");
CODE(Layer_IMG1, "IMG1");
CODE(Layer_IMG2, "IMG2");
CODE(Layer_IMG3, "IMG3");
CODE(Layer_BT, "BT");
CODE(Layer_BT1, "BT1");
CODE(Layer_BT2, "BT2");
CODE(Layer_BT3, "BT3");
CODE(Layer_AUX, "AUX");
CODE(Layer_AUX1, "AUX1");
CODE(Layer_AUX2, "AUX2");
CODE(Layer_AUX3, "AUX3");
CODE(Layer_Custom, "Custom");
CODE(Layer_Custom1, "Custom1");
CODE(Layer_Custom2, "Custom2");
CODE(Layer_Custom3, "Custom3");
CODE(Layer_NOAA, "NOAA BSB Marine Chart");
CODE(Layer_Lurepoint, "Lurepoint");
CODE(Layer_AER1991, "AER1991");
CODE(Layer_AER1992, "AER1992");
CODE(Layer_AER1999, "AER1999");
CODE(Layer_AER2000, "AER2000");
CODE(Layer_AER2001, "AER2001");
CODE(Layer_AER2002, "AER2002");
CODE(Layer_AER2003, "AER2003");
CODE(Layer_AER2004, "AER2004");
CODE(Layer_AER2005, "AER2005");
CODE(Layer_AER2006, "AER2006");
CODE(Layer_AER2007, "AER2007");
CODE(Layer_AER2008, "AER2008");
CODE(Layer_AER2009, "AER2009");
CODE(Layer_AER2010, "AER2010");
CODE(Layer_AER2011, "AER2011");
CODE(Layer_AER2012, "AER2012");
CODE(Layer_AER2013, "AER2013");
CODE(Layer_AER2014, "AER2014");
CODE(Layer_AER2015, "AER2015");
CODE(Layer_AER2016, "AER2016");
CODE(Layer_AER2017, "AER2017");
CODE(Layer_AER2018, "AER2018");
CODE(Layer_AER2019, "AER2019");
CODE(Layer_AER2020, "AER2020");
#undef CODE
const char* const Layer_Topographic[NUM_LANGUAGES] = UI_TEXT(Layer_Topographic);
const char* const Layer_Shaded_Relief[NUM_LANGUAGES] = UI_TEXT(Layer_Shaded_Relief);
const char* const Layer_Historical[NUM_LANGUAGES] = UI_TEXT(Layer_Historical);
const char* const Layer_Weather[NUM_LANGUAGES] = UI_TEXT(Layer_Weather);
const char* const Layer_Tide[NUM_LANGUAGES] = UI_TEXT(Layer_Tide);
const char* const Layer_Update[NUM_LANGUAGES] = UI_TEXT(Layer_Update);
const char* const Layer_Notice[NUM_LANGUAGES] = UI_TEXT(Layer_Notice);
const char* const Layer_Fishing_Report[NUM_LANGUAGES] = UI_TEXT(Layer_Fishing_Report);
const char* const Layer_Fishing_Regulations[NUM_LANGUAGES] = UI_TEXT(Layer_Fishing_Regulations);
const char* const Layer_Satellite_Land[NUM_LANGUAGES] = UI_TEXT(Layer_Satellite_Land);
const char* const Layer_Satellite_Contour[NUM_LANGUAGES] = UI_TEXT(Layer_Satellite_Contour);

// One row per kind, the row's index being the kind.
const LANG_TEXT DepthweaveLayers[DEPTHWEAVE_KIND_COUNT] = {
    Layer_Default,     Layer_Satellite_Only, Layer_RQ,          Layer_RQ1,         Layer_RQ2,
    Layer_RQ3,         Layer_FK,             Layer_FK1,         Layer_FK2,         Layer_FK3,
    Layer_IMG,         Layer_IMG1,           Layer_IMG2,        Layer_IMG3,        Layer_BT,
    Layer_BT1,         Layer_BT2,            Layer_BT3,         Layer_AUX,         Layer_AUX1,
    Layer_AUX2,        Layer_AUX3,           Layer_Custom,      Layer_Custom1,     Layer_Custom2,
    Layer_Custom3,     Layer_Topographic,    Layer_NOAA,        Layer_Shaded_Relief, Layer_Historical,
    Layer_Weather,     Layer_Tide,           Layer_Lurepoint,   Layer_Update,      Layer_Notice,
    Layer_Fishing_Report, Layer_Fishing_Regulations, Layer_Satellite_Land, Layer_Satellite_Contour,
    Layer_AER1991,     Layer_AER1992,        Layer_AER1999,     Layer_AER2000,     Layer_AER2001,
    Layer_AER2002,     Layer_AER2003,        Layer_AER2004,     Layer_AER2005,     Layer_AER2006,
    Layer_AER2007,     Layer_AER2008,        Layer_AER2009,     Layer_AER2010,     Layer_AER2011,
    Layer_AER2012,     Layer_AER2013,        Layer_AER2014,     Layer_AER2015,     Layer_AER2016,
    Layer_AER2017,     Layer_AER2018,        Layer_AER2019,     Layer_AER2020,
};
static_assert(std::size(DepthweaveLayers) == DEPTHWEAVE_KIND_COUNT);

// Capacity of each card's arrays and the bound both builders stop at, so a caller passing its own
// arrays to a builder must give them this many elements.
constexpr U32 LIST_MAX = 64;
// Used both as the first index of the card arrays and as the card number given to the folder
// query.
constexpr U32 LEFT = 0, RIGHT = 1;

// "Custom" last: it is offered only where the chart can take a custom layer set
const LANG_TEXT kDetail[] = {Detail_Basic, Detail_Navigation, Detail_Underwater, Detail_All, Detail_Custom};
const U32 kDetailValues[] = {0, 1, 2, 3, 4};
// Must equal the last entry of kDetailValues, since it is compared with the stored "SCDL" value.
constexpr U32 DETAIL_CUSTOM = 4;
const MENU_LIMITS kPercent[] = {{U_NONE, 0, 100, 10}};

// The lists of each card; the menu task keeps them while registered.
LANG_TEXT s_apBaseNames[2][LIST_MAX];
// Parallel to the names: element i here is the value stored when name i is chosen.
U32 s_au32BaseValues[2][LIST_MAX];
// The main and the express overlay item of a card point at the same arrays, so a rebuild for one
// also rewrites the list the other shows. Both must therefore be built from the same folders.
LANG_TEXT s_apOverlayNames[2][LIST_MAX];
U32 s_au32OverlayValues[2][LIST_MAX];
// Set and cleared by the main overlay wrappers. While it is TRUE, the right card's pass leaves the
// main item alone.
BOOLEAN s_bRegisteredMainMenu = FALSE;
// Follows the left card's express item; registering the right card's does not set it.
BOOLEAN s_bRegisteredExpressMenu = FALSE;

// Null selects the chart module's own lookup.
NAV_FOLDER_QUERY s_pfnFolderOnCard = nullptr;

BOOLEAN bFolderOnCard(U32 u32Folders, U32 u32Card, U32 u32Kind) {
  // The two satellite views are drawn from the satellite folder, never
  // folders of their own.
  if (u32Kind == DEPTHWEAVE_SATELLITE_LAND || u32Kind == DEPTHWEAVE_SATELLITE_CONTOUR) return FALSE;
  const NAV_FOLDER_QUERY pfn = s_pfnFolderOnCard != nullptr ? s_pfnFolderOnCard : U_CHART_GENERIC_bIsFolderOnCard;
  return pfn(u32Folders, u32Card, u32Kind);
}

// Reads a setting, giving 0 when it is absent or not valid, so callers cannot tell that from a
// stored 0. The array reference accepts just four-character ids plus the terminator.
S32 s32Item(const char (&id)[5]) {
  S32 v = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchS32(FCID(id), &v, &bValid, nullptr) && bValid ? v : 0;
}

// Offers the n entries already built for card c. The express item writes "CARB" and the main item
// "CCAB", so the two menus keep separate choices.
void vBase(U32 c, U32 n, BOOLEAN bExpress) {
  if (bExpress)
    U_MENU_bRegisterHotSelectorMenu(Base_Layer, &Dweave_ChartCard_icon, MENU_BASE_EXPRESS_DEPTHWEAVE, FCID("CARB"), n,
                                    s_apBaseNames[c], s_au32BaseValues[c], M_BASIC, CHART_PLUS_CHART_VIEW_PRIORITY,
                                    SPLIT_RIGHT_WINDOW);
  else
    U_MENU_bRegisterMainSelectorMenu(Base_Layer, Chart_Tab, MENU_DEPTHWEAVE_BASE_LAYER_MENU, FCID("CCAB"), n,
                                     s_apBaseNames[c], s_au32BaseValues[c], M_BASIC);
}

// The title together with the tab, or with the priority and window, must match what vBase
// registered.
void vRemoveBase(BOOLEAN bExpress) {
  if (bExpress)
    U_MENU_bUnregisterHotMenuItem(Base_Layer, CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  else
    U_MENU_bUnregisterMainMenuItem(Base_Layer, Chart_Tab);
}

// Registers the overlay choice and its transparency as a pair, and the flag stands for both.
void vOverlayMain(U32 c, U32 n) {
  U_MENU_bRegisterMainSelectorMenu(Overlay_Layer, Chart_Tab, MENU_DEPTHWEAVE_OVERLAY_LAYER_MENU, FCID("CCAO"), n,
                                   s_apOverlayNames[c], s_au32OverlayValues[c], M_BASIC);
  U_MENU_bRegisterMainSliderMenu(Overlay_Transparency, Chart_Tab, MENU_DEPTHWEAVE_MAIN_TRANSPARENCY, FCID("CALT"),
                                 kPercent, nullptr, nullptr, nullptr, M_BASIC);
  s_bRegisteredMainMenu = TRUE;
}

// Also called when nothing may be registered, and leaves the flag FALSE either way.
void vRemoveOverlayMain(void) {
  U_MENU_bUnregisterMainMenuItem(Overlay_Layer, Chart_Tab);
  U_MENU_bUnregisterMainMenuItem(Overlay_Transparency, Chart_Tab);
  s_bRegisteredMainMenu = FALSE;
}

// Leaves s_bRegisteredExpressMenu to the caller, because the flag is kept for the left card alone.
void vOverlayExpress(U32 c, U32 n) {
  U_MENU_bRegisterHotSelectorMenu(Overlay_Layer, &Dweave_ChartCard_icon, MENU_OVERLAY_EXPRESS_DEPTHWEAVE, FCID("CARO"),
                                  n, s_apOverlayNames[c], s_au32OverlayValues[c], M_BASIC,
                                  CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  U_MENU_bRegisterHotSliderMenu(Overlay_Transparency, &OverlayTrans_icon, MENU_TRANSPARENCY_EXPRESS_DEPTHWEAVE,
                                FCID("CART"), kPercent, nullptr, nullptr, nullptr, M_BASIC,
                                CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
}

void vRemoveOverlayExpress(void) {
  U_MENU_bUnregisterHotMenuItem(Overlay_Layer, CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  U_MENU_bUnregisterHotMenuItem(Overlay_Transparency, CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
}

}  // namespace

// Takes the kind itself, not a value from the base list, where folders are stored one higher. An
// out-of-range kind gives null, which the caller must check.
LANG_TEXT T_NAV_pDepthweaveLayerName(U32 u32Kind) {
  return u32Kind < DEPTHWEAVE_KIND_COUNT ? DepthweaveLayers[u32Kind] : nullptr;
}

// Lists the folders in kind order with kind + 1 as the value, then inserts the two satellite
// views. With kinds 0, 1 (satellite) and 2 present, the values 1, 2, 3 become 1, contour, land, 2,
// 3 and the count is 5.
U32 T_NAV_u32BuildBaseLayerList(U32 u32Card, U32 u32Folders, LANG_TEXT* apNames, U32* au32Values) {
  U32 n = 0;
  bool bSatellite = false;
  // Two places are held back for the satellite views: the loop stops at n = 62, and 62 + 2 fills
  // the 64 exactly.
  for (U32 k = 0; k < DEPTHWEAVE_KIND_COUNT && n + 2 < LIST_MAX; k++) {
    if (!bFolderOnCard(u32Folders, u32Card, k)) continue;
    apNames[n] = DepthweaveLayers[k];
    au32Values[n++] = k + 1;
    bSatellite = bSatellite || k == DEPTHWEAVE_SATELLITE_ONLY;
  }
  if (!bSatellite || n == 0) return n;
  // The satellite folder brings its two views right after the first entry;
  // their values are the kinds themselves.
  for (U32 i = n; i-- > 1;) {
    // Runs from the last entry down to index 1, so an entry is moved before its old place is
    // overwritten. Entry 0 stays, and with a single entry nothing moves.
    apNames[i + 2] = apNames[i];
    au32Values[i + 2] = au32Values[i];
  }
  apNames[1] = DepthweaveLayers[DEPTHWEAVE_SATELLITE_CONTOUR];
  au32Values[1] = DEPTHWEAVE_SATELLITE_CONTOUR;
  apNames[2] = DepthweaveLayers[DEPTHWEAVE_SATELLITE_LAND];
  au32Values[2] = DEPTHWEAVE_SATELLITE_LAND;
  return n + 2;
}

// Puts "Off" first with value 0, then the folders with their kinds as values, without the base
// list's + 1. The list is filled and counted even when it is reported as not usable.
U32 T_NAV_u32BuildOverlayLayerList(U32 u32Card, U32 u32Folders, LANG_TEXT* apNames, U32* au32Values,
                                   BOOLEAN* pbUsable) {
  U32 n = 0;
  apNames[n] = Nav_Off;
  au32Values[n++] = 0;
  bool bSatellite = false;
  // Starts at 1 because value 0 already means "Off", so kind 0 is not offered as an overlay.
  for (U32 k = 1; k < DEPTHWEAVE_KIND_COUNT && n < LIST_MAX; k++) {
    if (!bFolderOnCard(u32Folders, u32Card, k)) continue;
    apNames[n] = DepthweaveLayers[k];
    au32Values[n++] = k;
    bSatellite = bSatellite || k == DEPTHWEAVE_SATELLITE_ONLY;
  }
  // "Off" alone gives n = 1 and is no choice; one folder more gives 2 and is usable. The exception
  // is a list with the satellite folder when u32Folders is exactly 2.
  if (pbUsable != nullptr) *pbUsable = n >= 2 && !(bSatellite && u32Folders == 2) ? TRUE : FALSE;
  return n;
}

void T_NAV_vRegisterBaseChartMenuItem(U32 u32Left, U32 u32Right, BOOLEAN bExpress) {
  const S32 s32Selection = s32Item("SCSL");
  const S32 s32RightSide = s32Item("CACR");
  // With no folders on either card nothing is registered or removed.
  if (u32Left == 0 && u32Right == 0) return;
  // The card whose list the item offers: the main menu follows the chart
  // selection ("SCSL" 4 is the right card), the express menu the card shown
  // in the combination's right side ("CACR" 1).
  const bool bRightWanted = bExpress ? s32RightSide == 1 : s32Selection == 4;
  // The right card is taken when the left has no folders, or when it is wanted and has some. If
  // "SCSL" is 4 but u32Right is 0, the left card's list is still used.
  const U32 c = u32Left == 0 || (u32Right != 0 && bRightWanted) ? RIGHT : LEFT;
  const U32 n = T_NAV_u32BuildBaseLayerList(c, c == LEFT ? u32Left : u32Right, s_apBaseNames[c], s_au32BaseValues[c]);
  // A single entry leaves nothing to choose, so the item is removed. A lone satellite folder still
  // qualifies, since its views bring the count to 3.
  if (n < 2)
    vRemoveBase(bExpress);
  else
    vBase(c, n, bExpress);
}

// Gives the overlay item to one card at a time. The left card registers or withdraws first, then
// the right card fills in where the left did not qualify; a card whose folder value is 0 is
// skipped, with the flags left as they were.
void T_NAV_vRegisterOverlayChartMenuItem(U32 u32Left, U32 u32Right, BOOLEAN bExpress) {
  const S32 s32Selection = s32Item("SCSL");
  const S32 csd0 = s32Item("CSD0"), csd1 = s32Item("CSD1");
  const S32 s32RightSide = s32Item("CACR");
  // "SCSL" 4 gives the main item to the right card. Otherwise the left has it unless "CSD0" is 0
  // while "CSD1" is not; with both 0 it stays left.
  const bool bMainLeft = s32Selection != 4 && (csd0 != 0 || csd1 == 0);
  // "CSD1" 0 gives the express item to the left card whatever "CACR" says. With "CSD1" set, the
  // left needs "CSD0" set and "CACR" other than 1.
  const bool bExpressLeft = (s32RightSide != 1 && csd0 != 0) || csd1 == 0;
  if (u32Left != 0) {
    BOOLEAN bUsable = FALSE;
    const U32 n = T_NAV_u32BuildOverlayLayerList(LEFT, u32Left, s_apOverlayNames[LEFT], s_au32OverlayValues[LEFT],
                                                 &bUsable);
    if (!bExpress) {
      if (bUsable && bMainLeft)
        vOverlayMain(LEFT, n);
      else
        vRemoveOverlayMain();
    } else if (bUsable && bExpressLeft) {
      vOverlayExpress(LEFT, n);
      // Recorded so that the right card's pass below does not replace or remove this express item.
      s_bRegisteredExpressMenu = TRUE;
    } else {
      vRemoveOverlayExpress();
      s_bRegisteredExpressMenu = FALSE;
    }
  }
  if (u32Right != 0) {
    BOOLEAN bUsable = FALSE;
    const U32 n = T_NAV_u32BuildOverlayLayerList(RIGHT, u32Right, s_apOverlayNames[RIGHT],
                                                 s_au32OverlayValues[RIGHT], &bUsable);
    if (!bExpress || s_bRegisteredExpressMenu) {
      // TRUE here means the main item is already in place, from the left card just now or from an
      // earlier call, and it is not registered again.
      if (!s_bRegisteredMainMenu) {
        if (bUsable && !bMainLeft)
          vOverlayMain(RIGHT, n);
        else
          vRemoveOverlayMain();
      }
    } else if (bUsable && !bExpressLeft) {
      // The express flag stays FALSE here, so a later express call comes back to this branch and
      // decides afresh.
      vOverlayExpress(RIGHT, n);
    } else {
      vRemoveOverlayExpress();
    }
  }
}

// Takes the item down first and builds it again, because the number of entries depends on whether
// a custom layer set is possible at this moment.
void T_NAV_vRegisterChartDetailMenuItem(void) {
  U_MENU_bUnregisterMainMenuItem(Chart_Detail_Level, Chart_Tab);
  S32 s32State = 0;
  BOOLEAN bValid = FALSE;
  // With "IPCS" at 1 the item stays removed, and the custom layer menu below is not touched
  // either.
  if (H_DATABASE_bFetchS32(FCID("IPCS"), &s32State, &bValid, nullptr) && bValid && s32State == 1) return;
  const BOOLEAN bCustom = T_CHART_LAYER_bIsCustomNeeded();
  // "Custom" is dropped by passing a count one shorter, 4 instead of 5, which works because it is
  // the last entry of both arrays.
  U_MENU_bRegisterMainSelectorMenu(Chart_Detail_Level, Chart_Tab, MENU_CHART_DETAIL_LEVEL, FCID("SCDL"),
                                   bCustom ? (U32)std::size(kDetail) : (U32)std::size(kDetail) - 1, kDetail,
                                   kDetailValues, M_BASIC);
  S32 s32Detail = 0;
  // Reset because the variable still holds the validity of "IPCS".
  bValid = FALSE;
  const bool bCustomChosen = H_DATABASE_bFetchS32(FCID("SCDL"), &s32Detail, &bValid, nullptr) && bValid &&
                             s32Detail == (S32)DETAIL_CUSTOM;
  // TRUE needs both conditions: a stored level of 4 does not count while "Custom" is not on offer.
  T_CHART_LAYER_vSetupCustomChartLayerMenu(bCustom && bCustomChosen ? TRUE : FALSE);
}

// Replaces the folder lookup for both builders from the next list on; null brings back the chart
// module's own. Lists already registered are not rebuilt.
void T_NAV_vSetFolderQuery(NAV_FOLDER_QUERY pfnQuery) { s_pfnFolderOnCard = pfnQuery; }

// Forgets what was registered without removing any item or clearing the lists. The next overlay
// call then decides about the right card's main item again instead of skipping it.
void T_NAV_vResetChartMenus(void) {
  s_bRegisteredMainMenu = FALSE;
  s_bRegisteredExpressMenu = FALSE;
}
