// Random bytes as a file of each folder of the navigation store, read by
// the start-up scan (with the repair and rewrite of old waypoint files).
// Nothing may read
// or write outside a record, whatever the header claims.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_base.h"
#include "navdata/t_nav_store.h"
#include "system/h_database.h"

namespace {

std::string s_base;

void vSetUp(void) {
  if (!s_base.empty()) return;
  s_base = FUZZ_sBaseFolder("navstore");
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
  T_NAV_NVRAM_vInit();
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vSetUp();
  for (const char* folder : {"wpts", "routes", "tracks", "treklas"})
    FUZZ_vWriteFile(s_base + "/" + folder + "/1", data, size);
  T_NAV_vInitTracksWaypointsRoutes();
  T_NAV_NVRAM_vErase();
  T_NAV_NVRAM_vInit();
  return 0;
}
