// The track table (names, appearance items, the visible-track scan) and the
// Trekla path table (checks at entry, finds, closest points, the back-track
// path home).
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "motorlink/u_glidra.h"
#include "nav/t_nav_tick.h"
#include "nav/u_nav_track.h"
#include "navstore_fixture.h"
#include "kernel/h_memory.h"
#include "system/u_convert.h"

namespace {

// Reads one settings item for comparison. A missing item fails the test through EXPECT_TRUE but
// does not stop it.
U32 Item(const char (&id)[5]) {
  U32 v = 0;
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr)) << id;
  return v;
}

// Each test starts without the appearance and path items listed in SetUp, so it meets the fallback
// values unless it writes an item itself. The two-point track is a source record that tests may
// add to the table many times.
class Tracks : public NavStore {
 protected:
  void SetUp() override {
    NavStore::SetUp();
    for (const char* id : {"SNTV", "SNV2", "SNS1", "SNS5", "SNC1", "SNC5", "SNDS", "SNRC", "SNDV", "SIID", "SIBT"})
      H_DATABASE_vDeleteEntry(FCID4(id));
    track->sHeader = TRACK_HEADER{};
    U_NAV_vAddTrackPoint(track.get(), POINT{1000, 1000}, 10, FALSE);
    U_NAV_vAddTrackPoint(track.get(), POINT{1100, 1050}, 20, FALSE);
  }
  // Packs a run-time string the way the item ids are keyed, first character in the lowest byte:
  // "SNTV" gives 0x56544E53. It must agree with FCID, or SetUp would delete other items than those
  // Item reads. The cast to U8 comes first so that a character above 0x7F cannot spread its sign
  // into the higher bytes. The string needs at least four characters.
  static FOURCHARID FCID4(const char* p) {
    return (U32)(U8)p[0] | ((U32)(U8)p[1] << 8) | ((U32)(U8)p[2] << 16) | ((U32)(U8)p[3] << 24);
  }
  std::unique_ptr<TRACK> track{new TRACK{}};
};

TEST_F(Tracks, SavedTracksAreNamedAndLandInTheFirstFreeSlot) {
  // The cases depend on their order, since each add fills the slot after the last. A null or empty
  // name becomes the slot number plus one in two digits, so slot 1 gives "02"; a name of 25
  // characters is cut to 19.
  struct Case {
    const char* name;
    U16 slot;
    const char* stored;
  } cases[] = {
      {nullptr, 0, "01"},
      {"", 1, "02"},
      {"Twenty-five characters!!!", 2, "Twenty-five charact"},
      {"Dawn drift", 3, "Dawn drift"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(T_NAV_nAddTrack(track.get(), 777, c.name, FALSE), c.slot);
    char name[TRACK_NAME_SIZE] = {};
    U16 count = 0;
    U32 time = 0;
    T_NAV_vCopyTrackInfo(c.slot, name, sizeof name, &count, &time);
    EXPECT_STREQ(name, c.stored);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(time, 777u);
  }
  // The file is the whole record, and the next start finds the same headers.
  struct stat st;
  ASSERT_EQ(stat(File("tracks", 2).c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 131080);
  // After this the headers come from the files, so the next check proves that the shortened name
  // was stored and not just held in memory.
  Restart();
  EXPECT_STREQ(T_NAV_pGetTrackHeader(2)->sName, "Twenty-five charact");
  EXPECT_EQ(T_NAV_pGetTrackHeader(50), nullptr);
  // Full: the fiftieth is "50", the fifty-first finds no slot and changes nothing.
  for (int i = 4; i < MAX_TRACKS; i++) T_NAV_nAddTrack(track.get(), 777, nullptr, FALSE);
  EXPECT_STREQ(T_NAV_pGetTrackHeader(49)->sName, "50");
  EXPECT_EQ(T_NAV_nAddTrack(track.get(), 778, "one more", FALSE), NAV_NO_ITEM);
  // Adding writes the chosen name back into the caller's record. "50" is left from the last add
  // that worked, which shows that the refused one did not touch the record.
  EXPECT_STREQ(track->sHeader.sName, "50");
}

TEST_F(Tracks, AppearanceLivesInTheSettingsItemsBySlot) {
  // Missing items: visible, style 4, colour 16.
  EXPECT_TRUE(T_NAV_bGetTrackVisibility(3));
  EXPECT_EQ(T_NAV_nGetTrackStyle(3), 4u);
  EXPECT_EQ(T_NAV_nGetTrackColor(3), 16u);
  // Slot 50 is one past the table and reads as hidden, although a missing item makes a valid slot
  // visible.
  EXPECT_FALSE(T_NAV_bGetTrackVisibility(50));
  T_NAV_vSetTrackVisibility(3, FALSE);
  // One bit per slot, set when visible. The missing item counts as all ones, so hiding slot 3
  // leaves 0xFFFFFFF7.
  EXPECT_EQ(Item("SNTV"), ~(1u << 3));
  // Track 33: bit 1 of "SNV2", bits 4-7 of "SNS5" and "SNC5".
  T_NAV_vSetTrackVisibility(33, FALSE);
  EXPECT_EQ(Item("SNV2"), ~(1u << 1));
  // Styles take four bits, eight slots to an item: 33 / 8 = 4 picks the fifth item and 33 % 8 = 1
  // its second group. Only the low four bits of 0x19 are kept, so 9 lands as 0x90.
  T_NAV_bSetTrackStyle(33, 0x19);
  EXPECT_EQ(Item("SNS5"), 0x90u);
  T_NAV_bSetTrackColor(33, 7);
  EXPECT_EQ(Item("SNC5"), 0x70u);
  EXPECT_EQ(T_NAV_nGetTrackStyle(33), 9u);
  // The fallback colour 16 holds only while the whole item is missing. Writing slot 33 created
  // "SNC5", so its neighbour 32 now reads the zero bits there.
  EXPECT_EQ(T_NAV_nGetTrackColor(32), 0u);

  // A new track takes the defaults; "SNRC" 16 is a random colour below 15.
  H_DATABASE_bUpdateEverythingU32(FCID("SNRC"), 16, 2, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("SNDS"), 2, 2, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("SNDV"), 0, 2, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  // The colour is random, so a single add could pass by luck. The adds fill slots 0 to 11, which
  // also gives the delete below a hidden track in slot 3.
  for (int i = 0; i < 12; i++) {
    const U16 slot = T_NAV_nAddTrack(track.get(), 5, nullptr, FALSE);
    EXPECT_LT(T_NAV_nGetTrackColor(slot), 15u);
    EXPECT_EQ(T_NAV_nGetTrackStyle(slot), 2u);
    EXPECT_FALSE(T_NAV_bGetTrackVisibility(slot));
  }
  // Deleting a hidden track shows its slot again.
  T_NAV_vDeleteTrack(3, FALSE);
  EXPECT_TRUE(T_NAV_bGetTrackVisibility(3));
  EXPECT_EQ(T_NAV_pGetTrackHeader(3)->u16Count, 0);
  struct stat st;
  EXPECT_NE(stat(File("tracks", 3).c_str(), &st), 0);
}

TEST_F(Tracks, TheScanFindsBoxesAcrossTheDateLine) {
  // The headers are filled by hand because the scan needs only the count and the box, not any
  // points.
  s_TrackHeader[0].u16Count = 2;
  s_TrackHeader[0].ptLowerLeft = POINT{20030000, 100};
  s_TrackHeader[0].ptUpperRight = POINT{20038000, 200};
  s_TrackHeader[1].u16Count = 2;
  s_TrackHeader[1].ptLowerLeft = POINT{5000000, 100};
  s_TrackHeader[1].ptUpperRight = POINT{5000100, 200};
  struct Case {
    POINT centre;
    S32 clip;
    int first;  // the first slot returned
  } cases[] = {
      {{-20035000, 150}, 20000, 0},  // the other side of the date line
      {{5000050, 150}, 1000, 1},
      {{0, 0}, 1000, 2},  // a free slot's box is the point (0, 0)
  };
  for (const Case& c : cases) {
    // The scan position goes in and out: -1 starts before slot 0, and the call leaves the found
    // slot in it, with the matching header in p.
    S32 it = -1;
    TRACK_HEADER* p = nullptr;
    ASSERT_TRUE(T_NAV_bScanVisibleTracks(c.centre, c.clip, &it, &p));
    EXPECT_EQ(it, c.first);
    EXPECT_EQ(p, &s_TrackHeader[c.first]);
  }
  T_NAV_vSetTrackVisibility(0, FALSE);
  S32 it = -1;
  TRACK_HEADER* p = nullptr;
  // With slot 0 hidden the scan runs through the other slots, whose boxes are all far from this
  // centre, and reports the end with FALSE.
  EXPECT_FALSE(T_NAV_bScanVisibleTracks(POINT{-20035000, 150}, 20000, &it, &p));
}

// ---- Trekla paths -----------------------------------------------------------

std::unique_ptr<TREKLA> Path(const char* name, std::initializer_list<POINT> pts, U32 time = 900) {
  std::unique_ptr<TREKLA> t(new TREKLA{});
  // Copies at most one character less than the field holds; the zero left by TREKLA{} then ends
  // the name.
  std::strncpy(t->tHeader.sName, name, sizeof t->tHeader.sName - 1);
  t->tHeader.u32DateTime = time;
  // Nothing here checks the array's size, so callers must pass no more than MAX_TREKLA_POINTS
  // points.
  for (const POINT& p : pts) t->aTrackPoints[t->tHeader.nCount++] = p;
  t->tHeader.u32Visible = 1;
  t->tHeader.u32DisplayedOnChart = 1;
  return t;
}

TEST_F(Tracks, PathsAreCheckedAsTheyEnter) {
  std::unique_ptr<TREKLA> bad = Path("Too many", {{1, 1}});
  bad->tHeader.nCount = MAX_TREKLA_POINTS + 1;
  EXPECT_EQ(T_NAV_u16TreklaAdd(bad.get()), NAV_NO_ITEM);
  EXPECT_FALSE(T_NAV_bSaveTrekla(4, bad.get(), FALSE));
  std::unique_ptr<TREKLA> unended = Path("x", {{1, 1}});
  // Leaves no terminating zero in the name field, so reading it as a string would run on into the
  // fields behind it.
  std::memset(unended->tHeader.sName, 'A', sizeof unended->tHeader.sName);
  EXPECT_EQ(T_NAV_u16SaveTreklaFromGlidra(unended.get()), NAV_NO_ITEM);
  EXPECT_EQ(T_NAV_TWR_u16GetTreklaCount(), 0);

  // A file of another hand with a count beyond the table: kept, not loaded.
  T_NAV_NVRAM_vSaveTrekla(bad.get(), 6, TRUE);
  std::unique_ptr<TREKLA> good = Path("Good", {{1, 1}, {2, 2}});
  // A sound file behind the bad one shows that loading goes on after a refusal.
  T_NAV_NVRAM_vSaveTrekla(good.get(), 7, TRUE);
  Restart();
  EXPECT_EQ(T_NAV_pGetTrekla(6)->tHeader.nCount, 0u);
  EXPECT_EQ(T_NAV_pGetTrekla(7)->tHeader.nCount, 2u);
  EXPECT_EQ(T_NAV_TWR_u16GetTreklaCount(), 1);
  struct stat st;
  EXPECT_EQ(stat(File("treklas", 6).c_str(), &st), 0);
  EXPECT_EQ(T_NAV_pGetTrekla(50), nullptr);
  EXPECT_EQ(T_NAV_pGetTreklaHeader(50), nullptr);
}

TEST_F(Tracks, PathAttributesFindsAndRenames) {
  std::unique_ptr<TREKLA> a = Path("Alpha", {{10, 10}, {20, 20}});
  a->tHeader.u64UID = 0x600000000ABCDEFull;
  std::unique_ptr<TREKLA> b = Path("Bravo", {{30, 30}});
  EXPECT_EQ(T_NAV_u16TreklaAdd(a.get()), 0);
  EXPECT_EQ(T_NAV_u16SaveTreklaFromGlidra(b.get()), 1);
  EXPECT_EQ(T_NAV_nGetTreklaColor(1), 17u);
  EXPECT_EQ(T_NAV_nGetTreklaStyle(1), 1u);
  EXPECT_EQ(T_NAV_u16FindTreklaByUid(0x600000000ABCDEFull), 0);
  // This is the low 32 bits of Alpha's id. It must not match, so the search has to compare all 64
  // bits.
  EXPECT_EQ(T_NAV_u16FindTreklaByUid(0xABCDEFull), NAV_NO_ITEM);
  EXPECT_EQ(T_NAV_u16FindTrekla(a.get()), 0);
  // One past the highest used slot, not an index: slots 0 and 1 give 2.
  EXPECT_EQ(T_NAV_TWR_u16GetMaxUsedTrekla(), 2);
  // Deleted: the points stay, the slot is found by points up to the old highest.
  EXPECT_TRUE(T_NAV_bDeleteTrekla(0, FALSE));
  EXPECT_FALSE(T_NAV_bDeleteTrekla(0, FALSE));
  EXPECT_EQ(T_NAV_u16FindTrekla(a.get()), NAV_NO_ITEM);
  a->tHeader.nCount = 0;
  EXPECT_EQ(T_NAV_u16FindTreklaTrackPoints(a.get()), 0);
  // Styles read 0 or 1; a rename keeps 11 characters.
  T_NAV_pGetTrekla(1)->tHeader.u32Style = 5;
  EXPECT_EQ(T_NAV_nGetTreklaStyle(1), 0u);
  T_NAV_bSetTreklaStyle(1, 7);
  EXPECT_EQ(T_NAV_pGetTrekla(1)->tHeader.u32Style, 1u);
  T_NAV_vRenameTrekla(1, "A name far longer than eleven");
  EXPECT_STREQ(T_NAV_pGetTrekla(1)->tHeader.sName, "A name far ");
  T_NAV_vSetTreklaClosest(50);  // refused, nothing past the table touched
  T_NAV_vSetTreklaClosest(1000);
}

TEST_F(Tracks, ClosestPointsTakeTheLowerIndexOfATie) {
  U_CONVERT_vInitialiseConversionUtility();
  H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), 0, 2, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingS32(FCID("ILON"), 0, 2, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  // From the boat at (0, 0) the points lie 5000, 1000, 1000 and 3000 away. Indices 1 and 2 tie,
  // and both are due east, hence bearing 90.
  std::unique_ptr<TREKLA> t = Path("Tie", {{0, 5000}, {1000, 0}, {1000, 0}, {0, 3000}});
  ASSERT_EQ(T_NAV_u16TreklaAdd(t.get()), 0);
  T_NAV_vSetAllTreklaClosest();
  const TREKLA_HEADER& h = T_NAV_pGetTrekla(0)->tHeader;
  EXPECT_EQ(h.u32ClosestTP, 1u);
  EXPECT_EQ(h.u32ClosestBRG, 90u);
  EXPECT_NEAR((double)h.u32ClosestDTG, 998.0, 5.0);  // 1,000 Mercator metres at the equator
  const POINT far{0, 3100};
  U32 brg = 0, dist = 0;
  EXPECT_EQ(T_NAV_u32FindClosestTreklaPoint2Pos(&far, T_NAV_pGetTrekla(0), &brg, &dist), 3u);
  // This position is 10 from the nearest path point and the next one 100, so both limits, 50 and
  // 20, lie between the two cases.
  EXPECT_EQ(T_NAV_nFindNearbyTrekla(POINT{1010, 0}, 50, 20), 0);
  EXPECT_EQ(T_NAV_nFindNearbyTrekla(POINT{1100, 0}, 50, 20), NAV_NO_ITEM);
  // From (0, 4000) the start lies 1 km north and the end 1 km south: heading
  // north finds the start, heading south (the start behind) the end, east
  // neither.
  POINT near{};
  EXPECT_EQ(T_NAV_nFindNearbyTreklaStartEnd(POINT{0, 4000}, 500, 2000, 0, &near), 0);
  EXPECT_EQ(near.y, 5000);
  EXPECT_EQ(T_NAV_nFindNearbyTreklaStartEnd(POINT{0, 4000}, 500, 2000, 180, &near), 0);
  EXPECT_EQ(near.y, 3000);
  EXPECT_EQ(T_NAV_nFindNearbyTreklaStartEnd(POINT{0, 4000}, 500, 2000, 90, &near), NAV_NO_ITEM);
}

// ---- Back-track -------------------------------------------------------------

class BackTrack : public Tracks {
 protected:
  void SetUp() override {
    Tracks::SetUp();
    // The tests change the current track directly, so the navigation data stays locked from here
    // until TearDown.
    L_MUTEX_LockWait(RES_NAV_DATA);
    U_NAV_vClearTrack(&T_NAV_pGetCurrentTrack()->sHeader);
    while (RTXCMSG* p = L_MBOX_Receive(M_GLIDRA)) H_MEMORY_vDumpMail(p);
  }
  void TearDown() override { L_MUTEX_Unlock(RES_NAV_DATA); }
  // Points along the equator, where a Mercator metre is a metre.
  void Walk(std::initializer_list<S32> xs) {
    for (S32 x : xs) U_NAV_vAddTrackPoint(T_NAV_pGetCurrentTrack(), POINT{x, 0}, 0, FALSE);
  }
  void WalkEvery(S32 step, int n) {
    for (int i = 0; i < n; i++) U_NAV_vAddTrackPoint(T_NAV_pGetCurrentTrack(), POINT{i * step, 0}, 0, FALSE);
  }
  // Returns the first path in the table, or null if there is none. It is the newly made one only
  // if the test has deleted earlier paths first.
  const TREKLA* Made() {
    for (int i = 0; i < MAX_TREKLAS; i++)
      if (s_Trekla[i].tHeader.nCount != 0) return &s_Trekla[i];
    return nullptr;
  }
};

TEST_F(BackTrack, FromFivePointsStartsAtTheNewestAndTellsTheMotor) {
  Walk({0, 20, 40, 60, 80});
  T_NAV_TWR_vCreateBackTrackTrkq(10.0f);
  const TREKLA* t = Made();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->tHeader.nCount, 5u);
  EXPECT_EQ(t->aTrackPoints[0].x, 80);
  EXPECT_EQ(t->aTrackPoints[4].x, 0);
  EXPECT_STREQ(t->tHeader.sName, "TK0001");
  // The item holds the number for the next path: a missing item starts at 1, which went into
  // "TK0001", and 2 is stored.
  EXPECT_EQ(Item("SIID"), 2u);
  EXPECT_EQ(t->tHeader.u32Color, 17u);
  EXPECT_EQ(t->tHeader.u32Style, 1u);
  EXPECT_EQ(t->tHeader.ptLowerLeft.x, 0);
  EXPECT_EQ(t->tHeader.ptUpperRight.x, 80);
  EXPECT_NEAR((double)t->tHeader.u32TotalLengthFt, 80 / 0.3048, 2.0);
  EXPECT_NE(t->tHeader.u64UID, 0u);
  RTXCMSG* p = L_MBOX_Receive(M_GLIDRA);
  ASSERT_NE(p, nullptr);
  auto* m = reinterpret_cast<GLIDRA_DATA_MSG*>(p);
  EXPECT_EQ(m->eGlidraCmd, GL_CMD_GOTO_BACKTRACK);
  EXPECT_EQ(m->u32ItemIndex, (U32)(t - s_Trekla));
  H_MEMORY_vDumpMail(p);
  // Four points are too few.
  U_NAV_vClearTrack(&T_NAV_pGetCurrentTrack()->sHeader);
  Walk({0, 20, 40, 60});
  T_NAV_TWR_vCreateBackTrackTrkq(10.0f);
  EXPECT_EQ(T_NAV_TWR_u16GetTreklaCount(), 1);
}

TEST_F(BackTrack, AGapLegEndsThePathAndCloseOnesAreSkipped) {
  // 0.11 nm (203.7 m) between the second and third oldest.
  Walk({0, 20, 224, 244, 264});
  T_NAV_TWR_vCreateBackTrackTrkq(10.0f);
  const TREKLA* t = Made();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->tHeader.nCount, 3u);
  EXPECT_EQ(t->aTrackPoints[2].x, 224);
  // 3 m steps under a 10 m spacing: every fourth is kept, and the oldest.
  T_NAV_bDeleteTrekla((U32)(t - s_Trekla), FALSE);
  U_NAV_vClearTrack(&T_NAV_pGetCurrentTrack()->sHeader);
  // From 22, the points down to 12 are not far enough away and 9, at 13 m, is the next kept. From
  // 9 the oldest is only 9 m off but is kept as the end.
  Walk({0, 3, 6, 9, 12, 15, 18, 21, 22});
  T_NAV_TWR_vCreateBackTrackTrkq(10.0f);
  t = Made();
  ASSERT_NE(t, nullptr);
  std::vector<S32> xs;
  for (U32 i = 0; i < t->tHeader.nCount; i++) xs.push_back(t->aTrackPoints[i].x);
  EXPECT_EQ(xs, (std::vector<S32>{22, 9, 0}));
}

TEST_F(BackTrack, TheLongestDistanceIsClampedToATenthAndTwoStatuteMiles) {
  struct Case {
    float sibt;
    // A tenth of a statute mile is 528 ft and two miles are 10560 ft. The walks cover 199 steps,
    // about 13,000 and 32,600 ft, so the limit and not the end of the track stops each path.
    double limitFt;
    S32 step;
  } cases[] = {{10.0f, 528.0, 20}, {100000.0f, 10560.0, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sibt);
    for (int i = 0; i < MAX_TREKLAS; i++) T_NAV_bDeleteTrekla((U32)i, FALSE);
    U_NAV_vClearTrack(&T_NAV_pGetCurrentTrack()->sHeader);
    H_DATABASE_bUpdateEverythingFloat(FCID("SIBT"), c.sibt, 2, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    WalkEvery(c.step, 200);
    T_NAV_TWR_vCreateBackTrackTrkq(1.0f);
    const TREKLA* t = Made();
    ASSERT_NE(t, nullptr);
    EXPECT_LT(t->tHeader.u32TotalLengthFt, c.limitFt);
    // The path must stop within one step of its limit: 20 m is 65.6 ft, so the first case has to
    // end between about 461 and 528 ft.
    EXPECT_GT(t->tHeader.u32TotalLengthFt, c.limitFt - c.step / 0.3048 - 1);
  }
}

}  // namespace
