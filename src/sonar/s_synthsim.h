// The sonar simulator: in simulation every ping comes from the recorded
// simulation file "SONARSIM/HDFK.SON" of the base directory, in the order of
// its index "SONARSIM/HDFK.IDX" (32-bit big-endian offsets), over again at
// the end. A record (sonar/s_lake.h) with a beam above 3 or more than 55,000
// samples, or cut short, is skipped with a log line; when a whole round of
// the index holds no good record the simulator stops with a log line.
#pragma once

#include "kernel/l_types.h"
#include "sonar/u_ping.h"

// With a ping: fills it from the next record (its beam, transmit values and
// samples; the position from "ILAT"/"ILON"); the ping is left as it was when
// the files are missing or the simulator stopped. Returns 0.
// With nullptr: the simulated lake's depth in metres on beam 1 now.
// Runs on the ping task only.
float S_SYNTHSIM_fSynthesizeReturn(PING_DESCRIPTOR* pPing);

// Closes the files and forgets the position: the next call opens them again.
void S_SYNTHSIM_vClose(void);

// The folder and files, relative to the base directory.
#define S_SYNTHSIM_DATA_FILE "SONARSIM/HDFK.SON"
#define S_SYNTHSIM_INDEX_FILE "SONARSIM/HDFK.IDX"
