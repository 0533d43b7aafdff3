// The pilot-book page and the panoramic photo of a port: card names that
// would leave the card's charts folder are refused, and a photo is shown
// only when the decoder takes it, it is no larger than 8192 x 8192 and its
// pixels fit the image toolkit's 3 MiB load buffer.
#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "chart/t_chart_3d.h"
#include "chartgen/chartgen_card.h"
#include "graphics/g_pixel.h"
#include "overlay/t_nav_ibrf.h"
#include "overlay/t_nav_info.h"
#include "overlay/t_nav_info_pilot.h"
#include "pelvar_task_test.h"
#include "pilotbook/t_html.h"
#include "platform/dd_board.h"
#include "kernel/h_memory.h"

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
      {"\\ports\\1.pbp", "marovia/charts/pb/ports/1.pbp"},
      {"/etc/passwd", "marovia/charts/pb/etc/passwd"},  // the folder's own separator: still inside it
      {"//etc/passwd", nullptr},
      {"\\..\\x", nullptr},
      {"/", nullptr},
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
               {HTML_DEVICE_UNDEF, nullptr}};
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
using PIXEL_FN = void (*)(int x, int y, int w, int h, uint8_t* rgb);
void Gradient(int x, int y, int w, int h, uint8_t* rgb) {
  rgb[0] = (uint8_t)(x * 255 / (w > 1 ? w - 1 : 1));
  rgb[1] = (uint8_t)(y * 255 / (h > 1 ? h - 1 : 1));
  rgb[2] = 128;
}
void WriteJpeg(const std::string& board, int w, int h, PIXEL_FN rgb = Gradient) {
  const std::string host = DD_BOARD_sPath(board.c_str());
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::string error;
  ASSERT_TRUE(chartgen::WriteJpeg(host, w, h, 95, rgb, &error)) << error;
}

class Photo : public PelvarDatabaseTest {
 protected:
  // The image toolkit's load buffer and caches, as the platform's set-up
  // gives them at start: a JPEG photo is decoded whole into its 3 MiB.
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    T_CHART_3D_vInitImageToolkit();
  }
  void TearDown() override {
    T_NAV_INFO_vReset();
    PelvarDatabaseTest::TearDown();
  }
};

TEST_F(Photo, ShownWhenDecodedAndNoLargerThan8192Square) {
  const std::string dir = "/mnt/mmc0/MAROVIA/CHARTS/PAN/";
  WriteJpeg(dir + "7_wide.jpg", 8193, 8);
  WriteJpeg(dir + "7_edge.jpg", 8192, 8);
  WriteJpeg(dir + "7_pic.jpg", 1024, 768);
  WriteJpeg(dir + "7_big.jpg", 1024, 1025);  // 3 bytes a pixel: past the load buffer
  const std::string bad = DD_BOARD_sPath((dir + "7_bad.jpg").c_str());
  FILE* f = fopen(bad.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("not a picture", f);
  fclose(f);
  struct Case {
    const char* name;
    bool shown;
  } cases[] = {{"7_wide.jpg", false}, {"7_bad.jpg", false}, {"7_missing.jpg", false}, {"7_big.jpg", false},
               {"7_edge.jpg", true},   {"7_pic.jpg", true}};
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
// picture is the card generator's harbour: a sky, a shore line and water
// with ripples a few screen pixels long, as a harbour photo has.
TEST_F(Photo, MatchesImageMagicksResizeAbove30dB) {
  if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const std::string name = "/mnt/mmc0/MAROVIA/CHARTS/PAN/9_harbour.jpg";
  WriteJpeg(name, 1024, 563, chartgen::HarbourPixel);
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
