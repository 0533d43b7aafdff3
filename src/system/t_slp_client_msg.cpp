// The consuming tasks' reports to the service-location client: posted to
// its mailbox from any task's thread.
#include "system/t_slp_client_msg.h"

#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "system/u_client.h"

namespace {

// Turns news about a server into a message for the service-location client. Each report function
// gets a message for its command id, copies the address and codes into it and passes it to
// vPostReport, which posts it at one shared priority. The address is copied by value, so the
// caller's copy may go away afterwards, but the pointer must not be null.
constexpr PRIORITY REPORT_PRIORITY = 3;

// The result of the post stays here: a failed report leaves a log line, and the reporting task is
// not told.
void vPostReport(void* pMsg, const char* pcWhat) {
  if (!U_CLIENT_bPost(M_SLPCLIENT, pMsg, REPORT_PRIORITY)) log_me("slp client: %s not reported", pcWhat);
}

}  // namespace

void T_SLP_CLIENT_vReportConnect(SERVICE_SEL eService, const GMSG_ADDRESS* pServer) {
  auto* m = U_CLIENT_pNewMessage<NETWORK_SERVER_CONNECT_MESSAGE>(CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE);
  m->sServerAddress = *pServer;
  m->eService = eService;
  vPostReport(m, "a connection");
}

void T_SLP_CLIENT_vReportSuccess(SERVICE_SEL eService, const GMSG_ADDRESS* pServer) {
  auto* m = U_CLIENT_pNewMessage<NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE>(
      CMD_ID_NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE);
  m->eServiceSel = eService;
  m->sServerAddress = *pServer;
  m->eConnectionReason = CONNECTION_SUCCESS_REG_SUCCESS;
  vPostReport(m, "a registration");
}

void T_SLP_CLIENT_vReportLost(U32 u32DialogType, const GMSG_ADDRESS* pServer, CONNECTION_LOST_REASON eReason) {
  auto* m = U_CLIENT_pNewMessage<NETWORK_SERVER_CONNECTION_LOST_MESSAGE>(CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE);
  m->u32SourceEnum = u32DialogType;
  m->sServerAddress = *pServer;
  m->eConnectionLostReason = eReason;
  vPostReport(m, "a lost server");
}
