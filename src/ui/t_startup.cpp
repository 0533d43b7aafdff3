// The start-up task: the tasks it owns started one at a time with their
// hand-shakes, the unit-identity items, the first menus, the operating state,
// the start-up dialogue, the run-system broadcast and the 2-second poll.
#include "ui/t_startup.h"

#include <string.h>
#include <unistd.h>

#include <atomic>

#include "common/datadict.h"
#include "common/nvr_msg.h"
#include "graphics/g_icons.h"
#include "graphics/g_truetype.h"
#include "graphics/u_fonts.h"
#include "graphics/u_view.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_options.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "kernel/l_timer.h"
#include "platform/dd_keyboard.h"
#include "platform/dd_lcd.h"
#include "platform/dd_pwm.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "platform/h_tick.h"
#include "system/model.h"
#include "ui/t_startup_edit.h"
#include "ui/t_startup_screens.h"
#include "system/t_startup_texts.h"
#include "platform/u_reset.h"
#include "system/version.h"
#include "ui/t_info_layer.h"
#include "ui/t_keyboard.h"
#include "ui/t_menu.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

const MBOX mboxTaskMailboxes[T_STARTUP_NUM_RUN_MAILBOXES] = {
    M_DISPLAY,      M_KEYB,          M_MENU,       M_NVRAM,      M_VIEWKEY,     M_VIEW,    M_COM1A,   M_INLINETEST,
    M_TONE,         M_INFO,          M_ACCESSORY,  M_SPEED,      M_MMC,         M_CHART,   M_CHART3D, M_HTML,
    M_NAV,          M_CHART_INFO,    M_NMEA,       M_ALARM,      M_PCCOM,       M_WTEMP,   M_BATTERY, M_BUTTON,
    M_PING,         M_PROCESS,       M_HISTORY,    M_NETPING,    M_RADAR,       M_RADAR_DATA, M_RADAR_SERVER,
    M_RADAR_SERVER_TCP, M_RADAR_CLIENT, M_GLIDRA,  M_SYSTIME_EDIT, M_BT_REMOTE};

namespace {

std::atomic<T_STARTUP_TRANSDUCER_PROBE> s_pfnTransducerProbe{nullptr};
std::atomic<T_STARTUP_FLASH_STATE_TEXT> s_pfnFlashStateText{nullptr};

constexpr TICKS MENU_IDLE_MS = 5000;
constexpr TICKS POLL_PERIOD_MS = 2000;
// While the screen has not yet caught up with the dialogue, the time-out
// looks again this often; a display that never draws does not hold the
// start back longer than the limit.
constexpr TICKS DRAWN_POLL_MS = 200;
constexpr U32 DIALOGUE_LIMIT_MS = 60000;
constexpr S32 TRANSDUCER_NOTICE_MS = 2000;
constexpr S32 TRANSDUCER_NOTICE_BURN_IN_MS = 4000;
constexpr U32 AGE_COUNTDOWN = 300;      // polls of 2 s: 10 minutes
constexpr U32 AGE_STEP_SECONDS = 600;
constexpr S32 EARLY_START_MAX_SLEEP_MS = 3000;
constexpr int NVRAM_TRIES = 50;
constexpr U32 SUPER_USER_PRESSES = 5;   // up presses that arm the super-user switch
constexpr S32 PRIORITY_RAISED = 2;
constexpr PRIORITY PRIORITY_RUNNING = 100;
constexpr S32 NUM_MENU_LINES = 3;

// The splash waits this long (8 s unless `splash_ms` is given) for MENU
// before the unit starts by itself; a key within its first three quarters
// delays the start.
TICKS StartDelayMs() { return (TICKS)opt_splash_ms; }
S32 EarlyStartMs() { return opt_splash_ms / 4 * 3; }

constexpr U32 SERIAL_NOT_SET = 0xFFFFFFFFu;

// The unit-identity items and their defaults (the domestic column is kept
// for the model table; this task does not use it).
struct MY_ITEM {
  FOURCHARID item;
  U32 defaultValue;
  U32 defaultValueDomestic;
  LANG_TEXT name;
};
const MY_ITEM s_sMyItems[] = {
    {FCID("SMDL"), MODEL_CODE_INTERNATIONAL, MODEL_CODE_DOMESTIC, nullptr},
    {FCID("CREV"), 0, 0, nullptr},
    {FCID("SEDB"), SERIAL_NOT_SET, SERIAL_NOT_SET, nullptr},
    {FCID("SEDU"), SERIAL_NOT_SET, SERIAL_NOT_SET, nullptr},
    {FCID("SEIB"), SERIAL_NOT_SET, SERIAL_NOT_SET, nullptr},
    {FCID("SEIU"), SERIAL_NOT_SET, SERIAL_NOT_SET, nullptr},
    {FCID("SENB"), SERIAL_NOT_SET, SERIAL_NOT_SET, nullptr},
    {FCID("SENU"), SERIAL_NOT_SET, SERIAL_NOT_SET, nullptr},
    {FCID("SETB"), SERIAL_NOT_SET, SERIAL_NOT_SET, nullptr},
};

const SYSTEM_STATE s_aeMenuStates[NUM_MENU_LINES] = {STATE_NORMAL_RUN, STATE_SIMULATION, STATE_DIAGNOSTIC};

const LAYER_ID layerSequence[] = {DIAGNOSTIC_SELF_TEST, DIAGNOSTIC_ACCESSORY_CATALOG, DIAGNOSTIC_GPS_CARTOGRAPHY};
constexpr int NUM_DIAGNOSTIC_VIEWS = 3;

// Quick configuration.
const LANG_TEXT s_waterTypes[] = {Startup_Fresh, Startup_Salt_Shallow, Startup_Salt_Deep};
const U32 s_waterTypeValues[] = {0, 2, 1};
MENU_LIMITS DepthLimits[] = {
    {U_FEET, 1, 3280, 1}, {U_METRES, 0, 1000, 1}, {U_FATHOMS, 0, 545, 1}, {U_NONE, 1, 10, 1}};
const MENU_STEP_LEVELS StepLevels[] = {{U_FEET, 50, 150}, {U_METRES, 15, 45}, {U_FATHOMS, 10, 25}, {U_NONE, 15, 45}};

const LANG_TEXT s_offOn[] = {Startup_Off, Startup_On};
const LANG_TEXT s_offVisible[] = {Startup_Off, Visible};
const U32 s_offOnValues[] = {0, 1};

// ---- Task state ---------------------------------------------------------------
std::atomic<S32> s_eState{STATE_STARTUP};
std::atomic<BOOLEAN> s_bTransducerConnected{FALSE};
S32 s_s32TransducerConnectedTimer = TRANSDUCER_NOTICE_MS;
U32 s_u32AgeCountdown = AGE_COUNTDOWN;
std::atomic<bool> s_bSystemStarted{false};
std::atomic<S32> s_eDisclaimerState{DISCLAIMER_INACTIVE};
bool s_bInMenu = false;
std::atomic<S32> s_s32MenuLine{0};
TIMER_INFO* s_pTimer = nullptr;
std::atomic<bool> s_bQuickConfigMenuDisplayed{false};  // read by the menu task
std::atomic<bool> s_bKeysTaken{false};
// What the dialogue shows: 0 the splash, then one more for the options
// opened and for every line moved. The view task notes the first drawing of
// each (the generation last, so that its time is there when it is read).
std::atomic<U32> s_u32ScreenGeneration{0};
std::atomic<U32> s_u32DrawnGeneration{0xFFFFFFFFu};
std::atomic<U32> s_u32DrawnAtMs{0};
U32 s_u32DialogueSinceMs = 0;
char s_personalString[253] = {0};
bool s_bShutdown = false;
MBOX s_mboxNvram = 0;
ERC s_ercDisplayPriority = 0;
ERC s_ercViewPriority = 0;
// Diagnostic state.
bool s_bDiagnosticMode = false;
BOOLEAN s_bInitialState = FALSE;
U32 s_u32UpPresses = 0;
bool s_bViewHeld = false;
int s_nDiagnosticView = 0;

void vFatal(const char* pcFile, U32 u32Line, const char* pcText) {
  ERROR_error(pcFile, u32Line, pcText);
  U_RESET_vReset(FALSE, FALSE);
}

void vGoodClick(void) { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void vBadClick(void) { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }
void vViewUpdate(void) { L_SEMA_Signal(SEMA_VIEW_UPDATE); }

bool bItemExists(FOURCHARID id) { return H_DATABASE_bFetch(id, nullptr, nullptr, nullptr) != FALSE; }

bool bFetchBool(FOURCHARID id, BOOLEAN* pb) { return H_DATABASE_bFetchBoolean(id, pb, nullptr, nullptr) != FALSE; }

void vStopTimer(void) {
  if (s_pTimer != nullptr) L_TIMER_Stop(s_pTimer);
}

void vStartTimer(TICKS tStart, TICKS tRecur, SEMA sema) {
  if (s_pTimer != nullptr) L_TIMER_Start(s_pTimer, tStart, tRecur, sema);
}

// Starts a task with priority 2 so that it initialises before this task goes
// on; the old priority is given back at once, or returned for the caller to
// give back at the end of initialisation.
ERC T_STARTUP_ercExecWithHighPriority(TASK task, bool bRestoreNow) {
  const ERC old = L_TASK_GetPriority(task);
  L_TASK_SetPriority(task, PRIORITY_RAISED);
  L_TASK_Start(task);
  usleep(100);
  if (bRestoreNow && old > 0) L_TASK_SetPriority(task, (PRIORITY)old);
  return old;
}

void vWaitForItem(FOURCHARID id) {
  while (!bItemExists(id)) usleep(100);
}

// MSG_NVRAM_WRITE_TO_HEADER or MSG_NVRAM_WRITE_TO_NVR (the same layout).
template <typename MSG>
void vSendToNvram(FOURCHARID id, CMD_ID cmd) {
  if (s_mboxNvram == 0) return;
  auto* pMsg = static_cast<MSG*>(H_MEMORY_pvMalloc(sizeof(MSG)));
  memset(pMsg, 0, sizeof *pMsg);
  pMsg->Header.Cmd = cmd;
  pMsg->id = id;
  L_MBOX_Send(s_mboxNvram, pMsg, NORMAL_PRIORITY, 0);
}
void vWriteToHeader(FOURCHARID id) { vSendToNvram<MSG_NVRAM_WRITE_TO_HEADER>(id, CMD_ID_WRITE_TO_HEADER); }
void vWriteToNvr(FOURCHARID id) { vSendToNvram<MSG_NVRAM_WRITE_TO_NVR>(id, CMD_ID_WRITE_TO_NVR); }

// Registers a background layer and waits until the view task has it, so that
// "CVEW" never names a layer the view task does not know. The timer, which
// shares semaphore 77 with the acknowledge, is restarted for the start delay.
void vRegisterLayerSynchronously(DRAW_FUNCTION* pfnDraw, LAYER_ID layer) {
  vStopTimer();
  L_SEMA_SetPending(SEMA_TIMER_STARTUP);
  U32 u32Mbox = 0;
  BOOLEAN bValid = FALSE;
  if (H_DATABASE_bFetchU32(FCID("TVUE"), &u32Mbox, &bValid, nullptr) && bValid) {
    auto* pMsg = static_cast<MSG_REGISTER_LAYER*>(H_MEMORY_pvMalloc(sizeof(MSG_REGISTER_LAYER)));
    memset(pMsg, 0, sizeof *pMsg);
    pMsg->header.Cmd = CMD_ID_REGISTER_LAYER;
    pMsg->layer = layer;
    pMsg->where_used = USED_BY_NONE;
    pMsg->pDrawFunction = pfnDraw;
    pMsg->bDisplay = TRUE;
    pMsg->eLocation = SPLIT_FULL_WINDOW;
    L_MBOX_SendWait((MBOX)u32Mbox, pMsg, NORMAL_PRIORITY, SEMA_TIMER_STARTUP);
    H_MEMORY_vFree(pMsg);
    L_SEMA_SetPending(SEMA_TIMER_STARTUP);
    vStartTimer(StartDelayMs(), 0, SEMA_TIMER_STARTUP);
  }
}

MBOX T_STARTUP_mboxFetchMailbox(FOURCHARID id) {
  for (int i = 0; i < NVRAM_TRIES; i++) {
    U32 u32Mbox = 0;
    BOOLEAN bValid = FALSE;
    if (H_DATABASE_bFetchU32(id, &u32Mbox, &bValid, nullptr) && bValid && u32Mbox != 0) return (MBOX)u32Mbox;
    usleep(100 * 1000);
  }
  vFatal(__FILE__, __LINE__, "STARTUP: Where's tNVRAM");
  return 0;
}

void T_STARTUP_bReadPersonalizationData(void) {
  memset(s_personalString, 0, sizeof s_personalString);
  if (s_mboxNvram == 0) return;
  PERSONALIZATION_DATA_BLOCK block;
  memset(&block, 0, sizeof block);
  auto* pMsg = static_cast<MSG_READ_PERSONALIZED*>(H_MEMORY_pvMalloc(sizeof(MSG_READ_PERSONALIZED)));
  memset(pMsg, 0, sizeof *pMsg);
  pMsg->Header.Cmd = CMD_ID_READ_PERSONALIZED;
  pMsg->pPersonData = &block;
  L_MBOX_SendWait(s_mboxNvram, pMsg, NORMAL_PRIORITY, SEMA_PERSONAL_DATA);
  if (pMsg->bSuccess) {
    memcpy(s_personalString, &block, sizeof block);
    s_personalString[sizeof s_personalString - 1] = '\0';
    vViewUpdate();
  }
  H_MEMORY_vFree(pMsg);
}

void vRegisterLanguageSelector(bool bQuick) {
  const LANG_TEXT* pList = nullptr;
  const U32* pValues = nullptr;
  U32 u32Count = 0;
  if (MODEL_bInternationalModel1()) {
    pList = T_STARTUP_apLanguages;
    pValues = T_STARTUP_au32LanguageValues;
    u32Count = T_STARTUP_NUM_LANGUAGES;
  } else if (MODEL_bInternationalModel2()) {
    pList = T_STARTUP_apShortLanguages;
    pValues = T_STARTUP_au32ShortLanguageValues;
    u32Count = T_STARTUP_NUM_SHORT_LANGUAGES;
  } else {
    return;
  }
  if (bQuick)
    U_MENU_bRegisterQuickSelectorMenu(Startup_Language, MENU_SET_LANGUAGE, FCID("SLNG"), u32Count, pList, pValues,
                                      M_BASIC);
  else
    U_MENU_bRegisterMainSelectorMenu(Startup_Language, Setup, MENU_SET_LANGUAGE, FCID("SLNG"), u32Count, pList,
                                     pValues, M_BASIC);
}

// "IP Address Setup" on the Setup tab: the menus close and the network
// address editor takes the keys (it runs on this task's thread from the
// first key on).
void vOpenAddressEditor(void) {
  U_MENU_vClearMenus();
  T_STARTUP_EDIT_vIPAddressSetup();
}

void T_STARTUP_vSetupMenuTabs(void) {
  U_MENU_bRegisterTab(Views, SELECT_VIEWS_TAB_PRIORITY, &ViewsTab_icon, M_BASIC);
  U_MENU_bRegisterTab(Alarms, ALARM_TAB_PRIORITY, &AlarmsTab_icon, M_BASIC);
  U_MENU_bRegisterTab(Setup, SETUP_TAB_PRIORITY, &SetupTab_icon, M_BASIC);
  U_MENU_bRegisterTab(Startup_Accessories, ACCESSORY_TAB_PRIORITY, &AccessoriesTab_icon, M_BASIC);
  vRegisterLanguageSelector(false);
  U_MENU_bRegisterMainSelectorMenu(Startup_Sonar, Setup, MENU_SONAR_ENABLED, FCID("SSEN"), 2, s_offOn,
                                   s_offOnValues, M_BASIC);
  U_MENU_bRegisterMainActionMenu(Startup_IP_Address_Setup, Setup, MENU_IP_ADDRESS_SETUP, vOpenAddressEditor, FALSE,
                                 M_ADVANCED);
}

void T_STARTUP_vResetLanguage(void) {
  U32 u32Lang = 0;
  const bool bExists = H_DATABASE_bFetchU32(FCID("SLNG"), &u32Lang, nullptr, nullptr);
  if (!bExists || (MODEL_bDomesticModel() && u32Lang != 0)) {
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 0, P_NORMAL);
    vWriteToNvr(FCID("SLNG"));
  } else if (MODEL_bInternationalModel2()) {
    // The former codes of Croatian and Russian.
    if (u32Lang == 1) H_DATABASE_bUpdateValueU32(FCID("SLNG"), 15, P_NORMAL);
    if (u32Lang == 2) H_DATABASE_bUpdateValueU32(FCID("SLNG"), 16, P_NORMAL);
  }
}

void T_STARTUP_vStartQuickConfig(void) {
  DepthLimits[0].fMaximum = 1500;
  DepthLimits[1].fMaximum = 500;
  DepthLimits[2].fMaximum = 250;
  H_DATABASE_bUpdateEverythingU32(FCID("SSMD"), 0, P_DEFAULT_SETTING, D_DEPTH, nullptr, DB_TIMEOUT_NEVER);
  vRegisterLanguageSelector(true);
  H_DATABASE_bUpdateEverythingU32(FCID("SSWA"), 0, 5, D_UNKNOWN, Startup_Water_Type, DB_TIMEOUT_NEVER);
  U_MENU_bRegisterQuickSelectorMenu(Startup_Water_Type, MENU_WATER_TYPE, FCID("SSWA"), 3, s_waterTypes,
                                    s_waterTypeValues, M_BASIC);
  U_MENU_bRegisterQuickVarStepSliderMenu(Startup_Max_Depth, MENU_MAX_DEPTH_TO_PING, FCID("SSMD"), DepthLimits,
                                         StepLevels, Startup_Auto, nullptr, nullptr, M_BASIC);
}

void T_STARTUP_vCheckDiagnosticMode(PHASE ePhase) {
  if (ePhase == PHASE_STARTUP) {
    BOOLEAN bVisible = FALSE;
    bFetchBool(FCID("SVST"), &bVisible);
    s_bInitialState = bVisible;
    s_bDiagnosticMode = true;
    H_DATABASE_bUpdateValueBoolean(FCID("SVST"), TRUE, P_NORMAL);
  } else if (s_bDiagnosticMode) {
    H_DATABASE_bUpdateValueBoolean(FCID("SVST"), s_bInitialState, P_NORMAL);
  }
}

// A key early after power-on waits, so that the splash stays up at least
// about 6 s (not in normal run).
void vEarlyStartSleep(S32 s32Delay) {
  if (s_eState.load() == STATE_NORMAL_RUN || s32Delay <= 0) return;
  usleep((useconds_t)(s32Delay < EARLY_START_MAX_SLEEP_MS ? s32Delay : EARLY_START_MAX_SLEEP_MS) * 1000);
}

void T_STARTUP_vHandleCursor(const MSG_KEY_CHANGE* pKey) {
  vStartTimer(MENU_IDLE_MS, 0, -1);
  switch (pKey->cursor) {
    case CURSOR_EAST:
      vGoodClick();
      T_STARTUP_vStartSystem();
      break;
    case CURSOR_SOUTH:
      if (s_s32MenuLine.load() != NUM_MENU_LINES - 1) {
        s_s32MenuLine++;
        s_u32ScreenGeneration++;
        vGoodClick();
        vViewUpdate();
      } else {
        vBadClick();
      }
      break;
    case CURSOR_NORTH:
      if (s_s32MenuLine.load() != 0) {
        s_s32MenuLine--;
        s_u32ScreenGeneration++;
        vGoodClick();
        vViewUpdate();
      } else {
        vBadClick();
      }
      break;
    default:
      vBadClick();
      break;
  }
}

void T_STARTUP_vOpenMenu(void) {
  if (s_bInMenu) {
    vBadClick();
    vStartTimer(MENU_IDLE_MS, 0, -1);
    return;
  }
  vGoodClick();
  s_s32MenuLine = s_bTransducerConnected.load() ? 0 : 1;
  s_u32ScreenGeneration++;
  U_VIEW_bUnRegisterLayer(TRANSDUCER_NOT_DETECTED_LAYER);
  vRegisterLayerSynchronously(T_STARTUP_vDisplayStartupMenu, STARTUP_MENU_VIEW_PRIORITY);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), STARTUP_MENU_VIEW_PRIORITY, P_NORMAL);
  s_bInMenu = true;
  vStartTimer(MENU_IDLE_MS, 0, -1);
}

LAYER_ID vStepDiagnosticView(int nStep) {
  BOOLEAN bGpsValid = FALSE;
  H_DATABASE_bFetch(FCID("IPFI"), nullptr, &bGpsValid, nullptr);
  for (int i = 0; i < NUM_DIAGNOSTIC_VIEWS; i++) {
    s_nDiagnosticView = (s_nDiagnosticView + nStep + NUM_DIAGNOSTIC_VIEWS) % NUM_DIAGNOSTIC_VIEWS;
    if (layerSequence[s_nDiagnosticView] != DIAGNOSTIC_GPS_CARTOGRAPHY || bGpsValid) break;
  }
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), layerSequence[s_nDiagnosticView], P_NORMAL);
  return layerSequence[s_nDiagnosticView];
}

void T_STARTUP_vHandleDiagnosticModeKeys(const MSG_KEY_CHANGE* pKey) {
  const bool bPress = pKey->state == KEY_DOWN;
  if (pKey->key == KEY_MASK_VIEW || pKey->key == KEY_MASK_EXIT || pKey->key == KEY_MASK_MENU) s_u32UpPresses = 0;
  if (pKey->key == KEY_MASK_VIEW) {
    if (bPress) {
      s_bViewHeld = true;
      vStepDiagnosticView(1);
      vGoodClick();
    } else {
      s_bViewHeld = false;
    }
  } else if (pKey->key == KEY_MASK_EXIT) {
    s_bViewHeld = false;
    if (bPress) {
      vStepDiagnosticView(-1);
      vGoodClick();
    }
  } else if (pKey->key == KEY_MASK_MENU) {
    if (bPress) vGoodClick();
  } else if (pKey->key == KEY_MASK_CURSOR) {
    if (!bPress) return;
    const bool bArmed = s_u32UpPresses >= SUPER_USER_PRESSES;
    if (pKey->cursor == CURSOR_NORTH) {
      // Counts up to the arming count and stays there.
      if (!bArmed) s_u32UpPresses++;
      vBadClick();
    } else if (pKey->cursor == CURSOR_EAST && bArmed) {
      H_DATABASE_bUpdateValueBoolean(FCID("SMSU"), TRUE, P_NORMAL);
      L_SEMA_Signal(SEMA_NVRAM_UPDATE);
      usleep(500 * 1000);
      L_SEMA_Signal(SEMA_FISH_ALARM_LARGE);
    } else if (pKey->cursor == CURSOR_WEST && bArmed) {
      H_DATABASE_bUpdateValueBoolean(FCID("SMSU"), FALSE, P_NORMAL);
      L_SEMA_Signal(SEMA_NVRAM_UPDATE);
      usleep(500 * 1000);
      L_SEMA_Signal(SEMA_FISH_ALARM_SMALL);
    } else {
      vBadClick();
      s_u32UpPresses = 0;
    }
  } else if (bPress) {
    vBadClick();
  }
}

void T_STARTUP_vHandleShutdown(void) {
  if (s_pTimer != nullptr) {
    L_TIMER_Stop(s_pTimer);
    L_TIMER_Release(s_pTimer);
    s_pTimer = nullptr;
  }
  U_VIEW_bUnRegisterLayer(TRANSDUCER_NOT_DETECTED_LAYER);
  U_VIEW_bUnRegisterLayer(STARTUP_SPLASH_VIEW_PRIORITY);
  U_VIEW_bUnRegisterLayer(STARTUP_MENU_VIEW_PRIORITY);
  U_VIEW_bUnRegisterLayer(STARTUP_CHART_DISCLAIMER);
  T_STARTUP_vCheckDiagnosticMode(PHASE_SHUTDOWN);
  s_bShutdown = true;
}

void T_STARTUP_vHandleNewData(const MESSAGE_NEW_DATA* pMsg) {
  if (pMsg->FourCharId == FCID("SMDL")) {
    MODEL_bRegisterModel(pMsg->dbValue.u32Val);
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 0, P_NORMAL);
    vWriteToNvr(FCID("SLNG"));
  } else if (pMsg->FourCharId == FCID("CCST")) {
    s_bInMenu = false;
    s_eState = pMsg->dbValue.s32Val;
    if (pMsg->dbValue.s32Val == STATE_INLINE_TEST) {
      U_VIEW_bUnRegisterLayer(TRANSDUCER_NOT_DETECTED_LAYER);
      vViewUpdate();
    }
    if (!s_bSystemStarted.load()) T_STARTUP_vStartSystem();
  }
}

void vDrainMailbox(void) {
  while (RTXCMSG* pMsg = L_MBOX_Receive(M_STARTUP)) {
    if (!s_bShutdown) T_STARTUP_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(pMsg));
    H_MEMORY_vDumpMail(pMsg);
  }
}

}  // namespace

void T_STARTUP_vNVRVirginSetup(void) {
  for (const MY_ITEM& row : s_sMyItems) {
    U32 u32Value = 0;
    if (!H_DATABASE_bFetchU32(row.item, &u32Value, nullptr, nullptr)) {
      DB_DATA_TYPE value = DB_VALUE_U32(row.defaultValue);
      const DB_ATTRIBUTES attributes = {D_UNKNOWN, row.name, DB_TIMEOUT_NEVER};
      H_DATABASE_vReadOrSetDefault(row.item, &value, P_NORMAL, &attributes);
      vWriteToHeader(row.item);
    } else if (row.item == FCID("SMDL") && u32Value == 0) {
      H_DATABASE_bUpdateEverything(row.item, DB_VALUE_U32(MODEL_CODE_INTERNATIONAL), P_NORMAL, D_UNKNOWN, nullptr,
                                   DB_TIMEOUT_NEVER);
      vWriteToHeader(row.item);
    }
  }
}

// ---- Readers ------------------------------------------------------------------------

BOOLEAN T_STARTUP_bIsSonarTransducerDetected(void) { return s_bTransducerConnected.load(); }
SYSTEM_STATE T_STARTUP_eState(void) { return (SYSTEM_STATE)s_eState.load(); }
S32 T_STARTUP_s32MenuLine(void) { return s_s32MenuLine.load(); }
DISCLAIMER T_STARTUP_eDisclaimerState(void) { return (DISCLAIMER)s_eDisclaimerState.load(); }
BOOLEAN T_STARTUP_bSystemStarted(void) { return s_bSystemStarted.load() ? TRUE : FALSE; }
const char* T_STARTUP_pcPersonalString(void) { return s_personalString; }
S32 T_STARTUP_s32TransducerTimer(void) { return s_s32TransducerConnectedTimer; }
BOOLEAN T_STARTUP_bKeysTaken(void) { return s_bKeysTaken.load() ? TRUE : FALSE; }

void T_STARTUP_vDialogueDrawn(BOOLEAN bOptions) {
  const U32 g = s_u32ScreenGeneration.load();
  if ((bOptions != FALSE) != (g > 0) || s_u32DrawnGeneration.load() == g) return;
  s_u32DrawnAtMs = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  s_u32DrawnGeneration = g;
}

void T_STARTUP_vRemoveQuickConfigMenu(void) {
  if (!s_bQuickConfigMenuDisplayed) return;
  U_KEYBOARD_bUnregisterKeys(M_MENU, KEY_MASK_ALL_BUT_POWER);
  U_VIEW_bUnRegisterLayer(QUICK_CONFIGURE_LAYER);
  s_bQuickConfigMenuDisplayed = false;
  vViewUpdate();
  U_MENU_bUnregisterQuickMenuItem(Startup_Language);
  U_MENU_bUnregisterQuickMenuItem(Startup_Water_Type);
  U_MENU_bUnregisterQuickMenuItem(Startup_Max_Depth);
  H_DATABASE_bUpdateValueBoolean(FCID("SRDF"), FALSE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("SQCD"), TRUE, P_NORMAL);
  log_me("start-up: quick setup left");
}

// ---- Operating state --------------------------------------------------------------------

void T_STARTUP_vDecideState(BOOLEAN bTransducerDetected) {
  BOOLEAN bConnected = bTransducerDetected;
  BOOLEAN bDemo = TRUE;
  const bool bDemoKnown = bFetchBool(FCID("SDEN"), &bDemo);
  if (bDemoKnown && !bDemo) bConnected = TRUE;
  s_bTransducerConnected = bConnected;
  H_DATABASE_bUpdateEverythingU32(FCID("ITXD"), bConnected ? 1 : 0, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);

  BOOLEAN bSonar = TRUE;
  const bool bSonarOff = bFetchBool(FCID("SSEN"), &bSonar) && !bSonar;
  BOOLEAN bEthernet = FALSE;
  BOOLEAN bEthernetValid = FALSE;
  const bool bEthernetLink =
      H_DATABASE_bFetchBoolean(FCID("SFEF"), &bEthernet, &bEthernetValid, nullptr) && bEthernetValid && bEthernet;
  if (bSonarOff || (bDemoKnown && !bDemo) || bConnected || bEthernetLink) {
    s_eState = STATE_NORMAL_RUN;
    s_s32TransducerConnectedTimer = 0;
    return;
  }
  s_bTransducerConnected = FALSE;
  U_VIEW_bRegisterLayer(T_STARTUP_vDrawTransducerNotDetected, TRANSDUCER_NOT_DETECTED_LAYER, USED_BY_ALL, 0, 0, TRUE,
                        nullptr, nullptr, nullptr);
  U32 u32Serial = 0;
  const bool bNoSerial =
      H_DATABASE_bFetchU32(FCID("SENU"), &u32Serial, nullptr, nullptr) && u32Serial == SERIAL_NOT_SET;
  s_eState = bNoSerial ? STATE_BURN_IN : STATE_POINT_OF_SALE;
}

// ---- Initialisation -----------------------------------------------------------------------

void T_STARTUP_vInit(void) {
  if (H_DATABASE_bUpdateEverythingU32(FCID("TTAR"), M_STARTUP, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER))
    vFatal(__FILE__, __LINE__, "Somebody else registered the Startup Task Mailbox");
  s_bTransducerConnected = FALSE;
  H_DATABASE_bUpdateEverythingU32(FCID("ITXD"), 0xFFFFFFFFu, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("ECPM"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("ELPM"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("ENPM"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  DD_PWM_vInitPrescalers();
  H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_STARTUP, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bRegisterForDataWithConditions(FCID("CCST"), M_STARTUP, TRUE, FALSE, FALSE);

  G_TRUETYPE_bInit();
  U_FONTS_vSelectFontSet(LANGUAGE_ENGLISH);

  s_pTimer = L_TIMER_Allocate();
  if (s_pTimer == nullptr) vFatal(__FILE__, __LINE__, "NO TIMER");
  L_SEMA_SetPending(SEMA_TIMER_STARTUP);
  vStartTimer(StartDelayMs(), 0, SEMA_TIMER_STARTUP);
  s_u32DialogueSinceMs = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();

  s_ercDisplayPriority = T_STARTUP_ercExecWithHighPriority(DISPTASK, false);
  L_SEMA_Wait(SEMA_DISPINIT_COMPLETE);
  s_ercViewPriority = T_STARTUP_ercExecWithHighPriority(VIEWTASK, false);
  vWaitForItem(FCID("TVUE"));

  U_VIEW_bRegisterLayer(T_STARTUP_vDisplaySplashScreen, STARTUP_SPLASH_VIEW_PRIORITY, USED_BY_NONE, 0, 0, TRUE,
                        nullptr, nullptr, nullptr);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), STARTUP_SPLASH_VIEW_PRIORITY, P_NORMAL);

  T_STARTUP_ercExecWithHighPriority(ADCTASK, true);
  T_STARTUP_ercExecWithHighPriority(VIEWKEYTASK, true);
  T_STARTUP_ercExecWithHighPriority(NVRTASK, true);
  s_mboxNvram = T_STARTUP_mboxFetchMailbox(FCID("TNVR"));

  T_STARTUP_vNVRVirginSetup();
  T_STARTUP_bReadPersonalizationData();

  T_STARTUP_ercExecWithHighPriority(KBDTASK, true);
  vWaitForItem(FCID("TKBD"));
  U_KEYBOARD_bRegisterKeys(M_STARTUP, 0xFBFE, KEY_DOWN, FALSE, FALSE, CURSOR_4, REGISTER_STARTUP);
  s_bKeysTaken = true;
  vViewUpdate();

  U32 u32Model = 0;
  BOOLEAN bModelValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SMDL"), &u32Model, &bModelValid, nullptr) || !bModelValid) {
    vFatal(__FILE__, __LINE__, "Registering for SMDL");
  } else {
    MODEL_bRegisterModel(u32Model);
    H_DATABASE_bRegisterForDataWithConditions(FCID("SMDL"), M_STARTUP, TRUE, FALSE, FALSE);
    vViewUpdate();
  }

  VERSION_bDetectVersionChange();

  DB_DATA_TYPE age = DB_VALUE_U32(0);
  const DB_ATTRIBUTES ageAttributes = {D_TIME, Startup_Time_of_Operation, 18000};
  H_DATABASE_vReadOrSetDefault(FCID("SAGE"), &age, P_NORMAL, &ageAttributes);
  H_DATABASE_bUpdateEverythingU32(FCID("SAGS"), age.u32Val, P_NORMAL, D_TIME, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SDEN"), TRUE, P_UNOWNED, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);

  T_STARTUP_ercExecWithHighPriority(MENUTASK, true);
  vWaitForItem(FCID("TMNU"));
  T_STARTUP_vSetupMenuTabs();

  DB_DATA_TYPE selfTest = DB_VALUE_U32(0);
  const DB_ATTRIBUTES selfTestAttributes = {D_UNKNOWN, Startup_Self_Test, DB_TIMEOUT_NEVER};
  H_DATABASE_vReadOrSetDefault(FCID("SVST"), &selfTest, P_NORMAL, &selfTestAttributes);
  U_VIEW_bRegisterLayer(T_STARTUP_vDrawSelfTestView, DIAGNOSTIC_SELF_TEST, USED_BY_NONE, 0, FCID("SVST"), FALSE,
                        nullptr, nullptr, nullptr);
  U_VIEW_bRegisterLayer(T_INFO_vDrawInfoLayer_Instrumentation_SonarView, INFO_SELF_TEST_LAYER, DIAGNOSTIC_SELF_TEST,
                        0, 0, TRUE, nullptr, nullptr, nullptr);

  T_STARTUP_vResetLanguage();

  if (!bItemExists(FCID("SQCD"))) {
    H_DATABASE_bUpdateValueBoolean(FCID("SQCD"), FALSE, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("SSRD"), TRUE, P_NORMAL);
    T_KEYBOARD_vRestoreFactoryDefaults();
  }
  BOOLEAN bQuickConfig = FALSE;
  if (bFetchBool(FCID("SRDF"), &bQuickConfig) && bQuickConfig) T_STARTUP_vStartQuickConfig();

  const T_STARTUP_TRANSDUCER_PROBE pfnProbe = s_pfnTransducerProbe.load();
  T_STARTUP_vDecideState(pfnProbe != nullptr ? pfnProbe() : FALSE);

  if (s_ercDisplayPriority > 0) L_TASK_SetPriority(DISPTASK, (PRIORITY)s_ercDisplayPriority);
  if (s_ercViewPriority > 0) L_TASK_SetPriority(VIEWTASK, (PRIORITY)s_ercViewPriority);
  vViewUpdate();
  s_eDisclaimerState = DISCLAIMER_INACTIVE;
}

// ---- Starting the system ------------------------------------------------------------------------

void T_STARTUP_vStartSystem(void) {
  if (s_eDisclaimerState.load() == DISCLAIMER_INACTIVE) {
    if (s_bInMenu) s_eState = s_aeMenuStates[s_s32MenuLine.load()];
    const S32 s32State = s_eState.load();
    if (!opt_nodisclaimer &&
        (s32State == STATE_NORMAL_RUN || s32State == STATE_SIMULATION || s32State == STATE_PRE_POINT_OF_SALE)) {
      vRegisterLayerSynchronously(T_STARTUP_vDisplayDisclaimer, STARTUP_CHART_DISCLAIMER);
      H_DATABASE_bUpdateValueS32(FCID("CVEW"), STARTUP_CHART_DISCLAIMER, P_NORMAL);
      s_eDisclaimerState = DISCLAIMER_ACTIVE;
    }
  }
  if (!s_bSystemStarted.load() && s_eDisclaimerState.load() != DISCLAIMER_ACTIVE) {
    s_bSystemStarted = true;
    vStopTimer();
    if (s_bInMenu) s_eState = s_aeMenuStates[s_s32MenuLine.load()];
    H_DATABASE_bUpdateEverythingU32(FCID("CCST"), (U32)s_eState.load(), P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_TIMEOUT_NEVER);
    S32 s32State = STATE_STARTUP;
    H_DATABASE_bFetchS32(FCID("CCST"), &s32State, nullptr, nullptr);
    if (s32State == STATE_DIAGNOSTIC) T_STARTUP_vCheckDiagnosticMode(PHASE_STARTUP);
    if (s32State == STATE_DIAGNOSTIC) {
      U_KEYBOARD_bUnregisterKeys(M_STARTUP, KEY_MASK_ALL_BUT_POWER);
      U_KEYBOARD_bRegisterKeys(M_STARTUP, 0xFBFE, KEY_CHANGE, FALSE, FALSE, CURSOR_4, REGISTER_SYSTEM_STATUS);
      s_nDiagnosticView = 0;
      H_DATABASE_bUpdateValueS32(FCID("CVEW"), DIAGNOSTIC_SELF_TEST, P_NORMAL);
    }
    if (s32State == STATE_NORMAL_RUN || s32State == STATE_SIMULATION) {
      if (!bItemExists(FCID("SQCD"))) {
        H_DATABASE_bUpdateValueBoolean(FCID("SSRD"), TRUE, P_NORMAL);
        T_KEYBOARD_vRestoreFactoryDefaults();
      }
      BOOLEAN bQuickConfig = FALSE;
      if (bFetchBool(FCID("SRDF"), &bQuickConfig) && bQuickConfig) {
        H_DATABASE_bUpdateValueBoolean(FCID("SQCD"), FALSE, P_NORMAL);
        sleep(1);
        T_MENU_vActivateQuickMenu();
        s_bQuickConfigMenuDisplayed = true;
        vViewUpdate();
      }
      // A pending factory restore waits for a normal or simulator start: in
      // the other states it would reset the views they have just set up (the
      // system status view of the diagnostic state).
      BOOLEAN bRestore = FALSE;
      if (bFetchBool(FCID("SSRD"), &bRestore) && bRestore) {
        T_KEYBOARD_vRestoreFactoryDefaults();
        H_DATABASE_bUpdateValueBoolean(FCID("SSRD"), FALSE, P_NORMAL);
      }
    }
    // The start-up keeps its keys until the quick setup has asked for its
    // own (the keyboard task takes both requests in turn): a key pressed in
    // the second before the quick setup shows only clicks, where it reached
    // the view behind (EXIT went back a view, to the bird's eye view).
    if (s32State != STATE_DIAGNOSTIC) U_KEYBOARD_bUnregisterKeys(M_STARTUP, KEY_MASK_ALL_BUT_POWER);
    for (MBOX mbox : mboxTaskMailboxes) {
      auto* pMsg = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
      memset(pMsg, 0, sizeof *pMsg);
      pMsg->Cmd = CMD_ID_RUN_SYSTEM;
      L_MBOX_Send(mbox, pMsg, NORMAL_PRIORITY, 0);
    }
    log_me("system started, state %d", (int)s32State);
    // Starting a null timer allocates one.
    s_pTimer = L_TIMER_Start(s_pTimer, POLL_PERIOD_MS, POLL_PERIOD_MS, SEMA_TIMER_DBPOLL);
    if (s_pTimer == nullptr) vFatal(__FILE__, __LINE__, "Timer Problems");
    U_VIEW_bUnRegisterLayer(STARTUP_SPLASH_VIEW_PRIORITY);
    U_VIEW_bUnRegisterLayer(STARTUP_MENU_VIEW_PRIORITY);
    U_VIEW_bUnRegisterLayer(STARTUP_CHART_DISCLAIMER);
    if (s32State == STATE_NORMAL_RUN || s32State == STATE_SIMULATION)
      U_MENU_bRegisterMainSelectorMenu(Startup_Demonstration, Setup, MENU_DEMO_ENABLED, FCID("SDEN"), 2,
                                       s_offVisible, s_offOnValues, M_BASIC);
  }
  L_TASK_SetPriority(0, PRIORITY_RUNNING);
}

// ---- Keys, messages, poll --------------------------------------------------------------------

void T_STARTUP_vHandleKey(const MSG_KEY_CHANGE* pKey) {
  const S32 s32Delay = EarlyStartMs() - (S32)H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  if (T_STARTUP_EDIT_bHandleConfKeys(pKey) || T_STARTUP_EDIT_bHandleKeys(pKey)) return;
  if (s_bSystemStarted.load()) {
    if (s_eState.load() == STATE_DIAGNOSTIC) {
      T_STARTUP_vHandleDiagnosticModeKeys(pKey);
    } else if (pKey->state == KEY_DOWN) {
      // Once running, only the address editor and its confirmation take keys
      // here: the start-up dialogue (and the timer it would borrow from the
      // 2 s poll) is over.
      vBadClick();
    }
    return;
  }
  if (s_eDisclaimerState.load() == DISCLAIMER_ACTIVE) {
    if (s_eState.load() == STATE_PRE_POINT_OF_SALE)
      s_eState = STATE_NORMAL_RUN;
    else
      vEarlyStartSleep(s32Delay);
    vGoodClick();
    s_eDisclaimerState = DISCLAIMER_FINISHED;
    vViewUpdate();
    T_STARTUP_vStartSystem();
    return;
  }
  if (pKey->key == KEY_MASK_EXIT) {
    vGoodClick();
    vEarlyStartSleep(s32Delay);
    T_STARTUP_vStartSystem();
  } else if (pKey->key == KEY_MASK_CURSOR && s_bInMenu) {
    T_STARTUP_vHandleCursor(pKey);
  } else if (pKey->key == KEY_MASK_MENU) {
    T_STARTUP_vOpenMenu();
  } else {
    vBadClick();
  }
}

void T_STARTUP_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_SHUTDOWN:
      T_STARTUP_vHandleShutdown();
      break;
    case CMD_ID_NEW_DATA:
      T_STARTUP_vHandleNewData(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg));
      break;
    case CMD_ID_RESET_POS:
      T_STARTUP_EDIT_vResetState();
      break;
    case CMD_ID_KEY_CHANGE:
      T_STARTUP_vHandleKey(reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg));
      break;
    default:
      break;
  }
}

void T_STARTUP_vHandleDBPOLLTimer(void) {
  H_DATABASE_vSendAllInvalidData();
  U32 u32Age = 0;
  if (H_DATABASE_bFetchU32(FCID("SAGE"), &u32Age, nullptr, nullptr)) {
    if (--s_u32AgeCountdown == 0) {
      s_u32AgeCountdown = AGE_COUNTDOWN;
      H_DATABASE_bUpdateValueU32(FCID("SAGE"), u32Age + AGE_STEP_SECONDS, P_NORMAL);
      H_DATABASE_bUpdateValueU32(FCID("SAGS"), u32Age + AGE_STEP_SECONDS, P_NORMAL);
    }
  }
  if (!s_bTransducerConnected.load()) {
    S32 s32State = 0;
    if (H_DATABASE_bFetchS32(FCID("CCST"), &s32State, nullptr, nullptr) && s32State == STATE_BURN_IN)
      s_s32TransducerConnectedTimer = TRANSDUCER_NOTICE_BURN_IN_MS;
    if (s_s32TransducerConnectedTimer >= 0) {
      s_s32TransducerConnectedTimer -= TRANSDUCER_NOTICE_MS;
      if (s_s32TransducerConnectedTimer <= 0) {
        U_VIEW_bUnRegisterLayer(TRANSDUCER_NOT_DETECTED_LAYER);
        vViewUpdate();
      }
    }
  }
}

// The start timer ran out: the splash's 8 s and the options' 5 s of rest
// count from when the screen first showed what the user answers to (on a
// busy unit the drawing can lag the dialogue by seconds, and a person
// presses keys at what is shown); until then the timer is run again.
void T_STARTUP_vHandleStartTimer(void) {
  if (!s_bSystemStarted.load() && s_eDisclaimerState.load() != DISCLAIMER_ACTIVE) {
    const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    if (now - s_u32DialogueSinceMs < DIALOGUE_LIMIT_MS) {
      // A unit without a display (no frame memory) has nothing to wait for:
      // its waits count from the dialogue's start.
      const bool bDisplay = DD_LCD_bStarted() != FALSE;
      const U32 g = s_u32ScreenGeneration.load();
      if (bDisplay && s_u32DrawnGeneration.load() != g) {
        vStartTimer(DRAWN_POLL_MS, 0, SEMA_TIMER_STARTUP);
        return;
      }
      // A key pressed at the dialogue answers what is on screen (MENU at
      // the splash's end), however long a busy unit takes to bring it: the
      // time-out waits while any key is on its way from the keypad, and
      // the main loop takes the keys already here before this runs.
      if (T_KEYBOARD_bKeysInFlight()) {
        vStartTimer(DRAWN_POLL_MS, 0, SEMA_TIMER_STARTUP);
        return;
      }
      const U32 wait = s_bInMenu ? MENU_IDLE_MS : (U32)StartDelayMs();
      U32 since = bDisplay ? s_u32DrawnAtMs.load() : s_u32DialogueSinceMs;
      // The options' rest counts from the last key too, as the key thread
      // read it: a key pressed before the time-out is on its way to this
      // task (a late poll) and answers what the person saw, so the
      // time-out must not start the system under it.
      const U32 lastKey = static_cast<U32>(DD_KEYBOARD_qwLastEdgeMs());
      if (s_bInMenu && DD_KEYBOARD_qwLastEdgeMs() != 0 && static_cast<S32>(lastKey - since) > 0) since = lastKey;
      const U32 shown = now - since;
      if (shown < wait) {
        vStartTimer((TICKS)(wait - shown), 0, SEMA_TIMER_STARTUP);
        return;
      }
    }
  }
  T_STARTUP_vStartSystem();
}

void T_STARTUP_vMain(void) {
  T_STARTUP_vInit();
  L_OPTIONS_vStartupTaskInitialized();
  static const SEMA waitList[] = {SEMA_MBOX_STARTUP, SEMA_TIMER_DBPOLL, SEMA_TIMER_STARTUP, SEMA_PERSONAL_DATA, 0};
  for (;;) {
    const ERC which = L_SEMA_WaitMultiple(waitList);
    if (which == SEMA_TIMER_STARTUP) {
      if (!s_bShutdown) {
        // Keys waiting in the mailbox were pressed before the time ran out:
        // they go first (a key that opens the options or starts the system
        // settles what the time-out then finds).
        vDrainMailbox();
        T_STARTUP_vHandleStartTimer();
      } else {
        vStopTimer();
        L_SEMA_SetPending(SEMA_TIMER_STARTUP);
      }
    } else if (which == SEMA_TIMER_DBPOLL) {
      if (!s_bShutdown) {
        T_STARTUP_vHandleDBPOLLTimer();
      } else {
        vStopTimer();
        L_SEMA_SetPending(SEMA_TIMER_DBPOLL);
      }
    } else if (which == SEMA_MBOX_STARTUP) {
      vDrainMailbox();
    }
  }
}

void T_STARTUP_vSetProbes(T_STARTUP_TRANSDUCER_PROBE pfnTransducer, T_STARTUP_FLASH_STATE_TEXT pfnFlashState) {
  s_pfnTransducerProbe.store(pfnTransducer);
  s_pfnFlashStateText.store(pfnFlashState);
}

const char* T_STARTUP_pcFlashStateText(void) {
  const T_STARTUP_FLASH_STATE_TEXT pfn = s_pfnFlashStateText.load();
  const char* pc = pfn != nullptr ? pfn() : nullptr;
  return pc != nullptr ? pc : "";
}
