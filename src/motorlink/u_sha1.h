// SHA-1 (FIPS 180-1), for the identities of recorded paths.
#pragma once

#include "kernel/l_types.h"

// The state of one computation.
typedef struct {
  U32 H[5];            // hash words; after completion the digest, most significant byte first
  U32 u32LengthLow;    // message length in bits, low and high halves
  U32 u32LengthHigh;
  U8 au8Block[64];     // the block being filled
  int nIndex;          // bytes in au8Block
  BOOLEAN bComputed;   // the digest is complete
  BOOLEAN bCorrupted;  // input after completion, or the length passed 2^64 bits
} SHA1_CTX;

// Starts a computation.
void U_SHA1_vReset(SHA1_CTX* pSha1);
// Adds bytes; each full block is compressed at once. Input after completion
// or beyond 2^64 bits marks the context corrupted; a corrupted context
// ignores input.
void U_SHA1_vInput(SHA1_CTX* pSha1, const void* pvData, U32 u32Length);
// Pads and completes the digest; FALSE on success, TRUE for a corrupted
// context. A completed context only reports.
BOOLEAN U_SHA1_bFinal(SHA1_CTX* pSha1);
// Compresses au8Block into H; nIndex back to 0.
void U_SHA1_vProcessBlock(SHA1_CTX* pSha1);
