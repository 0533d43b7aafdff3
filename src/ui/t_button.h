// Task body of BUTTONTASK.
#pragma once

void T_BUTTON_vMain(void);
