// Random bytes as the areas, symbols and labels of a chart: rings and open
// ring pieces with vertices anywhere in 32 bits (straight to the filler and
// through the open-chain clip), boxes of every status, checkpoints that stop
// at any call, plain and patterned drawing and the inverse mask; icons and
// strings at any pen, zoom and direction, clipped anywhere. No write may
// leave the mask or the surface (the sanitizers watch their bounds), and the
// pieces through the clip must fill exactly what the whole rings fill.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "chart/u_poly.h"
#include "chartkit/fnt_marovia.h"
#include "chartkit/gr_draw.h"
#include "chartkit/gr_polyfill.h"

namespace {

struct Reader {
  const uint8_t* p;
  size_t n;
  template <typename T>
  T Take() {
    T v{};
    const size_t k = n < sizeof(T) ? n : sizeof(T);
    memcpy(&v, p, k);
    p += k;
    n -= k;
    return v;
  }
};

int s_nStopAfter = 0;
SINT nCheckpoint(SINT) { return --s_nStopAfter == 0 ? 1 : 0; }

// A vertex: small around the mask, or anywhere in 32 bits.
POINT ptVertex(Reader& in) {
  const uint8_t kind = in.Take<uint8_t>();
  if (kind & 1) return {in.Take<int32_t>(), in.Take<int32_t>()};
  return {(S32)in.Take<int8_t>() * (kind & 2 ? 4 : 1), (S32)in.Take<int8_t>() * (kind & 4 ? 4 : 1)};
}

// A filler and its masks; the filler (1 MiB of edges) is made once.
struct Mask {
  GL_POLYFILL* p;
  std::vector<U32> bits, inverse;
  Mask(GL_POLYFILL* pFill, SINT w, SINT h) : p(pFill), bits(gr_u32PolyFillMaskWords(w, h)), inverse(bits.size()) {
    p->inversefillmask = inverse.data();
    gr_PolyFillInit(p, w, h, bits.data());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const UCHAR pattern[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
  static UCHAR icons[4 * 40];
  static FONT fonts[3];
  static U16 palette[16];
  static bool s_bSetUp = [] {
    gr_InitPattern(pattern, 0, 8, 8, 8);
    for (size_t i = 0; i < sizeof icons; i++) icons[i] = (UCHAR)(i * 37);
    gr_InitBitmap(nullptr, icons, 0, 7, 5, 40);  // rows of 8 bytes, 4 of them used
    fnt_INIT_Marovia06x09(&fonts[0]);
    fnt_INIT_Marovia06x11(&fonts[1]);
    fnt_INIT_Marovia09x15(&fonts[2]);
    for (int i = 0; i < 3; i++) gr_AddFont(&fonts[i], i);
    for (int i = 0; i < 16; i++) palette[i] = (U16)(0x1111 * i);
    gr_SetColorPalette(palette);
    return true;
  }();
  (void)s_bSetUp;
  Reader in{data, size};
  const SINT w = 1 + in.Take<uint8_t>() % 100, h = 1 + in.Take<uint8_t>() % 80;
  const SINT sw = 1 + in.Take<uint8_t>() % 100, sh = 1 + in.Take<uint8_t>() % 80;
  static GL_POLYFILL* const s_pWhole = new GL_POLYFILL;
  static GL_POLYFILL* const s_pPieces = new GL_POLYFILL;
  Mask whole(s_pWhole, w, h), pieces(s_pPieces, w, h);
  std::vector<U32> words((size_t)sh * (size_t)((sw + 1) / 2));
  GR_CONTEXT gc{};
  gr_InitGC(&gc, sw, sh, words.data());
  gr_SetPatternStatus(&gc, FALSE);
  gr_SetPatternType(&gc, 0);
  gr_SetPatternIndex(&gc, 0);
  bool bCompare = true;
  gr_PolyFillClearInverseMask(whole.p);
  for (int op = 0; op < 48 && in.n > 0; op++) {
    const uint8_t what = in.Take<uint8_t>();
    switch (what % 8) {
      case 0: {
        // A new polygon: with a box (any status) on the whole mask only.
        GL_BOUNDINGBOX box{in.Take<int16_t>(), in.Take<int16_t>(), in.Take<int16_t>(), in.Take<int16_t>()};
        gr_PolyFillStart(whole.p, (what & 0x10) ? &box : nullptr, 1);
        gr_PolyFillStart(pieces.p, nullptr, 1);
        bCompare = bCompare && (what & 0x10) == 0;  // a box makes the two differ from then on
        break;
      }
      case 1:
      case 2: {
        // A ring, whole into one filler and in pieces through the clip into
        // the other.
        const size_t n = 2 + in.Take<uint8_t>() % 40;
        std::vector<POINT> ring;
        for (size_t i = 0; i + 1 < n; i++) ring.push_back(ptVertex(in));
        ring.push_back(ring.front());
        gr_PolyFillAddVertices(whole.p, ring.data(), (SINT)ring.size());
        size_t at = 0;
        while (at + 1 < ring.size()) {
          const size_t len = std::min(ring.size() - at, (size_t)(2 + in.Take<uint8_t>() % 63));
          U_POLY_eClipSegment(pieces.p, ring.data() + at, (S32)len);
          at += len - 1;
        }
        break;
      }
      case 3: {
        s_nStopAfter = in.Take<uint8_t>() % 8;
        const bool bStop = s_nStopAfter != 0;
        const ERRORCODE a = gr_PolyFillProcess(whole.p, bStop ? nCheckpoint : nullptr);
        gr_PolyFillProcess(pieces.p, nullptr);
        if (a == ERR_GR_FILL_ABANDONED || whole.p->status != GL_POLYFILL_USECLIP) bCompare = false;
        if (bCompare && whole.bits != pieces.bits) __builtin_trap();
        break;
      }
      case 4:
        gr_SetPatternStatus(&gc, (what & 0x10) ? TRUE : FALSE);
        gr_SetGMode(&gc, ((what >> 5) & 3) * 8);
        s_nStopAfter = in.Take<uint8_t>() % 8;
        gr_PolyFillDraw(whole.p, &gc, in.Take<int8_t>() & 15, s_nStopAfter ? nCheckpoint : nullptr);
        gr_PolyFillAddToInverseMask(whole.p);
        break;
      case 5:
        gr_PolyFillDrawInverseMask(whole.p, &gc, 15, nullptr);
        gr_SetClipArea(&gc, in.Take<int8_t>(), in.Take<int8_t>(), in.Take<int8_t>(), in.Take<int8_t>());
        break;
      case 6: {
        gr_SetAbsPenPos(&gc, in.Take<int16_t>(), in.Take<int16_t>());
        gr_SetBitmapZoom(&gc, in.Take<uint8_t>() % 4, in.Take<uint8_t>() % 4);
        gr_SetBitmapDirection(&gc, in.Take<uint8_t>() % 6);
        gr_SetTranspAttr(&gc, what & 0x10, in.Take<uint8_t>() % 16);
        gr_PrintBitmapWithType(&gc, 0, in.Take<uint8_t>() % 4);
        break;
      }
      case 7: {
        char text[8];
        for (char& c : text) c = (char)in.Take<uint8_t>();
        text[7] = 0;
        gr_SetFontType(&gc, in.Take<uint8_t>() % 3);
        gr_SetAbsPenPos(&gc, in.Take<int16_t>(), in.Take<int16_t>());
        gr_SetFontZoom(&gc, in.Take<uint8_t>() % 4, in.Take<uint8_t>() % 4);
        gr_SetFontDirection(&gc, in.Take<uint8_t>() % 5);
        gr_SetPrintingDirection(&gc, in.Take<uint16_t>() % 400);
        gc.transpflag = (what >> 4) & 1;
        gr_PrintString(&gc, text);
        PIXELDIM d;
        gr_StringPixelDim(&gc, text, &d);
        break;
      }
    }
  }
  return 0;
}
