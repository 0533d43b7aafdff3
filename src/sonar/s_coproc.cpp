// Coprocessor command records.
#include "sonar/s_coproc.h"

#include <string.h>

void S_COPROC_vCopyAndConvertEndianTxSequence(const TX_SEQUENCE* pSrc, TX_SEQUENCE* pDest) {
  if (!pSrc || !pDest || pSrc == pDest) return;
  memcpy(pDest, pSrc, sizeof *pDest);
}
