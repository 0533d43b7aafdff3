/*
 * Advertises this unit's streams by service location, searches the network for other units'
 * services and keeps one connection row per data source. A poll, once a second, refreshes the
 * clock and network flag, renews registrations, takes one search step and then steps each row. A
 * row looks up its chosen server in the global directory and posts a register message to the
 * consuming task, whose report comes back through mailbox 55 and completes or fails the
 * connection. The rows and the task's state carry no lock; only the reported states are atomic.
 * Start-up must run before the first poll.
 */
#include "network/t_slp_client.h"

#include "common/db_msg.h"
#include "common/service.h"
#include "common/slp.h"
#include "common/u_gmsg.h"
#include "common/u_server_monitor.h"
#include "kernel/l_clock.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "nav/t_nav_combo.h"
#include "network/t_ethernet.h"
#include "network/t_slptest.h"
#include "sonar/s_transducer.h"
#include "sonar/t_n_sonar_server.h"
#include "sonar/t_temp.h"
#include "sonar/u_ping.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "platform/h_tick.h"
#include "ui/t_startup_edit.h"
#include "system/u_client.h"
#include "platform/u_reset.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Indexed by row, so the order has to match kSelectorRows and the SERVICE_SEL values that arrive
// in reports.
const char* const aRowName[NUM_SOURCE_ROWS] = {"2D sonar",      "down imaging", "side imaging", "360 sonar", "GPS",
                                               "temperature 1", "temperature 2", "temperature 3", "temperature 4"};
// Indexed by the reason of a lost report. The handler bounds the reason before it gets here, and
// the empty first entry fills the slot below "not found".
const char* const aReason[] = {"", "not found", "registration failed", "timeout", "disconnect"};

// The last state reported by a consuming task, kept apart from the row's own eClientState. Each
// field is atomic by itself but the two are stored one after the other, so a reader may briefly
// see a new state with the previous server.
struct SOURCE_ROW {
  std::atomic<U32> eState{SOURCE_ROW_IDLE};
  std::atomic<U32> u32Server{0};
};
SOURCE_ROW s_aRows[NUM_SOURCE_ROWS];

// The address is held in network order, so reading its bytes from memory upwards prints them in
// the usual order on either byte order. The row must already be in range, as it indexes the name
// table.
void vLogRow(U32 u32Row, const char* pcWhat, const GMSG_ADDRESS* pServer) {
  const U32 a = pServer->u.Socket.u32Address;
  const U8* ip = reinterpret_cast<const U8*>(&a);
  log_me("slp client: %s source %s %u.%u.%u.%u", aRowName[u32Row], pcWhat, ip[0], ip[1], ip[2], ip[3]);
}

// The row of a dialog type: 1..9 not found and 10..18 lost are rows 0..8.
U32 u32RowOfDialog(U32 u32Dialog) {
  // Dialogs 5 and 14, for example, both give row 4, the GPS.
  if (u32Dialog >= 1 && u32Dialog <= 9) return u32Dialog - 1;
  if (u32Dialog >= 10 && u32Dialog <= 18) return u32Dialog - 10;
  // One past the last row stands for "no row"; callers compare with NUM_SOURCE_ROWS before they
  // index anything.
  return NUM_SOURCE_ROWS;
}

}  // namespace

// Stores the report for T_SLP_CLIENT_eRowState, logs it and passes it on to the selector row,
// which does its own check of the server address. TRUE means the report was taken. The message
// stays the caller's to free.
BOOLEAN T_SLP_CLIENT_bHandleReport(const GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE: {
      const auto* m = reinterpret_cast<const NETWORK_SERVER_CONNECT_MESSAGE*>(pMsg);
      // The row number comes out of the message and indexes three tables, so it is bounded first.
      // A bad one leaves the switch and ends in the "not taken" log line.
      if (m->eService >= NUM_SOURCE_ROWS) break;
      s_aRows[m->eService].eState = SOURCE_ROW_CONNECTED;
      s_aRows[m->eService].u32Server = m->sServerAddress.u.Socket.u32Address;
      vLogRow(m->eService, "connected to", &m->sServerAddress);
      T_SLP_CLIENT_vServerConnect(m->eService, &m->sServerAddress);
      return TRUE;
    }
    case CMD_ID_NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE: {
      const auto* m = reinterpret_cast<const NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE*>(pMsg);
      if (m->eServiceSel >= NUM_SOURCE_ROWS) break;
      s_aRows[m->eServiceSel].eState = SOURCE_ROW_REGISTER;
      s_aRows[m->eServiceSel].u32Server = m->sServerAddress.u.Socket.u32Address;
      vLogRow(m->eServiceSel, "registering at", &m->sServerAddress);
      // The report says the request went out, not that the server answered:
      // a lost dialog goes only for a row that is served (the connect report
      // dismisses it otherwise), never while its server is still gone.
      const selectorServiceMapType* r = T_SLP_CLIENT_pGetSelectorRow(static_cast<int>(m->eServiceSel));
      // The dialog number is found by adding the row to the first "lost" dialog, which needs those
      // nine dialogs numbered in row order: row 4 gives 10 + 4 = 14, the lost dialog of the GPS.
      if (r && r->eClientState == CLIENT_STATE_REMOTE_CONNECTED &&
          m->sServerAddress.u.Socket.u32Address == r->u32ServerIp)
        T_ETHERNET_vDismissDialogByMessage(static_cast<U32>(m->eServiceSel) + static_cast<U32>(DIA_SONAR_2D_SOURCE_LOST));
      return TRUE;
    }
    case CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE: {
      const auto* m = reinterpret_cast<const NETWORK_SERVER_CONNECTION_LOST_MESSAGE*>(pMsg);
      const U32 row = u32RowOfDialog(m->u32SourceEnum);
      const U32 reason = m->eConnectionLostReason;
      // The reason is checked here because it indexes aReason below; an unknown dialog number has
      // become NUM_SOURCE_ROWS by now and is refused too.
      if (row >= NUM_SOURCE_ROWS || reason < CONNECTION_LOST_NOT_FOUND || reason > CONNECTION_LOST_DISCONNECT) break;
      // A registration that failed or a connection that broke is tried
      // again; a server not found or silent for a minute is gone.
      const BOOLEAN bRetry = reason == CONNECTION_LOST_REG_FAILED || reason == CONNECTION_LOST_DISCONNECT;
      s_aRows[row].eState = bRetry ? SOURCE_ROW_TIMEOUT : SOURCE_ROW_DISCONNECTED;
      s_aRows[row].u32Server = m->sServerAddress.u.Socket.u32Address;
      // The longest text, "lost (registration failed):", takes 27 characters and its terminator.
      char what[48];
      snprintf(what, sizeof what, "lost (%s):", aReason[reason]);
      vLogRow(row, what, &m->sServerAddress);
      T_SLP_CLIENT_vServerConnectionLostUI(m->u32SourceEnum, &m->sServerAddress, m->eConnectionLostReason);
      return TRUE;
    }
    default:
      break;
  }
  // Reached for an unknown command and also for a known one whose row or reason was out of range.
  log_me("slp client: message %u on mailbox 55 not taken", static_cast<unsigned>(pMsg->Cmd));
  return FALSE;
}

// For a row out of range the answer is idle and *pu32Server is left untouched, so a caller should
// set it beforehand. The pointer may be null when only the state is wanted.
SOURCE_ROW_STATE T_SLP_CLIENT_eRowState(U32 u32Row, U32* pu32Server) {
  if (u32Row >= NUM_SOURCE_ROWS) return SOURCE_ROW_IDLE;
  if (pu32Server) *pu32Server = s_aRows[u32Row].u32Server.load();
  return static_cast<SOURCE_ROW_STATE>(s_aRows[u32Row].eState.load());
}

// ---- Connections to the chosen servers ------------------------------------------------------

namespace {

// Also stands in for a choice item that is missing or not valid when the rows are rebuilt. Its top
// byte must not be read as an instance.
constexpr U32 NO_SELECTION = 0xFFFFFFFF;
// A choice for which the "not found" dialog is held back; the row still goes on looking.
constexpr U32 SWEEPING_MODULE_SELECTION = 0xFFFFAAAA;
constexpr PRIORITY kRegisterPriority = 3;

// The starting values, kept constant so that T_SLP_CLIENT_vResetForTest can copy them back. The
// temperature rows share a task and a service string and differ in the pattern of their user-data
// byte, in steps of 0x40. Bit 0 stays free for the instance: 0x41 is pattern 0x40 with "aux".
const selectorServiceMapType kSelectorRows[NUM_SOURCE_ROWS] = {
    {FCID("SN2D"), M_PING, "(service=sonar2DStream)", NO_SELECTION, 0x00, 0x00, CLIENT_STATE_UNSELECTED, FALSE, 0, 0,
     DIA_SONAR_2D_SOURCE_NOT_FOUND, DIA_SONAR_2D_SOURCE_LOST, 0},
    {FCID("SNPB"), M_PING, "(service=sonarPBStream)", NO_SELECTION, 0x00, 0x00, CLIENT_STATE_UNSELECTED, FALSE, 0, 0,
     DIA_SONAR_PB_SOURCE_NOT_FOUND, DIA_SONAR_PB_SOURCE_LOST, 0},
    {FCID("SNFK"), M_PING, "(service=sonarFKStream)", NO_SELECTION, 0x00, 0x00, CLIENT_STATE_UNSELECTED, FALSE, 0, 0,
     DIA_SONAR_FK_SOURCE_NOT_FOUND, DIA_SONAR_FK_SOURCE_LOST, 0},
    {FCID("S360"), M_PING, "(service=sonar360Stream)", NO_SELECTION, 0x00, 0x00, CLIENT_STATE_UNSELECTED, FALSE, 0, 0,
     DIA_SONAR_360_SOURCE_NOT_FOUND, DIA_SONAR_360_SOURCE_LOST, 0},
    {FCID("SNGP"), M_NMEA, "(service=gpsStream)", NO_SELECTION, 0x00, 0x00, CLIENT_STATE_UNSELECTED, FALSE, 0, 0,
     DIA_GPS_SOURCE_NOT_FOUND, DIA_GPS_SOURCE_LOST, 0},
    {FCID("SNT1"), M_WTEMP, "(service=temperatureStream)", NO_SELECTION, 0x00, 0x00, CLIENT_STATE_UNSELECTED, FALSE, 0,
     0, DIA_TEMP1_SOURCE_NOT_FOUND, DIA_TEMP1_SOURCE_LOST, 0},
    {FCID("SNT2"), M_WTEMP, "(service=temperatureStream)", NO_SELECTION, 0x40, 0x40, CLIENT_STATE_UNSELECTED, FALSE, 0,
     0, DIA_TEMP2_SOURCE_NOT_FOUND, DIA_TEMP2_SOURCE_LOST, 0},
    {FCID("SNT3"), M_WTEMP, "(service=temperatureStream)", NO_SELECTION, 0x80, 0x80, CLIENT_STATE_UNSELECTED, FALSE, 0,
     0, DIA_TEMP3_SOURCE_NOT_FOUND, DIA_TEMP3_SOURCE_LOST, 0},
    {FCID("SNT4"), M_WTEMP, "(service=temperatureStream)", NO_SELECTION, 0xC0, 0xC0, CLIENT_STATE_UNSELECTED, FALSE, 0,
     0, DIA_TEMP4_SOURCE_NOT_FOUND, DIA_TEMP4_SOURCE_LOST, 0},
};
// The working copy that the state machine changes. T_SLP_CLIENT_pGetSelectorRow hands out pointers
// into it.
selectorServiceMapType selectorServiceMap[NUM_SOURCE_ROWS] = {
    kSelectorRows[0], kSelectorRows[1], kSelectorRows[2], kSelectorRows[3], kSelectorRows[4],
    kSelectorRows[5], kSelectorRows[6], kSelectorRows[7], kSelectorRows[8]};

// The connection rows' clock and the network state (set by the poll).
U32 s_u32RowNow = 0;
// While this is false a row may still move to a register state, but T_SLP_CLIENT_bFindService
// posts no register message, and new navigation peers are skipped.
bool s_bRowNetworkUp = false;

// Indexed by CLIENT_STATE_TYPE. The order matters beyond the log: the disconnect case below treats
// every state up to REMOTE_DISCONNECTED as having no connection to lose.
const char* const aStateName[] = {"UNSELECTED", "LOCAL", "REMOTE_DISCONNECTED", "REMOTE_REGISTER",
                                  "REMOTE_CONNECTED", "REMOTE_TIMEOUT", "REMOTE_TIMEOUT_REGISTER"};

// Relies on the four sonar rows coming first in the table.
bool bSonarRow(U32 u32Row) { return u32Row <= SERVICE_SEL_SONAR_360; }

// Logs only real changes, so a row that retries in the same state stays quiet.
// T_SLP_CLIENT_vReinitializeSelectorServiceMap writes the state directly and so logs nothing.
void vSetState(U32 u32Row, CLIENT_STATE_TYPE eState) {
  selectorServiceMapType& r = selectorServiceMap[u32Row];
  if (r.eClientState != eState)
    log_me("T_SLP_CLIENT: %s source %s -> %s", aRowName[u32Row], aStateName[r.eClientState], aStateName[eState]);
  r.eClientState = eState;
}

// The low 24 bits are what a choice is compared with, as its top byte carries the instance. 0
// comes back when "SMAC" is missing or not valid, so a caller that must tell the two apart has to
// look at the item itself.
U32 u32OwnMac(void) {
  U32 v = 0;
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(FCID("SMAC"), &v, &valid, nullptr) && valid ? (v & 0xFFFFFF) : 0;
}

// The register or unregister message to the row's consuming task; not sent
// (logged) when it cannot be allocated or posted.
void vSendDataMessage(U32 u32Row, BOOLEAN bRegister, U32 u32Ip, U32 u32Port, U32 u32UserData, U32 u32UserDataLocal) {
  const selectorServiceMapType& r = selectorServiceMap[u32Row];
  auto* m = static_cast<NETWORK_REGISTER_4DATA_MESSAGE*>(H_MEMORY_pvMallocNoWait(sizeof(NETWORK_REGISTER_4DATA_MESSAGE)));
  if (!m) {
    log_me("T_SLP_CLIENT_bManageNetworkConnection: no memory for the %s message of row %u",
           bRegister ? "register" : "unregister", static_cast<unsigned>(u32Row));
    return;
  }
  memset(m, 0, sizeof *m);
  m->header.Cmd = CMD_ID_NETWORK_REGISTER_4DATA;
  m->bRegister = bRegister;
  m->ip = u32Ip;
  m->port = u32Port;
  // The sonar rows all post to M_PING, so the item's code tells that task which stream is meant.
  // The other rows send the top byte of the choice.
  m->userData = bSonarRow(u32Row) ? r.u32Fcid : u32UserData;
  // Set only on a release, where it carries the top byte of the new choice; a register message has
  // 0 here.
  m->userDataLocal = u32UserDataLocal;
  char ip[16];
  T_SLP_CLIENT_vIpText(u32Ip, ip);
  log_me("T_SLP_CLIENT: %s %s %s:%u", bRegister ? "register" : "unregister", aRowName[u32Row], ip,
         static_cast<unsigned>(u32Port));
  // Once posted the message belongs to the receiver, so it is freed here only when the send fails.
  if (L_MBOX_Send(r.u32Mailbox, m, kRegisterPriority, 0) != lsSUCCESS) {
    H_MEMORY_vFree(m);
    log_me("T_SLP_CLIENT_bManageNetworkConnection: the %s message of row %u not sent",
           bRegister ? "register" : "unregister", static_cast<unsigned>(u32Row));
  }
}

// Lets go of the row's previous server: unregister (address 0 when it is not
// in the directory) and leave its group.
void vReleaseServer(U32 u32Row, U32 u32NewUserData) {
  // Works from the old server id and user data still in the row, so callers must store the new
  // choice only after this returns. The row's state is left to the caller as well.
  selectorServiceMapType& r = selectorServiceMap[u32Row];
  U32 ip = 0, port = 0;
  if (!T_SLP_CLIENT_bGetServerFromMAC(r.serviceString, r.u32ServerMac, &ip, &port)) ip = port = 0;
  vSendDataMessage(u32Row, FALSE, ip, port, r.u32UserData, u32NewUserData);
  T_SLP_CLIENT_vRegisterForMulticast(r.u32Fcid, r.serviceString, r.u32ServerMac, FALSE);
  // With the address cleared, a late report about the released server no longer matches the row.
  r.u32ServerIp = 0;
}

// The row of a dialog value (1-18); NUM_SOURCE_ROWS for anything else.
U32 s_DialogServiceIndex(U32 u32Dialog) { return u32RowOfDialog(u32Dialog); }

}  // namespace

// Rebuilds each row from its choice item at start-up, after a change of the unit's id and on a
// reset. Only the table changes: nothing is posted to the consuming tasks here.
void T_SLP_CLIENT_vReinitializeSelectorServiceMap(void) {
  const U32 own = u32OwnMac();
  U32 smac = 0;
  BOOLEAN smacValid = FALSE;
  // u32OwnMac gives 0 for an unknown id, which could equal the low bits of a choice. The validity
  // is therefore read separately, and without a known id no row is called local or remote.
  const bool bOwnKnown = H_DATABASE_bFetchU32(FCID("SMAC"), &smac, &smacValid, nullptr) && smacValid;
  for (U32 row = 0; row < NUM_SOURCE_ROWS; ++row) {
    selectorServiceMapType& r = selectorServiceMap[row];
    r.u32ConnectionLostTime = 0;
    r.bLocalSourceIsAvailable = FALSE;
    // The pattern goes in, not the top byte of the choice. A local GPS choice with top byte 1 thus
    // differs from the pattern 0 at the next T_SLP_CLIENT_bManageNetworkConnection, which then
    // posts an unregister message carrying 1 as local user data.
    r.u32UserData = r.u32UserDataPattern;
    U32 sel = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchU32(r.u32Fcid, &sel, &valid, nullptr) || !valid) sel = NO_SELECTION;
    r.u32ServerMac = sel;
    // A remote choice starts as disconnected, one of the states that are retried at each poll, so
    // the connection is made without the choice having to change.
    if (sel == NO_SELECTION || !bOwnKnown)
      r.eClientState = CLIENT_STATE_UNSELECTED;
    else if ((sel & 0xFFFFFF) == own)
      r.eClientState = CLIENT_STATE_LOCAL;
    else
      r.eClientState = CLIENT_STATE_REMOTE_DISCONNECTED;
  }
}

// Looks the server up in the directory and, when it is there, asks the consuming task to register
// and starts the wait for its report. FALSE means the server is not in the directory; the row is
// then unchanged and a retrying state tries again at the next poll.
BOOLEAN T_SLP_CLIENT_bFindService(U32 u32MapIndex, U32 u32ServerMAC, U32 u32UserData) {
  if (u32MapIndex >= NUM_SOURCE_ROWS) return FALSE;
  selectorServiceMapType& r = selectorServiceMap[u32MapIndex];
  // A GPS choice means "aux" with any non-zero top byte. A temperature choice uses bit 0 only,
  // since the higher bits tell the four rows apart: 0x40 is "base" and 0xC1 is "aux". Sonar
  // streams have the one instance "base".
  const char* instance = "base";
  if (u32MapIndex == SERVICE_SEL_GPS)
    instance = u32UserData != 0 ? "aux" : "base";
  else if (u32MapIndex >= SERVICE_SEL_TEMP1)
    instance = (u32UserData & 1) ? "aux" : "base";
  // The instance is matched as the whole attribute: a unit named "Aux1"
  // offers no "aux" instance.
  U32 ip = 0, port = 0;
  if (!T_SLP_CLIENT_bGetServerFromMACAndInstance(r.serviceString, u32ServerMAC & 0xFFFFFF, instance, &ip, &port))
    return FALSE;
  // The state below advances even when no message went out; the register wait then runs out and
  // the row tries again.
  if (s_bRowNetworkUp) vSendDataMessage(u32MapIndex, TRUE, ip, port, u32UserData, 0);
  r.u32ServerMac = u32ServerMAC;
  r.u32UserData = u32UserData;
  // T_SLP_CLIENT_vServerConnect accepts a report only from this address.
  r.u32ServerIp = ip;
  // The two register states remember where the attempt began, so that an expired wait can go back
  // to the matching state.
  vSetState(u32MapIndex, r.eClientState == CLIENT_STATE_REMOTE_DISCONNECTED ? CLIENT_STATE_REMOTE_REGISTER
                                                                            : CLIENT_STATE_REMOTE_TIMEOUT_REGISTER);
  r.u32RegistrationTime = s_u32RowNow;
  // A retry can come through here with the group already joined, so it is left before it is
  // joined.
  T_SLP_CLIENT_vRegisterForMulticast(r.u32Fcid, r.serviceString, u32ServerMAC, FALSE);
  T_SLP_CLIENT_vRegisterForMulticast(r.u32Fcid, r.serviceString, u32ServerMAC, TRUE);
  return TRUE;
}

// One step of a row, run at each poll and at once when its choice item changes. FALSE means there
// is no valid choice, or the chosen server is not in the directory.
BOOLEAN T_SLP_CLIENT_bManageNetworkConnection(int mapIndex) {
  if (mapIndex < 0 || mapIndex >= static_cast<int>(NUM_SOURCE_ROWS)) return FALSE;
  const U32 row = static_cast<U32>(mapIndex);
  selectorServiceMapType& r = selectorServiceMap[row];
  const U32 own = u32OwnMac();
  U32 sel = 0;
  BOOLEAN valid = FALSE;
  // A choice not made yet is asked for every second: one log line until it is.
  char key[64];
  snprintf(key, sizeof key, "T_SLP_CLIENT_bManageNetworkConnection: row %d", mapIndex);
  if (!H_DATABASE_bFetchU32(r.u32Fcid, &sel, &valid, nullptr) || !valid) {
    L_LOG_bFailure(key, "T_SLP_CLIENT_bManageNetworkConnection: H_DATABASE_bFetchU32 failed. mapIndex = %d", mapIndex);
    return FALSE;
  }
  L_LOG_vRecovered(key);
  // A choice packs the instance above the unit id: 0x01ABCDEF is user data 1 at unit ABCDEF.
  const U32 userData = sel >> 24;
  const CLIENT_STATE_TYPE state = r.eClientState;
  // In these states there is work to do although the choice has not changed, so they must get past
  // the early return below.
  const bool bRetrying = state == CLIENT_STATE_REMOTE_DISCONNECTED || state == CLIENT_STATE_REMOTE_REGISTER ||
                         state == CLIENT_STATE_REMOTE_TIMEOUT || state == CLIENT_STATE_REMOTE_TIMEOUT_REGISTER;
  // Nothing chosen, as before: its top byte is no instance, and there is no
  // server to let go of (an unregister would reset the task's own source).
  if (sel == r.u32ServerMac && !bRetrying && (userData == r.u32UserData || sel == NO_SELECTION)) return TRUE;

  // Neither "none" nor this unit needs a search. The old server is let go first, while the row
  // still holds its id, and the new values are stored after that.
  if (sel == NO_SELECTION || (sel & 0xFFFFFF) == own) {
    vReleaseServer(row, userData);
    r.u32ServerMac = sel;
    r.u32UserData = userData;
    vSetState(row, sel == NO_SELECTION ? CLIENT_STATE_UNSELECTED : CLIENT_STATE_LOCAL);
    return TRUE;
  }
  // Works on the state read at the top. The cases that break go on to the search below in the same
  // call, so a new choice is looked up without waiting for the next poll.
  switch (state) {
    case CLIENT_STATE_UNSELECTED:
    case CLIENT_STATE_LOCAL:
      vSetState(row, CLIENT_STATE_REMOTE_DISCONNECTED);
      r.u32ConnectionLostTime = s_u32RowNow;
      break;
    case CLIENT_STATE_REMOTE_CONNECTED: {
      U32 ip = 0, port = 0;
      // Reached only when the choice changed, since a connected row with the same choice has
      // returned already. The unregister message goes out only if the old server is still listed;
      // the address is cleared in both cases.
      if (T_SLP_CLIENT_bGetServerFromMAC(r.serviceString, r.u32ServerMac, &ip, &port)) vReleaseServer(row, userData);
      r.u32ServerIp = 0;
      vSetState(row, CLIENT_STATE_REMOTE_DISCONNECTED);
      r.u32ConnectionLostTime = s_u32RowNow;
      break;
    }
    case CLIENT_STATE_REMOTE_REGISTER:
    case CLIENT_STATE_REMOTE_TIMEOUT_REGISTER:
      // While the answer is awaited nothing is repeated, and a new remote choice waits too. The
      // unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFF00 to
      // 0x00000100 is 0x200, or 512 ms.
      if (s_u32RowNow - r.u32RegistrationTime <= SLP_CLIENT_REGISTER_WAIT_MS) return TRUE;
      vSetState(row, state == CLIENT_STATE_REMOTE_REGISTER ? CLIENT_STATE_REMOTE_DISCONNECTED
                                                           : CLIENT_STATE_REMOTE_TIMEOUT);
      break;
    case CLIENT_STATE_REMOTE_TIMEOUT:
      // Both states are searched for at each poll; after this time the row merely stops counting
      // as a recent loss.
      if (s_u32RowNow - r.u32ConnectionLostTime > SLP_CLIENT_TIMEOUT_WAIT_MS)
        vSetState(row, CLIENT_STATE_REMOTE_DISCONNECTED);
      break;
    case CLIENT_STATE_REMOTE_DISCONNECTED:
      break;
  }
  // The whole choice is passed, top byte included, because the row stores it for the comparison
  // with the item at the next call.
  return T_SLP_CLIENT_bFindService(row, sel, userData);
}

// Completes a registration begun by T_SLP_CLIENT_bFindService.
void T_SLP_CLIENT_vServerConnect(SERVICE_SEL eService, const GMSG_ADDRESS* pServerAddress) {
  if (eService >= NUM_SOURCE_ROWS || !pServerAddress) return;
  selectorServiceMapType& r = selectorServiceMap[eService];
  const U32 ip = pServerAddress->u.Socket.u32Address;
  // A released row holds address 0, so a report with address 0 must be refused explicitly or it
  // would match.
  if (ip == 0 || ip != r.u32ServerIp) {
    char text[16];
    T_SLP_CLIENT_vIpText(ip, text);
    log_me("T_SLP_CLIENT_vServerConnect: %s is not the server of row %u", text, static_cast<unsigned>(eService));
    return;
  }
  // A repeated report for a connected row skips the state change and the notice to the source
  // menu, but still renews the sonar group and closes the lost dialog.
  if (r.eClientState == CLIENT_STATE_REMOTE_REGISTER || r.eClientState == CLIENT_STATE_REMOTE_TIMEOUT_REGISTER) {
    vSetState(eService, CLIENT_STATE_REMOTE_CONNECTED);
    T_ETHERNET_vNetsourceConnected(r.u32Fcid, r.u32ServerMac);
  }
  if (bSonarRow(eService)) {
    T_SLP_CLIENT_vRegisterForMulticast(r.u32Fcid, r.serviceString, r.u32ServerMac, FALSE);
    T_SLP_CLIENT_vRegisterForMulticast(r.u32Fcid, r.serviceString, r.u32ServerMac, TRUE);
  }
  T_ETHERNET_vDismissDialogByMessage(r.eDialogEnumLost);
}

// Turns a loss into the row's next state and, where the user should know, a dialog. The states
// chosen here decide whether T_SLP_CLIENT_bManageNetworkConnection keeps trying.
void T_SLP_CLIENT_vServerConnectionLostUI(U32 u32SourceEnum, const GMSG_ADDRESS* pFaultServerAddress,
                                          CONNECTION_LOST_REASON eConnectionLostReason) {
  const U32 row = s_DialogServiceIndex(u32SourceEnum);
  if (row >= NUM_SOURCE_ROWS || !pFaultServerAddress) return;
  selectorServiceMapType& r = selectorServiceMap[row];
  const U32 ip = pFaultServerAddress->u.Socket.u32Address;
  // Only a report about the row's current server counts (a not-found report
  // names no server).
  if (eConnectionLostReason != CONNECTION_LOST_NOT_FOUND && (ip == 0 || ip != r.u32ServerIp)) {
    char text[16];
    T_SLP_CLIENT_vIpText(ip, text);
    log_me("T_SLP_CLIENT_vServerConnectionLostUI: %s is not the server of row %u", text, static_cast<unsigned>(row));
    return;
  }
  switch (eConnectionLostReason) {
    case CONNECTION_LOST_NOT_FOUND:
      if (r.u32ServerMac != SWEEPING_MODULE_SELECTION)
        T_ETHERNET_vShowDialog(u32SourceEnum, NO_SELECTION);
      // Disconnected is a retried state, so the row connects by itself should the server turn up
      // later.
      vSetState(row, CLIENT_STATE_REMOTE_DISCONNECTED);
      break;
    case CONNECTION_LOST_REG_FAILED:
      // Only an open registration can fail; a late failure report for a row in another state
      // changes nothing. The time of loss is not renewed, so repeated failures do not lengthen the
      // timeout period.
      if (r.eClientState == CLIENT_STATE_REMOTE_REGISTER || r.eClientState == CLIENT_STATE_REMOTE_TIMEOUT_REGISTER)
        vSetState(row, CLIENT_STATE_REMOTE_TIMEOUT);
      break;
    case CONNECTION_LOST_TIMEOUT:
      // Only a connected row shows the dialog, so a second report of the same silence brings up no
      // second one.
      if (r.eClientState == CLIENT_STATE_REMOTE_CONNECTED) {
        T_ETHERNET_vShowDialog(u32SourceEnum, T_SLP_CLIENT_u32GetMACFromAddress(ip));
        vSetState(row, CLIENT_STATE_REMOTE_DISCONNECTED);
      }
      break;
    case CONNECTION_LOST_DISCONNECT:
      // Unselected, local and disconnected rows have nothing to lose, which relies on these being
      // the lowest state values.
      if (r.eClientState <= CLIENT_STATE_REMOTE_DISCONNECTED) break;
      // With a local GPS at hand the user is not disturbed: the row keeps its state and no dialog
      // is shown.
      if (row == SERVICE_SEL_GPS && r.eClientState == CLIENT_STATE_REMOTE_CONNECTED && r.bLocalSourceIsAvailable) {
        log_me("DO NOT call T_ETHERNET_vShowDialog  !!!");
        break;
      }
      vSetState(row, CLIENT_STATE_REMOTE_TIMEOUT);
      // Starts the period after which the timeout state falls back to disconnected.
      r.u32ConnectionLostTime = s_u32RowNow;
      T_ETHERNET_vShowDialog(u32SourceEnum, T_SLP_CLIENT_u32GetMACFromAddress(ip));
      break;
  }
}

// Gives a pointer to the live row, not a copy, so its fields change as the task runs. Null for an
// index out of range.
const selectorServiceMapType* T_SLP_CLIENT_pGetSelectorRow(int mapIndex) {
  if (mapIndex < 0 || mapIndex >= static_cast<int>(NUM_SOURCE_ROWS)) return nullptr;
  return &selectorServiceMap[mapIndex];
}

// Has to be called before the rows are stepped, as all their waits are measured with this value
// and not with a clock of their own.
void T_SLP_CLIENT_vSetTime(U32 u32NowMs) { s_u32RowNow = u32NowMs; }
void T_SLP_CLIENT_vSetNetworkUp(BOOLEAN bUp) { s_bRowNetworkUp = bUp != FALSE; }
// Stored for any row, but only the GPS row's disconnect case reads it.
void T_SLP_CLIENT_vSetLocalSourceAvailable(int mapIndex, BOOLEAN bAvailable) {
  if (mapIndex >= 0 && mapIndex < static_cast<int>(NUM_SOURCE_ROWS)) selectorServiceMap[mapIndex].bLocalSourceIsAvailable = bAvailable;
}

// ---- Services ----------------------------------------------------------------------------

const char* const serviceNames[NUM_SERVICE_TYPES] = {"sonar2DStream", "sonarPBStream",     "sonarFKStream",
                                                     "sonar360Stream", "gpsStream",        "temperatureStream",
                                                     "navigation",     "client",           "radarMaster"};
const char* const serviceNamesFull[NUM_SERVICE_TYPES] = {
    "service:sonar2DStream", "service:sonarPBStream",     "service:sonarFKStream",
    "service:sonar360Stream", "service:gpsStream",        "service:temperatureStream",
    "service:navigation",     "service:client",           "service:radarMaster"};
// In the order of serviceNames. The four sonar streams share one port, which is why a sonar
// register message names its stream by the item's code.
const U32 servicePorts[NUM_SERVICE_TYPES] = {50688, 50688, 50688, 50688, 50560, 50624, 50816, 49152, 50112};

U32 getGPSFixType(U32 u32Quality) {
  if (u32Quality == 0) return GPS_FIXTYPE_NONE;
  if (u32Quality == 1) return GPS_FIXTYPE_FIX;
  return GPS_FIXTYPE_ENHANCED;
}

namespace {

// This unit's model as its attributes carry it ("unitmodel").
int Model() { return static_cast<int>(T_SLP_CLIENT_u32GetDeviceModelNameEnum()); }

constexpr U32 kPollMs = 1000;
constexpr U32 kNetworkDownMs = 40000;
// Tested after the registration step, so the renewal comes a poll later: with polls exactly 1000
// ms apart and a registration at 0, the mark is set at 16000 and the services are registered at
// 17000.
constexpr U32 kReregisterMs = 15000;
constexpr PRIORITY kSendPriority = 3;

// One step is taken per poll. The first step allocates and already searches type 0, the next eight
// search the other types and the tenth publishes the result, so a pass over the nine types takes
// about ten seconds.
enum FSMStatesType : U32 { STATE_ALLOCATE_DIRECTORY = 0, STATE_SEARCH = 1, STATE_FINISH = 2 };

// Held in one object so that the test reset can restore it by a single assignment. The marks for
// each service say what was offered and must be withdrawn once its source is gone.
struct ClientState {
  SERVICE_HANDLE hService = nullptr;
  bool servicesRegistered = false;
  // Asks for a registration at the next look without waiting for the period to end.
  bool bReregister = false;
  U32 u32LastRegistrationTime = 0;
  bool networkIsUp = false;
  // Set once and not cleared when the address is lost again; only the test reset takes it back.
  bool bAddressSeen = false;     // the address was ready at one poll
  bool bReadySent = false;       // ETHERNET_EVENT_ADDRESS_READY sent since the last loss
  bool bNavigationSharing = false;
  bool bRadarMasterRegistered = false;
  bool abSonar[4] = {};
  bool bGpsBase = false, bGpsAux = false, bTempBase = false, bTempAux = false, bNavigation = false, bClient = false;
  bool bLocalGpsAvailable = true;
  U32 au32Sonar[3] = {};  // "SSEN", "ITXD", "SSTS" at the last look
  FSMStatesType eFsm = STATE_ALLOCATE_DIRECTORY;
  // Belongs to the search until it is published, and is set to null at that moment so that a reset
  // of the search cannot free a directory in use.
  ServiceDirectoryType* pBuilding = nullptr;
  U32 u32Index = 0;
  U32 u32Found = 0;
  U32 u32Now = 0;
  TIMER_INFO* pPollTimer = nullptr;
  TIMER_INFO* pDownTimer = nullptr;
  bool bDownTimerRunning = false;
};
ClientState s;
CLIENT_MONITOR_TYPE s_aClientMonitorList[SLP_CLIENT_MONITOR_SLOTS];
// Slots are not given back when a client goes silent: it keeps its slot and becomes active again
// there. Only the test reset sets this to 0.
U32 s_u32ClientsUsed = 0;  // entries taken, in order

// Only the low byte counts, so a value of 0x100 reads as false. A missing or invalid item is false
// too.
bool bSlpFetchTrue(FOURCHARID fcid) {
  U32 v = 0;
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(fcid, &v, &valid, nullptr) && valid && (v & 0xFF) != 0;
}

U32 u32FetchOr(FOURCHARID fcid, U32 u32Default) {
  U32 v = 0;
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(fcid, &v, &valid, nullptr) && valid ? v : u32Default;
}

// Fails without a local address, so neither a registration nor a withdrawal can be made while the
// unit has none.
bool bServiceAddress(U32 u32Type, GMSG_ADDRESS* pAddress) {
  U32 own = 0;
  if (!T_ETHERNET_bGetLocalAddress(&own)) return false;
  GMSG_vMakeSocketAddress(pAddress, own, servicePorts[u32Type]);
  return true;
}

bool bRegisterService(U32 u32Type, const char* pcInstance, const std::string& attrs) {
  GMSG_ADDRESS a{};
  // No open handle, no address and a refused registration all end in the same log line and FALSE.
  if (!s.hService || !bServiceAddress(u32Type, &a) ||
      !SERVICE_bRegister(s.hService, serviceNames[u32Type], pcInstance, &a, attrs.c_str())) {
    log_me("T_SLP_CLIENT_register: SERVICE_bRegister failed. attributeString = %s", attrs.c_str());
    return false;
  }
  return true;
}

void vUnregisterService(U32 u32Type, const char* pcInstance) {
  GMSG_ADDRESS a{};
  if (!s.hService || !bServiceAddress(u32Type, &a) ||
      !SERVICE_bUnregister(s.hService, serviceNames[u32Type], pcInstance, &a))
    log_me("T_SLP_CLIENT_deregister: SERVICE_bUnregister failed.");
}

// Unregisters when advertised, and clears the mark.
void vWithdraw(bool* pbAdvertised, U32 u32Type, const char* pcInstance) {
  // The mark is cleared whether or not the library accepted the request, so a withdrawal is tried
  // once and not at each renewal.
  if (!*pbAdvertised) return;
  vUnregisterService(u32Type, pcInstance);
  *pbAdvertised = false;
}

// The unit name as an attribute value: at most 12 characters, escaped.
std::string UnitName(const char* pcName) {
  // The length is bounded, so a name filling all twelve characters needs no terminator, and null
  // counts as empty. Cutting comes before escaping so that no escape sequence is split.
  const std::string name(pcName ? pcName : "", pcName ? strnlen(pcName, 12) : 0);
  return SLP_Escape(name.c_str(), FALSE);
}

std::string Format(const char* pcFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* pcFormat, ...) {
  // Longer text is cut at 1023 characters by vsnprintf.
  char buf[1024];
  va_list ap;
  va_start(ap, pcFormat);
  vsnprintf(buf, sizeof buf, pcFormat, ap);
  va_end(ap);
  return buf;
}

// Offers a stream only when the sonar is on, a transducer is detected and that transducer can
// supply the stream; otherwise an earlier offer is withdrawn. Nothing to offer counts as success,
// so TRUE does not mean that the stream is advertised.
BOOLEAN bRegisterSonar(U32 u32Source, const char* pcOperation, const char* pcMac, const char* pcName,
                       const char* pcGroup) {
  const U32 bit = 1u << u32Source;
  bool& advertised = s.abSonar[u32Source];
  const U32 supported = S_TRANSDUCER_u32GetBeamsSupportedByModel();
  const bool bEnabled = bSlpFetchTrue(FCID("SSEN"));
  const U32 itxd = u32FetchOr(FCID("ITXD"), 0);
  // Both 0 and all ones mean that no transducer was found.
  const bool bDetected = itxd != 0 && itxd != 0xFFFFFFFF;
  if (bEnabled && bDetected) {
    U32 ssts = 0;
    if (!H_DATABASE_bFetchU32(FCID("SSTS"), &ssts, nullptr, nullptr)) {
      log_me("%s: H_DATABASE_bFetchU32 for SSTS failed!", pcOperation);
      ssts = 0;
    }
    // The transducer tables are asked with the low byte only, while the attribute carries the
    // whole value.
    const U8 t = static_cast<U8>(ssts & 0xFF);
    if (S_TRANSDUCER_u32GetSonarSources(t) & bit) {
      const std::string attrs = Format(
          "(unitname=%s),(unitmodel=%d),(transducer=%d),(transducer-beams=%u),(macaddress=%s),(supported-beams=%u),"
          "(multicastaddress=%s)",
          UnitName(pcName).c_str(), Model(), static_cast<int>(ssts),
          S_TRANSDUCER_u32GetBeamsForTransducerAndSource(t, static_cast<U16>(u32Source)), pcMac, supported, pcGroup);
      // Set before the network check and whatever the registration returns, so a stream that was
      // wanted at some point is withdrawn once its transducer goes.
      advertised = true;
      if (!s.networkIsUp) return FALSE;
      return bRegisterService(u32Source, "base", attrs) ? TRUE : FALSE;
    }
  }
  vWithdraw(&advertised, u32Source, "base");
  return TRUE;
}

std::string ClientAttributes(const char* pcMac, const char* pcName) {
  return Format("(unitname=%s), (unitmodel=%d), (macaddress=%s)", UnitName(pcName).c_str(),
                Model(), pcMac);
}

void vSendEthernetReadyMessage(void) {
  // One message for each time the network comes up: the mark is set only after the message was
  // posted and is cleared when the network goes down.
  if (s.bReadySent) return;
  auto* m = static_cast<MSG_ETHERNET_EVENT*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_ETHERNET_EVENT)));
  if (!m) return;
  memset(m, 0, sizeof *m);
  m->header.Cmd = CMD_ID_ETHERNET_EVENT;
  m->eEvent = ETHERNET_EVENT_ADDRESS_READY;
  if (L_MBOX_Send(M_ETHERNET, m, kSendPriority, 0) != lsSUCCESS) {
    H_MEMORY_vFree(m);
    return;
  }
  s.bReadySent = true;
}

void T_SLP_CLIENT_vSendMulticastResetMessage(void) {
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMallocNoWait(sizeof(GENERIC_MESSAGE)));
  if (!m) return;
  memset(m, 0, sizeof *m);
  m->Cmd = CMD_ID_SUDP_IN_MULTICAST_RESET;
  if (L_MBOX_Send(M_SUDPIN, m, kSendPriority, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

// Puts null in place of the directory, so servers found before a reset or a network loss are not
// taken for present ones.
void T_SLP_CLIENT_vSetDefaultSettings(void) { U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr); }

// The caller must have set bNavigationSharing already, since the registration function withdraws
// the service when it is false. Without a local address nothing is done here and the periodic
// registration makes up for it.
void T_SLP_CLIENT_vJoinNavigationSharing(void) {
  char mac[18], name[13];
  T_STARTUP_EDIT_vFormatMACAddress(mac);
  T_ETHERNET_vGetUnitName(name, "SUN");
  U32 own = 0;
  if (T_ETHERNET_bGetLocalAddress(&own)) T_SLP_CLIENT_registerNavigationService(mac, name);
}

void T_SLP_CLIENT_vLeaveNavigationSharing(void) {
  // Both instances are withdrawn regardless of the mark, which is cleared afterwards.
  vUnregisterService(SERVICE_NAVIGATION, "base");
  vUnregisterService(SERVICE_NAVIGATION, "aux");
  s.bNavigation = false;
  auto* m = static_cast<NETWORK_REGISTER_4DATA_MESSAGE*>(H_MEMORY_pvMallocNoWait(sizeof(NETWORK_REGISTER_4DATA_MESSAGE)));
  if (!m) return;
  memset(m, 0, sizeof *m);
  // The rest of the message stays zero: an unregister with address 0 and port 0, which names no
  // single peer.
  m->header.Cmd = CMD_ID_NETWORK_REGISTER_4DATA;
  if (L_MBOX_Send(M_NAV, m, kSendPriority, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

void vSlpHandleNewData(const MESSAGE_NEW_DATA* d) {
  // Which rows are local depends on this unit's id, so all of them are worked out again.
  if (d->FourCharId == FCID("SMAC")) {
    log_me("T_SLP_CLIENT: unit id changed");
    T_SLP_CLIENT_vReinitializeSelectorServiceMap();
    return;
  }
  if (d->FourCharId == FCID("SEND")) {
    if (!d->bValid) return;
    // The item is read again and compared with the stored flag, so a notice that brings no change
    // neither joins nor leaves a second time.
    const bool on = bSlpFetchTrue(FCID("SEND"));
    if (on && !s.bNavigationSharing) {
      s.bNavigationSharing = true;
      T_SLP_CLIENT_vJoinNavigationSharing();
    } else if (!on && s.bNavigationSharing) {
      s.bNavigationSharing = false;
      T_SLP_CLIENT_vLeaveNavigationSharing();
    }
  }
  // A new choice is acted on at once instead of at the next poll. The item list must be in row
  // order, as the position found is used as the row number. Waits are still measured with the time
  // of the last poll.
  for (U32 row = 0; row < NUM_SOURCE_ROWS; ++row)
    if (d->FourCharId == selectorItems[row]) T_SLP_CLIENT_bManageNetworkConnection(static_cast<int>(row));
}

// ---- Clients ---------------------------------------------------------------------------

void T_SLP_CLIENT_vUpdateClientTime(const GMSG_ADDRESS& a, U32 u32Now) {
  // Known clients are looked for first, including silent ones, so a client that returns takes up
  // its old slot and does not use a new one.
  for (U32 i = 0; i < s_u32ClientsUsed; ++i) {
    CLIENT_MONITOR_TYPE& c = s_aClientMonitorList[i];
    if (GMSG_bAddressEqual(&c.gaClientAddress, &a)) {
      // A client coming back after its timeout was handled must get all three messages again if it
      // is lost once more.
      if (!c.bActive) c.u32Sent = 0;
      c.bActive = TRUE;
      c.u32LastUpdatedTime = u32Now;
      return;
    }
  }
  // With the table full a new client is logged and not watched; those already known are still
  // updated above.
  if (s_u32ClientsUsed >= SLP_CLIENT_MONITOR_USED) {
    log_me("T_SLP_CLIENT_vUpdateClientTime too namy clients");
    return;
  }
  CLIENT_MONITOR_TYPE& c = s_aClientMonitorList[s_u32ClientsUsed++];
  c.gaClientAddress = a;
  c.bActive = TRUE;
  c.u32Sent = 0;
  c.u32LastUpdatedTime = u32Now;
}

// One disconnect message; false when it could not be allocated or sent.
bool bSendDisconnect(MBOX mbox, const GMSG_ADDRESS& a, const char* pcWhat) {
  auto* m = static_cast<MSG_GMSG_DISCONNECT*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_GMSG_DISCONNECT)));
  if (!m) {
    log_me("T_SLP_CLIENT_vSendClientDisconnectMessage %s malloc failed", pcWhat);
    return false;
  }
  memset(m, 0, sizeof *m);
  // The message has the layout of a connection's disconnect message but its own command, so
  // receivers can tell a silent client from a closed connection.
  m->Header.Cmd = CMD_ID_CLIENT_MONITOR_TIMEOUT;
  m->Address = a;
  if (L_MBOX_Send(mbox, m, kSendPriority, 0) != lsSUCCESS) {
    H_MEMORY_vFree(m);
    log_me("T_SLP_CLIENT_vSendClientDisconnectMessage %s not sent", pcWhat);
    return false;
  }
  return true;
}

// The three messages in turn; those sent are not sent again at the next try.
bool T_SLP_CLIENT_vSendClientDisconnectMessage(CLIENT_MONITOR_TYPE* c) {
  static const struct {
    MBOX mbox;
    const char* pcWhat;
  } aTo[3] = {{M_PING, "Ping"}, {M_WTEMP, "Temp"}, {M_NMEA, "NMEA"}};
  // u32Sent is both the count and the next index. If Ping got its message and Temp did not, it
  // stays at 1 and the next poll goes on with Temp, so Ping is not told twice.
  while (c->u32Sent < 3) {
    if (!bSendDisconnect(aTo[c->u32Sent].mbox, c->gaClientAddress, aTo[c->u32Sent].pcWhat)) return false;
    ++c->u32Sent;
  }
  return true;
}

void T_SLP_CLIENT_vCheckForClientTimeouts(U32 u32Now) {
  for (CLIENT_MONITOR_TYPE& c : s_aClientMonitorList) {
    // The difference is unsigned and so stays right across a wrap of the millisecond counter.
    // Exactly SLP_CLIENT_TIMEOUT_MS is not yet a timeout.
    if (!c.bActive || u32Now - c.u32LastUpdatedTime <= SLP_CLIENT_TIMEOUT_MS) continue;
    // Once the first message is out, later tries for the same client do not log the timeout again.
    if (c.u32Sent == 0) {
      const U32 ip = c.gaClientAddress.u.Socket.u32Address;
      log_me("T_SLP_CLIENT_vCheckForClientTimeouts: client %u.%u.%u.%u timed out", ip & 0xFF, (ip >> 8) & 0xFF,
             (ip >> 16) & 0xFF, ip >> 24);
    }
    // The client stays active with its old time, so the next poll finds it overdue again and sends
    // what is left.
    if (!T_SLP_CLIENT_vSendClientDisconnectMessage(&c)) continue;
    c.bActive = FALSE;
    c.u32Sent = 0;
    // Asked after each lost client, so the reset happens when the last active one has gone.
    if (!T_N_PING_bActiveClients()) T_N_PING_vReset2DAdvClients();
  }
}

// ---- Discovery -------------------------------------------------------------------------

void vFinishDiscovery(void) {
  // A pass that found nothing is thrown away and the previous directory stays in use, so one
  // unanswered round does not empty the menus.
  if (s.u32Found == 0) {
    log_me("T_SLP_CLIENT_updateServicesFSM: no services found.");
    U_SERVICE_DIRECTORY_vFree(s.pBuilding);
    s.pBuilding = nullptr;
    return;
  }
  ServiceDirectoryType* removed = nullptr;
  ServiceDirectoryType* added = nullptr;
  ServiceDirectoryType* global = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
  if (global) {
    // Compared in both directions: what only the old directory holds is gone, what only the new
    // one holds is new. Entries in both cause no menu work.
    removed = U_SERVICE_DIRECTORY_pcSetDifference(global, s.pBuilding);
    added = U_SERVICE_DIRECTORY_pcSetDifference(s.pBuilding, global);
    U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(global);
    // Removals go first, so that a unit in both lists, its old entry gone and its changed entry
    // found, ends up listed.
    T_SLP_CLIENT_vUpdateMenus(removed, FALSE);
    T_SLP_CLIENT_vUpdateMenus(added, TRUE);
    if (removed) U_SERVICE_DIRECTORY_vFree(removed);
    if (added) U_SERVICE_DIRECTORY_vFree(added);
  } else {
    T_SLP_CLIENT_vUpdateMenus(s.pBuilding, TRUE);
  }
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(s.pBuilding);
  // The directory has been handed over; a pointer kept here would be freed by the next reset of
  // the search.
  s.pBuilding = nullptr;
}

void vSearchOneType(void) {
  SERVICE_SEARCH_INFO info{};
  if (SERVICE_bSearch(s.hService, &info, serviceNames[s.u32Index], nullptr, 0, nullptr, SERVICE_SEARCH_GLOBAL)) {
    for (int i = 0; i < info.nCount; ++i) {
      char* list = nullptr;
      if (!SERVICE_bGetAttributes(s.hService, &info.ServiceInfoArray[i], nullptr, &list) || !list) continue;
      // An accepted attribute text is kept by the directory being built; a refused one is still
      // owned here and must be freed.
      if (U_SERVICE_DIRECTORY_bAddElement(s.pBuilding, list)) {
        ++s.u32Found;
      } else {
        SERVICE_bFreeAttribute(list);
      }
    }
  }
  SERVICE_bFreeSearchInfo(&info);
  // Moves on even when the search of this type failed, so one bad type cannot hold up the pass.
  if (++s.u32Index >= NUM_SERVICE_TYPES) s.eFsm = STATE_FINISH;
}

}  // namespace

// ---- Registrations -------------------------------------------------------------------------

BOOLEAN T_SLP_CLIENT_registerSonar2DService(const char* pcMac, const char* pcName, const char* pcGroup) {
  return bRegisterSonar(SONAR_SOURCE_2D, "T_SLP_CLIENT_registerSonar2DService", pcMac, pcName, pcGroup);
}
BOOLEAN T_SLP_CLIENT_registerSonarPBService(const char* pcMac, const char* pcName, const char* pcGroup) {
  return bRegisterSonar(SONAR_SOURCE_PB, "T_SLP_CLIENT_registerSonarPBService", pcMac, pcName, pcGroup);
}
BOOLEAN T_SLP_CLIENT_registerSonarFKService(const char* pcMac, const char* pcName, const char* pcGroup) {
  return bRegisterSonar(SONAR_SOURCE_FK, "T_SLP_CLIENT_registerSonarFKService", pcMac, pcName, pcGroup);
}
BOOLEAN T_SLP_CLIENT_registerSonar360Service(const char* pcMac, const char* pcName, const char* pcGroup) {
  return bRegisterSonar(SONAR_SOURCE_360, "T_SLP_CLIENT_registerSonar360Service", pcMac, pcName, pcGroup);
}

// The external receiver is offered as "base" with type 0 and the internal one as "aux" with type
// 1. Each is withdrawn when its receiver goes. The result is TRUE throughout, so the GPS does not
// keep the overall registration from succeeding.
BOOLEAN T_SLP_CLIENT_registerGPSService(const char* pcMac, const char* pcName) {
  U32 sel = 0;
  BOOLEAN valid = FALSE;
  bool bLocalSelected = false, bBase = false;
  if (H_DATABASE_bFetchU32(FCID("SNGP"), &sel, &valid, nullptr) && valid) {
    bLocalSelected = (sel & 0xFFFFFF) == (u32FetchOr(FCID("SMAC"), 0) & 0xFFFFFF);
    bBase = (sel >> 24) == 0;
  }
  const bool bExternal = u32FetchOr(FCID("GPSE"), 0) != 0;
  const bool bInternal = u32FetchOr(FCID("GPSI"), 0) != 0;
  const char* fmt = "(unitname=%s),(unitmodel=%d),(macaddress=%s),(type=%d),(fix=%d)";
  // An external receiver that is set but has stopped delivering data is not offered;
  // T_SLP_CLIENT_vNetworkUpFunctions works out that flag at each poll.
  if (bExternal && s.bLocalGpsAvailable) {
    if (s.networkIsUp)
      bRegisterService(SERVICE_GPS, "base",
                Format(fmt, UnitName(pcName).c_str(), Model(), pcMac, 0,
                       static_cast<int>(getGPSFixType(T_ETHERNET_pGps()->pfnExternalFix()))));
    // Marked even while the network is down, although nothing was sent then.
    s.bGpsBase = true;
  } else {
    vWithdraw(&s.bGpsBase, SERVICE_GPS, "base");
  }
  if (bInternal) {
    if (s.networkIsUp)
      bRegisterService(SERVICE_GPS, "aux",
                Format(fmt, UnitName(pcName).c_str(), Model(), pcMac, 1,
                       static_cast<int>(getGPSFixType(T_ETHERNET_pGps()->pfnInternalFix()))));
    s.bGpsAux = true;
  } else {
    vWithdraw(&s.bGpsAux, SERVICE_GPS, "aux");
  }
  // Only the top byte changes: a choice of 0x00ABCDEF becomes 0x01ABCDEF, the same unit with its
  // other receiver. A choice of another unit is left alone.
  if (bLocalSelected && bBase && bInternal && !bExternal) {
    // The base instance is gone from this unit: its choice moves to the
    // internal receiver (top byte non-zero).
    H_DATABASE_bUpdateValueU32(FCID("SNGP"), (sel & 0xFFFFFF) | 0x01000000u, P_NORMAL);
    log_me("T_SLP_CLIENT_registerGPSService: Switching to INTERNAL GPS");
  }
  return TRUE;
}

BOOLEAN T_SLP_CLIENT_registerTemperatureService(const char* pcMac, const char* pcName) {
  const char* fmt = "(unitname=%s), (unitmodel=%d), (macaddress=%s), (source=%d)";
  // Sensor 0 is offered as "base" and sensor 1 as "aux", the same pairing that
  // T_SLP_CLIENT_bFindService reads from bit 0 of the user data.
  const struct {
    int nSensor;
    const char* pcInstance;
    bool* pbAdvertised;
  } a[2] = {{0, "base", &s.bTempBase}, {1, "aux", &s.bTempAux}};
  for (const auto& t : a) {
    if (T_TEMP_bIsSensorPresent(t.nSensor)) {
      if (s.networkIsUp)
        bRegisterService(SERVICE_TEMPERATURE, t.pcInstance,
                  Format(fmt, UnitName(pcName).c_str(), Model(), pcMac, t.nSensor));
      *t.pbAdvertised = true;
    } else {
      vWithdraw(t.pbAdvertised, SERVICE_TEMPERATURE, t.pcInstance);
    }
  }
  return TRUE;
}

BOOLEAN T_SLP_CLIENT_registerNavigationService(const char* pcMac, const char* pcName) {
  if (s.bNavigationSharing) {
    if (s.networkIsUp) bRegisterService(SERVICE_NAVIGATION, "base", ClientAttributes(pcMac, pcName));
    s.bNavigation = true;
  } else {
    vWithdraw(&s.bNavigation, SERVICE_NAVIGATION, "base");
  }
  return TRUE;
}

// Has no condition but the network, because other units use this entry in
// T_SLP_CLIENT_vUpdateClients to tell that this unit is still there.
BOOLEAN T_SLP_CLIENT_registerClientService(const char* pcMac, const char* pcName) {
  if (s.networkIsUp) bRegisterService(SERVICE_CLIENT, "base", ClientAttributes(pcMac, pcName));
  s.bClient = true;
  return TRUE;
}

BOOLEAN T_SLP_CLIENT_registerRadarService(const char* pcGroup) {
  // Stays "Unknown" when the state item cannot be read, and the service is still offered. A state
  // that is read but is none of the three below stops the registration.
  const char* state = "Unknown";
  U32 ccst = 0;
  if (H_DATABASE_bFetchU32(FCID("CCST"), &ccst, nullptr, nullptr)) {
    if (ccst == STATE_NORMAL_RUN) {
      state = "Normal";
    } else if (ccst == STATE_SIMULATION || ccst == STATE_POINT_OF_SALE) {
      state = "Simulation";
    } else {
      return FALSE;
    }
  }
  U32 own = 0;
  // FALSE leaves bRadarMasterRegistered unset in the callers, so the poll tries again.
  if (!s.networkIsUp || !T_ETHERNET_bGetLocalAddress(&own)) return FALSE;
  char mac[18], name[13];
  T_STARTUP_EDIT_vFormatMACAddress(mac);
  T_ETHERNET_vGetUnitName(name, "SUN");
  const std::string attrs =
      Format("(unitname=%s),(unitmodel=%d),(macaddress=%s),(multicastaddress=%s),(unitState=%s)",
             UnitName(name).c_str(), Model(), mac, pcGroup ? pcGroup : "0.0.0.0", state);
  return bRegisterService(SERVICE_RADAR_MASTER, "base", attrs) ? TRUE : FALSE;
}

namespace {

std::string GroupText(NET_SOURCE_TYPE eSource) {
  U32 g = 0;
  T_ETHERNET_vGetMulticastIpAddress(eSource, &g);
  char text[16];
  T_SLP_CLIENT_vIpText(g, text);
  return text;
}

}  // namespace

BOOLEAN T_SLP_CLIENT_registerAllServices(void) {
  char mac[18], name[13];
  T_STARTUP_EDIT_vFormatMACAddress(mac);
  T_ETHERNET_vGetUnitName(name, "SUN");
  // The results of these three streams are not part of the answer; the 360 stream's and the later
  // ones are.
  T_SLP_CLIENT_registerSonar2DService(mac, name, GroupText(SONAR_SOURCE_2D).c_str());
  T_SLP_CLIENT_registerSonarPBService(mac, name, GroupText(SONAR_SOURCE_PB).c_str());
  T_SLP_CLIENT_registerSonarFKService(mac, name, GroupText(SONAR_SOURCE_FK).c_str());
  bool ok = T_SLP_CLIENT_registerSonar360Service(mac, name, GroupText(SONAR_SOURCE_360).c_str()) != FALSE;
  // The call stands before "&& ok" so that it runs even after an earlier failure; the other way
  // round one failure would skip all the services that follow.
  ok = T_SLP_CLIENT_registerGPSService(mac, name) && ok;
  ok = T_SLP_CLIENT_registerTemperatureService(mac, name) && ok;
  ok = T_SLP_CLIENT_registerNavigationService(mac, name) && ok;
  ok = T_SLP_CLIENT_registerClientService(mac, name) && ok;
  // Registered once and then left out of the periodic renewal. T_SLP_CLIENT_vPoll withdraws it
  // when the unit stops being radar master.
  if (!s.bRadarMasterRegistered && T_SLP_CLIENT_bIsRadarMaster(nullptr)) {
    s.bRadarMasterRegistered = T_SLP_CLIENT_registerRadarService(GroupText(RADAR_SOURCE).c_str()) != FALSE;
    ok = s.bRadarMasterRegistered && ok;
  }
  return ok ? TRUE : FALSE;
}

// Tries both instances of each type without looking at the marks. It needs an open handle and a
// local address: without the address it returns at once and the marks stay set.
void T_SLP_CLIENT_unregisterAllServices(void) {
  GMSG_ADDRESS a{};
  for (U32 t = 0; t < NUM_SERVICE_TYPES; ++t) {
    if (!bServiceAddress(t, &a)) return;
    for (const char* instance : {"base", "aux"}) SERVICE_bUnregister(s.hService, serviceNames[t], instance, &a);
  }
  for (bool& b : s.abSonar) b = false;
  s.bGpsBase = s.bGpsAux = s.bTempBase = s.bTempAux = s.bNavigation = s.bClient = false;
  s.bRadarMasterRegistered = false;
}

// ---- Discovery and the menus --------------------------------------------------------------

namespace {

// A decimal attribute of a directory entry (another unit wrote it): all
// digits and within 32 bits, else absent.
bool bDecimalAttribute(const char* pcEntry, const char* pcTag, U32* pu32Value) {
  char* value = nullptr;
  if (!SERVICE_bParseAttribute(pcEntry, pcTag, &value) || !value) return false;
  bool ok = value[0] != '\0';
  // Wider than the result so that the limit can be tested after each digit: "4294967295" passes
  // and "4294967296" fails at its last digit, long before 64 bits could overflow.
  unsigned long long v = 0;
  for (const char* c = value; ok && *c; ++c) {
    ok = *c >= '0' && *c <= '9';
    v = v * 10 + static_cast<unsigned>(*c - '0');
    ok = ok && v <= 0xFFFFFFFFull;
  }
  SERVICE_bFreeAttribute(value);
  // The output is written only on success, so a caller's default survives a bad attribute.
  if (ok) *pu32Value = static_cast<U32>(v);
  return ok;
}

// 0 stands for a missing or malformed value as well as a real 0; only the log line tells them
// apart.
U32 u32Getter(const char* pcEntry, const char* pcTag, const char* pcFunction) {
  U32 v = 0;
  if (!bDecimalAttribute(pcEntry, pcTag, &v)) {
    log_me("%s: SERVICE_bParseAttribute %s failed!", pcFunction, pcTag);
    return 0;
  }
  return v;
}

}  // namespace

U32 T_SLP_CLIENT_vGetSonarTransducerId(const char* pcEntry) {
  return u32Getter(pcEntry, "transducer", "T_SLP_CLIENT_vGetSonarTransducerId");
}
U32 T_SLP_CLIENT_vGetSonarTransducerFrequencies(const char* pcEntry) {
  // Only beams that both units know are kept: offered 6 and supported 3 give 2. A result of 0
  // makes T_SLP_CLIENT_vUpdateGenericMenu leave the stream out.
  return u32Getter(pcEntry, "transducer-beams", "T_SLP_CLIENT_vGetSonarTransducerFrequencies") &
         S_TRANSDUCER_u32GetBeamsSupportedByModel();
}
U32 T_SLP_CLIENT_vGetGPSType(const char* pcEntry) { return u32Getter(pcEntry, "type", "T_SLP_CLIENT_vGetGPSType"); }
U32 T_SLP_CLIENT_vGetGPSFix(const char* pcEntry) { return u32Getter(pcEntry, "fix", "T_SLP_CLIENT_vGetGPSFix"); }
U32 T_SLP_CLIENT_vGetTemperatureSource(const char* pcEntry) {
  return u32Getter(pcEntry, "source", "T_SLP_CLIENT_vGetTemperatureSource");
}
// Fills the fourth column of the temperature rows, where the table needs a function but there is
// no value to show.
U32 T_SLP_CLIENT_vGetZero(const char* pcEntry) {
  (void)pcEntry;
  return 0;
}

// Goes through the directory and adds or removes the menu line of each entry that has both the
// given service and the given instance. The values come from other units, so each one is parsed
// with a fallback and a bad attribute does not stop the loop.
void T_SLP_CLIENT_vUpdateGenericMenu(NET_SOURCE_TYPE sourceType, const ServiceDirectoryType* pDirectory,
                                     BOOLEAN bAddItems, const char* serviceValue, const char* instanceValue,
                                     U32 packedMacValue, ATTR_GET_FUNCTION fpGetColumn3Value,
                                     ATTR_GET_FUNCTION fpGetColumn4Value) {
  const U32 n = U_SERVICE_DIRECTORY_u32GetNumberOfItems(pDirectory);
  for (U32 i = 0; i < n; ++i) {
    const char* e = U_SERVICE_DIRECTORY_u32GetItem(pDirectory, i);
    if (!e || !T_SLP_CLIENT_bEntryMatches(e, serviceValue) || !T_SLP_CLIENT_bEntryMatches(e, instanceValue)) continue;
    char name[13] = "";
    char* value = nullptr;
    if (SERVICE_bParseAttribute(e, "unitname", &value) && value) {
      snprintf(name, sizeof name, "%s", value);
      SERVICE_bFreeAttribute(value);
    } else {
      // An entry without a name is shown under the last name in the model table.
      snprintf(name, sizeof name, "%s", T_ETHERNET_vGetModelFromEnum(NUM_NETWORK_DEVICE_NAMES - 1));
    }
    U32 model = 0;
    if (!bDecimalAttribute(e, "unitmodel", &model)) model = 0;
    U32 mac = 0;
    value = nullptr;
    if (!SERVICE_bParseAttribute(e, "macaddress", &value) || !value || !string2mac(value, &mac)) {
      log_me("T_SLP_CLIENT_vUpdateGenericMenu: SERVICE_bParseAttribute macaddress failed!");
      mac = 0;
    }
    if (value) SERVICE_bFreeAttribute(value);
    // The same layout as a choice item: code 1 and unit ABCDEF give 0x01ABCDEF, from which
    // T_SLP_CLIENT_bFindService later reads "aux".
    const U32 packed = (packedMacValue << 24) | (mac & 0xFFFFFF);
    const U32 col3 = fpGetColumn3Value(e), col4 = fpGetColumn4Value(e);
    log_me("T_SLP_CLIENT_vUpdateGenericMenu: %s %s name %s model %u mac %06X col3 %u col4 %u", bAddItems ? "add" : "remove",
           serviceValue, name, static_cast<unsigned>(model), static_cast<unsigned>(packed), static_cast<unsigned>(col3),
           static_cast<unsigned>(col4));
    NET_SOURCE_TYPE type = sourceType;
    // The tab is settled before adding and removing part ways, so that a removal looks in the same
    // tab that the entry was added to.
    if (sourceType == SONAR_SOURCE_PB && col3 == 2) {
      log_me("T_SLP_CLIENT_vUpdateGenericMenu: down-imaging transducer 2 listed as side-imaging");
      type = SONAR_SOURCE_FK;
    }
    if (!bAddItems) {
      T_ETHERNET_vDeleteNetSource(packed, col3, type);
      continue;
    }
    // The beam check applies to sonar streams only, as the fourth column means something else for
    // GPS and temperature. Removals have already left the loop, so they are not held back by it.
    if (sourceType <= SONAR_SOURCE_360) {
      if (col4 == 0) {
        log_me("T_SLP_CLIENT_vUpdateGenericMenu: %s of %06X shares no beam with this unit", serviceValue,
               static_cast<unsigned>(packed));
        continue;
      }
      if (model == 24) {
        T_SLP_CLIENT_vSetSweepingMac(packed);
        H_DATABASE_bUpdateValueU32(FCID("IMSS"), 1, P_NORMAL);  // writer priority 2
      }
      if (sourceType == SONAR_SOURCE_FK && col3 == 16) {
        // The rotating transducer offered as a side-looking source: listed
        // only while this unit takes the 360 stream.
        T_NAV_vEnableSonar360Displays(FALSE);
        if (U_PING_eGetNetworkClientState(SONAR_SOURCE_360) != NETWORK_CLIENT_STATE_CONNECTED) continue;
      }
    }
    T_ETHERNET_vAddNetSource(name, model, col3, col4, packed, type, FALSE);
  }
}

void T_SLP_CLIENT_vUpdateMenus(const ServiceDirectoryType* pDirectory, BOOLEAN bAdd) {
  const U32 n = U_SERVICE_DIRECTORY_u32GetNumberOfItems(pDirectory);
  for (U32 i = 0; i < n; ++i)
    log_me("T_SLP_CLIENT_vUpdateMenus: %s %s", bAdd ? "found" : "gone", U_SERVICE_DIRECTORY_u32GetItem(pDirectory, i));
  // GPS and temperature have a line for each instance, with the code that becomes the top byte of
  // the choice: 0 for "base" and 1 for "aux". Each line makes its own pass over the directory.
  static const struct {
    NET_SOURCE_TYPE type;
    const char* service;
    const char* instance;
    U32 code;
    ATTR_GET_FUNCTION col3;
    ATTR_GET_FUNCTION col4;
  } rows[] = {
      {SONAR_SOURCE_2D, "(service=sonar2DStream)", "(instance=base)", 0, T_SLP_CLIENT_vGetSonarTransducerId,
       T_SLP_CLIENT_vGetSonarTransducerFrequencies},
      {SONAR_SOURCE_PB, "(service=sonarPBStream)", "(instance=base)", 0, T_SLP_CLIENT_vGetSonarTransducerId,
       T_SLP_CLIENT_vGetSonarTransducerFrequencies},
      {SONAR_SOURCE_FK, "(service=sonarFKStream)", "(instance=base)", 0, T_SLP_CLIENT_vGetSonarTransducerId,
       T_SLP_CLIENT_vGetSonarTransducerFrequencies},
      {SONAR_SOURCE_360, "(service=sonar360Stream)", "(instance=base)", 0, T_SLP_CLIENT_vGetSonarTransducerId,
       T_SLP_CLIENT_vGetSonarTransducerFrequencies},
      {GPS_SOURCE, "(service=gpsStream)", "(instance=base)", 0, T_SLP_CLIENT_vGetGPSType, T_SLP_CLIENT_vGetGPSFix},
      {GPS_SOURCE, "(service=gpsStream)", "(instance=aux)", 1, T_SLP_CLIENT_vGetGPSType, T_SLP_CLIENT_vGetGPSFix},
      {TEMP_SOURCE, "(service=temperatureStream)", "(instance=base)", 0, T_SLP_CLIENT_vGetTemperatureSource,
       T_SLP_CLIENT_vGetZero},
      {TEMP_SOURCE, "(service=temperatureStream)", "(instance=aux)", 1, T_SLP_CLIENT_vGetTemperatureSource,
       T_SLP_CLIENT_vGetZero},
  };
  for (const auto& r : rows)
    T_SLP_CLIENT_vUpdateGenericMenu(r.type, pDirectory, bAdd, r.service, r.instance, r.code, r.col3, r.col4);
  T_SLP_CLIENT_vUpdateNavigationSharing(pDirectory, bAdd);
}

// Tells the navigation task of each peer that appeared or went, using the same directory
// differences as the menus. Nothing happens while sharing is off.
void T_SLP_CLIENT_vUpdateNavigationSharing(const ServiceDirectoryType* pDirectory, BOOLEAN bAddItems) {
  if (!s.bNavigationSharing) return;
  const U32 own = u32FetchOr(FCID("SMAC"), 0) & 0xFFFFFF;
  const U32 n = U_SERVICE_DIRECTORY_u32GetNumberOfItems(pDirectory);
  for (U32 i = 0; i < n; ++i) {
    const char* e = U_SERVICE_DIRECTORY_u32GetItem(pDirectory, i);
    if (!e || !T_SLP_CLIENT_bEntryMatches(e, "(service=navigation)") || !T_SLP_CLIENT_bEntryMatches(e, "(instance=base)"))
      continue;
    U32 mac = 0;
    char* value = nullptr;
    if (!SERVICE_bParseAttribute(e, "macaddress", &value) || !value || !string2mac(value, &mac)) {
      log_me("T_SLP_CLIENT_vUpdateGenericMenu: SERVICE_bParseAttribute macaddress failed!");
      mac = 0;
    }
    if (value) SERVICE_bFreeAttribute(value);
    // This unit finds its own advertisement as well and must not register with itself.
    if ((mac & 0xFFFFFF) == own) continue;
    U32 ip = 0, port = 0;
    // The address and port the entry gives, checked as every directory value.
    if (!T_SLP_CLIENT_bGetServerFromMACFromItem(e, mac, &ip, &port)) continue;
    // Only additions wait for the network; a peer that went is reported even while it is down.
    if (bAddItems && !s_bRowNetworkUp) continue;
    auto* m = static_cast<NETWORK_REGISTER_4DATA_MESSAGE*>(
        H_MEMORY_pvMallocNoWait(sizeof(NETWORK_REGISTER_4DATA_MESSAGE)));
    if (!m) {
      log_me("T_SLP_CLIENT_vUpdateNavigationSharing: no memory");
      continue;
    }
    memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_NETWORK_REGISTER_4DATA;
    m->bRegister = bAddItems;
    m->ip = ip;
    m->port = port;
    char text[16];
    T_SLP_CLIENT_vIpText(ip, text);
    log_me("T_SLP_CLIENT_vUpdateNavigationSharing: %s navigation peer %s:%u", bAddItems ? "register" : "unregister",
           text, static_cast<unsigned>(port));
    if (L_MBOX_Send(M_NAV, m, kSendPriority, 0) != lsSUCCESS) H_MEMORY_vFree(m);
  }
}

void T_SLP_CLIENT_updateServicesFSM(BOOLEAN bReset) {
  if (bReset) {
    s.eFsm = STATE_ALLOCATE_DIRECTORY;
    // A half-built directory belongs to no one else, so it is freed here and the next step starts
    // a new pass from type 0.
    if (s.pBuilding) U_SERVICE_DIRECTORY_vFree(s.pBuilding);
    s.pBuilding = nullptr;
    return;
  }
  switch (s.eFsm) {
    case STATE_ALLOCATE_DIRECTORY:
      s.pBuilding = U_SERVICE_DIRECTORY_pNew();
      // The state has not moved on, so the allocation is tried again at the next poll.
      if (!s.pBuilding) {
        log_me("T_SLP_CLIENT_updateServicesFSM: U_SERVICE_DIRECTORY_pNew failed!");
        return;
      }
      s.u32Index = 0;
      s.u32Found = 0;
      s.eFsm = STATE_SEARCH;
      vSearchOneType();
      break;
    case STATE_SEARCH:
      vSearchOneType();
      break;
    case STATE_FINISH:
      vFinishDiscovery();
      s.eFsm = STATE_ALLOCATE_DIRECTORY;
      break;
  }
}

// ---- Clients ------------------------------------------------------------------------------

void T_SLP_CLIENT_vUpdateClients(U32 u32NowMs) {
  ServiceDirectoryType* dir = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
  // The addresses are copied so that the directory is given back before clients are updated and
  // messages are posted.
  std::vector<GMSG_ADDRESS> clients;
  if (dir) {
    const U32 n = U_SERVICE_DIRECTORY_u32GetNumberOfItems(dir);
    for (U32 i = 0; i < n; ++i) {
      const char* e = U_SERVICE_DIRECTORY_u32GetItem(dir, i);
      if (!T_SLP_CLIENT_bEntryMatches(e, "(service=client)")) continue;
      GMSG_ADDRESS a{};
      U32 ip = 0, port = 0;
      T_SLP_CLIENT_bGetServerFromMACFromItem(e, 0, &ip, &port);
      GMSG_vMakeSocketAddress(&a, ip, port);
      clients.push_back(a);
    }
    U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(dir);
  }
  for (const GMSG_ADDRESS& a : clients) T_SLP_CLIENT_vUpdateClientTime(a, u32NowMs);
  // Runs even without a directory: clients then get no new time and become overdue one by one.
  // While an entry remains in the directory its client is refreshed at each poll, so the timeout
  // counts from the pass that dropped it.
  T_SLP_CLIENT_vCheckForClientTimeouts(u32NowMs);
}

const CLIENT_MONITOR_TYPE* T_SLP_CLIENT_pGetClient(U32 n) {
  return n < SLP_CLIENT_MONITOR_SLOTS ? &s_aClientMonitorList[n] : nullptr;
}

// ---- The task --------------------------------------------------------------------------------

void T_SLP_CLIENT_vNetworkUpFunctions(void) {
  // Opened on first use and tried again at each poll until it succeeds. Nothing else here runs
  // without it.
  if (!s.hService) {
    s.hService = SERVICE_hOpenServiceHandle();
    if (!s.hService) return;
  }
  // The transducer or the sonar switched: the streams are advertised again
  // now rather than at the next periodic registration.
  const U32 sonar[3] = {u32FetchOr(FCID("SSEN"), 0xFFFFFFFF), u32FetchOr(FCID("ITXD"), 0xFFFFFFFF),
                        u32FetchOr(FCID("SSTS"), 0xFFFFFFFF)};
  // The stored values start at 0 and a missing item reads as all ones, so an item that appears,
  // changes or vanishes each counts as a change.
  if (memcmp(sonar, s.au32Sonar, sizeof sonar) != 0) {
    memcpy(s.au32Sonar, sonar, sizeof sonar);
    s.bReregister = true;
  }
  if (s.bReregister || !s.servicesRegistered) {
    // The time moves only on success. When a periodic renewal fails, the test at the end finds it
    // still overdue and sets the mark again, so it is repeated at the next poll.
    if (T_SLP_CLIENT_registerAllServices()) {
      s.servicesRegistered = true;
      s.u32LastRegistrationTime = s.u32Now;
    }
    s.bReregister = false;
  }
  // The search and the connections wait for the first registration that succeeds; after that a
  // failed renewal does not stop them.
  if (s.servicesRegistered) {
    T_SLP_CLIENT_updateServicesFSM(FALSE);
    // Decides whether the next GPS registration offers the external receiver, and is passed to the
    // GPS row for its disconnect case.
    s.bLocalGpsAvailable = T_ETHERNET_pGps()->pfnExternalDataTimeout() <= 12;
    T_SLP_CLIENT_vSetLocalSourceAvailable(SERVICE_SEL_GPS, s.bLocalGpsAvailable ? TRUE : FALSE);
    for (int row = 0; row < static_cast<int>(NUM_SOURCE_ROWS); ++row) T_SLP_CLIENT_bManageNetworkConnection(row);
  }
  if (!s.bReregister && s.u32Now - s.u32LastRegistrationTime > kReregisterMs) s.bReregister = true;
}

void T_SLP_CLIENT_vStartUp(void) {
  H_DATABASE_bUpdateEverythingU32(FCID("TSLC"), M_SLPCLIENT, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  // Read before any notice is handled, so that a first notice with the same value neither joins
  // nor leaves.
  s.bNavigationSharing = bSlpFetchTrue(FCID("SEND"));
  for (FOURCHARID fcid : selectorItems) H_DATABASE_bRegisterForDataWithConditions(fcid, M_SLPCLIENT, TRUE, FALSE, FALSE);
  for (FOURCHARID fcid : {FCID("SMAC"), FCID("SEND")})
    H_DATABASE_bRegisterForDataWithConditions(fcid, M_SLPCLIENT, TRUE, FALSE, FALSE);
  T_SLP_CLIENT_vSetDefaultSettings();
  // The choices are read after the registrations above, so one that changes in between still
  // arrives as a notice.
  T_SLP_CLIENT_vReinitializeSelectorServiceMap();
}

void T_SLP_CLIENT_vPoll(U32 u32NowMs) {
  s.u32Now = u32NowMs;
  // Comes first, because every wait of the rows below is measured against this time.
  T_SLP_CLIENT_vSetTime(u32NowMs);
  const bool ready = T_ETHERNET_bIsAddressReady() != FALSE;
  // The poll that first sees the address only notes it, and the work begins one poll later.
  // Afterwards this test no longer holds anything up, even when the address is lost.
  if (!s.bAddressSeen) {
    s.bAddressSeen = ready;
    return;
  }
  T_SLP_CLIENT_bCheckForPeersAndWarnAt(u32NowMs);
  // Acts on changes only, so each rise or loss of the network is handled once.
  if (s.networkIsUp != ready) {
    if (ready) {
      log_me("T_SLP_CLIENT_vMain: Network back up");
      if (s.pDownTimer && s.bDownTimerRunning) L_TIMER_Stop(s.pDownTimer);
      s.bDownTimerRunning = false;
      s.networkIsUp = true;
      T_SLP_CLIENT_vSetDefaultSettings();
      vSendEthernetReadyMessage();
      T_N_PING_vSetClientLost(FALSE);
    } else {
      log_me("T_SLP_CLIENT_vMain: Network went down");
      if (s.pDownTimer) {
        L_TIMER_Start(s.pDownTimer, kNetworkDownMs, 0, SEMA_TIMER_NETWORK_DOWN);
        s.bDownTimerRunning = true;
      }
      s.networkIsUp = false;
      // The entries gathered so far belong to the lost network, so the pass is abandoned and
      // begins afresh.
      T_SLP_CLIENT_updateServicesFSM(TRUE);
      s.bReadySent = false;
      T_SLP_CLIENT_vSendMulticastResetMessage();
    }
  }
  // Must come before the rows are stepped, or they would post or hold back register messages on
  // the state of the previous poll.
  T_SLP_CLIENT_vSetNetworkUp(s.networkIsUp ? TRUE : FALSE);
  T_SLP_CLIENT_vNetworkUpFunctions();
  U_SERVER_MONITOR_vCheckForTimeouts();
  T_SLP_CLIENT_vUpdateClients(u32NowMs);
  const bool alias = T_SLP_CLIENT_bIsRadarMaster(nullptr) != FALSE;
  // The role can change while the unit runs, so it is compared with the registration at each poll.
  // A registration that failed is tried again here.
  if (!alias && s.bRadarMasterRegistered) {
    log_me("T_SLP_CLIENT_vMain: RadarMaster SLP registration removed");
    vUnregisterService(SERVICE_RADAR_MASTER, "base");
    s.bRadarMasterRegistered = false;
  } else if (alias && !s.bRadarMasterRegistered) {
    s.bRadarMasterRegistered = T_SLP_CLIENT_registerRadarService(GroupText(RADAR_SOURCE).c_str()) != FALSE;
  }
}

// Handles one message without freeing it; T_SLP_CLIENT_vMain does that afterwards.
void T_SLP_CLIENT_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_NEW_DATA:
      vSlpHandleNewData(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg));
      break;
    case CMD_ID_RESET_POS:
      T_SLP_CLIENT_vSetDefaultSettings();
      T_SLP_CLIENT_vReinitializeSelectorServiceMap();
      break;
    case CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE:
    case CMD_ID_NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE:
    case CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE:
      T_SLP_CLIENT_bHandleReport(pMsg);
      break;
    case CMD_ID_SHUTDOWN:
      // Has to come before the handle is closed, since the withdrawals go through it. Without an
      // address they could not be made.
      if (s.servicesRegistered && T_ETHERNET_bIsAddressReady()) T_SLP_CLIENT_unregisterAllServices();
      s.servicesRegistered = false;
      if (s.hService) SERVICE_vCloseServiceHandle(s.hService);
      s.hService = nullptr;
      if (s.pPollTimer) {
        L_TIMER_Stop(s.pPollTimer);
        L_TIMER_Release(s.pPollTimer);
        s.pPollTimer = nullptr;
      }
      break;
    default:
      break;
  }
}

void T_SLP_CLIENT_vResetForTest(void) {
  // Frees the unfinished directory, whose only pointer would be lost when the state is overwritten
  // below. The handle is closed before that for the same reason.
  T_SLP_CLIENT_updateServicesFSM(TRUE);
  if (s.hService) SERVICE_vCloseServiceHandle(s.hService);
  s = ClientState{};
  for (CLIENT_MONITOR_TYPE& c : s_aClientMonitorList) c = CLIENT_MONITOR_TYPE{};
  s_u32ClientsUsed = 0;
  T_SLP_CLIENT_vResetPeerCheck();
  for (U32 row = 0; row < NUM_SOURCE_ROWS; ++row) {
    selectorServiceMap[row] = kSelectorRows[row];
    s_aRows[row].eState = SOURCE_ROW_IDLE;
    s_aRows[row].u32Server = 0;
  }
  s_u32RowNow = 0;
  s_bRowNetworkUp = false;
}

void T_SLP_CLIENT_vMain(void) {
  T_SLP_CLIENT_vStartUp();
  s.pPollTimer = L_TIMER_Allocate();
  s.pDownTimer = L_TIMER_Allocate();
  if (!s.pPollTimer || !s.pDownTimer) {
    ERROR_error(__FILE__, __LINE__, "No timers available");
    U_RESET_vReset(FALSE, FALSE);
  }
  L_TIMER_Start(s.pPollTimer, kPollMs, kPollMs, SEMA_SLPCLIENT_POLL);
  static const SEMA waitList[] = {SEMA_MBOX_SLPCLIENT, SEMA_SLPCLIENT_POLL, SEMA_TIMER_NETWORK_DOWN, 0};
  for (;;) {
    const ERC sema = L_SEMA_WaitMultiple(waitList);
    bool bShutdown = false;
    // The mailbox is emptied on each wake, whichever semaphore caused it, so new choices and
    // reports are applied before the poll steps the rows.
    while (RTXCMSG* msg = L_MBOX_Receive(M_SLPCLIENT)) {
      auto* m = reinterpret_cast<GENERIC_MESSAGE*>(msg);
      // Noted before the message is handled and freed. The loops end right after a shutdown
      // message; what is still queued is left to the last loop.
      bShutdown = bShutdown || m->Cmd == CMD_ID_SHUTDOWN;
      T_SLP_CLIENT_vHandleMessage(m);
      H_MEMORY_vDumpMail(msg);
      if (bShutdown) break;
    }
    if (bShutdown) break;
    if (sema == SEMA_SLPCLIENT_POLL) {
      T_SLP_CLIENT_vPoll(H_TICK_u32ReadFreeRunningTimerInMilliSeconds());
      // The service-location test aid (PELVAR_SLP_TEST).
      T_SLPTEST_vPoll();
    }
  }
  // Shut down: every later message is taken and discarded.
  for (;;) {
    // The task does not return: it stays to free what others still send.
    L_SEMA_Wait(SEMA_MBOX_SLPCLIENT);
    while (RTXCMSG* msg = L_MBOX_Receive(M_SLPCLIENT)) H_MEMORY_vDumpMail(msg);
  }
}
