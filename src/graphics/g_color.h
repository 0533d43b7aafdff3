// The program-wide colour table. Drawing code chooses its colours by fixed
// index into it (for example 34 is the empty-view background, 128 and 131 the
// split-window divider colours). Palettes are changed by overwriting
// entries, never by repointing.
#pragma once

#include "graphics/g_bitmap.h"

constexpr U32 COLOR_TABLE_SIZE = 256;

// The current table of 256 entries (the file-static default table at start).
extern COLOR* gCOLOR_pcolColorTable;

// The user palettes.
typedef enum : S32 {
  PALETTE1 = 1,
  PALETTE2 = 2,
  PALETTE3 = 3,
  PALETTE4 = 4,
  DEFAULT_PALETTE = 1
} COLOR_PALETTE_ID;

// Copies u32Count colours into the table from u32StartIndex on (entries
// beyond the table's end are left out).
void COLOR_vSetColorTableSection(U32 u32StartIndex, U32 u32Count, const COLOR* pcolorSource);
// Copies u32Count entries out of the table (entries beyond its end are not read).
void COLOR_vFetchColorTableSection(U32 u32StartIndex, U32 u32Count, COLOR* pcolorDest);
// Copies entries within the table one by one in increasing index order, so an
// overlapping copy to a higher index repeats the first entries.
void COLOR_vCopyColorTableSection(U32 u32SourceIndex, U32 u32DestinationIndex, U32 u32Count);
// Entry 166 becomes 0x236A (point-of-sale mode).
void COLOR_vSetPOSPalette(void);
// Entry 166 becomes 0x236A (normal mode).
void COLOR_vSetStandardPalette(void);
// The trolling-motor colour u32Index (0..22); 0x0000 for a larger index.
COLOR COLOR_vGetGlidraColorDef(U32 u32Index);

// No palette switching exists: both do nothing.
void U_PALETTE_vChangePalette(COLOR_PALETTE_ID ePalette);
void U_PALETTE_vRegisterMenuItem(void);
