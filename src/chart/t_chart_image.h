// The chart image cache and the chart memory arena.
//
// Up to 10 rendered chart images of 1024 x 768 pixels, each over its own
// slot at the foot of one static arena of 24 slots (37,748,736 bytes).
// Ten are what the chart panes of the 800 x 600 screen hold at once: the
// main and the left pane of the chart + chart view, each with the image it
// shows and, while a lake layer is blended over the chart, the base, the
// overlay and the blend of its next image, and the popup chart's image and
// its next. Chart data that the chart sources keep while charts are loaded
// is carved from the arena's top; a slot it reaches among the images' leaves
// one image fewer in the cache. Pages of the arena are the system's until an
// image is drawn or chart data is stored in them, and go back to it when
// the charts are freed. The lists and every field a lookup reads are under
// resource 21.
#pragma once

#include "chartkit/ch2_map.h"
#include "chartkit/gr_context.h"
#include "graphics/g_bitmap.h"
#include "kernel/l_types.h"
#include "nav/t_nav.h"

constexpr S32 CHART_IMAGE_COUNT = 10;
constexpr S32 CHART_ARENA_SLOTS = 24;
constexpr S32 CHART_IMAGE_WIDTH = 1024;
constexpr S32 CHART_IMAGE_HEIGHT = 768;
constexpr U32 CHART_IMAGE_SLOT_BYTES = 1572864;  // 1024 x 768 x 2
constexpr U32 CHART_ARENA_BYTES = CHART_IMAGE_SLOT_BYTES * CHART_ARENA_SLOTS;
// While an image is drawn it carries these, which no lookup matches.
constexpr S32 CHART_IMAGE_SCALE_IN_PROGRESS = 7;
constexpr S32 CHART_IMAGE_ROTATION_IN_PROGRESS = -5;
// A fallback image's measure must stay below this.
constexpr S32 CHART_IMAGE_FALLBACK_BOUND = 3584;
// With a vessel offset, images turned further than this are not used.
constexpr S32 CHART_IMAGE_OFFSET_ROTATION_LIMIT = 20;

typedef enum : U8 { CHART_TYPE_MAIN = 0, CHART_TYPE_LEFT = 1, CHART_TYPE_WEATHER = 2, CHART_TYPE_POPUP = 3 } CHART_TYPE;

typedef struct tagCHART_IMAGE {
  struct tagCHART_IMAGE* pOlder;
  struct tagCHART_IMAGE* pNewer;
  S32 nChartRotation;
  S32 nChartScale;
  BITMAP* pBitmap;
  S32 nPixelsPerMMM;
  POINT ptCenterRel;
  GP_ROTCONTEXT RotContext;
  MAPCONTEXT2 MapContext;
  S32 nSuitability;
  BOOLEAN bRenderComplete;
  BOOLEAN bChartView;
  char PathID[8];
  U8 DepthweaveTransparency;
  U8 Chart_Type;
} CHART_IMAGE;

// Finds the best cached image for the wanted centre (Mercator metres),
// rotation, scale, path id (null matches nothing), transparency and chart
// type; moves it to the newest end. *pptCenterRel gets the pixel of the
// centre in it, *pbCovered whether that pixel lies inside the border
// margins. NULL when none fits (with no image in use *pbCovered is TRUE).
CHART_IMAGE* T_CHART_pGetChartImage(POINT* pptCenterMM, S32 nChartRotation, S32 nChartScale, POINT* pptCenterRel,
                                    BOOLEAN* pbCovered, BOOLEAN bHasOffset, const char* ChartPathString,
                                    U8 ChartTransparency, U8 Chart_Type);
// Places the image into a view bitmap: the u32Width x u32Height window
// whose lower-left corner is ptSourceLowerLeft in the image is copied to
// ptDestLowerLeft of the view; where the window extends beyond the image
// that strip of the view is filled with colour-table entry 100 (the chart
// background).
void T_CHART_vPlaceChartImage(BITMAP* pView, POINT ptDestLowerLeft, const CHART_IMAGE* pImage,
                              POINT ptSourceLowerLeft, U32 u32Width, U32 u32Height);
// Places the best cached image into a view: FALSE while charts are not
// loaded or when no image fits. The view takes the image's rotation and
// scale (nChartRotation, RotContext, nPixelsPerMMM) and, in ptCenterRel,
// the pixel of its centre in the image; the window of nWindowWidth x
// nWindowHeight at (nClipLeft, nClipBottom) of pNVI->pBitmap is copied
// from the image, colour-table entry 100 where it reaches beyond it.
// *pbCovered: the centre lies inside the border margins; *pbComplete: the
// image's render was complete; *pbOverzoom: the map is shown beyond its
// native scale. nLeftPane: the left pane of the chart + chart view.
BOOLEAN T_CHART_bRenderingAvailable(NAV_VIEW_INFO* pNVI, S32 nClipLeft, S32 nClipBottom, BOOLEAN* pbOverzoom,
                                    BOOLEAN* pbCovered, BOOLEAN* pbComplete, BOOLEAN bHasOffset,
                                    BOOLEAN nLeftPane);
// The same for images of a chart type (the popup's are CHART_TYPE_POPUP).
BOOLEAN T_CHART_bRenderingAvailableOfType(NAV_VIEW_INFO* pNVI, S32 nClipLeft, S32 nClipBottom, BOOLEAN* pbOverzoom,
                                          BOOLEAN* pbCovered, BOOLEAN* pbComplete, BOOLEAN bHasOffset,
                                          BOOLEAN nLeftPane, U8 u8ChartType);
// Takes an image out of the age list onto the unused list.
void T_CHART_vReturnUnusedChartImage(CHART_IMAGE* pImage);
// Takes an image to draw into: an unused one, else the oldest; it is the
// newest and marked in progress. NULL only when chart data left no image.
CHART_IMAGE* T_CHART_pGetUnusedChartImage(void);
// Drops every image from the lists (their contents stay); caller holds 21.
void T_CHART_vInvalidateChartImages(void);
// Frees all chart data: CHART_IMAGE_COUNT images again, the arena's pages
// given back to the system. Only while charts are reloaded.
void T_CHART_vFreeAll(void);
// The rotation difference of a and b in degrees, 0 to 180.
S32 T_CHART_nAbsRotationDiff(S32 a, S32 b);
// The border margins of the views (set by the chart views).
void T_CHART_vSetBorderPixels(S32 nLeft, S32 nRight, S32 nBottom, S32 nTop);
void T_CHART_vGetBorderPixels(S32* pnLeft, S32* pnRight, S32* pnBottom, S32* pnTop);
// Images in use (CHART_IMAGE_COUNT less the slots that chart data took
// among theirs).
S32 T_CHART_nChartImageCount(void);

// The image n (0 to CHART_IMAGE_COUNT - 1) of the cache, whatever its state; null out of range.
CHART_IMAGE* T_CHART_pChartImageAt(S32 n);
// Marks an image as drawn anew; the count of such marks of image n (0 for
// n out of range), which the chart dump compares.
void T_CHART_vImageChanged(const CHART_IMAGE* pImage);
U32 T_CHART_u32ImageChanges(S32 n);

// Carves nBytes of chart data from the arena's top, 8-byte aligned, for
// callers whose sizes are fixed in the program: running out is fatal
// ("T_CHART_pvMalloc failed.").
U8* T_CHART_pvMalloc(U32 nBytes);
// The same for sizes that come from cards: NULL ("no room") instead of the
// fatal error, and never leaves fewer than one image slot.
U8* T_CHART_pvMallocFromCard(U32 nBytes);
// The arena's base, lent as scratch memory while no chart is shown.
U32* T_CHART_vpAlloc(void);
