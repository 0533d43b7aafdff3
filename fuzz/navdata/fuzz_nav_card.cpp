// Random bytes as the navigation files of a card (the first byte chooses
// DATA.VWR, DATA.VTK or a track file, the rest is the file), read by the
// card import into the import tables and merged into the unit, and as one
// record of the stream parsed in memory. Nothing may read or write outside
// a record, loop without end or trust a count or index, whatever the card
// holds.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_base.h"
#include "kernel/h_memory.h"
#include "navdata/t_nav_card.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_store.h"
#include "system/h_database.h"

namespace {

std::string s_base;
std::string s_folder;

void vSetUp(void) {
  if (!s_base.empty()) return;
  s_base = FUZZ_sBaseFolder("navcard", true);
  s_folder = s_base + "/mnt/mmc0/PELVAR";
  FUZZ_vFreshFolder(s_folder);
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
  T_NAV_NVRAM_vInit();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vSetUp();
  if (size < 1) return 0;
  static const char* const kNames[] = {"DATA.VWR", "DATA.VTK", "007.VT"};
  const std::string path = s_folder + "/" + kNames[data[0] % 3];
  FUZZ_vWriteFile(path, data + 1, size - 1);
  T_NAV_vInitTracksWaypointsRoutes();
  T_NAV_TWR_vInitialScan();
  T_NAV_vInitializeImportingBuffer();
  T_NAV_DATA_bReadCardFolder(s_folder.c_str());
  T_NAV_DATA_vSetImportedCard(0);
  T_NAV_DATA_vInsertFromRootToUnit();
  T_NAV_vFreeImportingBuffer();
  remove(path.c_str());
  // one record in memory, as the PC link hands it over
  if (size > 1 + NAV_CARD_HEADER_SIZE) {
    U8 header[NAV_CARD_HEADER_SIZE];
    memcpy(header, data + 1, sizeof header);
    const U32 n = (U32)(size - 1 - NAV_CARD_HEADER_SIZE);
    std::vector<U8> body(data + 1 + NAV_CARD_HEADER_SIZE, data + size);
    U32 used = 0;
    BOOLEAN skip = FALSE;
    void* pv = T_NAV_DATA_pvParseItem(header, body.data(), n, (U32)(size - 1), &used, &skip);
    if (pv != nullptr) H_MEMORY_vFree(pv);
  }
  T_NAV_NVRAM_vErase();
  T_NAV_NVRAM_vInit();
  return 0;
}
