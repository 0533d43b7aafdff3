/*
 * Computes a CRC-16 with polynomial 0x1021, high bit first, from a table built at compile time;
 * each data byte enters at the low end of the remainder, and calls with the init flag clear
 * continue an earlier result.
 */
#include "common/u_crc16.h"

#include <array>

namespace {

constexpr std::array<U16, 256> MakeTable() {
  std::array<U16, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned r = i << 8;
    // For i = 1, seven shifts bring 0x0100 to 0x8000 and the eighth applies the polynomial, giving
    // 0x1021.
    for (int b = 0; b < 8; ++b) r = (r & 0x8000) ? ((r << 1) ^ 0x1021) : (r << 1);
    t[i] = static_cast<U16>(r);
  }
  return t;
}
constexpr std::array<U16, 256> kTable = MakeTable();
static_assert(kTable[1] == 0x1021);

}  // namespace

const std::array<U16, 256> s_CRCTab = kTable;

U16 U_CRC16_u16CrcByte(U8 u8_DataByte, U16 u16_Crc) {
  return static_cast<U16>(((u16_Crc << 8) | u8_DataByte) ^ s_CRCTab[u16_Crc >> 8]);
}

void U_CRC16_vCrc16(U16* u16_Crc, const U8* u8_DataPtr, U16 u16_NumberBytes, BOOLEAN bInitCrcFlag) {
  if (!u16_Crc) return;
  if (bInitCrcFlag) *u16_Crc = 0;
  if (!u8_DataPtr) return;
  U16 r = *u16_Crc;
  for (U16 i = 0; i < u16_NumberBytes; ++i) r = U_CRC16_u16CrcByte(u8_DataPtr[i], r);
  *u16_Crc = r;
}

void U_CRC16_vCrcU16HighLow(U16* u16_Crc, const U16* u16_DataPtr, BOOLEAN bInitCrcFlag) {
  if (!u16_Crc || !u16_DataPtr) return;
  // Equals feeding both bytes from zero, since table entry 0 is 0.
  if (bInitCrcFlag) {
    *u16_Crc = *u16_DataPtr;
    return;
  }
  U16 r = U_CRC16_u16CrcByte(static_cast<U8>(*u16_DataPtr >> 8), *u16_Crc);
  *u16_Crc = U_CRC16_u16CrcByte(static_cast<U8>(*u16_DataPtr), r);
}
