// The demonstration boat's log (tools/nmeagen) as the unit is shown it:
// well-formed sentences, a boat that stays in the island's deep water at 5
// to 8 knots and comes back to where it started, vessels that keep off the
// land, a cargo ship that passes the boat close; and gpsd, the outside
// judge, reading from it the very fixes and vessels the log means (gpsfake
// plays the log's first two minutes to a gpsd of its own).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chartgen/chartgen_card.h"
#include "graphics/nv_mercator.h"
#include "nmeagen/nmeagen_log.h"
#include "pelvar_test.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// Map metres of a position, relative to the island's middle.
void Local(double lat, double lon, double* x, double* y) {
  const POSITION pos = {lat, lon};
  POINT mm{};
  nv_DegrToMeter(&pos, &mm);
  *x = mm.x - (chartgen::LEFT + chartgen::ISLE_X);
  *y = mm.y - (chartgen::BOTTOM + chartgen::ISLE_Y);
}

// True metres between two positions (short distances).
double Metres(double lat1, double lon1, double lat2, double lon2) {
  const double k = PI / 180, r = 6371000;
  const double dy = (lat2 - lat1) * k * r, dx = (lon2 - lon1) * k * r * std::cos((lat1 + lat2) / 2 * k);
  return std::hypot(dx, dy);
}

double Field(const std::string& json, const std::string& key) {
  const std::string k = "\"" + key + "\":";
  const size_t at = json.find(k);
  return at == std::string::npos ? NAN : std::strtod(json.c_str() + at + k.size(), nullptr);
}
std::string Text(const std::string& json, const std::string& key) {
  const std::string k = "\"" + key + "\":\"";
  const size_t at = json.find(k);
  if (at == std::string::npos) return "";
  return json.substr(at + k.size(), json.find('"', at + k.size()) - at - k.size());
}

}  // namespace

TEST(DemoBoatLog, SentencesBoatAndVesselsKeepToTheWater) {
  const std::vector<nmeagen::Line> log = nmeagen::Log();
  const int loop = nmeagen::LoopSeconds();
  ASSERT_GT(loop, 1800);
  // Every sentence: "$" or "!", its checksum, at most 82 characters with
  // CR LF; a second's GPS sentences in the receiver's order.
  std::map<int, std::string> kinds;
  for (const nmeagen::Line& l : log) {
    SCOPED_TRACE(l.text);
    ASSERT_TRUE(l.text[0] == '$' || l.text[0] == '!');
    const size_t star = l.text.rfind('*');
    ASSERT_NE(star, std::string::npos);
    EXPECT_EQ(l.text.substr(star), nmeagen::Checksum(l.text.substr(1, star - 1)));
    EXPECT_LE(l.text.size() + 2, 82u);
    if (l.text[0] == '$') kinds[l.second] += l.text.substr(3, 3) + " ";
  }
  EXPECT_EQ(kinds.size(), (size_t)loop);
  for (const auto& [second, k] : kinds) ASSERT_EQ(k, "RMC GGA GSA GSV GSV GSV VTG ") << second;

  // The boat: in the deep water outside the shallow ring, off the coast, at
  // 5 to 8 knots, no jump from one second to the next, nor from the loop's
  // last second to its first.
  for (int s = 0; s <= loop; s++) {
    const nmeagen::Fix f = nmeagen::BoatAt(s), g = nmeagen::BoatAt(s + 1);
    double x = 0, y = 0;
    Local(f.lat, f.lon, &x, &y);
    ASSERT_GT(std::hypot(x, y), chartgen::R_SHALLOW + chartgen::RING_WOBBLE) << s;
    ASSERT_LT(y, chartgen::COAST_Y - chartgen::ISLE_Y - chartgen::COAST_WOBBLE - 150) << s;
    ASSERT_GE(f.knots, 5.0) << s;
    ASSERT_LE(f.knots, 8.0) << s;
    const double step = Metres(f.lat, f.lon, g.lat, g.lon);
    ASSERT_NEAR(step, (f.knots + g.knots) / 2 * 1852 / 3600, 0.5) << s;
  }

  // The vessels keep off the land and the coast; each of the four is heard
  // within the first minute and named within the first two.
  std::map<unsigned, int> heard, named;
  for (const nmeagen::Report& r : nmeagen::Reports()) {
    if (r.type == 5 || r.type == 24) {
      if (!named.count(r.mmsi)) named[r.mmsi] = r.second;
      continue;
    }
    if (!heard.count(r.mmsi)) heard[r.mmsi] = r.second;
    double x = 0, y = 0;
    Local(r.lat, r.lon, &x, &y);
    EXPECT_GT(std::hypot(x, y), chartgen::R_LAND + 100) << r.mmsi << " at " << r.second;
    EXPECT_LT(y, chartgen::COAST_Y - chartgen::ISLE_Y - 300) << r.mmsi << " at " << r.second;
  }
  ASSERT_EQ(heard.size(), 4u);
  for (const auto& [mmsi, second] : heard) EXPECT_LT(second, 60) << mmsi;
  for (const auto& [mmsi, second] : named) EXPECT_LT(second, 120) << mmsi;

  // The cargo ship passes the boat about 100 m off at the meeting, closing
  // from a mile and a half and more before.
  double closest = 1e9;
  int when = -1;
  double first = -1;
  for (const nmeagen::Report& r : nmeagen::Reports()) {
    if (r.mmsi != 247300200 || r.type != 1) continue;
    const nmeagen::Fix b = nmeagen::BoatAt(r.second);
    const double d = Metres(r.lat, r.lon, b.lat, b.lon);
    if (first < 0) first = d;
    if (d < closest) closest = d, when = r.second;
  }
  EXPECT_GT(first, 1.5 * 1852.0);
  EXPECT_NEAR(closest, 105, 40);
  EXPECT_NEAR(when, nmeagen::MeetingSecond(), 10);
}

// A player stamps the sentences with its own clock: the time and date
// fields change, the checksum follows, the rest stays.
TEST(DemoBoatLog, RestampedSentencesKeepTheirFields) {
  const std::string rmc = nmeagen::Log()[0].text;
  const long long utc = 1797000000;  // 2026-12-11 14:40:00 UTC
  const std::string again = nmeagen::Restamped(rmc, utc);
  EXPECT_NE(again.find(",144000.00,A,"), std::string::npos) << again;
  EXPECT_NE(again.find(",111226,"), std::string::npos) << again;
  EXPECT_EQ(again.substr(again.rfind('*')), nmeagen::Checksum(again.substr(1, again.rfind('*') - 1)));
  EXPECT_EQ(again.substr(18, 30), rmc.substr(18, 30));
  const std::string vdm = "!AIVDM,1,1,,A,13cn01001GPiHaJJ9H1SQ2l00000,0*62";
  EXPECT_EQ(nmeagen::Restamped(vdm, utc), vdm);
}

TEST(DemoBoatLog, GpsdReadsTheFixesAndVesselsTheLogMeans) {
  if (pelvar_test_run("command -v gpsfake >/dev/null", nullptr) != 0) GTEST_SKIP() << "gpsfake (gpsd) not installed";
  const std::string base = pelvar_test_base();
  const std::string path = base + "/demo.nmea";
  // The first two minutes.
  constexpr int SECONDS = 120;
  int rmcs = 0;
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (const nmeagen::Line& l : nmeagen::Log())
      if (l.second < SECONDS) {
        std::fprintf(f, "%s\r\n", l.text.c_str());
        rmcs += l.text.compare(3, 3, "RMC") == 0;
      }
    std::fclose(f);
  }
  std::string out;
  ASSERT_EQ(pelvar_test_run("timeout -k 5 120 gpsfake -1 -p -q -c 0.002 '" + path + "' 2>/dev/null", &out), 0) << out;

  // gpsd reports the fix of each second it read (once it knows the
  // receiver's cycle, at the cycle's end): the first report of a second
  // holding the RMC's speed and track is held against the log's fix.
  std::istringstream lines(out);
  std::map<int, std::string> tpv;
  std::vector<std::string> ais;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("{\"class\":\"AIS\"", 0) == 0) ais.push_back(line);
    if (line.rfind("{\"class\":\"TPV\"", 0) != 0 || std::isnan(Field(line, "track"))) continue;
    const std::string time = Text(line, "time");  // 2026-06-14T10:mm:ss.000Z
    if (time.size() < 19) continue;
    const int second = std::stoi(time.substr(14, 2)) * 60 + std::stoi(time.substr(17, 2));
    tpv.emplace(second, line);
  }
  EXPECT_EQ((int)tpv.size(), rmcs) << out;
  for (const auto& [second, t] : tpv) {
    const nmeagen::Fix f = nmeagen::BoatAt(second);
    SCOPED_TRACE(t);
    EXPECT_NEAR(Field(t, "lat"), f.lat, 1e-6);
    EXPECT_NEAR(Field(t, "lon"), f.lon, 1e-6);
    EXPECT_NEAR(Field(t, "speed"), f.knots * 1852 / 3600, 0.003);
    EXPECT_NEAR(Field(t, "track"), f.course, 0.01);
  }

  // Every AIS report, in order, with the fields the log meant (gpsd's raw
  // values: positions in 1/10000 minute, speed in tenths of a knot).
  std::vector<nmeagen::Report> reports;
  for (const nmeagen::Report& r : nmeagen::Reports())
    if (r.second < SECONDS) reports.push_back(r);
  // (A class B vessel's static data comes in two messages, 24 A and B,
  // which gpsd reports as one.)
  ASSERT_EQ(ais.size(), reports.size()) << out;
  size_t k = 0;
  for (const nmeagen::Report& r : reports) {
    const std::string& j = ais[k];
    SCOPED_TRACE(j);
    EXPECT_EQ((unsigned)Field(j, "mmsi"), r.mmsi);
    EXPECT_EQ((int)Field(j, "type"), r.type);
    if (r.type == 1 || r.type == 18) {
      EXPECT_EQ(std::lround(Field(j, "lat")), std::lround(r.lat * 600000));
      EXPECT_EQ(std::lround(Field(j, "lon")), std::lround(r.lon * 600000));
      EXPECT_EQ(std::lround(Field(j, "speed")), std::lround(r.knots * 10));
      EXPECT_EQ(std::lround(Field(j, "course")), std::lround(r.course * 10));
    } else {
      EXPECT_EQ(Text(j, "shipname"), r.name);
    }
    k++;
  }
}
