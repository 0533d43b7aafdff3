// The card services the chart application reads: file-name helpers, the
// card type and volume of a slot, and the point-of-sale lake chart picture
// drawn on request.
#include <gtest/gtest.h>

#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel_access.h"
#include "kernel/l_cmdid.h"
#include "cardslot/cardslot_lib.h"
#include "pelvar_task_test.h"
#include "platform/dd_board.h"
#include "storage/dd_sd.h"
#include "storage/t_mmc.h"
#include "ui/u_file.h"

namespace {

U16 Rgb565(int r, int g, int b) { return (U16)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

// The pixel at (x, row from the top) of a bitmap.
U16 At(const BITMAP* b, int x, int row) {
  return g_raster::pu16Pixels(b)[row * (int)b->__u32PixelWidthOfBuffer + x];
}

}  // namespace

TEST(CardFileNames, ExtensionCheck) {
  struct Case {
    const char* name;
    const char* ext;
    BOOLEAN match;
  } cases[] = {
      {"ABC.NV2", "NV2", TRUE},   {"abc.nv2", "NV2", TRUE},  {"ABC.NV2", "nv2", TRUE},
      {"ABC.NV2", "BP2", FALSE},  {"ABCNV2", "NV2", FALSE},  {".NV2", "NV2", TRUE},
      {"NV2", "NV2", FALSE},      {"ABC.NV2", "", FALSE},    {"", "NV2", FALSE},
      {"A.B.NV2", "NV2", TRUE},   {"A.NV2.X", "NV2", FALSE}, {"X.AP", "AP", TRUE},
      {nullptr, "NV2", FALSE},    {"A.NV2", nullptr, FALSE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U_FILE_bCheckExtension(c.name, c.ext), c.match) << (c.name ? c.name : "(null)") << " " << c.ext;
}

TEST(CardFileNames, ComposedNamesAndDeviceFoldersFitTheirTexts) {
  const std::string base = pelvar_test_base();
  struct Case {
    const char* device;
    U32 unit;
    std::string expected;  // "" : refused
  } cases[] = {
      {"mmc", 0, "/mnt/mmc0/"},
      {"mmc", 1, "/mnt/mmc1/"},
      {"mvn", 0, base + "/"},
      {"mvn", 2, base + "/data2/"},
      {"nand", 1, base + "/nand1/"},
      {"mmc", 10, ""},
  };
  for (const Case& c : cases) {
    char* pc = U_FILE_psCreateDeviceName(c.device, c.unit);
    if (c.expected.empty()) {
      EXPECT_EQ(pc, nullptr) << c.device << c.unit;
      continue;
    }
    ASSERT_NE(pc, nullptr) << c.device << c.unit;
    EXPECT_EQ(std::string(pc), c.expected);
    EXPECT_GE(H_MEMORY_mapOfBlock(pc), 1) << "a heap text the caller frees";
    H_MEMORY_vFree(pc);
  }
  char* pc = U_FILE_psComposeFileName("/mnt/mmc1/", "MAROVIA/CHARTS/");
  ASSERT_NE(pc, nullptr);
  EXPECT_STREQ(pc, "/mnt/mmc1/MAROVIA/CHARTS/");
  H_MEMORY_vFree(pc);
  const std::string root(100, 'r');
  pc = U_FILE_psComposeFileName(root.c_str(), std::string(26, 'n').c_str());
  ASSERT_NE(pc, nullptr) << "126 characters and the terminator fit";
  EXPECT_EQ(strlen(pc), 126u);
  H_MEMORY_vFree(pc);
  EXPECT_EQ(U_FILE_psComposeFileName(root.c_str(), std::string(27, 'n').c_str()), nullptr);
  EXPECT_EQ(U_FILE_psComposeFileName(nullptr, "x"), nullptr);
}

TEST(CardFileNames, IsolatedName) {
  struct Case {
    const char* full;
    const char* name;
  } cases[] = {
      {"/mnt/mmc1/MAROVIA/CHARTS/T.NV2", "T.NV2"}, {"T.NV2", "T.NV2"}, {"/mnt/mmc1/", ""}, {"", ""}, {"/x", "x"},
  };
  for (const Case& c : cases) {
    char out[64];
    memset(out, 'Z', sizeof out);
    U_FILE_vIsolateFileName(c.full, out);
    EXPECT_STREQ(out, c.name) << c.full;
  }
  char small[4];
  U_FILE_vIsolateFileName("/mnt/LONGNAME.NV2", small, sizeof small);
  EXPECT_STREQ(small, "LON") << "cut to the buffer";
}

TEST(CardSlots, TypeAndVolumeFollowTheMountedCard) {
  const std::string base = pelvar_test_base();
  std::filesystem::create_directories(base + "/board/dev");
  DD_BOARD_vPrepare();
  DD_SD_vInit();
  EXPECT_EQ(DD_SD_eReadCardType(0), NO_CARD_PRESENT);
  EXPECT_EQ(T_MMC_eReadMMCCardType(1), NO_CARD_PRESENT);
  VOL_INFO vol{1, 1, 1};
  EXPECT_FALSE(T_MMC_bGetVolumeInfoFromDeviceIndex(1, &vol));
  EXPECT_EQ(vol.u32TotalKB, 0u);
  // A folder at the mount point is no card: cards come through their slot.
  std::filesystem::create_directories(base + "/board/mnt/mmc0/x");
  EXPECT_EQ(DD_SD_eReadCardType(0), NO_CARD_PRESENT);
  std::filesystem::remove_all(base + "/board/mnt/mmc0/x");
  ASSERT_TRUE(cardslot::Insert(base + "/board", 1, {}, nullptr));
  ASSERT_TRUE(DD_SD_bInitCard(1));
  EXPECT_EQ(DD_SD_eReadCardType(0), NO_CARD_PRESENT);
  EXPECT_EQ(DD_SD_eReadCardType(1), SD_CARD_PRESENT);
  EXPECT_EQ(T_MMC_eReadMMCCardType(1), SD_CARD_PRESENT);
  EXPECT_EQ((int)SD_CARD_PRESENT, 3);
  EXPECT_EQ(DD_SD_eReadCardType(2), NO_CARD_PRESENT);
  EXPECT_EQ(DD_SD_eCardType(1), SD_CARD_PRESENT);
  EXPECT_EQ(T_MMC_vFindMMCSlot(1), 1u);
  ASSERT_TRUE(T_MMC_bGetVolumeInfoFromDeviceIndex(1, &vol));
  EXPECT_GT(vol.u32TotalKB, 0u);
  EXPECT_LE(vol.u32FreeKB, vol.u32TotalKB);
  EXPECT_GT(vol.u32BytesPerBlock, 0u);
  EXPECT_FALSE(T_MMC_bGetVolumeInfoFromDeviceIndex(2, &vol));
  DD_SD_vUmount(1);
  EXPECT_EQ(DD_SD_eReadCardType(1), NO_CARD_PRESENT);
  // A file where the folder should be is no card.
  std::filesystem::remove_all(base + "/board/mnt/mmc0");
  FILE* f = fopen((base + "/board/mnt/mmc0").c_str(), "w");
  if (f) fclose(f);
  EXPECT_EQ(DD_SD_eReadCardType(0), NO_CARD_PRESENT);
  EXPECT_FALSE(T_MMC_bGetVolumeInfoFromDeviceIndex(0, &vol));
}

class LakePicture : public PelvarDatabaseTest {};

TEST_F(LakePicture, CommandDrawsTheLakeChartPictureOverColour34) {
  const COLOR fill = Rgb565(255, 0, 255);
  COLOR_vSetColorTableSection(34, 1, &fill);
  struct Case {
    U32 width, height;
  } sizes[] = {{800, 600}, {1024, 768}, {400, 300}};
  for (const Case& s : sizes) {
    std::vector<U16> pixels((size_t)s.width * s.height, 0);
    BITMAP* bmp = G_BUFFERS_pCreateBitmap(s.width, s.height, nullptr, pixels.data());
    auto* msg = static_cast<MSG_LOAD_TARNWRIGHT_IMAGE*>(H_MEMORY_pvMalloc(sizeof(MSG_LOAD_TARNWRIGHT_IMAGE)));
    memset(msg, 0, sizeof *msg);
    msg->header.Cmd = CMD_ID_LOAD_TARNWRIGHT_IMAGE;
    msg->pBitmap = bmp;
    T_MMC_vHandleMessage(&msg->header);
    H_MEMORY_vFree(msg);
    // The picture stands at the bitmap's right, 30 pixels up in a bitmap
    // over 629 pixels high, at its bottom otherwise; a narrower or lower
    // bitmap shows the picture's right or top part.
    const int xoff = s.width < 912 ? (int)s.width - 800 : 112;
    const int yoff = s.height > 629 ? 30 : (int)s.height - 600;
    // The bitmap pixel (x, row from the top) of picture pixel (px, prow).
    const auto seen = [&](int px, int prow, COLOR want) {
      const int x = xoff + px, row = (int)s.height - 1 - (yoff + 599 - prow);
      if (x < 0 || row < 0 || x >= (int)s.width || row >= (int)s.height) return;
      EXPECT_EQ(At(bmp, x, row), want) << s.width << " picture " << px << ", " << prow;
    };
    // Land in the corners, deep water in the lake's middle, the ramp marker
    // on the west shore (the picture's own colours).
    seen(2, 2, Rgb565(222, 214, 170));
    seen(799, 599, Rgb565(222, 214, 170));
    seen(400, 330, Rgb565(45, 110, 185));
    seen(138, 322, Rgb565(200, 40, 40));
    seen(790, 5, Rgb565(222, 214, 170));
    if (s.width > 912) {
      EXPECT_EQ(At(bmp, 50, 300), fill) << "colour 34 left of the picture";
      EXPECT_EQ(At(bmp, 1000, 300), fill) << "colour 34 right of the picture";
      EXPECT_EQ(At(bmp, 500, 10), fill) << "colour 34 above the picture";
      EXPECT_EQ(At(bmp, 500, 760), fill) << "colour 34 below the picture";
    }
    bmp->pBuffer = nullptr;
    G_BUFFERS_vFreeBitmap(bmp);
  }
  // No bitmap: nothing happens.
  MSG_LOAD_TARNWRIGHT_IMAGE none{};
  none.header.Cmd = CMD_ID_LOAD_TARNWRIGHT_IMAGE;
  T_MMC_vHandleMessage(&none.header);
}

// A card's navigation files wait behind a navigation under way; a unit that
// has never navigated (no "INIP" yet) is asked at once.
class CardImportHold : public PelvarDatabaseTest {};

TEST_F(CardImportHold, OnlyANavigationUnderWayHoldsTheImportBack) {
  EXPECT_FALSE(T_MMC_bNavigationHoldsImport()) << "no navigation yet";
  struct Case {
    U32 u32Position;
    BOOLEAN bHeld;
  } cases[] = {{1, TRUE}, {0, FALSE}, {3, TRUE}};
  for (const Case& c : cases) {
    H_DATABASE_bUpdateEverythingU32(FCID("INIP"), c.u32Position, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
    EXPECT_EQ(T_MMC_bNavigationHoldsImport(), c.bHeld) << c.u32Position;
  }
}
