// What the lake chart fuzz targets share: a card path under the process's
// base folder, its set folder, a lent heap, and a set whose setup and grid
// files open (one level of one 8 km tile of 256 x 256 pixels around the
// generated lake, in one sub-file "mn1A.bin").
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "fuzz_base.h"
#include "lakechart/cl_chart.h"
#include "lakechart/cl_files.h"

inline const std::string& FUZZ_LAKE_sCard(void) {
  static const std::string s = [] {
    const std::string card = FUZZ_sBaseFolder("lake") + "/card/";
    mkdir(card.c_str(), 0700);
    mkdir((card + "Tarnwright").c_str(), 0700);
    return card;
  }();
  return s;
}

inline std::string FUZZ_LAKE_sFolder(void) { return FUZZ_LAKE_sCard() + "Tarnwright/"; }

inline void FUZZ_LAKE_vPut(const char* pcName, const uint8_t* data, size_t size) {
  FUZZ_vWriteFile(FUZZ_LAKE_sFolder() + pcName, data, size);
}

inline void FUZZ_LAKE_vValidSet(void) {
  static const uint8_t setup[24] = {32, 0, 0, 0, 0, 0, 0, 0, 'm', 'n', 'A', 0, 'F', 'U', 'Z', 'Z'};
  static const uint8_t grid[4 + 44 + 8] = {
      0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xbe, 0x09, 0x00, 0x00, 0x34, 0x4d, 0x00,
      0x00, 0xde, 0x09, 0x00, 0x00, 0x54, 0x4d, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00,
      0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x40,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  FUZZ_LAKE_vPut("setup.bin", setup, sizeof setup);
  FUZZ_LAKE_vPut("mngrddef.bin", grid, sizeof grid);
  // The sub-file's bounds: the level's one tile.
  static const uint8_t bounds[16] = {0x00, 0xbe, 0x09, 0x00, 0x00, 0x34, 0x4d, 0x00,
                                     0x00, 0xde, 0x09, 0x00, 0x00, 0x54, 0x4d, 0x00};
  FUZZ_LAKE_vPut("mn1X.bin", bounds, sizeof bounds);
}

// The lent heap (one region for the process), installed for one input and
// released after it.
class FuzzLakeHeap {
 public:
  FuzzLakeHeap() {
    static std::vector<U8> s_region(6u << 20);
    m_ok = ClSetHeap(s_region.data(), (U32)s_region.size()) != 0;
  }
  ~FuzzLakeHeap() {
    TARQToVDClose();
    void* p = nullptr;
    ClReleaseHeap(&p);
  }
  bool Ok() const { return m_ok; }

 private:
  bool m_ok;
};

// A container of one chunk (cell 0 of the set's one-tile level).
inline std::vector<uint8_t> FUZZ_LAKE_OneCell(const uint8_t* data, size_t size) {
  std::vector<uint8_t> f;
  auto put = [&](int32_t v) {
    for (int i = 0; i < 4; i++) f.push_back((uint8_t)((uint32_t)v >> (8 * i)));
  };
  put(0);
  put((int32_t)size);
  f.insert(f.end(), data, data + size);
  put(0x7FFFFFFF);
  put(-1);
  const int32_t index = (int32_t)f.size();
  put(0);
  put(0);
  for (int k = 1; k <= 4; k++) {
    put(0x7FFFFFFF);
    put(-1);
  }
  put(1);  // grid number: the set's level 1
  put(4);
  put(1);
  put(index);
  put(0);
  return f;
}
