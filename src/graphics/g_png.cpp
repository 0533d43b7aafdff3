// Bitmaps written as PNG files (libpng) for people to look at.
#include "graphics/g_png.h"

#include <png.h>

#include <cstdio>
#include <vector>

#include "graphics/g_pixel_access.h"

using namespace g_raster;

namespace {

// Expands the 5-6-5 drawing area to 8-bit RGB and hands it to libpng row by row. The bitmap is
// checked before the file is opened, so a refused one leaves an existing file untouched. The
// destructor closes the file on each return path after the open.
struct FILE_CLOSER {
  FILE* p;
  ~FILE_CLOSER() {
    if (p) std::fclose(p);
  }
};

}  // namespace

BOOLEAN G_PNG_bWriteBitmap(const BITMAP* pBitmap, const char* pcPath) {
  if (pBitmap == nullptr || pBitmap->pBuffer == nullptr || pcPath == nullptr) return FALSE;
  const S32 w = pBitmap->pixels_wide, h = pBitmap->pixels_high;
  if (w <= 0 || h <= 0 || (U32)w > pBitmap->__u32PixelWidthOfBuffer) return FALSE;
  // Every row of the drawing area must lie in the buffer.
  const long long topRow = nRowOfY(pBitmap, h - 1), bottomRow = nRowOfY(pBitmap, 0);
  if (topRow < 0 || bottomRow >= (long long)pBitmap->__u32PixelHeightOfBuffer) return FALSE;

  FILE_CLOSER file{std::fopen(pcPath, "wb")};
  if (file.p == nullptr) return FALSE;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return FALSE;
  png_infop info = png_create_info_struct(png);
  std::vector<png_byte> row((size_t)w * 3);
  // A libpng error jumps back here, so later failures also free both structs. The row vector is
  // built before this point, so the jump skips no destructor.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return FALSE;
  }
  png_init_io(png, file.p);
  png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const U16* pPixels = pu16Pixels(pBitmap);
  for (S32 y = h - 1; y >= 0; y--) {
    const U16* pRow = pPixels + nIndex(pBitmap, 0, y);
    for (S32 x = 0; x < w; x++) {
      U32 c = pRow[x], r = (c >> 11) & 0x1F, g = (c >> 5) & 0x3F, b = c & 0x1F;
      // The top bits are repeated below, so full intensity stays full: 31 becomes 248 | 7 = 255.
      row[(size_t)x * 3] = (png_byte)((r << 3) | (r >> 2));
      row[(size_t)x * 3 + 1] = (png_byte)((g << 2) | (g >> 4));
      row[(size_t)x * 3 + 2] = (png_byte)((b << 3) | (b >> 2));
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Bytes still buffered can fail to reach the file here, so the flush decides the result.
  return std::fflush(file.p) == 0 ? TRUE : FALSE;
}
