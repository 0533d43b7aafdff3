// The gmsg registry and send interface: how a task takes part in network
// messaging.
//
// A task registers its kernel mailbox with a port, its message map, a
// resource and an acknowledge semaphore; it then sends with one call and
// receives CMD_ID_GMSG_RECEIVE, which it hands to U_GMSG_bHandleReceive for
// dispatch in its own thread, and CMD_ID_GMSG_DISCONNECT when a connection
// closed. All socket work happens in the gmsg task (mailbox 53); the calls
// here post to it and, where stated, wait for its answer on the task's
// semaphore. A task must not hold its registered resource when it calls
// them: the registry takes resource 75 before that one.
//
// Registry: resource 75 guards the entries, their counts and marks; each
// entry's connections and pending requests are guarded by the resource its
// task registered (taken after 75). An entry or connection still counted is
// only marked when deleted and freed by the release that brings its counts
// to 0.
#pragma once

#include <poll.h>

#include <vector>

#include "common/gmsg.h"
#include "kernel/l_mbox.h"

// The port of a unit's service of a class: 49152 + 64 x class.
constexpr U16 U_GMSG_u16ServicePort(SERVICE_CLASS_TYPE eClass) { return static_cast<U16>(49152 + 64 * eClass); }

// The timer of the gmsg task ticks every this many milliseconds.
constexpr TICKS U_GMSG_TICK_MS = 250;

// ---------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------

typedef struct tagGMSG_REG_MAILBOX_NODE {
  GMSG_MAILBOX Mailbox;
  struct tagGMSG_REG_MAILBOX_NODE* pNext;
} GMSG_REG_MAILBOX_NODE;

typedef struct {
  GMSG_REG_MAILBOX_NODE* pHead;
} GMSG_REG_MAILBOX_LIST;

// Which socket of an entry a descriptor is.
enum GMSG_FD_KIND : S32 { GMSG_FD_NONE = 0, GMSG_FD_LISTEN = 1, GMSG_FD_CONNECTION = 2 };

// ---------------------------------------------------------------------------
// Mailbox messages
// ---------------------------------------------------------------------------

// CMD_ID_GMSG_REGISTER to the gmsg task.
typedef struct {
  GENERIC_MESSAGE Header;
  MBOX Mailbox;
  RESOURCE ResLock;
  SEMA Sema;
  const GMSG_MAP_INFO* pMsgMapInfo;
  U16 u16Port;
  BOOLEAN bSuccess;
  BOOLEAN bUdp;
} MSG_GMSG_REGISTER;

// CMD_ID_GMSG_UNREGISTER to the gmsg task.
typedef struct {
  GENERIC_MESSAGE Header;
  MBOX Mailbox;
  BOOLEAN bSuccess;
} MSG_GMSG_UNREGISTER;

// CMD_ID_GMSG_SEND to the gmsg task: a composed message.
typedef struct {
  GENERIC_MESSAGE Header;
  MBOX Mailbox;  // the sender
  GMSG_INFO MsgInfo;
  BOOLEAN bSuccess;
} MSG_GMSG_SEND;

// CMD_ID_GMSG_RECEIVE to the registered task: a received message.
typedef struct {
  GENERIC_MESSAGE Header;
  MBOX Mailbox;
  GMSG_INFO MsgInfo;
  GMSG_REG_MAILBOX_NODE* pEntry;  // the entry it counts on
} MSG_GMSG_RECEIVE;

// CMD_ID_GMSG_DISCONNECT to the registered task: the connection to Address closed.
typedef struct {
  GENERIC_MESSAGE Header;
  MBOX Mailbox;
  GMSG_ADDRESS Address;
} MSG_GMSG_DISCONNECT;

// CMD_ID_GMSG_NEW_MESSAGE from the socket task: a readable descriptor. The
// socket task's reading count on the entry and its hold on the connection go
// with it.
typedef struct {
  GENERIC_MESSAGE Header;
  MBOX Mailbox;
  int nSocket;
  GMSG_REG_MAILBOX_NODE* pEntry;
  GMSG_SOCKET_NODE* pSocketNode;
} MSG_GMSG_NEW_MESSAGE;

// CMD_ID_GMSG_NEW_MESSAGE_EXT from the segmented multicast receiver: a heap
// block holding a whole message, wire header first; it passes to the gmsg task.
typedef struct {
  GENERIC_MESSAGE Header;
  MBOX Mailbox;
  void* cpMessageBody;
  U32 u32MessageLength;
  BOOLEAN bIsRaw;
} MSG_GMSG_NEW_MESSAGE_EXT;

// A send through the segmented multicast transport instead of a socket.
typedef struct {
  BOOLEAN bRaw;
  U32 u32DataLength;
  U32 u32MultiPacket;
} GMSG_ALT_TRANSPORT;

// ---------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------

// A TCP mailbox on the port (0: one the system chooses; see
// U_GMSG_bGetMailboxAddress). Waits on Sema; FALSE when the socket did not open.
BOOLEAN U_GMSG_bRegisterMailbox(MBOX Mailbox, RESOURCE ResLock, SEMA Sema, const GMSG_MAP_INFO* pMsgMapInfo,
                                U16 u16Port);
BOOLEAN U_GMSG_bRegisterMailboxAll(MBOX Mailbox, RESOURCE ResLock, SEMA Sema, const GMSG_MAP_INFO* pMsgMapInfo,
                                   U16 u16Port, BOOLEAN bUdp);
// FALSE when not registered or only marked because it is in use.
BOOLEAN U_GMSG_bUnregisterMailbox(MBOX Mailbox);

// ---------------------------------------------------------------------------
// Sending (in the sender's task)
// ---------------------------------------------------------------------------

BOOLEAN U_GMSG_bSend(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, U32 eMsgId, const G_DATA_TYPE* pDataType,
                     void* pData, U64 u64UserToken, U64 u64ReplyToken, U32 u32Flags,
                     const GMSG_ALT_TRANSPORT* altTransport, BOOLEAN bUdp, U32 u32UdpLength, BOOLEAN bAsync,
                     U32 u32TimeoutInMs);
// Waits for the gmsg task.
BOOLEAN U_GMSG_bSendMsgNoReply(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, U32 eMsgId,
                               const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken);
// Returns once handed over.
BOOLEAN U_GMSG_bSendMsgNoWait(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, U32 eMsgId,
                              const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken, U32 u32TimeoutInMs);
// Waits for the gmsg task (callers rely on exactly this).
BOOLEAN U_GMSG_bSendMsgNoWaitAsync(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, U32 eMsgId,
                                   const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken,
                                   U32 u32TimeoutInMs);
BOOLEAN U_GMSG_bSendMsgNoReplyAlt(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, U32 eMsgId,
                                  const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken,
                                  const GMSG_ALT_TRANSPORT* altTransport);
// One raw datagram of u32MsgLength bytes from pData; eMsgId and pDataType are not used.
BOOLEAN U_GMSG_bSendUdpMsgNoReply(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, U32 eMsgId,
                                  const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken, U32 u32MsgLength);
// A request: its reply, or a status 3 when none comes in time, arrives through the map.
BOOLEAN U_GMSG_bRequest(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, U32 eMsgId, const G_DATA_TYPE* pDataType,
                        void* pData, U64 u64UserToken);
// The reply to a received message.
BOOLEAN U_GMSG_bReply(MBOX Mailbox, GMSG_INFO* pMsgInfo, U32 eMsgId, const G_DATA_TYPE* pDataType, void* pData);
BOOLEAN U_GMSG_bReplyWithStatus(MBOX Mailbox, GMSG_INFO* pMsgInfo, U32 u32MsgStatus);

// ---------------------------------------------------------------------------
// Receiving (in the registered task)
// ---------------------------------------------------------------------------

// Dispatches through the map, releases the message and the entry's count.
BOOLEAN U_GMSG_bHandleReceive(MSG_GMSG_RECEIVE* pMsgReceive);
// The same without dispatch.
BOOLEAN U_GMSG_bSkipReceive(MSG_GMSG_RECEIVE* pMsgReceive);
BOOLEAN U_GMSG_bDisconnect(MBOX Mailbox, const GMSG_ADDRESS* pAddress);
BOOLEAN U_GMSG_bGetMailboxAddress(GMSG_ADDRESS* pAddress, MBOX Mailbox);

// ---------------------------------------------------------------------------
// Registry operations of the gmsg task and the socket task
// ---------------------------------------------------------------------------

GMSG_REG_MAILBOX_NODE* U_GMSG_pAddNewMailboxNode(const GMSG_MAP_INFO* pMsgMapInfo, U16 u16Port, MBOX Mailbox,
                                                 RESOURCE ResLock, SEMA Sema, BOOLEAN bUdp);
BOOLEAN U_GMSG_bAddMailboxNode(GMSG_REG_MAILBOX_NODE* pMailboxNode);
// TRUE when deleted at once, FALSE when only marked (in use) or unknown.
BOOLEAN U_GMSG_bDeleteMailboxNode(GMSG_REG_MAILBOX_NODE* pMailboxNode);
BOOLEAN U_GMSG_bDeleteMailboxNodeById(MBOX Mailbox);
GMSG_REG_MAILBOX_NODE* U_GMSG_pFindMailboxNodeById(MBOX Mailbox);
GMSG_REG_MAILBOX_NODE* U_GMSG_pFindMailboxNodeByFd(int nSocket, GMSG_FD_KIND* peKind);
GMSG_REG_MAILBOX_NODE* U_GMSG_pFindMailboxNodeWithExpiredRequest(GMSG_REQUEST* pExpired);
GMSG_REG_MAILBOX_NODE* U_GMSG_pAcquireMailboxNodeById(MBOX Mailbox, BOOLEAN bReading);
GMSG_REG_MAILBOX_NODE* U_GMSG_pAcquireMailboxNodeByFd(int nSocket, BOOLEAN bReading, GMSG_FD_KIND* peKind);
GMSG_REG_MAILBOX_NODE* U_GMSG_pAcquireMailboxNodeWithExpiredRequest(GMSG_REQUEST* pExpired);
BOOLEAN U_GMSG_bAcquireMailboxNode(GMSG_REG_MAILBOX_NODE* pMailboxNode, BOOLEAN bReading);
BOOLEAN U_GMSG_bReleaseMailboxNode(GMSG_REG_MAILBOX_NODE* pMailboxNode, BOOLEAN bReading);
// The entry that owns a descriptor, marked entries included, with a count
// taken; for the holders that must release what they took.
GMSG_REG_MAILBOX_NODE* U_GMSG_pAcquireAnyMailboxNodeByFd(int nSocket, BOOLEAN bReading, GMSG_FD_KIND* peKind);

BOOLEAN U_GMSG_bSignal(MBOX Mailbox);
// Wakes the socket task to gather its descriptors again: a mailbox or
// connection came, or a hold that kept one out was given back.
void U_GMSG_vWakeSocketTask(void);
// The descriptor the socket task waits on besides the sockets; readable
// after U_GMSG_vWakeSocketTask, emptied by U_GMSG_vClearWake.
int U_GMSG_nWakeFd(void);
void U_GMSG_vClearWake(void);
// Appends the descriptors to wait on for reading (listening sockets and the
// connections nobody holds) and lowers *pu64NextDue to the soonest kernel ms
// at which one of them runs out of time (0: none). FALSE when no mailbox is
// registered.
BOOLEAN U_GMSG_bGetMailboxPollSet(std::vector<pollfd>* pFds, U64* pu64NextDue);
BOOLEAN U_GMSG_bGetSocketInfoPollSet(GMSG_MAILBOX* pMailboxNode, std::vector<pollfd>* pFds, U64* pu64NextDue);
// Closes the connections nobody holds whose message stayed incomplete past
// its deadline, and accepted ones idle for GMSG_IDLE_MS.
void U_GMSG_vCloseOverdue(U64 u64NowMs);

// With pAddress a connection made to it; without, one accepted on the
// mailbox's socket, closed at once when its peer address already holds
// GMSG_MAX_PEER_CONNECTIONS of the mailbox's accepted connections.
GMSG_SOCKET_NODE* U_GMSG_pAddNewSocketNode(GMSG_MAILBOX* pMailbox, const GMSG_ADDRESS* pAddress, BOOLEAN bReading,
                                           BOOLEAN bAcquire);
GMSG_SOCKET_NODE* U_GMSG_pAddNewSocketNodeUdp(GMSG_MAILBOX* pMailbox);
BOOLEAN U_GMSG_bAddSocketNode(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pSocketNode);
BOOLEAN U_GMSG_bDeleteSocketNode(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pSocketNode);
GMSG_SOCKET_NODE* U_GMSG_pFindSocketNodeByFd(GMSG_MAILBOX* pMailbox, int nSocket);
GMSG_SOCKET_NODE* U_GMSG_pFindSocketNodeByAddress(GMSG_MAILBOX* pMailbox, const GMSG_ADDRESS* pAddress,
                                                  BOOLEAN bReading);
GMSG_SOCKET_NODE* U_GMSG_pAcquireSocketNodeByFd(GMSG_MAILBOX* pMailbox, int nSocket, BOOLEAN bReading);
GMSG_SOCKET_NODE* U_GMSG_pAcquireSocketNodeByAddress(GMSG_MAILBOX* pMailbox, const GMSG_ADDRESS* pAddress,
                                                     BOOLEAN bReading);
// The connection of that number (not marked; for reading not write-only, for
// writing not read-only), with a holder taken.
GMSG_SOCKET_NODE* U_GMSG_pAcquireSocketNodeById(GMSG_MAILBOX* pMailbox, U64 u64Id, BOOLEAN bReading);
BOOLEAN U_GMSG_bUpdateSocketNodeAddress(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pSocketNode,
                                        const GMSG_ADDRESS* pAddress);
BOOLEAN U_GMSG_bReleaseSocketNode(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pSocketNode, BOOLEAN bWasReading);

// Every 250 ms in the gmsg task: counts requests down and answers expired
// ones with a status 3.
void U_GMSG_vOnTimer(void);
// TRUE while a request of some mailbox still waits for its answer or its
// time-out: the gmsg task's timer runs only then.
BOOLEAN U_GMSG_bRequestsCounting(void);
// Closes every connection and network mailbox.
void U_GMSG_vShutdown(void);
