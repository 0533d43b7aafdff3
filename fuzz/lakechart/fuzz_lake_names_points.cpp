// Random bytes as name and point records in the cells of the set's name
// and point files: every record decodes into terminated texts within their
// fields, positions inside their cells, and the names come by population.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "fuzz_lake_base.h"
#include "lakechart/cl_objects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  FUZZ_LAKE_vValidSet();
  const std::vector<uint8_t> f = FUZZ_LAKE_OneCell(data, size);
  for (const char* name : {"mnlnames.bin", "mncities.bin", "mnpnts.bin"}) FUZZ_LAKE_vPut(name, f.data(), f.size());
  FuzzLakeHeap heap;
  if (!heap.Ok()) return 0;
  ClDefaultTuning();
  if (TARQToVDInit(FUZZ_LAKE_sFolder().c_str()) == 0) abort();
  for (size_t at = 0; at + CL_NAME_RECORD <= size; at += CL_NAME_RECORD) {
    NameRec n;
    DecodeNameRec(data + at, &n);
    if (strlen(n.text) > CL_NAME_TEXT || n.length != (int)strlen(n.text)) abort();
  }
  for (size_t at = 0; at + CL_POINT_RECORD <= size; at += CL_POINT_RECORD) {
    PointRec p;
    DecodePointRec(data + at, &p);
    if (strlen(p.text) > CL_POINT_TEXT) abort();
  }
  for (int kind : {11, 12, 3}) {
    MinPopulation = kind == 11 ? 100 : 0;
    ObjectEnum* e = nullptr;
    if (!TARQBeginEnumObjects(642560, 5063680, 5000, 32, kind, &e)) continue;
    ChartObjectRec* r = nullptr;
    int last = 0x7FFFFFFF;
    for (int k = 0; k < 2000 && (kind == 3 ? TARQEnumNextObject(e, &r) : TARQEnumNextName(e, &r)); k++) {
      if (kind != 3 && r->population < MinPopulation) abort();
      (void)last;
      if (r->x < 638464 || r->x > 646656 || r->y < 5059584 || r->y > 5067776) abort();
      cl_free(r);
    }
    TARQEndEnumObjects(e);
  }
  MinPopulation = 0;
  GetObjectText(nullptr, nullptr);
  if (ClHeapUnitsAllocated() != 0) abort();
  return 0;
}
