// Task body of SLPCLIENTTASK, the service-location client: about every
// 250 ms it checks the server monitors for silent servers and runs a step of
// the service-location test (network/t_slptest.h). Its mailbox (55) takes the
// consuming tasks' reports on their connections to the servers of the
// source selection: each row of the selection keeps the state the reports
// leave it in, and each report is logged.
#pragma once

#include "common/gmsg.h"
#include "kernel/l_mbox.h"

void T_SLP_CLIENT_vMain(void);

// ---- Messages between the network source selection and the consuming tasks ----

// The rows of the source selection ("SN2D" .. "SNT4").
enum SERVICE_SEL : U32 {
  SERVICE_SEL_SONAR_2D = 0,
  SERVICE_SEL_SONAR_PB = 1,
  SERVICE_SEL_SONAR_FK = 2,
  SERVICE_SEL_SONAR_360 = 3,
  SERVICE_SEL_GPS = 4,
  SERVICE_SEL_TEMP1 = 5,
  SERVICE_SEL_TEMP2 = 6,
  SERVICE_SEL_TEMP3 = 7,
  SERVICE_SEL_TEMP4 = 8
};

// The source dialogs: not found 1..9, lost 10..18.
enum DIALOG_TYPE_ENUM : U32 {
  DIA_SONAR_2D_SOURCE_NOT_FOUND = 1,
  DIA_GPS_SOURCE_NOT_FOUND = 5,
  DIA_TEMP1_SOURCE_NOT_FOUND = 6,
  DIA_SONAR_2D_SOURCE_LOST = 10,
  DIA_GPS_SOURCE_LOST = 14,
  DIA_TEMP1_SOURCE_LOST = 15,
  DIA_TEMP4_SOURCE_LOST = 18
};

enum CONNECTION_LOST_REASON : U32 {
  CONNECTION_LOST_NOT_FOUND = 1,
  CONNECTION_LOST_REG_FAILED = 2,
  CONNECTION_LOST_TIMEOUT = 3,
  CONNECTION_LOST_DISCONNECT = 4
};

// CMD_ID_NETWORK_REGISTER_4DATA (122), to a consuming task: use (bRegister)
// or stop using the server at ip (network order) and port.
typedef struct {
  GENERIC_MESSAGE header;
  BOOLEAN bRegister;
  U32 ip;
  U32 port;
  U32 userData;
  U32 userDataLocal;
} NETWORK_REGISTER_4DATA_MESSAGE;

// CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE (120), to mailbox 55.
typedef struct {
  GENERIC_MESSAGE header;
  GMSG_ADDRESS sServerAddress;
  SERVICE_SEL eService;
} NETWORK_SERVER_CONNECT_MESSAGE;

// CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE (121), to mailbox 55.
typedef struct {
  GENERIC_MESSAGE header;
  U32 u32SourceEnum;  // DIALOG_TYPE_ENUM
  GMSG_ADDRESS sServerAddress;
  CONNECTION_LOST_REASON eConnectionLostReason;
} NETWORK_SERVER_CONNECTION_LOST_MESSAGE;

enum CONNECTION_SUCCESS_REASON : U32 { CONNECTION_SUCCESS_REG_SUCCESS = 2 };

// CMD_ID_NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE (125), to mailbox 55: a
// register request went out to the server.
typedef struct {
  GENERIC_MESSAGE header;
  SERVICE_SEL eServiceSel;
  GMSG_ADDRESS sServerAddress;
  CONNECTION_SUCCESS_REASON eConnectionReason;
} NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE;

// ---- Reports of the consuming tasks (any task's thread) ---------------------------

// The three reports, posted to mailbox 55; a report that cannot be posted
// is logged. Lost: dialog is the DIALOG_TYPE_ENUM value of the row (lost
// dialogs 10..18).
void T_SLP_CLIENT_vReportConnect(SERVICE_SEL eService, const GMSG_ADDRESS* pServer);
void T_SLP_CLIENT_vReportSuccess(SERVICE_SEL eService, const GMSG_ADDRESS* pServer);
void T_SLP_CLIENT_vReportLost(U32 u32DialogType, const GMSG_ADDRESS* pServer, CONNECTION_LOST_REASON eReason);

// ---- Rows of the source selection ----------------------------------------------------

// The state a row of the selection is in, by the reports taken.
enum SOURCE_ROW_STATE : U32 {
  SOURCE_ROW_IDLE = 0,        // no report yet
  SOURCE_ROW_REGISTER = 1,    // register request sent
  SOURCE_ROW_CONNECTED = 2,   // the server answered
  SOURCE_ROW_TIMEOUT = 3,     // registration failed or the connection broke
  SOURCE_ROW_DISCONNECTED = 4 // not found, or silent for 60 s
};
constexpr U32 NUM_SOURCE_ROWS = 9;

// Takes one message of mailbox 55 (the task's loop; tests); FALSE when it is
// none of the three reports or names no row (then only logged).
BOOLEAN T_SLP_CLIENT_bHandleReport(const GENERIC_MESSAGE* pMsg);
// The state of a row and its server's address (network order, 0 none);
// IDLE for a row out of range.
SOURCE_ROW_STATE T_SLP_CLIENT_eRowState(U32 u32Row, U32* pu32Server);
