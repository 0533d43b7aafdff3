// Sonar recordings as a unit writes them: a header file "R%05d.DAT" (64
// bytes) beside a folder "R%05d" holding per beam a ping file "B%03d.SON"
// (tagged ping records, big-endian) and an index file "B%03d.IDX" (time
// stamp and record offset, 8 bytes a ping). The pings are a bottom echo
// that slopes with time, so that a played recording scrolls visibly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace recgen {

struct Ping {
  uint8_t beam = 0;
  uint32_t timeMs = 0;      // since the recording's first ping
  uint32_t samples = 100;   // sample bytes in the record
  uint32_t count = UINT32_MAX;  // the count field; UINT32_MAX: samples
  uint8_t cycles = 8;       // transmit cycles (fast modes skip only pings that have some)
  uint32_t frequency = 200000;
  uint8_t transducer = 10;
  uint8_t marker = 0x21;    // last byte of C0 DE AB xx
  int32_t lon = -1234567, lat = 7654321;
  uint16_t speed = 55;      // tenths of a knot
  bool position = true;
  uint8_t fill = 0;         // 0: the bottom echo; else sample i is fill + i (mod 256)
  std::vector<uint8_t> extra;  // more tagged fields before the count
};

// One ping record; index is the running ping number.
std::vector<uint8_t> Record(const Ping& p, uint32_t index);

// Writes the recording with this number into the "RECORD" folder of the card
// folder (made when missing); the pings go to their beams' files in the
// order given. A header is written (with the counts) unless emptyHeader.
// The header file's name on the card ("RECORD/R%05d.DAT"), or "" (with
// *error) when a file cannot be written.
std::string Write(const std::string& cardFolder, int number, const std::vector<Ping>& pings, bool emptyHeader,
                  std::string* error);

// The pings of a plain recording: every beam of the list pings each
// periodMs from 0 for durationMs, beams a few ms apart.
std::vector<Ping> Steady(const std::vector<int>& beams, uint32_t periodMs, uint32_t durationMs, uint32_t samples);

}  // namespace recgen
