// PCCTASK: the PC link command server on serial channel 3.
//
// Frames are '#', a command letter, the command's data and CR or LF. The
// receiver keeps its state between bursts of input, holds at most 511 data
// characters (a longer line runs its command on the first 511 and the rest
// is scanned for the next '#'), and looks nothing up by a received byte
// but the command letter. Replies go out through channel 3's transmit
// queue. Everything on the line is untrusted: item ids and hexadecimal
// values are parsed strictly, and only settings ('S' items) may be written
// from the link, never task directory ids, states or mailboxes.
#include "serial/t_pcc.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/datadict.h"
#include "common/nvr_msg.h"
#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "ui/u_dialog.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_queue.h"
#include "kernel/l_sema.h"
#include "navdata/t_nav_card.h"
#include "navdata/t_nav_group_slot.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_pc_link.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_tracks.h"
#include "navdata/t_nav_waypoint.h"
#include "serial/rx_state.h"
#include "serial/t_uart.h"
#include "serial/u_uart.h"
#include "serial/u_xmodem.h"
#include "platform/error.h"
#include "system/h_backlight.h"
#include "system/h_database.h"
#include "system/h_keyboard.h"
#include "kernel/h_memory.h"
#include "system/h_nvram.h"
#include "platform/u_reset.h"
#include "system/u_shutdown.h"
#include "system/version.h"
#include "ui/t_keyboard.h"
#include "ui/u_keyboard.h"

const char* const PC_Connect[NUM_LANGUAGES] = UI_TEXT(PC_Connect);
const char* const PCC_Upgrade_Warning[NUM_LANGUAGES] = UI_TEXT(PCC_Upgrade_Warning);

namespace {

constexpr U8 PCC_CHANNEL = 3;
constexpr U32 DATA_BUFFER_SIZE = 512;  // at most 511 characters and the NUL
// The same mask has to go to U_KEYBOARD_bRegisterKeys and U_KEYBOARD_bUnregisterKeys, or some keys
// would stay registered to this task after PC-connect ends. Bit 0 is the one left out.
constexpr U32 KEYS_BUT_POWER = 0xFFFE;
constexpr S32 NVRAM_ANSWER_MS = 5000;

enum WHAT_2_KILL : S32 { KILL_NVR = 1, KILL_NAV = 2, KILL_ALL = 3 };

using PC_FUNCTION = BOOLEAN (*)(U8* pData);
// bHasData picks the receiver's path. With TRUE the function gets a NUL-terminated buffer and its
// return value is ignored; with FALSE it gets a null pointer, and returning FALSE ends the
// PC-connect state.
struct PC_COMMAND {
  PC_FUNCTION pFunction;
  U8 u8FunctionCode;
  BOOLEAN bHasData;
};

// The frame receiver (kept between bursts of input).
RX_STATE s_state = RX_WAIT_PREFIX;
// Points into s_tLookupCommand. It is set when a letter is accepted and is used only in
// RX_WAIT_DATA and RX_WAIT_CR, so neither state may be entered without it.
const PC_COMMAND* s_pCommand = nullptr;
// Owned here: allocated when a command with data is recognised and freed after that command has
// run. It is null in between.
U8* s_pBuffer = nullptr;
// Number of characters held in s_pBuffer; the NUL stands at this index.
U32 s_u32In = 0;

// The PC-connect state.
BOOLEAN s_bFirstOn = TRUE;
// The CCST value found on the first entry, put back on leaving. If it was already STATE_PC_CONNECT
// there is nothing to go back to, and T_PCC_vLeavePCConnectMode does nothing.
U32 s_u32PreviousSystemState = 0;
BOOLEAN s_bShowWarningWindow = FALSE;
int s_nLightIndex = 0;
// Decides whether T_PCC_vMain waits on channel 3's receive queue.
BOOLEAN s_bActive = FALSE;

// Ties an accessory's item id to the two-digit name sent for it; pName has room for exactly two
// digits and the NUL.
struct FOURCHARID_XREF {
  FOURCHARID id;
  char pName[3];
  BOOLEAN bFound;
};
// Filled by T_PCC_vInit for numbers 1 to 30. Only bFound changes afterwards, and bSendAccessories
// rebuilds it at each request.
FOURCHARID_XREF xref[30];

// ---- Replies ---------------------------------------------------------------------------------

void vSend(const char* p, size_t n) { U_UART_bTransmitData(PCC_CHANNEL, p, static_cast<int>(n)); }
void vSend(const std::string& s) { vSend(s.data(), s.size()); }
void vAck(void) { vSend("#ACK\n\r", 6); }
void vNak(void) { vSend("#NAK\n\r", 6); }

// An item on the wire: its four characters, "0x" and eight hexadecimal
// digits.
std::string sItem(FOURCHARID id, U32 u32Value) {
  // Four id characters, "0x" and eight digits make 14 characters, 15 with the NUL. The id's first
  // character sits in its lowest byte, so SMDL holding 26 goes out as SMDL0x0000001A.
  char s[16];
  std::snprintf(s, sizeof s, "%c%c%c%c0x%08X", static_cast<char>(id & 0xFF), static_cast<char>((id >> 8) & 0xFF),
                static_cast<char>((id >> 16) & 0xFF), static_cast<char>((id >> 24) & 0xFF),
                static_cast<unsigned>(u32Value));
  return s;
}

// Hands over the 32 raw bits whatever the item's type. On failure *pu32 is left as it was, so
// callers must test the result first.
bool bFetchRaw(FOURCHARID id, U32* pu32) {
  DB_DATA_TYPE v{};
  if (!H_DATABASE_bFetch(id, &v, nullptr, nullptr)) return false;
  *pu32 = v.u32Val;
  return true;
}

// An item id of the link: four upper-case letters or digits.
bool bParseId(const U8* p, FOURCHARID* pId) {
  // A NUL fails the test, so a text shorter than four characters is refused without reading past
  // its end. The first character goes to the lowest byte: "SMDL" becomes 0x4C444D53.
  for (int i = 0; i < 4; i++)
    if (!((p[i] >= 'A' && p[i] <= 'Z') || (p[i] >= '0' && p[i] <= '9'))) return false;
  *pId = static_cast<FOURCHARID>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<U32>(p[3]) << 24));
  return true;
}

// Takes exactly eight digits in either case. Eight shifts of four bits just fill a U32, so nothing
// can overflow, and *pu32 is written only when all the digits are good. "0000001A" gives 26.
bool bParseHex8(const U8* p, U32* pu32) {
  U32 v = 0;
  for (int i = 0; i < 8; i++) {
    const U8 c = p[i];
    U32 d = 0;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      return false;
    v = (v << 4) | d;
  }
  *pu32 = v;
  return true;
}

// The items of the database beginning with the letter, ',' between them.
std::string sItemsBeginningWith(char c) {
  std::string out;
  MULTI_FETCH_CONTROL_STRUCTURE walk;
  // The structure carries the walk from one call to the next, so it has to be cleared before the
  // first one.
  std::memset(&walk, 0, sizeof walk);
  walk.cMatch = static_cast<BYTE>(c);
  while (H_DATABASE_bFetchNextBeginningWith(&walk)) {
    if (!out.empty()) out += ',';
    out += sItem(walk.id, walk.data.u32Val);
  }
  return out;
}

// A request to the NVRAM task about the personalisation block, answered on
// semaphore 109. The message and the block are this task's own for good, so
// that an answer coming after the wait gave up writes nowhere it should not.
MSG_READ_PERSONALIZED s_personMsg;
PERSONALIZATION_DATA_BLOCK s_person;

// Sends a read or write request and waits up to NVRAM_ANSWER_MS. s_person must hold the data
// before a write, and holds the answer after a successful read.
bool bPersonalRequest(CMD_ID cmd) {
  U32 u32Mbox = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("TNVR"), &u32Mbox, &bValid, nullptr) || !bValid || u32Mbox == 0 ||
      u32Mbox > NUM_MAILBOXES)
    return false;
  s_personMsg = MSG_READ_PERSONALIZED{};
  s_personMsg.Header.Cmd = cmd;
  s_personMsg.pPersonData = &s_person;
  // Set pending before the send, so that a signal left over from earlier does not end the wait at
  // once.
  L_SEMA_SetPending(SEMA_PC_CONNECT);
  if (L_MBOX_SendWaitTicks(static_cast<MBOX>(u32Mbox), &s_personMsg, 3, SEMA_PC_CONNECT, NVRAM_ANSWER_MS) !=
      lsSUCCESS) {
    log_me("PC link: the NVRAM task did not answer");
    return false;
  }
  // An answer in time only shows that the request was handled; bSuccess tells whether it worked.
  return s_personMsg.bSuccess != FALSE;
}

// ---- Commands --------------------------------------------------------------------------------

BOOLEAN bSendAccessories(U8*) {
  // The flags are cleared first, then set for each 'X' item found, so an accessory removed since
  // the last request is no longer reported. The reply follows the table's order, not the
  // database's: XX03 and XX01 present give "#01,03". Other 'X' items are ignored.
  for (FOURCHARID_XREF& x : xref) x.bFound = FALSE;
  MULTI_FETCH_CONTROL_STRUCTURE walk;
  std::memset(&walk, 0, sizeof walk);
  walk.cMatch = 'X';
  while (H_DATABASE_bFetchNextBeginningWith(&walk))
    for (FOURCHARID_XREF& x : xref)
      if (x.id == walk.id) x.bFound = TRUE;
  std::string names;
  for (const FOURCHARID_XREF& x : xref) {
    if (!x.bFound) continue;
    if (!names.empty()) names += ',';
    names += x.pName;
  }
  if (names.empty())
    vNak();
  else
    vSend("#" + names + "\r\n");
  return TRUE;
}

// Serves both 'B' and 'd'. The restart itself is not done here: a shutdown message asks the task
// behind TKBD for a reset without power-off. No reply goes to the PC.
BOOLEAN bStartReFlash(U8*) {
  H_DATABASE_bUpdateValueU32(FCID("SSRD"), TRUE, P_NORMAL);
  T_KEYBOARD_vRestoreFactoryDefaults();
  U32 u32Mbox = 0;
  if (H_DATABASE_bFetchU32(FCID("TKBD"), &u32Mbox, nullptr, nullptr) && u32Mbox != 0 && u32Mbox <= NUM_MAILBOXES) {
    // The message must come from the heap because the receiver disposes of it after this function
    // has returned. When the send fails it still belongs to this task and is freed below.
    auto* m = static_cast<MSG_INITIATE_SHUTDOWN*>(H_MEMORY_pvMalloc(sizeof(MSG_INITIATE_SHUTDOWN)));
    *m = MSG_INITIATE_SHUTDOWN{};
    m->header.Cmd = CMD_ID_INITIATE_SHUTDOWN;
    m->bReset = TRUE;
    m->bPowerOff = FALSE;
    log_me("PC link: restart");
    if (L_MBOX_Send(static_cast<MBOX>(u32Mbox), m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
  }
  return TRUE;
}

BOOLEAN bFetchNavNVRAMVer(U8*) {
  vSend("#2\r\n", 4);
  return TRUE;
}

BOOLEAN bGetGPSData(U8*) {
  // The older upload: the PC program must be upgraded.
  s_bShowWarningWindow = TRUE;
  vNak();
  return FALSE;
}

BOOLEAN bGetNavDataSpace(U8*) {
  U32 nRoutes = 0, nTracks = 0;
  // One array serves both calls because only the two counts are used. Its fifty entries match the
  // limit of 50 given for routes and for tracks in the reply.
  U16 au16[50];
  T_NAV_vGetRoutes(&nRoutes, au16);
  T_NAV_vGetTracks(&nTracks, au16);
  char s[64];
  std::snprintf(s, sizeof s, "#W:%d/3000,G:%d/%d,R:%d/50,T:%d/50\r\n", T_NAV_TWR_nGetWaypointCount(),
                T_NAV_TWR_nGetGroupVisibleCount(), T_NAV_TWR_nGetGroupTotalCount(), static_cast<int>(nRoutes),
                static_cast<int>(nTracks));
  vSend(s, std::strlen(s));
  return TRUE;
}

BOOLEAN bSendModel(U8*) {
  U32 v = 0;
  if (!bFetchRaw(FCID("SMDL"), &v)) {
    vNak();
    return TRUE;
  }
  char s[16];
  std::snprintf(s, sizeof s, "#%08X\r\n", static_cast<unsigned>(v));
  vSend(s, std::strlen(s));
  return TRUE;
}

// Without data this reads the block, with data it writes it.
BOOLEAN bPersonalize(U8* pData) {
  if (pData[0] != '\0') {
    // Clearing first leaves zeros behind a short text, so nothing of an earlier, longer one
    // survives. A text longer than the block is cut to its size.
    std::memset(&s_person, 0, sizeof s_person);
    std::memcpy(&s_person, pData, std::min<size_t>(sizeof s_person, std::strlen(reinterpret_cast<char*>(pData))));
    if (bPersonalRequest(CMD_ID_WRITE_PERSONALIZED))
      vAck();
    else
      vNak();
    return TRUE;
  }
  if (!bPersonalRequest(CMD_ID_READ_PERSONALIZED)) {
    vNak();
    return TRUE;
  }
  const char* p = reinterpret_cast<const char*>(&s_person);
  // A text that fills the whole block has no NUL, so the length is bounded by the block's size.
  vSend("#" + std::string(p, strnlen(p, sizeof s_person)) + "\r\n");
  return TRUE;
}

// The FALSE travels through T_PCC_bHandleRX to T_PCC_vMain, which then calls
// T_PCC_vLeavePCConnectMode.
BOOLEAN bQuit(U8*) {
  vAck();
  return FALSE;
}

// No data asks for the whole 'S' list, four characters for one item. Characters after the fourth
// are ignored. bWriteSettings also comes here when it gets 0 or 4 characters.
BOOLEAN bSendSItems(U8* pData) {
  const size_t n = std::strlen(reinterpret_cast<char*>(pData));
  if (n == 0) {
    const std::string all = sItemsBeginningWith('S');
    if (all.empty())
      vNak();
    else
      vSend("#" + all + "\r\n");
    return TRUE;
  }
  FOURCHARID id = 0;
  U32 v = 0;
  if (n >= 4 && bParseId(pData, &id) && bFetchRaw(id, &v))
    vSend("#" + sItem(id, v) + "\r\n");
  else
    vNak();
  return TRUE;
}

BOOLEAN bSendSerialNum(U8*) {
  static const FOURCHARID ids[] = {FCID("SEDB"), FCID("SEDU"), FCID("SEIB"), FCID("SEIU"), FCID("SENB"),
                                   FCID("SENU"), FCID("SETB"), FCID("SMDL"), FCID("SIMT")};
  std::string out;
  for (FOURCHARID id : ids) {
    U32 v = 0;
    // An item the database lacks is left out without an empty place; the PC tells the items apart
    // by their ids, not by position.
    if (!bFetchRaw(id, &v)) continue;
    if (!out.empty()) out += ',';
    out += sItem(id, v);
  }
  vSend("#", 1);
  if (out.empty())
    vNak();
  else
    vSend(out + "\r\n");
  return TRUE;
}

BOOLEAN bSendTest(U8*) {
  vSend("#1234567890\r\n", 13);
  return TRUE;
}

// A version field may fill its array without a NUL, so the search for the end stops at the field's
// size.
std::string sField(const BYTE* p, size_t n) {
  const char* c = reinterpret_cast<const char*>(p);
  return std::string(c, strnlen(c, n));
}

BOOLEAN bSendVersion(U8*) {
  const VERSION_INFO* v = VERSION_pversion_infoGetCurrentVersion();
  vSend("#Ver." + sField(v->version, sizeof v->version) + ";Dat." + sField(v->date, sizeof v->date) + ";Rev." +
        sField(v->rev, sizeof v->rev) + ";Spd." + sField(v->speed, sizeof v->speed) + "\r\n");
  return TRUE;
}

// The word must match exactly, in upper case; any other data does nothing and gets no reply.
BOOLEAN bWipeFlash(U8* pData) {
  const char* d = reinterpret_cast<const char*>(pData);
  WHAT_2_KILL what;
  if (std::strcmp(d, "ALL") == 0)
    what = KILL_ALL;
  else if (std::strcmp(d, "NVR") == 0)
    what = KILL_NVR;
  else if (std::strcmp(d, "NAV") == 0)
    what = KILL_NAV;
  else
    return TRUE;
  log_me("PC link: wipe %s", d);
  // The list ends with 0. TPCC has to be on it because this task carries out the wipe after the
  // shutdown.
  static const FOURCHARID spare[] = {FCID("TPCC"), FCID("TVUE"), FCID("TDSP"), 0};
  U_SHUTDOWN_vShutdown(spare);
  if (what == KILL_ALL || what == KILL_NVR) H_NVRAM_bScratchNVR(NVR_SCRATCH_CODE1, NVR_SCRATCH_CODE2);
  if (what == KILL_ALL || what == KILL_NAV) {
    T_NAV_NVRAM_vErase();
    T_NAV_NVRAM_vInit();
  }
  U_RESET_vReset(FALSE, FALSE);
  return TRUE;
}

// The rate changes before the ACK, so the ACK already goes out at 115200 and the PC must have
// switched to read it. bSetNormalBaudRate works the other way round.
BOOLEAN bSetFastBaudRate(U8*) {
  U_UART_bChangeBaudRateWait(PCC_CHANNEL, 115200);
  usleep(2000);
  vAck();
  return TRUE;
}

BOOLEAN bFetchNavVersions(U8*) {
  vSend("#3,3,3\r\n", 8);
  return TRUE;
}

BOOLEAN bSetNormalBaudRate(U8*) {
  // vAck only hands the six characters to the transmit side. At 115200 baud and ten bits a
  // character they need about 0.5 ms, so the 100 ms pause leaves ample time before the rate
  // changes.
  vAck();
  // The reply leaves at the fast rate before the channel drops back.
  usleep(100000);
  U_UART_bChangeBaudRateWait(PCC_CHANNEL, 38400);
  usleep(2000);
  return TRUE;
}

// Writes a list of items, each answered by its own ACK or NAK in order.
BOOLEAN bWriteSettings(U8* pData) {
  const size_t n = std::strlen(reinterpret_cast<char*>(pData));
  if (n == 0 || n == 4) return bSendSItems(pData);
  size_t at = 0;
  // An item takes 14 characters: four of id, two for "0x", which are skipped unchecked, and eight
  // digits. Two items with a comma make 29: the first starts at 0, the second at 15, and the loop
  // ends with at equal to 29. As at never passes n, the unsigned difference cannot wrap.
  while (n - at >= 14) {
    FOURCHARID id = 0;
    U32 v = 0;
    // A malformed item ends the list; those before it stay written.
    if (!bParseId(pData + at, &id) || !bParseHex8(pData + at + 6, &v)) break;
    // Only settings: the link never writes a state, a task's mailbox or
    // anything else the unit runs on.
    // (A write that sticks is answered FALSE.)
    if (FCID_cFirst(id) == 'S' && !H_DATABASE_bUpdateValueU32(id, v, P_NORMAL)) {
      vAck();
    } else {
      char name[5];
      log_me("PC link: %s not written", FCID_pcText(id, name));
      vNak();
    }
    at += 14;
    if (at < n && pData[at] == ',') at++;
  }
  // Signalled once after the whole list, not for each item.
  L_SEMA_Signal(SEMA_NVRAM_UPDATE);
  return TRUE;
}

// This and u32FillAll only fit the navigation fill calls to the signature U_XMODEM_bTransmit
// expects; the second argument is unused.
U32 u32FillNoGroups(U8* p, void*) { return T_NAV_DATA_u32FillNoGroupBufferSegment(p); }
U32 u32FillAll(U8* p, void*) { return T_NAV_DATA_u32FillBufferSegment(p, 0); }

// The ACK comes before the transfer and tells the PC that the command was taken. The fill is
// started before U_XMODEM_bTransmit, which then calls pfnFill for the contents. The block is freed
// whether or not the transfer succeeded.
void vSendNavData(TRANSMIT_BLOCK_FUNCTION* pfnFill) {
  vAck();
  auto* block = static_cast<U8*>(H_MEMORY_pvMalloc(XMODEM_BLOCK_SIZE));
  T_NAV_DATA_vFillBufferInit();
  if (!U_XMODEM_bTransmit(PCC_CHANNEL, block, 0, pfnFill, nullptr)) {
    // A transfer that ended early leaves the fill unfinished: it is ended
    // here, its buffer and the tables' lock given back.
    log_me("PC link: navigation data not sent");
    T_NAV_DATA_vFillBufferAbort();
  }
  H_MEMORY_vFree(block);
}

BOOLEAN bSendGPSData(U8*) {
  vSendNavData(u32FillNoGroups);
  return TRUE;
}

BOOLEAN bSendExGPSData(U8*) {
  vSendNavData(u32FillAll);
  return TRUE;
}

// Called by U_XMODEM_bReceive with received data; an empty or null block is not passed on.
void vSaveBlock(U32 u32Count, U8* p, void*) {
  if (u32Count != 0 && p != nullptr) T_NAV_DATA_vSaveBufferSegment(u32Count, p);
}

// Received blocks collect in the save buffer, and only T_NAV_DATA_vSaveBufferComplete turns them
// into the unit's data. The buffer is given back on both paths, so it must not be freed before the
// completion.
BOOLEAN bGetExGPSData(U8*) {
  vAck();
  auto* block = static_cast<U8*>(H_MEMORY_pvMalloc(XMODEM_BLOCK_SIZE));
  S32 room = static_cast<S32>(XMODEM_BLOCK_SIZE);
  T_NAV_DATA_vSaveBufferInit();
  // The unit's data are replaced only by a whole transfer: one whose end
  // the sender confirmed.
  if (U_XMODEM_bReceive(PCC_CHANNEL, block, &room, vSaveBlock, nullptr) && U_XMODEM_bLastReceiveConfirmed()) {
    T_NAV_DATA_vSaveBufferComplete();
    log_me("PC link: navigation data received");
  } else {
    log_me("PC link: navigation data transfer broken off, the unit's data kept");
  }
  T_NAV_DATA_vSaveBufferFree();
  H_MEMORY_vFree(block);
  return TRUE;
}

// Letters are case-sensitive: 'S' sends the serial numbers, 's' writes settings. A function that
// reads pData must be entered with TRUE, since the others are called with a null pointer. 'g' and
// 'e' are TRUE although their functions ignore the data, so text after these letters is accepted.
const PC_COMMAND s_tLookupCommand[] = {
    {bSendAccessories, 'A', FALSE}, {bStartReFlash, 'B', FALSE},     {bFetchNavNVRAMVer, 'C', FALSE},
    {bGetGPSData, 'G', FALSE},      {bGetNavDataSpace, 'I', FALSE},  {bSendModel, 'M', FALSE},
    {bPersonalize, 'P', TRUE},      {bQuit, 'Q', FALSE},             {bSendSItems, 'R', TRUE},
    {bSendSerialNum, 'S', FALSE},   {bSendTest, 'T', FALSE},         {bSendVersion, 'V', FALSE},
    {bWipeFlash, 'W', TRUE},        {bSetFastBaudRate, 'b', FALSE},  {bFetchNavVersions, 'c', FALSE},
    {bStartReFlash, 'd', FALSE},    {bSendGPSData, 'g', TRUE},       {bSetNormalBaudRate, 'n', FALSE},
    {bWriteSettings, 's', TRUE},    {bGetExGPSData, 'E', FALSE},     {bSendExGPSData, 'e', TRUE},
};

const PC_COMMAND* pLookup(U8 c) {
  for (const PC_COMMAND& x : s_tLookupCommand)
    if (x.u8FunctionCode == c) return &x;
  return nullptr;
}

// Also called before a new buffer is allocated, so one left from an earlier frame is not leaked.
// The count is reset with the pointer, since the two must always agree.
void vFreeBuffer(void) {
  if (s_pBuffer != nullptr) H_MEMORY_vFree(s_pBuffer);
  s_pBuffer = nullptr;
  s_u32In = 0;
}

// Marked noreturn on the strength of U_RESET_vReset not coming back; returning from here would be
// undefined behaviour.
[[noreturn]] void vPccFatal(int line, const char* text) {
  ERROR_error("./Working/SOURCE/t_pcc", static_cast<U32>(line), text);
  U_RESET_vReset(FALSE, FALSE);
}

COLOR cPccColor(U32 u32Index) {
  COLOR c = 0;
  COLOR_vFetchColorTableSection(u32Index, 1, &c);
  return c;
}

// The result indexes the PC_Connect and PCC_Upgrade_Warning tables, so a missing or out-of-range
// setting falls back to 0.
U32 u32PccLanguage(void) {
  S32 s = 0;
  if (!H_DATABASE_bFetchS32(FCID("SLNG"), &s, nullptr, nullptr) || s < 0 || s >= NUM_LANGUAGES) s = 0;
  return static_cast<U32>(s);
}

}  // namespace

void T_PCC_vInit(void) {
  if (!H_DATABASE_bUpdateEverythingU32(FCID("TPCC"), M_PCCOM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER) &&
      [] {
        U32 v = 0;
        return !H_DATABASE_bFetchU32(FCID("TPCC"), &v, nullptr, nullptr) || v != M_PCCOM;
      }())
    vPccFatal(361, "Somebody else registered the PC Connect Task Maibox");
  for (int i = 0; i < 30; i++) {
    const int n = i + 1;
    // The tens are added to the third character and the ones to the fourth: for n = 12, "XX00"
    // becomes "XX12". No digit can carry into the next character because each sum stays within '0'
    // to '9'.
    xref[i].id = FCID("XX00") + (static_cast<U32>(n / 10) << 16) + (static_cast<U32>(n % 10) << 24);
    std::snprintf(xref[i].pName, sizeof xref[i].pName, "%02d", i + 1);
    xref[i].bFound = FALSE;
  }
  s_state = RX_WAIT_PREFIX;
  vFreeBuffer();
  // Done last, when the table and the receiver are ready. From here on a '#' on the channel
  // signals SEMA_PC_CONNECT, which T_PCC_vMain waits for.
  U_UART_bRegisterForChannel(PCC_CHANNEL, '#', SEMA_PC_CONNECT);
}

BOOLEAN T_PCC_bActive(void) { return s_bActive; }

// May run again while the state is already active, from a new '#' or from CMD_ID_RUN_SYSTEM.
// s_bFirstOn then keeps the saved state from being overwritten with STATE_PC_CONNECT, which would
// leave no state to return to.
void T_PCC_vSetPCConnectMode(void) {
  s_bActive = TRUE;
  if (s_bFirstOn) {
    U32 st = 0;
    if (!H_DATABASE_bFetchU32(FCID("CCST"), &st, nullptr, nullptr)) st = 0;
    s_u32PreviousSystemState = st;
    s_bFirstOn = FALSE;
  }
  log_me("PC link: PC-connect state");
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_PC_CONNECT, P_NORMAL);
  U_KEYBOARD_bRegisterKeys(M_PCCOM, KEYS_BUT_POWER, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_PC_CONNECT);
  H_DATABASE_bUpdateEverythingU32(FCID("SVPC"), TRUE, P_NORMAL, D_UNKNOWN, PC_Connect, DB_TIMEOUT_NEVER);
  H_BACKLIGHT_vChangeIntensity(DISPLAY_BACKLIGHT_LOW);
  U_VIEW_bRegisterLayer(T_PCC_vDrawScreen, PC_CONNECT_VIEW, USED_BY_NONE, 0, FCID("SVPC"), TRUE, nullptr, nullptr,
                        nullptr);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), PC_CONNECT_VIEW,
                             s_u32PreviousSystemState == STATE_PC_CONNECT ? 1 : P_NORMAL);
  U32 u32 = 0;
  // A group that can be read is kept; 0 is written only when there is none.
  if (!H_DATABASE_bFetchU32(FCID("CGRP"), &u32, nullptr, nullptr)) H_DATABASE_bUpdateValueU32(FCID("CGRP"), 0, P_NORMAL);
  // A warning raised by 'G' lasts until the next entry.
  s_bShowWarningWindow = FALSE;
  L_SEMA_Signal(SEMA_CLEAR_ALARMS);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_PCC_vLeavePCConnectMode(void) {
  // The unit was already in PC-connect when the state was saved, so it stays there: the layer, the
  // keys, the channel and s_bActive are all kept.
  if (s_u32PreviousSystemState == STATE_PC_CONNECT) return;
  log_me("PC link: PC-connect state left");
  H_DATABASE_bUpdateValueU32(FCID("CCST"), s_u32PreviousSystemState, P_NORMAL);
  // Lets the next entry save the system state afresh.
  s_bFirstOn = TRUE;
  H_DATABASE_bUpdateValueU32(FCID("SVPC"), FALSE, P_NORMAL);
  U_VIEW_bUnRegisterLayer(PC_CONNECT_VIEW);
  U_KEYBOARD_bUnregisterKeys(M_PCCOM, KEYS_BUT_POWER);
  U_UART_bReleaseChannel(PCC_CHANNEL, FALSE);
  L_SEMA_Signal(SEMA_CLEAR_ALARMS);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  // T_PCC_vMain stops waiting on the receive queue from its next round; a new '#' brings the task
  // back.
  s_bActive = FALSE;
}

// Empties the queue and returns when nothing is left, even in the middle of a frame; the static
// state picks it up with the next burst. Only a command without data can make the result FALSE.
BOOLEAN T_PCC_bHandleRX(void) {
  BOOLEAN bContinue = TRUE;
  const QUEUE q = T_UART_nGetQueue(PCC_CHANNEL, FALSE);
  U16 e = 0;
  while (L_QUEUE_Get(q, &e) == lsSUCCESS) {
    // The character is the low byte of the queue entry; the high byte is dropped.
    const U8 b = static_cast<U8>(e & 0xFF);
    const bool bEol = b == '\r' || b == '\n';
    switch (s_state) {
      case RX_WAIT_PREFIX:
        if (b == '#') s_state = RX_WAIT_COMMAND;
        break;
      case RX_WAIT_COMMAND:
        s_pCommand = pLookup(b);
        // Any byte not in the table is refused here, a CR straight after '#' included, and the
        // rest of the line is skipped up to the next '#'.
        if (s_pCommand == nullptr) {
          vNak();
          s_state = RX_WAIT_PREFIX;
        } else if (s_pCommand->bHasData) {
          vFreeBuffer();
          s_pBuffer = static_cast<U8*>(H_MEMORY_pvMalloc(DATA_BUFFER_SIZE));
          s_pBuffer[0] = '\0';
          s_state = RX_WAIT_DATA;
        } else {
          s_state = RX_WAIT_CR;
        }
        break;
      case RX_WAIT_DATA:
        if (bEol || s_u32In >= DATA_BUFFER_SIZE - 1) {
          // The line's end, or a full buffer: the command runs on what is
          // held (a byte past the room is dropped).
          s_pCommand->pFunction(s_pBuffer);
          vFreeBuffer();
          bContinue = TRUE;
          s_state = RX_WAIT_PREFIX;
        } else {
          // s_u32In is at most 510 here, so the last character lands at index 510 and the NUL at
          // 511, the end of the 512-byte buffer.
          s_pBuffer[s_u32In++] = b;
          s_pBuffer[s_u32In] = '\0';
          bContinue = TRUE;
        }
        break;
      case RX_WAIT_CR:
        // The CR or LF must follow the letter directly. In "#T1" the '1' drops the frame without a
        // reply, and a '#' in that place is used up too, not taken as a new prefix. After "#T" and
        // CR, a following LF is ignored in RX_WAIT_PREFIX.
        if (bEol) bContinue = s_pCommand->pFunction(nullptr);
        s_state = RX_WAIT_PREFIX;
        break;
    }
  }
  return bContinue;
}

// The message stays the caller's, which disposes of it after the return. Commands not listed are
// ignored.
void T_PCC_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_KEY_CHANGE:
      // Keys do nothing on the PC-connect screen, so a registered key is answered only with the
      // bad-key click.
      L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      break;
    case CMD_ID_RUN_SYSTEM: {
      U32 st = 0;
      BOOLEAN bValid = FALSE;
      // Enters the mode only if the unit starts up with PC-connect as its valid system state;
      // otherwise the task waits for a '#'.
      if (H_DATABASE_bFetchU32(FCID("CCST"), &st, &bValid, nullptr) && bValid && st == STATE_PC_CONNECT)
        T_PCC_vSetPCConnectMode();
      break;
    }
    default:
      break;
  }
}

void T_PCC_vDrawScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr) return;
  const U32 nLang = u32PccLanguage();
  const COLOR c35 = cPccColor(35), c32 = cPccColor(32);
  const POINT origin{0, 0};
  G_BOX_vDrawFilled(pBitmap, c35, &origin, static_cast<U32>(pBitmap->pixels_wide),
                    static_cast<U32>(pBitmap->pixels_high));
  POINT top{pBitmap->s32ClipLeft, pBitmap->s32ClipTop};
  U_DIALOG_u32DrawMessageBlock(pBitmap, PC_Connect[nLang], std_11x14_font_def_ptr, 0, JUSTIFICATION_CENTER,
                               JUSTIFICATION_TOP, &top, static_cast<U32>(pBitmap->pixels_wide), c32, c35);
  if (s_bShowWarningWindow) {
    // The warning pulses the backlight, one step a drawing: 0 to 9, then 3 to 9.
    if (s_nLightIndex > 9) s_nLightIndex = 3;
    H_BACKLIGHT_vChangeIntensity(static_cast<DISPLAY_BACKLIGHT>(s_nLightIndex++));
    // Halfway down the clip area: rows 0 to 239 put the warning's top at 119.
    POINT mid{pBitmap->s32ClipLeft, (pBitmap->s32ClipTop + pBitmap->s32ClipBottom) / 2};
    U_DIALOG_u32DrawMessageBlock(pBitmap, PCC_Upgrade_Warning[nLang], std_11x14_font_def_ptr, 0,
                                 JUSTIFICATION_CENTER, JUSTIFICATION_TOP, &mid,
                                 static_cast<U32>(pBitmap->pixels_wide), c32, c35);
  }
}

// Tells the tasks found in the database to reset, each through its own mailbox. This task's TPCC
// is among them, and T_PCC_vHandleMessage ignores the command.
void T_PCC_vRestoreFactoryDefaults(void) {
  H_DATABASE_bUpdateEverythingU32(FCID("SDBV"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  MULTI_FETCH_CONTROL_STRUCTURE walk;
  std::memset(&walk, 0, sizeof walk);
  walk.cMatch = 'T';
  while (H_DATABASE_bFetchNextBeginningWith(&walk)) {
    // Items beginning with 'T' need not be mailboxes, so the type is checked before the value is
    // used as a mailbox number.
    if (walk.extras.DataType != D_MAILBOX) continue;
    const MBOX mbox = static_cast<MBOX>(walk.data.u32Val);
    if (mbox == M_KEYB || mbox <= 0 || mbox > NUM_MAILBOXES) continue;
    // A separate heap message for each mailbox, because each receiver disposes of its own. One
    // that cannot be sent is freed here.
    auto* msg = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    std::memset(msg, 0, sizeof *msg);
    msg->Cmd = CMD_ID_RESET_POS;
    if (L_MBOX_Send(mbox, msg, 3, 0) != lsSUCCESS) H_MEMORY_vFree(msg);
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_PCC_vMain(void) {
  T_PCC_vInit();
  // The list ends at the first 0. The third place is free for the receive queue and the fourth
  // stays 0 to close the list when the third is in use.
  SEMA aWait[] = {SEMA_MBOX_PCC, SEMA_PC_CONNECT, 0, 0};
  for (;;) {
    // Channel 3's queue is served only in the PC-connect state.
    aWait[2] = s_bActive ? SEMA_QUEUE_RX3 : 0;
    const ERC s = L_SEMA_WaitMultiple(aWait);
    if (s == SEMA_MBOX_PCC) {
      // One signal may stand for several messages, so the mailbox is emptied before waiting again.
      while (RTXCMSG* p = L_MBOX_Receive(M_PCCOM)) {
        T_PCC_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(p));
        H_MEMORY_vDumpMail(p);
      }
    } else if (s == SEMA_PC_CONNECT) {
      // A line began with '#': the channel is this task's, the '#' queued.
      T_PCC_vSetPCConnectMode();
      if (!T_PCC_bHandleRX()) T_PCC_vLeavePCConnectMode();
    } else if (s == SEMA_QUEUE_RX3) {
      if (!T_PCC_bHandleRX()) T_PCC_vLeavePCConnectMode();
    }
  }
}
