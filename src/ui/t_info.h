// Task body of INFOTASK, and the info task's services to the view task.
#pragma once

#include "graphics/u_view.h"

void T_INFO_vMain(void);
// One byte of an alpha vector, chosen by the colour palette ("SPAL"): bits 8
// to 15 for palette 2, bits 16 to 23 for palette 3, bits 0 to 7 otherwise.
U8 T_INFO_u8ConvertAlphaVector(U32 u32AlphaVector);
// The room the instrumentation row takes under a sonar window of the
// current view: 105 pixels or 0.
U32 T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_WINDOW_TYPE eSplit);
