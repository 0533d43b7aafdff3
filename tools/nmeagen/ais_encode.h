// Writing AIS messages: fields at their bit positions, six-bit armouring,
// and the VDM sentences that carry the payload (with their checksum). The
// demonstration log's vessels are written with it, and the tests and
// benchmarks write theirs, so that a decoder under test and an outside one
// read the very same text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ais_encode {

// Builds AIS messages bit by bit and turns them into checksummed VDM sentences. A message struct's
// Encode appends its fields to a Bits in transmission order; a field's position is simply the sum
// of the widths before it, so reordering or resizing one call shifts everything after it.
// Sentences then takes the armoured payload, cuts it into parts and passes each through
// Checksummed. Values aren't range-checked: bits beyond a field's width are dropped.
class Bits {
 public:
  Bits& u(unsigned width, uint64_t v) {
    // Highest bit first: u(6, 5) appends 000101. Width may be at most 64.
    for (unsigned i = 0; i < width; i++) m_bits.push_back((v >> (width - 1 - i)) & 1);
    return *this;
  }
  // Negative values go out as two's complement cut to the width, so s(28, -1) gives 28 ones. Width
  // must stay below 64 for the shift.
  Bits& s(unsigned width, int64_t v) { return u(width, static_cast<uint64_t>(v) & ((1ull << width) - 1)); }
  // Six-bit text, padded with "@" to n characters.
  Bits& text(unsigned n, const std::string& t) {
    // Text longer than n is cut off.
    for (unsigned i = 0; i < n; i++) {
      unsigned c = i < t.size() ? static_cast<unsigned char>(t[i]) : '@';
      // 'A' (65) becomes 1 and '0' (48) stays 48. Text must be upper case: 'a' (97) becomes 33,
      // the code of '!'.
      u(6, c >= 64 ? c - 64 : c);
    }
    return *this;
  }
  size_t size() const { return m_bits.size(); }
  // The armoured payload and its fill bits.
  std::string Payload(int* pFill) const {
    std::string p;
    const size_t n = (m_bits.size() + 5) / 6;
    for (size_t i = 0; i < n; i++) {
      int v = 0;
      // Bits past the end count as 0, filling up the last character.
      for (size_t b = 0; b < 6; b++) v = v << 1 | (i * 6 + b < m_bits.size() ? m_bits[i * 6 + b] : 0);
      // 0 to 39 map to '0' to 'W' and 40 to 63 to '`' to 'w', skipping the eight characters
      // between.
      p.push_back(static_cast<char>(v < 40 ? v + 48 : v + 56));
    }
    *pFill = static_cast<int>(n * 6 - m_bits.size());
    return p;
  }

 private:
  std::vector<int> m_bits;
};

inline std::string Checksummed(const std::string& body) {
  unsigned sum = 0;
  // The sum covers the body alone; the leading "!" is added afterwards and must not be in it.
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", sum);
  return "!" + body + tail;
}

// The sentences of one message: "!AIVDM,..." each, at most 60 payload
// characters a sentence.
inline std::vector<std::string> Sentences(const Bits& bits, int seqId = 1, char channel = 'A') {
  int fill = 0;
  const std::string payload = bits.Payload(&fill);
  // An empty payload still yields one sentence.
  const size_t per = 60, n = payload.empty() ? 1 : (payload.size() + per - 1) / per;
  std::vector<std::string> out;
  for (size_t i = 0; i < n; i++) {
    char head[64];
    // The sequence number ties the parts of a split message together, so a lone sentence leaves
    // the field empty.
    std::string seq = n > 1 ? std::to_string(seqId) : "";
    std::snprintf(head, sizeof head, "AIVDM,%zu,%zu,%s,%c,", n, i + 1, seq.c_str(), channel);
    const std::string part = payload.substr(i * per, per);
    // Only the last part can have fill bits, as 60 characters carry 360 whole bits. A 71-character
    // payload gives parts of 60 and 11.
    out.push_back(Checksummed(head + part + "," + std::to_string(i + 1 == n ? fill : 0)));
  }
  return out;
}

// Class A position report (types 1-3).
struct PositionA {
  unsigned type = 1, repeat = 0, mmsi = 0, status = 0, turn = 128, speed = 0, accuracy = 0;
  // Positions are in 1/10000 minute, 600000 to the degree. The defaults are 181 and 91 degrees,
  // outside the real range, and mean "not available", as do course 3600, heading 511 and second
  // 60.
  int lon = 108600000, lat = 54600000;
  unsigned course = 3600, heading = 511, second = 60, maneuver = 0, raim = 0, radio = 0;
  Bits Encode() const {
    Bits b;
    // Turn is unsigned here; a negative rate works as its low 8 bits. The fields add up to 168
    // bits, 28 characters without fill.
    b.u(6, type).u(2, repeat).u(30, mmsi).u(4, status).u(8, turn).u(10, speed).u(1, accuracy).s(28, lon).s(27, lat);
    b.u(12, course).u(9, heading).u(6, second).u(2, maneuver).u(3, 0).u(1, raim).u(19, radio);
    return b;
  }
};

struct StaticA {  // type 5
  unsigned repeat = 0, mmsi = 0, version = 0, imo = 0;
  std::string callsign, name, destination;
  unsigned shiptype = 0, bow = 0, stern = 0, port = 0, starboard = 0, epfd = 0;
  // Hour 24 and minute 60, like month and day 0, mean no arrival time is given.
  unsigned month = 0, day = 0, hour = 24, minute = 60, draught = 0, dte = 0;
  Bits Encode() const {
    Bits b;
    // 424 bits in all, so this message always needs two sentences.
    b.u(6, 5).u(2, repeat).u(30, mmsi).u(2, version).u(30, imo).text(7, callsign).text(20, name).u(8, shiptype);
    b.u(9, bow).u(9, stern).u(6, port).u(6, starboard).u(4, epfd).u(4, month).u(5, day).u(5, hour).u(6, minute);
    b.u(8, draught).text(20, destination).u(1, dte).u(1, 0);
    return b;
  }
};

struct Aircraft {  // type 9
  unsigned repeat = 0, mmsi = 0, alt = 4095, speed = 1023, accuracy = 0;
  int lon = 108600000, lat = 54600000;
  unsigned course = 3600, second = 60, regional = 0, dte = 1, assigned = 0, raim = 0, radio = 0;
  Bits Encode() const {
    Bits b;
    // Altitude takes 12 bits where the vessel reports have other fields, yet the total is again
    // 168 bits.
    b.u(6, 9).u(2, repeat).u(30, mmsi).u(12, alt).u(10, speed).u(1, accuracy).s(28, lon).s(27, lat).u(12, course);
    b.u(6, second).u(8, regional).u(1, dte).u(3, 0).u(1, assigned).u(1, raim).u(20, radio);
    return b;
  }
};

struct PositionB {  // type 18
  unsigned repeat = 0, mmsi = 0, reserved = 0, speed = 1023, accuracy = 0;
  int lon = 108600000, lat = 54600000;
  unsigned course = 3600, heading = 511, second = 60, regional = 0, cs = 1, display = 0, dsc = 0, band = 0,
           msg22 = 0, assigned = 0, raim = 0, radio = 0;
  Bits Encode() const {
    Bits b;
    b.u(6, 18).u(2, repeat).u(30, mmsi).u(8, reserved).u(10, speed).u(1, accuracy).s(28, lon).s(27, lat);
    b.u(12, course).u(9, heading).u(6, second).u(2, regional).u(1, cs).u(1, display).u(1, dsc).u(1, band);
    b.u(1, msg22).u(1, assigned).u(1, raim).u(20, radio);
    return b;
  }
};

struct ExtendedB {  // type 19
  unsigned repeat = 0, mmsi = 0, reserved = 0, speed = 1023, accuracy = 0;
  int lon = 108600000, lat = 54600000;
  unsigned course = 3600, heading = 511, second = 60, regional = 0;
  std::string name;
  unsigned shiptype = 0, bow = 0, stern = 0, port = 0, starboard = 0, epfd = 0, raim = 0, dte = 1, assigned = 0;
  Bits Encode() const {
    Bits b;
    // The first 112 bits match type 18's; with the name and dimensions the message reaches 312
    // bits, 52 characters, and still fits one sentence.
    b.u(6, 19).u(2, repeat).u(30, mmsi).u(8, reserved).u(10, speed).u(1, accuracy).s(28, lon).s(27, lat);
    b.u(12, course).u(9, heading).u(6, second).u(4, regional).text(20, name).u(8, shiptype);
    b.u(9, bow).u(9, stern).u(6, port).u(6, starboard).u(4, epfd).u(1, raim).u(1, dte).u(1, assigned).u(4, 0);
    return b;
  }
};

struct StaticB {  // type 24, part A (0) or B (1)
  unsigned repeat = 0, mmsi = 0, part = 0;
  std::string name, vendor = "ABC", callsign;
  unsigned shiptype = 0, model = 0, serial = 0, bow = 0, stern = 0, port = 0, starboard = 0;
  Bits Encode() const {
    Bits b;
    b.u(6, 24).u(2, repeat).u(30, mmsi).u(2, part);
    // The two parts differ in length: 160 bits for part A, which needs 2 fill bits, and 168 for
    // part B. Any part other than 0 is laid out as B, and the name goes out in part A alone, so a
    // full description takes two messages with the same mmsi.
    if (part == 0) {
      b.text(20, name);
    } else {
      b.u(8, shiptype).text(3, vendor).u(4, model).u(20, serial).text(7, callsign);
      b.u(9, bow).u(9, stern).u(6, port).u(6, starboard).u(6, 0);
    }
    return b;
  }
};

}  // namespace ais_encode
