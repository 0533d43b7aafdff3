// The byte buffer the card's files are written into: every field appended
// little-endian in the readers' order, a length or an address patched in
// once what it counts has been written.
#pragma once

#include <stdint.h>
#include <string.h>

#include <vector>

namespace chartgen {

struct Bytes {
  std::vector<uint8_t> b;
  size_t size() const { return b.size(); }
  void u8(uint32_t v) { b.push_back((uint8_t)v); }
  void u16(uint32_t v) {
    u8(v);
    u8(v >> 8);
  }
  void u32(uint32_t v) {
    u16(v);
    u16(v >> 16);
  }
  void s32(int32_t v) { u32((uint32_t)v); }
  void add(const Bytes& o) { b.insert(b.end(), o.b.begin(), o.b.end()); }
  void add(const std::vector<uint8_t>& o) { b.insert(b.end(), o.begin(), o.end()); }
  // A text's bytes, with its NUL where the layout ends it with one.
  void text(const char* s, bool nul = false) {
    b.insert(b.end(), s, s + strlen(s));
    if (nul) u8(0);
  }
  void put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
  }
};

}  // namespace chartgen
