// ETHERNETTASK: nothing to do yet; every message is taken and disposed of.
// The address test serves the tasks that use the network.
#include "network/t_ethernet.h"

#include <net/if.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/datadict.h"
#include "common/gsocket.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "platform/dd_netif.h"
#include "system/h_database.h"

E_SYSTEM_DATA_MODE g_eSystemDataMode = e_SystemStandaloneMode;

namespace {

// The interface flags, FALSE when the interface cannot be asked.
bool InterfaceFlags(const char* pcName, short* pFlags) {
  if (!pcName[0]) return false;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ifreq ifr;
  memset(&ifr, 0, sizeof ifr);
  strncpy(ifr.ifr_name, pcName, IFNAMSIZ - 1);
  const bool ok = ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
  close(fd);
  if (ok) *pFlags = ifr.ifr_flags;
  return ok;
}

}  // namespace

void T_ETHERNET_vMain(void) {
  L_MBOX_vDiscardForever(M_ETHERNET);
}

BOOLEAN T_ETHERNET_bGetLocalAddress(U32* pu32Address) {
  return GSOCKET_bGetLocalAddress(pu32Address, DD_NETIF_pcName()) ||
         (DD_NETIF_pcAlias()[0] && GSOCKET_bGetLocalAddress(pu32Address, DD_NETIF_pcAlias()));
}

BOOLEAN T_ETHERNET_bIsAddressReady(void) {
  short flags = 0;
  BOOLEAN bReady = FALSE;
  if (InterfaceFlags(DD_NETIF_pcName(), &flags) || InterfaceFlags(DD_NETIF_pcAlias(), &flags)) {
    U32 address = 0;
    if ((flags & IFF_RUNNING) && T_ETHERNET_bGetLocalAddress(&address)) {
      bReady = TRUE;
      g_eSystemDataMode = e_SystemNetworkMode;
    }
  }
  H_DATABASE_bUpdateValueBoolean(FCID("IERD"), bReady, P_NORMAL);
  return bReady;
}
