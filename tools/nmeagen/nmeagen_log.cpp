// The demonstration log (nmeagen_log.h). The boat drives an ellipse round
// the island, counter-clockwise, in the deep water outside the shallow ring,
// through the channel between it and the mainland coast: 2,600 map metres
// east-west, 2,620 north-south, its middle 400 south of the island's. Its speed follows its place on the
// ellipse (faster on the straighter sides), scaled so that one loop takes a
// whole number of seconds. Map metres are Mercator metres: a true metre is
// cos(latitude) of one, which the speeds take into account.
#include "nmeagen/nmeagen_log.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "chartgen/chartgen_card.h"
#include "graphics/nv_mercator.h"
#include "nmeagen/ais_encode.h"

namespace nmeagen {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double METRES_PER_SECOND_PER_KNOT = 1852.0 / 3600.0;

// The island's middle in map metres, and the boat's ellipse.
constexpr double ISLE_X = chartgen::LEFT + chartgen::ISLE_X;
constexpr double ISLE_Y = chartgen::BOTTOM + chartgen::ISLE_Y;
constexpr double LOOP_A = 2600, LOOP_B = 2620, LOOP_DY = -400;
// The cargo ship meets the boat at the ellipse's southernmost point, this
// many seconds in (seven minutes), passing 150 map metres south of it.
constexpr int MEETING = 420;
constexpr double MISS = 150;
constexpr double CARGO_KNOTS = 12;
constexpr int CARGO_HEARD_UNTIL = 700;
// The ferry shuttles east-west, the yacht north-south, once a loop each.
constexpr double FERRY_Y = -3500, FERRY_WEST = -5000, FERRY_EAST = 5000;
constexpr double YACHT_X = -4500, YACHT_SOUTH = -3000, YACHT_NORTH = 1800;
// The moored boat lies off the island's harbour (the card's "ALPHA HARBOUR").
constexpr double MOORED_X = 1350, MOORED_Y = 60;

// The log's own clock: 14 June 2026, 10:00:00 UTC.
constexpr int START_YEAR = 2026, START_MONTH = 6, START_DAY = 14, START_HOUR = 10;

struct MapPoint {
  double x, y;
};

// The unit's own conversion takes whole map metres (seven tenths of a true
// one here): between two, the degrees are interpolated, so that a boat
// moving smoothly is reported so.
void ToDegrees(MapPoint p, double* lat, double* lon) {
  const double fx = std::floor(p.x), fy = std::floor(p.y);
  const POINT a = {static_cast<S32>(fx), static_cast<S32>(fy)}, b = {a.x + 1, a.y + 1};
  POSITION pa{}, pb{};
  nv_MeterToDegr(&a, &pa);
  nv_MeterToDegr(&b, &pb);
  *lat = pa.lat + (pb.lat - pa.lat) * (p.y - fy);
  *lon = pa.lon + (pb.lon - pa.lon) * (p.x - fx);
}

// True metres per map metre at a northing.
double TrueScale(double y) {
  double lat = 0, lon = 0;
  ToDegrees({ISLE_X, y}, &lat, &lon);
  return std::cos(lat * PI / 180.0);
}

MapPoint OnEllipse(double phi) {
  return {ISLE_X + LOOP_A * std::cos(phi), ISLE_Y + LOOP_DY + LOOP_B * std::sin(phi)};
}

double BoatKnotsUnscaled(double phi) { return 6.5 + 1.0 * std::sin(2 * phi); }

// The ellipse walked in small steps: the time (unscaled) from phi 0 to each
// step's angle.
class Ellipse {
 public:
  static const Ellipse& Get() {
    static const Ellipse e;
    return e;
  }
  // The angle reached t seconds (scaled) after the start.
  double AngleAt(double t) const {
    double u = std::fmod(t, (double)m_loop);
    if (u < 0) u += m_loop;
    // From the start's angle on, wrapping past 2 pi.
    double target = m_tStart + u * m_scale;
    if (target >= m_t.back()) target -= m_t.back();
    size_t lo = 0, hi = m_t.size() - 1;
    while (hi - lo > 1) {
      const size_t mid = (lo + hi) / 2;
      (m_t[mid] <= target ? lo : hi) = mid;
    }
    const double f = (target - m_t[lo]) / (m_t[hi] - m_t[lo]);
    return (lo + f) * Step();
  }
  int Loop() const { return m_loop; }
  double Scale() const { return m_scale; }

 private:
  static constexpr int STEPS = 36000;
  static double Step() { return 2 * PI / STEPS; }
  Ellipse() {
    m_t.resize(STEPS + 1);
    m_t[0] = 0;
    for (int i = 0; i < STEPS; i++) {
      const MapPoint a = OnEllipse(i * Step()), b = OnEllipse((i + 1) * Step());
      const double ds = std::hypot(b.x - a.x, b.y - a.y) * TrueScale((a.y + b.y) / 2);
      const double v = BoatKnotsUnscaled((i + 0.5) * Step()) * METRES_PER_SECOND_PER_KNOT;
      m_t[i + 1] = m_t[i] + ds / v;
    }
    m_loop = static_cast<int>(std::lround(m_t.back()));
    m_scale = m_t.back() / m_loop;
    // The start lies MEETING seconds before the southernmost point (3 pi / 2).
    const double tSouth = m_t[STEPS * 3 / 4];
    m_tStart = tSouth - MEETING * m_scale;
    if (m_tStart < 0) m_tStart += m_t.back();
  }
  std::vector<double> m_t;
  int m_loop = 0;
  double m_scale = 1;
  double m_tStart = 0;
};

double CourseOf(double dx, double dy) {
  double c = std::atan2(dx, dy) * 180.0 / PI;
  if (c < 0) c += 360;
  return c;
}

// A vessel's place at a second: map point, true knots and course.
struct State {
  MapPoint p;
  double knots, course;
};

// Back and forth between two points, once a loop, starting at the first.
State Shuttle(MapPoint from, MapPoint to, int second) {
  const int loop = LoopSeconds();
  const double u = std::fmod((double)second, (double)loop) / loop;  // 0..1
  const double leg = std::hypot(to.x - from.x, to.y - from.y);
  const double mapPerSecond = 2 * leg / loop;
  const double f = u < 0.5 ? u * 2 : 2 - u * 2;
  const bool out = u < 0.5;
  const MapPoint p = {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f};
  const double knots = mapPerSecond * TrueScale(p.y) / METRES_PER_SECOND_PER_KNOT;
  const double course = out ? CourseOf(to.x - from.x, to.y - from.y) : CourseOf(from.x - to.x, from.y - to.y);
  return {p, knots, course};
}

State VesselAt(unsigned mmsi, int second) {
  switch (mmsi) {
    case 247300100:  // the ferry
      return Shuttle({ISLE_X + FERRY_WEST, ISLE_Y + FERRY_Y}, {ISLE_X + FERRY_EAST, ISLE_Y + FERRY_Y}, second);
    case 247300200: {  // the cargo ship, westward along the meeting's parallel
      const double y = ISLE_Y + LOOP_DY - LOOP_B - MISS;
      const double mapPerSecond = CARGO_KNOTS * METRES_PER_SECOND_PER_KNOT / TrueScale(y);
      return {{ISLE_X + (MEETING - second) * mapPerSecond, y}, CARGO_KNOTS, 270.0};
    }
    case 247300300:  // moored
      return {{ISLE_X + MOORED_X, ISLE_Y + MOORED_Y}, 0.0, 0.0};
    default:  // the yacht
      return Shuttle({ISLE_X + YACHT_X, ISLE_Y + YACHT_SOUTH}, {ISLE_X + YACHT_X, ISLE_Y + YACHT_NORTH}, second);
  }
}

// Whether a vessel reports its position, or its static data, at a second.
bool ReportsPosition(const Vessel& v, int second) {
  switch (v.mmsi) {
    case 247300100:
      return second % 10 == 0;
    case 247300200:
      return second % 10 == 1 && second <= CARGO_HEARD_UNTIL;
    case 247300300:
      return second % 60 == 3;
    default:
      return second % 30 == 5;
  }
}
bool ReportsStatic(const Vessel& v, int second) {
  const int offset = v.mmsi == 247300100 ? 2 : v.mmsi == 247300200 ? 4 : v.mmsi == 247300300 ? 6 : 8;
  if (v.mmsi == 247300200 && second > CARGO_HEARD_UNTIL) return false;
  return second % 60 == offset;
}

std::string Angle(double deg, bool bLatitude) {
  const double a = std::fabs(deg);
  int d = static_cast<int>(a);
  double m = (a - d) * 60.0;
  // 59.99996 minutes would print as 60.0000.
  if (std::lround(m * 10000) >= 600000) {
    d += 1;
    m = 0;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, bLatitude ? "%02d%07.4f,%c" : "%03d%07.4f,%c", d, m,
                bLatitude ? (deg >= 0 ? 'N' : 'S') : (deg >= 0 ? 'E' : 'W'));
  return buf;
}

// The value a sentence carries of an angle: degrees and four decimals of
// minutes.
double AsSent(double deg) {
  const double a = std::fabs(deg);
  const int d = static_cast<int>(a);
  const double m = std::round((a - d) * 60.0 * 10000) / 10000;
  return (deg < 0 ? -1 : 1) * (d + m / 60.0);
}

std::string Sentence(char start, const std::string& body) { return start + body + Checksum(body); }

struct Satellite {
  int prn, elevation, azimuth, snr;
  bool used;
};
const Satellite SATELLITES[] = {{2, 67, 45, 44, true},   {5, 41, 112, 42, true},  {7, 23, 301, 36, true},
                                {9, 55, 210, 45, true},  {13, 12, 165, 31, true}, {15, 34, 270, 40, true},
                                {18, 8, 20, 0, false},   {21, 49, 330, 43, true}, {26, 18, 90, 34, true},
                                {29, 5, 240, 0, false}};

struct Utc {
  int year, month, day, hour, minute, second;
};

Utc UtcOf(long long t) {
  const time_t tt = static_cast<time_t>(t);
  struct tm tmv {};
  gmtime_r(&tt, &tmv);
  return {tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour, tmv.tm_min, tmv.tm_sec};
}

long long StartUtc() {
  struct tm tmv {};
  tmv.tm_year = START_YEAR - 1900;
  tmv.tm_mon = START_MONTH - 1;
  tmv.tm_mday = START_DAY;
  tmv.tm_hour = START_HOUR;
  return static_cast<long long>(timegm(&tmv));
}

std::string TimeField(const Utc& u) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d.00", u.hour, u.minute, u.second);
  return buf;
}
std::string DateField(const Utc& u) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d", u.day, u.month, u.year % 100);
  return buf;
}

void GpsSentences(int second, std::vector<Line>* out) {
  const Fix f = BoatAt(second);
  const Utc u = UtcOf(StartUtc() + second);
  const std::string at = Angle(f.lat, true) + "," + Angle(f.lon, false);
  char sc[48];
  std::snprintf(sc, sizeof sc, "%.1f,%.1f", f.knots, f.course);
  out->push_back({second, Sentence('$', "GPRMC," + TimeField(u) + ",A," + at + "," + sc + "," + DateField(u) + ",,,A")});
  out->push_back({second, Sentence('$', "GPGGA," + TimeField(u) + "," + at + ",1,08,0.9,1.2,M,47.0,M,,")});
  std::string gsa = "GPGSA,A,3";
  int used = 0;
  for (const Satellite& s : SATELLITES)
    if (s.used && used < 12) {
      char prn[8];
      std::snprintf(prn, sizeof prn, ",%02d", s.prn);
      gsa += prn;
      used++;
    }
  for (; used < 12; used++) gsa += ",";
  out->push_back({second, Sentence('$', gsa + ",1.6,0.9,1.3")});
  const int n = static_cast<int>(sizeof SATELLITES / sizeof SATELLITES[0]);
  const int pages = (n + 3) / 4;
  for (int page = 0; page < pages; page++) {
    char head[32];
    std::snprintf(head, sizeof head, "GPGSV,%d,%d,%02d", pages, page + 1, n);
    std::string gsv = head;
    for (int k = page * 4; k < n && k < page * 4 + 4; k++) {
      const Satellite& s = SATELLITES[k];
      // The signals breathe a little from second to second.
      const int snr = s.snr == 0 ? 0 : s.snr + (int)std::lround(2 * std::sin(second / 7.0 + k));
      char sat[32];
      if (snr > 0)
        std::snprintf(sat, sizeof sat, ",%02d,%02d,%03d,%02d", s.prn, s.elevation, s.azimuth, snr);
      else
        std::snprintf(sat, sizeof sat, ",%02d,%02d,%03d,", s.prn, s.elevation, s.azimuth);
      gsv += sat;
    }
    out->push_back({second, Sentence('$', gsv)});
  }
  char vtg[64];
  std::snprintf(vtg, sizeof vtg, "GPVTG,%.1f,T,,M,%.1f,N,%.1f,K,A", f.course, f.knots, f.knots * 1.852);
  out->push_back({second, Sentence('$', vtg)});
}

int ToMinutes10000(double deg) { return static_cast<int>(std::lround(deg * 600000.0)); }

// The AIS reports of a second and their sentences. Multi-sentence messages
// number their sequences 0 to 9 in turn; the channels alternate.
void AisAt(int second, std::vector<Line>* lines, std::vector<Report>* reports, int* seq) {
  int k = 0;
  for (const Vessel& v : Vessels()) {
    const char channel = (second + k++) % 2 ? 'B' : 'A';
    auto put = [&](const ais_encode::Bits& bits) {
      const auto sentences = ais_encode::Sentences(bits, *seq, channel);
      if (sentences.size() > 1) *seq = (*seq + 1) % 10;
      for (const auto& s : sentences)
        if (lines) lines->push_back({second, s});
    };
    if (ReportsPosition(v, second)) {
      const State st = VesselAt(v.mmsi, second);
      double lat = 0, lon = 0;
      ToDegrees(st.p, &lat, &lon);
      const unsigned speed = static_cast<unsigned>(std::lround(st.knots * 10));
      const unsigned course = static_cast<unsigned>(std::lround(st.course * 10)) % 3600;
      const unsigned heading = static_cast<unsigned>(std::lround(st.course)) % 360;
      const unsigned utcSecond = static_cast<unsigned>(UtcOf(StartUtc() + second).second);
      const int ilat = ToMinutes10000(lat), ilon = ToMinutes10000(lon);
      if (v.classB) {
        ais_encode::PositionB b;
        b.mmsi = v.mmsi, b.speed = speed, b.accuracy = 1, b.lon = ilon, b.lat = ilat, b.course = course;
        b.heading = heading, b.second = utcSecond;
        put(b.Encode());
      } else {
        ais_encode::PositionA a;
        a.mmsi = v.mmsi, a.status = v.status, a.turn = 0, a.speed = speed, a.accuracy = 1, a.lon = ilon;
        a.lat = ilat, a.course = course, a.heading = v.status == 5 ? 90 : heading, a.second = utcSecond;
        put(a.Encode());
      }
      if (reports)
        reports->push_back({second, v.mmsi, v.classB ? 18 : 1, ilat / 600000.0, ilon / 600000.0, speed / 10.0,
                            course / 10.0, ""});
    }
    if (ReportsStatic(v, second)) {
      if (v.classB) {
        ais_encode::StaticB a;
        a.mmsi = v.mmsi, a.part = 0, a.name = v.name;
        put(a.Encode());
        ais_encode::StaticB b;
        b.mmsi = v.mmsi, b.part = 1, b.shiptype = v.shiptype, b.vendor = "PLV", b.callsign = "IZ4ALB";
        b.bow = 8, b.stern = 4, b.port = 2, b.starboard = 2;
        put(b.Encode());
        if (reports) reports->push_back({second, v.mmsi, 24, 0, 0, 0, 0, v.name});
      } else {
        ais_encode::StaticA s;
        s.mmsi = v.mmsi, s.imo = v.mmsi == 247300200 ? 9321483 : 0, s.name = v.name, s.shiptype = v.shiptype;
        s.callsign = v.mmsi == 247300100 ? "IFER1" : v.mmsi == 247300200 ? "IBNS2" : "IZ4SB";
        s.bow = v.shiptype == 70 ? 120 : v.shiptype == 60 ? 30 : 8;
        s.stern = v.shiptype == 70 ? 30 : v.shiptype == 60 ? 10 : 3;
        s.port = v.shiptype == 70 ? 12 : 4, s.starboard = v.shiptype == 70 ? 12 : 4;
        s.epfd = 1, s.draught = v.shiptype == 70 ? 82 : 20;
        s.destination = v.mmsi == 247300200 ? "GENOVA" : v.mmsi == 247300100 ? "PELVAR ISLE" : "";
        put(s.Encode());
        if (reports) reports->push_back({second, v.mmsi, 5, 0, 0, 0, 0, v.name});
      }
    }
  }
}

}  // namespace

int LoopSeconds() { return Ellipse::Get().Loop(); }
int MeetingSecond() { return MEETING; }

void LogStart(int* year, int* month, int* day, int* hour, int* minute, int* second) {
  *year = START_YEAR, *month = START_MONTH, *day = START_DAY, *hour = START_HOUR, *minute = 0, *second = 0;
}

Fix BoatAt(int second) {
  const Ellipse& e = Ellipse::Get();
  const double phi = e.AngleAt(second);
  const MapPoint p = OnEllipse(phi);
  Fix f{};
  f.second = second;
  double lat = 0, lon = 0;
  ToDegrees(p, &lat, &lon);
  f.lat = AsSent(lat);
  f.lon = AsSent(lon);
  f.knots = std::round(BoatKnotsUnscaled(phi) * e.Scale() * 10) / 10;
  // The tangent, counter-clockwise.
  f.course = std::round(CourseOf(-LOOP_A * std::sin(phi), LOOP_B * std::cos(phi)) * 10) / 10;
  if (f.course >= 360) f.course -= 360;
  return f;
}

const std::vector<Vessel>& Vessels() {
  static const std::vector<Vessel> v = {{247300100, "ISOLA FERRY", false, 60, 0},
                                        {247300200, "NORTHERN STAR", false, 70, 0},
                                        {247300300, "SEA BREEZE", false, 37, 5},
                                        {247300400, "ALBATROS", true, 36, 0}};
  return v;
}

std::vector<Report> Reports() {
  std::vector<Report> out;
  int seq = 0;
  for (int s = 0; s < LoopSeconds(); s++) AisAt(s, nullptr, &out, &seq);
  return out;
}

std::vector<Line> Log() {
  std::vector<Line> out;
  out.reserve(static_cast<size_t>(LoopSeconds()) * 8);
  int seq = 0;
  for (int s = 0; s < LoopSeconds(); s++) {
    GpsSentences(s, &out);
    AisAt(s, &out, nullptr, &seq);
  }
  return out;
}

std::string Checksum(const std::string& body) {
  unsigned sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", sum);
  return tail;
}

std::string Restamped(const std::string& sentence, long long utc) {
  if (sentence.size() < 7 || sentence[0] != '$') return sentence;
  const size_t star = sentence.rfind('*');
  std::string body = sentence.substr(1, star == std::string::npos ? std::string::npos : star - 1);
  std::vector<std::string> f;
  size_t start = 0;
  for (;;) {
    const size_t comma = body.find(',', start);
    f.push_back(body.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  const std::string type = f[0].size() >= 5 ? f[0].substr(f[0].size() - 3) : "";
  const Utc u = UtcOf(utc);
  if (type == "RMC" && f.size() > 9) {
    f[1] = TimeField(u);
    f[9] = DateField(u);
  } else if (type == "GGA" && f.size() > 1) {
    f[1] = TimeField(u);
  } else if (type == "GLL" && f.size() > 5) {
    f[5] = TimeField(u);
  } else if (type == "ZDA" && f.size() > 4) {
    char d[8], m[8], y[8];
    std::snprintf(d, sizeof d, "%02d", u.day);
    std::snprintf(m, sizeof m, "%02d", u.month);
    std::snprintf(y, sizeof y, "%04d", u.year);
    f[1] = TimeField(u), f[2] = d, f[3] = m, f[4] = y;
  } else {
    return sentence;
  }
  std::string out;
  for (size_t i = 0; i < f.size(); i++) out += (i ? "," : "") + f[i];
  return "$" + out + Checksum(out);
}

}  // namespace nmeagen
