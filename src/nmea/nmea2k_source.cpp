// The list of NMEA 2000 data sources (least form).
#include "nmea/nmea2k_source.h"

BOOLEAN NMEA2kSource_bInit(void) { return TRUE; }
