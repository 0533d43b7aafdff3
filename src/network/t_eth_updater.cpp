// ETHUPDATERTASK: the accessory updater's task, its table of kinds, the
// checks that start an update or a question, the keys of the question and
// the status box.
//
// Threads: the table, the state and the sockets belong to the updater task
// (tests run its steps on their own thread instead). The view task draws
// the status box from the state, the registered row and the texts, which
// are written under s_drawLock; the line split of the question is made
// once per question by the first draw. The network exchange blocks the
// task (at most about 45 s: four tries of a 10 s accept and a slow
// accessory); the motor's runs one step per tick.
#include "network/t_eth_updater.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "common/datadict.h"
#include "common/db_msg.h"
#include "common/service.h"
#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icons.h"
#include "graphics/g_line.h"
#include "graphics/g_string.h"
#include "ui/u_dialog.h"
#include "kernel/l_clock.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_options.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "motorlink/t_glidra.h"
#include "motorlink/u_glidra.h"
#include "network/t_ethernet.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "platform/u_reset.h"
#include "ui/t_alarm_texts.h"
#include "ui/u_draw.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu_controls.h"

namespace {

// Keeps accessories at the software version found on a card. Each kind has a row in s_UpdateInfo
// where two sides meet: the file, found when the cards are looked at, and the version the
// accessory reports, found by the periodic search. T_ETH_UPDATER_vCheckClientFileReady compares
// them: an older accessory is updated at once, a newer one leads to a question. One row at a time
// is registered, and that blocks the others. Network kinds finish their exchange inside that call;
// the motor's kinds send a request and advance with the ticks. A later tick clears the result and
// searches again.
const char* const NMEA_GATEWAY[NUM_LANGUAGES] = UI_TEXT(NMEA_GATEWAY);
const char* const mss_imaging[NUM_LANGUAGES] = UI_TEXT(mss_imaging);
const char* const Glidra_Remote[NUM_LANGUAGES] = UI_TEXT(Glidra_Remote);
const char* const Glidra_Ctlr[NUM_LANGUAGES] = UI_TEXT(Glidra_Ctlr);
const char* const Update_Accessory_Query[NUM_LANGUAGES] = UI_TEXT(Update_Accessory_Query);
const char* const Updating_Accessory[NUM_LANGUAGES] = UI_TEXT(Updating_Accessory);
const char* const Update_Finished[NUM_LANGUAGES] = UI_TEXT(Update_Finished);
const char* const Software_Download_Failed[NUM_LANGUAGES] = UI_TEXT(Software_Download_Failed);

constexpr U32 kFirstTickMs = 5000;
constexpr U32 kSearchMs = 10000;
constexpr U32 kErrorShownMs = 5000;
constexpr U32 kGlidraTickMs = 1000;
constexpr U32 kExchangeTimeoutMs = 10000;
constexpr U32 kExchangeRestarts = 3;
// Keep this at whole seconds of at least 1000: the send timeout is computed as kGlidraReadMs /
// 1000, and a timeout of 0 would mean waiting without limit.
constexpr U32 kGlidraReadMs = 3000;
// Ticks the motor's part is given to connect: the remote, the controller.
constexpr U32 kRemoteWaitTicks = 3;
constexpr U32 kControllerWaitTicks = 15;
constexpr size_t kPromptSize = 300;
constexpr size_t kMessageSize = 186;
// Caps the height of the question box: eight lines give 24 * 8 + 78 = 270.
constexpr U16 kPromptLines = 8;

// Rows are addressed by the value of their kind, so the entries must stay in the order of the
// enum. Row 0 holds no accessory, which lets 0 mean "no row". The motor's rows have no client name
// and are passed over when announcements are matched.
ETH_UPDATE_INFO s_UpdateInfo[END_UPDATES] = {
    {NO_UPDATE, 0, nullptr, nullptr, nullptr, 0, 0, nullptr, FALSE, FALSE, 0, 0, 0, nullptr, 0},
    {NMEA2K, 110, "ethhost", "service:ethacc.dravelkin", nullptr, 0, 0, nullptr, FALSE, FALSE, 0, ETH_UPDATE_PORT, 0,
     NMEA_GATEWAY, 0},
    {MSS, 337, "msshost", "service:mssacc.dravelkin", nullptr, 0, 0, nullptr, FALSE, FALSE, 0, ETH_UPDATE_PORT, 0,
     mss_imaging, 0},
    {GL2R, 347, nullptr, nullptr, nullptr, 0, 0, nullptr, FALSE, FALSE, 0, GLIDRA_UPDATE_PORT, 0, Glidra_Remote, 0},
    {GL2C, 346, nullptr, nullptr, nullptr, 0, 0, nullptr, FALSE, FALSE, 0, GLIDRA_UPDATE_PORT, 0, Glidra_Ctlr, 0},
};

struct UpdaterState {
  ETH_UPDATE_STATE eState = SEARCHING;
  // The row whose update or question is running, 0 for none. While it is set, no other row can
  // start.
  S8 s8Registered = 0;
  TIMER_INFO* pTimer = nullptr;
  // These flags record what is registered, so that showing twice or removing twice does no harm.
  bool bLayerShown = false;
  bool bKeysTaken = false;
  // The motor's road.
  int nGlidraListen = -1;
  int nGlidraClient = -1;
  // Step of the conversation: 0 waits for the connect message, 1 for the wanted file, 2 for the
  // moment the file may be sent.
  int nGlidraState = 0;
  // Ticks left before a motor part that has not connected is given up.
  U32 u32WaitCount = 0;
  std::string glidraUrl;  // advertised, "" while not
};
UpdaterState s_upd;

// What the status box draws (written by the task, read by the view task).
std::mutex s_drawLock;
char s_acPrompt[kPromptSize];
char s_acMessage[kMessageSize];
// The lines point at their text instead of holding it, so a new question must clear s_bLinesMade,
// or the old split would be laid over the new text.
LINEOFTEXT s_aLines[U_DIALOG_MAX_LINES];
U16 s_u16Lines = 0;
bool s_bLinesMade = false;
// The view task's copy of the state, changed under the lock together with the message so that the
// two fit.
ETH_UPDATE_STATE s_eShown = SEARCHING;

// The environment variable can replace the port; the announcement and the listener both ask here
// and so agree.
U16 u16UpdatePort(void) { return L_OPTIONS_u16PortFromEnv("PELVAR_ETH_UPDATE_PORT", ETH_UPDATE_PORT); }
U16 u16GlidraPort(void) { return L_OPTIONS_u16PortFromEnv("PELVAR_GLIDRA_UPDATE_PORT", GLIDRA_UPDATE_PORT); }

const char* pcRowName(U32 u32Row) { return U_MENU_pcText(s_UpdateInfo[u32Row].pDispName); }

// One timer serves the search and the motor's ticks, so starting it in one mode ends the other.
// Without a timer, as before T_ETH_UPDATER_vMain has allocated it, nothing happens.
void vTimerOnce(U32 u32Ms) {
  if (s_upd.pTimer == nullptr) return;
  L_TIMER_Stop(s_upd.pTimer);
  L_TIMER_Start(s_upd.pTimer, u32Ms, 0, SEMA_TIMER_ETHUPDATE);
}

void vTimerPeriodic(U32 u32Ms) {
  if (s_upd.pTimer == nullptr) return;
  L_TIMER_Stop(s_upd.pTimer);
  L_TIMER_Start(s_upd.pTimer, u32Ms, u32Ms, SEMA_TIMER_ETHUPDATE);
}

void vRedraw(void) { L_SEMA_Signal(SEMA_VIEW_UPDATE); }

// For UPDATING the row must already be registered, because its name goes into the message. The end
// messages need no row, so callers may unregister before or after them.
void vSetState(ETH_UPDATE_STATE e) {
  s_upd.eState = e;
  std::lock_guard<std::mutex> hold(s_drawLock);
  s_eShown = e;
  if (e == UPDATING || e == FINISHED_UPDATING || e == ERROR_UPDATING) {
    const U32 row = (U32)std::max<S8>(s_upd.s8Registered, 0);
    if (e == UPDATING && row > 0) {
      std::string text = U_MENU_pcText(Updating_Accessory);
      const size_t open = text.find('{'), close = text.find('}', open == std::string::npos ? 0 : open);
      // The placeholder is replaced with its braces, hence the + 1. A translation without a
      // complete pair is shown as it is.
      if (open != std::string::npos && close != std::string::npos) text.replace(open, close - open + 1, pcRowName(row));
      snprintf(s_acMessage, sizeof s_acMessage, "%s", text.c_str());
    } else if (e == FINISHED_UPDATING) {
      snprintf(s_acMessage, sizeof s_acMessage, "%s", U_MENU_pcText(Update_Finished));
    } else if (e == ERROR_UPDATING) {
      snprintf(s_acMessage, sizeof s_acMessage, "%s", U_MENU_pcText(Software_Download_Failed));
    }
  }
}

void vShowStatus(void) {
  if (!s_upd.bLayerShown)
    U_VIEW_bRegisterLayer(T_ETH_UPDATER_vDrawStatus, CONFIRM_MENU_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                          nullptr);
  s_upd.bLayerShown = true;
  vRedraw();
}

// Can be called on each tick: without a registered layer it does nothing.
void vRemoveStatus(void) {
  if (s_upd.bLayerShown) U_VIEW_bUnRegisterLayer(CONFIRM_MENU_LAYER);
  s_upd.bLayerShown = false;
}

void vTakeKeys(void) {
  // Cursor keys are registered apart from the others because they need a direction mask; the
  // release covers both with one call.
  U_KEYBOARD_bRegisterKeys(M_ETHUPDATE, KEY_MASK_ALL_BUT_POWER & ~KEY_MASK_CURSOR, KEY_DOWN, FALSE, FALSE,
                           NOT_CURSOR_KEY, REGISTER_REFLASH);
  U_KEYBOARD_bRegisterKeys(M_ETHUPDATE, KEY_MASK_CURSOR, KEY_DOWN, TRUE, FALSE, CURSOR_4, REGISTER_REFLASH);
  s_upd.bKeysTaken = true;
}

void vReleaseKeys(void) {
  if (s_upd.bKeysTaken) U_KEYBOARD_bUnregisterKeys(M_ETHUPDATE, KEY_MASK_ALL_BUT_POWER);
  s_upd.bKeysTaken = false;
}

// Reads as false when the state cannot be fetched or is not valid.
bool bUpdatingCode(void) {
  U32 v = 0;
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(FCID("CCST"), &v, &valid, nullptr) && valid && v == STATE_UPDATING_CODE;
}

// "%1d.%03d" of a version.
std::string sVersion(U32 u32Version) {
  char buf[24];
  // The last three digits are the fraction: 3050 becomes "3.050" and 12 becomes "0.012".
  snprintf(buf, sizeof buf, "%1u.%03u", (unsigned)(u32Version / 1000), (unsigned)(u32Version % 1000));
  return buf;
}

// The start-up's screens have the keys and stand over the status box: the
// splash and the start-up options until the system has started, then the
// first start's quick setup ("SRDF" stays TRUE until it is left). An update
// or a question waits for them (the search comes back every 10 s).
bool bStartUpScreensUp(void) {
  // An unknown system state does not hold updates back. The quick setup is looked at only in
  // normal run or simulation.
  S32 s32State = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("CCST"), &s32State, &bValid, nullptr) || !bValid) return false;
  if (s32State == STATE_STARTUP) return true;
  if (s32State != STATE_NORMAL_RUN && s32State != STATE_SIMULATION) return false;
  BOOLEAN bQuickSetup = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("SRDF"), &bQuickSetup, nullptr, nullptr) && bQuickSetup;
}

// The question of the row, into s_acPrompt.
void vHandlePrompt(U32 u32Row) {
  std::string text = U_MENU_pcText(Update_Accessory_Query);
  const size_t open = text.find('{'), close = text.find('}', open == std::string::npos ? 0 : open);
  if (open != std::string::npos && close != std::string::npos) text.replace(open, close - open + 1, pcRowName(u32Row));
  // The order matches the placeholders in the text: first the version in the accessory, then the
  // one on the card.
  const std::string versions[2] = {sVersion(s_UpdateInfo[u32Row].clientVersion),
                                   sVersion(s_UpdateInfo[u32Row].updateVersion)};
  size_t at = 0;
  for (const std::string& v : versions) {
    at = text.find("#.###", at);
    // Once a placeholder is missing, the remaining versions are left out.
    if (at == std::string::npos) break;
    text.replace(at, 5, v);
    // Moves on by the length put in, which can differ from the five characters taken out: 12345
    // gives "12.345". The second search then starts behind the first version.
    at += v.size();
  }
  std::lock_guard<std::mutex> hold(s_drawLock);
  snprintf(s_acPrompt, sizeof s_acPrompt, "%s", text.c_str());
  // Makes the next draw split the new text into lines.
  s_bLinesMade = false;
}

void vUnregisterRow(void) { s_upd.s8Registered = 0; }

// ---- The update host's announcement ---------------------------------------------------

std::string sHostUrl(U32 u32Row, U32 u32Version) {
  char address[16] = "0.0.0.0";
  T_ETHERNET_vGetIPAddress(address);
  const ETH_UPDATE_INFO& r = s_UpdateInfo[u32Row];
  char url[256];
  // The version is sent as four digits, 42 as "0042". Larger network versions are refused earlier
  // in T_ETH_UPDATER_vCheckClientFileReady, since the remainder would announce 10000 as "0000".
  snprintf(url, sizeof url, "service:%s.%s:%04u:%08u:%08x:%08x://%s,%u", r.updateName, SERVICE_NAMING_AUTHORITY,
           (unsigned)(u32Version % 10000), (unsigned)r.fileSize, (unsigned)r.crcVal, (unsigned)ETH_UPDATE_HOST_TAG,
           address, (unsigned)u16UpdatePort());
  return url;
}

BOOLEAN bIgnoreUrl(const char*, U32, void*) { return TRUE; }

void T_ETH_UPDATER_vRegisterService(SERVICE_HANDLE h, const std::string& url) {
  // A failed registration is logged and the exchange still runs.
  const BOOLEAN ok = SERVICE_bRegisterURL(h, url.c_str(), "");
  log_me("T_ETH_UPDATER_vRegisterService: Register callback %d", ok ? 0 : -1);
  // Asked once, as the accessories expect the host to have asked; the
  // answers are not used.
  SERVICE_bFindURLs(h, "service:ethhost.dravelkin", bIgnoreUrl, nullptr);
  SERVICE_bFindURLs(h, "service:msshost.dravelkin", bIgnoreUrl, nullptr);
}

// The network update exchange of row 1 or 2, with the version announced.
void T_ETH_UPDATER_vHandleConnection(U32 u32Row, U32 u32Version) {
  // Runs the whole exchange before it returns. The version is a separate argument because a
  // confirmed question announces ETH_UPDATE_NO_VERSION in place of the file's own.
  ETH_UPDATE_INFO& r = s_UpdateInfo[u32Row];
  U32 own = 0;
  bool done = false;
  SERVICE_HANDLE h = SERVICE_hOpenServiceHandle();
  // Built once and kept, since the same text is needed again to withdraw the announcement.
  const std::string url = sHostUrl(u32Row, u32Version);
  if (h != nullptr && T_ETHERNET_bGetLocalAddress(&own)) {
    // The listener is opened before the announcement, so an accessory that answers at once finds
    // the port open.
    const int listener = T_ETH_UPDATER_nListen(own, u16UpdatePort(), 128, FALSE);
    if (listener >= 0) {
      T_ETH_UPDATER_vRegisterService(h, url);
      done = T_ETH_UPDATER_bHandleConnection(listener, r.u32ClientAddress, r.pFile, r.fileSize, u32Version,
                                             kExchangeTimeoutMs, kExchangeRestarts) != FALSE;
      close(listener);
      SERVICE_bUnregisterURL(h, url.c_str());
    }
  }
  if (h != nullptr) SERVICE_vCloseServiceHandle(h);
  // The file stays open for another run, so it goes back to its start whatever the result.
  if (r.pFile != nullptr) fseek(r.pFile, 0, SEEK_SET);
  log_me("T_ETH_UPDATER_vHandleConnection: %s %s", pcRowName(u32Row), done ? "updated" : "not updated");
  if (done) r.bQueried = FALSE;
  // The row is released after the result is set, so the next tick finds none registered, takes the
  // box away and searches. Version and ready flag are cleared so that the accessory must announce
  // itself again before it is compared.
  vSetState(done ? FINISHED_UPDATING : ERROR_UPDATING);
  vRedraw();
  vUnregisterRow();
  r.clientVersion = 0;
  r.bClientReady = FALSE;
  vTimerOnce(done ? kSearchMs : kErrorShownMs);
}

// ---- The motor's road -------------------------------------------------------------------

void vCloseGlidraClient(void) {
  // Also resets the step, so that the next connection starts with the connect message. Repeating
  // the call does nothing more.
  if (s_upd.nGlidraClient >= 0) close(s_upd.nGlidraClient);
  s_upd.nGlidraClient = -1;
  s_upd.nGlidraState = 0;
}

// The motor's listener and announcement, only while a motor file is held.
void vGlidraService(bool bWanted) {
  // Called on every tick with whether a motor file is held. Without one it closes the connection
  // and the listener and withdraws the announcement.
  if (!bWanted) {
    vCloseGlidraClient();
    if (s_upd.nGlidraListen >= 0) close(s_upd.nGlidraListen);
    s_upd.nGlidraListen = -1;
    if (!s_upd.glidraUrl.empty()) {
      SERVICE_HANDLE h = SERVICE_hOpenServiceHandle();
      if (h != nullptr) {
        // The advertised text is used, not one built anew: the address may have changed since.
        SERVICE_bUnregisterURL(h, s_upd.glidraUrl.c_str());
        SERVICE_vCloseServiceHandle(h);
      }
      s_upd.glidraUrl.clear();
    }
    return;
  }
  U32 own = 0;
  // Nothing to do once announced; without a local address the next tick tries again.
  if (!s_upd.glidraUrl.empty() || !T_ETHERNET_bGetLocalAddress(&own)) return;
  char address[16] = "0.0.0.0";
  T_ETHERNET_vGetIPAddress(address);
  char url[128];
  snprintf(url, sizeof url, "service:GlidraUpdate.%s://%s:%u", SERVICE_NAMING_AUTHORITY, address,
           (unsigned)u16GlidraPort());
  SERVICE_HANDLE h = SERVICE_hOpenServiceHandle();
  if (h == nullptr) return;
  // glidraUrl is set only after a successful registration. While it is empty, later ticks repeat
  // the attempt.
  if (SERVICE_bRegisterURL(h, url, "")) {
    if (s_upd.nGlidraListen < 0) s_upd.nGlidraListen = T_ETH_UPDATER_nListen(own, u16GlidraPort(), 2, TRUE);
    s_upd.glidraUrl = url;
  }
  SERVICE_vCloseServiceHandle(h);
}

// Ends a failed conversation. A result already on show is left for the tick to clear; otherwise
// the question goes with its keys, both motor rows lose their ready flag, and the search takes
// over.
void vGlidraFail(void) {
  vCloseGlidraClient();
  if (s_upd.eState != FINISHED_UPDATING && s_upd.eState != ERROR_UPDATING) {
    if (s_upd.eState == QUERYING) {
      vReleaseKeys();
      vRemoveStatus();
    }
    s_UpdateInfo[GL2R].bClientReady = FALSE;
    s_UpdateInfo[GL2C].bClientReady = FALSE;
    vSetState(SEARCHING);
    vUnregisterRow();
  }
  s_upd.u32WaitCount = 0;
}

// Asks the motor to connect to the port named here, then switches the timer to one tick a second,
// since accepting and sending happen in T_ETH_UPDATER_vGlidraTimer.
void vRequestGlidra(U32 u32Row) {
  U_GLIDRA_bRequestSwUpdate(s_UpdateInfo[u32Row].magicNum, u16GlidraPort());
  s_upd.u32WaitCount = u32Row == GL2R ? kRemoteWaitTicks : kControllerWaitTicks;
  vTimerPeriodic(kGlidraTickMs);
}

// Goes from step to step within one call until the file is sent, a question is open or something
// fails. A silent part costs up to kGlidraReadMs per read.
void T_ETH_UPDATER_vGlidraHandleUpdate(void) {
  for (;;) {
    GLIDRA_UPDMSG m{};
    if (s_upd.nGlidraState == 0) {
      if (T_ETH_UPDATER_eGlidraGetMsg(s_upd.nGlidraClient, &m, kGlidraReadMs) != UPDMSG_CONNECT ||
          !T_ETH_UPDATER_bGlidraSendMsg(s_upd.nGlidraClient, UPDMSG_ACK, 0, 0))
        return vGlidraFail();
      s_upd.nGlidraState = 1;
    } else if (s_upd.nGlidraState == 1) {
      if (T_ETH_UPDATER_eGlidraGetMsg(s_upd.nGlidraClient, &m, kGlidraReadMs) != UPDMSG_WANT_SW) return vGlidraFail();
      // A file letter other than C or R gets a refusal, and the connection stays open at this step
      // for another request.
      const U32 row = m.u8File == 'C' ? (U32)GL2C : m.u8File == 'R' ? (U32)GL2R : 0u;
      if (row == 0) {
        if (!T_ETH_UPDATER_bGlidraSendMsg(s_upd.nGlidraClient, UPDMSG_NAK, m.u8File, 0)) return vGlidraFail();
        return;
      }
      s_UpdateInfo[row].bClientReady = TRUE;
      s_UpdateInfo[row].clientVersion = m.u16Version;
      // The check may register this row and set UPDATING or QUERYING, which the next pass of the
      // loop acts on. With equal versions or no file nothing is registered, and that pass ends the
      // conversation.
      if (s_upd.s8Registered == 0) T_ETH_UPDATER_vCheckClientFileReady(row);
      s_upd.nGlidraState = 2;
    } else {
      const S8 row = s_upd.s8Registered;
      if ((row == GL2R || row == GL2C) && s_upd.eState == QUERYING) return;  // the user has not answered yet
      // The file sent is that of the registered row, not of the last request, so the row must be a
      // motor row, ready, and in the updating state.
      if (s_upd.eState != UPDATING || (row != GL2R && row != GL2C) || !s_UpdateInfo[row].bClientReady)
        return vGlidraFail();
      ETH_UPDATE_INFO& r = s_UpdateInfo[row];
      const BOOLEAN ok = T_ETH_UDPATER_bGlidraSendFile(s_upd.nGlidraClient, r.pFile, r.fileSize, row == GL2C ? 'C' : 'R',
                                                       kGlidraReadMs);
      // The motor is asked for the version of the part concerned after a failure as well as after
      // a success.
      U_GLIDRA_vQuerySoftwareVersions(row == GL2C, row == GL2R);
      vUnregisterRow();
      log_me("T_ETH_UPDATER_vGlidraHandleUpdate: %s %s", pcRowName(row), ok ? "updated" : "not updated");
      // After a success the motor's file is closed and its version cleared, so the row cannot
      // start again until the cards are looked at. The step returns to 1, since the connected part
      // may want the other file. After a failure the file is kept and the connection closed.
      if (ok) {
        if (r.pFile != nullptr) fclose(r.pFile);
        r.pFile = nullptr;
        r.updateVersion = 0;
        s_upd.nGlidraState = 1;
        vSetState(FINISHED_UPDATING);
        r.clientVersion = 0;
        r.bClientReady = FALSE;
        vTimerOnce(kSearchMs);
      } else {
        vSetState(ERROR_UPDATING);
        vTimerOnce(kErrorShownMs);
        vCloseGlidraClient();
      }
      s_upd.u32WaitCount = 0;
      vRedraw();
      return;
    }
  }
}

void T_ETH_UPDATER_vGlidraTimer(void) {
  // One held motor file is enough to keep the service up for both parts.
  vGlidraService(s_UpdateInfo[GL2R].pFile != nullptr || s_UpdateInfo[GL2C].pFile != nullptr);
  // One connection at a time; another is accepted after the current one is closed.
  if (s_upd.nGlidraListen >= 0 && s_upd.nGlidraClient < 0) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    // The tick counts on this listener not blocking: a failed accept is taken as "nobody has
    // connected yet".
    const int fd = accept4(s_upd.nGlidraListen, reinterpret_cast<sockaddr*>(&from), &len, SOCK_CLOEXEC);
    if (fd < 0) {
      // A request for the remote sets 3, so three ticks without a connection count down to 0 and
      // the fourth gives up.
      if (s_upd.u32WaitCount > 0) {
        --s_upd.u32WaitCount;
      } else if ((s_upd.s8Registered == GL2R || s_upd.s8Registered == GL2C) && s_upd.eState == UPDATING) {
        log_me("T_ETH_UPDATER_vGlidraTimer: %s did not connect", pcRowName((U32)s_upd.s8Registered));
        // The periodic timer still runs at this point; its next tick finds no row, removes the
        // box, and the search sets the timer back to a single shot.
        vUnregisterRow();
        vSetState(SEARCHING);
        s_UpdateInfo[GL2R].bClientReady = FALSE;
        s_UpdateInfo[GL2C].bClientReady = FALSE;
      }
    } else if (from.sin_addr.s_addr == 0 || from.sin_addr.s_addr != T_GLIDRA_u32GetControllerAddress()) {
      log_me("T_ETH_UPDATER_vGlidraTimer: connection from %u.%u.%u.%u refused: not the motor's controller",
             (unsigned)(from.sin_addr.s_addr & 0xFF), (unsigned)((from.sin_addr.s_addr >> 8) & 0xFF),
             (unsigned)((from.sin_addr.s_addr >> 16) & 0xFF), (unsigned)(from.sin_addr.s_addr >> 24));
      close(fd);
    } else {
      // Sends wait as long as reads at most: a part that stops reading
      // cannot hold the task.
      timeval tv{};
      tv.tv_sec = kGlidraReadMs / 1000;
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      s_upd.nGlidraClient = fd;
      s_upd.nGlidraState = 0;
    }
  }
  // A connection accepted above is served in the same tick, and one left waiting by a question is
  // looked at again here.
  if (s_upd.nGlidraClient >= 0) T_ETH_UPDATER_vGlidraHandleUpdate();
}

// ---- Messages -----------------------------------------------------------------------------

// A card came or went: after a moment for a card put in, every card in a
// slot is looked at again. (Looking at the changed slot alone cleared the
// file the other card held: the second card of a start took the first's.)
void vUpdaterNewData(const MESSAGE_NEW_DATA* pMsg) {
  const bool slot0 = pMsg->FourCharId == FCID("CSD0");
  if (!slot0 && pMsg->FourCharId != FCID("CSD1")) return;
  const BOOLEAN present = pMsg->bValid && (pMsg->dbValue.u32Val & 0xFF) != 0;
  // The task itself sleeps, so keys and ticks wait during this time. A card taken out is handled
  // without delay.
  if (present) L_CLOCK_Sleep(slot0 ? 1000 : 2000);
  T_ETH_UPDATER_vLookAtCards();
}

}  // namespace

// Row access for the file module.
ETH_UPDATE_INFO* T_ETH_UPDATER_pWritableRow(U32 u32Row) {
  // Row 0 and numbers past the table give null.
  return u32Row >= NMEA2K && u32Row < END_UPDATES ? &s_UpdateInfo[u32Row] : nullptr;
}

const ETH_UPDATE_INFO* T_ETH_UPDATER_pRow(U32 u32Row) { return T_ETH_UPDATER_pWritableRow(u32Row); }

ETH_UPDATE_STATE T_ETH_UPDATER_eState(void) { return s_upd.eState; }

S8 T_ETH_UPDATER_s8RegisteredIndex(void) { return s_upd.s8Registered; }

// Forgets the files but keeps what the accessories reported. Clearing bQueried also forgets a
// refusal, so the question can come again when the cards are looked at.
void T_ETH_UPDATER_vSetDefaults(void) {
  for (ETH_UPDATE_INFO& r : s_UpdateInfo) {
    if (r.pFile != nullptr) fclose(r.pFile);
    r.pFile = nullptr;
    r.updateVersion = 0;
    r.fileSize = 0;
    r.crcVal = 0;
    r.bQueried = FALSE;
  }
}

// Returns 0 for another type, -1 for the right type with a malformed version, and 1 on success.
// After the type, ":0321:" gives 321. The version is written only on success, and pu32Version may
// be null.
int T_ETH_UPDATER_nParseClientUrl(const char* pcUrl, const char* pcType, U32* pu32Version) {
  if (pcUrl == nullptr || pcType == nullptr) return 0;
  const size_t n = strlen(pcType);
  if (strncmp(pcUrl, pcType, n) != 0) return 0;
  const char* p = pcUrl + n;
  // ":" + four decimal digits + ":".
  if (strnlen(p, 6) < 6 || p[0] != ':' || p[5] != ':') return -1;
  U32 v = 0;
  for (int i = 1; i <= 4; ++i) {
    if (p[i] < '0' || p[i] > '9') return -1;
    v = v * 10 + (U32)(p[i] - '0');
  }
  if (pu32Version) *pu32Version = v;
  return 1;
}

BOOLEAN T_ETH_UPDATER_bLookForClientsCallback(const char* pcUrl, U32 u32From, void* pvCookie) {
  (void)pvCookie;
  // An announcement handled earlier in the same search may have started an update or a question;
  // the later ones are then ignored.
  if (s_upd.eState == SEARCHING) {
    for (U32 row = NMEA2K; row < END_UPDATES; ++row) {
      ETH_UPDATE_INFO& r = s_UpdateInfo[row];
      if (r.clientName == nullptr) continue;
      U32 version = 0;
      const int got = T_ETH_UPDATER_nParseClientUrl(pcUrl, r.clientName, &version);
      if (got < 0) {
        log_me("T_ETH_UPDATER_bLookForClientsCallback: %.80s has no version", pcUrl);
        break;
      }
      if (got == 0) continue;
      // The address the announcement came from is the one that may fetch.
      r.u32ClientAddress = u32From;
      // Stored before the check, which compares this version and may run the whole update before
      // it returns.
      r.clientVersion = version;
      r.bClientReady = TRUE;
      T_ETH_UPDATER_vCheckClientFileReady(row);
      break;
    }
  }
  return TRUE;
}

// Collects the versions: the network kinds through announcements, the motor's through what its
// link last reported. Rows already refused by the user are not searched for on the network.
void T_ETH_UPDATER_vLookForClients(void) {
  SERVICE_HANDLE h = SERVICE_hOpenServiceHandle();
  if (h != nullptr) {
    for (U32 row = NMEA2K; row <= MSS; ++row)
      if (!s_UpdateInfo[row].bQueried && s_upd.eState == SEARCHING)
        SERVICE_bFindURLs(h, s_UpdateInfo[row].clientName, T_ETH_UPDATER_bLookForClientsCallback, nullptr);
    SERVICE_vCloseServiceHandle(h);
  }
  ETH_UPDATE_INFO& remote = s_UpdateInfo[GL2R];
  const U16 rv = T_GLIDRA_u16GetRemoteSwVersion();
  // Version 0 means the remote has not reported one, so it cannot be compared.
  remote.bClientReady = rv != 0 ? TRUE : FALSE;
  if (rv != 0) {
    // A remote that never had software reports 1: any file is newer.
    remote.clientVersion = rv == 1 ? 0 : rv;
    T_ETH_UPDATER_vCheckClientFileReady(GL2R);
  }
  ETH_UPDATE_INFO& ctlr = s_UpdateInfo[GL2C];
  const U16 cv = T_GLIDRA_u16GetVersion();
  // A connected controller counts as ready even without a version. It is then compared as 0, which
  // makes a file on the card newer.
  if (cv != 0 || s_upd.nGlidraClient >= 0) {
    ctlr.bClientReady = TRUE;
    ctlr.clientVersion = cv;
    T_ETH_UPDATER_vCheckClientFileReady(GL2C);
  } else {
    ctlr.bClientReady = FALSE;
  }
  // With a row registered the timer is left alone: the motor's periodic ticks must go on, and a
  // question is carried on by the user's answer, which searches again or starts the update.
  if (s_upd.s8Registered == 0) vTimerOnce(kSearchMs);
}

// Each gate must be open: no code update or start-up screen, a file with a version, no other row
// registered, the accessory ready, and no earlier refusal. Callers can therefore try a row
// whenever its file or its version has changed.
void T_ETH_UPDATER_vCheckClientFileReady(U32 u32Row) {
  if (u32Row < NMEA2K || u32Row >= END_UPDATES) return;
  ETH_UPDATE_INFO& r = s_UpdateInfo[u32Row];
  if (bUpdatingCode() || r.pFile == nullptr || r.updateVersion == 0 || s_upd.s8Registered != 0 || !r.bClientReady ||
      r.bQueried || bStartUpScreensUp())
    return;
  if (u32Row <= MSS && r.updateVersion > 9999) {
    log_me("T_ETH_UPDATER_vCheckClientFileReady: version %u of %s does not fit four digits", (unsigned)r.updateVersion,
           pcRowName(u32Row));
    return;
  }
  // Registered before the state is set, because the message takes the name of the registered row.
  s_upd.s8Registered = (S8)u32Row;
  // With 3100 on the card, an accessory at 3050 is updated without asking, one at 3200 leads to
  // the question, and one at 3100 is released again.
  if (r.clientVersion < r.updateVersion) {
    log_me("T_ETH_UPDATER_vCheckClientFileReady: %s %s -> %s", pcRowName(u32Row), sVersion(r.clientVersion).c_str(),
           sVersion(r.updateVersion).c_str());
    vSetState(UPDATING);
    vShowStatus();
    if (u32Row >= GL2R) {
      vRequestGlidra(u32Row);
    } else {
      // When this returns, the row is already unregistered and the result is on show.
      T_ETH_UPDATER_vHandleConnection(u32Row, r.updateVersion);
    }
  } else if (r.clientVersion > r.updateVersion) {
    log_me("T_ETH_UPDATER_vCheckClientFileReady: %s %s is newer than the card's %s: asking", pcRowName(u32Row),
           sVersion(r.clientVersion).c_str(), sVersion(r.updateVersion).c_str());
    vSetState(QUERYING);
    vHandlePrompt(u32Row);
    vTakeKeys();
    vShowStatus();
  } else {
    vUnregisterRow();
  }
}

void T_ETH_UPDATER_vLookAtCards(void) {
  // Everything held is dropped first, so a file from a card that has gone does not stay in its
  // row.
  T_ETH_UPDATER_vSetDefaults();
  for (U32 slot = 0; slot < 2; ++slot) {
    BOOLEAN bPresent = FALSE, bValid = FALSE;
    if (!H_DATABASE_bFetchBoolean(FCID(slot == 0 ? "CSD0" : "CSD1"), &bPresent, &bValid, nullptr) || !bValid ||
        !bPresent)
      continue;
    // A row that already has a file is skipped, so for the same kind the first slot wins over the
    // second.
    for (U32 row = NMEA2K; row < END_UPDATES; ++row)
      if (s_UpdateInfo[row].pFile == nullptr && T_ETH_UPDATER_pfFindUpdateFile(slot, row))
        T_ETH_UPDATER_vCheckClientFileReady(row);
  }
}

// Only a key pressed while the question is open counts. Right confirms; left or exit refuses;
// others give the bad tone.
void T_ETH_UPDATER_vHandleKeys(const MSG_KEY_CHANGE* pKey) {
  if (pKey == nullptr || pKey->state != KEY_DOWN || s_upd.eState != QUERYING) return;
  const U32 row = (U32)std::max<S8>(s_upd.s8Registered, 0);
  if (pKey->key == KEY_MASK_CURSOR && pKey->cursor == CURSOR_EAST && row != 0) {
    // The keys are given back before the update starts, since a network exchange holds the task
    // until it is over. The box stays registered and changes its content with the state.
    vReleaseKeys();
    vSetState(UPDATING);
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    vRedraw();
    if (row >= GL2R) {
      vRequestGlidra(row);
    } else {
      // The accessory takes an older file only from a host newer than itself.
      T_ETH_UPDATER_vHandleConnection(row, ETH_UPDATE_NO_VERSION);
    }
  } else if ((pKey->key == KEY_MASK_CURSOR && pKey->cursor == CURSOR_WEST) || pKey->key == KEY_MASK_EXIT) {
    vSetState(SEARCHING);
    vReleaseKeys();
    // Without this mark the search below would open the same question again. It has to use the row
    // read at the top, as the registration is cleared next.
    if (row != 0) s_UpdateInfo[row].bQueried = TRUE;
    vUnregisterRow();
    vRemoveStatus();
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    vRedraw();
    T_ETH_UPDATER_vLookForClients();
  } else {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  }
}

const char* T_ETH_UPDATER_pcPrompt(void) { return s_acPrompt; }

const char* T_ETH_UPDATER_pcMessage(void) { return s_acMessage; }

// Matches the name shown in the current language over at most 30 characters. An unknown name gives
// 0, the same as a row without a version.
U32 T_ETH_UPDATER_u32GetClientVersion(const char* pName) {
  if (pName == nullptr) return 0;
  for (U32 row = NMEA2K; row < END_UPDATES; ++row)
    if (strncmp(pName, pcRowName(row), 30) == 0) return s_UpdateInfo[row].clientVersion;
  return 0;
}

void T_ETH_UPDATER_vTick(void) {
  // No registered row means idle or a result on show. Both lead back to the search, and this is
  // where the finished and failed boxes disappear.
  if (s_upd.s8Registered == 0) {
    vRemoveStatus();
    vSetState(SEARCHING);
    T_ETH_UPDATER_vLookForClients();
  } else if (s_upd.eState == SEARCHING) {
    T_ETH_UPDATER_vLookForClients();
  }
  // Runs on every tick, so the motor's service is put up or taken down even when no update is
  // going on.
  T_ETH_UPDATER_vGlidraTimer();
}

void T_ETH_UPDATER_vResetForTest(void) {
  // Must come before the state is replaced: afterwards the sockets and the advertised text would
  // be lost without being closed or withdrawn.
  vGlidraService(false);
  T_ETH_UPDATER_vSetDefaults();
  for (ETH_UPDATE_INFO& r : s_UpdateInfo) {
    r.bClientReady = FALSE;
    r.clientVersion = 0;
    r.u32ClientAddress = 0;
  }
  s_upd = UpdaterState{};
  std::lock_guard<std::mutex> hold(s_drawLock);
  s_acPrompt[0] = 0;
  s_acMessage[0] = 0;
  s_bLinesMade = false;
  s_eShown = SEARCHING;
}

// ---- The status box ------------------------------------------------------------------------

void T_ETH_UPDATER_vDrawStatus(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  (void)psWindowSpec;
  if (pBitmap == nullptr) return;
  std::lock_guard<std::mutex> hold(s_drawLock);
  if (s_eShown == QUERYING) {
    const FONT_DEF* f = std_16x17_font_def_ptr;
    if (!s_bLinesMade) {
      // The split needs the bitmap's width, so it is left to the first draw. Lines beyond
      // kPromptLines are not shown.
      s_u16Lines = std::min<U16>(
          U_DIALOG_u16ExtractTextIntoLines(s_acPrompt, s_aLines, f, (U16)(pBitmap->pixels_wide - 28)), kPromptLines);
      s_bLinesMade = true;
    }
    const char* confirm = U_MENU_pcText(Alarm_Confirm);
    const S32 icon = (S32)G_ICON_u32GetWidth(&confirm_icon);
    const S32 wConfirm = (S32)G_STRING_u32GetWidth(f, confirm);
    S32 widest = 0;
    for (U16 i = 0; i < s_u16Lines; ++i) widest = std::max<S32>(widest, s_aLines[i].u16WidthOfLine);
    // Wide enough for the longest line with its margins, or for the heading with space for an icon
    // on both sides so that it stays centred.
    const S32 w = std::max(widest + 20, wConfirm + 2 * icon + 16);
    // The text rows are counted from the top edge at top - 60 - 24 * i. With three lines h is 150
    // and the last row lies at top - 108, which is y + 42; that holds for other line counts too,
    // leaving the strip below for the answers.
    const S32 h = 24 * s_u16Lines + 78;
    const S32 x = (pBitmap->pixels_wide - w) / 2, y = (pBitmap->pixels_high - h) / 2;
    const S32 top = y + h;
    U_DRAW_vRounded(pBitmap, 67, x, y, w, h, 5);
    U_DRAW_vRounded(pBitmap, 67, x + 1, y + 1, w - 2, h - 2, 3);
    U_DRAW_vRoundedFilled(pBitmap, 71, x + 2, y + 2, w - 4, h - 4, 3);
    POINT a = {x, top - 36}, b = {x + w - 1, top - 36};
    G_LINE_vDraw(pBitmap, gCOLOR_pcolColorTable[67], &a, &b);
    const S32 tx = x + (w - wConfirm) / 2;
    U_DRAW_vText(pBitmap, 68, tx, top - 28, f, confirm);
    POINT ip = {tx - icon - 6, top - 29};
    G_ICON_vPut(pBitmap, &confirm_icon, &ip);
    char line[kPromptSize];
    for (U16 i = 0; i < s_u16Lines; ++i) {
      // A line is a piece of the prompt without its own terminator, so it is copied and closed,
      // cut to the buffer if need be.
      const size_t n = std::min<size_t>(s_aLines[i].u8NumberOfCharsInLine, sizeof line - 1);
      memcpy(line, s_aLines[i].pcStartOfText, n);
      line[n] = 0;
      U_DRAW_vText(pBitmap, 68, x + 10, top - 60 - 24 * i, f, line);
    }
    // The arrows show the keys T_ETH_UPDATER_vHandleKeys accepts: left for no, right for yes.
    U_MENU_vDrawArrowLeft(pBitmap, POINT{x + 23, y + 5}, 26, gCOLOR_pcolColorTable[68]);
    U_DRAW_vText(pBitmap, 68, x + 23 + 8, y + 9, f, U_MENU_pcText(Alarm_No));
    U_MENU_vDrawArrowRight(pBitmap, POINT{x + w - 24, y + 5}, 26, gCOLOR_pcolColorTable[68]);
    const char* yes = U_MENU_pcText(Alarm_Yes);
    U_DRAW_vText(pBitmap, 68, x + w - 24 - 4 - (S32)G_STRING_u32GetWidth(f, yes), y + 9, f, yes);
  } else if (s_eShown == UPDATING || s_eShown == FINISHED_UPDATING || s_eShown == ERROR_UPDATING) {
    U_DIALOG_vDrawDialog(pBitmap, s_acMessage, std_11x14_font_def_ptr, 2, 533, nullptr, nullptr, JUSTIFICATION_CENTER,
                         JUSTIFICATION_CENTER);
  }
}

// ---- The task ---------------------------------------------------------------------------------

void T_ETH_UPDATER_vMain(void) {
  // A true result means the mailbox name is already taken, and the task restarts the system.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TEUD"), M_ETHUPDATE, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the Ethernet Updater Task Mailbox");
    U_RESET_vReset(FALSE, FALSE);
  }
  s_upd.pTimer = L_TIMER_Allocate();
  if (s_upd.pTimer == nullptr) {
    ERROR_error(__FILE__, __LINE__, "NO TIMER");
    U_RESET_vReset(FALSE, FALSE);
  }
  // The first search waits for this tick; later ones are set by the search itself.
  vTimerOnce(kFirstTickMs);
  H_DATABASE_bRegisterForDataWithConditions(FCID("CSD0"), M_ETHUPDATE, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("CSD1"), M_ETHUPDATE, TRUE, FALSE, FALSE);
  // A card mounted before the registration brings no notice: it is looked
  // at now, like one inserted (one mounted meanwhile is looked at twice).
  T_ETH_UPDATER_vLookAtCards();
  vSetState(SEARCHING);
  s_upd.s8Registered = 0;
  static const SEMA waitList[] = {SEMA_MBOX_ETH_UPDATER, SEMA_TIMER_ETHUPDATE, 0};
  for (;;) {
    const ERC sema = L_SEMA_WaitMultiple(waitList);
    // The mailbox is emptied after either signal and before the tick, so card changes and keys are
    // dealt with before the search runs.
    while (RTXCMSG* msg = L_MBOX_Receive(M_ETHUPDATE)) {
      auto* m = reinterpret_cast<GENERIC_MESSAGE*>(msg);
      switch (m->Cmd) {
        case CMD_ID_NEW_DATA:
          vUpdaterNewData(reinterpret_cast<const MESSAGE_NEW_DATA*>(m));
          break;
        case CMD_ID_KEY_CHANGE:
          T_ETH_UPDATER_vHandleKeys(reinterpret_cast<const MSG_KEY_CHANGE*>(m));
          break;
        case CMD_ID_RESET_POS:
          // The settings go back to their defaults; the cards stay where
          // they are, and so do their files (a first start restores the
          // defaults after the cards were searched).
          T_ETH_UPDATER_vLookAtCards();
          break;
        default:
          break;
      }
      // The message is given back here, so the handlers must not keep a pointer into it.
      H_MEMORY_vDumpMail(msg);
    }
    if (sema == SEMA_TIMER_ETHUPDATE) T_ETH_UPDATER_vTick();
  }
}
