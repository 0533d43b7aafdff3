// Transducer detection: the temperature input and a series of test pings.
#include "sonar/s_detect.h"

#include <string.h>

#include "common/datadict.h"
#include "kernel/l_log.h"
#include "kernel/l_options.h"
#include "sonar/s_coproc.h"
#include "sonar/s_demultiplex.h"
#include "sonar/s_transducer.h"
#include "system/h_coproc.h"
#include "system/h_database.h"

namespace {

constexpr U32 NOISE_BUFFER = 256;
constexpr U32 SAMPLE_BUFFER = 32;
constexpr int ATTEMPTS = 10;
constexpr int PASSES_NEEDED = 6;

U8 s_au8Noise[NOISE_BUFFER];
U8 s_au8Samples[SAMPLE_BUFFER];

const FOURCHARID s_detItems[5] = {FCID("DET1"), FCID("DET2"), FCID("DET3"), FCID("DET4"), FCID("DET5")};

// The one-sequence 200 kHz test command, written over the transfer buffer;
// the bytes it does not name keep what the last answer left there.
void vBuildTestCommand(MULTI_TX* m) {
  TX_SEQUENCE* s = &m->MultiSonar[0];
  vSetTxPulse(&s->TxPulse[0], 200, 10, TXMODE_DMA, TXOUTPUT_DOWN, TRUE);
  // The other pulses are switched off explicitly, because the buffer still holds the last answer.
  for (U32 i = 1; i < TX_PULSES; i++) vSetTxPulse(&s->TxPulse[i], 0, 0, TXMODE_NONE, 0, TRUE);
  U_LE_vPut32(s->au8TxPower0, TXPOWER_LOW);
  U_LE_vPut32(s->au8TxPower1, TXPOWER_LOW);
  s->u8PingRate = 0;
  U_LE_vPut16(s->au8Samples, SAMPLE_BUFFER);
  U_LE_vPut16(s->au8NoiseSamples, NOISE_BUFFER);
  s->bRxFrequency = 3;
  s->bBandwidth = 1;
  s->bRxEnable = 0xFD;
  m->u8NumberOfSequences = 1;
}

int nMean(const U8* p, U32 n) {
  // Avoids a division by zero; an answer without samples counts as level 0.
  if (n == 0) return 0;
  U32 sum = 0;
  for (U32 i = 0; i < n; i++) sum += p[i];
  return static_cast<int>(sum / n);
}

}  // namespace

// The temperature input can settle the result on any attempt. Otherwise six of at most ten pings
// must pass, not necessarily in a row.
BOOLEAN S_DETECT_bTransducerConnected(void) {
  H_COPROC_vInitialize();
  if (opt_fake_transducer) return FALSE;
  if (!S_TRANSDUCER_bIsDefaultTransducer()) return TRUE;
  U8* block = gpu8NonCachedDataBlock;
  if (!block) return FALSE;

  // Cleared first, so that attempts not reached do not show an earlier run's values.
  for (FOURCHARID id : s_detItems) H_DATABASE_bUpdateValueS32(id, 0, P_NORMAL);
  U32 u32Threshold = 0;
  // Only the low byte counts: 0x100 is treated as unset and replaced by 32.
  if (!H_DATABASE_bFetchU32(FCID("SDET"), &u32Threshold, nullptr, nullptr) || (u32Threshold & 0xFF) == 0) {
    u32Threshold = 32;
    H_DATABASE_bUpdateValueU32(FCID("SDET"), u32Threshold, P_NORMAL);
  }
  u32Threshold &= 0xFF;

  // The order matters: this block supplies the bytes the command leaves unset, so it is read
  // before the command is built over it. The answer read right after sending is not measured; the
  // loop reads its own.
  H_COPROC_u32Transfer(block, H_COPROC_DATA_BLOCK_BYTES, RECEIVE_FROM_COPROC);
  vBuildTestCommand(reinterpret_cast<MULTI_TX*>(block));
  H_COPROC_u32Transfer(block, MULTI_TX_BYTES, SEND_TO_COPROC);
  H_COPROC_u32Transfer(block, H_COPROC_DATA_BLOCK_BYTES, RECEIVE_FROM_COPROC);

  // Undoes the 90 / 256 scale of the reported value, so that raw levels are compared: 32 gives
  // 8192 / 90 = 91.
  const int nThreshold = static_cast<int>(u32Threshold * 256) / 90;
  int passes = 0;
  for (int attempt = 1; attempt <= ATTEMPTS && passes < PASSES_NEEDED; attempt++) {
    const U32 u32Received = H_COPROC_u32Transfer(block, H_COPROC_DATA_BLOCK_BYTES, RECEIVE_FROM_COPROC);
    U32 u32Temperature = 0;
    // Tested before the answer is checked for completeness, so the temperature can decide even
    // when the ping gives nothing.
    if (H_DATABASE_bFetchU32(FCID("AD02"), &u32Temperature, nullptr, nullptr) && u32Temperature <= 0xFCFF)
      return TRUE;

    TX_SEQUENCE received;
    TX_SEQUENCE echoed;
    const U8* data = nullptr;
    S_DEMULTIPLEX_bExtractTxSequence(block, &received, &data);
    S_COPROC_vCopyAndConvertEndianTxSequence(&received, &echoed);
    // A failed or short answer leaves nothing fresh to measure.
    if (!S_DEMULTIPLEX_bAnswerComplete(u32Received, &echoed)) {
      log_me("attempt #%d: no answer", attempt - 1);
      // An incomplete answer still uses up one of the ten attempts.
      continue;
    }
    const U32 n = S_COPROC_u16NoiseSamples(&echoed);
    const U32 m = S_COPROC_u16Samples(&echoed);
    // The counts come from the answer, so they are capped to what the buffers hold.
    const U16 u16Noise = static_cast<U16>(n < NOISE_BUFFER ? n : NOISE_BUFFER);
    const U16 u16Samples = static_cast<U16>(m < SAMPLE_BUFFER ? m : SAMPLE_BUFFER);
    S_DEMULTIPLEX_vGetExtractRxData(data, 0, u16Noise, 0, s_au8Noise, nullptr);
    // Passes the answer's own noise count, not the capped one.
    S_DEMULTIPLEX_vGetExtractRxData(data, 0, static_cast<U16>(n), u16Samples, nullptr, s_au8Samples);

    int noise = nMean(s_au8Noise, u16Noise);
    int energy = nMean(s_au8Samples, u16Samples);
    int d = energy - noise;
    // Signed, since an echo weaker than the noise gives a negative value; a difference of 128
    // gives 45.
    int value = (d * 90) / 256;
    // There are five items, so later attempts appear in the log only.
    if (attempt <= 5) H_DATABASE_bUpdateValueS32(s_detItems[attempt - 1], value, P_NORMAL);
    log_me("attempt #%d ping_energy %d noise measure %d calc value %d", attempt - 1, energy, noise, value);
    if (d >= nThreshold) passes++;
  }
  return passes >= PASSES_NEEDED;
}
