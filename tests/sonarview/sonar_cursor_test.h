// A fixture for the sonar cursor and key tests: the 2D view on screen in
// normal running, fresh history settings (unzoomed width 400), window 0
// showing the 200 kHz beam, a cursor window up to column 799 above the
// readout row, and no cursor or enhance dialog, before and after.
#pragma once

#include "sonarview/sonarview_test.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_enhance.h"
#include "sonarview/t_n_history_views.h"

class SonarCursorTest : public SonarViewTest {
 protected:
  void SetUp() override {
    SonarViewTest::SetUp();
    setS32("CVEW", SONAR_VIEW_PRIORITY);
    setS32("CCST", STATE_NORMAL_RUN);
    g_sHistorySettings = HISTORY_SETTINGS{};
    g_sHistorySettings.u32UnZoomedWidth = 400;
    SonarViewInfo.Window[0].Beam = 1;
    CursorWindow = {0, 599, 799, 105};
    vPutAway();
  }
  void TearDown() override {
    vPutAway();
    SonarViewTest::TearDown();
  }

 private:
  static void vPutAway() {
    s_bCursorActive = FALSE;
    s_bFkEnhanceDialogActive = s_bPbEnhanceDialogActive = s_bSweepEnhanceDialogActive = FALSE;
  }
};
