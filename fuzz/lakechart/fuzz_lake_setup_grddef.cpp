// Random bytes as a set's setup.bin and grid definitions: the first byte
// is the length of setup.bin (at most 40 bytes follow it), the rest is
// mngrddef.bin. The set opens or is refused; every level it keeps must be
// one the grid functions can divide by.
#include <stddef.h>
#include <stdint.h>

#include "fuzz_lake_base.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const size_t n = data[0] % 41 < size - 1 ? data[0] % 41 : size - 1;
  FUZZ_LAKE_vPut("setup.bin", data + 1, n);
  FUZZ_LAKE_vPut("mngrddef.bin", data + 1 + n, size - 1 - n);
  FuzzLakeHeap heap;
  if (!heap.Ok()) return 0;
  ClDefaultTuning();
  if (TARQToVDInit(FUZZ_LAKE_sFolder().c_str()) == 0) return 0;
  if (NumGridDefs < 0 || NumGridDefs > CL_MAX_GRIDS) abort();
  for (int i = 0; i < NumGridDefs; i++)
    if (GridDefs[i].cols > 0 && (GridDefs[i].tileWidth <= 0 || GridDefs[i].tileHeight <= 0 || GridDefs[i].rows <= 0))
      abort();
  char name[16];
  ClChartCardName(FUZZ_LAKE_sCard().c_str(), name, sizeof name);
  (void)TarqVd_lGetUtmZoneHemisphere();
  return 0;
}
