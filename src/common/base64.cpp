/*
 * Turns bytes into base64 text and back, and checks such text. The decode table is computed at
 * compile time from the alphabet the encoder uses, so the two directions cannot drift apart. The
 * decoder and the checker both read that table, but only the checker rejects characters outside
 * the alphabet.
 */
#include "common/base64.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<U8, 256> MakeDecode() {
  std::array<U8, 256> t{};
  for (auto& v : t) v = 65;
  for (U8 i = 0; i < 64; ++i) t[static_cast<U8>(kAlphabet[i])] = i;
  t['='] = 64;
  return t;
}
constexpr std::array<U8, 256> kDecode = MakeDecode();

}  // namespace

const std::array<U8, 256> s_u8Base64Decode = kDecode;

char* BASE64_pcEncode(const U8* pu8Buffer, size_t nBufferLen) {
  if (!pu8Buffer || nBufferLen == 0) return nullptr;
  char* out = static_cast<char*>(malloc((nBufferLen + 2) / 3 * 4 + 1));
  if (!out) return nullptr;
  char* o = out;
  for (size_t i = 0; i < nBufferLen; i += 3) {
    const size_t left = nBufferLen - i;
    // Bytes absent from the last group count as zero: a single 0x4D gives 0x4D0000, whose first
    // two sextets are 19 and 16, so the text is "TQ==".
    const U32 v = (U32)pu8Buffer[i] << 16 | (left > 1 ? (U32)pu8Buffer[i + 1] << 8 : 0) | (left > 2 ? pu8Buffer[i + 2] : 0);
    *o++ = kAlphabet[(v >> 18) & 63];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = left > 1 ? kAlphabet[(v >> 6) & 63] : '=';
    *o++ = left > 2 ? kAlphabet[v & 63] : '=';
  }
  *o = '\0';
  return out;
}

U8* BASE64_pu8Decode(const char* pcInput, size_t* pnBufferLen) {
  if (pnBufferLen) *pnBufferLen = 0;
  if (!pcInput) return nullptr;
  const size_t len = strlen(pcInput);
  // A short last group gets room for a whole one: 6 characters reserve 6 bytes, of which at most 4
  // are filled. An empty text still asks for one byte, which keeps NULL for failures.
  const size_t room = (len + 3) / 4 * 3;
  U8* out = static_cast<U8*>(malloc(room ? room : 1));
  if (!out) return nullptr;
  size_t n = 0;
  // A character at or past the end counts as '='.
  auto value = [&](size_t at) -> U8 { return at < len ? s_u8Base64Decode[static_cast<U8>(pcInput[at])] : 64; };
  for (size_t i = 0; i < len; i += 4) {
    const U8 a = value(i), b = value(i + 1), c = value(i + 2), d = value(i + 3);
    if (b == 64) continue;  // not even one byte in this group
    out[n++] = static_cast<U8>(a << 2 | (b & 63) >> 4);
    if (c == 64) continue;
    out[n++] = static_cast<U8>(b << 4 | (c & 63) >> 2);
    if (d == 64) continue;
    out[n++] = static_cast<U8>(c << 6 | (d & 63));
  }
  if (pnBufferLen) *pnBufferLen = n;
  return out;
}

BOOLEAN BASE64_bIsBase64(const char* pcInput) {
  if (!pcInput) return FALSE;
  const size_t len = strlen(pcInput);
  if (len % 4 != 0) return FALSE;
  bool padded = false;
  for (size_t i = 0; i < len; ++i) {
    const U8 v = s_u8Base64Decode[static_cast<U8>(pcInput[i])];
    if (v == 65) return FALSE;
    // Once padding has begun, only more '=' may follow: "TQ==" passes and "TQ=A" fails.
    if (v == 64) {
      // padding fills only the third and fourth places of the last group
      if (i + 3 < len || i % 4 < 2) return FALSE;
      padded = true;
    } else if (padded) {
      return FALSE;
    }
  }
  return TRUE;
}
