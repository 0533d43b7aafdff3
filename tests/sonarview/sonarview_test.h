// A fixture for the sonar display tests: an empty settings database, the
// conversion tables, a colour table whose entry i holds the colour i (so a
// grey-scale table reads as its entries), the speed of sound 1500 m/s and a
// fresh history store in metres. Everything changed is put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "graphics/g_color.h"
#include "pelvar_task_test.h"
#include "sonar/t_n_process.h"
#include "sonarview/t_n_history_palette.h"
#include "sonarview/t_n_history_ranges.h"
#include "sonarview/t_n_history_windows.h"
#include "system/h_database.h"
#include "system/u_convert.h"

class SonarViewTest : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    COLOR_vFetchColorTableSection(0, COLOR_TABLE_SIZE, m_savedColors);
    COLOR identity[COLOR_TABLE_SIZE];
    for (U32 i = 0; i < COLOR_TABLE_SIZE; i++) identity[i] = (COLOR)i;
    COLOR_vSetColorTableSection(0, COLOR_TABLE_SIZE, identity);
    m_savedSpeed = g_u32SpeedOfSoundInWater;
    g_u32SpeedOfSoundInWater = 1500;
    m_savedBackground = BackGroundColor;
    BackGroundColor = 0xFFFF;
    s_bReverseScroll = FALSE;
    SonarViewInfo = SONAR_VIEW_INFO{};
    SonarViewInfo.unitsDepth = U_METRES;
    vInitialiseSonarHistoryStore(10);
    vResetRangeMemory();
    *pSonarRangeInputs() = SONAR_RANGE_INPUTS{0.0f, SONAR_VIEW_PRIORITY, 0, FALSE, FALSE};
  }
  void TearDown() override {
    COLOR_vSetColorTableSection(0, COLOR_TABLE_SIZE, m_savedColors);
    g_u32SpeedOfSoundInWater = m_savedSpeed;
    BackGroundColor = m_savedBackground;
    s_bReverseScroll = FALSE;
    PelvarDatabaseTest::TearDown();
  }
  static void setU32(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  }
  static void setS32(const char (&id)[5], S32 v) {
    H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
  }
  static void setFloat(const char (&id)[5], float v) {
    H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_DEPTH, nullptr, DB_TIMEOUT_NEVER);
  }
  static void setBool(const char (&id)[5], BOOLEAN v) {
    H_DATABASE_bUpdateEverythingBoolean(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  }
  static float getFloat(const char (&id)[5], float absent = -1.0f) {
    float f = absent;
    H_DATABASE_bFetchFloat(FCID(id), &f, nullptr, nullptr);
    return f;
  }

 private:
  COLOR m_savedColors[COLOR_TABLE_SIZE];
  U32 m_savedSpeed = 1463;
  COLOR m_savedBackground = 0xFFFF;
};
