// GMSGTASK: all socket work of network messaging. GMSGSOCKETTASK: waits on
// every network socket and reports the readable ones. GMSGTESTTASK: a
// ping service for checking two units' messaging.
//
// No peer can hold these tasks: the gmsg task reads only what a connection
// already has, keeping a message begun in the connection until the rest
// comes; the socket task waits in poll (no limit on descriptor numbers) until
// a socket is ready, the registry changed or the soonest connection
// deadline is due, and closes connections whose message stayed incomplete
// past its deadline or that idled past GMSG_IDLE_MS. A peer address holds at
// most GMSG_MAX_PEER_CONNECTIONS accepted connections of a mailbox.
#include "network/t_gmsg.h"

#include <arpa/inet.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <limits>
#include <vector>

#include "common/u_gmsg.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "kernel/l_timer.h"
#include "network/t_ethernet.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "platform/u_reset.h"

namespace {

std::atomic<bool> s_bShutdown{false};
TIMER_INFO* s_pTimer = nullptr;
// A request went out since the gmsg task last looked: its timer must run.
bool s_bRequestMade = false;

// Messages read from one connection per report of the socket task.
constexpr int MESSAGES_PER_PASS = 5;
// Connections accepted on one listening socket per readiness.
constexpr int ACCEPTS_PER_PASS = 64;
// Without a wake descriptor the socket task looks again this often.
constexpr int WAIT_WITHOUT_WAKE_MS = 100;

void WakeSocketTask() { U_GMSG_vWakeSocketTask(); }

// ---- the gmsg task -----------------------------------------------------------

// Posts a received message to its registered task, with a reading count on
// the entry that the task gives back when it has handled the message.
void PostReceive(GMSG_REG_MAILBOX_NODE* e, GMSG_INFO* pInfo) {
  MSG_GMSG_RECEIVE* msg = static_cast<MSG_GMSG_RECEIVE*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_GMSG_RECEIVE)));
  if (!msg || !U_GMSG_bAcquireMailboxNode(e, TRUE)) {
    if (!msg) log_me("T_GMSG_vHandleNewMessage: no memory, message dropped");
    H_MEMORY_vFree(msg);
    GMSG_bFree(pInfo);
    return;
  }
  memset(msg, 0, sizeof *msg);
  msg->Header.Cmd = CMD_ID_GMSG_RECEIVE;
  msg->Mailbox = e->Mailbox.RtxcMailbox;
  msg->MsgInfo = *pInfo;
  msg->pEntry = e;
  if (L_MBOX_Send(e->Mailbox.RtxcMailbox, msg, 3, 0) != lsSUCCESS) {
    GMSG_bFree(&msg->MsgInfo);
    H_MEMORY_vFree(msg);
    U_GMSG_bReleaseMailboxNode(e, TRUE);
  }
}

// Reads what a connection the socket task reported holds, up to five whole
// messages, without waiting: a peer that sends slowly keeps its part of a
// message in its connection and never holds this task.
void ReadConnection(GMSG_REG_MAILBOX_NODE* e, GMSG_SOCKET_NODE* s) {
  GMSG_MAILBOX* m = &e->Mailbox;
  for (int i = 0; i < MESSAGES_PER_PASS; ++i) {
    GMSG_INFO info;
    const GMSG_PART part = GMSG_eReceivePart(m, s, &info);
    if (part == GMSG_PART_MORE) break;
    if (part == GMSG_PART_CLOSE) {
      // Marked while held, then freed by the release of the hold.
      U_GMSG_bDeleteSocketNode(m, s);
      U_GMSG_bReleaseSocketNode(m, s, TRUE);
      return;
    }
    info.u64Connection = s->u64Id;
    // The peer's address is learned from its first message, and only when
    // that message names the connection's true peer.
    const GMSG_ADDRESS& src = info.pMsgHeader->SrcAddress;
    if (!s->bAddressSet && src.MsgAddressType == GMSG_ADDRESS_SOCKET && src.u.Socket.u32Address == info.u32PeerAddress)
      U_GMSG_bUpdateSocketNodeAddress(m, s, &src);
    PostReceive(e, &info);
  }
  U_GMSG_bReleaseSocketNode(m, s, TRUE);
}

void HandleNewMessage(MSG_GMSG_NEW_MESSAGE* msg) {
  GMSG_REG_MAILBOX_NODE* e = msg->pEntry;
  GMSG_SOCKET_NODE* s = msg->pSocketNode;
  if (!e) {
    log_me("T_GMSG_vHandleNewMessage: Mailbox Node not found");
    WakeSocketTask();
    return;
  }
  GMSG_MAILBOX* m = &e->Mailbox;
  if (m->bMarkForDelete) {
    // Withdrawn meanwhile: nothing is read, the holds are given back.
    if (s) U_GMSG_bReleaseSocketNode(m, s, TRUE);
  } else if (m->bUdp) {
    GMSG_INFO info;
    if (GMSG_bMsgAvailableUdp(&m->MsgObject.Socket, nullptr) && GMSG_bReceiveUDPSocket(&m->MsgObject.Socket, &info))
      PostReceive(e, &info);
    if (s) U_GMSG_bReleaseSocketNode(m, s, TRUE);
  } else if (!s) {
    log_me("T_GMSG_vHandleNewMessage: Socket Node not found");
  } else {
    ReadConnection(e, s);
  }
  U_GMSG_bReleaseMailboxNode(e, TRUE);
  WakeSocketTask();
}

void HandleNewMessageExt(MSG_GMSG_NEW_MESSAGE_EXT* msg) {
  GMSG_REG_MAILBOX_NODE* e = U_GMSG_pAcquireMailboxNodeById(msg->Mailbox, FALSE);
  if (!e) {
    log_me("T_GMSG_vHandleNewMessage: Socket Node not found");
    H_MEMORY_vFree(msg->cpMessageBody);
  } else {
    GMSG_INFO info;
    if (GMSG_bReceiveSocketAdapter(msg->cpMessageBody, msg->u32MessageLength, &info)) PostReceive(e, &info);
    U_GMSG_bReleaseMailboxNode(e, FALSE);
  }
  msg->cpMessageBody = nullptr;
  WakeSocketTask();
}

// Writes a composed message over a TCP connection. A reply goes back over
// the connection its request came in on; when that cannot carry it, to the
// destination only when that is the request's true peer. Other messages go
// over a connection to the destination, made when there is none.
bool SendTcp(GMSG_MAILBOX* m, GMSG_INFO* info) {
  const GMSG_ADDRESS* dst = &info->pMsgHeader->DstAddress;
  GMSG_SOCKET_NODE* s = nullptr;
  bool bMayConnect = true;
  if (info->u64Connection) {
    s = U_GMSG_pAcquireSocketNodeById(m, info->u64Connection, FALSE);
    bMayConnect = dst->MsgAddressType == GMSG_ADDRESS_SOCKET && dst->u.Socket.u32Address == info->u32PeerAddress;
  }
  if (!s && bMayConnect) s = U_GMSG_pAcquireSocketNodeByAddress(m, dst, FALSE);
  if (!s && bMayConnect) s = U_GMSG_pAddNewSocketNode(m, dst, FALSE, TRUE);
  // A destination that is away fails at every send: one line when that
  // starts and one with the count when it ends (the connect failure itself
  // is logged the same way by GSOCKET_bConnect).
  const U32 a = ntohl(dst->u.Socket.u32Address);
  char key[64];
  snprintf(key, sizeof key, "T_GMSG_vHandleSendMessage: %u.%u.%u.%u:%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF,
           a & 0xFF, (unsigned)dst->u.Socket.u32Port);
  if (!s) {
    L_LOG_bFailure(key, "%s: Socket Node not found", key);
    return false;
  }
  L_LOG_vRecovered(key);
  const bool bIsRequest = (info->pMsgHeader->u32MsgFlags & GMSG_FLAG_REQUEST) != 0;
  bool ok = true;
  if (!GMSG_bHandleRequests(&m->MsgRequestInfo, info)) {
    log_me("T_GMSG_vHandleSendMessage: Handle Request Failure");
    ok = false;
  } else if (!GMSG_bSendSocket(info, &s->MsgSocket.Socket, FALSE)) {
    log_me("T_GMSG_vHandleSendMessage: Send Failure");
    // A request that never left is not waited for.
    if (bIsRequest) GMSG_bDeleteRequestByToken(&m->MsgRequestInfo, info->pMsgHeader->__u64ReplyToken);
    ok = false;
  }
  if (ok && bIsRequest) s_bRequestMade = true;
  if (!ok)
    U_GMSG_bDeleteSocketNode(m, s);
  else
    s->u64LastActivity = L_CLOCK_qwGetTimeInMillis();
  U_GMSG_bReleaseSocketNode(m, s, FALSE);
  return ok;
}

void HandleSend(MSG_GMSG_SEND* msg) {
  GMSG_INFO* info = &msg->MsgInfo;
  bool ok = false;
  if (!info->pMsgHeader) {
    log_me("T_GMSG_vHandleSendMessage: no message");
  } else if (T_ETHERNET_bIsAddressReady()) {
    GMSG_REG_MAILBOX_NODE* e = U_GMSG_pAcquireMailboxNodeById(msg->Mailbox, FALSE);
    if (!e) {
      log_me("T_GMSG_vHandleNewMessage: Mailbox Node not found");
    } else {
      GMSG_MAILBOX* m = &e->Mailbox;
      info->pMsgHeader->SrcAddress = m->MsgAddress;
      if (m->bUdp) {
        ok = GMSG_bSendSocketUDP(m->MsgObject.Socket.nSocket, info->pStructMsg, static_cast<int>(info->u32UdpLength),
                                 &info->pMsgHeader->DstAddress);
        if (!ok) log_me("T_GMSG_vHandleSendMessage: Handle UDP Send Failure");
      } else {
        ok = SendTcp(m, info);
      }
      U_GMSG_bReleaseMailboxNode(e, FALSE);
    }
  }
  msg->bSuccess = ok;
  GMSG_bFree(info);
}

void HandleMessage(GENERIC_MESSAGE* msg) {
  switch (msg->Cmd) {
    case CMD_ID_SHUTDOWN:
      s_bShutdown = true;
      if (s_pTimer) {
        L_TIMER_Stop(s_pTimer);
        L_TIMER_Release(s_pTimer);
        s_pTimer = nullptr;
      }
      U_GMSG_vShutdown();
      break;
    case CMD_ID_GMSG_REGISTER: {
      MSG_GMSG_REGISTER* m = reinterpret_cast<MSG_GMSG_REGISTER*>(msg);
      m->bSuccess = !s_bShutdown && U_GMSG_pAddNewMailboxNode(m->pMsgMapInfo, m->u16Port, m->Mailbox, m->ResLock,
                                                              m->Sema, m->bUdp) != nullptr;
      U_GMSG_bSignal(m->Mailbox);
      break;
    }
    case CMD_ID_GMSG_UNREGISTER: {
      MSG_GMSG_UNREGISTER* m = reinterpret_cast<MSG_GMSG_UNREGISTER*>(msg);
      m->bSuccess = U_GMSG_bDeleteMailboxNodeById(m->Mailbox);
      WakeSocketTask();
      break;
    }
    case CMD_ID_GMSG_NEW_MESSAGE:
      HandleNewMessage(reinterpret_cast<MSG_GMSG_NEW_MESSAGE*>(msg));
      break;
    case CMD_ID_GMSG_NEW_MESSAGE_EXT:
      HandleNewMessageExt(reinterpret_cast<MSG_GMSG_NEW_MESSAGE_EXT*>(msg));
      break;
    case CMD_ID_GMSG_SEND:
      HandleSend(reinterpret_cast<MSG_GMSG_SEND*>(msg));
      break;
    default:
      break;
  }
}

// ---- the socket task -----------------------------------------------------------

void ReleaseBoth(GMSG_REG_MAILBOX_NODE* e, GMSG_SOCKET_NODE* s) {
  if (s) U_GMSG_bReleaseSocketNode(&e->Mailbox, s, TRUE);
  U_GMSG_bReleaseMailboxNode(e, TRUE);
}

// Tells the gmsg task of a readable socket; the holds go with the message.
void Report(GMSG_REG_MAILBOX_NODE* e, GMSG_SOCKET_NODE* s, int fd) {
  MSG_GMSG_NEW_MESSAGE* msg = static_cast<MSG_GMSG_NEW_MESSAGE*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_GMSG_NEW_MESSAGE)));
  if (!msg) {
    ReleaseBoth(e, s);
    return;
  }
  memset(msg, 0, sizeof *msg);
  msg->Header.Cmd = CMD_ID_GMSG_NEW_MESSAGE;
  msg->Mailbox = e->Mailbox.RtxcMailbox;
  msg->nSocket = fd;
  msg->pEntry = e;
  msg->pSocketNode = s;
  if (L_MBOX_Send(M_GMSG, msg, 3, 0) != lsSUCCESS) {
    H_MEMORY_vFree(msg);
    ReleaseBoth(e, s);
  }
}

// Closes a connection found closed or in error.
void Drop(GMSG_REG_MAILBOX_NODE* e, GMSG_SOCKET_NODE* s) {
  U_GMSG_bDeleteSocketNode(&e->Mailbox, s);
  U_GMSG_bReleaseSocketNode(&e->Mailbox, s, TRUE);
  U_GMSG_bReleaseMailboxNode(e, TRUE);
}

void Readable(int fd) {
  GMSG_FD_KIND kind = GMSG_FD_NONE;
  GMSG_REG_MAILBOX_NODE* e = U_GMSG_pAcquireMailboxNodeByFd(fd, TRUE, &kind);
  if (!e) return;
  GMSG_MAILBOX* m = &e->Mailbox;
  if (m->bUdp) {
    GMSG_SOCKET_NODE* s = U_GMSG_pAcquireSocketNodeByFd(m, fd, TRUE);
    if (!s) {
      U_GMSG_pAddNewSocketNodeUdp(m);
      U_GMSG_bReleaseMailboxNode(e, TRUE);
    } else if (GMSG_bMsgAvailableUdp(&m->MsgObject.Socket, nullptr)) {
      Report(e, s, fd);
    } else {
      Drop(e, s);
    }
    return;
  }
  if (kind == GMSG_FD_LISTEN) {
    // Each accept either keeps the connection or, past the peer's cap,
    // closes it at once; a full backlog never shuts other peers out.
    for (int i = 0; i < ACCEPTS_PER_PASS; ++i) {
      pollfd p = {fd, POLLIN, 0};
      if (i > 0 && poll(&p, 1, 0) <= 0) break;
      U_GMSG_pAddNewSocketNode(m, nullptr, FALSE, FALSE);
    }
    U_GMSG_bReleaseMailboxNode(e, TRUE);
    return;
  }
  GMSG_SOCKET_NODE* s = U_GMSG_pAcquireSocketNodeByFd(m, fd, TRUE);
  if (!s) {
    U_GMSG_bReleaseMailboxNode(e, TRUE);
    return;
  }
  // A closed peer is dropped here at once; what data there is, however
  // little, the gmsg task reads into the connection's message.
  char c;
  const ssize_t n = recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
  if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)))
    Report(e, s, fd);
  else
    Drop(e, s);
}

void Exception(int fd) {
  GMSG_FD_KIND kind = GMSG_FD_NONE;
  GMSG_REG_MAILBOX_NODE* e = U_GMSG_pAcquireMailboxNodeByFd(fd, TRUE, &kind);
  if (!e) return;
  GMSG_SOCKET_NODE* s = kind == GMSG_FD_CONNECTION && !e->Mailbox.bUdp
                            ? U_GMSG_pAcquireSocketNodeByFd(&e->Mailbox, fd, TRUE)
                            : nullptr;
  if (s)
    Drop(e, s);
  else
    U_GMSG_bReleaseMailboxNode(e, TRUE);
}

// ---- the test task -------------------------------------------------------------

GMSG_ADDRESS s_testPeer;
bool s_bPongSeen = false, s_bStatusSeen = false;

BOOLEAN TestPing(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*) {
  char from[32];
  const char* text = static_cast<const char*>(pMsgInfo->pStructMsg);
  log_me("gmsg test: PING \"%s\" from %s", text, GMSG_pcAddressText(&pMsgInfo->pMsgHeader->SrcAddress, from));
  if (!(pMsgInfo->pMsgHeader->u32MsgFlags & GMSG_FLAG_REQUEST)) return TRUE;
  return U_GMSG_bReply(Mailbox, pMsgInfo, GMSG_ID_TEST_PONG, &DT_STRING, pMsgInfo->pStructMsg);
}

BOOLEAN TestPong(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  char from[32];
  log_me("gmsg test: PONG \"%s\" from %s%s", static_cast<const char*>(pMsgInfo->pStructMsg),
         GMSG_pcAddressText(&pMsgInfo->pMsgHeader->SrcAddress, from), pMsgInfo->bReply ? "" : " (unasked)");
  s_bPongSeen = true;
  return TRUE;
}

BOOLEAN TestStatus(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const GMSG_STATUS* st = static_cast<const GMSG_STATUS*>(pMsgInfo->pStructMsg);
  log_me("gmsg test: status %u for message %08X token %llu", st->u32MsgStatus, st->u32MsgId,
         static_cast<unsigned long long>(st->u64Token));
  if (st->u32MsgId == GMSG_ID_TEST_01) s_bStatusSeen = true;
  return TRUE;
}

const GMSG_MAP_INFO s_TEST_MsgMapInfo[] = {
    {GMSG_ID_TEST_PING, TestPing, &DT_STRING, nullptr, nullptr},
    {GMSG_ID_TEST_PONG, TestPong, &DT_STRING, nullptr, nullptr},
    {GMSG_ID_STATUS, TestStatus, &DT_GMSG_STATUS, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

// "a.b.c.d:port" into an address.
bool ParsePeer(const char* text, GMSG_ADDRESS* pAddress) {
  char host[32];
  unsigned port = 0;
  in_addr a;
  if (sscanf(text, "%31[0-9.]:%u", host, &port) != 2 || port == 0 || port > 0xFFFF || inet_pton(AF_INET, host, &a) != 1)
    return false;
  GMSG_vMakeSocketAddress(pAddress, a.s_addr, port);
  return true;
}

// Sends the peer its next request: the PING until one went out, then the
// request no map handles.
void TestNextRequest(int* pnSent) {
  char text[32];
  if (*pnSent == 0) {
    snprintf(text, sizeof text, "ping 1");
    if (U_GMSG_bRequest(M_GMSG_TEST, &s_testPeer, GMSG_ID_TEST_PING, &DT_STRING, text, 1)) *pnSent = 1;
  } else if (*pnSent == 1) {
    if (U_GMSG_bRequest(M_GMSG_TEST, &s_testPeer, GMSG_ID_TEST_01, nullptr, nullptr, 2)) *pnSent = 2;
  }
}

}  // namespace

void T_GMSG_vMain(void) {
  if (H_DATABASE_bUpdateEverythingU32(FCID("TMSG"), M_GMSG, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the GMSG Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  // The timer counts requests down. Requests are made here only (a send
  // through the mailbox), so it runs from the first request made while it
  // stood to the tick that finds none left waiting: an idle unit is not
  // woken four times a second for nothing.
  s_pTimer = L_TIMER_Start(nullptr, U_GMSG_TICK_MS, U_GMSG_TICK_MS, SEMA_TIMER_GMSG);
  if (!s_pTimer) log_me("T_GMSG_vMain: no timer, requests never time out");
  bool bTicking = s_pTimer != nullptr;
  static const SEMA waitList[] = {SEMA_TIMER_GMSG, SEMA_MBOX_GMSG, 0};
  for (;;) {
    const ERC sema = L_SEMA_WaitMultiple(waitList);
    if (sema == SEMA_TIMER_GMSG) {
      if (!s_bShutdown) U_GMSG_vOnTimer();
      if (bTicking && !U_GMSG_bRequestsCounting()) {
        L_TIMER_Stop(s_pTimer);
        bTicking = false;
      }
    } else if (sema == SEMA_MBOX_GMSG) {
      while (RTXCMSG* msg = L_MBOX_Receive(M_GMSG)) {
        HandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(msg));
        H_MEMORY_vDumpMail(msg);
      }
      // Only a request just sent can need a stopped timer again.
      if (s_bRequestMade && !bTicking && s_pTimer) {
        L_TIMER_Start(s_pTimer, U_GMSG_TICK_MS, U_GMSG_TICK_MS, SEMA_TIMER_GMSG);
        bTicking = true;
      }
      s_bRequestMade = false;
    } else if (sema < 0) {
      L_CLOCK_Sleep(10);
    }
  }
}

// Waits until a socket is ready, the wake descriptor says the set changed,
// or the soonest deadline of a connection is due; nothing else wakes it.
void T_GMSG_vSocketMain(void) {
  std::vector<pollfd> fds;
  const int wakeFd = U_GMSG_nWakeFd();
  // Its wait is not the kernel's: a termination wakes it through the wake
  // descriptor.
  if (wakeFd >= 0) L_TASK_vOnTerminateWake(U_GMSG_vWakeSocketTask);
  // The refusals a burst left uncounted in the log are logged when their
  // ten seconds are up, whether or not the peer goes on.
  if (wakeFd >= 0) GMSG_vSetRefusalWake(U_GMSG_vWakeSocketTask);
  for (;;) {
    fds.clear();
    fds.push_back({wakeFd, POLLIN, 0});
    U64 due = 0;
    if (!s_bShutdown) {
      U_GMSG_vCloseOverdue(L_CLOCK_qwGetTimeInMillis());
      U_GMSG_bGetMailboxPollSet(&fds, &due);
      GMSG_vLogDueRefusals();
      const U64 linesDue = GMSG_u64RefusalLinesDue();
      if (linesDue != 0 && (due == 0 || linesDue < due)) due = linesDue;
    }
    int timeout = wakeFd < 0 ? WAIT_WITHOUT_WAKE_MS : -1;
    if (due) {
      const U64 now = L_CLOCK_qwGetTimeInMillis();
      const U64 left = due > now ? due - now : 0;
      const int ms = left > static_cast<U64>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                               : static_cast<int>(left);
      if (timeout < 0 || ms < timeout) timeout = ms;
    }
    L_TASK_Deactivate();
    const int rc = poll(fds.data() + (wakeFd < 0 ? 1 : 0), fds.size() - (wakeFd < 0 ? 1 : 0), timeout);
    L_TASK_Activate();
    L_TASK_vCheckTerminated();
    if (rc <= 0) continue;
    if (fds[0].revents) U_GMSG_vClearWake();
    for (size_t i = 1; i < fds.size(); ++i) {
      const short r = fds[i].revents;
      // A descriptor closed since the set was gathered is simply gone.
      if (!r || (r & POLLNVAL)) continue;
      if (r & POLLIN)
        Readable(fds[i].fd);
      else if (r & (POLLERR | POLLHUP))
        Exception(fds[i].fd);
    }
  }
}

void T_GMSG_vTestMain(void) {
  const char* portText = getenv("PELVAR_GMSG_TEST");
  if (!portText || !portText[0]) L_TASK_Terminate(0);
  char* end = nullptr;
  const unsigned long port = strtoul(portText, &end, 10);
  const char* peerText = getenv("PELVAR_GMSG_TEST_PEER");
  const bool bPeer = peerText && peerText[0];
  if (*end || port > 0xFFFF || (bPeer && !ParsePeer(peerText, &s_testPeer))) {
    log_me("gmsg test: PELVAR_GMSG_TEST \"%s\" or PELVAR_GMSG_TEST_PEER \"%s\" not understood", portText,
           bPeer ? peerText : "");
    L_TASK_Terminate(0);
  }
  while (!T_ETHERNET_bIsAddressReady()) L_CLOCK_Sleep(500);
  if (!U_GMSG_bRegisterMailbox(M_GMSG_TEST, RES_GMSG_TEST, SEMA_GMSG_TEST, s_TEST_MsgMapInfo,
                               static_cast<U16>(port))) {
    log_me("gmsg test: mailbox not registered on port %lu", port);
    L_TASK_Terminate(0);
  }
  GMSG_ADDRESS own;
  char text[32];
  U_GMSG_bGetMailboxAddress(&own, M_GMSG_TEST);
  log_me("gmsg test: mailbox on %s", GMSG_pcAddressText(&own, text));

  static const SEMA waitList[] = {SEMA_MBOX_GMSG_TEST, 0};
  int nSent = bPeer ? 0 : 2;
  int nTries = 0;
  for (;;) {
    // A peer that is not up yet is asked again, a bounded number of times.
    if (nSent < 2 && nTries < 60) {
      ++nTries;
      TestNextRequest(&nSent);
    }
    const ERC sema = L_SEMA_WaitMultipleTicks(waitList, nSent < 2 ? 500 : 60000);
    if (sema != SEMA_MBOX_GMSG_TEST) continue;
    while (RTXCMSG* p = L_MBOX_Receive(M_GMSG_TEST)) {
      GENERIC_MESSAGE* msg = reinterpret_cast<GENERIC_MESSAGE*>(p);
      if (msg->Cmd == CMD_ID_GMSG_RECEIVE) {
        U_GMSG_bHandleReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(msg));
      } else if (msg->Cmd == CMD_ID_GMSG_DISCONNECT) {
        log_me("gmsg test: connection to %s closed",
               GMSG_pcAddressText(&reinterpret_cast<MSG_GMSG_DISCONNECT*>(msg)->Address, text));
      }
      H_MEMORY_vDumpMail(p);
    }
    if (s_bPongSeen && s_bStatusSeen) {
      log_me("gmsg test: peer answered");
      s_bPongSeen = s_bStatusSeen = false;
    }
  }
}
