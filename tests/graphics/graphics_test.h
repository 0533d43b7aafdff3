// Helpers of the drawing tests: bitmaps on vectors, small text pictures of
// what was drawn, PNG files of it for people to look at, and a watch on calls
// that must return.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "graphics/g_graphics.h"
#include "graphics/g_png.h"

namespace gtest_graphics {

// A bitmap whose buffer is a vector of exactly the pixels it needs, so that
// the address sanitizer sees any write outside it.
struct TestBitmap {
  std::vector<U32> words;
  BITMAP bm;
  TestBitmap(U32 width, U32 height, COLOR fill = 0x0000)
      : words((size_t)((width + 1) & ~1u) * ((height + 1) & ~1u) / 2) {
    G_BUFFERS_pCreateBitmap(width, height, &bm, words.empty() ? nullptr : words.data());
    if (!words.empty()) G_BMP_vSet(&bm, fill);
  }
  TestBitmap(const TestBitmap&) = delete;
  TestBitmap& operator=(const TestBitmap&) = delete;
  BITMAP* operator->() { return &bm; }
  BITMAP* get() { return &bm; }
  COLOR at(PIXEL x, PIXEL y) const { return G_PIXEL_colorGetLogicalPixel(&bm, x, y); }
  // Pixels of the drawing area that differ from colour c.
  int countNot(COLOR c) const {
    int n = 0;
    for (S32 y = 0; y < bm.pixels_high; y++)
      for (S32 x = 0; x < bm.pixels_wide; x++) n += at(x, y) != c;
    return n;
  }
  int count(COLOR c) const {
    int n = 0;
    for (S32 y = 0; y < bm.pixels_high; y++)
      for (S32 x = 0; x < bm.pixels_wide; x++) n += at(x, y) == c;
    return n;
  }
};

// Draws icons through a palette of the test's own while it lives, then
// gives the icon palette back to the program's (colour table entries 80 to
// 95), so that no later drawing reads the test's palette once it is gone.
struct IconPalette {
  explicit IconPalette(const COLOR* pcolPalette) { G_ICON_vSetIconPalette(pcolPalette); }
  ~IconPalette() { G_ICON_vSetIconPalette(gCOLOR_pcolColorTable + 80); }
  IconPalette(const IconPalette&) = delete;
  IconPalette& operator=(const IconPalette&) = delete;
};

// The drawing area as text, top row first, one line per row: '.' for the
// background colour, the mapped character for a listed colour, '?' otherwise.
inline std::string sPicture(const BITMAP* p, COLOR background, const std::map<COLOR, char>& legend) {
  std::string s;
  for (S32 y = p->pixels_high - 1; y >= 0; y--) {
    for (S32 x = 0; x < p->pixels_wide; x++) {
      COLOR c = G_PIXEL_colorGetLogicalPixel(p, x, y);
      auto it = legend.find(c);
      s += c == background ? '.' : (it != legend.end() ? it->second : '?');
    }
    s += '\n';
  }
  return s;
}

inline std::string sPicture(const BITMAP* p, COLOR background, COLOR ink) {
  return sPicture(p, background, {{ink, '#'}});
}

// Writes the bitmap as <build folder>/graphics_pictures/<name>.png.
inline void vSavePicture(const BITMAP* p, const std::string& name) {
  std::string dir = std::string(PELVAR_BINARY_DIR) + "/graphics_pictures";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  EXPECT_TRUE(G_PNG_bWriteBitmap(p, (dir + "/" + name + ".png").c_str()));
}

// Runs f on another thread; fails and ends the test program when it does
// not return within the time (a wait that never ends).
inline void vWithin(std::function<void()> f, int seconds) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread([f, done] {
    f();
    *done = true;
  }).detach();
  for (int i = 0; i < seconds * 100 && !*done; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!*done) {
    ADD_FAILURE() << "the call did not return";
    _exit(1);
  }
}

constexpr COLOR WHITE = 0xFFFF;
constexpr COLOR BLACK = 0x0000;
constexpr COLOR RED = 0xF800;
constexpr COLOR GREEN = 0x07E0;
constexpr COLOR BLUE = 0x001F;

}  // namespace gtest_graphics
