// The NMEA 0183 output and the GPS diagnostic view through the whole
// program. The output: a u-blox receiver's log of the gpsd corpus
// (tests/nmea/data/gpsd, BSD) plays the internal GPS on port 1, the unit
// runs in a time zone other than UTC, "NMEA 0183 Output" is switched on in
// the Setup tab with the keypad, and gpsd (Debian gpsd, read-only, on the far
// end of port 3's pseudo-terminal) is the outside judge: its reports carry
// the positions and times of day gpsd itself reported for the log (.chk),
// and it finds no sentence with a bad checksum or of a kind it does not
// know. The diagnostic view: the sky chart with 0, 3 and 5 satellites as a
// person sees it after making the view visible in the Views tab.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app_support.h"
#include "common/unit_process.h"
#include "graphics/g_string.h"
#include "pelvar_test.h"

namespace {

bool Tap(AppProcess& app, int code) {
  const bool ok = app.Tap(code);
  AppSleep(400);
  return ok;
}

// A background command under a time limit of its own, ended with the object.
class Background {
 public:
  explicit Background(const std::string& command) {
    m_pid = pelvar_test_fork();
    if (m_pid == 0) {
      setpgid(0, 0);
      execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Background() {
    if (m_pid <= 0) return;
    kill(-m_pid, SIGTERM);
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

 private:
  pid_t m_pid = -1;
};

struct Fix {
  double lat, lon;
};

double Number(const std::string& json, const char* key, bool* ok) {
  const std::string k = std::string("\"") + key + "\":";
  const size_t at = json.find(k);
  *ok = *ok && at != std::string::npos;
  return at == std::string::npos ? 0 : std::strtod(json.c_str() + at + k.size(), nullptr);
}

// The time of day of a TPV in seconds, -1 when it has none.
int TimeOfDay(const std::string& json) {
  const size_t at = json.find("\"time\":\"");
  if (at == std::string::npos || json.size() < at + 8 + 19) return -1;
  const std::string hms = json.substr(at + 8 + 11, 8);
  return std::stoi(hms.substr(0, 2)) * 3600 + std::stoi(hms.substr(3, 2)) * 60 + std::stoi(hms.substr(6, 2));
}

// Position reports (TPV with a position) by time of day.
std::map<int, Fix> Reports(const std::string& text) {
  std::map<int, Fix> m;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"class\":\"TPV\"") == std::string::npos) continue;
    bool ok = true;
    const Fix f{Number(line, "lat", &ok), Number(line, "lon", &ok)};
    const int t = TimeOfDay(line);
    if (ok && t >= 0) m[t] = f;
  }
  return m;
}

// The log's epochs: from one RMC to the next.
std::vector<std::pair<int, std::string>> Epochs(const std::string& log) {
  std::vector<std::pair<int, std::string>> v;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("$GPRMC,", 0) == 0) {
      const std::string t = line.substr(7, 6);
      v.push_back({std::stoi(t.substr(0, 2)) * 3600 + std::stoi(t.substr(2, 2)) * 60 + std::stoi(t.substr(4, 2)), ""});
    }
    if (!v.empty() && line.rfind("$", 0) == 0) v.back().second += line + "\r\n";
  }
  return v;
}

// Main menu open on its first tab: RIGHT to the tab n places on.
bool ToTab(AppProcess& app, int n) {
  for (int i = 0; i < n; i++)
    if (!Tap(app, APP_KEY_RIGHT)) return false;
  return true;
}

}  // namespace

TEST(NmeaOutputApp, GpsdReadsTheOutputOfTheReceiversFix) {
  if (std::system("command -v gpsd >/dev/null && command -v gpspipe >/dev/null") != 0)
    GTEST_SKIP() << "gpsd and gpspipe (Debian gpsd, gpsd-clients) are not installed";
  const std::string dir = std::string(PELVAR_SOURCE_DIR) + "/tests/nmea/data/gpsd/ublox-lea-5h.log";
  const std::map<int, Fix> expected = Reports(pelvar_test_read(dir + ".chk"));
  const auto epochs = Epochs(pelvar_test_read(dir));
  ASSERT_GE(epochs.size(), 6u);
  ASSERT_GE(expected.size(), 6u);

  const std::string base = pelvar_test_base();
  AppSerialLine uart1(base + "/board/dev/ttyO1", base + "/peer1");
  ASSERT_TRUE(uart1.Open(10000));
  // Port 3's far end is gpsd's.
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/gps3");
  setenv("PELVAR_WATCH", "SNOE", 1);
  setenv("TZ", "America/Los_Angeles", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  unsetenv("TZ");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started, state 3", 30000)) << app.Output();
  // The receiver's first epoch until the unit knows a GPS.
  ASSERT_TRUE(WaitFor(
      [&] {
        uart1.Answer(38400, epochs[0].second);
        AppSleep(250);
        return Logged(app, "navigation: GPS detected", 0);
      },
      90000))
      << app.Output();

  // "NMEA 0183 Output" in the Setup tab (after the Nav and Chart tabs), On.
  ASSERT_TRUE(AppOpenMainMenuAfterFirstStart(app)) << app.Output();
  ASSERT_TRUE(ToTab(app, (AppSonarTab(app) ? 2 : 1) + (AppNavTabs(app) ? 2 : 0)));
  ASSERT_TRUE(AppSelectMenuRow(app, "NMEA 0183 Output", 40)) << app.Output();
  ASSERT_TRUE(Tap(app, APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(app, "watch SNOE = 1", 10000)) << app.Output();
  KeepPng(app, "nmea_output_on.png");
  for (int i = 0; i < 3; i++) Tap(app, APP_KEY_EXIT);

  const int port = FreePort(SOCK_STREAM);
  const std::string gpsdLog = base + "/gpsd.log", reports = base + "/gpspipe.json";
  Background gpsd("timeout 600 gpsd -N -n -b -D 7 -S " + std::to_string(port) + " " + base + "/gps3 >" + gpsdLog +
                  " 2>&1");
  ASSERT_TRUE(WaitFor([&] { return pelvar_test_read(gpsdLog).find("listening on port") != std::string::npos; }, 30000))
      << pelvar_test_read(gpsdLog);
  Background pipe("timeout 600 gpspipe -w 127.0.0.1:" + std::to_string(port) + " >" + reports + " 2>&1");

  // Each epoch held until gpsd reports its time of day: the unit's output
  // then carries that fix only.
  int nEpochs = 0;
  for (const auto& epoch : epochs) {
    const auto& t = epoch.first;
    const auto& text = epoch.second;
    if (nEpochs == 6) break;
    if (expected.count(t) == 0) continue;
    EXPECT_TRUE(WaitFor(
        [&] {
          uart1.Answer(38400, text);
          AppSleep(300);
          return Reports(pelvar_test_read(reports)).count(t) == 1;
        },
        nEpochs == 0 ? 120000 : 30000))
        << "epoch " << t << "\n" << pelvar_test_read(reports) << "\n" << app.Output();
    ++nEpochs;
  }
  const std::map<int, Fix> got = Reports(pelvar_test_read(reports));
  int nMatched = 0;
  for (const auto& [t, f] : got) {
    const auto e = expected.find(t);
    ASSERT_NE(e, expected.end()) << "a report of a time of day the log has not: " << t;
    EXPECT_NEAR(f.lat, e->second.lat, 2e-6) << t;
    EXPECT_NEAR(f.lon, e->second.lon, 2e-6) << t;
    ++nMatched;
  }
  EXPECT_GE(nMatched, 6) << pelvar_test_read(reports);

  // gpsd took every sentence: no bad checksum, no unknown kind but BWR (which
  // gpsd has no decoder for), and it saw each kind of the cycle.
  const std::string g = pelvar_test_read(gpsdLog);
  EXPECT_EQ(g.find("bad checksum"), std::string::npos) << g.substr(0, 20000);
  for (size_t at = g.find("Unknown sentence type"); at != std::string::npos;
       at = g.find("Unknown sentence type", at + 1))
    EXPECT_EQ(g.compare(at, 29, "Unknown sentence type INBWR"), 0) << g.substr(at, 40);
  for (const char* kind : {"$INDPT,", "$INHDG,", "$INHDT,", "$INGLL,", "$INVTG,", "$INMTW,", "$INRMC,", "$INGGA,",
                           "$INZDA,"})
    EXPECT_NE(g.find(std::string("<= GPS: ") + kind), std::string::npos) << kind;
  EXPECT_EQ(app.Stop(), 2) << app.Output();
}

namespace {

// The diagnostic view's satellite labels (their numbers in the 11x14 font)
// on the shown picture: the middle of each number.
struct Spot {
  double x, row;
};

bool FindLabels(const Picture& p, const std::vector<int>& numbers, std::vector<Spot>* out) {
  out->clear();
  for (int n : numbers) {
    unsigned x = 0, row = 0;
    const std::string text = std::to_string(n);
    if (!FindText(p, text.c_str(), &x, &row, std_11x14_font_def_ptr, true)) return false;
    out->push_back({x + G_STRING_u32GetWidth(std_11x14_font_def_ptr, text.c_str()) / 2.0, row + 7.0});
  }
  return true;
}

// Degrees clockwise from north (up on the screen) of b seen from a.
double Bearing(const Spot& a, const Spot& b) {
  double d = std::atan2(b.x - a.x, a.row - b.row) * 180.0 / M_PI;
  return d < 0 ? d + 360.0 : d;
}

double AngleApart(double a, double b) {
  const double d = std::fabs(a - b);
  return d > 180.0 ? 360.0 - d : d;
}

}  // namespace

// 0, 3 and 5 satellites on the sky chart. Three labels start evenly spread
// (0, 120 and 240 degrees) whatever their azimuths; five that stand 72
// degrees apart keep their own azimuths; a satellite overhead sits at the
// centre of the chart.
TEST(NmeaOutputApp, DiagnosticViewSkyChart) {
  const std::string base = pelvar_test_base();
  AppSerialLine uart1(base + "/board/dev/ttyO1", base + "/peer1");
  ASSERT_TRUE(uart1.Open(10000));
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started, state 3", 30000)) << app.Output();
  const std::string fix =
      AppNmeaSentence("GPRMC,120000.00,A,5155.55442,N,00434.65873,E,0.211,,210810,,,A") +
      AppNmeaSentence("GPGGA,120000.00,5155.55442,N,00434.65873,E,1,06,2.51,-4.0,M,46.0,M,,");
  struct Case {
    const char* name;
    std::vector<std::string> gsv;  // the view's sentences
    std::vector<int> numbers;      // the satellites, by azimuth
    std::vector<double> angles;    // where their labels stand
    bool bOverhead;                // the first stands at elevation 90
  } cases[] = {
      {"three",
       {"GPGSV,1,1,03,47,90,010,40,58,30,100,35,63,45,200,30"},
       {47, 58, 63},
       {0, 120, 240},
       true},
      {"five",
       {"GPGSV,2,1,05,71,40,000,40,76,40,072,35,83,40,144,30,85,40,216,25",
        "GPGSV,2,2,05,89,40,288,20"},
       {71, 76, 83, 85, 89},
       {0, 72, 144, 216, 288},
       false},
      {"none", {"GPGSV,1,1,00"}, {}, {}, false},
  };
  auto feed = [&](const Case& c) {
    std::string s = fix;
    for (const std::string& g : c.gsv) s += AppNmeaSentence(g);
    uart1.Answer(38400, s);
  };
  ASSERT_TRUE(WaitFor(
      [&] {
        feed(cases[2]);
        AppSleep(250);
        return Logged(app, "navigation: GPS detected", 0);
      },
      90000))
      << app.Output();
  // The view made visible in the Views tab, then VIEW to it.
  ASSERT_TRUE(AppOpenMainMenuAfterFirstStart(app)) << app.Output();
  ASSERT_TRUE(ToTab(app, (AppSonarTab(app) ? 3 : 2) + (AppNavTabs(app) ? 2 : 0)));
  ASSERT_TRUE(AppSelectMenuRow(app, "GPS Diagnostic View", 40)) << app.Output();
  ASSERT_TRUE(Tap(app, APP_KEY_RIGHT));
  KeepPng(app, "gps_diagnostic_view_visible.png");
  for (int i = 0; i < 3; i++) Tap(app, APP_KEY_EXIT);
  ASSERT_TRUE(AppViewTo(app, 153, 24)) << app.Output();

  // The chart's centre (the middle of the labels of the evenly spread three)
  // and a point of its background between the rings.
  Spot centre{-1, -1};
  for (const Case& c : cases) {
    std::vector<Spot> spots;
    Picture p;
    const bool bFound = WaitFor(
        [&] {
          feed(c);
          AppSleep(300);
          if (!ShownPicture(app, &p)) return false;
          if (c.numbers.empty()) {
            unsigned x, row;
            return !FindText(p, "47", &x, &row, std_11x14_font_def_ptr, true) &&
                   !FindText(p, "71", &x, &row, std_11x14_font_def_ptr, true);
          }
          return FindLabels(p, c.numbers, &spots);
        },
        30000);
    KeepPng(app, std::string("gps_diagnostic_view_") + c.name + ".png");
    ASSERT_TRUE(bFound) << c.name << app.Output();
    // A label's number stands 15 px left of the label's middle.
    for (Spot& s : spots) s.x += 15;
    if (centre.x < 0) {
      centre = {0, 0};
      for (const Spot& s : spots) centre = {centre.x + s.x / spots.size(), centre.row + s.row / spots.size()};
    }
    const Rgb bg = p.At(static_cast<unsigned>(centre.x + 30), static_cast<unsigned>(centre.row + 30));
    const Rgb middle = p.At(static_cast<unsigned>(centre.x), static_cast<unsigned>(centre.row));
    for (size_t i = 0; i < spots.size(); i++) {
      EXPECT_LT(AngleApart(Bearing(centre, spots[i]), c.angles[i]), 3.0) << c.name << " satellite " << c.numbers[i];
      EXPECT_NEAR(std::hypot(spots[i].x - centre.x, spots[i].row - centre.row), 128.0, 4.0) << c.name;
    }
    // A satellite overhead covers the centre with its dot; none leaves it bare.
    if (c.bOverhead) {
      EXPECT_FALSE(middle == bg) << c.name << ": the centre shows " << middle;
    }
    if (c.numbers.empty()) {
      EXPECT_EQ(middle, bg) << c.name;
    }
  }
  EXPECT_EQ(app.Stop(), 2) << app.Output();
}
