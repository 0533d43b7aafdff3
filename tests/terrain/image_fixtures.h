// Pictures for the image tests: a synthetic photo, PNM files for the Debian
// tools that make and judge the fixtures (cjpeg, djpeg, opj_compress,
// opj_decompress), and buffers that end at a guard page so that a write one
// byte past them stops the test.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "pelvar_test.h"

namespace image_test {

// A picture with smooth areas, edges and fine detail: width x height x
// components bytes.
inline std::vector<uint8_t> Photo(int width, int height, int components) {
  std::vector<uint8_t> v((size_t)width * height * components);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      uint8_t* p = &v[((size_t)y * width + x) * components];
      const int ring = ((x - width / 3) * (x - width / 3) + (y - height / 2) * (y - height / 2)) / 97;
      const uint8_t c[3] = {(uint8_t)(x * 255 / (width > 1 ? width - 1 : 1)), (uint8_t)((ring & 1) ? 200 : 60),
                            (uint8_t)(y * 255 / (height > 1 ? height - 1 : 1) ^ ((x / 16) & 1) * 40)};
      if (components == 1)
        p[0] = (uint8_t)((c[0] + c[1] + c[2]) / 3);
      else
        for (int k = 0; k < 3; k++) p[k] = c[k];
    }
  return v;
}

// A binary PGM (1 component) or PPM (3); maxval 65535 writes 16-bit samples
// (each 8-bit value times 257).
inline std::string WritePnm(const std::string& path, int width, int height, int components,
                            const std::vector<uint8_t>& pixels, int maxval = 255) {
  std::ofstream f(path, std::ios::binary);
  f << (components == 1 ? "P5" : "P6") << "\n" << width << " " << height << "\n" << maxval << "\n";
  if (maxval == 255) {
    f.write(reinterpret_cast<const char*>(pixels.data()), (std::streamsize)pixels.size());
  } else {
    for (uint8_t b : pixels) {
      const char two[2] = {(char)b, (char)b};
      f.write(two, 2);
    }
  }
  return path;
}

// A binary 8-bit PGM or PPM: its pixels, size and components (empty when it
// cannot be read).
inline std::vector<uint8_t> ReadPnm(const std::string& path, int* width, int* height, int* components) {
  const std::string all = pelvar_test_read(path);
  std::istringstream in(all);
  std::string magic;
  int values[3] = {0, 0, 0};
  in >> magic;
  for (int& v : values) {
    while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
    in >> v;
  }
  in.get();
  *width = values[0];
  *height = values[1];
  const int maxval = values[2];
  *components = magic == "P5" ? 1 : magic == "P6" ? 3 : 0;
  if (*components == 0 || maxval != 255 || *width <= 0 || *height <= 0) return {};
  const size_t n = (size_t)*width * *height * *components;
  const size_t at = (size_t)in.tellg();
  if (at + n > all.size()) return {};
  return std::vector<uint8_t>(all.begin() + (long)at, all.begin() + (long)(at + n));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  const std::string s = pelvar_test_read(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

// libjpeg's decode of a tile at 1/den as the tiled-picture reader makes it:
// fast integer DCT, block smoothing off; 3 components.
inline std::vector<uint8_t> DecodeTile(const std::vector<uint8_t>& jpeg, int den, int* w, int* h) {
  jpeg_decompress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, jpeg.data(), (unsigned long)jpeg.size());
  jpeg_read_header(&c, TRUE);
  c.scale_num = 1;
  c.scale_denom = (unsigned)den;
  c.dct_method = JDCT_IFAST;
  c.do_block_smoothing = FALSE;
  jpeg_start_decompress(&c);
  *w = (int)c.output_width;
  *h = (int)c.output_height;
  std::vector<uint8_t> out((size_t)*w * *h * 3);
  while (c.output_scanline < c.output_height) {
    JSAMPROW row = &out[(size_t)c.output_scanline * *w * 3];
    jpeg_read_scanlines(&c, &row, 1);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  return out;
}

// RGB565 of a 24-bit pixel.
inline uint16_t Pack565(const uint8_t* p) { return (uint16_t)(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3)); }

// n bytes whose end touches a page the process may not touch.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(size_t n) : n_(n) {
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    pages_ = (n + page - 1) / page * page + page;
    base_ = static_cast<uint8_t*>(mmap(nullptr, pages_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(base_ + pages_ - page, page, PROT_NONE);
    data_ = base_ + pages_ - page - n;
  }
  ~GuardedBuffer() { munmap(base_, pages_); }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;
  uint8_t* data() { return data_; }
  size_t size() const { return n_; }

 private:
  size_t n_, pages_;
  uint8_t* base_;
  uint8_t* data_;
};

}  // namespace image_test
