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
#include "storage/u_file.h"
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
  BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
  char name[THUMBNAIL_NAME_SIZE] = "";
  ASSERT_TRUE(T_MMC_bSaveSnapshot(b, name));
  G_BUFFERS_vFreeFullScreenBitmap(b);
  // A thumbnail of the wrong size on the other card is passed over.
  {
    FILE* f = fopen((Slot(1) + "/S00077.DAT").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("short", f);
    fclose(f);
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
