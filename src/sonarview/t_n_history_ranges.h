// Depth and zoom ranges of the sonar windows: the automatic lower range of
// the main window (window 0) that follows the deepest recent bottom, the
// conversion of a range into whole display units ("digits") and ping
// samples, the copies into the companion windows of split views, the range
// of the side-looking windows and the range of the zoom window.
//
// Every operation that changes windows runs with RES_S_INFO (28) held by its
// caller; a window whose range changes gets bTriggerTotalScreenUpdate and
// bForceResample set.
#pragma once

#include "common/datadict.h"
#include "graphics/u_view.h"
#include "kernel/l_types.h"
#include "sonarview/t_n_history_windows.h"

// Magnification of the zoom view for zoom levels 0 to 3 ("2x" to "8x").
constexpr U32 ZOOM_LEVELS = 4;
extern const U8 u8ZoomLevelTable[ZOOM_LEVELS];
// The zoom level as an index of that table: a level above 3 ("SSZL" is
// written by menus, keys, other units and scripts) is taken as 3, with one
// log line per wrong value seen.
U32 u32ZoomLevelIndex(U32 u32ZoomLevel);

// What the ranges read of the history task's state.
typedef struct {
  float fCurrentDepth;            // "IDEP", metres (0 when unknown)
  LAYER_ID eView;                 // the background view
  U32 u32ImagingTransducer;       // "YST3"
  BOOLEAN bMSSDeployed;           // the 360 unit is deployed ("MSSD")
  BOOLEAN bSweepingUsedAsSide;    // the 360 unit serves as the side sonar
} SONAR_RANGE_INPUTS;

// Refreshes the inputs from the database (each one unreadable keeps its
// value); the range operations below call it themselves.
void vReadSonarRangeInputs(void);
// The inputs in use; tests and the history task may set them.
SONAR_RANGE_INPUTS* pSonarRangeInputs(void);

// Sample index of a depth given in whole display units:
// ((U32)(metres x 2,000,000 / speed of sound) + 13) / 26.
U32 u32CalculateSamples(U32 u32Digits, UNIT_TYPE DisplayUnits);
// A depth in metres as whole display units, rounded.
U32 u32MetresToDigits(float fMetres, UNIT_TYPE DisplayUnits);

// Window 0's automatic lower range from the deepest depth of the last
// seconds (held 5 s, then sinking back towards the current depth); the
// second form at a given time of the millisecond clock.
void vAutoSelectLowerDepthRange(void);
void vAutoSelectLowerDepthRangeAt(U64 u64NowMs);
// Window 0's range as digits and samples, copied to the Plumbscan window of
// views 41 (window 1) and 42 (window 3); "CSLD" gets the lower range when it
// changes.
void vCalculateDisplayedDepthRanges(BOOLEAN bForceRecalculation);
// Copies window 0's range to window 3 (view 42) or window 1 (other views).
void vSetSplitSonarRange(void);
// Copies a window's displayed range (metres, digits, samples and the manual
// flag) to another window; the redraw request is the caller's.
void vCopyWindowRange(SONAR_WINDOW* pTo, const SONAR_WINDOW* pFrom);
// The range of the side windows 1 and 2 and of the 360 window 4; "CFKR"
// gets the automatic side range (0 when it is not automatic).
void vSetSideBeamRange(BOOLEAN bForceRecalculation);
// The range of the zoom window (window 1 of the zoom view): a band of the
// main range kept around the bottom, or a band locked to the bottom.
void vSetupZoomRange(BOOLEAN bForceRecalculation);
// The lower range (metres) the display uses, for the ping task.
float T_N_HISTORY_fGetLowerRangeForDisplay(void);

// The automatic side range (metres) for a depth (metres).
float fAutomaticSideRange(float fDepthMetres);
// The depth unit of the display: SonarViewInfo.unitsDepth when it is
// metres, feet or fathoms, else metres (logged once per wrong value).
UNIT_TYPE eDisplayDepthUnits(void);
// Forgets every remembered range (deepest depth, old ranges and digits).
void vResetRangeMemory(void);
