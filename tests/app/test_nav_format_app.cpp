// "Format Nav Directories" through the whole program as a person does it:
// Setup tab, the row, Yes; the notice shows, the process ends with exit
// status 5, and the five folders of the navigation store exist and are
// empty (a record kept from before is gone).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app_support.h"
#include "graphics/g_fonts.h"
#include "pelvar_test.h"

namespace {

namespace fs = std::filesystem;

TEST(NavFormatApp, FormatShowsTheNoticeErasesTheStoreAndExitsWithFive) {
  const std::string base = pelvar_test_base();
  // a record the store holds from before: a route file of a former session
  fs::create_directories(base + "/routes");
  std::ofstream(base + "/routes/7") << std::string(8 + 128, 'x');
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "navigation: chart views and menus registered", 60000)) << app.Output();
  ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer 10", 60000)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();

  auto tap = [&](int code) {
    const bool ok = app.Tap(code);
    AppSleep(400);
    return ok;
  };
  ASSERT_TRUE(tap(APP_KEY_MENU) && tap(APP_KEY_MENU));
  const int tabsBeforeSetup = 1 + (AppSonarTab(app) ? 1 : 0) + 2;
  for (int i = 0; i < tabsBeforeSetup; i++) ASSERT_TRUE(tap(APP_KEY_RIGHT));
  ASSERT_TRUE(AppSelectMenuRow(app, "Format Nav Directories", 40)) << "no \"Format Nav Directories\" in the Setup tab";
  ASSERT_TRUE(tap(APP_KEY_RIGHT));
  ASSERT_TRUE(WaitFor(
      [&] {
        Picture p;
        unsigned x = 0, row = 0;
        return ShownPicture(app, &p) && FindText(p, "Continue Format Nav Directories", &x, &row);
      },
      20000))
      << "no question";
  KeepPng(app, "nav_format_question.png");
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));  // Yes
  EXPECT_TRUE(WaitFor(
      [&] {
        Picture p;
        unsigned x = 0, row = 0;
        return ShownPicture(app, &p) && FindText(p, "Formatting.", &x, &row, std_11x14_font_def_ptr);
      },
      20000))
      << "no notice";
  KeepPng(app, "nav_format_notice.png");
  EXPECT_EQ(app.Wait(60000), 5) << app.Output();
  for (const char* folder : {"wpts", "routes", "tracks", "cr_track", "treklas"}) {
    EXPECT_TRUE(fs::is_directory(base + "/" + folder)) << folder;
    EXPECT_TRUE(fs::is_empty(base + "/" + folder)) << folder;
  }
}

}  // namespace
