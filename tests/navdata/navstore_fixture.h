// A fresh navigation store in a temporary base directory.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "navdata/t_nav_store.h"
#include "pelvar_test.h"
#include "system/h_database.h"

class NavStore : public ::testing::Test {
 protected:
  void SetUp() override {
    base = pelvar_test_base();
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
    H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1000, 2);
    H_DATABASE_bUpdateValueU32(FCID("SNCS"), 12, 2);
    H_DATABASE_bUpdateValueU32(FCID("SNCL"), 12, 2);
    Restart();
  }
  // What the next start of the unit does.
  void Restart() {
    std::memset(s_Waypoint, 0, sizeof s_Waypoint);
    std::memset(s_Route, 0, sizeof s_Route);
    T_NAV_vInitTracksWaypointsRoutes();
    T_NAV_TWR_vInitialScan();
  }
  static WAYPOINT Wpt(const char* name, S32 x, S32 y, BOOLEAN bLocked = FALSE, U8 status = WPT_STATUS_SAVED) {
    WAYPOINT w{};
    w.u8Status = status;
    w.bWpNotShared = bLocked;
    w.pt = POINT{x, y};
    w.u32DateTime = 500;
    std::strncpy(w.sName, name, sizeof w.sName - 1);
    return w;
  }
  std::string File(const char* folder, int index) const { return base + "/" + folder + "/" + std::to_string(index); }
  std::string base;
};
