// The rendering context's software rasteriser: vertex processing into the
// context's transformed and screen vertices, textured quadrilaterals
// scan-converted through the scan table, and Bresenham line strips on the
// render surface. Vertex arrays the context was given stay the giver's:
// processing frees only arrays it allocated itself. The scan table covers
// the context's height, and every row and column written is clamped to it.
#include <algorithm>
#include <cmath>

#include "chart/ts_display.h"

namespace {

// Multiplies through unsigned so that an overflowing product wraps; signed overflow would be
// undefined behaviour.
inline S64 sMul(S64 a, S64 b) { return (S64)((U64)a * (U64)b); }
inline S64 sAdd(S64 a, S64 b) { return (S64)((U64)a + (U64)b); }

// W of 0 is answered first because no other bit means anything then. A negative W can never give
// 0: -W then exceeds W, so each Y fails at least one of the first two tests.
U32 u32Outcode(S64 X, S64 Y, S64 Z, S64 W) {
  if (W == 0) return TS_CLIP_W0;
  U32 code = 0;
  if (Y < -W) code |= TS_CLIP_TOP;
  if (Y > W) code |= TS_CLIP_BOTTOM;
  if (X < -W) code |= TS_CLIP_LEFT;
  if (X > W) code |= TS_CLIP_RIGHT;
  if (Z < 0) code |= TS_CLIP_NEAR;
  if (Z > W) code |= TS_CLIP_FAR;
  return code;
}

U32 u32Outcode(const tsTVertex& t) { return u32Outcode(t.x, t.y, t.z, t.w); }

// Screen position of a clip-space vertex with w not 0.
void vProject(const tsDisplay* m, const tsTVertex& t, tsVertex* s) {
  // With w = 512 and x = 256, iw is 8,388,608 and (x * iw) >> 16 is 32,768, or 0.5 in 16.16. The
  // view scale is thus a plain multiplier and the translation is in 16.16 pixels.
  const S64 iw = ((S64)1 << 32) / t.w;
  s->w = t.w;
  s->iw = (S32)iw;
  s->x = (S32)sAdd(sMul(sMul(t.x, iw) >> 16, m->ViewScaleX), m->ViewTransX);
  s->y = (S32)sAdd(sMul(sMul(t.y, iw) >> 16, m->ViewScaleY), m->ViewTransY);
  s->u = t.u;
  s->v = t.v;
  s->color = t.color;
}

// The point at fraction f from a (0) to b (1), worked in double so the difference of two S32
// values cannot overflow. The outcode is computed afresh for the new point.
tsTVertex tLerp(const tsTVertex& a, const tsTVertex& b, double f) {
  auto l = [f](S32 p, S32 q) { return (S32)llround((double)p + ((double)q - (double)p) * f); };
  tsTVertex r;
  r.x = l(a.x, b.x);
  r.y = l(a.y, b.y);
  r.z = l(a.z, b.z);
  r.w = l(a.w, b.w);
  r.u = l(a.u, b.u);
  r.v = l(a.v, b.v);
  r.color = a.color;
  r.clip = (S32)u32Outcode(r);
  return r;
}

// Signed distance of a vertex inside plane k (inside >= 0): near, then
// left, right, top, bottom.
double dPlane(const tsTVertex& t, int k) {
  switch (k) {
    case 0: return (double)t.z;
    case 1: return (double)t.x + t.w;
    case 2: return (double)t.w - t.x;
    case 3: return (double)t.y + t.w;
    default: return (double)t.w - t.y;
  }
}

// The far plane is not among them, so a shape that only partly passes it is drawn uncut.
constexpr int PLANES = 5;

// Shortens the segment in place, each plane working on the ends left by the one before. Distances
// of -1 and 3 give f = 0.25, the crossing measured from a; the signs differ there, so the divisor
// is not 0.
bool bClipSegment(tsTVertex* a, tsTVertex* b) {
  for (int k = 0; k < PLANES; ++k) {
    const double da = dPlane(*a, k), db = dPlane(*b, k);
    if (da < 0 && db < 0) return false;
    if (da < 0) *a = tLerp(*a, *b, da / (da - db));
    else if (db < 0) *b = tLerp(*a, *b, da / (da - db));
  }
  // vProject divides by w.
  return a->w != 0 && b->w != 0;
}

void vPlot(tsDisplay* m, S32 x, S32 y, U32 color) {
  if (m->RenderSurface == nullptr || x < 0 || y < 0 || x >= m->Width || y >= m->Height) return;
  ((U16*)m->RenderSurface)[(size_t)y * TS_MAX_WIDTH + x] = (U16)color;
}

}  // namespace

// Returns 0 when there is nothing to process or all vertices share an outside bit, else 1. A
// result of 1 does not promise that anything is visible.
S32 tsDisplay_ProcessVertices(tsDisplay* m, S32 startVertex, S32 endVertex) {
  if (startVertex < 0 || endVertex <= startVertex || m->VertexArray == nullptr) return 0;
  // Growing starts from a zeroed array and drops the old contents, including vertices below
  // startVertex.
  if (endVertex > m->TVertCount) {
    if (m->bOwnTVerts) delete[] m->TVerts;
    m->TVerts = new tsTVertex[endVertex]();
    m->bOwnTVerts = TRUE;
    m->TVertCount = endVertex;
  }
  if (endVertex > m->SVertCount) {
    if (m->bOwnSVerts) delete[] m->SVerts;
    m->SVerts = new tsVertex[endVertex]();
    m->bOwnSVerts = TRUE;
    m->SVertCount = endVertex;
  }
  const S32 stride = m->VertexStride > 0 ? m->VertexStride : 12;
  const S64* c = m->Combine.m;
  U32 all = ~0u;
  for (S32 i = startVertex; i < endVertex; ++i) {
    const S32* p = (const S32*)((const U8*)m->VertexArray + (size_t)i * stride);
    // An input of 8 becomes 256, which is 1.0 at 8 fraction bits. The input order is east, north,
    // altitude, so p[1] meets matrix row 2 below.
    const S64 x = (S64)p[0] * 32, y = (S64)p[1] * 32;
    // Render modes other than 0 flatten everything to altitude 0.
    const S64 up = m->RenderMode == 0 ? -(S64)p[2] * 32 : 0;
    S64 out[4];
    // The translation row is added after the shift, so it is in coordinate units and not Q16.
    for (int j = 0; j < 4; ++j)
      out[j] = sAdd(sAdd(sAdd(sMul(x, c[j]), sMul(up, c[4 + j])), sMul(y, c[8 + j])) >> 16, c[12 + j]);
    tsTVertex& t = m->TVerts[i];
    tsVertex& s = m->SVerts[i];
    t.x = (S32)out[0];
    t.y = (S32)out[1];
    t.z = (S32)out[2];
    t.w = (S32)out[3];
    t.color = 0;
    // The outcode uses the 64-bit values, before narrowing. t.w is tested as well because a
    // nonzero out[3] can narrow to 0, and vProject divides by t.w.
    const U32 code = out[3] == 0 || t.w == 0 ? TS_CLIP_W0 : u32Outcode(out[0], out[1], out[2], out[3]);
    t.clip = (S32)code;
    s = tsVertex{};
    if (code == 0) vProject(m, t, &s);
    // Must follow the projection, which copies whatever t.u and t.v held before.
    if (m->TexCoordArray != nullptr) {
      const S32 tstride = m->TexCoordStride > 0 ? m->TexCoordStride : 8;
      const S32* q = (const S32*)((const U8*)m->TexCoordArray + (size_t)i * tstride);
      t.u = s.u = q[0];
      t.v = s.v = 65535 - q[1];
    }
    all &= code;
  }
  return all == 0 ? 1 : 0;
}

// Enters one polygon edge into the scan table. u/w, v/w and 1/w are interpolated because they,
// unlike u and v, are linear on the screen.
void tsDisplay_CalcScans(tsDisplay* m, const tsVertex* vtx0, const tsVertex* vtx1) {
  if (vtx0->y == vtx1->y) return;
  const tsVertex* a = vtx0;
  const tsVertex* b = vtx1;
  if (a->y > b->y) std::swap(a, b);
  const double ya = a->y / 65536.0, yb = b->y / 65536.0;
  // Rows run from ceil(ya) up to but not including ceil(yb): an edge from 1.25 to 4.0 covers rows
  // 2 and 3. Edges meeting at a vertex therefore do not both count its row.
  const S32 first = std::max((S32)std::ceil(ya), 0);
  const S32 last = std::min((S32)std::ceil(yb), std::min(m->Height, TS_MAX_HEIGHT));
  if (first >= last) return;
  m->MinScan = std::min(m->MinScan, first);
  m->MaxScan = std::max(m->MaxScan, last - 1);
  const double iwa = a->iw / 65536.0, iwb = b->iw / 65536.0;
  const double ua = a->u * iwa, ub = b->u * iwb, va = a->v * iwa, vb = b->v * iwb;
  const double span = yb - ya;
  for (S32 row = first; row < last; ++row) {
    const double f = (row - ya) / span;
    const double x = std::clamp((a->x + (b->x - (double)a->x) * f), 0.0, (double)m->Width * 65536.0);
    const double u = ua + (ub - ua) * f, v = va + (vb - va) * f, iw = iwa + (iwb - iwa) * f;
    tsScanInfo& s = m->Scans[row];
    // The first edge on a row sets both ends and the second moves one of them, so the outline must
    // be convex.
    if (s.points == 0) {
      s.x1 = s.x2 = (S32)x;
      s.u1 = s.u2 = u;
      s.v1 = s.v2 = v;
    } else if ((S32)x < s.x1) {
      s.x1 = (S32)x;
      s.u1 = u;
      s.v1 = v;
    } else {
      s.x2 = (S32)x;
      s.u2 = u;
      s.v2 = v;
    }
    // One 1/w serves the whole row, which relies on w being equal at both ends.
    s.z1 = iw;
    ++s.points;
  }
}

// Fills the rows gathered by tsDisplay_CalcScans, returns the number of pixels written and leaves
// the table empty for the next polygon.
S32 tsDisplay_DrawScans(tsDisplay* m) {
  const S32 height = std::min(m->Height, TS_MAX_HEIGHT);
  const S32 lo = std::max(m->MinScan, 0), hi = std::min(m->MaxScan, height - 1);
  U16* surface = (U16*)m->RenderSurface;
  S32 drawn = 0;
  for (S32 row = lo; row <= hi; ++row) {
    tsScanInfo& s = m->Scans[row];
    if (s.points >= 2 && s.x2 > s.x1 && surface != nullptr && s.z1 != 0.0) {
      // Both ends round up and c1 is excluded: 2.5 to 5.0 fills columns 3 and 4, so neighbours
      // sharing an edge neither overlap nor leave a gap.
      const S32 c0 = (S32)((s.x1 + 0xFFFF) >> 16), c1 = std::min((S32)((s.x2 + 0xFFFF) >> 16), m->Width);
      const double r = 1.0 / s.z1;
      const double u1 = s.u1 * r, u2 = s.u2 * r, v1 = s.v1 * r, v2 = s.v2 * r;
      const double dx = (s.x2 - s.x1) / 65536.0;
      const double du = (u2 - u1) / dx, dv = (v2 - v1) / dx;
      // Distance from the true left end to the first column, 0.5 in that example; u and v start
      // advanced by it.
      const double pre = c0 - s.x1 / 65536.0;
      double u = u1 + du * pre, v = v1 + dv * pre;
      U16* out = surface + (size_t)row * m->Width;
      for (S32 col = c0; col < c1; ++col, u += du, v += dv) {
        U16 px = (U16)m->CurColor;
        if (m->CurTexturePtr != nullptr) {
          // 15 fraction bits per texel of a 512-texel side.
          const U32 ut = (U32)std::clamp((S64)(u * 256.0), (S64)0, (S64)0xFFFFFF);
          const U32 vt = (U32)std::clamp((S64)(v * 256.0), (S64)0, (S64)0xFFFFFF);
          // Texels lie in 16 x 16 blocks, v running fastest within a block and from block to
          // block. Texel u = 17, v = 2 gives 2 + 16 + 8,192 = 8,210. The clamps keep the index
          // below 262,144.
          const U32 index = ((vt >> 15) & 0xF) + ((ut >> 11) & 0xF0) + ((vt >> 11) & 0x1F00) + ((ut >> 6) & 0x3E000);
          px = m->CurTexturePtr[index];
        }
        out[col] = px;
        ++drawn;
      }
    }
    // Cleared even for rows not drawn, or their ends would leak into the next polygon.
    s.points = 0;
  }
  m->MinScan = height;
  m->MaxScan = -1;
  return drawn;
}

// Takes four indices per quad, in outline order, and returns how many quads wrote at least one
// pixel.
S32 tsDisplay_DrawTextureQuad(tsDisplay* m, S32 count, const S32* indices) {
  S32 drawn = 0;
  const S32 n = std::min(m->TVertCount, m->SVertCount);
  for (S32 q = 0; q < count; ++q) {
    const S32* idx = indices + 4 * q;
    bool valid = true;
    U32 all = ~0u, any = 0;
    for (int k = 0; k < 4; ++k) {
      if (idx[k] < 0 || idx[k] >= n) {
        valid = false;
        break;
      }
      const U32 code = (U32)m->TVerts[idx[k]].clip;
      all &= code;
      any |= code;
    }
    if (!valid || all != 0 || (any & TS_CLIP_W0) != 0) continue;
    if (any == 0) {
      for (int k = 0; k < 4; ++k) tsDisplay_CalcScans(m, &m->SVerts[idx[k]], &m->SVerts[idx[(k + 1) & 3]]);
    } else {
      // Sutherland-Hodgman against each plane; 4 vertices grow to at most 9.
      tsTVertex in[TS_CLIP_VERTS / 2], out[TS_CLIP_VERTS / 2];
      S32 nin = 4;
      for (int k = 0; k < 4; ++k) in[k] = m->TVerts[idx[k]];
      for (int p = 0; p < PLANES && nin > 0; ++p) {
        S32 nout = 0;
        for (S32 i = 0; i < nin; ++i) {
          const tsTVertex& a = in[i];
          const tsTVertex& b = in[(i + 1) % nin];
          const double da = dPlane(a, p), db = dPlane(b, p);
          if (da >= 0) out[nout++] = a;
          // An edge that changes sides adds its crossing point, so the outline stays closed along
          // the plane.
          if ((da >= 0) != (db >= 0)) out[nout++] = tLerp(a, b, da / (da - db));
        }
        std::copy(out, out + nout, in);
        nin = nout;
      }
      if (nin < 3) continue;
      S32 nv = 0;
      for (S32 i = 0; i < nin && nv < TS_CLIP_VERTS; ++i) {
        if (in[i].w == 0) continue;
        m->ClipTVerts[nv] = in[i];
        vProject(m, in[i], &m->ClipVerts[nv]);
        m->ClipIndices[nv] = nv;
        ++nv;
      }
      for (S32 i = 0; i < nv; ++i) tsDisplay_CalcScans(m, &m->ClipVerts[i], &m->ClipVerts[(i + 1) % nv]);
    }
    drawn += tsDisplay_DrawScans(m) > 0 ? 1 : 0;
  }
  return drawn;
}

// count is the number of segments, so indices must hold count + 1 entries.
S32 tsDisplay_DrawLineStrip(tsDisplay* m, S32 count, const S32* indices) {
  S32 drawn = 0;
  const S32 n = std::min(m->TVertCount, m->SVertCount);
  for (S32 k = 0; k < count; ++k) {
    const S32 i0 = indices[k], i1 = indices[k + 1];
    if (i0 < 0 || i1 < 0 || i0 >= n || i1 >= n) continue;
    // Copies, because clipping moves the ends and the next segment needs the shared vertex
    // unclipped.
    tsTVertex a = m->TVerts[i0], b = m->TVerts[i1];
    const U32 ca = (U32)a.clip, cb = (U32)b.clip;
    if ((ca & cb) != 0 || ((ca | cb) & TS_CLIP_W0) != 0) continue;
    tsVertex sa = m->SVerts[i0], sb = m->SVerts[i1];
    // Vertices outside the volume have no screen position from vertex processing, so the clipped
    // ends are projected here.
    if ((ca | cb) != 0) {
      if (!bClipSegment(&a, &b)) continue;
      vProject(m, a, &sa);
      vProject(m, b, &sb);
    }
    tsDisplay_DrawLine(m, &sa, &sb, m->CurColor);
    ++drawn;
  }
  return drawn;
}

// Leaves the end pixel unplotted, so a single point draws nothing: (0,0) to (4,2) plots (0,0),
// (1,0), (2,1) and (3,1). Width and height must be at least 1 for the clamps.
void tsDisplay_DrawLine(tsDisplay* m, const tsVertex* v0, const tsVertex* v1, U32 color) {
  const S32 wmax = std::min(m->Width, TS_MAX_WIDTH) - 1, hmax = std::min(m->Height, TS_MAX_HEIGHT) - 1;
  S32 x0 = std::clamp(v0->x >> 16, 0, wmax), y0 = std::clamp(v0->y >> 16, 0, hmax);
  const S32 x1 = std::clamp(v1->x >> 16, 0, wmax), y1 = std::clamp(v1->y >> 16, 0, hmax);
  const S32 dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const S32 sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
  const S32 steps = std::max(dx, dy);
  S32 err = (dx > dy ? dx : -dy) / 2;
  for (S32 i = 0; i < steps; ++i) {
    vPlot(m, x0, y0, color);
    // Both tests need the error from before this step, as the first one changes err.
    const S32 e = err;
    if (e > -dx) {
      err -= dy;
      x0 += sx;
    }
    if (e < dy) {
      err += dx;
      y0 += sy;
    }
  }
}
