// The NVRAM task (task 14, mailbox M_NVRAM, directory item "TNVR"): loads
// saved settings at start, saves header items at once and changed settings
// every 10 minutes, on request and at shutdown.
#pragma once

#include "common/datadict.h"
#include "common/nvr_msg.h"

void T_NVRAM_vMain(void);
void T_NVRAM_vInitHardware(void);
void T_NVRAM_vHandleDataSave(void);
// Row (0..19) of a unit-header id, 0xFFFFFFFF for other ids.
U32 T_NVRAM_u32FetchItemNumber(FOURCHARID id);

// Period of the save timer, milliseconds.
constexpr U32 T_NVRAM_SAVE_PERIOD_MS = 600000;
