// The transducer selection.
#pragma once

#include "kernel/l_types.h"

// TRUE when the selected transducer ("SSTS") is the unit's default one
// ("SSTD"; 10 when that is unknown), or when no selection is known.
BOOLEAN S_TRANSDUCER_bIsDefaultTransducer(void);
