// The unit's SLP service agent. Once the unit's interface has an address
// it listens on the SLP port of that address and, on the same interface, on
// the multicast group 239.255.255.253, and answers every request with
// SERVICE_nAnswer (common/service.h). Malformed datagrams are dropped.
//
// The agent is a service thread of its own, outside the task table:
// SLPDTASK starts it and ends itself.
#pragma once

#include "kernel/l_types.h"

void T_SLPD_vMain(void);
// Starts the agent's thread (once; later calls do nothing).
void T_SLPD_vStartAgent(void);

// The agent's sockets on the unit's address (network order) and the SLP
// port; FALSE when they could not be opened (then both are closed).
BOOLEAN T_SLPD_bOpen(U32 u32OwnAddress, int* pnUnicast, int* pnMulticast);
// Waits at most nWaitMs for one request on either socket and answers it;
// TRUE when one was answered.
BOOLEAN T_SLPD_bServeOnce(int nUnicast, int nMulticast, U32 u32OwnAddress, int nWaitMs);
