// The cursor information window: adding lines with the word wrap and its
// limits, the duplicate test over wrapped lines, the land line a lake
// replaces, the keys with their tones, the chart point's offset, the card
// texts in the font sets, and the AIS vessel's lines.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "nav/t_nav_texts.h"
#include "nav/u_nav.h"
#include "overlay/t_nav_ibrf.h"
#include "overlay/t_nav_info.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "ui/u_keyboard.h"

namespace info_test {

// Signed, so that widths can be subtracted from one another and held against S32 limits such as
// 355.
S32 W(const std::string& s) { return (S32)G_STRING_u32GetWidth(std_16x17_font_def_ptr, s.c_str()); }
S32 CW(char c) { return (S32)G_FONTS_u32GetWidth(std_16x17_font_def_ptr, (BYTE)c); }

// A word of letters exactly `width` pixels wide, or "" when two letters of
// the font cannot make it.
std::string WordOf(S32 width) {
  // Each letter pair is tried with i copies of the first, and the rest of the width must divide
  // evenly by the second. With letters 7 and 6 pixels wide and a width of 20, i = 2 leaves 6, so
  // the word is two of the first and one of the second. This adds up single letter widths, which
  // is why the wrap test measures its finished texts again with W.
  for (char a = 'a'; a <= 'z'; a++)
    for (char b = 'a'; b <= 'z'; b++) {
      const S32 wa = CW(a), wb = CW(b);
      // A letter of width zero would divide by zero in the modulo below or keep the loop over i
      // from ending.
      if (wa <= 0 || wb <= 0) continue;
      for (S32 i = 0; i * wa <= width; i++)
        if ((width - i * wa) % wb == 0) return std::string((size_t)i, a) + std::string((size_t)((width - i * wa) / wb), b);
    }
  return "";
}

// Takes a copy of the window's lines as text and indent, so that a whole window can be compared in
// one step. The indent starts at 99, which no case expects, so a call that leaves it unset shows
// up. A null text becomes "(null)" because a std::string must not be built from a null pointer.
std::vector<std::pair<std::string, U32>> Lines() {
  std::vector<std::pair<std::string, U32>> v;
  for (U32 i = 0; i < T_NAV_INFO_u32Count(); i++) {
    U32 indent = 99;
    const char* p = T_NAV_INFO_pcLine(i, &indent);
    v.push_back({p != nullptr ? p : "(null)", indent});
  }
  return v;
}

// Opens an empty window for each test on top of the database fixture. Tests that go through
// several cases open it afresh themselves, since added lines stay until the next setup or reset.
class CursorInfo : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    T_NAV_INFO_vSetup(FALSE, TRUE);
    // Reading the tones also clears them. The result is dropped here so that a test does not count
    // sounds made before it began.
    pelvar_test_clicks();
  }
  void TearDown() override {
    // The window gives its lines back before the base fixture is taken down, the reverse of the
    // order in SetUp.
    T_NAV_INFO_vReset();
    PelvarDatabaseTest::TearDown();
  }
  // Builds a key press. The direction matters for KEY_MASK_CURSOR, so the other keys can leave it
  // at CURSOR_UP; a count above 1 stands for a key held down and repeating.
  static MSG_KEY_CHANGE Key(U32 key, CURSOR_POSITION c = CURSOR_UP, U32 count = 1) {
    MSG_KEY_CHANGE k{};
    k.key = key;
    k.state = KEY_DOWN;
    k.count = count;
    k.cursor = c;
    return k;
  }
};

TEST_F(CursorInfo, LinesWrapAtTheTextAreaWidth) {
  const S32 space = CW(' ');
  const std::string first = WordOf(200);
  ASSERT_FALSE(first.empty());
  // The second word fills what the first and the blank leave: 200 + space + (355 - 200 - space) =
  // 355, the last width that fits. The next text is one pixel wider and must wrap.
  const std::string fits = first + " " + WordOf(355 - 200 - space);
  const std::string over = first + " " + WordOf(356 - 200 - space);
  // WordOf gives "" when it finds no letters for a width. These two checks stop the test there,
  // before the cases are compared with the wrong texts.
  ASSERT_EQ(W(fits), 355);
  ASSERT_EQ(W(over), 356);
  // A wrapped line keeps the blank at the end of its first segment, and the rest follows at indent
  // 1. The row of sixty letters leaves its expected lines empty, because where it is cut depends
  // on the font; the loop checks it by its properties instead.
  struct Case {
    std::string text;
    S32 indent;
    std::vector<std::pair<std::string, U32>> expected;
  } cases[] = {
      {fits, 0, {{fits, 0}}},
      {over, 0, {{first + " ", 0}, {WordOf(356 - 200 - space), 1}}},
      // At indent 1 the same text has 20 pixels less.
      {WordOf(335), 1, {{WordOf(335), 1}}},
      // A word wider than the whole line is cut where it stops fitting.
      {std::string(60, 'm'), 0, {}},
      {"", 0, {{"", 0}}},
  };
  for (const Case& k : cases) {
    T_NAV_INFO_vSetup(FALSE, TRUE);
    ASSERT_TRUE(T_NAV_INFO_bAddLine(k.text.c_str(), FALSE, k.indent)) << k.text;
    const auto got = Lines();
    if (k.text == std::string(60, 'm')) {
      // Every segment fits, none is empty, together they are the word.
      std::string joined;
      ASSERT_GE(got.size(), 2u);
      for (size_t i = 0; i < got.size(); i++) {
        EXPECT_FALSE(got[i].first.empty());
        // Each indent step costs 20 pixels, so a segment at indent 1 may be 335 wide and one at
        // indent 0 the full 355.
        EXPECT_LE(W(got[i].first) + 20 * (S32)got[i].second, 355);
        EXPECT_EQ(got[i].second, i == 0 ? 0u : 1u);
        joined += got[i].first;
      }
      EXPECT_EQ(joined, k.text);
      continue;
    }
    EXPECT_EQ(got, k.expected) << k.text;
  }
}

TEST_F(CursorInfo, AShortLineKeepsFortyTwoCharactersAndTheWindowHoldsTwoHundredEightySix) {
  // The narrowest letter: 43 of them fit the width unless the font is wide.
  char narrow = 'i';
  // Looks through the printable characters after the blank for the narrowest with a width. The
  // character limit can be seen only where 43 characters still fit the pixel limit.
  for (char c = '!'; c <= '~'; c++)
    if (CW(c) > 0 && CW(c) < CW(narrow)) narrow = c;
  const std::string many(43, narrow);
  // At 8 pixels a character 43 of them take 344 and the check runs; at 9 they take 387, the width
  // would cut first, and the check is left out. The 43rd character is dropped, not wrapped: one
  // line of 42 is expected.
  if (W(many) <= 355) {
    ASSERT_TRUE(T_NAV_INFO_bAddLine(many.c_str(), FALSE, 0));
    EXPECT_EQ(Lines(), (std::vector<std::pair<std::string, U32>>{{many.substr(0, 42), 0}}));
  }
  T_NAV_INFO_vSetup(FALSE, TRUE);
  for (int i = 0; i < 286; i++) ASSERT_TRUE(T_NAV_INFO_bAddLine("line", FALSE, 0)) << i;
  // TRUE hands the text over to the window, so it has to come from H_MEMORY_pvMalloc, and the test
  // must not free it even though the line is refused. Eight bytes hold "owned" with its
  // terminator.
  char* owned = static_cast<char*>(H_MEMORY_pvMalloc(8));
  strcpy(owned, "owned");
  EXPECT_FALSE(T_NAV_INFO_bAddLine(owned, TRUE, 0)) << "the 287th is refused (and freed)";
  EXPECT_EQ(T_NAV_INFO_u32Count(), 286u);

  // A long text arriving at line 285 stores one segment only.
  T_NAV_INFO_vSetup(FALSE, TRUE);
  for (int i = 0; i < 285; i++) ASSERT_TRUE(T_NAV_INFO_bAddLine("x", FALSE, 0));
  // No two of the 300-pixel words fit into 355, so this text needs at least three segments while
  // one place is left. The call still reports TRUE, although the rest of the text is lost.
  const std::string longText = WordOf(300) + " " + WordOf(300) + " " + WordOf(300);
  EXPECT_TRUE(T_NAV_INFO_bAddLine(longText.c_str(), FALSE, 0));
  EXPECT_EQ(T_NAV_INFO_u32Count(), 286u);

  // A closed window refuses lines although it has room, so vSetup has to come before the first
  // line.
  T_NAV_INFO_vReset();
  EXPECT_FALSE(T_NAV_INFO_bAddLine("closed", FALSE, 0));
}

TEST_F(CursorInfo, AWrappedTextIsFoundAgainAndALakeReplacesItsLand) {
  // 200 and 250 pixels together exceed 355, so the two words land in separate segments. With the
  // buoy's line that makes the count of three below.
  const std::string a = WordOf(200), b = WordOf(250);
  const std::string wrapped = a + " " + b;
  ASSERT_TRUE(T_NAV_INFO_bAddLine(wrapped.c_str(), FALSE, 0));
  ASSERT_TRUE(T_NAV_INFO_bAddLine("BOYLAT Red", FALSE, 0));
  ASSERT_EQ(T_NAV_INFO_u32Count(), 3u);
  // A wrapped text is matched across its segments. The first segment also counts by itself, but
  // its continuation does not, nor does the beginning of a stored line or a text that goes on past
  // it.
  struct Case {
    std::string text;
    bool exists;
  } cases[] = {{wrapped, true}, {"BOYLAT Red", true}, {a + " ", true},      {b, false},
               {"BOYLAT", false}, {"BOYLAT Red two", false}, {wrapped + "x", false}};
  for (const Case& k : cases) EXPECT_EQ(T_NAV_INFO_bLineExists(k.text.c_str(), 0) != FALSE, k.exists) << k.text;

  // The objects of one search: land, a buoy, the same buoy again, the lake.
  auto list = std::make_unique<NAV_INFO_OBJECT_LIST>();
  const std::pair<U16, const char*> objects[] = {
      {74, "LNDARE Pelvar Isle"}, {14, "BOYLAT Red"}, {14, "BOYLAT Green"}, {70, "LAKARE Blue Lake"}, {14, "BOYLAT Green"}};
  list->iMaxLines = 0;
  // iMaxLines serves as the running index here and ends as the number of objects filled in.
  for (auto [code, text] : objects) {
    NAV_INFO_OBJECT& o = list->sObjDescr[list->iMaxLines++];
    o.uiObjCode = code;
    snprintf(o.acText, sizeof o.acText, "%s", text);
  }
  T_NAV_INFO_vConvertObjectList(list.get());
  const auto got = Lines();
  // The first three lines are the ones added above, so the objects' lines start at index 3.
  std::vector<std::string> texts;
  for (size_t i = 3; i < got.size(); i++) texts.push_back(got[i].first);
  // "BOYLAT Red" already stands in the window from above and the second green buoy repeats the
  // first, so neither adds a line. The lake takes the land's place and so comes before the green
  // buoy, which it followed in the list.
  EXPECT_EQ(texts, (std::vector<std::string>{"LAKARE Blue Lake", "BOYLAT Green"}));
}

TEST_F(CursorInfo, KeysScrollWithTonesAndCloseTheWindow) {
  // What one key press must do: whether the window takes it, the first visible line afterwards,
  // and the tones it gives. "G" goes with a key that scrolled or closed the window, "B" with one
  // that could not move it, and "" with silence.
  struct Step {
    U32 key;
    CURSOR_POSITION dir;
    U32 count;
    bool taken;
    U32 top;
    const char* clicks;
  };
  // With nine lines visible the last top line is the count less nine: 0 for nine lines, 2 for
  // eleven. A held key scrolls silently but still gives "B" when it reaches the end. Once the
  // window is closed its keys are no longer taken, so they stay free for others.
  struct Case {
    U32 lines;
    std::vector<Step> steps;
  } cases[] = {
      // Nine lines fill the window: nothing to scroll.
      {9,
       {{KEY_MASK_CURSOR, CURSOR_SOUTH, 1, true, 0, "B"},
        {KEY_MASK_CURSOR, CURSOR_NORTH, 1, true, 0, "B"},
        {KEY_MASK_CURSOR, CURSOR_EAST, 1, true, 0, "B"},
        {KEY_MASK_CURSOR, CURSOR_WEST, 1, true, 0, "B"},
        {KEY_MASK_MARK, CURSOR_UP, 1, false, 0, ""},
        {KEY_MASK_EXIT, CURSOR_UP, 1, true, 0, "G"}}},
      // Eleven: two steps down, the second a repeat without a tone.
      {11,
       {{KEY_MASK_CURSOR, CURSOR_SOUTH, 1, true, 1, "G"},
        {KEY_MASK_CURSOR, CURSOR_SOUTH, 2, true, 2, ""},
        {KEY_MASK_CURSOR, CURSOR_SOUTH, 3, true, 2, "B"},
        {KEY_MASK_CURSOR, CURSOR_NORTH_EAST, 1, true, 2, "B"},
        {KEY_MASK_CURSOR, CURSOR_NORTH, 1, true, 1, "G"},
        {KEY_MASK_EXIT, CURSOR_UP, 1, true, 0, "G"},
        {KEY_MASK_CURSOR, CURSOR_NORTH, 1, false, 0, ""}}},
      {3, {{KEY_MASK_INFO, CURSOR_UP, 1, true, 0, "G"}, {KEY_MASK_EXIT, CURSOR_UP, 1, false, 0, ""}}},
  };
  for (const Case& k : cases) {
    T_NAV_INFO_vSetup(FALSE, TRUE);
    for (U32 i = 0; i < k.lines; i++) ASSERT_TRUE(T_NAV_INFO_bAddLine("line", FALSE, 0));
    // Clears the tones so that the first step is compared with its own alone.
    pelvar_test_clicks();
    for (size_t n = 0; n < k.steps.size(); n++) {
      const Step& s = k.steps[n];
      const MSG_KEY_CHANGE m = Key(s.key, s.dir, s.count);
      EXPECT_EQ(T_NAV_INFO_bHandleKeys(&m) != FALSE, s.taken) << k.lines << " lines, step " << n;
      EXPECT_EQ(T_NAV_INFO_u32Top(), s.top) << k.lines << " lines, step " << n;
      EXPECT_EQ(pelvar_test_clicks(), s.clicks) << k.lines << " lines, step " << n;
    }
    // This holds after the loop because the steps of each case include a key that closes the
    // window, EXIT or INFO.
    EXPECT_FALSE(T_NAV_INFO_bActive());
    EXPECT_EQ(T_NAV_INFO_u32Count(), 0u) << "closing frees the lines";
  }
}

TEST_F(CursorInfo, TheChartPointWrapsRoundTheWorldAndClampsTheNorthing) {
  // The easting wraps by the world's width of 40076600: 20038000 + 500 lies past the half,
  // 20038300, and becomes -20038100. The northing does not wrap but stops at 15433198 either way,
  // so 15433000 + 500 gives 15433198 while 15433000 + 100 stays 15433100.
  struct Case {
    bool offset;
    S32 scon, scot;
    POINT in, out;
  } cases[] = {
      {false, 0, 0, {20038000, 15433000}, {20038000, 15433000}},
      {true, 500, 100, {20038000, 15433000}, {20038500 - 40076600, 15433100}},
      {true, 0, 500, {0, 15433000}, {0, 15433198}},
      {true, -900, -900, {-20038000, -15433000}, {-20038900 + 40076600, -15433198}},
      {true, 10, 20, {1000, 2000}, {1010, 2020}},
  };
  for (const Case& k : cases) {
    // Drops the offsets stored by the case before, so that each case sees its own or none.
    H_DATABASE_vInit();
    if (k.offset) {
      H_DATABASE_bUpdateEverythingS32(FCID("SCON"), k.scon, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
      H_DATABASE_bUpdateEverythingS32(FCID("SCOT"), k.scot, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    }
    const POINT p = T_NAV_INFO_ptChartPoint(k.in);
    EXPECT_EQ(p.x, k.out.x) << k.in.x;
    EXPECT_EQ(p.y, k.out.y) << k.in.y;
  }
}

TEST_F(CursorInfo, AFillWithoutAChartListsThePositionAndStopsRetrieving) {
  // An opened window counts as retrieving until a fill has run. That is what tells an empty window
  // still waiting from one that has its data.
  EXPECT_TRUE(T_NAV_INFO_bRetrievingData());
  const POINT mm = {1205000, 5704000};
  const POSITION pos = {45.5, 10.25};
  T_NAV_INFO_vFill(&mm, &pos);
  EXPECT_FALSE(T_NAV_INFO_bRetrievingData());
  const auto got = Lines();
  ASSERT_GE(got.size(), 2u);
  // rfind with position 0 tests for a prefix. The digits are left out because they depend on the
  // position format.
  EXPECT_EQ(got[0].first.rfind("Latitude: N", 0), 0u) << got[0].first;
  EXPECT_EQ(got[1].first.rfind("Longitude: E", 0), 0u) << got[1].first;
  EXPECT_EQ(T_NAV_INFO_pTitle(), Chart_Info);
}

// INFO's reach: some ten pixels at the chart's scale, the same from the
// map view's range as from the chart view's pixels; none without either.
TEST_F(CursorInfo, TheReachIsSomeTenPixelsOfTheChartsScale) {
  // The first row traced: 65536 / 2^20 is 1/16 pixel per metre, so a pixel is 16 m and 10.24
  // pixels are 163.84 m. Half the scale doubles the reach. The functions answer in nautical miles,
  // hence the factor 1852 in the checks.
  struct Case {
    S32 ppm;         // pixels per Mercator metre x 2^20
    double rangeNM;  // the map view's range at that scale
    double metres;   // ten pixels and a quarter
  } cases[] = {{65536, 2.263799, 163.84}, {32768, 4.527598, 327.68}, {131072, 1.1318995, 81.92}};
  for (const Case& c : cases) {
    EXPECT_NEAR(T_NAV_INFO_dReachOfScale(c.ppm) * 1852.0, c.metres, 0.01) << c.ppm;
    EXPECT_NEAR(T_NAV_INFO_dReachOfRange(c.rangeNM) * 1852.0, c.metres, 0.5) << c.ppm;
  }
  // A scale of zero or less gives no length for a pixel, so the answer is a plain 0 rather than an
  // infinite or negative reach.
  EXPECT_EQ(T_NAV_INFO_dReachOfScale(0), 0.0);
  EXPECT_EQ(T_NAV_INFO_dReachOfScale(-5), 0.0);
  // No chart at the point and no chart view drawn yet: no reach.
  EXPECT_EQ(T_NAV_INFO_dCursorReachNM(POINT{1205000, 5704000}), 0.0);
  // With this item stored the same call at the same point has a scale to work with. It is the
  // first row's, so the reach is 163.84 m again.
  H_DATABASE_bUpdateEverythingS32(FCID("ICPM"), 65536, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  EXPECT_NEAR(T_NAV_INFO_dCursorReachNM(POINT{1205000, 5704000}) * 1852.0, 163.84, 0.01);
}

// The font sets' characters by byte (tools/fontgen/codepages.txt).
std::map<U32, U8> SetGlyphs(int column) {
  // Maps a Unicode code point to its byte in one font set. Each row of the table holds the byte
  // and then the code point in the first and the second set, all in hexadecimal; "-" marks a byte
  // without a character in that set. Empty lines and lines starting with # are skipped.
  std::ifstream in(std::string(PELVAR_SOURCE_DIR) + "/tools/fontgen/codepages.txt");
  std::map<U32, U8> m;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string b, c[2];
    s >> b >> c[0] >> c[1];
    if (c[column] != "-") m[(U32)std::stoul(c[column], nullptr, 16)] = (U8)std::stoul(b, nullptr, 16);
  }
  return m;
}

TEST(CursorInfoText, CardTextsTakeTheWindowsFontSet) {
  // Windows-1252 bytes 0x80 to 0x9F; ISO 8859-1 elsewhere.
  static const U32 cp1252[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                 0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  // One language stands for each font set: English for column 0 of the table, Russian for column
  // 1.
  for (int column = 0; column < 2; column++) {
    const U32 lang = column == 0 ? LANGUAGE_ENGLISH : LANGUAGE_RUSSIAN;
    const auto glyphs = SetGlyphs(column);
    for (U32 b = 0x20; b < 0x100; b++) {
      // The byte is read as Windows-1252 first, so 0x80 is looked up as 0x20AC and 0xE9 as itself.
      // The zeros in the table are the bytes which that code page leaves undefined.
      const U32 u = b >= 0x80 && b < 0xA0 ? cp1252[b - 0x80] : b;
      char text[2] = {(char)b, 0};
      T_NAV_INFO_vCardTextToFontSet(text, lang);
      const auto it = glyphs.find(u);
      // A character the set has must come out as exactly its byte. For the others any substitute
      // will do except 0, which would end the text in its middle.
      if (it != glyphs.end()) EXPECT_EQ((U8)text[0], it->second) << std::hex << b << " set " << column;
      else EXPECT_NE((U8)text[0], 0) << std::hex << b;
    }
  }
  struct Case {
    const char* in;
    U32 lang;
    const char* out;
  } cases[] = {
      {"Punta 45\xB0", LANGUAGE_ENGLISH, "Punta 45\xBA"},     // the degree sign
      {"Bocca d\xF2 Mar", LANGUAGE_ENGLISH, "Bocca do Mar"},  // no o with grave: its base letter
      {"Cost $5 & more", LANGUAGE_ENGLISH, "Cost ?5 ? more"},  // no glyph, no base letter
      {"Toppzeichen;Kugelform", LANGUAGE_RUSSIAN, "Toppzeichen,Kugelform"},  // a comma for the semicolon
      {"\xC9l\xE9na", LANGUAGE_BULGARIAN, "\xC9l\xE9na"},      // both sets have the accents
      {"\xCB", LANGUAGE_CROATIAN, "E"},                      // E with diaeresis: not in the second set
  };
  for (const Case& k : cases) {
    // The conversion works in place, so the literal is copied into a buffer that may be written.
    char buf[64];
    snprintf(buf, sizeof buf, "%s", k.in);
    T_NAV_INFO_vCardTextToFontSet(buf, k.lang);
    EXPECT_STREQ(buf, k.out) << k.in;
  }
  EXPECT_EQ(T_NAV_INFO_nKitLanguage(LANGUAGE_FRENCH), 1);
  EXPECT_EQ(T_NAV_INFO_nKitLanguage(LANGUAGE_GREEK), 10);
  EXPECT_EQ(T_NAV_INFO_nKitLanguage(LANGUAGE_TURKISH), 0);
}

TEST(CursorInfoText, ADescriptionsSemicolonIsACommaAndABlank) {
  // Unlike the card texts, a description gets a blank after the comma, so it can grow. room is the
  // size of the buffer with the terminator: "abc;def" fills 8 bytes, "abc, def" would need 9, so
  // the last letter goes and "abc, de" remains.
  struct Case {
    const char* in;
    U32 lang;
    size_t room;
    const char* out;
  } cases[] = {
      // The engine's German topmark shapes follow the semicolon at once.
      {"Gr\xFCnes Toppzeichen;Spitzform: Spitze nach oben.", LANGUAGE_GERMAN, 64,
       "Gr\xFCnes Toppzeichen, Spitzform: Spitze nach oben."},
      {"Toppzeichen;Kugelform", LANGUAGE_RUSSIAN, 64, "Toppzeichen, Kugelform"},
      // The others have their blank already: no second one.
      {"Green topmark; shape: cone, point up.", LANGUAGE_ENGLISH, 64, "Green topmark, shape: cone, point up."},
      {"ends;", LANGUAGE_ENGLISH, 64, "ends,"},
      {"a;b;c", LANGUAGE_ENGLISH, 64, "a, b, c"},
      // Full room: the end goes, the text stays terminated.
      {"abc;def", LANGUAGE_ENGLISH, 8, "abc, de"},
  };
  for (const Case& k : cases) {
    char buf[64];
    snprintf(buf, sizeof buf, "%s", k.in);
    // Passes the case's room instead of sizeof buf, so that the cut can be tested inside a larger
    // buffer.
    T_NAV_INFO_vDescriptionToFontSet(buf, k.room, k.lang);
    EXPECT_STREQ(buf, k.out) << k.in;
  }
}

// ---- The AIS vessel -------------------------------------------------------------------------

// The vessel's lines as added, continuation lines joined to their line.
std::vector<std::string> VesselLines() {
  std::vector<std::string> v;
  for (const auto& [text, indent] : Lines()) {
    // A segment with an indent continues the line before it. Joining them keeps the line numbers
    // in the tests independent of where the font makes a text wrap. Details such as " Bow 100" are
    // set in by a blank in their text, not by an indent, and so remain lines of their own.
    if (indent > 0 && !v.empty())
      v.back() += text;
    else
      v.push_back(text);
  }
  return v;
}

// A target with its identity, position and status reported and the other validity flags left at
// zero. Tests add items by setting both the value and its flag.
ais_DeviceInfo PositionOnly() {
  ais_DeviceInfo d{};
  aisTargetINFO& t = d.aisInfo;
  t.validTarget = TRUE;
  t.MMSI = 244123456;
  t.Latitude = 52.25;
  t.Longitude = 4.5;
  t.TCPA = 12.5;
  t.TimeStamp_UTCsec = 42;
  t.NavStatus = UNDER_WAY_SAILING;
  t.validityFlag[MMSI_FLAG_INDEX] = TRUE;
  t.validityFlag[SHIPPOS_FLAG_INDEX] = TRUE;
  t.validityFlag[NAVSTATUS_FLAG_INDEX] = TRUE;
  t.validityFlag[NAME_FLAG_INDEX] = TRUE;  // an empty name all the same
  d.ReceiveLastTime = 1700000000;
  return d;
}

TEST_F(CursorInfo, AVesselKnownByItsPositionOnlyShowsDashes) {
  // Fixes the time format, so that the time stamp line does not depend on a default.
  H_DATABASE_bUpdateEverythingS32(FCID("SITF"), F_24HOUR, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  ais_DeviceInfo d = PositionOnly();
  T_NAV_INFO_vFillVessel(&d);
  EXPECT_EQ(T_NAV_INFO_pTitle(), Target_Info);
  const std::vector<std::string> got = VesselLines();
  ASSERT_EQ(got.size(), 22u);
  const std::vector<std::pair<size_t, std::string>> expected = {
      {0, "Target Information"},     {1, "Name: ---"},           {2, "Ship Type: ---"},
      {3, "Ship Dimension: ---"},    {4, "Speed: ---"},          {5, "Course: ---"},
      {6, "Position: "},             {9, "MMSI: 244123456"},     {10, "Position Accuracy: ---"},
      {11, "Rate of Turn: ---"},     {12, "True Heading: ---"},  {13, "Navigation Status: ---"},
      {14, "TCPA: 12.500000"},       {15, "IMO: ---"},           {17, "Call Sign: ---"},
      {18, "Destination: ---"},      {19, "Draught: ---"},       {20, "Last Message: ---"},
  };
  for (const auto& [i, text] : expected) EXPECT_EQ(got[i], text) << i;
  EXPECT_EQ(got[7].rfind(" Latitude: N", 0), 0u) << got[7];
  EXPECT_EQ(got[8].rfind(" Longitude: E", 0), 0u) << got[8];
  EXPECT_EQ(got[16].rfind("Registration: ", 0), 0u);
  EXPECT_NE(got[16], "Registration: ");
  EXPECT_EQ(got[21].rfind("Time Stamp: ", 0), 0u);
  // The receive time 1700000000 is 20 seconds past a full minute, so seconds of 42 must come from
  // the report's own TimeStamp_UTCsec.
  EXPECT_NE(got[21].find(":42"), std::string::npos) << "the report's seconds: " << got[21];
}

TEST_F(CursorInfo, AVesselsReportedItemsAndTheRateOfTurn) {
  ais_DeviceInfo d = PositionOnly();
  aisTargetINFO& t = d.aisInfo;
  snprintf(t.Name, sizeof t.Name, "%s", "NORDIC STAR");
  // Bow, stern, port and starboard in this order. A known dimension adds four lines below its
  // heading, which makes 26 instead of 22 and moves the later lines down by four: the rate of turn
  // goes from 11 to 15.
  t.ShipDimension = {100, 20, 8, 12};
  t.validityFlag[SHIPDIM_FLAG_INDEX] = TRUE;
  // FALSE in the second member prints as "Left". The value is padded to six places, hence the two
  // extra blanks in the expected text.
  t.Rot = {2.5, FALSE};
  t.validityFlag[ROT_FLAG_INDEX] = TRUE;
  t.NavStatus = MOORED;
  memcpy(t.CallSign, "PD1234X", 7);  // the whole field, no terminator
  t.validityFlag[CALLSIGN_FLAG_INDEX] = TRUE;
  T_NAV_INFO_vFillVessel(&d);
  const std::vector<std::string> got = VesselLines();
  ASSERT_EQ(got.size(), 26u);
  const std::vector<std::pair<size_t, std::string>> expected = {
      {1, "Name: NORDIC STAR"}, {3, "Ship Dimension: "}, {4, " Bow 100"},
      {5, " Stern 20"},         {6, " Port 8"},          {7, " Starboard 12"},
      {15, "Rate of Turn:   2.50\xBA Left"}, {17, "Navigation Status: Moored"}, {21, "Call Sign: PD1234X"},
  };
  for (const auto& [i, text] : expected) EXPECT_EQ(got[i], text) << i;

  // A full window takes the first lines only.
  T_NAV_INFO_vSetup(FALSE, TRUE);
  // 280 lines leave six places. The vessel's lines are added behind them: heading, name, type,
  // dimension, bow and stern, so " Stern 20" is the last, at index 285.
  for (int i = 0; i < 280; i++) ASSERT_TRUE(T_NAV_INFO_bAddLine("x", FALSE, 0));
  T_NAV_INFO_vFillVessel(&d);
  EXPECT_EQ(T_NAV_INFO_u32Count(), 286u);
  U32 indent = 0;
  EXPECT_STREQ(T_NAV_INFO_pcLine(285, &indent), " Stern 20");
  EXPECT_FALSE(T_NAV_INFO_bAddLine("more", FALSE, 0));
}

}  // namespace info_test

// ---- The chart objects on a chart made for the case -------------------------------------------

#include "chartkit/ch2_search.h"
#include "chartkit/pl_chart.h"
#include "chartkit/xp_desc.h"

namespace info_test {

TEST_F(CursorInfo, ChartObjectsNearThePointOneLineEachTheLakeNamingThePlace) {
  using chartgen::TestAttr;
  using chartgen::TestFeature;
  using chartgen::TestLayer;
  // Resource ids 1 and 2 mark an unknown and a missing name.
  const auto named = [](uint16_t text) { return TestAttr{ATTR_OBJNAM, 'W', {}, text}; };
  constexpr uint8_t LNDARE = 74, LAKARE = 70, BOYLAT = 14, SOUNDG = 136, COALNE = 29;
  // Seen from the search point at 6000, 4500, the sounding lies 10 units off, the two near buoys
  // 20 and 40, and the far one 3000. The coastline runs from 5000, 4400 to 7000, 4600 and so
  // passes right through the point.
  const std::vector<TestLayer> layers = {
      {100, {TestFeature{BOYLAT, {named(101)}, {}, {6020, 4500}}, TestFeature{BOYLAT, {named(102)}, {}, {6040, 4500}},
             TestFeature{SOUNDG, {}, {}, {6010, 4500}}, TestFeature{BOYLAT, {named(103)}, {}, {9000, 4500}}}},
      {102, {TestFeature{LNDARE, {named(104)}, {Square(6000, 4500, 2000)}}}},
      {106, {TestFeature{LAKARE, {named(105)}, {Square(6000, 4500, 500)}}}},
      {101, {TestFeature{COALNE, {}, {{{5000, 4400}, {7000, 4600}}}}}},
  };
  const std::vector<std::pair<uint16_t, std::string>> texts = {
      {101, "Red One"}, {102, "Red Two"}, {103, "Far Buoy"}, {104, "Pelvar Isle"}, {105, "Lago \xF2 Blu"}};
  PlChart c;
  c.Open(&layers, texts);
  // The calls that follow fill this one context in turn: the language directory, the chosen
  // language, its texts, then the descriptions' setup. The search gets the same context, so it has
  // to come after them.
  auto res = std::make_unique<RESOURCECONTEXT2>();
  SINT n = 0;
  ch2_LoadLanguageDirectory((SINT)c.card.nv2, res.get(), &n);
  ASSERT_TRUE(ch2_bOk(ch2_SetLanguage("EN", res.get())));
  ASSERT_TRUE(ch2_bOk(ch2_LoadTextResourceTable(res.get())));
  xp_Init(XP_ENGLISH, res.get(), nullptr, nullptr, PL_METERS);
  T_NAV_INFO_vSetup(FALSE, TRUE);
  // The features above are placed relative to the chart's corner, while the search takes a world
  // position, so the corner is added here.
  const POINT at = {chartgen::LEFT + 6000, chartgen::BOTTOM + 4500};
  // 0.05 nautical miles: some 90 m on the ground, the far buoy left out.
  T_NAV_INFO_vSearchChart(c.map.get(), res.get(), at, 0.05, LANGUAGE_ENGLISH);
  // Two objects in reach give no line: the sounding, and the land, which the lake replaces. The
  // accented o in the lake's name comes out as its base letter, as the window's font set lacks it.
  std::vector<std::string> got;
  for (const auto& l : Lines()) got.push_back(l.first);
  EXPECT_EQ(got, (std::vector<std::string>{"Lateral buoy \"Red One\".", "Lateral buoy \"Red Two\".",
                                            "Lake \"Lago o Blu\".", "Coastline."}));
}

}  // namespace info_test

// ---- A real vessel against gpsdecode ------------------------------------------------------------

#include <stdio.h>

#include "ais/ais.h"
#include "nav/t_nmea_ais.h"
#include "../ais/ais_encode.h"

namespace info_test {

using ais_test::JsonField;

// The vessel "MEDUM" of gpsd's Digital Yacht AIT250 log (tests/overlay/data/gpsd,
// BSD): its position report and its static report, decoded by the unit and
// described in the window, line by line as gpsdecode reads the same sentences.
TEST_F(CursorInfo, AVesselsLinesAgreeWithGpsdecode) {
  H_DATABASE_bUpdateEverythingS32(FCID("SITF"), F_24HOUR, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  // The shell's answer is nonzero when the program cannot be found. The test then fails rather
  // than passing without a comparison.
  if (std::system("command -v gpsdecode >/dev/null 2>&1") != 0)
    FAIL() << "gpsdecode (Debian package gpsd-clients) is needed";
  const std::string file = std::string(PELVAR_SOURCE_DIR) + "/tests/overlay/data/gpsd/ait250_medum.aivdm";
  std::string json;
  {
    // The path stands in single quotes so that a source directory with blanks in its name still
    // works.
    FILE* p = popen(("gpsdecode -j < '" + file + "'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    // A JSON line longer than the buffer arrives in several pieces, which are simply appended, so
    // its length does not matter.
    char buf[512];
    while (fgets(buf, sizeof buf, p) != nullptr) json += buf;
    pclose(p);
  }
  // Type 5 is the static and voyage report. Without it the name, dimensions, draught and
  // destination would be missing from the JSON.
  ASSERT_NE(json.find("\"type\":5"), std::string::npos) << json;

  auto pool = std::make_unique<AISPOOL>();
  ais_InitStruct(pool.get());
  // Parts of messages spread over several sentences are kept outside the pool, so a new pool alone
  // would not drop what an earlier test left behind.
  ais_ResetReassembly();
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // getline removes the line feed but leaves the carriage return of a CR LF ending.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // The decoder gets the sentence without its first character, the "!" that opens an AIVDM
    // sentence.
    U32 num = 0, total = 0;
    ais_DecodeVDM(pool.get(), &num, &total, line.substr(1).c_str(), 1700000000, 2);
  }
  // The position report and the static report carry the same MMSI and must end up in one target.
  ASSERT_EQ(pool->NumOfTargets, 1u);
  ais_DeviceInfo& d = pool->TargetStruct[0];

  T_NAV_INFO_vFillVessel(&d);
  const std::vector<std::string> got = VesselLines();
  ASSERT_EQ(got.size(), 26u);
  char type[64] = {};
  // gpsdecode gives the ship type as a number, and the text for it comes from the unit's own
  // table. The comparison therefore covers the decoded number, not the wording.
  T_NMEA_vGetShipTypeStr((U32)std::stoul(JsonField(json, "shiptype")), LANGUAGE_ENGLISH, type);
  char draught[32], speed[32], course[32];
  // The window prints these values with six decimals, so the JSON figures are read as numbers and
  // printed the same way before they are compared.
  snprintf(draught, sizeof draught, "%f", std::stod(JsonField(json, "draught")));
  snprintf(speed, sizeof speed, "%f", std::stod(JsonField(json, "speed")));
  snprintf(course, sizeof course, "%f", std::stod(JsonField(json, "course")));
  // The line numbers are those of a vessel with known dimensions, as in the test before. The
  // position, rate of turn, TCPA and last message are left out of this table.
  const std::vector<std::pair<size_t, std::string>> expected = {
      {1, "Name: " + JsonField(json, "shipname")},
      {2, std::string("Ship Type: ") + type},
      {4, " Bow " + JsonField(json, "to_bow")},
      {5, " Stern " + JsonField(json, "to_stern")},
      {6, " Port " + JsonField(json, "to_port")},
      {7, " Starboard " + JsonField(json, "to_starboard")},
      {8, std::string("Speed: ") + speed},
      {9, std::string("Course: ") + course},
      {13, "MMSI: " + JsonField(json, "mmsi")},
      {14, JsonField(json, "accuracy") == "true" ? "Position Accuracy: Less than 10 m" : "Position Accuracy: Greater than 10 m"},
      {16, "True Heading: " + JsonField(json, "heading")},
      {17, "Navigation Status: " + JsonField(json, "status_text")},
      {19, "IMO: " + JsonField(json, "imo")},
      {21, "Call Sign: " + JsonField(json, "callsign")},
      {22, "Destination: " + JsonField(json, "destination")},
      {23, std::string("Draught: ") + draught},
  };
  for (const auto& [i, text] : expected) EXPECT_EQ(got[i], text) << i;
  EXPECT_EQ(got[20], std::string("Registration: ") + GetRegInfoFromMMSI((S32)d.aisInfo.MMSI));
  // JSON writes the seconds without a leading zero, so a single digit gets one here: 7 is looked
  // for as ":07", 42 as ":42".
  EXPECT_NE(got[25].find(":" + std::string(JsonField(json, "second").size() == 1 ? "0" : "") + JsonField(json, "second")),
            std::string::npos)
      << got[25];
}

}  // namespace info_test
