// Random bytes as a cell-indexed container (the set's point file): its
// trailer, index walk and chunk reads through the enumerations of every
// kind and the object-text query; nothing is read outside the file or the
// heap blocks, and every block goes back.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "fuzz_lake_base.h"
#include "lakechart/cl_objects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  FUZZ_LAKE_vValidSet();
  FUZZ_LAKE_vPut("mnpnts.bin", data, size);
  FUZZ_LAKE_vPut("mntext.bin", data, size);
  FuzzLakeHeap heap;
  if (!heap.Ok()) return 0;
  ClDefaultTuning();
  if (TARQToVDInit(FUZZ_LAKE_sFolder().c_str()) == 0) abort();
  WantExtendedText = 1;
  for (int kind : {3, 4}) {
    ObjectEnum* e = nullptr;
    if (!TARQBeginEnumObjects(642560, 5063680, 9000, 32, kind, &e)) continue;
    ChartObjectRec* r = nullptr;
    for (int k = 0; k < 200 && TARQEnumNextObject(e, &r); k++) {
      if (r->textLength < 0 || r->textLength > CL_LONG_TEXT || r->text[r->textLength] != 0) abort();
      cl_free(r);
    }
    TARQEndEnumObjects(e);
  }
  GetObjectText(nullptr, nullptr);
  if (ClHeapUnitsAllocated() != 0) abort();
  return 0;
}
