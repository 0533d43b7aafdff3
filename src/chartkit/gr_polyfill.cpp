// Polygon fill and inverse mask. A polyfill is used by one renderer at a
// time. Between calls the edge counters are zero; the status and clip box of
// the last polygon stay until the next start. Rows outside the mask are never
// visited, so a ring reaching far beyond the image costs no more than one
// inside it.
#include "chartkit/gr_polyfill.h"

#include <algorithm>

namespace {

void vSwapEdges(GL_EDGESTABLE& t, SINT a, SINT b) {
  std::swap(t.ymin[a], t.ymin[b]);
  std::swap(t.ymax[a], t.ymax[b]);
  std::swap(t.xval[a], t.xval[b]);
  std::swap(t.invslope[a], t.invslope[b]);
}

// Heap sort of the table by top row; the checkpoint is asked every 64
// entries moved out of the heap.
bool bSortByTop(GL_POLYFILL* p, GL_CHECKPOINT pCheck) {
  GL_EDGESTABLE& t = p->edgestable;
  const SINT n = p->gtblnoedges;
  auto sift = [&](SINT root, SINT end) {
    for (;;) {
      SINT child = 2 * root + 1;
      if (child >= end) return;
      if (child + 1 < end && t.ymin[child + 1] > t.ymin[child]) child++;
      if (t.ymin[root] >= t.ymin[child]) return;
      vSwapEdges(t, root, child);
      root = child;
    }
  };
  for (SINT i = n / 2 - 1; i >= 0; i--) sift(i, n);
  for (SINT end = n - 1; end > 0; end--) {
    vSwapEdges(t, 0, end);
    sift(0, end);
    if (pCheck != nullptr && ((n - end) % 64) == 0 && pCheck(0) != 0) return false;
  }
  return true;
}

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

S64 lColumn(S64 fixed) { return (fixed + 512) / 1024; }

// The span step of one row: pairs of sorted columns, cut to the mask (the
// last column of the mask is never set by a cut span); with bBuildBox the
// polygon's box grows to what was filled.
void vScanRow(GL_POLYFILL* p, const S64* xs, SINT n, SINT row, bool bBuildBox) {
  GL_POLYFILLCTX& c = p->polyctx;
  for (SINT i = 0; i + 1 < n; i += 2) {
    S64 c0 = lColumn(xs[i]), c1 = lColumn(xs[i + 1]);
    if (c1 <= c.scrbox.xmin || c0 >= c.scrbox.xmax) continue;  // wholly left or right
    if (c0 < c.scrbox.xmin) c0 = c.scrbox.xmin;
    if (c1 > c.scrbox.xmax) c1 = c.scrbox.xmax;
    if (bBuildBox) {
      c.clipbox.xmin = std::min<SINT>(c.clipbox.xmin, (SINT)c0);
      c.clipbox.xmax = std::max<SINT>(c.clipbox.xmax, (SINT)c1);
      c.clipbox.ymin = std::min<SINT>(c.clipbox.ymin, row);
      c.clipbox.ymax = std::max<SINT>(c.clipbox.ymax, row);
    }
    vFlip(p, row, (SINT)c0, (SINT)c1);
  }
}

// Spans do not clip: the mask's runs, whole mask words wide, are cut to the
// clip area first.
void vClippedSpan(GR_CONTEXT* pGC, SINT nColumn, SINT nRow, SINT nLength) {
  const SINT first = std::max(nColumn, pGC->cliporig.px);
  const SINT end = std::min(nColumn + nLength, pGC->cliplim.px + 1);
  if (first < end) gf_HorLine(pGC, first, nRow, end - first);
}

ERRORCODE eDrawMask(GL_POLYFILL* p, const U32* pMask, const GL_BOUNDINGBOX& box, GR_CONTEXT* pGC, SINT nColour,
                    GL_CHECKPOINT pCheck) {
  if (box.xmax < box.xmin || box.ymax < box.ymin) return ERR_GR_NOTHING_TO_FILL;
  const GL_COLOUR saved = pGC->colour;
  gr_SetColor(pGC, nColour);
  const SINT r0 = std::max(pGC->cliporig.py, box.ymin), r1 = std::min(pGC->cliplim.py, box.ymax);
  const SINT w0 = std::max(pGC->cliporig.px, box.xmin) / 32, w1 = std::min(pGC->cliplim.px, box.xmax) / 32;
  U32 scanned = 0;
  for (SINT r = r0; r <= r1; r++) {
    const U32* pRow = pMask + (size_t)r * (size_t)p->polyctx.scrdim.rowsize;
    SINT start = -1;
    for (SINT w = w0; w <= w1; w++) {
      const U32 v = pRow[w];
      if (v == ~0u) {
        if (start < 0) start = w * 32;
      } else if (v == 0) {
        if (start >= 0) {
          vClippedSpan(pGC, start, r, w * 32 - start + (pGC->ptrnattrib.status ? 1 : 0));
          start = -1;
        }
      } else {
        for (SINT b = 0; b < 32; b++) {
          const bool on = (v >> b) & 1u;
          if (on && start < 0) start = w * 32 + b;
          if (!on && start >= 0) {
            vClippedSpan(pGC, start, r, w * 32 + b - start + (pGC->ptrnattrib.status ? 1 : 0));
            start = -1;
          }
        }
      }
      if (pCheck != nullptr && (++scanned % 64) == 0 && pCheck(0) != 0) {
        pGC->colour = saved;
        return ERR_GR_FILL_ABANDONED;
      }
    }
    if (start >= 0) vClippedSpan(pGC, start, r, (w1 + 1) * 32 - start + (pGC->ptrnattrib.status ? 1 : 0));
  }
  pGC->colour = saved;
  return ERR_SUCCESS;
}

}  // namespace

ERRORCODE gr_PolyFillInit(GL_POLYFILL* p, SINT nWidth, SINT nHeight, VSCREENPTR pMask) {
  p->gtblnoedges = p->gtblfirstentry = p->atblnoedges = 0;
  p->status = GL_POLYFILL_SKIP;
  if (nWidth <= 0 || nHeight <= 0) return ERR_GR_NOTHING_TO_FILL;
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
  if (nCount < 2 || p->status == GL_POLYFILL_SKIP) return ERR_SUCCESS;
  GL_EDGESTABLE& t = p->edgestable;
  const S64 h = p->polyctx.pixdim.ph;
  for (SINT i = 0; i + 1 < nCount; i++) {
    const S64 ra = h - 1 - v[i].y, rb = h - 1 - v[i + 1].y;
    if (ra == rb) continue;
    const POINT& top = ra < rb ? v[i] : v[i + 1];
    const POINT& bot = ra < rb ? v[i + 1] : v[i];
    const S64 rt = std::min(ra, rb), rbm = std::max(ra, rb);
    // Rows beyond 32 bits cannot be kept: such an edge is cut to the rows
    // the table can hold (the mask's rows are far inside them).
    const S64 lo = -(S64)0x3FFFFFFF, hi = (S64)0x3FFFFFFF;
    S64 xval = (S64)top.x * 1024;
    const S64 slope = ((S64)bot.x - top.x) * 1024 / (rbm - rt);
    S64 r0 = rt, r1 = rbm;
    if (r0 < lo) {
      xval += slope * (lo - r0);
      r0 = lo;
    }
    if (r1 > hi) r1 = hi;
    if (r1 <= r0) continue;
    const SINT k = p->gtblnoedges++;
    t.ymin[k] = (SINT)r0;
    t.ymax[k] = (SINT)r1;
    t.xval[k] = xval;
    t.invslope[k] = slope;
  }
  return ERR_SUCCESS;
}

ERRORCODE gr_PolyFillProcess(GL_POLYFILL* p, GL_CHECKPOINT pCheck) {
  if (p->gtblnoedges == 0) {
    p->gtblfirstentry = p->atblnoedges = 0;
    return ERR_GR_NOTHING_TO_FILL;
  }
  if (!bSortByTop(p, pCheck)) {
    p->gtblnoedges = p->gtblfirstentry = p->atblnoedges = 0;
    return ERR_GR_FILL_ABANDONED;
  }
  GL_EDGESTABLE& t = p->edgestable;
  const SINT n = p->gtblnoedges;
  const SINT firstRow = p->polyctx.scrbox.ymin, lastRow = p->polyctx.scrbox.ymax;
  const bool bBuildBox = p->status != GL_POLYFILL_NOCLIP && p->status != GL_POLYFILL_CLIPPED;
  // The active part is the front of the table: indexes below atblnoedges
  // after the waiting edges were moved in.
  S64* xs = p->activexval;
  SINT* act = p->activeedge;
  SINT nAct = 0, next = 0;
  S64 row = t.ymin[0];
  while (next < n || nAct > 0) {
    // A row with no active edge above edges still waiting: go on at the
    // next waiting edge, so every piece of the polygon is filled.
    if (nAct == 0 && next < n && t.ymin[next] > row) row = t.ymin[next];
    if (row > lastRow) break;
    while (next < n && t.ymin[next] <= row) {
      // An edge that began above the mask enters at its first visible row.
      if (t.ymin[next] < row) t.xval[next] += t.invslope[next] * (row - t.ymin[next]);
      act[nAct++] = next++;
    }
    SINT keep = 0;
    for (SINT i = 0; i < nAct; i++)
      if (t.ymax[act[i]] > row) act[keep++] = act[i];
    nAct = keep;
    if (row < firstRow) {
      // Above the mask: jump to its first row or the next event.
      S64 target = firstRow;
      if (next < n) target = std::min<S64>(target, t.ymin[next]);
      for (SINT i = 0; i < nAct; i++) target = std::min<S64>(target, t.ymax[act[i]]);
      if (target <= row) target = row + 1;
      for (SINT i = 0; i < nAct; i++) t.xval[act[i]] += t.invslope[act[i]] * (target - row);
      row = target;
      continue;
    }
    for (SINT i = 0; i < nAct; i++) xs[i] = t.xval[act[i]];
    std::sort(xs, xs + nAct);
    vScanRow(p, xs, nAct, (SINT)row, bBuildBox);
    for (SINT i = 0; i < nAct; i++) t.xval[act[i]] += t.invslope[act[i]];
    if (pCheck != nullptr && pCheck(0) != 0) {
      p->gtblnoedges = p->gtblfirstentry = p->atblnoedges = 0;
      return ERR_GR_FILL_ABANDONED;
    }
    row++;
  }
  p->gtblnoedges = p->gtblfirstentry = p->atblnoedges = 0;
  return ERR_SUCCESS;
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
