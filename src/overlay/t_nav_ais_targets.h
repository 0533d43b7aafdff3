// AIS targets over the navigation views: the vessel's class icon turned to
// its course, its state (collision danger red, no longer heard grey), its
// course line, the lines to the closest point of approach of the target
// and the own boat, and its MMSI. T_NAV_vRenderAIS (overlay/t_nav_overlay.h)
// draws one target over the 2D chart or the radar.
#pragma once

#include "ais/ais.h"
#include "graphics/g_icon.h"
#include "nav/t_nav.h"

typedef enum : U32 {
  AIS_CLASS_DREDGE = 0,
  AIS_CLASS_CARGO,
  AIS_CLASS_PASSENGER,
  AIS_CLASS_TUG,
  AIS_CLASS_LAW,
  AIS_CLASS_TOW,
  AIS_CLASS_SAIL,
  AIS_CLASS_UNKNOWN,
  AIS_NUM_CLASSES
} AIS_VESSEL_CLASS;

typedef enum : U32 { AIS_STATE_NORMAL = 0, AIS_STATE_GREY, AIS_STATE_RED, AIS_NUM_STATES } AIS_TARGET_STATE;

// Seconds without a report after which a target is drawn grey.
constexpr U32 AIS_GREY_AFTER_S = 660;

// The class of an AIS ship and cargo type code.
AIS_VESSEL_CLASS T_NAV_eAisClass(U32 u32ShipType);
// Red while it raises the collision alarm, else grey when "IDTM" is valid
// and 660 s or more past its last report, else normal.
AIS_TARGET_STATE T_NAV_eAisState(const ais_DeviceInfo* pTarget);
// The 2D icon of a class and state at 0, 10 ... 80 degrees (nStep 0 to 8),
// and the bird's-eye icon of the perspective views. Never null.
const ICON* T_NAV_pAisIcon(AIS_VESSEL_CLASS eClass, AIS_TARGET_STATE eState, S32 nStep);
const ICON* T_NAV_pAisBirdsEyeIcon(AIS_VESSEL_CLASS eClass, AIS_TARGET_STATE eState);
// The course relative to the screen in steps of 10 degrees, 0 to 35, the
// course rounded to the nearest step (355 gives 0, 5 gives 1).
S32 T_NAV_nAisCourseStep(float fScreenCourse);

// One target over the perspective view, or the 3D chart view when
// pNVI->bSummitRender is set: the bird's-eye icon standing on its
// position, the MMSI always above it. The caller holds RES_AIS_DATA.
void T_NAV_vRenderPerspectiveAis(ais_DeviceInfo* pAisInfo, NAV_VIEW_INFO* pNVI);
// The radar view's AIS layer: every target of the table while "SAIS" is
// set, under RES_AIS_DATA.
void T_NAV_vDrawRadarAisOverlay(NAV_VIEW_INFO* pNVI);
