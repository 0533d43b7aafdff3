/*
 * Keeps a task's peers in one heap block, where a slot's own address shows whether it is in use,
 * so no count is stored. Registration fills the lowest free slot and removal zeroes one in place,
 * so walks and searches must skip gaps.
 */
#include "common/u_networkdest.h"

#include <cstring>

#include "kernel/h_memory.h"

namespace {

bool bFree(const GMSG_ADDRESS& a) {
  return a.MsgAddressType == GMSG_ADDRESS_SOCKET && a.u.Socket.u32Address == 0 && a.u.Socket.u32Port == 0;
}

NetworkDestinationsType* Table(void* p) { return static_cast<NetworkDestinationsType*>(p); }

}  // namespace

void* U_NETWORKDEST_pvNew(void) {
  auto* t = static_cast<NetworkDestinationsType*>(H_MEMORY_pvMallocNoWait(sizeof(NetworkDestinationsType)));
  // Zero bytes have to read as a free slot, which relies on GMSG_ADDRESS_SOCKET being 0.
  if (t) memset(static_cast<void*>(t), 0, sizeof *t);
  return t;
}

void U_NETWORKDEST_pvFree(void* pThis) {
  if (pThis) H_MEMORY_vFree(pThis);
}

BOOLEAN U_NETWORKDEST_bRegisterNetworkDestination(void* pThis, const GMSG_ADDRESS* pMsgAddress, BOOLEAN bRegister,
                                                  U32 u32UserData) {
  NetworkDestinationsType* t = Table(pThis);
  if (!t || !pMsgAddress) return FALSE;
  if (bRegister) {
    // The whole table is searched for a duplicate before a slot is taken, because a removal may
    // have left a gap ahead of the match.
    for (int i = 0; i < U_NETWORKDEST_SLOTS; ++i)
      if (GMSG_bAddressEqual(&t->slot[i], pMsgAddress) && t->userData[i] == u32UserData) return TRUE;
    for (int i = 0; i < U_NETWORKDEST_SLOTS; ++i) {
      if (!bFree(t->slot[i])) continue;
      t->slot[i] = *pMsgAddress;
      t->userData[i] = u32UserData;
      return TRUE;
    }
    return FALSE;
  }
  for (int i = 0; i < U_NETWORKDEST_SLOTS; ++i) {
    if (bFree(t->slot[i]) || !GMSG_bAddressEqual(&t->slot[i], pMsgAddress)) continue;
    if (u32UserData != U_NETWORKDEST_ANY_USER_DATA && t->userData[i] != u32UserData) continue;
    // One call clears one slot: an address registered with two user words needs two removals.
    memset(&t->slot[i], 0, sizeof t->slot[i]);
    t->userData[i] = 0;
    return TRUE;
  }
  return FALSE;
}

const GMSG_ADDRESS* U_NETWORKDEST_gapNext(void* pThis, U32* index, U32* pu32UserData) {
  NetworkDestinationsType* t = Table(pThis);
  if (!t || !index) return nullptr;
  // Start with *index at 0. Entries do not move, so the one just returned may be removed during
  // the walk, though that zeroes the address the caller points to.
  for (U32 i = *index; i < (U32)U_NETWORKDEST_SLOTS; ++i) {
    if (bFree(t->slot[i])) continue;
    if (pu32UserData) *pu32UserData = t->userData[i];
    *index = i + 1;
    return &t->slot[i];
  }
  *index = U_NETWORKDEST_SLOTS;
  return nullptr;
}

void U_NETWORKDEST_vFindUserData(void* pThis, U32 u32ClientIP, U32* pu32UserData) {
  NetworkDestinationsType* t = Table(pThis);
  if (!t || !pu32UserData) return;
  for (int i = 0; i < U_NETWORKDEST_SLOTS; ++i) {
    if (!bFree(t->slot[i]) && t->slot[i].u.Socket.u32Address == u32ClientIP) {
      *pu32UserData = t->userData[i];
      return;
    }
  }
}

BOOLEAN U_NETWORKDEST_bHasAddress(void* pThis, U32 u32ClientIP) {
  NetworkDestinationsType* t = Table(pThis);
  // A used slot may hold address 0 with a non-zero port, so 0 is refused before the search.
  if (!t || u32ClientIP == 0) return FALSE;
  for (int i = 0; i < U_NETWORKDEST_SLOTS; ++i)
    if (!bFree(t->slot[i]) && t->slot[i].u.Socket.u32Address == u32ClientIP) return TRUE;
  return FALSE;
}
