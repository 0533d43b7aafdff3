// Random bytes as a set's lakelist.txt: the instance opens on a valid set
// and every record the list gives is read back.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "fuzz_lake_base.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  FUZZ_LAKE_vValidSet();
  FUZZ_LAKE_vPut("lakelist.txt", data, size);
  FuzzLakeHeap heap;
  if (!heap.Ok()) return 0;
  ClInstanceHandle h = ClCreateInstance(FUZZ_LAKE_sCard().c_str());
  if (h == nullptr) return 0;
  const int n = ClLakeListGetNumberOfRecords(h);
  size_t total = 0;
  for (int i = 0; i <= n; i++) {
    const char* a = ClLakeListGetLakeName(h, i);
    const char* b = ClLakeListGetCountyName(h, i);
    const char* t = ClLakeListGetType(h, i);
    if ((a == nullptr) != (i == n) || (b == nullptr) != (i == n) || (t == nullptr) != (i == n)) abort();
    if (a != nullptr) total += strlen(a) + strlen(b) + strlen(t);
    total += (size_t)(ClLakeListGetAcres(h, i) != 0) + (size_t)(ClLakeListGetLatitude(h, i) != 0);
  }
  if (total > size * 2 + 64 * (size_t)(n + 1)) abort();
  ClDestroyInstance(h);
  if (ClHeapUnitsAllocated() != 0) abort();
  return 0;
}
