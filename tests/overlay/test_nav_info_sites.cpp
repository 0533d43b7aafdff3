// The cursor information window's port-services lines: the sites nearest
// the cursor with their positions, a port's telephone and services, a
// station's tides and currents of the day with the graph for the first
// station only, the guide entries, and '&' written "and".
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "chart/chart_card.h"
#include "chartkit/ch2_search.h"
#include "chartkit/pl_chart.h"
#include "graphics/g_buffers.h"
#include "graphics/g_pixel.h"
#include "graphics/nv_mercator.h"
#include "nav/u_nav.h"
#include "nav_info_sites.h"
#include "overlay/t_nav_ibrf.h"
#include "overlay/t_nav_info.h"
#include "overlay/t_nav_info_graph.h"
#include "overlay/t_nav_info_sites.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace sites_test {

using Lines = std::vector<std::pair<std::string, U32>>;

Lines WindowLines() {
  Lines v;
  for (U32 i = 0; i < T_NAV_INFO_u32Count(); i++) {
    U32 indent = 99;
    const char* p = T_NAV_INFO_pcLine(i, &indent);
    v.push_back({p != nullptr ? p : "(null)", indent});
  }
  return v;
}

// The window's two position lines of a point in chart metres.
Lines PositionLines(S32 x, S32 y) {
  const POINT p = {x, y};
  POSITION pos{};
  EXPECT_TRUE(NV_bGood(nv_MeterToDegr(&p, &pos)));
  char lat[U_NAV_POSITION_TEXT_SIZE] = {}, lon[U_NAV_POSITION_TEXT_SIZE] = {};
  U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, lat, T_NAV_INFO_ePositionFormat(), 0, IPS_SPACE);
  U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, lon, T_NAV_INFO_ePositionFormat(), 0, IPS_SPACE);
  return {{std::string("Latitude: ") + lat, 1}, {std::string("Longitude: ") + lon, 1}};
}

// The window's lines of these logical lines (wrapped as the window wraps
// them); the window is opened afresh.
Lines AsWindowLines(const Lines& logical) {
  T_NAV_INFO_vSetup(FALSE, TRUE);
  for (const auto& [text, indent] : logical) EXPECT_TRUE(T_NAV_INFO_bAddLine(text.c_str(), FALSE, (S32)indent));
  return WindowLines();
}

void SetS32(const char (&id)[5], S32 v) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}
void SetU32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}
void SetBool(const char (&id)[5], BOOLEAN v) {
  H_DATABASE_bUpdateEverythingBoolean(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

constexpr S32 X0 = 1000000, Y0 = 100000;  // near the equator: Mercator metres are metres

class CursorInfoSites : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    SetU32("SIPF", F_DD_MM_MMM);
    T_NAV_INFO_vSetup(FALSE, TRUE);
  }
  void TearDown() override {
    T_NAV_INFO_vReset();
    PelvarDatabaseTest::TearDown();
  }
};

TEST_F(CursorInfoSites, TheNearestSitesFirstEachWithItsPrefixAndPosition) {
  struct Case {
    const char* what;
    std::vector<std::tuple<const char*, uint32_t, S32, S32>> sites;
    double radiusNM;
    bool offset;  // "SCON" 500, "SCOT" -300
    std::vector<size_t> listed;  // indexes into sites, in order
    std::vector<std::string> names;
  } cases[] = {
      {"six in range: five nearest listed, nearest first",
       {{"GAMMA", 9, 300, 0}, {"ALPHA", 0, 100, 0}, {"EPS", 17, 0, 500}, {"BETA", 1, 0, 200}, {"DELTA", 2, -400, 0},
        {"ZETA", 25, 600, 0}},
       1.0,
       false,
       {1, 3, 0, 4, 2},
       {"PORT: ALPHA", "POINT OF INTEREST: BETA", "LAKE OR POND: GAMMA", "TOWN: DELTA", "TIDE STATION: EPS"}},
      {"a current station and a qualifier without a prefix",
       {{"RIP", 25, 50, 0}, {"HUT ONE", 33, 80, 0}},
       1.0,
       false,
       {0, 1},
       {"CURRENT STATION: RIP", "HUT ONE"}},
      {"a site beyond the radius ends the chart",
       {{"NEAR", 0, 100, 0}, {"FAR", 0, 3000, 0}, {"FARTHER", 0, 3500, 0}},
       1.0,
       false,
       {0},
       {"PORT: NEAR"}},
      {"the listed position is taken back by the chart offset",
       {{"MOVED", 0, 100, 100}},
       1.0,
       true,
       {0},
       {"PORT: MOVED"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.offset) {
      SetS32("SCON", 500);
      SetS32("SCOT", -300);
    }
    SiteTable t;
    t.Open("S" + std::to_string(n++), SitesAround(X0, Y0, c.sites));
    T_NAV_INFO_vSetup(FALSE, TRUE);
    POINT at = {X0, Y0};
    T_NAV_INFO_vGetClosestSites(t.get(), nullptr, &at, c.radiusNM, NAV_INFO_MAX_SITES);
    Lines expected;
    for (size_t i = 0; i < c.listed.size(); i++) {
      const auto& [name, q, dx, dy] = c.sites[c.listed[i]];
      expected.push_back({c.names[i], 0});
      for (const auto& l : PositionLines(X0 + dx - (c.offset ? 500 : 0), Y0 + dy + (c.offset ? 300 : 0)))
        expected.push_back(l);
    }
    const Lines got = WindowLines();
    EXPECT_EQ(got, AsWindowLines(expected));
  }
}

TEST_F(CursorInfoSites, APortFoundThroughTwoChartsIsListedOnceAndEndsTheSecondChart) {
  SiteTable a, b;
  a.Open("A", SitesAround(X0, Y0, {{"HOME PORT", 0, 100, 0}}));
  b.Open("B", SitesAround(X0, Y0, {{"HOME PORT", 0, 100, 0}, {"OTHER", 0, 200, 0}}));
  POINT at = {X0, Y0};
  T_NAV_INFO_vGetClosestSites(a.get(), nullptr, &at, 1.0, NAV_INFO_MAX_SITES);
  T_NAV_INFO_vGetClosestSites(b.get(), nullptr, &at, 1.0, NAV_INFO_MAX_SITES);
  Lines expected = {{"PORT: HOME PORT", 0}};
  for (const auto& l : PositionLines(X0 + 100, Y0)) expected.push_back(l);
  const Lines got = WindowLines();
  EXPECT_EQ(got, AsWindowLines(expected));
}

// ---- Port services ------------------------------------------------------------------------

// The port WITH lists Diesel, Petrol and fresh water in the chart's own
// tables (the later listed first in each list of its tree: Fuel above
// Water, under a group of Water written without a text); the paired
// port-services file gives both ports their telephone.
std::vector<chartgen::Site> Ports(bool bServices) {
  std::vector<chartgen::Site> s = SitesAround(X0, Y0, {{"WITH", 0, 100, 0}, {"WITHOUT", 0, 200, 0}});
  if (bServices)
    s[0].services = {chartgen::ITEM_FRESH_WATER, chartgen::ITEM_PETROL, chartgen::ITEM_DIESEL};
  else
    for (chartgen::Site& p : s) p.values = chartgen::PortValues{"555-0100"};
  return s;
}

TEST_F(CursorInfoSites, APortsTelephoneAndServicesOrJustItsTelephone) {
  chartgen::PortServicesOptions o;
  o.untextedGroup = chartgen::GROUP_WATER;
  SiteTable t, t2;
  t.Open("P", Ports(true), o);
  t2.Open("P2", Ports(false));
  POINT at = {X0, Y0};
  T_NAV_INFO_vGetClosestSites(t.get(), t2.get(), &at, 1.0, NAV_INFO_MAX_SITES);
  Lines expected = {{"PORT: WITH", 0}};
  for (const auto& l : PositionLines(X0 + 100, Y0)) expected.push_back(l);
  for (const auto& l : Lines{{"TEL: 555-0100", 1}, {"Fuel", 1}, {"Diesel", 2}, {"Petrol", 2}, {"Fresh water", 2}})
    expected.push_back(l);
  expected.push_back({"PORT: WITHOUT", 0});
  for (const auto& l : PositionLines(X0 + 200, Y0)) expected.push_back(l);
  expected.push_back({"TEL: 555-0100", 1});
  const Lines got = WindowLines();
  EXPECT_EQ(got, AsWindowLines(expected));

  // Without the port-pages table there is no telephone; a full window
  // refuses the first service line.
  T_NAV_INFO_vSetup(FALSE, TRUE);
  for (U32 i = 0; i < NAV_INFO_MAX_LINES; i++) ASSERT_TRUE(T_NAV_INFO_bAddLine("x", FALSE, 0));
  EXPECT_EQ(T_NAV_INFO_eGetPortServices(t.get(), nullptr, 1), ERR_NAV_INFO_LINE_REFUSED);
  EXPECT_EQ(T_NAV_INFO_eGetPortServices(t.get(), nullptr, 2), ERR_SUCCESS) << "no services: nothing to refuse";
}

// ---- Tides, currents and the graph ------------------------------------------------------

SiteTable* g_pStations;
void BodyListsTheStations() {
  POINT at = {X0, Y0};
  T_NAV_INFO_vGetClosestSites(g_pStations->get(), nullptr, &at, 1.0, NAV_INFO_MAX_SITES);
}

std::string Clock(S32 packed) {
  char s[8];
  snprintf(s, sizeof s, "%02d:%02d", (int)(packed / 10000), (int)(packed / 100 % 100));
  return s;
}

// A tide station (the harmonic fixture) and a current station (flood 5,
// ebb 185 degrees true) listed by the window: their lines are the day's
// events of the requests, in the station's time (zone -5:00 with daylight
// saving), heights in metres, speeds in knots and directions magnetic
// (variation 10: the flood at 355); the graph is the tide station's day.
TEST_F(CursorInfoSites, TideThenCurrentStationTheirEventsAndOnlyTheTideGraph) {
  SetU32("SITF", F_24HOUR);
  SetS32("SLTZ", -300);
  SetBool("SDST", TRUE);
  SetU32("YUDP", U_METRES);
  SetU32("SUSP", U_KNOTS);
  SetU32("SUHD", U_DEG_MAGNETIC);
  H_DATABASE_bUpdateEverythingFloat(FCID("IMGV"), 10.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  constexpr U32 NOW = 1765800000u;  // 15 December 2025 12:00 UTC
  SetU32("IDTM", NOW);
  std::vector<chartgen::Site> sites = SitesAround(X0, Y0, {{"TIDES", 17, 100, 0}, {"FLOWS", 25, 200, 0}});
  sites[0].tide = chartgen::CardTideStation();
  sites[1].current = chartgen::CardCurrentStation();
  SiteTable t;
  t.Open("T", sites);
  g_pStations = &t;
  ASSERT_EQ(chart_test_start_on_task(CHARTINFOTASK, BodyListsTheStations), 0);
  ASSERT_EQ(chart_test_wait_outcome(), 1);
  const Lines got = WindowLines();
  // The graph as shown, before the expected lines reopen the window.
  const BITMAP* shown = T_NAV_INFO_pGraphBitmap();
  ASSERT_NE(shown, nullptr) << "the first station's graph is shown";
  std::vector<COLOR> graph;
  for (S32 y = 0; y < NAV_INFO_GRAPH_HEIGHT; y++)
    for (S32 x = 0; x < NAV_INFO_GRAPH_WIDTH; x++) graph.push_back(G_PIXEL_colorGetLogicalPixel(shown, x, y));
  ASSERT_EQ(t.get()->HarmonicInfoTable.LocalTimeOffset, -300 * 60 + 3600);

  // The requests of the station's date (the day of IDTM at -4:00).
  U32 date = 0;
  ASSERT_EQ(tc_s32StationDate((S32)NOW, -4 * 3600, &date), 0);
  ASSERT_EQ(date, 151225u);
  DAILY_TIDES tides;
  DAILY_CURRENTS currents;
  ASSERT_EQ(tc_DailyTidesByPortCode(t.get(), 1, date, &tides), ERR_SUCCESS);
  ASSERT_EQ(tc_DailyCurrentsByPortCode(t.get(), 2, date, &currents), ERR_SUCCESS);
  const std::string m = H_DATABASE_pcUnitsString(U_METRES, 0), kn = H_DATABASE_pcUnitsString(U_KNOTS, 0);
  const std::string deg = H_DATABASE_pcUnitsString(U_DEG_MAGNETIC, 0);
  Lines expected = {{"TIDE STATION: TIDES", 0}};
  for (const auto& l : PositionLines(X0 + 100, Y0)) expected.push_back(l);
  int highs = 0, lows = 0;
  for (const TIDE& e : tides.Tide) {
    if (e.Type == NOTIDE) continue;
    ASSERT_TRUE(e.Type == HIGH_TIDE || e.Type == LOW_TIDE);
    (e.Type == HIGH_TIDE ? highs : lows)++;
    char h[16];
    snprintf(h, sizeof h, "%3.2f", e.Intensity);
    expected.push_back({std::string(e.Type == HIGH_TIDE ? "High Tide: " : "Low Tide: ") + Clock(e.Time) + " " + h + m, 1});
  }
  EXPECT_GE(highs, 1);
  EXPECT_GE(lows, 1);
  expected.push_back({"CURRENT STATION: FLOWS", 0});
  for (const auto& l : PositionLines(X0 + 200, Y0)) expected.push_back(l);
  static const char* const kinds[4] = {"Max Flood:", "Max Ebb:", "Slack Before Flood:", "Slack Before Ebb:"};
  bool flood355 = false;
  for (const CURRENT& e : currents.Curr) {
    if (e.Type == NOCURR) continue;
    ASSERT_LT(e.Type, 4);
    expected.push_back({kinds[e.Type], 1});
    std::string line = Clock(e.Time);
    char part[32];
    if (e.Intensity > 0) {
      snprintf(part, sizeof part, " %3.2f", e.Intensity);
      line += part + kn;
    }
    if (e.Direction >= 0) {
      snprintf(part, sizeof part, " %03.0f", std::fmod(e.Direction + 350.0, 360.0));
      line += part + deg;
    }
    flood355 |= e.Type == MAX_FLOOD && line.find(" 355" + deg) != std::string::npos;
    expected.push_back({line, 2});
  }
  EXPECT_TRUE(flood355) << "5 degrees true is 355 magnetic";
  EXPECT_EQ(got, AsWindowLines(expected));

  // The graph: the tide station's series of the day, as painted from the
  // request.
  static NAV_INFO_GRAPH_DAY day;
  day = {};
  day.bTide = TRUE;
  snprintf(day.acName, sizeof day.acName, "TIDES");
  day.nGraphDate = (S32)NOW;
  day.nLocalTimeOffset = -4 * 3600;
  TC_DATETIME midnight{};
  ASSERT_EQ(tc_s32Midnight(date, &midnight), 0);
  ASSERT_EQ(tc_GetTidesByPortCode(t.get(), 1, midnight, 25, 5, day.Tides), ERR_SUCCESS);
  std::vector<U32> pixels(NAV_INFO_GRAPH_WIDTH * NAV_INFO_GRAPH_HEIGHT / 2);
  BITMAP header{};
  BITMAP* painted = G_BUFFERS_pCreateBitmap(NAV_INFO_GRAPH_WIDTH, NAV_INFO_GRAPH_HEIGHT, &header, pixels.data());
  T_NAV_INFO_vPaintGraph(painted, &day, 0);
  int differ = 0;
  for (S32 y = 0; y < NAV_INFO_GRAPH_HEIGHT; y++)
    for (S32 x = 0; x < NAV_INFO_GRAPH_WIDTH; x++)
      differ += graph[(size_t)(y * NAV_INFO_GRAPH_WIDTH + x)] != G_PIXEL_colorGetLogicalPixel(painted, x, y);
  EXPECT_EQ(differ, 0);
}

// ---- The port-services guide ---------------------------------------------------------------

TEST(CursorInfoText, AmpersandsBecomeAndWithinTheBlock) {
  struct Case {
    const char* before;
    const char* add;
    size_t size;
    const char* after;
  } cases[] = {
      {"", "Bait & Tackle", 256, "Bait and Tackle"},
      {"x", "&&", 256, "xandand"},
      {"", "abc&def", 8, "abcandd"},     // what does not fit is left off
      {"", "abcd&", 6, "abcd"},          // an "and" that does not fit whole
      {"full", "more", 5, "full"},
  };
  for (const Case& c : cases) {
    char out[256] = {};
    snprintf(out, sizeof out, "%s", c.before);
    T_NAV_INFO_vTranslateAmpersand(out, c.add, c.size);
    EXPECT_STREQ(out, c.after) << c.add << " in " << c.size;
  }
}

TEST_F(CursorInfoSites, AGuideObjectGivesAnEmptyLineAndItsNameOnce) {
  using chartgen::TestAttr;
  using chartgen::TestFeature;
  using chartgen::TestLayer;
  const std::vector<TestLayer> layers = {
      {188, {TestFeature{214, {TestAttr{ATTR_OBJNAM, 'W', {}, 101}}, {}, {6000, 4500}},
             TestFeature{214, {TestAttr{ATTR_OBJNAM, 'W', {}, 101}}, {}, {6010, 4500}}}}};
  PlChart c;
  c.Open(&layers, {{101, "Bob's Bait & Tackle"}});
  auto res = std::make_unique<RESOURCECONTEXT2>();
  SINT n = 0;
  ch2_LoadLanguageDirectory((SINT)c.card.nv2, res.get(), &n);
  ASSERT_TRUE(ch2_bOk(ch2_SetLanguage("EN", res.get())));
  ASSERT_TRUE(ch2_bOk(ch2_LoadTextResourceTable(res.get())));
  SEARCHCONTEXT2 search{};
  search.sCriteria.ucS57Type = 214;
  search.sCriteria.usVALFLAG = 2;
  search.sCriteria.lLatitudeCoordinates = chartgen::BOTTOM + 4500;
  search.sCriteria.lLongitudeCoordinates = chartgen::LEFT + 6000;
  search.sCriteria.fMaxDistance = 0.1;
  FEATURECONTEXT2 f{};
  int found = 0;
  for (SINT bNew = 1; ch2_FindPoint(c.map.get(), 188, &f, &search, bNew, 1, 1) == ERR_SUCCESS; bNew = 0) {
    EXPECT_EQ(T_NAV_INFO_eGetClosestPsgInfo(c.map.get(), &f, res.get()), ERR_SUCCESS);
    found++;
  }
  EXPECT_EQ(found, 2);
  EXPECT_EQ(WindowLines(), (Lines{{"", 0}, {"Bob's Bait and Tackle", 0}}));
}

}  // namespace sites_test
