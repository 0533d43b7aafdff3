// The TrueType glyph cache: rendered glyphs (8-bit coverage) kept by
// (character byte, text height) in a bounded pool of their own, apart from
// the program heap, so that text drawn at many heights can never take the
// blocks that messages need. When the pool is full the least recently used
// glyphs make room.
//
// Not locked: the TrueType module calls it under its own lock. A glyph
// returned stays valid until the next G_GLYPH_POOL_pAdd or
// G_GLYPH_POOL_vClear.
#pragma once

#include "kernel/l_types.h"

// The pool's limits: glyphs kept, bytes of coverage (blocks of 64 bytes to
// 64 KiB, each a power of two), and the largest glyph kept.
constexpr U32 G_GLYPH_POOL_MAX_GLYPHS = 4096;
constexpr U32 G_GLYPH_POOL_BYTES = 1u << 20;
constexpr U32 G_GLYPH_POOL_MAX_GLYPH_BYTES = 1u << 16;

typedef struct tag_G_GLYPH {
  BYTE ch;            // the character byte
  U32 u32Height;      // the text height asked for
  int top;            // rows of the glyph above the baseline
  int rows;
  int width;
  int pitch;          // bytes per row (at least width)
  const U8* buffer;   // rows x pitch bytes of coverage, top row first; null when empty
} G_GLYPH;

// Forgets every glyph.
void G_GLYPH_POOL_vClear(void);
// The glyph of (ch, height), now the most recently used; null when not kept.
const G_GLYPH* G_GLYPH_POOL_pFind(BYTE ch, U32 u32Height);
// Keeps a copy of a glyph (replacing one of the same key) and returns it;
// the least recently used glyphs are dropped until it fits. Null, and
// nothing kept, for a glyph above G_GLYPH_POOL_MAX_GLYPH_BYTES or with a
// negative size.
const G_GLYPH* G_GLYPH_POOL_pAdd(BYTE ch, U32 u32Height, int top, int rows, int width, int pitch,
                                 const U8* pu8Coverage);

// ---- Diagnostics (tests, benchmarks) -----------------------------------------
U32 G_GLYPH_POOL_u32Count(void);
// Bytes of the pool's blocks in use (each glyph's size rounded up to its block).
U32 G_GLYPH_POOL_u32BytesInUse(void);
// Glyphs dropped to make room since the program started.
U32 G_GLYPH_POOL_u32Evicted(void);
