// The two SD card slots, mounted on "/mnt/mmc0" and "/mnt/mmc1".
#pragma once

#include "kernel/l_types.h"

// The card type of a slot; MMC, SD, HCSD and chart cards can hold charts.
enum CARD_PRESENT : S32 {
  NO_CARD_PRESENT = 1,
  MMC_CARD_PRESENT = 2,
  SD_CARD_PRESENT = 3,
  HCSD_CARD_PRESENT = 4,
  CARD_ERROR = 5,
  CHART_CARD_PRESENT = 6
};
typedef CARD_PRESENT SD_CARD_TYPE;

constexpr int DD_SD_NUM_SLOTS = 2;

// Sets up both slots as empty and read-only (once per process).
void DD_SD_vInit(void);
// The state of a slot (NO_CARD_PRESENT for a bad slot).
SD_CARD_TYPE DD_SD_eCardType(int nSlot);
// The type of the card in a slot as the chart application reads it: a card
// is a folder at the slot's mount point under the board root, so
// SD_CARD_PRESENT while that folder is there, else NO_CARD_PRESENT (also
// for a bad slot).
CARD_PRESENT DD_SD_eReadCardType(U32 u32Slot);
