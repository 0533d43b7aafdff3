// The internal flash store: the record files' bytes, the start-up scan and
// its repairs, the point-of-sale rule and the track buffer.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "navstore_fixture.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A waypoint file as older software wrote it.
std::string WaypointFile(U8 version, U16 index, const WAYPOINT& w, U32 format = NAV_FS_VERSION) {
  U8 image[36];
  for (int i = 0; i < 4; i++) image[i] = (U8)(format >> (8 * i));
  image[4] = NAV_FILE_WAYPOINT;
  image[5] = version;
  image[6] = (U8)index;
  image[7] = (U8)(index >> 8);
  T_NAV_DATA_vEncodeWaypoint(&w, image + 8);
  return std::string(reinterpret_cast<char*>(image), sizeof image);
}

TEST_F(NavStore, WaypointFileBytes) {
  WAYPOINT w = Wpt("WP017", -2, 3);
  w.u8Icon = 4;
  w.u16Depth = 0x1234;
  w.u32DateTime = 0x01020304;
  T_NAV_vSaveWaypoint(17, &w, FALSE, FALSE);
  const std::string bytes = pelvar_test_read(File("wpts", 17));
  ASSERT_EQ(bytes.size(), 36u);
  const U8 expected[] = {0x10, 0x42, 0x02, 0x00, 0x02, 0x03, 0x11, 0x00, 0x01, 0x04, 0x34, 0x12, 0x04, 0x03, 0x02,
                         0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00, 'W',  'P',  '0',  '1',  '7',  0};
  for (size_t i = 0; i < sizeof expected; i++) EXPECT_EQ((U8)bytes[i], expected[i]) << "byte " << i;
  // Routes, tracks and paths have their sizes too.
  ROUTE r{};
  r.nCount = 1;
  T_NAV_vRouteStore(3, &r, FALSE, FALSE);
  EXPECT_EQ(fs::file_size(File("routes", 3)), 136u);
  static TRACK track;
  T_NAV_NVRAM_vSaveTrack(&track, 2, FALSE);
  EXPECT_EQ(fs::file_size(File("tracks", 2)), 131080u);
  static TREKLA path;
  T_NAV_NVRAM_vSaveTrekla(&path, 1, FALSE);
  EXPECT_EQ(fs::file_size(File("treklas", 1)), 3080u);
  for (const char* folder : {"wpts", "routes", "tracks", "treklas", "cr_track"})
    EXPECT_TRUE(fs::is_directory(base + "/" + folder)) << folder;
}

TEST_F(NavStore, OldWaypointFilesAreRepairedAndRewritten) {
  WAYPOINT pin = Wpt("PN12", 1, 1);
  pin.u8Icon = BAD_ICE_HOLE_ICON;
  WAYPOINT tempPin = pin;
  tempPin.u8Status = WPT_STATUS_TEMPORARY;
  WAYPOINT old = Wpt("OLD", 2, 2);
  WAYPOINT cur = Wpt("CUR", 3, 3);
  WriteFile(File("wpts", 4), WaypointFile(2, 4, pin));
  WriteFile(File("wpts", 5), WaypointFile(2, 5, tempPin));
  WriteFile(File("wpts", 6), WaypointFile(1, 6, old));
  WriteFile(File("wpts", 7), WaypointFile(3, 7, cur));
  const fs::file_time_type before = fs::last_write_time(File("wpts", 7));
  const std::string untouchedTemp = pelvar_test_read(File("wpts", 5));
  Restart();
  EXPECT_EQ(s_Waypoint[0][4].u8Icon, GLIDRA_PINHOLD_ICON);
  EXPECT_EQ(s_Waypoint[0][5].u8Icon, GLIDRA_PINHOLD_ICON);
  const std::string rewritten = pelvar_test_read(File("wpts", 4));
  ASSERT_EQ(rewritten.size(), 36u);
  EXPECT_EQ((U8)rewritten[5], 3);
  EXPECT_EQ((U8)rewritten[9], GLIDRA_PINHOLD_ICON);
  EXPECT_EQ((U8)pelvar_test_read(File("wpts", 6))[5], 3);
  EXPECT_EQ(pelvar_test_read(File("wpts", 5)), untouchedTemp);
  EXPECT_EQ(fs::last_write_time(File("wpts", 7)), before);
  EXPECT_EQ(s_nMaxUsedWaypointIndex[0], 8);
}

// Files the store cannot use are kept aside, never deleted; a file of
// another folder's type stays where it is; a write a crash cut short before
// its rename never counts.
TEST_F(NavStore, ScanKeepsUnusableFilesAside) {
  WAYPOINT w = Wpt("GOOD", 1, 1);
  const std::string good = WaypointFile(3, 0, w);
  WriteFile(File("wpts", 0), good);
  WriteFile(File("wpts", 1), good.substr(0, 5));                       // shorter than the header
  WriteFile(File("wpts", 2), WaypointFile(3, 2, w, 0));                // no format word
  WriteFile(File("wpts", 3), WaypointFile(3, 3000, w));                // slot out of range
  WriteFile(File("wpts", 4), WaypointFile(3, 4, w).substr(0, 20));     // torn record
  std::string route = WaypointFile(3, 5, w);
  route[4] = NAV_FILE_ROUTE;
  WriteFile(File("wpts", 5), route);                                   // another folder's type
  WriteFile(File("wpts", 6) + ".new", WaypointFile(3, 6, w));          // interrupted write
  WriteFile(File("routes", 50), std::string("\x10\x42\x02\x00\x03\x03\x32\x00", 8) + std::string(128, '\0'));
  Restart();
  EXPECT_EQ(s_Waypoint[0][0].u8Status, WPT_STATUS_SAVED);
  for (int i = 1; i <= 6; i++) EXPECT_EQ(s_Waypoint[0][i].u8Status, WPT_STATUS_FREE) << i;
  for (int i : {1, 2, 3, 4}) {
    EXPECT_FALSE(fs::exists(File("wpts", i))) << i;
    EXPECT_TRUE(fs::exists(File("wpts", i) + ".old.1")) << i;
  }
  EXPECT_EQ(pelvar_test_read(File("wpts", 5)), route);
  EXPECT_FALSE(fs::exists(File("wpts", 6) + ".new"));
  EXPECT_TRUE(fs::exists(File("routes", 50) + ".old.1"));
  // A later scan leaves the kept files alone and a second bad file takes the next name.
  WriteFile(File("wpts", 1), "bad");
  Restart();
  EXPECT_TRUE(fs::exists(File("wpts", 1) + ".old.1"));
  EXPECT_TRUE(fs::exists(File("wpts", 1) + ".old.2"));
  EXPECT_EQ(s_nWaypointsUsed[0], 1);
}

TEST_F(NavStore, PointOfSaleWritesNothingUnlessOverridden) {
  struct Case {
    bool bSetState;  // false: "CCST" never written
    S32 state;
    BOOLEAN bOverride;
    bool bWritten;
  } cases[] = {{true, STATE_POINT_OF_SALE, FALSE, false},
               {true, STATE_POINT_OF_SALE, TRUE, true},
               {true, STATE_NORMAL_RUN, FALSE, true},
               {false, 0, FALSE, true}};
  int slot = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(slot);
    if (c.bSetState)
      H_DATABASE_bUpdateValueS32(FCID("CCST"), c.state, 2);
    else
      H_DATABASE_vDeleteEntry(FCID("CCST"));
    WAYPOINT w = Wpt("P", slot, slot);
    T_NAV_NVRAM_vSaveWaypoint(&w, (U16)slot, c.bOverride);
    EXPECT_EQ(fs::exists(File("wpts", slot)), c.bWritten);
    if (c.bWritten) {
      T_NAV_NVRAM_vDeleteWaypoint((U16)slot, c.bOverride);
      EXPECT_FALSE(fs::exists(File("wpts", slot)));
    }
    slot++;
  }
  // A delete in the point-of-sale state leaves the file.
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
  WAYPOINT w = Wpt("Q", 1, 1);
  T_NAV_NVRAM_vSaveWaypoint(&w, 200, FALSE);
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_POINT_OF_SALE, 2);
  T_NAV_NVRAM_vDeleteWaypoint(200, FALSE);
  EXPECT_TRUE(fs::exists(File("wpts", 200)));
}

TEST_F(NavStore, TrackBufferAndErase) {
  TRACK* p = T_NAV_NVRAM_pLoadTrack(7);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->sHeader.u16Count, 0);
  p->sHeader.u16Count = 3;
  p->aDelta[1] = {-5, 6, 700};
  std::strcpy(p->sHeader.sName, "TRK");
  T_NAV_NVRAM_vSaveTrack(p, 7, FALSE);
  T_NAV_NVRAM_vReleaseTrack();
  Restart();
  EXPECT_EQ(s_TrackHeader[7].u16Count, 3);
  EXPECT_STREQ(s_TrackHeader[7].sName, "TRK");
  p = T_NAV_NVRAM_pLoadTrack(7);
  EXPECT_EQ(p->aDelta[1].x, -5);
  EXPECT_EQ(p->aDelta[1].u16Depth, 700);
  T_NAV_NVRAM_vReleaseTrack();
  T_NAV_NVRAM_vErase();
  T_NAV_NVRAM_vInit();
  for (const char* folder : {"wpts", "routes", "tracks", "treklas", "cr_track"})
    EXPECT_TRUE(fs::is_empty(base + "/" + folder)) << folder;
}

}  // namespace

namespace {

// A path whose name fills its 12 bytes keeps 11 characters and gets a new
// identity at start-up, written back; a path with a sound identity is not
// touched.
TEST_F(NavStore, PathNamesAndIdentitiesRepairedAtStartUp) {
  static TREKLA path;
  path.tHeader.nCount = 3;
  path.tHeader.u32DateTime = 99;
  std::memcpy(path.tHeader.sName, "ABCDEFGHIJKL", 12);
  path.tHeader.u64UID = 0x0000600012345678ull;
  T_NAV_NVRAM_vSaveTrekla(&path, 2, FALSE);
  std::strcpy(path.tHeader.sName, "SOUND");
  T_NAV_NVRAM_vSaveTrekla(&path, 3, FALSE);
  const fs::file_time_type before = fs::last_write_time(File("treklas", 3));
  Restart();
  EXPECT_STREQ(s_Trekla[2].tHeader.sName, "ABCDEFGHIJK");
  EXPECT_EQ((s_Trekla[2].tHeader.u64UID >> 44) & 0xF, 6u);
  EXPECT_NE(s_Trekla[2].tHeader.u64UID, 0x0000600012345678ull);
  EXPECT_EQ(s_nTreklasUsed, 2);
  EXPECT_EQ(s_Trekla[3].tHeader.u64UID, 0x0000600012345678ull);
  EXPECT_EQ(fs::last_write_time(File("treklas", 3)), before);
  Restart();
  EXPECT_STREQ(s_Trekla[2].tHeader.sName, "ABCDEFGHIJK");
}

}  // namespace
