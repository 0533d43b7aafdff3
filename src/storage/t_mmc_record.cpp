// Sonar recording to a card: not available on this unit yet.
#include "kernel/l_log.h"
#include "storage/t_mmc.h"

BOOLEAN T_MMC_bOpenSonarMMCFiles(void) {
  log_me("mmc: sonar recording is not available");
  return FALSE;
}

void T_MMC_vSaveRawDataToMMC(const struct tagPING_DESCRIPTOR* pPing) { (void)pPing; }

void T_MMC_vCloseSonarMMCFiles(U32 u32Reason) { (void)u32Reason; }

