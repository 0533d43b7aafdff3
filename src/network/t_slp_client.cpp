#include "network/t_slp_client.h"

#include "common/u_server_monitor.h"
#include "kernel/l_clock.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "network/t_slptest.h"
#include "system/h_memory.h"
#include "system/u_client.h"

#include <atomic>
#include <cstdio>

namespace {

const char* const aRowName[NUM_SOURCE_ROWS] = {"2D sonar",      "down imaging", "side imaging", "360 sonar", "GPS",
                                               "temperature 1", "temperature 2", "temperature 3", "temperature 4"};
const char* const aReason[] = {"", "not found", "registration failed", "timeout", "disconnect"};

struct SOURCE_ROW {
  std::atomic<U32> eState{SOURCE_ROW_IDLE};
  std::atomic<U32> u32Server{0};
};
SOURCE_ROW s_aRows[NUM_SOURCE_ROWS];

constexpr PRIORITY REPORT_PRIORITY = 3;

void vPost(void* pMsg, const char* pcWhat) {
  if (!U_CLIENT_bPost(M_SLPCLIENT, pMsg, REPORT_PRIORITY)) log_me("slp client: %s not reported", pcWhat);
}

void vLogRow(U32 u32Row, const char* pcWhat, const GMSG_ADDRESS* pServer) {
  const U32 a = pServer->u.Socket.u32Address;
  const U8* ip = reinterpret_cast<const U8*>(&a);
  log_me("slp client: %s source %s %u.%u.%u.%u", aRowName[u32Row], pcWhat, ip[0], ip[1], ip[2], ip[3]);
}

// The row of a dialog type: 1..9 not found and 10..18 lost are rows 0..8.
U32 u32RowOfDialog(U32 u32Dialog) {
  if (u32Dialog >= 1 && u32Dialog <= 9) return u32Dialog - 1;
  if (u32Dialog >= 10 && u32Dialog <= 18) return u32Dialog - 10;
  return NUM_SOURCE_ROWS;
}

}  // namespace

void T_SLP_CLIENT_vReportConnect(SERVICE_SEL eService, const GMSG_ADDRESS* pServer) {
  auto* m = U_CLIENT_pNewMessage<NETWORK_SERVER_CONNECT_MESSAGE>(CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE);
  m->sServerAddress = *pServer;
  m->eService = eService;
  vPost(m, "a connection");
}

void T_SLP_CLIENT_vReportSuccess(SERVICE_SEL eService, const GMSG_ADDRESS* pServer) {
  auto* m = U_CLIENT_pNewMessage<NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE>(
      CMD_ID_NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE);
  m->eServiceSel = eService;
  m->sServerAddress = *pServer;
  m->eConnectionReason = CONNECTION_SUCCESS_REG_SUCCESS;
  vPost(m, "a registration");
}

void T_SLP_CLIENT_vReportLost(U32 u32DialogType, const GMSG_ADDRESS* pServer, CONNECTION_LOST_REASON eReason) {
  auto* m = U_CLIENT_pNewMessage<NETWORK_SERVER_CONNECTION_LOST_MESSAGE>(CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE);
  m->u32SourceEnum = u32DialogType;
  m->sServerAddress = *pServer;
  m->eConnectionLostReason = eReason;
  vPost(m, "a lost server");
}

BOOLEAN T_SLP_CLIENT_bHandleReport(const GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE: {
      const auto* m = reinterpret_cast<const NETWORK_SERVER_CONNECT_MESSAGE*>(pMsg);
      if (m->eService >= NUM_SOURCE_ROWS) break;
      s_aRows[m->eService].eState = SOURCE_ROW_CONNECTED;
      s_aRows[m->eService].u32Server = m->sServerAddress.u.Socket.u32Address;
      vLogRow(m->eService, "connected to", &m->sServerAddress);
      return TRUE;
    }
    case CMD_ID_NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE: {
      const auto* m = reinterpret_cast<const NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE*>(pMsg);
      if (m->eServiceSel >= NUM_SOURCE_ROWS) break;
      s_aRows[m->eServiceSel].eState = SOURCE_ROW_REGISTER;
      s_aRows[m->eServiceSel].u32Server = m->sServerAddress.u.Socket.u32Address;
      vLogRow(m->eServiceSel, "registering at", &m->sServerAddress);
      return TRUE;
    }
    case CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE: {
      const auto* m = reinterpret_cast<const NETWORK_SERVER_CONNECTION_LOST_MESSAGE*>(pMsg);
      const U32 row = u32RowOfDialog(m->u32SourceEnum);
      const U32 reason = m->eConnectionLostReason;
      if (row >= NUM_SOURCE_ROWS || reason < CONNECTION_LOST_NOT_FOUND || reason > CONNECTION_LOST_DISCONNECT) break;
      // A registration that failed or a connection that broke is tried
      // again; a server not found or silent for a minute is gone.
      const BOOLEAN bRetry = reason == CONNECTION_LOST_REG_FAILED || reason == CONNECTION_LOST_DISCONNECT;
      s_aRows[row].eState = bRetry ? SOURCE_ROW_TIMEOUT : SOURCE_ROW_DISCONNECTED;
      char what[48];
      snprintf(what, sizeof what, "lost (%s):", aReason[reason]);
      vLogRow(row, what, &m->sServerAddress);
      return TRUE;
    }
    default:
      break;
  }
  log_me("slp client: message %u on mailbox 55 not taken", static_cast<unsigned>(pMsg->Cmd));
  return FALSE;
}

SOURCE_ROW_STATE T_SLP_CLIENT_eRowState(U32 u32Row, U32* pu32Server) {
  if (u32Row >= NUM_SOURCE_ROWS) return SOURCE_ROW_IDLE;
  if (pu32Server) *pu32Server = s_aRows[u32Row].u32Server.load();
  return static_cast<SOURCE_ROW_STATE>(s_aRows[u32Row].eState.load());
}

void T_SLP_CLIENT_vMain(void) {
  constexpr TICKS kStepMs = 250;
  for (;;) {
    while (RTXCMSG* msg = L_MBOX_Receive(M_SLPCLIENT)) {
      T_SLP_CLIENT_bHandleReport(reinterpret_cast<const GENERIC_MESSAGE*>(msg));
      H_MEMORY_vDumpMail(msg);
    }
    U_SERVER_MONITOR_vCheckForTimeouts();
    T_SLPTEST_vPoll();
    L_CLOCK_Sleep(kStepMs);
  }
}
