// The event rows of the transducer views: which view and menu functions each
// transducer (and each combination of sonar sources) switches on, and the
// view functions that register the sonar views with the view task. Every
// function takes TRUE to register and FALSE to remove.
#pragma once

#include "kernel/l_types.h"

// A row for every transducer.
constexpr U8 S_TRANSDUCER_ANY = 255;

typedef void (*S_TRANSDUCER_ENABLE_FUNCTION)(BOOLEAN bEnable);

typedef struct {
  U8 u8TransducerId;  // S_TRANSDUCER_ANY: every transducer
  S_TRANSDUCER_ENABLE_FUNCTION pvfEnableDisable;
} TRANSDUCER_EVENT;

typedef struct {
  U8 u8TransducerId;
  U32 u32SonarSources;  // the sources (bits 1 2D, 2 Plumbscan, 4 Flankscan, 8 Orbiscan) that must be active
  S_TRANSDUCER_ENABLE_FUNCTION pvfEnableDisable;
} SONAR_SOURCE_EVENT;

// The sonar views and the information layer over each.
void vView2D(BOOLEAN bEnable);
void vView2DZoom(BOOLEAN bEnable);
void vViewDualBeamScreen(BOOLEAN bEnable);  // only for a 2D transducer with a second down beam
void vViewVerticalScroll(BOOLEAN bEnable);
void vViewQuadBeam(BOOLEAN bEnable);
void vViewPlumbscan(BOOLEAN bEnable);
void vViewPlumbscanPlusFK(BOOLEAN bEnable);
void vViewPPIDisplay(BOOLEAN bEnable);
void vViewPPIDisplay2DCombo(BOOLEAN bEnable);
void vViewSideScan2DCombo(BOOLEAN bEnable);
void vViewPlumbscanPlus2D(BOOLEAN bEnable);
void vViewPlumbscanPlusFKPlusSonar(BOOLEAN bEnable);
void vViewOverlayCombo(BOOLEAN bEnable);
void vChartPlusPBView(BOOLEAN bEnable);
void vViewMegaDigits(BOOLEAN bEnable);
