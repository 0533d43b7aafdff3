// NMEA 2000 gateway datagrams as the gateway writes them, field by field
// (little-endian), for the tests, the fuzz corpus and the benchmarks.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "nmea/t_ethbcast.h"

// Holds one datagram's fields, each open to change by a test, and Bytes() lays them out as set.
// The CRC goes in last, over the bytes as they then stand, so an altered field still matches its
// CRC unless crcDelta shifts it.
struct PelvarN2kDatagram {
  unsigned id = 8;
  unsigned value = 0;  // raw bits
  std::string source = "GW\nBRW,DEP2000,Instance 0\n1011020066";
  unsigned char dataType = 7;
  unsigned char version = 1;
  unsigned len = ETHBCAST_ITEM_LEN;
  unsigned startTag = ETHBCAST_START_TAG;
  unsigned endTag = ETHBCAST_END_TAG;
  size_t size = ETHBCAST_ITEM_SIZE;
  int crcDelta = 0;  // added to the right CRC

  // Gives the raw bits that value takes for a float: 1.0f becomes 0x3F800000.
  static unsigned Float(float f) {
    unsigned u = 0;
    std::memcpy(&u, &f, 4);
    return u;
  }

  std::vector<unsigned char> Bytes() const {
    // At least 96 bytes while filling, as the source text can reach offset 92; the resize below
    // then cuts a short datagram to size.
    std::vector<unsigned char> b(size < 96 ? 96 : size, 0);
    const auto put32 = [&](size_t at, unsigned v) {
      for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put32(0, startTag);
    b[6] = static_cast<unsigned char>(len);
    b[7] = static_cast<unsigned char>(len >> 8);
    b[8] = version;
    b[9] = 1;
    b[10] = 1;
    b[11] = dataType;
    put32(12, 0x0100007Fu);
    put32(16, 1);
    put32(20, value);
    put32(24, id);
    std::memcpy(b.data() + 28, source.data(), source.size() < 64 ? source.size() : 64);
    b.resize(size);
    if (size >= 4) put32(size - 4, endTag);
    // Start tag, CRC and end tag, 10 bytes in all, stay outside the sum; below that size - 10
    // would wrap.
    if (size >= 10) {
      const unsigned crc = (T_ETHBCAST_u16Crc(b.data() + 6, size - 10) + crcDelta) & 0xFFFF;
      b[4] = static_cast<unsigned char>(crc);
      b[5] = static_cast<unsigned char>(crc >> 8);
    }
    return b;
  }
};
