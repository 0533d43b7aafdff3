// Opening a lake chart set from generated folders: setup.bin of every
// length, the grid definitions with their trailer markers and level flags,
// the lake list, the tuning file, the symbol tables, the read cache and its
// slots, the LLTRAN.txt correction; and the files it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lake_fixture.h"
#include "lakechart/cl_dbio.h"
#include "lakechart/cl_utm.h"

namespace {

using Files = LakeFixture;

// Writes the low byte first whatever the host's byte order; a negative value comes out as its
// two's complement bytes, so Le32(-1) is four FF bytes.
std::string Le32(S32 v) {
  std::string s(4, 0);
  for (int i = 0; i < 4; i++) s[i] = (char)(v >> (8 * i));
  return s;
}
// The braces select the string's initializer-list constructor, giving two characters; parentheses
// would read the pair as a count and a fill character.
std::string Le16(S16 v) { return std::string{(char)v, (char)(v >> 8)}; }

// The fixed part is 24 bytes: two words (4 + 4), "mnC" and a zero byte (3 + 1), and a 12-character
// name with no terminator. The hemisphere word sits at offset 24 in a 28-byte file but at offset
// 25 from 29 bytes up, after one zero byte. A length below 24 cuts the fixed part short, and 26 or
// 27 would yield just the 24 bytes.
std::string SetupBytes(size_t bytes, S32 hemisphere) {
  std::string s = Le32(32) + Le32(3) + "mnC" + std::string(1, 0) + "CARD NAME 12";
  if (bytes == 25) s += std::string(1, 0);
  if (bytes == 28) s += Le32(hemisphere);
  // The guard also keeps bytes - 29 from wrapping, since it is unsigned. At 29 the padding is
  // empty: 24 + 1 + 4.
  if (bytes >= 29) s += std::string(1, 0) + Le32(hemisphere) + std::string(bytes - 29, 0);
  if (bytes < 24) s.resize(bytes);
  return s;
}

}  // namespace

TEST_F(Files, SetupOfEveryLengthGivesTheZoneAndHemisphere) {
  WriteSet();
  struct Case {
    size_t bytes;
    S32 hemisphere;
    int zone, north;
  } cases[] = {{24, 0, 32, 1}, {25, 0, 32, 1}, {28, 0, 32, 0}, {28, 1, 32, 1}, {28, -3, 32, 0},
               {29, 0, 32, 0}, {40, 0, 32, 0}, {40, 1, 32, 1}, {23, 1, 0, 1},  {0, 1, 0, 1}};
  for (const Case& c : cases) {
    Put("setup.bin", SetupBytes(c.bytes, c.hemisphere));
    EXPECT_EQ(TARQToVDInit(Folder().c_str()), c.zone) << c.bytes;
    // Zone 0 means the set did not open, so there is nothing more to check; the north column of
    // the 23-byte and 0-byte rows is not used.
    if (c.zone == 0) continue;
    EXPECT_EQ(TarqVd_lGetUtmZoneHemisphere(), c.north) << c.bytes << " " << c.hemisphere;
    // These three come from the fixed part of the file: the second word is 3, and "mnC" splits
    // into the prefix "mn" and the letter C.
    EXPECT_EQ(MaxDepthLayer, 3);
    EXPECT_STREQ(MapPrefix, "mn");
    EXPECT_EQ(LastSubFileLetter, 'C');
  }
  // A 28-byte southern set, then a 24-byte one: the hemisphere is reset.
  Put("setup.bin", SetupBytes(28, 0));
  ASSERT_EQ(TARQToVDInit(Folder().c_str()), 32);
  EXPECT_EQ(TarqVd_lGetUtmZoneHemisphere(), 0);
  // A 24-byte file has no room for the hemisphere, so the 0 passed here is not written; the 1
  // expected below can only be the default.
  Put("setup.bin", SetupBytes(24, 0));
  ASSERT_EQ(TARQToVDInit(Folder().c_str()), 32);
  EXPECT_EQ(TarqVd_lGetUtmZoneHemisphere(), 1);
}

TEST_F(Files, TheCardNameIsReadWithoutAnInstance) {
  // Filled beforehand so that the empty text after a failure proves the call wrote to the buffer.
  char name[16] = "junk";
  EXPECT_FALSE(ClChartCardName(m_card.c_str(), name, sizeof name));
  EXPECT_STREQ(name, "") << "no setup.bin: false and an empty text";
  Put("setup.bin", SetupBytes(24, 1));
  ASSERT_TRUE(ClChartCardName(m_card.c_str(), name, sizeof name));
  EXPECT_STREQ(name, "CARD NAME 12") << "twelve characters without an end byte";
  // The size counts the terminator: 5 leaves room for four characters.
  ASSERT_TRUE(ClChartCardName(m_card.c_str(), name, 5));
  EXPECT_STREQ(name, "CARD");
}

TEST_F(Files, GridTrailerWordsCarryTheMetricAndContourMarkers) {
  WriteSet();
  const std::vector<unsigned char> grid = lakegen::GridFile(lakegen::Set{});
  // The generated file ends in its two 4-byte trailer words. They are cut off here so that each
  // case can append its own, or none at all.
  const std::string body(grid.begin(), grid.end() - 8);
  struct Case {
    std::string trailer;
    BOOLEAN metric, ftc;
  } cases[] = {{Le32((S32)CL_METRIC_MARKER) + Le32(0), TRUE, FALSE},
               {Le32(0) + Le32((S32)CL_METRIC_MARKER), TRUE, FALSE},
               {Le32((S32)CL_FTC_MARKER) + Le32((S32)CL_METRIC_MARKER), TRUE, TRUE},
               {Le32(0) + Le32((S32)CL_FTC_MARKER), FALSE, TRUE},
               {Le32(0) + Le32(0), FALSE, FALSE},
               {"", FALSE, FALSE}};
  // Every case opens the set again in the same process, so the flags must be reset by the open:
  // the row with two zero words follows one that set the contour flag.
  for (const Case& c : cases) {
    Put("mngrddef.bin", body + c.trailer);
    ASSERT_EQ(TARQToVDInit(Folder().c_str()), lakegen::ZONE);
    EXPECT_EQ(IsDepthweaveMetric(), c.metric);
    EXPECT_EQ(IsFTCCompatible(), c.ftc);
  }
  // The last case had no trailer, so these values also show that the levels are read in full from
  // a file that ends right after them.
  EXPECT_EQ(NumGridDefs, 3);
  EXPECT_EQ(GridDefs[2].id, 3);
  EXPECT_EQ(GridDefs[2].minX, 638464);
  EXPECT_EQ(GridDefs[2].tileWidth, 1024);
  EXPECT_EQ(GridDefs[2].cols, 8);
  EXPECT_DOUBLE_EQ(GridDefs[2].mpp, 4.0);
}

TEST_F(Files, AGridFileOutsideItsLimitsLeavesTheSetClosed) {
  WriteSet();
  const std::vector<unsigned char> grid = lakegen::GridFile(lakegen::Set{});
  // Drops the 4-byte level count at the front, leaving the level records and the trailer, so each
  // case can state a count of its own.
  const std::string body(grid.begin() + 4, grid.end());
  // A level record is 44 bytes. The row with 19 adds 16 records to the generated three, so its
  // data is long enough and the count itself is what gets refused. The row with 4 has just the 8
  // trailer bytes where a fourth record should be. A count of 0 is accepted and the set opens
  // without levels.
  struct Case {
    std::string bytes;
    int zone;
  } cases[] = {{Le32(3) + body, lakegen::ZONE},
               {Le32(0), lakegen::ZONE},
               {Le32(19) + body + std::string(16 * 44, 0), 0},
               {Le32(-1) + body, 0},
               {Le32(4) + body, 0},  // a level short
               {"", 0}};
  for (const Case& c : cases) {
    Put("mngrddef.bin", c.bytes);
    EXPECT_EQ(TARQToVDInit(Folder().c_str()), c.zone) << c.bytes.size();
  }
}

// A level shows only when its first sub-file is there; a level whose sizes
// cannot make a grid is not valid.
TEST_F(Files, ALevelIsValidWhenItsFirstSubFileIsThere) {
  WriteSet();
  // Sub-file names count levels from 1 while the arrays count from 0, so removing mn2A.bin hides
  // index 1 and leaves its neighbours valid.
  std::filesystem::remove(Folder() + "mn2A.bin");
  ASSERT_EQ(TARQToVDInit(Folder().c_str()), lakegen::ZONE);
  EXPECT_EQ(GridDefsValid[0], 1);
  EXPECT_EQ(GridDefsValid[1], 0);
  EXPECT_EQ(GridDefsValid[2], 1);
  std::vector<unsigned char> grid = lakegen::GridFile(lakegen::Set{});
  // Skips the 4-byte count and two 44-byte records to byte 28 of the third, its column count.
  // Clearing the low byte is enough because the generated count is 8. The level's sub-file is
  // still there, so the zero alone makes the level invalid.
  grid[4 + 44 * 2 + 28] = 0;  // level 2: no columns
  Put("mngrddef.bin", grid);
  ASSERT_EQ(TARQToVDInit(Folder().c_str()), lakegen::ZONE);
  EXPECT_EQ(GridDefsValid[2], 0);
  EXPECT_EQ(GridDefs[2].cols, 0);
}

TEST_F(Files, TheLakeListInTitleCaseWithBlanksKept) {
  WriteSet();
  Put("lakelist.txt",
      "NAME\tCOUNTY\tLAT\tLON\tW\tH\tACRES\tED\n"
      "LAKE OF THE  WOODS\tAnoka\t45.1\t-93.2\t1000\t2000\t300\tXF\n"
      "o'brien-LAKE x\t\tHennepin\t\t44.9\t-93.0\t10\t20\t30\tST1\n"
      "Bad Lake\tNowhere\tnorth\t-93\t1\t2\t3\tST\n"
      "last line\tC\t1\t2\t3\t4\t5\tXF2");
  ClInstanceHandle h = ClCreateInstance(m_card.c_str());
  ASSERT_NE(h, nullptr);
  // Four data lines follow the header; dropping "Bad Lake" moves "last line" up to index 2, so
  // indices count accepted records and not lines of the file.
  ASSERT_EQ(ClLakeListGetNumberOfRecords(h), 3) << "the line whose latitude does not parse is left out";
  EXPECT_STREQ(ClLakeListGetLakeName(h, 0), "Lake Of The  Woods");
  EXPECT_STREQ(ClLakeListGetCountyName(h, 0), "Anoka");
  EXPECT_DOUBLE_EQ(ClLakeListGetLatitude(h, 0), 45.1);
  EXPECT_DOUBLE_EQ(ClLakeListGetLongitude(h, 0), -93.2);
  EXPECT_DOUBLE_EQ(ClLakeListGetWidthInMeters(h, 0), 1000);
  EXPECT_DOUBLE_EQ(ClLakeListGetHeightInMeters(h, 0), 2000);
  EXPECT_DOUBLE_EQ(ClLakeListGetAcres(h, 0), 300);
  EXPECT_TRUE(ClLakeListIsHiDef(h, 0));
  EXPECT_STREQ(ClLakeListGetType(h, 0), "Hi-Def Dexfal");
  EXPECT_STREQ(ClLakeListGetHiDefCode(), "HD");
  EXPECT_STREQ(ClLakeListGetLakeName(h, 1), "O'brien-lake X") << "tabs collapse; only blanks start words";
  EXPECT_STREQ(ClLakeListGetCountyName(h, 1), "Hennepin");
  EXPECT_FALSE(ClLakeListIsHiDef(h, 1));
  EXPECT_STREQ(ClLakeListGetType(h, 1), "");
  EXPECT_STREQ(ClLakeListGetLakeName(h, 2), "Last Line") << "a last line without its line feed counts";
  // The code here is "XF2" and in the first record "XF"; both count as high definition, while
  // "ST1" does not.
  EXPECT_TRUE(ClLakeListIsHiDef(h, 2));
  // Index 3 is one past the last record: the text getters answer null and the numeric one 0.0, so
  // a caller has to test validity to tell a real zero from a missing record.
  EXPECT_FALSE(ClLakeListIsRecordValid(h, 3));
  EXPECT_EQ(ClLakeListGetLakeName(h, 3), nullptr);
  EXPECT_EQ(ClLakeListGetType(h, 3), nullptr);
  EXPECT_EQ(ClLakeListGetAcres(h, 3), 0.0);
  ClDestroyInstance(h);
  EXPECT_EQ(ClHeapUnitsAllocated(), 0u) << "the instance gave back all it took";
}

TEST_F(Files, AMissingLakeListKeepsTheSetOpen) {
  lakegen::Set set;
  set.bLakeList = false;
  WriteSet(set);
  ClInstanceHandle h = ClCreateInstance(m_card.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(ClLakeListGetNumberOfRecords(h), 0);
  // Pointing it at the same folder again: false, the set still open.
  EXPECT_FALSE(ClCreatePath(h, m_card.c_str()));
  // The false above reports the missing lake list, not a closed set. The hemisphere is still known
  // and the render below still succeeds, so a caller must not take that false as the loss of the
  // instance.
  EXPECT_EQ(TarqVd_lGetUtmZoneHemisphere(), 1);
  std::vector<U8> px(64 * 48);
  ClBitmap b{64, 48, px.data()};
  ClRenderChartParams r{};
  r.dblLatitude = lakegen::CENTRE_LAT, r.dblLongitude = lakegen::CENTRE_LON, r.dblScale = 100;
  EXPECT_EQ(ClRenderChart(h, &r, &b, nullptr, 0), clError_Success);
  ClDestroyInstance(h);
  // A folder without a set: no instance, nothing kept.
  EXPECT_EQ(ClCreateInstance((m_base + "/nothing/").c_str()), nullptr);
  EXPECT_EQ(ClHeapUnitsAllocated(), 0u);
}

TEST_F(Files, ATuningKeyChangesItsValueAndNothingElse) {
  WriteSet();
  Put("VDParm.txt", "SRC=10 20 30\r\n");
  ASSERT_EQ(TARQToVDInit(Folder().c_str()), lakegen::ZONE);
  VDTuning want;
  // Opening the set has already read VDParm.txt. The defaults are put back so that the LoadVDParms
  // call below is the only thing that can change the struct.
  ClDefaultTuning();
  want = g_Tuning;
  // The expected struct differs from the defaults in this one field, so comparing it whole catches
  // a key that writes into a neighbouring field.
  want.u32SRC = ClRgb(10, 20, 30);
  ASSERT_TRUE(LoadVDParms(Folder().c_str()));
  EXPECT_EQ(memcmp(&g_Tuning, &want, sizeof want), 0);
  // Red is the low byte: 10, 20, 30 are 0A, 14, 1E, which read from the high byte down give
  // 1E140A.
  EXPECT_EQ(g_Tuning.u32SRC, 0x1E140Au);
  // Values stay until another file sets them: 20, then 16.
  Put("VDParm.txt", "junk\nCITYTS=20 LAKETS=x MXCTLS=-4\n");
  // The line without a key is passed over, and several keys may share a line; the bad LAKETS value
  // does not stop MXCTLS after it from being read.
  ASSERT_TRUE(LoadVDParms(Folder().c_str()));
  EXPECT_EQ(g_Tuning.nCityTS, 20);
  EXPECT_EQ(g_Tuning.nLakeTS, 14) << "a value that does not parse leaves the default";
  EXPECT_EQ(g_Tuning.nMXCTLS, -4);
  // There is no line end after the value, so the end of the file must finish it. The colour
  // checked below was set two files earlier.
  Put("VDParm.txt", "CITYTS=16");
  ASSERT_TRUE(LoadVDParms(Folder().c_str()));
  EXPECT_EQ(g_Tuning.nCityTS, 16);
  EXPECT_EQ(g_Tuning.u32SRC, ClRgb(10, 20, 30));
  std::filesystem::remove(Folder() + "VDParm.txt");
  EXPECT_FALSE(LoadVDParms(Folder().c_str()));
}

TEST_F(Files, SymbolTablesAndTheRangesTheyRefuse) {
  WriteSet();
  ASSERT_EQ(TARQToVDInit(Folder().c_str()), lakegen::ZONE);
  int s = 0, d = 0;
  ASSERT_TRUE(ClSymbolDepths(3, &s, &d));
  EXPECT_EQ(s, 15);
  EXPECT_EQ(d, 0) << "a contour value";
  ASSERT_TRUE(ClSymbolDepths(lakegen::CONTOURS + 2, &s, &d));
  EXPECT_EQ(s, 10);
  EXPECT_EQ(d, 15);
  // One past the last area, then one before the first symbol.
  EXPECT_FALSE(ClSymbolDepths(lakegen::CONTOURS + lakegen::AREAS, &s, &d));
  EXPECT_FALSE(ClSymbolDepths(-1, &s, &d));
  // symlst.bin when symls2.bin is missing: signed bytes.
  std::filesystem::remove(Folder() + "mnsymls2.bin");
  // The header holds the first and last symbol number, here 100 and 101, and two bytes per symbol
  // follow. Symbol 100 takes the pair (-4, 0) and symbol 101 the pair (7, 9), so a lookup must
  // subtract the first number.
  Put("mnsymlst.bin", Le16(100) + Le16(101) + std::string{(char)-4, 0, 7, 9});
  ASSERT_TRUE(LoadVDSymList(Folder().c_str()));
  ASSERT_TRUE(ClSymbolDepths(100, &s, &d));
  EXPECT_EQ(s, -4);
  ASSERT_TRUE(ClSymbolDepths(101, &s, &d));
  EXPECT_EQ(d, 9);
  // The count is last - first + 1, at four bytes a symbol. 0 to 4095 gives 4096, the most
  // accepted; 4097 is refused although all its bytes are there. 5 to 4 runs backwards, and 0 to 9
  // needs 40 bytes but has 39. -32768 to 32767 gives 65536, which would be 0 if kept in 16 bits.
  struct Case {
    const char* file;
    std::string bytes;
    int count;
  } cases[] = {
      {"mnsymls2.bin", Le16(0) + Le16(4095) + std::string(4096 * 4, 1), 4096},
      {"mnsymls2.bin", Le16(0) + Le16(4096) + std::string(4097 * 4, 1), 0},
      {"mnsymls2.bin", Le16(5) + Le16(4) + std::string(64, 1), 0},
      {"mnsymls2.bin", Le16(0) + Le16(9) + std::string(39, 1), 0},
      {"mnsymls2.bin", Le16(-32768) + Le16(32767) + std::string(64, 1), 0},
  };
  for (const Case& c : cases) {
    Put(c.file, c.bytes);
    // The load returns true for a refused table as well; only SymCount tells, and it must fall to
    // 0 instead of keeping the 4096 of the first case.
    ASSERT_TRUE(LoadVDSymList(Folder().c_str()));
    EXPECT_EQ(SymCount, c.count) << c.bytes.size();
  }
  std::filesystem::remove(Folder() + "mnsymls2.bin");
  // The two-byte table has a lower limit than the four-byte one: 2500 symbols. The file for 2501
  // is complete, so it is refused for its count.
  for (int n : {2500, 2501}) {
    Put("mnsymlst.bin", Le16(0) + Le16((S16)(n - 1)) + std::string((size_t)n * 2, 1));
    ASSERT_TRUE(LoadVDSymList(Folder().c_str()));
    EXPECT_EQ(SymCount, n == 2500 ? 2500 : 0) << n;
  }
}

namespace {

class Cache : public LakeFixture {
 protected:
  void SetUp() override {
    LakeFixture::SetUp();
    WriteSet();
  }
  // A step of 7 repeats only after 256 bytes, so a read from a slightly wrong offset shows up as
  // different text. Two seeds differ at every index, which tells an old file's bytes from a new
  // one's.
  std::string Bytes(size_t n, char seed) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; i++) s[i] = (char)(seed + i * 7);
    return s;
  }
  // Opens and closes the file on each call, so anything served from the cache has outlived the
  // close. The open is checked with EXPECT because ASSERT needs a function returning void.
  std::string Read(const std::string& name, long at, size_t n) {
    FILE* f = db_fopen2((Folder() + name).c_str(), "rb");
    EXPECT_NE(f, nullptr) << name;
    if (f == nullptr) return "";
    db_fseek(f, at, SEEK_SET);
    std::string s(n, 0);
    // The second argument is not an element size as in fread: with 0 there, the third still counts
    // bytes. Cutting the text to the returned count turns a short read into a mismatch.
    s.resize(db_fread(s.data(), 0, n, f));
    db_fclose(f);
    return s;
  }
};

}  // namespace

TEST_F(Cache, RepeatedReadsComeFromTheCache) {
  Put("VDParm.txt", "READBUF=4096");
  ASSERT_EQ(TARQToVDInit(Folder().c_str()), lakegen::ZONE);
  Put("a.bin", Bytes(500, 'a'));
  EXPECT_EQ(Read("a.bin", 100, 50), Bytes(500, 'a').substr(100, 50));
  EXPECT_EQ(ClCacheEntries(), 1);
  // Changes the file behind the cache's back, so that old bytes in the next read prove the file
  // was not read again.
  Put("a.bin", Bytes(500, 'z'));
  EXPECT_EQ(Read("a.bin", 100, 50), Bytes(500, 'a').substr(100, 50)) << "served from the cache";
  // Bytes 101 to 150 overlap the cached 100 to 149 without lying inside them, and the entry is not
  // used for any part of the request.
  EXPECT_EQ(Read("a.bin", 101, 50), Bytes(500, 'z').substr(101, 50)) << "another offset is read";
  // A seek from the end, through the slot.
  FILE* f = db_fopen2((Folder() + "a.bin").c_str(), "rb");
  db_fseek(f, -10, SEEK_END);
  EXPECT_EQ(db_ftell(f), 490);
  char b[10];
  EXPECT_EQ(db_fread(b, 0, 10, f), 10u);
  EXPECT_EQ(std::string(b, 10), Bytes(500, 'z').substr(490, 10));
  EXPECT_EQ(db_ftell(f), 500);
  db_fclose(f);
  EXPECT_EQ(ClCurrentSlot(), -1);
}

TEST_F(Cache, WithoutABufferEveryReadIsPlain) {
  Put("VDParm.txt", "READBUF=0");
  ASSERT_EQ(TARQToVDInit(Folder().c_str()), lakegen::ZONE);
  Put("a.bin", Bytes(500, 'a'));
  FILE* f = db_fopen2((Folder() + "a.bin").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // A buffer size of 0 turns the whole mechanism off: the open succeeds without a slot, and the
  // read below leaves no cache entry.
  EXPECT_EQ(ClCurrentSlot(), -1) << "a plain open takes no slot";
  EXPECT_EQ(ClSlotsInUse(), 0);
  char b[20];
  EXPECT_EQ(db_fread(b, 0, 20, f), 20u);
  EXPECT_EQ(ClCacheEntries(), 0);
  EXPECT_EQ(std::string(b, 20), Bytes(500, 'a').substr(0, 20));
  db_fclose(f);
}

TEST_F(Cache, AThirtyThirdFileEmptiesTheCacheIntoSlotZero) {
  ASSERT_EQ(TARQToVDInit(Folder().c_str()), lakegen::ZONE);
  // Files 0 to 31 fill the 32 slots with one entry each. File 32 finds none free, so all are
  // dropped and it starts again in slot 0, which brings both counts back to 1.
  for (int i = 0; i < 33; i++) {
    Put("f" + std::to_string(i), Bytes(64, (char)i));
    EXPECT_EQ(Read("f" + std::to_string(i), 0, 8), Bytes(64, (char)i).substr(0, 8)) << i;
    EXPECT_EQ(ClSlotsInUse(), i < 32 ? i + 1 : 1) << i;
    EXPECT_EQ(ClCacheEntries(), i < 32 ? i + 1 : 1) << i;
  }
  FILE* f = db_fopen2((Folder() + "f32").c_str(), "rb");
  EXPECT_EQ(ClCurrentSlot(), 0);
  db_fclose(f);
  // A file that does not open takes no slot.
  EXPECT_EQ(db_fopen2((Folder() + "none").c_str(), "rb"), nullptr);
  EXPECT_EQ(ClCurrentSlot(), -1);
  EXPECT_EQ(ClSlotsInUse(), 1);
}

// A request larger than the whole buffer is read from the file (it was
// appended to the buffer, past its end).
TEST_F(Cache, ARequestLargerThanTheBufferIsReadDirectly) {
  // 64 bytes hold one 40-byte read with 24 to spare. The 800-byte request can never fit, and the
  // last read, at offset 50, would need 80 in total.
  Put("VDParm.txt", "READBUF=64");
  ASSERT_EQ(TARQToVDInit(Folder().c_str()), lakegen::ZONE);
  Put("a.bin", Bytes(1000, 'a'));
  EXPECT_EQ(Read("a.bin", 10, 40), Bytes(1000, 'a').substr(10, 40));
  EXPECT_EQ(Read("a.bin", 100, 800), Bytes(1000, 'a').substr(100, 800));
  EXPECT_EQ(Read("a.bin", 10, 40), Bytes(1000, 'a').substr(10, 40));
  EXPECT_EQ(Read("a.bin", 50, 40), Bytes(1000, 'a').substr(50, 40)) << "the buffer emptied and filled again";
}

// Two level files whose names agree in their first nine characters keep
// slots of their own (they shared one and served each other's bytes).
TEST_F(Cache, TwoLongNamesNeverShareASlot) {
  ASSERT_EQ(TARQToVDInit(Folder().c_str()), lakegen::ZONE);
  Put("mn12345678A.bin", Bytes(100, 'a'));
  Put("mn12345678B.bin", Bytes(100, 'b'));
  // Both reads have the same offset and length, so the slot is all that keeps their cache entries
  // apart; the seeds make a mix-up visible from the first byte.
  EXPECT_EQ(Read("mn12345678A.bin", 0, 16), Bytes(100, 'a').substr(0, 16));
  EXPECT_EQ(Read("mn12345678B.bin", 0, 16), Bytes(100, 'b').substr(0, 16));
  EXPECT_EQ(ClSlotsInUse(), 2);
}

namespace {

using Correction = LakeFixture;

// The conversion works in place on the point. A nonzero reload looks up the cell for this point; 0
// uses whichever cell was loaded last and leaves the point alone if there is none.
DPOINT Corrected(double x, double y, int reload) {
  DPOINT p{x, y};
  ConvertUTMtoLatLon_grid(&p, reload);
  return p;
}

}  // namespace

TEST_F(Correction, APointInsideTheCellIsShiftedOthersStay) {
  WriteSet();
  ASSERT_EQ(TARQToVDInit(Folder().c_str()), lakegen::ZONE);
  const double x = lakegen::CENTRE_E, y = lakegen::CENTRE_N;
  DPOINT p = Corrected(x, y, 0);
  EXPECT_EQ(p.x, x) << "no cell loaded yet";
  p = Corrected(x, y, 1);
  EXPECT_NEAR(p.x, x + lakegen::LLTRAN_SHIFT_E, 1e-6);
  EXPECT_NEAR(p.y, y + lakegen::LLTRAN_SHIFT_N, 1e-6);
  p = Corrected(x + 10, y, 0);
  EXPECT_NEAR(p.x, x + 10 + lakegen::LLTRAN_SHIFT_E, 1e-6) << "the loaded cell serves";
  // The comparison is exact because a point outside the table must come back untouched, not
  // shifted by the cell loaded earlier.
  p = Corrected(lakegen::GRID_MIN_E - 5, y, 1);
  EXPECT_EQ(p.x, lakegen::GRID_MIN_E - 5) << "outside the table";
  EXPECT_EQ(ClHeapUnitsAllocated(), 0u) << "the record's buffer went back";
}

// The header's n cells a row: a column of n is outside the table (it was
// read as the first cell of the next row); a record is parsed up to its
// own end, not into the next one.
TEST_F(Correction, CellsOutsideTheTableAndRecordEndsAreKept) {
  WriteSet();
  ASSERT_EQ(TARQToVDInit(Folder().c_str()), lakegen::ZONE);
  // Records of 60 bytes: two bytes, then the numbers right-aligned, so that
  // the last number ends at the record's last byte.
  auto record = [](const char* lead, const std::string& numbers) {
    // Two lead characters and 58 for the numbers make 60; numbers longer than 58 would wrap the
    // unsigned padding length.
    return std::string(lead) + std::string(58 - numbers.size(), ' ') + numbers;
  };
  // One cell a row, 60-byte records, cells of 1000 by 1000 from the origin 0, 0. The header is
  // padded to 100 bytes and the records follow directly.
  std::string head = "1 60 1000 1000 0 0";
  head.resize(100, ' ');
  // Cell (0, 0): x' = 7 + x, y' = y; its C2 "0.0" is followed by the next
  // record's first byte, a "5".
  const std::string r0 = record("  ", "0 0 1000 1000 0 0 7 1 0 0 1 0.0");
  // What a column of 1 read: the next record, covering 1000..2000.
  const std::string r1 = record("5 ", "1000 0 2000 1000 1000 0 1999 1 0 0 1 0");
  // The test depends on the two records touching: with any other length the "5" would not come
  // straight after "0.0", and reading past the end would go unnoticed.
  ASSERT_EQ(r0.size(), 60u);
  Put("LLTRAN.txt", head + r0 + r1);
  DPOINT p = Corrected(500, 100, 1);
  EXPECT_NEAR(p.x, 507, 1e-9);
  EXPECT_NEAR(p.y, 100, 1e-9) << "C2 is 0.0, not 0.05";
  // 1500 / 1000 is column 1 in row 0. Without a check against the row's width, the cell index 0 *
  // 1 + 1 would select the second record, which covers this very point and would move it.
  p = Corrected(1500, 100, 1);
  EXPECT_EQ(p.x, 1500) << "column 1 of a one-cell row";
  // Row 1, column 0 also gives index 1 * 1 + 0 = 1, so the rows need a check of their own.
  p = Corrected(500, 1500, 1);
  EXPECT_EQ(p.y, 1500) << "row 1 of a one-row table";
}
