// The 3D chart through the whole program: the generated chart card with
// the island's terrain dataset in slot 0 and a GPS on UART 3 north of the
// island, heading south toward it. VIEW to the bird's-eye view shows the
// terrain (sand-coloured land ahead, blue water around it) under the sky
// band, keyed in below the 16-bit screen; with "Screen Snapshot" on, MARK
// writes a snapshot that holds the same 3D picture. The zoom keys step the
// pane's scale: outside 16 to 21 the 2D perspective view takes its place.
// The navigation aids stand over the terrain in their chart symbols; the
// 2D perspective view outlines the terrain's tiles. The island's outline in
// the bird's-eye view (its land pixels) is the one the terrain's earlier
// tile files drew, kept in tests/app/chart3d/island_outline.png. Over a
// wider dataset, a boat running along the coast has the view load the
// tiles ahead and release those astern, never more than 64 at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_support.h"
#include "chart/t_chart_highway.h"
#include "chartgen/chartgen_card.h"
#include "chartgen/chartgen_terrain.h"
#include "chartkit/gr_context.h"
#include "ui/t_view_capture.h"
#include "graphics/u_view.h"
#include "nav/u_nav.h"
#include "pelvar_test.h"

namespace {

// The 3D picture: the sky band across the top, below it the terrain with no
// key colour left, sand-coloured land and blue water. Read off the RGB565
// value so that either way of widening a pixel (fbshot's, the snapshot
// writer's) compares alike.
bool TerrainUnderSky(const Picture& p, std::string* why) {
  if (p.width < 800 || p.height < 600) {
    *why = "no picture";
    return false;
  }
  const Rgb sky = p.At(400, 10);
  for (unsigned x : {0u, 400u, 799u})
    if (!(p.At(x, 40) == sky)) {
      *why = "no sky";
      return false;
    }
  unsigned land = 0, water = 0, key = 0;
  for (unsigned row = 200; row < 600; row += 8)
    for (unsigned x = 0; x < 800; x += 8) {
      const Rgb c = p.At(x, row);
      if (((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3) == 0x8401) ++key;
      else if (c.r > 120 && c.g > 110 && c.b < c.r / 2) ++land;
      else if (c.b > c.r + 20) ++water;
    }
  *why = std::to_string(land) + " land, " + std::to_string(water) + " water, " + std::to_string(key) + " key";
  return key == 0 && land >= 20 && water >= 20;
}

// A unit with the terrain card and the GPS fix, on the bird's-eye view.
class Chart3DApp : public ::testing::Test {
 protected:
  // The boat north of the island heading south unless told: (x, y) in
  // map-0 units.
  void Start(const char* watch = "CGPS", const std::function<void(AppProcess&)>& beforeView = nullptr,
             long x = chartgen::ISLE_X, long y = chartgen::ISLE_Y + 2600, int course = 180) {
    const std::string base = pelvar_test_base();
    std::string error;
    ASSERT_TRUE(chartgen::WriteCard(base + "/board/mnt/mmc0", &error, true, m_nTerrainTiles)) << error;
    m_uart3 = std::make_unique<AppSerialLine>(base + "/board/dev/ttyO3", base + "/peer3");
    ASSERT_TRUE(m_uart3->Open(10000));
    setenv("PELVAR_WATCH", watch, 1);
    m_app = std::make_unique<AppProcess>(base, "nodisclaimer splash_ms 1000");
    unsetenv("PELVAR_WATCH");
    AppProcess& app = *m_app;
    ASSERT_TRUE(app.OpenKeypad());
    ASSERT_TRUE(Logged(app, "system started", 60000)) << app.Output();
    ASSERT_TRUE(Logged(app, "3D chart: 1 terrain datasets", 60000)) << app.Output();
    using namespace chartgen;
    SetFix(AppChartFix(LEFT + x, BOTTOM + y, 2.0, course));
    // The GPS sends its fix four times a second for as long as the test
    // runs, menus open or not: without it the 3D picture goes. A test that
    // moves the boat hands the feeder each next fix (m_step).
    m_feeder = std::thread([this] {
      while (!m_bStop) {
        std::string fix;
        {
          std::lock_guard<std::mutex> hold(m_fixLock);
          if (m_step) m_fix = m_step(m_nStep++);
          fix = m_fix;
        }
        m_uart3->Answer(4800, fix);
        AppSleep(250);
      }
    });
    ASSERT_TRUE(Logged(app, "watch CGPS = 6 valid", 90000)) << app.Output();
    ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
    if (beforeView) {
      ASSERT_NO_FATAL_FAILURE(beforeView(app));
    }
    ASSERT_TRUE(WaitFor(
        [&] {
          return AppLoggedView(app) == BIRDS_EYE_VIEW_PRIORITY || AppViewTo(app, BIRDS_EYE_VIEW_PRIORITY, 1);
        },
        120000))
        << "VIEW never reached the bird's-eye view\n"
        << app.Output();
  }
  void TearDown() override {
    m_bStop = true;
    if (m_feeder.joinable()) m_feeder.join();
  }
  // Waits for the 3D picture on screen: TRUE once shown, FALSE with the
  // reason after the wait; m_bNoGL when the 3D graphics cannot start here.
  bool ShowsTerrain(std::string* why) {
    AppProcess& app = *m_app;
    return WaitFor(
        [&] {
          if (Logged(app, "3D graphics unavailable", 0)) return m_bNoGL = true;
          if (!Logged(app, "3D chart: terrain at scale 18", 0)) {
            *why = "no 3D render";
            AppSleep(250);
            return false;
          }
          KeepPng(app, "chart3d_view.png");
          Picture p;
          if (!p.Load(app.base + "/chart3d_view.png")) {
            *why = "no picture";
            return false;
          }
          return TerrainUnderSky(p, why);
        },
        180000);
  }
  void SetFix(const std::string& fix) {
    std::lock_guard<std::mutex> hold(m_fixLock);
    m_fix = fix;
  }
  // The fix of the feeder's n-th sending from now on (n from 0).
  void SetTrack(std::function<std::string(unsigned)> step) {
    std::lock_guard<std::mutex> hold(m_fixLock);
    m_step = std::move(step);
    m_nStep = 0;
  }
  int m_nTerrainTiles = chartgen::TERRAIN_TILES;
  std::unique_ptr<AppSerialLine> m_uart3;
  std::unique_ptr<AppProcess> m_app;
  std::mutex m_fixLock;
  std::string m_fix;
  std::function<std::string(unsigned)> m_step;
  unsigned m_nStep = 0;
  std::thread m_feeder;
  std::atomic<bool> m_bStop{false};
  bool m_bNoGL = false;
};

}  // namespace

TEST_F(Chart3DApp, TerrainUnderTheSkyInTheBirdsEyeView) {
  ASSERT_NO_FATAL_FAILURE(Start());
  std::string why;
  EXPECT_TRUE(ShowsTerrain(&why)) << why << "\n" << m_app->Output();
  if (m_bNoGL) GTEST_SKIP() << "EGL / OpenGL ES cannot start on this machine";
  // The land of the 3D area (rows 100 to 479) as a mask against the stored
  // one: at most 1 % of its pixels differ (the boat moves on between runs).
  // A loaded machine may show a frame drawn before the meshes were refined
  // for the view: the outline is looked for until the picture settles.
  const std::string shot = m_app->base + "/chart3d_view.png", mask = m_app->base + "/island_outline.png";
  const double most = 800 * 380 / 100;
  double differ = -1;
  std::string out;
  EXPECT_TRUE(WaitFor(
      [&] {
        KeepPng(*m_app, "chart3d_view.png");
        if (pelvar_test_run("convert " + shot + " -crop 800x380+0+100 +repage -fx \"(r>0.47 && g>0.43 && b<r/2)?1:0\" " +
                                "-monochrome " + mask,
                            &out) != 0)
          return false;
        pelvar_test_run(
            "compare -metric AE " + mask + " " + PELVAR_SOURCE_DIR + "/tests/app/chart3d/island_outline.png null: 2>&1", &out);
        char* end = nullptr;
        differ = strtod(out.c_str(), &end);
        if (end == out.c_str()) differ = -1;
        if (differ >= 0 && differ <= most) return true;
        AppSleep(500);
        return false;
      },
      90000))
      << "the island's outline moved: " << out << " of at most " << most;
  // Every tile load is logged with the number held: never more than the
  // display's 64 cached tiles.
  std::istringstream lines(m_app->Output());
  int loads = 0, mostHeld = 0;
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("terrain: tile ");
    int tile = 0, held = 0;
    if (at == std::string::npos || sscanf(line.c_str() + at, "terrain: tile %d loaded, %d held", &tile, &held) != 2)
      continue;
    ++loads;
    mostHeld = std::max(mostHeld, held);
  }
  EXPECT_GT(loads, 0) << m_app->Output();
  EXPECT_LE(mostHeld, 64);
}

// The terrain library's log of its loaded tiles read in order: every load
// and release with the number held after it ("terrain: tile 12 loaded, 3
// held"), and a close that releases them all.
struct TileLog {
  std::set<int> held;      // as the lines count them
  std::set<int> everLoaded;
  int loads = 0, releases = 0;
  int mostHeld = 0;        // the most held, by either count
  std::string fault;       // the first line whose count disagrees
  void Read(const std::string& out) {
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      const size_t at = line.find("terrain: ");
      if (at == std::string::npos) continue;
      const char* p = line.c_str() + at;
      int tile = 0, n = 0;
      char what[16] = "";
      if (strncmp(p, "terrain: dataset closed", 23) == 0) {
        held.clear();
        continue;
      }
      if (sscanf(p, "terrain: tile %d %15[a-z], %d held", &tile, what, &n) != 3) continue;
      if (strcmp(what, "loaded") == 0) {
        ++loads;
        held.insert(tile);
        everLoaded.insert(tile);
      } else if (strcmp(what, "released") == 0) {
        ++releases;
        held.erase(tile);
      } else {
        continue;
      }
      mostHeld = std::max({mostHeld, n, (int)held.size()});
      if (fault.empty() && n != (int)held.size())
        fault = line + " (" + std::to_string(held.size()) + " by the lines before)";
    }
  }
};

// The boat runs east along the coast north of the island, on a dataset of
// 11 x 11 tiles: the 3D view holds the 8 x 8 tiles about the one under the
// view (64, the tiles the display caches). Each tile column east it crosses,
// the view needs the column ahead and lets the one astern go: more tiles
// than 64 over the run, never more than 64 loaded at once, as the library's
// log of every load and release counts them.
TEST_F(Chart3DApp, MovingAlongTheCoastKeepsAtMost64TilesLoaded) {
  m_nTerrainTiles = 11;
  using namespace chartgen;
  // 400 m south of the coast line (5,707,000 north), 2,400 m north of the
  // island's middle; from 6,000 m west of it to 6,000 m east (its tile's
  // column and the next one each way), 100 m a fix, heading east.
  const long y = ISLE_Y + 2400, west = ISLE_X - 6000, east = ISLE_X + 6000;
  ASSERT_NO_FATAL_FAILURE(Start("CGPS", nullptr, west, y, 90));
  std::string why;
  const bool shown = ShowsTerrain(&why);
  if (m_bNoGL) GTEST_SKIP() << "EGL / OpenGL ES cannot start on this machine";
  ASSERT_TRUE(shown) << why << "\n" << m_app->Output();
  AppProcess& app = *m_app;
  // At rest the view fills up to the 64 tiles.
  ASSERT_TRUE(WaitFor([&] { return app.Output().find(" loaded, 64 held") != std::string::npos; }, 120000))
      << app.Output();
  const size_t from = app.Output().size();
  auto arrived = std::make_shared<std::atomic<bool>>(false);
  SetTrack([=](unsigned n) {
    const long x = std::min(west + 100 * (long)n, east);
    if (x == east) *arrived = true;
    return AppChartFix(LEFT + x, BOTTOM + y, 20.0, 90);
  });
  // The run to its end, and the tiles it needed: more than the view holds,
  // the columns astern released.
  TileLog log;
  EXPECT_TRUE(WaitFor(
      [&] {
        const std::string out = app.Output();
        log = TileLog{};
        log.Read(out);
        if (*arrived && log.everLoaded.size() > 64 && out.find(" released, ", from) != std::string::npos) return true;
        why = std::string(*arrived ? "at" : "not yet at") + " the run's end, " + std::to_string(log.everLoaded.size()) +
              " tiles loaded, " + std::to_string(log.releases) + " released";
        AppSleep(250);
        return false;
      },
      240000))
      << why << "\n"
      << app.Output();
  EXPECT_GT(log.everLoaded.size(), 64u);
  EXPECT_GT(log.releases, 0);
  EXPECT_LE(log.mostHeld, 64) << app.Output();
  EXPECT_EQ(log.fault, "") << "a load or release without its line";
}

// East of the island heading south, the buoys and beacons ahead stand over
// the terrain in their chart symbols (US presentation) as in the 2D
// perspective view; the overlay logs how many it printed.
TEST_F(Chart3DApp, BuoysAndBeaconsStandOverTheTerrain) {
  ASSERT_NO_FATAL_FAILURE(Start("CGPS", nullptr, chartgen::ISLE_X + 3000, chartgen::ISLE_Y + 2300));
  std::string why;
  const bool shown = ShowsTerrain(&why);
  if (m_bNoGL) GTEST_SKIP() << "EGL / OpenGL ES cannot start on this machine";
  ASSERT_TRUE(shown) << why << "\n" << m_app->Output();
  AppProcess& app = *m_app;
  const struct {
    const char* what;
    int slot, icon, smallSlot, smallIcon;
  } marks[] = {
      {"green can buoy", 53, 143, 53, 143},
      {"north cardinal pillar buoy", 53, 81, 60, 77},
      {"green stake beacon", 53, 2, 60, 2},
  };
  EXPECT_TRUE(WaitFor(
      [&] {
        const std::string out = app.Output();
        const size_t at = out.rfind("3D chart overlay: scale 18, ");
        unsigned navaids = 0;
        if (at == std::string::npos || sscanf(out.c_str() + at, "3D chart overlay: scale 18, %u navaids", &navaids) != 1 ||
            navaids < 3) {
          why = "fewer than 3 navaids over the terrain";
          AppSleep(250);
          return false;
        }
        KeepPng(app, "chart3d_navaids.png");
        Picture p;
        if (!p.Load(app.base + "/chart3d_navaids.png")) return false;
        // Below the sky and the compass, above the boat.
        for (const auto& m : marks) {
          const double share = std::max(AppFindChartIcon(p, m.slot, m.icon, 120, 470),
                                        AppFindChartIcon(p, m.smallSlot, m.smallIcon, 120, 470));
          if (share < 0.9) {
            why = std::string(m.what) + ": " + std::to_string(share) + " of it shows at best";
            return false;
          }
        }
        return true;
      },
      120000))
      << why << "\n"
      << app.Output();
}

// The last value the log shows for a watched item, "" when none.
std::string LastWatched(const std::string& out, const std::string& item) {
  const std::string key = "watch " + item + " = ";
  const size_t at = out.rfind(key);
  if (at == std::string::npos) return "";
  const size_t end = out.find(' ', at + key.size());
  return out.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
}

// The zoom keys step "SNBS" on the bird's-eye pane. At 22 and at 15 the
// terrain gives way to the 2D perspective view ("IBP3" FALSE, the chart's
// own land colour, no key colour left); back at 18 the terrain returns.
TEST_F(Chart3DApp, TheZoomKeysLeaveTheTerrainOutsideSixteenToTwentyOne) {
  ASSERT_NO_FATAL_FAILURE(Start("CGPS,SNBS,IBP3"));
  std::string why;
  const bool shown = ShowsTerrain(&why);
  if (m_bNoGL) GTEST_SKIP() << "EGL / OpenGL ES cannot start on this machine";
  ASSERT_TRUE(shown) << why << "\n" << m_app->Output();
  AppProcess& app = *m_app;
  ASSERT_TRUE(WaitFor([&] { return LastWatched(app.Output(), "IBP3") == "1"; }, 30000)) << app.Output();
  struct Step {
    int key, presses, scale;
    bool terrain;
  };
  for (const Step& s : {Step{APP_KEY_ZOOM_OUT, 4, 22, false}, Step{APP_KEY_ZOOM_IN, 7, 15, false},
                        Step{APP_KEY_ZOOM_OUT, 3, 18, true}}) {
    SCOPED_TRACE("scale " + std::to_string(s.scale));
    const size_t from = app.Output().size();
    for (int i = 0; i < s.presses; i++) {
      ASSERT_TRUE(app.Tap(s.key));
      AppSleep(450);
    }
    const auto after = [&](const std::string& text) { return app.Output().find(text, from) != std::string::npos; };
    ASSERT_TRUE(WaitFor([&] { return LastWatched(app.Output(), "SNBS") == std::to_string(s.scale); }, 30000))
        << app.Output();
    const std::string png = "chart3d_scale" + std::to_string(s.scale) + ".png";
    if (s.terrain) {
      // Logged once, at the first scale in range on the way back.
      ASSERT_TRUE(WaitFor([&] { return after("3D chart: terrain at scale"); }, 60000)) << app.Output();
      ASSERT_TRUE(ShowsTerrain(&why)) << why << "\n" << app.Output();
      EXPECT_TRUE(WaitFor([&] { return LastWatched(app.Output(), "IBP3") == "1"; }, 30000)) << app.Output();
      continue;
    }
    const std::string frame = "perspective view: scale " + std::to_string(s.scale);
    EXPECT_TRUE(WaitFor(
        [&] {
          if (!after(frame) || LastWatched(app.Output(), "IBP3") != "0") {
            why = "no perspective frame at this scale, or \"IBP3\" not FALSE";
            AppSleep(250);
            return false;
          }
          KeepPng(app, png);
          Picture p;
          if (!p.Load(app.base + "/" + png) || p.height < 600) {
            why = "no picture";
            return false;
          }
          unsigned key = 0, land = 0;
          for (unsigned row = 100; row < 600; row += 4)
            for (unsigned x = 0; x < 800; x += 4) {
              const Rgb c = p.At(x, row);
              if (((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3) == 0x8401) ++key;
              if (c == AppChartKit(26)) ++land;
            }
          why = std::to_string(key) + " key, " + std::to_string(land) + " chart land";
          return key == 0 && land >= 10 && p.At(0, 10) == p.At(799, 10);
        },
        90000))
        << why << "\n"
        << app.Output();
  }
}

// At scale 15 the 2D perspective view takes the pane, and the terrain's
// tiles are outlined in the 3D overlay's custom colour 4 (0xC5F7 on the
// white palette): of the dataset's 4,096 m tiles only the edge 552 m ahead
// of the boat (heading south, 2,600 m north of the island's middle, which
// lies in the middle of its tile) is in view, a line across the pane on the
// row the perspective gives it (eye 512 m, 13 x 2^17 pixels a 2^20 m), and
// nothing else in that colour.
TEST_F(Chart3DApp, ThePerspectiveViewOutlinesTheTerrainTiles) {
  ASSERT_NO_FATAL_FAILURE(Start("CGPS,SNBS,IBP3"));
  std::string why;
  const bool shown = ShowsTerrain(&why);
  if (m_bNoGL) GTEST_SKIP() << "EGL / OpenGL ES cannot start on this machine";
  ASSERT_TRUE(shown) << why << "\n" << m_app->Output();
  AppProcess& app = *m_app;
  const size_t from = app.Output().size();
  for (int i = 0; i < 3; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_ZOOM_IN));
    AppSleep(450);
  }
  ASSERT_TRUE(WaitFor([&] { return LastWatched(app.Output(), "SNBS") == "15"; }, 30000)) << app.Output();
  // The edge's row as the view projects it.
  using namespace chartgen;
  const long by = BOTTOM + ISLE_Y + 2600;
  const long edge = TERRAIN_SOUTH + 3 * TERRAIN_TILE_M;
  ASSERT_EQ(by - edge, 552);
  NAV_VIEW_INFO nvi{};
  nvi.CenterOffset = {400, T_CHART_HIGHWAY_VANISH_Y};
  nvi.nEyeOffsetMM = T_CHART_nCalculateHighwayEyeOffsetMM(15);
  nvi.nPixelsPerMMM = T_CHART_nHighwayPixelsPerMMM(15, BIRDS_EYE_VIEW_PRIORITY, FALSE);
  gr_ResetRotationContext(&nvi.RotContext);
  gr_SetRotationAngle(&nvi.RotContext, 180.0);
  POINT rel = {0, (S32)(edge - by)}, c = nvi.CenterOffset;
  U_NAV_vConvertMMToHighwayViewPixel(&rel, 0, &nvi.RotContext, &c, nvi.nPixelsPerMMM, nvi.nEyeOffsetMM);
  const unsigned row = (unsigned)(599 - (2 * nvi.CenterOffset.y - rel.y));
  ASSERT_TRUE(row > 120 && row < 470) << row;
  EXPECT_TRUE(WaitFor(
      [&] {
        if (app.Output().find("perspective view: scale 15", from) == std::string::npos ||
            LastWatched(app.Output(), "IBP3") != "0") {
          why = "no perspective frame at scale 15, or \"IBP3\" not FALSE";
          AppSleep(250);
          return false;
        }
        KeepPng(app, "chart3d_tiles.png");
        Picture p;
        if (!p.Load(app.base + "/chart3d_tiles.png") || p.height < 600) {
          why = "no picture";
          return false;
        }
        unsigned on = 0, off = 0;
        for (unsigned y = 100; y < 480; y++)
          for (unsigned x = 0; x < 800; x++) {
            const Rgb k = p.At(x, y);
            if (((k.r >> 3) << 11 | (k.g >> 2) << 5 | k.b >> 3) != 0xC5F7) continue;
            if (y + 2 >= row && y <= row + 2) ++on;
            else ++off;
          }
        why = std::to_string(on) + " outline pixels on row " + std::to_string(row) + ", " + std::to_string(off) +
              " elsewhere";
        return on >= 700 && off == 0;
      },
      90000))
      << why << "\n"
      << app.Output();
}

// "Screen Snapshot" switched on in the Accessories tab: MARK on the
// bird's-eye view writes the screen with the 3D picture keyed in, not the
// key colour the 16-bit screen holds there.
TEST_F(Chart3DApp, AScreenSnapshotHoldsThe3DPicture) {
  // "Screen Snapshot" on before the bird's-eye view: MENU opens the first
  // view's express menu, again the main menu; its Accessories tab lies left
  // of the first tab (with a terrain card the "Summit" tab comes between).
  ASSERT_NO_FATAL_FAILURE(Start("CGPS,SCSC,IHDG,IHDC,ILAT", [](AppProcess& app) {
    auto tap = [&](int code, int times = 1) {
      for (int i = 0; i < times; i++) {
        ASSERT_TRUE(app.Tap(code));
        AppSleep(450);
      }
    };
    tap(APP_KEY_MENU, 2);
    bool found = false;
    // A tab without the row: EXIT back to the tabs before the next LEFT
    // (LEFT on a row would change that row's setting).
    for (int i = 0; i < 4 && !found; i++) {
      tap(APP_KEY_LEFT);
      found = AppSelectMenuRow(app, "Screen Snapshot", 6);
      if (!found) tap(APP_KEY_EXIT);
    }
    KeepPng(app, "chart3d_accessories.png");
    ASSERT_TRUE(found) << "no \"Screen Snapshot\" row\n" << app.Output();
    tap(APP_KEY_RIGHT);
    ASSERT_TRUE(Logged(app, "watch SCSC = 2", 30000)) << app.Output();
    tap(APP_KEY_EXIT, 3);
  }));
  std::string why;
  const bool shown = ShowsTerrain(&why);
  if (m_bNoGL) GTEST_SKIP() << "EGL / OpenGL ES cannot start on this machine";
  ASSERT_TRUE(shown) << why << "\n" << m_app->Output();
  AppProcess& app = *m_app;
  ASSERT_TRUE(app.Tap(APP_KEY_MARK));
  // The snapshot goes to whichever writable card the unit picks (the chart
  // card or the empty one); the log names it.
  std::string card;
  ASSERT_TRUE(WaitFor(
      [&] {
        AppSleep(250);
        const std::string out = app.Output();
        const size_t at = out.find("snapshot: /mnt/mmc");
        if (at == std::string::npos || out.find("/SNAPSHOT/S00001.PNG written", at) == std::string::npos) return false;
        card = out.substr(at + std::strlen("snapshot: "), std::strlen("/mnt/mmcN"));
        return true;
      },
      60000))
      << app.Output();
  const std::string png = app.board + card + "/SNAPSHOT/S00001.PNG";
  EXPECT_TRUE(std::filesystem::exists(app.board + card + "/SNAPSHOT/S00001.DAT"));
  Picture p;
  ASSERT_TRUE(p.Load(png));
  EXPECT_TRUE(TerrainUnderSky(p, &why)) << why;
  std::error_code ec;
  std::filesystem::copy_file(png, std::string(PELVAR_BINARY_DIR) + "/chart3d_snapshot.png",
                             std::filesystem::copy_options::overwrite_existing, ec);
}
