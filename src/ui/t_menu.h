// Task body of MENUTASK.
#pragma once

void T_MENU_vMain(void);
