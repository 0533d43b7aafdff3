// The imaging sonar views: the down-looking (Plumbscan) picture, the
// side-looking (Flankscan) picture scrolling from the top down with the boat
// at the top (also the side half of the split views), the combined
// down-and-side view in its four layouts, the Plumbscan halves of the split
// views and the two overlays of a small sonar window over the chart. Each is
// a layer draw function of the view task; they take copies of their windows
// under RES_S_INFO, rebuild flagged histories and put the windows with the
// routines of t_n_history_draw.h. The zoom windows over them are
// t_n_history_zoomwin.h's.
#pragma once

#include "graphics/g_bitmap.h"
#include "graphics/g_icon.h"
#include "graphics/u_view.h"
#include "kernel/l_types.h"

void T_N_HISTORY_vDrawPlumbscan(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawVerticalScrollView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawDownAndSidebeamView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawPlumbscanSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawPlumbscanSonarSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawComboViewSonarOverlay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawComboViewPBOverlay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);

// The side picture's range-line labels for the sides shown (1 left, 2 right,
// 3 both) and the left and right ranges: the label of line k (1 to 7; -1
// for the centre line of both sides, which is not drawn).
S32 T_N_HISTORY_s32SideRangeLineLabel(U32 u32Sides, U32 k, S32 s32LeftRange, S32 s32RightRange);
// The boat icon of the side picture for the imaging transducer.
const ICON* T_N_HISTORY_pSideBoatIcon(U32 u32ImagingTransducer);
