// ETHERNETTASK (mailbox 45, "TETH"): owns the unit's Ethernet state. It
// starts up in a fixed order (mailbox item, interface items, the MAC id, the
// address defaults, the wait for the water-temperature task, subscriptions,
// defaults), then serves its mailbox (semaphore 147) and the settling timer
// (semaphore 268).
//
// Threads: the task's own handles the messages and the timer; the readiness
// and mode queries run on their callers' threads and use only sockets, the
// database and atomics; T_ETHERNET_vHandleNetworkSource runs on whichever
// thread adds a source and shares the settling state with the timer under
// s_settleLock. The interface items ("IEIF", "IERD") are written only on a
// change of the task's state, except "IERD" by the readiness test itself,
// which writes it every time.
#include "network/t_ethernet.h"
#include "network/t_ethernet_unitname.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <mutex>

#include "common/db_msg.h"
#include "common/gsocket.h"
#include "common/ui_text.h"
#include "kernel/l_clock.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "sonar/t_n_ping.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "ui/t_startup.h"
#include "platform/u_reset.h"
#include "ui/t_tone.h"

E_SYSTEM_DATA_MODE g_eSystemDataMode = e_SystemStandaloneMode;

namespace {

// ---- The NMEA task's GPS receivers, until the NMEA task's side is there ----
U32 u32NoFix(void) { return 0; }
int nNoExternalData(void) { return std::numeric_limits<int>::max(); }
const char* const Fix_Unknown[NUM_LANGUAGES] = UI_TEXT(Fix_Unknown);
LANG_TEXT pNoFixText(U32) { return Fix_Unknown; }
void vNoGpsTable(const char*, U32, U8) {}
void vNoGpsChoice(const char*, BOOLEAN) {}
BOOLEAN bNoGpsChosen(const char*) { return FALSE; }
void vNoGpsAction(void) {}
void vNoGpsOutOfUse(U32, U32) {}
void vNoGpsInUse(U32) {}
constexpr T_ETHERNET_GPS NO_GPS = {u32NoFix,         u32NoFix,     nNoExternalData, pNoFixText,
                                   vNoGpsTable,      vNoGpsChoice, bNoGpsChosen,    vNoGpsAction,
                                   vNoGpsAction,     vNoGpsOutOfUse, vNoGpsInUse};
T_ETHERNET_GPS s_gps = NO_GPS;

const char* const DHCP_Error[NUM_LANGUAGES] = UI_TEXT(DHCP_Error);
const char* const IP_Address_Conflict[NUM_LANGUAGES] = UI_TEXT(IP_Address_Conflict);
const char* const MAC_Address_Conflict[NUM_LANGUAGES] = UI_TEXT(MAC_Address_Conflict);
const char* const IP_Setup_Error[NUM_LANGUAGES] = UI_TEXT(IP_Setup_Error);
const char* const Ethernet_Connection_Fault[NUM_LANGUAGES] = UI_TEXT(Ethernet_Connection_Fault);
const char* const Fatal_Ethernet_Error[NUM_LANGUAGES] = UI_TEXT(Fatal_Ethernet_Error);

std::atomic<bool> s_bInterfaceUp{false};
std::atomic<bool> s_bAddressReady{false};
std::atomic<bool> s_bEthernetLinkFound{false};
std::atomic<U32> s_u32LocalPingMask{0};
std::atomic<U32> s_u32NetworkPingMask{0};
std::atomic<U32> s_u32LocalUniqueID{0xFFFFFFFF};

// Settling of newly seen sources: slots 0-3 the sonar kinds, 4 GPS.
constexpr int SETTLE_SLOTS = 5;
constexpr U32 SETTLE_MS = 2000;
constexpr TICKS SETTLE_TIMER_MS = 1000;
std::mutex s_settleLock;
U64 s_u64SourceTimeout[SETTLE_SLOTS] = {};
bool bCheckActive[SETTLE_SLOTS] = {};
bool s_bSonarDetectTimerActive = false;
TIMER_INFO* s_pSonarDefaultSettingTimer = nullptr;

// The saved-source and info items of tabs 0-8.
const FOURCHARID s_afcidSaved[NUM_NETSOURCE_LISTS] = {FCID("SN2D"), FCID("SNPB"), FCID("SNFK"),
                                                      FCID("S360"), FCID("SNT1"), FCID("SNT2"),
                                                      FCID("SNT3"), FCID("SNT4"), FCID("SNGP")};
const FOURCHARID s_afcidInfo[NUM_NETSOURCE_LISTS] = {FCID("S0NS"), FCID("S1NS"), FCID("S2NS"),
                                                     FCID("S3NS"), FCID("ST1D"), FCID("ST2D"),
                                                     FCID("ST3D"), FCID("ST4D"), FCID("SDNG")};
const char* const s_apcNamePrefix[2] = {"SEN", "SPB"};

// The NMEA 2000 GPS description, four bytes an item ("SNNE" is not one).
const FOURCHARID s_afcidGpsName[NMEA2K_GPS_NAME_SIZE / 4] = {
    FCID("SNN0"), FCID("SNN1"), FCID("SNN2"), FCID("SNN3"), FCID("SNN4"), FCID("SNN5"), FCID("SNN6"), FCID("SNN7"),
    FCID("SNN8"), FCID("SNN9"), FCID("SNNA"), FCID("SNNB"), FCID("SNNC"), FCID("SNND"), FCID("SNNF"), FCID("SNNG")};

bool bFetchValidU32(FOURCHARID fcid, U32* pValue) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(fcid, pValue, &bValid, nullptr) && bValid;
}

bool bFetchTrue(FOURCHARID fcid) {
  U32 v = 0;
  return bFetchValidU32(fcid, &v) && v != 0;
}

void vCreateBoolean(FOURCHARID fcid, BOOLEAN bValue, U32 u32Priority) {
  H_DATABASE_bUpdateEverythingBoolean(fcid, bValue, u32Priority, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

void vSetInterfaceUp(bool bUp) {
  if (s_bInterfaceUp.exchange(bUp) == bUp) return;
  H_DATABASE_bUpdateValueBoolean(FCID("IEIF"), bUp ? TRUE : FALSE, P_NORMAL);
}

// "SFEF" is set by a unit that passed its inline test and is not in it. A
// unit that carries the mark already (bMarked: it had it before a reset to
// factory settings) is given it back while it has an address: it was marked
// under those conditions once, and nothing on the unit records a passed
// inline test ("SITP" gets only its FALSE default here), so a reset, also
// sent at the first start once the model is set, would otherwise take the
// network sonar from a unit without a transducer for good.
void vMarkLinkFound(bool bMarked) {
  if (bFetchTrue(FCID("SITP")) || bMarked) {
    U32 state = 0;
    if (!bFetchValidU32(FCID("CCST"), &state) || state != STATE_INLINE_TEST)
      H_DATABASE_bUpdateValueBoolean(FCID("SFEF"), TRUE, P_NORMAL);
  }
}

// The first address ever seen: the link is found for good.
void vFirstAddress(void) {
  if (s_bEthernetLinkFound.exchange(true)) return;
  vMarkLinkFound(false);
  log_me("T_ETHERNET: Ethernet link found");
  T_ETHERNET_vSetupNetworkMenus();
}

// "SMAC": a stored id is kept; the factory marker 1 becomes the id made of
// the date code and unit number; anything else gets the weakest 0.
void vSettleMacId(void) {
  U32 mac = 0;
  const bool bValid = bFetchValidU32(FCID("SMAC"), &mac);
  if (bValid && mac != 1) return;
  U32 unit = 0, date = 0;
  if (bValid && bFetchValidU32(FCID("SENU"), &unit) && unit != 0 && unit != 1 && unit != 0xFFFFFFFF &&
      bFetchValidU32(FCID("SEDU"), &date) && date != 0 && date != 0xFFFFFFFF) {
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), ((date << 16) & 0xFFFFFF) | (unit & 0xFFFF), P_NORMAL);
    return;
  }
  H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0, P_DEFAULT_SETTING);
}

void vTakeLocalUniqueId(void) {
  U32 mac = 0;
  if (bFetchValidU32(FCID("SMAC"), &mac)) s_u32LocalUniqueID = mac & 0xFFFFFF;
}

void vHandleEvent(ETHERNET_EVENT eEvent) {
  switch (eEvent) {
    case ETHERNET_EVENT_DHCP_UP:
      vSetInterfaceUp(true);
      break;
    case ETHERNET_EVENT_DHCP_DOWN:
      vSetInterfaceUp(false);
      // A static address does not depend on the DHCP server.
      if (!T_ETHERNET_bIsDynamic()) vSetInterfaceUp(true);
      break;
    case ETHERNET_EVENT_ADDRESS_READY:
      if (s_bAddressReady.exchange(true)) break;
      H_DATABASE_bUpdateValueBoolean(FCID("IERD"), TRUE, P_NORMAL);
      vFirstAddress();
      break;
    case ETHERNET_EVENT_ADDRESS_DOWN:
    case ETHERNET_EVENT_NETLINK_DOWN:
      if (s_bAddressReady.exchange(false)) H_DATABASE_bUpdateValueBoolean(FCID("IERD"), FALSE, P_NORMAL);
      break;
    case ETHERNET_EVENT_DHCP_ERROR:
    case ETHERNET_EVENT_IP_CONFLICT:
    case ETHERNET_EVENT_MAC_CONFLICT:
    case ETHERNET_EVENT_SETUP_ERROR:
    case ETHERNET_EVENT_FATAL_ERROR: {
      static const ALARM_PRIORITY alarms[] = {DHCP_ERROR_ALARM, IP_ADDRESS_CONFLICT_ALARM, MAC_ADDRESS_CONFLICT_ALARM,
                                              IP_SETUP_ERROR_ALARM};
      vSetInterfaceUp(false);
      T_ETHERNET_vAlarm(eEvent == ETHERNET_EVENT_FATAL_ERROR ? FATAL_ETHERNET_ERROR_ALARM
                                                            : alarms[eEvent - ETHERNET_EVENT_DHCP_ERROR]);
      break;
    }
    case ETHERNET_EVENT_CONNECTION_FAULT:
      T_ETHERNET_vAlarm(ETHERNET_CONNECTION_FAULT_ALARM);
      break;
    default:
      break;
  }
}

void vHandleNewData(const MESSAGE_NEW_DATA* p) {
  U32 v = p->dbValue.u32Val;
  switch (p->FourCharId) {
    case FCID("ENPM"):
      s_u32NetworkPingMask = v;
      break;
    case FCID("ELPM"):
      s_u32LocalPingMask = v;
      break;
    case FCID("SMAC"):
      vTakeLocalUniqueId();
      T_ETHERNET_vSaveInterfaceConfigFromItems();
      break;
    case FCID("SLNG"):
      T_ETHERNET_vUpdateSourceTexts();
      break;
    case FCID("SSEN"):
    case FCID("ITXD"):
      if (s_bEthernetLinkFound) T_ETHERNET_vSetupLocalSonarSources();
      break;
    case FCID("GPSE"):
    case FCID("GPSI"):
      if (s_bEthernetLinkFound) {
        T_ETHERNET_vSetupLocalGPSSources();
        U32 saved = 0;
        if (!bFetchValidU32(FCID("SNGP"), &saved) || saved == 0xFFFFFFFF) T_ETHERNET_vSetDefaultGPS();
      }
      break;
    case FCID("IFTS"):
    case FCID("IFTA"):
      if (s_bEthernetLinkFound) {
        L_MUTEX_Hold hold(RES_NET_DIALOG);
        T_ETHERNET_vSetupLocalTempSources();
        for (int k = 0; k < T_ETHERNET_nTempTabCount(); k++) {
          U32 saved = 0;
          if (!bFetchValidU32(s_afcidSaved[4 + k], &saved) || saved == 0xFFFFFFFF)
            T_ETHERNET_vSetDefaultTemp(static_cast<U8>(4 + k));
        }
      }
      break;
    default:
      break;
  }
}

void vStopSettlingTimer(bool bRelease) {
  std::lock_guard<std::mutex> hold(s_settleLock);
  if (s_pSonarDefaultSettingTimer) {
    L_TIMER_Stop(s_pSonarDefaultSettingTimer);
    if (bRelease) {
      L_TIMER_Release(s_pSonarDefaultSettingTimer);
      s_pSonarDefaultSettingTimer = nullptr;
    }
  }
  s_bSonarDetectTimerActive = false;
}

}  // namespace

// ---- Start-up and defaults ---------------------------------------------------

void T_ETHERNET_vStartUp(void) {
  if (H_DATABASE_bUpdateEverythingU32(FCID("TETH"), M_ETHERNET, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the Ethernet Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  for (FOURCHARID fcid : {FCID("IEIF"), FCID("IERD"), FCID("SSET")}) vCreateBoolean(fcid, FALSE, P_DEFAULT_SETTING);
  H_DATABASE_bRegisterForDataWithConditions(FCID("SMAC"), M_ETHERNET, TRUE, FALSE, FALSE);
  vSettleMacId();
  vTakeLocalUniqueId();
  H_DATABASE_bUpdateValueBoolean(FCID("SIPD"), TRUE, P_DEFAULT_SETTING);
  for (FOURCHARID fcid : {FCID("SIPA"), FCID("SIPM"), FCID("SIPG")})
    H_DATABASE_bUpdateValueU32(fcid, 0, P_DEFAULT_SETTING);
}

void T_ETHERNET_vStartUpAfterTemperature(void) {
  for (FOURCHARID fcid : {FCID("GPSE"), FCID("GPSI"), FCID("ITXD"), FCID("SSEN")})
    H_DATABASE_bRegisterForDataWithConditions(fcid, M_ETHERNET, TRUE, FALSE, FALSE);
  for (FOURCHARID fcid : {FCID("ELPM"), FCID("ENPM")})
    H_DATABASE_bRegisterForDataWithConditions(fcid, M_ETHERNET, TRUE, FALSE, TRUE);
  U32 v = 0;
  s_u32LocalPingMask = H_DATABASE_bFetchU32(FCID("ELPM"), &v, nullptr, nullptr) ? v : 0;
  v = 0;
  s_u32NetworkPingMask = H_DATABASE_bFetchU32(FCID("ENPM"), &v, nullptr, nullptr) ? v : 0;
  for (FOURCHARID fcid : {FCID("IFTS"), FCID("IFTA"), FCID("SLNG")})
    H_DATABASE_bRegisterForDataWithConditions(fcid, M_ETHERNET, TRUE, FALSE, FALSE);
  T_ETHERNET_vSetDefaults(FALSE);
}

void T_ETHERNET_vSetDefaults(BOOLEAN bForceFactoryDefaults) {
  const U32 p = bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
  L_MUTEX_Hold hold(RES_NET_DIALOG);
  U32 date = 0, line = 0, unit = 0;
  H_DATABASE_bFetchU32(FCID("SEDU"), &date, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID("SEIU"), &line, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID("SENU"), &unit, nullptr, nullptr);
  // A unit without factory data holds all ones in its serial items: those
  // parts of the name are zeros, not the digits of 4294967295.
  for (U32* part : {&date, &line, &unit})
    if (*part == 0xFFFFFFFFu) *part = 0;
  char name[40];
  snprintf(name, sizeof name, "%06u%02u%04u", static_cast<unsigned>(date), static_cast<unsigned>(line),
           static_cast<unsigned>(unit));
  if (!bFetchTrue(FCID("SSET"))) T_ETHERNET_vSaveUnitName(name, p, "SUN");
  T_ETHERNET_vSaveUnitName(name, P_DEFAULT_SETTING, "SUN");
  char unitName[13];
  T_ETHERNET_vGetUnitName(unitName, "SUN");

  const bool bMarked = bFetchTrue(FCID("SFEF"));
  vCreateBoolean(FCID("SFEF"), FALSE, p);
  s_bEthernetLinkFound = bFetchTrue(FCID("SFEF"));
  H_DATABASE_bUpdateValueU32(FCID("ITMC"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("SEND"), TRUE, p);

  // The tabs and the lists start afresh (the screen and the dialogs with them).
  T_ETHERNET_vInitializeControls();
  T_ETHERNET_vClearNetSources();
  T_ETHERNET_vUnitNameClose();
  if (bForceFactoryDefaults) {
    for (int tab = 0; tab < NUM_NETSOURCE_LISTS; tab++) {
      H_DATABASE_bUpdateValueU32(s_afcidSaved[tab], 0xFFFFFFFF, P_NORMAL);
      H_DATABASE_bUpdateValueU32(s_afcidInfo[tab], 0xFFFFFFFF, P_NORMAL);
    }
  }
  if (!s_bEthernetLinkFound) {
    // The readiness test writes "IERD" either way.
    if (T_ETHERNET_bIsAddressReady()) {
      s_bEthernetLinkFound = true;
      vMarkLinkFound(bMarked);
    }
  }
  T_ETHERNET_vSetupNetworkMenus();
  T_ETHERNET_pGps()->pfnRestoreNmea2kGpsDefault();
  if (bForceFactoryDefaults) H_DATABASE_bUpdateValueBoolean(FCID("SGPD"), FALSE, P_NORMAL);
}

void T_ETHERNET_vFirstStart(void) { H_DATABASE_bUpdateValueU32(FCID("SSFB"), 31, P_NORMAL); }

// ---- The task ----------------------------------------------------------------

void T_ETHERNET_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  if (!pMsg) return;
  switch (pMsg->Cmd) {
    case CMD_ID_SHUTDOWN:
      vStopSettlingTimer(true);
      break;
    case CMD_ID_NEW_DATA:
      vHandleNewData(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg));
      break;
    case CMD_ID_RESET_POS:
      H_DATABASE_bUpdateValueU32(FCID("SNID"), 0, P_NORMAL);
      H_DATABASE_bUpdateValueU32(FCID("SSFB"), 31, P_NORMAL);
      T_ETHERNET_vSetDefaults(TRUE);
      break;
    case CMD_ID_ETHERNET_EVENT:
      vHandleEvent(reinterpret_cast<const MSG_ETHERNET_EVENT*>(pMsg)->eEvent);
      break;
    case CMD_ID_KEY_CHANGE:
      T_ETHERNET_vHandleKeys(reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg));
      break;
    case CMD_ID_SAVE_IP_SETUP:
      // The addresses come from the items the editor wrote, never from the
      // message's texts: the file is run by ifup as root.
      T_ETHERNET_vSaveInterfaceConfigFromItems();
      break;
    default:
      break;
  }
}

void T_ETHERNET_vMain(void) {
  T_ETHERNET_vStartUp();
  L_SEMA_Wait(SEMA_TEMP_INIT);
  T_ETHERNET_vStartUpAfterTemperature();
  static const SEMA waitList[] = {SEMA_MBOX_ETHERNET, SEMA_XDUCER_DETECT_FIRSTBOOT, 0};
  for (;;) {
    const ERC sema = L_SEMA_WaitMultiple(waitList);
    if (sema == SEMA_XDUCER_DETECT_FIRSTBOOT) {
      T_ETHERNET_vServeSourceTimeouts(L_CLOCK_qwGetTimeInMillis());
      continue;
    }
    while (RTXCMSG* msg = L_MBOX_Receive(M_ETHERNET)) {
      T_ETHERNET_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(msg));
      H_MEMORY_vDumpMail(msg);
    }
  }
}

// ---- Addresses and modes -------------------------------------------------------

BOOLEAN T_ETHERNET_bGetLocalAddress(U32* pu32Address) { return GSOCKET_bGetUnitAddress(pu32Address); }

BOOLEAN T_ETHERNET_bSameSubnet(U32 u32Peer, U32 u32Local, U32 u32Netmask) {
  return GSOCKET_bSameSubnet(u32Peer, u32Local, u32Netmask);
}

BOOLEAN T_ETHERNET_bGetSubnet(U32* pu32Local, U32* pu32Netmask) { return GSOCKET_bGetUnitSubnet(pu32Local, pu32Netmask); }

BOOLEAN T_ETHERNET_bIsAddressReady(void) { return GSOCKET_bUnitAddressReady(); }

void T_ETHERNET_vAddressReadiness(BOOLEAN bReady) {
  if (bReady) g_eSystemDataMode = e_SystemNetworkMode;
  H_DATABASE_bUpdateValueBoolean(FCID("IERD"), bReady, P_NORMAL);
}

BOOLEAN T_ETHERNET_bIsSystemInNetworkMode(void) {
  const bool bReady = T_ETHERNET_bIsAddressReady() != FALSE;
  s_bAddressReady = bReady;
  if (bReady) vFirstAddress();
  return g_eSystemDataMode == e_SystemNetworkMode;
}

BOOLEAN T_ETHERNET_bIsSystemInStandaloneMode(void) { return g_eSystemDataMode == e_SystemStandaloneMode; }

void T_ETHERNET_vCheckSystemDataMode(void) {
  g_eSystemDataMode = e_SystemStandaloneMode;
  T_ETHERNET_bIsAddressReady();
}

BOOLEAN T_ETHERNET_bInterfaceUp(void) { return s_bInterfaceUp ? TRUE : FALSE; }
BOOLEAN T_ETHERNET_bEthernetLinkFound(void) { return s_bEthernetLinkFound ? TRUE : FALSE; }

// ---- Alarms and the NMEA 2000 GPS name -------------------------------------------

void T_ETHERNET_vAlarm(ALARM_PRIORITY ePriority) {
  const char* const* text = Fatal_Ethernet_Error;
  switch (ePriority) {
    case DHCP_ERROR_ALARM: text = DHCP_Error; break;
    case IP_ADDRESS_CONFLICT_ALARM: text = IP_Address_Conflict; break;
    case MAC_ADDRESS_CONFLICT_ALARM: text = MAC_Address_Conflict; break;
    case IP_SETUP_ERROR_ALARM: text = IP_Setup_Error; break;
    case ETHERNET_CONNECTION_FAULT_ALARM: text = Ethernet_Connection_Fault; break;
    default: break;
  }
  ALARM_SET_MESSAGE m{};
  m.Priority = ePriority;
  m.pMessageString = text[nCurrentLanguage()];
  m.InitialToneID = TONE_GENERAL_ALERT;
  m.ReminderToneID = TONE_USE_CUSTOM;
  if (!T_ALARM_bPostSetAlarm(&m)) log_me("T_ETHERNET_vAlarm: no alarm task for alarm %d", static_cast<int>(ePriority));
}

void T_ETHERNET_vHandleNMEA2kGPSName(BOOLEAN bIsSaveNotLoad, char* pSourceInfo) {
  if (!pSourceInfo) return;
  for (int i = 0; i < NMEA2K_GPS_NAME_SIZE / 4; i++) {
    unsigned char* b = reinterpret_cast<unsigned char*>(pSourceInfo) + 4 * i;
    if (bIsSaveNotLoad) {
      const U32 v = static_cast<U32>(b[0]) | static_cast<U32>(b[1]) << 8 | static_cast<U32>(b[2]) << 16 |
                    static_cast<U32>(b[3]) << 24;
      H_DATABASE_bUpdateValueU32(s_afcidGpsName[i], v, P_NORMAL);
    } else {
      U32 v = 0;
      if (!H_DATABASE_bFetchU32(s_afcidGpsName[i], &v, nullptr, nullptr)) v = 0;
      for (int k = 0; k < 4; k++) b[k] = static_cast<unsigned char>(v >> (8 * k));
    }
  }
}

// ---- Saved sonar sources and settling ------------------------------------------------

void T_ETHERNET_vRestoreSavedSonarSource(U32* pu32ELPM) {
  U32 result = 0;
  // Only the 2D and advanced tabs: side-imaging and rotating sonar are not restored.
  for (int tab = 0; tab < 2; tab++) {
    const U32 kind = T_ETHERNET_u32TabKind(tab);
    U32 saved = 0, info = 0;
    if (bFetchValidU32(s_afcidSaved[tab], &saved) && saved != 0xFFFFFFFF && bFetchValidU32(s_afcidInfo[tab], &info) &&
        info != 0xFFFFFFFF) {
      char name[13];
      T_ETHERNET_vGetUnitName(name, s_apcNamePrefix[tab]);
      if ((info & 0xFF) != kind) {
        log_me("[%d] Wrong source at tab - %d Source Type - %d", __LINE__, tab, static_cast<int>(info & 0xFF));
        continue;
      }
      const int n = T_ETHERNET_nFindNetSource(tab, saved);
      if (n < 0) {
        log_me("[%d]Failed to find sonar source - %d", __LINE__, tab);
        continue;
      }
      // Another unit's source is left to the settling and the dialogs.
      if ((saved & 0xFFFFFF) == s_u32LocalUniqueID && T_N_PING_vSwitchToLocalSonar(static_cast<U16>(kind)))
        result |= (1u << kind) | s_u32LocalPingMask;
    } else if (T_STARTUP_bIsSonarTransducerDetected() && T_N_PING_vSwitchToLocalSonar(static_cast<U16>(kind))) {
      result |= (1u << kind) | s_u32LocalPingMask;
    }
  }
  if (pu32ELPM) *pu32ELPM = result;
}

void T_ETHERNET_vHandleNetworkSource(const NETSOURCE_ITEM* pItem) {
  if (!pItem || pItem->bGrayed) return;
  const int nList = T_ETHERNET_nListOfKind(pItem->eType);
  const int slot = pItem->eType < NUM_SONAR_SOURCES ? static_cast<int>(pItem->eType)
                                                     : (pItem->eType == GPS_SOURCE ? 4 : -1);
  if (nList < 0 || slot < 0) return;
  if ((pItem->id & 0xFFFFFF) == s_u32LocalUniqueID) {
    // This unit's own source needs no settling.
    T_ETHERNET_bSelectNetSource(nList, const_cast<NETSOURCE_ITEM*>(pItem), FALSE);
    return;
  }
  std::lock_guard<std::mutex> hold(s_settleLock);
  if (!s_bSonarDetectTimerActive) {
    if (!s_pSonarDefaultSettingTimer) s_pSonarDefaultSettingTimer = L_TIMER_Allocate();
    if (s_pSonarDefaultSettingTimer)
      L_TIMER_Start(s_pSonarDefaultSettingTimer, SETTLE_TIMER_MS, SETTLE_TIMER_MS, SEMA_XDUCER_DETECT_FIRSTBOOT);
    else
      log_me("T_ETHERNET_vHandleNetworkSource: no timer");
    s_bSonarDetectTimerActive = true;
  }
  s_u64SourceTimeout[slot] = L_CLOCK_qwGetTimeInMillis() + SETTLE_MS;
  bCheckActive[slot] = true;
}

void T_ETHERNET_vServeSourceTimeouts(U64 u64NowMs) {
  static const int lists[SETTLE_SLOTS] = {0, 1, 1, 3, 8};
  int due[SETTLE_SLOTS];
  int nDue = 0;
  {
    std::lock_guard<std::mutex> hold(s_settleLock);
    if (!s_bSonarDetectTimerActive) return;
    bool bPending = false;
    for (int slot = 0; slot < SETTLE_SLOTS; slot++) {
      if (s_u64SourceTimeout[slot] <= 1) continue;
      if (u64NowMs > s_u64SourceTimeout[slot]) {
        due[nDue++] = slot;
        s_u64SourceTimeout[slot] = 0;
        bCheckActive[slot] = false;
      } else {
        bPending = true;
      }
    }
    if (!bPending) {
      if (s_pSonarDefaultSettingTimer) L_TIMER_Stop(s_pSonarDefaultSettingTimer);
      s_bSonarDetectTimerActive = false;
    }
  }
  // The first entry of the list once the announcements have settled.
  for (int i = 0; i < nDue; i++) {
    const int nList = lists[due[i]];
    L_MUTEX_Hold hold(RES_NET_DIALOG);
    if (NETSOURCE_ITEM* p = T_ETHERNET_pGetNetSource(nList, 0)) T_ETHERNET_bSelectNetSource(nList, p, FALSE);
  }
}

BOOLEAN T_ETHERNET_bSettlingActive(void) {
  std::lock_guard<std::mutex> hold(s_settleLock);
  return s_bSonarDetectTimerActive ? TRUE : FALSE;
}

// ---- The NMEA task's GPS receivers ----

void T_ETHERNET_vSetGps(const T_ETHERNET_GPS* pGps) {
  const T_ETHERNET_GPS g = pGps != nullptr ? *pGps : NO_GPS;
  s_gps.pfnInternalFix = g.pfnInternalFix != nullptr ? g.pfnInternalFix : NO_GPS.pfnInternalFix;
  s_gps.pfnExternalFix = g.pfnExternalFix != nullptr ? g.pfnExternalFix : NO_GPS.pfnExternalFix;
  s_gps.pfnExternalDataTimeout =
      g.pfnExternalDataTimeout != nullptr ? g.pfnExternalDataTimeout : NO_GPS.pfnExternalDataTimeout;
  s_gps.pfnFixTypeText = g.pfnFixTypeText != nullptr ? g.pfnFixTypeText : NO_GPS.pfnFixTypeText;
  s_gps.pfnAddNmea2kGps = g.pfnAddNmea2kGps != nullptr ? g.pfnAddNmea2kGps : NO_GPS.pfnAddNmea2kGps;
  s_gps.pfnSelectNmea2kGps = g.pfnSelectNmea2kGps != nullptr ? g.pfnSelectNmea2kGps : NO_GPS.pfnSelectNmea2kGps;
  s_gps.pfnIsSelectedNmea2kGps =
      g.pfnIsSelectedNmea2kGps != nullptr ? g.pfnIsSelectedNmea2kGps : NO_GPS.pfnIsSelectedNmea2kGps;
  s_gps.pfnSwitchNmea2kGps = g.pfnSwitchNmea2kGps != nullptr ? g.pfnSwitchNmea2kGps : NO_GPS.pfnSwitchNmea2kGps;
  s_gps.pfnRestoreNmea2kGpsDefault =
      g.pfnRestoreNmea2kGpsDefault != nullptr ? g.pfnRestoreNmea2kGpsDefault : NO_GPS.pfnRestoreNmea2kGpsDefault;
  s_gps.pfnNmea2kGpsOutOfUse = g.pfnNmea2kGpsOutOfUse != nullptr ? g.pfnNmea2kGpsOutOfUse : NO_GPS.pfnNmea2kGpsOutOfUse;
  s_gps.pfnNmea2kGpsInUse = g.pfnNmea2kGpsInUse != nullptr ? g.pfnNmea2kGpsInUse : NO_GPS.pfnNmea2kGpsInUse;
}

const T_ETHERNET_GPS* T_ETHERNET_pGps(void) { return &s_gps; }
