// Navigation data over the PC link: the upload's reassembly of records
// across 1,024-byte blocks, its staging (a broken transfer changes
// nothing), the root links of a plain upload, and the two downloads.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kernel/h_memory.h"
#include "navdata/t_nav_card.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_pc_link.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_tracks.h"
#include "navstore_fixture.h"
#include "storage/t_mmc.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<U8>;

// The header's size field comes from the caller and is not derived from size: a waypoint passes
// 36, its 8-byte header plus 28 bytes of body, while a track passes 0.
Bytes Record(U8 type, U16 index, const void* rec, U32 size, U16 u16Size) {
  Bytes out(NAV_CARD_HEADER_SIZE + size);
  NAV_DATA_STRUCTURE_HEADER h{type, 3, u16Size, index, 0};
  T_NAV_DATA_vEncodeCardHeader(&h, out.data());
  T_NAV_DATA_vEncodeCardRecord(type, rec, out.data() + NAV_CARD_HEADER_SIZE);
  return out;
}
// The index is the slot the waypoint is meant for, so a test can look for it there after the
// upload.
Bytes WptRecord(U16 index, const WAYPOINT& w) { return Record(NAV_CARD_WAYPOINT, index, &w, 28, 36); }
void Append(Bytes& to, const Bytes& what) { to.insert(to.end(), what.begin(), what.end()); }

// The stream cut into blocks as the XMODEM receive hands them over (the
// last one padded).
std::vector<Bytes> Blocks(const Bytes& stream) {
  std::vector<Bytes> out;
  for (size_t at = 0; at < stream.size(); at += NAV_CARD_BLOCK_SIZE) {
    // Filled with 0x1A first, so whatever the copy does not reach is padding. A stream of 1,058
    // bytes gives two blocks, the second with 34 bytes of data and 990 of padding; an empty stream
    // gives none.
    Bytes b(NAV_CARD_BLOCK_SIZE, 0x1A);
    std::memcpy(b.data(), stream.data() + at, std::min<size_t>(NAV_CARD_BLOCK_SIZE, stream.size() - at));
    out.push_back(b);
  }
  return out;
}

// Collects a whole download by calling fill until it returns 0. The fill functions get only a
// buffer, so their position lives in the module and has to be initialised before the first call.
Bytes Download(U32 (*fill)(U8*)) {
  Bytes out;
  T_NAV_DATA_vFillBufferInit();
  U8 block[NAV_CARD_BLOCK_SIZE];
  // The bound keeps a fill that never returns 0 from hanging the test; the stream then fails its
  // comparison.
  for (int i = 0; i < 10000; i++) {
    const U32 n = fill(block);
    if (n == 0) break;
    out.insert(out.end(), block, block + n);
  }
  return out;
}
// Fits the two-argument fill to the one-argument pointer Download takes.
U32 FillExtended(U8* p) { return T_NAV_DATA_u32FillBufferSegment(p, 0); }

// Every test starts on a tree built without earlier group files. Upload runs the complete sequence
// of init, segments, completion and free; tests that watch the staging itself call those steps one
// by one.
class PcLink : public NavStore {
 protected:
  void SetUp() override {
    NavStore::SetUp();
    RemoveGroupFiles();
    StartWithTree();
  }
  // Also runs when an ASSERT leaves a test early with the save buffer still allocated. After a
  // normal end it is a second free, which has to be harmless.
  void TearDown() override { T_NAV_DATA_vSaveBufferFree(); }
  // With bComplete false the records are received and staged but then freed without being taken
  // over, which is how a transfer that breaks off looks to the store.
  void Upload(const Bytes& stream, bool bComplete = true) {
    T_NAV_DATA_vSaveBufferInit();
    for (const Bytes& b : Blocks(stream)) T_NAV_DATA_vSaveBufferSegment(NAV_CARD_BLOCK_SIZE, b.data());
    if (bComplete) T_NAV_DATA_vSaveBufferComplete();
    T_NAV_DATA_vSaveBufferFree();
  }
  // Returns the first matching slot of space 0, or -1. The status is checked before the name
  // because group records occupy the same table and their bytes are not a name.
  static int FindWaypoint(const char* name) {
    for (int i = 0; i < MAX_WAYPOINTS; i++) {
      const WAYPOINT& w = s_Waypoint[0][i];
      if ((w.u8Status == WPT_STATUS_SAVED || w.u8Status == WPT_STATUS_MOB) && std::strcmp(w.sName, name) == 0)
        return i;
    }
    return -1;
  }
  static std::unique_ptr<TRACK> Track(U16 count) {
    std::unique_ptr<TRACK> t(new TRACK());
    t->sHeader.u16Count = count;
    t->sHeader.u32DateTime = 777;
    t->sHeader.ptFirst = {100, 200};
    std::strcpy(t->sHeader.sName, "TRK");
    // The whole table is filled whatever the count, so short, full and oversized counts all have
    // defined data behind them. The patterns repeat every 3 and 4 entries and the depth is the
    // entry's own number, so a shifted entry shows.
    for (int i = 0; i < MAX_TRACK_DELTAS; i++) t->aDelta[i] = {(S16)(i % 3), (S16)(i % 4 - 2), (U16)i};
    return t;
  }
};

TEST_F(PcLink, RecordsAreStagedAsTheirLastByteArrives) {
  // two waypoints back to back, a waypoint cut after 2 bytes at 1,022, a
  // track over 129 blocks, and a count of 0 that changes nothing
  T_NAV_DATA_vSaveBufferInit();
  Bytes b(NAV_CARD_BLOCK_SIZE, 0);
  const Bytes a = WptRecord(1, Wpt("A", 1, 2)), c = WptRecord(2, Wpt("B", 3, 4));
  std::memcpy(b.data(), a.data(), 36);
  std::memcpy(b.data() + 36, c.data(), 36);
  // The block already holds two complete records, so only the count of 0 can keep them from being
  // staged.
  T_NAV_DATA_vSaveBufferSegment(0, b.data());
  EXPECT_EQ(T_NAV_DATA_u32SavedRecords(), 0u);
  T_NAV_DATA_vSaveBufferSegment(NAV_CARD_BLOCK_SIZE, b.data());  // zeros after the two: the rest is dropped
  EXPECT_EQ(T_NAV_DATA_u32SavedRecords(), 2u);
  T_NAV_DATA_vSaveBufferFree();

  // 28 waypoints (1,008 bytes), a 14-byte record of a kind the store does
  // not take, then a waypoint whose first 2 bytes end the block
  Bytes stream;
  for (int i = 0; i < 28; i++) Append(stream, WptRecord((U16)(10 + i), Wpt("F", i, i)));
  Bytes unknown(14, 0);
  // Byte 0 is the type and byte 3 the low byte of the size, which includes the header. The reader
  // has to step over these 14 bytes to find the waypoint at 1,022.
  unknown[0] = 9;
  unknown[3] = 14;
  Append(stream, unknown);
  ASSERT_EQ(stream.size(), 1022u);
  Append(stream, WptRecord(99, Wpt("SPLIT", 5, 6)));
  const std::vector<Bytes> blocks = Blocks(stream);
  T_NAV_DATA_vSaveBufferInit();
  T_NAV_DATA_vSaveBufferSegment(NAV_CARD_BLOCK_SIZE, blocks[0].data());
  EXPECT_EQ(T_NAV_DATA_u32SavedRecords(), 28u);
  // Two bytes of the next header are held over; the second block brings the other 34, and the
  // padding behind them must not count as a record.
  EXPECT_TRUE(T_NAV_DATA_bSaveRecordOpen());
  T_NAV_DATA_vSaveBufferSegment(NAV_CARD_BLOCK_SIZE, blocks[1].data());
  EXPECT_EQ(T_NAV_DATA_u32SavedRecords(), 29u);
  T_NAV_DATA_vSaveBufferFree();

  std::unique_ptr<TRACK> t = Track(500);
  const Bytes track = Record(NAV_CARD_TRACK, 4, t.get(), TRACK_RECORD_SIZE, 0);
  const std::vector<Bytes> tb = Blocks(track);
  // The full delta table travels even for 500 points, so the length does not depend on the count.
  ASSERT_EQ(tb.size(), 129u);
  T_NAV_DATA_vSaveBufferInit();
  for (size_t i = 0; i < tb.size(); i++) {
    // Checked before each block is handed over, so the last pass proves that 128 blocks are still
    // not enough to stage the track.
    EXPECT_EQ(T_NAV_DATA_u32SavedRecords(), 0u) << i;
    T_NAV_DATA_vSaveBufferSegment(NAV_CARD_BLOCK_SIZE, tb[i].data());
  }
  EXPECT_EQ(T_NAV_DATA_u32SavedRecords(), 1u);
  ASSERT_TRUE(T_NAV_DATA_vSaveBufferComplete());
  T_NAV_DATA_vSaveBufferFree();
  EXPECT_EQ(s_TrackHeader[4].u16Count, 500);
  TRACK* pLoaded = T_NAV_NVRAM_pLoadTrack(4);
  EXPECT_EQ(0, std::memcmp(pLoaded->aDelta, t->aDelta, 500 * sizeof t->aDelta[0]));
  T_NAV_NVRAM_vReleaseTrack();
}

TEST_F(PcLink, BadHeadersDropTheirBlockAndBadRecordsAreRefused) {
  struct Case {
    const char* what;
    Bytes block;
    U32 staged;
  } cases[] = {
      {"8 zero bytes first", {}, 0},
      {"size 7", {}, 0},
      {"route of 51 points", {}, 0},
      {"group body linking slot 3500", {}, 0},
      {"waypoint at index 3000", {}, 0},
  };
  Bytes zero(8, 0);
  Append(cases[0].block, zero);
  // A valid waypoint follows the zeros; that nothing is staged shows the reader does not search on
  // for the next header within the block.
  Append(cases[0].block, WptRecord(1, Wpt("A", 1, 1)));
  Bytes seven = WptRecord(1, Wpt("A", 1, 1));
  // One less than the header itself takes, so no record could have this size.
  seven[3] = 7;
  cases[1].block = seven;
  ROUTE r{};
  r.nCount = 51;
  r.u32DateTime = 5;
  cases[2].block = Record(NAV_CARD_ROUTE, 0, &r, ROUTE_RECORD_SIZE, 136);
  GROUP_BODY body{};
  body.u8Status = WPT_STATUS_GROUP_BODY;
  // All other links are set to no item, which leaves slot 3500 as the only reason to refuse the
  // record.
  for (U16& u : body.u16Item) u = NAV_NO_ITEM;
  body.u16NextIndex = NAV_NO_ITEM;
  body.u16Item[3] = 3500;
  WAYPOINT bw;
  // A group body is stored in a waypoint slot, so its bytes are copied into a WAYPOINT to go
  // through the same encoder.
  std::memcpy(&bw, &body, sizeof bw);
  cases[3].block = WptRecord(5, bw);
  cases[4].block = WptRecord(3000, Wpt("A", 1, 1));
  for (Case& c : cases) {
    Bytes b(NAV_CARD_BLOCK_SIZE, 0);
    std::memcpy(b.data(), c.block.data(), c.block.size());
    T_NAV_DATA_vSaveBufferInit();
    T_NAV_DATA_vSaveBufferSegment(NAV_CARD_BLOCK_SIZE, b.data());
    EXPECT_EQ(T_NAV_DATA_u32SavedRecords(), c.staged) << c.what;
    T_NAV_DATA_vSaveBufferFree();
  }
}

TEST_F(PcLink, BrokenTransferLeavesTheUnitAsBeforeAndPlainUploadSurvivesRestart) {
  // The slot in space 1 merely serves as a source for the add and is cleared again below, so that
  // OLD remains in space 0 alone.
  ASSERT_NE(T_NAV_u16WaypointAdd(&(s_Waypoint[1][0] = Wpt("OLD", 10, 10)), TRUE, FALSE), NAV_NO_ITEM);
  std::memset(&s_Waypoint[1][0], 0, sizeof(WAYPOINT));
  const int nOld = FindWaypoint("OLD");
  ASSERT_GE(nOld, 0);
  Bytes stream;
  for (int i = 0; i < 40; i++) Append(stream, WptRecord((U16)(i + 3), Wpt(("N" + std::to_string(i)).c_str(), i, i)));
  ROUTE r{};
  r.nCount = 2;
  r.u32DateTime = 9;
  std::strcpy(r.sName, "R1");
  // The route refers to slots 3 and 4, where the stream puts N0 and N1, so it is only right if the
  // upload keeps the record indexes.
  r.anWaypoint[0] = 3;
  r.anWaypoint[1] = 4;
  Append(stream, Record(NAV_CARD_ROUTE, 2, &r, ROUTE_RECORD_SIZE, 136));

  Upload(stream, false);  // broken off: no completion
  EXPECT_EQ(FindWaypoint("OLD"), nOld);
  EXPECT_EQ(FindWaypoint("N0"), -1);
  // The file is checked as well as the table, since a broken transfer may touch neither.
  EXPECT_TRUE(fs::exists(File("wpts", nOld)));

  Upload(stream);
  EXPECT_EQ(FindWaypoint("OLD"), -1);
  EXPECT_EQ(FindWaypoint("N0"), 3);
  EXPECT_EQ(FindWaypoint("N39"), 42);
  EXPECT_EQ(s_Route[2].nCount, 2u);
  // the next start collects whatever no group reaches: everything must be linked
  StartWithTree();
  EXPECT_EQ(FindWaypoint("N0"), 3);
  EXPECT_EQ(FindWaypoint("N39"), 42);
  EXPECT_EQ(s_Route[2].nCount, 2u);
  EXPECT_STREQ(s_Route[2].sName, "R1");
}

TEST_F(PcLink, PlainDownloadSendsIconZeroAndNoHideButLeavesTheUnit) {
  // Empties the tables in memory, group records included, so that the one waypoint below makes up
  // the whole 36-byte download.
  std::memset(s_Waypoint[0], 0, sizeof s_Waypoint[0]);
  std::memset(s_Route, 0, sizeof s_Route);
  WAYPOINT w = Wpt("ICE", 7, 8);
  w.u8Icon = 45;
  w.bHide = 1;
  s_Waypoint[0][5] = w;
  const Bytes out = Download(T_NAV_DATA_u32FillNoGroupBufferSegment);
  ASSERT_EQ(out.size(), 36u);
  EXPECT_EQ(out[8 + 1], 0);            // icon
  EXPECT_EQ(out[8 + 0] & 0x40, 0);     // bHide
  EXPECT_EQ(out[8 + 0] & 0x3F, 1);     // status
  // The icon and the hide flag are dropped from what is sent, not from the table entry.
  EXPECT_EQ(s_Waypoint[0][5].u8Icon, 45);
  EXPECT_EQ(s_Waypoint[0][5].bHide, 1);
  // uploaded back, it stays so in the unit
  Upload(out);
  const int n = FindWaypoint("ICE");
  ASSERT_GE(n, 0);
  EXPECT_EQ(s_Waypoint[0][n].u8Icon, 0);
  EXPECT_EQ(s_Waypoint[0][n].bHide, 0);
}

TEST_F(PcLink, ExtendedDownloadIsTheCardExportInOneStream) {
  const std::string card = base + "/board/mnt/mmc0";
  fs::create_directories(card + "/PELVAR");
  T_MMC_vSetCardFlags(0, CARD_PRESENT_FLAG | CARD_WRITE_ENABLED);
  for (int i = 0; i < MAX_TRACKS; i++)
    if (s_TrackHeader[i].u16Count != 0) T_NAV_vDeleteTrack(i, TRUE);
  // Saved in descending order on purpose: the expected stream has 003 before 017, so the order
  // must come from the slots and not from the time of saving.
  for (int slot : {17, 3}) {
    std::unique_ptr<TRACK> t = Track((U16)(100 + slot));
    T_NAV_NVRAM_vSaveTrack(t.get(), (U16)slot, TRUE);
    // Saving writes the file; the header table is set here too, as a nonzero count there is what
    // marks a slot as used.
    s_TrackHeader[slot] = t->sHeader;
    T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(),
                              (U16)(0x8000 | T_NAV_GROUP_DATA_u16Getu7UnitID() | slot));
  }
  WAYPOINT a = Wpt("WA", 1, 2), b = Wpt("WB", 3, 4);
  const U16 ia = T_NAV_u16WaypointAdd(&a, TRUE, FALSE), ib = T_NAV_u16WaypointAdd(&b, TRUE, FALSE);
  T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), ia);
  T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), ib);
  T_NAV_DATA_vExportAllTracksWaypointsRoutes();
  ASSERT_TRUE(T_NAV_DATA_bLastExportSucceeded());
  // The stream is the track files in slot order followed by the file with the waypoints, with
  // nothing between them.
  const std::string expected = pelvar_test_read(card + "/PELVAR/003.VT") + pelvar_test_read(card + "/PELVAR/017.VT") +
                               pelvar_test_read(card + "/PELVAR/DATA.VWR");
  const Bytes got = Download(FillExtended);
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_EQ(0, std::memcmp(got.data(), expected.data(), got.size()));
}

}  // namespace

namespace {

// The download's track records, read from the store files, against the
// card encoder run over the decoded track: the same bytes for a short
// track, a full one, a count beyond the table (a damaged file) and a file
// that is gone (the empty track).
TEST_F(PcLink, DownloadedTracksAreTheCardEncodingOfTheStoredTracks) {
  for (int i = 0; i < MAX_TRACKS; i++)
    if (s_TrackHeader[i].u16Count != 0) T_NAV_vDeleteTrack(i, TRUE);
  struct Case {
    int slot;
    U16 count;
    bool bFile;
  } cases[] = {{2, 5, true}, {9, MAX_TRACK_DELTAS, true}, {11, 0xFFFF, true}, {30, 40, false}};
  // The slots ascend, so the expected records can be matched against the download one after
  // another.
  for (const Case& c : cases) {
    std::unique_ptr<TRACK> t = Track(c.count);
    t->sHeader.ptLast = {-5, 123456789};
    t->sHeader.ptLowerLeft = {-70000, -80000};
    t->sHeader.ptUpperRight = {70000, 80000};
    // A nonzero reserved word makes a difference between the two ways of encoding visible.
    t->u16Reserved = 0xBEEF;
    if (c.bFile) T_NAV_NVRAM_vSaveTrack(t.get(), (U16)c.slot, TRUE);
    // Set even without a file: slot 30 then claims 40 points that cannot be read, and still has to
    // appear in the download.
    s_TrackHeader[c.slot] = t->sHeader;
  }
  const Bytes got = Download(FillExtended);
  size_t at = 0;
  for (const Case& c : cases) {
    // Zero-filled, so for the missing file the expected record is a header followed by zeros only.
    Bytes expected(NAV_CARD_TRACK_SIZE, 0);
    NAV_DATA_STRUCTURE_HEADER h{NAV_CARD_TRACK, 3, 0, (U16)c.slot, 0};
    T_NAV_DATA_vEncodeCardHeader(&h, expected.data());
    if (c.bFile) {
      TRACK* pStored = T_NAV_NVRAM_pLoadTrack(c.slot);
      T_NAV_DATA_vEncodeCardRecord(NAV_CARD_TRACK, pStored, expected.data() + NAV_CARD_HEADER_SIZE);
      T_NAV_NVRAM_vReleaseTrack();
    }
    // Not an equality, because other records may follow the tracks; it also keeps the comparison
    // below within the received bytes.
    ASSERT_LE(at + expected.size(), got.size()) << c.slot;
    EXPECT_EQ(0, std::memcmp(got.data() + at, expected.data(), expected.size())) << "track " << c.slot;
    at += expected.size();
  }
}

}  // namespace
