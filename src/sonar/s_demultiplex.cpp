// Coprocessor answer demultiplexer.
#include "sonar/s_demultiplex.h"

#include <string.h>

BOOLEAN S_DEMULTIPLEX_bExtractTxSequence(const U8* pau8ReceivedCoprocData, TX_SEQUENCE* pTxSequence,
                                         const U8** ppau8StartOfData) {
  memcpy(pTxSequence->au8Bytes, pau8ReceivedCoprocData + COPROC_ANSWER_HEADER_BYTES, TX_SEQUENCE_BYTES);
  *ppau8StartOfData = pau8ReceivedCoprocData + COPROC_ANSWER_DATA_OFFSET;
  return TRUE;
}

void S_DEMULTIPLEX_vGetExtractRxData(const U8* pau8StartOfData, U8 u8Channel, U16 u16NoiseSamples,
                                     U16 u16RxSamples, U8* pau8Noise, U8* pau8SonarData) {
  const U32 n = u16NoiseSamples;
  const U32 m = u16RxSamples;
  if (pau8Noise)
    for (U32 i = 0; i < n; i++) pau8Noise[i] = pau8StartOfData[u8Channel + 3 * i];
  if (pau8SonarData)
    for (U32 i = 0; i < m; i++) pau8SonarData[i] = pau8StartOfData[u8Channel + 3 * (n + i)];
}
