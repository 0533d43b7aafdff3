// Random bytes as the chart texts of a cell (12-byte records): a render
// close up places their depth labels; labels stay within 4 characters,
// nothing is drawn outside the picture, and every block goes back.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "fuzz_lake_base.h"
#include "lakechart/cl_objects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  FUZZ_LAKE_vValidSet();
  // One chunk of cell 0 of the level.
  const std::vector<uint8_t> f = FUZZ_LAKE_OneCell(data, size);
  FUZZ_LAKE_vPut("mnctextA.bin", f.data(), f.size());
  static const uint8_t bounds[16] = {0x00, 0xbe, 0x09, 0x00, 0x00, 0x34, 0x4d, 0x00,
                                     0x00, 0xde, 0x09, 0x00, 0x00, 0x54, 0x4d, 0x00};
  FUZZ_LAKE_vPut("mnctextX.bin", bounds, sizeof bounds);
  static const char fonts[] = "14 ,f.fnt\r\n18 ,f.fnt\r\n";
  FUZZ_LAKE_vPut("fonts.txt", reinterpret_cast<const uint8_t*>(fonts), sizeof fonts - 1);
  // One solid glyph for every code.
  std::vector<uint8_t> font;
  auto put2 = [&](int32_t v) {
    for (int i = 0; i < 4; i++) font.push_back((uint8_t)((uint32_t)v >> (8 * i)));
  };
  put2(4 + 16 + 12);
  put2(1);
  put2(0);
  put2(16);
  put2(3);
  put2(4);
  for (int i = 0; i < 12; i++) font.push_back(1);
  FUZZ_LAKE_vPut("f.fnt", font.data(), font.size());
  FuzzLakeHeap heap;
  if (!heap.Ok()) return 0;
  ClInstanceHandle h = ClCreateInstance(FUZZ_LAKE_sCard().c_str());
  if (h == nullptr) abort();
  std::vector<U8> px(160 * 120);
  ClBitmap b{160, 120, px.data()};
  for (int heading : {0, 133}) {
    ClRenderChartParams r{};
    r.dblLatitude = 45.7163, r.dblLongitude = 10.8333, r.dblScale = 3.0, r.iWantDepthColors = 4;
    r.iWantContourLines = 1, r.iHeadingRotation = heading, r.bIsNorthUp = heading == 0;
    r.iLakeLevelOffset = heading == 0 ? 0 : -3;
    ClRenderChart(h, &r, &b, nullptr, 0);
  }
  ClDestroyInstance(h);
  if (ClHeapUnitsAllocated() != 0) abort();
  return 0;
}
