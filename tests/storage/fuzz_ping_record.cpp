// libFuzzer target: a sonar recording as a card holds it. The whole input is
// parsed as one ping record; an input whose first byte is odd is also laid
// out as a beam's index and ping files (two bytes: the index's length, then
// the index, then the ping file) and played: forwards over the index, then
// backwards from a seek to the stamp in the input's last four bytes, then the
// end fill from the end. No read may pass a buffer,
// deliver more than 55,000 samples, or wait outside its bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/dd_board.h"
#include "sonar/u_ping.h"
#include "storage/t_mmc.h"

namespace {

bool Save(const std::string& path, const uint8_t* p, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(p, 1, n, f) == n;
  return std::fclose(f) == 0 && ok;
}

void Check(U32 result, S32 delay, const PING_DESCRIPTOR& d) {
  if (result == MMC_PLAYBACK_PING && d.u32NumberOfSamples > PING_MAX_SAMPLES) __builtin_trap();
  if (result == MMC_PLAYBACK_PING && static_cast<U32>(d.Beam) > 4) __builtin_trap();
  if (delay < 0 || delay > 4000) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static U8 samples[PING_MAX_SAMPLES];
  PING_DESCRIPTOR d;
  memset(&d, 0, sizeof d);
  d.pu8RawSonarData = samples;
  d.pu8TvgdData = samples;
  const U32 n = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<U32>(size);
  if (T_MMC_bParsePingRecord(data, n, &d) && d.u32NumberOfSamples > PING_MAX_SAMPLES) __builtin_trap();

  if (size < 3 || (data[0] & 1) == 0) return 0;
  const size_t idxBytes = std::min<size_t>((size_t(data[1]) << 8 | data[2]), size - 3);
  static const std::string folder = DD_BOARD_sPath("/mnt/mmc0/RECORD/R00077");
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const int beam = (data[0] >> 1) % 5;
  char name[16];
  std::snprintf(name, sizeof name, "/B%03d.IDX", beam);
  const std::string idx = folder + name;
  std::snprintf(name, sizeof name, "/B%03d.SON", beam);
  const std::string son = folder + name;
  if (!Save(idx, data + 3, idxBytes) || !Save(son, data + 3 + idxBytes, size - 3 - idxBytes)) return 0;
  if (T_MMC_bOpenPlaybackFile(TRUE, "/mnt/mmc0/RECORD/R00077.DAT")) {
    static const PLAYBACK_MODE_TYPE modes[] = {PLAYBACK_MODE_FORWARD, PLAYBACK_MODE_4XFORWARD, PLAYBACK_MODE_REVERSE,
                                               PLAYBACK_MODE_2XREVERSE, PLAYBACK_MODE_END, PLAYBACK_MODE_END_FILL};
    for (PLAYBACK_MODE_TYPE mode : modes) {
      if (mode == PLAYBACK_MODE_REVERSE) {
        // Turned round at a stamp the input gives (past the end, before
        // the start, or between entries).
        const U32 at = size >= 7 ? (U32(data[size - 4]) << 24 | U32(data[size - 3]) << 16 |
                                    U32(data[size - 2]) << 8 | data[size - 1])
                                 : 0;
        const U32 stamps[4] = {at, at, at, at};
        T_MMC_vSeekPingsInPlaybackFile(stamps);
      }
      const int reads = mode == PLAYBACK_MODE_END ? 1 : 24;
      for (int i = 0; i < reads; i++) {
        S32 delay = 0;
        BOOLEAN seek = FALSE;
        Check(T_MMC_u32ReadPingFromMMC(&d, &delay, mode, &seek), delay, d);
      }
    }
  }
  T_MMC_bOpenPlaybackFile(FALSE, nullptr);
  std::remove(idx.c_str());
  std::remove(son.c_str());
  return 0;
}
