// The pilot-book page and the panoramic photo of a port: card names that
// would leave the card's charts folder are refused, and a photo is shown
// only when the decoder takes it and it is no larger than 8192 x 8192.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/g_pixel.h"
#include "overlay/t_nav_ibrf.h"
#include "overlay/t_nav_info.h"
#include "overlay/t_nav_info_pilot.h"
#include "pelvar_task_test.h"
#include "pilotbook/t_html.h"
#include "platform/dd_board.h"
#include "system/h_memory.h"

namespace pilot_test {

TEST(PilotBook, PagePathsStayInTheChartsFolder) {
  struct Case {
    const char* entry;
    const char* path;  // null: refused
  } cases[] = {
      {"a\\b.htm", "marovia/charts/pba/b.htm"},
      {"port.htm", "marovia/charts/pbport.htm"},
      {"../x", nullptr},
      {"..\\x", nullptr},
      {"a/../../x", nullptr},
      {"a/./b", nullptr},
      {"/etc/passwd", nullptr},
      {"\\etc\\passwd", nullptr},
      {"c:x.htm", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    char out[NAV_INFO_PATH_SIZE] = "unchanged";
    EXPECT_EQ(T_NAV_INFO_bPilotBookPath(c.entry, out, sizeof out) != FALSE, c.path != nullptr) << c.entry;
    EXPECT_STREQ(out, c.path != nullptr ? c.path : "unchanged") << c.entry;
  }
  // The whole path must fit 127 bytes with its NUL.
  const std::string fits(NAV_INFO_PATH_SIZE - 1 - 17, 'a'), over(NAV_INFO_PATH_SIZE - 17, 'a');
  char out[NAV_INFO_PATH_SIZE];
  EXPECT_TRUE(T_NAV_INFO_bPilotBookPath(fits.c_str(), out, sizeof out));
  EXPECT_EQ(strlen(out), (size_t)NAV_INFO_PATH_SIZE - 1);
  EXPECT_FALSE(T_NAV_INFO_bPilotBookPath(over.c_str(), out, sizeof out));

  struct Folder {
    const char* folder;
    const char* out;
  } folders[] = {{"MAROVIA\\CHARTS\\PAN", "MAROVIA/CHARTS/PAN"}, {"", ""}, {"MAROVIA\\..\\..", nullptr}, {"/mnt", nullptr}};
  for (const Folder& f : folders) {
    char o[NAV_INFO_PATH_SIZE + 1] = "unchanged";
    EXPECT_EQ(T_NAV_INFO_bPhotoFolder(f.folder, o, sizeof o) != FALSE, f.out != nullptr) << f.folder;
    if (f.out != nullptr) {
      EXPECT_STREQ(o, f.out);
    }
  }
}

TEST(PilotBook, TheURLNamesTheCardOfTheDevice) {
  pelvar_test_base();
  struct Case {
    HTML_DEVICE device;
    const char* url;
  } cases[] = {{HTML_DEVICE_MMC0, "file:///mnt/mmc0/marovia/charts/pba/b.htm"},
               {HTML_DEVICE_MMC1, "file:///mnt/mmc1/marovia/charts/pba/b.htm"},
               {HTML_DEVICE_NONE, nullptr}};
  for (const Case& c : cases) {
    char* url = T_HTML_psMakeURL("file", nullptr, c.device, "marovia/charts/pba/b.htm");
    if (c.url == nullptr) {
      EXPECT_EQ(url, nullptr);
      continue;
    }
    ASSERT_NE(url, nullptr);
    EXPECT_STREQ(url, c.url);
    H_MEMORY_vFree(url);
  }
}

// A w x h JPEG at the board path, each pixel's red, green and blue from
// rgb(x, y), by default a colour gradient.
using PIXEL_FN = void (*)(int x, int y, int w, int h, JSAMPLE* rgb);
void Gradient(int x, int y, int w, int h, JSAMPLE* rgb) {
  rgb[0] = (JSAMPLE)(x * 255 / (w > 1 ? w - 1 : 1));
  rgb[1] = (JSAMPLE)(y * 255 / (h > 1 ? h - 1 : 1));
  rgb[2] = 128;
}
void WriteJpeg(const std::string& board, int w, int h, PIXEL_FN rgb = Gradient) {
  const std::string host = DD_BOARD_sPath(board.c_str());
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  FILE* f = fopen(host.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = (JDIMENSION)w;
  c.image_height = (JDIMENSION)h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row((size_t)w * 3);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) rgb(x, y, w, h, &row[(size_t)x * 3]);
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  fclose(f);
}

class Photo : public PelvarDatabaseTest {
 protected:
  void TearDown() override {
    T_NAV_INFO_vReset();
    PelvarDatabaseTest::TearDown();
  }
};

TEST_F(Photo, ShownWhenDecodedAndNoLargerThan8192Square) {
  const std::string dir = "/mnt/mmc0/MAROVIA/CHARTS/PAN/";
  WriteJpeg(dir + "7_wide.jpg", 8193, 8);
  WriteJpeg(dir + "7_edge.jpg", 8192, 8);
  WriteJpeg(dir + "7_pic.jpg", 1600, 1200);
  const std::string bad = DD_BOARD_sPath((dir + "7_bad.jpg").c_str());
  FILE* f = fopen(bad.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("not a picture", f);
  fclose(f);
  struct Case {
    const char* name;
    bool shown;
  } cases[] = {{"7_wide.jpg", false}, {"7_bad.jpg", false}, {"7_missing.jpg", false}, {"7_edge.jpg", true},
               {"7_pic.jpg", true}};
  for (const Case& c : cases) {
    T_NAV_INFO_vSetup(TRUE, TRUE);
    EXPECT_EQ(T_NAV_INFO_bLoadPhoto((dir + c.name).c_str()) != FALSE, c.shown) << c.name;
    EXPECT_EQ(T_NAV_INFO_bPhotoPresent() != FALSE, c.shown) << c.name;
    if (c.shown) {
      EXPECT_STREQ(T_NAV_INFO_pcPhotoName(), (dir + c.name).c_str());
    }
  }
  // The last one, scaled to the screen: red grows to the right, green upwards
  // from the top row.
  const BITMAP* b = T_NAV_INFO_pPhotoBitmap();
  ASSERT_NE(b, nullptr);
  const COLOR left = G_PIXEL_colorGetPhysicalPixel(b, 5, 300), right = G_PIXEL_colorGetPhysicalPixel(b, 795, 300);
  const COLOR top = G_PIXEL_colorGetPhysicalPixel(b, 400, 5), bottom = G_PIXEL_colorGetPhysicalPixel(b, 400, 595);
  EXPECT_LT(G_COLOR_u32Red(left), 3u);
  EXPECT_GT(G_COLOR_u32Red(right), 28u);
  EXPECT_LT(G_COLOR_u32Green(top), 6u);
  EXPECT_GT(G_COLOR_u32Green(bottom), 57u);

  // Not in photo mode: nothing is loaded.
  T_NAV_INFO_vSetup(FALSE, TRUE);
  EXPECT_FALSE(T_NAV_INFO_bLoadPhoto((dir + "7_pic.jpg").c_str()));
}

// The photo on the screen against ImageMagick's resize of the same JPEG to
// the screen's size, both in the screen's 5-6-5 colours: above 30 dB. The
// picture has a sky, a shore line and water with ripples a few screen
// pixels long, as a harbour photo has.
void Harbour(int x, int y, int w, int h, JSAMPLE* rgb) {
  const double u = (double)x / w, v = (double)y / h;
  const double shore = 0.45 + 0.05 * std::sin(u * 9.0);
  double r, g, b;
  if (v < shore) {
    r = 120 + 80 * v;
    g = 160 + 60 * v;
    b = 235 - 20 * v;
  } else {
    const double ripple = 25 * std::sin(x * 0.21 + 7 * std::sin(y * 0.05)) * std::sin(y * 0.33);
    r = 30 + 40 * u + ripple;
    g = 80 + 50 * (v - shore) + ripple;
    b = 110 + 60 * (1 - u) + ripple;
  }
  const double mast = std::fabs(u - 0.62) < 0.004 && v > 0.2 && v < 0.5 ? 1.0 : 0.0;  // a mast, a few pixels wide
  rgb[0] = (JSAMPLE)std::clamp(r * (1 - mast) + 240 * mast, 0.0, 255.0);
  rgb[1] = (JSAMPLE)std::clamp(g * (1 - mast) + 240 * mast, 0.0, 255.0);
  rgb[2] = (JSAMPLE)std::clamp(b * (1 - mast) + 240 * mast, 0.0, 255.0);
  (void)h;
}

TEST_F(Photo, MatchesImageMagicksResizeAbove30dB) {
  if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const std::string name = "/mnt/mmc0/MAROVIA/CHARTS/PAN/9_harbour.jpg";
  WriteJpeg(name, 2000, 1100, Harbour);
  T_NAV_INFO_vSetup(TRUE, TRUE);
  ASSERT_TRUE(T_NAV_INFO_bLoadPhoto(name.c_str()));
  const BITMAP* b = T_NAV_INFO_pPhotoBitmap();
  ASSERT_NE(b, nullptr);
  const int w = (int)G_SCREEN_PIXELS_WIDE, h = (int)G_SCREEN_PIXELS_HIGH;
  const std::string command = "convert '" + DD_BOARD_sPath(name.c_str()) + "' -resize " + std::to_string(w) + "x" +
                              std::to_string(h) + "! -depth 8 rgb:-";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::vector<unsigned char> im((size_t)w * h * 3);
  const size_t got = fread(im.data(), 1, im.size(), p);
  pclose(p);
  ASSERT_EQ(got, im.size()) << command;
  // Each channel cut to the screen's bits as the unit cuts its colours, and
  // widened back to 0..255.
  const auto widen = [](unsigned q, int bits) { return (double)(q * 255 / ((1u << bits) - 1)); };
  const auto shown = [&](unsigned v, int bits) { return widen(v >> (8 - bits), bits); };
  double squares = 0;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const COLOR c = G_PIXEL_colorGetPhysicalPixel(b, x, y);
      const unsigned char* m = &im[((size_t)y * w + x) * 3];
      const double d[3] = {widen(G_COLOR_u32Red(c), 5) - shown(m[0], 5), widen(G_COLOR_u32Green(c), 6) - shown(m[1], 6),
                           widen(G_COLOR_u32Blue(c), 5) - shown(m[2], 5)};
      squares += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    }
  }
  const double mse = squares / ((double)w * h * 3);
  const double psnr = mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
  EXPECT_GT(psnr, 30.0) << "mean square error " << mse;
  RecordProperty("psnr_db", std::to_string(psnr));
  std::printf("photo against ImageMagick's resize: %.1f dB\n", psnr);
}

}  // namespace pilot_test
