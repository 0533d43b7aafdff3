// What the navigation engine asks of the radar: the view test, the cursor
// follow-up and the AIS flag.
#include <gtest/gtest.h>

#include "pelvar_task_test.h"
#include "radar/t_radar.h"

namespace {

using RadarServices = PelvarDatabaseTest;

TEST_F(RadarServices, ViewTestCursorFollowUpAndAisFlag) {
  struct Case {
    LAYER_ID view;
    SPLIT_WINDOW_TYPE split;
    BOOLEAN mine;
  } cases[] = {{RADAR_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, TRUE},
               {RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, TRUE},
               {RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, FALSE}};
  for (const Case& c : cases) EXPECT_EQ(T_RADAR_bIsMyRadarView(c.view, c.split), c.mine) << c.view;
  // With or without an active cursor the follow-up is safe to call.
  T_RADAR_vUpdateCursorPosition();
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, 2);
  T_RADAR_vUpdateCursorPosition();
  EXPECT_FALSE(T_RADAR_bAisConnected());
  T_RADAR_vSetAisConnected(TRUE);
  EXPECT_TRUE(T_RADAR_bAisConnected());
  T_RADAR_vSetAisConnected(FALSE);
  EXPECT_FALSE(T_RADAR_bAisConnected());
}

}  // namespace
