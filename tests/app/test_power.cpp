// Power-off of the whole program: POWER held through the keypad FIFO shows
// "Shutdown in 2 seconds" after 1 s and "Shutdown in 1 seconds" after 2 s,
// "Shutting Down..." after 3 s, then the settings are saved and the process
// ends with status 10 once the key is let go. The shown screen is read from
// the framebuffer stand-in, written as PNG files and compared with the
// dialog drawn here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "graphics/g_bitmap.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_pixel.h"
#include "graphics/g_png.h"
#include "graphics/g_string.h"
#include "ui/u_dialog.h"
#include "app_support.h"
#include "pelvar_test.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int W = 800, H = 600;
constexpr size_t SCREEN_BYTES = (size_t)W * H * 2;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int SinceMs(Clock::time_point t0) {
  return (int)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

// The dialog of the shutdown overlay drawn here with marker colours: 1 the
// fill, 2 the frame, 3 the text, 0 outside.
std::vector<U32> ExpectedMarks(const char* text) {
  std::vector<U32> buf(SCREEN_BYTES / 4, 0);
  BITMAP header;
  BITMAP* bmp = G_BUFFERS_pCreateBitmap(W, H, &header, buf.data());
  const COLOR saved[3] = {gCOLOR_pcolColorTable[128], gCOLOR_pcolColorTable[130], gCOLOR_pcolColorTable[131]};
  gCOLOR_pcolColorTable[128] = 1;
  gCOLOR_pcolColorTable[130] = 2;
  gCOLOR_pcolColorTable[131] = 3;
  S32 width = (S32)G_STRING_u32GetWidth(std_16x17_font_def_ptr, text) + 14;
  if (width >= W - 2) width = W - 2;
  U_DIALOG_vDrawDialog(bmp, text, std_16x17_font_def_ptr, 2, (U16)width, nullptr, nullptr, JUSTIFICATION_CENTER,
                       JUSTIFICATION_CENTER);
  gCOLOR_pcolColorTable[128] = saved[0];
  gCOLOR_pcolColorTable[130] = saved[1];
  gCOLOR_pcolColorTable[131] = saved[2];
  return buf;
}

// The screen shows the dialog: every text pixel in one colour, every fill
// pixel in another.
bool ShowsDialog(std::vector<U32>& screen, std::vector<U32>& marks) {
  BITMAP hs, hm;
  BITMAP* s = G_BUFFERS_pCreateBitmap(W, H, &hs, screen.data());
  BITMAP* m = G_BUFFERS_pCreateBitmap(W, H, &hm, marks.data());
  long text = 0, textSame = 0, fill = 0, fillSame = 0;
  bool haveText = false, haveFill = false;
  COLOR t = 0, f = 0;
  for (int y = 0; y < H; y++) {
    for (int x = 0; x < W; x++) {
      const COLOR mark = G_PIXEL_colorGetLogicalPixel(m, x, y);
      const COLOR c = G_PIXEL_colorGetLogicalPixel(s, x, y);
      if (mark == 3) {
        if (!haveText) t = c, haveText = true;
        text++;
        textSame += c == t;
      } else if (mark == 1) {
        if (!haveFill) f = c, haveFill = true;
        fill++;
        fillSame += c == f;
      }
    }
  }
  return text > 50 && fill > 500 && t != f && textSame == text && fillSame * 100 >= fill * 98;
}

void SavePng(std::vector<U32>& screen, const std::string& path) {
  BITMAP h;
  G_PNG_bWriteBitmap(G_BUFFERS_pCreateBitmap(W, H, &h, screen.data()), path.c_str());
}

}  // namespace

TEST(Power, HeldPowerKeyCountsDownSavesAndPowersOff) {
  const std::string base = pelvar_test_base();
  AppProcess app(base, "nodisclaimer quit_sec 40");
  // The countdown is one of normal running: the key is pressed once the
  // system has started and the splash has had its time to go (a loaded
  // machine has still shown the splash 2 s after the first frame).
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 60000)) << app.Output();
  Sleep(2000);

  std::vector<U32> marks2 = ExpectedMarks("Shutdown in 2 seconds");
  std::vector<U32> marks1 = ExpectedMarks("Shutdown in 1 seconds");
  std::vector<U32> marksLast = ExpectedMarks("Shutting Down...");
  const std::string nvr = base + "/nvr_entries.dat";

  ASSERT_TRUE(app.Key(APP_KEY_POWER, 1));
  const auto t0 = Clock::now();
  struct Stage {
    std::vector<U32>* marks;
    int from, to;  // ms after the press in which the text must be seen
    const char* png;
  } stages[] = {
      {&marks2, 1150, 1900, "power_1s.png"},
      {&marks1, 2150, 2900, "power_2s.png"},
      {&marksLast, 3000, 3800, "power_3s.png"},
  };
  std::vector<U32> screen;
  // Nothing is shown before the first second: a look that a busy machine
  // made later than that proves nothing either way.
  Sleep(600);
  ASSERT_TRUE(app.ShownScreen(&screen));
  if (SinceMs(t0) < 1000) EXPECT_FALSE(ShowsDialog(screen, marks2)) << SinceMs(t0) << " ms after the press";
  for (const Stage& st : stages) {
    while (SinceMs(t0) < st.from) Sleep(10);
    // The last text is shown only until the display task blanks the screen
    // at the end of the shutdown walk: look without pausing.
    const int pause = st.marks == &marksLast ? 0 : 30;
    bool seen = false;
    while (!seen && SinceMs(t0) < st.to) {
      seen = app.ShownScreen(&screen) && ShowsDialog(screen, *st.marks);
      if (!seen && pause > 0) Sleep(pause);
    }
    SavePng(screen, base + "/" + st.png);
    std::error_code ec;
    std::filesystem::copy_file(base + "/" + st.png, std::string(PELVAR_BINARY_DIR) + "/" + st.png,
                               std::filesystem::copy_options::overwrite_existing, ec);
    EXPECT_TRUE(seen) << st.png;
  }
  // The power-off waits for the key to be let go.
  Sleep(300);
  EXPECT_EQ(app.Wait(0), -1);
  ASSERT_TRUE(app.Key(APP_KEY_POWER, 0));
  EXPECT_EQ(app.Wait(15000), 10) << app.Output();
  const std::string out = app.Output();
  EXPECT_NE(out.find("status 10"), std::string::npos) << out;
  // The shutdown walk ran (the NVRAM task, asked last, saves the settings)
  // before the power-off.
  const size_t down = out.find("keyboard: power down");
  ASSERT_NE(down, std::string::npos) << out;
  EXPECT_LT(down, out.find("status 10"));
  EXPECT_TRUE(std::filesystem::exists(nvr));
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

// Terrain mode and the side image's readouts have no slot in the setting
// files; they are saved at power-off in a file of their own and come back at
// the next start (a start on the factory defaults would save those again).
TEST(Power, MenuSettingsWithoutSlotSurvivePowerOff) {
  const std::string base = pelvar_test_base();
  const std::string menu = base + "/nvr_menu.dat";
  auto record = [](const char* id, U32 v) {
    std::string r(id, 4);
    for (int i = 0; i < 4; i++) r += (char)(v >> (8 * i));
    return r;
  };
  auto read = [&menu] {
    std::string s;
    if (FILE* f = fopen(menu.c_str(), "rb")) {
      char buf[256];
      const size_t n = fread(buf, 1, sizeof buf, f);
      s.assign(buf, n);
      fclose(f);
    }
    return s;
  };
  {
    AppProcess app(base, "nodisclaimer quit_sec 60");
    ASSERT_TRUE(WaitForSplash(app)) << app.Output();
    EXPECT_EQ(AppPowerOff(app), 10) << app.Output();
    EXPECT_EQ(app.Output().find("FKTM has no slot"), std::string::npos);
  }
  EXPECT_EQ(read(), record("FKTM", 0) + record("FKRO", 1));
  // What choosing terrain mode on and the readouts off leaves.
  {
    FILE* f = fopen(menu.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string changed = record("FKTM", 1) + record("FKRO", 0);
    fwrite(changed.data(), 1, changed.size(), f);
    fclose(f);
  }
  {
    AppProcess app(base, "nodisclaimer quit_sec 60");
    ASSERT_TRUE(WaitForSplash(app)) << app.Output();
    EXPECT_EQ(AppPowerOff(app), 10) << app.Output();
  }
  EXPECT_EQ(read(), record("FKTM", 1) + record("FKRO", 0));
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
