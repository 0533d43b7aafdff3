// The 2D sonar views of the whole program with the fake coprocessor's lake:
// the full-screen view (the bottom at the lake's depth on the strip and in
// the picture, echoes in the water column only where the lake has fish,
// bait or weed, depth labels on their rows, the colour bar), the zoom view and the dual-beam view, and
// the shown view kept over a power-off.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app_support.h"
#include "pelvar_test.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel.h"
#include "graphics/g_string.h"
#include "sonar/s_lake.h"
#include "sonarview/t_n_history_draw.h"
#include "sonarview/t_n_history_palette.h"

namespace {

constexpr int kBar = 105;     // the readout row under the picture
constexpr int kH = 600 - kBar;  // the sonar height
constexpr double kMetresPerSample = 26 * (1463 * 0.0000005);

double Now() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// The colour most rows of a column have: the picture's background.
Rgb Background(const Picture& p, unsigned x) {
  std::map<int, int> n;
  for (unsigned row = 0; row < (unsigned)kH; row++) {
    const Rgb c = p.At(x, row);
    n[(c.r << 16) | (c.g << 8) | c.b]++;
  }
  const auto best = std::max_element(n.begin(), n.end(), [](auto& a, auto& b) { return a.second < b.second; });
  return {best->first >> 16, (best->first >> 8) & 0xFF, best->first & 0xFF};
}

// Whether the text stands in the picture in the readout text colour with
// its baseline at frame row y (counted up from the bottom) and its left edge
// at x: every pixel of its glyphs in that colour, and not every pixel of
// its cell.
bool TextAt(const Picture& p, const char* text, const FONT_DEF* font, int x, int y) {
  const U32 w = G_STRING_u32GetWidth(font, text), h = G_FONTS_u32GetHeight(font);
  std::vector<U32> words(((w + 1) & ~1u) * ((h + 1) & ~1u) / 2 + 2);
  BITMAP bm;
  G_BUFFERS_pCreateBitmap(w, h, &bm, words.data());
  POINT at = {0, (S32)G_FONTS_u32GetDescenderHeight(font)};
  G_STRING_vPut(&bm, 0xFFFF, &at, font, text);
  const Rgb ink = Expand(gCOLOR_pcolColorTable[131]);
  const int top = 599 - (y - (int)G_FONTS_u32GetDescenderHeight(font) + (int)h - 1);
  int nInk = 0, nOther = 0;
  for (U32 r = 0; r < h; r++)
    for (U32 c = 0; c < w; c++) {
      const int px = x + (int)c, row = top + (int)r;
      const bool bInk = G_PIXEL_colorGetLogicalPixel(&bm, (S32)c, (S32)(h - 1 - r)) != 0;
      if (px < 0 || px >= 800 || row < 0 || row >= 600) {
        if (bInk) return false;
        continue;
      }
      const bool bSame = p.At((unsigned)px, (unsigned)row) == ink;
      if (bInk && !bSame) return false;
      if (bInk) nInk++;
      if (!bInk && !bSame) nOther++;
    }
  return nInk > 0 && nOther > 0;
}

// The lower range digits of the scale right-aligned to column right on the
// window's bottom row: the range 0 to L on screen.
int LowerRange(const Picture& p, int right) {
  for (int L = 300; L >= 3; L--) {  // "15" before "5"
    const std::string t = std::to_string(L);
    const int w = (int)G_STRING_u32GetWidth(f15x21_font_def_ptr, t.c_str());
    if (TextAt(p, t.c_str(), f15x21_font_def_ptr, right - w + 1, kBar + 1)) return L;
  }
  return -1;
}

// VIEW tapped until the full-screen 2D view is on screen (its colour bar at
// the right edge), at most taps times: the transducer's imaging views come
// before it.
bool ToFull2DView(AppProcess& app) {
  const bool b = AppToFull2DView(app);
  KeepPng(app, "sonar_view_looked_at.png");
  return b;
}

}  // namespace

// The full-screen view and the cursor are looked at on one unit past its
// first start's quick setup, started by the first of them and stopped by the
// last: starting it costs more than the looking. The zoom and saved-view
// case, with its power-off and restart, has units of its own and comes after.
class SonarViews : public ::testing::Test {
 protected:
  // The shared unit; nullptr (and a failure) when it did not get past the
  // quick setup.
  static AppProcess* Started() {
    if (!s_app) {
      const std::string base = pelvar_test_base();
      NoTemperatureSensors(base);
      s_app = std::make_unique<AppProcess>(base, "nodisclaimer splash_ms 1000");
      s_bStarted = AppPastQuickSetupWithSonar(*s_app);
    }
    EXPECT_TRUE(s_bStarted) << "the shared unit did not get past the quick setup";
    return s_bStarted ? s_app.get() : nullptr;
  }
  // Stops the shared unit, which ends as a unit should.
  static void StopShared() {
    AppStopShared(s_app);
  }
  static void TearDownTestSuite() { StopShared(); }

 private:
  static inline std::unique_ptr<AppProcess> s_app;
  static inline bool s_bStarted = false;
};
PELVAR_TEST_ONE_PROCESS_SUITE(SonarViews);

TEST_F(SonarViews, FullScreenShowsTheLake) {
  AppProcess* pApp = Started();
  ASSERT_NE(pApp, nullptr);
  AppProcess& app = *pApp;
  const std::string base = app.base;
  ASSERT_TRUE(ToFull2DView(app)) << "no full-screen 2D view";
  const double t0 = Now();
  AppSleep(25000);
  // Until the picture holds the bottom (the automatic range has followed
  // it down), at most half a minute more.
  Picture p;
  double t1 = Now();
  for (int i = 0; i < 15; i++) {
    t1 = Now();
    KeepPng(app, "sonar_2d_full.png");
    ASSERT_TRUE(p.Load(base + "/sonar_2d_full.png"));
    const int range = LowerRange(p, 696);
    const Rgb bg = Background(p, 640);
    int filled = 0;
    for (int r = 0; range > 0 && r < kH; r++)
      if (!(p.At(640, (unsigned)r) == bg) && !(p.At(640, (unsigned)r) == p.At(20, (unsigned)r))) filled++;
    if (filled >= 3) break;
    AppSleep(2000);
  }

  // The colour bar: 15-row cells of the palette's colours 31 down to 1 at
  // columns 769 to 798, the divider left of it, the picture up to 696.
  const COLOR* palette = T_N_HISTORY_pc2DPalette(1);
  for (int k = 0; k < 31; k++) {
    EXPECT_EQ(p.At(770, 15 * k + 7), Expand(palette[31 - k])) << "cell " << k;
    EXPECT_EQ(p.At(798, 15 * k + 7), Expand(palette[31 - k])) << "cell " << k;
  }
  EXPECT_EQ(p.At(767, 300), Expand(gCOLOR_pcolColorTable[131])) << "the colour bar's divider";
  EXPECT_NE(p.At(766, 300), p.At(767, 300));

  // The scale and the depth lines of the range on screen.
  // Auto range may change between screens: each screen's bottom is read in
  // that screen's own range.
  int L = LowerRange(p, 696);
  ASSERT_GT(L, 0) << "no lower range digits ending at column 696";
  EXPECT_TRUE(TextAt(p, "0", f15x21_font_def_ptr, 696 - (int)G_STRING_u32GetWidth(f15x21_font_def_ptr, "0") + 1, 578))
      << "the upper range digits";
  int labels = 0;
  for (U32 k = 3; k >= 1; k--) {
    const U32 v = u32DepthLineTenths(k, 3, 0, (U32)L, kH);
    const S32 y = s32DepthLineRow(v, 0, (U32)L, kH, kBar);
    const unsigned lineRow = (unsigned)(599 - y);
    EXPECT_EQ(p.At(20, lineRow), p.At(300, lineRow)) << "line " << v;
    EXPECT_NE(p.At(20, lineRow), p.At(20, lineRow - 3)) << "line " << v;
    char text[16];
    vDepthLineLabel(v, text, sizeof text);
    const int w = (int)G_STRING_u32GetWidth(std_11x14_font_def_ptr, text);
    EXPECT_TRUE(TextAt(p, text, std_11x14_font_def_ptr, 696 - w + 1, y - 7)) << "label " << text;
    labels++;
  }
  EXPECT_EQ(labels, 3);

  // The bottom at the lake's depth (where its echo begins): on the
  // real-time strip, the newest ping (of the last second), and in the
  // picture's newest columns (of the last 15 seconds, as slowly as columns
  // come on a loaded machine).
  auto lakeDepths = [&](double seconds, double* lo, double* hi) {
    *lo = 1e9;
    *hi = 0;
    for (double t = t1 - seconds; t <= t1; t += 0.05) {
      const U32 counter = static_cast<U32>(static_cast<U64>(t * 20) % S_LAKE_TRACK_LENGTH);
      const double d = S_LAKE_u32Sample(S_LAKE_fDepth(counter, 1, nullptr, nullptr), 1463) * kMetresPerSample;
      *lo = std::min(*lo, d);
      *hi = std::max(*hi, d);
    }
  };
  // The bottom: the start of the column's longest run (at least three
  // rows) off the background below 1 m; a fish arch above it is shorter.
  auto bottomAt = [&](unsigned xb) {
    const Rgb bg = Background(p, xb);
    int best = -1, bestLength = 2;
    for (int r = (int)(kH * 1.0 / L); r < kH;) {
      int e = r;
      while (e < kH && !(p.At(xb, (unsigned)e) == bg)) e++;
      if (e - r > bestLength) {
        best = r;
        bestLength = e - r;
      }
      r = e + 1;
    }
    return best < 0 ? -1.0 : best * (double)L / kH;
  };
  double lo = 0, hi = 0;
  lakeDepths(15.0, &lo, &hi);
  const double fPicture = bottomAt(640);
  // The picture's edge is where the echo first passes the colour table's
  // lower clip, a little below where it begins.
  EXPECT_GE(fPicture, lo - 0.25 - 0.03 * lo) << "the picture";
  EXPECT_LE(fPicture, hi + 0.5 + 0.05 * hi) << "the picture";
  const double depth = fPicture;

  // Echoes between 1 m and half a metre above the bottom: each at a depth
  // where the lake had something (fish, bait, weed) while it was on screen.
  std::vector<bool> lake(4000, false);
  std::vector<U8> samples(4000);
  U32 seed = 1, lakeWater = 0;
  for (double t = t0 - 10; t <= t1; t += 0.05) {
    const U32 counter = static_cast<U32>(static_cast<U64>(t * 20) % S_LAKE_TRACK_LENGTH);
    S_LAKE_vPing(counter, 1, 1463, samples.data(), (U32)samples.size(), &seed);
    for (U32 s = 0; s < samples.size(); s++)
      if (samples[s] >= 40) lake[s] = true;
    // Pings surely on screen (a column a ping: 640 columns hold half a
    // minute) with a fish in the water column: an echo stronger than weed,
    // bait or thermocline, below the surface clutter.
    const U32 top = S_LAKE_u32Sample(1.5f, 1463);
    const U32 above = S_LAKE_u32Sample(S_LAKE_fDepth(counter, 1, nullptr, nullptr) - 0.5f, 1463);
    if (t >= t1 - 25 && t <= t1 - 1 && above > top &&
        *std::max_element(samples.begin() + top, samples.begin() + above) >= 100)
      lakeWater++;
  }
  auto lakeNear = [&](double metres) {
    const int s = (int)(metres / kMetresPerSample);
    for (int d = -25; d <= 25; d++)
      if (s + d >= 0 && s + d < (int)lake.size() && lake[(size_t)(s + d)]) return true;
    return false;
  };
  // Echoes between 1.5 m and half a metre above each column's own bottom.
  int echoes = 0, matched = 0, water = 0;
  for (unsigned xx = 0; xx <= 640; xx += 2) {
    const Rgb bgx = Background(p, xx);
    const double fColumnBottom = bottomAt(xx);
    for (int r = (int)(kH * 1.0 / L); r < (int)(kH * (depth - 0.5) / L); r++) {
      const Rgb c = p.At(xx, (unsigned)r);
      if (c == bgx || c == p.At(20, (unsigned)r)) continue;  // background or a depth line
      echoes++;
      const double metres = r * (double)L / kH;
      if (lakeNear(metres)) matched++;
      if (metres >= 1.5 && metres < fColumnBottom - 0.5) water++;
    }
  }
  EXPECT_GE(matched * 10, echoes * 8) << matched << " of " << echoes << " echoes where the lake has them";
  // On a loaded machine the picture may lag the lake: a few later screens,
  // which still hold those columns, are looked at before the check.
  for (int i = 0; i < 4 && lakeWater > 0 && water == 0; i++) {
    AppSleep(3000);
    KeepPng(app, "sonar_2d_full.png");
    ASSERT_TRUE(p.Load(base + "/sonar_2d_full.png"));
    if (LowerRange(p, 696) > 0) L = LowerRange(p, 696);
    for (unsigned xx = 0; xx <= 640; xx += 2) {
      const Rgb bgx = Background(p, xx);
      const double fColumnBottom = bottomAt(xx);
      for (int r = (int)(kH * 1.5 / L); r < (int)(kH * (fColumnBottom - 0.5) / L); r++) {
        const Rgb c = p.At(xx, (unsigned)r);
        if (!(c == bgx) && !(c == p.At(20, (unsigned)r))) water++;
      }
    }
  }
  if (lakeWater > 0) {
    EXPECT_GT(water, 0) << "an empty water column where the lake had fish for " << lakeWater << " pings";
  }

  // The strip shows the newest ping: a blank one (no echo) may come, so a
  // few strips are looked at, one a second.
  double fStrip = -1, fLake = 0, fTolerance = 0;
  for (int i = 0; i < 5; i++) {
    Picture q;
    ASSERT_TRUE(app.ShownScreenPng(base + "/strip.png") && q.Load(base + "/strip.png"));
    t1 = Now();
    lakeDepths(1.5, &lo, &hi);
    std::swap(p, q);
    const int nPictureRange = L;
    if (LowerRange(p, 696) > 0) L = LowerRange(p, 696);
    fStrip = bottomAt(730);
    L = nPictureRange;
    std::swap(p, q);
    fLake = (lo + hi) / 2;
    fTolerance = (hi - lo) / 2 + 0.25 + 0.03 * hi;
    if (std::fabs(fStrip - fLake) <= fTolerance) break;
    AppSleep(1000);
  }
  EXPECT_NEAR(fStrip, fLake, fTolerance) << "the strip";
}

namespace {

// The bounding box of the pixels in which two pictures differ, over rows
// row0..row1 (from the top) and columns x0..x1; false when none differ.
constexpr int kBarRows = 46;  // the cursor readouts along the top

struct Box {
  int x0 = 800, x1 = -1, row0 = 600, row1 = -1;
};
bool Changed(const Picture& a, const Picture& b, int row0, int row1, int x0, int x1, Box* box) {
  *box = Box{};
  for (int row = row0; row <= row1; row++)
    for (int x = x0; x <= x1; x++)
      if (!(a.At((unsigned)x, (unsigned)row) == b.At((unsigned)x, (unsigned)row))) {
        box->x0 = std::min(box->x0, x), box->x1 = std::max(box->x1, x);
        box->row0 = std::min(box->row0, row), box->row1 = std::max(box->row1, row);
      }
  return box->x1 >= 0;
}

}  // namespace

// The cursor key puts a cross-hair in the middle of the 2D picture with the
// cursor readouts above it; held up it moves the cross-hair up and changes
// the depth at the cursor, while the picture stands still.
TEST_F(SonarViews, CursorKeysMoveTheCrossHairAndItsReadouts) {
  AppProcess* pApp = Started();
  ASSERT_NE(pApp, nullptr);
  AppProcess& app = *pApp;
  const std::string base = app.base;
  ASSERT_TRUE(ToFull2DView(app)) << "no full-screen 2D view";
  constexpr int kMiddleRow = 599 - (kBar + 599) / 2;
  // The columns about the middle of the picture, where the cross-hair
  // stands: the lake's picture, growing from the right, is still far.
  constexpr int kLeft = 250, kRight = 450;
  Picture shown, moved;
  // The 2D view on screen with its depth scale.
  ASSERT_TRUE(WaitFor([&] {
    return app.ShownScreenPng(base + "/cursor.png") && shown.Load(base + "/cursor.png") && LowerRange(shown, 696) > 0;
  }, 20000)) << app.Output();
  // The first press shows the cross-hair and its readouts, the bar above
  // them underlined (pressed again while the view may still be coming).
  // Pings without positions give the bar its depth and cursor columns
  // alone, about half the screen wide.
  const auto bCursorBar = [](const Picture& p) {
    const Rgb line = p.At(10, kBarRows + 1);
    if (line == p.At(10, kBarRows + 60)) return false;
    for (unsigned x = 10; x < 380; x++)
      if (!(p.At(x, kBarRows + 1) == line)) return false;
    return true;
  };
  bool bShown = false;
  for (int i = 0; i < 10 && !bShown; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_UP));
    bShown = WaitFor([&] {
      return app.ShownScreenPng(base + "/cursor.png") && shown.Load(base + "/cursor.png") && bCursorBar(shown);
    }, 2000);
  }
  ASSERT_TRUE(bShown) << app.Output();
  Box box;
  KeepPng(app, "sonar_cursor.png");
  // The cross-hair stands: a later screen shows it where it was.
  AppSleep(500);
  ASSERT_TRUE(WaitFor([&] {
    Picture again;
    return app.ShownScreenPng(base + "/cursor.png") && shown.Load(base + "/cursor.png") && app.ShownScreenPng(base + "/again.png") &&
           again.Load(base + "/again.png") && !Changed(shown, again, kBarRows, kH - 1, kLeft, kRight, &box);
  }, 10000));
  // Held up: the cross-hair leaves the middle row upwards (the first press
  // moves it a pixel, the repeats more), and the readouts change.
  ASSERT_TRUE(app.Key(APP_KEY_UP, 1));
  AppSleep(2000);
  ASSERT_TRUE(app.Key(APP_KEY_UP, 0));
  const bool bMoved = WaitFor([&] {
    return app.ShownScreenPng(base + "/moved.png") && moved.Load(base + "/moved.png") &&
           Changed(shown, moved, kBarRows, kH - 1, kLeft, kRight, &box) && box.row0 <= kMiddleRow - 14;
  }, 10000);
  KeepPng(app, "sonar_cursor_moved.png");
  ASSERT_TRUE(bMoved) << "the cross-hair did not move up";
  EXPECT_LT(box.x1 - box.x0, 30) << "only the cross-hair moves, straight up";
  EXPECT_GE(box.row1, kMiddleRow) << "the cross-hair left the middle row";
  Box other;
  EXPECT_TRUE(Changed(shown, moved, 0, kBarRows - 1, 0, 799, &other)) << "the depth at the cursor did not change";
  EXPECT_FALSE(Changed(shown, moved, kBarRows, kH - 1, 500, 697, &other)) << "the picture does not stand still";
  StopShared();
}

TEST_F(SonarViews, ZoomAndDualBeamViewsAndTheSavedView) {
  const std::string base = pelvar_test_base();
  {
    AppProcess app(base, "nodisclaimer splash_ms 1000");
    ASSERT_TRUE(AppPastQuickSetupWithSonar(app));
    // From the review view (its express menu, then the main menu): the
    // dual-beam view ("Split Sonar View", hidden at first) made visible in
    // the Views tab; MENU closes the menu.
    for (int code : {APP_KEY_MENU, APP_KEY_MENU, APP_KEY_RIGHT, APP_KEY_RIGHT}) {
      ASSERT_TRUE(app.Tap(code));
      AppSleep(400);
    }
    if (AppSonarTab(app)) {  // past the Sonar tab
      ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
      AppSleep(400);
    }
    ASSERT_TRUE(AppSelectMenuRow(app, "Split Sonar View", 8)) << "no Split Sonar View row in the Views tab";
    for (int code : {APP_KEY_RIGHT, APP_KEY_MENU}) {
      ASSERT_TRUE(app.Tap(code));
      AppSleep(500);
    }
    ASSERT_TRUE(ToFull2DView(app)) << "no full-screen 2D view";
    AppSleep(3000);
    KeepPng(app, "sonar_2d_view.png");
    // VIEW: the zoom view, its zoomed picture left of the unzoomed strip.
    ASSERT_TRUE(app.Tap(APP_KEY_VIEW));
    AppSleep(4000);
    KeepPng(app, "sonar_zoom.png");
    Picture p;
    ASSERT_TRUE(p.Load(base + "/sonar_zoom.png"));
    // The zoomed picture's scale divider at 397 to 399 (unzoomed width 400).
    EXPECT_EQ(p.At(398, 300), Expand(gCOLOR_pcolColorTable[131]));
    EXPECT_EQ(p.At(397, 300), p.At(399, 300));
    EXPECT_NE(p.At(397, 300), p.At(398, 300));
    bool bLevel = false;
    for (const char* t : {"2x", "4x", "6x", "8x"})
      if (TextAt(p, t, f15x21_font_def_ptr, 1, 578) || TextAt(p, t, f15x21_font_def_ptr, 163, 578)) bLevel = true;
    EXPECT_TRUE(bLevel) << "the zoom level at the top, right of the readout boxes";
    unsigned x = 0, row = 0;

    // VIEW: the dual-beam view, its left window labelled with the low
    // frequency.
    ASSERT_TRUE(app.Tap(APP_KEY_VIEW));
    AppSleep(4000);
    KeepPng(app, "sonar_dual_beam.png");
    ASSERT_TRUE(p.Load(base + "/sonar_dual_beam.png"));
    EXPECT_TRUE(FindText(p, "200 kHz", &x, &row, std_11x14_font_def_ptr)) << "the right window's label";
    EXPECT_EQ(x, 402u);
    EXPECT_TRUE(FindText(p, "83 kHz", &x, &row, std_11x14_font_def_ptr)) << "the left window's label";
    EXPECT_EQ(x, 1u);
    // The left window's scale divider at 398 to 400.
    EXPECT_EQ(p.At(399, 300), Expand(gCOLOR_pcolColorTable[131]));
    // EXIT back to the zoom view, then the power-off keeps it.
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    AppSleep(1500);
    std::vector<U32> zoom;
    ASSERT_TRUE(app.ShownScreen(&zoom));
    KeepPng(app, "sonar_zoom_again.png");
    ASSERT_TRUE(p.Load(base + "/sonar_zoom_again.png"));
    EXPECT_EQ(p.At(398, 300), Expand(gCOLOR_pcolColorTable[131])) << "EXIT went back to the zoom view";
    EXPECT_EQ(AppPowerOff(app), 10) << app.Output();
  }
  {
    AppProcess app(base, "nodisclaimer splash_ms 1000");
    ASSERT_TRUE(WaitForSplash(app)) << app.Output();
    // The views of the transducer come once it is detected; on a loaded
    // machine the saved view is looked for a while after that.
    ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer 10", 40000)) << app.Output();
    Picture p;
    const Rgb divider = Expand(gCOLOR_pcolColorTable[131]);
    for (int i = 0; i < 30; i++) {
      AppSleep(1000);
      KeepPng(app, "sonar_zoom_restarted.png");
      ASSERT_TRUE(p.Load(base + "/sonar_zoom_restarted.png"));
      if (p.At(398, 300) == divider) break;
    }
    EXPECT_EQ(p.At(398, 300), divider) << "the zoom view came back\n" << app.Output();
    EXPECT_EQ(app.Stop(), 2) << app.Output();
  }
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
