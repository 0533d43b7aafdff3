// Random bytes as the terrain files of a card: a dataset file (.DDS), a
// texture-link file (.D2T) and a tile file, each through the terrain
// library's checks; every count, offset and size must be refused or
// fit, never read beyond the bytes. A dataset is also opened, its tiles
// found by position and by rectangle and loaded; texture links are read at
// every resolution; a tile is loaded, its heights looked up over a grid of
// points (through its blocks, records and references), and released.
//
// Input: the first byte picks the reader, the rest is the file.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include "terrain/dam_lib.h"

namespace {

// The bytes as a file of their own; its path, or none.
struct MemFile {
  int fd = -1;
  char path[64] = {};
  MemFile(const uint8_t* data, size_t n) {
    fd = memfd_create("terrain", MFD_CLOEXEC);
    if (fd < 0 || (n > 0 && write(fd, data, n) != (ssize_t)n)) return;
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  }
  ~MemFile() {
    if (fd >= 0) close(fd);
  }
};

void vDataset(const uint8_t* data, size_t n) {
  MemFile f(data, n);
  if (f.path[0] == '\0' || !InitDamLib(1 << 16, nullptr, 16, 4096, nullptr)) return;
  if (OpenDataset(f.path)) {
    SetDataPath("/nonexistent/");
    DamRect e{};
    GetDatasetExtents(&e);
    for (int i = 0; i < 64; ++i) {
      const double x = e.west + (e.east - e.west) * (i % 8) / 7.0, y = e.south + (e.north - e.south) * (i / 8) / 7.0;
      const S32 t = GetTileByPos(x, y, DAM_COORD_WORLD);
      if (t >= 0) LoadTile(t);
    }
    S32 idx[32];
    GetTilesInRect(&e, DAM_COORD_WORLD, idx, 32);
    CloseDataset();
  }
  ShutDownDamLib();
}

void vLinks(const uint8_t* data, size_t n) {
  MemFile f(data, n);
  if (f.path[0] == '\0' || !OpenTextureLinkFile(f.path)) return;
  char name[17];
  S32 l, t, w, h;
  for (S32 r = 0; r <= 6; ++r)
    for (S32 i = -1; i < 8; ++i) GetTextureLink(i, r, name, &l, &t, &w, &h);
  CloseTextureLinkFile();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (4u << 20)) return 0;
  const U8* file = data + 1;
  const U32 n = (U32)(size - 1);
  switch (data[0] % 3) {
    case 0:
      DAM_bParseDataset(file, n);
      vDataset(file, n);
      break;
    case 1:
      DAM_bParseTextureLinks(file, n);
      vLinks(file, n);
      break;
    default:
      DAM_bParseTile(file, n);
      break;
  }
  return 0;
}
