/*
 * Computes an MD5 digest in pieces, so a file of any length passes through one fixed context. The
 * context carries the running state, the total byte count and the bytes not yet filling a 64-byte
 * block. Init must come first, then updates of arbitrary size, then one final call, which pads
 * through the same update path. The file function runs that sequence over 64 KiB reads and turns
 * the digest into text.
 */
#include "serial/u_md5.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr U32 K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// n must be 1 to 31, since a shift by 32 is undefined; the steps pass 4 to 23.
U32 Rotl(U32 x, U32 n) { return (x << n) | (x >> (32 - n)); }

// The four rounds written out (a loop choosing the round function at each
// step ran at half the speed).
#define MD5_STEP(f, w, x, y, z, i, s) w = x + Rotl(w + f(x, y, z) + m[G[i]] + K[i], s)
// Picks y's bit where x has a 1 and z's where it has a 0. MD5_G picks likewise, with z choosing
// between x and y.
#define MD5_F(x, y, z) (z ^ (x & (y ^ z)))
#define MD5_G(x, y, z) (y ^ (z & (x ^ y)))
#define MD5_H(x, y, z) (x ^ y ^ z)
#define MD5_I(x, y, z) (y ^ (x | ~z))

// The message word each step reads: step 17 takes m[6].
constexpr U8 G[64] = {0, 1, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 1, 6, 11, 0,  5, 10,
                      15, 4, 9, 14, 3, 8, 13, 2, 7, 12, 5, 8, 11, 14, 1, 4, 7, 10, 13, 0, 3, 6, 9, 12, 15, 2,
                      0, 7, 14, 5, 12, 3, 10, 1, 8, 15, 6, 13, 4, 11, 2, 9};

// Folds one 64-byte block into the state. The variables swap roles at each step and are back in
// place after four, hence the strides of 4.
void vBlock(U_MD5_CONTEXT* p, const U8* blk) {
  U32 m[16];
  static_assert(std::endian::native == std::endian::little, "the words are read in the byte order of MD5");
  // The copy lets blk have any alignment.
  std::memcpy(m, blk, sizeof m);
  U32 a = p->a, b = p->b, c = p->c, d = p->d;
  for (int i = 0; i < 16; i += 4) {
    MD5_STEP(MD5_F, a, b, c, d, i, 7);
    MD5_STEP(MD5_F, d, a, b, c, i + 1, 12);
    MD5_STEP(MD5_F, c, d, a, b, i + 2, 17);
    MD5_STEP(MD5_F, b, c, d, a, i + 3, 22);
  }
  for (int i = 16; i < 32; i += 4) {
    MD5_STEP(MD5_G, a, b, c, d, i, 5);
    MD5_STEP(MD5_G, d, a, b, c, i + 1, 9);
    MD5_STEP(MD5_G, c, d, a, b, i + 2, 14);
    MD5_STEP(MD5_G, b, c, d, a, i + 3, 20);
  }
  for (int i = 32; i < 48; i += 4) {
    MD5_STEP(MD5_H, a, b, c, d, i, 4);
    MD5_STEP(MD5_H, d, a, b, c, i + 1, 11);
    MD5_STEP(MD5_H, c, d, a, b, i + 2, 16);
    MD5_STEP(MD5_H, b, c, d, a, i + 3, 23);
  }
  for (int i = 48; i < 64; i += 4) {
    MD5_STEP(MD5_I, a, b, c, d, i, 6);
    MD5_STEP(MD5_I, d, a, b, c, i + 1, 10);
    MD5_STEP(MD5_I, c, d, a, b, i + 2, 15);
    MD5_STEP(MD5_I, b, c, d, a, i + 3, 21);
  }
  p->a += a;
  p->b += b;
  p->c += c;
  p->d += d;
}

#undef MD5_STEP
#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I

}  // namespace

void U_MD5_vInit(U_MD5_CONTEXT* p) {
  p->a = 0x67452301;
  p->b = 0xefcdab89;
  p->c = 0x98badcfe;
  p->d = 0x10325476;
  p->u64Bytes = 0;
}

void U_MD5_vUpdate(U_MD5_CONTEXT* p, const U8* pu8Data, size_t n) {
  size_t have = static_cast<size_t>(p->u64Bytes % 64);
  p->u64Bytes += n;
  // Pending bytes go first: with 60 held and 10 new, 4 complete a block and 6 stay pending.
  if (have != 0) {
    const size_t take = n < 64 - have ? n : 64 - have;
    std::memcpy(p->au8Pending + have, pu8Data, take);
    pu8Data += take;
    n -= take;
    if (have + take < 64) return;
    vBlock(p, p->au8Pending);
  }
  for (; n >= 64; n -= 64, pu8Data += 64) vBlock(p, pu8Data);
  std::memcpy(p->au8Pending, pu8Data, n);
}

void U_MD5_vFinal(U_MD5_CONTEXT* p, U8 au8Digest[16]) {
  // Taken before the padding, which also advances u64Bytes.
  const U64 bits = p->u64Bytes * 8;
  static const U8 pad[64] = {0x80};
  const size_t have = static_cast<size_t>(p->u64Bytes % 64);
  // Pads to 56 modulo 64, leaving 8 bytes for the length: 3 held bytes take 53, 60 take 60, and 56
  // take the full 64.
  U_MD5_vUpdate(p, pad, have < 56 ? 56 - have : 120 - have);
  U8 len[8];
  for (int i = 0; i < 8; i++) len[i] = static_cast<U8>(bits >> (8 * i));
  U_MD5_vUpdate(p, len, 8);
  const U32 w[4] = {p->a, p->b, p->c, p->d};
  for (int i = 0; i < 16; i++) au8Digest[i] = static_cast<U8>(w[i / 4] >> (8 * (i % 4)));
}

std::string U_MD5_sFile(const std::string& sPath) {
  FILE* f = std::fopen(sPath.c_str(), "rb");
  if (f == nullptr) return "";
  U_MD5_CONTEXT c;
  U_MD5_vInit(&c);
  std::vector<U8> buf(1 << 16);
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) U_MD5_vUpdate(&c, buf.data(), n);
  // A read of 0 bytes means end or failure; only ferror tells them apart, and it needs the file
  // still open.
  const bool bError = std::ferror(f) != 0;
  std::fclose(f);
  if (bError) return "";
  U8 d[16];
  U_MD5_vFinal(&c, d);
  static const char hex[] = "0123456789abcdef";
  std::string s(32, '0');
  for (int i = 0; i < 16; i++) {
    s[2 * i] = hex[d[i] >> 4];
    s[2 * i + 1] = hex[d[i] & 15];
  }
  return s;
}
