// Random bytes as a lake chart set from a card: the lake list and the one
// level's tile file are read through the library's checks, then the lake
// list, object texts and renders of views on and off the tile are asked
// for; every answer must stay inside the heap and the files, never overrun,
// and the instance gives back all it took.
//
// Input: a 4-byte little-endian length n, n bytes of "lakelist.txt", the
// rest the level's tile file "mn1A.bin" (one 256 x 256 tile of 32 m).
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "fuzz_lake_base.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (4u << 20)) return 0;
  const size_t n = (size_t)data[0] | ((size_t)data[1] << 8) | ((size_t)data[2] << 16) | ((size_t)data[3] << 24);
  if (n > size - 4) return 0;
  FUZZ_LAKE_vValidSet();
  FUZZ_LAKE_vPut("lakelist.txt", data + 4, n);
  FUZZ_LAKE_vPut("mn1A.bin", data + 4 + n, size - 4 - n);
  FuzzLakeHeap heap;
  if (!heap.Ok()) return 0;
  ClInstanceHandle h = ClCreateInstance(FUZZ_LAKE_sCard().c_str());
  if (h == nullptr) return 0;
  for (int i = -1; i <= ClLakeListGetNumberOfRecords(h); i++) {
    const char* a = ClLakeListGetLakeName(h, i);
    const char* b = ClLakeListGetCountyName(h, i);
    if (a != nullptr && b != nullptr) (void)(ClLakeListGetAcres(h, i) + ClLakeListGetLatitude(h, i));
  }
  ClEnumTextHandle e = nullptr;
  if (ClBeginEnumObjectsText(h, 45.7163, 10.8333, 1e4, 1.0, &e)) {
    char buf[512];
    for (int k = 0; k < 80 && ClEnumNextObjectText(e, buf, sizeof buf); k++) {
    }
    ClEndEnumObjectsText(e);
  }
  static const double views[][3] = {{45.7163, 10.8333, 20.0}, {45.7163, 10.8333, 60.0}, {45.46, 10.83, 100.0}};
  for (const auto& v : views) {
    std::vector<U8> px(64 * 48);
    ClBitmap bmp{64, 48, px.data()};
    ClRenderChartParams r{};
    r.dblLatitude = v[0], r.dblLongitude = v[1], r.dblScale = v[2], r.iWantDepthColors = 4, r.iWantContourLines = 1;
    r.bIsNorthUp = 1;
    ClRenderChart(h, &r, &bmp, nullptr, 0);
  }
  ClDestroyInstance(h);
  if (ClHeapUnitsAllocated() != 0) abort();
  return 0;
}
