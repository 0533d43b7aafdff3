// The navigation store through the whole program: a base directory written
// by older software (3,000 waypoint files of versions 1 to 3, a short file
// and 50 routes) starts, its old waypoint files are rewritten and the short
// one is kept aside; a kill -9 in the middle of that rewrite and two more
// starts keep every waypoint and route as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app_support.h"
#include "navdata/t_nav_data.h"
#include "pelvar_test.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWaypoints = 3000;
constexpr int kRoutes = 50;

std::string Header(U8 type, U8 version, U16 index) {
  std::string h = {'\x10', '\x42', '\x02', '\x00', (char)type, (char)version, (char)(index & 0xFF), (char)(index >> 8)};
  return h;
}

WAYPOINT Waypoint(int i) {
  WAYPOINT w{};
  w.u8Status = WPT_STATUS_SAVED;
  w.bWpNotShared = i >= kWaypoints / 2;
  w.u8Icon = (U8)(i % 30);
  w.u16Depth = (U16)i;
  w.u32DateTime = 1000000 + (U32)i;
  w.pt = POINT{i * 100, -i * 50};
  std::snprintf(w.sName, sizeof w.sName, "OLD%04d", i);
  return w;
}

std::string WaypointRecord(int i) {
  U8 image[WAYPOINT_RECORD_SIZE];
  const WAYPOINT w = Waypoint(i);
  T_NAV_DATA_vEncodeWaypoint(&w, image);
  return std::string(reinterpret_cast<char*>(image), sizeof image);
}

std::string RouteRecord(int i) {
  ROUTE r{};
  r.nCount = 3;
  r.bRtNotShared = i >= kRoutes / 2;
  r.u32DateTime = 2000 + (U32)i;
  std::snprintf(r.sName, sizeof r.sName, "ROUTE %d", i);
  for (int k = 0; k < 3; k++) r.anWaypoint[k] = (U16)(i * 3 + k);
  U8 image[ROUTE_RECORD_SIZE];
  T_NAV_DATA_vEncodeRoute(&r, image);
  return std::string(reinterpret_cast<char*>(image), sizeof image);
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// How many old waypoint files are version 3 now.
int Rewritten(const std::string& wpts) {
  int n = 0;
  for (int i = 0; i < kWaypoints; i++)
    if (i % 3 != 2) {
      const std::string f = pelvar_test_read(wpts + "/" + std::to_string(i));
      if (f.size() == 36 && f[5] == 3) n++;
    }
  return n;
}

// Every waypoint and route file holds its record, version 3.
void ExpectEverythingKept(const std::string& base) {
  for (int i = 0; i < kWaypoints; i++) {
    const std::string f = pelvar_test_read(base + "/wpts/" + std::to_string(i));
    ASSERT_EQ(f, Header(2, 3, (U16)i) + WaypointRecord(i)) << "waypoint " << i;
  }
  for (int i = 0; i < kRoutes; i++)
    ASSERT_EQ(pelvar_test_read(base + "/routes/" + std::to_string(i)), Header(3, 3, (U16)i) + RouteRecord(i))
        << "route " << i;
}

TEST(NavStoreProgram, OldStoreIsRewrittenAndKeptThroughAKill) {
  const std::string base = pelvar_test_base();
  const std::string wpts = base + "/wpts";
  fs::create_directories(wpts);
  fs::create_directories(base + "/routes");
  for (int i = 0; i < kWaypoints; i++)
    Write(wpts + "/" + std::to_string(i), Header(2, (U8)(i % 3 + 1), (U16)i) + WaypointRecord(i));
  for (int i = 0; i < kRoutes; i++)
    Write(base + "/routes/" + std::to_string(i), Header(3, 3, (U16)i) + RouteRecord(i));
  Write(wpts + "/3100", Header(2, 3, 5).substr(0, 6));
  const std::string loaded = "NAVSTORE: 3000 waypoints, 50 routes loaded";

  // First start, killed while the old files are being rewritten.
  int seen = -1;
  {
    fs::remove(base + "/out.log");  // no line of the last start is taken for this one's
    AppProcess app(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(WaitFor([&] { return (seen = Rewritten(wpts)) > 0; }, 60000)) << app.Output();
    app.Stop(SIGKILL);
  }
  RecordProperty("rewritten_at_kill", seen);
  EXPECT_TRUE(fs::exists(wpts + "/3100.old.1"));
  EXPECT_FALSE(fs::exists(wpts + "/3100"));

  // Second start: finishes the rewrite.
  {
    fs::remove(base + "/out.log");  // no line of the last start is taken for this one's
    AppProcess app(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(Logged(app, loaded, 60000)) << app.Output();
    EXPECT_EQ(app.Stop(), 2) << app.Output();
  }
  ExpectEverythingKept(base);

  // Third start: nothing left to rewrite, nothing lost.
  {
    fs::remove(base + "/out.log");  // no line of the last start is taken for this one's
    AppProcess app(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(Logged(app, loaded, 60000)) << app.Output();
    EXPECT_EQ(app.Output().find("older versions rewritten"), std::string::npos) << app.Output();
    EXPECT_EQ(app.Stop(), 2) << app.Output();
  }
  ExpectEverythingKept(base);
  EXPECT_TRUE(fs::exists(wpts + "/3100.old.1"));
}

}  // namespace
