// The NVRAM task (task 14, mailbox M_NVRAM, directory item "TNVR"): loads
// saved settings at start, saves header items at once, and changed settings
// T_NVRAM_SAVE_AFTER_CHANGE_MS after the last change a person made, every
// minute (the trip log and other running values), on request and at
// shutdown. A boat's battery switch cuts the power without warning: these
// figures bound what such a cut can lose.
#pragma once

#include "common/datadict.h"
#include "common/nvr_msg.h"

void T_NVRAM_vMain(void);
void T_NVRAM_vInitHardware(void);
void T_NVRAM_vHandleDataSave(void);
// Row (0..19) of a unit-header id, 0xFFFFFFFF for other ids.
U32 T_NVRAM_u32FetchItemNumber(FOURCHARID id);

// Period of the save timer, milliseconds.
constexpr U32 T_NVRAM_SAVE_PERIOD_MS = 60000;
// A person's changes are saved this long after the last of them, in one
// save pass however many there were.
constexpr U32 T_NVRAM_SAVE_AFTER_CHANGE_MS = 10000;
// A person may have changed a setting (a key was pressed or released); any
// thread. The save pass follows T_NVRAM_SAVE_AFTER_CHANGE_MS after the last call.
void T_NVRAM_vPersonChanged(void);
// Milliseconds until the debounced save pass, -1 when none is due.
S64 T_NVRAM_s64SaveDueInMs(void);
