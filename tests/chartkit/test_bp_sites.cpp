// Port sites: the site reads and the qualifier filter, the name walk's
// pages both ways, the prefix searches, the closest sites (ties, a site
// beyond 80 degrees, a site under the position, the plane distance across
// the 180th meridian, by service), the area across the 180th meridian, the
// secondary sites of a main port, and the closest order of 200 sites
// against RhumbSolve's rhumb-line distances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bp_fixture.h"
#include "chart_read_spy.h"
#include "nav/nv_calc.h"
#include "graphics/nv_mercator.h"

namespace bp_test {

using chartgen::Site;

std::vector<SINT> Codes(const BUFFER& b) { return std::vector<SINT>(b.Buffer, b.Buffer + b.Count); }

// Sites named so that name order differs from list order: list positions
// 1..6 are C A F B E D (codes), qualifiers port, tide, port, current, port,
// town; BE is the secondary of B.
std::vector<Site> Lettered() {
  std::vector<Site> s = {At("Cape", 0, 300, 0),  At("alpha", 17, 100, 0), At("Fjord", 0, 600, 0),
                         At("Bay", 25, 200, 0), At("BE Quay", 0, 500, 0), At("Dune", 2, 400, 0)};
  s[4].mainSite = 4;
  return s;
}

TEST(BpSites, SiteReadsAndTheQualifierFilter) {
  BpFile f;
  f.Open("Q.BP2", Lettered());
  BPTABLE* t = f.get();
  ASSERT_EQ(bp_SetSiteFilters(t, PORT, ALL_SITES, nullptr), ERR_SUCCESS);
  SITE_QUALIFIER q = VOID_QUALIFIER;
  EXPECT_EQ(bp_GetSiteQualifier(t, 2, &q), ERR_BP_FILTERED) << "a tide station under the port filter";
  EXPECT_EQ(q, TIDE_STATION) << "delivered all the same";
  U32 flags = 0;
  EXPECT_EQ(bp_GetPortFlag(t, 2, &flags), ERR_BP_FILTERED);
  EXPECT_EQ((flags >> 5) & 0x7F, 17u);
  EXPECT_EQ(bp_GetSiteQualifier(t, 1, &q), ERR_SUCCESS);
  EXPECT_EQ(q, PORT);
  bp_SetFilterQualifier(t, TIDE_STATION);
  EXPECT_EQ(bp_GetPortFlag(t, 2, &flags), ERR_SUCCESS) << "its own test knows ports, points and towns only";
  EXPECT_EQ(bp_GetPortFlag(t, 1, &flags), ERR_SUCCESS);
  EXPECT_EQ(bp_ConvertSiteQualifier(3 << 5, &q), ERR_BP_BAD_QUALIFIER);
  EXPECT_EQ(q, VOID_QUALIFIER);

  bp_SetSiteFilters(t, GENERIC_SITE, ALL_SITES, nullptr);
  SLONG x = 0, y = 0;
  EXPECT_EQ(bp_GetPortCoord(t, 3, &x, &y), ERR_SUCCESS);
  EXPECT_EQ(x, X0 + 600);
  EXPECT_EQ(y, Y0);
  SINT main = 0;
  EXPECT_EQ(bp_GetMainPort(t, 5, &main), ERR_SUCCESS);
  EXPECT_EQ(main, 4);
  EXPECT_EQ(bp_GetMainPort(t, 4, &main), ERR_BP_PRIMARY_SITE);
  SINT offset = 0, code = 0;
  EXPECT_EQ(bp_GetPortHeaderPos(t, 5, &offset), ERR_SUCCESS);
  EXPECT_EQ(offset, 12 + 12 * 4);
  EXPECT_EQ(bp_CalcPortCode(t, offset, &code, &q), ERR_SUCCESS);
  EXPECT_EQ(code, 5);
  BOOLEAN passes = FALSE;
  bp_SetSiteFilters(t, GENERIC_SITE, PRIMARY_SITES, nullptr);
  EXPECT_EQ(bp_SelectSiteByType(t, 5, &passes), ERR_SUCCESS);
  EXPECT_FALSE(passes);
  SINT count = 0;
  EXPECT_EQ(bp_GetPortsNumber(t, &count), ERR_SUCCESS);
  EXPECT_EQ(count, 5);
  bp_SetSiteFilters(t, PORT, ALL_SITES, nullptr);
  EXPECT_EQ(bp_GetPortsNumber(t, &count), ERR_SUCCESS);
  EXPECT_EQ(count, 3);
  double range = 0;
  EXPECT_EQ(bp_GetMaxIconsRange(t, &range), ERR_SUCCESS);
  EXPECT_EQ(range, 4.0) << "2^(6 - 4)";

  // Names: whole, and cut to the buffer with its NUL.
  char name[16];
  EXPECT_EQ(bp_GetPortName(t, 5, name, sizeof name), ERR_SUCCESS);
  EXPECT_STREQ(name, "BE Quay");
  EXPECT_EQ(bp_GetPortName(t, 5, name, 4), ERR_SUCCESS);
  EXPECT_STREQ(name, "BE ");
}

TEST(BpSites, PagesInNameOrderBothWays) {
  BpFile f;
  f.Open("W.BP2", Lettered());
  BPTABLE* t = f.get();
  ASSERT_EQ(bp_SetSiteFilters(t, GENERIC_SITE, ALL_SITES, nullptr), ERR_SUCCESS);
  // Name order, case ignored: alpha Bay BE Quay Cape Dune Fjord.
  EXPECT_EQ(t->WalkNameInd.FirstIdx, 0);
  EXPECT_EQ(t->WalkNameInd.LastIdx, 5);
  BUFFER b;
  EXPECT_EQ(bp_GetSiteCodesByNameIdx(t, 0, &b, 4), ERR_SUCCESS);
  EXPECT_EQ(Codes(b), (std::vector<SINT>{2, 4, 5, 1}));
  EXPECT_EQ(bp_GetSiteCodesByNameIdx(t, 2, &b, 4), ERR_SUCCESS);
  EXPECT_EQ(Codes(b), (std::vector<SINT>{6, 3}));
  // The last page backward, delivered in ascending name order at the
  // buffer's front.
  EXPECT_EQ(bp_GetSiteCodesByNameIdx(t, 1, &b, 3), ERR_SUCCESS);
  EXPECT_EQ(Codes(b), (std::vector<SINT>{1, 6, 3}));
  EXPECT_EQ(bp_GetSiteCodesByNameIdx(t, 3, &b, 10), ERR_SUCCESS);
  EXPECT_EQ(Codes(b), (std::vector<SINT>{2, 4, 5}));
  EXPECT_EQ(bp_GetSiteCodesByNameIdx(t, 7, &b, 10), ERR_SUCCESS);
  EXPECT_EQ(b.Count, 0) << "another direction lists nothing";
  // Ports only, by service: none offers a service here.
  ASSERT_EQ(bp_SetSiteFilters(t, PORT, ALL_SITES, nullptr), ERR_SUCCESS);
  EXPECT_EQ(bp_GetSiteCodesByNameIdx(t, 0, &b, 10), ERR_SUCCESS);
  EXPECT_EQ(Codes(b), (std::vector<SINT>{5, 1, 3}));
  EXPECT_EQ(bp_GetAllPortCodesByService(t, 0, 1, chartgen::ITEM_DIESEL, &b, 10), ERR_BP_NO_MORE_NAMES);
  // Secondary sites only.
  ASSERT_EQ(bp_SetSiteFilters(t, GENERIC_SITE, SECONDARY_SITES, nullptr), ERR_SUCCESS);
  EXPECT_EQ(bp_GetSiteCodesByNameIdx(t, 0, &b, 10), ERR_SUCCESS);
  EXPECT_EQ(Codes(b), (std::vector<SINT>{5}));
}

TEST(BpSites, NamePrefixes) {
  BpFile f;
  BPTABLE* t = f.OpenUnfiltered("N.BP2", Lettered());
  struct Case {
    const char* name;
    SINT mode;
    SINT capacity;
    ERRORCODE expected;
    std::vector<SINT> codes;
  } cases[] = {
      {"b", 0, 10, ERR_SUCCESS, {4, 5}},
      {"BE", 0, 10, ERR_SUCCESS, {5}},
      {"b", 1, 10, ERR_SUCCESS, {4}},
      {"b", 0, 1, ERR_BP_MORE, {4}},
      {"", 0, 10, ERR_SUCCESS, {2, 4, 5, 1, 6, 3}},
      {"Zulu", 0, 10, ERR_BP_NO_MORE_NAMES, {}},
      {"ALPHA", 0, 10, ERR_SUCCESS, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UINT32 range[2] = {0, 0};
    BUFFER b;
    EXPECT_EQ(bp_GetPortCodesByName(t, c.name, c.mode, range, TRUE, &b, c.capacity), c.expected);
    EXPECT_EQ(Codes(b), c.codes);
  }
  // The range keeps the place: the rest of "b" comes with the next call.
  UINT32 range[2] = {0, 0};
  BUFFER b;
  EXPECT_EQ(bp_GetPortCodesByName(t, "b", 0, range, TRUE, &b, 1), ERR_BP_MORE);
  EXPECT_EQ(bp_GetPortCodesByName(t, "b", 0, range, FALSE, &b, 1), ERR_SUCCESS);
  EXPECT_EQ(Codes(b), (std::vector<SINT>{5}));
  // A filtered match: 0x10010012.
  bp_SetFilterQualifier(t, PORT);
  EXPECT_EQ(bp_GetPortCodesByName(t, "alp", 0, range, TRUE, &b, 10), ERR_BP_FILTERED);
  // 51 characters: refused without a read.
  const std::string longName(51, 'a');
  s_reads = {};
  EXPECT_EQ(bp_GetPortCodesByName(t, longName.c_str(), 0, range, TRUE, &b, 10), ERR_BP_NO_MORE_NAMES);
  EXPECT_EQ(bp_GetSiteCodesByName(t, longName.c_str(), 0, nullptr, 0, &b, 10), ERR_BP_NO_MORE_NAMES);
  EXPECT_EQ(s_reads.all(), 0);
  // Within the walk: forward, then backward (ascending at the front).
  bp_SetSiteFilters(t, GENERIC_SITE, ALL_SITES, nullptr);
  EXPECT_EQ(bp_GetSiteCodesByName(t, "b", 0, nullptr, 0, &b, 10), ERR_SUCCESS);
  EXPECT_EQ(Codes(b), (std::vector<SINT>{4, 5}));
  EXPECT_EQ(bp_GetSiteCodesByName(t, "b", 0, nullptr, 1, &b, 10), ERR_SUCCESS);
  EXPECT_EQ(Codes(b), (std::vector<SINT>{4, 5}));
  EXPECT_EQ(bp_GetSiteCodesByName(t, "c", 0, nullptr, 1, &b, 10), ERR_SUCCESS);
  EXPECT_EQ(Codes(b), (std::vector<SINT>{1}));
}

// The Mercator northing of a latitude, by halving on nv_MeterToDegr.
S32 NorthingOf(double lat) {
  S32 lo = 0, hi = 15433198;
  while (hi - lo > 1) {
    const S32 mid = lo + (hi - lo) / 2;
    const POINT p = {0, mid};
    POSITION pos{};
    nv_MeterToDegr(&p, &pos);
    (pos.lat < lat ? lo : hi) = mid;
  }
  return hi;
}

// 80.5 degrees north: beyond the latitudes the navigation maths converts
// (79.9 degrees at 15433198 m).
constexpr S32 NORTHING_80_5 = 15825669;

TEST(BpSites, ClosestSites) {
  const S32 high = NorthingOf(79.5), far = NorthingOf(79.9);
  struct Case {
    const char* what;
    std::vector<Site> sites;
    SLONG x, y;
    SINT wanted;
    ERRORCODE expected;
    std::vector<SINT> codes;
  } cases[] = {
      {"a tie: the one met first in the geographic index", {At("EAST", 0, 100, 0), At("WEST", 0, -100, 0)},
       X0, Y0, 1, ERR_SUCCESS, {2}},
      {"a tie, both wanted", {At("EAST", 0, 100, 0), At("WEST", 0, -100, 0)}, X0, Y0, 5, ERR_SUCCESS, {2, 1}},
      {"beyond 80 degrees: passed over, never taken as near",
       {{"POLAR", 0, X0, NORTHING_80_5}, {"NEAR", 0, X0 + 1000, high}}, X0, high, 1, ERR_SUCCESS, {2}},
      {"beyond 80 degrees, five wanted", {{"POLAR", 0, X0, NORTHING_80_5}, {"NEAR", 0, X0 + 1000, high}}, X0, high,
       5, ERR_SUCCESS, {2}},
      {"under the position: distance 0", {At("FAR", 0, 3000, 0), At("HERE", 0, 0, 0)}, X0, Y0, 1, ERR_SUCCESS, {2}},
      {"under the position, five wanted", {At("FAR", 0, 3000, 0), At("HERE", 0, 0, 0), At("MID", 0, 0, 900)}, X0,
       Y0, 5, ERR_SUCCESS, {2, 3, 1}},
      {"more than 10800 miles away is not listed", {{"ANTIPODE", 0, 9462529, far}}, -9462529, -far, 1,
       ERR_BP_NO_SITE, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BpFile f;
    f.OpenUnfiltered("C" + std::to_string(n++) + ".BP2", c.sites);
    BUFFER b;
    EXPECT_EQ(bp_GetClosestPortCodes(f.get(), c.x, c.y, &b, c.wanted), c.expected);
    EXPECT_EQ(Codes(b), c.codes);
  }
}

TEST(BpSites, ClosestByServiceAndByPlaneDistance) {
  std::vector<Site> s = {At("DRY", 0, 100, 0), At("FUEL", 0, 300, 0), At("WATER", 0, 200, 0),
                         {"WRAPPED", 0, -20000000, Y0}, {"INSIDE", 0, 20000000 - 100000, Y0}};
  s[1].services = {chartgen::ITEM_DIESEL};
  s[2].services = {chartgen::ITEM_FRESH_WATER};
  BpFile f;
  BPTABLE* t = f.OpenUnfiltered("SV.BP2", s);
  BUFFER b;
  EXPECT_EQ(bp_GetPortCodesByService(t, X0, Y0, 1, chartgen::ITEM_DIESEL, &b, 5), ERR_SUCCESS);
  EXPECT_EQ(Codes(b), (std::vector<SINT>{2}));
  EXPECT_EQ(bp_GetPortCodesByService(t, X0, Y0, 0, chartgen::GROUP_WATER, &b, 5), ERR_SUCCESS);
  EXPECT_EQ(Codes(b), (std::vector<SINT>{3}));
  EXPECT_EQ(bp_GetPortCodesByService(t, X0, Y0, 1, chartgen::ITEM_PETROL, &b, 5), ERR_BP_NO_SITE);
  EXPECT_EQ(bp_CheckSitesForService(t, 0, chartgen::GROUP_FUEL), ERR_SUCCESS);
  EXPECT_EQ(bp_CheckSitesForService(t, 1, chartgen::ITEM_SLIPWAY), ERR_BP_NO_SITE);
  EXPECT_EQ(bp_SmartGetPortCodesByService(t, X0, Y0, 0, chartgen::GROUP_FUEL, &b, 5), ERR_SUCCESS);
  EXPECT_EQ(Codes(b), (std::vector<SINT>{2}));
  // From x = 20000000 the site at -20000000 is 76600 m away in x, nearer
  // than the one 100000 m to the west.
  EXPECT_EQ(bp_SmartGetClosestPortCodes(t, 20000000, Y0, &b, 2), ERR_SUCCESS);
  EXPECT_EQ(Codes(b), (std::vector<SINT>{4, 5}));
  EXPECT_EQ(bp_SmartGetClosestPortCodes(t, X0, Y0, &b, 3), ERR_SUCCESS);
  EXPECT_EQ(Codes(b), (std::vector<SINT>{1, 3, 2}));
}

TEST(BpSites, AreasAndSecondarySites) {
  std::vector<Site> s = {{"FAR EAST", 0, 20000000, 0},  {"FAR WEST", 0, -20000000, 0}, {"MIDDLE", 0, 0, 0},
                         {"EAST TWO", 17, 19900000, 10}, {"NORTH", 0, 19950000, 900000}, {"BRANCH", 0, 5000, 0},
                         {"ANNEX", 0, 6000, 0}};
  s[5].mainSite = 3;
  s[6].mainSite = 3;
  BpFile f;
  BPTABLE* t = f.OpenUnfiltered("AR.BP2", s);
  struct Case {
    const char* what;
    BP_AREA area;
    SINT capacity;
    ERRORCODE expected;
    std::vector<SINT> codes;
  } cases[] = {
      {"across the 180th meridian", {19800000, -100, -19800000, 100}, 10, ERR_SUCCESS, {4, 1, 2}},
      {"across, filled", {19800000, -100, -19800000, 100}, 2, ERR_BP_MORE, {4, 1}},
      {"no entry in the x range", {100000, -100, 200000, 100}, 10, ERR_BP_NO_LONGITUDES, {}},
      {"x range, nothing in y", {-100, 500, 100, 600}, 10, ERR_BP_NONE_IN_AREA, {}},
      {"plain", {-100, -100, 5500, 100}, 10, ERR_SUCCESS, {3, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UINT32 range[2] = {0, 0};
    BUFFER b;
    EXPECT_EQ(bp_GetPortCodesByArea(t, &c.area, TRUE, range, &b, c.capacity), c.expected);
    EXPECT_EQ(Codes(b), c.codes);
    if (c.expected == ERR_BP_MORE) {
      EXPECT_EQ(bp_GetPortCodesByArea(t, &c.area, FALSE, range, &b, c.capacity), ERR_SUCCESS);
      EXPECT_EQ(Codes(b), (std::vector<SINT>{2}));
    }
  }
  UINT32 range[2] = {0, 0};
  BUFFER b;
  EXPECT_EQ(bp_GetSecondaryPortCodesByMainPortCode(t, 3, range, TRUE, &b, 10), ERR_SUCCESS);
  EXPECT_EQ(Codes(b), (std::vector<SINT>{7, 6})) << "name order: ANNEX, BRANCH";
  EXPECT_EQ(bp_GetSecondaryPortCodesByMainPortCode(t, 3, range, TRUE, &b, 1), ERR_BP_MORE);
  EXPECT_EQ(bp_GetSecondaryPortCodesByMainPortCode(t, 3, range, FALSE, &b, 1), ERR_SUCCESS);
  EXPECT_EQ(Codes(b), (std::vector<SINT>{6}));
  EXPECT_EQ(bp_GetSecondaryPortCodesByMainPortCode(t, 1, range, TRUE, &b, 10), ERR_BP_NO_SITE);
}

// The closest order of 200 sites near 72 degrees north (where the earth's
// flattening changes an east-west mile from a north-south one by less than
// 0.07 %) against the WGS84 rhumb-line distances of GeographicLib's
// RhumbSolve: wherever two distances differ by more than 0.1 %, the nearer
// comes first.
TEST(BpSites, ClosestOrderMatchesRhumbSolve) {
  if (std::system("RhumbSolve --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "RhumbSolve is not installed";
  const S32 y0 = NorthingOf(72.0), x0 = 2000000;
  std::mt19937 rng(72);
  std::uniform_int_distribution<S32> d(-60000, 60000);
  std::vector<Site> sites;
  std::vector<std::string> names;
  for (int i = 0; i < 200; i++) names.push_back("S" + std::to_string(1000 + i));
  for (int i = 0; i < 200; i++) sites.push_back({names[(size_t)i].c_str(), 0, x0 + d(rng), y0 + d(rng)});
  BpFile f;
  f.OpenUnfiltered("RH.BP2", sites);
  BUFFER b;
  ASSERT_EQ(bp_GetClosestPortCodes(f.get(), x0, y0, &b, 200), ERR_SUCCESS);
  ASSERT_EQ(b.Count, 200);
  // The reference distances, the positions as the unit converts them.
  const POINT from = {x0, y0};
  POSITION a{};
  ASSERT_TRUE(NV_bGood(nv_MeterToDegr(&from, &a)));
  const std::string in = std::string(PELVAR_BINARY_DIR) + "/rhumb_in.txt";
  FILE* w = fopen(in.c_str(), "w");
  ASSERT_NE(w, nullptr);
  for (const Site& s : sites) {
    const POINT p = {s.x, s.y};
    POSITION q{};
    ASSERT_TRUE(NV_bGood(nv_MeterToDegr(&p, &q)));
    fprintf(w, "%.12f %.12f %.12f %.12f\n", a.lat, a.lon, q.lat, q.lon);
  }
  fclose(w);
  FILE* p = popen(("RhumbSolve -i -p 6 < " + in).c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::vector<double> ref;
  double azi = 0, s12 = 0, area = 0;
  while (fscanf(p, "%lf %lf %lf", &azi, &s12, &area) == 3) ref.push_back(s12);
  pclose(p);
  ASSERT_EQ(ref.size(), 200u);
  int compared = 0;
  for (int i = 0; i < 200; i++)
    for (int j = i + 1; j < 200; j++) {
      const double near = ref[(size_t)b.Buffer[i] - 1], far = ref[(size_t)b.Buffer[j] - 1];
      if (std::fabs(near - far) <= 0.001 * std::max(near, far)) continue;
      compared++;
      EXPECT_LT(near, far) << "listed " << i << " and " << j;
    }
  EXPECT_GT(compared, 19000);
}

}  // namespace bp_test
