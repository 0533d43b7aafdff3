// The gpsd regression corpus as the outside judge of the parser: each
// log's sentences go through the framer and the parser of the external
// port, in a time zone other than UTC, and at the end of every epoch (the
// sentences of one time of day) the database is held against the last
// report gpsd made for that epoch (its .chk file): position, altitude, time
// of day, the speed of the RMC, and every satellite of the view.
//
// "ILTD"/"ILND" are floats; a float steps by 3.8e-6 degrees at 32..64
// degrees, so the 1e-6 degree test is made on the position record "IPOS"
// (doubles), and "ILTD"/"ILND" must be its float rounding exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "nmea_parse_test.h"

using namespace nmea_test;

namespace {

struct TPV {
  bool bValid = false;
  double lat = 0, lon = 0, alt = 0, speed = -1;
  int nTimeOfDay = -1;
};

struct SAT {
  int prn, svid, el, az, ss;
};

bool Number(const std::string& json, const char* key, double* v) {
  const std::string k = std::string("\"") + key + "\":";
  const size_t at = json.find(k);
  if (at == std::string::npos) return false;
  *v = std::strtod(json.c_str() + at + k.size(), nullptr);
  return true;
}

TPV ReadTPV(const std::string& json) {
  TPV t;
  double lat, lon, alt;
  if (!Number(json, "lat", &lat) || !Number(json, "lon", &lon) || !Number(json, "altMSL", &alt)) return t;
  t = TPV{true, lat, lon, alt, -1, -1};
  Number(json, "speed", &t.speed);
  const size_t at = json.find("\"time\":\"");
  if (at != std::string::npos) {
    const std::string hms = json.substr(at + 8 + 11, 8);  // "2034-11-01T" then hh:mm:ss
    t.nTimeOfDay = std::stoi(hms.substr(0, 2)) * 3600 + std::stoi(hms.substr(3, 2)) * 60 + std::stoi(hms.substr(6, 2));
  }
  return t;
}

std::vector<SAT> ReadSky(const std::string& json) {
  std::vector<SAT> v;
  static const std::regex one(R"(\{[^{}]*\"PRN\"[^{}]*\})");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), one); it != std::sregex_iterator(); ++it) {
    const std::string s = it->str();
    double prn = 0, svid = -1, el = 0, az = 0, ss = 0;
    Number(s, "PRN", &prn);
    Number(s, "svid", &svid);
    Number(s, "el", &el);
    Number(s, "az", &az);
    Number(s, "ss", &ss);
    v.push_back({static_cast<int>(prn), static_cast<int>(svid), static_cast<int>(std::lround(el)),
                 static_cast<int>(std::lround(az)), static_cast<int>(std::lround(ss))});
  }
  return v;
}

// The hhmmss of a sentence that carries the time of a fix, or "".
std::string FixTime(const std::string& s) {
  if (s.size() < 7) return "";
  const std::string f = s.substr(2, 3);
  int nField = f == "GGA" || f == "RMC" ? 1 : f == "GLL" ? 5 : 0;
  if (nField == 0) return "";
  size_t at = 0;
  for (int i = 0; i < nField; ++i) {
    at = s.find(',', at);
    if (at == std::string::npos) return "";
    ++at;
  }
  return s.substr(at, 6);
}

struct Tally {
  int epochs = 0, positions = 0, times = 0, speeds = 0, satellites = 0;
};

class NmeaGpsd : public NmeaTaskTest {
 protected:
  void SetUp() override {
    setenv("TZ", "Asia/Kolkata", 1);
    tzset();
    NmeaTaskTest::SetUp();
  }
  void TearDown() override {
    NmeaTaskTest::TearDown();
    unsetenv("TZ");
    tzset();
  }

  void Feed(const std::string& line) {
    std::vector<U16> e;
    for (unsigned char c : line) e.push_back(c);
    e.push_back('\r');
    e.push_back('\n');
    T_NMEA_vFrameElements(Port(ID_EXTERNAL_GPS), e.data(), e.size());
  }

  void Judge(const std::string& name, const std::string& epoch, Tally* tally) {
    if (!m_tpv.bValid) return;
    tally->epochs++;
    const std::string where = name + " " + epoch;
    DB_DATA_TYPE v{};
    BOOLEAN bValid = FALSE;
    if (m_bPosition && H_DATABASE_bFetch(FCID("IPOS"), &v, &bValid, nullptr) && bValid) {
      const auto* pos = static_cast<const POSITION*>(v.vpPointer);
      EXPECT_NEAR(pos->lat, m_tpv.lat, 1e-6) << where;
      EXPECT_NEAR(pos->lon, m_tpv.lon, 1e-6) << where;
      EXPECT_EQ(FloatOf("ILTD"), static_cast<float>(pos->lat)) << where;
      EXPECT_EQ(FloatOf("ILND"), static_cast<float>(pos->lon)) << where;
      tally->positions++;
      if (m_bGga) {
        EXPECT_NEAR(FloatOf("IALT"), m_tpv.alt, 0.05) << where;
      }
    }
    if (m_bRmc && m_tpv.nTimeOfDay >= 0) {
      EXPECT_EQ(static_cast<int>(U32Of("IDTM") % 86400), m_tpv.nTimeOfDay) << where;
      tally->times++;
    }
    if (m_bRmc && m_tpv.speed >= 0) {
      EXPECT_NEAR(T_NMEA_fLastRmcSpeed(), m_tpv.speed, 0.001) << where;
      tally->speeds++;
    }
    for (int i = 0; i < 20; ++i) {
      U32 u = 0;
      BOOLEAN bSlot = FALSE;
      if (!H_DATABASE_bFetchU32(T_NMEA_fcidSatelliteSlot(i), &u, &bSlot, nullptr) || !bSlot || u == 0) continue;
      const int prn = u & 0xFF, el = (u >> 8) & 0x7F, az = (u >> 15) & 0x1FF, ss = (u >> 24) & 0x7F;
      bool bFound = false;
      for (const SAT& s : m_sky)
        bFound = bFound || ((s.prn == prn || s.svid == prn) && s.el == el && s.az == az && s.ss == ss);
      EXPECT_TRUE(bFound) << where << " slot " << i << ": PRN " << prn << " el " << el << " az " << az << " ss " << ss;
      tally->satellites++;
    }
  }

  Tally Run(const std::string& name) {
    std::ifstream in(std::string(PELVAR_SOURCE_DIR) + "/tests/nmea/data/gpsd/" + name + ".chk");
    EXPECT_TRUE(in.good()) << name;
    Tally tally;
    std::string line, epoch;
    m_tpv = TPV{};
    m_sky.clear();
    m_bRmc = m_bGga = m_bPosition = false;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("{\"class\":\"TPV\"", 0) == 0) {
        const TPV t = ReadTPV(line);
        if (t.bValid) m_tpv = t;
      } else if (line.rfind("{\"class\":\"SKY\"", 0) == 0) {
        const std::vector<SAT> sky = ReadSky(line);
        if (!sky.empty()) m_sky = sky;
      } else if (!line.empty() && (line[0] == '$' || line[0] == '!')) {
        const std::string t = FixTime(line.substr(1));
        if (!t.empty() && t != epoch) {
          Judge(name, epoch, &tally);
          epoch = t;
          m_tpv = TPV{};
          m_bRmc = m_bGga = m_bPosition = false;
        }
        Feed(line);
        const std::string f = line.size() > 6 ? line.substr(3, 3) : "";
        // A port that carried AIS yields no GPS data from then on.
        const bool bFix = line.find(",A,") != std::string::npos && !Port(ID_EXTERNAL_GPS)->bChannelIsAIS;
        if (f == "RMC" && bFix) m_bRmc = m_bPosition = true;
        if (f == "GGA" && U32Of("IPFI", 0) != 0) m_bGga = m_bPosition = true;
      }
    }
    Judge(name, epoch, &tally);
    std::printf("%s: %d epochs, %d positions, %d times, %d speeds, %d satellites judged\n", name.c_str(),
                tally.epochs, tally.positions, tally.times, tally.speeds, tally.satellites);
    return tally;
  }

  TPV m_tpv;
  std::vector<SAT> m_sky;
  bool m_bRmc = false, m_bGga = false, m_bPosition = false;
};

}  // namespace

TEST_F(NmeaGpsd, ReceiverLogsAgreeWithGpsdAtTheEndOfEveryEpoch) {
  struct Case {
    const char* log;
    int nMinPositions;  // the log's fixes
  } cases[] = {{"neo-m8n.log", 10},   {"ublox-lea-5h.log", 10}, {"ublox-zed-f9p-nmea.log", 10},
               {"sirfstarv-nmea.log", 10}, {"saab-r4.log", 0},  {"tn200.log", 0}};
  for (const Case& c : cases) {
    H_DATABASE_vInit();
    T_NMEA_vResetForTest();
    T_NMEA_vInit();
    H_DATABASE_bUpdateEverythingU32(FCID("SDTM"), 0, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
    Drain();
    const Tally t = Run(c.log);
    EXPECT_GE(t.positions, c.nMinPositions) << c.log;
    if (c.nMinPositions > 0) {
      EXPECT_GT(t.times, 0) << c.log;
      EXPECT_GT(t.speeds, 0) << c.log;
      EXPECT_GT(t.satellites, 0) << c.log;
    }
  }
}
