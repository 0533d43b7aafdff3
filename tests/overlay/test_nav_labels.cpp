// Labels kept apart: the boxes one overlay draw claims, refused where they
// overlap an earlier claim, granted and forgotten outside a draw and off
// the window, the list's limit, and a text's box against its glyphs.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_fonts.h"
#include "graphics/g_pixel.h"
#include "graphics/g_string.h"
#include "overlay/t_nav_labels.h"

namespace labels_test {

constexpr int LW = 800, LH = 600;

class NavLabels : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each U32 holds two 16-bit pixels, so 800 x 600 pixels need 240000 words.
    buf.assign(LW * LH / 2, 0);
    bmp = G_BUFFERS_pCreateBitmap(LW, LH, &header, buf.data());
  }
  // The claim list outlives the fixture, so a draw left open here would carry its boxes into the
  // next test.
  void TearDown() override { T_NAV_LABEL_vEnd(); }
  static bool Claim(NAV_LABEL_BOX b) { return T_NAV_LABEL_bClaim(&b, 1) != FALSE; }
  std::vector<U32> buf;
  BITMAP header{};
  BITMAP* bmp = nullptr;
};

TEST_F(NavLabels, ADrawsBoxesKeepApartInTheOrderClaimed) {
  T_NAV_LABEL_vBegin(bmp);
  ASSERT_TRUE(T_NAV_LABEL_bOpen());
  const NAV_LABEL_BOX first = {100, 100, 50, 14};
  EXPECT_TRUE(Claim(first));
  const struct {
    const char* what;
    NAV_LABEL_BOX box;
    bool granted;
  } cases[] = {
      {"the same place", first, false},
      {"one pixel over its right edge", {149, 110, 20, 14}, false},
      {"one pixel over its top", {60, 113, 50, 14}, false},
      {"beside it, edge to edge", {150, 100, 20, 14}, true},
      {"above it, edge to edge", {100, 114, 50, 14}, true},
      {"wholly off the window: nothing of it shows", {900, 100, 50, 14}, true},
      {"the same again off the window: not kept", {900, 100, 50, 14}, true},
      {"reaching into the window from below", {120, -10, 10, 20}, true},
      {"then the same overlaps it", {125, 5, 10, 10}, false},
      {"an empty box", {100, 100, 0, 14}, true},
  };
  // The cases share one list, so their order matters: a granted box on the window stays and can
  // refuse a later one. The first box covers x 100 to 149 and y 100 to 113, so a box starting at x
  // 149 overlaps it and one at x 150 only touches.
  for (const auto& c : cases) EXPECT_EQ(Claim(c.box), c.granted) << c.what;
  // A label of two boxes: one taken refuses both, and keeps neither.
  const NAV_LABEL_BOX pair[2] = {{300, 300, 10, 10}, {100, 100, 10, 10}};
  EXPECT_FALSE(T_NAV_LABEL_bClaim(pair, 2));
  // Granted only if the refused pair left its free first box unclaimed.
  EXPECT_TRUE(Claim({300, 300, 10, 10}));
  // A new draw starts empty.
  T_NAV_LABEL_vBegin(bmp);
  EXPECT_TRUE(Claim(first));
  // Outside a draw every claim is granted and none kept.
  T_NAV_LABEL_vEnd();
  EXPECT_FALSE(T_NAV_LABEL_bOpen());
  EXPECT_TRUE(Claim(first));
  // The repeat is the real check: had the claim before it been kept, this one would overlap it.
  EXPECT_TRUE(Claim(first));
  T_NAV_LABEL_vBegin(nullptr);
  EXPECT_FALSE(T_NAV_LABEL_bOpen());
}

TEST_F(NavLabels, AFullListRefusesAndFarCornersDoNotOverflow) {
  T_NAV_LABEL_vBegin(bmp);
  U32 n = 0;
  // One-pixel boxes two apart never touch, so each grant uses up one entry until the list holds
  // NAV_LABEL_MAX.
  for (S32 y = 0; y < LH && n < NAV_LABEL_MAX; y += 2)
    for (S32 x = 0; x < LW && n < NAV_LABEL_MAX; x += 2, n++) ASSERT_TRUE(Claim({x, y, 1, 1})) << n;
  // Both coordinates are odd while the claimed ones are even, so only the full list can refuse
  // this box.
  EXPECT_FALSE(Claim({799, 599, 1, 1})) << "the list is full";
  EXPECT_TRUE(Claim({5000, 5000, 10, 10})) << "off the window takes no room";
  T_NAV_LABEL_vBegin(bmp);
  // The right and top edges, x + w and y + h, lie beyond the S32 range.
  EXPECT_TRUE(Claim({INT32_MAX - 5, INT32_MAX - 5, 100, 100}));
  EXPECT_TRUE(Claim({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX})) << "it ends a pixel short of the window";
  // Ends at -2000000000 + 2000000010 = 10, so it covers pixels 0 to 9 on both axes, which the next
  // claim hits.
  EXPECT_TRUE(Claim({-2000000000, -2000000000, 2000000010, 2000000010}));
  EXPECT_FALSE(Claim({0, 0, 10, 10})) << "the box reaching from far away holds the window's corner";
}

TEST_F(NavLabels, ATextsBoxHoldsItsGlyphsAndTheNextFreeAnchorIsTaken) {
  const FONT_DEF* f = std_11x14_font_def_ptr;
  const POINT at = {200, 300};
  const NAV_LABEL_BOX b = T_NAV_LABEL_tTextBox(at, f, "Qjy 366");
  EXPECT_EQ(b.w, (S32)G_STRING_u32GetWidth(f, "Qjy 366"));
  POINT pen = at;
  G_STRING_vPut(bmp, 0xFFFF, &pen, f, "Qjy 366");
  int inside = 0, outside = 0;
  // The surface starts zeroed and the text is drawn in 0xFFFF, so a nonzero pixel belongs to a
  // glyph.
  for (S32 y = 0; y < LH; y++)
    for (S32 x = 0; x < LW; x++)
      if (G_PIXEL_colorGetLogicalPixel(bmp, x, y) != 0)
        (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h ? inside : outside)++;
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
  // The box is no taller than the letters with their descenders.
  EXPECT_LE(b.h, (S32)G_FONTS_u32GetHeight(f));
  T_NAV_LABEL_vBegin(bmp);
  const POINT anchors[3] = {{100, 100}, {300, 100}, {500, 100}};
  EXPECT_TRUE(Claim(T_NAV_LABEL_tTextBox(anchors[0], f, "NAME")));
  // The calls build on each other: anchor 0 is held, so this one takes anchor 1. The next may try
  // only 0 and 1, both held, and gets -1; the last reaches anchor 2.
  EXPECT_EQ(T_NAV_LABEL_nClaimText(anchors, 3, f, "NAME"), 1);
  EXPECT_EQ(T_NAV_LABEL_nClaimText(anchors, 2, f, "NAME"), -1);
  EXPECT_EQ(T_NAV_LABEL_nClaimText(anchors, 3, f, "NAME"), 2);
}

}  // namespace labels_test
