// libFuzzer target: VDM sentences into the AIS decoder and its target
// table. The input is split at line ends into sentences, each given to
// ais_DecodeVDM on one of three ports (chosen by the line's first byte) as
// the parser hands them, leading "!" removed. The table must stay sorted by
// MMSI, within its 150 slots, with no MMSI twice; every text of a record
// must end inside its field.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "ais/ais.h"

namespace {

AISPOOL s_pool;

void vCheck(const AISPOOL& pool) {
  if (pool.NumOfTargets > AIS_MAX_TARGETS) abort();
  for (U32 i = 0; i < pool.NumOfTargets; i++) {
    const aisTargetINFO& t = pool.TargetStruct[i].aisInfo;
    if (i > 0 && pool.TargetStruct[i - 1].aisInfo.MMSI >= t.MMSI) abort();
    if (memchr(t.Name, 0, sizeof t.Name) == nullptr || memchr(t.CallSign, 0, sizeof t.CallSign) == nullptr ||
        memchr(t.Destination, 0, sizeof t.Destination) == nullptr)
      abort();
    if (t.validityFlag[SHIPPOS_FLAG_INDEX] && (t.Latitude < -90 || t.Latitude > 90 || t.Longitude < -180 ||
                                               t.Longitude > 180))
      abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool bOnce = (ais_InitStruct(&s_pool), true);
  (void)bOnce;
  // The table and the parts collected carry over between inputs, as on a
  // unit that runs for hours; an input starting with "R" begins afresh.
  if (size > 0 && data[0] == 'R') {
    ais_InitStruct(&s_pool);
    ais_ResetReassembly();
  }
  std::string line;
  U32 time = 0;
  for (size_t i = 0; i <= size; i++) {
    if (i < size && data[i] != '\n' && data[i] != '\0') {
      line.push_back(static_cast<char>(data[i]));
      continue;
    }
    const size_t start = line.empty() || line[0] != '!' ? 0 : 1;
    const int port = line.empty() ? 0 : static_cast<unsigned char>(line[0]) % 3;
    U32 num = 0, total = 0;
    ais_DecodeVDM(&s_pool, &num, &total, line.c_str() + start, time += 7, port);
    if (num > 9 || total > 9) abort();
    vCheck(s_pool);
    line.clear();
  }
  return 0;
}
