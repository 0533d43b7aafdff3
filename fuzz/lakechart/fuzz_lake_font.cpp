// Random bytes as a set's font list and font file: the first byte is the
// length of "fonts.txt" (at most 200 bytes follow it), the rest is the font
// file "f.fnt". Names that leave the folder are refused, glyphs outside the
// glyph data are left out, and a text drawn with what was loaded stays
// inside its picture.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "fuzz_lake_base.h"
#include "lakechart/cl_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const size_t n = data[0] % 201 < size - 1 ? data[0] % 201 : size - 1;
  FUZZ_LAKE_vPut("fonts.txt", data + 1, n);
  FUZZ_LAKE_vPut("f.fnt", data + 1 + n, size - 1 - n);
  FuzzLakeHeap heap;
  if (!heap.Ok()) return 0;
  for (int sizeWanted : {14, 18}) {
    TextImages t;
    if (TextImagesInit(&t, FUZZ_LAKE_sFolder().c_str(), sizeWanted) == clError_Success) {
      for (int i = 0; i < t.nList; i++)
        for (const char* c = t.pList[i].acName; *c != 0; c++)
          if (*c == '/') abort();
      std::vector<U8> px(64 * 40);
      LakeChartBitmap b;
      BmInit(&b);
      b.iWidth = 64;
      b.iHeight = 40;
      b.pData = px.data();
      b.bTopDown = 1;
      TextRender(&t, &b, "Ab 12\n~x", 8, 1, 32, 20, 30, 0, 0x0000FF, 0xFFFFFF);
      TextRender(&t, &b, "\x01\xff", 2, 0, 60, 38, 200, 0, 0x00FF00, -1);
      TextImagesDestroy(&t);
    }
  }
  if (ClHeapUnitsAllocated() != 0) abort();
  return 0;
}
