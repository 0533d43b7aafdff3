// The imaging views of the whole program with the fake coprocessor's lake
// and the Hi-Def side-imaging transducer: the down-looking and side-looking
// split, the three-way split (its border rows around the split row) and the
// side picture (its labels, centre gap and the lake floor out to the sides),
// each reached with VIEW from the review view.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app_support.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "pelvar_test.h"

namespace {

// Looks at the screen every 400 ms until the picture satisfies f, at most
// ms; the last picture is kept as name.
bool Shows(AppProcess& app, const std::string& name, const std::function<bool(const Picture&)>& f, int ms = 12000) {
  for (int t = 0; t <= ms; t += 400) {
    Picture p;
    KeepPng(app, name);
    if (p.Load(app.base + "/" + name) && f(p)) return true;
    AppSleep(400);
  }
  return false;
}

// VIEW tapped until the view that satisfies f is on screen; the screen
// looked at is kept as name.
bool ViewUntil(AppProcess& app, const std::string& name, const std::function<bool(const Picture&)>& f) {
  const bool b = AppViewUntil(app, f);
  KeepPng(app, name);
  return b;
}

Rgb Info(U32 entry) { return Expand(gCOLOR_pcolColorTable[entry]); }

// The side labels at the top corners of the side picture from column x0:
// pixels of the readout text colour in the top 16 rows at its left and at
// the frame's right edge.
bool SideLabels(const Picture& p, unsigned x0 = 0) {
  const Rgb ink = Expand(gCOLOR_pcolColorTable[131]);
  int left = 0, right = 0;
  for (unsigned row = 0; row < 16; row++)
    for (unsigned x = 0; x < 100; x++) {
      if (p.At(x0 + x, row) == ink) left++;
      if (p.At(799 - x, row) == ink) right++;
    }
  return left > 40 && right > 40;
}

// The side picture of the frame columns x0 to x1 at a row: how many pixels
// differ from the water's colour (that of column water, in the water column
// next to the boat).
int Heard(const Picture& p, unsigned x0, unsigned x1, unsigned row, unsigned water) {
  int n = 0;
  for (unsigned x = x0; x <= x1; x++)
    if (!(p.At(x, row) == p.At(water, row))) n++;
  return n;
}

}  // namespace

TEST(ImagingViews, ViewsOfTheSideImagingTransducer) {
  const std::string base = pelvar_test_base();
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  ASSERT_TRUE(AppPastQuickSetupWithSonar(app));
  const Rgb text = Info(131);

  // Down-looking left (30 % of the width), side-looking right: the side
  // labels at the top.
  EXPECT_TRUE(ViewUntil(app, "imaging_down_side.png", [&](const Picture& p) { return SideLabels(p, 245); }))
      << "the side labels of the split";

  // The three-way split: its left half the down-looking pane over the 2D
  // pane, the border rows 350 to 353 (rows 246 to 249 from the top) around
  // the split row 352.
  EXPECT_TRUE(ViewUntil(app, "imaging_three_way.png", [&](const Picture& p) {
    return p.At(100, 599 - 352) == text && p.At(100, 599 - 351) == text && !(p.At(100, 599 - 353) == text) &&
           !(p.At(100, 599 - 350) == text) && p.At(100, 599 - 353) == p.At(100, 599 - 350);
  })) << "the border of the three-way panes";

  // The side view: labels, the centre gap (columns 397 to 400: background,
  // two lines of the readout text colour, background) and the floor heard
  // on both sides.
  EXPECT_TRUE(ViewUntil(app, "imaging_side.png", [&](const Picture& p) {
    return SideLabels(p) && p.At(398, 300) == text && p.At(399, 300) == text &&
           !(p.At(397, 300) == text) && p.At(397, 300) == p.At(400, 300);
  })) << "the side view's labels and centre gap";
  // The side pictures fill in from the top as the boat moves on.
  EXPECT_TRUE(Shows(app, "imaging_side_floor.png", [&](const Picture& p) {
    return Heard(p, 10, 370, 60, 393) > 40 && Heard(p, 430, 790, 60, 405) > 40;
  }, 20000)) << "the lake floor on both sides";
  // The cursor (a cursor key) and ZOOM IN: the magnifier box over the
  // cursor in the middle of the side picture, framed in red (entry 36) with
  // the marks pointing at the cursor.
  ASSERT_TRUE(app.Tap(APP_KEY_LEFT));
  AppSleep(800);
  ASSERT_TRUE(app.Tap(106));  // zoom in
  const Rgb red = Info(36);
  EXPECT_TRUE(Shows(app, "imaging_side_zoom.png", [&](const Picture& p) {
    int frame = 0;
    for (unsigned x = 150; x < 650; x++)
      for (unsigned row = 100; row < 500; row++)
        if (p.At(x, row) == red) frame++;
    return frame > 800;
  })) << "the side zoom box";
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
