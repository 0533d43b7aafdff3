// Sonar recordings for the playback tests: ping records in the card's
// tagged, big-endian form, written as a recording folder with one ping file
// and one index file per beam.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct RecordedPing {
  uint8_t beam = 0;
  uint32_t timeMs = 0;
  uint32_t samples = 100;       // sample bytes in the record
  uint32_t count = UINT32_MAX;  // the count field; UINT32_MAX: samples
  uint32_t period = 26;
  uint8_t transducer = 10;
  uint32_t frequency = 200000;
  uint8_t cycles = 8;
  uint8_t fill = 0x40;          // sample i holds fill + i (mod 256)
  bool position = true;
  int32_t lon = -1234567, lat = 7654321;
  uint8_t marker = 0x21;        // last byte of C0 DE AB xx
  std::vector<uint8_t> extra;   // more tagged fields before the count
  int file = -1;                // the beam whose files hold it; -1: beam
};

inline void pelvar_recording_put(std::vector<uint8_t>& o, uint8_t tag, uint64_t v) {
  static const int sizes[4] = {0, 1, 4, 8};
  o.push_back(tag);
  const int n = sizes[tag >> 6];
  for (int i = n - 1; i >= 0; i--) o.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One ping record: marker, tagged header, samples.
inline std::vector<uint8_t> pelvar_recording_record(const RecordedPing& p, uint32_t index) {
  std::vector<uint8_t> o = {0xC0, 0xDE, 0xAB, p.marker};
  pelvar_recording_put(o, 0x80, index);
  pelvar_recording_put(o, 0x81, p.timeMs);
  if (p.position) {
    pelvar_recording_put(o, 0x82, static_cast<uint32_t>(p.lon));
    pelvar_recording_put(o, 0x83, static_cast<uint32_t>(p.lat));
  }
  pelvar_recording_put(o, 0x84, 0x10000 | 1234);
  pelvar_recording_put(o, 0x85, 0x10000 | 55);
  pelvar_recording_put(o, 0x86, 0x01020304);
  pelvar_recording_put(o, 0x87, 123);
  pelvar_recording_put(o, 0x50, p.beam);
  pelvar_recording_put(o, 0x51, p.transducer);
  pelvar_recording_put(o, 0x92, p.frequency);
  pelvar_recording_put(o, 0x53, p.cycles);
  pelvar_recording_put(o, 0x54, 2);
  pelvar_recording_put(o, 0x95, p.period);
  pelvar_recording_put(o, 0x56, 9);
  pelvar_recording_put(o, 0x57, 17);
  o.insert(o.end(), p.extra.begin(), p.extra.end());
  pelvar_recording_put(o, 0xA0, p.count == UINT32_MAX ? p.samples : p.count);
  pelvar_recording_put(o, 0x21, 0);
  for (uint32_t i = 0; i < p.samples; i++) o.push_back(static_cast<uint8_t>(p.fill + i));
  return o;
}

// Writes <board>/mnt/mmc0/RECORD/R00001 (and an empty R00001.DAT): the
// pings of each beam, in the order given, into B%03d.SON and B%03d.IDX.
// Returns the header file's board path.
inline std::string pelvar_recording_write(const std::string& board, const std::vector<RecordedPing>& pings) {
  const std::string folder = board + "/mnt/mmc0/RECORD/R00001";
  std::filesystem::create_directories(folder);
  std::fclose(std::fopen((folder + ".DAT").c_str(), "wb"));
  std::map<int, std::vector<uint8_t>> son, idx;
  uint32_t index = 0;
  for (const RecordedPing& p : pings) {
    const int file = p.file < 0 ? p.beam : p.file;
    std::vector<uint8_t>& s = son[file];
    const uint32_t offset = static_cast<uint32_t>(s.size());
    const std::vector<uint8_t> r = pelvar_recording_record(p, index++);
    s.insert(s.end(), r.begin(), r.end());
    std::vector<uint8_t>& x = idx[file];
    for (uint32_t v : {p.timeMs, offset})
      for (int i = 3; i >= 0; i--) x.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  for (auto& [beam, bytes] : son) {
    char name[32];
    std::snprintf(name, sizeof name, "/B%03d.SON", beam);
    FILE* f = std::fopen((folder + name).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    std::snprintf(name, sizeof name, "/B%03d.IDX", beam);
    f = std::fopen((folder + name).c_str(), "wb");
    std::fwrite(idx[beam].data(), 1, idx[beam].size(), f);
    std::fclose(f);
  }
  return "/mnt/mmc0/RECORD/R00001.DAT";
}
