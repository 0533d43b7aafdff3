// The metadata section of a tiled picture: keyed values, each an array of
// fixed-size elements. In the file (offset in the TPG header at 48; values
// little-endian 32-bit, offsets from the section's start): "0100" or a
// higher version, the key count N, N directory entries of id, element size,
// data offset, element count, then the keys' data in directory order.
#pragma once

#include <stdio.h>

#include "kernel/l_types.h"

constexpr U32 TPG_MAX_KEYS = 256;

constexpr S32 TPG_META_ERR_MEMORY = -1;
constexpr S32 TPG_META_ERR_VERSION = -9;
constexpr S32 TPG_META_ERR_SHORT = -11;
constexpr S32 TPG_META_ERR_KEY = -14;

typedef struct {
  S32 id;
  U32 elementSize;
  U32 elementCount;
  // Above 4 bytes the elements are in a heap block, else in the key.
  union {
    U8* block;
    U8 bytes[4];
  } value;
} TpgKey;

typedef struct {
  U32 count;
  TpgKey* keys[TPG_MAX_KEYS];
} TpgMetadataSection;

void TpgMetadata_InitMetadataSection(TpgMetadataSection* pSection);
void TpgMetadata_ReleaseMetadataSection(TpgMetadataSection* pSection);
void TpgMetadata_RemoveAllValues(TpgMetadataSection* pSection);
// -14 with 256 keys held, -1 without memory, else 0.
S32 TpgMetadata_AddValue(TpgMetadataSection* pSection, S32 nId, U32 u32ElementSize, U32 u32ElementCount,
                         const void* pElements);
// The first key of the id; -14 when there is none.
S32 TpgMetadata_RemoveValue(TpgMetadataSection* pSection, S32 nId);
U32 TpgMetadata_GetKeyCount(const TpgMetadataSection* pSection);
S32 TpgMetadata_GetKeyInfo(const TpgMetadataSection* pSection, S32 nId, U32* pu32ElementSize,
                           U32* pu32ElementCount);
// Copies elements first .. first + number - 1 of the key: -14 without the
// key or when they pass its element count.
S32 TpgMetadata_GetValue(const TpgMetadataSection* pSection, S32 nId, U32 u32First, U32 u32Number, void* pDest);
// The file's section into the section: 0, -1, -9, -11 or -14 (more keys
// than the table holds, or a key's data beyond the file); a failure leaves
// the section empty.
S32 TpgMetadata_Read(FILE* pFile, TpgMetadataSection* pSection);
// The section into the file, in place of its section or appended with the
// header's offset rewritten: 0, -1, or -26 when the file cannot be written.
S32 TpgMetadata_Write(FILE* pFile, const TpgMetadataSection* pSection);

// A key (a record taken from the heap when none is given) holding a copy
// of the elements (none: an empty value); none when memory is short.
TpgKey* TpgKey_New(S32 nId, U32 u32ElementSize, U32 u32ElementCount, const void* pElements, TpgKey* pKey);
// The same with the elements read from the file's position.
TpgKey* TpgKey_Load(S32 nId, U32 u32ElementSize, U32 u32ElementCount, FILE* pFile, TpgKey* pKey);
// Bit 0: free the value's block; bit 1: free the record.
void TpgKey_Release(TpgKey* pKey, U32 u32Flags);
