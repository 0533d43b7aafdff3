// Task body of BTREMOTETASK.
#pragma once

void T_BTREMOTE_vMain(void);
