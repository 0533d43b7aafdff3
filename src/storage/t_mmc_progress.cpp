// The progress items of the review view while recording or playing back:
// "CRCP" (last period of the pacing beam), "CRAV" (its average), "CRTS"
// (time stamp), "CRPB" (bytes since the previous pacing ping) and "CRBS"
// (bytes so far). The writer calls on the processing task's thread, the
// reader on the ping task's; never both at once (a recording and a playback
// exclude each other), so the running sums need no lock.
#include "common/datadict.h"
#include "storage/t_mmc.h"
#include "system/h_database.h"

namespace {

bool s_bInit = true;
U32 s_u32PacingStampMs = 0;
U32 s_u32PacingBytes = 0;
U32 s_u32LastStampMs = 0;
U64 s_u64PeriodTotal = 0;
U32 s_u32Periods = 0;

void vPut(FOURCHARID id, U32 v, bool bCreate) {
  if (bCreate) H_DATABASE_bUpdateEverythingU32(id, v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  else H_DATABASE_bUpdateValueU32(id, v, P_NORMAL);
}

bool bReverse(PLAYBACK_MODE_TYPE eMode) {
  return (eMode >= PLAYBACK_MODE_4XREVERSE && eMode <= PLAYBACK_MODE_REVERSE_SLOW) || eMode == PLAYBACK_MODE_END_FILL;
}

}  // namespace

void T_MMC_vInitViewParameters(void) { s_bInit = true; }

void T_MMC_vUpdateViewProgress(U32 u32Beam, U32 u32PacingBeam, U32 u32TimeStampMs, U32 u32Bytes,
                               PLAYBACK_MODE_TYPE eMode) {
  if (s_bInit) {
    vPut(FCID("CRCP"), 0, true);
    vPut(FCID("CRAV"), 0, true);
    vPut(FCID("CRTS"), u32TimeStampMs, true);
    vPut(FCID("CRPB"), u32Bytes, true);
    vPut(FCID("CRBS"), u32Bytes, true);
    s_u32PacingStampMs = s_u32LastStampMs = u32TimeStampMs;
    s_u32PacingBytes = u32Bytes;
    s_u64PeriodTotal = 0;
    s_u32Periods = 0;
    s_bInit = false;
    return;
  }
  if (u32Beam == u32PacingBeam) {
    const U32 period = u32TimeStampMs >= s_u32PacingStampMs ? u32TimeStampMs - s_u32PacingStampMs
                                                            : s_u32PacingStampMs - u32TimeStampMs;
    s_u64PeriodTotal += period;
    s_u32Periods++;
    vPut(FCID("CRCP"), period, false);
    vPut(FCID("CRAV"), static_cast<U32>(s_u64PeriodTotal / s_u32Periods), false);
    vPut(FCID("CRTS"), u32TimeStampMs, false);
    vPut(FCID("CRPB"), u32Bytes >= s_u32PacingBytes ? u32Bytes - s_u32PacingBytes : s_u32PacingBytes - u32Bytes, false);
    vPut(FCID("CRBS"), u32Bytes, false);
    s_u32PacingStampMs = s_u32LastStampMs = u32TimeStampMs;
    s_u32PacingBytes = u32Bytes;
    return;
  }
  if (eMode != PLAYBACK_MODE_RECORD) {
    const bool bOnwards = bReverse(eMode) ? u32TimeStampMs < s_u32LastStampMs : u32TimeStampMs > s_u32LastStampMs;
    if (bOnwards) {
      vPut(FCID("CRTS"), u32TimeStampMs, false);
      s_u32LastStampMs = u32TimeStampMs;
    }
  }
  vPut(FCID("CRBS"), u32Bytes, false);
}
