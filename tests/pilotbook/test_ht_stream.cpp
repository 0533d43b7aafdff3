// The element stream: the callbacks' entries and formats, the format stack,
// and the stores that stop at their sizes.
#include <gtest/gtest.h>

#include <string.h>

#include "pilot_page.h"

namespace {

// Feeds the parse callbacks directly, with no page file. While entries are being added,
// current_tag is the index of the next free one, so n() doubles as their count. The destructor
// resets the context because unique_ptr frees only the struct, not the value arrays it points to.
struct Ctx {
  std::unique_ptr<HT_CONTEXT> c{new HT_CONTEXT{}};
  Ctx() {
    ht_initHTContext(c.get());
    ht_startParse(c.get());
  }
  ~Ctx() { ht_resetHTContext(c.get()); }
  HT_CONTEXT* operator->() { return c.get(); }
  HT_CONTEXT* get() { return c.get(); }
  int n() { return c->tag_list.current_tag; }
  HT_TAGDATA& at(int i) { return c->tag_list.tag_data[i]; }
  // A null text and an empty one both come back as "", so a test that must tell them apart has to
  // look at text_data.value itself.
  std::string text(int i) {
    const HT_VALUE& v = at(i).tag_value.text_data;
    return v.value != nullptr ? std::string(v.value, (size_t)v.len) : std::string();
  }
  void text(const char* s) { ht_addText(c.get(), s, (long)strlen(s)); }
  // Passes null attribute arrays; an element that needs attributes must go to ht_beginElement
  // directly.
  void begin(HT_ELEMENT e) { ht_beginElement(c.get(), e, nullptr, nullptr); }
  void end(HT_ELEMENT e) { ht_endElement(c.get(), e); }
};

// Parses the page and returns its entries (joined as the reference joins them).
std::vector<std::string> Parse(HT_CONTEXT* ctx, const std::string& body) {
  // Each call overwrites the same s.pbp, so only the latest body is on disk.
  const std::string path = PilotWrite("s.pbp", body);
  char url[HTK_PATH_SIZE];
  htk_convertToLibWWW(path.c_str(), url);
  EXPECT_EQ(ht_parseFile(url, ctx), 1);
  return PilotStreamLines(ctx);
}

}  // namespace

// A run of control bytes becomes one space: CR LF gives one, and so do three tabs. Real spaces are
// left as they are, so a double space stays double.
TEST(ElementStream, TextCleaning) {
  struct Case {
    const char* in;
    const char* stored;
  } cases[] = {
      {"two\r\nwords", "two words"},
      {"two  spaces", "two  spaces"},
      {"tab\t\t\there", "tab here"},
      {"\n", nullptr},  // a single control byte is no entry
  };
  // A new context for each case lets the counts start at 0.
  for (const Case& k : cases) {
    Ctx c;
    c.text(k.in);
    if (k.stored == nullptr) {
      EXPECT_EQ(c.n(), 0) << k.in;
      continue;
    }
    ASSERT_EQ(c.n(), 1) << k.in;
    EXPECT_EQ(c.text(0), k.stored);
    EXPECT_EQ(c.at(0).tag_num, HT_START_FORMAT);
  }
}

TEST(ElementStream, UnparsedEntityAndComments) {
  Ctx c;
  // The name arrives with its semicolon. The entry gets a leading "&" and loses the ";", so four
  // bytes in are four bytes stored.
  ht_unparsedEntity(c.get(), "deg;", 4);
  ASSERT_EQ(c.n(), 1);
  EXPECT_EQ(c.text(0), "&deg");
  // 300 characters between the markers, 306 bytes in all; the stored comment is cut to 256.
  std::string longComment = "!--" + std::string(300, 'x') + "-->";
  ht_unparsedBeginElement(c.get(), longComment.data(), (long)longComment.size());
  ASSERT_EQ(c.n(), 2);
  EXPECT_EQ(c.at(1).tag_num, HT_ENTRY_COMMENT);
  EXPECT_EQ(c.at(1).tag_value.text_data.len, 256);
  // "!--->" (five bytes) and "!---->" are empty comments, not a length below 0.
  ht_unparsedBeginElement(c.get(), "!--->", 5);
  ht_unparsedBeginElement(c.get(), "!---->", 6);
  ASSERT_EQ(c.n(), 4);
  // The opening "!--" and the closing "-->" take 6 bytes together, so five bytes would give 5 - 6
  // = -1; the length is held at 0.
  EXPECT_EQ(c.at(2).tag_value.text_data.len, 0);
  EXPECT_EQ(c.at(3).tag_value.text_data.len, 0);
  // A declaration that is not a comment adds no entry, so the count stays at 4.
  ht_unparsedBeginElement(c.get(), "!DOCTYPE html", 13);
  EXPECT_EQ(c.n(), 4);
}

TEST(ElementStream, ParagraphsAndBreaks) {
  // P after BR: one break more; two Ps in a row: two breaks in all.
  Ctx a;
  a.text("x");
  a.begin(HT_EL_BR);
  a.begin(HT_EL_P);
  // Text, the BR's break and one from P make 3, as P only tops up to two breaks.
  EXPECT_EQ(a.n(), 3);
  Ctx b;
  b.text("x");
  b.begin(HT_EL_P);
  b.begin(HT_EL_P);
  // The first P adds both breaks, 1 + 2 = 3, and the second finds them in place and adds none.
  EXPECT_EQ(b.n(), 3);
  EXPECT_EQ(b.at(1).tag_num, HT_ENTRY_LINE_BREAK);
  EXPECT_EQ(b.at(2).tag_num, HT_ENTRY_LINE_BREAK);
  // Entries before the first are not breaks: a page's first P adds two.
  Ctx c;
  c.begin(HT_EL_P);
  EXPECT_EQ(c.n(), 2);
}

// The base level is 3 and a heading Hn gives 7 - n, so H1 is 6 and H6 is 1. BIG adds one and SMALL
// takes one off: two BIGs give 5, ending one gives 4, and SMALL then gives 3.
TEST(ElementStream, LevelsOfHeadingsFontBigSmall) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, HT_ELEMENT>> steps;  // 1 begin, -1 end, 0 text
    std::vector<unsigned> levels;                   // of the texts, in order
  } cases[] = {
      {"heading then text", {{1, HT_EL_H1}, {0, HT_EL_OTHER}, {-1, HT_EL_H1}, {0, HT_EL_OTHER}}, {6, 3}},
      {"h6", {{1, HT_EL_H6}, {0, HT_EL_OTHER}, {-1, HT_EL_H6}, {0, HT_EL_OTHER}}, {1, 3}},
      {"font 5", {{1, HT_EL_FONT}, {0, HT_EL_OTHER}, {-1, HT_EL_FONT}, {0, HT_EL_OTHER}}, {5, 3}},
      {"font inside heading", {{1, HT_EL_H2}, {1, HT_EL_FONT}, {0, HT_EL_OTHER}, {-1, HT_EL_FONT}, {0, HT_EL_OTHER},
                               {-1, HT_EL_H2}, {0, HT_EL_OTHER}}, {5, 5, 3}},
      {"big twice, small", {{1, HT_EL_BIG}, {1, HT_EL_BIG}, {0, HT_EL_OTHER}, {-1, HT_EL_BIG}, {1, HT_EL_SMALL},
                            {0, HT_EL_OTHER}}, {5, 3}},
  };
  // Values and presence flags are parallel arrays with the attribute's number as index; every FONT
  // step shares this SIZE of 5.
  const char* size5[HT_FONT_ATTRIBUTES] = {};
  BOOLEAN present[HT_FONT_ATTRIBUTES] = {};
  size5[HT_FONT_SIZE] = "5";
  present[HT_FONT_SIZE] = TRUE;
  for (const Case& k : cases) {
    Ctx c;
    for (const auto& [what, el] : k.steps) {
      if (what == 0) c.text("t");
      else if (what > 0 && el == HT_EL_FONT) ht_beginElement(c.get(), el, present, size5);
      else if (what > 0) c.begin(el);
      else c.end(el);
    }
    std::vector<unsigned> got;
    // Line breaks are entries too and are skipped, so that the levels line up with the texts
    // alone.
    for (int i = 0; i < c.n(); i++)
      if (!ht_isLineBreak(c.at(i).tag_num)) got.push_back(ht_getFontLevel(c.at(i).tag_num));
    EXPECT_EQ(got, k.levels) << k.name;
  }
}

TEST(ElementStream, FontWithoutSizeEndPopsTheBaseEntry) {
  Ctx c;
  c.begin(HT_EL_FONT);  // no SIZE: nothing pushed
  // top counts the entries, and the 1 is the base entry at index 0. The end tag pops although its
  // begin pushed nothing.
  EXPECT_EQ(c->format_stack.top, 1);
  c.end(HT_EL_FONT);  // removes the base entry; the stack is empty, level 3
  EXPECT_EQ(c->format_stack.top, 0);
  c.text("t");
  EXPECT_EQ(ht_getFontLevel(c.at(0).tag_num), 3u);
}

TEST(ElementStream, FormatStackStopsAt75) {
  FORMAT_STACK s;
  ht_initFormatStack(&s);
  // Starts at 1 because the base entry already takes a place: 74 pushes fill the 75.
  for (int i = 1; i < HT_FORMAT_STACK; i++) ASSERT_TRUE(ht_formatStackPUSH(&s, 4, HT_EL_FONT));
  EXPECT_FALSE(ht_formatStackPUSH(&s, 5, HT_EL_H1));
  unsigned level = 0;
  EXPECT_TRUE(ht_formatStackPOP(&s, &level, HT_EL_H1));  // no heading entry: nothing removed
  EXPECT_EQ(s.top, HT_FORMAT_STACK);
  ht_initFormatStack(&s);
  ht_formatStackPUSH(&s, 6, HT_EL_H1);
  ht_formatStackPUSH(&s, 2, HT_EL_FONT);
  // A heading's entry carries a mark beside its level, which lets its end tag find it below other
  // entries.
  EXPECT_EQ(s.stack[1], 6u | HT_HEADING_MARK);
  // The heading is taken out from under the font entry, so top goes from 3 to 2. The level handed
  // back is the one now on top, the font's 2, not the removed 6.
  EXPECT_TRUE(ht_formatStackPOP(&s, &level, HT_EL_H1));
  EXPECT_EQ(level, 2u);
  ht_formatStackPEEK(&s, &level);
  EXPECT_EQ(level, 2u);
  EXPECT_EQ(s.top, 2);
}

TEST(ElementStream, AnchorsAndImages) {
  Ctx c;
  BOOLEAN present[HT_IMG_ATTRIBUTES] = {};
  const char* values[HT_IMG_ATTRIBUTES] = {};
  present[HT_A_NAME] = TRUE;
  values[HT_A_NAME] = "quay";
  ht_beginElement(c.get(), HT_EL_A, present, values);
  c.text("named");
  c.end(HT_EL_A);
  // The anchor has an entry of its own that is not displayable; the text inside carries the same
  // anchor flag without that bit.
  EXPECT_EQ(c.at(0).tag_num, HT_START_FORMAT | HT_NAMED_ANCHOR | HT_NOT_DISPLAYABLE);
  EXPECT_EQ(c.at(0).tag_value.attrib_data.attributes, HT_NAME_MASK);
  EXPECT_EQ(c.at(1).tag_num, HT_START_FORMAT | HT_NAMED_ANCHOR);
  // HREF present without a value.
  BOOLEAN href[HT_A_ATTRIBUTES] = {};
  href[HT_A_HREF] = TRUE;
  ht_beginElement(c.get(), HT_EL_A, href, nullptr);
  c.text("link");
  c.end(HT_EL_A);
  // The getters read the entry at current_tag, the same index the callbacks append at. The count
  // is saved so that the index can go back to the end before the next element; otherwise IMG would
  // land on entry 2.
  const int entries = c.n();
  c->tag_list.last_tag = entries;
  c->tag_list.current_tag = 2;
  EXPECT_EQ(c.at(2).tag_value.attrib_data.attributes, HT_HREF_MASK);
  EXPECT_EQ(std::string(ht_getCurrentElementHLink(c.get()), (size_t)ht_getCurrentElementHLinkLen(c.get())),
            "FILE-NOT-FOUND.htm");
  EXPECT_EQ(ht_getCurrentElementHLinkLen(c.get()), 18);
  EXPECT_EQ(c.at(3).tag_num, HT_START_FORMAT | HT_HYPERLINK);
  // IMG with SRC and WIDTH 40.
  c->tag_list.current_tag = entries;
  BOOLEAN img[HT_IMG_ATTRIBUTES] = {};
  const char* imgValues[HT_IMG_ATTRIBUTES] = {};
  img[HT_IMG_SRC] = img[HT_IMG_WIDTH] = TRUE;
  imgValues[HT_IMG_SRC] = "quay.jpg";
  imgValues[HT_IMG_WIDTH] = "40";
  ht_beginElement(c.get(), HT_EL_IMG, img, imgValues);
  const int k = c.n() - 1;
  EXPECT_EQ(c.at(k).tag_value.attrib_data.attributes, 0x00010800u);
  // Values are packed in order for the attributes present: SRC is at 0 and WIDTH at 1, whatever
  // their own attribute numbers are.
  EXPECT_EQ(std::string(c.at(k).tag_value.attrib_data.attrib_values[0].value, 8), "quay.jpg");
  EXPECT_EQ(std::string(c.at(k).tag_value.attrib_data.attrib_values[1].value, 2), "40");
  c->tag_list.last_tag = c.n();
  c->tag_list.current_tag = k;
  SINT w = 0, h = 0;
  // With only a WIDTH given, the height takes the same value.
  ht_getCurrentImageDim(c.get(), &w, &h);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 40);
  EXPECT_EQ(ht_getCurrentImageAltTxt(c.get()), nullptr);
  // A missing ALT has length -1, unlike a text that did not fit its store, which has length 0.
  EXPECT_EQ(ht_getCurrentImageAltTxtLen(c.get()), -1);
  EXPECT_EQ(ht_getCurrentImageSrcTxtLen(c.get()), 8);
}

TEST(ElementStream, TitleOncePreLinesAndEntities) {
  auto ctx = std::make_unique<HT_CONTEXT>();
  ht_initHTContext(ctx.get());
  const std::vector<std::string> lines =
      Parse(ctx.get(),
            "<html><head><title>First</title><title>Second</title></head><body>"
            "<pre>berth  depth\nA1\t4.5\n\ntail</pre>x &deg; &nosuch; y &amp; z</body></html>");
  // The text after the last line feed of the PRE is kept; the tab is dropped.
  const std::vector<std::string> want = {"TITLE\tFirst", "P\tberth  depth", "BR\t", "P\tA14.5", "BR\t", "BR\t",
                                         "P\ttail", "T\tx \\xB0 &nosuch y & z"};
  // The second title adds nothing, and each line feed in the PRE gives its own BR, so the blank
  // line makes two in a row. The unknown entity keeps its "&" and name without the semicolon. The
  // texts and entities after the PRE are separate entries that PilotStreamLines joins into one T
  // line.
  EXPECT_EQ(lines, want);
  // The title is a heap string that the caller frees.
  char* title = htk_getTitle(ctx.get());
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title, "First");
  free(title);
  ht_resetHTContext(ctx.get());
}

TEST(ElementStream, FullTextStoreKeepsEntriesWithNullTexts) {
  Ctx c;
  // Leaves 10 bytes of the 12,000, too few for the 23 of the next text.
  const std::string big(HT_TEXT_STORE - 10, 'a');
  c.text(big.c_str());
  c.text("this one no longer fits");
  ASSERT_EQ(c.n(), 2);
  EXPECT_EQ(c.at(1).tag_value.text_data.value, nullptr);
  EXPECT_EQ(c.at(1).tag_value.text_data.len, 0);
  // The text that failed took no room, so a shorter one after it is still stored.
  c.text("abc");  // 11,993 bytes with it: still fits
  EXPECT_EQ(c.text(2), "abc");
}

TEST(ElementStream, EntriesBeyond2000AreDropped) {
  Ctx c;
  // BR adds an entry but no text, so the entry limit is reached without the text store filling
  // first.
  for (int i = 0; i < HT_MAX_ENTRIES + 50; i++) c.begin(HT_EL_BR);
  EXPECT_EQ(c.n(), HT_MAX_ENTRIES);
  EXPECT_TRUE(c->bEntriesFullLogged);
}

TEST(ElementStream, RefusedUrls) {
  auto ctx = std::make_unique<HT_CONTEXT>();
  ht_initHTContext(ctx.get());
  const std::string big = "FILE:///" + std::string(300, 'a');
  // One byte above the largest page accepted.
  const std::string tooLarge = PilotWrite("big.pbp", std::string(HT_MAX_PAGE_BYTES + 1, 'x'));
  for (const std::string& url : {std::string("http://x/y"), big, std::string("FILE:///") + tooLarge,
                                 std::string("FILE:///no/such/page.pbp")}) {
    EXPECT_EQ(ht_parseFile(url.c_str(), ctx.get()), 0) << url.substr(0, 60);
    // A last_tag of 0 is what readers such as PilotStreamLines take as an empty stream, so a
    // refused URL must leave it so.
    EXPECT_EQ(ctx->tag_list.last_tag, 0);
  }
}
