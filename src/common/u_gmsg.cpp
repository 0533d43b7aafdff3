// The gmsg registry of network mailboxes and the send interface.
#include "common/u_gmsg.h"

#include <string.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "common/sudp_msg.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "kernel/h_memory.h"

namespace {

// Newest entry first, since entries are pushed at the head. The links and the use counts inside
// the entries change only under RegistryHold.
GMSG_REG_MAILBOX_LIST s_RegMailboxList = {nullptr};
// Incremented before use, so the first connection gets id 1 and 0 stays free to mean no connection
// in a message's u64Connection.
std::atomic<U64> s_u64LastConnection{0};

constexpr int LISTEN_BACKLOG = 16;

// Holds the registry's resource for a scope. Where an entry's own resource is needed as well, it
// is taken second, inside this one; the opposite order in one place could deadlock two tasks.
class RegistryHold : public L_MUTEX_Hold {
 public:
  RegistryHold() : L_MUTEX_Hold(RES_GMSG_MBOX_LIST) {}
};

// ---- entries (the caller holds resource 75) --------------------------------

bool InRegistry(const GMSG_REG_MAILBOX_NODE* e) {
  // Compares addresses and never reads through e, so it can be asked about an entry that may
  // already be freed; releasing and deleting rely on that before they touch the entry.
  for (GMSG_REG_MAILBOX_NODE* n = s_RegMailboxList.pHead; n; n = n->pNext)
    if (n == e) return true;
  return false;
}

void UnlinkEntry(GMSG_REG_MAILBOX_NODE* e) {
  for (GMSG_REG_MAILBOX_NODE** pp = &s_RegMailboxList.pHead; *pp; pp = &(*pp)->pNext) {
    if (*pp == e) {
      *pp = e->pNext;
      return;
    }
  }
}

bool Unused(const GMSG_MAILBOX& m) { return m.nReading <= 0 && m.nAccess <= 0; }

GMSG_REG_MAILBOX_NODE* FindById(MBOX Mailbox) {
  // A marked entry is passed over, so a withdrawn mailbox cannot gain new users by its id while
  // the present ones finish.
  for (GMSG_REG_MAILBOX_NODE* n = s_RegMailboxList.pHead; n; n = n->pNext)
    if (!n->Mailbox.bMarkForDelete && n->Mailbox.RtxcMailbox == Mailbox) return n;
  return nullptr;
}

// The connection of a descriptor, marked ones too when bAny (the caller
// holds the entry's resource).
GMSG_SOCKET_NODE* ConnectionByFd(GMSG_MAILBOX* m, int fd, bool bAny) {
  for (GMSG_SOCKET_NODE* s = m->MsgSocketInfo.pHead; s; s = s->pNext)
    if ((bAny || !s->bMarkForDelete) && s->MsgSocket.Socket.nSocket == fd) return s;
  return nullptr;
}

GMSG_REG_MAILBOX_NODE* FindByFd(int fd, GMSG_FD_KIND* peKind, bool bAny) {
  // bAny lets marked entries and marked connections through. The mailbox's own socket is compared
  // before its connections, so a UDP mailbox, whose connection node copies the same descriptor, is
  // reported as GMSG_FD_LISTEN.
  for (GMSG_REG_MAILBOX_NODE* n = s_RegMailboxList.pHead; n; n = n->pNext) {
    if (!bAny && n->Mailbox.bMarkForDelete) continue;
    if (n->Mailbox.MsgObject.Socket.nSocket == fd) {
      if (peKind) *peKind = GMSG_FD_LISTEN;
      return n;
    }
    L_MUTEX_Hold hold(n->Mailbox.MsgSocketInfo.SocketInfoMutex);
    if (ConnectionByFd(&n->Mailbox, fd, bAny)) {
      if (peKind) *peKind = GMSG_FD_CONNECTION;
      return n;
    }
  }
  if (peKind) *peKind = GMSG_FD_NONE;
  return nullptr;
}

// The two counts have separate effects: a mailbox being read is left out of the poll set until
// nReading is back at 0, while nAccess only keeps the entry from being freed.
void Count(GMSG_REG_MAILBOX_NODE* e, BOOLEAN bReading, int delta) {
  if (bReading)
    e->Mailbox.nReading += delta;
  else
    e->Mailbox.nAccess += delta;
}

// ---- connections -------------------------------------------------------------

bool UnlinkConnection(GMSG_MAILBOX* m, GMSG_SOCKET_NODE* node) {
  // False tells the caller that the node is no longer in the list and so is not its to finish;
  // that keeps a connection from being closed and freed twice.
  for (GMSG_SOCKET_NODE** pp = &m->MsgSocketInfo.pHead; *pp; pp = &(*pp)->pNext) {
    if (*pp == node) {
      *pp = node->pNext;
      return true;
    }
  }
  return false;
}

// Tells the owning task that the connection to the address closed.
void PostDisconnect(const GMSG_MAILBOX* m, const GMSG_ADDRESS& address) {
  MSG_GMSG_DISCONNECT* msg = static_cast<MSG_GMSG_DISCONNECT*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_GMSG_DISCONNECT)));
  if (!msg) {
    log_me("U_GMSG: no memory to report a closed connection");
    return;
  }
  memset(msg, 0, sizeof *msg);
  msg->Header.Cmd = CMD_ID_GMSG_DISCONNECT;
  msg->Mailbox = m->RtxcMailbox;
  msg->Address = address;
  if (L_MBOX_Send(m->RtxcMailbox, msg, 3, 0) != lsSUCCESS) H_MEMORY_vFree(msg);
}

// Closes and frees an unlinked connection; bTell reports it to the task.
void FinishConnection(const GMSG_MAILBOX* m, GMSG_SOCKET_NODE* node, bool bTell) {
  // The report comes first because it copies the address out of the node, which is freed below. A
  // UDP node (bOwnSocket) is neither reported nor closed, since its descriptor belongs to the
  // mailbox, and a withdrawn mailbox is told nothing.
  if (bTell && !node->bOwnSocket && !m->bMarkForDelete) PostDisconnect(m, node->MsgSocket.MsgAddress);
  if (!node->bOwnSocket && node->MsgSocket.Socket.nSocket >= 0) {
    // Ended now, even while the socket task's wait still holds the socket.
    shutdown(node->MsgSocket.Socket.nSocket, SHUT_RDWR);
    GSOCKET_bClose(&node->MsgSocket.Socket);
  }
  GMSG_vDropPart(node);
  H_MEMORY_vFree(node);
  // A socket the socket task still waits on stays open until its wait ends.
  U_GMSG_vWakeSocketTask();
}

// The accepted connections of a mailbox from one peer address (the caller
// holds the entry's resource).
int PeerConnections(GMSG_MAILBOX* m, U32 u32PeerAddress) {
  int n = 0;
  for (GMSG_SOCKET_NODE* s = m->MsgSocketInfo.pHead; s; s = s->pNext)
    if (s->bAccepted && !s->bMarkForDelete && s->u32PeerAddress == u32PeerAddress) ++n;
  return n;
}

// Like events a peer can cause at will (refused connections, messages that
// never complete) are counted and logged at most every 10 s, so that a
// peer that keeps causing them cannot fill the log.
struct CountedLog {
  U64 u64LastLog = 0;
  U32 u32Count = 0;
  // Counts one; TRUE when a line is due (the count is then in u32Count,
  // set back to 0 by Logged).
  bool bDue() {
    ++u32Count;
    const U64 now = L_CLOCK_qwGetTimeInMillis();
    // The first event is logged at once. With events at 1000, 4000 and 12000 ms, lines are due at
    // 1000 (count 1) and 12000 (count 2, taking in the one at 4000).
    if (u64LastLog && now - u64LastLog < 10000) return false;
    u64LastLog = now;
    return true;
  }
  void Logged() { u32Count = 0; }
};

void LogRefused(U32 u32PeerAddress) {
  static CountedLog s_refused;
  if (!s_refused.bDue()) return;
  GMSG_ADDRESS a;
  char text[32];
  GMSG_vMakeSocketAddress(&a, u32PeerAddress, 0);
  log_me("U_GMSG: %u connection(s) from %s refused, %d already open", s_refused.u32Count,
         GMSG_pcAddressText(&a, text), GMSG_MAX_PEER_CONNECTIONS);
  s_refused.Logged();
}

// Called by the socket task only.
void LogIncomplete(const GMSG_SOCKET_NODE* s) {
  static CountedLog s_incomplete;
  if (!s_incomplete.bDue()) return;
  GMSG_ADDRESS a;
  char text[32];
  GMSG_vMakeSocketAddress(&a, s->u32PeerAddress, 0);
  if (s->pBlock)
    log_me("T_GMSG_vSocketMain: %u message(s) stayed incomplete past their deadline, connection closed (the last "
           "from %s, %u of %u body bytes)",
           s_incomplete.u32Count, GMSG_pcAddressText(&a, text), s->u32BodyGot, s->pBlock->u32MsgSize);
  else
    log_me("T_GMSG_vSocketMain: %u message(s) stayed incomplete past their deadline, connection closed (the last "
           "from %s, its header unfinished)",
           s_incomplete.u32Count, GMSG_pcAddressText(&a, text));
  s_incomplete.Logged();
}

int s_nWakeFd = -1;
std::once_flag s_wakeOnce;

// Closes and frees an unlinked entry whose counts are spent: its requests,
// its own socket and the connections left.
void DestroyEntry(GMSG_REG_MAILBOX_NODE* e) {
  GMSG_MAILBOX* m = &e->Mailbox;
  GMSG_SOCKET_NODE* list;
  {
    // Detached in one step under the resource, then finished outside it, so that closing sockets
    // does not hold up other tasks that share the resource.
    L_MUTEX_Hold hold(m->MsgSocketInfo.SocketInfoMutex);
    list = m->MsgSocketInfo.pHead;
    m->MsgSocketInfo.pHead = nullptr;
  }
  while (list) {
    GMSG_SOCKET_NODE* next = list->pNext;
    // Passes false because the mailbox is going, with no one left to tell. The connections go
    // before GMSG_bCloseMailbox and the free, as FinishConnection still reads m.
    FinishConnection(m, list, false);
    list = next;
  }
  GMSG_bCloseMailbox(m);
  H_MEMORY_vFree(e);
  U_GMSG_vWakeSocketTask();
}

GMSG_SOCKET_NODE* NewConnection() {
  GMSG_SOCKET_NODE* node = static_cast<GMSG_SOCKET_NODE*>(H_MEMORY_pvMallocNoWait(sizeof(GMSG_SOCKET_NODE)));
  if (!node) {
    log_me("U_GMSG: no memory for a connection");
    return nullptr;
  }
  memset(node, 0, sizeof *node);
  node->MsgSocket.Socket.nSocket = -1;
  node->u64Id = ++s_u64LastConnection;
  node->u64LastActivity = L_CLOCK_qwGetTimeInMillis();
  return node;
}

// While either count is above 0, deleting the node only marks it. The caller holds the mailbox's
// socket resource, or the node is not in a list yet.
void Hold(GMSG_SOCKET_NODE* node, BOOLEAN bReading) {
  if (bReading)
    ++node->nReading;
  else
    ++node->nWriting;
}

// ---- sending -------------------------------------------------------------------

// The way back of a reply: the connection its request came in on and that
// connection's true peer address.
struct ReplyRoute {
  U64 u64Connection;
  U32 u32PeerAddress;
};

BOOLEAN Send(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, U32 eMsgId, const G_DATA_TYPE* pDataType, void* pData,
             U64 u64UserToken, U64 u64ReplyToken, U32 u32Flags, const GMSG_ALT_TRANSPORT* altTransport, BOOLEAN bUdp,
             U32 u32UdpLength, BOOLEAN bAsync, U32 u32TimeoutInMs, ReplyRoute route);

// The reply to a received message goes back over the connection it came in
// on, or to its SrcAddress only when that is the connection's true peer: a
// peer cannot have the unit connect to a third host.
BOOLEAN SendReply(MBOX Mailbox, GMSG_INFO* pMsgInfo, U32 eMsgId, const G_DATA_TYPE* pDataType, void* pData) {
  if (!pMsgInfo || !pMsgInfo->pMsgHeader) return FALSE;
  const GMSG_HEADER* h = pMsgInfo->pMsgHeader;
  if (pMsgInfo->u64Connection == 0) {
    log_me("U_GMSG_bReply: message %08X came over no connection, not answered", h->u32MsgId);
    return FALSE;
  }
  // Both tokens go back as the request carried them, and bAsync FALSE makes the caller wait for
  // the result. The route travels with the message to the task that sends it.
  return Send(Mailbox, &h->SrcAddress, eMsgId, pDataType, pData, h->u64Token, h->__u64ReplyToken, GMSG_FLAG_REPLY,
              nullptr, FALSE, 0, FALSE, 0, {pMsgInfo->u64Connection, pMsgInfo->u32PeerAddress});
}

// Hands the alternative transport its block: the caller's raw bytes, or the
// composed message in wire form. Releases the sender's access count.
BOOLEAN SendAlt(GMSG_REG_MAILBOX_NODE* e, const GMSG_ADDRESS* pDstAddress, U32 eMsgId, const G_DATA_TYPE* pDataType,
                void* pData, U64 u64UserToken, U64 u64ReplyToken, U32 u32Flags, const GMSG_ALT_TRANSPORT* alt) {
  U8* block = nullptr;
  U32 length = 0;
  // Raw bytes are copied, so the caller keeps pData. A length of 0 yields no block and ends in the
  // common failure path below.
  if (alt->bRaw) {
    block = static_cast<U8*>(alt->u32DataLength ? H_MEMORY_pvMallocNoWait(alt->u32DataLength) : nullptr);
    if (block) {
      memcpy(block, pData, alt->u32DataLength);
      length = alt->u32DataLength;
    }
  } else {
    GMSG_INFO info;
    if (GMSG_bCompose(&info, nullptr, pDstAddress, eMsgId, pDataType, pData, u64UserToken, u64ReplyToken, u32Flags,
                      FALSE, 0)) {
      block = reinterpret_cast<U8*>(info.pMsgHeader);
      // The length has to be read before GMSG_vEncodeHeader, which writes the wire form over the
      // same header.
      length = GMSG_HEADER_SIZE + info.pMsgHeader->u32MsgSize;
      GMSG_vEncodeHeader(info.pMsgHeader, block);
    }
  }
  MSG_SUDP_OUT_SEND* msg =
      block ? static_cast<MSG_SUDP_OUT_SEND*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_SUDP_OUT_SEND))) : nullptr;
  if (!msg) {
    log_me("Compose failed!\n");
    H_MEMORY_vFree(block);
    U_GMSG_bReleaseMailboxNode(e, FALSE);
    return FALSE;
  }
  memset(msg, 0, sizeof *msg);
  msg->header.Cmd = CMD_ID_SUDP_OUT_SEND;
  msg->ucpMessage = block;
  msg->u32MessageLength = length;
  msg->u32Address = pDstAddress->u.Socket.u32Address;
  msg->u32Port = pDstAddress->u.Socket.u32Port;
  msg->u32Raw = alt->bRaw;
  msg->u32MultiPacket = alt->u32MultiPacket;
  // Once queued, the message and its block belong to the reader of M_SUDPOUT; if the queue refuses
  // them, both are freed here.
  if (L_MBOX_Send(M_SUDPOUT, msg, 3, 0) != lsSUCCESS) {
    H_MEMORY_vFree(block);
    H_MEMORY_vFree(msg);
  }
  U_GMSG_bReleaseMailboxNode(e, FALSE);
  return TRUE;
}

BOOLEAN Send(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, U32 eMsgId, const G_DATA_TYPE* pDataType, void* pData,
             U64 u64UserToken, U64 u64ReplyToken, U32 u32Flags, const GMSG_ALT_TRANSPORT* altTransport, BOOLEAN bUdp,
             U32 u32UdpLength, BOOLEAN bAsync, U32 u32TimeoutInMs, ReplyRoute route) {
  // The entry is taken to prove the mailbox is registered and to read its semaphore. The lookup
  // comes before the address check, so a missing address has to give the count back.
  GMSG_REG_MAILBOX_NODE* e = U_GMSG_pAcquireMailboxNodeById(Mailbox, FALSE);
  if (!e || !pDstAddress) {
    if (e) U_GMSG_bReleaseMailboxNode(e, FALSE);
    return FALSE;
  }
  // SendAlt takes over the access count and releases it on each of its ways out.
  if (altTransport)
    return SendAlt(e, pDstAddress, eMsgId, pDataType, pData, u64UserToken, u64ReplyToken, u32Flags, altTransport);
  const SEMA sema = e->Mailbox.RtxcSema;
  // Given back before the wait below: a count held meanwhile would keep a withdrawn mailbox from
  // being freed until the send was answered.
  U_GMSG_bReleaseMailboxNode(e, FALSE);

  MSG_GMSG_SEND* msg = static_cast<MSG_GMSG_SEND*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_GMSG_SEND)));
  if (!msg) {
    log_me("U_GMSG_bSend: no memory for a send");
    return FALSE;
  }
  memset(msg, 0, sizeof *msg);
  if (!GMSG_bCompose(&msg->MsgInfo, nullptr, pDstAddress, eMsgId, pDataType, pData, u64UserToken, u64ReplyToken,
                     u32Flags, bUdp, u32UdpLength)) {
    H_MEMORY_vFree(msg);
    return FALSE;
  }
  msg->Header.Cmd = CMD_ID_GMSG_SEND;
  msg->Mailbox = Mailbox;
  msg->bSuccess = FALSE;
  msg->MsgInfo.u32TimeoutInMs = u32TimeoutInMs;
  msg->MsgInfo.u64Connection = route.u64Connection;
  msg->MsgInfo.u32PeerAddress = route.u32PeerAddress;
  if (bAsync) {
    // From here the receiver owns msg and its MsgInfo, so nothing may be read from msg after a
    // successful send. On refusal both are freed here.
    if (L_MBOX_Send(M_GMSG, msg, 3, 0) == lsSUCCESS) return TRUE;
    GMSG_bFree(&msg->MsgInfo);
    H_MEMORY_vFree(msg);
    return FALSE;
  }
  BOOLEAN bSuccess = FALSE;
  // msg stays this function's throughout, because the answer comes back in bSuccess. MsgInfo
  // passes to the receiver when the exchange succeeds and is freed here only when it does not.
  if (L_MBOX_SendWait(M_GMSG, msg, 3, sema) == lsSUCCESS)
    bSuccess = msg->bSuccess;
  else
    GMSG_bFree(&msg->MsgInfo);
  H_MEMORY_vFree(msg);
  return bSuccess;
}

// Posts a registration or withdrawal and waits for the answer.
template <typename T>
BOOLEAN Ask(T* msg, CMD_ID cmd, SEMA sema) {
  // Takes over msg and frees it whatever the outcome. bSuccess is read only after an answer, so a
  // failed exchange counts as FALSE.
  msg->Header.Cmd = cmd;
  msg->bSuccess = FALSE;
  BOOLEAN b = FALSE;
  if (L_MBOX_SendWait(M_GMSG, msg, 3, sema) == lsSUCCESS) b = msg->bSuccess;
  H_MEMORY_vFree(msg);
  return b;
}

}  // namespace

// ---------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------

BOOLEAN U_GMSG_bRegisterMailboxAll(MBOX Mailbox, RESOURCE ResLock, SEMA Sema, const GMSG_MAP_INFO* pMsgMapInfo,
                                   U16 u16Port, BOOLEAN bUdp) {
  MSG_GMSG_REGISTER* msg = static_cast<MSG_GMSG_REGISTER*>(H_MEMORY_pvMalloc(sizeof(MSG_GMSG_REGISTER)));
  memset(msg, 0, sizeof *msg);
  msg->Mailbox = Mailbox;
  msg->ResLock = ResLock;
  msg->Sema = Sema;
  msg->pMsgMapInfo = pMsgMapInfo;
  msg->u16Port = u16Port;
  msg->bUdp = bUdp;
  return Ask(msg, CMD_ID_GMSG_REGISTER, Sema);
}

BOOLEAN U_GMSG_bRegisterMailbox(MBOX Mailbox, RESOURCE ResLock, SEMA Sema, const GMSG_MAP_INFO* pMsgMapInfo,
                                U16 u16Port) {
  return U_GMSG_bRegisterMailboxAll(Mailbox, ResLock, Sema, pMsgMapInfo, u16Port, FALSE);
}

BOOLEAN U_GMSG_bUnregisterMailbox(MBOX Mailbox) {
  SEMA sema;
  {
    // The semaphore is copied out and the registry let go before the wait; the entry may vanish
    // meanwhile, so the message names the mailbox by id, not by pointer.
    RegistryHold hold;
    GMSG_REG_MAILBOX_NODE* e = FindById(Mailbox);
    if (!e) return FALSE;
    sema = e->Mailbox.RtxcSema;
  }
  MSG_GMSG_UNREGISTER* msg = static_cast<MSG_GMSG_UNREGISTER*>(H_MEMORY_pvMalloc(sizeof(MSG_GMSG_UNREGISTER)));
  memset(msg, 0, sizeof *msg);
  msg->Mailbox = Mailbox;
  return Ask(msg, CMD_ID_GMSG_UNREGISTER, sema);
}

// ---------------------------------------------------------------------------
// Sending
// ---------------------------------------------------------------------------

BOOLEAN U_GMSG_bSend(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, U32 eMsgId, const G_DATA_TYPE* pDataType,
                     void* pData, U64 u64UserToken, U64 u64ReplyToken, U32 u32Flags,
                     const GMSG_ALT_TRANSPORT* altTransport, BOOLEAN bUdp, U32 u32UdpLength, BOOLEAN bAsync,
                     U32 u32TimeoutInMs) {
  // The empty route marks a send tied to no connection; only the reply functions fill one in, from
  // the received message.
  return Send(Mailbox, pDstAddress, eMsgId, pDataType, pData, u64UserToken, u64ReplyToken, u32Flags, altTransport,
              bUdp, u32UdpLength, bAsync, u32TimeoutInMs, {0, 0});
}

BOOLEAN U_GMSG_bSendMsgNoReply(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, U32 eMsgId,
                               const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken) {
  return U_GMSG_bSend(Mailbox, pDstAddress, eMsgId, pDataType, pData, u64UserToken, GMSG_NO_TOKEN, 0, nullptr, FALSE,
                      0, FALSE, 0);
}

// TRUE says only that the message was queued, because bAsync is TRUE; the result of the send
// itself does not come back here.
BOOLEAN U_GMSG_bSendMsgNoWait(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, U32 eMsgId,
                              const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken, U32 u32TimeoutInMs) {
  return U_GMSG_bSend(Mailbox, pDstAddress, eMsgId, pDataType, pData, u64UserToken, GMSG_NO_TOKEN, 0, nullptr, FALSE,
                      0, TRUE, u32TimeoutInMs);
}

// Passes bAsync FALSE, so the caller waits on the mailbox's semaphore and gets the sending task's
// result. The time-out travels in the message and is not given to that wait.
BOOLEAN U_GMSG_bSendMsgNoWaitAsync(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, U32 eMsgId,
                                   const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken,
                                   U32 u32TimeoutInMs) {
  return U_GMSG_bSend(Mailbox, pDstAddress, eMsgId, pDataType, pData, u64UserToken, GMSG_NO_TOKEN, 0, nullptr, FALSE,
                      0, FALSE, u32TimeoutInMs);
}

BOOLEAN U_GMSG_bSendMsgNoReplyAlt(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, U32 eMsgId,
                                  const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken,
                                  const GMSG_ALT_TRANSPORT* altTransport) {
  return U_GMSG_bSend(Mailbox, pDstAddress, eMsgId, pDataType, pData, u64UserToken, GMSG_NO_TOKEN, 0, altTransport,
                      FALSE, 0, TRUE, 0);
}

BOOLEAN U_GMSG_bSendUdpMsgNoReply(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, U32, const G_DATA_TYPE*,
                                  void* pData, U64 u64UserToken, U32 u32MsgLength) {
  return U_GMSG_bSend(Mailbox, pDstAddress, 0, nullptr, pData, u64UserToken, GMSG_NO_TOKEN, 0, nullptr, TRUE,
                      u32MsgLength, FALSE, 0);
}

BOOLEAN U_GMSG_bRequest(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, U32 eMsgId, const G_DATA_TYPE* pDataType,
                        void* pData, U64 u64UserToken) {
  return U_GMSG_bSend(Mailbox, pDstAddress, eMsgId, pDataType, pData, u64UserToken, GMSG_NO_TOKEN, GMSG_FLAG_REQUEST,
                      nullptr, FALSE, 0, FALSE, 0);
}

BOOLEAN U_GMSG_bReply(MBOX Mailbox, GMSG_INFO* pMsgInfo, U32 eMsgId, const G_DATA_TYPE* pDataType, void* pData) {
  return SendReply(Mailbox, pMsgInfo, eMsgId, pDataType, pData);
}

BOOLEAN U_GMSG_bReplyWithStatus(MBOX Mailbox, GMSG_INFO* pMsgInfo, U32 u32MsgStatus) {
  // Checked here as well as in SendReply, because the status is filled from the header first. It
  // names the id and token of the message answered, so the receiver can tell which one it
  // concerns.
  if (!pMsgInfo || !pMsgInfo->pMsgHeader) return FALSE;
  GMSG_STATUS status = {u32MsgStatus, pMsgInfo->pMsgHeader->u32MsgId, pMsgInfo->pMsgHeader->u64Token};
  return SendReply(Mailbox, pMsgInfo, GMSG_ID_STATUS, &DT_GMSG_STATUS, &status);
}

// ---------------------------------------------------------------------------
// Receiving
// ---------------------------------------------------------------------------

namespace {

BOOLEAN FinishReceive(MSG_GMSG_RECEIVE* pMsgReceive, bool bDispatch) {
  GMSG_REG_MAILBOX_NODE* e = pMsgReceive->pEntry;
  bool bKnown, bLive;
  {
    // The registry is let go before the handler runs, so the handler may itself send or look up
    // mailboxes; a count taken through pEntry keeps the entry in place meanwhile.
    RegistryHold hold;
    if (!e) e = FindById(pMsgReceive->Mailbox);
    bKnown = e && InRegistry(e);
    bLive = bKnown && !e->Mailbox.bMarkForDelete;
  }
  // A withdrawn mailbox dispatches nothing; its count is still given back.
  if (bDispatch && bLive) GMSG_bHandleMsg(&e->Mailbox, &pMsgReceive->MsgInfo);
  GMSG_bFree(&pMsgReceive->MsgInfo);
  if (bKnown && pMsgReceive->pEntry) U_GMSG_bReleaseMailboxNode(e, TRUE);
  // Cleared so that finishing the same message again cannot give the count back twice.
  pMsgReceive->pEntry = nullptr;
  bool bWake;
  {
    RegistryHold hold;
    // The release above may have freed e, so it is looked for again before being read. The socket
    // task polls the mailbox only at nReading 0, hence the wake when the last reader is done; with
    // two messages out, the first one finished causes none.
    bWake = !bKnown || !InRegistry(e) || e->Mailbox.nReading <= 0;
  }
  if (bWake) U_GMSG_vWakeSocketTask();
  return TRUE;
}

}  // namespace

BOOLEAN U_GMSG_bHandleReceive(MSG_GMSG_RECEIVE* pMsgReceive) { return FinishReceive(pMsgReceive, true); }

BOOLEAN U_GMSG_bSkipReceive(MSG_GMSG_RECEIVE* pMsgReceive) { return FinishReceive(pMsgReceive, false); }

BOOLEAN U_GMSG_bDisconnect(MBOX Mailbox, const GMSG_ADDRESS* pAddress) {
  GMSG_REG_MAILBOX_NODE* e = U_GMSG_pAcquireMailboxNodeById(Mailbox, FALSE);
  if (!e) return FALSE;
  // Held while it is deleted, so that no other task frees it meanwhile.
  GMSG_SOCKET_NODE* node = U_GMSG_pAcquireSocketNodeByAddress(&e->Mailbox, pAddress, FALSE);
  if (node) {
    // The hold makes this call only mark the node; the release after it closes and frees the node,
    // unless another task is still using it.
    U_GMSG_bDeleteSocketNode(&e->Mailbox, node);
    U_GMSG_bReleaseSocketNode(&e->Mailbox, node, FALSE);
  }
  U_GMSG_bReleaseMailboxNode(e, FALSE);
  return node != nullptr;
}

BOOLEAN U_GMSG_bGetMailboxAddress(GMSG_ADDRESS* pAddress, MBOX Mailbox) {
  RegistryHold hold;
  GMSG_REG_MAILBOX_NODE* e = FindById(Mailbox);
  if (!e) return FALSE;
  *pAddress = e->Mailbox.MsgAddress;
  return TRUE;
}

// ---------------------------------------------------------------------------
// Entries
// ---------------------------------------------------------------------------

GMSG_REG_MAILBOX_NODE* U_GMSG_pAddNewMailboxNode(const GMSG_MAP_INFO* pMsgMapInfo, U16 u16Port, MBOX Mailbox,
                                                 RESOURCE ResLock, SEMA Sema, BOOLEAN bUdp) {
  GMSG_REG_MAILBOX_NODE* e = static_cast<GMSG_REG_MAILBOX_NODE*>(H_MEMORY_pvMallocNoWait(sizeof(GMSG_REG_MAILBOX_NODE)));
  if (!e) {
    log_me("U_GMSG_pAddNewMailboxNode: no memory");
    return nullptr;
  }
  memset(e, 0, sizeof *e);
  GMSG_MAILBOX& m = e->Mailbox;
  m.RtxcMailbox = Mailbox;
  m.RtxcSema = Sema;
  m.MsgMailboxType = GMSG_MAILBOX_SOCKET;
  m.MsgObject.Socket.nSocket = -1;
  m.pMsgMapInfoArray = pMsgMapInfo;
  // Both lists are guarded by the one resource passed in, so holding it for the connections shuts
  // out the requests too.
  m.MsgRequestInfo.RequestMutex = ResLock;
  m.MsgSocketInfo.SocketInfoMutex = ResLock;
  m.bUdp = bUdp;
  // The socket is set up before the entry is linked, because from then on other tasks can find it.
  // On failure nothing in the registry refers to e yet and it is simply freed.
  if (!GMSG_bInitSocketMailbox(&m, u16Port, LISTEN_BACKLOG)) {
    H_MEMORY_vFree(e);
    return nullptr;
  }
  U_GMSG_bAddMailboxNode(e);
  return e;
}

BOOLEAN U_GMSG_bAddMailboxNode(GMSG_REG_MAILBOX_NODE* pMailboxNode) {
  {
    RegistryHold hold;
    pMailboxNode->pNext = s_RegMailboxList.pHead;
    s_RegMailboxList.pHead = pMailboxNode;
  }
  U_GMSG_vWakeSocketTask();
  return TRUE;
}

BOOLEAN U_GMSG_bDeleteMailboxNode(GMSG_REG_MAILBOX_NODE* pMailboxNode) {
  {
    RegistryHold hold;
    // FALSE covers two cases: the entry is no longer registered, or it is in use and was only
    // marked, in which case the last U_GMSG_bReleaseMailboxNode destroys it.
    if (!InRegistry(pMailboxNode)) return FALSE;
    if (!Unused(pMailboxNode->Mailbox)) {
      pMailboxNode->Mailbox.bMarkForDelete = TRUE;
      return FALSE;
    }
    UnlinkEntry(pMailboxNode);
  }
  DestroyEntry(pMailboxNode);
  return TRUE;
}

BOOLEAN U_GMSG_bDeleteMailboxNodeById(MBOX Mailbox) {
  GMSG_REG_MAILBOX_NODE* e;
  {
    RegistryHold hold;
    e = FindById(Mailbox);
    if (!e) return FALSE;
  }
  return U_GMSG_bDeleteMailboxNode(e);
}

GMSG_REG_MAILBOX_NODE* U_GMSG_pFindMailboxNodeById(MBOX Mailbox) {
  // No count is taken, so the pointer holds only as long as something else keeps the entry; to
  // work with it, use U_GMSG_pAcquireMailboxNodeById.
  RegistryHold hold;
  return FindById(Mailbox);
}

GMSG_REG_MAILBOX_NODE* U_GMSG_pFindMailboxNodeByFd(int nSocket, GMSG_FD_KIND* peKind) {
  RegistryHold hold;
  return FindByFd(nSocket, peKind, false);
}

namespace {

// The first live entry with an expired request (marked expired), the
// request copied out.
GMSG_REG_MAILBOX_NODE* FindExpired(GMSG_REQUEST* pExpired) {
  for (GMSG_REG_MAILBOX_NODE* n = s_RegMailboxList.pHead; n; n = n->pNext) {
    if (n->Mailbox.bMarkForDelete) continue;
    L_MUTEX_Hold hold(n->Mailbox.MsgRequestInfo.RequestMutex);
    if (GMSG_REQUEST_NODE* r = GMSG_pFindExpiredRequest(&n->Mailbox.MsgRequestInfo)) {
      if (pExpired) {
        *pExpired = r->MsgRequest;
        // The data stays with the listed request; the copy must not carry a pointer that can be
        // freed behind it.
        pExpired->pData = nullptr;
      }
      return n;
    }
  }
  return nullptr;
}

}  // namespace

GMSG_REG_MAILBOX_NODE* U_GMSG_pFindMailboxNodeWithExpiredRequest(GMSG_REQUEST* pExpired) {
  RegistryHold hold;
  return FindExpired(pExpired);
}

GMSG_REG_MAILBOX_NODE* U_GMSG_pAcquireMailboxNodeById(MBOX Mailbox, BOOLEAN bReading) {
  RegistryHold hold;
  GMSG_REG_MAILBOX_NODE* e = FindById(Mailbox);
  // Counted under the same hold as the lookup, so the entry cannot be freed in between. The caller
  // owes one release with the same bReading.
  if (e) Count(e, bReading, +1);
  return e;
}

GMSG_REG_MAILBOX_NODE* U_GMSG_pAcquireMailboxNodeByFd(int nSocket, BOOLEAN bReading, GMSG_FD_KIND* peKind) {
  RegistryHold hold;
  GMSG_REG_MAILBOX_NODE* e = FindByFd(nSocket, peKind, false);
  if (e) Count(e, bReading, +1);
  return e;
}

GMSG_REG_MAILBOX_NODE* U_GMSG_pAcquireAnyMailboxNodeByFd(int nSocket, BOOLEAN bReading, GMSG_FD_KIND* peKind) {
  RegistryHold hold;
  GMSG_REG_MAILBOX_NODE* e = FindByFd(nSocket, peKind, true);
  if (e) Count(e, bReading, +1);
  return e;
}

GMSG_REG_MAILBOX_NODE* U_GMSG_pAcquireMailboxNodeWithExpiredRequest(GMSG_REQUEST* pExpired) {
  RegistryHold hold;
  GMSG_REG_MAILBOX_NODE* e = FindExpired(pExpired);
  if (e) Count(e, FALSE, +1);
  return e;
}

BOOLEAN U_GMSG_bAcquireMailboxNode(GMSG_REG_MAILBOX_NODE* pMailboxNode, BOOLEAN bReading) {
  RegistryHold hold;
  if (!InRegistry(pMailboxNode)) return FALSE;
  Count(pMailboxNode, bReading, +1);
  return TRUE;
}

BOOLEAN U_GMSG_bReleaseMailboxNode(GMSG_REG_MAILBOX_NODE* pMailboxNode, BOOLEAN bReading) {
  {
    RegistryHold hold;
    if (!InRegistry(pMailboxNode)) return FALSE;
    Count(pMailboxNode, bReading, -1);
    // With one reader and one sender on a marked entry, the first release returns here and the
    // second, finding both counts at 0, unlinks and destroys it.
    if (!pMailboxNode->Mailbox.bMarkForDelete || !Unused(pMailboxNode->Mailbox)) return TRUE;
    UnlinkEntry(pMailboxNode);
  }
  DestroyEntry(pMailboxNode);
  return TRUE;
}

BOOLEAN U_GMSG_bSignal(MBOX Mailbox) {
  {
    RegistryHold hold;
    GMSG_REG_MAILBOX_NODE* e = FindById(Mailbox);
    // No wake while a message is being handled: FinishReceive gives it when the reading count is
    // back at 0. An unknown mailbox still wakes the task.
    if (e && e->Mailbox.nReading > 0) return FALSE;
  }
  U_GMSG_vWakeSocketTask();
  return TRUE;
}

int U_GMSG_nWakeFd(void) {
  std::call_once(s_wakeOnce, [] {
    s_nWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (s_nWakeFd < 0) log_me("U_GMSG: no wake descriptor, the socket task looks every 100 ms");
  });
  return s_nWakeFd;
}

void U_GMSG_vWakeSocketTask(void) {
  const int fd = U_GMSG_nWakeFd();
  if (fd < 0) return;
  // An eventfd takes an 8-byte number and adds it to its counter, so several wakes before the next
  // clear merge into one.
  const uint64_t one = 1;
  if (write(fd, &one, sizeof one) < 0) {
    // Full only when the count reached its top: the task is woken anyway.
  }
}

void U_GMSG_vClearWake(void) {
  // One read takes the whole count back to 0. A wake posted after it stays pending and ends the
  // next wait.
  const int fd = U_GMSG_nWakeFd();
  uint64_t count;
  if (fd >= 0 && read(fd, &count, sizeof count) < 0) {
    // Nothing was pending.
  }
}

namespace {

// The kernel ms at which a connection runs out of time, 0 for never.
U64 DueAt(const GMSG_SOCKET_NODE* s) {
  // The earlier of the message deadline and, for accepted connections only, the idle limit. With
  // deadline 0 and last activity at 5000 this is 5000 + GMSG_IDLE_MS; a connection opened from
  // here without a deadline never runs out.
  U64 due = s->u64Deadline;
  if (s->bAccepted) {
    const U64 idle = s->u64LastActivity + GMSG_IDLE_MS;
    if (!due || idle < due) due = idle;
  }
  return due;
}

void Lower(U64* pu64Due, U64 due) {
  // Zero means no time on both sides: a due of 0 changes nothing, and any real time replaces a
  // stored 0. From 9000, a due of 7000 gives 7000.
  if (due && (!*pu64Due || due < *pu64Due)) *pu64Due = due;
}

}  // namespace

BOOLEAN U_GMSG_bGetSocketInfoPollSet(GMSG_MAILBOX* pMailboxNode, std::vector<pollfd>* pFds, U64* pu64NextDue) {
  L_MUTEX_Hold hold(pMailboxNode->MsgSocketInfo.SocketInfoMutex);
  BOOLEAN bAny = FALSE;
  for (GMSG_SOCKET_NODE* s = pMailboxNode->MsgSocketInfo.pHead; s; s = s->pNext) {
    const int fd = s->MsgSocket.Socket.nSocket;
    if (s->bMarkForDelete || s->bWriteOnly || s->nReading > 0 || fd < 0) continue;
    pFds->push_back({fd, POLLIN, 0});
    // The time is only ever lowered, so one variable collects the earliest over all mailboxes; the
    // caller must set it first, 0 for none.
    if (!s->bOwnSocket) Lower(pu64NextDue, DueAt(s));
    bAny = TRUE;
  }
  return bAny;
}

BOOLEAN U_GMSG_bGetMailboxPollSet(std::vector<pollfd>* pFds, U64* pu64NextDue) {
  RegistryHold hold;
  BOOLEAN bAny = FALSE;
  for (GMSG_REG_MAILBOX_NODE* n = s_RegMailboxList.pHead; n; n = n->pNext) {
    GMSG_MAILBOX& m = n->Mailbox;
    // Leaves out the connections' descriptors and due times as well, not just the listening
    // socket. FinishReceive wakes the socket task when the mailbox may come back.
    if (m.bMarkForDelete || m.nReading > 0) continue;
    const int fd = m.MsgObject.Socket.nSocket;
    if (fd >= 0) pFds->push_back({fd, POLLIN, 0});
    U_GMSG_bGetSocketInfoPollSet(&m, pFds, pu64NextDue);
    bAny = TRUE;
  }
  return bAny;
}

void U_GMSG_vCloseOverdue(U64 u64NowMs) {
  // Held to the end, so that the entries stay while their connections are closed; FinishConnection
  // therefore must not take the registry.
  RegistryHold hold;
  for (GMSG_REG_MAILBOX_NODE* n = s_RegMailboxList.pHead; n; n = n->pNext) {
    GMSG_MAILBOX* m = &n->Mailbox;
    GMSG_SOCKET_NODE* overdue = nullptr;
    {
      L_MUTEX_Hold socketHold(m->MsgSocketInfo.SocketInfoMutex);
      for (GMSG_SOCKET_NODE** pp = &m->MsgSocketInfo.pHead; *pp;) {
        GMSG_SOCKET_NODE* s = *pp;
        const U64 due = DueAt(s);
        // Connections in use are left alone even when late; a later call can take them once they
        // are released.
        if (s->bOwnSocket || s->bMarkForDelete || s->nReading > 0 || s->nWriting > 0 || !due || due > u64NowMs) {
          pp = &s->pNext;
          continue;
        }
        *pp = s->pNext;
        // Moved to a private list, with pp left where it is, as it now points at the following
        // node.
        s->pNext = overdue;
        overdue = s;
      }
    }
    while (GMSG_SOCKET_NODE* s = overdue) {
      overdue = s->pNext;
      char text[32];
      GMSG_ADDRESS a;
      GMSG_vMakeSocketAddress(&a, s->u32PeerAddress, 0);
      // Tells the two limits apart: with a deadline of 4000 at 5000 ms a message was left
      // unfinished; with no deadline set, only the idle limit can have passed.
      if (s->u64Deadline && s->u64Deadline <= u64NowMs)
        LogIncomplete(s);
      else
        log_me("T_GMSG_vSocketMain: connection from %s idle, closed", GMSG_pcAddressText(&a, text));
      FinishConnection(m, s, true);
    }
  }
}

// ---------------------------------------------------------------------------
// Connections
// ---------------------------------------------------------------------------

GMSG_SOCKET_NODE* U_GMSG_pAddNewSocketNode(GMSG_MAILBOX* pMailbox, const GMSG_ADDRESS* pAddress, BOOLEAN bReading,
                                           BOOLEAN bAcquire) {
  // With an address this opens a connection to it; with null it accepts the one waiting on the
  // mailbox's socket. Each failure path frees the node, which is not in a list yet.
  GMSG_SOCKET_NODE* node = NewConnection();
  if (!node) return nullptr;
  if (pAddress) {
    if (!GMSG_bNewSocket(&node->MsgSocket.Socket, pAddress)) {
      H_MEMORY_vFree(node);
      return nullptr;
    }
    node->MsgSocket.MsgAddress = *pAddress;
    node->bAddressSet = TRUE;
    // A mailbox sending to itself has two ends with the same address. The opened end is marked
    // write-only here and the accepted one read-only in U_GMSG_bUpdateSocketNodeAddress, so that a
    // lookup by address can pick the right one.
    node->bWriteOnly = GMSG_bAddressEqual(pAddress, &pMailbox->MsgAddress);
  } else if (!GMSG_bAcceptMessage(pMailbox, &node->MsgSocket.Socket)) {
    H_MEMORY_vFree(node);
    return nullptr;
  } else {
    node->bAccepted = TRUE;
    node->u32PeerAddress = GSOCKET_u32PeerAddress(&node->MsgSocket.Socket);
    bool bRefused;
    {
      L_MUTEX_Hold hold(pMailbox->MsgSocketInfo.SocketInfoMutex);
      // The new node is not in the list and does not count itself, so exactly
      // GMSG_MAX_PEER_CONNECTIONS can be open and the next is refused.
      bRefused = PeerConnections(pMailbox, node->u32PeerAddress) >= GMSG_MAX_PEER_CONNECTIONS;
    }
    if (bRefused) {
      LogRefused(node->u32PeerAddress);
      GSOCKET_bClose(&node->MsgSocket.Socket);
      H_MEMORY_vFree(node);
      return nullptr;
    }
  }
  // Taken before the node is linked; afterwards another task could delete it before the caller had
  // its hold.
  if (bAcquire) Hold(node, bReading);
  U_GMSG_bAddSocketNode(pMailbox, node);
  return node;
}

GMSG_SOCKET_NODE* U_GMSG_pAddNewSocketNodeUdp(GMSG_MAILBOX* pMailbox) {
  GMSG_SOCKET_NODE* node = NewConnection();
  if (!node) return nullptr;
  // Copies the mailbox's descriptor instead of opening one. bOwnSocket keeps the node out of
  // address lookups, time limits, disconnect reports and closing.
  node->MsgSocket.Socket = pMailbox->MsgObject.Socket;
  node->MsgSocket.MsgAddress = pMailbox->MsgAddress;
  node->bAddressSet = TRUE;
  node->bOwnSocket = TRUE;
  U_GMSG_bAddSocketNode(pMailbox, node);
  return node;
}

BOOLEAN U_GMSG_bAddSocketNode(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pSocketNode) {
  {
    L_MUTEX_Hold hold(pMailbox->MsgSocketInfo.SocketInfoMutex);
    pSocketNode->pNext = pMailbox->MsgSocketInfo.pHead;
    pMailbox->MsgSocketInfo.pHead = pSocketNode;
  }
  U_GMSG_vWakeSocketTask();
  return TRUE;
}

BOOLEAN U_GMSG_bDeleteSocketNode(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pSocketNode) {
  {
    L_MUTEX_Hold hold(pMailbox->MsgSocketInfo.SocketInfoMutex);
    // The counts are read before the list is searched, so pSocketNode must still be allocated: the
    // caller has a hold on it or knows that no one else can free it.
    if (pSocketNode->nReading > 0 || pSocketNode->nWriting > 0) {
      pSocketNode->bMarkForDelete = TRUE;
      return FALSE;
    }
    if (!UnlinkConnection(pMailbox, pSocketNode)) return FALSE;
  }
  FinishConnection(pMailbox, pSocketNode, true);
  return TRUE;
}

GMSG_SOCKET_NODE* U_GMSG_pFindSocketNodeByFd(GMSG_MAILBOX* pMailbox, int nSocket) {
  L_MUTEX_Hold hold(pMailbox->MsgSocketInfo.SocketInfoMutex);
  return ConnectionByFd(pMailbox, nSocket, false);
}

namespace {

GMSG_SOCKET_NODE* ConnectionByAddress(GMSG_MAILBOX* m, const GMSG_ADDRESS* pAddress, BOOLEAN bReading) {
  for (GMSG_SOCKET_NODE* s = m->MsgSocketInfo.pHead; s; s = s->pNext) {
    // An accepted connection has no address until U_GMSG_bUpdateSocketNodeAddress gives it one, so
    // until then it can be found only by descriptor or id.
    if (s->bMarkForDelete || !s->bAddressSet || s->bOwnSocket) continue;
    // A reader skips ends that only write, a writer those that only read.
    if (bReading ? s->bWriteOnly : s->bReadOnly) continue;
    if (GMSG_bAddressEqual(&s->MsgSocket.MsgAddress, pAddress)) return s;
  }
  return nullptr;
}

}  // namespace

GMSG_SOCKET_NODE* U_GMSG_pFindSocketNodeByAddress(GMSG_MAILBOX* pMailbox, const GMSG_ADDRESS* pAddress,
                                                  BOOLEAN bReading) {
  L_MUTEX_Hold hold(pMailbox->MsgSocketInfo.SocketInfoMutex);
  return ConnectionByAddress(pMailbox, pAddress, bReading);
}

GMSG_SOCKET_NODE* U_GMSG_pAcquireSocketNodeByFd(GMSG_MAILBOX* pMailbox, int nSocket, BOOLEAN bReading) {
  L_MUTEX_Hold hold(pMailbox->MsgSocketInfo.SocketInfoMutex);
  GMSG_SOCKET_NODE* s = ConnectionByFd(pMailbox, nSocket, false);
  if (s) Hold(s, bReading);
  return s;
}

GMSG_SOCKET_NODE* U_GMSG_pAcquireSocketNodeByAddress(GMSG_MAILBOX* pMailbox, const GMSG_ADDRESS* pAddress,
                                                     BOOLEAN bReading) {
  L_MUTEX_Hold hold(pMailbox->MsgSocketInfo.SocketInfoMutex);
  GMSG_SOCKET_NODE* s = ConnectionByAddress(pMailbox, pAddress, bReading);
  if (s) Hold(s, bReading);
  return s;
}

GMSG_SOCKET_NODE* U_GMSG_pAcquireSocketNodeById(GMSG_MAILBOX* pMailbox, U64 u64Id, BOOLEAN bReading) {
  L_MUTEX_Hold hold(pMailbox->MsgSocketInfo.SocketInfoMutex);
  for (GMSG_SOCKET_NODE* s = pMailbox->MsgSocketInfo.pHead; s; s = s->pNext) {
    // Ids are never given out twice, while the system reuses descriptor numbers, so a reply by id
    // cannot land on a newer connection.
    if (s->u64Id == u64Id && !s->bMarkForDelete && !s->bOwnSocket && !(bReading ? s->bWriteOnly : s->bReadOnly)) {
      Hold(s, bReading);
      return s;
    }
  }
  return nullptr;
}

BOOLEAN U_GMSG_bUpdateSocketNodeAddress(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pSocketNode,
                                        const GMSG_ADDRESS* pAddress) {
  L_MUTEX_Hold hold(pMailbox->MsgSocketInfo.SocketInfoMutex);
  pSocketNode->MsgSocket.MsgAddress = *pAddress;
  pSocketNode->bAddressSet = TRUE;
  pSocketNode->bReadOnly = GMSG_bAddressEqual(pAddress, &pMailbox->MsgAddress);
  return TRUE;
}

BOOLEAN U_GMSG_bReleaseSocketNode(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pSocketNode, BOOLEAN bWasReading) {
  {
    L_MUTEX_Hold hold(pMailbox->MsgSocketInfo.SocketInfoMutex);
    if (bWasReading)
      --pSocketNode->nReading;
    else
      --pSocketNode->nWriting;
    // Only the last user of a marked connection goes on to close it; releasing an unmarked one
    // changes just the count.
    if (!pSocketNode->bMarkForDelete || pSocketNode->nReading > 0 || pSocketNode->nWriting > 0) return TRUE;
    if (!UnlinkConnection(pMailbox, pSocketNode)) return FALSE;
  }
  FinishConnection(pMailbox, pSocketNode, true);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Timer and shutdown
// ---------------------------------------------------------------------------

void U_GMSG_vOnTimer(void) {
  {
    RegistryHold hold;
    // All mailboxes go through GMSG_bMessageTimeout first, under one hold. The expired requests
    // are then fetched one by one, with the registry free again, since U_GMSG_bSend takes it
    // itself.
    for (GMSG_REG_MAILBOX_NODE* n = s_RegMailboxList.pHead; n; n = n->pNext) GMSG_bMessageTimeout(&n->Mailbox);
  }
  GMSG_REQUEST expired;
  while (GMSG_REG_MAILBOX_NODE* e = U_GMSG_pAcquireMailboxNodeWithExpiredRequest(&expired)) {
    // The time-out comes back to the requesting mailbox as a status reply,
    // through the ordinary receive path, so the task sees it in its map.
    GMSG_STATUS status = {GMSG_STATUS_TIMEOUT, expired.u32MsgId, expired.u64Token};
    // Sent to the mailbox's own address and queued with bAsync TRUE, so the timer does not wait.
    // The request's own id and tokens go in, by which the task can tell which request timed out.
    U_GMSG_bSend(e->Mailbox.RtxcMailbox, &e->Mailbox.MsgAddress, GMSG_ID_STATUS, &DT_GMSG_STATUS, &status,
                 expired.u64Token, expired.__u64ReplyToken, GMSG_FLAG_REPLY, nullptr, FALSE, 0, TRUE, 0);
    U_GMSG_bReleaseMailboxNode(e, FALSE);
  }
}

BOOLEAN U_GMSG_bRequestsCounting(void) {
  RegistryHold hold;
  for (GMSG_REG_MAILBOX_NODE* n = s_RegMailboxList.pHead; n; n = n->pNext)
    if (GMSG_bRequestCounting(&n->Mailbox.MsgRequestInfo)) return TRUE;
  return FALSE;
}

void U_GMSG_vShutdown(void) {
  for (;;) {
    GMSG_REG_MAILBOX_NODE* e = nullptr;
    {
      RegistryHold hold;
      // Each round takes one unmarked entry and marks it before the end, so the loop ends once
      // none is left, even if some are still in use and not yet freed.
      for (GMSG_REG_MAILBOX_NODE* n = s_RegMailboxList.pHead; n && !e; n = n->pNext)
        if (!n->Mailbox.bMarkForDelete) e = n;
      if (!e) return;
      ++e->Mailbox.nAccess;  // kept while its connections go
    }
    for (;;) {
      GMSG_SOCKET_NODE* s = nullptr;
      {
        L_MUTEX_Hold hold(e->Mailbox.MsgSocketInfo.SocketInfoMutex);
        for (GMSG_SOCKET_NODE* c = e->Mailbox.MsgSocketInfo.pHead; c && !s; c = c->pNext)
          if (!c->bMarkForDelete) s = c;
        // Held as a writer so that the delete below only marks the node and it stays valid until
        // the release; the mark also keeps the search from finding it again.
        if (s) Hold(s, FALSE);
      }
      if (!s) break;
      U_GMSG_bDeleteSocketNode(&e->Mailbox, s);
      U_GMSG_bReleaseSocketNode(&e->Mailbox, s, FALSE);
    }
    {
      RegistryHold hold;
      // Set after the connections are closed: FinishConnection reports a closed connection only
      // while the mailbox is unmarked.
      e->Mailbox.bMarkForDelete = TRUE;
    }
    // Destroys the entry unless another task still has a count; then that task's release does it.
    U_GMSG_bReleaseMailboxNode(e, FALSE);
  }
}
