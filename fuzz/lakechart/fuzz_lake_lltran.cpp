// Random bytes as a set's grid correction "LLTRAN.txt": points inside and
// outside its cells are corrected or kept; nothing is read outside the
// file or the record's buffer.
#include <math.h>
#include <stddef.h>
#include <stdint.h>

#include "fuzz_lake_base.h"
#include "lakechart/cl_utm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  FUZZ_LAKE_vValidSet();
  FUZZ_LAKE_vPut("LLTRAN.txt", data, size);
  FuzzLakeHeap heap;
  if (!heap.Ok()) return 0;
  ClDefaultTuning();
  if (TARQToVDInit(FUZZ_LAKE_sFolder().c_str()) == 0) abort();
  static const double points[][2] = {{0, 0}, {500, 500}, {1500, 100}, {642680, 5064162}, {-1, -1}, {1e9, 1e9}};
  for (const auto& pt : points)
    for (int reload : {1, 0}) {
      DPOINT p{pt[0], pt[1]};
      ConvertUTMtoLatLon_grid(&p, reload);
    }
  if (ClHeapUnitsAllocated() != 0) abort();
  return 0;
}
