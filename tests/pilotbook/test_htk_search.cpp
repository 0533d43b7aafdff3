// Paths, hyperlink activation, comment search, text search and the
// hyperlink under a point on laid-out pages.
#include <gtest/gtest.h>

#include "pilot_page.h"

// Runs the page toolkit over small bodies and checks the return code, the position handed back and
// the page's current_info together. Path conversions are plain string tests. The link, comment and
// text searches load a body into a PilotPageRecord and then step through it. The active link,
// active comment and highlight stay in current_info between calls, so the steps within a test
// depend on their order.
TEST(PagePaths, Conversions) {
  struct Case {
    ERRORCODE (*fn)(const char*, char*);
    const char* in;
    const char* out;
  } cases[] = {
      {htk_convertToLibWWW, "/mnt/mmc0/marovia\\charts\\pb\\1.pbp", "FILE:////mnt/mmc0/marovia/charts/pb/1.pbp"},
      {htk_convertToLibWWW, "file:/x", "file:/x"},
      {htk_addProtocol, "a\\b", "FILE:///a\\b"},
      {htk_removeProtocol, "file:/mnt/a", "mnt/a"},
      {htk_removeProtocol, "FILE:///mnt/mmc0/p.pbp", "mnt/mmc0/p.pbp"},
      {htk_convertToWindows, "FILE:///mnt/mmc0/p.pbp", "mnt\\mmc0\\p.pbp"},
      {htk_getFileName, "/mnt/mmc0\\pb/ALPHA.pbp", "ALPHA.pbp"},
      {htk_getFileName, "plain", "plain"},
  };
  for (const Case& k : cases) {
    char out[HTK_PATH_SIZE];
    ASSERT_EQ(k.fn(k.in, out), HTK_OK) << k.in;
    EXPECT_STREQ(out, k.out) << k.in;
  }
  // A null name, 600 characters and a name of three characters are turned down by return code.
  char out[HTK_PATH_SIZE];
  EXPECT_EQ(htk_addProtocol(nullptr, out), HTK_NULL_ARGUMENT);
  EXPECT_EQ(htk_addProtocol(std::string(600, 'a').c_str(), out), HTK_OUT_OF_RANGE);
  EXPECT_EQ(htk_removeProtocol("fil", out), HTK_OUT_OF_RANGE);
}

TEST(PageLinks, ActivationStopsAtTheEnds) {
  PilotPageRecord p;
  ASSERT_EQ(p.Load(PilotBody("<p>x</p><a href=\"1.pbp\">one</a> and <a href=\"2.pbp\">two</a>")), HTK_OK);
  HYPER_LINK_INFO info;
  ASSERT_EQ(htk_activateHyperLink(p.get(), HTML_START, &info), HTK_OK);
  EXPECT_STREQ((const char*)info.hyper_link, "1.pbp");
  // The link's text starts at x = 20 and the reported position lies 3 pixels to its left.
  EXPECT_EQ(info.pos.px, 20 - 3);
  EXPECT_EQ(htk_activateHyperLink(p.get(), HTML_UP, &info), HTK_NO_PREVIOUS_LINK);
  // The failed step up left the first link active, so one step down reaches the second.
  ASSERT_EQ(htk_activateHyperLink(p.get(), HTML_DOWN, &info), HTK_OK);
  EXPECT_STREQ((const char*)info.hyper_link, "2.pbp");
  // "one and " is 8 characters of 9 pixels, so "two" starts at 20 + 72 = 92 and the position is
  // 89.
  EXPECT_EQ(info.pos.px, 20 + 8 * 9 - 3);
  EXPECT_EQ(htk_activateHyperLink(p.get(), HTML_DOWN, &info), HTK_NO_NEXT_LINK);
  EXPECT_EQ(p->current_info.active_hlink_index, 1);
  EXPECT_EQ(htk_activateHyperLink(p.get(), 4, &info), HTK_OUT_OF_RANGE);
  htk_deactivateHyperLink(p.get());
  EXPECT_EQ(p->current_info.active_hlink_index, -1);
  // The link under a point (window coordinates, y up from the bottom).
  char out[HTK_PATH_SIZE];
  // Turns a point 5 pixels above the link's origin, which counts down the page, into window
  // coordinates that count up.
  const SINT y = p.pd().winDim.ph - (p.el(1).origin.py - 5);
  EXPECT_EQ(htk_getHyperLinkAtPos(p.get(), {20 + 9, y}, out), HTK_OK);
  EXPECT_STREQ(out, "1.pbp");
  // Five characters in is the "n" of " and ", between the two links.
  EXPECT_EQ(htk_getHyperLinkAtPos(p.get(), {20 + 5 * 9, y}, out), HTK_NO_LINK_AT_POS);
  EXPECT_EQ(htk_getHyperLinkAtPos(p.get(), {-1, y}, out), HTK_OUT_OF_RANGE);
  // A page without links leaves nothing active.
  ASSERT_EQ(p.Load(PilotBody("plain")), HTK_OK);
  EXPECT_EQ(htk_activateHyperLink(p.get(), HTML_DOWN, &info), HTK_OK);
  EXPECT_EQ(p->current_info.active_hlink_index, -1);
}

TEST(PageComments, SearchByTheStartOfTheText) {
  PilotPageRecord p;
  ASSERT_EQ(p.Load(PilotBody("<!--Porto-->Porto quay<br><br><!-- Marina Nord entrance-->Marina Nord<br>")), HTK_OK);
  ASSERT_EQ(p.di().num_comments, 2);
  // The rows share the page's active comment, so each starts from the one before. Case and the
  // blank after "<!--" do not matter, but the whole search text has to fit the comment's start:
  // "Marina Nord entrance and fuel" runs past it and fails.
  struct Case {
    SINT direction;
    const char* text;
    ERRORCODE rc;
    SINT active;
  } cases[] = {
      {HTML_START, "marina nord", HTK_OK, 1},
      {HTML_START, "Marina Nord entrance and fuel", HTK_NO_COMMENT, 0},
      {HTML_START, "porto", HTK_OK, 0},
      {HTML_UP, "porto", HTK_NO_PREVIOUS_COMMENT, 0},
      {HTML_DOWN, "MARINA", HTK_OK, 1},
      {HTML_DOWN, "marina", HTK_NO_NEXT_COMMENT, 1},
      {HTML_UP, "porto", HTK_OK, 0},
  };
  for (const Case& k : cases) {
    PIXELPOS pos{-1, -1};
    EXPECT_EQ(htk_getCommentPos(p.get(), k.direction, k.text, &pos), k.rc) << k.text;
    EXPECT_EQ(p->current_info.active_comment_index, k.active) << k.text;
  }
  PIXELPOS pos;
  ASSERT_EQ(htk_getCommentPos(p.get(), HTML_START, "marina nord", &pos), HTK_OK);
  EXPECT_EQ(pos.px, 20);
  EXPECT_EQ(pos.py, p.el(1).origin.py - 15);  // the top of "Marina Nord"'s line
  ASSERT_EQ(p.Load(PilotBody("no comments")), HTK_OK);
  for (SINT d : {HTML_START, HTML_UP, HTML_DOWN})
    EXPECT_EQ(htk_getCommentPos(p.get(), d, "x", &pos), HTK_NO_COMMENT) << d;
}

TEST(PageSearch, ForwardBackwardAndAcrossLines) {
  PilotPageRecord p;
  // "see the " ends the first line (38 characters), "harbour" moves to the
  // next, leaving an empty element after the first.
  const std::string first = std::string(29, 'x') + " see the ";
  // The first line takes 38 * 9 = 342 pixels. With the 7 letters of "harbour" it would take 405,
  // more than the width of 398.
  ASSERT_EQ(p.Load(PilotBody(first + "<b>harbour</b> the quay"), 398, 400, 14, 34), HTK_OK);
  ASSERT_EQ(p.di().num_display_elements, 4);
  ASSERT_EQ(p.el(1).dimension.pw, 0);
  PIXELPOS pos;
  ASSERT_EQ(htk_searchString(p.get(), HTML_START, "the harbour", &pos), HTK_OK);
  ASSERT_EQ(p->current_info.num_fill, 2);
  EXPECT_EQ(p->current_info.hdetail[0].index, 0);
  // 29 x's, a blank and "see " come before "the ", which puts it at 34. The match goes on in
  // element 2, and the empty element 1 gets no highlight.
  EXPECT_EQ(p->current_info.hdetail[0].start_pos, 34);
  EXPECT_EQ(p->current_info.hdetail[0].num_chars, 4);
  EXPECT_EQ(p->current_info.hdetail[1].index, 2);
  EXPECT_EQ(p->current_info.hdetail[1].start_pos, 0);
  EXPECT_EQ(p->current_info.hdetail[1].num_chars, 7);
  // The x given is the line's left edge, not the match's own column, which would be 14 + 34 * 9 =
  // 320.
  EXPECT_EQ(pos.px, 14);
  EXPECT_EQ(pos.py, p.el(0).origin.py - 15);
  // Forward again finds the second "the"; backward from there the first,
  // and before that nothing.
  ASSERT_EQ(htk_searchString(p.get(), HTML_DOWN, "the", &pos), HTK_OK);
  ASSERT_EQ(p->current_info.num_fill, 1);
  EXPECT_EQ(p->current_info.hdetail[0].index, 3);
  EXPECT_EQ(p->current_info.hdetail[0].start_pos, 1);
  EXPECT_EQ(p->current_info.hdetail[0].num_chars, 3);
  EXPECT_EQ(pos.py, p.el(3).origin.py - 15);
  ASSERT_EQ(htk_searchString(p.get(), HTML_UP, "the", &pos), HTK_OK);
  EXPECT_EQ(p->current_info.hdetail[0].index, 0);
  EXPECT_EQ(p->current_info.hdetail[0].start_pos, 34);
  EXPECT_EQ(htk_searchString(p.get(), HTML_UP, "the", &pos), HTK_NOT_FOUND);
  // A failed search also clears the highlight of the last match.
  EXPECT_EQ(p->current_info.num_fill, 0);
  EXPECT_EQ(htk_searchString(p.get(), HTML_START, "The", &pos), HTK_NOT_FOUND);  // case counts
  EXPECT_EQ(htk_searchString(p.get(), HTML_END, "the", &pos), HTK_OUT_OF_RANGE);
}
