// The lake chart through the whole program: the generated test chart card
// in slot 0, a GPS on UART 3 placing the boat at the lake's middle, then the
// generated lake card put into slot 1 through the card slot: the chart task
// opens the lake set of slot 1 and the chart view's image is drawn by the
// lake library, its deepest band's colour at the middle of the image (the
// PELVAR_CHART_DUMP picture) and over much of the screen's chart.
#include <gtest/gtest.h>

#include <stdio.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app_support.h"
#include "cardslot/cardslot_lib.h"
#include "chartgen/chartgen_card.h"
#include "lakegen/lakegen_card.h"
#include "nav/nv_mercator.h"
#include "pelvar_test.h"

namespace {

// The image the last render of the main pane drew, and its scale, when it
// is centred within 300 m of the point (the boat, once its fix is in).
bool LastDrawn(const std::string& out, size_t from, const POINT& centre, int* image, int* scale, size_t* drawn) {
  const size_t at = out.rfind("chart: pane 0 drawn at scale ");
  *drawn = at;
  int x = 0, y = 0;
  if (at == std::string::npos || at < from ||
      sscanf(out.c_str() + at, "chart: pane 0 drawn at scale %d into image %d around %d,%d", scale, image, &x, &y) != 4)
    return false;
  return std::abs(x - centre.x) < 300 && std::abs(y - centre.y) < 300;
}

// The colour of the lake's deepest band (the generator's palette entry 12)
// as the chart image holds it.
Rgb DeepestBand() {
  const int r = 200 - 15 * 11, g = 230 - 12 * 11, b = 255 - 6 * 11;
  return Expand((COLOR)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)));
}

}  // namespace

TEST(LakeChartApp, TheLakeCardPutIntoSlot1IsDrawnInTheChartView) {
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(chartgen::WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  AppWriteNvram({{FCID("SNCS"), 17}});
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_CHART_DUMP", "1", 1);
  setenv("PELVAR_WATCH", "CGPS,IPCS", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  unsetenv("PELVAR_CHART_DUMP");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 60000)) << app.Output();
  const POSITION lake{lakegen::CENTRE_LAT, lakegen::CENTRE_LON};
  POINT lakeMM{};
  ASSERT_EQ(nv_DegrToMeter(&lake, &lakeMM), NV_SUCCESS);
  const std::string fix =
      AppNmeaSentence("GPRMC,123519,A," + AppNmeaAngle(lake.lat, true) + "," + AppNmeaAngle(lake.lon, false) +
                      ",0.0,0.0,150524,,") +
      AppNmeaSentence("GPGGA,123519," + AppNmeaAngle(lake.lat, true) + "," + AppNmeaAngle(lake.lon, false) +
                      ",1,08,0.9,1.0,M,0.0,M,,");
  EXPECT_TRUE(AppFeedFixUntilValid(app, uart3, fix, 90000)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  ASSERT_TRUE(AppViewToFeedingFix(app, uart3, fix, 28, 120000))
      << "VIEW never reached the chart view\n"
      << app.Output();
  // No lake chart yet: slot 1 holds an empty card.
  EXPECT_EQ(app.Output().find("lake chart: opened"), std::string::npos) << app.Output();

  // The lake card goes into slot 1.
  const std::string card = base + "/lakecard";
  ASSERT_TRUE(lakegen::WriteCard(card, &error)) << error;
  ASSERT_TRUE(cardslot::Remove(app.board, 1, &error)) << error;
  ASSERT_TRUE(Logged(app, "card 1: removed", 60000)) << app.Output();
  const size_t before = app.Output().size();
  cardslot::Card lakeCard;
  lakeCard.folder = card;
  ASSERT_TRUE(cardslot::Insert(app.board, 1, lakeCard, &error)) << error;
  ASSERT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, fix);
        AppSleep(250);
        return app.Output().find("lake chart: opened 1 (2 lakes)", before) != std::string::npos;
      },
      90000))
      << app.Output();
  EXPECT_TRUE(Logged(app, "watch IPCS = 1", 10000)) << app.Output();

  // An image of the main pane drawn since around the boat, written out:
  // the lake's deepest band around its middle, where the boat is.
  int image = -1, scale = 0;
  size_t drawn = 0;
  const size_t opened = app.Output().find("lake chart: opened 1", before);
  ASSERT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, fix);
        AppSleep(250);
        return LastDrawn(app.Output(), opened, lakeMM, &image, &scale, &drawn);
      },
      90000))
      << app.Output();
  const std::string dumped = "chart dump: image " + std::to_string(image) + " at level " + std::to_string(scale) +
                             " written to chart" + std::to_string(image) + ".png";
  ASSERT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, fix);
        AppSleep(250);
        // The dump of that drawing, not one of an image drawn before it.
        return app.Output().find(dumped, drawn) != std::string::npos;
      },
      60000))
      << app.Output();
  Picture p;
  ASSERT_TRUE(p.Load(base + "/chart" + std::to_string(image) + ".png"));
  ASSERT_EQ(p.width, 1024u);
  ASSERT_EQ(p.height, 768u);
  const Rgb deep = DeepestBand();
  int inDump = 0;
  for (int dy = -8; dy <= 8; dy += 4)
    for (int dx = -8; dx <= 8; dx += 4) inDump += p.At((unsigned)(512 + dx), (unsigned)(383 + dy)) == deep;
  const Rgb mid = p.At(512, 383);
  EXPECT_GE(inDump, 20) << "the lake's deepest band is not at the middle of image " << image << ": " << (int)mid.r
                        << "," << (int)mid.g << "," << (int)mid.b << " for " << (int)deep.r << "," << (int)deep.g << ","
                        << (int)deep.b << "\n"
                        << app.Output().substr(before);
  std::error_code copied;
  std::filesystem::copy_file(base + "/chart" + std::to_string(image) + ".png",
                             std::string(PELVAR_BINARY_DIR) + "/lake_chart_image.png",
                             std::filesystem::copy_options::overwrite_existing, copied);

  // The chart view on screen: the band's pixels over the chart area.
  auto deepOnScreen = [&](int* pCount) {
    Picture s;
    if (!ShownPicture(app, &s)) return false;
    int n = 0;
    for (unsigned y = 100; y < 500; y += 4)
      for (unsigned x = 100; x < 700; x += 4) n += s.At(x, y) == deep;
    *pCount = n;
    return n > 200;
  };
  int onScreen = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, fix);
        AppSleep(500);
        return deepOnScreen(&onScreen);
      },
      60000))
      << onScreen << " pixels of the lake's deepest band on screen\n"
      << app.Output();
  KeepPng(app, "lake_chart_view.png");
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
