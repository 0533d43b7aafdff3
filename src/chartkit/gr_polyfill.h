// The chart engine's polygon filler: rings are scan-converted into a 1-bit
// fill mask, each span flipping the bits it covers (even-odd filling, holes
// from rings inside rings, pieces in any order), then the mask is written
// into a raster context. An inverse mask collects what no solid fill
// covered.
#pragma once

#include "chartkit/gr_draw.h"

constexpr SINT GL_EDGES = 65536;

typedef struct gl_boundingbox_tag {
  SINT xmin;
  SINT ymin;
  SINT xmax;
  SINT ymax;
} GL_BOUNDINGBOX;

typedef struct gl_polyfillctx_tag {
  VSCREENPTR vsptr;  // the fill mask: bit x % 32 of word x / 32, row 0 at the top
  SINT npix;
  UINT32 nbytes;
  PIXELDIM pixdim;
  GL_BOUNDINGBOX scrbox;
  SCREENDIM scrdim;
  GL_BOUNDINGBOX clipbox;
} GL_POLYFILLCTX;

// The edges, one index across the four arrays: the top row, the bottom row
// (not part of the edge), the column at the top row and its change per row,
// both with 10 fraction bits. Vertices anywhere in 32 bits are cut to the
// mask's rows and columns before they become fixed point, so every value
// fits 32 bits.
typedef struct gl_edgestable_tag {
  SINT ymin[GL_EDGES];
  SINT ymax[GL_EDGES];
  SINT xval[GL_EDGES];
  SINT invslope[GL_EDGES];
} GL_EDGESTABLE;

typedef enum : S32 {
  GL_POLYFILL_SKIP = 0,
  GL_POLYFILL_NOCLIP = 1,
  GL_POLYFILL_CLIPPED = 2,
  GL_POLYFILL_USECLIP = 3
} GL_POLYFILL_STATUS;

typedef struct gl_polyfill_tag {
  GL_POLYFILLCTX polyctx;
  GL_EDGESTABLE edgestable;
  SINT gtblnoedges;
  SINT gtblfirstentry;
  SINT atblnoedges;
  GL_POLYFILL_STATUS status;
  VSCREENPTR inversefillmask;  // set by the owner; null for none
} GL_POLYFILL;
typedef GL_POLYFILL* GL_POLYFILL_PTR;

// Non-zero asks the fill to stop.
typedef SINT (*GL_CHECKPOINT)(SINT);

// The mask words of a width x height mask.
constexpr U32 gr_u32PolyFillMaskWords(SINT nWidth, SINT nHeight) {
  return (U32)nHeight * (U32)((nWidth + 31) / 32);
}

ERRORCODE gr_PolyFillInit(GL_POLYFILL* pFill, SINT nWidth, SINT nHeight, VSCREENPTR pMask);
ERRORCODE gr_PolyFillStart(GL_POLYFILL* pFill, const GL_BOUNDINGBOX* pBox, SINT nClear);
// Adds the edges of an open polyline (a ring repeats its first vertex at the
// end); y counts up from the bottom. 0x41E, nothing added, when the table
// plus the count would reach 65,536; 0x41E also when an edge reaching far
// past the mask's sides needs more entries than are left (the edges before
// it stay).
ERRORCODE gr_PolyFillAddVertices(GL_POLYFILL* pFill, const POINT* pVertices, SINT nCount);
ERRORCODE gr_PolyFillProcess(GL_POLYFILL* pFill, GL_CHECKPOINT pCheckpoint);
ERRORCODE gr_PolyFillDraw(GL_POLYFILL* pFill, GR_CONTEXT* pGC, SINT nColour, GL_CHECKPOINT pCheckpoint);
ERRORCODE gr_PolyFillClearInverseMask(GL_POLYFILL* pFill);
ERRORCODE gr_PolyFillAddToInverseMask(GL_POLYFILL* pFill);
ERRORCODE gr_PolyFillDrawInverseMask(GL_POLYFILL* pFill, GR_CONTEXT* pGC, SINT nColour, GL_CHECKPOINT pCheckpoint);
// The steps of the scan: one sift-down of the heap sort by top row, and the
// three span steps over one row's sorted active columns.
void gr_SortHeap(GL_EDGESTABLE* pTable, SINT nRoot, SINT nEnd);
void gr_ScanLine(const SINT* pxval, SINT nCount, SINT nRow, GL_POLYFILL* pFill);
void gr_ScanAndClipLine(const SINT* pxval, SINT nCount, SINT nRow, GL_POLYFILL* pFill);
void gr_ScanLineAndBuildClipBox(const SINT* pxval, SINT nCount, SINT nRow, GL_POLYFILL* pFill);
// For tests: the fill mask bit of public (x, y).
BOOLEAN gr_bPolyFillMaskBit(const GL_POLYFILL* pFill, SINT x, SINT y);
