// The unit in another language, as a person sets it up: the language chosen
// in the quick setup of the first start turns the quick setup's instruction
// (a dialog) and the main menu's tabs into that language at once, and the
// next start shows the splash and the start-up options in it. Each text is
// looked for on the screen as its glyphs in the language's font set, and no
// text may draw the filled box of a missing glyph.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app_support.h"
#include "common/ui_text_catalog.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "ui/u_dialog.h"
#include "graphics/u_fonts.h"
#include "pelvar_test.h"

namespace {

constexpr int W = 800, H = 600;

Rgb Colour(int index) { return Expand(gCOLOR_pcolColorTable[index]); }

// A text as its glyphs draw it: the pixels each glyph sets, from the top
// row of the text's cells, and the cells' size.
struct Glyphs {
  std::vector<std::pair<int, int>> on, off;  // (x, row) within the cells
};

Glyphs Render(const char* text, const FONT_DEF* font) {
  Glyphs g;
  int x = 0;
  const int h = (int)font->u32Height;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; p++) {
    const CHAR_DESC* d = font->ppCharDesc[*p];
    if (d == nullptr) {  // drawn as a filled box; the tests' texts all have glyphs
      x += h;
      continue;
    }
    const int w = (int)d->u32Width, bytes = (w + 7) / 8;
    for (int row = 0; row < h; row++)
      for (int col = 0; col < w; col++) {
        const bool set = (d->pBuffer[row * bytes + col / 8] >> (7 - col % 8)) & 1;
        (set ? g.on : g.off).push_back({x + col, row});
      }
    x += w;
  }
  // Only the letters' own rows count: frames, lines and boxes may cover the
  // descenders and the blank around the ink.
  const int top = (int)font->u32Ascender, bottom = h - (int)font->u32Descender;
  auto outside = [&](const std::pair<int, int>& q) { return q.second < top || q.second >= bottom; };
  std::erase_if(g.on, outside);
  std::erase_if(g.off, outside);
  int x0 = INT_MAX, x1 = -1, y0 = INT_MAX, y1 = -1;
  for (const auto& [px, py] : g.on) x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
  std::erase_if(g.off, [&](const std::pair<int, int>& q) {
    return q.first < x0 || q.first > x1 || q.second < y0 || q.second > y1;
  });
  return g;
}

// Whether the picture shows the text in the font and colour anywhere: in
// the rows between the font's ascender and descender, every pixel its
// glyphs set has the colour and no other pixel between the ends of its ink
// has (a text cut at the screen's edge counts by its pixels on the screen).
bool Shows(const Picture& p, const char* text, const FONT_DEF* font, Rgb colour, int* pAtX = nullptr,
           int* pAtY = nullptr) {
  const Glyphs g = Render(text, font);
  if (g.on.empty()) return false;
  const int h = (int)font->u32Height;
  auto is = [&](int x, int y) { return x >= 0 && y >= 0 && x < W && y < H && p.At((unsigned)x, (unsigned)y) == colour; };
  auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < W && y < H; };
  // The text may run off the top or the bottom, never off a side: a column
  // or two of a glyph at the edge matches any block of its colour.
  int width = 0;
  for (const auto& [dx, dy] : g.on) width = std::max(width, dx + 1);
  for (int y0 = -h; y0 < H; y0++)
    for (int x0 = 0; x0 + width <= W; x0++) {
      bool match = true, any = false;
      for (const auto& [dx, dy] : g.on) {
        if (!inside(x0 + dx, y0 + dy)) continue;
        any = true;
        if (!is(x0 + dx, y0 + dy)) {
          match = false;
          break;
        }
      }
      if (!match || !any) continue;
      for (const auto& [dx, dy] : g.off)
        if (is(x0 + dx, y0 + dy)) {
          match = false;
          break;
        }
      if (match) {
        if (pAtX != nullptr) *pAtX = x0;
        if (pAtY != nullptr) *pAtY = y0;
        return true;
      }
    }
  return false;
}

// Whether a filled square of side s stands anywhere in the colour: the box
// a glyph the font lacks is drawn as.
bool HasFilledSquare(const Picture& p, Rgb colour, int s) {
  std::vector<int> rows(W, 0);  // rows up to this one with a run of s ending at x
  for (int y = 0; y < H; y++) {
    int r = 0;
    for (int x = 0; x < W; x++) {
      r = p.At((unsigned)x, (unsigned)y) == colour ? r + 1 : 0;
      rows[x] = r >= s ? rows[x] + 1 : 0;
      if (rows[x] >= s) return true;
    }
  }
  return false;
}

const char* Text(const char* name, int lang) {
  const UI_TEXT_CATALOG_ENTRY* e = pUiTextEntry(name);
  return e != nullptr ? e->apcText[lang] : "";
}

// The lines a text wraps into at a width in a font.
std::vector<std::string> Lines(const char* text, const FONT_DEF* font, U16 width) {
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  const U16 n = U_DIALOG_u16ExtractTextIntoLines(text, lines, font, width);
  std::vector<std::string> out;
  for (U16 i = 0; i < n; i++) out.emplace_back(lines[i].pcStartOfText, lines[i].u8NumberOfCharsInLine);
  return out;
}

struct ScreenText {
  const char* name;   // the catalog's table
  const FONT_DEF* const* font;
  int colour;         // colour table index
  U16 wrap;           // the width it is wrapped at, 0 for one line
};

// The screen shows each text in the language (and, where the language
// words it differently, not in English), and no missing glyph's box.
::testing::AssertionResult ShowsIn(AppProcess& app, const std::string& png, int lang,
                                   const std::vector<ScreenText>& texts) {
  Picture p;
  std::string missing;
  const bool shown = WaitFor(
      [&] {
        missing.clear();
        if (!app.ShownScreenPng(app.base + "/" + png) || !p.Load(app.base + "/" + png)) return false;
        for (const ScreenText& t : texts) {
          const char* pc = Text(t.name, lang);
          const std::vector<std::string> lines =
              t.wrap ? Lines(pc, *t.font, t.wrap) : std::vector<std::string>{pc};
          for (size_t k = 0; k < lines.size(); k++)
            if (!Shows(p, lines[k].c_str(), *t.font, Colour(t.colour)))
              missing += std::string(" ") + t.name + (lines.size() > 1 ? " line " + std::to_string(k + 1) : "");
        }
        return missing.empty();
      },
      6000);
  std::error_code ec;
  std::filesystem::copy_file(app.base + "/" + png, std::string(PELVAR_BINARY_DIR) + "/" + png,
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (!shown) return ::testing::AssertionFailure() << png << " lacks" << missing;
  for (const ScreenText& t : texts) {
    const char* english = Text(t.name, LANGUAGE_ENGLISH);
    int x = 0, y = 0;
    if (std::string(english) != Text(t.name, lang) && Shows(p, english, *t.font, Colour(t.colour), &x, &y))
      return ::testing::AssertionFailure() << png << " shows " << t.name << " in English at (" << x << ", " << y
                                           << ")";
    if (HasFilledSquare(p, Colour(t.colour), (int)(*t.font)->u32Height - 1))
      return ::testing::AssertionFailure() << png << " draws a missing glyph's box in colour " << t.colour;
  }
  return ::testing::AssertionSuccess();
}

struct LanguageCase {
  LANGUAGE lang;
  int listIndex;  // its line in the "Language" list
  const char* code;
};

class Language : public ::testing::TestWithParam<LanguageCase> {};

}  // namespace

TEST_P(Language, IsChosenInTheQuickSetupAndShownThroughTheUnit) {
  const LanguageCase& c = GetParam();
  U_FONTS_vSelectFontSet(c.lang);  // the test's fonts are the language's set
  const std::string code = c.code;
  const std::string base = pelvar_test_base();
  {
    AppProcess app(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
    // The first start's quick setup opens on "Language"; east steps down
    // the list of languages. It takes keys once it is drawn (a loaded
    // machine draws it seconds after the start, and a step taken before is
    // lost to the choice).
    ASSERT_TRUE(WaitFor([&] { return AppOnScreen(app, "Quick Setup"); }, 60000)) << app.Output();
    AppSleep(500);
    for (int i = 0; i < c.listIndex; i++) {
      ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
      AppSleep(100);
    }
    EXPECT_TRUE(ShowsIn(app, "language_" + code + "_quick_setup.png", c.lang,
                        {{"Choose_settings_and_EXIT", &std_16x17_font_def_ptr, 131, 776},
                         {"Quick_Setup", &std_16x17_font_def_ptr, 131, 0}}));
    // MENU opens the view's express menu, again the main menu on its first
    // tab; east goes to the next, past the Sonar tab to Setup.
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    AppSleep(600);
    ASSERT_TRUE(Logged(app, "sonar menus: Sonar tab", 6000)) << app.Output();
    ASSERT_TRUE(app.Tap(APP_KEY_MENU));
    AppSleep(400);
    ASSERT_TRUE(app.Tap(APP_KEY_MENU));
    EXPECT_TRUE(ShowsIn(app, "language_" + code + "_tab_alarms.png", c.lang, {{"Alarms", &std_11x14_font_def_ptr, 68, 0}}));
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));  // past the Sonar tab of the simulated transducer
    AppSleep(400);
    // and the Nav and Chart tabs of the simulated boat's GPS
    for (int i = 0; AppNavTabs(app) && i < 2; i++) {
      ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
      AppSleep(400);
    }
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    EXPECT_TRUE(ShowsIn(app, "language_" + code + "_tab_setup.png", c.lang, {{"Setup", &std_11x14_font_def_ptr, 68, 0}}));
    // POWER held: the language is saved with the other settings.
    ASSERT_EQ(AppPowerOff(app), 10) << app.Output();
  }
  // A long splash: each look here writes and reads a PNG, which a busy
  // machine can stretch past the splash's 8 s, and MENU pressed after them
  // rightly finds the unit started.
  AppProcess app(base, "fake_transducer nodisclaimer splash_ms 30000");
  ASSERT_TRUE(app.OpenKeypad()) << app.Output();
  EXPECT_TRUE(ShowsIn(app, "language_" + code + "_splash.png", c.lang,
                      {{"Startup_Press_Menu", &std_11x14_font_def_ptr, 196, 0}}));
  ASSERT_TRUE(app.Tap(APP_KEY_MENU));
  EXPECT_TRUE(ShowsIn(app, "language_" + code + "_startup_options.png", c.lang,
                      {{"Startup_Options_Title", &std_11x14_font_def_ptr, 78, 0},
                       {"Startup_Normal", &std_16x17_font_def_ptr, 67, 0},
                       {"Startup_Simulator", &std_16x17_font_def_ptr, 67, 0},
                       {"Startup_System_Status", &std_16x17_font_def_ptr, 67, 0}}));
  EXPECT_EQ(app.Stop(), 2);
}

INSTANTIATE_TEST_SUITE_P(GermanRussianGreek, Language,
                         ::testing::Values(LanguageCase{LANGUAGE_GERMAN, 9, "de"},
                                           LanguageCase{LANGUAGE_RUSSIAN, 18, "ru"},
                                           LanguageCase{LANGUAGE_GREEK, 10, "el"}),
                         [](const ::testing::TestParamInfo<LanguageCase>& i) { return std::string(i.param.code); });
