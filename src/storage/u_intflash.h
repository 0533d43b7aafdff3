// The internal flash (IntFlash) chart image: which image the unit carries,
// told by the signature file "intflash.sig" at the root of the flash device
// ("mvn" unit 0 is the base directory, other units its folders "data<n>").
#pragma once

#include "kernel/l_types.h"

typedef enum : S32 {
  INTFLASH_STATE_BLANK = 1,       // no signature file
  INTFLASH_STATE_INCOMPLETE = 2,  // a signature file naming no known image
  INTFLASH_STATE_CHARTAQ = 3,
  INTFLASH_STATE_NVB = 4,
  INTFLASH_STATE_ISOLUME = 5      // the contour chart image
} INTFLASH_STATE;

// The state of the device unit's image, read on the first call for the unit
// and then remembered for the process (units 0 to 9; a higher unit is read
// at every call).
INTFLASH_STATE U_INTFLASH_eGetIntflashState(U32 u32Unit);
// A short English name of the state; "IntFlash Blank" for any value outside
// 2 to 5.
const char* U_INTFLASH_pcGetIntflashStateText(INTFLASH_STATE eState);
