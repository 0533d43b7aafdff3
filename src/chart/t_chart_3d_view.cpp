// The 3D view stack, camera, projection and clipping.
//
// Invariants: entry 0 of the stack is the task's own record, entries 1 to
// 3 heap copies, and each level matches one level of both matrix stacks of
// s_Display. The stack and s_Display are shared by the 3D chart task and
// the view task's drawing; a push takes s_viewLock and keeps it until the
// matching pop on the same thread, and every reader of s_Display takes it
// for the call, so a push and pop of one thread never interleave with
// another's (an interleaving corrupted matrices or ended in a false
// overflow). A pop by a thread that holds no push is an underflow.
#include "chart/t_chart_3d_view.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "nav/u_nav.h"
#include "platform/error.h"
#include "platform/u_reset.h"

namespace {

// Eastings are kept within plus or minus WORLD_HALF. WORLD is twice that, so one addition or
// subtraction carries a point across the date line.
constexpr S32 WORLD_HALF = 20038300;
constexpr S32 WORLD = 40076600;
const char* const SOURCE = "./Working/SOURCE/t_chart_3d";

// Recursive by thread identity (pthread_self), so that a process forked
// while its thread held a view keeps holding it.
class VIEW_LOCK {
 public:
  void lock() {
    const std::thread::id me = std::this_thread::get_id();
    // m_owner is read here without m_lock, hence the atomic. Only this thread ever stores its own
    // id, so a match proves that it holds the lock, and any other value means it has to wait.
    // m_nDepth is plain because just the holder touches it.
    if (m_owner.load() == me) {
      ++m_nDepth;
      return;
    }
    m_lock.lock();
    m_owner.store(me);
    m_nDepth = 1;
  }
  void unlock() {
    if (--m_nDepth == 0) {
      // Cleared while m_lock is still held; done after the release, it could wipe the id the next
      // holder has just stored.
      m_owner.store(std::thread::id());
      m_lock.unlock();
    }
  }

 private:
  std::mutex m_lock;
  std::atomic<std::thread::id> m_owner{};
  S32 m_nDepth = 0;
};

VIEW_LOCK s_viewLock;
// These count pushes apart from the lock's depth, which plain readers raise too. pPop uses them to
// tell a thread with an open view from one that merely holds the lock.
std::thread::id s_owner;
S32 s_nHeld = 0;  // pushes the owner holds

tsDisplay s_Display;
NAV_VIEW_INFO s_NVI;
NAV_VIEW_INFO* s_NVIStack[T_CHART_3D_STACK] = {&s_NVI};
S32 s_nNVIStackPtr = 0;
// Width and eye distance of the last clip calculation; -1 forces the next one.
S32 s32LastWidth = -1;
S32 s32LastEyeOffsetMM = -1;
bool s_bReload = false;

// Snapshot of the last presented view, guarded by RES_CHART3D instead of s_viewLock, so its
// readers need not wait for a thread that keeps a view pushed.
NAV_VIEW_INFO s_ActiveNVI;
tsDisplay s_ActiveDisplay;
BOOLEAN s_bActiveBufferValid = FALSE;

// Metres to 1/256 metre, wrapping in 32 bits as the context's coordinates do.
S32 s32Fix8(S64 v) { return (S32)(U32)((U64)v << 8); }

// Corrects by one world at most, so x must lie within one and a half worlds of zero: 20038400
// becomes -20038200. The limits themselves are left as they are.
S32 s32Wrap(S64 x) {
  if (x > WORLD_HALF) x -= WORLD;
  else if (x < -WORLD_HALF) x += WORLD;
  return (S32)x;
}

// Dataset coordinates of a point relative to the centre, in metres.
void vDataset(const POINT* ppt, const POINT* pCenter, const POINT* pOrigin, S32* px, S32* py) {
  *px = s32Wrap((S64)s32Wrap((S64)ppt->x + pCenter->x) - pOrigin->x);
  *py = (S32)((S64)ppt->y + pCenter->y - pOrigin->y);
}

[[noreturn]] void vFatal(U32 line, const char* text) {
  ERROR_error(SOURCE, line, text);
  U_RESET_vReset(FALSE, FALSE);
}

// Returns with s_viewLock still held; the matching pPop releases it. The new record starts as a
// copy of the one below and belongs to the stack, so callers must not delete it or use it after
// the pop.
NAV_VIEW_INFO* pPush(void) {
  s_viewLock.lock();
  // The last push allowed fills entry T_CHART_3D_STACK - 1.
  if (s_nNVIStackPtr > T_CHART_3D_STACK - 2) {
    s_viewLock.unlock();
    vFatal(1397, "3D View Stack Overflow");
  }
  s_owner = std::this_thread::get_id();
  ++s_nHeld;
  tsDisplay_MatrixMode(&s_Display, 1);
  tsDisplay_PushMatrix(&s_Display);
  tsDisplay_MatrixMode(&s_Display, 0);
  tsDisplay_PushMatrix(&s_Display);
  ++s_nNVIStackPtr;
  NAV_VIEW_INFO* p = new NAV_VIEW_INFO(*s_NVIStack[s_nNVIStackPtr - 1]);
  s_NVIStack[s_nNVIStackPtr] = p;
  return p;
}

void vCamera(NAV_VIEW_INFO* pNVI);
void vClipFactors(NAV_VIEW_INFO* pNVI, S32 width, S32 eye);

// Undoes one push and returns the record that is on top again. The lock taken by the push covers
// the whole method and is released last.
NAV_VIEW_INFO* pPop(void) {
  {
    std::lock_guard<VIEW_LOCK> hold(s_viewLock);
    // The short hold makes a thread without a push wait for the present holder before the counters
    // are read, so it fails on settled values.
    if (s_nNVIStackPtr < 1 || s_nHeld < 1 || s_owner != std::this_thread::get_id()) vFatal(1434, "3D View Stack Underflow");
  }
  tsDisplay_MatrixMode(&s_Display, 1);
  tsDisplay_PopMatrix(&s_Display);
  tsDisplay_MatrixMode(&s_Display, 0);
  tsDisplay_PopMatrix(&s_Display);
  tsDisplay_CombineMatrices(&s_Display);
  delete s_NVIStack[s_nNVIStackPtr];
  s_NVIStack[s_nNVIStackPtr] = nullptr;
  --s_nNVIStackPtr;
  NAV_VIEW_INFO* top = s_NVIStack[s_nNVIStackPtr];
  --s_nHeld;
  // If the dropped view had another width or eye distance, the clip distances are worked out again
  // for the restored one. That pushes and pops once more, so the stack and s_nHeld must already be
  // back in step here.
  vClipFactors(top, top->nWindowWidth, top->nEyeOffsetMM);
  s_viewLock.unlock();
  return top;
}

void vCamera(NAV_VIEW_INFO* pNVI) {
  tsDisplay* m = &s_Display;
  // The difference of two wrapped eastings can itself pass half a world, hence the second wrap:
  // centre 20000000 and origin -20000000 differ by 40000000, which becomes -76600. The shift to
  // 1/256 metre is unsigned so that it wraps in 32 bits.
  const S32 lon = (S32)((U32)s32Wrap((S64)s32Wrap(pNVI->ptOffsetCenterMM.x) - pNVI->ptDataOrigin.x) << 8);
  const S32 lat = (S32)((U32)(pNVI->ptOffsetCenterMM.y - pNVI->ptDataOrigin.y) << 8);
  const S32 width = pNVI->nWindowWidth > 0 ? pNVI->nWindowWidth : 800;
  const S32 height = pNVI->nWindowHeight > 0 ? pNVI->nWindowHeight : 600;
  if (m->Width != width || m->Height != height) tsDisplay_Resize(m, width, height);
  const double rad = pNVI->fHeading * M_PI / 180.0;
  const double sn = sin(rad), cs = cos(rad);
  tsDisplay_MatrixMode(m, 1);
  tsDisplay_LoadIdentity(m);
  // Sideways shift of the picture in 16.16, as a part of the half width. With width 800,
  // CenterOffset.x 400 gives 0 and 600 gives 32768, which is one half.
  const S64 shift = (((S64)2 * pNVI->CenterOffset.x - width) * ((S64)1 << 32)) / ((S64)width << 16);
  tsDisplay_Translatex(m, (S32)shift, 0, 0);
  tsDisplay_Perspective(m, T_CHART_3D_FOV, (float)width / (float)height, T_CHART_3D_NEAR, T_CHART_3D_FAR);
  tsDisplay_MatrixMode(m, 0);
  tsDisplay_LoadIdentity(m);
  const S32 eye = pNVI->nEyeOffsetMM;
  // The widest scales put the eye beyond 32 bits of 1/256 metre: held at
  // the range's end rather than wrapped.
  const auto fix8 = [](double v) { return (S32)std::clamp(v, -2147483648.0, 2147483647.0); };
  // The offset is the negated map centre plus the eye distance along the heading, with half that
  // distance as height. For heading 0 and eye 1000 it is (-lon, 128000, 256000 - lat). The sums
  // are unsigned so that they wrap like lon and lat.
  S32 center[3] = {(S32)((U32)fix8(sn * eye * 256.0) - (U32)lon), fix8((double)(eye >> 1) * 256.0),
                   (S32)((U32)fix8(cs * eye * 256.0) - (U32)lat)};
  // Adding 0.5 rounds to the nearest unit for headings from 0 up.
  const S32 yaw = (S32)(pNVI->fHeading * TS_MATRIX_UNITS_PER_DEGREE + 0.5);
  tsMatrix cam;
  if (m->UpdateOpenGlMatrix) {
    S32 rel[3] = {center[0] - m->vertOffsetX, center[1], center[2] - m->vertOffsetY};
    // The OpenGL matrix works relative to an anchor, which keeps its offsets small. Beyond
    // 0x40000, which is 1024 metres, the anchor moves to the camera, and s_bReload tells the
    // caller of T_CHART_3D_bTakeReload that the offset has changed.
    if (std::llabs((S64)rel[0]) > 0x40000 || std::llabs((S64)rel[2]) > 0x40000) {
      m->vertOffsetX = center[0];
      m->vertOffsetY = center[2];
      rel[0] = rel[2] = 0;
      s_bReload = true;
    }
    tsMatrix_Set(&cam, yaw, T_CHART_3D_PITCH, 0, rel);
    tsDisplay_LoadMatrixx(m, &cam);
    tsDisplay_CombineMatrices(m);
    // Must be saved before the second combine below, which replaces Combine with the matrix for
    // full dataset coordinates used in projection and clipping.
    m->OpenGlMatrix = m->Combine;
    tsDisplay_LoadIdentity(m);
  }
  tsMatrix_Set(&cam, yaw, T_CHART_3D_PITCH, 0, center);
  tsDisplay_LoadMatrixx(m, &cam);
  tsDisplay_CombineMatrices(m);
}

// Finds where the edges of the screen meet the ground, in metres from the centre. The working copy
// is pushed from the top of the stack and the results go to the top, so pNVI should be that top
// record.
void vClipFactors(NAV_VIEW_INFO* pNVI, S32 width, S32 eye) {
  if (width == s32LastWidth && eye == s32LastEyeOffsetMM) return;
  // Stored before the push because pPop calls this method again; it must find nothing changed
  // there, or the calls would nest without end.
  s32LastWidth = width;
  s32LastEyeOffsetMM = eye;
  NAV_VIEW_INFO* copy = pPush();
  // With heading 0 the distances come out in the view's own axes, which is why
  // T_CHART_3D_bClipLineTo3DView rotates its points before comparing.
  copy->fHeading = 0;
  // The heading-0 copy is for the clip distances only: the OpenGL matrix
  // and vertex offset stay those of the real view.
  tsDisplay* m = &s_Display;
  const BOOLEAN bGl = m->UpdateOpenGlMatrix;
  m->UpdateOpenGlMatrix = FALSE;
  vCamera(copy);
  m->UpdateOpenGlMatrix = bGl;
  const S32 lon = s32Wrap((S64)s32Wrap(copy->ptOffsetCenterMM.x) - copy->ptDataOrigin.x);
  const S32 lat = (S32)((S64)copy->ptOffsetCenterMM.y - copy->ptDataOrigin.y);
  const S32 x0 = (S32)((U32)lon << 8);
  S32 v[6] = {};
  S32 z = lat << 8;
  // A row parallel to the ground has no solution: the clip value stays.
  S32 z99 = s32Fix8((S64)pNVI->nHorizonMM + lat);
  if (tsDisplay_CalcZ(m, T_CHART_3D_HORIZON_ROW, x0, 0, &z)) z99 = z;
  v[0] = (z99 >> 8) - lat;
  // x starts from the former clip value, so that value remains if tsDisplay_CalcX does not set it.
  S32 x = s32Fix8((S64)pNVI->nClipLeftHorizon + lon);
  tsDisplay_CalcX(m, 0, &x, 0, z99);
  v[1] = (x >> 8) - lon;
  x = s32Fix8((S64)pNVI->nClipRightHorizon + lon);
  tsDisplay_CalcX(m, width - 1, &x, 0, z99);
  v[2] = (x >> 8) - lon;
  S32 z599 = s32Fix8((S64)pNVI->nClipBottom + lat);
  if (tsDisplay_CalcZ(m, T_CHART_3D_BOTTOM_ROW, x0, 0, &z)) z599 = z;
  v[3] = (z599 >> 8) - lat;
  x = s32Fix8((S64)pNVI->nClipLeftBottom + lon);
  tsDisplay_CalcX(m, 0, &x, 0, z599);
  v[4] = (x >> 8) - lon;
  x = s32Fix8((S64)pNVI->nClipRightBottom + lon);
  tsDisplay_CalcX(m, width - 1, &x, 0, z599);
  v[5] = (x >> 8) - lon;
  NAV_VIEW_INFO* top = pPop();
  // Written after the pop, since the pop deletes the working copy.
  top->nHorizonMM = v[0];
  top->nClipLeftHorizon = v[1];
  top->nClipRightHorizon = v[2];
  top->nClipBottom = v[3];
  top->nClipLeftBottom = v[4];
  top->nClipRightBottom = v[5];
}

}  // namespace

// Returns to a single zeroed record of 800 x 600. Records still pushed are deleted and their
// pushes forgotten, so a later pop for one of them counts as an underflow.
void T_CHART_3D_vInitView(void* pvFront, void* pvBack) {
  std::lock_guard<VIEW_LOCK> hold(s_viewLock);
  while (s_nNVIStackPtr > 0) delete s_NVIStack[s_nNVIStackPtr--];
  s_nHeld = 0;
  memset((void*)&s_NVI, 0, sizeof s_NVI);
  s_NVI.nWindowWidth = 800;
  s_NVI.nWindowHeight = 600;
  s_NVIStack[0] = &s_NVI;
  s32LastWidth = s32LastEyeOffsetMM = -1;
  tsDisplay_vRelease(&s_Display);
  tsDisplay_Init(&s_Display, 800, 600, pvFront, pvBack, nullptr);
}

// The record remains the stack's own and is valid until it is popped.
NAV_VIEW_INFO* T_CHART_3D_pTopView(void) {
  std::lock_guard<VIEW_LOCK> hold(s_viewLock);
  return s_NVIStack[s_nNVIStackPtr];
}

// Takes no lock. While the caller holds a pushed view, other threads' pushes and camera updates
// stay out.
tsDisplay* T_CHART_3D_pDisplay(void) { return &s_Display; }

NAV_VIEW_INFO* T_CHART_3D_pPush3DView(void) { return pPush(); }
NAV_VIEW_INFO* T_CHART_3D_pPop3DView(void) { return pPop(); }

void T_CHART_3D_vUpdate3DView(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr) return;
  std::lock_guard<VIEW_LOCK> hold(s_viewLock);
  vCamera(pNVI);
  vClipFactors(pNVI, pNVI->nWindowWidth, pNVI->nEyeOffsetMM);
}

void T_CHART_3D_vCalculateClipFactors(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr) return;
  std::lock_guard<VIEW_LOCK> hold(s_viewLock);
  vClipFactors(pNVI, pNVI->nWindowWidth, pNVI->nEyeOffsetMM);
}

// The point is in metres from the view's centre and is tested at height 0. Mask 0 checks only the
// distance to the horizon, 127 checks the clip planes and the distance, and other masks check the
// planes alone.
BOOLEAN T_CHART_3D_bIn3DView(const POINT* ppt, U32 u32ClipMask, NAV_VIEW_INFO* pNVI) {
  if (ppt == nullptr || pNVI == nullptr) return FALSE;
  if (u32ClipMask == 0) return U_NAV_bDistanceLessThanOrEqual(*ppt, pNVI->nHorizonMM);
  S32 x, y;
  vDataset(ppt, &pNVI->ptOffsetCenterMM, &pNVI->ptDataOrigin, &x, &y);
  S32 ok;
  {
    std::lock_guard<VIEW_LOCK> hold(s_viewLock);
    ok = tsDisplay_ClipCheck(&s_Display, (S32)((U32)x << 8), (S32)((U32)y << 8), 0, u32ClipMask);
  }
  if (!ok) return FALSE;
  if (u32ClipMask == 127) return U_NAV_bDistanceLessThanOrEqual(*ppt, pNVI->nHorizonMM);
  return TRUE;
}

// Replaces metres from the centre by screen pixels in the same POINT. Without pDisplay the shared
// display is used under the lock; a display passed in is used unlocked, so the caller must keep it
// from changing.
void T_CHART_3D_vProjectPoint(POINT* ppt, S32 nAltitude, POINT* pptOffsetCenterMM, POINT* pptDataOrigin,
                              tsDisplay* pDisplay) {
  if (ppt == nullptr || pptOffsetCenterMM == nullptr || pptDataOrigin == nullptr) return;
  S32 x, y, sx = 0, sy = 0;
  vDataset(ppt, pptOffsetCenterMM, pptDataOrigin, &x, &y);
  S32 ok;
  if (pDisplay == nullptr) {
    std::lock_guard<VIEW_LOCK> hold(s_viewLock);
    ok = tsDisplay_ProjectPoint(&s_Display, (S32)((U32)x << 8), (S32)((U32)y << 8), (S32)((U32)nAltitude << 8), &sx,
                                &sy);
  } else {
    ok = tsDisplay_ProjectPoint(pDisplay, (S32)((U32)x << 8), (S32)((U32)y << 8), (S32)((U32)nAltitude << 8), &sx, &sy);
  }
  // Unprojectable (w = 0): the point is left where it was.
  if (!ok) return;
  ppt->x = sx;
  // Turns the row count over: 0 becomes 599 and 599 becomes 0.
  ppt->y = 599 - sy;
}

// Narrows the range u0 to u1 along the line, in 1/65536 of its length, edge by edge. Rotation does
// not alter these fractions, so they are found on rotated copies and applied to the unrotated
// ends. On FALSE both points are unchanged.
BOOLEAN T_CHART_3D_bClipLineTo3DView(POINT* ppt0, POINT* ppt1, GP_ROTCONTEXT* pRotContext, NAV_VIEW_INFO* pNVI) {
  if (ppt0 == nullptr || ppt1 == nullptr || pRotContext == nullptr || pNVI == nullptr) return FALSE;
  POINT p0, p1;
  U_NAV_vRotatePoint(pRotContext, ppt0, &p0);
  U_NAV_vRotatePoint(pRotContext, ppt1, &p1);
  const POINT LL = {pNVI->nClipLeftBottom, pNVI->nClipBottom}, LR = {pNVI->nClipRightBottom, pNVI->nClipBottom};
  const POINT UL = {pNVI->nClipLeftHorizon, pNVI->nHorizonMM}, UR = {pNVI->nClipRightHorizon, pNVI->nHorizonMM};
  const S32 h = pNVI->nHorizonMM;
  // Two chords stand in for the horizon's arc. Their ends lie on the circle of radius h, 30
  // degrees either side of straight ahead: h = 1000 gives (-500, 866), (0, 1000) and (500, 866).
  const POINT c0 = {-h / 2, (S32)((S64)h * 887 / 1024)}, c1 = {0, h}, c2 = {h / 2, (S32)((S64)h * 887 / 1024)};
  // An edge that gives this value leaves the range as it is.
  constexpr S32 PARALLEL = 2147483647;
  S64 u0 = 0, u1 = 65536;
  S32 s = 0;
  // Right side.
  S32 t = U_NAV_s32LineSegmentIntersection(p0, p1, LR, UR, &s);
  if (t != PARALLEL) {
    // The sign of s tells whether the line enters or leaves across the edge: entering raises u0,
    // leaving lowers u1. Entering at 65536 or later, or leaving at 0 or earlier, means nothing is
    // left.
    if (s < 0) {
      u0 = std::max<S64>(t, 0);
      if (u0 >= 65536) return FALSE;
    } else {
      if (t <= 0) return FALSE;
      u1 = std::min<S64>(t, 65536);
    }
  }
  struct Edge {
    POINT a, b;
    bool bLowerOnPositive;  // bottom edge: s < 0 raises u0
  } edges[] = {{LL, UL, false}, {LL, LR, true}, {c0, c1, false}, {c1, c2, false}};
  for (const Edge& e : edges) {
    t = U_NAV_s32LineSegmentIntersection(p0, p1, e.a, e.b, &s);
    if (t != PARALLEL) {
      const bool raise = e.bLowerOnPositive ? s < 0 : s > 0;
      if (raise) u0 = std::max<S64>(u0, t);
      else u1 = std::min<S64>(u1, t);
    }
    if (u0 >= u1) return FALSE;
  }
  // Kept because ppt0 may be overwritten before ppt1 is worked out from the same start.
  const POINT a = *ppt0, b = *ppt1;
  const S64 dx = (S64)b.x - a.x, dy = (S64)b.y - a.y;
  if (u0 != 0) {
    // One step past the crossing, as L below is one step before it, so that cut ends fall inside
    // the edge. On a line from x = 0 to 1000, u1 = 32768 gives L = 32767 and x = 499. An uncut far
    // end uses 65536 and stays exact.
    ppt0->x = (S32)(a.x + (((u0 + 1) * dx) >> 16));
    ppt0->y = (S32)(a.y + (((u0 + 1) * dy) >> 16));
  }
  const S64 L = u1 == 65536 ? 65536 : u1 - 1;
  ppt1->x = (S32)(a.x + ((L * dx) >> 16));
  ppt1->y = (S32)(a.y + ((L * dy) >> 16));
  return TRUE;
}

BOOLEAN T_CHART_3D_bDrawClippedLine(POINT* ppt1, S32 nAlt1, POINT* ppt2, S32 nAlt2, NAV_VIEW_INFO* pNVI) {
  if (ppt1 == nullptr || ppt2 == nullptr || pNVI == nullptr) return FALSE;
  S32 x1, y1, x2, y2;
  vDataset(ppt1, &pNVI->ptOffsetCenterMM, &pNVI->ptDataOrigin, &x1, &y1);
  vDataset(ppt2, &pNVI->ptOffsetCenterMM, &pNVI->ptDataOrigin, &x2, &y2);
  // Vertices are in 1/8 metre here, not the 1/256 metre of the other calls.
  const S32 verts[6] = {(S32)((U32)x1 << 3), (S32)((U32)y1 << 3), (S32)((U32)nAlt1 << 3),
                        (S32)((U32)x2 << 3), (S32)((U32)y2 << 3), (S32)((U32)nAlt2 << 3)};
  std::lock_guard<VIEW_LOCK> hold(s_viewLock);
  tsDisplay* m = &s_Display;
  tsDisplay_VertexPointer(m, 3, 5, 12, verts);
  m->RenderMode = 0;
  const S32 visible = tsDisplay_ProcessVertices(m, 0, 2);
  m->RenderMode = 1;
  BOOLEAN drawn = FALSE;
  if (visible) {
    const S32 idx[2] = {0, 1};
    tsDisplay_DrawLineStrip(m, 1, idx);
    drawn = TRUE;
  }
  // verts is a local array, so the shared display must not keep its address after the return.
  tsDisplay_VertexPointer(m, 3, 5, 12, nullptr);
  return drawn;
}

void T_CHART_3D_vSetColor(COLOR nColor) {
  std::lock_guard<VIEW_LOCK> hold(s_viewLock);
  tsDisplay_SetColor(&s_Display, (U32)nColor);
}

// Copies record and display under one hold, so they belong to the same frame. Either pointer may
// be null. The copies are made even when the result is FALSE, so callers must check it.
BOOLEAN T_CHART_3D_bGetCopyOfActiveNVIAndDisplay(NAV_VIEW_INFO* pNVI, tsDisplay* pDisplay) {
  L_MUTEX_Hold hold(RES_CHART3D);
  if (pNVI != nullptr) *pNVI = s_ActiveNVI;
  if (pDisplay != nullptr) tsDisplay_vCopy(pDisplay, &s_ActiveDisplay);
  return s_bActiveBufferValid;
}

void T_CHART_3D_vPresentActive(void) {
  // The view lock comes first, then RES_CHART3D. Code that needs both must keep this order, or two
  // threads could block each other.
  std::lock_guard<VIEW_LOCK> view(s_viewLock);
  L_MUTEX_Hold hold(RES_CHART3D);
  s_ActiveNVI = *s_NVIStack[s_nNVIStackPtr];
  tsDisplay_vCopy(&s_ActiveDisplay, &s_Display);
  s_bActiveBufferValid = TRUE;
}

// Reads and clears the flag under one hold, so a moved anchor is reported once; several moves
// between two calls count as one.
BOOLEAN T_CHART_3D_bTakeReload(void) {
  std::lock_guard<VIEW_LOCK> hold(s_viewLock);
  const bool b = s_bReload;
  s_bReload = false;
  return b ? TRUE : FALSE;
}

// Takes no resource itself, so the caller must keep T_CHART_3D_vPresentActive out during the call.
// The front buffer is handed out by address, not copied.
BOOLEAN T_CHART_3D_bActiveFrame(NAV_VIEW_INFO* pNVI, const U16** ppFront) {
  if (pNVI != nullptr) *pNVI = s_ActiveNVI;
  if (ppFront != nullptr) *ppFront = reinterpret_cast<const U16*>(s_ActiveDisplay.FrontBuffer);
  return s_bActiveBufferValid;
}

// Only the flag is cleared. The old snapshot can still be copied but is reported as not valid
// until the next T_CHART_3D_vPresentActive.
void T_CHART_3D_vInvalidateActive(void) {
  L_MUTEX_Hold hold(RES_CHART3D);
  s_bActiveBufferValid = FALSE;
}
