// Total redraw and playback scrolling.
//
// When the picture of a whole window goes wrong at once (a new range, zoom,
// palette, sensitivity or layout, a new playback direction) its
// bTriggerTotalScreenUpdate is set, and the next frame rebuilds every
// visible column of its history from the column stores before drawing it.
// The rebuild runs on the view task, column by column, and stops within 16
// columns once the view changes under it.
//
// Playback: which modes scroll backwards, what a change of direction or the
// end fill of a recording does to stores and images, the emptying of the
// history when playback starts and the time stamps of the newest stored
// columns for the playback reader.
#pragma once

#include "kernel/l_types.h"
#include "sonarview/s_grayscale.h"
#include "sonarview/t_n_history_windows.h"

// Rebuilds the newest u32Width columns (the whole image in reverse
// scrolling) of the window's image, u32ScreenHeight pixels each, from the
// column stores. pSonarWindow is a copy taken under RES_S_INFO whose image
// is the live one; u32Width is at most the image's width and
// u32ScreenHeight at most its height (800 at most). A window without a beam
// is left alone.
void vTotalScreenUpdate(SONAR_WINDOW* pSonarWindow, U32 u32ScreenHeight, U32 u32Width, POST_PROCESS_MODE BottomView,
                        BOOLEAN bBottomLockZoom);
// The grey-scale table of a window's beam.
const GRAYSCALE_TABLE* pGrayScaleTableOfBeam(BEAM beam);

// The scroll direction of a playback mode: backwards for the reverse modes
// and the end fill, forwards for the forward modes and stop, else as now.
BOOLEAN T_N_HISTORY_bReverseScrollForMode(U32 u32PlaybackMode, BOOLEAN bReverseScroll);
// Applies a direction (the stored columns stay and are redrawn the other
// way) and starts (empty history, "CTCU" 0) or ends an end fill.
void T_N_HISTORY_vSetReverseScroll(BOOLEAN bReverseScroll, BOOLEAN bEndFill);
// Empties the history (stores, images, fish, accumulators) for the start of
// playback and asks for a redraw.
void T_N_HISTORY_vPrepareForPlayback(void);
// The time stamps of the newest stored column of beams 0 to 3 in the
// direction of scrolling.
void T_N_HISTORY_vLookupColumnPingTimeStamps(BOOLEAN bReverseScroll, U32* pu32TimeStamps);
