/*
 * Builds a sonar recording in memory and writes it out as files. Steady lays out pings over time,
 * Record turns one ping into tagged big-endian fields with its samples behind them, and Write
 * joins the records per beam, notes where each begins and saves the header last. The list's order
 * decides both the ping numbers and the offsets.
 */
#include "recgen/recgen_lib.h"

#include <cstdio>
#include <filesystem>
#include <map>

namespace recgen {

namespace {

// The top two bits of the tag pick the value's width: 0x50 takes 1 byte, 0x92 takes 4, and 0x21
// takes none, so its value is dropped.
void Put(std::vector<uint8_t>& o, uint8_t tag, uint64_t v) {
  static const int sizes[4] = {0, 1, 4, 8};
  o.push_back(tag);
  for (int i = sizes[tag >> 6] - 1; i >= 0; i--) o.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Put32(std::vector<uint8_t>& o, uint32_t v) {
  for (int i = 3; i >= 0; i--) o.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool Save(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered bytes may fail to reach the disk only at the close, so its result counts too.
  if (f != nullptr && std::fclose(f) != 0) ok = false;
  if (!ok && error != nullptr) *error = "cannot write " + path;
  return ok;
}

}  // namespace

std::vector<uint8_t> Record(const Ping& p, uint32_t index) {
  std::vector<uint8_t> o = {0xC0, 0xDE, 0xAB, p.marker};
  Put(o, 0x80, index);
  Put(o, 0x81, p.timeMs);
  if (p.position) {
    Put(o, 0x82, static_cast<uint32_t>(p.lon));
    Put(o, 0x83, static_cast<uint32_t>(p.lat));
  }
  Put(o, 0x84, 0x10000 | 1234);
  Put(o, 0x85, 0x10000 | p.speed);
  Put(o, 0x86, 0);
  Put(o, 0x87, 123);
  Put(o, 0x50, p.beam);
  Put(o, 0x51, p.transducer);
  Put(o, 0x92, p.frequency);
  Put(o, 0x53, p.cycles);
  Put(o, 0x54, 2);
  Put(o, 0x95, 26);
  Put(o, 0x56, 9);
  Put(o, 0x57, 17);
  o.insert(o.end(), p.extra.begin(), p.extra.end());
  // Only this field follows count; the loop below still writes p.samples bytes, so the two can be
  // made to disagree.
  Put(o, 0xA0, p.count == UINT32_MAX ? p.samples : p.count);
  Put(o, 0x21, 0);
  // The bottom: a bright band whose depth follows a slow saw over time.
  const uint32_t bottom = p.samples / 4 + (p.timeMs / 50) % (p.samples / 2 + 1);
  // With 1000 samples the bottom starts at sample 250, sinks by one every 50 ms to 750 at 25 s,
  // then jumps back.
  for (uint32_t i = 0; i < p.samples; i++) {
    if (p.fill != 0) {
      o.push_back(static_cast<uint8_t>(p.fill + i));
    } else {
      const uint32_t d = i > bottom ? i - bottom : bottom - i;
      o.push_back(i >= bottom ? static_cast<uint8_t>(d < 8 ? 250 : 120) : static_cast<uint8_t>(i % 7));
    }
  }
  return o;
}

std::string Write(const std::string& cardFolder, int number, const std::vector<Ping>& pings, bool emptyHeader,
                  std::string* error) {
  char name[16];
  std::snprintf(name, sizeof name, "R%05d", number);
  const std::string folder = cardFolder + "/RECORD/" + name;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::map<int, std::vector<uint8_t>> son, idx;
  uint32_t index = 0, last = 0, size = 0, mask = 0;
  for (const Ping& p : pings) {
    std::vector<uint8_t>& s = son[p.beam];
    const std::vector<uint8_t> r = Record(p, index++);
    Put32(idx[p.beam], p.timeMs);
    // Taken before the record is appended, so it is the offset of the record's first byte, 0 for a
    // beam's first ping.
    Put32(idx[p.beam], static_cast<uint32_t>(s.size()));
    s.insert(s.end(), r.begin(), r.end());
    last = p.timeMs;
    size = static_cast<uint32_t>(r.size());
    mask |= 1u << (p.beam & 31);
  }
  for (auto& [beam, bytes] : son) {
    char file[32];
    std::snprintf(file, sizeof file, "/B%03d.SON", beam);
    if (!Save(folder + file, bytes, error)) return "";
    std::snprintf(file, sizeof file, "/B%03d.IDX", beam);
    if (!Save(folder + file, idx[beam], error)) return "";
  }
  std::vector<uint8_t> h;
  if (!emptyHeader) {
    // The fields come to 64 bytes: 4 + 12 + 4 + 4 + 8 + 12 + 20.
    h = {193, 255, 124, 1};
    for (uint32_t v : {0u, 0u, 0u}) Put32(h, v);
    h.insert(h.end(), {0, 0, 0, 0});
    Put32(h, 0);
    Put32(h, pings.empty() ? 0u : static_cast<uint32_t>(pings[0].lon));
    Put32(h, pings.empty() ? 0u : static_cast<uint32_t>(pings[0].lat));
    char son12[12] = {};
    std::snprintf(son12, sizeof son12, "%.7s.SON", name);
    h.insert(h.end(), son12, son12 + 12);
    Put32(h, index);
    Put32(h, last);
    Put32(h, size);
    Put32(h, pings.size() > 1 ? pings[1].timeMs : 0);
    Put32(h, mask);
  }
  // With emptyHeader h holds nothing and the file is made with length 0.
  if (!Save(folder + ".DAT", h, error)) return "";
  return std::string("RECORD/") + name + ".DAT";
}

// Beams 0 and 2 with a period of 100 give the times 0, 3, 100, 103 and so on. periodMs must not be
// 0, or t would stand still.
std::vector<Ping> Steady(const std::vector<int>& beams, uint32_t periodMs, uint32_t durationMs, uint32_t samples) {
  std::vector<Ping> out;
  for (uint32_t t = 0; t < durationMs; t += periodMs) {
    uint32_t k = 0;
    for (int b : beams) {
      Ping p;
      p.beam = static_cast<uint8_t>(b);
      p.timeMs = t + 3 * k++;
      p.samples = samples;
      out.push_back(p);
    }
  }
  return out;
}

}  // namespace recgen
