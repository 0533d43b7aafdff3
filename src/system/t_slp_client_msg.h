// The messages between the service-location client (SLPCLIENTTASK, mailbox
// 55, of the network) and the tasks that consume the servers the user chose
// (the ping, water temperature, NMEA and navigation tasks): the client tells
// a consuming task which server to use, the consuming task reports back how
// the connection went.
#pragma once

#include "common/gmsg.h"
#include "kernel/l_mbox.h"
#include "kernel/l_types.h"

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

// The source dialogs: not found 1..9, lost 10..18 (slots: 2D 0, down-imaging
// 1, side-imaging 2, 360 3, temperatures 4-7, GPS 8).
enum DIALOG_TYPE_ENUM : U32 {
  DIA_NONE = 0,
  DIA_SONAR_2D_SOURCE_NOT_FOUND = 1,
  DIA_SONAR_PB_SOURCE_NOT_FOUND = 2,
  DIA_SONAR_FK_SOURCE_NOT_FOUND = 3,
  DIA_SONAR_360_SOURCE_NOT_FOUND = 4,
  DIA_GPS_SOURCE_NOT_FOUND = 5,
  DIA_TEMP1_SOURCE_NOT_FOUND = 6,
  DIA_TEMP2_SOURCE_NOT_FOUND = 7,
  DIA_TEMP3_SOURCE_NOT_FOUND = 8,
  DIA_TEMP4_SOURCE_NOT_FOUND = 9,
  DIA_SONAR_2D_SOURCE_LOST = 10,
  DIA_SONAR_PB_SOURCE_LOST = 11,
  DIA_SONAR_FK_SOURCE_LOST = 12,
  DIA_SONAR_360_SOURCE_LOST = 13,
  DIA_GPS_SOURCE_LOST = 14,
  DIA_TEMP1_SOURCE_LOST = 15,
  DIA_TEMP2_SOURCE_LOST = 16,
  DIA_TEMP3_SOURCE_LOST = 17,
  DIA_TEMP4_SOURCE_LOST = 18,
  NUM_DIALOG_TYPES = 19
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
