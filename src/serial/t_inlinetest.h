// Task body of INLINETESTTASK.
#pragma once

void T_INLINETEST_vMain(void);
