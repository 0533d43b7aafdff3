// RADARSERVERTASK, the radar master: on the unit that serves the radar (its
// interface alias for the radar service has an address) it talks to the
// scanner over UDP port 10001, brings it through warm-up to ready, turns
// radar settings into scanner commands, follows the scanner's replies
// through the radar state machine and mails sweeps and blanked sectors to
// the image data task.
#pragma once

#include "common/db_msg.h"
#include "common/gmsg.h"
#include "radar/u_radar.h"

// The map of both mailboxes (61 on UDP 10001, 63 on TCP 50112).
extern const GMSG_MAP_INFO s_RADAR_SERVER_MsgMapInfo[];

void T_RADAR_SERVER_vMain(void);
// The task's start: its mailbox items "TRDS" and "TRDT" (a clash is
// fatal), the defaults and the subscriptions of mailbox 61.
void T_RADAR_SERVER_vInit(void);

// Writes the items' defaults (writer priority 2 for a factory reset, 14
// at start-up), then reads them back (T_RADAR_SERVER_vResetLocalItems).
void T_RADAR_SERVER_vSetDefaults(BOOLEAN bSetFactoryDefaults);
// Reads the settings into the task's state; the range, gain and STC follow
// the range index and are written to "CRRG", "CRGN" and "CRSC".
void T_RADAR_SERVER_vResetLocalItems(void);
// Stores and publishes the radar state ("CRSE", "IRDR", the clients).
void T_RADAR_SERVER_vSetRadarState(RADAR_STATE eState);
RADAR_STATE T_RADAR_SERVER_eRadarState(void);
// The scanner's set-up before transmission; ends in RADAR_STATE_READY and
// the sector command.
void T_RADAR_SERVER_vSetupForTransmission(void);
// STANDBY, the post-warm-up commands, then the set-up (READY).
void T_RADAR_SERVER_vPostWarmupProcessing(void);
// The timers by their semaphore (227, 228, 229, 230, 240); "start" starts a
// timer only when it is not running, "cancel" stops and releases it.
void T_RADAR_SERVER_vStartTimer(U32 u32FirstMs, U32 u32PeriodMs, SEMA Sema);
void T_RADAR_SERVER_vCancelTimer(SEMA Sema);
// The network set-up and master check; whether this unit serves the radar.
BOOLEAN T_RADAR_SERVER_bHandleRunSystem(void);

// One wake-up of the task: a mailbox's mails or a timer's expiry.
void T_RADAR_SERVER_vHandleEvent(SEMA Sema);
// One mail of mailbox 61 (not freed here).
void T_RADAR_SERVER_vHandleScannerMail(GENERIC_MESSAGE* pMsg);
// A settings change (CMD_ID_NEW_DATA).
void T_RADAR_SERVER_vHandleNewData(const MESSAGE_NEW_DATA* pMsg);

// Every datagram of the scanner port: the replies and image packets. The
// first reply that passes its checks pins its sender as the scanner; other
// senders are dropped until the scanner falls silent for 30 s. TRUE always.
BOOLEAN T_RADAR_SERVER_bHandleDataRecieve(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
// The status reply ('#' 0x9A, at least 67 bytes).
void T_RADAR_SERVER_vParseStatusReadMessage(const U8* pau8Reply);
// ---- Radar clients and the demonstration (t_radar_server_clients.cpp) --------------------

// A client's registration (flag non-zero) or unregistration from the
// connection's true peer address: the list maintenance below, then the
// registering client is sent the whole set of settings (54 messages), room
// in the list or not. TRUE always.
BOOLEAN T_RADAR_SERVER_bHandleNewRegisterRequest(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
// The first entry with that address or, when registering, that identity
// (0 is none and matches no entry) is removed; when registering, the
// address is then added with the identity (the list takes 20). TRUE.
BOOLEAN T_RADAR_SERVER_bRegisterNetworkDestination(void* pList, const GMSG_ADDRESS* pAddress, BOOLEAN bRegister,
                                                   U32 u32MacAddress);
// A setting from a client: taken only from a registered client's address,
// only for the radar's settings and within their ranges, and written with
// writer priority 2 (the transmission items through the view's toggles);
// anything else is logged and dropped. TRUE always.
BOOLEAN T_RADAR_SERVER_bHandleSettingChange(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
// One setting message to one client (its address, port 50113), from mailbox
// 63; not waited for.
void T_RADAR_SERVER_vSendSettingsToNetworkDestination(const GMSG_ADDRESS* pAddress, FOURCHARID FourCharId,
                                                     U32 u32Bits);
// A setting to every registered client, in list order.
void T_RADAR_SERVER_vSendSettingToClients(FOURCHARID FourCharId, U32 u32Bits);
// A scanner datagram (or a playback record's packet) to the clients'
// multicast group, port 50881, raw; only while a client is registered.
void T_RADAR_SERVER_vSendRadarMessageMulticast(const U8* pau8Bytes, U32 u32Length);
// The demonstration recording "RadarRecording" of the current directory,
// opened for reading (none when it cannot be).
void T_RADAR_SERVER_vOpenPlaybackFile(void);
// One step of the demonstration playback (every 20 ms while transmitting):
// the next record becomes a sweep mail, whatever view is shown. A file of
// whole records loops; a read error ends the playback and transmission.
void T_RADAR_SERVER_vSimulateRadar(void);
// The number of registered clients.
U32 T_RADAR_SERVER_u32Clients(void);
// Tests: the setting messages to clients and the multicast hand-overs go
// to these instead of the network (nullptr: the network again).
typedef void (*RADAR_CLIENT_SINK)(const GMSG_ADDRESS* pAddress, const RADAR_SETTING_CHANGE* pChange);
typedef void (*RADAR_MULTICAST_SINK)(const U8* pau8Bytes, U32 u32Length);
void T_RADAR_SERVER_vSetClientSinks(RADAR_CLIENT_SINK pfSettings, RADAR_MULTICAST_SINK pfMulticast);
// Tests: the demonstration's playback on or off, as the first set-up in
// simulation switches it on.
void T_RADAR_SERVER_vSetPlaybackForTest(BOOLEAN bOn);

// Whether the timer of that semaphore exists (started and not cancelled).
BOOLEAN T_RADAR_SERVER_bTimerExists(SEMA Sema);
// The scanner's pinned address (network order), 0 while none is.
U32 T_RADAR_SERVER_u32ScannerAddress(void);
// The seconds clock the task notes reply and tuning times by (tests give
// their own; nullptr: the system's).
void T_RADAR_SERVER_vSetClock(U32 (*pfnSeconds)(void));
// Tests: the task's state as at program start.
void T_RADAR_SERVER_vResetForTest(void);
// Tests: the system state and master flag as a CMD_ID_RUN_SYSTEM would set
// them, and the client list, without the network set-up.
void T_RADAR_SERVER_vSetSystemStateForTest(U32 u32SystemState, BOOLEAN bMaster);

// A test aid (PELVAR_RADAR_TEST=1): radar settings written from the lines
// "ITEM=value" of the board's FIFO /tmp/radar, standing in for the radar
// menus and the other units; only the master's settings are taken.
void T_RADAR_SERVER_vStartTestSettings(void);
