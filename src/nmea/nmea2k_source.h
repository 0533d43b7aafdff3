// The list of NMEA 2000 data sources.
#pragma once

#include "kernel/l_types.h"

// Prepares the list of NMEA 2000 data sources (once, at the view task's
// start). The gateway sources are not built yet: the list stays empty; TRUE.
BOOLEAN NMEA2kSource_bInit(void);
