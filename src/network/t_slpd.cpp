#include "network/t_slpd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "common/service.h"
#include "common/slp.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_task.h"
#include "network/t_ethernet.h"
#include "kernel/h_memory.h"

namespace {

int nUdpSocket(U32 u32BindAddress, U16 u16Port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = u32BindAddress;
  sa.sin_port = htons(u16Port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void vDrainMailbox(void) {
  while (RTXCMSG* msg = L_MBOX_Receive(M_SLPD)) H_MEMORY_vDumpMail(msg);
}

}  // namespace

BOOLEAN T_SLPD_bOpen(U32 u32OwnAddress, int* pnUnicast, int* pnMulticast) {
  const U16 port = SERVICE_u16SlpPort();
  in_addr group{};
  inet_pton(AF_INET, SLP_MULTICAST_GROUP, &group);
  *pnUnicast = nUdpSocket(u32OwnAddress, port);
  // Bound to the group address: only datagrams to the group arrive here, and
  // only from the interface that joined it.
  *pnMulticast = nUdpSocket(group.s_addr, port);
  bool ok = *pnUnicast >= 0 && *pnMulticast >= 0;
  if (ok) {
    ip_mreq mreq{};
    mreq.imr_multiaddr = group;
    mreq.imr_interface.s_addr = u32OwnAddress;
    const int zero = 0;
    ok = setsockopt(*pnMulticast, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) == 0 &&
         setsockopt(*pnMulticast, IPPROTO_IP, IP_MULTICAST_ALL, &zero, sizeof zero) == 0;
  }
  if (!ok) {
    log_me("T_SLPD: cannot listen on port %u: %s", port, strerror(errno));
    if (*pnUnicast >= 0) close(*pnUnicast);
    if (*pnMulticast >= 0) close(*pnMulticast);
    *pnUnicast = *pnMulticast = -1;
    return FALSE;
  }
  return TRUE;
}

BOOLEAN T_SLPD_bServeOnce(int nUnicast, int nMulticast, U32 u32OwnAddress, int nWaitMs) {
  pollfd p[2] = {{nUnicast, POLLIN, 0}, {nMulticast, POLLIN, 0}};
  if (poll(p, 2, nWaitMs) <= 0) return FALSE;
  for (int i = 0; i < 2; ++i) {
    if (!(p[i].revents & POLLIN)) continue;
    U8 request[SLP_MAX_DATAGRAM * 4];
    U8 reply[SLP_MAX_DATAGRAM];
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    const ssize_t n = recvfrom(p[i].fd, request, sizeof request, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                               &fromLen);
    if (n <= 0) continue;
    const size_t len = SERVICE_nAnswer(request, static_cast<size_t>(n), u32OwnAddress, i == 1 ? TRUE : FALSE, reply,
                                       sizeof reply);
    if (len == 0) continue;
    // The answer leaves from the unit's own address to the asker.
    sendto(nUnicast, reply, len, 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
    return TRUE;
  }
  return FALSE;
}

namespace {

// The agent: answers on the unit's address while it has one, and opens its
// sockets afresh when the address changes.
void vAgent(void) {
  U32 own = 0;
  int unicast = -1, multicast = -1;
  for (;;) {
    U32 now = 0;
    const bool bHave = T_ETHERNET_bGetLocalAddress(&now) != FALSE;
    if (unicast >= 0 && (!bHave || now != own)) {
      close(unicast);
      close(multicast);
      unicast = multicast = -1;
    }
    if (unicast < 0) {
      if (bHave && T_SLPD_bOpen(now, &unicast, &multicast)) {
        own = now;
        log_me("T_SLPD: service agent on port %u", SERVICE_u16SlpPort());
      } else {
        std::this_thread::sleep_for(std::chrono::seconds(1));
      }
      continue;
    }
    // Requests wake it at once; the address is looked at again every second.
    T_SLPD_bServeOnce(unicast, multicast, own, 1000);
  }
}

}  // namespace

void T_SLPD_vStartAgent(void) {
  static std::once_flag s_once;
  std::call_once(s_once, [] { std::thread(vAgent).detach(); });
}

void T_SLPD_vMain(void) {
  // The agent is a service thread of its own; the task has nothing to do.
  T_SLPD_vStartAgent();
  vDrainMailbox();
  L_TASK_Terminate(0);
}
