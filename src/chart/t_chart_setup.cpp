// Chart set-up, on the chart task: discovery, then for every usable chart
// its language and text resources, its port-services tables (its own and
// those of the set's BP2 file) and the best zoom level of each map, all
// carved from the chart arena, which the chart task freed before.
//
// A read that fails in the tables takes the recovery jump back into the
// small function that armed it: that chart is listed unusable, every chart
// file is closed and discovery starts again without it, at most
// CHART_SETUP_RESTARTS times per reload; after that a failing chart is only
// left out. So a file truncated or a card pulled under the set-up never
// holds the chart task, and the set-up always ends with semaphore 141.
#include "chart/t_chart_setup.h"

#include <math.h>
#include <setjmp.h>
#include <string.h>

#include <algorithm>

#include "chart/t_chart_image.h"
#include "chart/u_chart_cache.h"
#include "chart/u_chart_generic.h"
#include "common/ui_text.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "nav/t_nav_alarm.h"
#include "storage/u_intflash.h"
#include "system/h_database.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

namespace {

const char* const Chart_Select[NUM_LANGUAGES] = UI_TEXT(Chart_Select);
const char* const Startup_Auto[NUM_LANGUAGES] = UI_TEXT(Startup_Auto);
const char* const Chartaq[NUM_LANGUAGES] = UI_TEXT(Chartaq);
const char* const Isolume[NUM_LANGUAGES] = UI_TEXT(Isolume);
const char* const Left_Chart_Card[NUM_LANGUAGES] = UI_TEXT(Left_Chart_Card);
const char* const Left_Lakeside_Card[NUM_LANGUAGES] = UI_TEXT(Left_Lakeside_Card);
const char* const Right_Chart_Card[NUM_LANGUAGES] = UI_TEXT(Right_Chart_Card);
const char* const Right_Lakeside_Card[NUM_LANGUAGES] = UI_TEXT(Right_Lakeside_Card);
const char* const Selected_Chart_Card_not_found[NUM_LANGUAGES] = UI_TEXT(Selected_Chart_Card_not_found);

CHARTCONFIG2 s_asChartList[CHART_LIST_SIZE];
MAPDIRECTORY2* s_MapDirectory[CHART_LIST_SIZE];
S32* s_nBestChartScale[CHART_LIST_SIZE];
RESOURCECONTEXT2* s_pResourceContext[CHART_LIST_SIZE];
BPTABLE* g_pBluePagesTable[CHART_LIST_SIZE];
BPTABLE* g_pBluePagesTable2[CHART_LIST_SIZE];
BOOLEAN s_bChartDeviceIsRemovable[CHART_LIST_SIZE];
CHART_SELECT_FILE_TYPE s_eChartSelectFileType[CHART_LIST_SIZE];
S32 s_nNumCharts = 0;
S32 s_nRestarts = 0;
void (*s_pfnAfterDiscovery)(void) = nullptr;

struct Language {
  char code[3];
  S32 bluePages;
};
// UI language index 1 to 14 (15 to 20 and every other index: "EN", 1).
constexpr Language kLanguages[] = {
    {"DA", 1}, {"NL", 1}, {"FI", 1}, {"FR", 3}, {"DE", 4}, {"EL", 1}, {"HU", 1},
    {"IT", 2}, {"NO", 1}, {"PL", 1}, {"PT", 1}, {"ES", 5}, {"SV", 1}, {"CS", 1},
};

U8* pTake(U32 u32Bytes, S32 i, const char* what) {
  U8* p = T_CHART_pvMallocFromCard(u32Bytes);
  if (p == nullptr)
    log_me("chart: no room for the %s of chart %d (%s); left out", what, (int)s_asChartList[i].iChartId,
           U_CHART_CACHE_pcGetFileName(s_asChartList[i].iChartId));
  else
    memset(p, 0, u32Bytes);
  return p;
}

void vClearEntry(S32 i) {
  s_pResourceContext[i] = nullptr;
  g_pBluePagesTable[i] = nullptr;
  g_pBluePagesTable2[i] = nullptr;
  s_nBestChartScale[i] = nullptr;
}

// The best zoom level of a map from its coarsest field and its overzoom;
// a field the card gives as zero, negative or not a number has none.
S32 s32BestScale(const MAPHEADER2& h) {
  const double d = log(h.fMinField * 0.00026993904776301513) * 1.4426950420544162;
  if (!std::isfinite(d) || d > 1e6 || d < -1e6) return 0;
  return (S32)lrint(d) + h.sEnvLim.iMaxOvz + 15;
}

BPTABLE* pBluePages(S32 i, UCHAR ucStatus, UINT32 u32Address, S32 s32ChartId, S32 s32BluePages) {
  BPTABLE* t = reinterpret_cast<BPTABLE*>(
      pTake(std::max<U32>(CHART_BLUE_PAGES_TABLE_BYTES, sizeof(BPTABLE)), i, "port-services table"));
  if (t == nullptr) return nullptr;
  bp_ResetBPTable(t);
  bp_SetBluePagesStatus(t, ucStatus, u32Address);
  bp_ReadBPTableAddr(t, s32ChartId);
  if (!ch2_bOk(bp_SetLanguage(t, s32BluePages))) bp_SetLanguage(t, 1);
  return t;
}

// The tables of list entry i; FALSE when a read failed (the recovery jump
// came back here). Nothing with a destructor lives in this frame.
BOOLEAN bLoadTables(S32 i, const char* pcCode, S32 s32BluePages) {
  jmp_buf* pJump = U_CHART_CACHE_pJumpBuffer();
  if (setjmp(*pJump) != 0) return FALSE;
  const S32 id = s_asChartList[i].iChartId;
  vClearEntry(i);
  RESOURCECONTEXT2* pRes = reinterpret_cast<RESOURCECONTEXT2*>(
      pTake(std::max<U32>(CHART_RESOURCE_CONTEXT_BYTES, sizeof(RESOURCECONTEXT2)), i, "text resources"));
  if (pRes != nullptr) {
    pRes->iChartDeviceId = id;
    pRes->usCurrentlySelectedLanguage = 0;
    SINT nLanguages = 0;
    if (ch2_bOk(ch2_LoadLanguageDirectory(id, pRes, &nLanguages))) {
      if (!ch2_bOk(ch2_SetLanguage("LL", pRes)) && !ch2_bOk(ch2_SetLanguage(pcCode, pRes)))
        ch2_SetLanguage("EN", pRes);
      ch2_LoadTextResourceTable(pRes);
    }
    s_pResourceContext[i] = pRes;
  }
  if (U_CHART_CACHE_eGetChartFileType(id) == CHART_FILETYPE_NV2) {
    const S32 bp2 = U_CHART_CACHE_s32GetBP2ChartId(id);
    if (bp2 != -1) g_pBluePagesTable2[i] = pBluePages(i, 3, 0, bp2, s32BluePages);
    BLUEPAGESCONTEXT2 ctx;
    UINT32 u32Address = 0;
    if (ch2_bOk(ch2_LoadBluePagesDirectory(id, &ctx)) && ch2_bOk(ch2_GetBluePagesAddress(&ctx, &u32Address, 1)))
      g_pBluePagesTable[i] = pBluePages(i, 2, u32Address, id, s32BluePages);
  }
  const MAPDIRECTORY2* pDir = s_MapDirectory[i];
  if (pDir != nullptr && pDir->iNumOfMaps > 0) {
    S32* pBest = reinterpret_cast<S32*>(pTake((U32)pDir->iNumOfMaps * sizeof(S32), i, "zoom levels"));
    if (pBest != nullptr)
      for (SINT j = 0; j < pDir->iNumOfMaps; j++) pBest[j] = s32BestScale(pDir->sMapHeader[j]);
    s_nBestChartScale[i] = pBest;
  }
  return TRUE;
}

// Closes every chart file and forgets what the set-up built; the arena is
// freed again (only the chart task carves it, and no image is being drawn
// while it sets the charts up).
void vStartAgain(void) {
  U_CHART_CACHE_vCloseAllChartFiles();
  T_CHART_SETUP_vClearTables();
  U_CHART_GENERIC_vChartCardClose();
  T_CHART_vFreeAll();
}

}  // namespace

const char* T_CHART_pcChartLanguage(U32 u32Language, S32* ps32BluePages) {
  const bool bTable = u32Language >= 1 && u32Language <= sizeof kLanguages / sizeof kLanguages[0];
  if (ps32BluePages != nullptr) *ps32BluePages = bTable ? kLanguages[u32Language - 1].bluePages : 1;
  return bTable ? kLanguages[u32Language - 1].code : "EN";
}

void T_CHART_SETUP_vClearTables(void) {
  for (S32 i = 0; i < CHART_LIST_SIZE; i++) {
    vClearEntry(i);
    s_MapDirectory[i] = nullptr;
    s_asChartList[i] = CHARTCONFIG2{-1, FALSE, CHART_SELECT_AUTO};
  }
  s_nNumCharts = 0;
}

void T_CHART_vSetupCharts(U32 u32Language, BOOLEAN bExpress) {
  (void)bExpress;  // the lake chart source choice takes it
  S32 s32BluePages = 1;
  const char* pcCode = T_CHART_pcChartLanguage(u32Language, &s32BluePages);
  T_CHART_READB_vClearUnusable();
  s_nRestarts = 0;
  for (;;) {
    s_nNumCharts = T_CHART_READB_nInitCharts(s_asChartList, s_MapDirectory);
    T_CHART_vRegisterChartSelectMenuItem();
    H_DATABASE_bUpdateEverythingBoolean(FCID("IPEN"), U_CHART_CACHE_bSetupSummitCharts(), P_NORMAL, D_UNKNOWN,
                                        nullptr, DB_TIMEOUT_NEVER);
    if (s_pfnAfterDiscovery != nullptr) s_pfnAfterDiscovery();
    bool bRestart = false;
    for (S32 i = 0; i < s_nNumCharts && !bRestart; i++) {
      const S32 id = s_asChartList[i].iChartId;
      if (id == -1) continue;
      if (bLoadTables(i, pcCode, s32BluePages)) {
        s_bChartDeviceIsRemovable[id] = s_asChartList[i].bDeviceIsRemovable;
        s_eChartSelectFileType[id] = (CHART_SELECT_FILE_TYPE)s_asChartList[i].ucChartSelectFileType;
        continue;
      }
      const S32 slot = U_CHART_CACHE_s32GetChartDevice(id);
      const bool bCard = s_asChartList[i].ucChartSelectFileType != CHART_SELECT_INTERNAL;
      log_me("chart: a read of chart %d (%s) failed in the set-up; the chart is unusable", (int)id,
             U_CHART_CACHE_pcGetFileName(id));
      T_CHART_READB_vMarkUnusable(U_CHART_CACHE_pcGetFileName(id), bCard ? slot : -1);
      vClearEntry(i);
      s_asChartList[i].iChartId = -1;
      U_CHART_CACHE_vCloseChartFile((U32)id);
      if (s_nRestarts < CHART_SETUP_RESTARTS) {
        s_nRestarts++;
        bRestart = true;
      }
    }
    if (!bRestart) break;
    log_me("chart: the set-up starts again (%d of %d)", (int)s_nRestarts, (int)CHART_SETUP_RESTARTS);
    vStartAgain();
  }
  log_me("chart: set-up done, %d list entries", (int)s_nNumCharts);
  L_SEMA_Signal(SEMA_CHART3D_SETUP);
}

// ---- The Chart Select menu ------------------------------------------------------------

namespace {

// One table of choices for each set of cards: the menu task keeps the
// pointers it is given, so each set has its own constant table, built once.
// Bits of the set: 1 left chart card, 2 left Lakeside, 4 right chart card,
// 8 right Lakeside, 16 the internal chart named "Isolume".
constexpr U32 CHOICE_SETS = 32;
constexpr U32 CHOICES_MAX = 6;
struct Choices {
  LANG_TEXT apText[CHOICES_MAX];
  U32 au32Value[CHOICES_MAX];
  U32 u32Count;
};

const Choices& sChoices(U32 u32Set) {
  static const auto* s_pTables = [] {
    auto* t = new Choices[CHOICE_SETS]();
    for (U32 set = 0; set < CHOICE_SETS; set++) {
      Choices& c = t[set];
      auto add = [&](LANG_TEXT p, U32 v) {
        c.apText[c.u32Count] = p;
        c.au32Value[c.u32Count++] = v;
      };
      add(Startup_Auto, CHART_SELECT_AUTO);
      if (set & 5) add((set & 16) ? Isolume : Chartaq, CHART_SELECT_INTERNAL);
      if (set & 1) add(Left_Chart_Card, CHART_SELECT_BOTTOMCHART);
      if (set & 2) add(Left_Lakeside_Card, CHART_SELECT_BOTTOMLAKESIDE);
      if (set & 4) add(Right_Chart_Card, CHART_SELECT_TOPCHART);
      if (set & 8) add(Right_Lakeside_Card, CHART_SELECT_TOPLAKESIDE);
    }
    return t;
  }();
  return s_pTables[u32Set % CHOICE_SETS];
}

}  // namespace

void T_CHART_vRegisterChartSelectMenuItem(void) {
  const bool bLeft = T_CHART_READB_bIsChartCard(0), bRight = T_CHART_READB_bIsChartCard(1);
  S32 s32Choice = 0;
  if (H_DATABASE_bFetchS32(FCID("SCSL"), &s32Choice, nullptr, nullptr)) {
    const bool bMissing = s32Choice < 0 || s32Choice > CHART_SELECT_TOPLAKESIDE ||
                          (!bLeft && !bRight && s32Choice >= 2) ||
                          (!bLeft && bRight && (s32Choice == 2 || s32Choice == 3)) ||
                          (bLeft && !bRight && (s32Choice == 4 || s32Choice == 5));
    if (bMissing) {
      log_me("chart: the chosen chart source %d has no card; Auto instead", (int)s32Choice);
      H_DATABASE_bUpdateValueS32(FCID("SCSL"), CHART_SELECT_AUTO, P_NORMAL);
      T_NAV_vSetNavUINote(Selected_Chart_Card_not_found, nullptr, FALSE);
    }
  }
  U32 set = 0;
  if (bLeft) set |= 1;
  if (T_CHART_READB_bIsLakesideCard(0)) set |= 2;
  if (bRight) set |= 4;
  if (T_CHART_READB_bIsLakesideCard(1)) set |= 8;
  if (U_INTFLASH_eGetIntflashState(0) == INTFLASH_STATE_ISOLUME) set |= 16;
  const Choices& c = sChoices(set);
  U_MENU_bRegisterMainSelectorMenu(Chart_Select, Chart_Tab, MENU_CHART_SELECT, FCID("SCSL"), c.u32Count, c.apText,
                                   c.au32Value, M_BASIC);
}

S32 T_CHART_nNumCharts(void) { return s_nNumCharts; }

const CHARTCONFIG2* T_CHART_pChartListEntry(S32 i) {
  return i >= 0 && i < CHART_LIST_SIZE ? &s_asChartList[i] : nullptr;
}

const MAPDIRECTORY2* T_CHART_pMapDirectory(S32 i) { return i >= 0 && i < CHART_LIST_SIZE ? s_MapDirectory[i] : nullptr; }

S32 T_CHART_s32BestChartScale(S32 i, S32 j) {
  if (i < 0 || i >= CHART_LIST_SIZE || s_nBestChartScale[i] == nullptr || s_MapDirectory[i] == nullptr) return 0;
  return j >= 0 && j < s_MapDirectory[i]->iNumOfMaps ? s_nBestChartScale[i][j] : 0;
}

RESOURCECONTEXT2* T_CHART_pResourceContext(S32 i) {
  return i >= 0 && i < CHART_LIST_SIZE ? s_pResourceContext[i] : nullptr;
}

BPTABLE* T_CHART_pBluePagesTable(S32 i, BOOLEAN bBp2File) {
  if (i < 0 || i >= CHART_LIST_SIZE) return nullptr;
  return bBp2File ? g_pBluePagesTable2[i] : g_pBluePagesTable[i];
}

void T_CHART_SETUP_vSetBluePagesTable(S32 i, BPTABLE* pTable) {
  if (i >= 0 && i < CHART_LIST_SIZE) g_pBluePagesTable[i] = pTable;
}

S32 T_CHART_nSetupRestarts(void) { return s_nRestarts; }

void T_CHART_SETUP_vSetAfterDiscoveryHook(void (*pfnHook)(void)) { s_pfnAfterDiscovery = pfnHook; }
