// The identity of a recorded (Trekla) path, shared with the trolling-motor
// controller: a SHA-1 over the unit's hardware address and the path's name,
// point count and creation time.
#pragma once

#include "kernel/l_types.h"

// Offsets in the path header (256 bytes): the point count, the creation
// time, the name (at most 11 characters and a zero) and the identity.
constexpr U32 TREKLA_OFFSET_COUNT = 0;
constexpr U32 TREKLA_OFFSET_DATETIME = 4;
constexpr U32 TREKLA_OFFSET_NAME = 8;
constexpr U32 TREKLA_NAME_SIZE = 12;
constexpr U32 TREKLA_OFFSET_UID = 64;
constexpr U32 TREKLA_HEADER_SIZE = 256;
constexpr U32 TREKLA_RECORD_SIZE = 3072;
constexpr U32 TREKLA_MAX_POINTS = 352;

// The identity from a 6-byte hardware address (null: none known), the name
// (up to its zero, at most 12 bytes), the count and the time (4 bytes each in
// memory order): the digest's first word in the low 32 bits, the low 12 bits
// of its second word with 0x6000 in the high 32, so that bits 44-47 hold 6
// and bits 48-63 are 0.
U64 U_GLIDRA_COMMON_u64MakeTreklaUID(const U8* pMac, const char* sName, U32 nCount, U32 u32DateTime);
// The same with this unit's hardware address (of the network interface, else
// of its alias; none when neither answers).
U64 U_GLIDRA_COMMON_u64TreklaUID(const char* sName, U32 nCount, U32 u32DateTime);
// Sets the identity of the path record (TREKLA_RECORD_SIZE bytes) from its
// own header fields; nothing else of the record changes.
void U_GLIDRA_COMMON_vGenerateTreklaUID(void* pTrekla);
