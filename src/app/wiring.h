// The program's wiring: where a lower floor of the house must call a higher
// one, the lower one offers a hook and the program sets it here, once, before
// any task starts. The unit's main calls it; so does every test, benchmark
// and fuzz program (through their task table), so that all of them run the
// code wired the same way.
#pragma once

void APP_WIRING_vConnect(void);
