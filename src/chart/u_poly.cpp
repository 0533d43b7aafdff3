// Polygon clipping. U_POLY_nClip is the closed-polygon pipeline: each stage
// passes on the crossing of the edge from its previous vertex with its line
// (a crossing is strict: the two vertices on different sides, neither on
// the line) and the vertex when it lies on the inner side; the result list
// lives on the call's stack. U_POLY_eClipSegment clips open pieces of rings
// for the polygon filler, which fills even-odd: pieces must not be closed
// (a closing chord would flip the fill), so each piece is kept as a chain.
// A segment that passes through the box is kept as it is (the filler cuts
// its spans to the box, with the same pixels as the whole ring); a segment
// wholly outside is laid onto the box's border. Every piece begins and ends
// at the border point of its end vertices, so consecutive pieces join.
#include "chart/u_poly.h"

#include <algorithm>

namespace {

// The crossing of the edge P-C with the vertical line x = X, from C. The
// product of two 32-bit differences can pass 63 bits: it is taken in 128.
S32 nCrossVertical(S32 X, S64 px, S64 py, S64 cx, S64 cy) {
  return (S32)(cy + (S64)((__int128)(X - cx) * (py - cy) / (px - cx)));
}

// The crossing with the horizontal line y = Y, from C.
S32 nCrossHorizontal(S32 Y, S64 px, S64 py, S64 cx, S64 cy) {
  return (S32)(cx + (S64)((__int128)(Y - cy) * (px - cx) / (py - cy)));
}

struct Clipper {
  POLY_CLIP_CONTEXT c;
  S32 nLimit;
  S32 nLastX = 0, nLastY = 0;

  void vEmit(S32 x, S32 y) {
    VERTEX_LIST& r = c.vlResult;
    if (r.count > 0 && nLastX == x && nLastY == y) return;
    if (r.count >= nLimit) {
      c.bOverflow = TRUE;
      return;
    }
    r.point[r.count++] = {x, y};
    nLastX = x;
    nLastY = y;
  }

  void vBottom(S32 x, S32 y, bool bClose) {
    const S32 px = c.nXPrevBottom, py = c.nYPrevBottom;
    if ((py < c.nBottom && y > c.nBottom) || (py > c.nBottom && y < c.nBottom))
      vEmit(nCrossHorizontal(c.nBottom, px, py, x, y), c.nBottom);
    if (bClose)
      vEmit(x, std::max(y, c.nBottom));
    else if (y >= c.nBottom)
      vEmit(x, y);
    c.nXPrevBottom = x;
    c.nYPrevBottom = y;
  }

  void vTop(S32 x, S32 y, bool bClose) {
    const S32 px = c.nXPrevTop, py = c.nYPrevTop;
    if ((py < c.nTop && y > c.nTop) || (py > c.nTop && y < c.nTop))
      vBottom(nCrossHorizontal(c.nTop, px, py, x, y), c.nTop, false);
    if (bClose)
      vBottom(x, std::min(y, c.nTop), true);
    else if (y <= c.nTop)
      vBottom(x, y, false);
    c.nXPrevTop = x;
    c.nYPrevTop = y;
  }

  void vRight(S32 x, S32 y, bool bClose) {
    const S32 px = c.nXPrevRight, py = c.nYPrevRight;
    if ((px < c.nRight && x > c.nRight) || (px > c.nRight && x < c.nRight))
      vTop(c.nRight, nCrossVertical(c.nRight, px, py, x, y), false);
    if (bClose)
      vTop(std::min(x, c.nRight), y, true);
    else if (x <= c.nRight)
      vTop(x, y, false);
    c.nXPrevRight = x;
    c.nYPrevRight = y;
  }

  void vLeft(S32 x, S32 y, bool bClose) {
    const S32 px = c.nXPrevLeft, py = c.nYPrevLeft;
    if ((px < c.nLeft && x > c.nLeft) || (px > c.nLeft && x < c.nLeft))
      vRight(c.nLeft, nCrossVertical(c.nLeft, px, py, x, y), false);
    if (bClose)
      vRight(std::max(x, c.nLeft), y, true);
    else if (x >= c.nLeft)
      vRight(x, y, false);
    c.nXPrevLeft = x;
    c.nYPrevLeft = y;
  }
};

}  // namespace

S32 U_POLY_nClip(S32 nLeft, S32 nRight, S32 nTop, S32 nBottom, POINT* pzzVertices, S32 izzNoVertices, S32 izzRoom) {
  if (pzzVertices == nullptr || izzNoVertices < 1 || izzRoom < 2) return 0;
  Clipper k;
  k.nLimit = std::min(izzRoom, POLY_CLIP_MAX_VERTICES);
  POLY_CLIP_CONTEXT& c = k.c;
  c.vlResult.count = 0;
  c.bOverflow = FALSE;
  c.nLeft = nLeft;
  c.nRight = nRight;
  c.nTop = nTop;
  c.nBottom = nBottom;
  const POINT v0 = pzzVertices[0];
  const S32 cx = std::clamp(v0.x, nLeft, std::max(nLeft, nRight));
  const S32 cy = std::clamp(v0.y, nBottom, std::max(nBottom, nTop));
  k.vEmit(cx, cy);
  c.nXPrevLeft = v0.x;
  c.nYPrevLeft = v0.y;
  c.nXPrevRight = std::max(v0.x, nLeft);
  c.nYPrevRight = v0.y;
  c.nXPrevTop = cx;
  c.nYPrevTop = v0.y;
  c.nXPrevBottom = cx;
  c.nYPrevBottom = std::min(v0.y, nTop);
  for (S32 i = 1; i < izzNoVertices && !c.bOverflow; i++) k.vLeft(pzzVertices[i].x, pzzVertices[i].y, false);
  k.vLeft(v0.x, v0.y, true);
  if (c.bOverflow || c.vlResult.count < 2) return 0;
  std::copy(c.vlResult.point, c.vlResult.point + c.vlResult.count, pzzVertices);
  return c.vlResult.count;
}

namespace {

// Collects the clipped chain and hands it to the filler a bufferful at a
// time; each bufferful starts with the last point of the one before.
struct ChainOut {
  GL_POLYFILL* pFill;
  POINT buf[256];
  S32 n = 0;
  ERRORCODE e = ERR_SUCCESS;
  bool bAdded = false;

  void vPut(S32 x, S32 y) {
    if (n > 0 && buf[n - 1].x == x && buf[n - 1].y == y) return;
    // Out to a point and straight back: the two edges would cancel.
    if (n > 1 && buf[n - 2].x == x && buf[n - 2].y == y) {
      n--;
      return;
    }
    if (n == (S32)(sizeof buf / sizeof buf[0])) vFlush(true);
    buf[n++] = {x, y};
  }
  void vFlush(bool bKeepLast) {
    if (n >= 2 && e >= 0x10000000u) {
      e = gr_PolyFillAddVertices(pFill, buf, n);
      bAdded = true;
    }
    if (bKeepLast && n > 0) {
      buf[0] = buf[n - 1];
      n = 1;
    } else {
      n = 0;
    }
  }
};

}  // namespace

ERRORCODE U_POLY_eClipSegment(GL_POLYFILL* pzzPolyFill, const POINT* pzzVertices, S32 izzNoVertices) {
  if (pzzPolyFill == nullptr || pzzVertices == nullptr || izzNoVertices < 2) return ERR_SUCCESS;
  const GL_BOUNDINGBOX& b = pzzPolyFill->polyctx.scrbox;
  // The bottom line lies one row below the box: the filler leaves out an
  // edge's last row, so a ring laid onto the box's own bottom row would
  // lose that row.
  const S32 L = b.xmin, R = b.xmax, T = b.ymax, B = b.ymin - 1;
  ChainOut out;
  out.pFill = pzzPolyFill;
  auto put = [&](S64 x, S64 y) { out.vPut((S32)std::clamp<S64>(x, L, R), (S32)std::clamp<S64>(y, B, T)); };
  // Whether the segment comes within a unit of the box (the crossings are
  // rounded to whole units).
  auto meetsBox = [&](S64 px, S64 py, S64 cx, S64 cy) {
    const S64 l = (S64)L - 1, r = (S64)R + 1, t = (S64)T + 1, bo = (S64)B - 1;
    if ((px < l && cx < l) || (px > r && cx > r) || (py < bo && cy < bo) || (py > t && cy > t)) return false;
    auto inside = [&](S64 x, S64 y) { return x >= l && x <= r && y >= bo && y <= t; };
    if (inside(px, py) || inside(cx, cy)) return true;
    for (S64 X : {l, r}) {
      if ((px < X && cx > X) || (px > X && cx < X)) {
        const S64 y = cy + (S64)((__int128)(X - cx) * (py - cy) / (px - cx));
        if (y >= bo && y <= t) return true;
      }
    }
    for (S64 Y : {bo, t}) {
      if ((py < Y && cy > Y) || (py > Y && cy < Y)) {
        const S64 x = cx + (S64)((__int128)(Y - cy) * (px - cx) / (py - cy));
        if (x >= l && x <= r) return true;
      }
    }
    return false;
  };
  put(pzzVertices[0].x, pzzVertices[0].y);
  for (S32 i = 1; i < izzNoVertices; i++) {
    const S64 px = pzzVertices[i - 1].x, py = pzzVertices[i - 1].y;
    const S64 cx = pzzVertices[i].x, cy = pzzVertices[i].y;
    if (meetsBox(px, py, cx, cy)) {
      // A segment through the box goes to the filler as it is, from and back
      // to the border points of its ends: the filler cuts its spans to the
      // box itself, so the pixels inside are those of the whole ring. (The
      // steps between an end outside and its border point run outside the
      // box's rows or along them, and add nothing inside.)
      out.vPut((S32)px, (S32)py);
      out.vPut((S32)cx, (S32)cy);
      put(cx, cy);
      continue;
    }
    // The crossings with the four lines, ordered along the segment.
    struct Cross {
      double t;
      S64 x, y;
    } cr[4];
    int nc = 0;
    for (S32 X : {L, R}) {
      if ((px < X && cx > X) || (px > X && cx < X))
        cr[nc++] = {(double)(X - px) / (double)(cx - px), X, nCrossVertical(X, px, py, cx, cy)};
    }
    for (S32 Y : {B, T}) {
      if ((py < Y && cy > Y) || (py > Y && cy < Y))
        cr[nc++] = {(double)(Y - py) / (double)(cy - py), nCrossHorizontal(Y, px, py, cx, cy), Y};
    }
    for (int k = 1; k < nc; k++)
      for (int j = k; j > 0 && cr[j].t < cr[j - 1].t; j--) std::swap(cr[j], cr[j - 1]);
    for (int k = 0; k < nc; k++) put(cr[k].x, cr[k].y);
    put(cx, cy);
  }
  out.vFlush(false);
  return out.bAdded ? out.e : ERR_SUCCESS;
}
