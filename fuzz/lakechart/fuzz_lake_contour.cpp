// Random bytes as the pixels of a depth tile whose palette holds contour
// codes: a pick at the tile's middle and track requests of every option
// walk whatever lines the bytes make, and the selection and each track's
// highlight are painted into the tile; every walk ends, stays inside its
// tiles and bounds, and every block goes back to the heap.
//
// Input: the first byte chooses the line's palette index among the
// contour codes; the rest, repeated, the 64 x 64 pixels.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "fuzz_lake_base.h"
#include "lakechart/cl_contour.h"
#include "lakechart/cl_dbio.h"
#include "lakechart/cl_render.h"
#include "lakegen/lakegen_card.h"

namespace {

// A tile file of one 64 x 64 tile of the given pixels with the generator's
// palette (land, contour codes, area codes).
std::vector<uint8_t> TileOf(const uint8_t* data, size_t size) {
  std::vector<unsigned char> image(54 + 1024 + 64 * 64, 0);
  static const std::vector<unsigned char> ref = [] {
    lakegen::Set set;
    return lakegen::TileImage(set, set.levels[2], 27);
  }();
  std::copy(ref.begin() + 54, ref.begin() + 54 + 1024, image.begin() + 54);
  for (size_t i = 0; i < 64 * 64; i++) {
    const uint8_t b = size > 1 ? data[1 + i % (size - 1)] : 0;
    image[54 + 1024 + i] = (unsigned char)(b % (lakegen::PALETTE_AREA + lakegen::AREAS));
  }
  std::vector<lakegen::TileData> tiles = {{0, lakegen::Lzo(lakegen::RunLength(image))}};
  std::vector<unsigned char> f = lakegen::TileFile(tiles, 64, 4);
  return std::vector<uint8_t>(f.begin(), f.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 8192) return 0;
  FUZZ_LAKE_vValidSet();
  // The level: one tile of 64 pixels of 128 m (2 m a pixel); the contour
  // marker in the trailer.
  static const uint8_t grid[4 + 44 + 8] = {
      0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xbe, 0x09, 0x00, 0x00, 0x34, 0x4d, 0x00,
      0x80, 0xbe, 0x09, 0x00, 0x80, 0x34, 0x4d, 0x00, 0x80, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00,
      0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,
      0x00, 0x00, 0x00, 0x00, 0x46, 0x43, 0x54, 0x43};
  FUZZ_LAKE_vPut("mngrddef.bin", grid, sizeof grid);
  static const uint8_t bounds[16] = {0x00, 0xbe, 0x09, 0x00, 0x00, 0x34, 0x4d, 0x00,
                                     0x80, 0xbe, 0x09, 0x00, 0x80, 0x34, 0x4d, 0x00};
  FUZZ_LAKE_vPut("mn1X.bin", bounds, sizeof bounds);
  const std::vector<uint8_t> tile = TileOf(data, size);
  FUZZ_LAKE_vPut("mn1A.bin", tile.data(), tile.size());
  const std::vector<unsigned char> sym = lakegen::SymbolFile(lakegen::Set{});
  FUZZ_LAKE_vPut("mnsymls2.bin", sym.data(), sym.size());
  FuzzLakeHeap heap;
  if (!heap.Ok()) return 0;
  ClDefaultTuning();
  if (TARQToVDInit(FUZZ_LAKE_sFolder().c_str()) == 0) abort();
  const double x = 638464 + 64 + (data[0] % 16), y = 5059584 + 64;
  int depth = 0, az[2], deeper[2], picked[2];
  char text[32];
  FTC_CONTOUR* o = TARQGlidraInit(x, y, 4.0, 40, 0, 4.0, text, &depth, az, deeper, picked);
  // The tile as a render loads it with the object attached: the selection
  // or the highlight painted into it.
  auto painted = [](FTC_CONTOUR* c) {
    g_Image.bounds = MnMxL{0, 0, 1 << 24, 1 << 24};
    int error = 0;
    TarqTile* t = GetTARQImageTileFromScaleAndID(0, 0, c, &error, 0);
    if (t != nullptr) ClFreeTile(t);
  };
  if (o != nullptr) {
    if (o->itemCount > o->itemCapacity) abort();
    const U32 colours[2] = {0x00FF7C52, 0x0000FFFF};
    TARQGlidraEnableSelectionImage(o, colours, data[0] % 6, data[0] & 1);
    painted(o);
    for (U32 option : {1u, 2u, 5u, 3u, 4u, 6u, 7u}) {
      FTC_CONTOUR* t = TARQGlidraRequestTrack(o, option, 10.8333, 45.7163, 0, 0, option == 5 ? -3.0 : 2.0, 17, 1, 1);
      if (t == nullptr) continue;
      int n = 0;
      GetFTCTrack(t, &n);
      if (n < 0 || n > t->maxTrackPoints || t->traceCount > t->maxTrackPoints) abort();
      GetFTCTrackDepths(t, &n);
      TARQGlidraEnableSelectedContourHighlight(t, 0x000000FF, data[0] % 6);
      painted(t);
      TARQGlidraEnableSelectedContourHighlight(nullptr, 0, 0);
      TARQGlidraClear(t);
    }
    TARQGlidraClear(o);
  }
  ClearGlidraTileBuffer();
  InitReadBuffer(1);
  if (ClHeapUnitsAllocated() != 0) abort();
  return 0;
}
