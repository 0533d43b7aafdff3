// The accessory updater (ETHUPDATERTASK, mailbox M_ETHUPDATE 66, directory
// item "TEUD"): software for the NMEA 2000 gateway, the Orbiscan module and
// the Glidra trolling motor's controller and remote, from update files in
// the root folder of a card.
//
// The road: a card inserted, or in its slot at the start, is searched for
// one "*.BIN" file of each kind (t_eth_updater_file.cpp); every 10 s the
// accessories are looked for (the gateway and the Orbiscan by service
// location, the motor's parts through the motor link); an accessory older
// than its file is updated at once, a newer one is asked about (declined:
// not asked again until a card changes or the settings are reset). The
// gateway and the Orbiscan fetch their file over TCP port 50001, the
// motor's parts over 50945 (t_eth_updater_exchange.cpp). One accessory is
// updated at a time; the status box shows the question and the progress.
//
// Everything that arrives is untrusted: card files are plain files of the
// card's root read through their first 512 bytes and their size, and the
// peers of both exchanges are judged by the address accept() gives: only
// the accessory whose announcement was answered (or the motor's
// controller) may fetch. The listeners are open only while an update is
// pending, bound to the unit's own address; every accept and read waits at
// most 10 s (the motor's reads 3 s) and a failing exchange is tried three
// times more at most before "Software Download Failed".
#pragma once

#include <stddef.h>
#include <stdio.h>

#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "kernel/l_types.h"
#include "ui/u_keyboard.h"

void T_ETH_UPDATER_vMain(void);

// ---- The table of accessory kinds -------------------------------------------------

enum ETH_UPDATE_TYPE : U32 { NO_UPDATE = 0, NMEA2K = 1, MSS = 2, GL2R = 3, GL2C = 4, END_UPDATES = 5 };

enum ETH_UPDATE_STATE : U32 {
  SEARCHING = 1,
  QUERYING = 2,
  UPDATING = 3,
  FINISHED_UPDATING = 4,
  ERROR_UPDATING = 5
};

typedef struct {
  ETH_UPDATE_TYPE accType;
  U32 magicNum;              // the kind's code in update files
  const char* updateName;    // the update-host service name ("ethhost"), null for the motor
  const char* clientName;    // the service type the accessory announces, null for the motor
  U8* pU8Buffer;             // unused: the exchanges share one static buffer
  U32 updateVersion;         // of the file found (0: none)
  U32 fileSize;
  FILE* pFile;               // the open update file, null for none
  BOOLEAN bQueried;          // the user declined this file
  BOOLEAN bClientReady;      // the accessory's version is known
  U32 clientVersion;
  U32 tcpPort;
  U16 crcVal;
  const char* const* pDispName;  // 22-language name
  U32 u32ClientAddress;      // where the accessory's announcement came from (network order)
} ETH_UPDATE_INFO;

constexpr U16 ETH_UPDATE_PORT = 50001;
constexpr U16 GLIDRA_UPDATE_PORT = 50945;
// The bytes of an update file searched for its markers.
constexpr size_t ETH_UPDATE_MARKER_WINDOW = 512;
// The version of a file without a version marker.
constexpr U32 ETH_UPDATE_NO_VERSION = 9999;
// The largest update file taken: its size must fit the eight digits of the
// update-host announcement.
constexpr U32 ETH_UPDATE_MAX_FILE = 99999999;
// The packet sizes an accessory may ask for.
constexpr U32 ETH_UPDATE_MIN_PACKET = 1024;
constexpr U32 ETH_UPDATE_MAX_PACKET = 1048575;
// The argument of "WTIM" and the sixth field of the update-host URL: fixed
// values both sides of the exchange agree on.
constexpr U32 ETH_UPDATE_TIME_VALUE = 0x4B1D0000;
constexpr U32 ETH_UPDATE_HOST_TAG = 0x00000001;

// Row n of the table (1..4), null otherwise.
const ETH_UPDATE_INFO* T_ETH_UPDATER_pRow(U32 u32Row);
ETH_UPDATE_STATE T_ETH_UPDATER_eState(void);
// The row being updated or asked about, 0 for none.
S8 T_ETH_UPDATER_s8RegisteredIndex(void);

// ---- Update files (t_eth_updater_file.cpp) ----------------------------------------

// Whether the first 512 bytes of the head (nLen bytes) hold "XYZZY" and the
// code (LE32) right after it, all nine bytes within the 512.
BOOLEAN T_ETH_UPDATER_bVerifyUpdateModel(const U8* pu8Head, size_t nLen, U32 u32Code);
// The LE32 after the first "@V@e@r@\0" whose 12 bytes lie within the first
// 512 bytes of the head; 9999 without one.
U32 T_ETH_UPDATER_u32FindUpdateVersion(const U8* pu8Head, size_t nLen);
// CRC-16 (0x1021, start 0) of every byte of the open file from its start;
// the file is left at its start. FALSE when a read fails.
BOOLEAN T_ETH_UPDATER_bCalcCrc(FILE* pFile, U16* pu16Crc);
U16 T_ETH_UPDATER_u16CalcCrc(const U8* pu8Data, size_t nLen);
// Looks in the card root of the slot for the row's file (names ending in
// ".BIN" in any case, plain files of at least 512 bytes, the first of the
// row's kind in the folder's order) and holds it in the row: open at its
// start, with size, version and CRC. FALSE (the row without a file) when
// none is there.
BOOLEAN T_ETH_UPDATER_pfFindUpdateFile(U32 u32Slot, U32 u32Row);

// ---- Accessories and rows (t_eth_updater.cpp) ---------------------------------------

// The accessory announcement URL "<type>:<4 digits>:..." of the row's type:
// 1 a version was read, 0 the URL is of another type, -1 it is of the type
// but not in that form (the matching of this announcement ends).
int T_ETH_UPDATER_nParseClientUrl(const char* pcUrl, const char* pcType, U32* pu32Version);
// One announcement found by the search (u32From: the address its reply came
// from); FALSE ends the search.
BOOLEAN T_ETH_UPDATER_bLookForClientsCallback(const char* pcUrl, U32 u32From, void* pvCookie);
// The search of every row's accessory.
void T_ETH_UPDATER_vLookForClients(void);
// Starts the row's update or question when everything is there for it and
// the start-up's screens (splash, options, the first start's quick setup)
// are gone.
void T_ETH_UPDATER_vCheckClientFileReady(U32 u32Row);
// The table cleared and every card in a slot now searched for files, slot 0
// first (at the start, after a card came or went, and after the settings
// went back to their defaults).
void T_ETH_UPDATER_vLookAtCards(void);
// Clears version, size, bQueried and file of every row.
void T_ETH_UPDATER_vSetDefaults(void);
// A key of the question.
void T_ETH_UPDATER_vHandleKeys(const MSG_KEY_CHANGE* pKey);
// The question of the registered row, as shown (tests).
const char* T_ETH_UPDATER_pcPrompt(void);
// The status box's message, as shown (tests).
const char* T_ETH_UPDATER_pcMessage(void);
// The drawing of CONFIRM_MENU_LAYER.
void T_ETH_UPDATER_vDrawStatus(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// The accessory version of the row whose display name (current language)
// is pName, compared over 30 characters; 0 when none.
U32 T_ETH_UPDATER_u32GetClientVersion(const char* pName);
// Forgets everything: table, state, sockets (tests).
void T_ETH_UPDATER_vResetForTest(void);
// The task's timer tick (tests run it on their thread).
void T_ETH_UPDATER_vTick(void);

// ---- The two exchanges (t_eth_updater_exchange.cpp) ----------------------------------

// A TCP socket listening on the unit's address (network order) and port,
// never blocking in accept (bNonBlocking is kept for the callers' sake);
// -1 (with a log line) when it cannot be had.
int T_ETH_UPDATER_nListen(U32 u32Address, U16 u16Port, int nBacklog, BOOLEAN bNonBlocking);

// The network update exchange on the listening socket with the accessory
// at u32Peer (network order; a connection from anywhere else is closed at
// once): WSWU with the version, RPKS, WSWS twice, WTIM, WSWD, the file in
// packets, RSTA. A failure starts again from a new connection, at most
// u32Restarts times; every accept and answer waits at most u32TimeoutMs.
// TRUE when the accessory answered "DONE".
BOOLEAN T_ETH_UPDATER_bHandleConnection(int nListenFd, U32 u32Peer, FILE* pFile, U32 u32FileSize, U32 u32Version,
                                        U32 u32TimeoutMs, U32 u32Restarts);

// The motor's messages, 12 bytes: "Glsw", id, file, LE16 version, LE32 length.
enum GLIDRA_UPDMSG_ID : U8 {
  UPDMSG_ACK = 'A',
  UPDMSG_NAK = 'B',
  UPDMSG_CONNECT = 'C',
  UPDMSG_DONE = 'D',
  UPDMSG_ERROR = 'E',
  UPDMSG_WAIT = 'F',
  UPDMSG_WANT_SW = 'G',
  UPDMSG_HAVE_SW = 'H',
  UPDMSG_RQST_SW = 'I',
  UPDMSG_SEND_SW = 'J',
  UPDMSG_END_OF_FILE = 'K',
  UPDMSG_TIMEOUT = 'L',  // never sent: no answer in time
  UPDMSG_INVALID = 'M'   // never sent: a broken read
};
typedef struct {
  U32 u32Flag;
  U8 u8MsgId;
  U8 u8File;
  U16 u16Version;
  U32 u32Length;
} GLIDRA_UPDMSG;
constexpr size_t GLIDRA_UPDMSG_SIZE = 12;
constexpr U32 GLIDRA_PIECE = 512;
void T_ETH_UPDATER_vEncodeGlidraMsg(const GLIDRA_UPDMSG* pMsg, U8* pu8Out);
void T_ETH_UPDATER_vDecodeGlidraMsg(const U8* pu8In, GLIDRA_UPDMSG* pMsg);
// Reads one message (waits of u32TimeoutMs each; "wait" messages are
// skipped, at most 10 of them): its id, or UPDMSG_TIMEOUT, UPDMSG_DONE (the
// connection closed or failed), UPDMSG_INVALID.
GLIDRA_UPDMSG_ID T_ETH_UPDATER_eGlidraGetMsg(int nFd, GLIDRA_UPDMSG* pMsg, U32 u32TimeoutMs);
BOOLEAN T_ETH_UPDATER_bGlidraSendMsg(int nFd, GLIDRA_UPDMSG_ID eId, U8 u8File, U32 u32Length);
// Sends the file ('C' controller, 'R' remote): SEND_SW, the ACK, pieces of
// 512 bytes with three outstanding, END_OF_FILE; TRUE only when that is
// answered with ACK.
BOOLEAN T_ETH_UDPATER_bGlidraSendFile(int nFd, FILE* pFile, U32 u32FileSize, U8 u8File, U32 u32TimeoutMs);
