// Task body of ETHUPDATERTASK.
#pragma once

void T_ETH_UPDATER_vMain(void);
