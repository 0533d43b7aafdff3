// SHA-1 as FIPS 180-1 gives it: 64-byte blocks, 80 rounds, the message
// padded with 0x80, zeros and its 64-bit big-endian bit length.
#include "motorlink/u_sha1.h"

#include <bit>
#include <cstring>

// Must come before the first input, and again before a context is reused: clearing the whole state
// also resets the length, the block index and both flags.
void U_SHA1_vReset(SHA1_CTX* pSha1) {
  std::memset(pSha1, 0, sizeof *pSha1);
  pSha1->H[0] = 0x67452301u;
  pSha1->H[1] = 0xEFCDAB89u;
  pSha1->H[2] = 0x98BADCFEu;
  pSha1->H[3] = 0x10325476u;
  pSha1->H[4] = 0xC3D2E1F0u;
}

void U_SHA1_vProcessBlock(SHA1_CTX* pSha1) {
  U32 W[80];
  for (int t = 0; t < 16; t++) {
    const U8* b = &pSha1->au8Block[4 * t];
    // Bytes are joined most significant first, whatever the machine's byte order: 61 62 63 80
    // (hex) becomes 0x61626380.
    W[t] = (U32)b[0] << 24 | (U32)b[1] << 16 | (U32)b[2] << 8 | b[3];
  }
  // Must run upwards, as each word is built from earlier ones.
  for (int t = 16; t < 80; t++) W[t] = std::rotl(W[t - 3] ^ W[t - 8] ^ W[t - 14] ^ W[t - 16], 1);
  U32 A = pSha1->H[0], B = pSha1->H[1], C = pSha1->H[2], D = pSha1->H[3], E = pSha1->H[4];
  for (int t = 0; t < 80; t++) {
    U32 f, k;
    if (t < 20) {
      f = (B & C) | (~B & D);
      k = 0x5A827999u;
    } else if (t < 40) {
      f = B ^ C ^ D;
      k = 0x6ED9EBA1u;
    } else if (t < 60) {
      f = (B & C) | (B & D) | (C & D);
      k = 0x8F1BBCDCu;
    } else {
      f = B ^ C ^ D;
      k = 0xCA62C1D6u;
    }
    // The sum is meant to wrap at 32 bits.
    const U32 temp = std::rotl(A, 5) + f + E + W[t] + k;
    E = D;
    D = C;
    C = std::rotl(B, 30);
    B = A;
    A = temp;
  }
  pSha1->H[0] += A;
  pSha1->H[1] += B;
  pSha1->H[2] += C;
  pSha1->H[3] += D;
  pSha1->H[4] += E;
  pSha1->nIndex = 0;
}

void U_SHA1_vInput(SHA1_CTX* pSha1, const void* pvData, U32 u32Length) {
  if (u32Length == 0) return;
  // Empty input has returned above, so it does not corrupt a completed context.
  if (pSha1->bComputed) pSha1->bCorrupted = TRUE;
  if (pSha1->bCorrupted) return;
  const U8* p = static_cast<const U8*>(pvData);
  for (U32 i = 0; i < u32Length && !pSha1->bCorrupted; i++) {
    pSha1->au8Block[pSha1->nIndex++] = p[i];
    pSha1->u32LengthLow += 8;
    // The low half grows in steps of 8 and so wraps to exactly 0, after 2^29 bytes, which carries
    // one into the high half.
    if (pSha1->u32LengthLow == 0 && ++pSha1->u32LengthHigh == 0) pSha1->bCorrupted = TRUE;
    if (pSha1->nIndex == 64) U_SHA1_vProcessBlock(pSha1);
  }
}

BOOLEAN U_SHA1_bFinal(SHA1_CTX* pSha1) {
  if (pSha1->bCorrupted || pSha1->bComputed) return pSha1->bCorrupted;
  // There is always room for this byte, since input compresses a block as soon as it is full and
  // leaves nIndex at 63 or less.
  pSha1->au8Block[pSha1->nIndex++] = 0x80;
  // The length needs the last 8 bytes. A 55-byte message reaches index 56 and fits one block; 56
  // bytes reach 57 and need a second.
  if (pSha1->nIndex > 56) {
    while (pSha1->nIndex < 64) pSha1->au8Block[pSha1->nIndex++] = 0;
    U_SHA1_vProcessBlock(pSha1);
  }
  while (pSha1->nIndex < 56) pSha1->au8Block[pSha1->nIndex++] = 0;
  for (int i = 0; i < 4; i++) {
    pSha1->au8Block[56 + i] = static_cast<U8>(pSha1->u32LengthHigh >> (24 - 8 * i));
    pSha1->au8Block[60 + i] = static_cast<U8>(pSha1->u32LengthLow >> (24 - 8 * i));
  }
  U_SHA1_vProcessBlock(pSha1);
  // Removes the message's remains; the digest stays in H.
  std::memset(pSha1->au8Block, 0, sizeof pSha1->au8Block);
  pSha1->bComputed = TRUE;
  return FALSE;
}
