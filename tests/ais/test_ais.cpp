// AIS decoding judged by an outside decoder: gpsd's sample of real VDM
// traffic with gpsd's own decode of it, and a corpus of every handled type
// with random and limit fields that gpsdecode reads beside us. Then the
// record each message makes, its merging, and sentences that are not sound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ais/ais.h"
#include "ais_encode.h"

using namespace ais_test;

namespace {

// Runs AIS sentences through the decoder at two levels. Decode collects the raw messages of a list
// of sentences, and Judge matches them with the rows gpsdecode printed for the same input, using
// Columns to bring our fields into its notation. The Decoder fixture instead feeds sentences into
// a target table and inspects the stored record. Parts of unfinished messages are held by the
// decoder outside that table, so both ways reset the reassembly before they start.
const std::string kGpsd = std::string(PELVAR_SOURCE_DIR) + "/tests/nmea/data/gpsd/";

// Empty fields are kept and the last one is pushed even when empty, so column numbers hold: "a||b"
// gives three fields, an empty string one.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) out.push_back(cur), cur.clear();
    else cur.push_back(c);
  }
  out.push_back(cur);
  return out;
}

// The sentences of a log as the parser hands them: without "!" and blanks.
std::vector<std::string> Sentences(std::istream& in) {
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] == '#') continue;
    if (line[i] == '!') i++;
    out.push_back(line.substr(i));
  }
  return out;
}

// The return code is not looked at: a refused sentence simply adds nothing. A message in several
// sentences adds one entry, when its last part completes it, so the result is in order of
// completion.
std::vector<AIS_RAW_MESSAGE> Decode(const std::vector<std::string>& sentences) {
  // Parts left over from an earlier test must not join the first sentences here.
  ais_ResetReassembly();
  std::vector<AIS_RAW_MESSAGE> out;
  for (const auto& s : sentences) {
    AIS_RAW_MESSAGE m{};
    BOOLEAN complete = FALSE;
    ais_DecodeVDMMessage(s.c_str(), 1, &m, &complete);
    if (complete) out.push_back(m);
  }
  return out;
}

// Takes off trailing blanks, which in a fixed-width text field cannot be told from padding.
// Leading blanks stay, and a text of blanks becomes empty.
std::string Trim(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') n--;
  return s.substr(0, n);
}

std::string Hex(unsigned v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%x", v);
  return b;
}

// Prints the raw values, those for "not available" included: month 0, day 0, hour 24 and minute 60
// give 00-00T24:60Z.
std::string Eta(const AIS_RAW_MESSAGE& m) {
  char b[32];
  std::snprintf(b, sizeof b, "%02u-%02uT%02u:%02uZ", m.eta_month, m.eta_day, m.eta_hour, m.eta_minute);
  return b;
}

// gpsdecode -u -c's columns after type|repeat|mmsi, as our fields print.
std::vector<std::string> Columns(const AIS_RAW_MESSAGE& m) {
  auto u = [](unsigned v) { return std::to_string(v); };
  auto i = [](int v) { return std::to_string(v); };
  switch (m.type) {
    case 1: case 2: case 3:
      // The rate of turn is an 8-bit signed number held in its raw form, so it is cast before
      // printing: 128 becomes -128 and 200 becomes -56.
      return {u(m.status), i(static_cast<int8_t>(m.turn)), u(m.speed), u(m.accuracy), i(m.lon), i(m.lat),
              u(m.course), u(m.heading), u(m.second), Hex(m.maneuver), u(m.raim), Hex(m.radio)};
    case 5:
      return {u(m.imo), u(m.ais_version), Trim(m.callsign), Trim(m.shipname), u(m.shiptype), u(m.to_bow),
              u(m.to_stern), u(m.to_port), u(m.to_starboard), u(m.epfd), Eta(m), u(m.draught),
              Trim(m.destination), u(m.dte)};
    case 9:
      return {u(m.altitude), u(m.speed), u(m.accuracy), i(m.lon), i(m.lat), u(m.course), u(m.second),
              Hex(m.regional)};
    case 18:
      return {u(m.reserved), u(m.speed), u(m.accuracy), i(m.lon), i(m.lat), u(m.course), u(m.heading),
              u(m.second), Hex(m.regional)};
    case 19:
      return {u(m.reserved), u(m.speed), u(m.accuracy), i(m.lon),      i(m.lat),        u(m.course),
              u(m.heading),  u(m.second), Hex(m.regional), Trim(m.shipname), u(m.shiptype), u(m.to_bow),
              u(m.to_stern), u(m.to_port), u(m.to_starboard), u(m.epfd), u(m.raim), u(m.dte)};
    default:
      // No columns means nothing to compare; type 24 is matched in Judge without this function.
      return {};
  }
}

// Labels for failures in reports of types 1 to 3, in the order of Columns. The later columns have
// no label, so the index is checked against the size before use.
const char* const kNames[] = {"status", "turn", "speed", "accuracy", "lon", "lat", "course", "heading", "second"};

// Every row of gpsdecode -u -c of a handled type has its message among ours,
// field by field, messages of one MMSI and type taken in their order. The
// number of rows judged; a row without its message counts in *pMissing.
int Judge(const std::vector<AIS_RAW_MESSAGE>& ours, const std::vector<std::string>& rows, int* pMissing) {
  // One queue for each type and MMSI, so that several reports of one vessel meet their rows in the
  // order sent, however the vessels are interleaved.
  std::map<std::pair<unsigned, unsigned>, std::deque<AIS_RAW_MESSAGE>> byVessel;
  for (const auto& m : ours) byVessel[{m.type, m.mmsi}].push_back(m);
  int judged = 0;
  for (const auto& row : rows) {
    const auto f = Split(row, '|');
    if (f.size() < 4) continue;
    const unsigned type = std::stoul(f[0]), mmsi = std::stoul(f[2]);
    // The test for 3 or less would let type 0 in, so it is excluded separately.
    if (!(type <= 3 || type == 5 || type == 9 || type == 18 || type == 19 || type == 24) || type == 0) continue;
    SCOPED_TRACE(row);
    // Counted before the message is looked up, so the result includes the rows that are then found
    // missing.
    judged++;
    // The parts are searched for, not taken off a queue, since one row answers to two messages. A
    // vessel without them fails the two checks below and does not count as missing. The row's
    // columns 5 to 7 are not compared.
    if (type == 24) {
      // gpsd prints a vessel's part A and part B as one row.
      if (f.size() < 13) {
        ADD_FAILURE() << "a short row";
        continue;
      }
      bool bA = false, bB = false;
      for (const auto& m : byVessel[{24, mmsi}]) {
        if (m.part == 0 && Trim(m.shipname) == f[3]) bA = true;
        if (m.part == 1 && std::to_string(m.shiptype) == f[4] && Trim(m.callsign) == f[8] &&
            std::to_string(m.to_bow) == f[9] && std::to_string(m.to_stern) == f[10] &&
            std::to_string(m.to_port) == f[11] && std::to_string(m.to_starboard) == f[12])
          bB = true;
      }
      EXPECT_TRUE(bA) << "part A";
      EXPECT_TRUE(bB) << "part B";

      continue;
    }
    auto& queue = byVessel[{type, mmsi}];
    if (queue.empty()) {
      ++*pMissing;
      std::printf("no message decoded for %s\n", row.c_str());
      continue;
    }
    // A copy, because pop_front destroys the element that front refers to.
    const AIS_RAW_MESSAGE m = queue.front();
    queue.pop_front();
    EXPECT_EQ(std::to_string(m.repeat), f[1]);
    const auto cols = Columns(m);
    // The first three columns are type, repeat and MMSI, so our column 0 meets the row's column 3.
    // The comparison ends with the shorter list; further columns of gpsdecode are not judged.
    for (size_t c = 0; c < cols.size() && c + 3 < f.size(); c++)
      EXPECT_EQ(cols[c], f[c + 3]) << "column " << c + 3
                                   << (type <= 3 && c < std::size(kNames) ? std::string(" ") + kNames[c] : "");
  }
  return judged;
}

}  // namespace

// Judges our decoding of a stored log against the stored rows, so this test does not need
// gpsdecode installed.
TEST(AisDecode, GpsdSampleAgreesFieldByField) {
  std::ifstream in(kGpsd + "sample.aivdm"), chk(kGpsd + "sample.aivdm.chk");
  ASSERT_TRUE(in && chk);
  const auto ours = Decode(Sentences(in));
  std::vector<std::string> rows;
  // Cuts off a carriage return. For a blank line the search gives npos, which plus 1 wraps to 0,
  // and the row becomes an empty string that Judge skips.
  for (std::string line; std::getline(chk, line);) rows.push_back(line.substr(0, line.find_last_not_of("\r\n") + 1));
  std::map<unsigned, int> types;
  for (const auto& m : ours) types[m.type]++;
  // Guards against a comparison that passes because a type was never decoded.
  for (unsigned t : {1u, 2u, 3u, 5u, 9u, 18u, 19u, 24u}) EXPECT_GT(types[t], 0) << "type " << t;
  int missing = 0;
  EXPECT_EQ(Judge(ours, rows, &missing), 17);
  // One message of the sample comes in a sentence of 64 payload characters,
  // beyond what a field may hold: refused here, read by gpsd.
  EXPECT_EQ(missing, 1);
  AIS_RAW_MESSAGE m{};
  BOOLEAN complete = FALSE;
  EXPECT_EQ(ais_DecodeVDMMessage(
                "AIVDM,2,1,2,A,542M92h00001@<7;?G0PD4i@R0<tqA8tj37>220o0h:2240Ht500000000000000,0*3C", 0, &m, &complete),
            AIS_ERR_BAD_FIELD);
}

// Random and limit fields of every handled type, in one file that gpsdecode
// reads too.
TEST(AisDecode, GeneratedCorpusAgreesWithGpsdecode) {
  // Without the outside decoder the test fails and is not skipped, so a run that judged nothing
  // cannot pass.
  if (std::system("command -v gpsdecode >/dev/null 2>&1") != 0)
    FAIL() << "gpsdecode (Debian package gpsd-clients) is needed";
  // A fixed seed, so that a failure can be repeated with the same library.
  std::mt19937 rng(68);
  auto r = [&](unsigned lo, unsigned hi) { return std::uniform_int_distribution<unsigned>(lo, hi)(rng); };
  auto ri = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // Makes a text of 1 to n characters that survives the field's padding: a trailing blank would be
  // lost as padding, so it becomes X, and a leading one becomes Y.
  auto text = [&](size_t n) {
    static const char set[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -./";
    std::string s;
    const size_t len = r(1, static_cast<unsigned>(n));
    // sizeof counts the terminator, so the last usable index is sizeof set - 2.
    for (size_t i = 0; i < len; i++) s.push_back(set[r(0, sizeof set - 2)]);
    while (!s.empty() && s.back() == ' ') s.back() = 'X';
    if (s[0] == ' ') s[0] = 'Y';
    return s;
  };
  std::vector<std::string> sentences;
  int seq = 0;
  // Without a channel given, messages alternate between A and B. The sequential id is kept to one
  // digit by the remainder.
  auto add = [&](const Bits& b, char channel = 0) {
    seq++;
    for (const auto& s : ais_test::Sentences(b, seq % 10, channel ? channel : seq % 2 ? 'A' : 'B'))
      sentences.push_back(s);
  };
  // Each round adds seven messages: one each of position, static data, aircraft, class B and
  // extended class B, then the two parts of a type 24.
  for (int i = 0; i < 60; i++) {
    const bool limit = i % 4 == 0;  // every fourth message at the ends of its ranges
    PositionA a;
    // The types cycle by three and the limit rounds by four, so the limits reach all three types:
    // round 0 is type 1, round 4 type 2 and round 8 type 3.
    a.type = 1 + i % 3;
    a.mmsi = r(1, 999999999);
    a.status = r(0, 15);
    // In limit rounds i % 8 is 0 or 4, so the two special rates of turn alternate: 127 in round 0,
    // 128 in round 4.
    a.turn = limit ? (i % 8 ? 128 : 127) : r(0, 255);
    a.speed = limit ? 1023 : r(0, 1022);
    a.accuracy = r(0, 1);
    // Positions are in 1/10000 minute, 600000 to the degree: 108600000 is longitude 181 and
    // 54600000 latitude 91, the values for "not available". The random ones stay within 180 and 90
    // degrees.
    a.lon = limit ? 108600000 : ri(-108000000, 108000000);
    a.lat = limit ? 54600000 : ri(-54000000, 54000000);
    a.course = limit ? 3600 : r(0, 3599);
    a.heading = limit ? 511 : r(0, 359);
    a.second = limit ? 63 : r(0, 59);
    a.radio = r(0, (1 << 19) - 1);
    add(a.Encode());
    StaticA s5;
    s5.mmsi = r(1, 999999999);
    s5.version = r(0, 3);
    s5.imo = limit ? 0 : r(1, 999999999);
    s5.callsign = text(7);
    s5.name = text(20);
    s5.destination = text(20);
    s5.shiptype = r(0, 255);
    s5.bow = r(0, 511), s5.stern = r(0, 511), s5.port = r(0, 63), s5.starboard = r(0, 63);
    s5.epfd = r(0, 15);
    // The limit round sends the "not available" value of all four parts of the arrival time.
    s5.month = limit ? 0 : r(1, 12), s5.day = limit ? 0 : r(1, 31);
    s5.hour = limit ? 24 : r(0, 23), s5.minute = limit ? 60 : r(0, 59);
    s5.draught = r(0, 255);
    s5.dte = r(0, 1);
    add(s5.Encode());
    Aircraft a9;
    a9.mmsi = r(100000000, 999999999);
    a9.alt = limit ? 4095 : r(0, 4094);
    a9.speed = limit ? 1023 : r(0, 1022);
    a9.accuracy = r(0, 1);
    a9.lon = limit ? 108600000 : ri(-108000000, 108000000);
    a9.lat = limit ? 54600000 : ri(-54000000, 54000000);
    a9.course = limit ? 3600 : r(0, 3599);
    a9.second = r(0, 63);
    a9.regional = r(0, 255);
    add(a9.Encode());
    PositionB b18;
    b18.mmsi = r(1, 999999999);
    b18.reserved = r(0, 255);
    b18.speed = limit ? 1023 : r(0, 1022);
    b18.lon = limit ? 108600000 : ri(-108000000, 108000000);
    b18.lat = limit ? 54600000 : ri(-54000000, 54000000);
    b18.course = limit ? 3600 : r(0, 3599);
    b18.heading = limit ? 511 : r(0, 359);
    b18.second = r(0, 63);
    b18.regional = r(0, 3);
    add(b18.Encode());
    ExtendedB b19;
    b19.mmsi = r(1, 999999999);
    b19.reserved = r(0, 255);
    b19.speed = limit ? 1023 : r(0, 1022);
    b19.lon = limit ? 108600000 : ri(-108000000, 108000000);
    b19.lat = limit ? 54600000 : ri(-54000000, 54000000);
    b19.course = limit ? 3600 : r(0, 3599);
    b19.heading = limit ? 511 : r(0, 359);
    b19.second = r(0, 63);
    b19.regional = r(0, 15);
    b19.name = text(20);
    b19.shiptype = r(0, 255);
    b19.bow = r(0, 511), b19.stern = r(0, 511), b19.port = r(0, 63), b19.starboard = r(0, 63);
    b19.epfd = r(0, 15), b19.raim = r(0, 1), b19.dte = r(0, 1);
    add(b19.Encode());
    StaticB pa, pb;
    // Both parts carry the same MMSI, by which they are recognised as one vessel.
    pa.mmsi = pb.mmsi = r(200000000, 799999999);
    pa.name = text(20);
    pb.part = 1;
    pb.shiptype = r(0, 255);
    pb.callsign = text(7);
    pb.model = r(0, 15), pb.serial = r(0, (1 << 20) - 1);
    pb.bow = r(0, 511), pb.stern = r(0, 511), pb.port = r(0, 63), pb.starboard = r(0, 63);
    // gpsd pairs the two parts of one channel only.
    add(pa.Encode(), 'B');
    add(pb.Encode(), 'B');
  }
  const std::string dir = std::string(PELVAR_BINARY_DIR) + "/ais_corpus";
  std::system(("mkdir -p " + dir).c_str());
  const std::string file = dir + "/corpus.aivdm", out = dir + "/corpus.chk";
  {
    // The inner block closes the file, and so writes it out, before gpsdecode opens it.
    std::ofstream f(file);
    for (const auto& s : sentences) f << s << "\r\n";
  }
  ASSERT_EQ(std::system(("gpsdecode -u -c < " + file + " > " + out).c_str()), 0);
  std::ifstream chk(out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(chk, line);) rows.push_back(line.substr(0, line.find_last_not_of("\r\n") + 1));
  std::vector<std::string> bare;
  // The encoder's sentences start with "!", which the decoder is given without.
  for (const auto& s : sentences) bare.push_back(s.substr(1));
  const auto ours = Decode(bare);
  // All seven messages of a round must complete, 420 in all.
  EXPECT_EQ(ours.size(), 60u * 7);
  int missing = 0;
  // Six rows a round, not seven, because the two parts of type 24 share one: 360 in all.
  EXPECT_EQ(Judge(ours, rows, &missing), 60 * 6);
  EXPECT_EQ(missing, 0);
}

// ---- The record of a message, and merging -------------------------------------------------------

namespace {

// An empty target table for each test. Tests with a table of cases call SetUp again in the loop,
// so that no case sees the targets or the half-received messages of the one before.
struct Decoder : ::testing::Test {
  AISPOOL pool{};
  void SetUp() override {
    ais_InitStruct(&pool);
    ais_ResetReassembly();
  }
  // Takes a sentence with or without its "!". An empty one is allowed too: index 0 of an empty
  // std::string reads the terminator. The two counts the decoder returns are dropped.
  ERRORCODE Feed(const std::string& sentence, int port = 0, UT_TIMEOFS time = 1000) {
    const std::string s = sentence[0] == '!' ? sentence.substr(1) : sentence;
    U32 num = 0, total = 0;
    return ais_DecodeVDM(&pool, &num, &total, s.c_str(), time, port);
  }
  // Returns the code of the last sentence; an error in an earlier part shows only if the last one
  // fails as well.
  ERRORCODE FeedAll(const Bits& b, int port = 0) {
    ERRORCODE e = 0;
    for (const auto& s : ais_test::Sentences(b)) e = Feed(s, port);
    return e;
  }
  // The pointer names a slot of the table, not a vessel. The table is kept in MMSI order, so a new
  // target may shift the entries and the pointer then shows another one; look it up again after
  // adding vessels.
  const aisTargetINFO* Find(U32 mmsi) const {
    for (U32 i = 0; i < pool.NumOfTargets; i++)
      if (pool.TargetStruct[i].aisInfo.MMSI == mmsi) return &pool.TargetStruct[i].aisInfo;
    return nullptr;
  }
};

}  // namespace

TEST_F(Decoder, PositionReportAndAMissingHeadingClearsOnlyItsFlag) {
  PositionA a;
  // Speed and course are in tenths: 1022 is 102.2 and 900 is 90.0.
  a.mmsi = 366000001, a.speed = 1022, a.course = 900, a.heading = 91, a.second = 30;
  // 27 degrees and 300000 of 600000 give 27.5 north; 82 degrees and 150000, negated, give 82.25
  // west.
  a.lat = 27 * 600000 + 300000, a.lon = -(82 * 600000 + 150000), a.turn = 127, a.status = 7;
  ASSERT_EQ(FeedAll(a.Encode()), AIS_SUCCESS);
  const aisTargetINFO* t = Find(366000001);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->validTarget);
  for (int f : {SOG_FLAG_INDEX, COG_FLAG_INDEX, TRUEHEAD_FLAG_INDEX, SHIPPOS_FLAG_INDEX, ROT_FLAG_INDEX,
                NAVSTATUS_FLAG_INDEX, UTCSEC_FLAG_INDEX})
    EXPECT_TRUE(t->validityFlag[f]) << f;
  EXPECT_DOUBLE_EQ(t->Sog, 102.2);
  EXPECT_DOUBLE_EQ(t->Cog, 90.0);
  EXPECT_NEAR(t->Latitude, 27.5, 1e-12);
  EXPECT_NEAR(t->Longitude, -82.25, 1e-12);
  EXPECT_EQ(t->Rot.Value, 5.0);
  EXPECT_TRUE(t->Rot.Right);
  EXPECT_EQ(t->NavStatus, ENGAGED_IN_FISHING);
  // The same vessel reports again, now without a heading. No target is added, so t still points to
  // its slot.
  a.heading = 511;
  ASSERT_EQ(FeedAll(a.Encode()), AIS_SUCCESS);
  EXPECT_FALSE(t->validityFlag[TRUEHEAD_FLAG_INDEX]);
  EXPECT_EQ(t->TrueHeading, 91u) << "the old value stays";
  EXPECT_TRUE(t->validityFlag[SOG_FLAG_INDEX] && t->validityFlag[SHIPPOS_FLAG_INDEX]);
  EXPECT_EQ(pool.NumOfTargets, 1u);
}

// Each limit of a field group, by the flag it leaves.
TEST_F(Decoder, LimitsOfTheFieldGroups) {
  // Each case puts one group at its limit and leaves the other fields 0, which are valid values,
  // so the flag looked at depends on that group alone.
  struct Case {
    const char* what;
    unsigned speed, turn;
    int lat, lon;
    int flag;
    bool set;
    double value;  // of the field, when set (NAN: not looked at)
  } cases[] = {
      {"speed 1023 is not available", 1023, 0, 0, 0, SOG_FLAG_INDEX, false, NAN},
      {"speed 1022", 1022, 0, 0, 0, SOG_FLAG_INDEX, true, 102.2},
      {"turn 127: 5 to starboard", 0, 127, 0, 0, ROT_FLAG_INDEX, true, 5.0},
      {"turn 126", 0, 126, 0, 0, ROT_FLAG_INDEX, true, 126 * 708.0 / 127},
      {"turn 128 is not available", 0, 128, 0, 0, ROT_FLAG_INDEX, false, NAN},
      {"turn 200 is not stored", 0, 200, 0, 0, ROT_FLAG_INDEX, false, NAN},
      {"latitude 91", 0, 0, 54600000, 0, SHIPPOS_FLAG_INDEX, false, NAN},
      {"89, longitude 181", 0, 0, 89 * 600000, 108600000, SHIPPOS_FLAG_INDEX, false, NAN},
      {"longitude 180.5", 0, 0, 0, 108300000, SHIPPOS_FLAG_INDEX, false, NAN},
      {"89 south, 179 west", 0, 0, -89 * 600000, -179 * 600000, SHIPPOS_FLAG_INDEX, true, -89.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    PositionA a;
    a.mmsi = 123456789, a.speed = c.speed, a.turn = c.turn, a.lat = c.lat, a.lon = c.lon;
    ASSERT_EQ(FeedAll(a.Encode()), AIS_SUCCESS);
    const aisTargetINFO* t = Find(123456789);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->validityFlag[c.flag] != FALSE, c.set);
    // NAN is not equal to itself, so isnan is the way to find the cases without a value.
    if (c.set && !std::isnan(c.value)) {
      // The flag also selects the field to compare; for a position that is the latitude.
      const double v = c.flag == SOG_FLAG_INDEX ? t->Sog : c.flag == ROT_FLAG_INDEX ? t->Rot.Value : t->Latitude;
      EXPECT_NEAR(v, c.value, 1e-9);
    }
  }
}

TEST_F(Decoder, StaticDataInTwoSentencesAndItsEta) {
  // Date is day * 10000 + month * 100 and time is hour * 10000 + minute * 100: 14 July gives
  // 140700, and 24:60 gives 246000. The arrival time is flagged as soon as either half is known,
  // and the unknown half is stored as sent.
  struct Case {
    unsigned month, day, hour, minute;
    bool set;
    U32 date, time;
  } cases[] = {{0, 0, 24, 60, false, 0, 0}, {7, 14, 24, 60, true, 140700, 246000}, {0, 0, 13, 5, true, 0, 130500},
               {12, 31, 23, 59, true, 311200, 235900}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.month * 100 + c.day);
    SetUp();
    StaticA s;
    s.mmsi = 271010059, s.imo = 9134270, s.callsign = "3FOF8", s.name = "EVER DIADEM", s.destination = "NEW YORK";
    s.shiptype = 70, s.bow = 225, s.stern = 70, s.port = 1, s.starboard = 31, s.draught = 122;
    s.month = c.month, s.day = c.day, s.hour = c.hour, s.minute = c.minute;
    const auto parts = ais_test::Sentences(s.Encode());
    // The checks below index both parts, so the split has to be certain first.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(Feed(parts[0]), AIS_SUCCESS);
    EXPECT_EQ(pool.NumOfTargets, 0u) << "nothing before the last part";
    EXPECT_EQ(Feed(parts[1]), AIS_SUCCESS);
    const aisTargetINFO* t = Find(271010059);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->Name, "EVER DIADEM");
    EXPECT_STREQ(t->CallSign, "3FOF8");
    EXPECT_STREQ(t->Destination, "NEW YORK");
    EXPECT_EQ(t->ShipType, 70);
    EXPECT_EQ(t->IMO, 9134270u);
    // Draught is sent in tenths: 122 is 12.2.
    EXPECT_DOUBLE_EQ(t->Draught, 12.2);
    EXPECT_EQ(t->ShipDimension.DimBow_A, 225u);
    EXPECT_EQ(t->ShipDimension.DimStarboard_D, 31u);
    for (int f : {NAME_FLAG_INDEX, CALLSIGN_FLAG_INDEX, DEST_FLAG_INDEX, SHIPTYPE_FLAG_INDEX, SHIPDIM_FLAG_INDEX,
                  IMO_FLAG_INDEX, DRAUGHT_FLAG_INDEX})
      EXPECT_TRUE(t->validityFlag[f]) << f;
    EXPECT_EQ(t->validityFlag[ETA_FLAG_INDEX] != FALSE, c.set);
    if (c.set) {
      EXPECT_EQ(t->Eta.Date, c.date);
      EXPECT_EQ(t->Eta.Time, c.time);
    }
  }
}

// Part A brings the name, part B the call sign, type and dimensions. The second must be merged
// into the record of the first without clearing its name or flag.
TEST_F(Decoder, ClassBStaticPartsAThenBKeepBoth) {
  StaticB a, b;
  a.mmsi = b.mmsi = 271041815;
  a.name = "PROGUY";
  b.part = 1, b.shiptype = 60, b.callsign = "TC6163", b.bow = 0, b.stern = 15, b.port = 0, b.starboard = 5;
  ASSERT_EQ(FeedAll(a.Encode()), AIS_SUCCESS);
  ASSERT_EQ(FeedAll(b.Encode()), AIS_SUCCESS);
  const aisTargetINFO* t = Find(271041815);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->validityFlag[NAME_FLAG_INDEX] && t->validityFlag[CALLSIGN_FLAG_INDEX]);
  EXPECT_STREQ(t->Name, "PROGUY");
  EXPECT_STREQ(t->CallSign, "TC6163");
  EXPECT_EQ(t->ShipType, 60);
  EXPECT_TRUE(t->validityFlag[SHIPDIM_FLAG_INDEX]);
  EXPECT_EQ(t->LastMsg, 24);
}

// Sentences that are not sound fail whole and store nothing.
TEST_F(Decoder, UnsoundSentencesFailAndStoreNothing) {
  // One sound payload serves most of the cases, each spoiled in a single place. It is accepted at
  // the end, which shows that the refusals were due to the spoiling and not to the payload.
  PositionA a;
  a.mmsi = 1;
  int fill = 0;
  const std::string p = a.Encode().Payload(&fill);
  // The position report is 168 bits, 28 characters without fill bits, hence the 0 at the end. The
  // payload with "!" has the same 28 characters, so its length is not what fails; "1000" holds 24
  // bits, short of the 38 that reach the end of the MMSI.
  struct Case {
    const char* what;
    std::string sentence;
  } cases[] = {
      {"sentence number 0", "AIVDM,1,0,,A," + p + ",0"},
      {"sentence number 10", "AIVDM,1,10,,A," + p + ",0"},
      {"count 0", "AIVDM,0,1,,A," + p + ",0"},
      {"channel C", "AIVDM,1,1,,C," + p + ",0"},
      {"fill bits 6", "AIVDM,1,1,,A," + p + ",6"},
      {"no fill bits", "AIVDM,1,1,,A," + p + ","},
      {"a field of 64 characters", "AIVDM,1,1,,A," + p + std::string(64 - p.size(), '0') + ",0"},
      {"a character outside the armouring", "AIVDM,1,1,,A,1" + std::string(27, '!') + ",0"},
      {"too short for an MMSI", "AIVDM,1,1,,A,1000,0"},
      {"no address field", "AIVDM"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Feed(c.sentence), AIS_ERR_BAD_FIELD);
    // The table is not reset between cases, so anything an earlier case stored would show here as
    // well.
    EXPECT_EQ(pool.NumOfTargets, 0u);
  }
  // The same message as it should be: accepted.
  EXPECT_EQ(Feed("AIVDM,1,1,,A," + p + ",0"), AIS_SUCCESS);
  EXPECT_EQ(pool.NumOfTargets, 1u);
}

// A payload cut short keeps the groups it holds; the groups it lacks are
// neither flagged nor read from beyond it.
TEST_F(Decoder, AShortPayloadLeavesTheGroupsItLacksUnflagged) {
  PositionA a;
  // The fields that will be cut off are given valid values, so a decoder that flagged them would
  // be caught.
  a.mmsi = 244740981, a.speed = 55, a.lat = 600000, a.lon = 600000, a.course = 100, a.heading = 10, a.second = 5;
  int fill = 0;
  // 17 characters are 102 bits, less the 2 fill bits. Speed ends at bit 60 and is complete, while
  // latitude would need 116, so the position as a whole is not flagged.
  const std::string p = a.Encode().Payload(&fill);
  // 100 bits: through the longitude's start, not the latitude's end.
  ASSERT_EQ(Feed("AIVDM,1,1,,B," + p.substr(0, 17) + ",2"), AIS_SUCCESS);
  const aisTargetINFO* t = Find(244740981);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->validityFlag[SOG_FLAG_INDEX]);
  EXPECT_DOUBLE_EQ(t->Sog, 5.5);
  for (int f : {SHIPPOS_FLAG_INDEX, COG_FLAG_INDEX, TRUEHEAD_FLAG_INDEX, UTCSEC_FLAG_INDEX})
    EXPECT_FALSE(t->validityFlag[f]) << f;
}

// Parts join only within one port, channel and sequential id, in order.
TEST_F(Decoder, PartsJoinOnlyTheirOwnMessage) {
  // The three messages differ in MMSI and name alone, so parts joined wrongly could pass for a
  // sound message; the refusals and the names stored tell them apart.
  StaticA s;
  s.mmsi = 235000000, s.name = "FIRST";
  StaticA other = s;
  other.mmsi = 366000002, other.name = "SECOND";
  StaticA third = s;
  third.mmsi = 366000001, third.name = "THIRD";
  // The first and third share channel A under ids 3 and 5; the second has channel B and id 4. That
  // gives a pair differing in channel and a pair differing in id only.
  const auto p = ais_test::Sentences(s.Encode(), 3, 'A');
  const auto q = ais_test::Sentences(other.Encode(), 4, 'B');
  const auto r = ais_test::Sentences(third.Encode(), 5, 'A');
  // Interleaved on two ports, and on two channels of one port: each message
  // completes on its own.
  for (int port : {0, 1}) {
    // With port 0 the two messages are kept apart by channel and id, with port 1 by the port as
    // well.
    SetUp();
    EXPECT_EQ(Feed(p[0], 0), AIS_SUCCESS);
    EXPECT_EQ(Feed(q[0], port), AIS_SUCCESS);
    EXPECT_EQ(Feed(p[1], 0), AIS_SUCCESS);
    EXPECT_EQ(Feed(q[1], port), AIS_SUCCESS);
    ASSERT_NE(Find(235000000), nullptr);
    ASSERT_NE(Find(366000002), nullptr);
    EXPECT_STREQ(Find(235000000)->Name, "FIRST");
    EXPECT_STREQ(Find(366000002)->Name, "SECOND");
  }
  SetUp();
  // On one port and channel: a part of another id, or one without its
  // first, is refused and mixes nothing.
  EXPECT_EQ(Feed(p[0]), AIS_SUCCESS);
  // The foreign part is refused and also ends the message that was open, which is why the matching
  // second part fails next.
  EXPECT_EQ(Feed(r[1]), AIS_ERR_BAD_FIELD);
  EXPECT_EQ(Feed(p[1]), AIS_ERR_BAD_FIELD) << "its first part was given up";
  EXPECT_EQ(Feed(q[1]), AIS_ERR_BAD_FIELD) << "no first part at all";
  EXPECT_EQ(Feed(p[1], 1), AIS_ERR_BAD_FIELD) << "its first part came on another port";
  EXPECT_EQ(pool.NumOfTargets, 0u);
  // The refusals leave nothing behind that blocks a new start: the same message sent from its
  // first part completes.
  EXPECT_EQ(Feed(p[0]), AIS_SUCCESS);
  EXPECT_EQ(Feed(p[1]), AIS_SUCCESS);
  EXPECT_EQ(pool.NumOfTargets, 1u);
}

TEST_F(Decoder, TableOrderAndAFullTable) {
  // Sent in descending order, so the ascending order checked below has to come from the insertion.
  for (U32 mmsi : {366000002u, 366000001u, 235000000u}) {
    PositionA a;
    a.mmsi = mmsi;
    ASSERT_EQ(FeedAll(a.Encode()), AIS_SUCCESS);
  }
  ASSERT_EQ(pool.NumOfTargets, 3u);
  EXPECT_EQ(pool.TargetStruct[0].aisInfo.MMSI, 235000000u);
  EXPECT_EQ(pool.TargetStruct[1].aisInfo.MMSI, 366000001u);
  EXPECT_EQ(pool.TargetStruct[2].aisInfo.MMSI, 366000002u);
  // These numbers are lower than the three already stored, so each insertion has to shift those
  // towards the end. The loop ends on the table's own count, and a failed insertion stops the
  // test.
  for (U32 i = 0; pool.NumOfTargets < AIS_MAX_TARGETS; i++) {
    PositionA a;
    a.mmsi = 100000000 + i;
    ASSERT_EQ(FeedAll(a.Encode()), AIS_SUCCESS);
  }
  PositionA late;
  // Sorts between the filler and the first three vessels, so storing it would push the highest
  // MMSI out of the last slot.
  late.mmsi = 200000000;
  EXPECT_EQ(FeedAll(late.Encode()), AIS_ERR_NOT_MERGED);
  EXPECT_EQ(pool.NumOfTargets, static_cast<U32>(AIS_MAX_TARGETS));
  EXPECT_EQ(Find(200000000), nullptr);
  EXPECT_EQ(pool.TargetStruct[AIS_MAX_TARGETS - 1].aisInfo.MMSI, 366000002u) << "nothing overrun";
  // A vessel already in the table is still updated.
  PositionA known;
  known.mmsi = 235000000, known.speed = 10;
  EXPECT_EQ(FeedAll(known.Encode()), AIS_SUCCESS);
  EXPECT_DOUBLE_EQ(Find(235000000)->Sog, 1.0);
}

// The country follows from the leading three digits whatever the length: 2579999 has seven digits
// and is still 257, Norway. Fewer than three digits, a negative number or an unlisted prefix such
// as 111 gives "UnKnown".
TEST(AisCountries, ByTheFirstThreeDigits) {
  struct Case {
    S32 mmsi;
    const char* country;
  } cases[] = {{366123456, "USA"},           {235000001, "United Kingdom"}, {257000000, "Norway"},
               {209123456, "Cyprus"},        {208123456, "Vatican"},        {111232001, "UnKnown"},
               {2579999, "Norway"},          {12, "UnKnown"},               {775000000, "Venezuela"},
               {201000000, "Albania"},       {-366000000, "UnKnown"},       {305123000, "Antigua Barbuda"}, {371798000, "Panama"}};
  for (const auto& c : cases) EXPECT_STREQ(GetRegInfoFromMMSI(c.mmsi), c.country) << c.mmsi;
  // Room for the longest result, 32 binary digits and the terminator.
  char b[40];
  EXPECT_STREQ(ut_ltoa(-1234, b, 10), "-1234");
  EXPECT_STREQ(ut_ltoa(255, b, 16), "ff");
  EXPECT_STREQ(ut_ltoa(5, b, 2), "101");
  // The sign is written in base 10; in base 16 a negative number appears as its 32-bit pattern.
  EXPECT_STREQ(ut_ltoa(-1, b, 16), "ffffffff");
  // A base that is not supported returns null, no text.
  EXPECT_EQ(ut_ltoa(5, b, 8), nullptr);
  // A minus and a plus may both precede the digits, reading stops at the first other character,
  // and a text without digits gives 0.
  EXPECT_EQ(ut_atoi("-+42x"), -42);
  EXPECT_EQ(ut_atoi("+7"), 7);
  EXPECT_EQ(ut_atoi("x"), 0);
}
