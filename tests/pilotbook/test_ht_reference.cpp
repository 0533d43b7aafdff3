// The element stream of generated pages against the one derived from
// libxml2's own whole-file parse (pilot_stream_reference.py), and the pages
// that overflow the browser's stores.
#include <gtest/gtest.h>

#include <sstream>

#include "chartgen/chartgen_pilot.h"
#include "pilot_page.h"

namespace {

std::vector<std::string> Reference(const std::string& path) {
  std::string out;
  const int rc = pelvar_test_run(
      "/usr/bin/python3 " PELVAR_SOURCE_DIR "/tests/pilotbook/pilot_stream_reference.py '" + path + "' 2>&1", &out);
  EXPECT_EQ(rc, 0) << out;
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(ElementStreamReference, GeneratedPagesMatchLibxml2sOwnParse) {
  for (unsigned seed = 1; seed <= 10; seed++) {
    const std::string path = PilotWrite("gen" + std::to_string(seed) + ".pbp", chartgen::PilotPage(seed));
    PilotPageRecord p;
    char url[HTK_PATH_SIZE];
    htk_convertToLibWWW(path.c_str(), url);
    ASSERT_EQ(ht_parseFile(url, &p->htcontext), 1);
    const std::vector<std::string> ours = PilotStreamLines(&p->htcontext);
    EXPECT_GT(ours.size(), 8u) << seed;
    EXPECT_EQ(ours, Reference(path)) << "seed " << seed << "\n" << chartgen::PilotPage(seed);
  }
}

TEST(ElementStreamReference, FaultPagesEndWithTheMendedResults) {
  // 13,000 bytes of text: the text store fills; later texts keep their
  // entries with a null text of length 0 and lay out as empty elements.
  {
    PilotPageRecord p;
    ASSERT_EQ(p.Load(chartgen::PilotTextFloodPage(13000)), HTK_OK);
    const HT_CONTEXT& c = p->htcontext;
    EXPECT_LT(c.text_data.current_pos, HT_TEXT_STORE);
    int nulls = 0;
    for (int i = 0; i < c.tag_list.last_tag; i++) {
      const HT_TAGDATA& e = c.tag_list.tag_data[i];
      if (ht_isDisplayableElement(e.tag_num) && e.tag_value.text_data.value == nullptr) {
        nulls++;
        EXPECT_EQ(e.tag_value.text_data.len, 0);
      }
    }
    EXPECT_GT(nulls, 0);
    EXPECT_GT(p.di().num_display_elements, 0);
  }
  // "<!--->": libxml2 reads on to the next "-->"; "<!---->" is an empty comment.
  {
    PilotPageRecord p;
    ASSERT_EQ(p.Load(chartgen::PilotShortCommentPage()), HTK_OK);
    ASSERT_EQ(p.di().num_comments, 2);
    EXPECT_EQ(p.di().comments[0].len, 0);
    EXPECT_EQ(std::string((const char*)p.di().comments[1].comment, (size_t)p.di().comments[1].len),
              "->after<!-- closed ");
  }
  // 2,100 elements: the entries stop at 2,000 and the page lays out what was kept.
  {
    PilotPageRecord p;
    ASSERT_EQ(p.Load(chartgen::PilotManyElementsPage(2100)), HTK_OK);
    EXPECT_EQ(p->htcontext.tag_list.last_tag, HT_MAX_ENTRIES);
    EXPECT_TRUE(p->htcontext.bEntriesFullLogged);
    EXPECT_GT(p.di().num_display_elements, 1900);
    EXPECT_EQ(p.text(0), "w0");
  }
}
