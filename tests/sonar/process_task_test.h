// The processing task started on the test's thread in normal run, for the
// tests of what it does with the pings it is sent; its settings mirror goes
// back to the start-up values afterwards.
#pragma once

#include "pelvar_task_test.h"
#include "platform/dd_standin.h"
#include "sonar/s_depth.h"
#include "sonar/t_n_process.h"
#include "sonar/u_ping.h"
#include "system/h_database.h"
#include "system/u_convert.h"

// Hands what waits in the processing task's mailbox to its handler.
inline void PumpProcessTask() {
  pelvar_test_pump(M_PROCESS, [](GENERIC_MESSAGE* m) { T_N_PROCESS_bHandleMessage(m); });
}

class ProcessTaskTest : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    DD_STANDIN_vPrepare();
    U_CONVERT_vInitialiseConversionUtility();
    U_PING_vCreateDescriptorPool();
    S_DEPTH_vInit();
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    T_N_PROCESS_vStart();
    PumpProcessTask();
    pelvar_test_clicks();
  }
  void TearDown() override {
    g_ProcessSettings.u32SystemState = 0;
    g_ProcessSettings.bSonarEnabled = TRUE;
    g_ProcessSettings.bJiggingModeOn = FALSE;
    g_ProcessSettings.u32RefillAccumulatorBeams = 0;
    g_ProcessSettings.u32PlaybackMode = 0;
    g_ProcessSettings.BeamSelected = 1;
    g_ProcessSettings.u32WaterType = 0;
    g_ProcessSettings.fLowerDepth = 0.0f;
    PelvarDatabaseTest::TearDown();
  }
};
