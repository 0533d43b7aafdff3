// Polygon fill and inverse mask. A polyfill is used by one renderer at a
// time and allocates nothing: its edge table is part of the object.
//
// Invariants:
// - Between calls the edge counters are zero; the status and clip box of the
//   last polygon stay until the next start.
// - Every edge in the table lies within the mask's rows (0 <= ymin < ymax <=
//   height) and its columns stay within -1 .. width + 1 (x 1024) on its rows:
//   adding cuts an edge to the rows and lays the stretches beyond a side onto
//   a column just outside it. Because the span steps cut their columns to the
//   mask anyway, and the cut is the same on every edge of a row, this fills
//   the same bits as the unbounded edges would, while no value leaves 32 bits
//   and no span step can write past a row of the mask.
// - During a scan the table is sorted by top row from gtblfirstentry on (the
//   edges still waiting); its front, indexes below atblnoedges, holds the
//   active edges, so their columns lie side by side for the span step.
#include "chartkit/gr_polyfill.h"

#include <algorithm>
#include <bit>

namespace {

typedef __int128 S128;

void vCopyEdge(GL_EDGESTABLE& t, SINT to, SINT from) {
  t.ymin[to] = t.ymin[from];
  t.ymax[to] = t.ymax[from];
  t.xval[to] = t.xval[from];
  t.invslope[to] = t.invslope[from];
}

void vSwapEdges(GL_EDGESTABLE& t, SINT a, SINT b) {
  std::swap(t.ymin[a], t.ymin[b]);
  std::swap(t.ymax[a], t.ymax[b]);
  std::swap(t.xval[a], t.xval[b]);
  std::swap(t.invslope[a], t.invslope[b]);
}

// Heap sort of the whole table by top row. The heap is built by sifting each
// entry up; then the largest goes to the end and the root is sifted down,
// with the checkpoint asked every 64 entries moved.
bool bSortByTop(GL_POLYFILL* p, GL_CHECKPOINT pCheck) {
  GL_EDGESTABLE& t = p->edgestable;
  const SINT n = p->gtblnoedges;
  for (SINT i = 1; i < n; i++) {
    for (SINT c = i; c > 0;) {
      const SINT parent = (c - 1) / 2;
      if (t.ymin[parent] >= t.ymin[c]) break;
      vSwapEdges(t, parent, c);
      c = parent;
    }
  }
  for (SINT end = n - 1; end > 0; end--) {
    vSwapEdges(t, 0, end);
    gr_SortHeap(&t, 0, end);
    if (pCheck != nullptr && ((n - end) % 64) == 0 && pCheck(0) != 0) return false;
  }
  return true;
}

// Sift-down of a heap of the active front by column.
void vSiftByColumn(GL_EDGESTABLE& t, SINT root, SINT end) {
  for (;;) {
    SINT child = 2 * root + 1;
    if (child >= end) return;
    if (child + 1 < end && t.xval[child + 1] > t.xval[child]) child++;
    if (t.xval[root] >= t.xval[child]) return;
    vSwapEdges(t, root, child);
    root = child;
  }
}

// The active edges by column. From one row to the next they keep nearly the
// same order, so an insertion sort does little more than one pass; where
// many edges cross between two rows it gives up after a few moves an edge
// and the heap sort finishes the job.
void vSortActive(GL_EDGESTABLE& t, SINT n) {
  S64 budget = 8 * (S64)n + 64;
  for (SINT i = 1; i < n; i++) {
    if (t.xval[i - 1] <= t.xval[i]) continue;
    const SINT ymin = t.ymin[i], ymax = t.ymax[i], x = t.xval[i], s = t.invslope[i];
    SINT j = i;
    for (; j > 0 && t.xval[j - 1] > x; j--) vCopyEdge(t, j, j - 1);
    t.ymin[j] = ymin;
    t.ymax[j] = ymax;
    t.xval[j] = x;
    t.invslope[j] = s;
    budget -= i - j;
    if (budget < 0) {
      for (SINT k = n / 2 - 1; k >= 0; k--) vSiftByColumn(t, k, n);
      for (SINT end = n - 1; end > 0; end--) {
        vSwapEdges(t, 0, end);
        vSiftByColumn(t, 0, end);
      }
      return;
    }
  }
}

// Flips the mask bits of columns c0 to c1 - 1 of a row; whole words at once.
void vFlip(GL_POLYFILL* p, SINT row, SINT c0, SINT c1) {
  if (c0 >= c1) return;
  U32* pRow = p->polyctx.vsptr + (size_t)row * (size_t)p->polyctx.scrdim.rowsize;
  const SINT w0 = c0 / 32, w1 = (c1 - 1) / 32;
  const U32 m0 = ~0u << (c0 % 32);
  const U32 m1 = ~0u >> (31 - (c1 - 1) % 32);
  if (w0 == w1) {
    pRow[w0] ^= m0 & m1;
    return;
  }
  pRow[w0] ^= m0;
  for (SINT w = w0 + 1; w < w1; w++) pRow[w] = ~pRow[w];
  pRow[w1] ^= m1;
}

inline SINT nFixedColumn(SINT fixed) { return (fixed + 512) / 1024; }

// Floor and ceiling of a / b for b > 0.
S128 qFloorDiv(S128 a, S128 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
S128 qCeilDiv(S128 a, S128 b) { return -qFloorDiv(-a, b); }

// Appends one entry; false when the table is full.
bool bPutEdge(GL_POLYFILL* p, S64 r0, S64 r1, S64 xval, S64 slope) {
  if (r1 <= r0) return true;
  if (p->gtblnoedges >= GL_EDGES - 1) return false;
  const SINT k = p->gtblnoedges++;
  p->edgestable.ymin[k] = (SINT)r0;
  p->edgestable.ymax[k] = (SINT)r1;
  p->edgestable.xval[k] = (SINT)xval;
  p->edgestable.invslope[k] = (SINT)slope;
  return true;
}

// One edge from (xt, rt) down to (xb, rb), moving `slope` (x 1024, truncated
// as the table keeps it) per row. Only the mask's rows are kept: an edge
// that begins above the mask starts on row 0 at its exact column there, so
// the truncated slope adds its error only from there on. The rows where the
// column lies left of lo or right of hi become edges standing at lo or hi.
bool bAddEdge(GL_POLYFILL* p, S64 xt, S64 rt, S64 xb, S64 rb, S64 slope) {
  const S64 k0 = std::max<S64>(rt, 0), k1 = std::min<S64>(rb, p->polyctx.pixdim.ph);
  if (k1 <= k0) return true;
  const S64 lo64 = -1024, hi64 = ((S64)p->polyctx.pixdim.pw + 1) * 1024;
  if (rt >= 0) {
    // The usual edge: it begins inside the mask's rows; when it also stays
    // between lo and hi it is kept as it is.
    const S64 f0 = xt * 1024, fl = f0 + (k1 - 1 - k0) * slope;
    if (f0 >= lo64 && f0 <= hi64 && fl >= lo64 && fl <= hi64) return bPutEdge(p, k0, k1, f0, slope);
  }
  // The column on row k0, x 1024, rounded down.
  const S128 f0 = qFloorDiv((S128)xt * 1024 * (rb - rt) + (S128)(k0 - rt) * (xb - xt) * 1024, rb - rt);
  const S128 lo = lo64, hi = hi64;
  if (slope == 0) return bPutEdge(p, k0, k1, (S64)std::clamp(f0, lo, hi), 0);
  // Rows [k0, ka) lie beyond the side the edge comes from, [ka, kb) between
  // lo and hi, [kb, k1) beyond the other side.
  S128 ka, kb;
  S128 from, to;
  if (slope > 0) {
    ka = k0 + std::max<S128>(0, qCeilDiv(lo - f0, slope));
    kb = k0 + std::max<S128>(0, qFloorDiv(hi - f0, slope) + 1);
    from = lo, to = hi;
  } else {
    ka = k0 + std::max<S128>(0, qCeilDiv(f0 - hi, -slope));
    kb = k0 + std::max<S128>(0, qFloorDiv(f0 - lo, -slope) + 1);
    from = hi, to = lo;
  }
  ka = std::min<S128>(ka, k1);
  kb = std::clamp<S128>(kb, ka, k1);
  if (!bPutEdge(p, k0, (S64)ka, (S64)from, 0)) return false;
  if (kb > ka) {
    const S128 fa = f0 + (ka - k0) * slope;
    // Over two rows or more the slope is at most hi - lo.
    if (!bPutEdge(p, (S64)ka, (S64)kb, (S64)fa, kb - ka > 1 ? (S64)slope : 0)) return false;
  }
  return bPutEdge(p, (S64)kb, k1, (S64)to, 0);
}

// The span steps share this walk over the pairs of one row.
enum class SpanCut { Surface, Mask, MaskAndBox };

template <SpanCut CUT>
void vScanRow(const SINT* xs, SINT n, SINT row, GL_POLYFILL* p) {
  GL_POLYFILLCTX& c = p->polyctx;
  if (row < 0 || row >= c.pixdim.ph) return;  // kept by the table; cheap to check
  for (SINT i = 0; i + 1 < n; i += 2) {
    SINT c0 = nFixedColumn(xs[i]), c1 = nFixedColumn(xs[i + 1]);
    if constexpr (CUT == SpanCut::Surface) {
      // A polygon said to lie inside the mask is not cut, but no span leaves
      // its row.
      c0 = std::max(c0, 0);
      c1 = std::min(c1, c.pixdim.pw);
    } else {
      if (c1 <= c.scrbox.xmin || c0 >= c.scrbox.xmax) continue;  // wholly left or right
      c0 = std::max(c0, c.scrbox.xmin);
      c1 = std::min(c1, c.scrbox.xmax);
      if constexpr (CUT == SpanCut::MaskAndBox) {
        c.clipbox.xmin = std::min(c.clipbox.xmin, c0);
        c.clipbox.xmax = std::max(c.clipbox.xmax, c1);
        c.clipbox.ymin = std::min(c.clipbox.ymin, row);
        c.clipbox.ymax = std::max(c.clipbox.ymax, row);
      }
    }
    vFlip(p, row, c0, c1);
  }
}

// The run [s, e] (e included) of a mask row, cut to the context's clip.
void vRun(GR_CONTEXT* pGC, SINT s, SINT e, SINT nRow, bool bPattern) {
  const SINT first = std::max(s, pGC->cliporig.px);
  const SINT last = std::min(e, pGC->cliplim.px);
  if (first > last) return;
  if (bPattern) {
    gf_HorLineWithPattern(pGC, first, nRow, last - first);
  } else {
    gf_HorLine(pGC, first, nRow, last - first + 1);
  }
}

// The set bits of a mask over a box as runs: all-one words continue a run,
// all-zero words end it, other words are walked bit by bit (a run of columns
// s to e - 1; a patterned run reaches e). Mask words wider than the clip are
// scanned whole; the runs are cut to the clip so that a mask wider than the
// context cannot write past it.
ERRORCODE eDrawMask(GL_POLYFILL* p, const U32* pMask, const GL_BOUNDINGBOX& box, GR_CONTEXT* pGC, SINT nColour,
                    GL_CHECKPOINT pCheck) {
  if (box.xmax < box.xmin || box.ymax < box.ymin) return ERR_GR_NOTHING_TO_FILL;
  const GL_COLOUR saved = pGC->colour;
  gr_SetColor(pGC, nColour);
  const bool bPattern = pGC->ptrnattrib.status != 0;
  const SINT extra = bPattern ? 0 : -1;  // the run's last column: e, or e - 1
  const SINT r0 = std::max({pGC->cliporig.py, box.ymin, 0});
  const SINT r1 = std::min({pGC->cliplim.py, box.ymax, p->polyctx.pixdim.ph - 1});
  const SINT w0 = std::max({pGC->cliporig.px, box.xmin, 0}) / 32;
  const SINT w1 = std::min({pGC->cliplim.px, box.xmax, p->polyctx.pixdim.pw - 1}) / 32;
  U32 scanned = 0;
  for (SINT r = r0; r <= r1 && w0 <= w1; r++) {
    const U32* pRow = pMask + (size_t)r * (size_t)p->polyctx.scrdim.rowsize;
    SINT start = -1;
    for (SINT w = w0; w <= w1; w++) {
      U32 v = pRow[w];
      const SINT base = w * 32;
      if (v == ~0u) {
        if (start < 0) start = base;
      } else if (v == 0) {
        if (start >= 0) {
          vRun(pGC, start, base + extra, r, bPattern);
          start = -1;
        }
      } else {
        SINT b = 0;
        while (b < 32) {
          if (start < 0) {
            const int zeros = std::countr_zero(v >> b);
            if (b + zeros >= 32) break;
            b += zeros;
            start = base + b;
          }
          const int ones = std::countr_one(v >> b);
          if (b + ones >= 32) break;  // the run goes on into the next word
          b += ones;
          vRun(pGC, start, base + b + extra, r, bPattern);
          start = -1;
        }
      }
      if (pCheck != nullptr && (++scanned % 64) == 0 && pCheck(0) != 0) {
        pGC->colour = saved;
        return ERR_GR_FILL_ABANDONED;
      }
    }
    if (start >= 0) vRun(pGC, start, (w1 + 1) * 32 + extra, r, bPattern);
  }
  pGC->colour = saved;
  return ERR_SUCCESS;
}

}  // namespace

void gr_SortHeap(GL_EDGESTABLE* pTable, SINT nRoot, SINT nEnd) {
  GL_EDGESTABLE& t = *pTable;
  for (;;) {
    SINT child = 2 * nRoot + 1;
    if (child >= nEnd) return;
    if (child + 1 < nEnd && t.ymin[child + 1] > t.ymin[child]) child++;
    if (t.ymin[nRoot] >= t.ymin[child]) return;
    vSwapEdges(t, nRoot, child);
    nRoot = child;
  }
}

void gr_ScanLine(const SINT* pxval, SINT nCount, SINT nRow, GL_POLYFILL* pFill) {
  vScanRow<SpanCut::Surface>(pxval, nCount, nRow, pFill);
}

void gr_ScanAndClipLine(const SINT* pxval, SINT nCount, SINT nRow, GL_POLYFILL* pFill) {
  vScanRow<SpanCut::Mask>(pxval, nCount, nRow, pFill);
}

void gr_ScanLineAndBuildClipBox(const SINT* pxval, SINT nCount, SINT nRow, GL_POLYFILL* pFill) {
  vScanRow<SpanCut::MaskAndBox>(pxval, nCount, nRow, pFill);
}

ERRORCODE gr_PolyFillInit(GL_POLYFILL* p, SINT nWidth, SINT nHeight, VSCREENPTR pMask) {
  p->gtblnoedges = p->gtblfirstentry = p->atblnoedges = 0;
  p->status = GL_POLYFILL_SKIP;
  // Wider masks would let a column x 1024 leave 32 bits.
  if (nWidth <= 0 || nHeight <= 0 || nWidth > 0xFFFF || pMask == nullptr) return ERR_GR_NOTHING_TO_FILL;
  GL_POLYFILLCTX& c = p->polyctx;
  c.vsptr = pMask;
  c.npix = 32;
  c.pixdim = {nWidth, nHeight};
  c.scrdim = {(nWidth + 31) / 32, nHeight};
  c.nbytes = (UINT32)nHeight * (UINT32)c.scrdim.rowsize * 4u;
  c.scrbox = {0, 0, nWidth - 1, nHeight - 1};
  std::fill(pMask, pMask + gr_u32PolyFillMaskWords(nWidth, nHeight), 0u);
  c.clipbox = {-1, -1, -1, -1};
  return ERR_SUCCESS;
}

ERRORCODE gr_PolyFillStart(GL_POLYFILL* p, const GL_BOUNDINGBOX* pBox, SINT nClear) {
  GL_POLYFILLCTX& c = p->polyctx;
  const GL_BOUNDINGBOX& cb = c.clipbox;
  if (nClear == 1 && cb.xmin >= 0 && cb.xmax >= cb.xmin && cb.ymax >= cb.ymin) {
    for (SINT r = std::max(cb.ymin, 0); r <= cb.ymax && r < c.pixdim.ph; r++) {
      U32* pRow = c.vsptr + (size_t)r * (size_t)c.scrdim.rowsize;
      for (SINT w = cb.xmin / 32; w <= cb.xmax / 32 && w < c.scrdim.rowsize; w++) pRow[w] = 0;
    }
    c.clipbox = {-1, -1, -1, -1};
  }
  p->gtblnoedges = p->gtblfirstentry = p->atblnoedges = 0;
  if (pBox != nullptr) {
    auto code = [&](SINT x, SINT y) {
      return (y > c.scrbox.ymax ? 1 : 0) | (y < c.scrbox.ymin ? 2 : 0) | (x > c.scrbox.xmax ? 4 : 0) |
             (x < c.scrbox.xmin ? 8 : 0);
    };
    const int k0 = code(pBox->xmin, pBox->ymin), k1 = code(pBox->xmax, pBox->ymax);
    if ((k0 | k1) == 0) {
      p->status = GL_POLYFILL_NOCLIP;
      c.clipbox = *pBox;
    } else if (k0 & k1) {
      p->status = GL_POLYFILL_SKIP;
      c.clipbox = {-1, -1, -1, -1};
    } else {
      p->status = GL_POLYFILL_CLIPPED;
      c.clipbox = {std::max(pBox->xmin, c.scrbox.xmin), std::max(pBox->ymin, c.scrbox.ymin),
                   std::min(pBox->xmax, c.scrbox.xmax), std::min(pBox->ymax, c.scrbox.ymax)};
    }
  } else {
    p->status = GL_POLYFILL_USECLIP;
    c.clipbox = {c.scrbox.xmax, c.scrbox.ymax, c.scrbox.xmin, c.scrbox.ymin};
  }
  return ERR_SUCCESS;
}

ERRORCODE gr_PolyFillAddVertices(GL_POLYFILL* p, const POINT* v, SINT nCount) {
  if ((S64)p->gtblnoedges + nCount >= GL_EDGES) return ERR_GR_EDGE_TABLE_FULL;
  if (nCount < 2 || v == nullptr || p->status == GL_POLYFILL_SKIP) return ERR_SUCCESS;
  const S64 h = p->polyctx.pixdim.ph;
  for (SINT i = 0; i + 1 < nCount; i++) {
    const S64 ra = h - 1 - v[i].y, rb = h - 1 - v[i + 1].y;
    if (ra == rb) continue;  // horizontal: no edge
    const POINT& top = ra < rb ? v[i] : v[i + 1];
    const POINT& bot = ra < rb ? v[i + 1] : v[i];
    const S64 rt = std::min(ra, rb), rbm = std::max(ra, rb);
    const S64 slope = ((S64)bot.x - top.x) * 1024 / (rbm - rt);  // truncated toward zero
    if (!bAddEdge(p, top.x, rt, bot.x, rbm, slope)) return ERR_GR_EDGE_TABLE_FULL;
  }
  return ERR_SUCCESS;
}

ERRORCODE gr_PolyFillProcess(GL_POLYFILL* p, GL_CHECKPOINT pCheck) {
  auto finish = [p](ERRORCODE e) {
    p->gtblnoedges = p->gtblfirstentry = p->atblnoedges = 0;
    return e;
  };
  if (p->gtblnoedges == 0) return finish(ERR_GR_NOTHING_TO_FILL);
  if (!bSortByTop(p, pCheck)) return finish(ERR_GR_FILL_ABANDONED);
  void (*span)(const SINT*, SINT, SINT, GL_POLYFILL*) = gr_ScanLineAndBuildClipBox;
  if (p->status == GL_POLYFILL_NOCLIP) span = gr_ScanLine;
  if (p->status == GL_POLYFILL_CLIPPED) span = gr_ScanAndClipLine;
  GL_EDGESTABLE& t = p->edgestable;
  const SINT n = p->gtblnoedges;
  p->gtblfirstentry = p->atblnoedges = 0;
  SINT row = t.ymin[0];
  for (;;) {
    SINT& first = p->gtblfirstentry;
    SINT& nAct = p->atblnoedges;
    if (nAct == 0) {
      if (first >= n) break;
      // A row with no active edge above edges still waiting: the scan goes
      // on at the next waiting edge, so every piece of the polygon is filled.
      row = std::max(row, t.ymin[first]);
    }
    // The edges beginning on this row join the active front. The slot they
    // take holds an edge already dropped (or is their own).
    for (; first < n && t.ymin[first] <= row; first++) vCopyEdge(t, nAct++, first);
    SINT keep = 0;
    for (SINT i = 0; i < nAct; i++) {
      if (t.ymax[i] <= row) continue;
      if (keep != i) vCopyEdge(t, keep, i);
      keep++;
    }
    nAct = keep;
    if (nAct == 0) continue;
    vSortActive(t, nAct);
    span(t.xval, nAct, row, p);
    for (SINT i = 0; i < nAct; i++) t.xval[i] += t.invslope[i];
    if (pCheck != nullptr && pCheck(0) != 0) return finish(ERR_GR_FILL_ABANDONED);
    row++;
  }
  return finish(ERR_SUCCESS);
}

ERRORCODE gr_PolyFillDraw(GL_POLYFILL* p, GR_CONTEXT* pGC, SINT nColour, GL_CHECKPOINT pCheck) {
  if (p->status == GL_POLYFILL_SKIP) return ERR_GR_NOTHING_TO_FILL;
  return eDrawMask(p, p->polyctx.vsptr, p->polyctx.clipbox, pGC, nColour, pCheck);
}

ERRORCODE gr_PolyFillClearInverseMask(GL_POLYFILL* p) {
  if (p->inversefillmask == nullptr) return ERR_SUCCESS;
  const U32 n = gr_u32PolyFillMaskWords(p->polyctx.pixdim.pw, p->polyctx.pixdim.ph);
  std::fill(p->inversefillmask, p->inversefillmask + n, ~0u);
  return ERR_SUCCESS;
}

ERRORCODE gr_PolyFillAddToInverseMask(GL_POLYFILL* p) {
  if (p->inversefillmask == nullptr) return ERR_SUCCESS;
  const GL_BOUNDINGBOX& b = p->polyctx.clipbox;
  if (b.xmax < b.xmin || b.ymax < b.ymin || b.xmin < 0) return ERR_SUCCESS;
  for (SINT r = std::max(b.ymin, 0); r <= b.ymax && r < p->polyctx.pixdim.ph; r++) {
    const size_t at = (size_t)r * (size_t)p->polyctx.scrdim.rowsize;
    for (SINT w = b.xmin / 32; w <= b.xmax / 32 && w < p->polyctx.scrdim.rowsize; w++)
      p->inversefillmask[at + w] &= ~p->polyctx.vsptr[at + w];
  }
  return ERR_SUCCESS;
}

ERRORCODE gr_PolyFillDrawInverseMask(GL_POLYFILL* p, GR_CONTEXT* pGC, SINT nColour, GL_CHECKPOINT pCheck) {
  if (p->inversefillmask == nullptr) return ERR_SUCCESS;
  return eDrawMask(p, p->inversefillmask, p->polyctx.scrbox, pGC, nColour, pCheck);
}

BOOLEAN gr_bPolyFillMaskBit(const GL_POLYFILL* p, SINT x, SINT y) {
  const SINT r = p->polyctx.pixdim.ph - 1 - y;
  if (x < 0 || x >= p->polyctx.pixdim.pw || r < 0 || r >= p->polyctx.pixdim.ph) return FALSE;
  return (p->polyctx.vsptr[(size_t)r * (size_t)p->polyctx.scrdim.rowsize + (size_t)(x / 32)] >> (x % 32)) & 1u;
}
