// The sonar display's reactions to its settings: tables, redraws, water,
// units, side beams, beam choice and palettes. Values that other units and
// card scripts write outside their range are taken in range or ignored.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "common/db_msg.h"
#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "sonar/t_n_process.h"
#include "sonarview/s_grayscale.h"
#include "sonarview/sonarview_test.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_palette.h"
#include "sonarview/t_n_history_windows.h"

namespace {

class SonarReactions : public SonarViewTest {
 protected:
  void SetUp() override {
    SonarViewTest::SetUp();
    setS32("CVEW", SONAR_VIEW_PRIORITY);
    setS32("CCST", STATE_NORMAL_RUN);
    setU32("YST1", 10);
    g_sHistorySettings = HISTORY_SETTINGS{};
    HISTORY_SETTINGS& h = g_sHistorySettings;
    h.au32TransducerSelect[0] = h.au32TransducerSelect[1] = 10;
    h.u8FullScreenSensitivity200kHz = 10;
    h.unitsDepth = U_METRES;
    h.fMinDepthRangeDifference = 3.0f;
    h.u32SideBeamView = SIDE_BEAM_BOTH;
    h.u32BeamSelect = 1;
    h.u32UnZoomedWidth = 400;
    vSetupSonarWindows();
  }
  // One notice to the task, as the database sends it.
  static void Notice(const char (&id)[5], U32 v) {
    MESSAGE_NEW_DATA m{};
    m.FourCharId = FCID(id);
    m.dbValue.u32Val = v;
    m.bValid = TRUE;
    T_N_HISTORY_vHandleNewData(&m);
  }
  static void ClearRedraws() {
    for (SONAR_WINDOW& w : SonarViewInfo.Window) w.bTriggerTotalScreenUpdate = FALSE;
    while (L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 0) == 0) {
    }
  }
  // Every window rebuilds and the screen was asked to redraw.
  static bool Redrawn() {
    bool all = true;
    for (const SONAR_WINDOW& w : SonarViewInfo.Window) all = all && w.bTriggerTotalScreenUpdate;
    const bool signalled = L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 0) == 0;
    return all && signalled;
  }
};

}  // namespace

TEST_F(SonarReactions, EachSettingHasItsEffect) {
  const HISTORY_SETTINGS& h = g_sHistorySettings;
  struct Case {
    const char* what;
    char id[5];
    U32 value;
    bool redraw;
    std::function<void()> check;
  } cases[] = {
      {"sensitivity: a new 2D table", "SSS2", 20, true,
       [] {
         GRAYSCALE_TABLE t{};
         S_GRAYSCALE_vRecalulateGrayScaleTable(&t, 20, 10, 10, (POST_PROCESS_MODE)g_sHistorySettings.BottomView,
                                               g_sHistorySettings.u8PallorbarLevel, 0);
         EXPECT_EQ(memcmp(t.acColor, StandardBeamGrayScaleTable.acColor, sizeof t.acColor), 0);
       }},
      {"the same 2D transducer: nothing", "YST1", 10, false, [] {}},
      {"fresh water", "YSWA", 0, true, [] { EXPECT_EQ(g_u32SpeedOfSoundInWater, 1463u); }},
      {"salt water", "YSWA", 1, true, [] { EXPECT_EQ(g_u32SpeedOfSoundInWater, 1500u); }},
      {"feet: 10 ft", "YUDP", U_FEET, true, [&] { EXPECT_NEAR(h.fMinDepthRangeDifference, 3.048f, 1e-4); }},
      {"fathoms: 2 fathoms", "YUDP", U_FATHOMS, true,
       [&] { EXPECT_NEAR(h.fMinDepthRangeDifference, 3.6576f, 1e-4); }},
      {"an unknown unit is ignored", "YUDP", 99, false,
       [&] {
         EXPECT_EQ(h.unitsDepth, U_FATHOMS);
         EXPECT_NEAR(h.fMinDepthRangeDifference, 3.6576f, 1e-4);
       }},
      {"metres: 3 m", "YUDP", U_METRES, true, [&] { EXPECT_FLOAT_EQ(h.fMinDepthRangeDifference, 3.0f); }},
      {"right side only", "SSWV", 2, true, [&] { EXPECT_EQ(h.u32SideBeamView, 2u); }},
      {"no side view is ignored", "SSWV", 0, false, [&] { EXPECT_EQ(h.u32SideBeamView, 2u); }},
      {"side view 9 is both sides", "SSWV", 9, true, [&] { EXPECT_EQ(h.u32SideBeamView, 3u); }},
      {"beam choice 3 is both", "YSSV", 3, true, [&] { EXPECT_EQ(h.u32BeamSelect, 4u); }},
      {"beam choice 7 is both", "YSSV", 7, true, [&] { EXPECT_EQ(h.u32BeamSelect, 4u); }},
      {"no third beam: 200 kHz, no new layout", "YSSV", 2, false, [&] { EXPECT_EQ(h.u32BeamSelect, 1u); }},
      {"imaging palette 3", "SSSC", 3, true,
       [] {
         COLOR c[PALETTE_ENTRIES];
         COLOR_vFetchColorTableSection(PALETTE_IMAGING_FIRST, PALETTE_ENTRIES, c);
         EXPECT_EQ(memcmp(c, T_N_HISTORY_pcImagingPalette(3), sizeof c), 0);
       }},
      {"imaging palette 9 is ignored", "SSSC", 9, false,
       [] {
         COLOR c[PALETTE_ENTRIES];
         COLOR_vFetchColorTableSection(PALETTE_IMAGING_FIRST, PALETTE_ENTRIES, c);
         EXPECT_EQ(memcmp(c, T_N_HISTORY_pcImagingPalette(3), sizeof c), 0);
       }},
      {"Plumbscan palette 0 is ignored", "SDSC", 0, false, [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearRedraws();
    char id[5];
    memcpy(id, c.id, 5);
    Notice(id, c.value);
    EXPECT_EQ(Redrawn(), c.redraw);
    c.check();
  }
}

// The layout takes the beam choice and the side beams in range too.
TEST_F(SonarReactions, LayoutTakesChoicesInRange) {
  struct {
    U32 yssv, sswv;
    U8 beam;
    U32 side;
  } cases[] = {{3, 9, 4, 3}, {7, 0, 4, 3}, {1, 1, 1, 1}, {4, 2, 4, 2}};
  for (const auto& c : cases) {
    setU32("YSSV", c.yssv);
    setU32("SSWV", c.sswv);
    SONAR_LAYOUT l{};
    vReadSonarLayout(&l);
    EXPECT_EQ(l.u8BeamSelect, c.beam) << c.yssv;
    EXPECT_EQ(l.u32SideBeamView, c.side) << c.sswv;
  }
}
