/*
 * Converts bytes to hexadecimal text and back in buffers the caller supplies; a null pointer makes
 * either direction do nothing.
 */
#include "common/u_hex.h"

#include <cctype>

namespace {

U8 u8Nibble(char c) {
  // 'a' becomes 'A', 65 - 55 = 10; '7' gives 55 - 48 = 7.
  return c > '9' ? static_cast<U8>(toupper(static_cast<unsigned char>(c)) - 55) : static_cast<U8>(c - 48);
}

}  // namespace

void U_HEX_v2ASCII(const U8* u8Input, char* u8Output, U32 u32Count) {
  static const char kDigits[] = "0123456789ABCDEF";
  if (!u8Input || !u8Output) return;
  for (U32 i = 0; i < u32Count; ++i) {
    u8Output[2 * i] = kDigits[u8Input[i] >> 4];
    u8Output[2 * i + 1] = kDigits[u8Input[i] & 15];
  }
}

void U_HEX_v2Hex(const char* pInput, U8* pOutput, U32 u32Count) {
  if (!pInput || !pOutput) return;
  for (U32 i = 0; i < u32Count; ++i) {
    pOutput[i] = static_cast<U8>(u8Nibble(pInput[2 * i]) << 4 | (u8Nibble(pInput[2 * i + 1]) & 15));
  }
}
