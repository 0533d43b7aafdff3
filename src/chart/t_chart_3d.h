// The 3D chart task (CHART3DTASK): the bird's-eye view as textured terrain.
#pragma once

#include "common/datadict.h"
#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "kernel/l_mbox.h"
#include "kernel/l_types.h"

// The freeze request (CMD_ID_FREEZE_3D_LAYER).
typedef struct {
  GENERIC_MESSAGE Header;
  BOOLEAN bFreeze;
} MSG_FREEZE_3D_LAYER;

void T_CHART_3D_vMain(void);
// The task's start (mailbox item, subscriptions, context, library, colour
// map) and one pass of its loop (TRUE when it rendered); for tests too.
void T_CHART_3D_vStart(void);
BOOLEAN T_CHART_3D_bPass(void);
// Mail of the task's mailbox, and the handling of one changed item.
void T_CHART_3D_vDrainMailbox(void);
void T_CHART_3D_vHandleNewData(FOURCHARID id);

// Initialises the image toolkit of the 3D chart and the photo overlays
// (once, from the platform set-up), and releases it.
void T_CHART_3D_vInitImageToolkit(void);
void T_CHART_3D_vShutdownImageToolkit(void);
// TRUE once the image toolkit is initialised.
BOOLEAN T_CHART_3D_bImageToolkitReady(void);

// Freezes (TRUE) or releases the 3D layer; waits until the task took the
// request. Nothing happens while the task is not running.
void T_CHART_3D_vToggleDisplayUpdateFreeze(BOOLEAN bFreeze);

// Draw routine of a bird's-eye pane: the last 3D frame while 3D applies
// ("IBP3" TRUE), the loading screen until there is one of the pane's
// width, else the perspective view ("IBP3" FALSE).
void T_CHART_3D_vDrawSummit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
// The "Loading Charts" screen in the window.
void T_CHART_3D_vChartLoading(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);

// State for tests and the log.
U32 T_CHART_3D_u32FramesRendered(void);
BOOLEAN T_CHART_3D_b3DDataAvailable(void);
BOOLEAN T_CHART_3D_bFrozen(void);
PRIORITY T_CHART_3D_TaskPriority(void);
PRIORITY T_CHART_3D_CurrentPriority(void);
