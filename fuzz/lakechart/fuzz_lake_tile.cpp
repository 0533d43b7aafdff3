// Random bytes as a tile file: its header, index walk, record run and both
// decoding stages; the tile by number and the iteration over a view read
// nothing outside the file or the heap blocks, every tile they hand out has
// its pixels inside its record, and every block goes back to the heap.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "fuzz_lake_base.h"
#include "lakechart/cl_dbio.h"
#include "lakechart/cl_render.h"
#include "lakechart/cl_tiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (2u << 20)) return 0;
  FUZZ_LAKE_vValidSet();
  FUZZ_LAKE_vPut("mn1A.bin", data, size);
  FuzzLakeHeap heap;
  if (!heap.Ok()) return 0;
  ClDefaultTuning();
  if (TARQToVDInit(FUZZ_LAKE_sFolder().c_str()) == 0) abort();
  // A view over the whole tile, then the tile by number through the cache.
  g_Image.bounds = MnMxL{638000, 5059000, 647000, 5068000};
  g_Image.m = 32;
  CL_POINT p{};
  if (GetTARQImageInit(256, 256, 642560, 5063680, 32.0, 0, 'A', 1, 1, 0, 0, &p)) {
    int failed = 0;
    for (int k = 0; k < 4; k++) {
      TarqTile* t = GetTARQImageTile(&p, 0, nullptr, &failed);
      if (t == nullptr) break;
      if (t->pPixels + (size_t)t->nWidth * t->nHeight > ClTileImage(t) + t->u32ImageBytes) abort();
      ConvertVeldrnColors(t->nPaletteSize, t->palette);
      U8 colour[4];
      char text[CL_ELEV_TEXT_BYTES];
      GetTileElevAtPoint(t->nWidth / 2, t->nHeight / 2, t, colour, text);
      ClFreeTile(t);
    }
    GetTARQImageTerminate();
  }
  int error = 0;
  TarqTile* t = GetTARQImageTileFromScaleAndID(0, 0, nullptr, &error, 1);
  if ((t == nullptr) != (error != 0)) abort();
  ClearGlidraTileBuffer();
  if (ClHeapUnitsAllocated() != 0) {
    // The read cache's index and buffer are the only blocks left.
    InitReadBuffer(1);
    if (ClHeapUnitsAllocated() != 0) abort();
  }
  return 0;
}
