// GLIDRATASK: the controller's registration and the settings kept in step
// with it, the motor's status and the link's navigation state, and the
// queries other tasks ask of it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "common/gmsg_ids.h"
#include "common/menu_priority.h"
#include "common/u_unicode.h"
#include "common/ui_text.h"
#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "motorlink/t_glidra.h"
#include "motorlink/t_glidra_link.h"
#include "motorlink/u_glcrypt.h"
#include "motorlink/u_nav_glidra.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_conf.h"
#include "nav/t_nav_end.h"
#include "nav/t_nav_glidra.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_start.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_trekla.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group.h"
#include "nav/nv_calc.h"
#include "graphics/nv_mercator.h"
#include "storage/t_mmc.h"
#include "system/u_client.h"
#include "system/u_convert.h"
#include "system/t_startup_texts.h"
#include "ui/u_menu.h"

// Messages from the controller become shared flags, database items and menu rows here.
// Registration leads, at once or after the motor's start-up values, to T_GLIDRA_vHandleUnitFound,
// which sends the settings list when navigation is enabled; the acknowledgement of that list moves
// the start-up on. Status words go through T_GLIDRA_vStatusChange, a switch followed by a common
// tail, while progress reports move the points of the current leg. s_pointLock guards those points
// and the active name, and entries of the waypoint store are looked up under RES_NAV_DATA.
const char* const Glidra_Connected[NUM_LANGUAGES] = UI_TEXT(Glidra_Connected);
const char* const Glidra_Disconnected[NUM_LANGUAGES] = UI_TEXT(Glidra_Disconnected);
const char* const Glidra_Auto_Upload[NUM_LANGUAGES] = UI_TEXT(Glidra_Auto_Upload);
const char* const Contour_Name[NUM_LANGUAGES] = UI_TEXT(Contour_Name);
extern const char* const Glidra[NUM_LANGUAGES];
extern const char* const Glidra_Navigation[NUM_LANGUAGES];
extern const char* const Confirm_Crt_Trkq_Save[NUM_LANGUAGES];

using namespace glidra_link;

namespace glidra_link {
BOOLEAN s_bNavigationActive = FALSE;
std::atomic<bool> s_bNavigationPaused{false};
BOOLEAN s_bRouteActive = FALSE;
BOOLEAN s_bPlayBackActive = FALSE;
BOOLEAN s_bFTCinitiator = FALSE;
BOOLEAN s_bAutoPilotActive = FALSE;
BOOLEAN s_bCruiseControlActive = FALSE;
// The waypoint of the hold, 0xFFFF before the first one. It keeps its value after the hold ends,
// so a status carrying LAST_SAVED_WAYPOINT can refer to it again.
std::atomic<U16> s_u16LastSavedWaypt{0xFFFF};
// The icon to put back when the hold ends, plus one, so that 0 can mean nothing to restore: 5
// brings back icon 4.
U8 s_PinholdIconRestore = 0;
// The GLAH value set aside while a hold pauses the autopilot; status 31 with parameter 0 writes it
// back.
U32 s_u32ResumeHeading = 0;
// The parameter of the last status handled. A status 0 that repeats it is dropped at the top of
// T_GLIDRA_vStatusChange.
U16 s_u16StatusParam = 0;
U8 s_u8TrimLockoutPercent = 0;
std::atomic<S32> s_eMotorState{NG_UNKNOWN};
// The two ends of the path being followed: going to the start or reversing picks one of them as
// the end point.
POINT s_tPathFirstPt;
POINT s_tPathLastPt;
}  // namespace glidra_link

namespace {

constexpr U32 NOTE_TICKS = 5;
// As the parameter of status 4 or 31 this stands for the waypoint in s_u16LastSavedWaypt and is
// replaced by it before use.
constexpr U16 LAST_SAVED_WAYPOINT = 0xFFFD;
constexpr U32 REGISTER_ANSWER = 0x0202;
constexpr U32 MOTOR_INIT_ABOVE = 0x0201;  // link versions above it send their start-up values
constexpr FOURCHARID ID_SIBT = FCID("SIBT");
// SICT holds the time stamp of the settings: IDTM's value after a change made here, the message's
// own stamp after a change taken from the controller.
constexpr FOURCHARID ID_SICT = FCID("SICT");
constexpr FOURCHARID ID_IDTM = FCID("IDTM");

// The synced settings, and the first connection's list of shared ones.
const FOURCHARID s_4chGlidraCfg[8] = {FCID("SWID"), FCID("SIID"), FCID("SATO"), FCID("SIAA"),
                                      FCID("SINC"), FCID("SIOC"), FCID("SIAP"), FCID("SIBT")};
// Contains the eight synced settings and nine more. The lengths 17 and 8 are repeated as plain
// numbers where the lists are searched and sent, so a new entry needs those changed too.
const FOURCHARID s_4chFirstTimeCfg[17] = {FCID("SWID"), FCID("SIID"), FCID("SIAA"), FCID("SIOC"), FCID("SINC"),
                                          FCID("SATO"), FCID("SLNG"), FCID("SDST"), FCID("SLTZ"), FCID("SUDP"),
                                          FCID("SUDS"), FCID("SUTE"), FCID("SUSP"), FCID("SIDF"), FCID("SITF"),
                                          FCID("SIAP"), FCID("SIBT")};

const LANG_TEXT s_apOffOn[2] = {Startup_Off, Startup_On};
const U32 s_au32OffOn[2] = {0, 1};

// The path and point data other tasks read, and the active name.
std::mutex s_pointLock;
// Guarded by s_pointLock. An end point of (0, 0) counts as not known, and T_GLIDRA_vGetTreklaEndPt
// then looks elsewhere.
POINT s_tNavOriginPt, s_tTreklaStartPt, s_tTreklaTargetPt, s_tTreklaEndPt, s_tPathCurrentPt;
U16 s_u16TreklaTargetIndex = 0;
// Distances in whole feet and the bearing in whole degrees. Progress reports carry tenths, which
// the division by 10 cuts off: 1239 becomes 123.
U32 s_u32TotalDist = 0, s_u32DistRemaining = 0, s_u32Bearing = 0, s_u32PathTraveled = 0;
// Filled up with zeros after a short name; a name of 12 or more characters takes the whole array
// and leaves no terminator.
char s_acActiveNameStr[12];

// Both versions go back to 0 when the controller is lost.
std::atomic<U16> s_u16ControllerVersion{0};
std::atomic<U16> s_u16RemoteVersion{0};
std::atomic<U32> s_u32ControllerAddress{0};

bool bIn(FOURCHARID id, const FOURCHARID* list, size_t n) { return std::find(list, list + n, id) != list + n; }

// An item that cannot be fetched counts as false.
BOOLEAN bFetchTrue(FOURCHARID id) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(id, &b, nullptr, nullptr) && b ? TRUE : FALSE;
}

// The array reference takes a literal of exactly four letters, so an id of another length does not
// compile.
void vPutBool(const char (&id)[5], BOOLEAN b) { H_DATABASE_bUpdateValueBoolean(FCID(id), b ? TRUE : FALSE, P_LINK); }
void vPutU32(const char (&id)[5], U32 v) { H_DATABASE_bUpdateValueU32(FCID(id), v, P_LINK); }
U32 u32Get(const char (&id)[5], U32 d = 0) { return u32FetchU32(FCID(id), d); }

void vClearAlarms(void) { T_NAV_vUpdateGlidraAlarms(FALSE, FALSE); }
void vStopPicture(void) { T_NAV_vStopNavigating(FALSE, nullptr); }

void vSendSwVersionQuery(U8 u8FileId) {
  GMSG_GLIDRA_SWUPD q{GLIDRA_SWUPD_HAVE_VERSION, u8FileId, 0xFFFF};
  T_GLIDRA_vSendGmsgRequest(GMSG_ID_GLIDRA_SWUPDATE, &DT_GLIDRA_SWUPD, &q);
}

// The list of a configuration message, bounded by the items it carries.
U32 u32Items(const GMSG_GLIDRA_CFGLIST* l) {
  // A negative member count must stop here: cast to unsigned it would become a huge number and
  // lift the bound below.
  if (l == nullptr || l->daConfigItems.pData == nullptr || l->daConfigItems.nMembers <= 0) return 0;
  // With 10 items announced and 4 carried the result is 4, so the callers' loops stay inside the
  // array.
  return std::min<U32>(l->nNumberConfig, static_cast<U32>(l->daConfigItems.nMembers));
}

// A setting the controller sends: only the shared ones are written, a
// synced one with the link's subscription lifted so that it is not sent
// back; "SIBT" arrives times 1000.
void vTakeSetting(FOURCHARID id, U32 u32Value) {
  if (!T_GLIDRA_bIsSharedSetting(id)) {
    // The first letter of the id sits in its lowest byte.
    char c[5] = {(char)(id & 0xFF), (char)(id >> 8 & 0xFF), (char)(id >> 16 & 0xFF), (char)(id >> 24), 0};
    // Bytes outside 32 to 126 become question marks so that the log line stays readable; a zero
    // byte is left and ends the text early.
    for (char& ch : c)
      if (ch != 0 && (ch < 32 || ch > 126)) ch = '?';
    log_me("T_GLIDRA: setting %s (%08X) from the controller is not shared: dropped", c, id);
    return;
  }
  // The result tells whether the item is one of the synced ones, and so whether a subscription has
  // to be taken up again after the write.
  const BOOLEAN bSynced = T_GLIDRA_bRegisterConfigDB(id, FALSE);
  // A value of 2500 is stored as 2.5; T_GLIDRA_vGlidraConfigSync does the reverse when it sends
  // the list.
  if (id == ID_SIBT)
    H_DATABASE_bUpdateValueFloat(id, static_cast<float>(u32Value * 0.001), P_LINK);
  else
    H_DATABASE_bUpdateValueU32(id, u32Value, P_LINK);
  if (bSynced) T_GLIDRA_bRegisterConfigDB(id, TRUE);
}

// Matters for a controller that registers again while it still counts as found: it is told to sync
// once more. On a first registration s_bUnitFound is still false and nothing goes out.
void vSyncNavigation(void) {
  if (s_bUnitFound && s_bNavSyncRequested && s_bNavAllowed)
    T_GLIDRA_vSendGmsgCmdOneParam(GL_CMD_SYNC_NAVIGATION, TRUE);
}

// Ends a route the motor followed (statuses 16, 23, 27, 32).
void vEndRoute(void) {
  // A temporary or unified route keeps its index for the call below; for others the call gets
  // 0xFFFF.
  if (!s_bRouteIsTemporary && !s_bRouteFromUnified) s_u16ActiveRouteNdx = 0xFFFF;
  T_NAV_vSaveChangedRouteAndEndNav(TRUE, nullptr, s_u16ActiveRouteNdx, s_bRouteIsTemporary);
  // The index and both flags are arguments of the call above, so they may be reset only after it.
  s_u16ActiveRouteNdx = 0xFFFF;
  s_bRouteIsTemporary = s_bRouteFromUnified = FALSE;
}

void vSetActiveName(const char* pc) {
  std::lock_guard<std::mutex> hold(s_pointLock);
  // Clearing first keeps the tail of a longer old name from showing behind a shorter new one; a
  // null name leaves the array empty.
  memset(s_acActiveNameStr, 0, sizeof s_acActiveNameStr);
  if (pc != nullptr) memcpy(s_acActiveNameStr, pc, strnlen(pc, sizeof s_acActiveNameStr));
}

void vSetEnd(const POINT& pt) { T_GLIDRA_vSetNavPoint(&s_tTreklaEndPt, &pt); }

// Stores the temporary hold waypoint as a normal one (status 5 and "Save Pinhold").
void vSaveTempWaypoint(void) {
  const U16 u16Temp = s_u16TempWaypt;
  if (u16Temp != 0xFFFF) {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    if (WAYPOINT* w = T_NAV_pGetWaypoint(u16Temp); w != nullptr && w->u8Status != WPT_STATUS_FREE) {
      // The changes are made in a copy, so the stored entry keeps its values until
      // T_NAV_vSaveWaypoint takes them over.
      WAYPOINT copy = *w;
      copy.u8Status = WPT_STATUS_SAVED;
      copy.bHide = 0;
      T_NAV_vSaveWaypoint(u16Temp, &copy, TRUE, FALSE);
      T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), u16Temp);
      // Indexes from 3000 up are not highlighted: 2999 is passed on as it is, 3000 becomes 0xFFFF.
      T_NAV_GROUP_vSetCurrentHighlight(u16Temp >= 3000 ? 0xFFFF : u16Temp);
    }
  }
  // Forgetting the temporary waypoint and its old status makes the save final:
  // T_GLIDRA_vCancelNavigationPause would otherwise put the old status back or delete the
  // waypoint.
  s_u16TempWaypt = 0xFFFF;
  s_PinholdStatusRestore = 0;
  T_GLIDRA_vMenuItem(GL_MENU_SAVE_PINHOLD, FALSE);
}

// Ends whatever the motor navigated (27 and 32).
void vEndEverything(U32 u32Status) {
  vSetActiveName(nullptr);
  vPutU32("GLMD", 0);
  T_GLIDRA_vCancelNavigationPause();
  // The route comes first and clears s_bNavigationActive as well, so the general branch below is
  // skipped and a route is closed by vEndRoute alone, not by vStopPicture.
  if (s_bRouteActive) {
    s_bNavigationActive = s_bRouteActive = FALSE;
    vClearAlarms();
    vPutU32("INIP", 0);
    vEndRoute();
    T_GLIDRA_vMenuItem(GL_MENU_CANCEL_NAV, FALSE);
  }
  if (s_bNavigationActive) {
    s_bNavigationActive = FALSE;
    vClearAlarms();
    vStopPicture();
  }
  if (s_bPlayBackActive) {
    s_bPlayBackActive = FALSE;
    U_NAV_GLIDRA_vTrkqNavEnded();
  }
  if (s_bFTContourActive) {
    U_NAV_GLIDRA_vOnFTCEnded();
    s_bFTContourActive = s_bFTCinitiator = FALSE;
  }
  if (s_bRecordActive) {
    s_bRecordActive = false;
    vPutBool("GLRA", FALSE);
    U_NAV_GLIDRA_vTrkqRecordingEnded();
    T_GLIDRA_vMenuItem(GL_MENU_STOP_RECORD_XPRESS, FALSE);
    // The first argument tells a lost controller from a cancelled navigation.
    T_GLIDRA_vRegister_Record_Menu(u32Status == STATUS_DISCONNECTED ? TRUE : FALSE, TRUE);
  }
  if (s_bAutoPilotActive) {
    s_bAutoPilotActive = FALSE;
    vPutU32("GLAH", 0);
  }
  // A cancelled navigation leaves the cruise control running; losing the controller ends it.
  if (u32Status == STATUS_DISCONNECTED && s_bCruiseControlActive) {
    s_bCruiseControlActive = FALSE;
    vPutBool("GLCA", FALSE);
  }
}

}  // namespace

// ---- Registration and the shared settings ----------------------------------------------

BOOLEAN T_GLIDRA_bIsSharedSetting(FOURCHARID tItem) { return bIn(tItem, s_4chFirstTimeCfg, 17) ? TRUE : FALSE; }

// Returns FALSE, with nothing changed, for an item outside the synced list. TRUE means the item is
// synced, whether it was registered or unregistered.
BOOLEAN T_GLIDRA_bRegisterConfigDB(FOURCHARID tItem, BOOLEAN bRegItem) {
  if (!bIn(tItem, s_4chGlidraCfg, 8)) return FALSE;
  if (bRegItem)
    H_DATABASE_bRegisterForDataWithConditions(tItem, M_GLIDRA, TRUE, FALSE, FALSE);
  else
    H_DATABASE_vUnregisterMailbox(tItem, M_GLIDRA);
  return TRUE;
}

void T_GLIDRA_vSetConfigItem(FOURCHARID tFcid, U32 u32NewValu) {
  GMSG_GLIDRA_CFGITEM item{};
  // One reading of the time serves both the message and SICT, so the two carry the same stamp.
  item.u32TimeStamp = u32FetchU32(ID_IDTM, 0);
  H_DATABASE_bUpdateValueU32(ID_SICT, item.u32TimeStamp, P_LINK);
  item.tConfigId = tFcid;
  item.u32ConfigValu = u32NewValu;
  T_GLIDRA_vSendGmsgRequest(GMSG_ID_GLIDRA_CONFIG_ITEM, &DT_GLIDRA_CFGITEM, &item);
}

void T_GLIDRA_vGlidraConfigSync(void) {
  // The first controller ever found gets the long list of shared settings, later connections the
  // short one. The flag is used up here.
  const FOURCHARID* list = s_bFirstTimeFound ? s_4chFirstTimeCfg : s_4chGlidraCfg;
  const U32 n = s_bFirstTimeFound ? 17 : 8;
  s_bFirstTimeFound = FALSE;
  auto* items = static_cast<GMSG_GLIDRA_DBCONFIG*>(H_MEMORY_pvMallocNoWait(n * sizeof(GMSG_GLIDRA_DBCONFIG)));
  if (items == nullptr) {
    log_me("T_GLIDRA_vGlidraConfigSync: no memory, the settings list is not sent");
    return;
  }
  memset(items, 0, n * sizeof(GMSG_GLIDRA_DBCONFIG));
  U32 u32Stamp = u32FetchU32(ID_SICT, 0);
  // No stamp yet: the present time is taken and stored, unless the clock item is itself still 0.
  if (u32Stamp == 0) {
    u32Stamp = u32FetchU32(ID_IDTM, 0);
    if (u32Stamp != 0) H_DATABASE_bUpdateValueU32(ID_SICT, u32Stamp, P_LINK);
  }
  for (U32 i = 0; i < n; i++) {
    items[i].tConfigId = list[i];
    if (list[i] == ID_SIBT) {
      float f = 0.0f;
      H_DATABASE_bFetchFloat(ID_SIBT, &f, nullptr, nullptr);
      // Sent times 1000, with the rest cut off: 2.5 goes out as 2500. Negative, infinite and
      // not-a-number values become 0, since converting them to unsigned is undefined.
      items[i].u32ConfigValu = std::isfinite(f) && f > 0.0f ? static_cast<U32>(f * 1000.0f) : 0;
    } else {
      items[i].u32ConfigValu = u32FetchU32(list[i], 0);
    }
  }
  // The message points at the items, so they may be freed only after the send call has returned.
  GMSG_GLIDRA_CFGLIST l{u32Stamp, n, {static_cast<int>(n), items}};
  T_GLIDRA_vSendGmsgRequest(GMSG_ID_GLIDRA_STARTUP_CONFIG, &DT_GLIDRA_CFGLIST, &l);
  H_MEMORY_vFree(items);
}

// Carries out the change between found and lost, including notes, menus and the settings list.
void T_GLIDRA_vHandleUnitFound(BOOLEAN bFound) {
  // A controller that registers again while already found ends its start-up here, with no second
  // note and no settings list.
  if ((bFound != FALSE) == s_bUnitFound) {
    s_bStartUp = FALSE;
    return;
  }
  s_bUnitFound = bFound != FALSE;
  // Reads s_bUnitFound, so it has to follow the assignment above. During a registration s_bStartUp
  // is still set, which keeps the permission from being sent as a separate setting.
  T_GLIDRA_bCheckNavAllowed();
  char ip[INET_ADDRSTRLEN];
  if (bFound) {
    s_u32TimeoutCounter = 0;
    T_GLIDRA_vSetControllerAddress(s_sGlidraAddress.u.Socket.u32Address);
    log_me("T_GLIDRA_vHandleUnitFound: controller %s connected", pcIp(s_sGlidraAddress.u.Socket.u32Address, ip));
    T_NAV_vSetNavUINoteWithTimeout(Glidra_Connected, nullptr, NOTE_TICKS, FALSE);
    // Runs for the first controller found and makes the next settings list the long one.
    if (!s_bPreviouslyFound) {
      s_bPreviouslyFound = TRUE;
      s_bFirstTimeFound = TRUE;
      H_DATABASE_bUpdateValueBoolean(FCID("SIUF"), TRUE, P_LINK);
    }
  } else {
    log_me("T_GLIDRA_vHandleUnitFound: controller %s lost", pcIp(s_sGlidraAddress.u.Socket.u32Address, ip));
    T_NAV_vSetNavUINoteWithTimeout(Glidra_Disconnected, nullptr, NOTE_TICKS, FALSE);
    // Ends what the motor was navigating, recording or steering, with the flags, menus and
    // database items that belong to it.
    T_GLIDRA_vStatusChange(STATUS_DISCONNECTED, 0);
    vPutU32("GLMS", 0);
    s_eMotorState = NG_UNKNOWN;
    T_GLIDRA_vSetSoftwareVersions(0, 0);
    T_GLIDRA_vSetControllerAddress(0);
    // Both have to be earned again by a new registration and a new acknowledged settings list.
    s_bNavSyncRequested = FALSE;
    s_bRegistered = FALSE;
  }
  // Once a controller has been found these rows stay, even while none is connected; the auto
  // upload row below comes and goes with the connection.
  if (s_bPreviouslyFound) {
    static const LANG_TEXT s_apGlidra[1] = {Glidra};
    U_MENU_bRegisterMainSubMenu(Glidra, Startup_Accessories, MENU_GLIDRA, s_apGlidra, s_apGlidra, nullptr, 1,
                                M_BASIC);
    U_MENU_bRegisterSubMenuSelectorMenu(Glidra_Navigation, Glidra, nullptr, MENU_GLIDRA_NAVIGATION, FCID("SINE"), 2,
                                        s_apOffOn, s_au32OffOn, M_BASIC);
  }
  if (bFound)
    U_MENU_bRegisterSubMenuSelectorMenu(Glidra_Auto_Upload, Glidra, nullptr, MENU_GLIDRA_AUTO_UPLOAD, FCID("SIAU"), 2,
                                        s_apOffOn, s_au32OffOn, M_BASIC);
  else
    U_MENU_bUnregisterSubMenuItem(Glidra, Glidra_Auto_Upload);
  T_GLIDRA_vSetupDynamicMenuItems();
  vPutBool("GLUF", bFound);
  // With navigation enabled s_bStartUp stays set until the list is acknowledged; otherwise no list
  // is sent and the start-up ends here.
  if (bFound && s_bNavEnabled)
    T_GLIDRA_vGlidraConfigSync();
  else
    s_bStartUp = FALSE;
}

// Answers the registration, asks for the two software versions and then takes one of two ways, by
// the link version.
BOOLEAN T_GLIDRA_bGmsgGlidraRegister(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* p = pMsgInfo != nullptr ? static_cast<const GMSG_GLIDRA_REGISTER*>(pMsgInfo->pStructMsg) : nullptr;
  if (p == nullptr) return TRUE;
  // The host comes from the connection itself, the port from the message.
  GMSG_vMakeSocketAddress(&s_sGlidraAddress, pMsgInfo->u32PeerAddress, p->u32tcpPort);
  s_bRegistered = TRUE;
  U32 u32Answer = REGISTER_ANSWER;
  T_GLIDRA_vGmsgReply(Mbox, pMsgInfo, GMSG_ID_GLIDRA_REGISTER_ACK, &DT_UNSIGNED32, &u32Answer);
  vSendSwVersionQuery('R');
  vSendSwVersionQuery('C');
  // Must be set before T_GLIDRA_vHandleUnitFound runs, which looks at it through
  // T_GLIDRA_bCheckNavAllowed.
  s_bStartUp = TRUE;
  // The upper 16 bits decide: 0x02020000 gives 0x0202 and asks for the motor's values, and the
  // unit is then found in T_GLIDRA_bGmsgStartupMotorInit. 0x02010000 gives 0x0201 and goes on
  // below.
  if ((p->u32version >> 16) > MOTOR_INIT_ABOVE) {
    U32 u32Zero = 0;
    T_GLIDRA_vSendGmsgRequest(GMSG_ID_GLDA_MOTOR_INIT, &DT_UNSIGNED32, &u32Zero);
    return TRUE;
  }
  // An older link sends no start-up values, so motor type and lockouts are put to defaults before
  // the navigation permission is worked out.
  s_eMotorType = 0;
  s_bInCmdLockout = FALSE;
  s_bInPropLockout = FALSE;
  vSyncNavigation();
  T_GLIDRA_vHandleUnitFound(TRUE);
  return TRUE;
}

// Takes over the motor's start-up values and then completes the registration. A missing or empty
// list changes no value but still counts as a controller found.
BOOLEAN T_GLIDRA_bGmsgStartupMotorInit(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* l = pMsgInfo != nullptr ? static_cast<const GMSG_GLIDRA_CFGLIST*>(pMsgInfo->pStructMsg) : nullptr;
  const U32 n = u32Items(l);
  for (U32 i = 0; i < n; i++) {
    const GMSG_GLIDRA_DBCONFIG& c = static_cast<const GMSG_GLIDRA_DBCONFIG*>(l->daConfigItems.pData)[i];
    // The lowest byte alone makes the flag: 0x0001 is on, 0x0100 is off.
    const BOOLEAN bFlag = (c.u32ConfigValu & 0xFF) != 0 ? TRUE : FALSE;
    if (c.tConfigId == FCID("IITL")) {
      s_u8TrimLockoutPercent = static_cast<U8>(c.u32ConfigValu);
    } else if (c.tConfigId == FCID("IICL")) {
      if (bFlag != s_bInCmdLockout) {
        s_bInCmdLockout = bFlag;
        // GLPL serves both lockouts: when the command lockout goes, it falls back to the state of
        // the propeller lockout.
        vPutBool("GLPL", s_bInCmdLockout ? TRUE : s_bInPropLockout);
        T_GLIDRA_bCheckNavAllowed();
      }
    } else if (c.tConfigId == FCID("IIPL")) {
      if (bFlag != s_bInPropLockout) {
        s_bInPropLockout = bFlag;
        vPutBool("GLPL", bFlag);
        T_GLIDRA_bCheckNavAllowed();
      }
    } else if (c.tConfigId == FCID("IIMS")) {
      s_eMotorState = static_cast<S32>(c.u32ConfigValu);
      vPutU32("GLMS", c.u32ConfigValu);
    } else if (c.tConfigId == FCID("IIMT")) {
      s_eMotorType = c.u32ConfigValu;
      // The quick menu's motor rows follow the model.
      vPutU32("GLMT", c.u32ConfigValu);
    }
  }
  // Both calls wait until the loop is done, so they work with the lockouts just received and not
  // with those of an earlier connection.
  vSyncNavigation();
  T_GLIDRA_vHandleUnitFound(TRUE);
  return TRUE;
}

// The controller has taken the settings list. Either the automatic upload starts, or the
// controller is told whether navigation is allowed and the start-up ends.
BOOLEAN T_GLIDRA_bGmsgStartupConfigAck(MBOX, GMSG_INFO*, void*, void*) {
  if (!s_bUnitFound || !s_bNavEnabled) return TRUE;
  if (bFetchTrue(FCID("SIAU"))) {
    T_GLIDRA_vStartAutoUpload();
  } else {
    T_GLIDRA_vSendGmsgCmdOneParam(GL_CMD_SYNC_NAVIGATION, s_bNavAllowed ? TRUE : FALSE);
    s_bStartUp = FALSE;
    s_bNavSyncRequested = TRUE;
  }
  return TRUE;
}

BOOLEAN T_GLIDRA_bGmsgConfigList(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* l = pMsgInfo != nullptr ? static_cast<const GMSG_GLIDRA_CFGLIST*>(pMsgInfo->pStructMsg) : nullptr;
  if (l == nullptr) return TRUE;
  // The stamp is taken over unchanged, so both sides date the settings alike.
  H_DATABASE_bUpdateValueU32(ID_SICT, l->u32TimeStamp, P_LINK);
  const U32 n = u32Items(l);
  if (n < l->nNumberConfig) log_me("T_GLIDRA_bGmsgConfigList: %u items announced, %u carried", l->nNumberConfig, n);
  for (U32 i = 0; i < n; i++) {
    const GMSG_GLIDRA_DBCONFIG& c = static_cast<const GMSG_GLIDRA_DBCONFIG*>(l->daConfigItems.pData)[i];
    vTakeSetting(c.tConfigId, c.u32ConfigValu);
  }
  // The list is acknowledged as a whole, even when single settings in it were dropped.
  U32 u32Ack = 1;
  T_GLIDRA_vGmsgReply(Mbox, pMsgInfo, GMSG_ID_GLIDRA_ACK, &DT_UNSIGNED32, &u32Ack);
  return TRUE;
}

BOOLEAN T_GLIDRA_bGmsgConfigItem(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* c = pMsgInfo != nullptr ? static_cast<const GMSG_GLIDRA_CFGITEM*>(pMsgInfo->pStructMsg) : nullptr;
  if (c == nullptr) return TRUE;
  vTakeSetting(c->tConfigId, c->u32ConfigValu);
  // Stamp and acknowledgement follow for a dropped setting too.
  H_DATABASE_bUpdateValueU32(ID_SICT, c->u32TimeStamp, P_LINK);
  U32 u32Ack = 1;
  T_GLIDRA_vGmsgReply(Mbox, pMsgInfo, GMSG_ID_GLIDRA_ACK, &DT_UNSIGNED32, &u32Ack);
  return TRUE;
}

// ---- Navigation state -----------------------------------------------------------------

BOOLEAN T_GLIDRA_bCheckNavAllowed(void) {
  // Navigation needs a connected controller, the user's setting and neither of the two lockouts,
  // so this is called again after a change to one of them.
  const bool bAllowed = s_bUnitFound && s_bNavEnabled && !s_bInCmdLockout && !s_bInPropLockout;
  // FALSE means no change. Repeated calls therefore send nothing and leave the menus alone.
  if (bAllowed == s_bNavAllowed) return FALSE;
  s_bNavAllowed = bAllowed;
  vPutBool("GLNE", bAllowed ? TRUE : FALSE);
  T_GLIDRA_vSetupDynamicMenuItems();
  if (!bAllowed) {
    T_GLIDRA_vSetConfigItem(FCID("GLNE"), 0);
  } else {
    // Left out during start-up, where the handler of the acknowledged settings list reports the
    // permission if no automatic upload runs.
    if (!s_bStartUp) T_GLIDRA_vSetConfigItem(FCID("GLNE"), 1);
    // A navigation already running when permission arrives is ended; failing that, a recording
    // flagged by s_bFFrecord is offered for saving.
    if (u32Get("INIP") != 0) {
      T_NAV_vEndNavigationNow();
    } else if (s_bRecordActive && s_bFFrecord) {
      s_eRecordConfirmation = POSTREC_JUST_CONFIRM;
      T_GLIDRA_vAskToSaveRecording();
    }
  }
  // SNNE is kept as the opposite of GLNE.
  vPutBool("SNNE", bAllowed ? FALSE : TRUE);
  return TRUE;
}


// Ends a hold or pause and undoes its two marks on waypoints, the changed icon and the temporary
// status. With neither present it does nothing, so callers need not check first.
void T_GLIDRA_vCancelNavigationPause(void) {
  bool bStoreAgain = false;
  WAYPOINT restored{};
  const U16 u16Hold = s_u16LastSavedWaypt;
  if (s_bPinholdActive) {
    s_bPinholdActive = FALSE;
    s_bNavigationPaused = false;
    const POINT zero{0, 0};
    T_GLIDRA_vSetNavPoint(&s_tNavOriginPt, &zero);
    vPutU32("GLPN", 0xFFFF);
    // The row for starting a hold comes back only where navigation is allowed.
    if (s_bNavAllowed) T_GLIDRA_vMenuItem(GL_MENU_PINHOLD_AT_VESSEL, TRUE);
    T_GLIDRA_vMenuItem(GL_MENU_SAVE_PINHOLD, FALSE);
    T_GLIDRA_vMenuItem(GL_MENU_RESUME_NAV, FALSE);
    if (s_PinholdIconRestore != 0) {
      L_MUTEX_Hold hold(RES_NAV_DATA);
      if (const WAYPOINT* w = T_NAV_pGetWaypoint(u16Hold); w != nullptr && w->u8Status != WPT_STATUS_FREE) {
        // A copy is taken under the lock and saved at the end, after the lock is released and
        // after it is clear that the waypoint is not to be deleted.
        restored = *w;
        restored.u8Icon = static_cast<U8>(s_PinholdIconRestore - 1);
        bStoreAgain = true;
      }
      s_PinholdIconRestore = 0;
    }
  }
  if (s_u16TempWaypt != 0xFFFF && s_PinholdStatusRestore != 0) {
    const U8 u8Status = static_cast<U8>(s_PinholdStatusRestore);
    {
      L_MUTEX_Hold hold(RES_NAV_DATA);
      // The two highest bits are masked off: 0x43 puts status 3 back.
      if (WAYPOINT* w = T_NAV_pGetWaypoint(s_u16TempWaypt); w != nullptr && w->u8Status != WPT_STATUS_FREE)
        w->u8Status = u8Status & 0x3F;
    }
    s_u16TempWaypt = 0xFFFF;
    s_PinholdStatusRestore = 0;
    // A status of 2 means that the waypoint goes away with the hold. Returning here also skips the
    // save below, which would store the deleted waypoint again.
    if (u8Status == 2) {
      T_NAV_bDeleteWaypoint(u16Hold, TRUE);
      return;
    }
  }
  if (bStoreAgain) T_NAV_vSaveWaypoint(u16Hold, &restored, TRUE, FALSE);
}

// Applies one status from the controller to the flags, the database and the menus. Cases set the
// state and the tail publishes it, so a case should leave the switch by break; the one early
// return stands before it.
void T_GLIDRA_vStatusChange(U32 u32Status, U32 u32Param) {
  U16 u16Param = static_cast<U16>(u32Param);
  // Remembered before a case changes the flag, so that the tail can tell a navigation that starts
  // from one that goes on.
  const bool bNavOnEntry = s_bNavigationActive != FALSE;
  // A status 0 with a new parameter passes on to the tail and refreshes what it publishes.
  if (u32Status == 0 && u16Param == s_u16StatusParam) return;
  switch (u32Status) {
    case 0:
      break;
    case 1:  // GOWAYPT
    case 3: {  // GOPINHOLD
      if (s_bNavigationActive) {
        vClearAlarms();
        vStopPicture();
      }
      // Copied under the lock first, so the lock is not held during the call into navigation.
      POINT origin;
      {
        std::lock_guard<std::mutex> hold(s_pointLock);
        origin = s_tNavOriginPt;
      }
      T_NAV_bStartRouteWithWayptOrigin(u16Param, &origin);
      s_bNavigationActive = TRUE;
      s_bPlayBackActive = FALSE;
      T_GLIDRA_vMenuItem(GL_MENU_CANCEL_NAV, TRUE);
      // Values of GLMD written in this switch: 1 and 2 path to start and to end, 3 hold, 4
      // autopilot recording, 5 to a waypoint, 6 to a hold, 7 and 8 route to end and to start, 9
      // contour. 0 is no navigation.
      vPutU32("GLMD", u32Status == 1 ? 5 : 6);
      break;
    }
    case 2: {  // GOWAYPT_CANCEL
      s_bNavigationActive = FALSE;
      const POINT zero{0, 0};
      T_GLIDRA_vSetNavPoint(&s_tNavOriginPt, &zero);
      vClearAlarms();
      vStopPicture();
      T_GLIDRA_vMenuItem(GL_MENU_CANCEL_NAV, FALSE);
      break;
    }
    case 4:  // PINHOLD
      if (s_bNavigationActive) {
        if (s_bRouteActive) {
          // The route's picture stays while the hold pauses it.
          s_bNavigationActive = s_bRouteActive = FALSE;
        } else {
          vStopPicture();
          s_bNavigationActive = FALSE;
        }
        if (s_bPlayBackActive) {
          s_bPlayBackActive = FALSE;
          U_NAV_GLIDRA_vTrkqNavEnded();
        }
        vClearAlarms();
      }
      // The replaced value is also what the last line of this method remembers as the status
      // parameter.
      if (u16Param == LAST_SAVED_WAYPOINT) u16Param = s_u16LastSavedWaypt;
      s_u16LastSavedWaypt = u16Param;
      s_bNavigationActive = TRUE;
      s_bPinholdActive = TRUE;
      T_GLIDRA_vMenuItem(GL_MENU_PINHOLD_AT_VESSEL, FALSE);
      T_GLIDRA_vMenuItem(GL_MENU_CANCEL_NAV, TRUE);
      vPutU32("GLMD", 3);
      break;
    case 5:  // PINHOLD_SAVE
      vSaveTempWaypoint();
      break;
    case 6:  // PINHOLD_CANCEL
      T_GLIDRA_vCancelNavigationPause();
      s_bNavigationActive = FALSE;
      vStopPicture();
      T_GLIDRA_vMenuItem(GL_MENU_CANCEL_NAV, FALSE);
      break;
    case 7:  // TREKLA_TO_START
    case 8:  // TREKLA_TO_END
      if (s_bNavigationActive) {
        vClearAlarms();
        vStopPicture();
      }
      s_bNavigationActive = TRUE;
      s_bPlayBackActive = TRUE;
      T_GLIDRA_vMenuItem(GL_MENU_REVERSE_NAV, TRUE);
      T_GLIDRA_vMenuItem(GL_MENU_CANCEL_NAV, TRUE);
      // Status 7 makes the first point of the path its end point, status 8 the last.
      vSetEnd(u32Status == 7 ? s_tPathFirstPt : s_tPathLastPt);
      vPutU32("GLMD", u32Status == 7 ? 1 : 2);
      break;
    case 9:  // TREKLA_CANCEL
      s_bNavigationActive = s_bPlayBackActive = FALSE;
      T_GLIDRA_vCancelNavigationPause();
      vClearAlarms();
      vStopPicture();
      T_GLIDRA_vMenuItem(GL_MENU_CANCEL_NAV, FALSE);
      T_GLIDRA_vMenuItem(GL_MENU_REVERSE_NAV, FALSE);
      U_NAV_GLIDRA_vTrkqNavEnded();
      break;
    case 10: {  // TREKLA_REVERSE
      // The mode is read before it is overwritten. Mode 2, toward the end, turns into 1 with the
      // first point as the new end; any other mode turns into 2 with the last point.
      const bool bWasForward = u32Get("GLMD") == 2;
      vSetEnd(bWasForward ? s_tPathFirstPt : s_tPathLastPt);
      vPutU32("GLMD", bWasForward ? 1 : 2);
      U_NAV_GLIDRA_vTrkqNavReversed(bWasForward ? TRUE : FALSE, u16Param);
      break;
    }
    case 11:  // ROUTE_TO_START
    case 12:  // ROUTE_TO_END
      // Only parameter 0 clears the earlier picture; with another value it stays on the screen.
      if (u16Param == 0 && s_bNavigationActive) {
        vClearAlarms();
        vStopPicture();
      }
      s_bNavigationActive = s_bRouteActive = TRUE;
      T_GLIDRA_vMenuItem(GL_MENU_CANCEL_NAV, TRUE);
      T_GLIDRA_vMenuItem(GL_MENU_REVERSE_NAV, FALSE);
      vPutU32("GLMD", u32Status == 11 ? 8 : 7);
      break;
    case 13:  // ROUTE_REVERSE
      // Mode 7 becomes 8, and any other mode becomes 7.
      vPutU32("GLMD", u32Get("GLMD") == 7 ? 8 : 7);
      T_NAV_bReverseCurrentRoute();
      break;
    case 14:  // ROUTEPT_ARRIVAL
      T_NAV_vOnArrival(nullptr);
      break;
    case 15:  // SKIP_ROUTEPT
      T_NAV_vSkipCurrentRouteWaypoint();
      break;
    case 16:  // ROUTE_CANCEL
      vPutU32("INIP", 0);
      s_bNavigationActive = s_bRouteActive = FALSE;
      T_GLIDRA_vCancelNavigationPause();
      vClearAlarms();
      vEndRoute();
      T_GLIDRA_vMenuItem(GL_MENU_CANCEL_NAV, FALSE);
      break;
    case 17:  // FTCONTOUR
      if (s_bNavigationActive) {
        vClearAlarms();
        vStopPicture();
      }
      s_bNavigationActive = TRUE;
      s_bFTContourActive = TRUE;
      T_GLIDRA_vMenuItem(GL_MENU_CONTOUR, TRUE);
      vPutU32("GLMD", 9);
      break;
    case 18:  // FTCONTOUR_EXTEND
      // Extending is left to the side that started the contour, and a second request is ignored
      // while one is in progress.
      if (s_bFTCinitiator && !s_bExtendInProgress) {
        U_NAV_GLIDRA_vExtendFTC();
        s_bExtendInProgress = TRUE;
      }
      break;
    case 19:  // FTCONTOUR_REVERSE
      vPutU32("GLMD", 9);
      break;
    case 20:  // FTCONTOUR_CANCEL
      vClearAlarms();
      T_GLIDRA_vCancelNavigationPause();
      vStopPicture();
      U_NAV_GLIDRA_vOnFTCEnded();
      T_GLIDRA_vMenuItem(GL_MENU_CONTOUR, FALSE);
      // T_GLIDRA_vStartFollowContourData took the backtrack row away; it returns here if CTRE is
      // set.
      if (bFetchTrue(FCID("CTRE"))) T_GLIDRA_vMenuItem(GL_MENU_BACKTRACK, TRUE);
      s_bNavigationActive = s_bFTContourActive = s_bFTCinitiator = FALSE;
      break;
    case 21: {  // RECORDING
      const bool bOn = (u16Param & 0xFF) != 0;
      s_bRecordActive = bOn;
      if (!bOn) {
        T_GLIDRA_vCancelNavigationPause();
        U_NAV_GLIDRA_vTrkqRecordingEnded();
        T_GLIDRA_vRegister_Record_Menu(FALSE, TRUE);
        T_GLIDRA_vMenuItem(GL_MENU_STOP_RECORD_XPRESS, FALSE);
      } else {
        // A recording replaces a running navigation; the tail then sets the mode to 0.
        if (s_bNavigationActive) {
          vStopPicture();
          vClearAlarms();
          s_bNavigationActive = FALSE;
        }
        T_GLIDRA_vRegister_Record_Menu(FALSE, FALSE);
        T_GLIDRA_vMenuItem(GL_MENU_STOP_RECORD_XPRESS, TRUE);
      }
      vPutBool("GLRA", bOn ? TRUE : FALSE);
      break;
    }
    case 23: {  // AUTOPILOT
      // Without permission the request is treated as off, so GLAH becomes 0 below.
      if (!s_bNavAllowed) {
        s_bAutoPilotActive = FALSE;
        u16Param = 0;
      } else {
        s_bAutoPilotActive = (u16Param & 0xFF) != 0 ? TRUE : FALSE;
        // Switching the autopilot on ends the navigation under way, whether route, path or single
        // point.
        if (s_bAutoPilotActive && s_bNavigationActive) {
          vSetActiveName(nullptr);
          vPutU32("GLMD", 0);
          T_GLIDRA_vCancelNavigationPause();
          if (s_bRouteActive) {
            vPutU32("INIP", 0);
            vEndRoute();
            s_bRouteActive = FALSE;
          }
          if (s_bNavigationActive) vStopPicture();
          if (s_bPlayBackActive) {
            s_bPlayBackActive = FALSE;
            U_NAV_GLIDRA_vTrkqNavEnded();
          }
          s_bNavigationActive = FALSE;
          vClearAlarms();
          T_GLIDRA_vMenuItem(GL_MENU_CANCEL_NAV, FALSE);
        }
      }
      vPutU32("GLAH", u16Param);
      // GLAH is one higher than the value kept in GLAO, which leaves 0 free for off: a parameter
      // of 91 gives 90.
      if (s_bAutoPilotActive) vPutU32("GLAO", static_cast<U32>(u16Param) - 1);
      T_GLIDRA_vRegister_AutoPilot_Xpress(FALSE, s_bAutoPilotActive);
      break;
    }
    case 24:  // AUTOPILOT_RECORD
      s_bAutoPilotActive = TRUE;
      s_bRecordActive = true;
      vClearAlarms();
      vStopPicture();
      T_GLIDRA_vMenuItem(GL_MENU_STOP_RECORD_XPRESS, TRUE);
      T_GLIDRA_vRegister_AutoPilot_Xpress(FALSE, TRUE);
      vPutU32("GLMD", 4);
      break;
    case 26:  // CRUISECONTROL
      s_bCruiseControlActive = (u16Param & 0xFF) != 0 ? TRUE : FALSE;
      vPutBool("GLCA", s_bCruiseControlActive);
      break;
    case STATUS_DISCONNECTED:
    case STATUS_NAVIGATION_CANCELLED:
      vEndEverything(u32Status);
      break;
    case 28:  // TWR_ERASED
      // During an export the erase report is the signal to send the next stored item.
      if (s_bPreloadActive) T_GLIDRA_vPresetData();
      break;
    case 31:  // PINHOLD_RESUME
      // Parameter 0 ends the pause; any other value names the hold's waypoint and begins one.
      if (u16Param == 0) {
        T_GLIDRA_vCancelNavigationPause();
        if (s_bAutoPilotActive) vPutU32("GLAH", s_u32ResumeHeading);
      } else {
        if (u16Param == LAST_SAVED_WAYPOINT) u16Param = s_u16LastSavedWaypt;
        s_u16LastSavedWaypt = u16Param;
        if (s_bAutoPilotActive) {
          // Saved before GLAH is cleared, so that the resume can write the same heading again.
          s_u32ResumeHeading = u32Get("GLAH");
          vPutU32("GLAH", 0);
        }
        T_GLIDRA_vMenuItem(GL_MENU_PINHOLD_AT_VESSEL, FALSE);
        T_GLIDRA_vMenuItem(GL_MENU_RESUME_NAV, TRUE);
        // Unlike status 4, a pause leaves s_bNavigationActive as it was.
        s_bNavigationPaused = true;
        s_bPinholdActive = TRUE;
      }
      break;
    case 33: {  // PROP_LOCKOUT
      const BOOLEAN b = (u16Param & 0xFF) != 0 ? TRUE : FALSE;
      if (b != s_bInPropLockout) {
        s_bInPropLockout = b;
        vPutBool("GLPL", b);
        T_GLIDRA_bCheckNavAllowed();
      }
      break;
    }
    case 34: {  // COMMAND_LOCKOUT
      const BOOLEAN b = (u16Param & 0xFF) != 0 ? TRUE : FALSE;
      if (b != s_bInCmdLockout) {
        s_bInCmdLockout = b;
        // The propeller lockout may still be on when the command lockout ends, and GLPL has to go
        // on showing it.
        vPutBool("GLPL", b ? TRUE : s_bInPropLockout);
        T_GLIDRA_bCheckNavAllowed();
      }
      break;
    }
    case 35:  // MOTOR_STATE
      s_eMotorState = u16Param;
      vPutU32("GLMS", u16Param);
      break;
    default:
      break;
  }
  // The common tail.
  vPutBool("GLNO", s_bNavigationActive);
  // With no navigation the mode is reset to 0, so the cancelling cases need not write it.
  // Recording is offered unless one already runs.
  if (!s_bNavigationActive) {
    T_GLIDRA_vRegister_Record_Menu(FALSE, s_bRecordActive ? FALSE : TRUE);
    vPutU32("GLMD", 0);
  } else {
    if (s_bRecordActive) T_GLIDRA_vRegister_Record_Menu(FALSE, FALSE);
    // Start time, elapsed time and distance restart only when navigation goes from off to on;
    // moving on to another target while navigating keeps them running.
    if (!bNavOnEntry) {
      s_u32ActiveStartTime = u32Get("IDTM");
      H_DATABASE_bUpdateValueS32(FCID("IETM"), 0, P_LINK);
      H_DATABASE_bUpdateValueFloat(FCID("IDST"), 0.0f, P_LINK);
    }
  }
  s_u16StatusParam = u16Param;
}

// Sends a contour for the motor to follow. The points are scaled in the caller's own data, so
// passing the same data twice would multiply them by 36.
void T_GLIDRA_vStartFollowContourData(void* pFTCdata) {
  auto* t = static_cast<TREKLA*>(pFTCdata);
  if (t == nullptr || t->tHeader.nCount == 0) return;
  // The count in the header is bounded by the size of the point array before the loop uses it.
  const U32 n = std::min<U32>(t->tHeader.nCount, MAX_TREKLA_POINTS);
  for (U32 i = 0; i < n; i++) {
    t->aTrackPoints[i].x *= 6;
    t->aTrackPoints[i].y *= 6;
  }
  GMSG_GLDA_U_TREKLA payload{};
  if (!T_GLIDRA_bTreklaToGmsg(&payload, t, FALSE)) {
    // The conversion may have allocated points before it failed, so they are released on this way
    // out too.
    H_MEMORY_vFree(payload.daPoints.pData);
    return;
  }
  char acName[13] = {};
  // Twelve bytes in a zeroed array of 13 leave a terminator for the scan below, however long the
  // name is.
  memcpy(acName, t->tHeader.sName, 12);
  // Stays 0 when the name does not begin with a number.
  int nNumber = 0;
  sscanf(acName, "%d", &nNumber);
  char acActive[64];
  snprintf(acActive, sizeof acActive, "%s %d", Contour_Name[nCurrentLanguage()], nNumber);
  // Cut to 11 characters, so the 12-byte active name keeps its terminator.
  acActive[11] = '\0';
  vSetActiveName(acActive);
  payload.u32commFlags = 0x10;
  T_GLIDRA_vSendGmsgRequest(GMSG_ID_GLDA_U_FOLLOW_TREKLA, &DT_GLDA_U_TREKLA, &payload);
  T_GLIDRA_vMenuItem(GL_MENU_BACKTRACK, FALSE);
  // Lets a later status 18 extend this contour.
  s_bFTCinitiator = TRUE;
  H_MEMORY_vFree(payload.daPoints.pData);
}

void T_GLIDRA_vStartBackTrack(void) {
  if (!s_bRecordActive) {
    T_NAV_TWR_vCreateBackTrackTrkq(10.0f);
  } else {
    // A running recording has to be settled first; the backtrack is handed over as the step to
    // follow the confirmation.
    T_GLIDRA_vRecordConfirmation(POSTREC_START_BACKTRACK, TRUE);
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_GLIDRA_vSavePinhold(void) {
  // Once stored here, the temporary waypoint is forgotten, so a status 5 that comes back for this
  // command finds nothing to store again.
  vSaveTempWaypoint();
  T_GLIDRA_vSendGmsgCmdOneParam(GL_CMD_SAVE_PINHOLD, 0);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_GLIDRA_vBluetoothRemotePinhold(void) {
  // One button toggles: the current hold state decides between stop and start.
  T_GLIDRA_vSendGmsgCmdOneParam(s_bPinholdActive ? GL_CMD_STOP_PINHOLD : GL_CMD_START_PINHOLD, 0);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// ---- Queries --------------------------------------------------------------------------

void T_GLIDRA_vSetNavPoint(POINT* pWhere, const POINT* pPt) {
  std::lock_guard<std::mutex> hold(s_pointLock);
  *pWhere = *pPt;
}

namespace {
// The source is passed by reference so that its value is read after the lock is taken, not while
// the call is being made.
void vGetPoint(const POINT& from, POINT* pPt) {
  if (pPt == nullptr) return;
  std::lock_guard<std::mutex> hold(s_pointLock);
  *pPt = from;
}
}  // namespace

BOOLEAN T_GLIDRA_bIsGlidraNavigating(void) { return s_bNavigationActive; }
BOOLEAN T_GLIDRA_bIsNavigationPaused(void) { return s_bNavigationPaused ? TRUE : FALSE; }
BOOLEAN T_GLIDRA_bIsPinholdActive(void) { return s_bPinholdActive; }
U16 T_GLIDRA_u16GetPinholdIndex(void) { return s_u16LastSavedWaypt; }
BOOLEAN T_GLIDRA_bIsTreklaRecordActive(void) { return s_bRecordActive ? TRUE : FALSE; }
void T_GLIDRA_vSetTreklaRecordActive(BOOLEAN bActive) { s_bRecordActive = bActive != FALSE; }

void T_GLIDRA_vGetTreklaOriginPt(POINT* pPt) { vGetPoint(s_tNavOriginPt, pPt); }
void T_GLIDRA_vGetTreklaStartPt(POINT* pPt) { vGetPoint(s_tTreklaStartPt, pPt); }
void T_GLIDRA_vGetTreklaCurrentPt(POINT* pPt) { vGetPoint(s_tPathCurrentPt, pPt); }
void T_GLIDRA_vGetTreklaTargetPt(POINT* pPt) { vGetPoint(s_tTreklaTargetPt, pPt); }
void T_GLIDRA_vGetTreklaEndPt(POINT* pPt) {
  if (pPt == nullptr) return;
  vGetPoint(s_tTreklaEndPt, pPt);
  // The test runs on the caller's copy, so the lock is already released while navigation's path is
  // consulted.
  if (pPt->x != 0 || pPt->y != 0) return;
  // Until the motor's path is known here: the end of the path navigation holds.
  const ST_NAV_TREKLA_DATA* pNav = T_NAV_GLIDRA_pTrkqData();
  if (pNav == nullptr || pNav->pTrekla == nullptr) return;
  const U32 n = pNav->pTrekla->tHeader.nCount;
  // An empty path has no last point, and a count above the maximum would index past the array.
  // With 5 points the result is point 4, or point 0 when the path runs to its start.
  if (n == 0 || n > (U32)MAX_TREKLA_POINTS) return;
  *pPt = pNav->pTrekla->aTrackPoints[pNav->bToStart ? 0 : n - 1];
}
U16 T_GLIDRA_vGetTreklaTargetIndex(void) {
  std::lock_guard<std::mutex> hold(s_pointLock);
  return s_u16TreklaTargetIndex;
}
U32 T_GLIDRA_u32GetTreklaTotalDistFt(void) { return s_u32TotalDist; }
U32 T_GLIDRA_u32GetTreklaTravelDistFt(void) { return s_u32PathTraveled; }
U32 T_GLIDRA_u32GetGlidraRemainDistFt(void) { return s_u32DistRemaining; }
U32 T_GLIDRA_u32GetGlidraBearingDeg(void) { return s_u32Bearing; }

U16 T_GLIDRA_u16GetVersion(void) { return s_u16ControllerVersion; }
U16 T_GLIDRA_u16GetRemoteSwVersion(void) { return s_u16RemoteVersion; }
void T_GLIDRA_vSetSoftwareVersions(U16 u16Controller, U16 u16Remote) {
  s_u16ControllerVersion = u16Controller;
  s_u16RemoteVersion = u16Remote;
}
U32 T_GLIDRA_u32GetControllerAddress(void) { return s_u32ControllerAddress; }
void T_GLIDRA_vSetControllerAddress(U32 u32Address) { s_u32ControllerAddress = u32Address; }

// Writes 12 bytes whatever the length of the name, so the destination must hold them. A name that
// fills them arrives without a terminator.
void T_GLIDRA_vGetActiveStr(char* pacDestStr) {
  if (pacDestStr == nullptr) return;
  std::lock_guard<std::mutex> hold(s_pointLock);
  memcpy(pacDestStr, s_acActiveNameStr, sizeof s_acActiveNameStr);
}

void T_GLIDRA_vSetActiveStr(const char* pacStr) {
  // This takes s_pointLock itself. The mutex is not recursive, so the lock may not be held around
  // the call and is taken again below for the copy.
  vSetActiveName(pacStr);
  GMSG_GLDA_U_NAME_CHANGE m{};
  m.u32Command = GL_CMD_UPDATE_TREKLA_NAME;
  // One byte more than the stored name, to give the conversion a terminated string.
  char acName[13] = {};
  {
    std::lock_guard<std::mutex> hold(s_pointLock);
    memcpy(acName, s_acActiveNameStr, 12);
  }
  U_UNICODE_vFromVD(m.uName, acName, GLIDRA_NAME_UNITS, static_cast<U32>(nCurrentLanguage()));
  T_GLIDRA_vSendGmsgRequest(GMSG_ID_GLDA_U_NAME_CHANGE, &DT_GLDA_U_NAME_CHANGE, &m);
}

// ---- Status reports, transfers and the export ------------------------------------------

const char* const Export_Glidra_Success[NUM_LANGUAGES] = UI_TEXT(Export_Glidra_Success);

namespace {

// Small enough that adding the slack cannot overflow 32 bits.
constexpr U32 SCREENSHOT_MAX_BYTES = 4u * 1024 * 1024;
constexpr U32 SCREENSHOT_SLACK = 2048;

U8 s_u8PropThrust = 0;
U16 s_u16MotorHeading = 0;
U8 s_u8NgTrimPosition = 0;
U32 s_u32PercentStored = 0;
// The screenshot being received.
U8* s_pShotBuffer = nullptr;
// Room is the size of the block, length the size announced, offset the number of bytes received
// and so the place where the next piece must begin.
U32 s_u32ShotRoom = 0;
U32 s_u32ShotLength = 0;
U32 s_u32ShotOffset = 0;

// A value the controller reports, written with the link's subscription
// lifted so that it does not go back to the controller as a command.
void vPutFromMotor(FOURCHARID id, DB_DATA_TYPE v, bool bFloat) {
  H_DATABASE_vUnregisterMailbox(id, M_GLIDRA);
  if (bFloat)
    H_DATABASE_bUpdateValueFloat(id, v.fVal, P_LINK);
  else
    H_DATABASE_bUpdateValueU32(id, v.u32Val, P_LINK);
  H_DATABASE_bRegisterForDataWithConditions(id, M_GLIDRA, TRUE, FALSE, FALSE);
}

// A float item converted to the unit, rounded to a whole number; FALSE when
// not valid.
bool bRounded(const char (&id)[5], DATA_TYPE kind, UNIT_TYPE unit, S32* pValue) {
  float f = 0.0f;
  BOOLEAN bValid = FALSE;
  // The caller's value stays untouched when the item is missing, invalid or not finite.
  if (!H_DATABASE_bFetchFloat(FCID(id), &f, &bValid, nullptr) || !bValid || !std::isfinite(f)) return false;
  // Adding a half before the cast rounds: 12.6 becomes 13.1 and then 13. Results at or below zero
  // give 0, and very large ones stop at 2000000000 to fit the type.
  const double d = dConvertFromInternal(f, kind, unit) + 0.5;
  *pValue = d <= 0.0 ? 0 : d > 2e9 ? 2000000000 : static_cast<S32>(d);
  return true;
}

// Reports also count during start-up, before the controller is marked as found.
BOOLEAN bMotorLive(void) { return s_bUnitFound || s_bStartUp ? TRUE : FALSE; }

void vDropShot(void) {
  H_MEMORY_vFree(s_pShotBuffer);
  s_pShotBuffer = nullptr;
  s_u32ShotRoom = s_u32ShotLength = s_u32ShotOffset = 0;
}

// The wire carries degrees times 6000000: 282000000 is 47 degrees. The point may be used only if
// the flag comes back true.
POINT ptFromWire(S32 lat, S32 lon, bool* pbOk) {
  POSITION pos{lat / 6000000.0, lon / 6000000.0};
  POINT pt{0, 0};
  *pbOk = NV_bGood(nv_DegrToMeter(&pos, &pt));
  return pt;
}

void vPutHeading(const char (&id)[5], double d) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), static_cast<float>(d), P_LINK, D_HEADING, nullptr, DB_TIMEOUT_NEVER);
}
void vPutDistanceFt(const char (&id)[5], double dFeet) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), static_cast<float>(dConvertToInternal(dFeet, D_DISTANCE, U_FEET)),
                                    P_LINK, D_DISTANCE, nullptr, DB_TIMEOUT_NEVER);
}

}  // namespace

U32 T_GLIDRA_u32StatusAnswer(void) {
  S32 ft = 0, degF = 0;
  // The top bit marks a live answer. Depth in feet fills the low 12 bits and the temperature in
  // Fahrenheit seven bits from bit 16: 25 feet and 68 degrees give 0x80440019.
  U32 word = 0x80000000u;
  // 4095 is kept for no depth, so deeper readings stop at 4094: 5000 feet goes out as 4094.
  if (bRounded("IDEP", D_DEPTH, U_FEET, &ft))
    word |= (static_cast<U32>(ft) & 0xFFFF) >= 4095 ? 4094 : static_cast<U32>(ft) & 0xFFF;
  else
    word |= 0xFFF;
  // In the same way 127 means no temperature and higher readings stop at 126.
  if (bRounded("ITMP", D_TEMPERATURE, U_FAHRENHEIT, &degF))
    word |= ((static_cast<U32>(degF) & 0xFFFF) >= 127 ? 126u : static_cast<U32>(degF) & 0x7F) << 16;
  else
    word |= 127u << 16;
  return word;
}

BOOLEAN T_GLIDRA_bGmsgStatusReport(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* st = pMsgInfo != nullptr ? static_cast<const GMSG_GLIDRA_STATUS*>(pMsgInfo->pStructMsg) : nullptr;
  if (st == nullptr) return TRUE;
  // Stays 0 when the motor is not live, which differs from a live answer by its missing top bit.
  U32 word = 0;
  if (bMotorLive()) {
    vPutFromMotor(FCID("GLRP"), DB_VALUE_BITS32(st->u8PropStatus), false);
    s_u8PropThrust = st->u8PropThrust;
    // Thrust comes in half steps: 100 is written as 50.0.
    vPutFromMotor(FCID("GLPT"), DB_VALUE_FLOAT(st->u8PropThrust * 0.5f), true);
    s_u16MotorHeading = st->u16MotorHeading;
    s_u32TimeoutCounter = 0;
    word = T_GLIDRA_u32StatusAnswer();
  }
  T_GLIDRA_vGmsgReply(Mbox, pMsgInfo, GMSG_ID_GLIDRA_STATUS_ACK, &DT_UNSIGNED32, &word);
  return TRUE;
}

// Answers a list of motor values with one of our own readings. Ids it does not know are skipped.
BOOLEAN T_GLIDRA_bGmsgExtStatus(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* l = pMsgInfo != nullptr ? static_cast<const GMSG_GLIDRA_CFGLIST*>(pMsgInfo->pStructMsg) : nullptr;
  if (l == nullptr) return TRUE;
  // At most four items of two 32-bit values are written below; a fifth would need a larger block.
  // If the allocation fails, the incoming values are still taken and an empty list goes back.
  auto* items = static_cast<GMSG_GLIDRA_DBCONFIG*>(H_MEMORY_pvMallocNoWait(32));
  U32 n = 0;
  if (!bMotorLive()) {
    // The first item tells whether the motor counts as live, here 0 and in the other branch 1.
    if (items != nullptr) items[n++] = {0x20000001u, 0};
  } else {
    const U32 m = u32Items(l);
    for (U32 i = 0; i < m; i++) {
      const GMSG_GLIDRA_DBCONFIG& c = static_cast<const GMSG_GLIDRA_DBCONFIG*>(l->daConfigItems.pData)[i];
      switch (c.tConfigId) {
        case 0x40000001u:
          vPutFromMotor(FCID("GLRP"), DB_VALUE_BITS32((c.u32ConfigValu & 0xFF) != 0 ? 1 : 0), false);
          break;
        case 0x40000002u:
          s_u8PropThrust = static_cast<U8>(c.u32ConfigValu);
          vPutFromMotor(FCID("GLPT"), DB_VALUE_FLOAT(s_u8PropThrust * 0.5f), true);
          break;
        case 0x40000003u:
          s_u16MotorHeading = static_cast<U16>(c.u32ConfigValu);
          break;
        case 0x40000004u:
          s_u8NgTrimPosition = static_cast<U8>(c.u32ConfigValu);
          break;
        default:
          break;
      }
    }
    if (items != nullptr) {
      items[n++] = {0x20000001u, 1};
      S32 v = 0;
      // A reading that is not valid is left out of the list, so the count runs from one to four.
      if (bRounded("IDEP", D_DEPTH, U_FEET, &v)) items[n++] = {0x20000002u, static_cast<U32>(v)};
      if (bRounded("ITMP", D_TEMPERATURE, U_FAHRENHEIT, &v)) items[n++] = {0x20000003u, static_cast<U32>(v)};
      if (bRounded("IHDM", D_HEADING, U_DEG_TRUE, &v)) items[n++] = {0x20000004u, static_cast<U32>(v)};
    }
  }
  s_u32TimeoutCounter = 0;
  GMSG_GLIDRA_CFGLIST answer{0, n, {static_cast<int>(n), n > 0 ? items : nullptr}};
  // The answer goes to the sender's address with token 0.
  if (pMsgInfo->pMsgHeader != nullptr) {
    GMSG_ADDRESS to{};
    GMSG_vMakeSocketAddress(&to, pMsgInfo->u32PeerAddress, pMsgInfo->pMsgHeader->SrcAddress.u.Socket.u32Port);
    // The header belongs to the message, so its token is put back once the reply has gone out.
    const U64 token = pMsgInfo->pMsgHeader->u64Token;
    pMsgInfo->pMsgHeader->u64Token = 0;
    T_GLIDRA_vGmsgReply(Mbox, pMsgInfo, GMSG_ID_GLIDRA_EXT_STATUS_ACK, &DT_GLIDRA_CFGLIST, &answer);
    pMsgInfo->pMsgHeader->u64Token = token;
  }
  H_MEMORY_vFree(items);
  return TRUE;
}

BOOLEAN T_GLIDRA_bGmsgStatusChange(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* p = pMsgInfo != nullptr ? static_cast<const U32*>(pMsgInfo->pStructMsg) : nullptr;
  if (p == nullptr) return TRUE;
  // Status above, parameter below: 0x00040012 is status 4 with parameter 18.
  const U32 status = *p >> 16;
  T_GLIDRA_vStatusChange(status, *p & 0xFFFF);
  U32 u32Ok = 1;
  T_GLIDRA_vGmsgReply(Mbox, pMsgInfo, status == 29 ? GMSG_ID_GLIDRA_START_UPLOAD_ACK : GMSG_ID_GLIDRA_ACK,
                      &DT_UNSIGNED32, &u32Ok);
  return TRUE;
}

BOOLEAN T_GLIDRA_bGmsgOpStatus(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* o = pMsgInfo != nullptr ? static_cast<const GMSG_GLIDRA_OPSTATUS*>(pMsgInfo->pStructMsg) : nullptr;
  // Reports are ignored while nothing is navigated, recorded or steered, but are still
  // acknowledged below.
  if (o != nullptr && (s_bNavigationActive || s_bRecordActive || s_bAutoPilotActive)) {
    bool bOk = false;
    const POINT pt = ptFromWire(o->s32Lat, o->s32Lon, &bOk);
    s_u32PathTraveled = o->u32Distance1 / 10;
    s_u32Bearing = o->u32Bearing / 10;
    vPutDistanceFt("IDST", s_u32PathTraveled);
    switch (o->u32Command) {
      case GL_CMD_UPDATE_PLAYBACK: {
        s_u32DistRemaining = o->u32Distance2 / 10;
        vPutHeading("IBRG", s_u32Bearing);
        if (!bOk) {
          // No point to move the leg or the boat's place on the path to.
          log_me("T_GLIDRA_bGmsgOpStatus: progress at %d, %d is no position: the points stay", o->s32Lat, o->s32Lon);
          break;
        }
        double angle = 0.0;
        bool bAngle = false;
        POINT target, current;
        if (o->bNewTarget != 0) {
          {
            std::lock_guard<std::mutex> hold(s_pointLock);
            s_u16TreklaTargetIndex = static_cast<U16>(o->bNewTarget & 0xFFFF);
            // The old target becomes the origin of the new leg, so it must be copied before the
            // next line overwrites it.
            s_tNavOriginPt = s_tTreklaTargetPt;
            s_tTreklaTargetPt = pt;
          }
          // On a route the leg is left to navigation itself; otherwise its angle is worked out
          // from the old target to the new one.
          if (!s_bRouteActive) {
            POINT origin;
            {
              std::lock_guard<std::mutex> hold(s_pointLock);
              origin = s_tNavOriginPt;
            }
            if (NV_bGood(nv_RouteAngle(&origin, &pt, &angle))) {
              bAngle = true;
              vPutHeading("TRKQ", angle);
            }
            T_NAV_vUpdateGlidraOWT(pt, FALSE);
          }
        } else {
          // Without a new target the reported point is the boat's place on the path.
          T_GLIDRA_vSetNavPoint(&s_tPathCurrentPt, &pt);
        }
        if (s_bFTContourActive) {
          // No angle was worked out in this call, so the one last stored in TRKQ is used.
          if (!bAngle) {
            float trkq = 0.0f;
            H_DATABASE_bFetchFloat(FCID("TRKQ"), &trkq, nullptr, nullptr);
            angle = trkq;
          }
          {
            // Both points are read together under one lock, after the update above, so they belong
            // to the same report.
            std::lock_guard<std::mutex> hold(s_pointLock);
            current = s_tPathCurrentPt;
            target = s_tTreklaTargetPt;
          }
          POSITION a{}, b{};
          double nm = 0.0;
          if (NV_bGood(nv_MeterToDegr(&current, &a)) && NV_bGood(nv_MeterToDegr(&target, &b)) &&
              NV_bGood(nv_CalcDistance(&a, &b, s_u32Bearing, &nm))) {
            const double dist = dConvertToInternal(nm, D_DISTANCE, U_NAUT_MILES);
            // Adding 360 keeps the difference from going negative: 10 minus 350 gives 20. The
            // cross-track error is its sine times the distance to the target: at 30 degrees and
            // 100 feet it is 50 feet.
            const double diff = std::fmod(angle - s_u32Bearing + 360.0, 360.0);
            H_DATABASE_bUpdateEverythingFloat(FCID("IXTE"), static_cast<float>(std::sin(diff * M_PI / 180.0) * dist),
                                              P_LINK, D_DISTANCE, nullptr, DB_TIMEOUT_NEVER);
          }
        }
        break;
      }
      case GL_CMD_REVERSE_NAV: {
        POINT current{};
        if (bOk) {
          std::lock_guard<std::mutex> hold(s_pointLock);
          s_u16TreklaTargetIndex = static_cast<U16>(o->bNewTarget & 0xFFFF);
          s_tTreklaTargetPt = pt;
          current = s_tPathCurrentPt;
          // After a reversal the leg begins where the boat is, so its place becomes both origin
          // and start.
          s_tNavOriginPt = s_tTreklaStartPt = current;
        } else {
          log_me("T_GLIDRA_bGmsgOpStatus: reversal toward %d, %d, no position: the leg stays", o->s32Lat, o->s32Lon);
        }
        // Bearing and distance do not depend on the position and are written even when that is
        // unusable.
        vPutHeading("IBRG", s_u32Bearing);
        s_u32DistRemaining = o->u32Distance2 / 10;
        vPutDistanceFt("IDTG", s_u32DistRemaining);
        if (bOk && !s_bRouteActive) {
          double angle = 0.0;
          if (NV_bGood(nv_RouteAngle(&current, &pt, &angle))) vPutHeading("TRKQ", angle);
          T_NAV_vUpdateGlidraOWT(current, FALSE);
        }
        // Contour is tested before route, and a plain path is what remains. The lock has been
        // released by now; that is needed, because status 10 takes it to set the end point.
        T_GLIDRA_vStatusChange(s_bFTContourActive ? 19 : s_bRouteActive ? 13 : 10, o->bNewTarget & 0xFFFF);
        break;
      }
      case GL_CMD_UPDATE_RECORD:
        // In a recording report the second distance field carries the share of storage used, not a
        // distance.
        s_u32PercentStored = o->u32Distance2;
        if (bOk) U_NAV_GLIDRA_vTrkqRecordPoint(&pt);
        break;
      case GL_CMD_UPDATE_WAYPOINT:
      case GL_CMD_UPDATE_AUTOPILOT:
      case GL_CMD_UPDATE_PINHOLD:
        vPutHeading("IBRG", s_u32Bearing);
        break;
      default:
        break;
    }
  }
  U32 u32Ok = 1;
  T_GLIDRA_vGmsgReply(Mbox, pMsgInfo, GMSG_ID_GLIDRA_ACK, &DT_UNSIGNED32, &u32Ok);
  return TRUE;
}

// Receives a picture in three steps: 0 announces its length, 1 brings a piece, 2 ends it and hands
// it on for storing.
BOOLEAN T_GLIDRA_bGmsgScreenshot(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* s = pMsgInfo != nullptr ? static_cast<const GMSG_GLIDRA_SCREENSHOT*>(pMsgInfo->pStructMsg) : nullptr;
  if (s == nullptr) return TRUE;
  switch (s->u32SubCmd) {
    case 0:
      // A new announcement discards a picture left unfinished. In this step the offset field
      // carries the total length.
      vDropShot();
      // The announced length is the controller's: capped, and its block never wraps.
      if (s->u32Offset == 0 || s->u32Offset > SCREENSHOT_MAX_BYTES) {
        log_me("T_GLIDRA_bGmsgScreenshot: a picture of %u bytes refused", s->u32Offset);
        break;
      }
      s_pShotBuffer = static_cast<U8*>(H_MEMORY_pvMallocExternal(s->u32Offset + SCREENSHOT_SLACK));
      if (s_pShotBuffer == nullptr) {
        log_me("T_GLIDRA_bGmsgScreenshot: no room for a picture of %u bytes", s->u32Offset);
        break;
      }
      s_u32ShotRoom = s->u32Offset + SCREENSHOT_SLACK;
      s_u32ShotLength = s->u32Offset;
      s_u32ShotOffset = 0;
      break;
    case 1: {
      const U32 n = s->daData.nMembers > 0 ? static_cast<U32>(s->daData.nMembers) : 0;
      // Pieces must follow one another without gap or repeat and fit the announced length. With
      // 600 of 1000 bytes received, 400 bytes at 600 are taken, 401 are dropped. The subtraction
      // cannot wrap, as the offset stays within the length.
      if (s_pShotBuffer == nullptr || s->daData.pData == nullptr || n == 0 || s->u32Offset != s_u32ShotOffset ||
          n > s_u32ShotLength - s_u32ShotOffset || s_u32ShotOffset + n > s_u32ShotRoom) {
        log_me("T_GLIDRA_bGmsgScreenshot: piece of %u bytes at %u dropped", n, s->u32Offset);
        break;
      }
      memcpy(s_pShotBuffer + s_u32ShotOffset, s->daData.pData, n);
      s_u32ShotOffset += n;
      break;
    }
    case 2:
      // An incomplete picture is not passed on.
      if (s_pShotBuffer != nullptr && s_u32ShotOffset == s_u32ShotLength) {
        auto* m = static_cast<MSG_GLIDRA_SCREENSHOT*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_GLIDRA_SCREENSHOT)));
        if (m != nullptr) {
          memset(static_cast<void*>(m), 0, sizeof *m);
          m->header.Cmd = CMD_ID_GLIDRA_SCREENSHOT;
          m->u32Length = s_u32ShotLength;
          m->pData = s_pShotBuffer;
          if (U_CLIENT_bPost(M_MMC, m, 3)) {
            // The receiver now owns the buffer; clearing the pointer keeps the clean-up below from
            // freeing it.
            s_pShotBuffer = nullptr;
          } else {
            // Only the message is freed here; the picture is still ours and goes with the clean-up
            // below.
            H_MEMORY_vFree(m);
          }
        }
      } else if (s_pShotBuffer != nullptr) {
        log_me("T_GLIDRA_bGmsgScreenshot: %u of %u bytes came, the picture is dropped", s_u32ShotOffset,
               s_u32ShotLength);
      }
      vDropShot();
      break;
    default:
      break;
  }
  return TRUE;
}

// Sends one item of the export per call, waypoints first and then paths. Each acknowledgement
// calls it again, and the two counters in the list keep the place.
void T_GLIDRA_vPresetData(void) {
  GL_MULTIPOINT_DATA* l = s_ptMultiPtData;
  if (l == nullptr) return;
  // An item that cannot be sent is passed over at once: the export goes on.
  while (l->paWayptList != nullptr && l->nWayptSent < std::min(l->nWayptCount, l->nWayptRoom)) {
    // The counter moves on before the item is tried, so one that fails is not tried again.
    const U16 idx = l->paWayptList[l->nWayptSent++];
    GMSG_GLDA_U_WAYPOINT payload{};
    bool bOk = false;
    {
      L_MUTEX_Hold hold(RES_NAV_DATA);
      const WAYPOINT* w = T_NAV_pGetWaypoint(idx);
      bOk = w != nullptr && w->u8Status >= WPT_STATUS_SAVED && w->u8Status <= WPT_STATUS_MOB &&
            T_GLIDRA_bWayptToGmsg(&payload, w);
    }
    // The payload was filled under the lock, so sending needs no hold on the navigation data.
    if (bOk) {
      T_GLIDRA_vSendGmsgRequest(GMSG_ID_GLDA_U_STORE_WAYPOINT, &DT_GLDA_U_WAYPOINT, &payload);
      return;
    }
    log_me("T_GLIDRA_vPresetData: waypoint %u not sent, the export goes on", idx);
  }
  while (l->paTrkqList != nullptr && l->nTrkqSent < std::min(l->nTrkqCount, l->nTrkqRoom)) {
    const U16 idx = l->paTrkqList[l->nTrkqSent++];
    GMSG_GLDA_U_TREKLA payload{};
    bool bOk = false;
    {
      L_MUTEX_Hold hold(RES_NAV_DATA);
      const TREKLA* t = T_NAV_pGetTrekla(idx);
      bOk = t != nullptr && t->tHeader.nCount != 0 && T_GLIDRA_bTreklaToGmsg(&payload, t, TRUE);
    }
    if (bOk) T_GLIDRA_vSendGmsgRequest(GMSG_ID_GLDA_U_STORE_TREKLA, &DT_GLDA_U_TREKLA, &payload);
    // The converted points are released whether the path was sent or not.
    H_MEMORY_vFree(payload.daPoints.pData);
    if (bOk) return;
    log_me("T_GLIDRA_vPresetData: path %u not sent, the export goes on", idx);
  }
  // Reached when both lists are used up: they are freed, the export flag is cleared and success is
  // shown.
  vFreeLists(s_ptMultiPtData);
  s_ptMultiPtData = nullptr;
  s_bPreloadActive = FALSE;
  T_NAV_ALARM_vSetNavUIRawNote(Export_Glidra_Success[nCurrentLanguage()]);
}

BOOLEAN T_GLIDRA_bGmsgPresetData(MBOX, GMSG_INFO*, void*, void*) {
  // An acknowledgement of a stored item sends the next one (none while no export runs).
  if (s_bPreloadActive) T_GLIDRA_vPresetData();
  return TRUE;
}

// ---- The navigation a path, contour or route from the motor starts ----------------------

void T_GLIDRA_vSetActiveName(const char* pcName) { vSetActiveName(pcName); }

void T_GLIDRA_vSetPathNavigation(POINT tOrigin, POINT tFirst, POINT tLast, POINT tStart, U16 u16Target,
                                 POINT tTarget, U32 u32RemainFt) {
  {
    // One lock covers the whole set, so a reader that fetches a single point gets a whole one, and
    // current and start begin at the same place.
    std::lock_guard<std::mutex> hold(s_pointLock);
    s_tNavOriginPt = tOrigin;
    s_tPathFirstPt = tFirst;
    s_tPathLastPt = tLast;
    s_tTreklaStartPt = s_tPathCurrentPt = tStart;
    s_u16TreklaTargetIndex = u16Target;
    s_tTreklaTargetPt = tTarget;
  }
  s_u32DistRemaining = u32RemainFt;
}

void T_GLIDRA_vSetNavOrigin(POINT tOrigin, U32 u32TotalFt) {
  T_GLIDRA_vSetNavPoint(&s_tNavOriginPt, &tOrigin);
  s_u32TotalDist = u32TotalFt;
}

// Setting bearing and track to the same angle with no cross-track error starts the leg with the
// boat exactly on its line.
void T_GLIDRA_vSetNavBearing(float fDegrees) {
  vPutHeading("IBRG", fDegrees);
  vPutHeading("TRKQ", fDegrees);
  H_DATABASE_bUpdateEverythingFloat(FCID("IXTE"), 0.0f, P_LINK, D_DISTANCE, nullptr, DB_TIMEOUT_NEVER);
}
