// A tiled picture written from a known RGB picture: tiles of T pixels
// encoded by libjpeg, their first 10 bytes left to the built-in prefix.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include <jpeglib.h>

namespace tpg_test {

// RGB888 of a w x h picture at (x, y): smooth gradients, so that JPEG keeps
// them close.
inline void Pixel(int x, int y, uint8_t* p) {
  // Each channel stays within a byte for pictures up to 640 x 320: the far corner (639, 319) gives
  // 254, 254 and 239. Much larger coordinates would wrap to 0 and put hard edges into the
  // gradient.
  p[0] = (uint8_t)(x * 255 / 640);
  p[1] = (uint8_t)(y * 255 / 320);
  p[2] = (uint8_t)((x + y) / 4);
}

// Expects rgb packed as w * 3 bytes a row without padding. The standard error manager ends the
// process on a libjpeg error, so no failure is returned.
inline std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& rgb, int w, int h) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // Starting from null and 0 makes libjpeg allocate the output itself; the buffer then belongs to
  // this function.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = (JDIMENSION)w;
  c.image_height = (JDIMENSION)h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < h; y++) {
    JSAMPROW row = const_cast<uint8_t*>(&rgb[(size_t)y * w * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // Copied only after finishing, which flushes the last bytes and sets size; destroying the
  // compressor does not free out.
  std::vector<uint8_t> v(out, out + size);
  free(out);
  return v;
}

inline std::vector<uint8_t> DecodeJpeg(const std::vector<uint8_t>& data, int* w, int* h) {
  jpeg_decompress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, data.data(), (unsigned long)data.size());
  jpeg_read_header(&c, TRUE);
  // Set between reading the header, which resets the decoding defaults, and starting, which fixes
  // them.
  c.out_color_space = JCS_RGB;
  // As the tiled-picture reader decodes its tiles.
  c.dct_method = JDCT_IFAST;
  c.do_block_smoothing = FALSE;
  jpeg_start_decompress(&c);
  *w = (int)c.output_width;
  *h = (int)c.output_height;
  std::vector<uint8_t> v((size_t)*w * *h * 3);
  while (c.output_scanline < c.output_height) {
    JSAMPROW row = &v[(size_t)c.output_scanline * *w * 3];
    jpeg_read_scanlines(&c, &row, 1);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  return v;
}

struct Tile {
  int left, top, w, h;
  std::vector<uint8_t> jpeg;  // whole stream
};

// Low byte first, over bytes that must already exist: 640 is stored as 80 02 00 00 in hex.
inline void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  for (int k = 0; k < 4; k++) f[at + k] = (uint8_t)(v >> (8 * k));
}

// The file and, in *pTiles, each tile's whole JPEG stream.
inline std::vector<uint8_t> WriteTpg(int w, int h, int T, std::vector<Tile>* pTiles) {
  // Rounded up so that a partial tile counts: w = 600 with T = 256 gives 3 across, the last one 88
  // wide.
  const int across = (w + T - 1) / T, down = (h + T - 1) / T;
  pTiles->clear();
  for (int r = 0; r < down; r++)
    for (int c = 0; c < across; c++) {
      Tile t{c * T, r * T, std::min(T, w - c * T), std::min(T, h - r * T), {}};
      std::vector<uint8_t> rgb((size_t)t.w * t.h * 3);
      for (int y = 0; y < t.h; y++)
        for (int x = 0; x < t.w; x++) Pixel(t.left + x, t.top + y, &rgb[((size_t)y * t.w + x) * 3]);
      t.jpeg = EncodeJpeg(rgb, t.w, t.h);
      pTiles->push_back(t);
    }
  std::vector<uint8_t> f(52, 0);
  memcpy(f.data(), "TPG100a0", 8);
  Put32(f, 8, (uint32_t)T);
  Put32(f, 20, (uint32_t)w);
  Put32(f, 24, (uint32_t)h);
  Put32(f, 28, (uint32_t)across);
  Put32(f, 32, (uint32_t)down);
  Put32(f, 36, 52);
  Put32(f, 40, 0);
  Put32(f, 44, 10);
  // The whole table is reserved first, so f.size() below is the offset of the next tile's data:
  // with two tiles the first stream starts at 100.
  f.resize(52 + pTiles->size() * 24);
  for (size_t i = 0; i < pTiles->size(); i++) {
    const Tile& t = (*pTiles)[i];
    const size_t e = 52 + i * 24;
    Put32(f, e, (uint32_t)t.left);
    Put32(f, e + 4, (uint32_t)t.top);
    Put32(f, e + 8, (uint32_t)t.w);
    Put32(f, e + 12, (uint32_t)t.h);
    // Taken before the insert, which moves the end of the file.
    Put32(f, e + 16, (uint32_t)f.size());
    Put32(f, e + 20, (uint32_t)(t.jpeg.size() - 10));
    f.insert(f.end(), t.jpeg.begin() + 10, t.jpeg.end());
  }
  return f;
}

}  // namespace tpg_test
