// The 3D view stack and camera: a navigation view record becomes the
// camera of the rendering context; points and lines are tested, projected
// and clipped to the visible ground. A push holds the view lock until its
// pop, so a caller's temporary view never interleaves with another
// thread's; the presented frame is copied under resource 42.
#pragma once

#include "chart/ts_display.h"
#include "nav/t_nav.h"

// The camera's constants.
constexpr float T_CHART_3D_FOV = 35.0f;
constexpr float T_CHART_3D_NEAR = 0.1f;
constexpr float T_CHART_3D_FAR = 10000.0f;
constexpr S32 T_CHART_3D_PITCH = 245396;
// Screen rows of the horizon and bottom clip distances.
constexpr S32 T_CHART_3D_HORIZON_ROW = 99;
constexpr S32 T_CHART_3D_BOTTOM_ROW = 599;
constexpr S32 T_CHART_3D_STACK = 4;

// Starts the stack with the task's own record and the context (800 x 600,
// the given surfaces); called once by the 3D chart task, and by tests.
void T_CHART_3D_vInitView(void* pvFront, void* pvBack);
// The record on top of the stack and the rendering context.
NAV_VIEW_INFO* T_CHART_3D_pTopView(void);
tsDisplay* T_CHART_3D_pDisplay(void);

NAV_VIEW_INFO* T_CHART_3D_pPush3DView(void);
NAV_VIEW_INFO* T_CHART_3D_pPop3DView(void);
void T_CHART_3D_vUpdate3DView(NAV_VIEW_INFO* pNVI);
void T_CHART_3D_vCalculateClipFactors(NAV_VIEW_INFO* pNVI);
BOOLEAN T_CHART_3D_bIn3DView(const POINT* ppt, U32 u32ClipMask, NAV_VIEW_INFO* pNVI);
void T_CHART_3D_vProjectPoint(POINT* ppt, S32 nAltitude, POINT* pptOffsetCenterMM, POINT* pptDataOrigin,
                              tsDisplay* pDisplay);
BOOLEAN T_CHART_3D_bClipLineTo3DView(POINT* ppt0, POINT* ppt1, GP_ROTCONTEXT* pRotContext, NAV_VIEW_INFO* pNVI);
BOOLEAN T_CHART_3D_bDrawClippedLine(POINT* ppt1, S32 nAlt1, POINT* ppt2, S32 nAlt2, NAV_VIEW_INFO* pNVI);
void T_CHART_3D_vSetColor(COLOR nColor);
// The record and context of the last presented frame (an own copy of the
// context: its vertex arrays are the caller's); TRUE when one is valid.
BOOLEAN T_CHART_3D_bGetCopyOfActiveNVIAndDisplay(NAV_VIEW_INFO* pNVI, tsDisplay* pDisplay);
// The presented record and its frame's 16-bit overlay (800 pixels a
// row); the caller holds resource 42. TRUE when one is valid.
BOOLEAN T_CHART_3D_bActiveFrame(NAV_VIEW_INFO* pNVI, const U16** ppFront);
// The presented frame no longer fits the view (a split or view change).
void T_CHART_3D_vInvalidateActive(void);
// Presents the top record and the context as the frame on screen.
void T_CHART_3D_vPresentActive(void);
// TRUE once when the vertex offset moved (every tile re-uploads its mesh).
BOOLEAN T_CHART_3D_bTakeReload(void);
