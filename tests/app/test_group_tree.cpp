// The group tree through the whole program: a base directory with waypoints
// in slots 0 to 9 (one of them made while the clock was unknown), a saved
// track and no group starts with a root "Home" holding them all; the track's
// link is then rewritten to another unit id, as a lost "SUID" leaves it, and
// two more starts keep every item and leave every group file byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app_support.h"
#include "navdata/t_nav_data.h"
#include "pelvar_test.h"

namespace {

namespace fs = std::filesystem;

std::string Header(U8 type, U16 index) {
  return {'\x10', '\x42', '\x02', '\x00', (char)type, '\x03', (char)(index & 0xFF), (char)(index >> 8)};
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

U16 U16At(const std::string& f, size_t o) { return (U16)((U8)f[o] | ((U8)f[o + 1] << 8)); }

// The group files of the folder: slot -> whole file.
std::map<int, std::string> GroupFiles(const std::string& wpts) {
  std::map<int, std::string> out;
  for (const auto& e : fs::directory_iterator(wpts)) {
    const std::string f = pelvar_test_read(e.path().string());
    if (f.size() != 36) continue;
    const int status = (U8)f[8] & 0x3F;
    if (status == WPT_STATUS_GROUP_HEADER || status == WPT_STATUS_GROUP_BODY) out[std::stoi(e.path().filename())] = f;
  }
  return out;
}

// The unit id the start logged.
int UnitId(const std::string& log) {
  const size_t at = log.find("unit id ");
  return at == std::string::npos ? -1 : std::stoi(log.substr(at + 8));
}

void StartAndStop(const std::string& base, std::string* pLog) {
  fs::remove(base + "/out.log");  // no line of the last start is taken for this one's
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(Logged(app, "NAVSTORE: root group", 60000)) << app.Output();
  ASSERT_TRUE(Logged(app, "NAVSTORE: 10 waypoints, 0 routes loaded, 3 group slots", 60000)) << app.Output();
  *pLog = app.Output();
  EXPECT_EQ(app.Stop(), 2) << app.Output();
}

TEST(GroupTreeProgram, AnOldStoreGetsItsRootAndKeepsItThroughRestarts) {
  const std::string base = pelvar_test_base();
  const std::string wpts = base + "/wpts";
  fs::create_directories(wpts);
  fs::create_directories(base + "/tracks");
  for (int i = 0; i < 10; i++) {
    WAYPOINT w{};
    w.u8Status = WPT_STATUS_SAVED;
    w.u32DateTime = i == 3 ? 0 : 1000 + (U32)i;
    w.pt = POINT{i * 1000, i * 500};
    std::snprintf(w.sName, sizeof w.sName, "OLD%d", i);
    U8 image[WAYPOINT_RECORD_SIZE];
    T_NAV_DATA_vEncodeWaypoint(&w, image);
    Write(wpts + "/" + std::to_string(i), Header(2, (U16)i) + std::string((char*)image, sizeof image));
  }
  {
    static TRACK t{};
    t.sHeader.u16Count = 5;
    t.sHeader.u32DateTime = 4321;
    std::snprintf(t.sHeader.sName, sizeof t.sHeader.sName, "TRACK2");
    std::vector<U8> image(TRACK_RECORD_SIZE);
    T_NAV_DATA_vEncodeTrack(&t, image.data());
    Write(base + "/tracks/2", Header(1, 2) + std::string((char*)image.data(), image.size()));
  }

  std::string log;
  StartAndStop(base, &log);
  const int unit = UnitId(log);
  ASSERT_GT(unit, 0) << log;
  std::map<int, std::string> groups = GroupFiles(wpts);
  // One header, parent 0xFFFF, named "Home", in the first free shared slot.
  int root = -1;
  for (const auto& [slot, f] : groups)
    if (((U8)f[8] & 0x3F) == WPT_STATUS_GROUP_HEADER) {
      EXPECT_EQ(root, -1) << "a second header";
      root = slot;
      EXPECT_EQ(U16At(f, 8 + 8), 0xFFFF);
      EXPECT_EQ(f.substr(8 + 16, 5), std::string("Home\0", 5));
    }
  EXPECT_EQ(root, 10);
  ASSERT_TRUE(groups.count(2999)) << "the separator body";
  // Every waypoint and the track linked once; the track's link rewritten to
  // another unit's id.
  std::map<int, int> links;
  const U16 own = (U16)(0x8000 + unit + 2);
  const U16 other = (U16)(0x8000 + (unit == 64 ? 128 : 64) + 2);
  for (auto& [slot, f] : groups) {
    if (((U8)f[8] & 0x3F) != WPT_STATUS_GROUP_BODY) continue;
    for (int k = 0; k < 12; k++) {
      const U16 e = U16At(f, 8 + 4 + 2 * k);
      links[e]++;
      if (e == own) {
        f[8 + 4 + 2 * k] = (char)(other & 0xFF);
        f[8 + 5 + 2 * k] = (char)(other >> 8);
        Write(wpts + "/" + std::to_string(slot), f);
      }
    }
  }
  for (int i = 0; i < 10; i++) EXPECT_EQ(links[(U16)i], 1) << "waypoint " << i;
  EXPECT_EQ(links[own], 1) << "the track";

  for (int n = 0; n < 2; n++) {
    SCOPED_TRACE(n);
    StartAndStop(base, &log);
    EXPECT_EQ(GroupFiles(wpts), groups) << log;
    for (int i = 0; i < 10; i++) EXPECT_TRUE(fs::exists(wpts + "/" + std::to_string(i))) << "waypoint " << i;
    EXPECT_TRUE(fs::exists(base + "/tracks/2"));
  }
}

}  // namespace
