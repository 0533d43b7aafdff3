// The registration a task posts to the segmented multicast receiver.
#include "common/sudp_msg.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>

#include "kernel/h_memory.h"
#include "kernel/l_gen.h"

namespace {

constexpr const char* NO_GROUP = "0.0.0.0";
constexpr PRIORITY REQUEST_PRIORITY = 3;

}  // namespace

BOOLEAN T_SUDP_IN_bRequest(BOOLEAN bRegister, U16 u16Port, MBOX mbox, BOOLEAN bRaw, BOOLEAN bMultiPacket,
                           U32 u32Group, U32 u32Server) {
  // The no-wait allocation makes a shortage of memory a FALSE return, not a delay for the calling
  // task.
  auto* m = static_cast<MSG_SUDP_IN_REGISTER*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_SUDP_IN_REGISTER)));
  if (!m) return FALSE;
  memset(m, 0, sizeof *m);
  m->header.Cmd = CMD_ID_SUDP_IN_REGISTER;
  m->doRegister = bRegister ? 1 : 0;
  m->port = u16Port;
  m->mailBox = static_cast<unsigned>(mbox);
  m->isRaw = bRaw ? 1 : 0;
  m->isMultiPacket = bMultiPacket ? 1 : 0;
  in_addr group = {};
  group.s_addr = u32Group;
  // The receiver reads text beginning with '0' as no group, so a zero group, or one that cannot be
  // written out, becomes NO_GROUP.
  if (!u32Group || !inet_ntop(AF_INET, &group, m->mcastAddress, sizeof m->mcastAddress))
    snprintf(m->mcastAddress, sizeof m->mcastAddress, "%s", NO_GROUP);
  m->u32Server = u32Server;
  // After a successful send the block is the receiver's and must not be touched here; after a
  // failed one it is still ours to free.
  if (L_MBOX_Send(M_SUDPIN, m, REQUEST_PRIORITY, 0) != lsSUCCESS) {
    H_MEMORY_vFree(m);
    return FALSE;
  }
  return TRUE;
}
