// Task body of NAVTASK, and what other subsystems ask of the navigation task.
#pragma once

#include "graphics/u_view.h"

void T_NAV_vMain(void);
// TRUE for the two bird's-eye chart views (23 and 25); UNKNOWN_VIEW (-3)
// asks for the current view first. No side effects.
BOOLEAN T_NAV_bIsMyBirdsEyeView(LAYER_ID eView);
// Removes the navigation task's snapshot preview (layer
// SNAPSHOT_PREVIEW_LAYER and its buffers) when one is shown; otherwise does
// nothing. Called before the view changes.
void T_NAV_vUnRegisterSnapshotPreviewLayer(void);
