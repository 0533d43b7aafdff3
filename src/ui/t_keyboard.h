// Task body of KBDTASK.
#pragma once

void T_KEYBOARD_vMain(void);
