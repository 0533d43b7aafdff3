// The NMEA task told a new system state, as the database's notice tells it.
#pragma once

#include "common/datadict.h"
#include "common/db_msg.h"
#include "kernel/l_cmdid.h"
#include "nmea/t_nmea.h"

inline void FUZZ_vNmeaState(S32 s32State) {
  MESSAGE_NEW_DATA m{};
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = FCID("CCST");
  m.dbValue.s32Val = s32State;
  m.bValid = TRUE;
  T_NMEA_vHandleMessage(&m.Header);
}
