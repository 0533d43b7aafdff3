// The sonar windows and the history store.
//
// Every sonar picture a view can show is a circular history image built one
// column per display column: a ring of columns along x that is written in
// place and never scrolled in memory. Five windows (SonarViewInfo.Window)
// hold those images and their depth ranges; six display beams feed them:
// 0 low-frequency 2D, 1 200 kHz 2D, 2 first imaging beam (left), 3 second
// imaging beam (right), 4 the blended 2D picture (beams 0 and 1), 5 the
// Plumbscan picture (beams 2 and 3). Beams 0 to 3 also keep a column store
// (sonar/s_tsu.h) from which a window can be rebuilt, and every beam keeps
// the fish lists of its columns.
//
// All of it is static and owned by the sonar history task; the processing
// task writes columns and the view task reads the images.
// Locks: RES_TSU (27) the column stores; RES_S_INFO (28) the window records
// (ranges, redraw flags, layout); RES_HISTORY (4), each image's Resource, for
// one column operation or one copy to the screen; RES_FISHMARK (6) the fish
// lists and histories.
#pragma once

#include "common/datadict.h"
#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "kernel/l_types.h"
#include "sonar/s_fishmark.h"
#include "sonar/s_tsu.h"
#include "sonar/u_ping.h"
#include "sonarview/s_grayscale.h"
#include "sonarview/t_n_history_palette.h"

constexpr U32 SONAR_WINDOWS = 5;
constexpr U32 DISPLAY_BEAMS = 6;
constexpr BEAM DISPLAY_BEAM_BLENDED_2D = 4;
constexpr BEAM DISPLAY_BEAM_PLUMBSCAN = 5;

constexpr U32 HISTORY_IMAGE_WIDTH = 820;   // the images are made this size
constexpr U32 HISTORY_IMAGE_HEIGHT = 600;
constexpr U32 HISTORY_COLUMN_PIXELS = 800; // longest column (a vertically scrolling window)
constexpr U32 HISTORY_DEPTH_LOOKBACK = 40;

// The circular history image of one window.
typedef struct {
  BITMAP* pBmp;             // fixed pixels; geometry set by vSetupSonarWindows
  U16 u16NextFreeColumn;    // x of the column the next ping writes
  RESOURCE Resource;        // RES_HISTORY for every window
  BOOLEAN bPingPerRow;      // a column's rows kept together (see stHistorySteps)
} SONAR_HISTORY;

// Buffer steps between neighbouring columns and between neighbouring rows
// of a history image: pixel (column x, row r, 0 the top where a column's
// shallowest sample lies) is at x * u32Column + r * u32Row. The image of a
// vertically scrolling window keeps one ping a buffer row
// (__u32PixelHeightOfBuffer pixels apart), so that the side views' frame
// copy reads a ping as one run; the others keep the bitmap's own rows.
typedef struct {
  U32 u32Column, u32Row;
} HISTORY_STEPS;
HISTORY_STEPS stHistorySteps(const SONAR_HISTORY* pHistory);

// One sonar picture area.
typedef struct {
  BEAM Beam;                           // display beam shown, BEAM_NONE for none
  SONAR_HISTORY ScreenHistory;
  BOOLEAN bTriggerTotalScreenUpdate;   // rebuild the whole image from the column store
  BOOLEAN bManualDepthRange;           // the user fixed the range: no automatic ranging
  float fUpperDisplayedMetres;
  float fLowerDisplayedMetres;
  U32 u32UpperDigits;                  // the range in whole units of the depth unit
  U32 u32LowerDigits;
  // The range as sample indexes of a ping; for the bottom-locked zoom window
  // the distances above and below the bottom.
  U32 u32UpperSample;
  U32 u32LowerSample;
  U32 u32HistoryHeight;                // pixels along one column
  U32 u32DepthRangeLookback;           // stored columns looked back by the automatic range
  BOOLEAN bVerticalScroll;             // stored transposed: 600 wide, 800 high
} SONAR_WINDOW;

enum QUAD_LAYOUT : U32 {
  QUAD_LAYOUT_VERTICAL = 0,
  QUAD_LAYOUT_HORIZONTAL = 1,
  QUAD_LAYOUT_3_PANE_FLAT = 2,
  QUAD_LAYOUT_3_PANE_SLANTED = 3
};

// The side beams shown ("SSWV").
enum SIDE_BEAM_VIEW : U32 { SIDE_BEAM_LEFT = 1, SIDE_BEAM_RIGHT = 2, SIDE_BEAM_BOTH = 3 };

typedef struct {
  SONAR_WINDOW Window[SONAR_WINDOWS];
  BEAM RTSBeam;                  // beam of the real-time strip ("CSRB"), BEAM_NONE for none
  U32 u32RTSWidth;               // pixels, 0 off
  U32 u32DepthLines;
  U32 u32ZoomLevel;              // 0..3 (see t_n_history_ranges.h)
  U32 u32ChartSpeed;
  POST_PROCESS_MODE BottomView;
  UNIT_TYPE unitsDepth;
  float fMinDepthRangeDifference;
  BOOLEAN bFishmark;
  BOOLEAN bColorIntensityBar;
  BOOLEAN bBottomLockZoom;
  float fBottomRange;            // height of the bottom-locked zoom band, metres
  QUAD_LAYOUT eQuadLayout;
} SONAR_VIEW_INFO;

// The colour a beam's pixel puts into a derived picture at sample index
// u32DepthInSamples; BackGroundColor leaves the pixel as it is.
typedef COLOR BLENDING_FUNCTION(COLOR OriginalColor, U32 u32DepthInSamples, BOOLEAN bNoiseTooHigh);

typedef struct {
  BOOLEAN bPinging;                  // the beam is being pinged
  BEAM beamBlend;                    // derived beam it is blended into (4 or 5), BEAM_NONE for none
  BOOLEAN bFishListDirty;            // (beams 4, 5) the current column's fish list has been started
  BLENDING_FUNCTION* pfBlend;
  SONAR_WINDOW* pMain;               // window showing the beam, or null
  SONAR_WINDOW* pZoom;               // zoom window of the beam, or null
  FULL_SCREEN_TSU* pTSUStore;        // beams 0 to 3 only
  FISH_TARGET_LIST FishList;         // fish of the newest column
  FISH_TARGET_HISTORY FishHistory;   // fish of the last 820 columns
  S8 s8Gain;                         // added to every non-zero sample before colouring
} BEAM_INFO;

extern SONAR_VIEW_INFO SonarViewInfo;
extern BEAM_INFO s_sBeamInfo[DISPLAY_BEAMS];
extern FULL_SCREEN_TSU TSUStore[TSU_BEAMS];
// The newest coloured column of each beam 0..3 for its main and zoom
// window, and the newest Plumbscan column.
extern COLOR s_aColorColumnMain[TSU_BEAMS][HISTORY_COLUMN_PIXELS];
extern COLOR s_aColorColumnZoom[TSU_BEAMS][HISTORY_COLUMN_PIXELS];
extern COLOR s_aColorColumnPlumbscan[HISTORY_COLUMN_PIXELS];
// Set with every total redraw; the column pipeline passes it to the
// accumulators with the next column and clears it.
extern BOOLEAN bForceResample;
// TRUE while recorded sonar plays backwards: images and stores move -1.
extern BOOLEAN s_bReverseScroll;

// The four blending functions.
COLOR colorBlend83(COLOR OriginalColor, U32 u32DepthInSamples, BOOLEAN bNoiseTooHigh);
COLOR colorBlend200(COLOR OriginalColor, U32 u32DepthInSamples, BOOLEAN bNoiseTooHigh);
COLOR colorBlendPBLeft(COLOR OriginalColor, U32 u32DepthInSamples, BOOLEAN bNoiseTooHigh);
COLOR colorBlendPBRight(COLOR OriginalColor, U32 u32DepthInSamples, BOOLEAN bNoiseTooHigh);

// Start-up of the store: every beam record cleared (no window, no blend,
// gain 0, empty fish history), beams 0 to 3 bound to their column stores
// (each slot to its own 2048-byte buffer; index, count and slots reset under
// RES_TSU), the colour columns filled with 0xFF bytes, the blending of
// beams 0 to 3 (beam 2 none with a Plumbscan-only imaging transducer 15, 17
// or 18), and the five images made 820 x 600, filled with colour-table
// entry 0, column 0. The history task then says the windows exist.
void vInitialiseSonarHistoryStore(U32 u32ImagingTransducer);
// Empties a beam's column store (index, count and every slot) under RES_TSU.
void vResetTsuStore(FULL_SCREEN_TSU* pStore);

// What the window layout depends on.
typedef struct {
  LAYER_ID eView;               // the background view
  U8 u8BeamSelect;              // the 2D beam shown: 0, 1 or 4 (both)
  U32 u32SideBeamView;          // SIDE_BEAM_VIEW
  U32 au32Transducer[3];        // "YST1", "YST3", "YST4"
  U32 u32UnZoomedWidth;         // "SSZW"
  S32 s32SplitChart;            // split positions in percent: "SZCS",
  S32 s32SplitDownSide;         // "SZDS",
  S32 s32SplitThreePane;        // "SZDZ",
  S32 s32SplitSideSonar;        // "SZS2"
  U32 u32DataBarHeight;         // rows the readout bar takes (0 or 105)
} SONAR_LAYOUT;

// The layout inputs as they stand: the current view, the settings items
// named above ("YSSV" for the 2D beam, "SSWV" for the side beams) and the
// readout bar of the left window.
void vReadSonarLayout(SONAR_LAYOUT* pLayout);
// Lays out the five windows for the current view (vReadSonarLayout), under
// RES_S_INFO; clears every image (keeping its column index) and writes the
// real-time strip's beam to "CSRB" (writer priority 2).
void vSetupSonarWindows(void);
// The same for given inputs.
void vSetupSonarWindowsFor(const SONAR_LAYOUT* pLayout);

// Column operations on one image, each under the image's Resource. A
// window without an image is left alone.
// Writes pNewColumn[0 .. u32UpperPixel - u32LowerPixel] down from buffer row
// H - 1 - u32UpperPixel (H the image's full-screen height), background below,
// and advances. Callers pass H - 1 and H - u32HistoryHeight.
void vDrawColumnInHistory(const COLOR* pNewColumn, SONAR_HISTORY* pHistory, U32 u32UpperPixel, U32 u32LowerPixel);
// Repeats the previous column (the one behind the index) and advances.
void vDuplicateColumnInHistory(SONAR_HISTORY* pHistory);
// Fills the current column from row H - 1 - u32UpperPixel down with the
// background, without advancing.
void vClearColumnInHistory(SONAR_HISTORY* pHistory, U32 u32UpperPixel, U32 u32LowerPixel);
// Advances without writing.
void vAdvanceHistory(SONAR_HISTORY* pHistory);
// Blends colour column pColumn into the current column of pWindow's image
// over its u32HistoryHeight rows, pixel i standing for sample
// u32FirstSample + i x (u32LastSample - u32FirstSample) / (height - 1); a
// pixel for which pfBlend gives BackGroundColor is left. Does not advance.
void vBlendColumnInHistory(const COLOR* pColumn, SONAR_WINDOW* pWindow, BLENDING_FUNCTION* pfBlend,
                           U32 u32FirstSample, U32 u32LastSample, BOOLEAN bNoiseTooHigh);
// Under RES_S_INFO sets bTriggerTotalScreenUpdate of all five windows; the
// zoom boxes are rebuilt on their next update too.
void vTriggerAllTotalScreenUpdate(void);

// The column store of a display beam 0..3; fatal ("No TSUStore for Beam")
// for a beam without one.
FULL_SCREEN_TSU* pTsuStoreOfBeam(BEAM beam);
// The ring step of images and stores in the current scroll direction.
U32 u32NextColumn(U32 u32Column, U32 u32Width);
U32 u32PreviousColumn(U32 u32Column, U32 u32Width);
