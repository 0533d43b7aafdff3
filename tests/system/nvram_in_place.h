// Writes settings files the way earlier software did: each value with one
// positioned write at 4 x slot of "nvr_entries.dat" and the one bit-map word
// that holds its bit at 4 x (slot div 32) of "nvr_statbit.dat". Neither file
// is ever truncated, so each ends at the highest slot or word written.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "common/datadict.h"

namespace nvram_in_place {

// The slot of 'S' followed by three base-36 digits, or of a special id.
inline U32 Slot(const char* id) {
  if (std::strcmp(id, "NVER") == 0) return 46656;
  if (std::strcmp(id, "CREV") == 0) return 46657;
  if (std::strcmp(id, "FFST") == 0) return 46658;
  auto d = [](char c) -> U32 {
    if (c >= '0' && c <= '9') return (U32)(c - '0');
    if (c >= 'A' && c <= 'Z') return (U32)(c - 'A' + 10);
    return 0;
  };
  return d(id[1]) * 1296 + d(id[2]) * 36 + d(id[3]);
}

inline bool Write(const std::string& dir, const char* id, U32 value) {
  const U32 slot = Slot(id);
  const int fe = open((dir + "/nvr_entries.dat").c_str(), O_RDWR | O_CREAT, 0666);
  const int fb = open((dir + "/nvr_statbit.dat").c_str(), O_RDWR | O_CREAT, 0666);
  bool ok = fe >= 0 && fb >= 0;
  U8 v[4] = {(U8)value, (U8)(value >> 8), (U8)(value >> 16), (U8)(value >> 24)};
  if (ok) ok = pwrite(fe, v, 4, 4 * (off_t)slot) == 4;
  U8 w[4] = {0, 0, 0, 0};
  if (ok && pread(fb, w, 4, 4 * (off_t)(slot / 32)) < 0) ok = false;
  w[(slot % 32) / 8] |= (U8)(1u << (slot % 8));
  if (ok) ok = pwrite(fb, w, 4, 4 * (off_t)(slot / 32)) == 4;
  if (fe >= 0) close(fe);
  if (fb >= 0) close(fb);
  return ok;
}

}  // namespace nvram_in_place
