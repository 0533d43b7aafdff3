// Network destinations: a fixed table of 20 gmsg addresses with a user word
// each, the peers a task sends its data to. A table belongs to the task that
// made it (no lock).
#pragma once

#include "common/gmsg.h"

constexpr int U_NETWORKDEST_SLOTS = 20;
constexpr U32 U_NETWORKDEST_ANY_USER_DATA = 0xFFFFFFFFu;

typedef struct {
  GMSG_ADDRESS slot[U_NETWORKDEST_SLOTS];  // free: socket type, address 0, port 0
  U32 userData[U_NETWORKDEST_SLOTS];
} NetworkDestinationsType;

// A new table with every slot free; NULL when memory is short.
void* U_NETWORKDEST_pvNew(void);
void U_NETWORKDEST_pvFree(void* pThis);
// Adds (bRegister TRUE: an equal address with the same user word is already
// there; else the first free slot; FALSE when full) or removes (the first
// equal address with the same user word, or with any when u32UserData is
// 0xFFFFFFFF; FALSE when none matched) a destination.
BOOLEAN U_NETWORKDEST_bRegisterNetworkDestination(void* pThis, const GMSG_ADDRESS* pMsgAddress, BOOLEAN bRegister,
                                                  U32 u32UserData);
// From slot *index on, the next used slot: its address, its user word in
// *pu32UserData, *index set past it; NULL when none is left.
const GMSG_ADDRESS* U_NETWORKDEST_gapNext(void* pThis, U32* index, U32* pu32UserData);
// The user word of the first slot with that IPv4 address (network order);
// *pu32UserData unchanged when none has it.
void U_NETWORKDEST_vFindUserData(void* pThis, U32 u32ClientIP, U32* pu32UserData);
// TRUE when some slot holds that IPv4 address (network order).
BOOLEAN U_NETWORKDEST_bHasAddress(void* pThis, U32 u32ClientIP);
