// The 2D sonar views: the full-screen picture with its real-time strip (bar
// graph or colour strip), colour bar and temperature chart; the 2D half of
// the split views; the zoom view (zoomed picture left, unzoomed strip with
// the zoom frame right, or the bottom-locked band); the dual-beam view; the
// full-height big-digits variant. Each is a layer draw function of the view
// task; all follow one common sequence (window layout for the view, copies
// of the windows under RES_S_INFO, total redraw where flagged) and then put
// their windows with the routines of t_n_history_draw.h.
//
// Also the registration of these views with the view task, and the water
// temperature chart drawn over the full-screen picture.
#pragma once

#include "common/datadict.h"
#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "kernel/l_types.h"
#include "sonarview/t_n_history_windows.h"

// The part of the frame in which the sonar cursor may stand: the draw window
// of the last 2D view drawn, its right edge at the picture's right edge.
extern WINDOW_LOCATION CursorWindow;

void T_N_HISTORY_vDrawFullScreenSonar(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawSonarSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawZoomSonar(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawDualBeamView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawMegaDigitsScreenSonar(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);

// The zoom level's label ("2x" to "8x") in the current language.
const char* T_N_HISTORY_pcZoomLevelText(U32 u32ZoomLevel);
// The dual-beam view's label of its left window for a 2D transducer and the
// model's beams: "83 kHz", else "50 kHz", else "455 kHz".
const char* T_N_HISTORY_pcDualBeamLeftLabel(U32 u32TransducerBeams, U32 u32ModelBeams);

// ---- The water temperature chart -------------------------------------------------------

// The chart's limits in whole display degrees; they move only when the
// newest reading leaves them.
typedef struct {
  S32 s32UpperRange;
  S32 s32LowerRange;
} TEMPERATURE_CHART_LIMITS;
extern TEMPERATURE_CHART_LIMITS s_sTemperatureChartLimits;

// The chart over u32TemperatureGraphWidth columns ending at the picture's
// right edge, its lower-left anchor at pt, 40 rows high, from the readings
// the column pipeline keeps per column (t_n_history.h); nothing before the
// first reading ("ITMP" in the user's temperature unit).
void T_N_HISTORY_vDrawTemperatureChart(BITMAP* pBitmap, POINT pt, U32 u32TemperatureGraphWidth);
// The limits for the newest reading t and the recorded extremes (display
// degrees) over a span of u32Range degrees (10, or 20 in Fahrenheit).
void vUpdateTemperatureChartLimits(TEMPERATURE_CHART_LIMITS* pLimits, float t, float fMax, float fMin, U32 u32Range);

// ---- Registration ---------------------------------------------------------------------

// Registers (TRUE) or removes (FALSE) a view and the readout layer over it:
// the full-screen 2D view ("SVSO"), the zoom view ("SVSZ") and the dual-beam
// view ("SVSS", only for a 2D transducer with a second down beam).
void vView2D(BOOLEAN bEnable);
void vView2DZoom(BOOLEAN bEnable);
void vViewDualBeamScreen(BOOLEAN bEnable);
// The 2D views of a 2D transducer (0: none), registered once each; views
// the transducer does not have are removed.
void T_N_HISTORY_vEnable2DViews(U8 u8Transducer2D);

// The window layout for a background view, once per change of view: the
// windows, their ranges, the companion ranges of the view, a total redraw.
// Called with RES_S_INFO held.
void vVerifyAndUpdateWindowSettings(LAYER_ID LayerId);
// The ranges of the windows of a view just laid out: window 0's from the
// settings, the zoom window's, the side windows' and the companion
// window's of the split and dual-beam views. RES_S_INFO held.
void vLayOutWindowRanges(LAYER_ID LayerId);
// Forgets the view laid out last (a new layout is made on the next frame).
void vForgetWindowSettingsView(void);
