// NMEATASK: no serial port is read yet. It only tells the navigation task
// when the unit enters a simulation state, where the simulated boat stands
// in for a GPS; every other message is released unhandled.
#include "nmea/t_nmea.h"

#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "system/h_database.h"
#include "system/h_memory.h"

namespace {

constexpr FOURCHARID FCID_CCST = FCID("CCST");
bool s_bGpsReported = false;  // the task's thread only

void vCheckState(S32 s32State) {
  if (s_bGpsReported || (s32State != STATE_SIMULATION && s32State != STATE_POINT_OF_SALE)) return;
  s_bGpsReported = true;
  L_SEMA_Signal(SEMA_GPS_DETECTED);
}

}  // namespace

void T_NMEA_vInit(void) {
  H_DATABASE_bRegisterForDataWithConditions(FCID_CCST, M_NMEA, TRUE, FALSE, FALSE);
  S32 s32State = 0;
  BOOLEAN bValid = FALSE;
  if (H_DATABASE_bFetchS32(FCID_CCST, &s32State, &bValid, nullptr) && bValid) vCheckState(s32State);
}

void T_NMEA_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  if (pMsg->Cmd != CMD_ID_NEW_DATA) return;
  const auto* p = reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg);
  if (p->FourCharId == FCID_CCST && p->bValid) vCheckState(p->dbValue.s32Val);
}

void T_NMEA_vMain(void) {
  T_NMEA_vInit();
  for (;;) {
    L_SEMA_Wait(SEMA_MBOX_NMEA);
    while (RTXCMSG* p = L_MBOX_Receive(M_NMEA)) {
      T_NMEA_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(p));
      H_MEMORY_vDumpMail(p);
    }
  }
}
