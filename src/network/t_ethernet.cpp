// ETHERNETTASK: nothing to do yet; every message is taken and disposed of.
// The address test serves the tasks that use the network.
#include "network/t_ethernet.h"

#include <net/if.h>

#include <initializer_list>

#include "common/datadict.h"
#include "common/gsocket.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "platform/dd_netif.h"
#include "system/h_database.h"

E_SYSTEM_DATA_MODE g_eSystemDataMode = e_SystemStandaloneMode;

void T_ETHERNET_vMain(void) {
  L_MBOX_vDiscardForever(M_ETHERNET);
}

BOOLEAN T_ETHERNET_bGetLocalAddress(U32* pu32Address) {
  return GSOCKET_bGetLocalAddress(pu32Address, DD_NETIF_pcName()) ||
         GSOCKET_bGetLocalAddress(pu32Address, DD_NETIF_pcAlias());
}

BOOLEAN T_ETHERNET_bSameSubnet(U32 u32Peer, U32 u32Local, U32 u32Netmask) {
  return u32Peer != 0 && u32Local != 0 && (u32Peer & u32Netmask) == (u32Local & u32Netmask);
}

BOOLEAN T_ETHERNET_bGetSubnet(U32* pu32Local, U32* pu32Netmask) {
  for (const char* name : {DD_NETIF_pcName(), DD_NETIF_pcAlias()}) {
    if (GSOCKET_bGetLocalAddress(pu32Local, name)) return GSOCKET_bGetNetmask(pu32Netmask, name);
  }
  return FALSE;
}

BOOLEAN T_ETHERNET_bIsAddressReady(void) {
  short flags = 0;
  BOOLEAN bReady = FALSE;
  if (GSOCKET_bGetInterfaceFlags(&flags, DD_NETIF_pcName()) || GSOCKET_bGetInterfaceFlags(&flags, DD_NETIF_pcAlias())) {
    U32 address = 0;
    if ((flags & IFF_RUNNING) && T_ETHERNET_bGetLocalAddress(&address)) {
      bReady = TRUE;
      g_eSystemDataMode = e_SystemNetworkMode;
    }
  }
  H_DATABASE_bUpdateValueBoolean(FCID("IERD"), bReady, P_NORMAL);
  return bReady;
}
