// The lake chart through the whole program: the generated test chart card
// in slot 0, a GPS on UART 3 placing the boat at the lake's middle, then the
// generated lake card put into slot 1 through the card slot: the chart task
// opens the lake set of slot 1 and the chart view's image is drawn by the
// lake library from the set's depth tiles: the picture (the
// PELVAR_CHART_DUMP file) is the one the render harness (tools/lakerender)
// draws for the same request, north up (but for the chart card's own marks
// over it), with the lake's deepest shade at its middle, contour lines and
// the lake's name; the screen's chart shows them. The cursor on water of 10
// to 15 feet: INFO tells that depth. Closer, the depth labels of the lines
// are drawn. And GOTO at the chart cursor on a depth line, the trolling
// motor allowed to navigate, follows the contour there (with the stand-in
// controller connected to the unit's link where the test may make network
// namespaces).
#include <gtest/gtest.h>

#include <stdio.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_cursor.h"
#include "app_support.h"
#include "cardslot/cardslot_lib.h"
#include "chartgen/chartgen_card.h"
#include "common/unit_process.h"
#include "graphics/g_color.h"
#include "lakechart/cl_utm.h"
#include "lakegen/lakegen_card.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav_glidra.h"
#include "pelvar_test.h"

namespace {

// Answers the GPS port with a fix four times a second from a thread of its
// own while it lives, so that the fix stays while keys are pressed and
// waited for.
class FixFeeder {
 public:
  FixFeeder(AppSerialLine& line, const std::string& fix)
      : m_thread([this, &line, fix] {
          while (!m_stop) {
            line.Answer(4800, fix);
            AppSleep(250);
          }
        }) {}
  ~FixFeeder() {
    m_stop = true;
    m_thread.join();
  }

 private:
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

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

// A colour as the chart image holds it (RGB565).
Rgb InImage(int r, int g, int b) { return Expand((COLOR)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))); }

// The shade of the lake's deepest area, 55 to 60 feet (mean 57, shade
// 255 - 2 x 56), and the contour lines' black.
Rgb DeepestShade() { return InImage(143, 143, 255); }
Rgb ContourLine() { return InImage(0, 0, 0); }

// The harness's picture of the request of the last "lake chart: render"
// line before the position: true when drawn.
bool HarnessPicture(const std::string& out, size_t before, const std::string& card, const std::string& png,
                    std::string* pWhy) {
  const size_t at = out.rfind("lake chart: render ", before);
  if (at == std::string::npos) {
    *pWhy = "no lake chart render line";
    return false;
  }
  const size_t end = out.find('\n', at);
  std::istringstream line(out.substr(at + 19, end - at - 19));
  std::vector<std::string> v;
  for (std::string w; line >> w;) v.push_back(w);
  // lat lon scale and nine numbers, "into", W, "x", H
  if (v.size() != 16 || v[12] != "into" || v[14] != "x") {
    *pWhy = "a render line of another form: " + out.substr(at, end - at);
    return false;
  }
  std::string cmd = std::string(PELVAR_LAKERENDER) + " '" + card + "' '" + png + "' " + v[13] + " " + v[15];
  for (int i = 0; i < 12; i++) cmd += " " + v[(size_t)i];
  std::string output;
  const int rc = pelvar_test_run(cmd, &output);
  *pWhy = cmd + "\n" + output;
  return rc == 0;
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
  setenv("PELVAR_WATCH", "CGPS,IPCS,ICLN,ICLT", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  unsetenv("PELVAR_CHART_DUMP");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 60000)) << app.Output();
  const POSITION lake{lakegen::CENTRE_LAT, lakegen::CENTRE_LON};
  POINT lakeMM{};
  ASSERT_EQ(nv_DegrToMeter(&lake, &lakeMM), NV_SUCCESS);
  const std::string fix = AppPositionFix(lake);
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

  // An image of the main pane drawn since around the boat; then ZOOM IN
  // once, to a scale that shows contour lines, and the image drawn at it,
  // written out.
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
  const int wide = scale;
  const size_t zoomed = app.Output().size();
  ASSERT_TRUE(app.Tap(APP_KEY_ZOOM_IN));
  ASSERT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, fix);
        AppSleep(250);
        return LastDrawn(app.Output(), zoomed, lakeMM, &image, &scale, &drawn) && scale != wide;
      },
      90000))
      << app.Output().substr(zoomed);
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
  std::error_code copied;
  std::filesystem::copy_file(base + "/chart" + std::to_string(image) + ".png",
                             std::string(PELVAR_BINARY_DIR) + "/lake_chart_image.png",
                             std::filesystem::copy_options::overwrite_existing, copied);
  // The harness draws the same request: the same picture.
  std::string why;
  ASSERT_TRUE(HarnessPicture(app.Output(), drawn, card + "/", base + "/harness.png", &why)) << why;
  Picture h;
  ASSERT_TRUE(h.Load(base + "/harness.png")) << why;
  ASSERT_EQ(h.width, p.width);
  ASSERT_EQ(h.height, p.height);
  int differ = 0;
  for (unsigned y = 0; y < p.height; y++)
    for (unsigned x = 0; x < p.width; x++) differ += !(p.At(x, y) == h.At(x, y));
  // (The chart task draws the test chart card's own marks over the lake:
  // a few hundred pixels at most; a picture turned or mirrored differs in
  // tens of thousands.)
  EXPECT_LE(differ, 300) << "pixels unlike the harness's picture (" << why << ")";
  // The lake's deepest shade around its middle, where the boat is, and
  // contour lines across the picture.
  const Rgb deep = DeepestShade(), line = ContourLine();
  int inDump = 0, lines = 0;
  // (Below the lake's name, which is drawn at its middle.)
  for (int dy = -8; dy <= 8; dy += 4)
    for (int dx = -8; dx <= 8; dx += 4) inDump += p.At((unsigned)(512 + dx), (unsigned)(423 + dy)) == deep;
  for (unsigned y = 0; y < p.height; y++)
    for (unsigned x = 0; x < p.width; x++) lines += p.At(x, y) == line;
  const Rgb mid = p.At(512, 423);
  EXPECT_GE(inDump, 20) << "the lake's deepest shade is not at the middle of image " << image << ": " << (int)mid.r
                        << "," << (int)mid.g << "," << (int)mid.b << "\n"
                        << app.Output().substr(before);
  EXPECT_GT(lines, 300) << "no contour lines in image " << image;
  // The lake's name in the set's lake name colour (0, 0, 255) at its middle.
  const Rgb nameColour = InImage(0, 0, 255);
  int name = 0;
  for (unsigned y = 363; y < 403; y++)
    for (unsigned x = 412; x < 612; x++) name += p.At(x, y) == nameColour;
  EXPECT_GT(name, 60) << "no lake name at the middle of image " << image;

  // The chart view on screen: the deepest shade and contour lines over the
  // chart area.
  auto onScreen = [&](int* pDeep, int* pLines) {
    Picture s;
    if (!ShownPicture(app, &s)) return false;
    int n = 0, l = 0;
    for (unsigned y = 100; y < 500; y += 2)
      for (unsigned x = 100; x < 700; x += 2) {
        n += s.At(x, y) == deep;
        l += s.At(x, y) == line;
      }
    *pDeep = n;
    *pLines = l;
    return n > 200 && l > 50;
  };
  int deepShown = 0, linesShown = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, fix);
        AppSleep(500);
        return onScreen(&deepShown, &linesShown);
      },
      60000))
      << deepShown << " pixels of the lake's deepest shade and " << linesShown << " of contour lines on screen\n"
      << app.Output();
  KeepPng(app, "lake_chart_view.png");

  // From here the fix is answered from a thread of its own, so that the
  // GPS stays while the keys are pressed and waited for.
  FixFeeder feeder(uart3, fix);

  // The cursor onto water of 10 to 15 feet east of the middle (the bowl
  // there, its depths rounded to whole feet: between 9.5 and 14.5 feet),
  // INFO: the chart-info window tells the depth there.
  {
    const double r95 = lakegen::LAKE_HALF_E * sqrt(0.9 * (1 - 9.5 / 60)),
                 r145 = lakegen::LAKE_HALF_E * sqrt(0.9 * (1 - 14.5 / 60));
    POSITION at{};
    UTMtoLL(CL_WGS84, lakegen::CENTRE_N, lakegen::CENTRE_E + (r95 + r145) / 2, lakegen::ZONE, 1, &at.lat, &at.lon);
    POINT goal{};
    ASSERT_EQ(nv_DegrToMeter(&at, &goal), NV_SUCCESS);
    // A first step of the pad brings the cursor out.
    const size_t padded = app.Output().size();
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    ASSERT_TRUE(WaitFor([&] { return app.Output().find("watch ICLN = ", padded) != std::string::npos; }, 30000))
        << app.Output().substr(padded);
    ASSERT_TRUE(AppCursorTo(app, goal, 180000)) << app.Output();
    ASSERT_TRUE(app.Tap(APP_KEY_INFO));
    EXPECT_TRUE(WaitFor([&] { return AppCursorInfoShown(app, {"10 to 15 feet"}); }, 60000)) << app.Output();
    KeepPng(app, "lake_chart_info.png");
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    EXPECT_TRUE(WaitFor([&] { return !AppCursorInfoShown(app, {"10 to 15 feet"}); }, 30000));
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));  // the cursor goes
  }

  // Closer (below 5 metres a pixel): the depth labels of the lines, the
  // pixels the harness draws over its picture from the chart texts (a copy
  // of the card without them tells which), are in the unit's picture.
  const int near = scale;
  size_t closer = app.Output().size();
  ASSERT_TRUE(app.Tap(APP_KEY_ZOOM_IN));
  AppSleep(1500);
  ASSERT_TRUE(app.Tap(APP_KEY_ZOOM_IN));
  ASSERT_TRUE(WaitFor(
      [&] {
        AppSleep(250);
        return LastDrawn(app.Output(), closer, lakeMM, &image, &scale, &drawn) && scale < near - 1;
      },
      90000))
      << app.Output().substr(closer);
  const std::string dumped2 = "chart dump: image " + std::to_string(image) + " at level " + std::to_string(scale) +
                              " written to chart" + std::to_string(image) + ".png";
  ASSERT_TRUE(WaitFor(
      [&] {
        AppSleep(250);
        return app.Output().find(dumped2, drawn) != std::string::npos;
      },
      60000))
      << app.Output();
  Picture close;
  ASSERT_TRUE(close.Load(base + "/chart" + std::to_string(image) + ".png"));
  const std::string bare = base + "/nolabels";
  std::filesystem::copy(card, bare, std::filesystem::copy_options::recursive);
  std::filesystem::remove(bare + "/Tarnwright/mnctextA.bin");
  Picture withLabels, without;
  ASSERT_TRUE(HarnessPicture(app.Output(), drawn, card + "/", base + "/labels.png", &why)) << why;
  ASSERT_TRUE(HarnessPicture(app.Output(), drawn, bare + "/", base + "/nolabels.png", &why)) << why;
  ASSERT_TRUE(withLabels.Load(base + "/labels.png"));
  ASSERT_TRUE(without.Load(base + "/nolabels.png"));
  int labelPixels = 0, shown = 0;
  for (unsigned y = 0; y < close.height; y++)
    for (unsigned x = 0; x < close.width; x++)
      if (!(withLabels.At(x, y) == without.At(x, y))) {
        labelPixels++;
        shown += close.At(x, y) == withLabels.At(x, y);
      }
  EXPECT_GT(labelPixels, 100) << "no depth labels in the harness's picture (" << why << ")";
  EXPECT_GE(shown, labelPixels - 50) << "the depth labels are not in the unit's picture";
  std::filesystem::copy_file(base + "/chart" + std::to_string(image) + ".png",
                             std::string(PELVAR_BINARY_DIR) + "/lake_chart_labels.png",
                             std::filesystem::copy_options::overwrite_existing, copied);
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

namespace {

constexpr int kGotoKey = 18;

// The pixels of the chart pane (below the cursor's bar, above the
// readouts) in a colour, and their mean column.
int CountInChart(const Picture& p, const Rgb& c, double* pMeanX = nullptr, unsigned x0 = 0, unsigned x1 = 799,
                 unsigned y0 = 50, unsigned y1 = 490) {
  int n = 0;
  double sx = 0;
  for (unsigned y = y0; y <= y1 && y < p.height; y++)
    for (unsigned x = x0; x <= x1 && x < p.width; x++)
      if (p.At(x, y) == c) n++, sx += x;
  if (pMeanX != nullptr) *pMeanX = n > 0 ? sx / n : 0;
  return n;
}

}  // namespace

// GOTO at the chart cursor on the lake's 30 feet line, the trolling motor
// allowed to navigate (a seed of the settings item "GLNE" as the motor
// link writes it for a controller that may navigate, and "SIUF", a motor
// met before): the "Go To" menu offers "Follow the Contour" and "Go To
// Point"; "Follow the Contour" shows the line's two directions in red and
// cyan; with "Contour Offset" at 10 the second direction makes the path,
// drawn in the contour path's colour 10 m beside the line on its deeper
// side (west, towards the lake's middle), and the followed part of the line
// highlighted. As root the unit and the stand-in controller (tools/glidrasim)
// each run in a network namespace of their own on one bridge: the
// controller registers, authenticates and reports all along, stays
// connected and is sent the followed contour (without network namespaces
// the test is skipped).
TEST(LakeChartApp, GoToAtTheCursorOnADepthLineFollowsTheContour) {
  const std::string net = "10.238." + std::to_string(getpid() % 250);
  BridgedUnits lan(2, "lk", net);
  const bool bController = lan.ok;
  // Without a controller the link lets the motor go, and with it the
  // display of its paths: the test needs the namespaces (root, ip netns).
  if (!bController) GTEST_SKIP() << "no network namespaces (root and ip netns needed) for the stand-in controller";
  const std::string simIp = bController ? lan.Address(2) : "";
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(chartgen::WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  ASSERT_TRUE(lakegen::WriteCard(base + "/board/mnt/mmc1", &error)) << error;
  AppWriteNvram({{FCID("SNCS"), 17}});
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  // The boat between the lines 35 and 30 east of the lake's middle.
  POSITION boat{};
  UTMtoLL(CL_WGS84, lakegen::CENTRE_N, lakegen::CENTRE_E + 2200, lakegen::ZONE, 1, &boat.lat, &boat.lon);
  const std::string fix = AppPositionFix(boat);
  setenv("PELVAR_SEED", "GLNE=1,SIUF=1", 1);
  setenv("PELVAR_WATCH", "CGPS,ICLN,ICLT,GLFO", 1);
  if (bController) setenv("PELVAR_NETIF", lan.interfaces[0].c_str(), 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000", bController ? lan.names[0] : "");
  unsetenv("PELVAR_NETIF");
  unsetenv("PELVAR_WATCH");
  unsetenv("PELVAR_SEED");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 60000)) << app.Output();
  // The controller finds the link, registers, authenticates and reports its
  // status every second for the whole test.
  const std::string simLog = base + "/glidrasim.txt";
  auto simSaid = [&](const std::string& text) { return pelvar_test_read(simLog).find(text) != std::string::npos; };
  if (bController) {
    ASSERT_TRUE(Logged(app, "endpoint open", 60000)) << app.Output();
    ASSERT_TRUE(Shell("ip netns exec " + lan.names[1] + " env PELVAR_NETIF=" + lan.interfaces[1] + " " PELVAR_GLIDRASIM
                      " --seconds 1200 --report-seconds 1200 > " + simLog + " 2>&1 & echo $! > " + simLog + ".pid"));
    ASSERT_TRUE(WaitFor([&] { return simSaid("glidrasim: authenticated"); }, 60000)) << pelvar_test_read(simLog);
    ASSERT_TRUE(Logged(app, "controller " + simIp + " connected", 30000)) << app.Output();
  }
  EXPECT_TRUE(AppFeedFixUntilValid(app, uart3, fix, 90000)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  ASSERT_TRUE(AppViewToFeedingFix(app, uart3, fix, 28, 120000)) << "VIEW never reached the chart view\n"
                                                               << app.Output();
  FixFeeder feeder(uart3, fix);
  ASSERT_TRUE(Logged(app, "lake chart: opened 1", 90000)) << app.Output();

  // Closer, a press at a time, each scale drawn before the next press: to
  // 1.4 m a pixel, where 10 m are 7 pixels.
  POINT boatMM{};
  ASSERT_EQ(nv_DegrToMeter(&boat, &boatMM), NV_SUCCESS);
  for (int want = 16; want >= 13; want--) {
    const size_t before = app.Output().size();
    ASSERT_TRUE(app.Tap(APP_KEY_ZOOM_IN));
    int image = -1, scale = 0;
    size_t drawn = 0;
    ASSERT_TRUE(WaitFor([&] { return LastDrawn(app.Output(), before, boatMM, &image, &scale, &drawn) && scale == want; },
                        90000))
        << "scale " << want << "\n"
        << app.Output().substr(before);
  }
  // The cursor onto the line's pixels east of the boat.
  const double ring = lakegen::LAKE_HALF_E * sqrt(0.9 * (1 - 29.5 / 60));
  POSITION on{};
  UTMtoLL(CL_WGS84, lakegen::CENTRE_N, lakegen::CENTRE_E + ring - 2, lakegen::ZONE, 1, &on.lat, &on.lon);
  POINT goal{};
  ASSERT_EQ(nv_DegrToMeter(&on, &goal), NV_SUCCESS);
  size_t mark = app.Output().size();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(WaitFor([&] { return app.Output().find("watch ICLN = ", mark) != std::string::npos; }, 30000));
  ASSERT_TRUE(AppCursorTo(app, goal, 180000)) << app.Output();

  // GOTO: the line is picked, the "Go To" menu offers it.
  mark = app.Output().size();
  ASSERT_TRUE(app.Tap(kGotoKey));
  ASSERT_TRUE(WaitFor([&] { return app.Output().find("navigation: contour 30 feet picked at the cursor", mark) !=
                                   std::string::npos; },
                      60000))
      << app.Output().substr(mark);
  ASSERT_TRUE(WaitFor([&] { return AppCursorInfoShown(app, {"Follow the Contour", "Go To Point"}); }, 60000))
      << app.Output().substr(mark);
  KeepPng(app, "lake_contour_goto.png");
  // "Follow the Contour": the two directions, red and cyan.
  const Rgb red = InImage(255, 124, 82), cyan = InImage(0, 255, 255);
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  int reds = 0, cyans = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        Picture p;
        if (!ShownPicture(app, &p)) return false;
        reds = CountInChart(p, red, nullptr, 300);
        cyans = CountInChart(p, cyan, nullptr, 300);
        return reds > 100 && cyans > 100 && AppShowsText(p, "Contour Offset");
      },
      60000))
      << reds << " red and " << cyans << " cyan pixels\n"
      << app.Output().substr(mark);
  KeepPng(app, "lake_contour_selection.png");
  // "Contour Offset" to 10, then the second direction (the chequered flag's
  // row above it).
  ASSERT_TRUE(app.Tap(APP_KEY_DOWN));
  AppSleep(600);
  ASSERT_TRUE(app.Tap(APP_KEY_DOWN));
  AppSleep(600);
  for (int k = 1; k <= 10; k++) {
    const size_t before = app.Output().size();
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    ASSERT_TRUE(WaitFor([&] { return app.Output().find("watch GLFO = " + std::to_string(k) + " ", before) !=
                                     std::string::npos; },
                        30000))
        << "offset " << k << "\n"
        << app.Output().substr(before);
  }
  ASSERT_TRUE(app.Tap(APP_KEY_UP));
  AppSleep(600);
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  // The path, 10 m (7 pixels) west of the highlighted line, going south;
  // the selection's colours gone.
  const Rgb path = Expand(COLOR_vGetGlidraColorDef(GLIDRA_CONTOUR_COLOR)), black = InImage(0, 0, 0);
  int yellow = 0;
  double pathX = 0, lineX = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        Picture p;
        if (!ShownPicture(app, &p)) return false;
        yellow = CountInChart(p, path, &pathX, 0, 799, 300, 490);
        if (yellow < 150 || CountInChart(p, red, nullptr, 300) > 0 || CountInChart(p, cyan, nullptr, 300) > 0)
          return false;
        // The line's black beside the path, row by row below the cursor.
        CountInChart(p, black, &lineX, (unsigned)std::max(0.0, pathX - 20), (unsigned)(pathX + 20), 300, 490);
        return lineX - pathX > 4;
      },
      60000))
      << yellow << " pixels of the path at column " << pathX << ", the line at " << lineX << "\n"
      << app.Output().substr(mark);
  KeepPng(app, "lake_contour_followed.png");
  if (bController) {
    // The followed contour goes on to the controller as a path to follow
    // (the follow-path message), and the controller was never lost on the
    // way.
    EXPECT_TRUE(WaitFor([&] { return simSaid("(1C0056)"); }, 30000))
        << app.Output().substr(mark) << pelvar_test_read(simLog);
    EXPECT_EQ(app.Output().find("controller " + simIp + " lost"), std::string::npos) << app.Output();
  }
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  if (bController) Shell("kill $(cat " + simLog + ".pid) >/dev/null 2>&1; true");
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

// The lake card in slot 1 and the boat away from its lakes: on the test
// chart's overview, where the lake library draws the set's surroundings,
// or on open water far from any chart, where the pane shows the grid and
// "No Chart" as it does without a lake card; never "Loading Charts" for
// ever over an empty pane.
class LakeCardAway : public ::testing::TestWithParam<bool> {};

TEST_P(LakeCardAway, ThePaneIsDrawnAwayFromTheLakes) {
  const bool bOnTheChart = GetParam();
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(chartgen::WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  const std::string card = base + "/lakecard";
  ASSERT_TRUE(lakegen::WriteCard(card, &error)) << error;
  AppWriteNvram({{FCID("SNCS"), 17}});
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_WATCH", "CGPS", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 60000)) << app.Output();
  // The south-west of the test chart's overview, 19 km from the island
  // the lake set lies on and well outside the set, or open water far from
  // any chart (where without a lake card the pane shows the grid and "No
  // Chart").
  const POINT isleMM{chartgen::LEFT + chartgen::ISLE_X - 15000, chartgen::BOTTOM + chartgen::ISLE_Y - 12000};
  POSITION isle{};
  ASSERT_EQ(nv_MeterToDegr(&isleMM, &isle), NV_SUCCESS);
  if (!bOnTheChart) isle = POSITION{30.0, -40.0};
  const std::string fix = AppPositionFix(isle);
  EXPECT_TRUE(AppFeedFixUntilValid(app, uart3, fix, 90000)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  ASSERT_TRUE(cardslot::Remove(app.board, 1, &error)) << error;
  ASSERT_TRUE(Logged(app, "card 1: removed", 60000)) << app.Output();
  cardslot::Card lakeCard;
  lakeCard.folder = card;
  ASSERT_TRUE(cardslot::Insert(app.board, 1, lakeCard, &error)) << error;
  ASSERT_TRUE(AppFeedFixUntilLogged(app, uart3, fix, "lake chart: opened 1 (2 lakes)", 90000))
      << app.Output();
  ASSERT_TRUE(AppViewToFeedingFix(app, uart3, fix, 28, 120000)) << "VIEW never reached the chart view\n"
                                                                   << app.Output();
  FixFeeder feeder(uart3, fix);
  // The pane filled: the lake library's picture of the card's surroundings
  // (no white left), or the grid's lines over the white of "No Chart". The
  // fault was a white pane under "Loading Charts" for ever.
  // (The grid line colour as the screen shows it at 30 degrees north.)
  const Rgb white{255, 255, 255}, grid{74, 146, 173};
  std::string why;
  const bool bShown = WaitFor(
      [&] {
        Picture p;
        if (!ShownPicture(app, &p)) return false;
        int nWhite = 0, nGrid = 0;
        for (unsigned y = 20; y < 480; y += 2)
          for (unsigned x = 0; x < 800; x += 2) {
            const Rgb c = p.At(x, y);
            nWhite += c == white;
            nGrid += c == grid;
          }
        why = std::to_string(nWhite) + " white and " + std::to_string(nGrid) + " grid pixels of 92,000";
        return bOnTheChart ? nWhite < 1000 : nGrid > 500;
      },
      60000);
  KeepPng(app, bOnTheChart ? "lake_card_away_on_chart.png" : "lake_card_away_off_chart.png");
  EXPECT_TRUE(bShown) << why << "\n" << app.Output();
}

INSTANTIATE_TEST_SUITE_P(LakeChartApp, LakeCardAway, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return i.param ? std::string("OnTheChartCard") : std::string("OffEveryChart");
                         });
