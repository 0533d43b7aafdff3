// The platform set-up on a fresh board root.
#include <sys/stat.h>

#include "chart/t_chart_3d.h"
#include "chart/u_chart_cache.h"
#include "chartkit/gr_context.h"
#include "graphics/g_color.h"
#include "storage/dd_sd.h"
#include "app/h_platform.h"
#include "test_hw_support.h"

// This test does without the HwTest fixture, because H_PLATFORM_vSetup itself has to create the
// devices that the fixture would prepare. The base directory is therefore made and removed by
// hand.
TEST(HwPlatform, SetupPreparesTheBoardAndTheChartEngine) {
  std::string base = pelvar_test_base();
  // HwWrite does not create missing directories, so /dev must exist before the device file can be
  // put there.
  mkdir(HwBoard("/dev").c_str(), 0755);
  HwWrite("/dev/ainput0", "999\n");  // a device put in place beforehand stays
  H_PLATFORM_vSetup();
  struct stat st;
  for (const char* f : {"/dev/sonar0", "/dev/ainput2", "/dev/paddlewheel", "/dev/buzzer0", "/dev/input/event6",
                        "/sys/class/backlight/lcd-bl/brightness", "/mnt/mmc0", "/mnt/mmc1"})
    EXPECT_EQ(stat(HwBoard(f).c_str(), &st), 0) << f;
  EXPECT_EQ(HwRead("/dev/ainput0"), "999\n");
  EXPECT_EQ(DD_SD_eCardType(0), NO_CARD_PRESENT);
  EXPECT_EQ(DD_SD_eCardType(1), NO_CARD_PRESENT);
  EXPECT_TRUE(U_CHART_CACHE_bInitialised());
  // The pointers are compared, so the palette has to be that part of the colour table itself and
  // not a copy.
  EXPECT_EQ(gr_pGetColorPalette(), gCOLOR_pcolColorTable + 148);
  const char* names[] = {"Marovia06x09", "Marovia06x11", "Marovia09x15"};
  const SINT heights[] = {9, 11, 15};
  for (int slot = 0; slot < 3; slot++) {
    FONT* f = gr_pGetFont(slot);
    ASSERT_NE(f, nullptr) << slot;
    EXPECT_STREQ(reinterpret_cast<const char*>(f->FontDescr), names[slot]);
    EXPECT_EQ(f->PixHeight, heights[slot]);
    // One more than the bytes of all rows: a height of 9 with a RowSize of 2 would give 19.
    EXPECT_EQ(f->BlockSize, 1 + f->PixHeight * f->RowSize);
  }
  EXPECT_EQ(gr_pGetFont(3), nullptr);
  EXPECT_TRUE(T_CHART_3D_bImageToolkitReady());
  // A second set-up changes nothing that is there.
  H_PLATFORM_vSetup();
  EXPECT_EQ(HwRead("/dev/ainput0"), "999\n");
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
