// SUDPIN: the segmented multicast receiver. Ten receive slots, each a UDP
// socket bound to a port, with an optional multicast group and the mailbox
// its messages go to. Registrations (CMD_ID_SUDP_IN_REGISTER) open and
// release slots, found by group text first and by port second; a request
// that finds neither and no free slot is ignored. Each pass of the task
// tries pending group joins again, waits for datagrams or a request (at
// most 100 ms while a join is pending, a second otherwise), drains every
// readable socket without blocking, then takes every request from the
// mailbox. The slots belong to this task alone.
//
// A slot registered for a server (u32Server) takes only the datagrams
// whose source address, as recvfrom reports it, is that server: another
// unit on the group can neither add messages nor break one being
// reassembled. Nothing a datagram says stands in for that check.
//
// Reassembly: t_sudp_in_reassembly.cpp.
#include "network/t_sudp_in.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/u_gmsg.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_task.h"
#include "network/t_ethernet.h"
#include "network/t_sudp_out.h"
#include "kernel/h_memory.h"

// ---- The receive slots ------------------------------------------------------------

namespace {

constexpr const char* NO_GROUP = "0.0.0.0";
constexpr int RETRY_WAIT_MS = 100;   // a group join to try again, or no wake-up descriptor
constexpr int IDLE_WAIT_MS = 1000;  // otherwise: datagrams and requests wake the task
constexpr PRIORITY DELIVERY_PRIORITY = 3;

sudpReceiverContextType s_aContextArray[SUDP_IN_SLOTS];
U32 s_u32LocalAddress = 0;

bool bHasGroup(const char* pcGroup) { return pcGroup[0] != '0' && pcGroup[0] != 0; }

void vInitializeSlot(sudpReceiverContextType* c) {
  *c = sudpReceiverContextType{};
  c->readSocket = -1;
  c->s32Registered = -1;
  snprintf(c->mcastAddress, sizeof c->mcastAddress, "%s", NO_GROUP);
}

// Group texts compare over their whole 16 characters.
bool bSameGroup(const char* a, const char* b) { return strncmp(a, b, 16) == 0; }

void vDropMembership(sudpReceiverContextType* c) {
  log_me("T_SUDP_IN_s32DropMulticastMembership %.16s", c->mcastAddress);
  ip_mreq m = {};
  if (inet_pton(AF_INET, c->mcastAddress, &m.imr_multiaddr) != 1) return;
  m.imr_interface.s_addr = s_u32LocalAddress;
  // Memberships stack: drop until the system says there is none left
  // (bounded: a socket holds at most a few dozen).
  for (int i = 0; i < 64 && setsockopt(c->readSocket, IPPROTO_IP, IP_DROP_MEMBERSHIP, &m, sizeof m) == 0; i++) {
  }
}

// A join that failed is tried again on every pass; its tries are said once
// an episode (ten a second would drown the log), and so is its success.
S32 s32AddMembership(sudpReceiverContextType* c) {
  char key[48];
  snprintf(key, sizeof key, "T_SUDP_IN join %.16s", c->mcastAddress);
  const bool bQuiet = c->u32JoinFailures > 0;
  if (!bQuiet) log_me("T_SUDP_IN_s32AddMulticastMembership %.16s", c->mcastAddress);
  ip_mreq m = {};
  S32 result = -1;
  if (inet_pton(AF_INET, c->mcastAddress, &m.imr_multiaddr) == 1) {
    if (!bQuiet) vDropMembership(c);
    if (!bQuiet) log_me("T_SUDP_IN_s32AddMulticastMembership adding %.16s", c->mcastAddress);
    m.imr_interface.s_addr = s_u32LocalAddress;
    result = setsockopt(c->readSocket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) == 0 ? 0 : -1;
  }
  if (result == 0) {
    c->u32JoinFailures = 0;
    L_LOG_vRecovered(key);
  } else {
    c->u32JoinFailures++;
    L_LOG_bFailure(key, "T_SUDP_IN_s32AddMulticastMembership: %.16s not joined on port %d (errno %d), tried again every pass",
                   c->mcastAddress, c->port, errno);
  }
  return result;
}

void vReleaseSlot(sudpReceiverContextType* c) {
  if (c->readSocket >= 0) {
    if (bHasGroup(c->mcastAddress)) vDropMembership(c);
    close(c->readSocket);
  }
  T_SUDP_IN_vResetReassembly(&c->reassembly);
  vInitializeSlot(c);
}

int nCreateReceiveSocket(unsigned port) {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) return -1;
  // Two units on one host (tests, the loopback interface) each bind the
  // stream ports; every member of a group still gets each datagram.
  const int one = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(static_cast<U16>(port));
  const int rc = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  if (rc != 0) {
    log_me("ERROR T_SUDP_IN_s32CreateUDPReceiveSocket %u %d", port, errno);
    close(s);
    return -1;
  }
  return s;
}

void vRegister(const MSG_SUDP_IN_REGISTER* r, const char* pcGroup) {
  // "No group" names no slot: the port does.
  sudpReceiverContextType* slot = nullptr;
  for (sudpReceiverContextType& c : s_aContextArray)
    if (c.readSocket >= 0 && bHasGroup(pcGroup) && bSameGroup(c.mcastAddress, pcGroup)) {
      slot = &c;
      break;
    }
  if (slot) {
    // The group is held: it now serves this request's receiver and server.
    slot->mailBox = r->mailBox;
    slot->isRaw = r->isRaw;
    // No message is made of two servers' parts.
    if (slot->u32Server != r->u32Server) T_SUDP_IN_vResetReassembly(&slot->reassembly);
    slot->u32Server = r->u32Server;
    if (slot->s32Registered != 0) slot->s32Registered = s32AddMembership(slot);
    return;
  }
  for (sudpReceiverContextType& c : s_aContextArray)
    if (c.readSocket >= 0 && c.port == static_cast<int>(r->port)) {
      log_me("T_SUDP_IN_vHandleRegister: slot of %.16s port %u released for mailbox %u", c.mcastAddress, r->port,
             r->mailBox);
      vReleaseSlot(&c);
      break;
    }
  int n = 0;
  while (n < SUDP_IN_SLOTS && s_aContextArray[n].readSocket >= 0) n++;
  if (n == SUDP_IN_SLOTS) {
    log_me("T_SUDP_IN_vHandleRegister: no free slot for %.16s port %u mailbox %u: ignored", pcGroup, r->port,
           r->mailBox);
    return;
  }
  sudpReceiverContextType* c = &s_aContextArray[n];
  vInitializeSlot(c);
  const int s = nCreateReceiveSocket(r->port);
  if (s < 0) return;
  c->readSocket = s;
  c->port = static_cast<int>(r->port);
  c->mailBox = r->mailBox;
  c->isRaw = r->isRaw ? 1 : 0;
  c->isMultiPacket = r->isMultiPacket ? 1 : 0;
  c->u32Server = r->u32Server;
  memcpy(c->mcastAddress, pcGroup, sizeof c->mcastAddress);
  if (!bHasGroup(pcGroup)) return;  // the port's own and broadcast datagrams only
  log_me("T_SUDP_IN_vHandleRegister: slot %d group %.16s port %u mailbox %u", n, pcGroup, r->port, r->mailBox);
  c->s32Registered = s32AddMembership(c);
}

void vUnregister(const MSG_SUDP_IN_REGISTER* r, const char* pcGroup) {
  // "No group" names no slot: the port does.
  for (sudpReceiverContextType& c : s_aContextArray)
    if (c.readSocket >= 0 && bHasGroup(pcGroup) && bSameGroup(c.mcastAddress, pcGroup)) {
      log_me("T_SUDP_IN_vHandleRegister: %.16s port %u mailbox %u released", pcGroup, r->port, r->mailBox);
      vReleaseSlot(&c);
      return;
    }
  for (sudpReceiverContextType& c : s_aContextArray)
    if (c.readSocket >= 0 && c.port == static_cast<int>(r->port)) {
      vReleaseSlot(&c);
      return;
    }
}

void vSendRaw(const sudpReceiverContextType* c, U8* pu8Message, U32 u32Length) {
  auto* m = static_cast<MSG_SUDP_IN_RECEIVE*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_SUDP_IN_RECEIVE)));
  if (!m) {
    log_me("T_SUDP_IN_vSendRaw no memory!!");
    H_MEMORY_vFree(pu8Message);
    return;
  }
  memset(m, 0, sizeof *m);
  m->header.Cmd = CMD_ID_SUDP_IN_RECEIVE;
  m->cpMessageBody = pu8Message;
  m->u32MessageLength = u32Length;
  m->u32Port = static_cast<unsigned>(c->port);
  memcpy(m->mcastAddress, c->mcastAddress, sizeof m->mcastAddress);
  m->u32Server = c->u32Server;
  if (L_MBOX_Send(static_cast<MBOX>(c->mailBox), m, DELIVERY_PRIORITY, 0) != lsSUCCESS) {
    log_me("T_SUDP_IN_vSendRaw: mailbox %u refused a message of %u bytes", c->mailBox, u32Length);
    H_MEMORY_vFree(pu8Message);
    H_MEMORY_vFree(m);
  }
}

void vSendToGmsg(const sudpReceiverContextType* c, U8* pu8Message, U32 u32Length) {
  auto* m = static_cast<MSG_GMSG_NEW_MESSAGE_EXT*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_GMSG_NEW_MESSAGE_EXT)));
  if (!m) {
    log_me("T_SUDP_IN_vSendToGMSG no memory!!");
    H_MEMORY_vFree(pu8Message);
    return;
  }
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_GMSG_NEW_MESSAGE_EXT;
  m->Mailbox = static_cast<MBOX>(c->mailBox);
  m->cpMessageBody = pu8Message;
  m->u32MessageLength = u32Length;
  m->bIsRaw = FALSE;
  if (L_MBOX_Send(M_GMSG, m, DELIVERY_PRIORITY, 0) != lsSUCCESS) {
    log_me("T_SUDP_IN_vSendToGMSG: the gmsg mailbox refused a message of %u bytes", u32Length);
    H_MEMORY_vFree(pu8Message);
    H_MEMORY_vFree(m);
  }
}

void vSendToClient(const sudpReceiverContextType* c, U8* pu8Message, U32 u32Length) {
  if (c->isRaw)
    vSendRaw(c, pu8Message, u32Length);
  else
    vSendToGmsg(c, pu8Message, u32Length);
}

// Reads every datagram waiting on the slot (bounded: a sender faster than
// the pass gets its turn again in the next one).
void vDoReceive(sudpReceiverContextType* c) {
  constexpr int MAX_DATAGRAMS_A_PASS = 256;
  U8* buffer = static_cast<U8*>(H_MEMORY_pvMallocNoWait(SUDP_IN_RECEIVE_BUFFER_BYTES));
  if (!buffer) {
    L_LOG_bFailure("T_SUDP_IN_vDoReceive", "T_SUDP_IN_vDoReceive: no receive buffer, port %d left for the next pass",
                   c->port);
    return;
  }
  L_LOG_vRecovered("T_SUDP_IN_vDoReceive");
  for (int i = 0; i < MAX_DATAGRAMS_A_PASS && buffer; i++) {
    sockaddr_in from = {};
    socklen_t fromLength = sizeof from;
    const ssize_t n = recvfrom(c->readSocket, buffer, SUDP_DATAGRAM_BYTES, MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0) break;
    if (c->u32Server && (fromLength < sizeof from || from.sin_family != AF_INET ||
                         from.sin_addr.s_addr != c->u32Server)) {
      // A stream from the wrong unit: said for its first datagram and every
      // hundredth after.
      if (c->u32Ignored++ % 100 == 0) {
        char text[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        log_me("t_sudp_in: datagram from %s on port %d, not the server: ignored (%u so far)", text, c->port,
               static_cast<unsigned>(c->u32Ignored));
      }
      continue;
    }
    if (!c->isMultiPacket) {
      // A plain datagram goes on as it came; the next one needs a fresh buffer.
      vSendToClient(c, buffer, static_cast<U32>(n));
      buffer = static_cast<U8*>(H_MEMORY_pvMallocNoWait(SUDP_IN_RECEIVE_BUFFER_BYTES));
      continue;
    }
    U8* message = nullptr;
    U32 length = 0;
    if (T_SUDP_IN_bReassemble(&c->reassembly, buffer, static_cast<U32>(n), &message, &length))
      vSendToClient(c, message, length);
  }
  if (buffer) H_MEMORY_vFree(buffer);
}

}  // namespace

void T_SUDP_IN_vInitialize(void) {
  static bool s_bInitialized = false;
  for (sudpReceiverContextType& c : s_aContextArray) {
    if (s_bInitialized)
      vReleaseSlot(&c);
    else
      vInitializeSlot(&c);
  }
  s_bInitialized = true;
}

void T_SUDP_IN_vReadLocalAddress(void) {
  if (!T_ETHERNET_bGetLocalAddress(&s_u32LocalAddress)) {
    s_u32LocalAddress = 0;
    log_me("Can't get local address!!!!");
  }
}

void T_SUDP_IN_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  if (!pMsg) return;
  if (pMsg->Cmd == CMD_ID_SUDP_IN_MULTICAST_RESET) {
    for (sudpReceiverContextType& c : s_aContextArray) c.s32Registered = -1;
    return;
  }
  if (pMsg->Cmd != CMD_ID_SUDP_IN_REGISTER) return;
  const auto* r = reinterpret_cast<const MSG_SUDP_IN_REGISTER*>(pMsg);
  // The group text ends within its 16 characters, zeros behind it, whatever
  // the sender left there (a dotted quad has at most 15).
  char group[16] = {};
  for (size_t i = 0; i + 1 < sizeof group && r->mcastAddress[i]; i++) group[i] = r->mcastAddress[i];
  if (r->doRegister)
    vRegister(r, group);
  else
    vUnregister(r, group);
}

namespace {

// One pass: pending joins tried again, a wait of at most nWaitMs (100 ms
// while a join is still pending) for a datagram or (nWakeFd, when not -1)
// a queued request, and every readable slot drained.
void vWaitAndReceive(int nWakeFd, int nWaitMs) {
  pollfd fds[SUDP_IN_SLOTS + 1];
  sudpReceiverContextType* slots[SUDP_IN_SLOTS + 1] = {};
  nfds_t n = 0;
  bool bJoinPending = false;
  if (nWakeFd >= 0) fds[n++] = {nWakeFd, POLLIN, 0};
  for (sudpReceiverContextType& c : s_aContextArray) {
    if (c.readSocket < 0) continue;
    if (c.s32Registered == -1 && bHasGroup(c.mcastAddress)) {
      c.s32Registered = s32AddMembership(&c);
      if (c.s32Registered == -1) bJoinPending = true;
    }
    slots[n] = &c;
    fds[n++] = {c.readSocket, POLLIN, 0};
  }
  if (bJoinPending && nWaitMs > RETRY_WAIT_MS) nWaitMs = RETRY_WAIT_MS;
  if (n == 0) {
    L_CLOCK_Sleep(static_cast<TICKS>(nWaitMs));
    return;
  }
  L_TASK_Deactivate();
  const int rc = poll(fds, n, nWaitMs);
  L_TASK_Activate();
  if (rc <= 0) return;
  // A socket's pending error is taken by its next receive, as select's
  // readable mark had it taken; left alone it would end every wait at once.
  for (nfds_t i = 0; i < n; i++)
    if (slots[i] && (fds[i].revents & (POLLIN | POLLERR))) vDoReceive(slots[i]);
}

}  // namespace

void T_SUDP_IN_vDoSelect(U32 u32WaitMs) { vWaitAndReceive(-1, static_cast<int>(u32WaitMs)); }

const sudpReceiverContextType* T_SUDP_IN_pGetSlot(int n) {
  return n >= 0 && n < SUDP_IN_SLOTS ? &s_aContextArray[n] : nullptr;
}

void T_SUDP_IN_vMain(void) {
  T_SUDP_IN_vInitialize();
  while (!T_ETHERNET_bIsAddressReady()) L_CLOCK_Sleep(100);
  T_SUDP_IN_vReadLocalAddress();
  // A request wakes the wait at once; without a way to be woken the task
  // looks at its mailbox every 100 ms.
  const int wakeFd = L_MBOX_nEventFd(M_SUDPIN);
  for (;;) {
    if (T_ETHERNET_bIsAddressReady())
      vWaitAndReceive(wakeFd, wakeFd < 0 ? RETRY_WAIT_MS : IDLE_WAIT_MS);
    else
      L_CLOCK_Sleep(RETRY_WAIT_MS);
    L_MBOX_vClearEventFd(M_SUDPIN);
    while (RTXCMSG* p = L_MBOX_Receive(M_SUDPIN)) {
      // Shutdown too is taken and let go: the slots live as long as the process.
      T_SUDP_IN_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(p));
      H_MEMORY_vDumpMail(p);
    }
  }
}
