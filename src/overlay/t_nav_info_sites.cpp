// The cursor information window's port-services lines.
//
// Card texts (names, tokens, guide values) are copied bounded into blocks
// of their line and turned into the window's font set; nothing from the
// card is used as a format. Every port-services call's failure ends only
// the chart it was made for.
#include "overlay/t_nav_info_sites.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "chart/t_chart.h"
#include "chart/t_chart_choose.h"
#include "chart/t_chart_readb.h"
#include "chart/t_chart_setup.h"
#include "chart/u_chart_cache.h"
#include "chartkit/ch2_attr.h"
#include "chartkit/ch2_text.h"
#include "common/ui_text.h"
#include "kernel/l_mutex.h"
#include "nav/nv_calc.h"
#include "graphics/nv_mercator.h"
#include "nav/u_nav.h"
#include "overlay/t_nav_info.h"
#include "overlay/t_nav_info_graph.h"
#include "system/h_database.h"
#include "system/u_convert.h"
#include "ui/t_info_format.h"

namespace {

// Writes the cursor window's lines for the sites and guide entries near a point.
// T_NAV_INFO_vAddSites walks the charts, hands each services table to T_NAV_INFO_vGetClosestSites,
// and then searches the guide objects once. A site gives its name and position first; its
// qualifier then selects port services, tides or currents. Lines pass through bSiteAddLine, and a
// refused one travels up as ERR_NAV_INFO_LINE_REFUSED to end the chart or the guide search. Large
// results sit in function-local statics that the next call overwrites, so these functions must not
// run in two tasks at once.
const char* const Site_Port[NUM_LANGUAGES] = UI_TEXT(Site_Port);
const char* const Site_Point_Of_Interest[NUM_LANGUAGES] = UI_TEXT(Site_Point_Of_Interest);
const char* const Site_Lake_Or_Pond[NUM_LANGUAGES] = UI_TEXT(Site_Lake_Or_Pond);
const char* const Site_Town[NUM_LANGUAGES] = UI_TEXT(Site_Town);
const char* const Site_Tide_Station[NUM_LANGUAGES] = UI_TEXT(Site_Tide_Station);
const char* const Site_Current_Station[NUM_LANGUAGES] = UI_TEXT(Site_Current_Station);
const char* const Port_Telephone[NUM_LANGUAGES] = UI_TEXT(Port_Telephone);
const char* const Guide_Telephone[NUM_LANGUAGES] = UI_TEXT(Guide_Telephone);
const char* const Guide_Toll_Free[NUM_LANGUAGES] = UI_TEXT(Guide_Toll_Free);
const char* const Guide_Fax[NUM_LANGUAGES] = UI_TEXT(Guide_Fax);
const char* const Guide_Email[NUM_LANGUAGES] = UI_TEXT(Guide_Email);
const char* const Tide_High[NUM_LANGUAGES] = UI_TEXT(Tide_High);
const char* const Tide_Low[NUM_LANGUAGES] = UI_TEXT(Tide_Low);
const char* const Tide_Up[NUM_LANGUAGES] = UI_TEXT(Tide_Up);
const char* const Tide_Down[NUM_LANGUAGES] = UI_TEXT(Tide_Down);
const char* const Tide_Rising[NUM_LANGUAGES] = UI_TEXT(Tide_Rising);
const char* const Tide_Falling[NUM_LANGUAGES] = UI_TEXT(Tide_Falling);
const char* const Tide_Unknown[NUM_LANGUAGES] = UI_TEXT(Tide_Unknown);
const char* const Current_Max_Flood[NUM_LANGUAGES] = UI_TEXT(Current_Max_Flood);
const char* const Current_Max_Ebb[NUM_LANGUAGES] = UI_TEXT(Current_Max_Ebb);
const char* const Current_Slack_Before_Flood[NUM_LANGUAGES] = UI_TEXT(Current_Slack_Before_Flood);
const char* const Current_Slack_Before_Ebb[NUM_LANGUAGES] = UI_TEXT(Current_Slack_Before_Ebb);
const char* const Current_Flood[NUM_LANGUAGES] = UI_TEXT(Current_Flood);
const char* const Current_Ebb[NUM_LANGUAGES] = UI_TEXT(Current_Ebb);
const char* const Current_Indirect[NUM_LANGUAGES] = UI_TEXT(Current_Indirect);
const char* const Current_Slack[NUM_LANGUAGES] = UI_TEXT(Current_Slack);
const char* const Current_Unknown[NUM_LANGUAGES] = UI_TEXT(Current_Unknown);
// By event type; the last is every type beyond the table.
const char* const* const kTideEvent[7] = {Tide_High, Tide_Low, Tide_Up, Tide_Down, Tide_Rising, Tide_Falling, Tide_Unknown};
// Indexed by the event's Type, so the order has to follow that enum's values. Index 8 takes any
// type of 8 or more.
const char* const* const kCurrentEvent[9] = {Current_Max_Flood, Current_Max_Ebb, Current_Slack_Before_Flood, Current_Slack_Before_Ebb, Current_Flood, Current_Ebb, Current_Indirect, Current_Slack, Current_Unknown};

// Half and whole turn of the map's x axis, in the units of POINT. bSiteUserPosition uses them to
// bring a shifted x back into range.
constexpr S32 SITES_WORLD_HALF = 20038300;
constexpr S32 SITES_WORLD = 40076600;
constexpr U16 PSG_LAYER = 188;
constexpr U8 PSG_CLASS = 214;
constexpr S32 PSG_ROWS = 13;
// One limit for the service tree, for both lists drawn from it and for the loops that read them;
// change it only for all of them together.
constexpr SINT SERVICE_NODES = 100;

// The guide's layout; the prefixes of rows 8 to 11 are the catalog's.
const PSG_INFO_FORMAT s_PsgInfoFormat[PSG_ROWS] = {
    {"-", 204, "", "-", PSG_LINE_CATSER},
    {"--", 205, ", ", "--", PSG_LINE_CATSUB},
    {"", 109, "", "", PSG_LINE_OBJNAM},
    {"", 223, "", "", PSG_LINE_STRNAM},
    {"", 224, "", ", ", PSG_LINE_CITY_STATE_ZIP},
    {"", 226, "", " ", PSG_LINE_CITY_STATE_ZIP},
    {"", 202, "", "", PSG_LINE_CITY_STATE_ZIP},
    {"", 106, "", "", PSG_LINE_NATION},
    {"tel: ", 221, "", "", PSG_LINE_TELNUM},
    {"toll-free: ", 212, "", "", PSG_LINE_FRENUM},
    {"fax: ", 211, "", "", PSG_LINE_FAXNUM},
    {"email: ", 210, "", "", PSG_LINE_E_MAIL},
    {"http://", 222, "", "", PSG_LINE_WEBSIT},
};

// An index beyond the catalog falls back to language 0, so callers can index the text tables
// without a check of their own.
U32 u32SitesLang() {
  const U32 n = T_NAV_INFO_u32Language();
  return n < (U32)NUM_LANGUAGES ? n : 0;
}

// Appends s to the NUL-terminated text of an n-byte block, bounded.
void vSiteAppend(char* out, size_t n, const char* s) {
  const size_t have = strnlen(out, n);
  // A block without a terminator gives have == n and is left untouched, as is a full one. Null
  // text appends nothing.
  if (have + 1 >= n || s == nullptr) return;
  // One byte stays reserved for the terminator: an 88-byte block that holds 80 characters takes at
  // most 7 more.
  const size_t add = strnlen(s, n - have - 1);
  memcpy(out + have, s, add);
  out[have + add] = '\0';
}

// A catalog prefix ("PORT:") with its blank.
void vSitePrefix(char* out, size_t n, const char* pcLabel) {
  // The append looks for an existing terminator, and callers may pass an uninitialised block, so
  // the text has to be emptied first.
  out[0] = '\0';
  vSiteAppend(out, n, pcLabel);
  vSiteAppend(out, n, " ");
}

// Null means the qualifier has no label; the site's line then starts directly with its name.
const char* pcSitePrefix(SITE_QUALIFIER q, U32 nLang) {
  switch (q) {
    case PORT: return Site_Port[nLang];
    case POINT_OF_INTEREST: return Site_Point_Of_Interest[nLang];
    case LAKE_POND: return Site_Lake_Or_Pond[nLang];
    case TOWN: return Site_Town[nLang];
    case TIDE_STATION: return Site_Tide_Station[nLang];
    case CURRENT_STATION: return Site_Current_Station[nLang];
    default: return nullptr;
  }
}

// Passing a null pointer to "%s" is undefined, so a missing text becomes an empty one.
const char* pcSiteOr(const char* p) { return p != nullptr ? p : ""; }

// Polled between charts, sites and guide objects, so that closing the window ends the remaining
// work early.
bool bSitesOpen() { return T_NAV_INFO_bActive() != FALSE; }

// The time of an event as the window shows it: the packed time of day on
// a day far from 1970, taken back by the station's offset so that the
// time formatter's zone brings it home.
void vSiteEventTime(S32 t, S32 nOffset, char* out) {
  // The time is packed as hours, minutes and seconds in decimal pairs: 143000 gives h = 14 and m =
  // 30. The seconds are dropped.
  const S64 h = (S64)t / 10000, m = ((S64)t / 100) % 100;
  // Two days are added so that taking off the offset cannot go below zero for any offset up to 48
  // hours. For 14:30 and an offset of -18000 this is 52200 + 172800 + 18000 = 243000.
  const S64 s = (h * 60 + m) * 60 + 172800 - nOffset;
  T_INFO_vFormatTime((time_t)s, FALSE, TRUE, out, nullptr, nullptr);
}

// The date of "IDTM" in the station's time; FALSE when unreadable.
bool bSiteStationDate(BPTABLE* t, U32* pDate, S32* pnNow) {
  U32 now = 0;
  BOOLEAN valid = FALSE;
  // The clock has to be both fetched and flagged valid. Otherwise the callers add no event lines
  // but still report success.
  if (!H_DATABASE_bFetchU32(FCID("IDTM"), &now, &valid, nullptr) || !valid) return false;
  // The date depends on LocalTimeOffset, so T_NAV_INFO_vSetStationTimeZone has to run before this;
  // both callers do that.
  if (tc_s32StationDate((S32)now, (S32)t->HarmonicInfoTable.LocalTimeOffset, pDate) != 0) return false;
  *pnNow = (S32)now;
  return true;
}

// Names and guide lines use indent 0, details of a site 1, and items below a detail 2. False means
// the window refused the line, and callers stop there.
bool bSiteAddLine(const char* s, S32 nIndent) { return T_NAV_INFO_bAddLine(s, FALSE, nIndent) != FALSE; }

// The site's position moved back by the chart offset, in degrees.
bool bSiteUserPosition(POINT pt, POSITION* pos) {
  S32 dx = 0, dy = 0;
  BOOLEAN vx = FALSE, vy = FALSE;
  // The shift is applied only when both offsets are fetched and valid; with just one of them the
  // site keeps its unshifted position.
  if (H_DATABASE_bFetchS32(FCID("SCON"), &dx, &vx, nullptr) && vx && H_DATABASE_bFetchS32(FCID("SCOT"), &dy, &vy, nullptr) &&
      vy) {
    S64 x = (S64)pt.x - dx;
    // A shift across the map's edge continues on the other side: x = -20038000 with dx = 1000
    // gives -20039000, which wraps to 20037600.
    if (x > SITES_WORLD_HALF) x -= SITES_WORLD;
    if (x < -SITES_WORLD_HALF) x += SITES_WORLD;
    // The arithmetic is done in 64 bits and clamped before narrowing, so that an extreme card
    // coordinate cannot overflow. The y axis has no wrap, only this clamp.
    pt.x = (S32)std::clamp<S64>(x, INT32_MIN, INT32_MAX);
    pt.y = (S32)std::clamp<S64>((S64)pt.y - dy, INT32_MIN, INT32_MAX);
  }
  return NV_bGood(nv_MeterToDegr(&pt, pos));
}

}  // namespace

void T_NAV_INFO_vTranslateAmpersand(char* pOutput, const char* pInput, size_t nSize) {
  if (pOutput == nullptr || pInput == nullptr || nSize == 0) return;
  size_t n = strnlen(pOutput, nSize);
  // Output with no terminator inside its nSize bytes is cut at the last byte, and nothing is
  // appended to it.
  if (n >= nSize) {
    pOutput[nSize - 1] = '\0';
    return;
  }
  for (const char* p = pInput; *p != '\0'; p++) {
    const char* add = *p == '&' ? "and" : nullptr;
    const size_t len = add != nullptr ? 3 : 1;
    // A piece goes in whole or not at all, with room for the terminator. With nSize 256, "and"
    // still fits at n = 252 (252 + 3 + 1 = 256) but not at 253, and the first piece that does not
    // fit ends the copy.
    if (n + len + 1 > nSize) break;
    if (add != nullptr)
      memcpy(pOutput + n, add, 3);
    else
      pOutput[n] = *p;
    n += len;
  }
  pOutput[n] = '\0';
}

void T_NAV_INFO_vSetStationTimeZone(BPTABLE* t) {
  S32 zone = 0;
  BOOLEAN dst = FALSE;
  if (t == nullptr || !H_DATABASE_bFetchS32(FCID("SLTZ"), &zone, nullptr, nullptr) ||
      !H_DATABASE_bFetchBoolean(FCID("SDST"), &dst, nullptr, nullptr))
    return;
  // "SLTZ" counts minutes and the offset seconds: -300 with daylight saving on gives -18000 + 3600
  // = -14400. When either setting cannot be fetched, the table keeps the offset it had.
  t->HarmonicInfoTable.LocalTimeOffset = (SLONG)zone * 60 + (dst ? 3600 : 0);
}

// Only a null table or a refused line is an error here. An unreadable clock or a day without tide
// data returns success, so the caller goes on to the graph and the next site.
ERRORCODE T_NAV_INFO_eGetTideInfo(BPTABLE* t, SINT nSiteCode) {
  if (t == nullptr) return ERR_BP_TABLE_ABSENT;
  const U32 nLang = u32SitesLang();
  T_NAV_INFO_vSetStationTimeZone(t);
  U32 date = 0;
  S32 now = 0;
  if (!bSiteStationDate(t, &date, &now)) return ERR_SUCCESS;
  static DAILY_TIDES s_tides;
  if (tc_DailyTidesByPortCode(t, nSiteCode, date, &s_tides) != ERR_SUCCESS) return ERR_SUCCESS;
  const UNIT_TYPE units = H_DATABASE_CurrentUnits(D_DEPTH);
  const char* pcUnits = H_DATABASE_pcUnitsString(units, nLang);
  for (const TIDE& e : s_tides.Tide) {
    // Unused slots are skipped rather than taken as the end, so events after a gap are still
    // shown.
    if (e.Type == NOTIDE) continue;
    char time[INFO_TIME_TEXT_SIZE] = {};
    vSiteEventTime(e.Time, (S32)t->HarmonicInfoTable.LocalTimeOffset, time);
    // Heights come in metres and are converted to the user's depth unit; a result that is not
    // finite is printed as 0.00.
    const double v = dGenericConvert(e.Intensity, U_METRES, units);
    char line[128];
    snprintf(line, sizeof line, "%s %s %3.2f%s", kTideEvent[e.Type < 6 ? e.Type : 6][nLang], time,
             isfinite(v) ? v : 0.0, pcUnits != nullptr ? pcUnits : "");
    if (!bSiteAddLine(line, 1)) return ERR_NAV_INFO_LINE_REFUSED;
  }
  return ERR_SUCCESS;
}

// Writes two lines for an event: its name at indent 1, then time, speed and direction at indent 2.
// Errors follow the same rule as for tides, so missing data is not a failure.
ERRORCODE T_NAV_INFO_eGetCurrentInfo(BPTABLE* t, SINT nSiteCode) {
  if (t == nullptr) return ERR_BP_TABLE_ABSENT;
  const U32 nLang = u32SitesLang();
  T_NAV_INFO_vSetStationTimeZone(t);
  U32 date = 0;
  S32 now = 0;
  if (!bSiteStationDate(t, &date, &now)) return ERR_SUCCESS;
  static DAILY_CURRENTS s_currents;
  if (tc_DailyCurrentsByPortCode(t, nSiteCode, date, &s_currents) != ERR_SUCCESS) return ERR_SUCCESS;
  const UNIT_TYPE speedUnits = H_DATABASE_CurrentUnits(D_SPEED);
  const UNIT_TYPE headingUnits = H_DATABASE_CurrentUnits(D_HEADING);
  const char* pcSpeed = H_DATABASE_pcUnitsString(speedUnits, nLang);
  const char* pcHeading = H_DATABASE_pcUnitsString(headingUnits, nLang);
  float fVariation = 0;
  // Directions are corrected only if the user's heading unit is magnetic and a finite variation
  // could be fetched.
  const bool bMagnetic = headingUnits == U_DEG_MAGNETIC &&
                         H_DATABASE_bFetchFloat(FCID("IMGV"), &fVariation, nullptr, nullptr) && isfinite(fVariation);
  for (const CURRENT& e : s_currents.Curr) {
    if (e.Type == NOCURR) continue;
    char line[128];
    snprintf(line, sizeof line, "%.30s", kCurrentEvent[e.Type < 8 ? e.Type : 8][nLang]);
    if (!bSiteAddLine(line, 1)) return ERR_NAV_INFO_LINE_REFUSED;
    char time[INFO_TIME_TEXT_SIZE] = {};
    vSiteEventTime(e.Time, (S32)t->HarmonicInfoTable.LocalTimeOffset, time);
    snprintf(line, sizeof line, "%s", time);
    // An event without a positive speed, such as slack water, shows no speed figure.
    if (e.Intensity > 0) {
      const double v = dGenericConvert(e.Intensity, U_KNOTS, speedUnits);
      char part[48];
      // Speeds that are not finite or reach 1e6 print as 0.00, which keeps the number short enough
      // for the 48-byte part.
      snprintf(part, sizeof part, " %3.2f%s", isfinite(v) && fabs(v) < 1e6 ? v : 0.0, pcSpeed != nullptr ? pcSpeed : "");
      vSiteAppend(line, sizeof line, part);
    }
    if (e.Direction >= 0 && e.Direction < 1e6) {
      double d = e.Direction;
      // Adding 360 before the remainder keeps ordinary values positive: direction 10 with
      // variation 15 gives 355. Direction 350 with variation -20 gives 730, reduced to 10.
      if (bMagnetic) d = fmod(d + 360.0 - (double)fVariation, 360.0);
      // The remainder keeps the sign of its operand, so a variation above 360 can still leave it
      // negative: 10 with 380 gives -10, turned here into 350.
      if (d < 0) d += 360.0;
      char part[48];
      snprintf(part, sizeof part, " %03.0f%s", d, pcHeading != nullptr ? pcHeading : "");
      vSiteAppend(line, sizeof line, part);
    }
    if (!bSiteAddLine(line, 2)) return ERR_NAV_INFO_LINE_REFUSED;
  }
  return ERR_SUCCESS;
}

// A missing second table, a negative code or a port without a telephone entry counts as success,
// so the port's services are still listed.
ERRORCODE T_NAV_INFO_eGetPortTelephone(BPTABLE* t2, SINT nPortCode) {
  if (t2 == nullptr || nPortCode < 0) return ERR_SUCCESS;
  static OTHERDATA s_tel;
  if (bp_GetOtherDataByName(t2, nPortCode, "Tel.", &s_tel) != ERR_SUCCESS) return ERR_SUCCESS;
  // The text is copied out and its last byte forced to zero, because a string that fills its array
  // may have no terminator, and the font conversion below needs one.
  char value[sizeof s_tel.AttribValue.String];
  memcpy(value, s_tel.AttribValue.String, sizeof value);
  value[sizeof value - 1] = '\0';
  T_NAV_INFO_vCardTextToFontSet(value, u32SitesLang());
  char line[NAV_INFO_PSG_LINE];
  vSitePrefix(line, sizeof line, Port_Telephone[u32SitesLang()]);
  vSiteAppend(line, sizeof line, value);
  return bSiteAddLine(line, 1) ? ERR_SUCCESS : ERR_NAV_INFO_LINE_REFUSED;
}

ERRORCODE T_NAV_INFO_eGetPortServices(BPTABLE* t, BPTABLE* t2, SINT nPortCode) {
  // The telephone comes first and needs only t2, so its line is written even when t is null.
  const ERRORCODE e = T_NAV_INFO_eGetPortTelephone(t2, nPortCode);
  if (e != ERR_SUCCESS) return e;
  static PORTSERV s_tree[SERVICE_NODES];
  static BUFFER s_principal, s_sub;
  if (t == nullptr) return ERR_SUCCESS;
  // A tree that filled its nodes still holds the paths that fit.
  const ERRORCODE eTree = bp_GetPortBPServices(t, nPortCode, s_tree, SERVICE_NODES);
  if (eTree != ERR_SUCCESS && eTree != ERR_BP_OUTPUT_FULL) return ERR_SUCCESS;
  // This list and the sub-service lists below are drawn from s_tree, so the tree has to be filled
  // first and stay unchanged until the loop ends.
  if (bp_GetPortPrincipalServices(s_tree, &s_principal, SERVICE_NODES) != ERR_SUCCESS) return ERR_SUCCESS;
  const U32 nLang = u32SitesLang();
  for (SINT i = 0; i < s_principal.Count && i < SERVICE_NODES; i++) {
    // The buffer holds pairs, type then code: entry 3 sits at indexes 6 and 7. Count is therefore
    // the number of pairs, not of elements.
    const SINT type = s_principal.Buffer[2 * i], code = s_principal.Buffer[2 * i + 1];
    // The block is zeroed and one byte longer than the size passed to bp_GetToken, so a token that
    // uses the whole size still ends in a zero.
    char token[NAV_INFO_TOKEN + 1] = {};
    if (bp_GetToken(t, type, code, token, (SINT)NAV_INFO_TOKEN) == ERR_SUCCESS) {
      T_NAV_INFO_vCardTextToFontSet(token, nLang);
      if (!bSiteAddLine(token, 1)) return ERR_NAV_INFO_LINE_REFUSED;
    }
    // A principal service whose token could not be read still has its sub-services listed, and a
    // failed sub-service query moves on to the next principal service.
    if (bp_GetPortSubServices(s_tree, type, code, &s_sub, SERVICE_NODES) != ERR_SUCCESS) continue;
    for (SINT k = 0; k < s_sub.Count && k < SERVICE_NODES; k++) {
      char sub[NAV_INFO_TOKEN + 1] = {};
      if (bp_GetToken(t, s_sub.Buffer[2 * k], s_sub.Buffer[2 * k + 1], sub, (SINT)NAV_INFO_TOKEN) != ERR_SUCCESS)
        continue;
      T_NAV_INFO_vCardTextToFontSet(sub, nLang);
      if (!bSiteAddLine(sub, 2)) return ERR_NAV_INFO_LINE_REFUSED;
    }
  }
  return ERR_SUCCESS;
}

// Handles the sites of one chart. A failed call, a repeated name or a refused line returns at
// once, leaving the lines already written in place; the caller then goes on with the next chart.
void T_NAV_INFO_vGetClosestSites(BPTABLE* t, BPTABLE* t2, POINT* pptMM, FLOAT fMaxDistanceNM, SINT nMaxCount) {
  if (t == nullptr || pptMM == nullptr) return;
  if (bp_SetSiteFilters(t, GENERIC_SITE, ALL_SITES, nullptr) != ERR_SUCCESS) return;
  static BUFFER s_codes;
  // The clamp to 0 to NAV_INFO_MAX_SITES comes before the query because the same count is both the
  // size requested and the loop's bound.
  nMaxCount = std::clamp<SINT>(nMaxCount, 0, NAV_INFO_MAX_SITES);
  if (bp_GetClosestPortCodes(t, pptMM->x, pptMM->y, &s_codes, nMaxCount) != ERR_SUCCESS) return;
  POSITION from{};
  if (!NV_bGood(nv_MeterToDegr(pptMM, &from))) return;
  const U32 nLang = u32SitesLang();
  const NAV_FORMAT_ENUM eFormat = T_NAV_INFO_ePositionFormat();
  for (SINT i = 0; i < s_codes.Count && i < nMaxCount && bSitesOpen(); i++) {
    const SINT code = s_codes.Buffer[i];
    // A station's tide and current requests leave the table filtered to
    // their own kind of station: every site is read under the generic one.
    if (bp_SetFilterQualifier(t, GENERIC_SITE) != ERR_SUCCESS) return;
    SLONG x = 0, y = 0;
    if (bp_GetPortCoord(t, code, &x, &y) != ERR_SUCCESS) return;
    const POINT site = {x, y};
    POSITION to{};
    double course = 0, distance = 0;
    if (!NV_bGood(nv_MeterToDegr(&site, &to))) return;
    // The course is worked out first because the distance calculation takes it as an input.
    nv_RouteAngle(pptMM, &site, &course);
    nv_CalcDistance(&from, &to, course, &distance);
    // Returning instead of skipping relies on the codes coming nearest first: once one site is too
    // far, those after it are too.
    if (distance > (double)fMaxDistanceNM) return;
    POSITION pos{};
    // The shifted-back position is only for display. The distance above compares the cursor and
    // the site as the chart has them, before any shift.
    if (!bSiteUserPosition(site, &pos)) return;
    SITE_QUALIFIER q = VOID_QUALIFIER;
    if (bp_GetSiteQualifier(t, code, &q) != ERR_SUCCESS) return;
    char line[NAV_INFO_SITE_LINE];
    line[0] = '\0';
    if (const char* p = pcSitePrefix(q, nLang)) vSitePrefix(line, sizeof line, p);
    const size_t have = strlen(line);
    char name[NAV_INFO_SITE_LINE] = {};
    // The name may use only what the prefix left of the line: a 6-character prefix leaves 82 of
    // the 88 bytes.
    if (bp_GetPortName(t, code, name, (SINT)(sizeof line - have)) != ERR_SUCCESS) return;
    T_NAV_INFO_vCardTextToFontSet(name, nLang);
    vSiteAppend(line, sizeof line, name);
    // The name line identifies the site. If the window already has it, for example from another
    // chart covering the same place, the rest of this chart is given up as well.
    if (T_NAV_INFO_bLineExists(line, 0)) return;
    if (!bSiteAddLine(line, 0)) return;
    char value[U_NAV_POSITION_TEXT_SIZE] = {};
    char row[NAV_INFO_SITE_LINE + 64];
    U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, value, eFormat, nLang, IPS_SPACE);
    snprintf(row, sizeof row, "%s: %s", Latitude[nLang], value);
    if (!bSiteAddLine(row, 1)) return;
    U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, value, eFormat, nLang, IPS_SPACE);
    snprintf(row, sizeof row, "%s: %s", Longitude[nLang], value);
    if (!bSiteAddLine(row, 1)) return;
    if (q == PORT) {
      // A port without services returns success; what ends the chart here is a refused line.
      if (T_NAV_INFO_eGetPortServices(t, t2, code) != ERR_SUCCESS) return;
    } else if (q == TIDE_STATION || q == CURRENT_STATION) {
      const ERRORCODE e = q == TIDE_STATION ? T_NAV_INFO_eGetTideInfo(t, code) : T_NAV_INFO_eGetCurrentInfo(t, code);
      if (e != ERR_SUCCESS) return;
      U32 now = 0;
      BOOLEAN valid = FALSE;
      // The graph goes to the first station that gets here while none is present; later stations
      // add only their lines.
      if (!T_NAV_INFO_bGraphPresent() && H_DATABASE_bFetchU32(FCID("IDTM"), &now, &valid, nullptr))
        T_NAV_INFO_vShowGraph(t, code, q == TIDE_STATION ? TRUE : FALSE, (S32)now);
    }
  }
}

ERRORCODE T_NAV_INFO_eGetClosestPsgInfo(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, RESOURCECONTEXT2* pRes) {
  if (pMap == nullptr || pFeature == nullptr) return ERR_BP_TABLE_ABSENT;
  static char s_line[PSG_LINE_COUNT][NAV_INFO_PSG_LINE];
  static BOOLEAN s_valid[PSG_LINE_COUNT];
  static ATTRIBUTEINFO2 s_a;
  const U32 nLang = u32SitesLang();
  // The blocks are static, so the previous object's text and flags have to be cleared before the
  // appends below.
  for (S32 i = 0; i < PSG_LINE_COUNT; i++) {
    s_line[i][0] = '\0';
    s_valid[i] = FALSE;
  }
  for (S32 row = 0; row < PSG_ROWS; row++) {
    const PSG_INFO_FORMAT& f = s_PsgInfoFormat[row];
    const ERRORCODE e = ch2_GetSpecificAttribute(pMap, pFeature, &s_a, f.u16Attribute);
    // Codes from 0x10000000 up, other than success, skip just this row. ERR_NAV_INFO_LINE_REFUSED
    // lies in that upper range, so the caller cannot mistake an error returned here for a refused
    // line.
    if (e < 0x10000000u) return e;  // an error: the object gives no lines
    if (e != ERR_SUCCESS) continue;
    // Rows that share a line type append to the same block in table order. The three city rows,
    // with postfixes ", ", " " and "", turn values A, B and C into "A, B C".
    char* out = s_line[f.eLineType];
    const char* prefix = f.sPrefix;
    switch (f.eLineType) {
      case PSG_LINE_TELNUM: prefix = Guide_Telephone[nLang]; break;
      case PSG_LINE_FRENUM: prefix = Guide_Toll_Free[nLang]; break;
      case PSG_LINE_FAXNUM: prefix = Guide_Fax[nLang]; break;
      case PSG_LINE_E_MAIL: prefix = Guide_Email[nLang]; break;
      default: break;
    }
    vSiteAppend(out, NAV_INFO_PSG_LINE, prefix);
    // Catalog labels carry no trailing blank, while the table's own prefixes already include their
    // spacing; comparing the pointers tells them apart.
    if (prefix != f.sPrefix) vSiteAppend(out, NAV_INFO_PSG_LINE, " ");
    char value[NAV_INFO_PSG_LINE] = {};
    switch (s_a.ucAttributeType) {
      case 1:
        snprintf(value, sizeof value, "%s", pcSiteOr(ch2_GetAttributeEnumText(f.u16Attribute, s_a.uAttributeValue.ucEnum)));
        T_NAV_INFO_vTranslateAmpersand(out, value, NAV_INFO_PSG_LINE);
        break;
      case 2: {
        // The count comes from the card, so it is bounded before it drives the loop; a negative
        // one gives no entries.
        const SINT n = std::clamp<SINT>(s_a.uAttributeValue.sList.iNoInList, 0, 256);
        for (SINT k = 0; k < n; k++) {
          // The separator goes only between entries: two entries in the row with "--" on both
          // sides become "--A, B--".
          if (k > 0) vSiteAppend(out, NAV_INFO_PSG_LINE, f.sListSep);
          const char* t = ch2_GetAttributeEnumText(f.u16Attribute, s_a.uAttributeValue.sList.ucAttributeListValue[k]);
          T_NAV_INFO_vTranslateAmpersand(out, t != nullptr ? t : "", NAV_INFO_PSG_LINE);
        }
        break;
      }
      case 7: {
        // The string is handled by count, not by terminator. At most 255 characters are taken,
        // leaving the last byte for the zero.
        const SINT n = std::clamp<SINT>(s_a.uAttributeValue.sString.iNoOfCharsInString, 0, (SINT)sizeof value - 1);
        memcpy(value, s_a.uAttributeValue.sString.cString, (size_t)n);
        value[n] = '\0';
        T_NAV_INFO_vTranslateAmpersand(out, value, NAV_INFO_PSG_LINE);
        break;
      }
      case 8:
        // Without a resource context the value stays empty.
        if (pRes != nullptr) ch2_GetResourceText8((U16)s_a.uAttributeValue.ulResourceId, pRes, value, (U16)sizeof value);
        value[sizeof value - 1] = '\0';
        T_NAV_INFO_vTranslateAmpersand(out, value, NAV_INFO_PSG_LINE);
        break;
      default: break;
    }
    vSiteAppend(out, NAV_INFO_PSG_LINE, f.sPostfix);
    s_valid[f.eLineType] = TRUE;
  }
  static char s_joined[PSG_LINE_COUNT * NAV_INFO_PSG_LINE];
  s_joined[0] = '\0';
  bool any = false;
  for (S32 i = 0; i < PSG_LINE_COUNT; i++) {
    if (!s_valid[i]) continue;
    // The conversion works in place and comes before the joining, so the duplicate check sees the
    // text in the form in which the lines are added.
    T_NAV_INFO_vCardTextToFontSet(s_line[i], nLang);
    vSiteAppend(s_joined, sizeof s_joined, s_line[i]);
    any = true;
  }
  // The whole entry is compared as one joined text, so two entries that share only some lines,
  // such as the same town, are both shown.
  if (!any || T_NAV_INFO_bLineExists(s_joined, 0)) return ERR_SUCCESS;
  // An empty line sets the entry apart from what stands above it, and is added only once the entry
  // is known to be new.
  if (!bSiteAddLine("", 0)) return ERR_NAV_INFO_LINE_REFUSED;
  for (S32 i = 0; i < PSG_LINE_COUNT; i++)
    if (s_valid[i] && !bSiteAddLine(s_line[i], 0)) return ERR_NAV_INFO_LINE_REFUSED;
  return ERR_SUCCESS;
}

void T_NAV_INFO_vGetClosestPsgObject(POINT* pptMM, FLOAT fMaxDistanceNM) {
  if (pptMM == nullptr) return;
  static MAPCONTEXT2 s_map;
  static RESOURCECONTEXT2* s_pRes;
  static SEARCHCONTEXT2 s_search;
  static FEATURECONTEXT2 s_feature;
  // The context call gets a copy, so that the search criteria below are certain to use the
  // caller's own point.
  POINT at = *pptMM;
  s_pRes = nullptr;
  if (!T_CHART_bGetCurrentMapContext(CHART_FILETYPE_PSG, &at, &s_map, &s_pRes)) return;
  // The search context is static and has to start empty, or state from the previous cursor
  // position would carry over.
  memset(&s_search, 0, sizeof s_search);
  s_search.sCriteria.ucS57Type = PSG_CLASS;
  s_search.sCriteria.ulUNIQID = 0;
  s_search.sCriteria.usVALFLAG = 2;
  s_search.sCriteria.lLatitudeCoordinates = pptMM->y;
  s_search.sCriteria.lLongitudeCoordinates = pptMM->x;
  s_search.sCriteria.fMaxDistance = fMaxDistanceNM;
  // The first call starts the search with bNew = 1 and later ones continue it from s_search, so
  // that context must not be touched inside the loop.
  for (SINT bNew = 1; bSitesOpen(); bNew = 0) {
    if (ch2_FindPoint(&s_map, PSG_LAYER, &s_feature, &s_search, bNew, 1, 1) != ERR_SUCCESS) break;
    // An object whose attributes cannot be read is passed over and the search goes on; only a
    // refused line ends it.
    if (T_NAV_INFO_eGetClosestPsgInfo(&s_map, &s_feature, s_pRes) == ERR_NAV_INFO_LINE_REFUSED) break;
  }
}

void T_NAV_INFO_vAddSites(POINT ptMM, double dRadius) {
  for (S32 id = 0; id < CHART_LIST_SIZE && bSitesOpen(); id++) {
    BPTABLE* t = T_CHART_pBluePagesTable(id, FALSE);
    if (t == nullptr) continue;
    // The second table may be null. It is needed just for the telephone, and that function accepts
    // null.
    T_NAV_INFO_vGetClosestSites(t, T_CHART_pBluePagesTable(id, TRUE), &ptMM, (FLOAT)dRadius, NAV_INFO_MAX_SITES);
  }
  if (bSitesOpen()) T_NAV_INFO_vGetClosestPsgObject(&ptMM, (FLOAT)dRadius);
}
