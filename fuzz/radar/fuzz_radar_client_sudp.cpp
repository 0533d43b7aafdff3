// libFuzzer target: the multicast datagrams a radar client takes from its
// master. The input is a run of records, a control byte (bit 0: from the
// master or another sender, bit 1: a radar view shown or not) and a 16-bit
// little-endian length, then that many bytes (fewer when the input ends),
// each handed to the client as a reassembled datagram of its own heap
// block. Every sweep mail it makes must hold a used length within the
// packet header and the mail, and a sweep number within the turn.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "common/db_msg.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_options.h"
#include "network/t_sudp_in.h"
#include "radar/t_radar_client.h"
#include "radar/u_radar.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace {

void vNoMaster(U32, const void*) {}

void vView(U32 v) {
  MESSAGE_NEW_DATA m;
  memset(&m, 0, sizeof m);
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = FCID("CVEW");
  m.dbValue.u32Val = v;
  T_RADAR_CLIENT_vHandleMail(&m.Header);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  static bool s_bReady = false;
  if (!s_bReady) {
    H_DATABASE_vInit();
    T_RADAR_CLIENT_vSetMasterSink(vNoMaster);
    s_bReady = true;
  }
  const U32 master = 0x0100050Au, other = 0x0900050Au;
  T_RADAR_CLIENT_vResetForTest();
  T_RADAR_CLIENT_vSetMasterForTest(master, "239.1.0.1");
  size_t at = 0;
  while (at + 3 <= size) {
    const uint8_t control = data[at];
    size_t len = static_cast<size_t>(data[at + 1]) | static_cast<size_t>(data[at + 2]) << 8;
    at += 3;
    if (len > size - at) len = size - at;
    vView(control & 2 ? 65 : 1);
    MSG_SUDP_IN_RECEIVE m;
    memset(&m, 0, sizeof m);
    m.header.Cmd = CMD_ID_SUDP_IN_RECEIVE;
    m.cpMessageBody = static_cast<U8*>(H_MEMORY_pvMalloc(len ? static_cast<U32>(len) : 1));
    if (len) memcpy(m.cpMessageBody, data + at, len);
    m.u32MessageLength = static_cast<U32>(len);
    m.u32Port = 50881;
    m.u32Server = control & 1 ? other : master;
    T_RADAR_CLIENT_vHandleMail(&m.header);
    at += len;
    while (RTXCMSG* raw = L_MBOX_Receive(M_RADAR_DATA)) {
      const MSG_RADAR_DATA* d = reinterpret_cast<const MSG_RADAR_DATA*>(raw);
      if (d->header.Cmd == CMD_ID_RADAR_DATA &&
          (d->u32DataLen < 44 || d->u32DataLen > RADAR_DATA_BYTES || d->u32SweepsPerRevolution == 0 ||
           d->u32SweepPosition >= d->u32SweepsPerRevolution))
        abort();
      H_MEMORY_vDumpMail(raw);
    }
  }
  T_RADAR_CLIENT_vResetForTest();
  return 0;
}
