// Random bytes as a symbol bitmap: BmLoad refuses what does not hold in the
// file (sizes, data offset, colour count), and a loaded bitmap is drawn
// stretched with transparency into a small picture.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "fuzz_lake_base.h"
#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_stretch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  FUZZ_LAKE_vPut("sym.bmp", data, size);
  FuzzLakeHeap heap;
  if (!heap.Ok()) return 0;
  LakeChartBitmap b;
  BmInit(&b);
  const ClError e = BmLoad(&b, (FUZZ_LAKE_sFolder() + "sym.bmp").c_str());
  if (e == clError_Success) {
    if (!BmIsValid(&b) || b.iWidth <= 0 || b.iHeight <= 0 || (size_t)b.iWidth * b.iHeight > size) abort();
    U8 pal[1024] = {};
    PaletteCopyToRgbQuad(pal, 256, &b.palette);
    std::vector<U8> px(40 * 30);
    LakeChartBitmap out;
    BmInit(&out);
    out.iWidth = 40;
    out.iHeight = 30;
    out.pData = px.data();
    out.bTopDown = 1;
    TransparentStretchVDBits(&out, 5, 3, 30, 24, 0, 0, b.iWidth, b.iHeight, b.pData, b.iHeight, b.iWidth,
                             b.palette.nColorCount, pal, 1, 0xFFFFFF);
    BmDestroy(&b);
  } else if (BmIsValid(&b)) {
    abort();
  }
  if (ClHeapUnitsAllocated() != 0) abort();
  return 0;
}
