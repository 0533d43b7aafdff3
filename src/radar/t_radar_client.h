// RADARCLIENTTASK, the radar on a unit without a scanner: it finds the
// radar master by service location, registers with it, joins the multicast
// group the master repeats the scanner's packets on and turns them into
// the image data task's mails, and mirrors the radar settings both ways
// (local changes go to the master; the master's are written here). On the
// master unit itself it stays idle.
#pragma once

#include "common/db_msg.h"
#include "common/gmsg.h"
#include "kernel/l_mbox.h"

extern const GMSG_MAP_INFO s_RADAR_CLIENT_MsgMapInfo[];

void T_RADAR_CLIENT_vMain(void);
// The task's start: "TRDC" (a clash is fatal), the defaults, the
// subscriptions of mailbox 64.
void T_RADAR_CLIENT_vInit(void);
// Disposes of one message of mailbox 64: a received radar message
// (CMD_ID_SUDP_IN_RECEIVE) with its bytes.
void T_RADAR_CLIENT_vDispose(RTXCMSG* pMsg);
// One mail of mailbox 64 (its body freed here, the mail not).
void T_RADAR_CLIENT_vHandleMail(GENERIC_MESSAGE* pMsg);
// One wake-up: 235 the mailbox, 237 the timed transmission's phase, 241 the
// network check.
void T_RADAR_CLIENT_vHandleEvent(SEMA Sema);
// The settings defaults (writer priority 2 for a reset, 14 at start), read
// back into the copies.
void T_RADAR_CLIENT_vSetDefaults(BOOLEAN bSetFactoryDefaults);
// Discovery, registration and the liveness check (system start, every 10 s).
void T_RADAR_CLIENT_vSetupNetworkInterface(void);
// A setting from the master: taken only from the master's own address;
// written here with writer priority 2. TRUE always.
BOOLEAN T_RADAR_CLIENT_bHandleSettingChange(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);

// Tests: the state as at program start; a master as if found and
// registered (its address, network order), the clock of arrivals, and the
// messages to the master caught instead of sent.
void T_RADAR_CLIENT_vResetForTest(void);
void T_RADAR_CLIENT_vSetMasterForTest(U32 u32ServerIp, const char* pcGroup);
void T_RADAR_CLIENT_vSetClock(U32 (*pfnMillis)(void));
typedef void (*RADAR_TO_MASTER_SINK)(U32 u32MsgId, const void* pBody);
void T_RADAR_CLIENT_vSetMasterSink(RADAR_TO_MASTER_SINK pfSink);
// Whether the timed transmission's phase timer exists.
BOOLEAN T_RADAR_CLIENT_bTimedTimerExists(void);
