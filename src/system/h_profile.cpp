// Setting profiles. Each profile is a list of (live setting, value) pairs;
// switching writes only the settings whose value differs, so subscribers
// hear only of real changes.

#include "system/h_profile.h"

#include <cstring>
#include <initializer_list>

#include "common/menu_priority.h"
#include "system/h_database.h"

// The chart layers re-read their settings after a switch of chart profile.
// The chart task provides it; a program without the chart task does without.
void T_CHART_LAYER_vSetupDatabaseItems(BOOLEAN bForce) __attribute__((weak));

namespace {

// The position in this list is part of the saved format: pair i of a profile is kept under code i
// + 1, so moving an entry would load old saved values into the wrong setting. The fixed pair
// numbers further down (4 for SCTC, 8 for SLAY, 19 for SNOS and the lists in the default setters)
// rely on the same order.
const FOURCHARID s_chartIds[CHART_PROFILE_PAIRS] = {
    FCID("SNWD"), FCID("SNCM"), FCID("SCLG"), FCID("SCSS"), FCID("SCTC"), FCID("SNUP"), FCID("SAZM"),
    FCID("SARS"), FCID("SLAY"), FCID("SCOR"), FCID("SUHD"), FCID("SDTM"), FCID("SCCP"), FCID("SCSN"),
    FCID("SCDL"), FCID("SCMB"), FCID("SVOS"), FCID("SNGA"), FCID("SCSD"), FCID("SNOS"),
};
// The position ties each id to its entry in s_sonarCodes, so the two lists must change together.
// SDSC stands at pairs 27 and 28, with the separate codes 47 and 49. The codes start at 21, clear
// of the 1 to 20 used by the chart pairs of the same profile.
const FOURCHARID s_sonarIds[SONAR_PROFILE_PAIRS] = {
    FCID("YTVG"), FCID("SSIN"), FCID("SSBL"), FCID("YSNF"), FCID("YSMD"), FCID("YSWA"), FCID("SRPS"), FCID("YSFI"),
    FCID("YSFS"), FCID("YUDP"), FCID("SSSP"), FCID("SSS2"), FCID("SSQL"), FCID("SSBV"), FCID("SSZW"), FCID("SSDL"),
    FCID("SSCL"), FCID("SSPL"), FCID("SSWV"), FCID("SSSS"), FCID("SSSN"), FCID("SSSL"), FCID("SITM"), FCID("SSSC"),
    FCID("SDSS"), FCID("SDSN"), FCID("SDSL"), FCID("SDSC"), FCID("SDSC"), FCID("SSS8"), FCID("SSS4"), FCID("SSRW"),
    FCID("YSSR"), FCID("YSLD"), FCID("YDPO"), FCID("SSUD"), FCID("SSBR"),
};

// Two-digit codes of the storage items, by pair.
const U8 s_sonarCodes[SONAR_PROFILE_PAIRS] = {21, 22, 23, 24, 58, 59, 25, 26, 27, 28, 29, 30, 31,
                                               32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44,
                                               45, 47, 49, 50, 51, 52, 53, 54, 55, 56, 57};

// SCTC and SLAY have no row here; SLAY is stored through H_PROFILE_bSaveChartNonMenuSetting
// instead.
const FCID_MENU_PRIORITY_PAIR s_chartMenuMap[] = {
    {FCID("SNWD"), MENU_WAYPOINT_DECLUTTERING},  {FCID("SNCM"), MENU_CONT_NAV_MODE},
    {FCID("SCLG"), MENU_LAT_LON_GRID},           {FCID("SCSS"), MENU_SPOT_SOUNDINGS},
    {FCID("SCOR"), MENU_CHART_ORIENTATION},      {FCID("SUHD"), MENU_NORTH_REFERENCE},
    {FCID("SDTM"), MENU_MAP_DATUM},              {FCID("SCCP"), MENU_COURSE_PROJECTION_LINE},
    {FCID("SCSN"), MENU_NAVAIDS_ON_BIRDS_EYE_VIEW}, {FCID("SCDL"), MENU_CHART_DETAIL_LEVEL},
    {FCID("SCMB"), MENU_MAP_BORDERS},            {FCID("SNGA"), MENU_GRID_ROTATION},
    {FCID("SCSD"), MENU_SHADED_DEPTH},           {FCID("SNUP"), MENU_NORTH_UP_INDICATOR},
    {FCID("SAZM"), MENU_AUTO_ZOOM},              {FCID("SARS"), MENU_AUTO_RANGE},
    {FCID("SVOS"), MENU_VESSEL_OFFSET},          {FCID("SNOS"), MENU_OFFSET_SPEED},
};

// Two priorities may lead to one setting, as for SSSS. Where one priority stands in several rows
// the lookup takes the first, so MENU_SIDE_VIEW_SONAR_COLORS gives SSSC.
const FCID_MENU_PRIORITY_PAIR s_sonarMenuMap[] = {
    {FCID("YTVG"), MENU_SONAR_TVG_SELECT},
    {FCID("SSIN"), MENU_FK_NAVIGATION},
    {FCID("SSBL"), MENU_SONAR_BOTTOM_LOCK_ZOOM},
    {FCID("YSNF"), MENU_NOISE_FILTER},
    {FCID("SRPS"), MENU_PING_RATE},
    {FCID("YSFI"), MENU_FISHMARK},
    {FCID("YSFS"), MENU_FISHMARK_SENSITIVITY},
    {FCID("YUDP"), MENU_UNITS_DEPTH},
    {FCID("SSSP"), MENU_SONAR_SPEED},
    {FCID("SSS2"), MENU_SENSITIVITY},
    {FCID("SSQL"), MENU_QUAD_LAYOUT},
    {FCID("SSBV"), MENU_BOTTOM_VIEW_XPRESS},
    {FCID("SSZW"), MENU_ZOOM_WIDTH_WINDOW},
    {FCID("SSDL"), MENU_DEPTH_LINES},
    {FCID("SSCL"), MENU_SURFACE_CLUTTER},
    {FCID("SSPL"), MENU_SONAR_COLORS},
    {FCID("SSWV"), MENU_SIDEBEAM_VIEW},
    {FCID("SSSS"), MENU_SIDESCAN_SENSITIVITY},
    {FCID("SSSS"), MENU_SIDESCAN_SENSITIVITY_CHART_PLUS_FK_VIEW},
    {FCID("SSSC"), MENU_SIDE_VIEW_SONAR_COLORS},
    {FCID("SDSS"), MENU_PLUMBSCAN_SENSITIVITY},
    {FCID("SDSC"), MENU_SIDE_VIEW_SONAR_COLORS},
    {FCID("SDSC"), MENU_SIDE_VIEW_SONAR_COLORS},
    {FCID("SSS8"), MENU_83KHZ_SENSITIVITY},
    {FCID("SSS4"), MENU_455KHZ_QB_SENSITIVITY},
    {FCID("SSRW"), MENU_RTS_WINDOW},
    {FCID("YSSR"), MENU_SIDEBEAM_RANGE},
    {FCID("YSLD"), MENU_LOWER_DEPTH},
    {FCID("YDPO"), MENU_DEPTH_OFFSET},
    {FCID("SSUD"), MENU_UPPER_DEPTH},
    {FCID("SSBR"), MENU_SONAR_ZOOM},
    {FCID("YSMD"), MENU_MAX_DEPTH_TO_PING},
    {FCID("YSWA"), MENU_WATER_TYPE},
};

CHART_PROFILE_TYPE s_ChartProfileDefault;
SONAR_PROFILE_TYPE s_SonarProfileDefault;
// The working copies in memory. Changes from the menus land here and reach the storage items only
// through the two save functions.
CHART_PROFILE_TYPE s_ChartProfile[NUM_PROFILES];
SONAR_PROFILE_TYPE s_SonarProfile[NUM_PROFILES];
// Stays -1 until the load function has run; switching, storing a menu change and restoring return
// FALSE until then, because there is no current profile to index.
int s_nCurrentChart = -1;
int s_nCurrentSonar = -1;
BOOLEAN s_bDefaultsBuilt;

// Compares the whole item byte by byte, so it needs no knowledge of which kind of value is held.
inline BOOLEAN bSame(const DB_DATA_TYPE& a, const DB_DATA_TYPE& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void vBuildDefaults(void) {
  // Must run once only: the default setters later replace these start values with live ones, and a
  // second pass would wipe them out.
  if (s_bDefaultsBuilt) return;
  for (int i = 0; i < CHART_PROFILE_PAIRS; i++) {
    s_ChartProfileDefault.Settings[i].fcid = s_chartIds[i];
    s_ChartProfileDefault.Settings[i].value = DB_VALUE_U32(0);
  }
  // As a signed -1 this sets every bit of the layer mask.
  s_ChartProfileDefault.Settings[8].value = DB_VALUE_S32(-1);  // "SLAY"
  s_ChartProfileDefault.Settings[19].value = DB_VALUE_U32(2);  // "SNOS"
  for (int i = 0; i < SONAR_PROFILE_PAIRS; i++) {
    s_SonarProfileDefault.Settings[i].fcid = s_sonarIds[i];
    s_SonarProfileDefault.Settings[i].value = DB_VALUE_U32(0);
  }
  s_bDefaultsBuilt = TRUE;
}

// Packs four characters with the first in the lowest byte. Profile 0 with code 1 gives "S101";
// profile 2 with code 59 gives "S359". The code must stay within 0 to 99 to fit its two digits.
FOURCHARID fcidStorage(int nProfile, int code) {
  return (U32)'S' | ((U32)('1' + nProfile) << 8) | ((U32)('0' + code / 10) << 16) | ((U32)('0' + code % 10) << 24);
}

// Reads a live value into *pValue; leaves it when the setting is absent.
void vFetchLive(FOURCHARID id, DB_DATA_TYPE* pValue) {
  // Fetching into a local keeps whatever a failed fetch may leave behind away from *pValue, which
  // usually holds a default worth keeping.
  DB_DATA_TYPE v;
  if (H_DATABASE_bFetch(id, &v, nullptr, nullptr)) *pValue = v;
}

// Expects the pairs to hold the defaults already: a storage item that is absent leaves the default
// in place.
void vLoadInto(FCID_DB_PAIR* pairs, int n, BOOLEAN bChart, int nProfile) {
  for (int i = 0; i < n; i++)
    vFetchLive(bChart ? H_PROFILE_fcidChartStorage(nProfile, i) : H_PROFILE_fcidSonarStorage(nProfile, i),
               &pairs[i].value);
}

int nCurrentFrom(FOURCHARID id) {
  U32 u = 0;
  // A missing number or one outside 0 to 2 falls back to profile 0, so after a load the current
  // number is always a valid index.
  if (!H_DATABASE_bFetchU32(id, &u, nullptr, nullptr) || u >= (U32)NUM_PROFILES) return 0;
  return (int)u;
}

// Returns 0 when no row has the priority; the callers take 0 as "not a profile setting" and store
// nothing.
FOURCHARID fcidOfMenu(const FCID_MENU_PRIORITY_PAIR* map, int n, int priority) {
  for (int i = 0; i < n; i++)
    if (map[i].priority == priority) return map[i].fcid;
  return 0;
}

// Changes only the copy in memory, at the first pair with this id; neither the live setting nor
// the storage item is written.
BOOLEAN bStoreInPairs(FCID_DB_PAIR* pairs, int n, FOURCHARID id, DB_DATA_TYPE value) {
  for (int i = 0; i < n; i++) {
    if (pairs[i].fcid == id) {
      pairs[i].value = value;
      return TRUE;
    }
  }
  return FALSE;
}

// Writes to the live settings every pair of "to" whose value differs from "from".
void vWriteDifferences(const FCID_DB_PAIR* to, const FCID_DB_PAIR* from, int n) {
  // Pairs are compared by position, so both lists must hold the same ids in the same order. The
  // live setting itself is not read: if "from" holds 0 and "to" holds 2 the setting is written,
  // and if both hold 2 it is left alone, whatever its live value is.
  for (int i = 0; i < n; i++)
    if (!bSame(to[i].value, from[i].value)) H_DATABASE_bUpdateValue(to[i].fcid, to[i].value, P_NORMAL);
}

}  // namespace

// Pairs count from 0 but codes from 1: pair 0 of profile 0 is "S101", pair 19 of profile 2 is
// "S320". Out of range gives 0.
FOURCHARID H_PROFILE_fcidChartStorage(int nProfile, int nPair) {
  if (nProfile < 0 || nProfile >= NUM_PROFILES || nPair < 0 || nPair >= CHART_PROFILE_PAIRS) return 0;
  return fcidStorage(nProfile, nPair + 1);
}

// Pair 4 of profile 1 has code 58 and so gives "S258".
FOURCHARID H_PROFILE_fcidSonarStorage(int nProfile, int nPair) {
  if (nProfile < 0 || nProfile >= NUM_PROFILES || nPair < 0 || nPair >= SONAR_PROFILE_PAIRS) return 0;
  return fcidStorage(nProfile, s_sonarCodes[nPair]);
}

// Starts each profile from the defaults and lays the stored values over them, so working copies
// that were changed but not saved are lost. The live settings are not touched.
BOOLEAN H_PROFILE_bLoadChartProfile(void) {
  vBuildDefaults();
  for (int p = 0; p < NUM_PROFILES; p++) {
    s_ChartProfile[p] = s_ChartProfileDefault;
    vLoadInto(s_ChartProfile[p].Settings, CHART_PROFILE_PAIRS, TRUE, p);
  }
  s_nCurrentChart = nCurrentFrom(FCID("SUPC"));
  return TRUE;
}

BOOLEAN H_PROFILE_bLoadSonarProfile(void) {
  vBuildDefaults();
  for (int p = 0; p < NUM_PROFILES; p++) {
    s_SonarProfile[p] = s_SonarProfileDefault;
    vLoadInto(s_SonarProfile[p].Settings, SONAR_PROFILE_PAIRS, FALSE, p);
  }
  s_nCurrentSonar = nCurrentFrom(FCID("SUPS"));
  return TRUE;
}

// Writes all three profiles, not just the current one. Load or reset first: before that the
// working copies are all zero and would replace the stored values.
BOOLEAN H_PROFILE_bSaveChartProfile(void) {
  for (int p = 0; p < NUM_PROFILES; p++)
    for (int i = 0; i < CHART_PROFILE_PAIRS; i++)
      H_DATABASE_bUpdateValue(H_PROFILE_fcidChartStorage(p, i), s_ChartProfile[p].Settings[i].value, P_NORMAL);
  return TRUE;
}

BOOLEAN H_PROFILE_bSaveSonarProfile(void) {
  for (int p = 0; p < NUM_PROFILES; p++)
    for (int i = 0; i < SONAR_PROFILE_PAIRS; i++)
      H_DATABASE_bUpdateValue(H_PROFILE_fcidSonarStorage(p, i), s_SonarProfile[p].Settings[i].value, P_NORMAL);
  return TRUE;
}

BOOLEAN H_PROFILE_bUpdateChartMenuSetting(int nSelectProfile) {
  if (s_nCurrentChart < 0 || nSelectProfile < 0 || nSelectProfile >= NUM_PROFILES) return FALSE;
  // Must come before the current number changes, since the old profile is the one compared
  // against. Choosing the current profile again writes nothing.
  vWriteDifferences(s_ChartProfile[nSelectProfile].Settings, s_ChartProfile[s_nCurrentChart].Settings,
                    CHART_PROFILE_PAIRS);
  s_nCurrentChart = nSelectProfile;
  // The weak function has a null address when the program does not provide it, so it is tested
  // before the call.
  if (T_CHART_LAYER_vSetupDatabaseItems) T_CHART_LAYER_vSetupDatabaseItems(FALSE);
  return TRUE;
}

BOOLEAN H_PROFILE_bUpdateSonarMenuSetting(int nSelectProfile) {
  if (s_nCurrentSonar < 0 || nSelectProfile < 0 || nSelectProfile >= NUM_PROFILES) return FALSE;
  vWriteDifferences(s_SonarProfile[nSelectProfile].Settings, s_SonarProfile[s_nCurrentSonar].Settings,
                    SONAR_PROFILE_PAIRS);
  s_nCurrentSonar = nSelectProfile;
  return TRUE;
}

// Records a menu change in the current profile so that a later switch compares against the right
// value. Returns FALSE when no profile is loaded or the priority is not in the map.
BOOLEAN H_PROFILE_bSaveChartMenuSetting(int priority, DB_DATA_TYPE value) {
  if (s_nCurrentChart < 0) return FALSE;
  const FOURCHARID id = fcidOfMenu(s_chartMenuMap, sizeof s_chartMenuMap / sizeof s_chartMenuMap[0], priority);
  if (id == 0) return FALSE;
  return bStoreInPairs(s_ChartProfile[s_nCurrentChart].Settings, CHART_PROFILE_PAIRS, id, value);
}

BOOLEAN H_PROFILE_bSaveSonarMenuSetting(int priority, DB_DATA_TYPE value) {
  if (s_nCurrentSonar < 0) return FALSE;
  const FOURCHARID id = fcidOfMenu(s_sonarMenuMap, sizeof s_sonarMenuMap / sizeof s_sonarMenuMap[0], priority);
  if (id == 0) return FALSE;
  return bStoreInPairs(s_SonarProfile[s_nCurrentSonar].Settings, SONAR_PROFILE_PAIRS, id, value);
}

BOOLEAN H_PROFILE_bSaveSonarNonMenuSetting(FOURCHARID fcid, DB_DATA_TYPE value) {
  if (s_nCurrentSonar < 0) return FALSE;
  // Holds pair numbers rather than searching by id, because SSMD and SSWA are not ids of the
  // profile: their values go to pairs 4 and 5, which carry YSMD and YSWA.
  static const struct {
    FOURCHARID id;
    int pair;
  } map[] = {{FCID("SSMD"), 4},  {FCID("SSWA"), 5},  {FCID("SSSS"), 19}, {FCID("SSSN"), 20}, {FCID("SSSL"), 21},
             {FCID("SITM"), 22}, {FCID("SDSS"), 24}, {FCID("SDSN"), 25}, {FCID("SDSL"), 26}, {FCID("SDSC"), 27}};
  for (const auto& m : map) {
    if (m.id == fcid) {
      s_SonarProfile[s_nCurrentSonar].Settings[m.pair].value = value;
      break;
    }
  }
  // An id that is not in the map is ignored and still gives TRUE; FALSE means only that no profile
  // is loaded.
  return TRUE;
}

BOOLEAN H_PROFILE_bSaveChartNonMenuSetting(FOURCHARID fcid, DB_DATA_TYPE value) {
  if (s_nCurrentChart < 0) return FALSE;
  // The layer mask goes into its own pair, so every pair keeps to its id.
  if (fcid == FCID("SLAY")) s_ChartProfile[s_nCurrentChart].Settings[8].value = value;
  return TRUE;
}

// Compares the current profile with the defaults, not with the live settings. A profile value
// equal to its default is not written, so the result is complete only when the live settings stand
// at the defaults beforehand.
BOOLEAN H_PROFILE_bRestoreChartMenuSetting(void) {
  if (s_nCurrentChart < 0) return FALSE;
  vWriteDifferences(s_ChartProfile[s_nCurrentChart].Settings, s_ChartProfileDefault.Settings, CHART_PROFILE_PAIRS);
  return TRUE;
}

BOOLEAN H_PROFILE_bRestoreSonarMenuSetting(void) {
  if (s_nCurrentSonar < 0) return FALSE;
  vWriteDifferences(s_SonarProfile[s_nCurrentSonar].Settings, s_SonarProfileDefault.Settings, SONAR_PROFILE_PAIRS);
  return TRUE;
}

// Puts the defaults into all three working copies. The current number, the live settings and the
// storage items stay as they are until a later save or restore.
BOOLEAN H_PROFILE_bResetChartMenuSetting(void) {
  vBuildDefaults();
  for (CHART_PROFILE_TYPE& p : s_ChartProfile) p = s_ChartProfileDefault;
  return TRUE;
}

BOOLEAN H_PROFILE_bResetSonarMenuSetting(void) {
  vBuildDefaults();
  for (SONAR_PROFILE_TYPE& p : s_SonarProfile) p = s_SonarProfileDefault;
  return TRUE;
}

// Takes the present live values as defaults for SCLG, SCSS, SCOR, SUHD, SDTM, SCSN and SCDL. This
// function and the next two split the 20 chart pairs between them, with no pair in two lists, so a
// new pair needs a place in one of them.
void H_PROFILE_vSetChartDefaultValue(void) {
  vBuildDefaults();
  for (int i : {2, 3, 9, 10, 11, 13, 14})
    vFetchLive(s_ChartProfileDefault.Settings[i].fcid, &s_ChartProfileDefault.Settings[i].value);
}

void H_PROFILE_vSetNavDefaultValue(void) {
  vBuildDefaults();
  for (int i : {0, 1, 5, 6, 7, 8, 12, 15, 16, 17, 18, 19})
    vFetchLive(s_ChartProfileDefault.Settings[i].fcid, &s_ChartProfileDefault.Settings[i].value);
}

void H_PROFILE_vSetChartLayerDefaultValue(void) {
  vBuildDefaults();
  vFetchLive(s_ChartProfileDefault.Settings[4].fcid, &s_ChartProfileDefault.Settings[4].value);
}

void H_PROFILE_vSetSonarDefaultValue(void) {
  vBuildDefaults();
  for (int i = 0; i < SONAR_PROFILE_PAIRS; i++)
    vFetchLive(s_SonarProfileDefault.Settings[i].fcid, &s_SonarProfileDefault.Settings[i].value);
}

// The pointer leads into the working copy itself, so later changes to the profile show through it.
const CHART_PROFILE_TYPE* H_PROFILE_pChartProfile(int n) {
  return (n >= 0 && n < NUM_PROFILES) ? &s_ChartProfile[n] : nullptr;
}
const SONAR_PROFILE_TYPE* H_PROFILE_pSonarProfile(int n) {
  return (n >= 0 && n < NUM_PROFILES) ? &s_SonarProfile[n] : nullptr;
}
int H_PROFILE_nCurrentChartProfile(void) { return s_nCurrentChart; }
int H_PROFILE_nCurrentSonarProfile(void) { return s_nCurrentSonar; }
