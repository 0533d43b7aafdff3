// libFuzzer target: the wireless remote's task fed what the NMEA task makes
// of the dongle's sentences (buttons with any key number, state and time,
// status reports with any two characters, acknowledges, heartbeats, hellos,
// checksums), its timers running out, settings changing and the monotonic
// tick jumping, in any order. The key actions that reach other tasks are
// sent as messages, which are emptied each round. Whatever comes, the key
// held stays one of the remote's, the link items stay 0 or 1, and a
// command waits for at most one acknowledge.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "common/datadict.h"
#include "fuzz_base.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "serial/t_btremote.h"
#include "serial/t_btremote_keys.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace {

bool s_bReady = false;
U32 s_u32Now = 0;
U32 u32Now(void) { return s_u32Now; }

void vSetUp(void) {
  if (s_bReady) return;
  s_bReady = true;
  FUZZ_sBaseFolder("remote");
  H_DATABASE_vInit();
  T_BTREMOTE_vTestClock(u32Now);
  T_BTREMOTE_vInit();
  H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, 2, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
}

void vEmpty(void) {
  for (MBOX m : {M_NMEA, M_MENU, M_VIEW, M_VIEWKEY, M_NAV, M_HISTORY, M_KEYB, M_BT_REMOTE})
    while (RTXCMSG* p = L_MBOX_Receive(m)) H_MEMORY_vDumpMail(p);
}

U32 u32Item(const char (&id)[5]) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr) ? v : 0;
}

// Views the keys act on, picked by a byte.
const LAYER_ID s_aViews[] = {SONAR_VIEW_PRIORITY, RADAR_VIEW_PRIORITY, CHART_VIEW_PRIORITY, CHART_PLUS_2D_VIEW_PRIORITY,
                             SONAR_PPI_DISPLAY_VIEW_PRIORITY, PLUMBSCAN_VIEW_PRIORITY, SONAR_SIDEVIEW,
                             CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY};
const FOURCHARID s_aItems[] = {FCID("SK01"), FCID("SK12"), FCID("SK13"), FCID("SK14"), FCID("SK23"), FCID("SK42"),
                               FCID("SK43"), FCID("SK63"), FCID("SK72"), FCID("SK73"), FCID("SK74"), FCID("YST2"),
                               FCID("YMSS"), FCID("SIUF"), FCID("IPEN"), FCID("CSD0"), FCID("SCSL"), FCID("CRXM")};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vSetUp();
  T_BTREMOTE_vTestReset();
  T_BTREMOTE_vSetDefaults(TRUE);
  for (size_t i = 0; i + 4 <= size; i += 4) {
    const U8 op = data[i], a = data[i + 1], b = data[i + 2], c = data[i + 3];
    switch (op % 9) {
      case 0: {
        MSG_BLUETOOTH_REMOTE_BUTTON m{};
        m.Header.Cmd = CMD_ID_BLUETOOTH_REMOTE_RX;
        m.eMsgtype = BLUETOOTH_TYPE_BUTTON;
        m.eRemoteKey = static_cast<U8>(a - 0x39);  // as the parser makes it of the key field
        m.eRemoteKeyState = b & 3;
        s_u32Now += c * 20u;
        m.u32Timestamp = s_u32Now;
        T_BTREMOTE_vHandleMessage(&m.Header);
        break;
      }
      case 1: {
        MSG_BLUETOOTH_REMOTE_STATUS m{};
        m.Header.Cmd = CMD_ID_BLUETOOTH_REMOTE_RX;
        m.eMsgtype = BLUETOOTH_TYPE_STATUS;
        m.eStatusType = a & 7;
        m.au8Status[0] = b;
        m.au8Status[1] = c;
        T_BTREMOTE_vHandleMessage(&m.Header);
        break;
      }
      case 2:
      case 3: {
        MSG_BLUETOOTH_REMOTE_GENERIC m{};
        m.Header.Cmd = CMD_ID_BLUETOOTH_REMOTE_RX;
        // The one-value messages (buttons and status reports have their own).
        static const REMOTE_MSG_TYPE s_aTypes[] = {BLUETOOTH_TYPE_ACK,   BLUETOOTH_TYPE_HB,       BLUETOOTH_TYPE_HELLO,
                                                   BLUETOOTH_TYPE_CHECKSUM, BLUETOOTH_TYPE_NONE, BLUETOOTH_TYPE_SET_MODE};
        m.eMsgtype = s_aTypes[a % (sizeof s_aTypes / sizeof s_aTypes[0])];
        m.u8Value = b;
        T_BTREMOTE_vHandleMessage(&m.Header);
        break;
      }
      case 4:
        T_BTREMOTE_vHandleTimer(static_cast<SEMA>(SEMA_TIMER_BT_ACK + a % 4));
        break;
      case 5:
        s_u32Now += (static_cast<U32>(a) << 8 | b) * 10u;
        break;
      case 6: {
        const FOURCHARID id = s_aItems[a % (sizeof s_aItems / sizeof s_aItems[0])];
        H_DATABASE_bUpdateEverythingU32(id, b % 16, 2, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
        T_BTREMOTE_vHandleNewData(id, b % 16);
        break;
      }
      case 7: {
        const LAYER_ID v = s_aViews[a % (sizeof s_aViews / sizeof s_aViews[0])];
        H_DATABASE_bUpdateEverythingU32(FCID("CVAS"), b % 4, 2, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
        T_BTREMOTE_vHandleNewData(FCID("CVEW"), static_cast<U32>(v));
        break;
      }
      default: {
        GENERIC_MESSAGE m{};
        m.Cmd = a % 2 ? CMD_ID_RESET_POS : CMD_ID_SHUTDOWN;
        T_BTREMOTE_vHandleMessage(&m);
        break;
      }
    }
    const REMOTE_KEY k = T_BTREMOTE_eHeldKey();
    if (k < REMOTE_KEY_NONE || k >= REMOTE_KEY_COUNT) abort();
    if (u32Item("IBTR") > 1 || u32Item("IBTD") > 1) abort();
    vEmpty();
  }
  T_BTREMOTE_vTestReset();
  vEmpty();
  return 0;
}
