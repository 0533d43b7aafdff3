// Chart objects described in words in the cursor information window,
// through the whole program in the simulator with the generated chart card.
// "Nearest Port" puts the cursor on the card's marina; the cursor pad takes
// it west onto the card's objects made for this, and INFO opens the window:
// - the middle of the shoal, where the bridge crosses it: the depth area and
//   the bridge with its name and clearances in metres, then, with "Units -
//   Depth" set to feet in the Setup tab, the same objects in feet;
// - the buoy "A1" with its light and topmark: its sentence in English,
//   German, French, Spanish and Italian, each a unit started with that
//   language ("SLNG").
// The expected sentences are written out here as the descriptions word them
// (looked at once on the screenshots kept); each is wrapped by the window's
// own line rule and every line is looked for on the screen by its glyphs,
// the window scrolled down while some are still below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_cursor.h"
#include "app_support.h"
#include "chartgen/chartgen_card.h"
#include "common/ui_text_catalog.h"
#include "graphics/u_fonts.h"
#include "overlay/t_nav_info.h"
#include "pelvar_test.h"

namespace {

const char* UiText(const char* name, int lang) {
  const UI_TEXT_CATALOG_ENTRY* e = pUiTextEntry(name);
  return e != nullptr ? e->apcText[lang] : "";
}

// The lines a description (ISO 8859-1) takes in the window of a unit in
// language lang: in the bytes of the language's font set, wrapped as the
// window wraps it, each without the blanks it ends with.
std::vector<std::string> WindowLines(const std::string& text, U32 lang) {
  std::vector<char> converted(text.begin(), text.end());
  converted.push_back('\0');
  T_NAV_INFO_vCardTextToFontSet(converted.data(), lang);
  const std::string s(converted.data());
  std::vector<std::string> lines;
  for (size_t start = 0, level = 0; start < s.size(); level = 1) {
    const size_t end = T_NAV_INFO_nLineEnd(s.c_str(), start, s.size(), (U32)level);
    std::string line = s.substr(start, end - start);
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) lines.push_back(line);
    start = end;
  }
  return lines;
}

// The window of a unit in language lang shows every line of the texts: the
// window first waited for until it shows the first line and no longer says
// it is retrieving data, then scrolled down a line at a time while lines
// are missing. The screen is kept as png.
::testing::AssertionResult WindowShows(AppProcess& app, const std::vector<std::string>& texts, U32 lang,
                                       const std::string& png) {
  std::vector<std::string> missing;
  for (const std::string& t : texts)
    for (const std::string& l : WindowLines(t, lang)) missing.push_back(l);
  const std::string first = missing.front();
  const char* retrieving = UiText("Retrieving_Data", (int)lang);
  const auto look = [&] {
    Picture p;
    if (!ShownPicture(app, &p)) return false;
    // The last of the nine lines has its descenders on the window's border.
    std::erase_if(missing, [&](const std::string& l) {
      unsigned x = 0, row = 0;
      return AppShowsText(p, l.c_str()) || FindTextAboveDescent(p, l.c_str(), &x, &row);
    });
    return missing.empty();
  };
  const bool bFilled = WaitFor(
      [&] {
        Picture p;
        return ShownPicture(app, &p) && AppShowsText(p, first.c_str()) && !AppShowsText(p, retrieving);
      },
      60000);
  KeepPng(app, png);
  if (!bFilled) return ::testing::AssertionFailure() << "the window never showed \"" << first << "\" (" << png << ")";
  WaitFor(look, 4000);
  if (!missing.empty()) {
    for (int i = 0; i < 12 && !missing.empty(); i++) {
      app.Tap(APP_KEY_DOWN);
      WaitFor(look, 1500);
    }
    KeepPng(app, png.substr(0, png.rfind('.')) + "_scrolled.png");
  }
  if (missing.empty()) return ::testing::AssertionSuccess();
  std::string left;
  for (const std::string& l : missing) left += " \"" + l + "\"";
  return ::testing::AssertionFailure() << "never shown:" << left << " (" << png << ")";
}

// From a started simulator in language lang: "Nearest Port" from the
// "Chart Info" menu puts the cursor on the card's marina and opens the
// window, which EXIT closes; then the pad takes the cursor to the point
// (map-0 units) and INFO opens the window there.
::testing::AssertionResult InfoAt(AppProcess& app, U32 lang, int32_t x, int32_t y) {
  if (!AppChartInfoMenuOpen(app, UiText("Nearest_Port", (int)lang)))
    return ::testing::AssertionFailure() << "no \"Chart Info\" menu";
  if (!app.Tap(APP_KEY_RIGHT) || !Logged(app, "chart info: nearest site", 60000))
    return ::testing::AssertionFailure() << "\"Nearest Port\" never went to the port";
  const char* latitude = UiText("Latitude", (int)lang);
  if (!WaitFor([&] { return AppCursorInfoShown(app, {latitude}); }, 60000))
    return ::testing::AssertionFailure() << "no window at the port";
  app.Tap(APP_KEY_EXIT);
  if (!WaitFor([&] { return !AppCursorInfoShown(app, {latitude}); }, 30000))
    return ::testing::AssertionFailure() << "the port's window stays";
  if (!AppCursorTo(app, POINT{chartgen::LEFT + x, chartgen::BOTTOM + y}, 200000))
    return ::testing::AssertionFailure() << "the cursor never reached " << x << "," << y;
  if (!app.Tap(APP_KEY_INFO)) return ::testing::AssertionFailure() << "no INFO";
  return ::testing::AssertionSuccess();
}

// The descriptions of the shoal and the bridge: the card's values, in the
// unit of depth.
const std::vector<std::string> kShoalAndBridgeInMetres = {
    "Depth area (2-5 m).",
    "Bridge \"Tower\" (Vertical clearance:12 m, Horizontal clearance:30.50 m).",
};
const std::vector<std::string> kShoalAndBridgeInFeet = {
    "Depth area (6.56-16.40 ft).",
    "Bridge \"Tower\" (Vertical clearance:39.37 ft, Horizontal clearance:100.07 ft).",
};

struct BuoyCase {
  LANGUAGE lang;
  const char* code;
  const char* sentence;  // ISO 8859-1
};

class ObjectDescrBuoyApp : public ::testing::TestWithParam<BuoyCase> {};

}  // namespace

TEST(ObjectDescrApp, TheShoalAndItsBridgeReadInMetresThenInFeet) {
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(chartgen::WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  NoTemperatureSensors(base);
  // On a network of its own: a unit of another test beside it (a domestic
  // one, in feet) shares its depth unit with the units it hears.
  const AppOwnNetwork net("odm");
  setenv("PELVAR_WATCH", "ICLN,ICLT,YUDP", 1);
  AppProcess app(base, "fake_transducer nodisclaimer", net.Name());
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(AppCursorInfoSimulatorStarted(app)) << app.Output();

  // The middle of the shoal lies on the bridge.
  using namespace chartgen;
  ASSERT_TRUE(InfoAt(app, LANGUAGE_ENGLISH, SHOAL_X, SHOAL_Y)) << app.Output();
  EXPECT_TRUE(WindowShows(app, kShoalAndBridgeInMetres, LANGUAGE_ENGLISH, "object_descr_metres.png")) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  ASSERT_TRUE(WaitFor([&] { return !AppCursorInfoShown(app, {"Latitude"}); }, 30000)) << "the window stays";
  AppSleep(1000);

  // "Units - Depth" of the Setup tab, one step on: feet. MENU twice opens
  // the main menu on its first tab; east tab by tab to Setup, then down its
  // rows.
  for (int i = 0; i < 2; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_MENU));
    AppSleep(500);
  }
  ASSERT_TRUE(AppRightToTab(app, "Setup")) << app.Output();
  KeepPng(app, "object_descr_setup_tab.png");
  ASSERT_TRUE(AppSelectMenuRow(app, "Units - Depth", 20)) << app.Output();
  const size_t before = app.Output().size();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  const std::string feet = "watch YUDP = " + std::to_string(U_FEET);
  ASSERT_TRUE(WaitFor([&] { return app.Output().find(feet, before) != std::string::npos; }, 20000)) << app.Output();
  // EXIT until the menu is gone, no further: one more would hide the cursor.
  for (int i = 0; i < 3 && AppOnScreen(app, "Units - Depth"); i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    AppSleep(1000);
  }
  ASSERT_FALSE(AppOnScreen(app, "Units - Depth")) << "the menu stays";
  AppSleep(1000);

  // The cursor stayed: INFO describes the same objects in feet.
  ASSERT_TRUE(app.Tap(APP_KEY_INFO));
  ASSERT_TRUE(WaitFor([&] { return AppCursorInfoShown(app, {"Latitude"}); }, 60000)) << app.Output();
  EXPECT_TRUE(WindowShows(app, kShoalAndBridgeInFeet, LANGUAGE_ENGLISH, "object_descr_feet.png")) << app.Output();
}

TEST_P(ObjectDescrBuoyApp, TheBuoyA1InTheUnitsLanguage) {
  const BuoyCase& c = GetParam();
  U_FONTS_vSelectFontSet(c.lang);  // the test's fonts are the language's set
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(chartgen::WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  NoTemperatureSensors(base);
  AppWriteNvram({{FCID("SLNG"), (U32)c.lang}});
  const AppOwnNetwork net(std::string("od") + c.code);
  setenv("PELVAR_WATCH", "ICLN,ICLT", 1);
  AppProcess app(base, "fake_transducer nodisclaimer", net.Name());
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(AppCursorInfoSimulatorStarted(app, c.lang)) << app.Output();
  ASSERT_TRUE(InfoAt(app, c.lang, chartgen::BUOY_A1_X, chartgen::BUOY_A1_Y)) << app.Output();
  EXPECT_TRUE(WindowShows(app, {c.sentence}, c.lang, std::string("object_descr_buoy_") + c.code + ".png"))
      << app.Output();
}

INSTANTIATE_TEST_SUITE_P(
    FiveLanguages, ObjectDescrBuoyApp,
    ::testing::Values(
        BuoyCase{LANGUAGE_ENGLISH, "en",
                 "Green lateral buoy (nun, i.e.conical shape) \"A1\" having green flashing light with a period of 4 "
                 "seconds and a range of 3 miles. Green topmark, shape: cone, point up."},
        BuoyCase{LANGUAGE_GERMAN, "de",
                 "Gr\xFCne Lateralboje (Form: konisch) \"A1\" mit gr\xFCnem Blitzfeuer alle 4 Sekunden sichtbar auf 3 "
                 "Meilen. Gr\xFCnes Toppzeichen, Spitzform: Spitze nach oben."},
        BuoyCase{LANGUAGE_FRENCH, "fr",
                 "Bou\xE9" "e lat\xE9rale (forme: conique) verte \"A1\" ayant un feu \xE0 \xE9" "clats vert avec "
                 "une p\xE9riode de 4 secondes et une port\xE9" "e de 3 milles. Voyant vert, forme: c\xF4ne, pointe "
                 "en haut."},
        BuoyCase{LANGUAGE_SPANISH, "es",
                 "Boya lateral (forma: c\xF3nica) verde \"A1\" habiente una luz de destellos verde con periodo de 4 "
                 "segundos y alcance de 3 millas. Marca de tope verde, forma: cono con punta hacia arriba."},
        BuoyCase{LANGUAGE_ITALIAN, "it",
                 "Boa laterale (forma conica) verde \"A1\" con luce lampeggiante verde di periodo 4 secondi e "
                 "portata 3 miglia. Miraglio verde, forma: cono con punta verso l'alto."}),
    [](const ::testing::TestParamInfo<BuoyCase>& i) { return std::string(i.param.code); });
