// libFuzzer target: the datagrams that reach the radar master's scanner
// port. The input is a run of records, each a control byte, a 16-bit
// little-endian length (taken modulo the largest datagram the port reads)
// and that many bytes (fewer when the input ends): bit 0 of the control
// byte names the sender (the scanner or another host), bit 1 the view shown
// (the radar view or another), bits 2-3 the seconds that pass before it (0,
// 10, 31 or 61) with a heartbeat tick after them. Every command the master
// answers with goes to a recording sink and must be a whole command
// (4 to 7 bytes ending in a carriage return); every sweep mail must hold a
// used length within the packet header and the mail, a sweep number within
// the turn; every mail is read to its last byte.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "common/gmsg.h"
#include "kernel/l_gen.h"
#include "kernel/l_options.h"
#include "radar/t_radar_server.h"
#include "radar/u_radar_server.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace {

U32 s_u32Now = 1000;
U32 u32Now(void) { return s_u32Now; }

BOOLEAN bSink(const U8* p, U32 n) {
  if (n < 4 || n > 7 || p[n - 1] != 0x0D) abort();
  return TRUE;
}

void vSetView(U32 u32View) {
  MESSAGE_NEW_DATA m;
  memset(&m, 0, sizeof m);
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = FCID("CVEW");
  m.dbValue.u32Val = u32View;
  m.bValid = TRUE;
  T_RADAR_SERVER_vHandleNewData(&m);
}

void vDrainMails(void) {
  volatile U32 sum = 0;
  while (RTXCMSG* raw = L_MBOX_Receive(M_RADAR_DATA)) {
    const GENERIC_MESSAGE* g = reinterpret_cast<const GENERIC_MESSAGE*>(raw);
    if (g->Cmd == CMD_ID_RADAR_DATA) {
      const MSG_RADAR_DATA* m = reinterpret_cast<const MSG_RADAR_DATA*>(raw);
      if (m->u32DataLen < 44 || m->u32DataLen > RADAR_DATA_BYTES || m->u32SweepsPerRevolution == 0 ||
          m->u32SweepPosition >= m->u32SweepsPerRevolution || m->u32SweepsPerPacket == 0)
        abort();
      const U8* d = reinterpret_cast<const U8*>(m->u32Data);
      for (U32 i = 0; i < m->u32DataLen; i++) sum = sum + d[i];
    }
    H_MEMORY_vDumpMail(raw);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  static bool s_bReady = false;
  if (!s_bReady) {
    H_DATABASE_vInit();
    T_RADAR_SERVER_vSetClock(u32Now);
    U_RADAR_SERVER_vSetSendSink(bSink);
    s_bReady = true;
  }
  T_RADAR_SERVER_vResetForTest();
  T_RADAR_SERVER_vSetSystemStateForTest(STATE_NORMAL_RUN, TRUE);
  s_u32Now = 1000;
  static U8 block[GMSG_HEADER_SIZE + GMSG_UDP_MAX];
  static const U32 s_au32Pass[4] = {0, 10, 31, 61};
  size_t at = 0;
  while (at + 3 <= size) {
    const U8 control = data[at];
    size_t len = (static_cast<size_t>(data[at + 1]) | static_cast<size_t>(data[at + 2]) << 8) % (GMSG_UDP_MAX + 1);
    at += 3;
    if (len > size - at) len = size - at;
    const U32 pass = s_au32Pass[(control >> 2) & 3];
    if (pass) {
      s_u32Now += pass;
      T_RADAR_SERVER_vHandleEvent(SEMA_TIMER_RADAR_HEARTBEAT);
    }
    vSetView(control & 2 ? 65 : 1);
    // The datagram alone in a block of its exact length after the header:
    // a read past it is a read past the block.
    U8* msg = static_cast<U8*>(malloc(GMSG_HEADER_SIZE + len + 1));
    memset(msg, 0, GMSG_HEADER_SIZE);
    memcpy(msg + GMSG_HEADER_SIZE, data + at, len);
    GMSG_HEADER* h = reinterpret_cast<GMSG_HEADER*>(msg);
    h->u32MsgId = GMSG_ID_RADAR_RECEIVE_DATA;
    h->u32MsgSize = static_cast<U32>(len);
    const U32 from = control & 1 ? 0x0902010Au : 0x0302010Au;  // 10.1.2.9 or 10.1.2.3
    GMSG_vMakeSocketAddress(&h->SrcAddress, from, 10001);
    GMSG_INFO info;
    memset(&info, 0, sizeof info);
    info.pMsgHeader = h;
    info.pRawMsg = msg + GMSG_HEADER_SIZE;
    info.u32PeerAddress = from;
    T_RADAR_SERVER_bHandleDataRecieve(M_RADAR_SERVER, &info, nullptr, nullptr);
    free(msg);
    at += len;
    vDrainMails();
  }
  (void)block;
  T_RADAR_SERVER_vResetForTest();
  while (RTXCMSG* raw = L_MBOX_Receive(M_RADAR_SERVER)) H_MEMORY_vDumpMail(raw);
  return 0;
}
