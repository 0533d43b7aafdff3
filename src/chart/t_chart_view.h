// The 2D chart view: the draw function of every view that shows a flat
// chart, and the helpers the chart views share (GPS check, scale bar,
// status texts).
#pragma once

#include "chartkit/ch2_map.h"
#include "graphics/g_fonts.h"
#include "graphics/u_view.h"
#include "kernel/l_types.h"
#include "nav/t_nav.h"

// The saved frame's size (the screen).
constexpr S32 CHART_SAVED_WIDTH = 800, CHART_SAVED_HEIGHT = 600;
// Room kept under the chart for the data bar, in the offset extents.
constexpr S32 CHART_DATA_BAR_HEIGHT = 105;
// The centre may move this much (in pixels, strictly less) and the chart
// turn this much (degrees) before the saved frame is composed anew.
constexpr S32 CHART_REUSE_MAX_TURN = 4;

// The GPS state that T_CHART_bCheckErrorConditions last reported.
typedef enum : S32 {
  GPS_STATE_NONE = 0,
  GPS_STATE_NO_RECEIVER = 1,
  GPS_STATE_NO_FIX = 2,
  GPS_STATE_FIX = 3,
} GPS_STATE;

// The draw function of the 2D chart views (layer 28 and the chart side of
// the split views).
void T_CHART_vDrawChartView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
// The window filled with the chart background (colour 100).
void T_CHART_vFillWindow(BITMAP* pBitmap, const WINDOW_LOCATION& w);
// A copy of the bitmap's description clipped to the window.
BITMAP T_CHART_WindowTarget(const BITMAP* pBitmap, const WINDOW_LOCATION& w);
// The pixels per 2^20 Mercator metres of a chart scale (1 outside 1..31).
S32 T_CHART_nPixelsOfScale(S32 nScale);
// The map offset ("SCON" east, "SCOT" north); FALSE when there is none.
BOOLEAN T_CHART_bMapOffset(POINT* pOffset);
// The first call of a fast render at nScale into pNVI's bitmap (the grid
// and "No Chart" where no chart serves the scale): pCtx takes the chosen
// map, pNVI its pixels per metre. Gives the frame's next state and sets
// the no-chart and overzoom flags; pfnDone (may be null) runs once the
// fast map is whole.
S32 T_CHART_nStartFastRender(MAPCONTEXT2* pCtx, NAV_VIEW_INFO* pNVI, S32 nScale, S32 eState, BOOLEAN* pbNoChart,
                             BOOLEAN* pbOverzoom, void (*pfnDone)(void));
// The boat's position and heading; FALSE when an item is missing. A change
// of the fix state shows or withdraws the navigation error, once.
BOOLEAN T_CHART_bCheckErrorConditions(S32* pnBoatLat, S32* pnBoatLon, float* pfBoatHeading);
GPS_STATE T_CHART_eGpsState(void);
// The vertical scale bar with its distance, its middle at nYPosition: its
// column is T_CHART_nScaleBarPixels long.
void T_CHART_vRenderChartScale(NAV_VIEW_INFO* pNVI, S32 nXPosition, S32 nYPosition, const FONT_DEF* pFont);
// Up to three texts (22-language tables, null for none) right-aligned at
// the window's top, one a line, no gaps.
void T_CHART_vDrawUpperRightStrings(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec, S32 nWindowWidth,
                                    LANG_TEXT pString1, LANG_TEXT pString2, LANG_TEXT pString3);

// The scale bar's distance at a chart scale: metres and the text drawn,
// the first step of the scale-bar table of the user's distance unit
// (T_NAV_pGetScaleBarLengths; scales outside 8 to 25 take the nearest).
typedef struct {
  S32 nMeters;
  char acText[16];
  LANG_TEXT pUnit;
} CHART_SCALE_BAR;
void T_CHART_vGetScaleBar(S32 nChartScale, CHART_SCALE_BAR* pBar);
// The pixels a ground distance spans north and south at a northing
// (U_NAV_u16ScalingMMPerKm) at nPixelsPerMMM, rounded; 0 for none.
S32 T_CHART_nScaleBarPixels(S32 nMeters, S32 nPixelsPerMMM, S32 nCenterYMM);

// What the last frame showed, for tests and the popup window.
typedef struct {
  NAV_VIEW_INFO nvi;
  BOOLEAN bOverzoom, bNoChart, bMapOffset, bLoadingCharts, bFromSaved;
  S32 eState;
} CHART_VIEW_FRAME;
void T_CHART_vLastFrame(CHART_VIEW_FRAME* pFrame);
// Forgets the saved frame and the view statics (tests: a fresh program).
void T_CHART_vResetView(void);

// The 22-language status texts.
extern const char* const Map_Offset_Active[NUM_LANGUAGES];
extern const char* const Loading_Charts[NUM_LANGUAGES];
extern const char* const No_Chart[NUM_LANGUAGES];
extern const char* const Overzoom[NUM_LANGUAGES];
extern const char* const No_GPS_Receiver_Connected[NUM_LANGUAGES];
extern const char* const No_GPS_Position_Fix[NUM_LANGUAGES];

// Shared with the popup window: the saved frame (an 800 x 600 bitmap) and
// the boat mark drawn until the navigation overlays draw the chart's.
BITMAP* T_CHART_pSavedBuffer(void);
// Copies the columns left..right of the rows bottom..top (y counted up)
// between two bitmaps, clipped to both.
void T_CHART_vCopyWindow(BITMAP* pDst, const BITMAP* pSrc, S32 left, S32 right, S32 bottom, S32 top);
void T_CHART_vDrawBoatMark(NAV_VIEW_INFO* pNVI);
// The map choice of the view's own fast render (up to 6 levels of
// overzoom), ended with CHART_NO_MAP when a card is taken out under it;
// bBeyondTopLevel as T_CHART_eChooseView's.
ERRORCODE T_CHART_eChooseViewGuarded(S32 nChartScale, POINT* pptCenterMM, MAPCONTEXT2* pMapContext,
                                     POINT* pptCenterRel, BOOLEAN bBeyondTopLevel = FALSE);
// Pauses the background renderer for the view's own fast render and lets
// it go on; each only acts on a change.
void T_CHART_vPauseRenderer(void);
void T_CHART_vResumeRenderer(void);
