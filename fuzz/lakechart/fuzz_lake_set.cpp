// Random bytes as a lake chart set from a card: the lake list and the depth
// file are read through the library's checks, then the lake list, object
// texts and a small render are asked for; every answer must stay inside the
// heap and the files, never overrun.
//
// Input: a 4-byte little-endian length n, n bytes of "lakelist.txt", the
// rest "depths.bin".
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "lakechart/cl_chart.h"

namespace {

std::string sFolder() {
  static const std::string s = [] {
    char tmpl[] = "/tmp/fuzz_lake_XXXXXX";
    const char* d = mkdtemp(tmpl);
    std::string f = std::string(d != nullptr ? d : "/tmp") + "/";
    mkdir((f + "Tarnwright").c_str(), 0700);
    return f;
  }();
  return s;
}

void vWrite(const std::string& path, const uint8_t* p, size_t n) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  fwrite(p, 1, n, f);
  fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (4u << 20)) return 0;
  const size_t n = (size_t)data[0] | ((size_t)data[1] << 8) | ((size_t)data[2] << 16) | ((size_t)data[3] << 24);
  if (n > size - 4) return 0;
  const std::string dir = sFolder() + "Tarnwright/";
  const uint8_t setup[24] = {32, 0, 0, 0, 7, 0, 0, 0, 'm', 'n', 'D', 0, 'F', 'U', 'Z', 'Z'};
  vWrite(dir + "setup.bin", setup, sizeof setup);
  // One grid level of one 8 km tile, so that the set opens.
  const uint8_t grid[4 + 44 + 8] = {
      0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xbe, 0x09, 0x00, 0x00, 0x34, 0x4d, 0x00,
      0x00, 0xde, 0x09, 0x00, 0x00, 0x54, 0x4d, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00,
      0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x40,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  vWrite(dir + "mngrddef.bin", grid, sizeof grid);
  vWrite(dir + "lakelist.txt", data + 4, n);
  vWrite(dir + "depths.bin", data + 4 + n, size - 4 - n);
  static std::vector<uint8_t> heap(8u << 20);
  if (!ClSetHeap(heap.data(), (U32)heap.size())) return 0;
  ClInstanceHandle h = ClCreateInstance(sFolder().c_str());
  if (h != nullptr) {
    for (int i = -1; i <= ClLakeListGetNumberOfRecords(h); i++) {
      const char* a = ClLakeListGetLakeName(h, i);
      const char* b = ClLakeListGetCountyName(h, i);
      if (a != nullptr && b != nullptr) (void)(ClLakeListGetAcres(h, i) + ClLakeListGetLatitude(h, i));
    }
    ClEnumTextHandle e = nullptr;
    if (ClBeginEnumObjectsText(h, 45.46, 10.83, 1e7, 1.0, &e)) {
      char buf[512];
      for (int k = 0; k < 80 && ClEnumNextObjectText(e, buf, sizeof buf); k++) {
      }
      ClEndEnumObjectsText(e);
    }
    std::vector<U8> px(64 * 48);
    ClBitmap bmp{64, 48, px.data()};
    ClRenderChartParams r{};
    r.dblLatitude = 45.46, r.dblLongitude = 10.83, r.dblScale = 100.0, r.iWantDepthColors = 4, r.iWantContourLines = 1;
    ClRenderChart(h, &r, &bmp, nullptr, 0);
    ClDestroyInstance(h);
  }
  void* p = nullptr;
  ClReleaseHeap(&p);
  return 0;
}
