// The card services navigation calls: the card a navigation folder is
// written to (slot order, a read-only or full card
// passed over, names that would leave the card refused), and the snapshot
// found by the waypoint it was taken at.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "graphics/g_buffers.h"
#include "kernel/h_memory.h"
#include "navdata/t_nav_data.h"
#include "pelvar_task_test.h"
#include "platform/dd_board.h"
#include "storage/t_mmc_nav.h"
#include "ui/u_file.h"
#include "system/h_database.h"

namespace fs = std::filesystem;

namespace {

std::string Take(char* p) {
  std::string s = p != nullptr ? p : "(null)";
  if (p != nullptr) H_MEMORY_vFree(p);
  return s;
}

// The card slots where the board layer puts them for this process.
std::string Slot(int n) { return DD_BOARD_sPath(n == 0 ? "/mnt/mmc0" : "/mnt/mmc1"); }

class CardNav : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    for (int n : {0, 1}) {
      std::error_code ec;
      fs::remove_all(Slot(n), ec);
      fs::create_directories(Slot(n));
      T_MMC_vSetCardFlags((U32)n, CARD_PRESENT_FLAG | CARD_WRITE_ENABLED);
    }
    T_MMC_vInvalidateThumbnailList();
  }
  void TearDown() override {
    std::error_code ec;
    for (int n : {0, 1}) fs::permissions(Slot(n), fs::perms::owner_all, fs::perm_options::add, ec);
    T_MMC_vInvalidateThumbnailList();
    PelvarDatabaseTest::TearDown();
  }
};

}  // namespace

TEST_F(CardNav, FolderOnTheFirstUsableCard) {
  char wpts[] = "WPTS", snaps[] = "SNAPS";
  char* list[] = {wpts, snaps, nullptr};
  // No folder anywhere: made on slot 0.
  EXPECT_EQ(Take(T_MMC_pcDeviceMakeDirectory(list, nullptr)), "/mnt/mmc0/WPTS");
  EXPECT_TRUE(fs::is_directory(Slot(0) + "/WPTS"));
  // A listed folder that exists wins over making the first one.
  fs::remove(Slot(0) + "/WPTS");
  fs::create_directories(Slot(1) + "/SNAPS");
  EXPECT_EQ(Take(T_MMC_pcDeviceMakeDirectory(list, nullptr)), "/mnt/mmc1/SNAPS");
  // Slot 0 read-only: slot 1, even with the folder on slot 0.
  if (geteuid() != 0) {
    fs::create_directories(Slot(0) + "/WPTS");
    fs::permissions(Slot(0), fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(Take(T_MMC_pcDeviceMakeDirectory(list, nullptr)), "/mnt/mmc1/SNAPS");
  }
  // More than any card holds (1,199 files of 4 GiB): none.
  static U32 s_au32Many[1200];
  for (int k = 0; k < 1199; k++) s_au32Many[k] = 0xFFFFFFF0u;
  EXPECT_EQ(Take(T_MMC_pcDeviceMakeDirectory(list, s_au32Many)), "(null)");
  // Names that would leave the card.
  char up[] = "..", sub[] = "a/b";
  for (char* bad : {up, sub}) {
    char* one[] = {bad, nullptr};
    EXPECT_EQ(Take(T_MMC_pcDeviceMakeDirectory(one, nullptr)), "(null)") << bad;
  }
  // No card at all.
  fs::remove_all(Slot(0));
  fs::remove_all(Slot(1));
  EXPECT_EQ(Take(T_MMC_pcDeviceMakeDirectory(list, nullptr)), "(null)");
}

TEST_F(CardNav, SnapshotFoundByItsWaypoint) {
  H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), 4030779, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingS32(FCID("ILON"), -9350309, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_TIMEOUT_NEVER);
  // A capture at the boat's place, its thumbnail beside the picture.
  BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
  fs::create_directories(Slot(0) + "/SNAPSHOT");
  THUMBNAIL_FILE_HEADER header = {};
  header.WaypointValid = TRUE;
  header.Image_Waypoint.pt = POINT{-9350309, 4030779};
  ASSERT_TRUE(T_MMC_bWriteSnapshotFiles(b, "/mnt/mmc0/SNAPSHOT/S00001.PNG", "/mnt/mmc0/SNAPSHOT/S00001.DAT", &header));
  G_BUFFERS_vFreeFullScreenBitmap(b);
  const std::string name = "/mnt/mmc0/SNAPSHOT/S00001.PNG";
  // A thumbnail too short for its header on the other card is passed over,
  // and so is one at the place whose waypoint is not valid.
  {
    fs::create_directories(Slot(1) + "/SNAPSHOT");
    FILE* f = fopen((Slot(1) + "/SNAPSHOT/S00077.DAT").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("short", f);
    fclose(f);
    header.WaypointValid = FALSE;
    BITMAP* c = G_BUFFERS_pCreateFullScreenBitmap();
    ASSERT_TRUE(T_MMC_bWriteSnapshotFiles(c, nullptr, "/mnt/mmc0/SNAPSHOT/S00000.DAT", &header));
    G_BUFFERS_vFreeFullScreenBitmap(c);
  }
  T_MMC_vInvalidateThumbnailList();

  WAYPOINT* w = T_NAV_pGetWaypoint(5);
  ASSERT_NE(w, nullptr);
  const WAYPOINT saved = *w;
  w->u8Status = 1;
  w->pt = POINT{-9350309, 4030779};
  THUMBNAIL_HEADER_TYPE* p = T_MMC_pFindThumbNailInListByLocation(5);
  ASSERT_NE(p, nullptr);
  std::string thumbnail = name;  // the picture's thumbnail: the same name, ".DAT"
  thumbnail.replace(thumbnail.size() - 4, 4, ".DAT");
  EXPECT_EQ(std::string(p->sName), thumbnail);
  EXPECT_EQ(p->eType, THUMBNAIL_IMAGE_TYPE);
  ASSERT_NE(p->snapshot, nullptr);
  EXPECT_TRUE(p->snapshot->Header.WaypointValid);
  w->pt.x += 1;  // a metre off: not the place
  EXPECT_EQ(T_MMC_pFindThumbNailInListByLocation(5), nullptr);
  w->u8Status = 0;
  EXPECT_EQ(T_MMC_pFindThumbNailInListByLocation(5), nullptr) << "no waypoint in the slot";
  EXPECT_EQ(T_MMC_pFindThumbNailInListByLocation(0xFFFF), nullptr);
  *w = saved;
}

// The chooser's edge cases: an existing folder on slot 1 wins over making
// one on slot 0; a card that cannot take the sizes is passed over; a
// Marovia card alone is refused with its message once, then silently; an
// empty size list still needs one free block.
TEST_F(CardNav, ChooserEdgeCases) {
  char images[] = "IMAGES", snapshot[] = "SNAPSHOT";
  char* list[] = {snapshot, images, nullptr};
  fs::create_directories(Slot(1) + "/IMAGES");
  EXPECT_EQ(Take(T_MMC_pcDeviceMakeDirectory(list, nullptr)), "/mnt/mmc1/IMAGES");
  EXPECT_FALSE(fs::exists(Slot(0) + "/SNAPSHOT"));
  // Slot 0's file system cannot be asked: slot 1 takes the sized files.
  fs::remove_all(Slot(1) + "/IMAGES");
  fs::remove_all(Slot(0));
  static const U32 s_au32Small[] = {100000, 0};
  EXPECT_EQ(Take(T_MMC_pcDeviceMakeDirectory(list, s_au32Small)), "/mnt/mmc1/SNAPSHOT");
  fs::create_directories(Slot(0));
  // Both too full.
  static U32 s_au32Many[1200];
  for (int k = 0; k < 1199; k++) s_au32Many[k] = 0xFFFFFFF0u;
  EXPECT_EQ(Take(T_MMC_pcDeviceMakeDirectory(list, s_au32Many)), "(null)");
  // A Marovia card alone (not switch-protected).
  T_MMC_vSetCardFlags(0, CARD_PRESENT_FLAG | CARD_MAROVIA | CARD_MAROVIA_WP);
  T_MMC_vSetCardFlags(1, CARD_HARDWARE_WP | CARD_MAROVIA_WP);
  pelvar_test_clicks();
  EXPECT_EQ(Take(T_MMC_pcDeviceMakeDirectory(list, nullptr)), "(null)");
  EXPECT_EQ(T_MMC_eStatus(), MAROVIA_WRITE_DISABLE);
  EXPECT_EQ(pelvar_test_clicks(), "B");
  EXPECT_TRUE(T_MMC_u8CardFlags(0) & CARD_QUESTION_ASKED);
  EXPECT_EQ(Take(T_MMC_pcDeviceMakeDirectory(list, nullptr)), "(null)");
  EXPECT_EQ(T_MMC_eStatus(), SUCCESS) << "told once per insertion";
  EXPECT_EQ(pelvar_test_clicks(), "");
  EXPECT_FALSE(fs::exists(Slot(0) + "/SNAPSHOT"));
  // One free block more than the files need, an empty list too.
  static const U32 s_au32None[] = {0}, s_au32Two[] = {1, 513, 0};
  struct Case {
    unsigned long long free, block;
    const U32* sizes;
    BOOLEAN fits;
  } cases[] = {{0, 512, s_au32None, FALSE}, {1, 512, s_au32None, TRUE}, {1, 512, nullptr, TRUE},
               {3, 512, s_au32Two, FALSE},  {4, 512, s_au32Two, TRUE},  {100, 0, nullptr, FALSE}};
  for (const Case& c : cases) EXPECT_EQ(T_MMC_bBlocksFit(c.free, c.block, c.sizes), c.fits) << c.free;
}

// Volume sums: kilobytes in 64 bits, saturated; the raw form counts blocks.
TEST(CardVolume, KilobytesBeyondFourGibibytes) {
  struct Case {
    unsigned long long block, total, free;
    BOOLEAN raw;
    U32 totalKB, freeKB;
  } cases[] = {
      {4096, 1000, 10, FALSE, 4000, 40},
      {512, 16000000, 8000000, FALSE, 8000000, 4000000},          // 8 GB in 512-byte blocks
      {1536, 4000000, 3000000, FALSE, 6000000, 4500000},           // no multiple of 1024: 6 GB
      {32768, 200000000000ull, 1, FALSE, 0xFFFFFFFFu, 32},         // saturated
      {1536, 20000000000000ull, 0, FALSE, 0xFFFFFFFFu, 0},
      {512, 16000000, 8000000, TRUE, 16000000, 8000000},
  };
  for (const Case& c : cases) {
    VOL_INFO v{};
    T_MMC_vVolumeFromBlocks(c.block, c.total, c.free, c.raw, &v);
    EXPECT_EQ(v.u32BytesPerBlock, (U32)c.block);
    EXPECT_EQ(v.u32TotalKB, c.totalKB) << c.block << " x " << c.total;
    EXPECT_EQ(v.u32FreeKB, c.freeKB) << c.block << " x " << c.free;
  }
}
