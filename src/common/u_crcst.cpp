/*
 * Builds the 256-entry table at compile time and runs words through it a byte at a time.
 */
#include "common/u_crcst.h"

#include <array>

namespace {

constexpr std::array<U32, 256> MakeTable() {
  std::array<U32, 256> t{};
  for (U32 i = 0; i < 256; ++i) {
    U32 r = i << 24;
    for (int b = 0; b < 8; ++b) r = (r & 0x80000000u) ? ((r << 1) ^ 0x04C11DB7u) : (r << 1);
    t[i] = r;
  }
  return t;
}
constexpr std::array<U32, 256> kTable = MakeTable();
static_assert(kTable[1] == 0x04C11DB7u);

}  // namespace

const std::array<U32, 256> s_au32CrcTable = kTable;

U32 U_CRCST_u32Calc(U32 u32Crc, const U32* pu32Data, U32 nLen) {
  if (!pu32Data) return u32Crc;
  for (U32 n = 0; n < nLen; ++n) {
    const U32 w = pu32Data[n];
    for (int shift = 24; shift >= 0; shift -= 8) {
      // Shifting w left by 24 - shift lifts the wanted byte to the top: shift 16 moves w by 8,
      // bringing up its second byte.
      u32Crc = s_au32CrcTable[((u32Crc ^ (w << (24 - shift))) >> 24) & 0xFF] ^ (u32Crc << 8);
    }
  }
  return u32Crc;
}
