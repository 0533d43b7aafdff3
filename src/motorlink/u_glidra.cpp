// Motor actions posted to the trolling-motor link task.
#include "motorlink/u_glidra.h"

#include <cstring>

#include "kernel/l_gen.h"
#include "system/u_client.h"

namespace {

void vPost(GLIDRA_CMD eCmd) {
  auto* pMsg = static_cast<GLIDRA_DATA_MSG*>(H_MEMORY_pvMallocNoWait(sizeof(GLIDRA_DATA_MSG)));
  if (pMsg == nullptr) return;
  memset(pMsg, 0, sizeof *pMsg);
  pMsg->msg.Cmd = CMD_ID_GLIDRA;
  pMsg->eGlidraCmd = eCmd;
  U_CLIENT_bPost(M_GLIDRA, pMsg, 3);
}

}  // namespace

void U_GLIDRA_vStowMotor(void) { vPost(GL_CMD_STOW_MOTOR); }
void U_GLIDRA_vDeployMotor(void) { vPost(GL_CMD_DEPLOY_MOTOR); }
void U_GLIDRA_vPauseMotor(void) { vPost(GL_CMD_PAUSE_MOTOR); }
