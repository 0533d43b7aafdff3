// Transducer selection.
#include "sonar/s_transducer.h"

#include "common/datadict.h"
#include "system/h_database.h"

BOOLEAN S_TRANSDUCER_bIsDefaultTransducer(void) {
  U32 selected = 0;
  U32 unitDefault = 0;
  if (!H_DATABASE_bFetchU32(FCID("SSTS"), &selected, nullptr, nullptr)) return TRUE;
  if (!H_DATABASE_bFetchU32(FCID("SSTD"), &unitDefault, nullptr, nullptr)) return selected == 10;
  return selected == unitDefault;
}

U32 S_TRANSDUCER_u32GetElementBit(U32 u32Mask, U32 u32Source) {
  if (u32Source > SONAR_SOURCE_360) return 0;
  return u32Mask & (1u << u32Source);
}
