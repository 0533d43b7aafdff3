// The NMEA task as far as navigation needs it: entering the simulation or
// shop state tells the navigation task, once, that positions will come.
#include <gtest/gtest.h>

#include <cstring>

#include "kernel/l_cmdid.h"
#include "nmea/t_nmea.h"
#include "pelvar_task_test.h"

namespace {

bool Signalled() { return L_SEMA_WaitTicks(SEMA_GPS_DETECTED, 0) == 0; }

void State(S32 s) {
  MESSAGE_NEW_DATA m{};
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = FCID("CCST");
  m.dbValue.s32Val = s;
  m.bValid = TRUE;
  T_NMEA_vHandleMessage(&m.Header);
}

}  // namespace

using NmeaTask = PelvarDatabaseTest;

TEST_F(NmeaTask, SimulationOrShopStateReportsAGpsOnce) {
  L_SEMA_SetPending(SEMA_GPS_DETECTED);
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  T_NMEA_vInit();
  EXPECT_FALSE(Signalled());
  // The subscription to "CCST" is the task's.
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_SIMULATION, P_NORMAL);
  RTXCMSG* p = L_MBOX_Receive(M_NMEA);
  ASSERT_NE(p, nullptr);
  T_NMEA_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(p));
  H_MEMORY_vDumpMail(p);
  EXPECT_TRUE(Signalled());
  State(STATE_POINT_OF_SALE);
  State(STATE_SIMULATION);
  EXPECT_FALSE(Signalled()) << "once";
}
