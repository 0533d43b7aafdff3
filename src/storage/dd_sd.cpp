// SD card slots: both start empty. Cards are taken in by the card task's
// hot-plug handling.
#include "storage/dd_sd.h"

#include <sys/stat.h>

#include <mutex>

#include "platform/dd_board.h"

namespace {

struct SD_SLOT {
  const char* pcHostName;
  const char* pcMountPoint;
  SD_CARD_TYPE eType;
  BOOLEAN bReadOnly;
};

SD_SLOT s_slots[DD_SD_NUM_SLOTS] = {{"mmc0", "/mnt/mmc0", NO_CARD_PRESENT, TRUE},
                                    {"mmc2", "/mnt/mmc1", NO_CARD_PRESENT, TRUE}};
std::once_flag s_once;

}  // namespace

void DD_SD_vInit(void) {
  std::call_once(s_once, [] {
    for (SD_SLOT& s : s_slots) {
      s.eType = NO_CARD_PRESENT;
      s.bReadOnly = TRUE;
    }
  });
}

SD_CARD_TYPE DD_SD_eCardType(int nSlot) {
  return nSlot >= 0 && nSlot < DD_SD_NUM_SLOTS ? s_slots[nSlot].eType : NO_CARD_PRESENT;
}

CARD_PRESENT DD_SD_eReadCardType(U32 u32Slot) {
  if (u32Slot >= (U32)DD_SD_NUM_SLOTS) return NO_CARD_PRESENT;
  struct stat st;
  const std::string path = DD_BOARD_sPath(s_slots[u32Slot].pcMountPoint);
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? SD_CARD_PRESENT : NO_CARD_PRESENT;
}
