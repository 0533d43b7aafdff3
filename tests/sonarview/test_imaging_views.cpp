// The imaging views drawn into a frame: the generic history copy's
// orientation, the side picture's layouts (sides, centre gap, range lines
// and their labels), the four layouts of the combined down-and-side view,
// the three-way split's panes and border, and the Plumbscan halves.
//
// The fixture's colour table holds entry i as colour i, so a frame pixel
// names the colour-table entry drawn there; every window's image is painted
// in a colour of its own (2000 + window) to tell the panes apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_icons.h"
#include "graphics/g_icon.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_draw.h"
#include "sonarview/t_n_history_ranges.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_imaging.h"
#include "sonarview/t_n_history_views.h"
#include "sonarview/t_n_history_zoomwin.h"
#include "sonarview_test.h"
#include "ui/t_info.h"
#include "ui/u_texts.h"

namespace {

U32 g_frame[800 * 600 / 2];

struct Frame {
  BITMAP header;
  BITMAP* p;
  Frame() { p = G_BUFFERS_pCreateBitmap(800, 600, &header, g_frame); }
  COLOR at(S32 x, S32 y) const { return reinterpret_cast<const COLOR*>(p->pBuffer)[x + 800 * (599 - y)]; }
  void fill(COLOR c) { std::fill_n(reinterpret_cast<COLOR*>(p->pBuffer), 800 * 600, c); }
};

constexpr COLOR BG = 0xFFFF;  // the fixture's background colour
COLOR paneColour(U32 w) { return (COLOR)(2000 + w); }

class ImagingViews : public SonarViewTest {
 protected:
  void SetUp() override {
    SonarViewTest::SetUp();
    setU32("YST3", 10);
    setU32("SSWV", SIDE_BEAM_BOTH);
    setBool("SSVL", FALSE);
    vForgetWindowSettingsView();
  }
  void TearDown() override {
    vForgetWindowSettingsView();
    SonarViewTest::TearDown();
  }
  // The view on screen and laid out, its first frame drawn (the total
  // redraws it asks for are done), then every image painted in its
  // window's colour and the frame cleared.
  void Show(LAYER_ID view, DRAW_FUNCTION* pfDraw, WINDOW_SPECIFICATION* spec) {
    setS32("CVEW", view);
    vForgetWindowSettingsView();
    pfDraw(f.p, spec);
    for (U32 w = 0; w < SONAR_WINDOWS; w++) {
      BITMAP* b = SonarViewInfo.Window[w].ScreenHistory.pBmp;
      COLOR* px = reinterpret_cast<COLOR*>(b->pBuffer);
      std::fill_n(px, b->__u32PixelWidthOfBuffer * b->__u32PixelHeightOfBuffer, paneColour(w));
    }
    f.fill(1);
  }
  static WINDOW_SPECIFICATION Spec(LAYER_ID view, SPLIT_WINDOW_TYPE side, WINDOW_LOCATION where) {
    WINDOW_SPECIFICATION s{};
    s.currentLayer = view;
    s.activeWindow = side;
    s.drawWindowType = side;
    s.drawWindow = where;
    return s;
  }
  Frame f;
};

}  // namespace

// The generic copy puts the shallowest sample of the newest column at the
// shallow corner, whichever way round the two corners lie, for pictures
// scrolling sideways and downwards.
TEST_F(ImagingViews, GenericCopyPutsTheShallowestSampleAtTheShallowCorner) {
  SONAR_LAYOUT l{};
  l.eView = SONAR_SIDEVIEW;
  l.u32SideBeamView = SIDE_BEAM_BOTH;
  vSetupSonarWindowsFor(&l);
  for (U32 w : {0u, 1u}) {
    SONAR_WINDOW& W = SonarViewInfo.Window[w];
    BITMAP* b = W.ScreenHistory.pBmp;
    COLOR* px = reinterpret_cast<COLOR*>(b->pBuffer);
    // Row r (0: the top, where a column starts) of column c.
    const HISTORY_STEPS st = stHistorySteps(&W.ScreenHistory);
    for (U32 r = 0; r < (U32)b->pixels_high; r++)
      for (U32 c = 0; c < (U32)b->pixels_wide; c++) px[c * st.u32Column + st.u32Row * r] = (COLOR)(r * 4 + c % 4);
    W.ScreenHistory.u16NextFreeColumn = 2;  // column 1 is the newest
    const struct {
      POINT deep, shallow;
    } cases[2] = {{{10, 100}, {20, 150}}, {{300, 160}, {250, 120}}};
    for (const auto& k : cases) {
      f.fill(1);
      vCopyHistoryToBitmapGeneric(f.p, &W, &k.deep, &k.shallow);
      EXPECT_EQ(f.at(k.shallow.x, k.shallow.y), (COLOR)(0 * 4 + 1)) << "window " << w;
      const S32 dx = k.shallow.x < k.deep.x ? 1 : -1, dy = k.shallow.y < k.deep.y ? 1 : -1;
      if (!W.bVerticalScroll) {
        EXPECT_EQ(f.at(k.shallow.x, k.shallow.y + dy), (COLOR)(1 * 4 + 1)) << "one row deeper";
        EXPECT_EQ(f.at(k.shallow.x + dx, k.shallow.y), (COLOR)(0 * 4 + 0)) << "one column older";
      } else {
        EXPECT_EQ(f.at(k.shallow.x + dx, k.shallow.y), (COLOR)(1 * 4 + 1)) << "one sample further out";
        EXPECT_EQ(f.at(k.shallow.x, k.shallow.y + dy), (COLOR)(0 * 4 + 0)) << "one ping older";
      }
    }
  }
}

// A side window's pings, written by the store's own column writers, come
// out of the frame copy along frame rows: the newest ping at the shallow
// corner, each ping's shallowest sample first, towards the right half's
// outer edge and towards the left half's.
TEST_F(ImagingViews, SidePingsWrittenByTheStoreComeOutAlongFrameRows) {
  SONAR_LAYOUT l{};
  l.eView = SONAR_SIDEVIEW;
  l.u32SideBeamView = SIDE_BEAM_BOTH;
  vSetupSonarWindowsFor(&l);
  SONAR_WINDOW& W = SonarViewInfo.Window[1];
  ASSERT_TRUE(W.bVerticalScroll);
  W.ScreenHistory.u16NextFreeColumn = 0;
  std::vector<COLOR> column(HISTORY_COLUMN_PIXELS);
  for (U32 ping = 0; ping < 3; ping++) {
    for (U32 i = 0; i < column.size(); i++) column[i] = (COLOR)(ping * 1000 + i);
    vDrawColumnInHistory(column.data(), &W.ScreenHistory, 799, 0);
  }
  vDuplicateColumnInHistory(&W.ScreenHistory);  // a fourth ping, the third again
  const struct {
    POINT deep, shallow;
  } halves[] = {{{799, 0}, {400, 599}}, {{0, 0}, {399, 599}}};
  const U32 pingOfStep[] = {2, 2, 1, 0};  // newest first
  for (const auto& h : halves) {
    f.fill(1);
    vCopyHistoryToBitmapGeneric(f.p, &W, &h.deep, &h.shallow);
    const S32 dx = h.shallow.x < h.deep.x ? 1 : -1;
    for (S32 step = 0; step < 4; step++)
      for (S32 k : {0, 1, 7, 8, 250, 399})
        EXPECT_EQ(f.at(h.shallow.x + k * dx, h.shallow.y - step), (COLOR)(pingOfStep[step] * 1000 + (U32)k))
            << "shallow x " << h.shallow.x << ", ping " << step << ", sample " << k;
    EXPECT_EQ(f.at(h.shallow.x, h.shallow.y - 4), BackGroundColor) << "no fifth ping";
  }
}

// The range-line labels run from the left range at the left edge through 0
// under the boat to the right range, in eighths of a single side.
TEST_F(ImagingViews, SideRangeLineLabels) {
  const struct {
    U32 sides;
    S32 labels[7];
  } cases[] = {
      {SIDE_BEAM_BOTH, {30, 20, 10, -1, 10, 20, 30}},
      {SIDE_BEAM_LEFT, {35, 30, 25, 20, 15, 10, 5}},
      {SIDE_BEAM_RIGHT, {5, 10, 15, 20, 25, 30, 35}},
  };
  for (const auto& c : cases)
    for (U32 k = 1; k <= 7; k++)
      EXPECT_EQ(T_N_HISTORY_s32SideRangeLineLabel(c.sides, k, 40, 40),
                c.labels[k - 1])
          << "sides " << c.sides << " line " << k;
}

// The side view: the pictures from the readout bar up to under the boat
// strip, the centre gap of four lines between two sides, a single side
// over the whole width, and the range lines at eighths of the width.
TEST_F(ImagingViews, SideViewLayouts) {
  const ICON* pBoat = T_N_HISTORY_pSideBoatIcon(10);
  const S32 i = (S32)G_ICON_u32GetHeight(pBoat);
  const S32 bar = (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_FULL_WINDOW);
  const struct {
    U32 sides;
    BOOLEAN bLines;
  } cases[] = {{SIDE_BEAM_BOTH, FALSE}, {SIDE_BEAM_BOTH, TRUE}, {SIDE_BEAM_LEFT, FALSE}, {SIDE_BEAM_RIGHT, TRUE}};
  for (const auto& c : cases) {
    SCOPED_TRACE("sides " + std::to_string(c.sides) + (c.bLines ? " with range lines" : ""));
    setU32("SSWV", c.sides);
    setBool("SSVL", c.bLines);
    WINDOW_SPECIFICATION spec = Spec(SONAR_SIDEVIEW, SPLIT_FULL_WINDOW, {0, 599, 799, 0});
    Show(SONAR_SIDEVIEW, T_N_HISTORY_vDrawVerticalScrollView, &spec);
    T_N_HISTORY_vDrawVerticalScrollView(f.p, &spec);
    const S32 top = c.bLines ? 579 - i : 596 - i;  // the pictures' top row
    const S32 y = (top + bar) / 2;
    const COLOR L = paneColour(1), R = paneColour(2);
    if (c.sides == SIDE_BEAM_BOTH) {
      // c = 399: the left picture up to 396, the gap 397 to 400, the right
      // picture from 401.
      EXPECT_EQ(f.at(0, y), L);
      EXPECT_EQ(f.at(396, y), L);
      EXPECT_EQ(f.at(397, y), BG);
      EXPECT_EQ(f.at(398, y), (COLOR)131);
      EXPECT_EQ(f.at(399, y), (COLOR)131);
      EXPECT_EQ(f.at(400, y), BG);
      EXPECT_EQ(f.at(401, y), R);
      EXPECT_EQ(f.at(799, y), R);
    } else {
      const COLOR P = c.sides == SIDE_BEAM_LEFT ? L : R;
      EXPECT_EQ(f.at(1, y), P);
      EXPECT_EQ(f.at(400, y), P);
      EXPECT_EQ(f.at(798, y), P);
    }
    EXPECT_EQ(f.at(250, top), (c.sides == SIDE_BEAM_RIGHT ? R : L)) << "the top row";
    EXPECT_NE(f.at(251, top + 1), c.sides == SIDE_BEAM_RIGHT ? R : L) << "above the pictures";
    EXPECT_EQ(f.at(250, bar), (c.sides == SIDE_BEAM_RIGHT ? R : L)) << "the bottom row";
    // Range lines at x0 + k e, x0 = 1, e = 99 (white with the default palette).
    for (S32 k = 1; k <= 7; k++) {
      const S32 x = 1 + 99 * k;
      const bool bLine = c.bLines && !(k == 4 && c.sides == SIDE_BEAM_BOTH);
      if (bLine) {
        EXPECT_EQ(f.at(x, y), (COLOR)35) << "line " << k;
      } else if (x < 397 || x > 400) {
        EXPECT_NE(f.at(x, y), (COLOR)35) << "line " << k;
      }
    }
  }
}

// The side labels stay clear of the boat between them: the words with the
// ranges where the window has room, the ranges alone in a narrow split, and
// nothing in a sliver. Label pixels are the info text's colour (131) in the
// rows above the boat strip.
TEST_F(ImagingViews, SideLabelsStayClearOfTheBoat) {
  const S32 iw = (S32)G_ICON_u32GetWidth(T_N_HISTORY_pSideBoatIcon(10));
  const S32 wordWidth = (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr, pcSonarText(Left));
  enum Kind { kWords, kRanges, kNone };
  const struct {
    S32 left;
    SPLIT_WINDOW_TYPE side;
    Kind kind;
  } cases[] = {{0, SPLIT_FULL_WINDOW, kWords}, {640, SPLIT_RIGHT_WINDOW, kRanges}, {770, SPLIT_RIGHT_WINDOW, kNone}};
  for (const auto& c : cases) {
    SCOPED_TRACE("window from x " + std::to_string(c.left));
    WINDOW_SPECIFICATION spec = Spec(SONAR_SIDEVIEW, c.side, {c.left, 599, 799, 0});
    Show(SONAR_SIDEVIEW, T_N_HISTORY_vDrawVerticalScrollView, &spec);
    T_N_HISTORY_vDrawVerticalScrollView(f.p, &spec);
    const S32 xIcon = (c.left + 799) / 2 - iw / 2;
    S32 leftFirst = 800, leftLast = -1, rightFirst = 800, rightLast = -1;
    for (S32 x = c.left; x < 800; x++) {
      bool bText = false;
      for (S32 y = 580; y < 600; y++) bText = bText || f.at(x, y) == (COLOR)131;
      if (!bText) continue;
      EXPECT_TRUE(x < xIcon - 1 || x > xIcon + iw) << "label pixel at the boat, column " << x;
      if (x < xIcon) {
        leftFirst = std::min(leftFirst, x);
        leftLast = x;
      } else {
        rightFirst = std::min(rightFirst, x);
        rightLast = x;
      }
    }
    const S32 leftSpan = leftLast - leftFirst + 1, rightSpan = rightLast - rightFirst + 1;
    if (c.kind == kWords) {
      EXPECT_GT(leftSpan, wordWidth);
      EXPECT_GT(rightSpan, wordWidth);
    } else if (c.kind == kRanges) {
      EXPECT_GT(leftSpan, 0);
      EXPECT_LT(leftSpan, wordWidth);
      EXPECT_GT(rightSpan, 0);
      EXPECT_LT(rightSpan, wordWidth);
    } else {
      EXPECT_EQ(leftLast, -1);
      EXPECT_EQ(rightLast, -1);
    }
  }
}

// The combined down-and-side view: the panes and dividers of each layout.
TEST_F(ImagingViews, DownAndSideLayouts) {
  WINDOW_SPECIFICATION spec = Spec(SONAR_SIDEVIEW_AND_DOWN, SPLIT_FULL_WINDOW, {0, 599, 799, 0});
  const COLOR D = paneColour(0), L = paneColour(1), R = paneColour(2);
  const S32 bar = (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_FULL_WINDOW);
  const S32 h2 = (600 - bar) / 2;

  {
    SCOPED_TRACE("flat");
    SonarViewInfo.eQuadLayout = QUAD_LAYOUT_3_PANE_FLAT;
    Show(SONAR_SIDEVIEW_AND_DOWN, T_N_HISTORY_vDrawDownAndSidebeamView, &spec);
    T_N_HISTORY_vDrawDownAndSidebeamView(f.p, &spec);
    const S32 y = 300;
    const struct {
      S32 x;
      COLOR c;
    } cols[] = {{0, L},        {263, L},   {264, 128}, {265, 131}, {266, 128}, {267, D},   {532, D},
                {533, 128},    {534, 131}, {535, 128}, {536, R},   {700, R}};
    for (const auto& k : cols) EXPECT_EQ(f.at(k.x, y), k.c) << "column " << k.x;
  }
  {
    SCOPED_TRACE("slanted");
    SonarViewInfo.eQuadLayout = QUAD_LAYOUT_3_PANE_SLANTED;
    Show(SONAR_SIDEVIEW_AND_DOWN, T_N_HISTORY_vDrawDownAndSidebeamView, &spec);
    T_N_HISTORY_vDrawDownAndSidebeamView(f.p, &spec);
    // Column j (0 the newest) of a pane with right edge R lies at R - 1 - j
    // over the rows 597 - j down to 598 - j - (334 - bar).
    const struct {
      S32 R;
      COLOR c;
    } panes[] = {{799, R}, {533, D}, {267, L}};
    for (const auto& p : panes) {
      for (S32 j : {50, 100, 262}) {
        EXPECT_EQ(f.at(p.R - 1 - j, 597 - j), p.c) << "pane " << p.R << " column " << j << " top";
        EXPECT_EQ(f.at(p.R - 1 - j, 598 - j - (334 - bar)), p.c) << "pane " << p.R << " column " << j << " bottom";
        EXPECT_NE(f.at(p.R - 1 - j, 597 - j - (334 - bar)), p.c) << "pane " << p.R << " column " << j << " below";
      }
      EXPECT_EQ(f.at(p.R, 599), (COLOR)130) << "right edge";
      EXPECT_EQ(f.at(p.R - 264, bar + 10), (COLOR)131) << "left edge";
    }
  }
  for (const QUAD_LAYOUT layout : {QUAD_LAYOUT_HORIZONTAL, QUAD_LAYOUT_VERTICAL}) {
    SCOPED_TRACE(layout == QUAD_LAYOUT_HORIZONTAL ? "horizontal" : "vertical");
    SonarViewInfo.eQuadLayout = layout;
    Show(SONAR_SIDEVIEW_AND_DOWN, T_N_HISTORY_vDrawDownAndSidebeamView, &spec);
    T_N_HISTORY_vDrawDownAndSidebeamView(f.p, &spec);
    const S32 y = bar + 30;
    EXPECT_EQ(f.at(200, 599 - 40), D) << "the down picture over the upper half";
    EXPECT_EQ(f.at(200, bar + h2 + 1), D);
    EXPECT_EQ(f.at(200, bar + h2), (COLOR)128);
    EXPECT_EQ(f.at(200, bar + h2 - 1), (COLOR)131);
    EXPECT_EQ(f.at(200, bar + h2 - 2), (COLOR)128);
    EXPECT_EQ(f.at(200, bar + h2 - 3), L) << "the sides' top row";
    EXPECT_EQ(f.at(0, y), L);
    EXPECT_EQ(f.at(397, y), L);
    EXPECT_EQ(f.at(398, y), (COLOR)128);
    EXPECT_EQ(f.at(399, y), (COLOR)131);
    EXPECT_EQ(f.at(400, y), (COLOR)131);
    EXPECT_EQ(f.at(401, y), (COLOR)128);
    EXPECT_EQ(f.at(402, y), R);
    EXPECT_EQ(f.at(799, y + 30), R);
  }
}

// The three-way split's left half: the Plumbscan pane over the 2D pane,
// each half the sonar height, the border of four rows around the split row
// (with the readout bar: panes of 247 rows, split row 352, border 350 to
// 353), and the Plumbscan pane on the 2D window's range.
TEST_F(ImagingViews, ThreeWayPanes) {
  WINDOW_SPECIFICATION spec =
      Spec(PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, {0, 599, 399, 0});
  Show(PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY, T_N_HISTORY_vDrawPlumbscanSonarSplit, &spec);
  {
    L_MUTEX_Hold hold(RES_S_INFO);
    SonarViewInfo.Window[0].u32UpperDigits = 0;
    SonarViewInfo.Window[0].u32LowerDigits = 30;
    SonarViewInfo.Window[0].u32LowerSample = 1234;
  }
  T_N_HISTORY_vDrawPlumbscanSonarSplit(f.p, &spec);
  EXPECT_EQ(SonarViewInfo.Window[3].u32LowerDigits, 30u);
  EXPECT_EQ(SonarViewInfo.Window[3].u32LowerSample, 1234u);
  const S32 bar = (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_LEFT_WINDOW);
  const S32 P = (600 - bar) / 2, Dr = (600 + bar) / 2;
  if (bar == 105) {
    EXPECT_EQ(P, 247);
    EXPECT_EQ(Dr, 352);
  }
  const S32 x = 100;
  // Each pane reaches into the border, which is drawn over it.
  for (S32 y = Dr + 2; y <= 599; y++) ASSERT_EQ(f.at(x, y), paneColour(3)) << "row " << y;
  EXPECT_EQ(f.at(x, Dr + 1), BG);
  EXPECT_EQ(f.at(x, Dr), (COLOR)131);
  EXPECT_EQ(f.at(x, Dr - 1), (COLOR)131);
  EXPECT_EQ(f.at(x, Dr - 2), BG);
  for (S32 y = bar; y <= Dr - 3; y++) ASSERT_EQ(f.at(x, y), paneColour(0)) << "row " << y;
}

// The Plumbscan halves: window 1 on the right of the Plumbscan + 2D view
// with a scale at the frame's right edge, window 0 on the left of the
// Plumbscan + side view.
TEST_F(ImagingViews, PlumbscanHalves) {
  WINDOW_SPECIFICATION right = Spec(PLUMBSCAN_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, {400, 599, 799, 0});
  Show(PLUMBSCAN_PLUS_2D_VIEW_PRIORITY, T_N_HISTORY_vDrawPlumbscanSplit, &right);
  T_N_HISTORY_vDrawPlumbscanSplit(f.p, &right);
  EXPECT_EQ(f.at(400, 400), paneColour(1));
  EXPECT_EQ(f.at(700, 300), paneColour(1));
  EXPECT_EQ(f.at(399, 300), (COLOR)1) << "nothing left of the half";

  WINDOW_SPECIFICATION left = Spec(PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, {0, 599, 239, 0});
  Show(PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY, T_N_HISTORY_vDrawPlumbscanSplit, &left);
  T_N_HISTORY_vDrawPlumbscanSplit(f.p, &left);
  EXPECT_EQ(f.at(0, 400), paneColour(0));
  EXPECT_EQ(f.at(200, 400), paneColour(0));
  EXPECT_EQ(f.at(260, 300), (COLOR)1) << "nothing right of the half";
}

// The run-at-a-time copy gives the pixels of the pixel-by-pixel one in every
// orientation the views use: time along x or y, each corner order, the side
// view's terrain mode with its repeated row, the rotating unit's black
// picture, rectangles reaching past the frame's clip, and the ring of
// columns wrapping; from an image kept in bitmap rows (window 0) and one
// kept one ping a buffer row (window 1, a side window).
TEST_F(ImagingViews, FastGenericCopyMatchesThePixelByPixelOne) {
  SONAR_LAYOUT l{};
  l.eView = SONAR_SIDEVIEW;
  l.u32SideBeamView = SIDE_BEAM_BOTH;
  vSetupSonarWindowsFor(&l);
  ASSERT_FALSE(SonarViewInfo.Window[0].ScreenHistory.bPingPerRow);
  ASSERT_TRUE(SonarViewInfo.Window[1].ScreenHistory.bPingPerRow);
  const struct {
    POINT deep, shallow;
  } corners[] = {
      {{10, 100}, {400, 580}}, {{400, 580}, {10, 100}}, {{700, 20}, {300, 500}}, {{30, 590}, {790, 5}},
      {{-40, -30}, {850, 640}}, {{820, 300}, {-5, 310}}, {{100, 100}, {100, 100}}, {{5, 200}, {795, 201}},
  };
  std::vector<COLOR> fast(800 * 600), slow(800 * 600);
  int compared = 0;
  for (BOOLEAN bVertical : {FALSE, TRUE}) {
    for (int mode = 0; mode < 3; mode++) {
      g_sHistorySettings.bTerrainMode = mode == 1;
      SONAR_RANGE_INPUTS* pInputs = pSonarRangeInputs();
      const SONAR_RANGE_INPUTS saved = *pInputs;
      pInputs->bSweepingUsedAsSide = mode == 2;
      pInputs->bMSSDeployed = FALSE;
      for (U32 w : {0u, 1u}) {
        SONAR_WINDOW W = SonarViewInfo.Window[w];
        W.bVerticalScroll = bVertical;
        BITMAP* b = W.ScreenHistory.pBmp;
        COLOR* px = reinterpret_cast<COLOR*>(b->pBuffer);
        for (U32 r = 0; r < (U32)b->pixels_high; r++)
          for (U32 c = 0; c < (U32)b->pixels_wide; c++)
            px[c + b->__u32PixelWidthOfBuffer * r] = (COLOR)(r * 131 + c * 7 + w);
        for (U16 next : {(U16)0, (U16)3, (U16)(b->pixels_wide - 1)}) {
          W.ScreenHistory.u16NextFreeColumn = next;
          for (const auto& k : corners) {
            SCOPED_TRACE(testing::Message() << "vertical " << (int)bVertical << " mode " << mode << " window " << w
                                            << " next " << next << " deep " << k.deep.x << "," << k.deep.y);
            f.fill(1);
            vCopyHistoryToBitmapGeneric(f.p, &W, &k.deep, &k.shallow);
            std::copy_n(reinterpret_cast<const COLOR*>(f.p->pBuffer), 800 * 600, fast.begin());
            f.fill(1);
            vCopyHistoryToBitmapGenericByPixel(f.p, &W, &k.deep, &k.shallow);
            std::copy_n(reinterpret_cast<const COLOR*>(f.p->pBuffer), 800 * 600, slow.begin());
            ASSERT_TRUE(fast == slow);
            ++compared;
          }
        }
      }
      *pInputs = saved;
    }
  }
  g_sHistorySettings.bTerrainMode = FALSE;
  EXPECT_EQ(compared, 2 * 3 * 2 * 3 * 8);
}
