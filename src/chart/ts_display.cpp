// The rendering context's fixed-point side and its OpenGL ES tile cache.
// One context is rendered with by the 3D chart task; others are copies the
// drawing code takes of a presented frame, so nothing here keeps state
// outside the record except the tile cache and the scene's matrices, which
// only the thread that started OpenGL touches. Every matrix product wraps
// in 64 bits; ground solving reports "no solution" instead of dividing by 0.
#include "chart/ts_display.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "kernel/l_clock.h"
#include "platform/dd_lcd.h"
#include "platform/dd_lcd_gl.h"
#include "terrain/dam_tiles.h"

// Holds the matrix stacks, projects ground points to pixels and solves pixels back to ground,
// mixes shade, height and photo maps into 16-bit tile textures, and draws tile meshes from a cache
// when OpenGL is current. tsDisplay_CombineMatrices must follow a change of either stack before
// clipping, projection or solving, since those read the combined matrix alone.
// tsDisplay_BeginScene loads a separate matrix, OpenGlMatrix, into the shader before tiles are
// drawn. tsDisplay_DrawTile then finds or claims an entry here, uploads what is new and stamps the
// entry, and the stamps decide which tile gives way when the cache is full.
tsTileCache g_TileCache[TS_TILE_CACHE_ENTRIES];

namespace {

float s_mvp[16];
// The matrix of the scene before, by which tsDisplay_BeginScene tells whether the view has moved.
float s_prevMvp[16];
TICKS s_lastTix = 0;

// The product is formed unsigned because signed overflow is undefined in C++; this way it wraps.
inline S64 sMul(S64 a, S64 b) { return (S64)((U64)a * (U64)b); }
inline S64 sAdd(S64 a, S64 b) { return (S64)((U64)a + (U64)b); }
// The shift rounds down, not toward zero: a product of -1 gives -1, not 0.
inline S64 sQ16(S64 a, S64 b) { return sMul(a, b) >> 16; }
// The most negative value divided by -1 does not fit 64 bits and can trap, so -1 is handled as a
// wrapping negation. A zero divisor is the caller's to exclude.
inline S64 sDiv(S64 a, S64 b) { return (b == -1) ? (S64)(0 - (U64)a) : a / b; }

// The current matrix of the selected stack. Modes other than 0 and 1 give null, on which the
// callers leave both stacks alone.
tsMatrix* pTop(tsDisplay* m) {
  if (m->MatrixMode == 0) return &m->ModelView[m->MVStackPtr];
  if (m->MatrixMode == 1) return &m->Projection[m->ProjStackPtr];
  return nullptr;
}

// Halves are whole pixels, the centre is 16.16: a width of 800 gives a scale of 400 and a centre
// of 400 x 65,536. A width or height of 1 gives a scale of 0, which tsDisplay_CalcX and
// tsDisplay_CalcZ test for.
void vSetView(tsDisplay* m, S32 width, S32 height) {
  m->Width = width;
  m->Height = height;
  m->DispSize = width * height;
  m->RenderPitch = width * 2;
  m->ViewScaleX = width / 2;
  m->ViewScaleY = height / 2;
  m->ViewTransX = (width / 2) << 16;
  m->ViewTransY = (height / 2) << 16;
}

bool bGl(void) { return DD_LCD_bGraphicsLibCurrent() != FALSE; }

// One component of the transformed point (x, -z, y, 1).
S64 sColumn(const tsMatrix& c, S32 x, S32 y, S32 z, int j) {
  // The three products are summed before the one shift, so the fraction is cut off once. The
  // translation is added after it because it has the scale of the coordinates, not of the
  // products.
  const S64 sum = sAdd(sAdd(sMul(x, c.m[j]), sMul(-(S64)z, c.m[4 + j])), sMul(y, c.m[8 + j]));
  return sAdd(sum >> 16, c.m[12 + j]);
}

TICKS tixNow(void) {
  // Strictly increasing, so that two draws within one tick keep their order.
  TICKS now = (TICKS)L_CLOCK_qwGetTimeInTicks();
  // The signed difference keeps the order when the tick count wraps. If the last stamp was 500 and
  // the clock still says 500, the stamp becomes 501, and the next one 502.
  if ((S32)(now - s_lastTix) <= 0) now = s_lastTix + 1;
  s_lastTix = now;
  return now;
}

// Expects the shader program in use with its matrix set, as tsDisplay_BeginScene leaves it.
// Attribute 0 is the position (three floats), attribute 1 the texture coordinate (two floats).
void vDrawFromCache(const tsTileCache& e) {
  const GLuint program = g_texturedShader.program;
  glUniform1i(glGetUniformLocation(program, "sTexture"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, e.TexBuffTag);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindBuffer(GL_ARRAY_BUFFER, e.vbos[0]);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, e.vbos[1]);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  // An index count of 0 marks a mesh that vUploadMesh stored as a plain triangle list.
  if (e.icount > 0) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.ibo);
    // With an element buffer bound, the last argument is a byte offset into it, so null means from
    // its start.
    glDrawElements(GL_TRIANGLES, e.icount, GL_UNSIGNED_SHORT, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  } else {
    glDrawArrays(GL_TRIANGLES, 0, e.vcount);
  }
  glDisableVertexAttribArray(0);
  glDisableVertexAttribArray(1);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// The mesh into the entry's buffers. The terrain gives a triangle list in
// which an inner vertex of its grid comes six times: each distinct vertex
// is kept once and the triangles are drawn by index, so the renderer
// transforms about a sixth of the vertices. Texture coordinates (16.16
// fixed point) go up as floats, not converted again at every draw.
void vUploadMesh(tsTileCache* e, const float* pVerts, const S32* pTexCoords) {
  const size_t n = (size_t)e->vcount;
  std::vector<float> tex(2 * n);
  // 65,536 becomes 1.0 and 32,768 becomes 0.5. Without coordinates the zeros of the vector remain.
  for (size_t i = 0; i < 2 * n && pTexCoords != nullptr; ++i) tex[i] = (float)pTexCoords[i] * (1.0f / 65536.0f);
  std::vector<float> pos, uv;
  std::vector<U16> idx;
  bool bIndexed = pVerts != nullptr && n > 0;
  if (bIndexed) {
    // Open addressing over the five words of a vertex.
    U32 bits = 1;
    while (((size_t)1 << bits) < 2 * n) ++bits;
    // A power of two of at least 2n slots: 1,000 vertices get 2,048. The table is therefore never
    // more than half full, and every probe ends at a match or a free slot.
    const size_t cap = (size_t)1 << bits;
    // Each slot holds the number of a kept vertex, or -1 while free.
    std::vector<S32> slot(cap, -1);
    idx.reserve(n);
    for (size_t i = 0; i < n && bIndexed; ++i) {
      U32 w[5];
      // Vertices are hashed and compared as raw bits, so 0.0 and -0.0 count as different; that
      // costs an extra vertex but does not change the picture.
      memcpy(w, pVerts + 3 * i, 12);
      memcpy(w + 3, tex.data() + 2 * i, 8);
      U64 h = 0;
      for (U32 x : w) h = (h ^ x) * 0x9E3779B97F4A7C15ull;
      // The top bits are taken because a multiplication carries its mixing upward; the low bits
      // depend on fewer input bits.
      size_t k = (size_t)(h >> (64 - bits));
      for (;; k = (k + 1) & (cap - 1)) {
        const S32 j = slot[k];
        if (j < 0) {
          // A 16-bit index reaches 65,535. A vertex that would be the 65,537th distinct one clears
          // the flag, which ends both loops and sends the whole mesh up unindexed.
          if (pos.size() / 3 >= 65536) {
            bIndexed = false;
            break;
          }
          slot[k] = (S32)(pos.size() / 3);
          idx.push_back((U16)slot[k]);
          pos.insert(pos.end(), pVerts + 3 * i, pVerts + 3 * i + 3);
          uv.insert(uv.end(), tex.data() + 2 * i, tex.data() + 2 * i + 2);
          break;
        }
        // Different vertices can land on the same slot, so the full 20 bytes decide; on a mismatch
        // the probe moves on.
        if (memcmp(pos.data() + 3 * (size_t)j, w, 12) == 0 && memcmp(uv.data() + 2 * (size_t)j, w + 3, 8) == 0) {
          idx.push_back((U16)j);
          break;
        }
      }
    }
  }
  // Buffer names stay with the entry, so a reload or a later tile in this slot refills them
  // instead of creating more.
  if (e->vbos[0] == 0) glGenBuffers(2, e->vbos);
  glBindBuffer(GL_ARRAY_BUFFER, e->vbos[0]);
  if (bIndexed) {
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(pos.size() * sizeof(float)), pos.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, e->vbos[1]);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(uv.size() * sizeof(float)), uv.data(), GL_STATIC_DRAW);
    if (e->ibo == 0) glGenBuffers(1, &e->ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e->ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(idx.size() * sizeof(U16)), idx.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    e->icount = (S32)idx.size();
  } else {
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)n * 12, pVerts, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, e->vbos[1]);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)n * 8, tex.data(), GL_STATIC_DRAW);
    // Must be reset, as the entry may still carry the index count of an earlier mesh.
    e->icount = 0;
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace

// The record is wiped without freeing anything, so a context that owns vertex arrays must go
// through tsDisplay_vRelease first.
void tsDisplay_Init(tsDisplay* m, S32 width, S32 height, void* front, void* back, void* /*param*/) {
  memset(m, 0, sizeof *m);
  vSetView(m, std::clamp(width, 1, TS_MAX_WIDTH), std::clamp(height, 1, TS_MAX_HEIGHT));
  m->RenderMode = 1;
  m->MinScan = TS_MAX_HEIGHT;
  m->MaxScan = -1;
  m->BackBuffer = m->RenderSurface = (U32*)back;
  m->FrontBuffer = (U32*)front;
  tsMatrix_Identity(&m->ModelView[0]);
  tsMatrix_Identity(&m->Projection[0]);
  tsMatrix_Identity(&m->Combine);
  tsMatrix_Identity(&m->OpenGlMatrix);
  if (bGl()) {
    glViewport(0, 0, m->Width, m->Height);
    glEnable(GL_CULL_FACE);
  }
}

void tsDisplay_vStartGl(tsDisplay* m) {
  // Tried once: where the library cannot start (its failure is logged), the
  // frames take the software path, as they did before it was tried.
  static bool s_bTried = false;
  if (bGl() || s_bTried) return;
  // Set before the attempt and shared by all contexts, so a failure is not retried by another one.
  s_bTried = true;
  DD_LCD_vInitGraphicsLib();
  if (!bGl()) return;
  // Catches up on what tsDisplay_Init, tsDisplay_Resize and tsDisplay_SetClearColor skipped while
  // no library was current.
  glViewport(0, 0, m->Width, m->Height);
  glEnable(GL_CULL_FACE);
  tsDisplay_SetClearColor(m, m->ClearColor);
  // A tile cached before had nothing uploaded to the library.
  tsDisplay_vResetTileCache();
}

void tsDisplay_Resize(tsDisplay* m, S32 width, S32 height) {
  vSetView(m, std::clamp(width, 1, TS_MAX_WIDTH), std::clamp(height, 1, TS_MAX_HEIGHT));
  if (bGl()) glViewport(0, 0, m->Width, m->Height);
}

void tsDisplay_vCopy(tsDisplay* m, const tsDisplay* src) {
  if (m == src) return;
  // Arrays owned by the target must go before the copy overwrites their pointers. The target must
  // therefore be an initialised record, not raw memory. The front and back buffers are copied as
  // pointers and remain shared with the source.
  tsDisplay_vRelease(m);
  memcpy((void*)m, (const void*)src, sizeof *m);
  // The source's vertex arrays stay the source's.
  m->TVerts = nullptr;
  m->SVerts = nullptr;
  m->TVertCount = m->SVertCount = 0;
  m->bOwnTVerts = m->bOwnSVerts = FALSE;
  m->VertexArray = m->ColorArray = m->TexCoordArray = nullptr;
}

// Frees only arrays marked as owned and merely forgets borrowed ones. Pointers and flags end
// cleared, so a second call does nothing.
void tsDisplay_vRelease(tsDisplay* m) {
  if (m->bOwnTVerts) delete[] m->TVerts;
  if (m->bOwnSVerts) delete[] m->SVerts;
  m->TVerts = nullptr;
  m->SVerts = nullptr;
  m->TVertCount = m->SVertCount = 0;
  m->bOwnTVerts = m->bOwnSVerts = FALSE;
}

void tsDisplay_SetClearColor(tsDisplay* m, U32 color) {
  // Kept even without OpenGL, because tsDisplay_vStartGl applies it later. The colour is 5-6-5
  // bits: 0xF800 gives red 1.0, green and blue 0.
  m->ClearColor = color;
  if (bGl())
    glClearColor((float)((color >> 11) & 31) / 31.0f, (float)((color >> 5) & 63) / 63.0f, (float)(color & 31) / 31.0f,
                 0.0f);
}

// OpenGL ES 2 has no fixed-function colour; the shader of this system
// takes its colours from textures, so the colour is kept for the software
// path only.
void tsDisplay_SetColor(tsDisplay* m, U32 color) { m->CurColor = color; }
void tsDisplay_ClearColorx(tsDisplay*, U32, U32) {}
void tsDisplay_Rotatex(tsDisplay*, S32, S32, S32, S32) {}

// Returns TRUE when the matrix equals that of the scene before, FALSE when it has changed.
BOOLEAN tsDisplay_BeginScene(tsDisplay* m) {
  tsMatrix_ToFloat(s_mvp, &m->OpenGlMatrix);
  // In column-major order these are the y and z rows. The fixed-point side counts y downward, as
  // tsDisplay_u32Outcode shows with its top at -W, while OpenGL counts it upward.
  for (int k : {1, 2, 5, 6, 9, 10, 13, 14}) s_mvp[k] = -s_mvp[k];
  if (bGl()) {
    glUseProgram(g_texturedShader.program);
    glUniformMatrix4fv(glGetUniformLocation(g_texturedShader.program, "MVPMatrix"), 1, GL_FALSE, s_mvp);
  }
  if (memcmp(s_mvp, s_prevMvp, sizeof s_mvp) == 0) return TRUE;
  memcpy(s_prevMvp, s_mvp, sizeof s_mvp);
  return FALSE;
}

void tsDisplay_ClearScene(tsDisplay*) {
  if (bGl()) glClear(GL_COLOR_BUFFER_BIT);
}

void tsDisplay_EndScene(tsDisplay*) {
  // Waits until OpenGL's drawing is complete, so that native drawing on the same surface comes
  // after it.
  if (bGl()) eglWaitGL();
}

void tsDisplay_SwapBuffers(tsDisplay* m) {
  std::swap(m->BackBuffer, m->FrontBuffer);
  // RenderSurface has to follow the swap, or drawing would go on into the buffer now in front.
  m->RenderSurface = m->BackBuffer;
}

void tsDisplay_DrawColorKey(tsDisplay* m) {
  if (m->BackBuffer == nullptr) return;
  U16* p = (U16*)m->BackBuffer;
  // Fills rows of TS_MAX_WIDTH pixels whatever the view's width, so the back buffer must have room
  // for Height full-length rows of 16-bit pixels.
  std::fill(p, p + (size_t)m->Height * TS_MAX_WIDTH, TS_COLOR_KEY);
}

// Only the pointer is recorded, so the array must outlive its use through this context.
void tsDisplay_VertexPointer(tsDisplay* m, S32 size, S32 type, S32 stride, const void* ptr) {
  m->VertexSize = size;
  m->VertexType = type;
  m->VertexStride = stride;
  m->VertexArray = ptr;
}

void tsDisplay_ColorPointer(tsDisplay* m, S32 size, S32 type, S32 stride, const void* ptr) {
  m->ColorSize = size;
  m->ColorType = type;
  m->ColorStride = stride;
  m->ColorArray = ptr;
}

void tsDisplay_TexCoordPointer(tsDisplay* m, S32 size, S32 type, S32 stride, const void* ptr) {
  m->TexCoordSize = size;
  m->TexCoordType = type;
  m->TexCoordStride = stride;
  m->TexCoordArray = ptr;
}

// The arrays are borrowed: tsDisplay_vRelease has just cleared the ownership flags, so a later
// release will not delete them. The one count applies to both arrays.
void tsDisplay_SetVertexBuffers(tsDisplay* m, tsTVertex* trans, tsVertex* screen, S32 count) {
  tsDisplay_vRelease(m);
  m->TVerts = trans;
  m->SVerts = screen;
  m->TVertCount = m->SVertCount = count;
}

void tsDisplay_Enable(tsDisplay* m, U32 state) { m->GeneralState |= state; }
void tsDisplay_Disable(tsDisplay* m, U32 state) { m->GeneralState &= ~state; }

void tsDisplay_MatrixMode(tsDisplay* m, S32 mode) { m->MatrixMode = mode; }

void tsDisplay_LoadIdentity(tsDisplay* m) {
  if (tsMatrix* t = pTop(m)) tsMatrix_Identity(t);
}

void tsDisplay_LoadMatrixx(tsDisplay* m, const tsMatrix* matrix) {
  if (tsMatrix* t = pTop(m)) *t = *matrix;
}

// Changes the top matrix in place; push first if the old one is needed again.
void tsDisplay_Translatex(tsDisplay* m, S32 x, S32 y, S32 z) {
  tsMatrix* t = pTop(m);
  if (t == nullptr) return;
  tsMatrix tr;
  tsMatrix_Identity(&tr);
  tsMatrix_Translatex(&tr, x, y, z);
  tsMatrix_Multiply(t, t, &tr);
}

void tsDisplay_Perspective(tsDisplay* m, float fov, float aspect, float znear, float zfar) {
  tsMatrix* t = pTop(m);
  if (t == nullptr) return;
  tsMatrix p;
  tsMatrix_SetFOV(&p, fov, aspect, znear, zfar);
  tsMatrix_Multiply(t, t, &p);
}

void tsDisplay_PushMatrix(tsDisplay* m) {
  if (m->MatrixMode == 0) {
    // The highest level is TS_STACK_LEVELS - 1, so a push needs the current level to be at most
    // TS_STACK_LEVELS - 2. On overflow the stack is unchanged and only Error tells of it.
    if (m->MVStackPtr > TS_STACK_LEVELS - 2) {
      m->Error = TS_ERROR_MV_OVERFLOW;
      return;
    }
    m->ModelView[m->MVStackPtr + 1] = m->ModelView[m->MVStackPtr];
    ++m->MVStackPtr;
  } else if (m->MatrixMode == 1) {
    if (m->ProjStackPtr > TS_STACK_LEVELS - 2) {
      m->Error = TS_ERROR_PROJ_OVERFLOW;
      return;
    }
    m->Projection[m->ProjStackPtr + 1] = m->Projection[m->ProjStackPtr];
    ++m->ProjStackPtr;
  }
}

void tsDisplay_PopMatrix(tsDisplay* m) {
  if (m->MatrixMode == 0) {
    // Level 0 is the base matrix and cannot be popped.
    if (m->MVStackPtr < 1) {
      m->Error = TS_ERROR_MV_UNDERFLOW;
      return;
    }
    --m->MVStackPtr;
  } else if (m->MatrixMode == 1) {
    if (m->ProjStackPtr < 1) {
      m->Error = TS_ERROR_PROJ_UNDERFLOW;
      return;
    }
    --m->ProjStackPtr;
  }
}

void tsDisplay_CombineMatrices(tsDisplay* m) {
  tsMatrix_Multiply(&m->Combine, &m->Projection[m->ProjStackPtr], &m->ModelView[m->MVStackPtr]);
}

// Compares against W instead of dividing by it. With W = 100, the point X = 150, Y = 0, Z = 50
// gets only the right bit. A negative W sets at least one of left and right, and of top and
// bottom, so such a point is never inside.
U32 tsDisplay_u32Outcode(const tsDisplay* m, S32 x, S32 y, S32 z) {
  const S64 X = sColumn(m->Combine, x, y, z, 0), Y = sColumn(m->Combine, x, y, z, 1);
  const S64 Z = sColumn(m->Combine, x, y, z, 2), W = sColumn(m->Combine, x, y, z, 3);
  U32 code = 0;
  if (Y < -W) code |= TS_CLIP_TOP;
  if (Y > W) code |= TS_CLIP_BOTTOM;
  if (X < -W) code |= TS_CLIP_LEFT;
  if (X > W) code |= TS_CLIP_RIGHT;
  if (Z < 0) code |= TS_CLIP_NEAR;
  if (Z > W) code |= TS_CLIP_FAR;
  if (W == 0) code |= TS_CLIP_W0;
  return code;
}

S32 tsDisplay_ClipCheck(const tsDisplay* m, S32 x, S32 y, S32 z, U32 clipCheck) {
  const U32 code = tsDisplay_u32Outcode(m, x, y, z);
  // A point with W = 0 fails even when the caller's mask does not ask for that bit.
  return (code & TS_CLIP_W0) == 0 && (code & clipCheck) == 0 ? 1 : 0;
}

// Points off the screen are pulled to its edge, not refused; the result is 0 only for W = 0, and
// then sx and sy are untouched. A point at the right edge gives sx equal to the width, one past
// the last column.
S32 tsDisplay_ProjectPoint(const tsDisplay* m, S32 x, S32 y, S32 z, S32* sx, S32* sy) {
  const S64 W = sColumn(m->Combine, x, y, z, 3);
  if (W == 0) return 0;
  // Ordering the bounds matters for a negative W, since std::clamp needs the lower one first.
  const S64 lo = std::min(-W, W), hi = std::max(-W, W);
  const S64 X = std::clamp(sColumn(m->Combine, x, y, z, 0), lo, hi);
  const S64 Y = std::clamp(sColumn(m->Combine, x, y, z, 1), lo, hi);
  // The reciprocal is scaled by 2^32, so the product shifted by 16 is X / W in 16.16. For W =
  // 1,000 and X = 500 it gives 32,767, just under a half; at a width of 800 that is column 600
  // after rounding.
  const S64 r = sDiv((S64)1 << 32, W);
  const S64 nx = sMul(X, r) >> 16, ny = sMul(Y, r) >> 16;
  *sx = (S32)(sAdd(sAdd(sMul(nx, m->ViewScaleX), m->ViewTransX), 0x8000) >> 16);
  *sy = (S32)(sAdd(sAdd(sMul(ny, m->ViewScaleY), m->ViewTransY), 0x8000) >> 16);
  return 1;
}

// Finds where a screen row meets the ground along one axis. The names differ from
// tsDisplay_ProjectPoint: y here takes the place of its z, and the z solved here that of its y.
S32 tsDisplay_CalcZ(const tsDisplay* m, S32 screenY, S32 x, S32 y, S32* z) {
  if (m->ViewScaleY == 0) return 0;
  // The row as a 16.16 share of the half height from the centre: row 450 of 600 gives 32,768, a
  // half.
  const S64 s = ((S64)screenY * 65536 - m->ViewTransY + m->ViewScaleY - 1) / m->ViewScaleY;
  const S64* c = m->Combine.m;
  const S64 w = sAdd(sQ16(x, c[3]) - sQ16(y, c[7]), c[15]);
  const S64 v = sAdd(sQ16(x, c[1]) - sQ16(y, c[5]), c[13]);
  // From v + z * c[9] = s * (w + z * c[11]) follows z = N / D, where w and v are the parts of W
  // and Y that do not depend on z.
  const S64 N = sQ16(s, w) - v;
  const S64 D = c[9] - sQ16(s, c[11]);
  // The row fixes no z here; the result is 0 and z stays as it was.
  if (D == 0) return 0;
  *z = (S32)sDiv((S64)((U64)N << 16), D);
  return 1;
}

// The counterpart of tsDisplay_CalcZ for a screen column, with y and z in the same exchanged
// places: u + x * c[0] = s * (w + x * c[3]) is solved for x.
S32 tsDisplay_CalcX(const tsDisplay* m, S32 screenX, S32* x, S32 y, S32 z) {
  if (m->ViewScaleX == 0) return 0;
  const S64 s = ((S64)screenX * 65536 - m->ViewTransX + m->ViewScaleX - 1) / m->ViewScaleX;
  const S64* c = m->Combine.m;
  const S64 w = sAdd(sQ16(-(S64)y, c[7]) + sQ16(z, c[11]), c[15]);
  const S64 u = sAdd(sQ16(-(S64)y, c[4]) + sQ16(z, c[8]), c[12]);
  const S64 N = sQ16(s, w) - u;
  const S64 D = c[0] - sQ16(s, c[3]);
  if (D == 0) return 0;
  *x = (S32)sDiv((S64)((U64)N << 16), D);
  return 1;
}

tsTileCache* tsDisplay_CheckCache(S32 tile) {
  for (tsTileCache& e : g_TileCache)
    if (e.active && e.tile == tile) return &e;
  return nullptr;
}

void tsDisplay_KickTiles(tsDisplay*, const S32* kickList, S32 kickCount) {
  if (kickList == nullptr) return;
  for (S32 i = 0; i < kickCount; ++i)
    if (tsTileCache* e = tsDisplay_CheckCache(kickList[i])) {
      // The tile is released while the entry still names it. The entry keeps its texture and
      // buffer names, which the next tile in this slot takes over.
      ReleaseTile(e->tile);
      e->active = 0;
    }
}

void tsDisplay_vResetTileCache(void) {
  const bool gl = bGl();
  for (tsTileCache& e : g_TileCache) {
    if (gl) {
      if (e.TexBuffTag) glDeleteTextures(1, &e.TexBuffTag);
      if (e.vbos[0]) glDeleteBuffers(2, e.vbos);
      if (e.ibo) glDeleteBuffers(1, &e.ibo);
    }
    // Clearing the entry also forgets its OpenGL names, so they have to be deleted before this.
    e = tsTileCache{};
  }
}

// The texture goes up only when a tile enters the cache; reload renews the mesh alone. For a
// cached tile without reload, the vertices, texture and coordinates passed in are not read.
void tsDisplay_DrawTile(tsDisplay* m, S32 tile, void* vertices, S32 vCount, const void* texture, const void* tcoptr,
                        S32 reload) {
  const bool gl = bGl();
  tsTileCache* e = tsDisplay_CheckCache(tile);
  bool upload = e != nullptr && reload != 0;
  if (e == nullptr) {
    if (!g_TileCache[0].active) {
      e = &g_TileCache[0];
    } else {
      tsTileCache* oldest = &g_TileCache[0];
      for (tsTileCache& c : g_TileCache) {
        if (!c.active) {
          oldest = &c;
          break;
        }
        // The signed difference finds the entry drawn longest ago, even across a wrap of the tick
        // count. A free entry ends the search at once.
        if ((S32)(c.tix - oldest->tix) < 0) oldest = &c;
      }
      if (oldest->active) {
        ReleaseTile(oldest->tile);
        oldest->active = 0;
      }
      e = oldest;
    }
    e->tile = tile;
    e->active = 1;
    if (gl && texture != nullptr) {
      if (e->TexBuffTag == 0) glGenTextures(1, &e->TexBuffTag);
      glBindTexture(GL_TEXTURE_2D, e->TexBuffTag);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, TS_TILE_SIZE, TS_TILE_SIZE, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, texture);
    }
    upload = true;
  }
  if (upload) {
    e->vcount = std::max(vCount, 0);
    e->vertOffsetX = m->vertOffsetX;
    e->vertOffsetY = m->vertOffsetY;
    if (vertices != nullptr) {
      // The mesh is turned into floats in place, relative to the offset.
      S32* v = (S32*)vertices;
      float* f = (float*)vertices;
      // Offsets are 32 times finer than vertex units, hence their division by 32 below. A vertex
      // at 2,048 with no offset becomes 1.0, and so does a vertex at 0 with an offset of 65,536.
      const float scale = 32.0f / 65536.0f;
      for (S32 i = 0; i < e->vcount; ++i) {
        // All three coordinates are read before any is written, as the floats replace them in the
        // same memory. The caller's mesh is spent afterwards, with or without OpenGL, and must be
        // filled anew before another upload.
        const S32 x = v[3 * i] + m->vertOffsetX / 32, y = v[3 * i + 1] + m->vertOffsetY / 32, z = v[3 * i + 2];
        f[3 * i] = (float)x * scale;
        // The order x, -z, y is the one sColumn uses for the fixed-point side.
        f[3 * i + 1] = (float)-z * scale;
        f[3 * i + 2] = (float)y * scale;
      }
    }
    if (gl) vUploadMesh(e, (const float*)vertices, (const S32*)tcoptr);
  }
  // Stamped on cache hits too, so the cache gives up the tile least recently drawn, not the one
  // first loaded.
  e->tix = tixNow();
  if (gl) vDrawFromCache(*e);
}

// Looks each pixel up at height x 256 + shade: height 2 and shade 10 read entry 522. The maps are
// read from their last row upward, so that row becomes the texture's first.
void tsDisplay_FuseShadeHeight(U16* dst, const U8* shadeMap, const U8* heightMap, const U16* colorMap) {
  for (S32 r = 0; r < TS_TILE_SIZE; ++r) {
    // The maps never overlap the texture: said, the loads of a row need not
    // wait for the stores before them (byte loads may alias anything).
    const U8* __restrict shade = shadeMap + (size_t)(TS_TILE_SIZE - 1 - r) * TS_TILE_SIZE;
    const U8* __restrict height = heightMap + (size_t)(TS_TILE_SIZE - 1 - r) * TS_TILE_SIZE;
    const U16* __restrict colors = colorMap;
    U16* __restrict out = dst + (size_t)r * TS_TILE_SIZE;
    for (S32 c = 0; c < TS_TILE_SIZE; ++c) out[c] = colors[(U32)height[c] << 8 | shade[c]];
  }
}

void tsDisplay_BuildColorMap(U16* colorMap, const tsColorChannels* c) {
  for (U32 h = 0; h < 256; ++h)
    for (U32 s = 0; s < 256; ++s) {
      // The sum is at most 255 + 255 x 255 = 65,280, which shifts to 31 or 63 and so fits its
      // field. Shade 128 with red 200 gives 25,855 >> 11 = 12; shade 0 gives black.
      const U32 rr = (255 + s * c->red[h]) >> 11, gg = (255 + s * c->green[h]) >> 10,
                bb = (255 + s * c->blue[h]) >> 11;
      colorMap[h * 256 + s] = (U16)(rr << 11 | gg << 5 | bb);
    }
}

namespace {

#if defined(__x86_64__)
#define FUSE_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// A channel of 64 heights from its 256-entry table: two 128-entry
// permutes, chosen by each height's top bit.
FUSE_VBMI inline __m512i vFuseChannel(const __m512i t[4], __m512i h, __mmask64 upper) {
  // The permutes use the low seven bits of a height and ignore the top one. Height 200 reads place
  // 72 of the upper pair, which is table entry 128 + 72.
  return _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(t[0], h, t[1]), _mm512_permutex2var_epi8(t[2], h, t[3]));
}

// Bytes as 16-bit lanes: the low (hi = 0) or high eight of each 128-bit
// lane, so pixels 0-7, 16-23, 32-39, 48-55 or 8-15, 24-31, 40-47, 56-63.
FUSE_VBMI inline __m512i vFuseWide(__m512i v, int hi) {
  return hi == 0 ? _mm512_unpacklo_epi8(v, _mm512_setzero_si512()) : _mm512_unpackhi_epi8(v, _mm512_setzero_si512());
}

// (255 + s x channel) >> shift, in 16-bit lanes: below 65,536 throughout.
FUSE_VBMI inline __m512i vFuseShade(__m512i s16, __m512i c16, int shift) {
  const __m512i v = _mm512_add_epi16(_mm512_mullo_epi16(s16, c16), _mm512_set1_epi16(255));
  return shift == 11 ? _mm512_srli_epi16(v, 11) : _mm512_srli_epi16(v, 10);
}

// 64 pixels a step.
FUSE_VBMI void vFuseChannelsVbmi(U16* dst, const U8* shadeMap, const U8* heightMap, const tsColorChannels* c) {
  __m512i red[4], green[4], blue[4];
  for (int k = 0; k < 4; ++k) {
    red[k] = _mm512_loadu_si512(c->red + 64 * k);
    green[k] = _mm512_loadu_si512(c->green + 64 * k);
    blue[k] = _mm512_loadu_si512(c->blue + 64 * k);
  }
  for (S32 r = 0; r < TS_TILE_SIZE; ++r) {
    const U8* shade = shadeMap + (size_t)(TS_TILE_SIZE - 1 - r) * TS_TILE_SIZE;
    const U8* height = heightMap + (size_t)(TS_TILE_SIZE - 1 - r) * TS_TILE_SIZE;
    U16* out = dst + (size_t)r * TS_TILE_SIZE;
    // There is no loop for a remainder, so TS_TILE_SIZE has to be a multiple of 64.
    for (S32 x = 0; x < TS_TILE_SIZE; x += 64) {
      const __m512i h = _mm512_loadu_si512(height + x), s = _mm512_loadu_si512(shade + x);
      const __mmask64 upper = _mm512_movepi8_mask(h);
      const __m512i cr = vFuseChannel(red, h, upper), cg = vFuseChannel(green, h, upper),
                    cb = vFuseChannel(blue, h, upper);
      __m512i px[2];
      for (int hi = 0; hi < 2; ++hi) {
        const __m512i s16 = vFuseWide(s, hi);
        const __m512i rr = vFuseShade(s16, vFuseWide(cr, hi), 11);
        const __m512i gg = vFuseShade(s16, vFuseWide(cg, hi), 10);
        const __m512i bb = vFuseShade(s16, vFuseWide(cb, hi), 11);
        px[hi] = _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(rr, 11), _mm512_slli_epi16(gg, 5)), bb);
      }
      // Back in order: the 64-bit quarters of the lanes interleaved.
      const __m512i first = _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0);
      const __m512i second = _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4);
      // Indices 0-7 name quarters of px[0] and 8-15 those of px[1]. The first order, read from the
      // low end, is 0, 1, 8, 9, 2, 3, 10, 11: pixels 0-7, 8-15, 16-23, 24-31.
      _mm512_storeu_si512(out + x, _mm512_permutex2var_epi64(px[0], first, px[1]));
      _mm512_storeu_si512(out + x + 32, _mm512_permutex2var_epi64(px[0], second, px[1]));
    }
  }
}
#undef FUSE_VBMI

bool bFuseVbmi(void) {
  static const bool s_bVbmi = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
  return s_bVbmi;
}
#endif

}  // namespace

void tsDisplay_FuseShadeHeightChannels(U16* dst, const U8* shadeMap, const U8* heightMap, const U16* colorMap,
                                       const tsColorChannels* pChannels) {
#if defined(__x86_64__)
  // The channels must be those the colour map was built from, or the picture would depend on the
  // processor. Null channels select the table.
  if (pChannels != nullptr && bFuseVbmi()) return vFuseChannelsVbmi(dst, shadeMap, heightMap, pChannels);
#endif
  tsDisplay_FuseShadeHeight(dst, shadeMap, heightMap, colorMap);
}

void tsDisplay_FusePhotoShadeHeight(U16* dst, const U16* photoMap, const U8* shadeMap, const U8* heightMap,
                                    const U16* colorMap, S32 enlarge) {
  for (S32 r = 0; r < TS_TILE_SIZE; ++r) {
    const U8* shade = shadeMap + (size_t)(TS_TILE_SIZE - 1 - r) * TS_TILE_SIZE;
    const U8* height = heightMap + (size_t)(TS_TILE_SIZE - 1 - r) * TS_TILE_SIZE;
    // The photo is read from its first row down, unlike the shade and height maps. When enlarged
    // it is half the tile's size each way, so texture rows 4 and 5 both read photo row 2.
    const U16* photo = enlarge ? photoMap + (size_t)(r >> 1) * (TS_TILE_SIZE / 2) : photoMap + (size_t)r * TS_TILE_SIZE;
    U16* out = dst + (size_t)r * TS_TILE_SIZE;
    for (S32 c = 0; c < TS_TILE_SIZE; ++c) {
      const U32 h = height[c], s = shade[c];
      // Heights up to 128 take their colour from the map; only those above show the photo.
      if (h <= 128) {
        out[c] = colorMap[h * 256 + s];
        continue;
      }
      // The brightness in 32nds, from 2 at shade 0 to 31 from shade 232 up, so the photo never
      // goes fully dark by shade.
      const U32 f = std::min(s + 16u, 255u) >> 3;
      const U32 px = enlarge ? photo[c >> 1] : photo[c];
      // Green moves to the upper half, which leaves five free bits above each field. One
      // multiplication by a factor below 32 then scales all three without one running into the
      // next.
      U32 p = (px | px << 16) & 0x07E0F81F;
      // White at factor 18 becomes red 17, green 35, blue 17; the mask drops the fractions that
      // slid into the fields below.
      p = ((p * f) >> 5) & 0x07E0F81F;
      out[c] = (U16)(p | p >> 16);
    }
  }
}
