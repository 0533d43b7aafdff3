// The transducer selection.
#pragma once

#include "kernel/l_types.h"

// TRUE when the selected transducer ("SSTS") is the unit's default one
// ("SSTD"; 10 when that is unknown), or when no selection is known.
BOOLEAN S_TRANSDUCER_bIsDefaultTransducer(void);

// The sonar source kinds of an element selection mask.
constexpr U32 SONAR_SOURCE_2D = 0;
constexpr U32 SONAR_SOURCE_DOWN_IMAGING = 1;
constexpr U32 SONAR_SOURCE_SIDE_IMAGING = 2;
constexpr U32 SONAR_SOURCE_360 = 3;
// The bit of the source kind in the low byte of the mask (2D 0x1, down
// imaging 0x2, side imaging 0x4, 360 0x8); 0 for any other kind.
U32 S_TRANSDUCER_u32GetElementBit(U32 u32Mask, U32 u32Source);
