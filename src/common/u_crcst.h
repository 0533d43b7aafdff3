// CRC-32 over 32-bit words (the trolling-motor link): polynomial 0x04C11DB7,
// MSB first, no reflection, no final XOR, each word's bytes taken most
// significant first. From 0xFFFFFFFF it is CRC-32/MPEG-2 of the words
// written big-endian.
#pragma once

#include <array>

#include "kernel/l_types.h"

extern const std::array<U32, 256> s_au32CrcTable;

// The register after nLen words from pu32Data, starting from u32Crc.
U32 U_CRCST_u32Calc(U32 u32Crc, const U32* pu32Data, U32 nLen);
