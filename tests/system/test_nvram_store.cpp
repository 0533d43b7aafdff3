// The NVRAM store: slot layout and byte offsets, walks, virgin detection,
// files written in place by earlier software, unusable and unreadable files,
// refused ids, the data blocks, scratching, the way files are created and
// the store's lock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "nvram_in_place.h"
#include "pelvar_test.h"
#include "system/h_nvram.h"

namespace {

// Fills a complete entry. In the read tests the value put in beforehand is a marker: it differs
// from what the store should return, so a read that succeeds without filling the entry in is
// noticed.
NVR_ENTRY Entry(FOURCHARID id, U32 v) {
  NVR_ENTRY e;
  e.id = id;
  e.data = DB_VALUE_U32(v);
  return e;
}

// Reads four bytes as a little-endian number, the byte order the store files are checked in. Going
// through U8 first keeps a byte of 0x80 or more from being sign-extended into the higher bytes.
// The caller must make sure that off + 3 lies inside the string, which is why the size of a file
// is asserted before its contents are looked at.
U32 LE(const std::string& s, size_t off) {
  return (U32)(U8)s[off] | ((U32)(U8)s[off + 1] << 8) | ((U32)(U8)s[off + 2] << 16) | ((U32)(U8)s[off + 3] << 24);
}

// Gives each test the base directory the store works in and removes it afterwards. The helpers
// reach the files directly, past the store's interface, so a test can compare what the store
// answers with the bytes on disk, or put files there before the store opens them.
class NvramStore : public ::testing::Test {
 protected:
  void SetUp() override { m_dir = pelvar_test_base(); }
  void TearDown() override {
    // The overload with an error code does not throw, so a directory that is already gone or
    // cannot be removed does not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  std::string File(const char* name) const { return pelvar_test_read(m_dir + "/" + name); }
  void WriteFile(const char* name, const std::string& data) const {
    // The stream is a temporary and is closed at the end of this statement, so the data has left
    // the stream's buffer before the next line lets the store open the file. Binary mode keeps the
    // bytes as given.
    std::ofstream(m_dir + "/" + name, std::ios::binary) << data;
  }
  static BOOLEAN Store(const char* id, U32 v) {
    NVR_ENTRY e = Entry(FCID_of(id), v);
    return H_NVRAM_bWriteFCID(&e);
  }
  // Builds an id from a string at run time, for the tables that hold their ids as text. The first
  // character goes into the lowest byte, which must agree with FCID, since ids made both ways are
  // compared with each other. The string needs at least four characters.
  static FOURCHARID FCID_of(const char* s) {
    return (U32)(U8)s[0] | ((U32)(U8)s[1] << 8) | ((U32)(U8)s[2] << 16) | ((U32)(U8)s[3] << 24);
  }
  std::string m_dir;
};

// An S id counts its last three characters in base 36, digits before capital letters. "SSS2" has S
// = 28, so 28 * 1296 + 28 * 36 + 2 = 37298, and "SZZZ" is the last one with 36 * 36 * 36 - 1 =
// 46655. "NVER", "CREV" and "FFST" follow directly after. Changing any of these numbers would make
// existing files be read as other settings.
TEST_F(NvramStore, SlotsOfIds) {
  EXPECT_EQ(H_NVRAM_u32Slot(FCID("SSS2")), 37298u);
  EXPECT_EQ(H_NVRAM_u32Slot(FCID("S000")), 0u);
  EXPECT_EQ(H_NVRAM_u32Slot(FCID("S001")), 1u);
  EXPECT_EQ(H_NVRAM_u32Slot(FCID("SAAA")), 13330u);
  EXPECT_EQ(H_NVRAM_u32Slot(FCID("SZZZ")), 46655u);
  EXPECT_EQ(H_NVRAM_u32Slot(FCID("Sa-z")), NVR_NO_SLOT);  // would share slot 0 with "S000"
  EXPECT_EQ(H_NVRAM_u32Slot(FCID("S00a")), NVR_NO_SLOT);
  EXPECT_EQ(H_NVRAM_u32Slot(FCID("NVER")), 46656u);
  EXPECT_EQ(H_NVRAM_u32Slot(FCID("CREV")), 46657u);
  EXPECT_EQ(H_NVRAM_u32Slot(FCID("FFST")), 46658u);
  EXPECT_EQ(H_NVRAM_u32Slot(FCID("FKTM")), NVR_NO_SLOT);
  EXPECT_EQ(H_NVRAM_u32Slot(FCID("CNVR")), NVR_NO_SLOT);
}

// Checks the layout in bytes for one setting. Slot 37298 has its value at 4 * 37298 = 149192 and
// its status bit in word 37298 / 32 = 1165, bit 37298 % 32 = 18. With 46659 slots the values take
// 4 * 46659 = 186636 bytes, and the bits take 1459 words, which is 5836 bytes.
TEST_F(NvramStore, SettingLandsAtItsByteOffsetAndBit) {
  // With no mask, the mode a file is created with is the mode it gets. A file created as 0666
  // would show up as such in the check below instead of being trimmed to 0644 by the usual mask.
  umask(0);
  EXPECT_EQ(H_NVRAM_eInit(), STATE_VIRGIN);
  ASSERT_TRUE(Store("SSS2", 0x11223344));
  // The store is not closed or saved before this call, so the state has to reflect the setting
  // held in memory: one stored value is enough to turn a virgin store into an active one.
  EXPECT_EQ(H_NVRAM_eInit(), STATE_ACTIVE);
  H_NVRAM_vFlashWriteBack();
  const std::string entries = File("nvr_entries.dat");
  const std::string bits = File("nvr_statbit.dat");
  ASSERT_EQ(entries.size(), 186636u);
  ASSERT_EQ(bits.size(), 5836u);
  EXPECT_EQ(LE(entries, 149192), 0x11223344u);
  // The lowest byte of 0x11223344 comes first in the file. This is checked on the raw byte, apart
  // from the helper that assembles the number.
  EXPECT_EQ((U8)entries[149192], 0x44);
  EXPECT_EQ(LE(bits, 4 * 1165), 1u << 18);
  for (size_t w = 0; w < 1459; w++)
    if (w != 1165) {
      ASSERT_EQ(LE(bits, 4 * w), 0u) << w;
    }
  // Files are 0644 whatever the creator's umask.
  struct stat st;
  ASSERT_EQ(stat((m_dir + "/nvr_entries.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // The work folder sits under the board root, inside the base directory.
  EXPECT_TRUE(std::filesystem::is_directory(m_dir + "/board/tmp/pelvar"));
}

TEST_F(NvramStore, SettingsSurviveARestartOfTheStore) {
  Store("SSS2", 7);
  Store("NVER", (U32)-8);
  Store("FFST", 3);
  H_NVRAM_vFlashWriteBack();
  // Closing drops the opened store, so the values read below have to come from the files. Without
  // it a save that wrote nothing could go unnoticed.
  H_NVRAM_vClose();
  EXPECT_EQ(H_NVRAM_eInit(), STATE_ACTIVE);
  NVR_ENTRY e = Entry(FCID("SSS2"), 0);
  ASSERT_TRUE(H_NVRAM_bGetItemByID(&e));
  EXPECT_EQ(e.data.u32Val, 7u);
  // Reads the same slots by other routes: header row 0 is "NVER", and number 46658 is the slot of
  // "FFST". Both have to fill in the id as well, because the caller did not ask by id. The -8 was
  // stored as the U32 0xFFFFFFF8 and comes back through the signed member.
  ASSERT_TRUE(H_NVRAM_bReadUnitHeaderEntry(0, &e));
  EXPECT_EQ(e.id, FCID("NVER"));
  EXPECT_EQ(e.data.s32Val, -8);
  ASSERT_TRUE(H_NVRAM_bGetItemByNumber(46658, &e));
  EXPECT_EQ(e.id, FCID("FFST"));
  EXPECT_EQ(e.data.u32Val, 3u);
}

// The save pass's comparison: held exactly when a read by id gives that value.
TEST_F(NvramStore, HoldsAnswersAsAReadByIdWould) {
  Store("SSS2", 7);
  Store("S000", 9);
  Store("NVER", (U32)-8);
  Store("FFST", 3);
  // The cases with value 0 matter most: "SAAA" has a slot but was never written, so it must not
  // count as holding 0. "Sa-z" asks for 9, the value of "S000", so an id wrongly mapped to slot 0
  // would be reported as held.
  const struct {
    const char* id;
    U32 value;
    bool held;
  } cases[] = {
      {"SSS2", 7, true},       {"SSS2", 8, false}, {"SAAA", 0, false}, {"CNVR", 0, false},
      {"NVER", (U32)-8, true}, {"FFST", 3, true},  {"FQXZ", 0, false},
      {"Sa-z", 9, false},  // no slot of its own
  };
  std::vector<NVR_ENTRY> entries;
  for (const auto& c : cases) entries.push_back(Entry(FCID_of(c.id), c.value));
  BOOLEAN held[std::size(cases)];
  H_NVRAM_vHolds(entries.data(), (U32)entries.size(), held);
  for (size_t i = 0; i < std::size(cases); i++) {
    SCOPED_TRACE(cases[i].id);
    EXPECT_EQ(held[i] != FALSE, cases[i].held);
    // Works on a copy, because a failed read overwrites the id and value of the entry it is given.
    // The read's result is tested first, so the overwritten value of a failed read is not
    // compared.
    NVR_ENTRY e = entries[i];
    const bool read = H_NVRAM_bGetItemByID(&e) && e.data.RawData == entries[i].data.RawData;
    EXPECT_EQ(held[i] != FALSE, read);
  }
}

// A failed read leaves all ones in both id and value, so a caller that ignores the result does not
// go on with its old value of 5. Number 46659 is the first one past the last slot, "FFST" at
// 46658.
TEST_F(NvramStore, UnwrittenAndForeignIdsReadAsFailures) {
  NVR_ENTRY e = Entry(FCID("SSS2"), 5);
  EXPECT_FALSE(H_NVRAM_bGetItemByID(&e));
  EXPECT_EQ(e.id, (FOURCHARID)-1);
  EXPECT_EQ(e.data.RawData, 0xFFFFFFFFu);
  e = Entry(FCID("CNVR"), 5);
  EXPECT_FALSE(H_NVRAM_bGetItemByID(&e));
  EXPECT_EQ(e.id, (FOURCHARID)-1);
  EXPECT_FALSE(std::filesystem::exists(m_dir + "/nvr_statbit.dat"));  // no file touched
  EXPECT_FALSE(H_NVRAM_bReadUnitHeaderEntry(14, &e));  // a free row
  EXPECT_EQ(e.id, (FOURCHARID)-1);
  EXPECT_FALSE(H_NVRAM_bReadUnitHeaderEntry(20, &e));
  EXPECT_FALSE(H_NVRAM_bGetItemByNumber(46659, &e));
}

TEST_F(NvramStore, IdsWithoutSlotAreRefusedAndSlotZeroIsKept) {
  ASSERT_TRUE(Store("S000", 1234));
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(Store("FQXZ", 99));
  EXPECT_FALSE(Store("CNVR", 98));
  EXPECT_FALSE(Store("S0-0", 97));
  const std::string log = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("FQXZ has no slot"), std::string::npos) << log;
  NVR_ENTRY e = Entry(FCID("S000"), 0);
  ASSERT_TRUE(H_NVRAM_bGetItemByID(&e));
  EXPECT_EQ(e.data.u32Val, 1234u);
  e = Entry(FCID("FQXZ"), 0);
  EXPECT_FALSE(H_NVRAM_bGetItemByID(&e));
}

// Terrain mode and the side image's readouts have no slot: they live in a
// file of their own, which leaves every slot of the setting files in place,
// comes back after a restart and follows the slots in the F walk.
TEST_F(NvramStore, MenuSettingsWithoutSlotSurviveARestart) {
  ASSERT_TRUE(Store("S000", 1234));
  ASSERT_TRUE(Store("FFST", 4));
  H_NVRAM_vFlashWriteBack();
  const std::string entriesBefore = File("nvr_entries.dat"), bitsBefore = File("nvr_statbit.dat");
  EXPECT_FALSE(std::filesystem::exists(m_dir + "/nvr_menu.dat"));  // nothing to keep yet
  ASSERT_TRUE(Store("FKTM", 1));
  ASSERT_TRUE(Store("FKRO", 0));
  // This save has only settings without a slot to add. The two slot files are compared byte for
  // byte with their contents from before, and the new file holds one 8-byte record for each
  // setting: id, then value, in the order they were stored. "FKRO" is stored as 0 and still gets a
  // record, so a kept 0 differs from a setting that was never written.
  H_NVRAM_vFlashWriteBack();
  EXPECT_EQ(File("nvr_entries.dat"), entriesBefore);
  EXPECT_EQ(File("nvr_statbit.dat"), bitsBefore);
  const std::string menu = File("nvr_menu.dat");
  ASSERT_EQ(menu.size(), 16u);
  EXPECT_EQ(LE(menu, 0), FCID("FKTM"));
  EXPECT_EQ(LE(menu, 4), 1u);
  EXPECT_EQ(LE(menu, 8), FCID("FKRO"));
  EXPECT_EQ(LE(menu, 12), 0u);
  EXPECT_FALSE(std::filesystem::exists(m_dir + "/nvr_menu.dat.new"));

  H_NVRAM_vClose();
  EXPECT_EQ(H_NVRAM_eInit(), STATE_ACTIVE);
  NVR_ENTRY e = Entry(FCID("FKTM"), 0);
  ASSERT_TRUE(H_NVRAM_bGetItemByID(&e));
  EXPECT_EQ(e.data.u32Val, 1u);
  std::vector<std::pair<FOURCHARID, U32>> f;
  // The walk ends at the first index that returns failure, and the entry is looked at only after
  // success. The slot entry "FFST" comes first, then the records in file order.
  for (U32 i = 0; H_NVRAM_bReadFEntry(i, &e); i++) f.push_back({e.id, e.data.u32Val});
  const std::vector<std::pair<FOURCHARID, U32>> wantF = {{FCID("FFST"), 4}, {FCID("FKTM"), 1}, {FCID("FKRO"), 0}};
  EXPECT_EQ(f, wantF);
  EXPECT_FALSE(H_NVRAM_bReadFEntry(3, &e));  // a finished walk stays finished

  // "FKRO" is held as 0 and asked for as 1, so the comparison has to look at the value and not
  // just at whether the id is present.
  const NVR_ENTRY asked[] = {Entry(FCID("FKTM"), 1), Entry(FCID("FKRO"), 1)};
  BOOLEAN held[2];
  H_NVRAM_vHolds(asked, 2, held);
  EXPECT_TRUE(held[0]);
  EXPECT_FALSE(held[1]);

  // Erasing the store takes them too.
  ASSERT_TRUE(H_NVRAM_bScratchNVR(NVR_SCRATCH_CODE1, NVR_SCRATCH_CODE2));
  EXPECT_FALSE(std::filesystem::exists(m_dir + "/nvr_menu.dat"));
  e = Entry(FCID("FKTM"), 0);
  EXPECT_FALSE(H_NVRAM_bGetItemByID(&e));
}

// The file is outside input: unknown ids and a part record are skipped, an
// oversized file is kept aside.
TEST_F(NvramStore, MenuFileOfOtherSoftwareIsReadAsFarAsItGoes) {
  // Builds one record as the store writes it: four bytes of id, then four bytes of value, each
  // with the lowest byte first.
  auto rec = [](FOURCHARID id, U32 v) {
    std::string r(8, '\0');
    for (int i = 0; i < 4; i++) {
      r[i] = (char)(id >> (8 * i));
      r[4 + i] = (char)(v >> (8 * i));
    }
    return r;
  };
  // The file is 8 + 8 + 3 = 19 bytes long: an unknown id, a usable record and the start of a
  // third. Reading must go on past the first and stop before the last. The entry below starts with
  // 7, so the 0 it ends with can only have come from the file.
  WriteFile("nvr_menu.dat", rec(FCID("FQXZ"), 5) + rec(FCID("FKRO"), 0) + std::string("\x01\x02\x03", 3));
  NVR_ENTRY e = Entry(FCID("FKRO"), 7);
  ASSERT_TRUE(H_NVRAM_bGetItemByID(&e));
  EXPECT_EQ(e.data.u32Val, 0u);
  e = Entry(FCID("FKTM"), 7);
  EXPECT_FALSE(H_NVRAM_bGetItemByID(&e));
  // The store has to be closed before the file is exchanged, as it would otherwise answer from
  // what it has already read. No test step opens it again explicitly; the next read does that.
  H_NVRAM_vClose();
  WriteFile("nvr_menu.dat", std::string(4096, 'x'));
  e = Entry(FCID("FKRO"), 7);
  EXPECT_FALSE(H_NVRAM_bGetItemByID(&e));
  EXPECT_TRUE(std::filesystem::exists(m_dir + "/nvr_menu.dat.old.1"));
  ASSERT_TRUE(Store("FKRO", 1));
  H_NVRAM_vFlashWriteBack();
  EXPECT_EQ(File("nvr_menu.dat"), rec(FCID("FKRO"), 1));
}

// The settings are stored out of order on purpose. Their slots are 1 for "S001", 13330 for "SAAA",
// 37298 for "SSS2", 46656 for "NVER" and 46658 for "FFST", and each walk has to follow these
// numbers, not the order of writing.
TEST_F(NvramStore, WalksComeInSlotOrder) {
  Store("SSS2", 1);
  Store("SAAA", 2);
  Store("S001", 3);
  Store("FFST", 4);
  Store("NVER", 5);
  std::vector<std::pair<FOURCHARID, U32>> s, f;
  NVR_ENTRY e;
  for (U32 i = 0; H_NVRAM_bReadSEntry(i, &e); i++) s.push_back({e.id, e.data.u32Val});
  for (U32 i = 0; H_NVRAM_bReadFEntry(i, &e); i++) f.push_back({e.id, e.data.u32Val});
  const std::vector<std::pair<FOURCHARID, U32>> wantS = {{FCID("S001"), 3}, {FCID("SAAA"), 2}, {FCID("SSS2"), 1}};
  const std::vector<std::pair<FOURCHARID, U32>> wantF = {{FCID("NVER"), 5}, {FCID("FFST"), 4}};
  EXPECT_EQ(s, wantS);
  EXPECT_EQ(f, wantF);
  // Index 0 starts a new walk.
  ASSERT_TRUE(H_NVRAM_bReadSEntry(0, &e));
  EXPECT_EQ(e.id, FCID("S001"));
}

TEST_F(NvramStore, FilesWrittenInPlaceAreReadUpToTheirLength) {
  using nvram_in_place::Write;
  // Earlier software wrote "NVER" first and "FFST" never: its values file
  // ends at "NVER" (186,628 bytes) or at "CREV" (186,632).
  struct Case {
    const char* name;
    bool bCrev;          // "CREV" written too
    long valuesLength;   // cut the values file to this length (-1: as written)
    long bitsLength;     // cut the bit map to this length (-1: as written)
    size_t wantValues;   // length of the values file as written
    bool bNver, bSss2;   // expected readable
  };
  // A value is readable only if its bit is in the bit map and all four of its bytes are in the
  // values file. Cut at 149194, the file has two of the four bytes of "SSS2" and nothing of
  // "NVER". A bit map of 4 * 1166 bytes still has word 1165 for "SSS2" but not word 1458, where
  // the bit of "NVER" is.
  const Case cases[] = {
      {"ends at NVER", false, -1, -1, 186628, true, true},
      {"ends at CREV", true, -1, -1, 186632, true, true},
      {"CREV's bit beyond the end of the values", true, 186628, -1, 186632, true, true},
      {"values end in the middle of SSS2", false, 149194, -1, 186628, false, false},
      {"bit map ends after SSS2's word", false, -1, 4 * 1166, 186628, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    H_NVRAM_vClose();
    std::filesystem::remove(m_dir + "/nvr_entries.dat");
    std::filesystem::remove(m_dir + "/nvr_statbit.dat");
    ASSERT_TRUE(Write(m_dir, "NVER", (U32)-8));
    ASSERT_TRUE(Write(m_dir, "SSS2", 7));
    ASSERT_TRUE(Write(m_dir, "S001", 3));
    if (c.bCrev) {
      ASSERT_TRUE(Write(m_dir, "CREV", 5));
    }
    // The length follows from the highest slot written: "NVER" ends at 4 * 46656 + 4 = 186628, and
    // "CREV" four bytes later. Checking this before the cuts makes sure that the helper really
    // produced the short files this test is about.
    ASSERT_EQ(File("nvr_entries.dat").size(), c.wantValues);
    ASSERT_EQ(File("nvr_statbit.dat").size(), 5836u);
    if (c.valuesLength >= 0) std::filesystem::resize_file(m_dir + "/nvr_entries.dat", c.valuesLength);
    if (c.bitsLength >= 0) std::filesystem::resize_file(m_dir + "/nvr_statbit.dat", c.bitsLength);

    EXPECT_EQ(H_NVRAM_eInit(), STATE_ACTIVE);
    NVR_ENTRY e = Entry(FCID("S001"), 0);
    ASSERT_TRUE(H_NVRAM_bGetItemByID(&e));
    EXPECT_EQ(e.data.u32Val, 3u);
    e = Entry(FCID("SSS2"), 0);
    EXPECT_EQ(H_NVRAM_bGetItemByID(&e), c.bSss2 ? TRUE : FALSE);
    if (c.bSss2) {
      EXPECT_EQ(e.data.u32Val, 7u);
    }
    e = Entry(FCID("NVER"), 0);
    EXPECT_EQ(H_NVRAM_bGetItemByID(&e), c.bNver ? TRUE : FALSE);
    // In the third case "CREV" was written but its value was then cut off, so it counts as absent
    // although its bit is still set.
    const bool bCrev = c.bCrev && c.valuesLength < 0;
    e = Entry(FCID("CREV"), 0);
    EXPECT_EQ(H_NVRAM_bGetItemByID(&e), bCrev ? TRUE : FALSE);
    if (bCrev) {
      EXPECT_EQ(e.data.u32Val, 5u);
    }
    e = Entry(FCID("FFST"), 0);
    EXPECT_FALSE(H_NVRAM_bGetItemByID(&e));

    // A save writes the layout's full files and keeps every value.
    ASSERT_TRUE(Store("SABC", 9));
    H_NVRAM_vFlashWriteBack();
    EXPECT_EQ(File("nvr_entries.dat").size(), 186636u);
    EXPECT_EQ(File("nvr_statbit.dat").size(), 5836u);
    H_NVRAM_vClose();
    EXPECT_EQ(H_NVRAM_eInit(), STATE_ACTIVE);
    e = Entry(FCID("S001"), 0);
    ASSERT_TRUE(H_NVRAM_bGetItemByID(&e));
    EXPECT_EQ(e.data.u32Val, 3u);
    e = Entry(FCID("SSS2"), 0);
    EXPECT_EQ(H_NVRAM_bGetItemByID(&e), c.bSss2 ? TRUE : FALSE);
    // The saved file is now long enough to cover the slot of "CREV". A bit kept from the cut-off
    // file would make it readable with a value nobody stored, so the save must not carry such a
    // bit over.
    e = Entry(FCID("CREV"), 0);
    EXPECT_EQ(H_NVRAM_bGetItemByID(&e), bCrev ? TRUE : FALSE);
    e = Entry(FCID("SABC"), 0);
    ASSERT_TRUE(H_NVRAM_bGetItemByID(&e));
    EXPECT_EQ(e.data.u32Val, 9u);
    for (const auto& f : std::filesystem::directory_iterator(m_dir))
      EXPECT_EQ(f.path().filename().string().find(".old."), std::string::npos) << f.path();
  }
}

TEST_F(NvramStore, UnusableFilesGiveAVirginStoreAndAreKeptAside) {
  struct Case {
    const char* name;
    long valuesLength, bitsLength;  // -1: no such file
    size_t clearBitBytes;           // bit-map bytes cleared at its start
    bool bKeepValues, bKeepBits;    // renamed aside
  };
  // In the fourth case 400 bytes of values cover slots 0 to 99, while clearing 100 bytes of the
  // bit map removes bits 0 to 799, so no set bit has a value behind it. An empty bit map has
  // nothing worth keeping and is not set aside, but values found next to it are.
  const Case cases[] = {
      {"values longer than the layout", 186640, 5836, 0, true, true},
      {"bit map longer than the layout", 186636, 5840, 0, true, true},
      {"bit map without values", -1, 5836, 0, false, true},
      {"bit map whose bits all lie beyond the values", 400, 5836, 100, true, true},
      {"values without a bit map", 186636, -1, 0, true, false},
      {"values beside an empty bit map", 186636, 0, 0, true, false},
      {"an empty bit map alone", -1, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    H_NVRAM_vClose();
    for (const auto& f : std::filesystem::directory_iterator(m_dir))
      if (f.path().filename().string().rfind("nvr_", 0) == 0) std::filesystem::remove(f.path());
    std::string values, bits;
    if (c.valuesLength >= 0) {
      // The values are all 0x11 bytes and the bits all ones, so if any part of the rejected files
      // were used, "S001" would be readable in the cases that leave its bit set. The contents are
      // also what the copies set aside are compared with.
      values = std::string((size_t)c.valuesLength, '\x11');
      WriteFile("nvr_entries.dat", values);
    }
    if (c.bitsLength >= 0) {
      bits = std::string((size_t)c.bitsLength, '\xFF');
      for (size_t i = 0; i < c.clearBitBytes; i++) bits[i] = 0;
      WriteFile("nvr_statbit.dat", bits);
    }
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(H_NVRAM_eInit(), STATE_VIRGIN);
    const std::string log = ::testing::internal::GetCapturedStdout();
    NVR_ENTRY e = Entry(FCID("S001"), 0);
    EXPECT_FALSE(H_NVRAM_bGetItemByID(&e));
    // The first save of the new store replaces neither file.
    ASSERT_TRUE(Store("SSS2", 7));
    H_NVRAM_vFlashWriteBack();
    EXPECT_EQ(File("nvr_entries.dat").size(), 186636u);
    EXPECT_EQ(File("nvr_entries.dat.old.1"), c.bKeepValues ? values : "");
    EXPECT_EQ(File("nvr_statbit.dat.old.1"), c.bKeepBits ? bits : "");
    if (c.bKeepValues) {
      EXPECT_NE(log.find("nvr_entries.dat cannot be used, kept as"), std::string::npos) << log;
    }
  }

  // A file set aside never replaces one set aside before.
  H_NVRAM_vClose();
  WriteFile("nvr_statbit.dat.old.1", "earlier");
  WriteFile("nvr_statbit.dat", std::string(5840, '\x22'));
  // With the name ending in 1 taken, the next free number has to be used, and the earlier file
  // keeps its contents.
  EXPECT_EQ(H_NVRAM_eInit(), STATE_VIRGIN);
  EXPECT_EQ(File("nvr_statbit.dat.old.1"), "earlier");
  EXPECT_EQ(File("nvr_statbit.dat.old.2"), std::string(5840, '\x22'));
}

// A file that cannot be read may still hold good settings, so this state differs from a virgin
// store: reads and writes are refused, and a save changes nothing on disk. Each case first saves a
// working store, moves one file away and puts something unreadable in its place.
TEST_F(NvramStore, UnreadableFilesAreLeftAsTheyAre) {
  const std::string victim = m_dir + "/victim";
  struct Case {
    const char* name;
    const char* file;
    std::function<void(const std::string&)> make;
  };
  // The FIFO has no writer, so an ordinary blocking open for reading would wait for ever. The
  // store has to get past it without hanging.
  const Case cases[] = {
      {"bit map is a link", "nvr_statbit.dat",
       [&](const std::string& p) { std::filesystem::create_symlink(victim, p); }},
      {"values are a link", "nvr_entries.dat",
       [&](const std::string& p) { std::filesystem::create_symlink(victim, p); }},
      {"bit map is a directory", "nvr_statbit.dat",
       [](const std::string& p) { std::filesystem::create_directory(p); }},
      {"values are a FIFO", "nvr_entries.dat", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    H_NVRAM_vClose();
    std::filesystem::remove_all(m_dir + "/nvr_entries.dat");
    std::filesystem::remove_all(m_dir + "/nvr_statbit.dat");
    ASSERT_TRUE(Store("NVER", (U32)-8));
    ASSERT_TRUE(Store("SSS2", 7));
    H_NVRAM_vFlashWriteBack();
    H_NVRAM_vClose();
    const std::string path = m_dir + "/" + c.file;
    std::filesystem::rename(path, victim);
    const std::string kept = pelvar_test_read(victim);
    c.make(path);
    // symlink_status looks at the entry itself and not at what it points to. A link that had been
    // replaced by a regular file would otherwise look unchanged.
    const auto type = std::filesystem::symlink_status(path).type();

    EXPECT_EQ(H_NVRAM_eInit(), STATE_UNREADABLE);
    NVR_ENTRY e = Entry(FCID("SSS2"), 0);
    EXPECT_FALSE(H_NVRAM_bGetItemByID(&e));
    EXPECT_FALSE(Store("SSS2", 8));
    H_NVRAM_vFlashWriteBack();
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), type);
    EXPECT_EQ(pelvar_test_read(victim), kept);
    for (const auto& f : std::filesystem::directory_iterator(m_dir))
      EXPECT_EQ(f.path().filename().string().find(".old."), std::string::npos) << f.path();

    // Once the file can be read again, so can the store.
    std::filesystem::remove_all(path);
    std::filesystem::rename(victim, path);
    EXPECT_EQ(H_NVRAM_eInit(), STATE_ACTIVE);
    e = Entry(FCID("SSS2"), 0);
    ASSERT_TRUE(H_NVRAM_bGetItemByID(&e));
    EXPECT_EQ(e.data.u32Val, 7u);
  }
}

TEST_F(NvramStore, SymbolicLinksAreNotFollowed) {
  const std::string victim = m_dir + "/victim";
  std::ofstream(victim) << "keep";
  // The links sit at the temporary names a save writes to before it renames. Opening such a name
  // without care would overwrite the file the link points to, so "keep" must survive both the
  // setting save and the block save.
  std::filesystem::create_symlink(victim, m_dir + "/nvr_entries.dat.new");
  std::filesystem::create_symlink(victim, m_dir + "/sonar.dat.new");
  Store("SSS2", 7);
  H_NVRAM_vFlashWriteBack();
  SONAR_DATA_BLOCK b = {};
  EXPECT_TRUE(H_NVRAM_bWriteSonarData(&b));
  EXPECT_EQ(pelvar_test_read(victim), "keep");
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(m_dir + "/nvr_entries.dat")));
  EXPECT_EQ(File("nvr_entries.dat").size(), 186636u);
  // A store file that is itself a link is not read through, nor replaced.
  H_NVRAM_vClose();
  std::filesystem::remove(m_dir + "/nvr_statbit.dat");
  std::filesystem::create_symlink(victim, m_dir + "/nvr_statbit.dat");
  EXPECT_EQ(H_NVRAM_eInit(), STATE_UNREADABLE);
  EXPECT_TRUE(std::filesystem::is_symlink(m_dir + "/nvr_statbit.dat"));
  EXPECT_EQ(pelvar_test_read(victim), "keep");
}

TEST_F(NvramStore, DataBlocks) {
  SONAR_DATA_BLOCK s;
  PERSONALIZATION_DATA_BLOCK p;
  EXPECT_FALSE(H_NVRAM_bReadSonarData(&s));
  EXPECT_FALSE(H_NVRAM_bReadPersonalizationData(&p));
  for (int i = 0; i < 254; i++) s.au16Data[i] = (U16)(i * 3);
  for (int i = 0; i < 126; i++) p.au16Data[i] = (U16)(1000 + i);
  ASSERT_TRUE(H_NVRAM_bWriteSonarData(&s));
  ASSERT_TRUE(H_NVRAM_bWritePersonalizationData(&p));
  EXPECT_EQ(File("sonar.dat").size(), 508u);
  EXPECT_EQ(File("personal.dat").size(), 252u);
  SONAR_DATA_BLOCK s2 = {};
  PERSONALIZATION_DATA_BLOCK p2 = {};
  ASSERT_TRUE(H_NVRAM_bReadSonarData(&s2));
  ASSERT_TRUE(H_NVRAM_bReadPersonalizationData(&p2));
  EXPECT_EQ(std::memcmp(&s, &s2, sizeof s), 0);
  EXPECT_EQ(std::memcmp(&p, &p2, sizeof p), 0);
  U8 raw[252];
  // Block 1 is the personalization data, 252 bytes. The length passed in has to match exactly: 100
  // is refused instead of giving a partial copy, and so is block number 4.
  ASSERT_TRUE(H_NVRAM_bReadBlock(1, raw, sizeof raw));
  EXPECT_EQ(std::memcmp(raw, &p, sizeof raw), 0);
  EXPECT_FALSE(H_NVRAM_bReadBlock(1, raw, 100));
  EXPECT_FALSE(H_NVRAM_bReadBlock(4, raw, sizeof raw));
  // The two setting files by number go through the store's image.
  std::vector<U8> bits(5836, 0);
  // Bit 18 is in the third byte of the little-endian word, which holds bits 16 to 23, at position
  // 18 - 16 = 2, hence 0x04.
  bits[4 * 1165 + 2] = 0x04;  // bit 18 of word 1165: "SSS2"
  std::vector<U8> values(186636, 0);
  values[149192] = 9;
  // Block 3 is the values file and block 2 the bit map. Once both are written the setting can be
  // read by id, and the bit map is on disk without a call to H_NVRAM_vFlashWriteBack.
  ASSERT_TRUE(H_NVRAM_bWriteBlock(3, values.data(), (U32)values.size()));
  ASSERT_TRUE(H_NVRAM_bWriteBlock(2, bits.data(), (U32)bits.size()));
  NVR_ENTRY e = Entry(FCID("SSS2"), 0);
  ASSERT_TRUE(H_NVRAM_bGetItemByID(&e));
  EXPECT_EQ(e.data.u32Val, 9u);
  EXPECT_EQ(File("nvr_statbit.dat"), std::string(bits.begin(), bits.end()));
  // A block file of the wrong size reads as missing.
  WriteFile("sonar.dat", std::string(600, 'x'));
  EXPECT_FALSE(H_NVRAM_bReadSonarData(&s2));
}

TEST_F(NvramStore, ScratchNeedsBothGuardCodes) {
  Store("SSS2", 7);
  H_NVRAM_vFlashWriteBack();
  SONAR_DATA_BLOCK s = {};
  H_NVRAM_bWriteSonarData(&s);
  // Each code is tried alone. A refused call must leave the files in place, so their sizes are
  // checked before the call with both codes.
  EXPECT_FALSE(H_NVRAM_bScratchNVR(NVR_SCRATCH_CODE1, 0));
  EXPECT_FALSE(H_NVRAM_bScratchNVR(0, NVR_SCRATCH_CODE2));
  EXPECT_EQ(File("nvr_entries.dat").size(), 186636u);
  EXPECT_EQ(File("sonar.dat").size(), 508u);
  EXPECT_TRUE(H_NVRAM_bScratchNVR(NVR_SCRATCH_CODE1, NVR_SCRATCH_CODE2));
  for (const char* f : {"nvr_entries.dat", "nvr_statbit.dat", "sonar.dat", "personal.dat"})
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/" + f)) << f;
  EXPECT_EQ(H_NVRAM_eInit(), STATE_VIRGIN);
  NVR_ENTRY e = Entry(FCID("SSS2"), 0);
  EXPECT_FALSE(H_NVRAM_bGetItemByID(&e));
}

TEST_F(NvramStore, BaseThatIsNoDirectoryIsAHardwareFailure) {
  const std::string file = m_dir + "/plainfile";
  std::ofstream(file) << "x";
  // TearDown works from m_dir and not from this variable, so the directory is still removed
  // although the store now looks elsewhere.
  setenv("PELVAR_CWD", file.c_str(), 1);
  EXPECT_EQ(H_NVRAM_eInit(), STATE_HARDWARE_FAILURE);
}

TEST_F(NvramStore, EraseAndRecheckFromAnotherTaskMeetWholeImages) {
  // One task replaces the whole values image, generation after generation;
  // another erases and re-checks the store as the factory test does; a
  // third copies the image out. Each copy is one image: all zero (erased)
  // or all one generation.
  ASSERT_EQ(H_NVRAM_eInit(), STATE_VIRGIN);
  // The generation is stored in a single byte, so the count has to stay below 256. At 256 the byte
  // would wrap to 0 and a written image would look like an erased one.
  constexpr int kRounds = 150;
  std::atomic<bool> writing{true};
  std::atomic<int> torn{0};
  std::thread writer([&] {
    std::vector<U8> values(NVR_ENTRIES_BYTES);
    for (int g = 1; g <= kRounds; g++) {
      // Marks the lowest byte of every 4-byte value with the generation; the other bytes stay 0.
      // The copying loop compares just these bytes with the first, so parts of two images in one
      // copy show up as a difference.
      for (size_t i = 0; i < values.size(); i += 4) values[i] = (U8)g;
      H_NVRAM_bWriteBlock(3, values.data(), (U32)values.size());
    }
    // Ends the loops of both other tasks, so it has to come after the last write. They run as long
    // as the writer does, whatever the speed of the machine.
    writing = false;
  });
  std::thread eraser([&] {
    while (writing) {
      H_NVRAM_bScratchNVR(NVR_SCRATCH_CODE1, NVR_SCRATCH_CODE2);
      H_NVRAM_eInit();
    }
  });
  std::vector<U8> copy(NVR_ENTRIES_BYTES);
  while (writing) {
    // A copy may fail while the store is erased or being opened again. That is no torn image, so
    // the buffer is not examined and the loop tries again.
    if (!H_NVRAM_bReadBlock(3, copy.data(), (U32)copy.size())) continue;
    for (size_t i = 4; i < copy.size(); i += 4)
      if (copy[i] != copy[0]) {
        torn++;
        break;
      }
  }
  writer.join();
  eraser.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
