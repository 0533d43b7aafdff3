// libFuzzer target: an answer of the sonar coprocessor, taken apart as the
// ping task does: whole answers only, at most 50 noise and 55,000 samples
// of each channel.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sonar/s_demultiplex.h"
#include "sonar/u_ping.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static U8 noise[50];
  static U8 samples[PING_MAX_SAMPLES];
  if (size < COPROC_ANSWER_DATA_OFFSET) return 0;
  // The transfer buffer is as large as the largest answer; what the
  // coprocessor did not write is stale.
  std::vector<U8> block(data, data + size);
  TX_SEQUENCE seq;
  const U8* start = nullptr;
  S_DEMULTIPLEX_bExtractTxSequence(block.data(), &seq, &start);
  if (!S_DEMULTIPLEX_bAnswerComplete(static_cast<U32>(size), &seq)) return 0;
  const U16 n = S_COPROC_u16NoiseSamples(&seq);
  const U16 s = S_COPROC_u16Samples(&seq);
  for (U8 c = 0; c < COPROC_CHANNELS; c++) {
    S_DEMULTIPLEX_vGetExtractRxData(start, c, n < 50 ? n : 50, 0, noise, nullptr);
    S_DEMULTIPLEX_vGetExtractRxData(start, c, n, s < PING_MAX_SAMPLES ? s : PING_MAX_SAMPLES, nullptr, samples);
  }
  return 0;
}
