// The chart set-up of the whole program with the generated chart card in
// slot 0 and a GPS on UART 3: the "Chart" tab offers "Chart Select" with
// "Auto", "Chartaq" and "Left Chart Card"; taking the card's folder away
// reloads the charts and leaves no file of the card open, and putting it
// back reloads them again from the card.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app_support.h"
#include "cardslot/cardslot_lib.h"
#include "chartgen/chartgen_card.h"
#include "graphics/g_fonts.h"
#include "pelvar_test.h"

namespace {

std::string OwnFix() {
  return AppNmeaSentence("GPGGA,120000.00,2700.0000,N,08200.0000,W,1,09,0.9,2.0,M,-30.0,M,,") +
         AppNmeaSentence("GPRMC,120000.00,A,2700.0000,N,08200.0000,W,0.0,0.0,131226,,,A");
}

Picture Shot(AppProcess& app, const std::string& name) {
  KeepPng(app, name);
  Picture p;
  EXPECT_TRUE(p.Load(app.base + "/" + name)) << name;
  return p;
}

bool Shows(const Picture& p, const char* text) {
  unsigned x = 0, row = 0;
  for (const FONT_DEF* font : {std_16x17_font_def_ptr, std_11x14_font_def_ptr})
    if (FindText(p, text, &x, &row, font) || FindText(p, text, &x, &row, font, true)) return true;
  return false;
}

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) n++;
  return n;
}

// The files of the process open under a folder.
int OpenUnder(pid_t pid, const std::string& folder) {
  int n = 0;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* d = opendir(fds.c_str());
  if (d == nullptr) return -1;
  while (const dirent* e = readdir(d)) {
    char target[4096];
    const ssize_t len = readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
    if (len <= 0) continue;
    target[len] = 0;
    if (std::string(target).rfind(folder, 0) == 0) n++;
  }
  closedir(d);
  return n;
}

}  // namespace

TEST(ChartSelectApp, TheChartTabOffersTheCardAndACardTakenAwayIsClosed) {
  const std::string base = pelvar_test_base();
  std::string error;
  const std::string card = base + "/board/mnt/mmc0";
  ASSERT_TRUE(chartgen::WriteCard(card, &error)) << error;
  AppSerialLine gps(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(gps.Open(10000));
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 30000)) << app.Output();
  // The GPS's fixes bring the "Nav" and "Chart" tabs.
  ASSERT_TRUE(WaitFor(
      [&] {
        gps.Write(OwnFix());
        return Logged(app, "navigation: chart views and menus registered", 500);
      },
      60000))
      << app.Output();
  ASSERT_TRUE(Logged(app, "chart: set-up done, 5 list entries", 60000)) << app.Output();
  EXPECT_TRUE(Logged(app, "chart: TESTISLE.NV2 opened as chart", 15000)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();

  // MENU twice to the main menu, then tab by tab to the one with "Chart
  // Select" (the Chart tab): RIGHT on the tabs, DOWN through a tab's rows,
  // EXIT from its rows back to the tabs.
  for (int i = 0; i < 2; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_MENU));
    AppSleep(500);
  }
  bool bFound = false;
  for (int tab = 0; tab < 10 && !bFound; tab++) {
    gps.Write(OwnFix());
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    AppSleep(400);
    bFound = AppSelectMenuRow(app, "Chart Select", 16);
    if (!bFound) {
      ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
      AppSleep(400);
    }
  }
  ASSERT_TRUE(bFound) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return Shows(Shot(app, "chart_select_auto.png"), "Auto"); }, 3000));
  // RIGHT steps through the choices, each a reload from its source.
  for (const char* choice : {"Chartaq", "Left Chart Card"}) {
    const size_t reloads = Count(app.Output(), "chart: charts reloaded");
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    EXPECT_TRUE(WaitFor([&] { return Shows(Shot(app, std::string("chart_select_") + choice + ".png"), choice); }, 5000))
        << choice;
    EXPECT_TRUE(WaitFor([&] { return Count(app.Output(), "chart: charts reloaded") > reloads; }, 20000)) << choice;
  }
  KeepPng(app, "chart_select_menu.png");
  for (int i = 0; i < 4; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    AppSleep(400);
  }

  // The card taken out of its slot (its files are where the program test's
  // start put them): the card task sees no card, the charts are reloaded
  // without it and none of its files stays open.
  const std::string files = base + "/cards/mmc0";
  const size_t reloads = Count(app.Output(), "chart: charts reloaded");
  ASSERT_TRUE(cardslot::Remove(app.board, 0, nullptr));
  ASSERT_TRUE(WaitFor([&] { return Count(app.Output(), "chart: charts reloaded") > reloads; }, 30000)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return Logged(app, "chart: set-up done, 0 list entries", 100); }, 30000)) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return OpenUnder(app.Pid(), files) == 0; }, 30000))
      << "a file of the card taken away is still open";
  // And back: loaded again from the card.
  const size_t opened = Count(app.Output(), "chart: TESTISLE.NV2 opened as chart");
  cardslot::Card again;
  again.folder = files;
  ASSERT_TRUE(cardslot::Insert(app.board, 0, again, nullptr));
  EXPECT_TRUE(WaitFor([&] { return Count(app.Output(), "chart: TESTISLE.NV2 opened as chart") > opened; }, 30000))
      << app.Output();
  EXPECT_TRUE(WaitFor([&] { return OpenUnder(app.Pid(), files) == 5; }, 30000)) << "the card's five files";
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
