// The view key task (VIEWKEYTASK, mailbox M_VIEWKEY, directory item "TVKY"):
// the VIEW key steps to the next selectable view and EXIT to the previous
// one; the first CMD_ID_RUN_SYSTEM chooses the start view; at shutdown the
// current view is saved to "SVEW" in the normal, playback and simulation
// states.
#pragma once

#include "graphics/u_view.h"
#include "kernel/l_mbox.h"

void T_VIEWKEY_vMain(void);

// ---- The task's own steps (also run by tests on their thread) -------------

// Publishes "TVKY" (fatal when another task holds it).
void T_VIEWKEY_vInit(void);
// Handles one mailbox message (the caller disposes of it).
void T_VIEWKEY_vHandleMessage(GENERIC_MESSAGE* pMsg);
// "CVEW"; fatal when it does not exist or is not valid.
LAYER_ID T_VIEWKEY_layerFetchCurrentBackgroundLayer(void);
// The EXIT key's rule: the previous selectable view becomes current.
void T_VIEWKEY_vSetPriorBackgroundLayer(void);
