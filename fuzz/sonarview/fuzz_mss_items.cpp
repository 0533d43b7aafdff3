// libFuzzer target: the items of the rotating 360 unit and of other units
// as the sonar history task takes them. The first byte chooses the unit's
// operating state (normal run, simulation, playback); then every five bytes
// are one item notice: a byte choosing the item and its four-byte value
// (an integer, or the bits of a float for the speeds and ranges). After
// each notice the task's state stays within its ranges: a sweep setting and
// status the unit has, a heading offset of -30 to 30 degrees, a step factor
// of 1 to 16, a sweep start inside the turn, a mounting of 0 or 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/db_msg.h"
#include "kernel/l_options.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_conf_queue.h"
#include "sonarview/t_n_history_mss.h"
#include "sonarview/t_n_history_mss_state.h"
#include "sonarview/t_n_history_windows.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

const char kItems[][5] = {"YMSS", "MSSS", "YMSE", "YMRR", "YBT2", "YBMT", "ISPD", "SADS", "YADS", "SARM",
                          "SSAS", "YMSM", "SMDD", "YSPL", "YASS", "YQSS", "YQSR", "YISS", "YISR", "YQSO",
                          "SSPO", "SSPS", "YSPS", "MHLE", "SMHL", "YMHL", "SNIM", "YMSC", "CVEW", "SMSC",
                          "SMSS", "SMSN", "SMSL", "SMTM", "SSPB", "YASR", "YMHL"};
constexpr size_t ITEMS = sizeof kItems / sizeof kItems[0];
const U32 kStates[] = {STATE_NORMAL_RUN, STATE_SIMULATION, STATE_PLAYBACK};

void vCheck(void) {
  const MSS_STATUS_DESCRIPTOR& o = s_MSSObject;
  if (o.SweepingSetting >= SWEEP_NUM_ITEMS || o.SweepStatus >= SWEEP_STATUS_NUM_ITEMS) abort();
  if (s_s32HeadingOffsetDegrees < -30 || s_s32HeadingOffsetDegrees > 30) abort();
  if (s_u32PPISectorStepFactor < 1 || s_u32PPISectorStepFactor > 16) abort();
  if (o.s32SweepStart >= static_cast<S32>(PPI_STEPS) || o.s32SweepRange > static_cast<S32>(PPI_STEPS)) abort();
  if (s_bPodIsBowMounted > 1) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    opt_nolog = TRUE;
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    SonarViewInfo.unitsDepth = U_METRES;
    return true;
  }();
  (void)once;
  if (size < 1 || size > 4096) return 0;
  T_N_HISTORY_vResetMSSState();
  T_N_HISTORY_CONF_vReset(0);
  s_MSSObject.s32SweepStart = s_MSSObject.s32SweepRange = -1;
  s_s32HeadingOffsetDegrees = 0;
  s_u32PPISectorStepFactor = 1;
  g_sHistorySettings.u32SystemState = kStates[data[0] % 3];
  for (size_t at = 1; at + 5 <= size; at += 5) {
    MESSAGE_NEW_DATA m{};
    m.FourCharId = FCID(kItems[data[at] % ITEMS]);
    std::memcpy(&m.dbValue.u32Val, data + at + 1, 4);
    m.bValid = (data[at] & 0x80) ? FALSE : TRUE;
    T_N_HISTORY_bHandleMSSItem(&m);
    vCheck();
  }
  T_N_HISTORY_CONF_vReset(0);
  return 0;
}
