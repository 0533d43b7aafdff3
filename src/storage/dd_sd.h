// The two SD card slots, mounted on "/mnt/mmc0" and "/mnt/mmc1".
#pragma once

#include "kernel/l_types.h"

enum SD_CARD_TYPE : S32 { NO_CARD_PRESENT = 0, SD_CARD_PRESENT = 1 };

constexpr int DD_SD_NUM_SLOTS = 2;

// Sets up both slots as empty and read-only (once per process).
void DD_SD_vInit(void);
// The state of a slot (NO_CARD_PRESENT for a bad slot).
SD_CARD_TYPE DD_SD_eCardType(int nSlot);
