// GLIDRATASK: the link task of the trolling-motor controller, its message
// map, its one-second tick, the settings it forwards and its announcement.
#include "motorlink/t_glidra.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "common/datadict.h"
#include "common/db_msg.h"
#include "common/gmsg_ids.h"
#include "common/gsocket.h"
#include "common/menu_priority.h"
#include "common/service.h"
#include "common/u_gmsg.h"
#include "common/ui_text.h"
#include "graphics/u_view.h"
#include "kernel/l_clock.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_options.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "kernel/l_timer.h"
#include "motorlink/gmsg_glidra.h"
#include "motorlink/t_glidra_link.h"
#include "motorlink/u_glcrypt.h"
#include "motorlink/u_nav_glidra.h"
#include "nav/t_nav_conf.h"
#include "nav/t_nav_glidra.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_views.h"
#include "platform/dd_netif.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/t_startup_texts.h"
#include "system/u_convert.h"
#include "platform/u_reset.h"
#include "ui/u_menu.h"
#include "graphics/g_icons.h"
#include "ui/u_texts.h"
#include "ui/t_menu.h"
#include "nav/t_nav_menu.h"

extern const char* const Glidra[NUM_LANGUAGES] = UI_TEXT(Glidra);
extern const char* const Glidra_Navigation[NUM_LANGUAGES] = UI_TEXT(Glidra_Navigation);
const char* const Glidra_BackTrack[NUM_LANGUAGES] = UI_TEXT(Glidra_BackTrack);
const char* const Pinhold_At_Cursor[NUM_LANGUAGES] = UI_TEXT(Pinhold_At_Cursor);
const char* const Mark_Pinhold[NUM_LANGUAGES] = UI_TEXT(Mark_Pinhold);
const char* const Record_Trekla[NUM_LANGUAGES] = UI_TEXT(Record_Trekla);
const char* const Stop_Recording_Trekla[NUM_LANGUAGES] = UI_TEXT(Stop_Recording_Trekla);
extern const char* const Confirm_Crt_Trkq_Save[NUM_LANGUAGES] = UI_TEXT(Confirm_Crt_Trkq_Save);

// The link's state, shared by the task's files (t_glidra_link.h).
namespace glidra_link {
// Null until vStartTimer succeeds; a non-null value makes later CMD_ID_RUN_SYSTEM messages leave
// the running timer alone.
TIMER_INFO* s_pGlidraTimer = nullptr;
// While true, T_GLIDRA_vHandleTimer counts silent seconds and T_GLIDRA_bPeerAccepted refuses a
// registration from another address.
std::atomic<bool> s_bUnitFound{false};
BOOLEAN s_bRegistered = FALSE;  // a controller told its address (registration)
// Ticks counted while a controller is found; T_GLIDRA_vHandleTimer drops the connection once the
// count passes SILENT_SECONDS_KEPT.
std::atomic<U32> s_u32TimeoutCounter{0};
// Destination of T_GLIDRA_vSendGmsgRequest and the address T_GLIDRA_bPeerAccepted compares with.
// It means something only while s_bRegistered is set; T_GLIDRA_vInit zeroes it.
GMSG_ADDRESS s_sGlidraAddress;
U32 s_u32SystemState = 0;
BOOLEAN s_bNavEnabled = FALSE;
std::atomic<bool> s_bNavAllowed{false};
BOOLEAN s_bStartUp = FALSE;
BOOLEAN s_bPreviouslyFound = FALSE;
BOOLEAN s_bFirstTimeFound = FALSE;
BOOLEAN s_bNavSyncRequested = FALSE;
BOOLEAN s_bInCmdLockout = FALSE;
BOOLEAN s_bInPropLockout = FALSE;
U32 s_eMotorType = 0;
// The display-side recording.
std::atomic<bool> s_bRecordActive{false};
BOOLEAN s_bFFrecord = FALSE;
std::atomic<U32> s_u32TreklaRecordCount{0};
// The last position stored, not the last one sampled: vSampleRecording measures from here and
// moves it only when a point is kept.
POINT s_tTreklaLastPt;
POINT s_tTreklaCurrentPt;
// Whole metres: each leg is cut to an integer before it is added, so a leg of 12.7 m adds 12.
U32 s_u32DistTraveled = 0;
// The FCID_IDTM value at the start of the activity; the tick publishes the current FCID_IDTM minus
// this as the elapsed time.
U32 s_u32ActiveStartTime = 0;
BOOLEAN s_bPinholdActive = FALSE;
BOOLEAN s_bFTContourActive = FALSE;
RECORD_CONFIRM_OPTIONS s_eRecordConfirmation = POSTREC_JUST_CONFIRM;
U32 s_u32ConfirmFlags = 0;
U32 s_u32ConfirmIndex = 0;
U32 s_u32ConfirmSubIndex = 0;
void* s_pConfirmContour = nullptr;
GL_MULTIPOINT_DATA* s_ptMultiPtData = nullptr;
BOOLEAN s_bPreloadActive = FALSE;
BOOLEAN s_bMultiDeleteActive = FALSE;
BOOLEAN s_bExtendInProgress = FALSE;
BOOLEAN s_bUploadActive = FALSE;
U32 s_PinholdStatusRestore = 0;
U16 s_u16TempWaypt = 0xFFFF;
BOOLEAN s_bRouteIsTemporary = FALSE;
BOOLEAN s_bRouteFromUnified = FALSE;
U16 s_u16ActiveRouteNdx = 0xFFFF;
}  // namespace glidra_link

using namespace glidra_link;

namespace {

constexpr FOURCHARID FCID_TGL2 = FCID("TGL2");
constexpr FOURCHARID FCID_CCST = FCID("CCST");
constexpr FOURCHARID FCID_ISLP = FCID("ISLP");
constexpr FOURCHARID FCID_IERD = FCID("IERD");
constexpr FOURCHARID FCID_IDTM = FCID("IDTM");
constexpr FOURCHARID FCID_IETM = FCID("IETM");
constexpr FOURCHARID FCID_ILAT = FCID("ILAT");
constexpr FOURCHARID FCID_ILON = FCID("ILON");
constexpr FOURCHARID FCID_GLRP = FCID("GLRP");
constexpr FOURCHARID FCID_GLPT = FCID("GLPT");
constexpr FOURCHARID FCID_GLUF = FCID("GLUF");
constexpr FOURCHARID FCID_GLMS = FCID("GLMS");
constexpr FOURCHARID FCID_SICT = FCID("SICT");
constexpr FOURCHARID FCID_SINE = FCID("SINE");
constexpr FOURCHARID FCID_SIUF = FCID("SIUF");
constexpr FOURCHARID FCID_SIAA = FCID("SIAA");
constexpr FOURCHARID FCID_SIOC = FCID("SIOC");
constexpr FOURCHARID FCID_SIAP = FCID("SIAP");
constexpr FOURCHARID FCID_SIBT = FCID("SIBT");
constexpr FOURCHARID FCID_SINC = FCID("SINC");
constexpr FOURCHARID FCID_SATO = FCID("SATO");
constexpr FOURCHARID FCID_SIAU = FCID("SIAU");
constexpr FOURCHARID FCID_SIID = FCID("SIID");
constexpr FOURCHARID FCID_SWID = FCID("SWID");
constexpr FOURCHARID FCID_ICAC = FCID("ICAC");
constexpr FOURCHARID FCID_ICWP = FCID("ICWP");
constexpr FOURCHARID FCID_CTRE = FCID("CTRE");
constexpr FOURCHARID FCID_IPFI = FCID("IPFI");

constexpr U32 P_START_DEFAULT = 14;  // defaults written at start
constexpr U32 SILENT_SECONDS_KEPT = 19;  // the 20th silent second loses the controller
constexpr U32 RECORD_POINTS = MAX_TREKLA_POINTS;
// The least distance between two stored points; a sample nearer than this to the last stored one
// is dropped.
constexpr float RECORD_SPACING_M = 10.0f;
constexpr U32 STATE_POINT_OF_SALE_VALUE = STATE_POINT_OF_SALE;
// The size of both the working buffer and s_acRegisteredURL, so copying the announced URL from one
// to the other cannot cut it short.
constexpr int URL_BLOCK = 256;
constexpr const char* SERVICE_ATTRIBUTES = "(SupportsVestrel=true)";


// The list is passed without a length, so the closing 0 must stay last.
const SEMA s_aWaitList[] = {SEMA_TIMER_GLIDRA, SEMA_MBOX_GLIDRA, 0};

// Set only when the URL is announced and the endpoint is open; with one of the two missing it
// stays FALSE and the next tick tries again.
BOOLEAN s_bServiceRegistered = FALSE;
U32 s_u32RegisteredIP = 0;
// The URL exactly as it was announced. Withdrawing it after an address change needs the old
// string, which can no longer be built from the new address.
char s_acRegisteredURL[URL_BLOCK];
U32 s_u32EndpointFailedIP = 0;  // the address whose endpoint would not open (logged once)
BOOLEAN s_bNoAddressSaid = FALSE;  // "no address yet" logged since the last address
// Null selects U_GMSG_bSendMsgNoReply; a function set by T_GLIDRA_vSetSender takes over both
// requests and answers.
T_GLIDRA_SEND_FP s_pfSend = nullptr;
BOOLEAN s_bAnnounce = TRUE;

// The one way out for T_GLIDRA_vSendGmsgRequest and T_GLIDRA_vGmsgReply, so a replaced sender sees
// both. Requests pass token 0, answers pass the token of the message they answer.
BOOLEAN bSend(MBOX Mailbox, const GMSG_ADDRESS* pDst, U32 eMsgId, const G_DATA_TYPE* pDataType, void* pData,
              U64 u64Token) {
  if (s_pfSend != nullptr) return s_pfSend(Mailbox, pDst, eMsgId, pDataType, pData, u64Token);
  return U_GMSG_bSendMsgNoReply(Mailbox, pDst, eMsgId, pDataType, pData, u64Token);
}




// The endpoint's port: 50944, or PELVAR_GLIDRA_PORT (units side by side on
// one machine in tests).
U16 u16OwnPort(void) { return L_OPTIONS_u16PortFromEnv("PELVAR_GLIDRA_PORT", GLIDRA_GMSG_PORT); }

// Turns feet into the database's internal distance unit, narrowed to the float that the distance
// settings are stored as.
float fFeet(double dFeet) { return static_cast<float>(dConvertToInternal(dFeet, D_DISTANCE, U_FEET)); }

// ---- Least forms of what the status, exchange and recording parts build ----------------


// ---- Sends to the controller --------------------------------------------------------------


void T_GLIDRA_vSetAutoUpload(BOOLEAN bFlag) {
  // The setting is passed on as 1 or 0 in both cases and before the upload starts; switching off
  // does no more than this.
  T_GLIDRA_vSetConfigItem(FCID_SIAU, bFlag ? 1u : 0u);
  if (bFlag) T_GLIDRA_vStartAutoUpload();
}


// ---- Express items over the chart views -----------------------------------------------

// The express items the link has in the menus: each is added or taken away
// only when that changes (the menus of an open view are rebuilt on every
// change, which a cursor moving over the chart would cause each time).
// The recording's save and discard change them from the task that shows
// the navigation's questions: the list has its own small lock.
std::vector<LANG_TEXT> s_aShownXpress;
std::mutex s_xpressLock;
// Whether "Record Trekla" is in the main menu. T_GLIDRA_vRegister_Record_Menu keeps it, and it is
// false while the stop item stands there instead; the FCID_IPFI notice compares with it to avoid
// rebuilding the menu.
bool s_bRecordItemShown = false;

// An express item: in the navigation's panes, or once for every view
// (bAll), with its icon and confirmation; fLimits: a slider on that item.
struct XPRESS_ITEM {
  // Also the item's identity in s_aShownXpress: the table's address is compared, not the words, so
  // two items sharing one text table would count as one.
  LANG_TEXT pText;
  MENU_PRIORITY ePriority;
  // Not used for a slider, which is why kContourOffset leaves it null.
  MENU_FUNCTION pfAction;
  const ICON* pIcon;
  BOOLEAN bConfirm;
  bool bAll;
  // The database item the slider works on; read only when pLimits is given.
  FOURCHARID tSliderItem;
  // Non-null makes the item a slider in the navigation panes. The bAll branch does not look at it,
  // so a slider must have bAll false.
  const MENU_LIMITS* pLimits;
};

// Adds or removes one item, keeping s_aShownXpress in step with the menus. The lock is held
// through the menu calls, so two tasks cannot interleave a check with the other's change. The
// mutex is not recursive: nothing called from here may come back into vXpress or vRegisterXpress.
void vXpress(const XPRESS_ITEM& x, BOOLEAN bRemove) {
  std::lock_guard<std::mutex> hold(s_xpressLock);
  const auto at = std::find(s_aShownXpress.begin(), s_aShownXpress.end(), x.pText);
  const bool bShown = at != s_aShownXpress.end();
  // Nothing to do when the item already is as asked: shown and to be added (true == true), or
  // absent and to be removed (false == false).
  if (bShown == !bRemove) return;
  if (bRemove)
    s_aShownXpress.erase(at);
  else
    s_aShownXpress.push_back(x.pText);
  // Items for every view have a single registration under USED_BY_ALL, so they must not reach the
  // loop over the panes below.
  if (x.bAll) {
    if (bRemove)
      U_MENU_bUnregisterHotMenuItem(x.pText, USED_BY_ALL, SPLIT_FULL_WINDOW);
    else
      U_MENU_bRegisterHotActionMenu(x.pText, x.pIcon, x.ePriority, x.pfAction, x.bConfirm, M_BASIC, USED_BY_ALL,
                                    SPLIT_FULL_WINDOW);
    return;
  }
  // Adding and removing walk the same pane list, so each pane that received the item also loses
  // it.
  for (const VIEW_AND_SPLIT& v : s_aNavViews) {
    if (bRemove) {
      // For a slider this call comes first, while the item is still registered.
      if (x.pLimits != nullptr) T_MENU_vRemoveHotMenuListIfActive(x.pText);
      U_MENU_bUnregisterHotMenuItem(x.pText, v.eView, v.eSplit);
    } else if (x.pLimits != nullptr) {
      U_MENU_bRegisterHotImmediateSliderMenu(x.pText, x.pIcon, x.ePriority, x.tSliderItem, x.pLimits, nullptr, nullptr,
                                             nullptr, M_BASIC, v.eView, v.eSplit);
    } else {
      U_MENU_bRegisterHotActionMenu(x.pText, x.pIcon, x.ePriority, x.pfAction, x.bConfirm, M_BASIC, v.eView, v.eSplit);
    }
  }
}

// The short form of vXpress, for items with no icon, no confirmation and no slider. It uses the
// same list and lock, so an item added here and one added by vXpress are held to the same rule of
// one registration.
void vRegisterXpress(LANG_TEXT pText, MENU_PRIORITY ePriority, MENU_FUNCTION pfAction, BOOLEAN bRemove) {
  std::lock_guard<std::mutex> hold(s_xpressLock);
  const auto at = std::find(s_aShownXpress.begin(), s_aShownXpress.end(), pText);
  const bool bShown = at != s_aShownXpress.end();
  if (bShown == !bRemove) return;
  if (bRemove)
    s_aShownXpress.erase(at);
  else
    s_aShownXpress.push_back(pText);
  // The panes whose express menus carry the navigation items.
  for (const VIEW_AND_SPLIT& v : s_aNavViews) {
    if (bRemove)
      U_MENU_bUnregisterHotMenuItem(pText, v.eView, v.eSplit);
    else
      U_MENU_bRegisterHotActionMenu(pText, nullptr, ePriority, pfAction, FALSE, M_BASIC, v.eView, v.eSplit);
  }
}

// The argument is bRemove: FALSE adds the item and TRUE takes it away, the opposite sense of bAdd
// in T_GLIDRA_vMenuItem.
void T_GLIDRA_vRegister_BackTrack_Xpress(BOOLEAN bRemove) {
  vRegisterXpress(Glidra_BackTrack, MENU_GLXPRESS_BACKTRACK, T_GLIDRA_vStartBackTrack, bRemove);
}
void T_GLIDRA_vRegister_PinholdHere_Xpress(BOOLEAN bRemove) {
  vRegisterXpress(Pinhold_At_Cursor, MENU_GLXPRESS_PINHOLD_HERE, T_GLIDRA_vPinholdHere, bRemove);
}
void T_GLIDRA_vRegister_MarkPinhold_Xpress(BOOLEAN bRemove) {
  vRegisterXpress(Mark_Pinhold, MENU_GLXPRESS_MARK_PINHOLD, T_GLIDRA_vMarkPinhold, bRemove);
}

// ---- Settings changes -----------------------------------------------------------------

void T_GLIDRA_vHandleNewData(const MESSAGE_NEW_DATA* p) {
  // The integer reading of the value, used by most cases; FCID_SIBT and FCID_GLPT read fVal
  // instead.
  const U32 v = p->dbValue.u32Val;
  // The permission as it was when the notice arrived. The FCID_SINE case does not use this copy:
  // it reads s_bNavAllowed again after T_GLIDRA_bCheckNavAllowed.
  const BOOLEAN bAllowed = s_bNavAllowed ? TRUE : FALSE;
  switch (p->FourCharId) {
    case FCID_CCST:
      s_u32SystemState = v;
      break;
    case FCID_IERD:
      // Only the value 0 is acted on here, as the loss of the controller; a non-zero value has no
      // effect in this case.
      if (v == 0) T_GLIDRA_vHandleUnitFound(FALSE);
      break;
    case FCID_SINE:
      // Only the low byte of a yes/no item counts: 0x0001 is on, while 0x0100 would be off.
      s_bNavEnabled = (v & 0xFF) != 0 ? TRUE : FALSE;
      // The settings are sent again only to a controller that is present, and s_bStartUp is set
      // before the exchange begins.
      if (s_bUnitFound && s_bNavEnabled) {
        s_bStartUp = TRUE;
        T_GLIDRA_vGlidraConfigSync();
      }
      // When the check returns true, the outcome goes one of two ways: a sync command to the
      // controller if navigation is now allowed, or a local change to the cancelled status if it
      // is not.
      if (T_GLIDRA_bCheckNavAllowed()) {
        if (s_bNavAllowed)
          T_GLIDRA_vSendGmsgCmdOneParam(GL_CMD_SYNC_NAVIGATION, TRUE);
        else
          T_GLIDRA_vStatusChange(STATUS_NAVIGATION_CANCELLED, 0);
      }
      break;
    case FCID_SWID:
    case FCID_SIID:
      // These two identity settings are forwarded only while navigation is allowed; the settings
      // in the next group go out without that condition.
      if (bAllowed) T_GLIDRA_vSetConfigItem(p->FourCharId, v);
      break;
    case FCID_SIAA:
    case FCID_SINC:
    case FCID_SIOC:
    case FCID_SIAP:
      T_GLIDRA_vSetConfigItem(p->FourCharId, v);
      break;
    case FCID_SATO:
      T_GLIDRA_vSetConfigItem(p->FourCharId, v & 0xFF);
      break;
    case FCID_SIBT:
      // Sent as whole thousandths of the internal distance unit with the rest cut off: 1.5 becomes
      // 1500.
      T_GLIDRA_vSetConfigItem(p->FourCharId, static_cast<U32>(p->dbValue.fVal * 1000.0f));
      break;
    case FCID_SIAU:
      // Goes through T_GLIDRA_vSetAutoUpload rather than straight to the controller, because
      // switching on must also start the upload.
      T_GLIDRA_vSetAutoUpload((v & 0xFF) != 0 ? TRUE : FALSE);
      break;
    case FCID_GLRP:
      T_GLIDRA_vSendGmsgCmdOneParam(GL_CMD_SET_PROP, v & 0xFF);
      break;
    case FCID_GLPT:
      // Thrust travels in half steps, as in GMSG_GLIDRA_STATUS, and is rounded rather than cut:
      // 7.5 becomes 15, and 3.3 gives 6.6 and so 7.
      T_GLIDRA_vSendGmsgCmdOneParam(GL_CMD_SET_THRUST, static_cast<U32>(rintf(p->dbValue.fVal * 2.0f)));
      break;
    case FCID_CTRE:
      // The condition covers the whole expression before the question mark: a non-zero value
      // together with the permission yields FALSE, which adds the item; anything else removes it.
      T_GLIDRA_vRegister_BackTrack_Xpress(v != 0 && bAllowed ? FALSE : TRUE);
      break;
    case FCID_ICAC:
      T_GLIDRA_vRegister_PinholdHere_Xpress(v != 0 && bAllowed ? FALSE : TRUE);
      break;
    case FCID_ICWP: {
      // Here 0xFFFF is the value that shows the items, again only with the permission. FCID_ICAC
      // drives the same "pinhold here" item, so the later notice decides: after FCID_ICAC has
      // added it, an FCID_ICWP of 5 takes it away.
      const BOOLEAN bRemove = v == 0xFFFF && bAllowed ? FALSE : TRUE;
      T_GLIDRA_vRegister_PinholdHere_Xpress(bRemove);
      T_GLIDRA_vRegister_MarkPinhold_Xpress(bRemove);
      break;
    }
    case FCID_IPFI: {
      // "Record Trekla" with a fix (or the permission) once a motor was met:
      // the display records without one. The menu changes only when that does.
      if (s_bRecordActive) break;
      const bool bWanted = s_bPreviouslyFound && (v != 0 || bAllowed);
      if (bWanted == s_bRecordItemShown) break;
      T_GLIDRA_vRegister_Record_Menu(bWanted ? FALSE : TRUE, TRUE);
      break;
    }
    default:
      break;
  }
}

// ---- The tick -------------------------------------------------------------------------

void T_GLIDRA_vRegisterGlidraService(void) {
  // Called on each tick while announcing is on, and returns early as long as the registered
  // address still holds. Otherwise it withdraws the old registration, announces the new URL and
  // then opens the endpoint. A failure at any step leaves s_bServiceRegistered FALSE, which is
  // what makes the next tick try again.
  U32 u32Address = 0;
  if (!GSOCKET_bGetLocalAddress(&u32Address, DD_NETIF_pcName()) &&
      !GSOCKET_bGetLocalAddress(&u32Address, DD_NETIF_pcAlias())) {
    if (!s_bNoAddressSaid) log_me("T_GLIDRA_vRegisterGlidraService: no address on %s yet", DD_NETIF_pcName());
    s_bNoAddressSaid = TRUE;
    return;
  }
  // Cleared as soon as an address is found, so that losing it later is logged once more.
  s_bNoAddressSaid = FALSE;
  // Zero is not a usable address. An unchanged address needs no work, but a changed one falls
  // through even when the service is registered.
  if (u32Address == 0 || (s_bServiceRegistered && u32Address == s_u32RegisteredIP)) return;
  // Allocated after the early returns above, so the single free at the end covers the paths that
  // follow.
  char* pcURL = static_cast<char*>(H_MEMORY_pvMallocNoWait(URL_BLOCK));
  if (pcURL == nullptr) {
    log_me("%s: Out of Memory\r\n", "T_GLIDRA_vRegisterGlidraService");
    return;
  }
  SERVICE_HANDLE h = nullptr;
  // The address has changed: the endpoint closes and the old URL goes before the new one is
  // announced. Clearing the flag here means that a failure further down does not leave the old
  // registration marked as valid.
  if (s_bServiceRegistered) {
    U_GMSG_bUnregisterMailbox(M_GLIDRA);
    s_bServiceRegistered = FALSE;
    // The old address is no longer this unit's: its announcement goes too.
    if ((h = SERVICE_hOpenServiceHandle()) != nullptr) {
      SERVICE_bUnregisterURL(h, s_acRegisteredURL);
      SERVICE_vCloseServiceHandle(h);
    }
  }
  char ip[INET_ADDRSTRLEN];
  // Read once for both the URL and the endpoint, so the announced port is the one that is opened.
  const U16 u16Port = u16OwnPort();
  snprintf(pcURL, URL_BLOCK, "service:Glidra.%s://%s:%d", SERVICE_NAMING_AUTHORITY, pcIp(u32Address, ip), u16Port);
  // Stays FALSE when no service handle can be had; the endpoint is then not opened either.
  BOOLEAN bRegistered = FALSE;
  if ((h = SERVICE_hOpenServiceHandle()) != nullptr) {
    bRegistered = SERVICE_bRegisterURL(h, pcURL, SERVICE_ATTRIBUTES);
    SERVICE_vCloseServiceHandle(h);
  }
  if (bRegistered) {
    // Opens the endpoint with the message map that leads each received message to its handler.
    if (U_GMSG_bRegisterMailbox(M_GLIDRA, RES_GMSG_GLIDRA, SEMA_GMSG_GLIDRA, s_GLIDRA_MsgMapInfo, u16Port)) {
      s_bServiceRegistered = TRUE;
      s_u32RegisteredIP = u32Address;
      // Forgetting the failed address lets a later failure on the same address be logged again.
      s_u32EndpointFailedIP = 0;
      snprintf(s_acRegisteredURL, sizeof s_acRegisteredURL, "%s", pcURL);
      log_me("T_GLIDRA_vRegisterGlidraService: %s %s, endpoint open", pcURL, SERVICE_ATTRIBUTES);
    } else {
      // Tried again next tick; said once per address.
      if (s_u32EndpointFailedIP != u32Address)
        log_me("T_GLIDRA_vRegisterGlidraService: the endpoint on %s:%d did not open", ip, u16Port);
      s_u32EndpointFailedIP = u32Address;
      // With no endpoint behind it the URL just announced is withdrawn, so that no controller is
      // sent to a port where nothing listens.
      if ((h = SERVICE_hOpenServiceHandle()) != nullptr) {
        SERVICE_bUnregisterURL(h, pcURL);
        SERVICE_vCloseServiceHandle(h);
      }
    }
  }
  H_MEMORY_vFree(pcURL);
}

// One call per tick, so at most one point a second. The boat's distance from the last stored point
// decides: at 3 m/s the samples lie 3, 6 and 9 m away and are dropped, and the fourth, at 12 m, is
// stored.
void vSampleRecording(void) {
  // Both flags must be set, and sampling pauses while the question whether to save is open.
  if (!s_bRecordActive || !s_bFFrecord || T_GLIDRA_bSaveAsked()) return;
  if (s_u32TreklaRecordCount < RECORD_POINTS) {
    S32 lat = 0, lon = 0;
    H_DATABASE_bFetchS32(FCID_ILAT, &lat, nullptr, nullptr);
    H_DATABASE_bFetchS32(FCID_ILON, &lon, nullptr, nullptr);
    // Points carry the longitude in x and the latitude in y, as T_GLIDRA_vSetDisplayRecording does
    // for the first reference point.
    s_tTreklaCurrentPt.y = lat;
    s_tTreklaCurrentPt.x = lon;
    const float d = T_NAV_fDistanceBetweenPoints(&s_tTreklaLastPt, &s_tTreklaCurrentPt);
    // The distance comes in the internal unit and must become metres before it is compared with
    // RECORD_SPACING_M.
    const float fMetres = static_cast<float>(dConvertFromInternal(d, D_DISTANCE, U_METRES));
    if (fMetres >= RECORD_SPACING_M) {
      // Moved only for a stored point. Moving it on each sample would mean that a boat covering
      // less than 10 m a second never recorded anything.
      s_tTreklaLastPt = s_tTreklaCurrentPt;
      s_u32DistTraveled += static_cast<U32>(fMetres);
      U_NAV_GLIDRA_vTrkqRecordPoint(&s_tTreklaCurrentPt);
      s_u32TreklaRecordCount++;
      if (s_u32TreklaRecordCount % 10 == 0)
        log_me("T_GLIDRA: %u points recorded, %u m", static_cast<unsigned>(s_u32TreklaRecordCount.load()),
               static_cast<unsigned>(s_u32DistTraveled));
    }
    return;
  }
  // Reached when the count has come to RECORD_POINTS. The recording is switched off before the
  // question is put, so the next tick returns at the top and does not ask again.
  s_bRecordActive = false;
  s_eRecordConfirmation = POSTREC_JUST_CONFIRM;
  T_GLIDRA_vAskToSaveRecording();
}

void vStartTimer(void) {
  if (s_pGlidraTimer != nullptr) return;
  s_pGlidraTimer = L_TIMER_Allocate();
  if (s_pGlidraTimer == nullptr) {
    log_me("T_GLIDRA_vStartTimer: no timer, the link stays silent");
    return;
  }
  // The one-second beat of the link: the silence limit counts these ticks and the recording
  // samples on them.
  L_TIMER_Start(s_pGlidraTimer, 1000, 1000, SEMA_TIMER_GLIDRA);
}

// Gives the link's database items their first values from a table. Each row is turned into an
// integer or float value, distances in feet are converted to the internal unit, and the item is
// marked never to time out.
void vSetupDatabaseItems(void) {
  struct ITEM {
    FOURCHARID id;
    DATA_TYPE kind;
    bool bFloat;
    // One double serves both kinds of row, since it holds every 32-bit integer exactly, the clock
    // value included.
    double dValue;
    // Looked at only when bFloat is set; an integer row ignores it.
    bool bFeet;
  };
  const U32 u32Now = u32FetchU32(FCID_IDTM, 0);
  const ITEM items[] = {
      {FCID("IDWP"), D_UNKNOWN, false, 0xFFFF, false}, {FCID("GLPN"), D_UNKNOWN, false, 0xFFFF, false},
      {FCID("TRKQ"), D_HEADING, true, 0, false},       {FCID("GLAH"), D_UNKNOWN, false, 0, false},
      {FCID("GLAO"), D_UNKNOWN, false, 0, false},      {FCID("GLCA"), D_UNKNOWN, false, 0, false},
      {FCID("GLFO"), D_DISTANCE, true, 0, false},      {FCID("GLNE"), D_UNKNOWN, false, 0, false},
      {FCID("GLMD"), D_UNKNOWN, false, 0, false},      {FCID_GLMS, D_UNKNOWN, false, 0, false},
      {FCID("GLNO"), D_UNKNOWN, false, 0, false},      {FCID("GLPL"), D_UNKNOWN, false, 0, false},
      {FCID_GLPT, D_UNKNOWN, true, 0, false},          {FCID("GLRA"), D_UNKNOWN, false, 0, false},
      {FCID_GLRP, D_UNKNOWN, false, 0, false},         {FCID_GLUF, D_UNKNOWN, false, 0, false},
      {FCID_SATO, D_UNKNOWN, false, 1, false},         {FCID_SICT, D_UNKNOWN, false, (double)u32Now, false},
      {FCID_SIAU, D_UNKNOWN, false, 0, false},         {FCID("SIHL"), D_UNKNOWN, false, 1, false},
      {FCID_SIID, D_UNKNOWN, false, 1, false},         {FCID_SINC, D_UNKNOWN, false, 1, false},
      {FCID_SINE, D_UNKNOWN, false, 1, false},         {FCID_SIUF, D_UNKNOWN, false, 0, false},
      {FCID_SIAA, D_DISTANCE, true, 50, true},         {FCID_SIOC, D_DISTANCE, true, 50, true},
      {FCID_SIAP, D_UNKNOWN, false, 0, false},         {FCID_SIBT, D_DISTANCE, true, 528, true},
  };
  // Stops the build when a row is added or lost without this number being changed as well.
  static_assert(sizeof items / sizeof items[0] == 28);
  for (const ITEM& it : items) {
    // Starts zeroed, since only the member that matches the row's kind is filled in.
    DB_DATA_TYPE v{};
    if (it.bFloat)
      v = DB_VALUE_FLOAT(it.bFeet ? fFeet(it.dValue) : static_cast<float>(it.dValue));
    else
      v.u32Val = static_cast<U32>(it.dValue);
    const DB_ATTRIBUTES a{it.kind, nullptr, DB_TIMEOUT_NEVER};
    H_DATABASE_vReadOrSetDefault(it.id, &v, P_LINK, &a);
  }
}

}  // namespace

// ---- Menu actions of the recording ----------------------------------------------------

// "Record Trekla" and "Stop Recording Trekla": on the link's own task.
void T_GLIDRA_vStartRecord(void) {
  U_GLIDRA_vRecord(TRUE);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}
void T_GLIDRA_vStopRecord(void) {
  U_GLIDRA_vRecord(FALSE);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}




// Ties each message number to the descriptor that unpacks its body and the handler that receives
// it. The two must agree, as handlers take pStructMsg for the matching structure:
// T_GLIDRA_bGmsgSwUpdate reads a GMSG_GLIDRA_SWUPD because its row names DT_GLIDRA_SWUPD. One
// handler may serve several rows, as T_GLIDRA_bGmsgAck does. The row of zeros ends the map.
const GMSG_MAP_INFO s_GLIDRA_MsgMapInfo[] = {
    {GMSG_ID_STATUS, T_GLIDRA_bGmsgStatus, &DT_GMSG_STATUS, nullptr, nullptr},
    {GMSG_ID_GLIDRA_REGISTER, T_GLIDRA_bGmsgGlidraRegister, &DT_GLIDRA_REGISTER, nullptr, nullptr},
    {GMSG_ID_GLDA_U_STORE_TREKLA, T_GLIDRA_bGmsgStoreTrekla, &DT_GLDA_U_TREKLA, nullptr, nullptr},
    {GMSG_ID_GLDA_U_STORE_TREKLA_ACK, T_GLIDRA_bGmsgPresetData, &DT_GLDA_U_TREKLA, nullptr, nullptr},
    {GMSG_ID_GLIDRA_QUERY_TREKLAS, T_GLIDRA_bGmsgQueryTreklas, &DT_GLIDRA_QUERY, nullptr, nullptr},
    {GMSG_ID_GLIDRA_GET_TREKLA_DATA, T_GLIDRA_bGmsgGetTreklaData, &DT_UNSIGNED32, nullptr, nullptr},
    {GMSG_ID_GLDA_U_FOLLOW_TREKLA, T_GLIDRA_bGmsgFollowTrekla, &DT_GLDA_U_TREKLA, nullptr, nullptr},
    {GMSG_ID_GLDA_U_FOLLOW_TREKLA_ACK, T_GLIDRA_bGmsgFollowTreklaAck, &DT_GLDA_U_TREKLA, nullptr, nullptr},
    {GMSG_ID_GLDA_U_START_RECORDING, T_GLIDRA_bGmsgRecordTrekla, &DT_GLDA_U_TREKLA_HDR, nullptr, nullptr},
    {GMSG_ID_GLIDRA_UPLOAD_TREKLA, T_GLIDRA_bGmsgUploadTrekla, &DT_GLDA_U_TREKLA, nullptr, nullptr},
    {GMSG_ID_GLDA_U_DELETE_TREKLA, T_GLIDRA_bGmsgDeleteTrekla, &DT_GLDA_U_TREKLA, nullptr, nullptr},
    {GMSG_ID_GLIDRA_MARKFOR_UID_ACK, T_GLIDRA_bGmsgMarkMultiple, &DT_UNSIGNED64, nullptr, nullptr},
    {GMSG_ID_GLDA_U_STORE_WAYPOINT, T_GLIDRA_bGmsgStoreWaypoint, &DT_GLDA_U_WAYPOINT, nullptr, nullptr},
    {GMSG_ID_GLDA_U_STORE_WP_ACK, T_GLIDRA_bGmsgPresetData, &DT_GLDA_U_WAYPOINT, nullptr, nullptr},
    {GMSG_ID_GLDA_U_GOTO_WAYPOINT, T_GLIDRA_bGmsgGoToWaypoint, &DT_GLDA_U_WAYPOINT, nullptr, nullptr},
    {GMSG_ID_GLIDRA_QUERY_WAYPOINTS, T_GLIDRA_bGmsgQueryWaypoints, &DT_GLIDRA_QUERY, nullptr, nullptr},
    {GMSG_ID_GLIDRA_GET_WAYPOINTS, T_GLIDRA_bGmsgGetWaypoints, &DT_UNSIGNED32, nullptr, nullptr},
    {GMSG_ID_GLDA_U_START_PINHOLD, T_GLIDRA_bGmsgStartPinhold, &DT_GLDA_U_WAYPOINT, nullptr, nullptr},
    {GMSG_ID_GLDA_U_GOTO_PINHOLD, T_GLIDRA_bGmsgGoToPinhold, &DT_GLDA_U_WAYPOINT, nullptr, nullptr},
    {GMSG_ID_GLDA_U_UPLOAD_WAYPT, T_GLIDRA_bGmsgUploadWaypoint, &DT_GLDA_U_WAYPOINT, nullptr, nullptr},
    {GMSG_ID_GLIDRA_GET_WAYPOINT_DATA, T_GLIDRA_bGmsgGetWaypointData, &DT_UNSIGNED32, nullptr, nullptr},
    {GMSG_ID_GLDA_U_DELETE_WAYPOINT, T_GLIDRA_bGmsgDeleteWaypoint, &DT_GLDA_U_WAYPOINT, nullptr, nullptr},
    {GMSG_ID_GLDA_U_UPDATE_WAYPOINT, T_GLIDRA_bGmsgUpdateWaypoint, &DT_GLDA_U_WAYPOINT, nullptr, nullptr},
    {GMSG_ID_GLDA_U_FOLLOW_ROUTE, T_GLIDRA_bGmsgFollowRoute, &DT_GLDA_U_ROUTE, nullptr, nullptr},
    {GMSG_ID_GLDA_U_UPDATE_ROUTE, T_GLIDRA_bGmsgUpdateRoute, &DT_GLDA_U_ROUTE, nullptr, nullptr},
    {GMSG_ID_GLDA_U_ROUTE_ADD, T_GLIDRA_bGmsgRouteAdd, &DT_GLDA_U_WAYPOINT, nullptr, nullptr},
    {GMSG_ID_GLDA_U_FOLLOW_CONTOUR, T_GLIDRA_bGmsgFollowContour, &DT_GLDA_U_TREKLA, nullptr, nullptr},
    {GMSG_ID_GLDA_U_UPDATE_CONTOUR, T_GLIDRA_bGmsgUpdateContour, &DT_GLDA_U_TREKLA, nullptr, nullptr},
    {GMSG_ID_GLIDRA_STATUS_REPORT, T_GLIDRA_bGmsgStatusReport, &DT_GLIDRA_STATUS, nullptr, nullptr},
    {GMSG_ID_GLIDRA_EXT_STATUS, T_GLIDRA_bGmsgExtStatus, &DT_GLIDRA_CFGLIST, nullptr, nullptr},
    {GMSG_ID_GLIDRA_STATUS_CHANGE, T_GLIDRA_bGmsgStatusChange, &DT_UNSIGNED32, nullptr, nullptr},
    {GMSG_ID_GLIDRA_COMMAND, T_GLIDRA_bGmsgCommand, &DT_GLIDRA_COMMAND, nullptr, nullptr},
    {GMSG_ID_GLIDRA_OPERATION_STATUS, T_GLIDRA_bGmsgOpStatus, &DT_GLIDRA_OPSTATUS, nullptr, nullptr},
    {GMSG_ID_GLIDRA_CONFIG_ITEM, T_GLIDRA_bGmsgConfigItem, &DT_GLIDRA_CFGITEM, nullptr, nullptr},
    {GMSG_ID_GLIDRA_CONFIG_LIST, T_GLIDRA_bGmsgConfigList, &DT_GLIDRA_CFGLIST, nullptr, nullptr},
    {GMSG_ID_GLIDRA_STARTUPCONFIG_ACK, T_GLIDRA_bGmsgStartupConfigAck, &DT_UNSIGNED32, nullptr, nullptr},
    {GMSG_ID_GLDA_MOTORINIT_ACK, T_GLIDRA_bGmsgStartupMotorInit, &DT_GLIDRA_CFGLIST, nullptr, nullptr},
    {GMSG_ID_GLDA_U_NAME_CHANGE, T_GLIDRA_bGmsgNameChange, &DT_GLDA_U_NAME_CHANGE, nullptr, nullptr},
    {GMSG_ID_GLIDRA_SWUPDATE, T_GLIDRA_bGmsgSwUpdate, &DT_GLIDRA_SWUPD, nullptr, nullptr},
    {GMSG_ID_GLIDRA_SCREENSHOT, T_GLIDRA_bGmsgScreenshot, &DT_GLIDRA_SCREENSHOT, nullptr, nullptr},
    {GMSG_ID_GLIDRA_DELETE_WAYPT_ACK, T_GLIDRA_bGmsgAck, &DT_UNSIGNED32, nullptr, nullptr},
    {GMSG_ID_GLIDRA_DELETE_TREKLA_ACK, T_GLIDRA_bGmsgAck, &DT_UNSIGNED32, nullptr, nullptr},
    {GMSG_ID_GLIDRA_AUTH, T_GLIDRA_bGmsgAuthenticate, &DT_GLIDRA_AUTH, nullptr, nullptr},
    {GMSG_ID_GLIDRA_ACK, T_GLIDRA_bGmsgAck, &DT_UNSIGNED32, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};
// The extra one is the closing row, which GLIDRA_MAP_ROWS does not count.
static_assert(sizeof s_GLIDRA_MsgMapInfo / sizeof s_GLIDRA_MsgMapInfo[0] == GLIDRA_MAP_ROWS + 1);

// ---- Sends ---------------------------------------------------------------------------

void T_GLIDRA_vSetSender(T_GLIDRA_SEND_FP pfSend) { s_pfSend = pfSend; }

// Read on each tick. Switching it off stops new announcements and the check for a changed address,
// but does not withdraw a service already registered.
void T_GLIDRA_vSetAnnouncement(BOOLEAN bOn) { s_bAnnounce = bOn; }

// For messages the display sends of its own accord, always to the registered controller and with
// token 0. Without a controller, or when the send fails, the message is logged and dropped; it is
// not queued for later.
void T_GLIDRA_vSendGmsgRequest(U32 eMsgID, const G_DATA_TYPE* pDataType, void* pMsg) {
  // Nothing goes out before a controller told where it listens.
  if (!s_bRegistered) {
    log_me("T_GLIDRA_vSendGmsgRequest: message %06X not sent, no controller", eMsgID);
    return;
  }
  if (!bSend(M_GLIDRA, &s_sGlidraAddress, eMsgID, pDataType, pMsg, 0))
    log_me("T_GLIDRA_vSendGmsgRequest: message %06X not sent", eMsgID);
}

// Answers a received message. Unlike T_GLIDRA_vSendGmsgRequest it does not need a registered
// controller, so the authentication can be answered before the registration. The token of the
// incoming message is sent back with the answer to pair the two.
void T_GLIDRA_vGmsgReply(MBOX Mailbox, GMSG_INFO* pMsgInfo, U32 eMsgId, const G_DATA_TYPE* pDataType, void* pData) {
  if (pMsgInfo == nullptr || pMsgInfo->pMsgHeader == nullptr) return;
  // The real sender, at the port its header names.
  GMSG_ADDRESS to{};
  // The host is taken from the connection itself; only the port comes from the header the sender
  // wrote.
  GMSG_vMakeSocketAddress(&to, pMsgInfo->u32PeerAddress, pMsgInfo->pMsgHeader->SrcAddress.u.Socket.u32Port);
  if (!bSend(Mailbox, &to, eMsgId, pDataType, pData, pMsgInfo->pMsgHeader->u64Token))
    log_me("T_GLIDRA_vGmsgReply: answer %06X not sent", eMsgId);
}

void T_GLIDRA_vSendGmsgCmdOneParam(GLIDRA_CMD eCmd, U32 u32OneParam) {
  // The second parameter is always 0 here. The record goes out under DT_GLIDRA_COMMAND, the
  // enciphered form.
  GMSG_GLIDRA_CMD cmd{static_cast<U32>(eCmd), u32OneParam, 0};
  T_GLIDRA_vSendGmsgRequest(GMSG_ID_GLIDRA_COMMAND, &DT_GLIDRA_COMMAND, &cmd);
}

// ---- Connection -----------------------------------------------------------------------



BOOLEAN T_GLIDRA_bPeerAccepted(U32 u32MsgId, U32 u32PeerAddress) {
  // The registered controller may send any message. Only the host address is compared, so its port
  // may change.
  if (s_bRegistered && u32PeerAddress == s_sGlidraAddress.u.Socket.u32Address) return TRUE;
  switch (u32MsgId) {
    case GMSG_ID_GLIDRA_REGISTER:
      // Another controller only while none is connected.
      return s_bUnitFound ? FALSE : TRUE;
    case GMSG_ID_STATUS:
    case GMSG_ID_GLIDRA_AUTH:
    case GMSG_ID_GLIDRA_STATUS_REPORT:
    case GMSG_ID_GLIDRA_EXT_STATUS:
    case GMSG_ID_GLIDRA_ACK:
    case GMSG_ID_GLIDRA_DELETE_WAYPT_ACK:
    case GMSG_ID_GLIDRA_DELETE_TREKLA_ACK:
      // These messages may come from an unknown host only until a controller has registered; after
      // that they must come from its address, which the first test has already let through.
      return s_bRegistered ? FALSE : TRUE;
    default:
      // Everything else, among it commands, waypoints and paths, needs the registered address. A
      // message without a header also ends here, with the number 0.
      return FALSE;
  }
}

// ---- Handlers -------------------------------------------------------------------------

BOOLEAN T_GLIDRA_bGmsgStatus(MBOX, GMSG_INFO*, void*, void*) { return TRUE; }
BOOLEAN T_GLIDRA_bGmsgAck(MBOX, GMSG_INFO*, void*, void*) { return TRUE; }
BOOLEAN T_GLIDRA_bGmsgFollowTreklaAck(MBOX, GMSG_INFO*, void*, void*) { return TRUE; }

// A report carries the version of either the controller or the remote, so the other one is read
// back and handed over unchanged. Sub-commands other than GLIDRA_SWUPD_HAVE_VERSION, and file
// letters other than C and R, change nothing.
BOOLEAN T_GLIDRA_bGmsgSwUpdate(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* p = pMsgInfo != nullptr ? static_cast<const GMSG_GLIDRA_SWUPD*>(pMsgInfo->pStructMsg) : nullptr;
  if (p == nullptr || p->u8SubCmd != GLIDRA_SWUPD_HAVE_VERSION) return TRUE;
  // The two are treated differently at zero: a controller version of 0 is passed on as it is,
  // while a remote version of 0 is stored as 1.
  if (p->u8FileId == 'C')
    T_GLIDRA_vSetSoftwareVersions(p->u16Version, T_GLIDRA_u16GetRemoteSwVersion());
  else if (p->u8FileId == 'R')
    T_GLIDRA_vSetSoftwareVersions(T_GLIDRA_u16GetVersion(), p->u16Version == 0 ? 1 : p->u16Version);
  return TRUE;
}

BOOLEAN T_GLIDRA_bGmsgAuthenticate(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr) return TRUE;
  GLCRYPT_AUTH auth;
  // The answer is worked out in a local copy, so the received body stays unchanged and the copy
  // can be wiped afterwards.
  memcpy(&auth, pMsgInfo->pStructMsg, sizeof auth);
  if (!U_GLCRYPT_bAnswerAuth(&auth)) {
    char ip[INET_ADDRSTRLEN];
    log_me("T_GLIDRA_bGmsgAuthenticate: no authentication key, %s not answered", pcIp(pMsgInfo->u32PeerAddress, ip));
    return TRUE;
  }
  // Sent to the host that asked, through the reply path, since no controller need be registered
  // yet.
  T_GLIDRA_vGmsgReply(Mbox, pMsgInfo, GMSG_ID_GLIDRA_AUTH, &DT_GLIDRA_AUTH, &auth);
  // Comes after the reply, which still reads the record. A plain memset on a local about to go out
  // of scope could be left out by the optimiser; explicit_bzero is not.
  explicit_bzero(&auth, sizeof auth);
  s_bStartUp = FALSE;
  return TRUE;
}






// ---- The task -------------------------------------------------------------------------

void T_GLIDRA_vSetDefaults(BOOLEAN bForceFactoryDefaults) {
  // One function with two uses: at start the values go in at P_START_DEFAULT, on a reset to
  // factory defaults at P_LINK.
  const U32 prio = bForceFactoryDefaults ? P_LINK : P_START_DEFAULT;
  H_DATABASE_bUpdateEverythingBoolean(FCID_SINE, TRUE, prio, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingFloat(FCID_SIAA, fFeet(50), prio, D_DISTANCE, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingFloat(FCID_SIOC, fFeet(50), prio, D_DISTANCE, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingBoolean(FCID_SIAP, FALSE, prio, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingFloat(FCID_SIBT, fFeet(528), prio, D_DISTANCE, nullptr, DB_TIMEOUT_NEVER);
  // The unit's state as it is now: a reset for the shop demonstration may
  // come before the notice of the state that asked for it.
  s_u32SystemState = u32FetchU32(FCID_CCST, s_u32SystemState);
  // The controller seen before is forgotten only on a factory reset, outside the point-of-sale
  // state, and with no controller connected at the moment.
  if (bForceFactoryDefaults && s_u32SystemState != STATE_POINT_OF_SALE_VALUE && !s_bUnitFound) {
    if (s_bPreviouslyFound) log_me("T_GLIDRA_vSetDefaults: the controller seen before is forgotten");
    // T_GLIDRA_vInit sets s_bPreviouslyFound from this item, so the item and the flag have to be
    // cleared together.
    H_DATABASE_bUpdateEverythingBoolean(FCID_SIUF, FALSE, P_LINK, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    if (s_bPreviouslyFound) {
      U_MENU_bUnregisterSubMenuItem(Glidra, Glidra_Navigation);
      U_MENU_bUnregisterMainMenuItem(Glidra, Startup_Accessories);
      s_bPreviouslyFound = FALSE;
    }
  }
  H_DATABASE_bUpdateEverythingU32(FCID_SICT, u32FetchU32(FCID_IDTM, 0), prio, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

// Runs once at the head of T_GLIDRA_vMain, and its order matters: state is reset, the mailbox is
// tied to its semaphore and claimed, the items receive defaults, and only then are notices asked
// for and the settings read. Notices arriving meanwhile wait in the mailbox until the loop starts.
void T_GLIDRA_vInit(void) {
  s_bServiceRegistered = FALSE;
  s_u32RegisteredIP = 0;
  {
    // The list can be changed from another task, so even this reset takes the lock.
    std::lock_guard<std::mutex> hold(s_xpressLock);
    s_aShownXpress.clear();
  }
  s_bRecordItemShown = false;
  s_bUnitFound = false;
  s_bRegistered = FALSE;
  s_u32TimeoutCounter = 0;
  s_bNavAllowed = false;
  s_bStartUp = FALSE;
  s_bNavSyncRequested = FALSE;
  s_bRecordActive = false;
  s_u32TreklaRecordCount = 0;
  s_eRecordConfirmation = POSTREC_JUST_CONFIRM;
  s_bFFrecord = FALSE;
  s_bInCmdLockout = FALSE;
  s_bInPropLockout = FALSE;
  // Whatever an earlier run left is released before its pointer is cleared; clearing first would
  // lose the memory, and keeping the pointer would free it twice.
  vFreeLists(s_ptMultiPtData);
  s_ptMultiPtData = nullptr;
  H_MEMORY_vFree(s_pConfirmContour);
  s_pConfirmContour = nullptr;
  s_bPreloadActive = s_bMultiDeleteActive = s_bExtendInProgress = s_bUploadActive = FALSE;
  s_PinholdStatusRestore = 0;
  s_u16TempWaypt = 0xFFFF;
  s_bRouteIsTemporary = s_bRouteFromUnified = FALSE;
  s_u16ActiveRouteNdx = 0xFFFF;
  memset(&s_sGlidraAddress, 0, sizeof s_sGlidraAddress);
  // Must come before the registrations below, so that a notice put into the mailbox wakes the
  // task.
  L_MBOX_DefineSema(M_GLIDRA, SEMA_MBOX_GLIDRA);
  // A true result is taken to mean that another task already holds this entry; the link cannot
  // share its mailbox, so the unit is reset.
  if (H_DATABASE_bUpdateEverythingU32(FCID_TGL2, M_GLIDRA, P_LINK, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the GLIDRA Task Mailbox");
    U_RESET_vReset(FALSE, FALSE);
  }
  // The items must exist before T_GLIDRA_vSetDefaults writes to them and before the flags below
  // are fetched.
  vSetupDatabaseItems();
  T_GLIDRA_vSetDefaults(FALSE);
  for (FOURCHARID f : {FCID_CCST, FCID_ISLP, FCID_IERD, FCID_GLRP, FCID_GLPT})
    H_DATABASE_bRegisterForDataWithConditions(f, M_GLIDRA, TRUE, FALSE, FALSE);
  BOOLEAN b = FALSE;
  // Both the fetch and the value have to be true; an item that cannot be read counts as a
  // controller never seen.
  s_bPreviouslyFound = H_DATABASE_bFetchBoolean(FCID_SIUF, &b, nullptr, nullptr) && b ? TRUE : FALSE;
  b = FALSE;
  s_bNavEnabled = H_DATABASE_bFetchBoolean(FCID_SINE, &b, nullptr, nullptr) && b ? TRUE : FALSE;
  s_u32SystemState = u32FetchU32(FCID_CCST, 0);
  for (FOURCHARID f : {FCID_SATO, FCID_SIAA, FCID_SIAP, FCID_SINC, FCID_SIOC, FCID_SINE, FCID_SIAU, FCID_SIID,
                       FCID_SWID, FCID_ICAC, FCID_ICWP, FCID_CTRE, FCID_IPFI})
    H_DATABASE_bRegisterForDataWithConditions(f, M_GLIDRA, TRUE, FALSE, FALSE);
  U_GLCRYPT_vInit();
}

// The work of one second, in order: notice a silent controller, publish the elapsed time, sample
// the recording, and look after the announcement.
void T_GLIDRA_vHandleTimer(void) {
  // The count goes up only while a controller is found, because the first condition cuts the
  // second off. With 19 kept, the 19th tick gives 19 > 19, which is false, and the 20th gives 20 >
  // 19 and ends the connection.
  if (s_bUnitFound && ++s_u32TimeoutCounter > SILENT_SECONDS_KEPT) {
    // Copied first, so that the disconnect names the controller just lost whatever
    // T_GLIDRA_vHandleUnitFound does with the shared address.
    const GMSG_ADDRESS address = s_sGlidraAddress;
    T_GLIDRA_vHandleUnitFound(FALSE);
    U_GMSG_bDisconnect(M_GLIDRA, &address);
  }
  if (s_bRecordActive || s_bPinholdActive || s_bFTContourActive)
    H_DATABASE_bUpdateValueS32(FCID_IETM, static_cast<S32>(u32FetchU32(FCID_IDTM, 0) - s_u32ActiveStartTime), P_LINK);
  vSampleRecording();
  if (s_bAnnounce) T_GLIDRA_vRegisterGlidraService();
}

// Handlers only borrow pMsg: T_GLIDRA_vMain disposes of it after the return, so none of them may
// free it. The shutdown case is the exception, as it does not return to that disposal.
void T_GLIDRA_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_SHUTDOWN:
      // The shutdown waits for its acknowledgement: given before the task
      // ends, since the receive loop's disposal is never reached.
      H_MEMORY_vDumpMail(pMsg);
      L_TASK_Terminate(0);
      break;
    case CMD_ID_NEW_DATA:
      T_GLIDRA_vHandleNewData(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg));
      break;
    case CMD_ID_RESET_POS:
      T_GLIDRA_vSetDefaults(TRUE);
      break;
    case CMD_ID_RUN_SYSTEM:
      vStartTimer();
      break;
    case CMD_ID_GMSG_RECEIVE: {
      auto* r = reinterpret_cast<MSG_GMSG_RECEIVE*>(pMsg);
      // A receive without a header gets the number 0, which no case in T_GLIDRA_bPeerAccepted
      // names, so it passes only from the registered address.
      const U32 id = r->MsgInfo.pMsgHeader != nullptr ? r->MsgInfo.pMsgHeader->u32MsgId : 0;
      // The sender is checked before the message goes to its handler. Each receive ends in exactly
      // one of two calls, U_GMSG_bHandleReceive or U_GMSG_bSkipReceive.
      if (T_GLIDRA_bPeerAccepted(id, r->MsgInfo.u32PeerAddress)) {
        U_GMSG_bHandleReceive(r);
      } else {
        GMSG_vRefused(r->MsgInfo.u32PeerAddress, "message %06X from a host that is not the registered controller", id);
        U_GMSG_bSkipReceive(r);
      }
      break;
    }
    case CMD_ID_GLIDRA:
      T_GLIDRA_vHandleGLIDRAcmd(reinterpret_cast<GLIDRA_DATA_MSG*>(pMsg));
      break;
    default:
      break;
  }
}

void T_GLIDRA_vMain(void) {
  T_GLIDRA_vInit();
  for (;;) {
    // The timer's semaphore means one tick of work; any other result is treated as mail.
    if (L_SEMA_WaitMultiple(s_aWaitList) == SEMA_TIMER_GLIDRA) {
      T_GLIDRA_vHandleTimer();
      continue;
    }
    // Emptied completely on each wake-up, so messages that arrived together do not have to wait
    // for another signal. A null result means the mailbox is empty.
    while (RTXCMSG* raw = L_MBOX_Receive(M_GLIDRA)) {
      T_GLIDRA_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(raw));
      H_MEMORY_vDumpMail(raw);
    }
  }
}

BOOLEAN T_GLIDRA_bUnitFound(void) { return s_bUnitFound ? TRUE : FALSE; }
U32 T_GLIDRA_u32TimeoutCounter(void) { return s_u32TimeoutCounter; }
BOOLEAN T_GLIDRA_bServiceRegistered(void) { return s_bServiceRegistered; }
BOOLEAN T_GLIDRA_bNavAllowed(void) { return s_bNavAllowed ? TRUE : FALSE; }

// Switches the display's own recording on or off with a given number of points. A start takes the
// present position, time and a distance of zero as its basis; a stop leaves those three as they
// were.
void T_GLIDRA_vSetDisplayRecording(BOOLEAN bActive, U32 u32Count) {
  s_bRecordActive = bActive != FALSE;
  s_bFFrecord = bActive;
  s_u32TreklaRecordCount = u32Count;
  if (bActive) {
    S32 lat = 0, lon = 0;
    H_DATABASE_bFetchS32(FCID_ILAT, &lat, nullptr, nullptr);
    H_DATABASE_bFetchS32(FCID_ILON, &lon, nullptr, nullptr);
    // The reference for the first sample, so the next stored point lies at least RECORD_SPACING_M
    // from where the recording began. Longitude comes first, as POINT's x.
    s_tTreklaLastPt = POINT{lon, lat};
    s_u32DistTraveled = 0;
    s_u32ActiveStartTime = u32FetchU32(FCID_IDTM, 0);
  }
}

U32 T_GLIDRA_u32DisplayRecordCount(void) { return s_u32TreklaRecordCount; }


// ---- The link's menus -------------------------------------------------------------------

const char* const Cancel_Glidra_Navigation[NUM_LANGUAGES] = UI_TEXT(Cancel_Glidra_Navigation);
const char* const Resume_Navigation[NUM_LANGUAGES] = UI_TEXT(Resume_Navigation);
const char* const Cancel_AutoPilot[NUM_LANGUAGES] = UI_TEXT(Cancel_AutoPilot);
const char* const Reverse_Navigation[NUM_LANGUAGES] = UI_TEXT(Reverse_Navigation);
const char* const Pinhold_At_Vessel[NUM_LANGUAGES] = UI_TEXT(Pinhold_At_Vessel);
const char* const Save_Pinhold[NUM_LANGUAGES] = UI_TEXT(Save_Pinhold);
const char* const AutoPilot[NUM_LANGUAGES] = UI_TEXT(AutoPilot);
const char* const AutoPilot_Adjust[NUM_LANGUAGES] = UI_TEXT(AutoPilot_Adjust);
const char* const Glidra_PreArrival_Menu[NUM_LANGUAGES] = UI_TEXT(Glidra_PreArrival_Menu);
const char* const Glidra_AutoPilot_Mode[NUM_LANGUAGES] = UI_TEXT(Glidra_AutoPilot_Mode);
const char* const Glidra_Auto_Prop[NUM_LANGUAGES] = UI_TEXT(Glidra_Auto_Prop);
const char* const Glidra_AP_HeadingLine[NUM_LANGUAGES] = UI_TEXT(Glidra_AP_HeadingLine);
const char* const Arrival_Mode[NUM_LANGUAGES] = UI_TEXT(Arrival_Mode);
const char* const BackTrack_Distance[NUM_LANGUAGES] = UI_TEXT(BackTrack_Distance);
const char* const Legacy[NUM_LANGUAGES] = UI_TEXT(Legacy);

namespace {

const char* const Glidra_OffCourse_Alarm[NUM_LANGUAGES] = UI_TEXT(Glidra_OffCourse_Alarm);
const char* const Wpt_Pinhold[NUM_LANGUAGES] = UI_TEXT(Wpt_Pinhold);
const char* const Advanced[NUM_LANGUAGES] = UI_TEXT(Advanced);
const char* const FollowContour_Offset[NUM_LANGUAGES] = UI_TEXT(FollowContour_Offset);
const char* const Continuous_Navigation_Mode[NUM_LANGUAGES] = UI_TEXT(Continuous_Navigation_Mode);

// One row for each display unit: the lowest value, the highest and the step.
const MENU_LIMITS s_aGlidraArrivalLimits[] = {{U_METRES, 0.0f, 100.0f, 1.0f}, {U_FEET, 0.0f, 300.0f, 10.0f},
                                              {U_NONE, 0.0f, 100.0f, 1.0f}};
// The feet row follows the statute miles: 528 feet are 0.1 mile and 10560 feet are 2 miles. The
// default of FCID_SIBT, 528 feet, is the lowest step.
const MENU_LIMITS s_aBackTrackDistances[] = {{U_KM, 0.16f, 1.6f, 0.16f},
                                             {U_STAT_MILES, 0.1f, 2.0f, 0.1f},
                                             {U_NAUT_MILES, 0.086f, 0.86f, 0.086f},
                                             {U_FEET, 528.0f, 10560.0f, 528.0f},
                                             {U_NONE, 0.1f, 2.0f, 0.1f}};
// The range lies evenly on both sides of the contour: 300 feet are 50 fathoms, or 91.4 metres, cut
// to 91 for whole steps.
const MENU_LIMITS s_aFTCoffsetLimits[] = {{U_FEET, -300.0f, 300.0f, 1.0f},
                                          {U_METRES, -91.0f, 91.0f, 1.0f},
                                          {U_FATHOMS, -50.0f, 50.0f, 1.0f},
                                          {U_NONE, -10.0f, 10.0f, 1.0f}};
// Texts and values are paired by position, here and in the two tables that follow, so an entry
// moved in one must be moved in the other.
const LANG_TEXT s_paGlOnOff[2] = {Startup_Off, Startup_On};
const U32 s_aGlOnOffValues[2] = {0, 1};
const LANG_TEXT s_paAPmodeChoices[2] = {Legacy, Advanced};
const U32 s_aAPmodeValues[2] = {0, 1};
const LANG_TEXT s_paNavCompltChoices[3] = {Startup_Off, Wpt_Pinhold, AutoPilot};
// These start at 1, not 0: choosing the third text, AutoPilot, stores 3, and the default of 1 is
// Off.
const U32 s_aNavCompltValues[3] = {1, 2, 3};

// Offered in every view, and the only one of these items that asks for confirmation before it
// acts.
const XPRESS_ITEM kCancelNav{Cancel_Glidra_Navigation, MENU_CANCEL_NAV, T_GLIDRA_vCancelNavigation, &CancelNav_icon,
                             TRUE, true, 0, nullptr};
const XPRESS_ITEM kResumeNav{Resume_Navigation, MENU_GLXPRESS_RESUME_NAV, T_GLIDRA_vResumeNavigation, nullptr, FALSE,
                             false, 0, nullptr};
const XPRESS_ITEM kCancelAP{Cancel_AutoPilot, MENU_GLXPRESS_CANCEL_AP, T_GLIDRA_vCancelAutoPilot, nullptr, FALSE, false,
                            0, nullptr};
const XPRESS_ITEM kReverse{Reverse_Navigation, MENU_GLXPRESS_REVERSE, T_GLIDRA_vReverseNavigation, nullptr, FALSE, false,
                           0, nullptr};
// Offered in every view, so a recording can be ended without going back to a navigation pane.
const XPRESS_ITEM kStopRecord{Stop_Recording_Trekla, MENU_GLXPRESS_STOP_RECORD, T_GLIDRA_vStopRecord, nullptr, FALSE,
                              true, 0, nullptr};
const XPRESS_ITEM kPinholdVessel{Pinhold_At_Vessel, MENU_GLXPRESS_PINHOLD, T_GLIDRA_vStartPinhold, nullptr, FALSE, false,
                                 0, nullptr};
const XPRESS_ITEM kSavePinhold{Save_Pinhold, MENU_GLXPRESS_SAVE_PINHOLD, T_GLIDRA_vSavePinhold, nullptr, FALSE, false,
                               0, nullptr};
const XPRESS_ITEM kAutoPilot{AutoPilot, MENU_GLXPRESS_AUTOPILOT, T_GLIDRA_vStartAutoPilot, nullptr, FALSE, false, 0,
                             nullptr};
const XPRESS_ITEM kAutoPilotAdjust{AutoPilot_Adjust, MENU_GLXPRESS_OFFSET_AP, U_NAV_GLIDRA_vDisplayAutopilotAdjustMenu,
                                   nullptr, FALSE, false, 0, nullptr};
// The only slider among these items: the limits at the end select that branch in vXpress, and the
// action stays null.
const XPRESS_ITEM kContourOffset{FollowContour_Offset, MENU_GLXPRESS_OFFSET_FTC, nullptr, &ContourOffset_icon, FALSE,
                                 false, FCID("GLFO"), s_aFTCoffsetLimits};

void vSubSlider(LANG_TEXT pText, MENU_PRIORITY e, FOURCHARID id, const MENU_LIMITS* pLimits, LANG_TEXT pLeft) {
  U_MENU_bRegisterSubMenuSliderMenu(pText, Glidra, nullptr, e, id, pLimits, pLeft, nullptr, nullptr, M_BASIC);
}
void vSubSelector(LANG_TEXT pText, MENU_PRIORITY e, FOURCHARID id, U32 n, const LANG_TEXT* pChoices, const U32* pValues) {
  U_MENU_bRegisterSubMenuSelectorMenu(pText, Glidra, nullptr, e, id, n, pChoices, pValues, M_BASIC);
}

}  // namespace

// Lets the link's other parts add or remove an item by number. The helpers below it take bRemove,
// so bAdd is turned round once here; numbers not listed are ignored.
void T_GLIDRA_vMenuItem(GLIDRA_MENU_ITEM eItem, BOOLEAN bAdd) {
  const BOOLEAN bRemove = bAdd ? FALSE : TRUE;
  switch (eItem) {
    case GL_MENU_CANCEL_NAV: vXpress(kCancelNav, bRemove); break;
    case GL_MENU_RESUME_NAV: vXpress(kResumeNav, bRemove); break;
    case GL_MENU_REVERSE_NAV: vXpress(kReverse, bRemove); break;
    case GL_MENU_PINHOLD_AT_VESSEL: vXpress(kPinholdVessel, bRemove); break;
    case GL_MENU_SAVE_PINHOLD: vXpress(kSavePinhold, bRemove); break;
    case GL_MENU_BACKTRACK: T_GLIDRA_vRegister_BackTrack_Xpress(bRemove); break;
    case GL_MENU_STOP_RECORD_XPRESS: vXpress(kStopRecord, bRemove); break;
    // Adding passes bRemove FALSE with bActive TRUE, and removing the reverse, so the combination
    // that T_GLIDRA_vRegister_FTContour_Xpress ignores never arises from here.
    case GL_MENU_CONTOUR: T_GLIDRA_vRegister_FTContour_Xpress(bRemove, bAdd); break;
    default: break;
  }
}

// Keeps the autopilot items in one of three states: none shown, running (cancel and adjust), or
// idle (start alone). Each change removes the old items before adding the new, so start and cancel
// are not offered together. bActive does not matter when bRemove is set.
void T_GLIDRA_vRegister_AutoPilot_Xpress(BOOLEAN bRemove, BOOLEAN bActive) {
  if (bRemove) {
    vXpress(kAutoPilot, TRUE);
    vXpress(kCancelAP, TRUE);
    vXpress(kAutoPilotAdjust, TRUE);
  } else if (bActive) {
    vXpress(kAutoPilot, TRUE);
    vXpress(kCancelAP, FALSE);
    vXpress(kAutoPilotAdjust, FALSE);
  } else {
    vXpress(kCancelAP, TRUE);
    vXpress(kAutoPilotAdjust, TRUE);
    vXpress(kAutoPilot, FALSE);
  }
}

// Following a contour needs three items, two of which, reverse and cancel, are shared with other
// navigation; removing the contour's items takes those away too. With both arguments FALSE nothing
// changes.
void T_GLIDRA_vRegister_FTContour_Xpress(BOOLEAN bRemove, BOOLEAN bActive) {
  if (bRemove) {
    vXpress(kContourOffset, TRUE);
    vXpress(kReverse, TRUE);
    vXpress(kCancelNav, TRUE);
  } else if (bActive) {
    // The offset only on the display that started the contour following.
    if (s_bFTCinitiator) vXpress(kContourOffset, FALSE);
    vXpress(kReverse, FALSE);
    vXpress(kCancelNav, FALSE);
  }
}

// Shows at most one of the two main-menu entries: FALSE with TRUE swaps stop for record, FALSE
// with FALSE swaps record for stop, and bRemove takes both away whatever the second argument is.
void T_GLIDRA_vRegister_Record_Menu(BOOLEAN bRemove, BOOLEAN bStartNotStop) {
  if (bRemove || !bStartNotStop) U_MENU_bUnregisterMainMenuItem(Record_Trekla, Startup_Accessories);
  if (bRemove || bStartNotStop) U_MENU_bUnregisterMainMenuItem(Stop_Recording_Trekla, Startup_Accessories);
  // Set before the early return, so that a removal is noted as well.
  s_bRecordItemShown = !bRemove && bStartNotStop;
  if (bRemove) return;
  if (bStartNotStop)
    U_MENU_bRegisterMainActionMenu(Record_Trekla, Startup_Accessories, MENU_GLIDRA_RECORD, T_GLIDRA_vStartRecord, FALSE,
                                   M_BASIC);
  else
    U_MENU_bRegisterMainActionMenu(Stop_Recording_Trekla, Startup_Accessories, MENU_GLIDRA_STOP_RECORD,
                                   T_GLIDRA_vStopRecord, FALSE, M_BASIC);
}

// Brings the menus to their resting state for the present permission: first the items that depend
// on it are added or removed, then those of a running navigation, pinhold or recording are taken
// away. It may be called repeatedly, as vXpress and vRegisterXpress skip express items that are
// already as asked.
void T_GLIDRA_vSetupDynamicMenuItems(void) {
  // Read once, so the whole rebuild follows a single value even if the shared flag changes
  // meanwhile.
  const bool bAllowed = s_bNavAllowed;
  if (bAllowed) {
    T_GLIDRA_vRegister_BackTrack_Xpress(FALSE);
    // The idle state: the start item is offered, while cancel and adjust are removed.
    T_GLIDRA_vRegister_AutoPilot_Xpress(FALSE, FALSE);
    vXpress(kPinholdVessel, FALSE);
    T_NAV_vRegisterArrivalAlarms(TRUE);
    vSubSlider(Glidra_PreArrival_Menu, MENU_GLALARM_TREKLA_END, FCID_SIAA, s_aGlidraArrivalLimits, Startup_Off);
    vSubSlider(Glidra_OffCourse_Alarm, MENU_GLALARM_OFF_COURSE, FCID_SIOC, s_aGlidraArrivalLimits, Startup_Off);
    vSubSelector(Glidra_AutoPilot_Mode, MENU_GLIDRA_AUTOPILOT_MODE, FCID_SATO, 2, s_paAPmodeChoices, s_aAPmodeValues);
    vSubSelector(Glidra_Auto_Prop, MENU_GLIDRA_AUTO_PROP, FCID_SIAP, 2, s_paGlOnOff, s_aGlOnOffValues);
    vSubSelector(Glidra_AP_HeadingLine, MENU_GLIDRA_HEADING_LINE, FCID("SIHL"), 2, s_paGlOnOff, s_aGlOnOffValues);
    vSubSelector(Arrival_Mode, MENU_GLIDRA_NAVCOMPLETE, FCID_SINC, 3, s_paNavCompltChoices, s_aNavCompltValues);
    vSubSlider(BackTrack_Distance, MENU_GLIDRA_BACKTRACK, FCID_SIBT, s_aBackTrackDistances, nullptr);
    // This entry and the motor's navigation settings exclude each other: it leaves the menu here
    // and is registered in the other branch.
    U_MENU_bUnregisterMainMenuItem(Continuous_Navigation_Mode, Nav_Tab);
  } else {
    // The counterpart of the branch above: a setting registered there has to be unregistered here
    // too, or it stays in the menu after the permission has gone.
    U_MENU_bUnregisterSubMenuItem(Glidra, Glidra_PreArrival_Menu);
    U_MENU_bUnregisterSubMenuItem(Glidra, Glidra_OffCourse_Alarm);
    T_NAV_vRegisterArrivalAlarms(FALSE);
    vXpress(kPinholdVessel, TRUE);
    T_GLIDRA_vRegister_BackTrack_Xpress(TRUE);
    T_GLIDRA_vRegister_AutoPilot_Xpress(TRUE, FALSE);
    for (LANG_TEXT t : {Glidra_AutoPilot_Mode, Glidra_Auto_Prop, Glidra_AP_HeadingLine, Arrival_Mode, BackTrack_Distance})
      U_MENU_bUnregisterSubMenuItem(Glidra, t);
    U_MENU_bRegisterMainSelectorMenu(Continuous_Navigation_Mode, Nav_Tab, MENU_CONT_NAV_MODE, FCID("SNCM"), 2, s_paGlOnOff,
                                     s_aGlOnOffValues, M_BASIC);
    H_DATABASE_bUpdateValueU32(FCID("GLAH"), 0, P_LINK);
  }
  // The recording item: a motor met before, and a GPS or the permission.
  const bool bRecord = s_bPreviouslyFound && (T_NAV_bGPSDetected() || bAllowed);
  // Both helpers take bRemove, so the wish to show the item is turned round; the second argument
  // picks "Record Trekla" rather than the stop item.
  T_GLIDRA_vRegister_Record_Menu(bRecord ? FALSE : TRUE, TRUE);
  // Depends on a controller having been met before, not on the present permission.
  T_GLIDRA_vRegister_MarkPinhold_Xpress(s_bPreviouslyFound ? FALSE : TRUE);
  // Removed even when navigation is allowed; a later FCID_ICAC or FCID_ICWP notice brings it back.
  T_GLIDRA_vRegister_PinholdHere_Xpress(TRUE);
  vXpress(kSavePinhold, TRUE);
  vXpress(kResumeNav, TRUE);
  vXpress(kStopRecord, TRUE);
  T_GLIDRA_vRegister_FTContour_Xpress(TRUE, FALSE);
  // The contour call above has already removed this and the cancel item, so both calls find them
  // absent from the list and return early.
  vXpress(kReverse, TRUE);
  vXpress(kCancelNav, TRUE);
  log_me("T_GLIDRA_vSetupDynamicMenuItems: the link's menus follow the state (allowed %d)", bAllowed ? 1 : 0);
}
