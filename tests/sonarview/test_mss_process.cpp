// The rotating unit's pings through the processing task into the 360
// picture: the position word of the descriptor (step in bits 16 to 31,
// steps per ping in bits 0 to 6, clockwise in bit 7) places each beam, and
// the drawn picture shows the echoes at their bearings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "common/datadict.h"
#include "graphics/g_pixel.h"
#include "kernel/l_gen.h"
#include "mss_frame.h"
#include "sonar/process_task_test.h"
#include "platform/dd_standin.h"
#include "sonar/s_depth.h"
#include "sonar/t_n_process.h"
#include "sonar/t_n_process_acc.h"
#include "sonar/u_ping.h"
#include "sonarview/t_n_history_mss.h"
#include "sonarview/t_n_history_windows.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {


class MssFromProcessing : public ProcessTaskTest {
 protected:
  void SetUp() override {
    ProcessTaskTest::SetUp();
    // The unit sweeps full turns and both beams go to the 360 picture.
    H_DATABASE_bUpdateEverythingU32(FCID("YSPL"), FULL_SWEEP, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("SSPB"), 3, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
    PumpProcessTask();
    T_N_HISTORY_vResetPPIStore();
    T_N_HISTORY_vResetPPIDisplay();
    T_N_PROCESS_vClearMssBuffer();
    for (U32 i = 0; i < 256; i++) SweepscanGrayScaleTable.acColor[i] = static_cast<COLOR>(i ? 0x8000 | i : 0);
    SonarViewInfo.Window[4].u32UpperSample = 0;
    SonarViewInfo.Window[4].u32LowerSample = 2000;
    s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
  }
  void TearDown() override {
    s_bMSSDeployed = s_bMSSConnected = FALSE;
    ProcessTaskTest::TearDown();
  }
  // A ping of the rotating unit's beam with an echo 600 samples out.
  static void Send(BEAM beam, U16 step, U32 f, bool cw) {
    PING_DESCRIPTOR* p = U_PING_pGetDescriptorNoWait();
    ASSERT_NE(p, nullptr);
    p->Beam = beam;
    p->u8TransmitCycles = 8;
    p->u32NumberOfSamples = 2000;
    p->u32SamplePeriodMicroSeconds = PING_SAMPLE_PERIOD_US;
    p->u32TransmitFrequencyHertz = 455000;
    p->u8Transducer = 16;
    p->bIsLocal = FALSE;
    p->u32PPIPositionInfo = (static_cast<U32>(step) << 16) | (cw ? 0x80u : 0u) | (f & 0x7F);
    std::memset(p->pu8RawSonarData, 0, PING_MAX_SAMPLES);
    std::memset(p->pu8RawSonarData + 600, 250, 40);
    PING_MESSAGE m{};
    m.Header.Cmd = CMD_ID_SONAR_PROCESS_PING;
    m.pReturnDescriptor = p;
    T_N_PROCESS_bHandleMessage(&m.Header);
    PumpProcessTask();
  }
  static bool RowHasEcho(U32 row) {
    for (U32 i = 0; i < PPI_ROW_SAMPLES; i++)
      if (s_aPPIColorData[row][i] != 0) return true;
    return false;
  }
  static std::vector<U32> RowsWithEcho() {
    std::vector<U32> v;
    for (U32 r = 0; r < PPI_STEPS; r++)
      if (RowHasEcho(r)) v.push_back(r);
    return v;
  }
};

TEST_F(MssFromProcessing, ThePositionWordPlacesEachBeam) {
  struct Case {
    BEAM beam;
    U16 step;
    U32 f;
    std::vector<U32> rows;
  } cases[] = {
      {2, 400, 1, {400}},
      {3, 400, 1, {1200}},
      {2, 0xFFFF, 1, {1599}},          // the word's step read as a signed -1
      {2, 10, 3, {10, 11, 12}},
  };
  for (const Case& c : cases) {
    Send(c.beam, c.step, c.f, true);  // the noise filter passes an echo seen twice
    T_N_HISTORY_vResetPPIStore();
    Send(c.beam, c.step, c.f, true);
    EXPECT_EQ(RowsWithEcho(), c.rows) << int(c.beam) << " " << c.step;
  }
  EXPECT_EQ(U_PING_u32FreeDescriptors(), PING_POOL_SIZE);
}

TEST_F(MssFromProcessing, DrawnPictureShowsTheEchoesAtTheirBearings) {
  s_bMSSDeployed = s_bMSSConnected = TRUE;
  for (U16 s = 390; s <= 410; s++) Send(2, s, 1, true);  // right
  for (U16 s = 190; s <= 210; s++) Send(3, s, 1, true);  // beam 3: half a turn on, 1000 (down and left)
  MssFrame f;
  BITMAP& b = f.b;
  WINDOW_SPECIFICATION ws{};
  ws.currentLayer = SONAR_PPI_DISPLAY_VIEW_PRIORITY;
  ws.drawWindow = {0, 599, 799, 0};
  T_N_HISTORY_vDrawPPIDisplay(&b, &ws);
  s_bMSSSweepLineHide = TRUE;
  T_N_HISTORY_vDrawPPIDisplay(&b, &ws);
  const S32 cx = s_PPIDisplayDescriptor.CenterX, cy = s_PPIDisplayDescriptor.CenterY;
  U32 right = 0, downLeft = 0, other = 0;
  for (S32 y = 0; y < 600; y++)
    for (S32 x = 0; x < 800; x++) {
      const COLOR c = f.at(x, y);
      if (!(c & 0x8000) || c == 0xFFFF) continue;  // echoes only
      const double bearing = std::fmod(std::atan2(x - cx, y - cy) * 180.0 / M_PI + 360.0, 360.0);
      if (std::fabs(bearing - 90.0) < 3.0) right++;
      else if (std::fabs(bearing - 225.0) < 3.0) downLeft++;
      else other++;
    }
  EXPECT_GT(right, 10u);
  EXPECT_GT(downLeft, 10u);
  EXPECT_EQ(other, 0u);
}

}  // namespace
