// Coprocessor answer demultiplexer.
#include "sonar/s_demultiplex.h"

#include <string.h>

// Splits a coprocessor answer into the echoed transmit sequence and per-channel samples, and
// judges completeness from that sequence's sample counts. The copying functions check no lengths,
// so the caller must know the bytes are there.
BOOLEAN S_DEMULTIPLEX_bExtractTxSequence(const U8* pau8ReceivedCoprocData, TX_SEQUENCE* pTxSequence,
                                         const U8** ppau8StartOfData) {
  memcpy(pTxSequence, pau8ReceivedCoprocData + COPROC_ANSWER_HEADER_BYTES, TX_SEQUENCE_BYTES);
  *ppau8StartOfData = pau8ReceivedCoprocData + COPROC_ANSWER_DATA_OFFSET;
  return TRUE;
}

void S_DEMULTIPLEX_vGetExtractRxData(const U8* pau8StartOfData, U8 u8Channel, U16 u16NoiseSamples,
                                     U16 u16RxSamples, U8* pau8Noise, U8* pau8SonarData) {
  const U32 n = u16NoiseSamples;
  const U32 m = u16RxSamples;
  if (pau8Noise) {
    const U8* in = pau8StartOfData + u8Channel;
    for (U32 i = 0; i < n; i++) pau8Noise[i] = in[COPROC_CHANNELS * i];
  }
  if (pau8SonarData) {
    // The noise block is skipped even when pau8Noise is null: with n = 2, channel 1 starts at byte
    // 1 + 3 x 2 = 7.
    const U8* in = pau8StartOfData + u8Channel + COPROC_CHANNELS * n;
    for (U32 i = 0; i < m; i++) pau8SonarData[i] = in[COPROC_CHANNELS * i];
  }
}

BOOLEAN S_DEMULTIPLEX_bAnswerComplete(U32 u32Received, const TX_SEQUENCE* pTxSequence) {
  // The failure value, being the largest U32, would otherwise pass as a huge length; the minimum
  // keeps the subtraction below from wrapping.
  if (u32Received == 0xFFFFFFFFu || u32Received < COPROC_ANSWER_DATA_OFFSET) return FALSE;
  const U32 times = static_cast<U32>(S_COPROC_u16NoiseSamples(pTxSequence)) + S_COPROC_u16Samples(pTxSequence);
  return u32Received - COPROC_ANSWER_DATA_OFFSET >= COPROC_CHANNELS * times ? TRUE : FALSE;
}
