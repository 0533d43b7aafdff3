// GPS sharing between units, least form: no unit has registered for this
// unit's sentences yet, so nothing is sent.
#include "nmea/t_nmea.h"

BOOLEAN T_NMEA_bSendToNetworkDestinations(const char* pcSentence, GPS_SOURCE_ID eSourceID) {
  (void)pcSentence;
  (void)eSourceID;
  return FALSE;
}

BOOLEAN T_NMEA_bAnyNetworkDestination(void) { return FALSE; }
