// NMEA 0183 sentence input, least form: the parser takes nothing yet. The
// framer already hands it every sound sentence, so the port's sentence flag
// is all it keeps.
#include "nmea/t_nmea.h"

void T_NMEA_vParseSentence(char* sentence, NMEA_PORT_INFO* pPort) {
  if (sentence == nullptr || pPort == nullptr) return;
  pPort->bSentenceReceived = TRUE;
}
