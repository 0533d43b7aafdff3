// File-system helpers: the directory walk, file helpers, removal and the
// sync thread.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "kernel/h_memory.h"
#include "kernel/l_clock.h"
#include "kernel/l_fs.h"
#include "kernel/l_gen.h"
#include "kernel/l_mem.h"
#include "kernel/l_mutex.h"
#include "pelvar_test.h"

namespace fs = std::filesystem;

namespace {

// Exercises the file-system helpers against real files in a directory that is made for each test
// and removed after it. SetUp stores that directory in m_dir, Path and Write build names and
// contents beneath it, and the standard library prepares the state that the FS_ and LS_ calls are
// then checked against. The directory walk is also checked for returning its heap record. The sync
// test runs on real time, so its sleeps and polling limits follow the pace of the flushing thread.
class Files : public ::testing::Test {
 protected:
  void SetUp() override { m_dir = pelvar_test_base(); }
  void TearDown() override {
    // With an error code passed, remove_all reports a failure there instead of throwing out of
    // TearDown.
    std::error_code ec;
    fs::remove_all(m_dir, ec);
  }
  std::string Path(const std::string& name) const { return m_dir + "/" + name; }
  void Write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  std::string m_dir;
};

}  // namespace

TEST_F(Files, WalkGivesEntriesWithFullNamesSizesAndFlags) {
  std::string d = Path("walk");
  fs::create_directory(d);
  Write(d + "/ten.txt", "0123456789");
  fs::create_directory(d + "/sub");

  ERC freeBefore = -1;
  PELVAR_DIR* dir = FS_OpenDir(d.c_str());
  ASSERT_NE(dir, nullptr);
  // Counted while the record is already out, so closing must raise the figure by exactly one.
  freeBefore = L_MEM_Available(H_MEMORY_mapOfBlock(dir));
  // The second pass proves that FS_RewindDir restarts a walk that had reached its end.
  for (int pass = 0; pass < 2; ++pass) {
    // A set, because the order in which a directory yields its entries is not fixed.
    std::set<std::string> seen;
    for (int i = 0; i < 2; ++i) {
      PELVAR_DIRENT* e = FS_ReadDir(dir);
      ASSERT_NE(e, nullptr) << pass << " " << i;
      char name[256] = {};
      // Starts at a value neither branch expects, so a call that leaves attr unwritten fails.
      U8 attr = 99;
      FS_DirEnt2Name(e, name);
      FS_DirEnt2Attr(e, &attr);
      seen.insert(name);
      EXPECT_EQ(std::string(e->full_name), d + "/" + name);
      if (std::string(name) == "ten.txt") {
        EXPECT_EQ(attr, 0);
        EXPECT_EQ(FS_DirEnt2Size(e), 10u);
      } else {
        EXPECT_EQ(attr, FS_ATTR_DIRECTORY);
      }
    }
    EXPECT_EQ(seen, (std::set<std::string>{"ten.txt", "sub"}));
    // Null after two entries also shows that "." and ".." are not handed out.
    EXPECT_EQ(FS_ReadDir(dir), nullptr);
    FS_RewindDir(dir);
  }
  // Looked up before the close, while dir is still an allocated block.
  MAP map = H_MEMORY_mapOfBlock(dir);
  FS_CloseDir(dir);
  EXPECT_EQ(L_MEM_Available(map), freeBefore + 1) << "the record goes back to the heap";

  EXPECT_EQ(FS_OpenDir(Path("missing").c_str()), nullptr);
  EXPECT_EQ(FS_OpenDir(nullptr), nullptr);
  EXPECT_EQ(FS_ReadDir(nullptr), nullptr);
  FS_CloseDir(nullptr);
  FS_RewindDir(nullptr);
}

TEST_F(Files, NamesBeyondTheRecordsAreRefusedOrSkipped) {
  // Keeps the filler lengths below positive: with 149 characters, the 200-character path still
  // gets a name of 50.
  ASSERT_LT(m_dir.size(), 150u);
  // A directory name of 255 characters fits; one of 256 does not.
  std::string d255 = m_dir + "/" + std::string(255 - m_dir.size() - 1, 'a');
  // The 1 is the slash: a base of 20 characters takes 235 letters, and 20 + 1 + 235 = 256.
  std::string d256 = m_dir + "/" + std::string(256 - m_dir.size() - 1, 'b');
  ASSERT_EQ(d255.size(), 255u);
  fs::create_directory(d255);
  fs::create_directory(d256);
  PELVAR_DIR* dir = FS_OpenDir(d255.c_str());
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(FS_ReadDir(dir), nullptr);
  FS_CloseDir(dir);
  EXPECT_EQ(FS_OpenDir(d256.c_str()), nullptr);

  // Entries whose full path would not fit are skipped; the others come.
  std::string d = m_dir + "/" + std::string(200 - m_dir.size() - 1, 'c');
  ASSERT_EQ(d.size(), 200u);
  fs::create_directory(d);
  // 200 for the directory, 1 for the slash and 54 for the name make 255.
  std::string fits = std::string(54, 'f');     // full path of 255 characters
  std::string tooLong = std::string(55, 'e');  // 256
  Write(d + "/short", "s");
  Write(d + "/" + fits, "f");
  Write(d + "/" + tooLong, "e");
  Write(d + "/" + std::string(60, 'g'), "g");
  dir = FS_OpenDir(d.c_str());
  ASSERT_NE(dir, nullptr);
  std::set<std::string> seen;
  while (PELVAR_DIRENT* e = FS_ReadDir(dir)) {
    char name[256] = {};
    FS_DirEnt2Name(e, name);
    seen.insert(name);
    EXPECT_LT(strlen(e->full_name), 256u);
  }
  FS_CloseDir(dir);
  EXPECT_EQ(seen, (std::set<std::string>{"short", fits}));
}

TEST_F(Files, AttributesSizesAndEndOfFile) {
  Write(Path("ten"), "0123456789");
  Write(Path("empty"), "");
  fs::create_directory(Path("dir"));
  EXPECT_EQ(FS_GetFileAttributes(Path("ten").c_str()), 0);
  EXPECT_EQ(FS_GetFileAttributes(Path("dir").c_str()), FS_ATTR_DIRECTORY);
  EXPECT_EQ(FS_GetFileAttributes(Path("nothing").c_str()), FS_ATTR_MISSING);
  EXPECT_EQ(FS_GetFileAttributes(nullptr), FS_ATTR_MISSING);

  FILE* f = fopen(Path("ten").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // An offset in mid-file shows that FS_GetFileSize puts the position back after measuring.
  fseek(f, 3, SEEK_SET);
  EXPECT_EQ(FS_GetFileSize(f), 10u);
  EXPECT_EQ(ftell(f), 3);
  fseek(f, 9, SEEK_SET);  // at the last byte
  EXPECT_EQ(LS_feof(f), 0);
  EXPECT_EQ(ftell(f), 9);
  EXPECT_EQ(fgetc(f), '9');
  // Standard feof would need a failed read first; LS_feof answers 1 as soon as the position
  // reaches the end.
  EXPECT_EQ(LS_feof(f), 1);
  EXPECT_EQ(LS_fclose(f), 0);
  EXPECT_EQ(FS_GetFileSize(nullptr), 0xFFFFFFFFu);

  f = fopen(Path("empty").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(LS_feof(f), 1);
  EXPECT_EQ(FS_GetFileSize(f), 0u);
  fclose(f);
}

TEST_F(Files, RemoveReportsTheRealResult) {
  Write(Path("gone"), "x");
  EXPECT_EQ(FS_Remove(Path("gone").c_str()), 0);
  EXPECT_FALSE(fs::exists(Path("gone")));
  EXPECT_EQ(FS_Remove(Path("gone").c_str()), -1) << "a failed removal is not reported as success";
  fs::create_directory(Path("full"));
  Write(Path("full/inside"), "x");
  // A directory that still has contents is refused, and the file in it survives.
  EXPECT_EQ(FS_Remove(Path("full").c_str()), -1);
  EXPECT_TRUE(fs::exists(Path("full/inside")));
}

TEST_F(Files, SyncThreadFoldsRequestsIntoOneFlushPerPass) {
  LS_sync_vInit();
  LS_sync_vInit();  // a second start changes nothing
  L_CLOCK_Sleep(1500);
  EXPECT_EQ(LS_u32SyncCount(), 0u) << "nothing requested, nothing flushed";

  // Only LS_fclose is called here, so closing a file is itself what requests the sync; three
  // closes end in one flush.
  for (int i = 0; i < 3; ++i) {
    FILE* f = fopen(Path("f" + std::to_string(i)).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("data", f);
    EXPECT_EQ(LS_fclose(f), 0);
  }
  // Polls for up to 30 seconds (3000 x 10 ms), so a slow machine delays the test rather than
  // failing it.
  for (int i = 0; i < 3000 && LS_u32SyncCount() == 0; ++i) L_CLOCK_Sleep(10);
  EXPECT_EQ(LS_u32SyncCount(), 1u) << "the flush comes about a second after the request";

  // A request during the five-second rest waits for the next pass.
  LS_sync();
  // Two seconds end well inside the five-second rest, so the count must still be 1.
  L_CLOCK_Sleep(2000);
  EXPECT_EQ(LS_u32SyncCount(), 1u);
  for (int i = 0; i < 3000 && LS_u32SyncCount() < 2; ++i) L_CLOCK_Sleep(10);
  EXPECT_EQ(LS_u32SyncCount(), 2u);
}

TEST_F(Files, StorageDriverEntriesAnswerTrivially) {
  EXPECT_EQ(FS__MMC_Init(0), -1);
  EXPECT_EQ(FS__MMC_CheckStatus(1), -1);
  EXPECT_EQ(FS_X_OS_GetDate(), 0);
  EXPECT_EQ(FS_X_OS_GetTime(), 0);
  EXPECT_EQ(FS_X_OS_Init(), 0);
  EXPECT_EQ(FS_X_OS_Exit(), 0);
  FS_X_OS_Lock(3);
  // The lock shows up as an owner on RES_FS_FOP; 0 after the unlock means nobody holds it.
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_FS_FOP), 70);
  FS_X_OS_Unlock(3);
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_FS_FOP), 0);
}
