// Shared navigation data exchange: the buffer image and its CRC-32 (judged
// by Python's zlib), refusals of received regions that reach the locked
// slots or fail their checks, and the single-slot operations.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "navdata/t_nav_place.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_shared.h"
#include "navdata/u_accessory.h"
#include "navstore_fixture.h"

namespace {

namespace fs = std::filesystem;

// Each test starts with an empty own space, no routes and nothing shared, then writes records
// straight into s_Waypoint[0] and s_Route and sets the highest shared indexes by hand. From there
// the tests build a send buffer, check its layout and checksum, feed regions back through the
// receive calls, and look at the tables and files. The base SetUp runs first, so the clearing and
// the bounds set after it are what a test sees.
class NavShared : public NavStore {
 protected:
  void SetUp() override {
    NavStore::SetUp();
    std::memset(s_Waypoint[0], 0, sizeof s_Waypoint[0]);
    std::memset(s_Route, 0, sizeof s_Route);
    // -1 means nothing is shared: the fields hold the highest shared index and a buffer carries
    // that plus one, so 2 and 0 below give counts of 3 and 1.
    s_nMaxShareWaypointIndex = -1;
    s_nMaxShareRouteIndex = -1;
    s_nMinLockWaypointIndex = 2999;
    s_nMinLockRouteIndex = 49;
  }
  // Python's zlib.crc32 of a file's bytes from an offset.
  static unsigned long PythonCrc(const std::vector<U8>& bytes, size_t from) {
    const std::string path = pelvar_test_base() + "/crc.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data() + from, 1, bytes.size() - from, f);
    std::fclose(f);
    const std::string cmd = "python3 -c 'import zlib,sys; print(zlib.crc32(open(sys.argv[1],\"rb\").read()))' " + path;
    FILE* p = popen(cmd.c_str(), "r");
    unsigned long v = 0;
    if (p == nullptr || std::fscanf(p, "%lu", &v) != 1) ADD_FAILURE() << "python3 did not answer";
    if (p != nullptr) pclose(p);
    return v;
  }
};

TEST_F(NavShared, NoSharedItemsGiveATwelveByteBufferWithCrcZero) {
  // The 0xEE fill proves that the twelve header bytes are written as zeros and not just left
  // alone; no record follows, and the CRC-32 of no bytes is 0.
  std::vector<U8> buf(NAV_SHARED_BUFFER_MAX, 0xEE);
  EXPECT_EQ(T_NAV_pBufferSendSyncedGroupNavDataBack(buf.data()) - buf.data(), 12);
  const U8 golden[12] = {};
  EXPECT_EQ(0, std::memcmp(buf.data(), golden, 12));
  EXPECT_EQ(T_NAV_u32HashAllSharedNavData(), 0u);
}

TEST_F(NavShared, BufferCrcIsZlibsAndTheSharedFingerprint) {
  s_Waypoint[0][0] = Wpt("A", 0x01020304, -7);
  // slot 1 free: copied as it lies
  GROUP_HEADER g{};
  // A group header lies in a 28-byte waypoint slot, so it is built apart and copied over the slot;
  // its date is at byte 4 of the record, read below at 12 + 56 + 4 = 72.
  g.u8Status = WPT_STATUS_GROUP_HEADER;
  g.u16ParentIndex = NAV_NO_ITEM;
  g.u16FirstBodyIndex = NAV_NO_ITEM;
  g.u32DateTime = 0xA0B0C0D0;
  std::memcpy(&s_Waypoint[0][2], &g, sizeof g);
  s_Route[0].nCount = 1;
  s_Route[0].u32DateTime = 5;
  s_Route[0].anWaypoint[0] = 0;
  s_nMaxShareWaypointIndex = 2;
  s_nMaxShareRouteIndex = 0;
  std::vector<U8> buf(NAV_SHARED_BUFFER_MAX, 0);
  const U8* end = T_NAV_pGetGroupNavData(buf.data());
  ASSERT_EQ(end - buf.data(), 12 + 28 * 3 + 128);
  // Cut to the 224 bytes written (12 of header, 84 for three slots, 128 for one route), so the
  // Python checksum covers just the 212 record bytes.
  buf.resize((size_t)(end - buf.data()));
  const U32 crc = U_ACCESSORY_vExtractBigendianU32(buf.data());
  EXPECT_EQ(crc, PythonCrc(buf, 12));
  EXPECT_EQ(crc, T_NAV_u32HashAllSharedNavData());
  EXPECT_EQ(U_ACCESSORY_vExtractBigendianU16(buf.data() + 4), 3);
  EXPECT_EQ(U_ACCESSORY_vExtractBigendianU16(buf.data() + 6), 1);
  EXPECT_EQ(U_ACCESSORY_vExtractBigendianU32(buf.data() + 12 + 8), 0x01020304u);  // x, big-endian
  EXPECT_EQ(U_ACCESSORY_vExtractBigendianU32(buf.data() + 12 + 56 + 4), 0xA0B0C0D0u);
  // the counts of a buffer are not what the fingerprint follows
  buf[5] = 9;
  EXPECT_EQ(T_NAV_u32HashAllSharedNavDataInBuffer(buf.data() + 12), crc);

  // received back by another unit: taken when the CRC matches, refused when not
  std::vector<U8> copy(buf);
  // Puts back the low byte of the big-endian waypoint count, set to 9 above.
  copy[5] = 3;
  std::memset(s_Waypoint[0], 0, 28 * 3);
  ASSERT_TRUE(T_NAV_bStoreSyncedGroupNavDataBuffer(copy.data(), (U32)copy.size()));
  EXPECT_STREQ(s_Waypoint[0][0].sName, "A");
  EXPECT_EQ(s_Waypoint[0][0].pt.x, 0x01020304);
  EXPECT_TRUE(fs::exists(File("wpts", 0)));
  copy = buf;
  copy[5] = 3;
  copy[12 + 16] ^= 1;  // a name byte
  EXPECT_FALSE(T_NAV_bStoreSyncedGroupNavDataBuffer(copy.data(), (U32)copy.size()));
}

TEST_F(NavShared, RegionsReachingTheLockedSlotsOrBrokenRecordsAreRefused) {
  std::vector<WAYPOINT> w(10);
  for (int i = 0; i < 10; i++) w[i] = Wpt("W", i, i);
  NAV_DATA_SPACE space{w.data(), nullptr, nullptr, nullptr, 0, 10, 0, 0};
  // Ten waypoints fill slots 0 to 9, yet a lock bound of 10 refuses them and 11 takes them: the
  // count has to stay below the bound, not just the last index.
  s_nMinLockWaypointIndex = 10;
  EXPECT_FALSE(T_NAV_bReplaceSharedNavDataSpace(&space));
  EXPECT_EQ(s_Waypoint[0][0].u8Status, WPT_STATUS_FREE);
  s_nMinLockWaypointIndex = 11;
  s_nMaxShareRouteIndex = 4;
  EXPECT_TRUE(T_NAV_bReplaceSharedNavDataSpace(&space));
  EXPECT_EQ(s_nMaxShareWaypointIndex, 9);
  EXPECT_EQ(s_nMaxShareRouteIndex, 0);  // a space without routes
  EXPECT_FALSE(T_NAV_bReplaceSharedNavDataSpace(nullptr));

  // received: a route point naming slot 3100 refuses the whole region
  std::vector<ROUTE> r(1);
  r[0].nCount = 1;
  r[0].anWaypoint[0] = 3100;
  // Received records are in big-endian order, so the hand-made route is converted first. The later
  // change of nCount to 0 needs no conversion, as zero reads the same both ways.
  T_NAV_DATA_vGNDHostToBigEndian(NAV_GND_ROUTE, reinterpret_cast<U8*>(&r[0]));
  // One element, though a count of 0 is passed, so that data() is a real pointer.
  std::vector<WAYPOINT> none(1);
  std::strcpy(s_Waypoint[0][0].sName, "KEEP");
  EXPECT_FALSE(T_NAV_vStoreAllSyncedGroupNavDataReceived(none.data(), 0, r.data(), 1));
  EXPECT_STREQ(s_Waypoint[0][0].sName, "KEEP");
  s_nMinLockRouteIndex = 1;
  r[0].nCount = 0;
  EXPECT_FALSE(T_NAV_vStoreAllSyncedGroupNavDataReceived(none.data(), 0, r.data(), 1));
  // storing none clears the shared slots and their files; the bound stays
  EXPECT_TRUE(T_NAV_vStoreAllSyncedGroupNavDataReceived(none.data(), 0, r.data(), 0));
  EXPECT_EQ(s_Waypoint[0][0].u8Status, WPT_STATUS_FREE);
  EXPECT_FALSE(fs::exists(File("wpts", 3)));
  EXPECT_EQ(s_nMaxShareWaypointIndex, 9);
}

TEST_F(NavShared, BareRecordsRoundTripAndUnknownTypesStayAsTheyAre) {
  struct Case {
    U8 type;
    U32 size;
  } cases[] = {{NAV_GND_SLOT, 28}, {NAV_GND_ROUTE, 128}, {NAV_GND_GROUP_HEADER, 28}, {NAV_GND_GROUP_BODY, 28},
               {5, 28}, {15, 28}, {18, 28}};
  for (const Case& c : cases) {
    std::vector<U8> rec(c.size);
    for (U32 i = 0; i < c.size; i++) rec[i] = (U8)(i * 7 + 3);
    rec[0] = c.type == NAV_GND_SLOT ? 1 : rec[0];
    // On a little-endian host this makes the count 3; the fill pattern would give 0x18110A03
    // points.
    if (c.type == NAV_GND_ROUTE) rec[0] = 3, rec[1] = rec[2] = rec[3] = 0;  // 3 points
    const std::vector<U8> orig(rec);
    T_NAV_DATA_vGNDHostToBigEndian(c.type, rec.data());
    if (c.type < 5 || c.type == 16 || c.type == 17) {
      EXPECT_NE(rec, orig) << (int)c.type;
    }
    for (U8 version : {0, 3, 200}) {
      std::vector<U8> back(rec);
      T_NAV_DATA_vGNDBigEndianToHost(version, c.type, back.data());
      EXPECT_EQ(back, orig) << (int)c.type << " version " << (int)version;
    }
  }
}

TEST_F(NavShared, SlotDeleteAndKeepDataDelete) {
  s_Waypoint[0][4] = Wpt("D", 1, 1);
  T_NAV_NVRAM_vSaveWaypoint(&s_Waypoint[0][4], 4, TRUE);
  T_NAV_vDeleteGpWpSlot(4);
  EXPECT_EQ(s_Waypoint[0][4].u8Status, WPT_STATUS_FREE);
  EXPECT_FALSE(fs::exists(File("wpts", 4)));

  s_Waypoint[0][6] = Wpt("K", 1, 1);
  T_NAV_NVRAM_vSaveWaypoint(&s_Waypoint[0][6], 6, TRUE);
  // The call removes the stored files but leaves the record in memory. Slot 4's file is gone
  // already, so an empty folder means that slot 6's went too.
  T_NAV_vDeleteAllTracksWaypointsRoutesForKeepDataOnNetwork(TRUE);
  EXPECT_STREQ(s_Waypoint[0][6].sName, "K");
  EXPECT_TRUE(fs::is_empty(T_NAV_NVRAM_pcFolder(NAV_FILE_WAYPOINT)));
}

}  // namespace
