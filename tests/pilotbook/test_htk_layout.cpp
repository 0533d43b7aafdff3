// Page layout: lines broken at words in the browser's window, alignment,
// images, the tables that stop at their sizes and the image arena.
#include <gtest/gtest.h>

#include "pilot_page.h"

namespace {

// The browser's settings at a 50 % split: window 398, margins 14 and 34.
constexpr SINT W50 = 398, L50 = 14, R50 = 34;


}  // namespace

TEST(PageLayout, EmptyLineHolds38CharactersAtTheHalfSplit) {
  PilotPageRecord p;
  const std::string line38(38, 'x');
  ASSERT_EQ(p.Load(PilotBody(line38 + "<b>" + std::string(39, 'y') + "</b>"), W50, 400, L50, R50), HTK_OK);
  // 38 characters fit the empty line (right limit 364: 14 + 38 x 9 = 356);
  // 39 do not and are cut after 37.
  ASSERT_EQ(p.di().num_display_elements, 4);
  EXPECT_EQ(p.text(0), line38);
  EXPECT_EQ(p.el(0).origin.px, L50);
  EXPECT_EQ(p.el(1).dimension.pw, 0);  // the word moved whole: an empty element ends the line
  EXPECT_EQ(p.text(2), std::string(37, 'y'));
  EXPECT_EQ(p.text(3), "yy");
  EXPECT_EQ(p.el(0).origin.py, 5 + 15);
  EXPECT_EQ(p.el(2).origin.py, 5 + 15 + 3 + 15);
}

TEST(PageLayout, LongWordIsCut37_37_26) {
  PilotPageRecord p;
  ASSERT_EQ(p.Load(PilotBody(std::string(100, 'w')), W50, 400, L50, R50), HTK_OK);
  ASSERT_EQ(p.di().num_display_elements, 3);
  EXPECT_EQ(p.el(0).limits.len, 37);
  EXPECT_EQ(p.el(1).limits.len, 37);
  EXPECT_EQ(p.el(2).limits.len, 26);
  EXPECT_EQ(p.el(2).dimension.pw, 26 * 9);
  for (int i = 0; i < 3; i++) EXPECT_EQ(p.el(i).origin.px, L50);
  EXPECT_EQ(p.pd().max_height, 5 + 3 * 15 + 2 * 3 + 3 + 5);
}

TEST(PageLayout, RestAsLongAsAnEmptyLineIsStillBroken) {
  PilotPageRecord p;
  // 10 characters, then a rest of exactly 38: "a" x 37 + " b" breaks at its space.
  const std::string rest = std::string(36, 'a') + " b";
  ASSERT_EQ(rest.size(), 38u);
  ASSERT_EQ(p.Load(PilotBody(std::string(30, 'c') + " " + rest), W50, 400, L50, R50), HTK_OK);
  ASSERT_GE(p.di().num_display_elements, 3);
  EXPECT_EQ(p.text(1), std::string(36, 'a'));
  EXPECT_EQ(p.text(2), "b");
}

TEST(PageLayout, CentredAndRightAlignedLines) {
  struct Case {
    const char* html;
    SINT x;
  } cases[] = {
      {"<center><img src=a width=100 height=10></center>", 20 + 100},
      {"<p align=right><img src=a width=100 height=10></p>", 20 + 200},
      {"<p align=left><img src=a width=100 height=10></p>", 20},
  };
  for (const Case& k : cases) {
    PilotPageRecord p;
    // room = 325 - 20 - 5 = 300
    ASSERT_EQ(p.Load(PilotBody(k.html), 325), HTK_OK) << k.html;
    ASSERT_EQ(p.di().num_display_elements, 1) << k.html;
    EXPECT_EQ(p.el(0).origin.px, k.x) << k.html;
  }
}

TEST(PageLayout, TwoBreaksLeaveALineAsHighAsTheTextBefore) {
  PilotPageRecord p;
  ASSERT_EQ(p.Load(PilotBody("one<br><br>two")), HTK_OK);
  ASSERT_EQ(p.di().num_display_elements, 2);
  // one's line ends at 5 + 15; the empty line takes 15 + 3 more.
  EXPECT_EQ(p.el(1).origin.py, p.el(0).origin.py + 2 * (15 + 3));
}

TEST(PageLayout, Images) {
  PilotPageRecord p;
  ASSERT_EQ(p.Load(PilotBody("<img src=\"a.jpg\" width=40><img src=\"b.jpg\"><img src=c height=x>")), HTK_OK);
  ASSERT_EQ(p.di().num_image_elements, 3);
  EXPECT_EQ(p.el(0).dimension.pw, 40);
  EXPECT_EQ(p.el(0).dimension.ph, 40);
  EXPECT_EQ(p.el(1).dimension.pw, 32);
  EXPECT_EQ(p.el(1).dimension.ph, 32);
  EXPECT_EQ(p.el(2).dimension.pw, 32);
  const IMAGE_ELEMENT* img = static_cast<const IMAGE_ELEMENT*>(p.el(1).limits.text);
  EXPECT_FALSE(img->available);
  EXPECT_EQ(std::string((const char*)img->src.text, (size_t)img->src.len), "b.jpg");
  // The cross: 1 on both diagonals, 7 thick, 255 elsewhere.
  EXPECT_EQ(img->image[0], 1);
  EXPECT_EQ(img->image[3], 1);
  EXPECT_EQ(img->image[4], 255);
  EXPECT_EQ(img->image[31], 1);
  EXPECT_EQ(img->image[16 * 32 + 16], 1);
  EXPECT_EQ(img->image[16 * 32 + 0], 255);
}

TEST(PageLayout, TablesStopAtTheirSizes) {
  struct Case {
    const char* name;
    std::string item;
    int count;
    ERRORCODE status;
  } cases[] = {
      {"101 comments", "<!-- c -->", 101, HTK_TOO_MANY_COMMENTS},
      {"100 comments", "<!-- c -->", 100, HTK_OK},
      {"601 links", "<a href=1>x</a>", 601, HTK_TOO_MANY_LINKS},
      {"links past the attribute store", "<a href=12345678>x</a>", 400, HTK_NULL_ARGUMENT},
      {"101 images", "<img src=a width=1>", 101, HTK_OK},
  };
  for (const Case& k : cases) {
    std::string body;
    for (int i = 0; i < k.count; i++) body += k.item;
    PilotPageRecord p;
    EXPECT_EQ(p.Load(PilotBody(body)), k.status) << k.name;
    EXPECT_LE(p.di().num_comments, HTK_MAX_COMMENTS);
    EXPECT_LE(p.di().num_hyper_links, HTK_MAX_LINKS);
    EXPECT_LE(p.di().num_image_elements, HTK_MAX_IMAGES);
  }
  PilotPageRecord p;
  std::string body;
  for (int i = 0; i < 101; i++) body += "<!-- c -->";
  p.Load(PilotBody(body));
  EXPECT_EQ(p.di().num_comments, 100);
}

TEST(PageLayout, LinksCountTheirElements) {
  PilotPageRecord p;
  ASSERT_EQ(p.Load(PilotBody("see <a href=\"2.pbp\">the " + std::string(40, 'q') + "</a> end"), W50, 400, L50, R50),
            HTK_OK);
  ASSERT_EQ(p.di().num_hyper_links, 1);
  const HYPER_LINK& h = p.di().hyper_links[0];
  EXPECT_EQ(h.display_element_index, 1u);
  EXPECT_EQ(h.no_diselem, 3);  // "the" on the first line, the long word cut in two
  EXPECT_EQ(std::string((const char*)h.link, (size_t)h.len), "2.pbp");
}

TEST(PageLayout, ArgumentsAndNarrowWindows) {
  PilotPageRecord p;
  const PIXELDIM bad{-1, 10};
  EXPECT_EQ(htk_loadPage(&bad, "x", p.get()), HTK_OUT_OF_RANGE);
  EXPECT_EQ(htk_loadPage(nullptr, "x", p.get()), HTK_NULL_ARGUMENT);
  // Windows too narrow for two characters end (the words go whole).
  for (SINT w : {0, 10, 30, 43}) {
    EXPECT_EQ(p.Load(PilotBody("narrow window words " + std::string(50, 'n')), w), HTK_OK) << w;
    EXPECT_GT(p.di().num_display_elements, 0) << w;
  }
}

TEST(PageLayout, ImageArena) {
  htk_resetImageBuffer();
  EXPECT_EQ(htk_getImageMemory(1024, 2048), nullptr);  // 2,097,152 bytes: one too many
  UCHAR* a = htk_getImageMemory(1000, 2000);
  UCHAR* b = htk_getImageMemory(97151, 1);  // 2,097,151 in all
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(b, a + 2000000);
  EXPECT_EQ(htk_getImageMemory(1, 1), nullptr);
  EXPECT_NE(htk_getImageMemory(0, 5), nullptr);
  EXPECT_EQ(htk_getImageMemory(-1, 5), nullptr);
  htk_resetImageBuffer();
  EXPECT_EQ(htk_getImageMemory(1, 1), a);
  htk_resetImageBuffer();
}
