// History column pacing: after every ping the processing task decides how
// many history columns its beam has earned. A chart speed of s earns s
// columns for every five pings of a beam (four and two times that in fast
// playback, twice that deeper than 50 m); beams served only in every other
// cycle of the ping task get the columns of the cycles they miss; the
// pings of a sweeping 360 unit, beams whose source is not shown and the
// pings that refill the accumulators after a jump in a recording earn none.
#include <algorithm>

#include "common/datadict.h"
#include "sonar/s_transducer.h"
#include "sonar/t_n_process.h"
#include "sonar/t_n_process_acc.h"
#include "sonarview/t_n_history.h"
#include "system/h_database.h"

U32 s_u32ChartSpeed = 0;
U32 su32PingCnt[PING_NUM_BEAMS];
U32 su32ColumnCnt[PING_NUM_BEAMS];
BOOLEAN bBeamSeq1[PING_NUM_BEAMS];
BOOLEAN bBeamSeq2[PING_NUM_BEAMS];

namespace {

constexpr U8 TRANSDUCER_PLUMBSCAN_2D = 15;  // its beam 2 belongs to the 2D source
constexpr float DEEP_WATER_M = 50.0f;

U8 u8SequenceCnt = 0;
U8 u8LastBeam = 0;
BOOLEAN bFirst = TRUE;
std::atomic<U32> s_u32HandedOver[PING_NUM_BEAMS];

U32 u32Fetch(FOURCHARID id) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(id, &v, nullptr, nullptr) ? v : 0;
}

// The columns of a beam go to the sonar display's column pipeline.
void vHandOverColumns(U32 u32NumColumns, BEAM Beam, U8 u8Transducer) {
  if (Beam >= PING_NUM_BEAMS) return;
  T_N_HISTORY_vAddColumns(u32NumColumns, Beam, u8Transducer);
  s_u32HandedOver[Beam] += u32NumColumns;
}

// Whether the source item names a transducer and its source is shown here.
BOOLEAN bSourceShown(FOURCHARID id, NET_SOURCE_TYPE eSource) {
  if (u32Fetch(id) == 0) return FALSE;
  if (g_ProcessSettings.bSonarEnabled.load()) return TRUE;
  return S_TRANSDUCER_u32GetElementBit(g_ProcessSettings.u32SonarNetworkElementSelect.load(), eSource) != 0 ? TRUE
                                                                                                             : FALSE;
}

}  // namespace

U32 T_N_PROCESS_u32ColumnsHandedOver(BEAM Beam) { return Beam < PING_NUM_BEAMS ? s_u32HandedOver[Beam].load() : 0; }

void T_N_PROCESS_vInitColumnPacing(void) {
  s_u32ChartSpeed = 0;
  std::fill(su32PingCnt, su32PingCnt + PING_NUM_BEAMS, 0u);
  std::fill(su32ColumnCnt, su32ColumnCnt + PING_NUM_BEAMS, 0u);
  std::fill(bBeamSeq1, bBeamSeq1 + PING_NUM_BEAMS, BOOLEAN(FALSE));
  std::fill(bBeamSeq2, bBeamSeq2 + PING_NUM_BEAMS, BOOLEAN(FALSE));
  u8SequenceCnt = 0;
  u8LastBeam = 0;
  bFirst = TRUE;
  for (auto& n : s_u32HandedOver) n = 0;
}

BOOLEAN bCheckAddColumns(BEAM Beam, U8 u8TransmitCycles, U8 u8Transducer) {
  (void)u8TransmitCycles;
  (void)u8Transducer;
  if (Beam <= 1 || (Beam == 2 && S_TRANSDUCER_u8CurrentTransducer(0) == TRANSDUCER_PLUMBSCAN_2D))
    return bSourceShown(FCID("YST1"), SONAR_SOURCE_2D);
  if (Beam == 2) return bSourceShown(FCID("YST3"), SONAR_SOURCE_FK);
  if (Beam == 3) return bSourceShown(FCID("YST2"), SONAR_SOURCE_PB) || bSourceShown(FCID("YST3"), SONAR_SOURCE_FK);
  return FALSE;
}

void vDuplicatePingSequence(BEAM Beam, int iNewColumns, U8 u8Transducer) {
  if (Beam >= PING_NUM_BEAMS) return;
  if (!bFirst && Beam < u8LastBeam) u8SequenceCnt++;
  if (u8SequenceCnt == 0) {
    bBeamSeq1[Beam] = TRUE;
  } else if (u8SequenceCnt == 1) {
    bBeamSeq2[Beam] = TRUE;
  } else {
    for (BEAM b = 0; b < PING_NUM_BEAMS; b++)
      if (bBeamSeq1[b] != bBeamSeq2[b] && iNewColumns > 0) vHandOverColumns(static_cast<U32>(iNewColumns), b, u8Transducer);
    std::fill(bBeamSeq1, bBeamSeq1 + PING_NUM_BEAMS, BOOLEAN(FALSE));
    std::fill(bBeamSeq2, bBeamSeq2 + PING_NUM_BEAMS, BOOLEAN(FALSE));
    u8SequenceCnt = 0;
    bBeamSeq1[Beam] = TRUE;
  }
  u8LastBeam = Beam;
  bFirst = FALSE;
}

namespace {

// The columns a ping earns at the chart speed "SSSP" holds.
void vAddColumnsAtSpeed(BEAM Beam, U8 u8Transducer, U32 speed) {
  if (Beam >= PING_NUM_BEAMS) return;
  if (g_ProcessSettings.u32SystemState.load() == STATE_PLAYBACK) {
    switch (g_ProcessSettings.u32PlaybackMode.load()) {
      case PLAYBACK_MODE_4XREVERSE:
      case PLAYBACK_MODE_4XFORWARD: speed *= 4; break;
      case PLAYBACK_MODE_2XREVERSE:
      case PLAYBACK_MODE_2XFORWARD: speed *= 2; break;
      default: break;
    }
  }
  if (T_N_PROCESS_fCurrentDepth() > DEEP_WATER_M) speed *= 2;
  if (speed != s_u32ChartSpeed) {
    std::fill(su32PingCnt, su32PingCnt + PING_NUM_BEAMS, 0u);
    std::fill(su32ColumnCnt, su32ColumnCnt + PING_NUM_BEAMS, 0u);
    s_u32ChartSpeed = speed;
  }
  su32PingCnt[Beam]++;
  const U32 earned = speed * su32PingCnt[Beam];
  const int iNewColumns =
      static_cast<int>(static_cast<float>(static_cast<double>(earned) * 0.2 - static_cast<double>(su32ColumnCnt[Beam])));
  if (iNewColumns > 0) {
    if (earned % 5 == 0) {
      su32PingCnt[Beam] = 0;
      su32ColumnCnt[Beam] = 0;
    } else {
      su32ColumnCnt[Beam] += static_cast<U32>(iNewColumns);
    }
    vHandOverColumns(static_cast<U32>(iNewColumns), Beam, u8Transducer);
  }
  if (!g_ProcessSettings.bJiggingModeOn.load()) vDuplicatePingSequence(Beam, iNewColumns, u8Transducer);
}

}  // namespace

void vAddNewColumns(BEAM Beam, U8 u8Transducer) {
  if (Beam >= PING_NUM_BEAMS) return;
  vAddColumnsAtSpeed(Beam, u8Transducer, u32Fetch(FCID("SSSP")));
}

void T_N_PROCESS_vColumnDecision(BEAM Beam, U8 u8TransmitCycles, U8 u8Transducer, BOOLEAN bPPI) {
  U32 refill = g_ProcessSettings.u32RefillAccumulatorBeams.load();
  if (refill != 0) {
    g_ProcessSettings.u32RefillAccumulatorBeams = refill - 1;
    return;
  }
  if (bPPI) return;
  BOOLEAN bAdd = FALSE, bFollow = FALSE;
  U32 speed = 0;
  {
    // the source, the side source and the chart speed on one hold of the
    // database
    H_DATABASE_Batch batch;
    bAdd = bCheckAddColumns(Beam, u8TransmitCycles, u8Transducer);
    // in jigging mode with a side source the imaging beams follow the 200 kHz pings
    bFollow = (Beam == 2 || Beam == 3) && g_ProcessSettings.bJiggingModeOn.load() && u32Fetch(FCID("YST3")) != 0;
    speed = u32Fetch(FCID("SSSP"));
  }
  if (!bAdd && g_ProcessSettings.u32SystemState.load() != STATE_PLAYBACK) return;
  if (bFollow && g_ProcessSettings.u32LastProcessed2DBeam.load() != 1) return;
  vAddColumnsAtSpeed(Beam, u8Transducer, speed);
}

void T_N_PROCESS_vBlankColumnPacing(BEAM Beam) {
  if (bCheckAddColumns(Beam, 5, S_TRANSDUCER_u8CurrentTransducer(1))) vAddNewColumns(Beam, 0);
}
