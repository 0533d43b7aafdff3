// Setting profiles: three chart and three sonar profiles of live settings,
// kept as ordinary 'S' items ("S101".."S359") so the NVRAM task saves them.
#pragma once

#include "common/datadict.h"
#include "common/menu_priority.h"

typedef struct {
  FOURCHARID fcid;     // the live setting
  DB_DATA_TYPE value;
} FCID_DB_PAIR;

constexpr int CHART_PROFILE_PAIRS = 20;
constexpr int SONAR_PROFILE_PAIRS = 37;
constexpr int NUM_PROFILES = 3;

typedef struct {
  FCID_DB_PAIR Settings[CHART_PROFILE_PAIRS];
} CHART_PROFILE_TYPE;

typedef struct {
  FCID_DB_PAIR Settings[SONAR_PROFILE_PAIRS];
} SONAR_PROFILE_TYPE;

// A menu item (its MENU_PRIORITY) and the setting it edits.
typedef struct {
  FOURCHARID fcid;
  MENU_PRIORITY priority;
} FCID_MENU_PRIORITY_PAIR;

BOOLEAN H_PROFILE_bLoadChartProfile(void);
BOOLEAN H_PROFILE_bLoadSonarProfile(void);
BOOLEAN H_PROFILE_bSaveChartProfile(void);
BOOLEAN H_PROFILE_bSaveSonarProfile(void);
// Switch to profile 0, 1 or 2, writing only the settings that differ.
BOOLEAN H_PROFILE_bUpdateChartMenuSetting(int nSelectProfile);
BOOLEAN H_PROFILE_bUpdateSonarMenuSetting(int nSelectProfile);
// A menu item (by its MENU_PRIORITY) changed a setting.
BOOLEAN H_PROFILE_bSaveChartMenuSetting(int priority, DB_DATA_TYPE value);
BOOLEAN H_PROFILE_bSaveSonarMenuSetting(int priority, DB_DATA_TYPE value);
BOOLEAN H_PROFILE_bSaveSonarNonMenuSetting(FOURCHARID fcid, DB_DATA_TYPE value);
BOOLEAN H_PROFILE_bSaveChartNonMenuSetting(FOURCHARID fcid, DB_DATA_TYPE value);
BOOLEAN H_PROFILE_bRestoreChartMenuSetting(void);
BOOLEAN H_PROFILE_bRestoreSonarMenuSetting(void);
BOOLEAN H_PROFILE_bResetChartMenuSetting(void);
BOOLEAN H_PROFILE_bResetSonarMenuSetting(void);
void H_PROFILE_vSetChartDefaultValue(void);
void H_PROFILE_vSetNavDefaultValue(void);
void H_PROFILE_vSetChartLayerDefaultValue(void);
void H_PROFILE_vSetSonarDefaultValue(void);

// Read access for the menus and tests: profile n (0..2), null when out of
// range; the current profile's number, -1 while none is loaded.
const CHART_PROFILE_TYPE* H_PROFILE_pChartProfile(int n);
const SONAR_PROFILE_TYPE* H_PROFILE_pSonarProfile(int n);
int H_PROFILE_nCurrentChartProfile(void);
int H_PROFILE_nCurrentSonarProfile(void);
// The storage item of pair nPair of profile nProfile (0..2).
FOURCHARID H_PROFILE_fcidChartStorage(int nProfile, int nPair);
FOURCHARID H_PROFILE_fcidSonarStorage(int nProfile, int nPair);
