// libFuzzer target: a ping as it may arrive from another unit or a card
// (any beam, count, period, depth, transmit cycles, frequency and
// transducer), with any water type, sensitivity and speed of sound, through
// the fish scan, the merge of fish lists (any count), the accumulator merge
// and overwrite, a display column with any spans and sizes, the real-time
// strip and the raw 360 store with any column. The sample buffer has the
// room of a descriptor; the count may claim more.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sonar/s_filter.h"
#include "sonar/s_fishmark.h"
#include "sonar/t_n_process.h"
#include "sonar/t_n_process_acc.h"
#include "system/h_database.h"

namespace {

constexpr size_t HEADER = 64;
constexpr U32 DEST = 4096;

template <typename T>
T take(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<U8> raw(PING_MAX_SAMPLES), tvg(PING_MAX_SAMPLES), store(2048), main(DEST), zoom(DEST),
      plumb(DEST);
  static bool once = [] {
    H_DATABASE_vInit();
    vInitializeAccumulators();
    return true;
  }();
  (void)once;
  if (size < HEADER) return 0;
  PING_DESCRIPTOR p{};
  p.Beam = data[0] % 8;
  p.u8Transducer = data[1];
  p.u8TransmitCycles = data[2];
  p.bSimulated = data[3] & 1;
  p.u32NumberOfSamples = take<U32>(data + 4);
  p.u32SamplePeriodMicroSeconds = take<U32>(data + 8);
  p.u32TransmitFrequencyHertz = take<U32>(data + 12);
  p.fDepthMetres = take<float>(data + 16);
  p.u32TimeStampMilliSeconds = take<U32>(data + 20);
  const U32 water = data[24];
  const U32 sensitivity = take<U32>(data + 25) % 64;
  g_u32SpeedOfSoundInWater = take<U16>(data + 29);
  const U32 offset = take<U32>(data + 31) % 70000, count = take<U32>(data + 35) % 70000;
  const U32 mainSize = take<U16>(data + 39) % (DEST + 1), zoomSize = take<U16>(data + 41) % (DEST + 1);
  const U32 column = take<U16>(data + 43);
  const U8 flags = data[45];
  T_N_PROCESS_vSetTerrainMode(flags & 1);
  T_N_PROCESS_vSetMSSState((flags >> 1) & 3);
  T_N_PROCESS_vSetSideScanFilter(data[46]);
  T_N_PROCESS_vSetNoiseTooHighFlag(p.Beam, (flags >> 3) & 1);
  FISH_TARGET_LIST extra{};
  extra.u8NumberOfTargets = data[47];
  extra.bSimulatedFishList = data[48] & 1;
  for (U32 k = 0; k < FISH_MAX_TARGETS; k++) {
    extra.target[k].u32DepthInSamples = data[49 + k] * 16u;
    extra.target[k].u8Size = data[55 + k] % 3;
    extra.target[k].bIgnoreThisFish = data[55 + k] >> 7;
  }
  const size_t n = std::min<size_t>(size - HEADER, PING_MAX_SAMPLES);
  std::memcpy(tvg.data(), data + HEADER, n);
  std::memcpy(S_FILTER_pu8TmpTvgData(), data + HEADER, n);
  p.pu8RawSonarData = raw.data();
  p.pu8TvgdData = tvg.data();

  FISH_TARGET_LIST fish{};
  S_FISHMARK_vScanForFish(&fish, &p, water, sensitivity);
  S_FISHMARK_vMergeFishTargetLists(&fish, &extra);
  if (flags & 0x10)
    vOverwriteAccumulator(p.Beam, &p);
  else
    vPlaceInAccumulator(p.Beam, &p, &fish);
  TSU_STORE_COLUMN slot{};
  slot.au8Data = store.data();
  slot.u32TSUDataLength = (flags & 0x20) ? 100 : 2048;  // a small store needs big factors
  BOOLEAN noise = FALSE;
  FISH_TARGET_LIST shown{};
  T_N_PROCESS_eGetDataForDisplay(p.Beam, &slot, main.data(), offset, count, zoom.data(), count / 3, offset,
                                 plumb.data(), offset / 2, count / 2, &shown, mainSize, zoomSize, DEST,
                                 (flags & 0x40) != 0, &noise);
  T_N_PROCESS_vGetRtsDataForDisplay(p.Beam, main.data(), offset, count, mainSize);
  T_N_PROCESS_vRefreshMssRtsDataForDisplay(p.Beam, zoom.data(), offset, count, zoomSize, column);
  T_N_PROCESS_vFetchMssRtsDataForDisplay(plumb.data(), count, offset, DEST, column);
  if (flags & 0x80) T_N_PROCESS_vClearAllAccumulators();
  return 0;
}
