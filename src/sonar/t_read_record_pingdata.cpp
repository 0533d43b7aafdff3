// The recorded-ping reader task: one step of recorded-ping input after
// another, for the life of the process (idle outside playback).
#include "sonar/t_read_record_pingdata.h"

#include "sonar/t_n_ping.h"

void T_READ_RECORD_PINGDATA_vMain(void) {
  for (;;) T_N_PING_vRecordPlayback();
}
