// libFuzzer target: the mails the radar image data task takes from the
// master, the client and playback files. The input is a run of records, a
// kind byte first: 0 a sweep mail (its seven numbers, 28 bytes
// little-endian, then up to 4,272 data bytes, as many as a 16-bit length
// says and the input holds), 1 a blanked sector (two numbers), 2 a change of
// the radar state, the view or timed transmission (an item byte and a
// number), 3 a tick of the display timer (at most one rebuild an input).
// The stores must stay within their bounds: the sanitizers watch every
// copy, fill and placement.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_options.h"
#include "radar/t_radar_data.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace {

U32 u32Le(const uint8_t* p) {
  return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
         static_cast<U32>(p[3]) << 24;
}

MSG_RADAR_DATA s_Mail;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  static bool s_bReady = false;
  if (!s_bReady) {
    H_DATABASE_vInit();
    s_bReady = true;
  }
  T_RADAR_DATA_vResetForTest();
  MESSAGE_NEW_DATA view;
  memset(&view, 0, sizeof view);
  view.Header.Cmd = CMD_ID_NEW_DATA;
  view.FourCharId = FCID("CVEW");
  view.dbValue.u32Val = 65;
  T_RADAR_DATA_vHandleMail(&view.Header);
  bool bRebuilt = false;
  size_t at = 0;
  while (at < size) {
    const uint8_t kind = data[at++] % 4;
    if (kind == 0) {
      if (size - at < 30) break;
      memset(&s_Mail, 0, sizeof s_Mail);
      s_Mail.header.Cmd = CMD_ID_RADAR_DATA;
      U32* fields[7] = {&s_Mail.u32Step,           &s_Mail.u32SweepPosition, &s_Mail.u32DataLen,
                        &s_Mail.u32SweepsPerRevolution, &s_Mail.u32SweepsPerPacket, &s_Mail.u32RangeIdx,
                        &s_Mail.u32Gain};
      for (int i = 0; i < 7; i++) *fields[i] = u32Le(data + at + 4 * i);
      at += 28;
      size_t n = (static_cast<size_t>(data[at]) | static_cast<size_t>(data[at + 1]) << 8) % (RADAR_DATA_BYTES + 1);
      at += 2;
      if (n > size - at) n = size - at;
      memcpy(s_Mail.u32Data, data + at, n);
      at += n;
      T_RADAR_DATA_vHandleMail(&s_Mail.header);
    } else if (kind == 1) {
      if (size - at < 8) break;
      MSG_SECTOR_BLANK_DATA m;
      memset(&m, 0, sizeof m);
      m.header.Cmd = CMD_ID_SECTOR_BLANK_DATA;
      m.u32SectorBlankStart = u32Le(data + at);
      m.u32SectorBlankEnd = u32Le(data + at + 4);
      at += 8;
      T_RADAR_DATA_vHandleMail(&m.header);
    } else if (kind == 2) {
      if (size - at < 5) break;
      static const FOURCHARID items[3] = {FCID("CRSE"), FCID("CVEW"), FCID("CRXT")};
      MESSAGE_NEW_DATA m;
      memset(&m, 0, sizeof m);
      m.Header.Cmd = CMD_ID_NEW_DATA;
      m.FourCharId = items[data[at] % 3];
      m.dbValue.u32Val = u32Le(data + at + 1);
      at += 5;
      T_RADAR_DATA_vHandleMail(&m.Header);
    } else if (!bRebuilt) {
      bRebuilt = true;
      T_RADAR_DATA_vHandleEvent(SEMA_TIMER_RADAR_DATA);
    }
  }
  T_RADAR_DATA_vResetForTest();
  return 0;
}
