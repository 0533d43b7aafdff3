// Navigation data on cards: the record stream's bytes, the older layouts
// it reads, the checks of what a card holds, the import into the import
// tables with its match list, the merge into the unit and the export that
// keeps a whole backup on the card.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kernel/h_memory.h"
#include "navdata/t_nav_card.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_member.h"
#include "navdata/t_nav_group_slot.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_tracks.h"
#include "navstore_fixture.h"
#include "storage/t_mmc.h"

namespace {

namespace fs = std::filesystem;

// Builds a card record byte for byte: the header in card order, then the body from the encoder for
// that type. The caller passes size as the encoded body length, since out is sized from it before
// the encoder writes. u16Size is the header's own field and covers header plus body, 28 + 8 = 36
// for a waypoint slot. Tracks pass 0 because 131072 + 8 = 131080 does not fit in 16 bits.
std::vector<U8> Record(U8 type, U8 version, U16 index, const void* rec, U32 size, U16 u16Size) {
  std::vector<U8> out(NAV_CARD_HEADER_SIZE + size);
  NAV_DATA_STRUCTURE_HEADER h{type, version, u16Size, index, 0};
  T_NAV_DATA_vEncodeCardHeader(&h, out.data());
  T_NAV_DATA_vEncodeCardRecord(type, rec, out.data() + NAV_CARD_HEADER_SIZE);
  return out;
}

// The deltas are filled over the whole array, not just up to count, so a ring starting at any
// first position finds known values. The x, y and depth patterns have different periods, which
// makes a shifted or swapped entry show up. The zeroed TRACK keeps the name terminated when
// strncpy cuts it.
std::unique_ptr<TRACK> Track(const char* name, U16 count, U16 first, U32 date) {
  std::unique_ptr<TRACK> t(new TRACK());
  t->sHeader.u16Count = count;
  t->sHeader.u16FirstDelta = first;
  t->sHeader.u32DateTime = date;
  t->sHeader.ptFirst = {1000, 2000};
  t->sHeader.ptLast = {1500, 2600};
  t->sHeader.ptLowerLeft = {900, 1900};
  t->sHeader.ptUpperRight = {1600, 2700};
  std::strncpy(t->sHeader.sName, name, TRACK_NAME_SIZE - 1);
  for (int i = 0; i < MAX_TRACK_DELTAS; i++) t->aDelta[i] = {(S16)(i % 7 - 3), (S16)(i % 5), (U16)(i * 3)};
  return t;
}

// Parses one record of a byte string the way the card reader does.
void* Parse(std::vector<U8> bytes, NAV_DATA_STRUCTURE_HEADER* pHost = nullptr) {
  // The header is parsed from a copy, which pHost receives after the parser has worked on it.
  // bytes must hold at least the header. A refused record gives null. Any other result belongs to
  // the caller and goes back through H_MEMORY_vFree, which is why tests that hold it in a
  // unique_ptr call release() first instead of letting delete run.
  U8 header[NAV_CARD_HEADER_SIZE];
  std::memcpy(header, bytes.data(), sizeof header);
  U32 used = 0;
  BOOLEAN skip = FALSE;
  void* pv = T_NAV_DATA_pvParseItem(header, bytes.data() + NAV_CARD_HEADER_SIZE,
                                    (U32)bytes.size() - NAV_CARD_HEADER_SIZE, (U32)bytes.size(), &used, &skip);
  if (pHost != nullptr) std::memcpy(pHost, header, sizeof header);
  return pv;
}

// Fixture with a started group tree and an empty backup folder on card 0, placed under the store's
// own base directory. The tests either feed hand-made record bytes to the parser or write files
// here and run the import, merge or export on them.
class NavCard : public NavStore {
 protected:
  void SetUp() override {
    NavStore::SetUp();
    RemoveGroupFiles();
    StartWithTree();
    card = base + "/board/mnt/mmc0";
    fs::create_directories(card + "/PELVAR");
    // The storage task's scan would find it writable.
    T_MMC_vSetCardFlags(0, CARD_PRESENT_FLAG | CARD_WRITE_ENABLED);
  }
  // A failed ASSERT only leaves this helper, not the calling test, so a test whose file could not
  // be opened carries on without it.
  void Write(const std::string& name, const std::vector<U8>& bytes) {
    FILE* f = std::fopen((card + "/PELVAR/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  static void Append(std::vector<U8>& to, const std::vector<U8>& what) { to.insert(to.end(), what.begin(), what.end()); }
  std::string Read(const std::string& name) const { return pelvar_test_read(card + "/PELVAR/" + name); }
  // A clean unit: only the root tree, no waypoint, route or track.
  void EmptyUnit() {
    for (int i = 0; i < MAX_TRACKS; i++)
      if (s_TrackHeader[i].u16Count != 0) T_NAV_vDeleteTrack(i, TRUE);
  }
  // A saved track linked into the tree, as the unit saves one.
  void SaveTrack(int slot, const TRACK& t) {
    // A saved track lives in three places that must agree: the stored points, the header table in
    // memory and a link in the tree. The link is 0x8000 with the unit's bits and the slot: unit
    // bits 0x0080 and slot 4 give 0x8084, the form written by hand in the card tree test below.
    T_NAV_NVRAM_vSaveTrack(&t, (U16)slot, TRUE);
    s_TrackHeader[slot] = t.sHeader;
    T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(),
                              (U16)(0x8000 | T_NAV_GROUP_DATA_u16Getu7UnitID() | slot));
  }
  // Stages the card's records without touching the unit; the merge is a separate call. The caller
  // has to free the importing buffer afterwards. Tests with track files spell these steps out,
  // because they also check the read's result and set the imported card before merging.
  void Import() {
    T_NAV_vInitializeImportingBuffer();
    T_NAV_DATA_bReadCardFolder((card + "/PELVAR").c_str());
  }
  std::string card;
};

// Pins the exact bytes of the smallest stream: an 8 byte header and a 28 byte slot. The header
// carries size 0x0024 and index 7, so a record keeps its slot number even though the slots before
// it are empty.
TEST_F(NavCard, OneWaypointInSlotSevenIsAThirtySixByteStream) {
  std::memset(s_Waypoint[0], 0, sizeof s_Waypoint[0]);
  std::memset(s_Route, 0, sizeof s_Route);
  s_Waypoint[0][7] = Wpt("SEVEN", 0x01020304, -5);
  s_Waypoint[0][9] = Wpt("TEMP", 1, 1, FALSE, WPT_STATUS_TEMPORARY);  // never exported
  T_NAV_DATA_vFillBufferInitAtWaypoints();
  U8 block[NAV_CARD_BLOCK_SIZE];
  const U32 n = T_NAV_DATA_u32FillBufferSegment(block, 0);
  ASSERT_EQ(n, 36u);
  // Numbers are big-endian, and -5 shows the sign surviving as FF FF FF FB. Only these first 24
  // bytes are compared.
  const U8 golden[] = {0x02, 0x03, 0x00, 0x24, 0x00, 0x07, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                       0x00, 0x00, 0x01, 0xF4, 0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFB};
  EXPECT_EQ(0, std::memcmp(block, golden, sizeof golden));
  // A return of 0 marks the end of the stream.
  EXPECT_EQ(T_NAV_DATA_u32FillBufferSegment(block, 0), 0u);
  // the stream released the lock and its buffer: another starts and ends at once
  T_NAV_DATA_vFillBufferInitAtWaypoints();
  // The slots are cleared after the stream was started, so the 0 below also requires the records
  // to be taken from the table when a segment is filled, not when the stream begins.
  std::memset(s_Waypoint[0], 0, sizeof s_Waypoint[0]);
  EXPECT_EQ(T_NAV_DATA_u32FillBufferSegment(block, 0), 0u);
}

// File names use the decimal slot, while the header holds it in binary: 017.VT carries 0x0011.
// Track 17 starts its ring at 21834, so its points wrap almost at once. The export also clears out
// files it did not write, such as OLD.TXT, but leaves names beginning with a dot.
TEST_F(NavCard, ExportWritesTracksThreeAndSeventeenAsWholeFiles) {
  EmptyUnit();
  SaveTrack(3, *Track("THREE", 40, 5, 77));
  SaveTrack(17, *Track("SEVENTEEN", 21836, 21834, 78));
  Write("OLD.TXT", {1, 2, 3});
  Write(".keep", {4});
  T_NAV_DATA_vExportAllTracksWaypointsRoutes();
  EXPECT_TRUE(T_NAV_DATA_bLastExportSucceeded());
  const std::string a = Read("003.VT"), b = Read("017.VT");
  ASSERT_EQ(a.size(), 131080u);
  ASSERT_EQ(b.size(), 131080u);
  // The length is given explicitly because the header contains zero bytes, which would otherwise
  // end the string early.
  EXPECT_EQ(a.substr(0, 8), std::string("\x01\x03\x00\x00\x00\x03\x00\x00", 8));
  EXPECT_EQ(b.substr(0, 8), std::string("\x01\x03\x00\x00\x00\x11\x00\x00", 8));
  EXPECT_FALSE(fs::exists(card + "/PELVAR/OLD.TXT"));
  EXPECT_TRUE(fs::exists(card + "/PELVAR/.keep"));
  EXPECT_TRUE(fs::exists(card + "/PELVAR/DATA.VWR"));
  EXPECT_TRUE(fs::exists(card + "/PELVAR/DATA.VTK"));
  // the ring that does not start at 0 comes back as it was
  std::vector<U8> bytes(b.begin(), b.end());
  std::unique_ptr<TRACK> t(static_cast<TRACK*>(Parse(bytes)));
  ASSERT_NE(t, nullptr);
  const auto want = Track("SEVENTEEN", 21836, 21834, 78);
  EXPECT_TRUE(T_NAV_DATA_bTrackCompare(t.get(), want.get()));
  H_MEMORY_vFree(t.release());
}

// New files are first written under temporary dot names, and the old backup may only be replaced
// once every one of them is complete. Blocking 017.VT fails after track 3 was written, and
// blocking DATA.VWR fails on another kind of file; in both cases the old files stay and nothing of
// track 3 remains, under either name.
TEST_F(NavCard, ExportThatFailsKeepsTheOldBackupAndSaysSo) {
  EmptyUnit();
  SaveTrack(3, *Track("THREE", 40, 0, 77));
  SaveTrack(17, *Track("SEVENTEEN", 30, 0, 78));
  Write("DATA.VWR", {9, 9, 9});
  Write("005.VT", {5, 5});
  struct Case {
    const char* blocked;  // a folder in the way of the new file's temporary name
  } cases[] = {{".017.VT.new"}, {".DATA.VWR.new"}};
  for (const Case& c : cases) {
    // A folder of that name cannot be opened as a file for writing, which makes the export fail at
    // a chosen file.
    fs::create_directory(card + "/PELVAR/" + c.blocked);
    T_NAV_DATA_vExportAllTracksWaypointsRoutes();
    EXPECT_FALSE(T_NAV_DATA_bLastExportSucceeded()) << c.blocked;
    EXPECT_EQ(Read("DATA.VWR"), std::string("\x09\x09\x09", 3)) << c.blocked;
    EXPECT_EQ(Read("005.VT"), std::string("\x05\x05", 2)) << c.blocked;
    EXPECT_FALSE(fs::exists(card + "/PELVAR/003.VT")) << c.blocked;
    EXPECT_FALSE(fs::exists(card + "/PELVAR/.003.VT.new")) << c.blocked;
    // The obstacle goes away so that the next case fails on its own name alone, and so that the
    // export after the loop can succeed.
    fs::remove(card + "/PELVAR/" + std::string(c.blocked));
  }
  T_NAV_DATA_vExportAllTracksWaypointsRoutes();
  EXPECT_TRUE(T_NAV_DATA_bLastExportSucceeded());
  EXPECT_FALSE(fs::exists(card + "/PELVAR/005.VT"));
}

TEST_F(NavCard, EveryKindRoundTrips) {
  WAYPOINT w = Wpt("PN HOLE", -123456, 654321, TRUE, WPT_STATUS_MOB);
  w.u8Icon = 40;
  w.u16Depth = 0x1234;
  w.bHide = 1;
  GROUP_HEADER g{};
  g.u8Status = WPT_STATUS_GROUP_HEADER;
  g.u16ParentIndex = 0xFFFF;
  // A body link carries 0xC000 above the slot number, so 0xC123 points at slot 0x123.
  g.u16FirstBodyIndex = 0xC123;
  g.u32DateTime = 0xA0B0C0D0;
  std::strcpy(g.sName, "Mine");
  GROUP_BODY body{};
  body.u8Status = WPT_STATUS_GROUP_BODY;
  body.u16NextIndex = 0xFFFF;
  for (int i = 0; i < 12; i++) body.u16Item[i] = (U16)(0x8800 + i);
  ROUTE r{};
  r.nCount = 3;
  r.bRtNotShared = 1;
  r.u32DateTime = 42;
  std::strcpy(r.sName, "HOME RUN");
  // Points beyond nCount are filled as well, because the whole ROUTE is compared below: entries
  // past the third have to survive the trip too.
  for (int i = 0; i < MAX_ROUTE_POINTS; i++) r.anWaypoint[i] = (U16)(i * 11);
  std::unique_ptr<TREKLA> k(new TREKLA());
  k->tHeader.nCount = 5;
  k->tHeader.u64UID = 0x0102030405060708ull;
  k->tHeader.u32Flags = 0x55;
  k->tHeader.u32ClosestTP = 9;
  std::strcpy(k->tHeader.sName, "LOOP");
  for (int i = 0; i < MAX_TREKLA_POINTS; i++) k->aTrackPoints[i] = {i * 3, -i};

  // Waypoints, group headers and group bodies share the same 28 byte slot and the same record type
  // 2. The record type therefore cannot tell them apart; the slot's own contents must, and each
  // layout has its 16 and 32 bit fields in different places.
  const WAYPOINT* slots[] = {&w, reinterpret_cast<const WAYPOINT*>(&g), reinterpret_cast<const WAYPOINT*>(&body)};
  for (const WAYPOINT* slot : slots) {
    void* pv = Parse(Record(2, 3, 12, slot, 28, 36));
    ASSERT_NE(pv, nullptr);
    EXPECT_EQ(0, std::memcmp(pv, slot, 28));
    H_MEMORY_vFree(pv);
  }
  ROUTE* pr = static_cast<ROUTE*>(Parse(Record(3, 3, 4, &r, 128, 136)));
  ASSERT_NE(pr, nullptr);
  EXPECT_EQ(0, std::memcmp(pr, &r, sizeof r));
  H_MEMORY_vFree(pr);
  TREKLA* pk = static_cast<TREKLA*>(Parse(Record(4, 1, 2, k.get(), 3072, 3080)));
  ASSERT_NE(pk, nullptr);
  EXPECT_EQ(pk->tHeader.u64UID, k->tHeader.u64UID);
  EXPECT_EQ(pk->tHeader.u32Flags, 0x55u);
  // The closest point is not carried over: 9 goes in and 0 comes back, while UID, flags and points
  // are kept.
  EXPECT_EQ(pk->tHeader.u32ClosestTP, 0u);
  EXPECT_EQ(0, std::memcmp(pk->aTrackPoints, k->aTrackPoints, sizeof k->aTrackPoints));
  H_MEMORY_vFree(pk);
  // a version-2 waypoint named "PN.." with the bad ice-hole icon gets the Pinhold icon
  WAYPOINT pin = Wpt("PN 1", 1, 1);
  pin.u8Icon = BAD_ICE_HOLE_ICON;
  WAYPOINT* pp = static_cast<WAYPOINT*>(Parse(Record(2, 2, 0, &pin, 28, 36)));
  ASSERT_NE(pp, nullptr);
  EXPECT_EQ(pp->u8Icon, GLIDRA_PINHOLD_ICON);
  H_MEMORY_vFree(pp);
}

// Types 1 to 3 are tried one version above the 3 used elsewhere here, and type 5 is no known kind.
// Type 0 in the converted header is how the caller learns that the body was not understood. The
// buffer is as large as a track record, the biggest kind, so every case has a full body behind its
// header.
TEST_F(NavCard, UnknownVersionsComeBackAsTypeZero) {
  struct Case {
    U8 type, version;
  } cases[] = {{1, 4}, {2, 4}, {3, 4}, {5, 3}};
  for (const Case& c : cases) {
    std::vector<U8> rec(131072 + 8, 0);
    rec[0] = c.type;
    rec[1] = c.version;
    NAV_DATA_STRUCTURE_HEADER h;
    std::memcpy(&h, rec.data(), 8);
    T_NAV_DATA_vBigEndianToHost(&h, rec.data() + 8);
    EXPECT_EQ(h.u8Type, 0) << (int)c.type << "/" << (int)c.version;
  }
}

// The older layout has 4 byte deltas without depth, starting 24 bytes into the body. With the name
// at 8020 that leaves (8020 - 24) / 4 = 1999 ring entries, so 1998 is the last position and the
// next point is at 0. Parsing has to unroll the ring to start at 0 and supply what the old record
// lacks.
TEST_F(NavCard, VersionTwoTrackBecomesACurrentTrack) {
  std::vector<U8> bytes(8048, 0);
  const U8 head[] = {1, 2, 0x1F, 0x70, 0, 4, 0, 0};  // size 8048, index 4
  std::memcpy(bytes.data(), head, 8);
  U8* p = bytes.data() + 8;
  p[1] = 3;                          // three points
  p[3] = 0xCE;                       // the ring starts at 1998 (0x07CE)
  p[2] = 0x07;
  p[11] = 100;                       // ptFirst (100, 0)
  // deltas at ring positions 1998, 0, 1 (wrapping)
  // entries below the count are big-endian, those beyond it lie as the
  // writer's memory held them (the rule counts from the array's start)
  auto putDelta = [&](int pos, S16 x, S16 y) {
    U8* q = p + 24 + 4 * pos;
    // 3 is the point count set above. Position 1998 is beyond it, so its x of 10 is stored as 0A
    // 00, while position 1 stores -5 as FF FB.
    const bool be = pos < 3;
    q[be ? 0 : 1] = (U8)(x >> 8);
    q[be ? 1 : 0] = (U8)x;
    q[be ? 2 : 3] = (U8)(y >> 8);
    q[be ? 3 : 2] = (U8)y;
  };
  putDelta(1998, 10, 1);
  putDelta(0, 20, 2);
  putDelta(1, -5, 3);
  std::memcpy(p + 8020, "OLDIE", 5);
  std::unique_ptr<TRACK> t(static_cast<TRACK*>(Parse(bytes)));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->sHeader.u16FirstDelta, 0);
  EXPECT_EQ(t->sHeader.u16Count, 3);
  EXPECT_STREQ(t->sHeader.sName, "OLDIE");
  EXPECT_EQ(t->aDelta[0].x, 10);
  EXPECT_EQ(t->aDelta[1].x, 20);
  EXPECT_EQ(t->aDelta[2].x, -5);
  for (int i = 0; i < 3; i++) EXPECT_EQ(t->aDelta[i].u16Depth, 0);
  // The record's box fields are zero, so the box must come from the points: x runs 100, 110, 130,
  // 125 and y runs 0, 1, 3, 6, which puts the upper right corner at (130, 6).
  EXPECT_EQ(t->sHeader.ptUpperRight.x, 130);
  EXPECT_EQ(t->sHeader.ptUpperRight.y, 6);
  H_MEMORY_vFree(t.release());
}

TEST_F(NavCard, CountsAndIndexesOfACardAreChecked) {
  ROUTE r{};
  r.nCount = 51;
  r.u32DateTime = 1;
  // The export test accepts a count of 21836 and a first delta of 21834; each of these two tracks
  // goes one beyond that in one field.
  auto track = Track("BIG", 21837, 0, 1);
  auto ring = Track("RING", 10, 21835, 1);
  std::unique_ptr<TREKLA> k(new TREKLA());
  k->tHeader.nCount = 353;
  WAYPOINT w = Wpt("FAR", 1, 1);
  struct Case {
    const char* what;
    std::vector<U8> bytes;
  } cases[] = {
      {"route of 51 points", Record(3, 3, 0, &r, 128, 136)},
      {"route index 50", Record(3, 3, 50, &r, 128, 136)},
      {"track of 21,837 points", Record(1, 3, 0, track.get(), 131072, 0)},
      {"first delta outside the ring", Record(1, 3, 0, ring.get(), 131072, 0)},
      {"path of 353 points", Record(4, 1, 0, k.get(), 3072, 3080)},
      {"waypoint index 3000", Record(2, 3, 3000, &w, 28, 36)},
  };
  for (Case& c : cases) EXPECT_EQ(Parse(c.bytes), nullptr) << c.what;
  // a cut record is dropped, and an unterminated name is ended in its field
  std::vector<U8> cut = Record(2, 3, 1, &w, 28, 36);
  // The header still promises 36 bytes, but only 22 of the 28 body bytes are left.
  cut.resize(30);
  EXPECT_EQ(Parse(cut), nullptr);
  std::memset(w.sName, 'A', sizeof w.sName);
  WAYPOINT* pw = static_cast<WAYPOINT*>(Parse(Record(2, 3, 1, &w, 28, 36)));
  ASSERT_NE(pw, nullptr);
  // Eleven letters remain because the byte after them becomes the terminator.
  EXPECT_EQ(std::strlen(pw->sName), 11u);
  H_MEMORY_vFree(pw);
}

// Staged waypoints keep their card slots, and the points of a route are checked against them. Four
// routes cover the outcomes: complete without a date, incomplete without a date, incomplete with a
// date, and a point number outside the table.
TEST_F(NavCard, RoutesStageWithTheImportSlotsOfTheirPoints) {
  std::vector<U8> vwr;
  for (int slot : {0, 1, 5}) {
    WAYPOINT w = Wpt(("C" + std::to_string(slot)).c_str(), slot * 100, 7);
    Append(vwr, Record(2, 3, (U16)slot, &w, 28, 36));
  }
  // an unknown kind in the middle is stepped over by its length
  Append(vwr, std::vector<U8>{9, 1, 0, 12, 0, 0, 0, 0, 1, 2, 3, 4});
  ROUTE r{};
  r.nCount = 2;
  r.anWaypoint[0] = 5;
  r.anWaypoint[1] = 1;
  Append(vwr, Record(3, 3, 0, &r, 128, 136));
  r.anWaypoint[0] = 1;
  r.anWaypoint[1] = 9;  // no such record on the card
  Append(vwr, Record(3, 3, 1, &r, 128, 136));
  r.u32DateTime = 99;
  Append(vwr, Record(3, 3, 2, &r, 128, 136));
  r.anWaypoint[1] = 40000 & 0xFFFF;  // beyond the table
  Append(vwr, Record(3, 3, 3, &r, 128, 136));
  Write("DATA.VWR", vwr);
  Import();
  ASSERT_NE(T_NAV_pGetWaypointFromMMC(5), nullptr);
  EXPECT_STREQ(T_NAV_pGetWaypointFromMMC(5)->sName, "C5");
  ROUTE* a = T_NAV_pGetRouteFromMMC(0);
  EXPECT_EQ(a->nCount, 2u);
  EXPECT_EQ(a->anWaypoint[0], 5);
  EXPECT_EQ(a->anWaypoint[1], 1);
  // Route 0 has no date either and is kept, so it is the missing date together with the missing
  // point 9 that drops this one. Route 2 has the same points but a date, and stays with the
  // missing point replaced by NAV_NO_ITEM.
  EXPECT_EQ(T_NAV_pGetRouteFromMMC(1)->nCount, 0u);  // no date: left out
  ROUTE* c = T_NAV_pGetRouteFromMMC(2);
  EXPECT_EQ(c->nCount, 2u);
  EXPECT_EQ(c->anWaypoint[0], 1);
  EXPECT_EQ(c->anWaypoint[1], NAV_NO_ITEM);
  EXPECT_EQ(T_NAV_pGetRouteFromMMC(3)->anWaypoint[1], NAV_NO_ITEM);
  T_NAV_vFreeImportingBuffer();
}

// The root must be found by what its slot holds, a group header with parent 0xFFFF, and not by
// position or name. Slot 0 holds an ordinary waypoint here, which has to arrive like any other and
// end up linked in a group.
TEST_F(NavCard, ACardWhoseRootIsInSlotFiveKeepsWaypointZeroAndItsTree) {
  EmptyUnit();
  std::vector<U8> vwr;
  WAYPOINT w0 = Wpt("ZERO", 5000, 5000);
  Append(vwr, Record(2, 3, 0, &w0, 28, 36));
  WAYPOINT w1 = Wpt("ONE", 6000, 6000);
  Append(vwr, Record(2, 3, 1, &w1, 28, 36));
  GROUP_HEADER root{};
  root.u8Status = WPT_STATUS_GROUP_HEADER;
  root.u16ParentIndex = 0xFFFF;
  root.u16FirstBodyIndex = 0xC006;
  std::strcpy(root.sName, "Kotisatama");  // another unit, another language
  Append(vwr, Record(2, 3, 5, &root, 28, 36));
  GROUP_BODY b{};
  b.u8Status = WPT_STATUS_GROUP_BODY;
  b.u16NextIndex = 0xFFFF;
  // 0xFFFF marks an unused entry. A zero left in place would read as a link to waypoint 0.
  for (U16& e : b.u16Item) e = 0xFFFF;
  b.u16Item[0] = 0;
  b.u16Item[1] = 1;
  b.u16Item[2] = 0x8800;  // route 0
  Append(vwr, Record(2, 3, 6, &b, 28, 36));
  ROUTE r{};
  r.nCount = 2;
  r.anWaypoint[0] = 1;
  r.anWaypoint[1] = 0;
  std::strcpy(r.sName, "UNDATED");  // time 0: unknown, imported all the same
  Append(vwr, Record(3, 3, 0, &r, 128, 136));
  Write("DATA.VWR", vwr);
  Import();
  EXPECT_STREQ(T_NAV_pGetWaypointFromMMC(0)->sName, "ZERO");
  ASSERT_NE(T_NAV_pGetRootSlotFromMMC(), nullptr);
  EXPECT_STREQ(T_NAV_pGetRootSlotFromMMC()->header.sName, "Kotisatama");
  T_NAV_DATA_vInsertFromRootToUnit();
  T_NAV_vFreeImportingBuffer();
  EXPECT_STREQ(T_NAV_DATA_pcLastImportNote(), "Loaded 0 tracks, 2 waypoints and 1 routes.");
  WAYPOINT z = Wpt("ZERO", 5000, 5000);
  // The search goes by content, because the merge may put the waypoint in another slot than the
  // card used.
  const U16 u16Zero = T_NAV_GROUP_u16FindWaypoint(&z);
  ASSERT_NE(u16Zero, NAV_NO_ITEM);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(u16Zero));
  // the same card again adds nothing
  Import();
  T_NAV_DATA_vInsertFromRootToUnit();
  T_NAV_vFreeImportingBuffer();
  EXPECT_STREQ(T_NAV_DATA_pcLastImportNote(), "No new nav data found.");
}

// The unit has 50 track slots and 49 are taken, so the first card track fits and the other two do
// not. What fitted stays, and the note reports both the one loaded and the shortage.
TEST_F(NavCard, FortyNineTracksAndThreeOnTheCardAddsOne) {
  EmptyUnit();
  for (int i = 0; i < 49; i++) SaveTrack(i, *Track(("U" + std::to_string(i)).c_str(), 3, 0, 1000 + i));
  for (int i = 0; i < 3; i++) {
    auto t = Track(("CARD" + std::to_string(i)).c_str(), 5, 0, 0);  // time 0 too
    char name[16];
    std::snprintf(name, sizeof name, "%03d.VT", i);
    Write(name, Record(1, 3, (U16)i, t.get(), 131072, 0));
  }
  T_NAV_vInitializeImportingBuffer();
  ASSERT_TRUE(T_NAV_DATA_bReadCardFolder((card + "/PELVAR").c_str()));
  T_NAV_DATA_vSetImportedCard(0);  // as the import run: the merge reads the card's tracks
  T_NAV_DATA_vInsertFromRootToUnit();
  T_NAV_vFreeImportingBuffer();
  const std::string note = T_NAV_DATA_pcLastImportNote();
  EXPECT_EQ(note, "Loaded 1 tracks. Not enough memory to load all nav data.");
  int n = 0;
  for (const TRACK_HEADER& h : s_TrackHeader) n += h.u16Count != 0;
  EXPECT_EQ(n, 50);
}

// The file disappears between reading the folder and merging, when the header is already staged
// but the points still have to come from the card. The merge must then leave the unit's slot free
// instead of keeping a header without points, and must not count the track as loaded.
TEST_F(NavCard, ATrackWhoseFileIsGoneIsNotAdded) {
  EmptyUnit();
  auto t = Track("GONE", 5, 0, 5);
  Write("000.VT", Record(1, 3, 0, t.get(), 131072, 0));
  T_NAV_vInitializeImportingBuffer();
  ASSERT_TRUE(T_NAV_DATA_bReadCardFolder((card + "/PELVAR").c_str()));
  T_NAV_DATA_vSetImportedCard(0);
  fs::remove(card + "/PELVAR/000.VT");
  T_NAV_DATA_vInsertFromRootToUnit();
  T_NAV_vFreeImportingBuffer();
  EXPECT_STREQ(T_NAV_DATA_pcLastImportNote(), "No new nav data found.");
  for (const TRACK_HEADER& h : s_TrackHeader) EXPECT_EQ(h.u16Count, 0);
}

// Visibility, style and color are kept by slot number, and a staged track takes the look stored at
// its card index. LOOK2 is added first and gives slot 0 style 5 and color 9, yet LOOK0 must still
// get style 2 and color 11, which were stored at that same slot 0. Its look therefore has to be
// fetched before the first add.
TEST_F(NavCard, AMergeWithoutGroupsGivesEachTrackTheLookKeptForItsImportSlot) {
  // card index 2 lands in the unit's free slot 0; card index 0 in slot 1,
  // the slot whose own look it would overwrite were it read after the add
  struct Case {
    int nCardIndex;
    BOOLEAN bVisible;
    U32 u32Style;
    U32 u32Color;
  };
  const Case cases[] = {{2, FALSE, 5, 9}, {0, TRUE, 2, 11}};
  EmptyUnit();
  for (const Case& c : cases) {
    T_NAV_vSetTrackVisibility(c.nCardIndex, c.bVisible);
    T_NAV_bSetTrackStyle(c.nCardIndex, c.u32Style);
    T_NAV_bSetTrackColor(c.nCardIndex, c.u32Color);
  }
  // the card's first file holds index 2: it is merged first, into slot 0
  auto a = Track("LOOK2", 5, 0, 10);
  auto b = Track("LOOK0", 6, 0, 11);
  // File name and header index differ on purpose: the name only sets the order of reading, and the
  // header's index is the import slot.
  Write("000.VT", Record(1, 3, 2, a.get(), 131072, 0));
  Write("001.VT", Record(1, 3, 0, b.get(), 131072, 0));
  T_NAV_vInitializeImportingBuffer();
  ASSERT_TRUE(T_NAV_DATA_bReadCardFolder((card + "/PELVAR").c_str()));
  T_NAV_DATA_vSetImportedCard(0);
  T_NAV_DATA_vInsertFromRootToUnit();
  T_NAV_vFreeImportingBuffer();
  EXPECT_STREQ(T_NAV_DATA_pcLastImportNote(), "Loaded 2 tracks.");
  for (const Case& c : cases) {
    const char* pcName = c.nCardIndex == 2 ? "LOOK2" : "LOOK0";
    int nSlot = -1;
    for (int i = 0; i < MAX_TRACKS; i++)
      if (s_TrackHeader[i].u16Count != 0 && std::strcmp(s_TrackHeader[i].sName, pcName) == 0) nSlot = i;
    ASSERT_GE(nSlot, 0) << pcName;
    EXPECT_EQ(T_NAV_bGetTrackVisibility(nSlot), c.bVisible) << pcName;
    EXPECT_EQ(T_NAV_nGetTrackStyle(nSlot), c.u32Style) << pcName;
    EXPECT_EQ(T_NAV_nGetTrackColor(nSlot), c.u32Color) << pcName;
  }
}

// Track 4 is reached through the card's tree, track 7 only through its file. Both must be added
// and linked, and a second pass must recognise both as already present, or each import would add
// the loose track again.
TEST_F(NavCard, CardTracksItsTreeDoesNotLinkAreMergedUnderTheRoot) {
  EmptyUnit();
  std::vector<U8> vwr;
  GROUP_HEADER root{};
  root.u8Status = WPT_STATUS_GROUP_HEADER;
  root.u16ParentIndex = 0xFFFF;
  root.u16FirstBodyIndex = 0xC001;
  std::strcpy(root.sName, "Home");
  Append(vwr, Record(2, 3, 0, &root, 28, 36));
  GROUP_BODY body{};
  body.u8Status = WPT_STATUS_GROUP_BODY;
  body.u16NextIndex = 0xFFFF;
  for (U16& e : body.u16Item) e = 0xFFFF;
  body.u16Item[0] = 2;                    // waypoint 2
  body.u16Item[1] = 0x8000 | 0x0080 | 4;  // track 4 of the card's unit; track 7 is linked nowhere
  Append(vwr, Record(2, 3, 1, &body, 28, 36));
  WAYPOINT w = Wpt("PIER", 700, 800);
  Append(vwr, Record(2, 3, 2, &w, 28, 36));
  Write("DATA.VWR", vwr);
  auto linked = Track("LINKED", 5, 0, 21);
  auto loose = Track("LOOSE", 7, 0, 22);
  Write("004.VT", Record(1, 3, 4, linked.get(), 131072, 0));
  Write("007.VT", Record(1, 3, 7, loose.get(), 131072, 0));
  for (int pass = 0; pass < 2; pass++) {
    T_NAV_vInitializeImportingBuffer();
    ASSERT_TRUE(T_NAV_DATA_bReadCardFolder((card + "/PELVAR").c_str()));
    T_NAV_DATA_vSetImportedCard(0);
    T_NAV_DATA_vInsertFromRootToUnit();
    T_NAV_vFreeImportingBuffer();
    // the second time the card brings nothing new
    EXPECT_STREQ(T_NAV_DATA_pcLastImportNote(),
                 pass == 0 ? "Loaded 2 tracks, 1 waypoints and 0 routes." : "No new nav data found.");
  }
  int n = 0;
  for (int i = 0; i < MAX_TRACKS; i++) {
    if (s_TrackHeader[i].u16Count == 0) continue;
    n++;
    // each is linked: the collection after the merge keeps it
    EXPECT_NE(T_NAV_u16FindInGroup(FIND_TRACK_IN_GROUP, &s_TrackHeader[i], T_NAV_GROUP_DATA_nGetRootGroup()),
              NAV_NO_ITEM)
        << s_TrackHeader[i].sName;
  }
  EXPECT_EQ(n, 2);
}

// The marker belongs to neither piece, while the spaces around it stay. The text is a writable
// array, and parts has room for the five pieces given as the last argument.
TEST_F(NavCard, SplitStringAtMarkers) {
  char text[] = "Loaded # tracks.";
  char* parts[5];
  ASSERT_EQ(T_NAV_DATA_nSplitString(text, parts, 255, 5), 2);
  EXPECT_STREQ(parts[0], "Loaded ");
  EXPECT_STREQ(parts[1], " tracks.");
}

}  // namespace
