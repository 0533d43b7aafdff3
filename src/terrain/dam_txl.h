// The texture-link index file (.D2T) beside a dataset: for each tile and
// each of up to five resolutions, the top-down photo that covers it and the
// rectangle of it to use. A 28-byte header (R, N, the offsets of the R
// tables) and tables of N entries of 32 bytes (a 16-character name, left,
// top, width, height). Also the creation and update of such a file.
#pragma once

#include <stdio.h>

#include "kernel/l_types.h"

constexpr U32 DAM_TXL_HEADER_BYTES = 28;
constexpr U32 DAM_TXL_ENTRY_BYTES = 32;
constexpr S32 DAM_TXL_MAX_RESOLUTIONS = 5;

typedef struct {
  char name[16];  // NUL-padded, not necessarily terminated
  S32 left, top, width, height;
} DamTxlEntry;

typedef struct {
  S32 resolutions;
  S32 count;
  U32 offsets[DAM_TXL_MAX_RESOLUTIONS];
  FILE* file;
} DamTxlMgr;

extern DamTxlMgr gTxtLinkMgr;

// Mode 0 reads, 1 reads and writes; TRUE with the header read.
bool DamTxl_OpenTxlMgr(DamTxlMgr* pMgr, const char* pcPath, S32 nMode);
void DamTxl_CloseTxlMgr(DamTxlMgr* pMgr);
// Resolution 1..R and tile 0..N - 1 of an open file; TRUE when read whole.
bool DamTxl_GetEntry(DamTxlMgr* pMgr, S32 nResolution, S32 nTile, DamTxlEntry* pEntry);
// Writes an entry of a file open in mode 1 (resolution 1..R).
bool DamTxl_UpdateEntry(DamTxlMgr* pMgr, S32 nResolution, S32 nTile, const DamTxlEntry* pEntry);
// A new file of R resolutions and N zeroed entries each.
bool DamTxl_CreateIndexFile(const char* pcPath, S32 nResolutions, S32 nCount);
// Raises the file's resolution count (its new tables come into being as
// their entries are written).
bool DamTxl_ResizeResolutionCount(const char* pcPath, S32 nResolutions);
