// Random bytes as the current-track logs "track.1" and "track.2", replayed
// as at start-up, then one point appended: the replay never reads past a
// file, never adds a point outside the chart's range, and its log length
// always ends on a whole record.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "nav/u_nav_track.h"
#include "fuzz_base.h"
#include "navdata/t_nav_store.h"
#include "system/h_database.h"

namespace {

std::string s_base;

void vSetUp(void) {
  if (!s_base.empty()) return;
  s_base = FUZZ_sBaseFolder("track_log");
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
  T_NAV_NVRAM_vInit();
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vSetUp();
  static std::unique_ptr<TRACK> s_track(new TRACK{});
  const size_t half = size / 2;
  FUZZ_vWriteFile(T_NAV_NVRAM_pcCurrentTrackFile(1), data, half);
  FUZZ_vWriteFile(T_NAV_NVRAM_pcCurrentTrackFile(2), data + half, size - half);
  T_NAV_NVRAM_vScanCurrentTrack(s_track.get());
  const int n = T_NAV_NVRAM_nCurrentTrackLogLength();
  if (n != 0 && (n < 10 || (n - 10) % 6 != 0)) abort();
  const TRACK_HEADER& h = s_track->sHeader;
  if (h.u16Count > MAX_TRACK_DELTAS + 1) abort();
  if (h.u16Count != 0 && (h.ptLast.x > TRACK_MAX_EASTING || h.ptLast.x < -TRACK_MAX_EASTING ||
                          h.ptLast.y > TRACK_MAX_NORTHING || h.ptLast.y < -TRACK_MAX_NORTHING))
    abort();
  U_NAV_vAddTrackPoint(s_track.get(), POINT{1000, 1000}, 5, FALSE);
  const U16 last = (U16)((h.u16FirstDelta + h.u16Count - 2) % MAX_TRACK_DELTAS);
  T_NAV_NVRAM_vAddCurrentTrackPoint(s_track.get(), h.u16Count > 1 ? last : 0, h.u16Count > 1 ? last : 0xFFFF, FALSE);
  T_NAV_NVRAM_vEraseCurrentTrack();
  return 0;
}
