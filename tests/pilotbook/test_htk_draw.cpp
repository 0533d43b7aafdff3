// Page drawing: colours of text, links, the active link and search hits,
// underlines, clipping at the window's top and a refused origin. With no
// palette installed a chart-kit colour number is its pixel value.
#include <gtest/gtest.h>

#include <vector>

#include "chartkit/gr_draw.h"
#include "pilot_page.h"
#include "pilotbook/htk_draw.h"

namespace {

constexpr SINT WIN_W = 240, WIN_H = 60;
constexpr U16 FG = 0, BG = 15, LINK = 29, HI_FG = 30, HI_BG = 44;

struct Window {
  std::vector<U32> words = std::vector<U32>((size_t)WIN_H * (WIN_W / 2), 0x12341234u);
  GR_CONTEXT gc{};
  Window() {
    gr_InitGC(&gc, WIN_W, WIN_H, words.data());
    gr_SetPatternStatus(&gc, FALSE);
  }
  // Pixel at column x, page-window row r (0 at the top).
  U16 At(SINT x, SINT r) const { return gf_GetPixel(&gc, x, r); }
  int Count(U16 colour, SINT x0, SINT x1, SINT r0, SINT r1) const {
    int n = 0;
    for (SINT r = r0; r < r1; r++)
      for (SINT x = x0; x < x1; x++) n += At(x, r) == colour;
    return n;
  }
};

void Colours(PilotPageRecord& p) {
  htk_setFgColor(p.get(), FG);
  htk_setBgColor(p.get(), BG);
  htk_setHyperLinkColor(p.get(), LINK);
  htk_setHighlightFgColor(p.get(), HI_FG);
  htk_setHighlightBgColor(p.get(), HI_BG);
}

ERRORCODE LoadAndColour(PilotPageRecord& p, const std::string& body) {
  const ERRORCODE rc = p.Load(PilotBody(body), WIN_W, WIN_H, 14, 5);
  Colours(p);
  return rc;
}

}  // namespace

TEST(PageDrawing, TextLinksAndTheActiveLink) {
  PilotPageRecord p;
  ASSERT_EQ(LoadAndColour(p, "plain <a href=\"1.pbp\">link</a>"), HTK_OK);
  ASSERT_EQ(p.di().num_display_elements, 2);
  const DISPLAY_ELEMENT& link = p.el(1);
  const SINT lx = link.origin.px, bottomRow = link.origin.py - 1;  // origin 0: window row = page row
  Window w;
  const PIXELPOS origin{0, 0};
  ASSERT_EQ(htk_drawPage(p.get(), &w.gc, &origin, nullptr, FALSE), HTK_OK);
  EXPECT_GT(w.Count(FG, 14, lx, 0, WIN_H), 20);        // "plain " in the text colour
  EXPECT_GT(w.Count(LINK, lx, lx + 36, 0, WIN_H), 20);  // "link" in the link colour
  // Underlined two rows below the line's bottom edge, also when not active.
  EXPECT_EQ(w.Count(LINK, lx, lx + 36, bottomRow + 2, bottomRow + 3), 36);
  EXPECT_EQ(w.Count(HI_FG, 0, WIN_W, 0, WIN_H), 0);
  // Active and drawn with highlight: its box, its text in the highlight
  // colour, underlined in it; the plain text stays.
  HYPER_LINK_INFO info;
  ASSERT_EQ(htk_activateHyperLink(p.get(), HTML_START, &info), HTK_OK);
  Window a;
  ASSERT_EQ(htk_drawPage(p.get(), &a.gc, &origin, nullptr, TRUE), HTK_OK);
  EXPECT_GT(a.Count(HI_BG, lx - 1, lx + 37, 0, WIN_H), 100);
  EXPECT_GT(a.Count(HI_FG, lx, lx + 36, 0, WIN_H), 20);
  EXPECT_EQ(a.Count(HI_FG, lx, lx + 36, bottomRow + 2, bottomRow + 3), 36);
  EXPECT_EQ(a.Count(LINK, 0, WIN_W, 0, WIN_H), 0);
  EXPECT_GT(a.Count(FG, 14, lx - 1, 0, WIN_H), 20);
  // The same page without highlight shows no active link.
  Window n;
  ASSERT_EQ(htk_drawPage(p.get(), &n.gc, &origin, nullptr, FALSE), HTK_OK);
  EXPECT_EQ(n.Count(HI_BG, 0, WIN_W, 0, WIN_H), 0);
  EXPECT_EQ(n.words, w.words);
}

TEST(PageDrawing, SearchHitsFromTheElementsLeftEdge) {
  PilotPageRecord p;
  ASSERT_EQ(LoadAndColour(p, "harbour entrance"), HTK_OK);
  PIXELPOS pos;
  ASSERT_EQ(htk_searchString(p.get(), HTML_START, "entrance", &pos), HTK_OK);
  const SINT s = 8;
  ASSERT_EQ(p->current_info.hdetail[0].start_pos, s);
  Window w;
  const PIXELPOS origin{0, 0};
  ASSERT_EQ(htk_drawPage(p.get(), &w.gc, &origin, nullptr, TRUE), HTK_OK);
  const SINT top = p.el(0).origin.py - 15, bottom = p.el(0).origin.py;
  // The box covers x = 14 + 8 x 9 for 8 characters; nothing before it.
  EXPECT_EQ(w.Count(HI_BG, 0, 14 + s * 9, 0, WIN_H), 0);
  EXPECT_GT(w.Count(HI_BG, 14 + s * 9, 14 + 2 * s * 9, top, bottom), 8 * 9 * 15 / 2);
  EXPECT_GT(w.Count(HI_FG, 14 + s * 9, 14 + 2 * s * 9, top, bottom), 20);
  EXPECT_EQ(w.Count(HI_FG, 0, 14 + s * 9, 0, WIN_H), 0);
  Window n;
  ASSERT_EQ(htk_drawPage(p.get(), &n.gc, &origin, nullptr, FALSE), HTK_OK);
  EXPECT_EQ(n.Count(HI_BG, 0, WIN_W, 0, WIN_H) + n.Count(HI_FG, 0, WIN_W, 0, WIN_H), 0);
}

TEST(PageDrawing, ClippedAtTheTopAndOriginRefused) {
  PilotPageRecord p;
  ASSERT_EQ(LoadAndColour(p, "first line<br>second line<br>third"), HTK_OK);
  const SINT second = p.el(1).origin.py;  // bottom edge of the second line
  Window w;
  // The window starts 8 rows above the second line's bottom: its lower half shows.
  const PIXELPOS origin{0, second - 8};
  ASSERT_EQ(htk_drawPage(p.get(), &w.gc, &origin, nullptr, FALSE), HTK_OK);
  EXPECT_GT(w.Count(FG, 14, 14 + 99, 0, 8), 5);
  EXPECT_EQ(w.Count(0x1234, 0, WIN_W, 0, WIN_H), 0);  // cleared to the background
  Window r;
  const PIXELPOS negative{0, -1};
  EXPECT_EQ(htk_drawPage(p.get(), &r.gc, &negative, nullptr, FALSE), HTK_OUT_OF_RANGE);
  EXPECT_EQ(r.Count(0x1234, 0, WIN_W, 0, WIN_H), WIN_W * WIN_H);
  EXPECT_EQ(htk_drawPage(nullptr, &r.gc, &negative, nullptr, FALSE), HTK_NULL_ARGUMENT);
}

TEST(PageDrawing, ImagesShowTheCross) {
  PilotPageRecord p;
  ASSERT_EQ(LoadAndColour(p, "<img src=\"a.jpg\">"), HTK_OK);
  Window w;
  const PIXELPOS origin{0, 0};
  ASSERT_EQ(htk_drawPage(p.get(), &w.gc, &origin, nullptr, FALSE), HTK_OK);
  const SINT x = p.el(0).origin.px, top = p.el(0).origin.py - 32;
  EXPECT_EQ(w.At(x, top), FG);            // a corner: on the diagonal
  EXPECT_EQ(w.At(x + 16, top), BG);       // the top edge's middle: off it
  EXPECT_EQ(w.At(x + 16, top + 16), FG);  // the middle
}

TEST(PageDrawing, TextAsTheChartKitPrintsIt) {
  // Every printable byte, clipped at the window's left and top edges: the
  // page's text equals gr_PrintString's at the same pen.
  std::string all;
  for (int c = 0x21; c < 0x7F; c++)
    if (c != '<' && c != '&' && c != '>') all.push_back((char)c);
  PilotPageRecord p;
  ASSERT_EQ(p.Load(PilotBody(all.substr(0, 20) + "<br>" + all.substr(20, 20) + "<br>" + all.substr(40)), WIN_W, WIN_H,
                   2, 0),
            HTK_OK);
  Colours(p);
  Window w;
  const PIXELPOS origin{5, 8};
  ASSERT_EQ(htk_drawPage(p.get(), &w.gc, &origin, nullptr, FALSE), HTK_OK);
  Window ref;
  gr_SetColor(&ref.gc, BG);
  gr_DrawRectangle(&ref.gc, 0, 0, WIN_W, WIN_H);
  HTK_FONT font;
  htk_getFont(&font, 2, 0);
  for (int i = 0; i < p.di().num_display_elements; i++) {
    const DISPLAY_ELEMENT& e = p.el(i);
    gr_SetColor(&ref.gc, FG);
    gr_SetFontZoom(&ref.gc, 1, 1);
    gr_SetFontType(&ref.gc, font.font);
    gr_SetTranspAttr(&ref.gc, 1, BG);
    gr_SetAbsPenPos(&ref.gc, e.origin.px - origin.px, (origin.py + WIN_H) - e.origin.py);
    gr_PrintString(&ref.gc, p.text(i).c_str());
  }
  EXPECT_EQ(w.words, ref.words);
}
