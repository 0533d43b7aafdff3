// gmsg: typed messages between tasks of this unit and of other units.
//
// A message is a 72-byte header followed by a body, the stream of one value
// serialised by its data descriptor. Each taking-part task owns a network
// mailbox with its own port (u_gmsg.h); the gmsg task does all socket work,
// the receiving task dispatches each message through its map of handlers.
//
// Wire header, every number little-endian:
//   0  "GMSG"             36 DstAddress (20)
//   4  message id         56 sender's token (8)
//   8  flags (1 request, 2 reply)   64 reply token (8): a fresh counter value
//  12  body size                       in a request, the request's in a reply,
//  16  SrcAddress (20)                 all ones otherwise
// An address is its type (0, socket) and 16 bytes: IPv4 address (network
// order), port, two unused words.
//
// What arrives from the network is checked before use: a header that does
// not start with "GMSG" or announces a body above GMSG_MAX_BODY_SIZE ends the
// connection; a body is read into a block taken without waiting; a body that
// does not deserialise is never handed to a handler; replies go back over the
// connection the request came in on, or to its SrcAddress only when that is
// the connection's real peer.
#pragma once

#include "common/datatype.h"
#include "common/gmsg_ids.h"
#include "common/gsocket.h"
#include "kernel/l_types.h"

// ---------------------------------------------------------------------------
// Addresses and header
// ---------------------------------------------------------------------------

enum GMSG_ADDRESS_TYPE : U32 { GMSG_ADDRESS_SOCKET = 0, GMSG_ADDRESS_QUEUE = 1 };

typedef struct {
  char acName[16];
} QUEUE_ADDRESS;

typedef union {
  GSOCKET_ADDRESS Socket;
  QUEUE_ADDRESS Queue;
} GMSG_ADDRESS_U;

typedef struct {
  U32 MsgAddressType;  // GMSG_ADDRESS_TYPE; only socket addresses are used
  GMSG_ADDRESS_U u;
} GMSG_ADDRESS;
static_assert(sizeof(GMSG_ADDRESS) == 20);

constexpr U32 GMSG_SIGNATURE = 0x47534D47u;  // "GMSG" in memory order
constexpr U32 GMSG_FLAG_REQUEST = 1;
constexpr U32 GMSG_FLAG_REPLY = 2;
constexpr U64 GMSG_NO_TOKEN = ~0ull;
constexpr int GMSG_HEADER_SIZE = 72;
// The block a message is composed into grows 4096, 16384, 65536, 262144.
constexpr U32 GMSG_FIRST_BLOCK = 4096;
constexpr U32 GMSG_LARGEST_BLOCK = 262144;
// The largest body composed or accepted.
constexpr U32 GMSG_MAX_BODY_SIZE = GMSG_LARGEST_BLOCK - GMSG_HEADER_SIZE;
// Sends and receives go in pieces of at most this many bytes.
constexpr int GMSG_CHUNK = 32768;
// Write and body-read waits when none is given (milliseconds).
constexpr U32 GMSG_DEFAULT_WAIT_MS = 5000;
// A whole body must arrive within this time (milliseconds).
constexpr U32 GMSG_BODY_DEADLINE_MS = 15000;
// A header that arrives in pieces must be whole within this time (milliseconds).
constexpr U32 GMSG_PARTIAL_HEADER_MS = 5000;
// Connections a mailbox accepts from one peer address at a time; the units
// of a boat open one or two to each service.
constexpr int GMSG_MAX_PEER_CONNECTIONS = 8;
// An accepted connection that carried nothing either way for this long is
// closed (milliseconds); a peer's next send simply connects again.
constexpr U32 GMSG_IDLE_MS = 30 * 60 * 1000;
// Ticks of the gmsg task's 250 ms timer before a request times out.
constexpr S32 GMSG_REQUEST_TICKS = 12;
// Largest datagram read by a UDP mailbox.
constexpr int GMSG_UDP_MAX = 4024;

// Status values of GMSG_STATUS set by this layer.
constexpr U32 GMSG_STATUS_NOT_HANDLED = 2;
constexpr U32 GMSG_STATUS_TIMEOUT = 3;

// The header as the program holds it; on the wire it is encoded field by
// field (GMSG_vEncodeHeader, GMSG_bDecodeHeader).
typedef struct {
  U32 u32MsgSignature;
  U32 u32MsgId;  // GMSG_ID_TYPE
  U32 u32MsgFlags;
  U32 u32MsgSize;  // body bytes
  GMSG_ADDRESS SrcAddress;
  GMSG_ADDRESS DstAddress;
  U64 u64Token;
  U64 __u64ReplyToken;
} GMSG_HEADER;
static_assert(sizeof(GMSG_HEADER) == GMSG_HEADER_SIZE);

// The body of GMSG_ID_STATUS: a status, the id and u64Token of the message
// it answers.
typedef struct {
  U32 u32MsgStatus;
  U32 u32MsgId;
  U64 u64Token;
} GMSG_STATUS;

extern const G_DATA_TYPE DT_GSOCKET_ADDRESS;
extern const G_DATA_TYPE DT_GMSG_ADDRESS;
extern const G_DATA_TYPE DT_GMSG_STATUS;
extern const G_DATA_TYPE* const DT_GSOCKET_ADDRESS_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_GMSG_ADDRESS_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_GMSG_STATUS_MEMBER_LIST[];

// ---------------------------------------------------------------------------
// Messages, maps, requests, mailboxes
// ---------------------------------------------------------------------------

// One message while it is composed, sent, received or handled.
typedef struct {
  GMSG_HEADER* pMsgHeader;        // heap block: header then body
  const G_DATA_TYPE* pDataType;   // the body's descriptor, NULL for none or raw bytes
  void* pRawMsg;                  // the body inside the block, or NULL
  void* pStructMsg;               // the body as a value
  const G_DATA_TYPE* pRequestDataType;  // received reply: the request it answers
  void* pRequestMsg;
  BOOLEAN bReceived;
  BOOLEAN bReply;                 // a received reply matched to a pending request
  U32 u32UdpLength;               // payload length of a raw UDP send
  U32 u32TimeoutInMs;             // write wait of a send; 0 = 5 seconds
  // Received over a connection: its true peer address (network order) and
  // its number; a datagram of a UDP mailbox: its sender's address (the
  // header's SrcAddress holds it with the sender's port). In a composed reply: the connection to answer on, and the
  // peer address the reply may otherwise go to.
  U32 u32PeerAddress;
  U64 u64Connection;
} GMSG_INFO;

typedef BOOLEAN (*GMSG_HANDLER_FP)(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);

// One row of a task's message map; a map ends with a row of MsgIdType 0.
typedef struct {
  U32 MsgIdType;  // GMSG_ID_TYPE
  GMSG_HANDLER_FP pfHandler;
  const G_DATA_TYPE* pDataType;  // the body's descriptor, NULL for none
  void* pvParam1;
  void* pvParam2;
} GMSG_MAP_INFO;

typedef struct {
  U32 u32MsgId;
  S32 s32RequestTimeout;  // ticks left; -1 once expired
  U64 u64Token;
  U64 __u64ReplyToken;
  const G_DATA_TYPE* pDataType;
  void* pData;  // a copy of the request's body, owned until a reply takes it
} GMSG_REQUEST;

typedef struct tagGMSG_REQUEST_NODE {
  GMSG_REQUEST MsgRequest;
  struct tagGMSG_REQUEST_NODE* pNext;
} GMSG_REQUEST_NODE;

typedef struct {
  RESOURCE RequestMutex;
  GMSG_REQUEST_NODE* pHead;
} GMSG_REQUEST_INFO;

typedef struct {
  GMSG_ADDRESS MsgAddress;  // the peer's gmsg address
  GSOCKET Socket;
} GMSG_SOCKET;

// One connection of a network mailbox.
typedef struct tagGMSG_SOCKET_NODE {
  GMSG_SOCKET MsgSocket;
  int nReading;
  int nWriting;
  BOOLEAN bAddressSet;     // peer address known
  BOOLEAN bReadOnly;       // accepted from this very mailbox: never used for sending
  BOOLEAN bWriteOnly;      // made to this very mailbox: never read
  BOOLEAN bMarkForDelete;
  struct tagGMSG_SOCKET_NODE* pNext;
  U64 u64Id;               // number of the connection, never reused
  BOOLEAN bOwnSocket;      // stands for a UDP mailbox's own socket: never closed here
  // The message being read, kept between reads so that a slow peer never
  // holds the gmsg task: the header bytes so far, then the block its body
  // goes into. Touched only by the holder of a reading hold.
  U8 au8Header[GMSG_HEADER_SIZE];
  U32 u32HeaderGot;
  GMSG_HEADER* pBlock;     // header decoded, body arriving; NULL before
  U32 u32BodyGot;
  U64 u64Deadline;         // kernel ms by which the message begun must be whole, 0 none
  U64 u64LastActivity;     // kernel ms of the last byte read or written
  BOOLEAN bAccepted;       // a peer connected to us (it counts towards the peer's cap)
  U32 u32PeerAddress;      // the accepting side's view of the peer (network order)
} GMSG_SOCKET_NODE;

typedef struct {
  GMSG_SOCKET_NODE* pHead;
  RESOURCE SocketInfoMutex;
} GMSG_SOCKET_INFO;

typedef union {
  GSOCKET Socket;
} GMSG_OBJECT;

enum GMSG_MAILBOX_TYPE : U32 { GMSG_MAILBOX_SOCKET = 0 };

// A network mailbox.
typedef struct {
  MBOX RtxcMailbox;                  // the task's kernel mailbox
  SEMA RtxcSema;                     // its acknowledge semaphore
  U32 MsgMailboxType;
  GMSG_ADDRESS MsgAddress;           // own address: interface address (TCP) or 0 (UDP), port
  GMSG_OBJECT MsgObject;             // listening TCP socket or bound UDP socket
  const GMSG_MAP_INFO* pMsgMapInfoArray;
  GMSG_REQUEST_INFO MsgRequestInfo;  // pending requests
  GMSG_SOCKET_INFO MsgSocketInfo;    // connections
  int nReading;
  int nAccess;
  BOOLEAN bMarkForDelete;
  BOOLEAN bUdp;
} GMSG_MAILBOX;

// ---------------------------------------------------------------------------
// Header and addresses
// ---------------------------------------------------------------------------

void GMSG_vEncodeHeader(const GMSG_HEADER* pHeader, U8 au8Wire[GMSG_HEADER_SIZE]);
// Decodes 72 wire bytes; FALSE when they do not start with "GMSG".
BOOLEAN GMSG_bDecodeHeader(const U8 au8Wire[GMSG_HEADER_SIZE], GMSG_HEADER* pHeader);
void GMSG_vMakeSocketAddress(GMSG_ADDRESS* pAddress, U32 u32Address, U32 u32Port);
BOOLEAN GMSG_bAddressEqual(const GMSG_ADDRESS* pMsgAddress1, const GMSG_ADDRESS* pMsgAddress2);
// "a.b.c.d:port" of an address, into buf (at least 32 bytes).
const char* GMSG_pcAddressText(const GMSG_ADDRESS* pAddress, char* buf);
// The name of a service class ("Unknown" outside the table).
const char* GMSG_pcClassName(U32 u32Class);
// The next value of the unit's token counter (the first is 1).
U64 GMSG_u64NewToken(void);

// ---------------------------------------------------------------------------
// Refusals (gmsg_refusals.cpp)
// ---------------------------------------------------------------------------
//
// What a peer can send at will and this unit refuses (a header that is not
// one, a body that is not a value of its message's type, a message no
// handler takes, a reply to no request) is counted per peer address, not
// logged each time: at most every GMSG_REFUSAL_LOG_MS one line per peer
// counted since the last lines (at most GMSG_REFUSAL_PEERS of them, the
// refusals of further peers summed in one more), each with its count and
// its last refusal. The first refusal after a quiet spell is logged at
// once, what follows within the ten seconds when they are up (below). Any
// task may call it.
constexpr U64 GMSG_REFUSAL_LOG_MS = 10000;
constexpr int GMSG_REFUSAL_PEERS = 8;
// u32PeerAddress: the connection's real peer (network order), 0 when not
// known (a datagram's reassembled message).
void GMSG_vRefused(U32 u32PeerAddress, const char* pcFormat, ...) __attribute__((format(printf, 2, 3)));
// What was counted after a line is logged when its time is up, by the
// socket task: it logs what is due and waits no longer than the time the
// next lines are due (milliseconds of L_CLOCK_qwGetTimeInMillis, 0: nothing
// counted). The wake, set by that task, is called when a count starts a
// wait for its lines (outside any lock of the table).
typedef void (*GMSG_REFUSAL_WAKE)(void);
void GMSG_vLogDueRefusals(void);
U64 GMSG_u64RefusalLinesDue(void);
void GMSG_vSetRefusalWake(GMSG_REFUSAL_WAKE pfWake);
// Forgets the counts and the time of the last lines (tests).
void GMSG_vResetRefusals(void);

// ---------------------------------------------------------------------------
// Composing and releasing
// ---------------------------------------------------------------------------

BOOLEAN GMSG_bCreate(GMSG_INFO* pMsgInfo, const GMSG_ADDRESS* pMyAddress, U32 eMsgId, const G_DATA_TYPE* pDataType,
                     void* pData, U32 u32Flags);
BOOLEAN GMSG_bCompose(GMSG_INFO* pMsgInfo, const GMSG_ADDRESS* pSrcAddress, const GMSG_ADDRESS* pDstAddress,
                      U32 eMsgId, const G_DATA_TYPE* pDataType, void* pData, U64 u64Token, U64 __u64ReplyToken,
                      U32 u32Flags, BOOLEAN bUdp, U32 u32UdpLength);
BOOLEAN GMSG_bSerialize(GMSG_INFO* pMsgInfo);
BOOLEAN GMSG_bAddress(GMSG_INFO* pMsgInfo, const GMSG_ADDRESS* pDstAddress, U64 u64Token);
// Deserialises the received body into pStructMsg; FALSE (and nothing kept)
// when the body does not hold a value of the descriptor.
BOOLEAN GMSG_bParse(GMSG_INFO* pMsgInfo, const G_DATA_TYPE* pDataType);
BOOLEAN GMSG_bFree(GMSG_INFO* pMsgInfo);

// ---------------------------------------------------------------------------
// Sockets
// ---------------------------------------------------------------------------

BOOLEAN GMSG_bReceiveSocket(GSOCKET* pReceiveSocket, GMSG_INFO* pMsgInfo);
BOOLEAN GMSG_bReceiveUDPSocket(GSOCKET* pListenSocket, GMSG_INFO* pMsgInfo);
// Adopts a heap block holding a whole message (wire header first).
BOOLEAN GMSG_bReceiveSocketAdapter(void* messageBody, U32 messageLen, GMSG_INFO* pMsgInfo);
BOOLEAN GMSG_bReceiveMessage(GMSG_MAILBOX* pMailbox, GSOCKET* pReceiveSocket, GMSG_INFO* pMsgInfo);
// Reads what a connection has without waiting, into the message it holds
// begun. GMSG_PART_WHOLE: a whole message is in pMsgInfo (a reply already
// matched to its request); GMSG_PART_MORE: the rest is still to come (the
// deadline of the connection is set); GMSG_PART_CLOSE: the peer closed, the
// stream broke or a header was refused, the connection is to be closed.
enum GMSG_PART : S32 { GMSG_PART_CLOSE = -1, GMSG_PART_MORE = 0, GMSG_PART_WHOLE = 1 };
GMSG_PART GMSG_eReceivePart(GMSG_MAILBOX* pMailbox, struct tagGMSG_SOCKET_NODE* pSocketNode, GMSG_INFO* pMsgInfo);
// Drops the part of a message a connection holds.
void GMSG_vDropPart(struct tagGMSG_SOCKET_NODE* pSocketNode);
BOOLEAN GMSG_bSendSocket(GMSG_INFO* pMsgInfo, GSOCKET* pSendSocket, BOOLEAN bFreeMsgInfo);
BOOLEAN GMSG_bSendSocketUDP(int socket, const void* pBuffer, int nLen, const GMSG_ADDRESS* dstAddr);
BOOLEAN GMSG_bNewSocket(GSOCKET* pSocket, const GMSG_ADDRESS* pDstAddress);
BOOLEAN GMSG_bAcceptMessage(GMSG_MAILBOX* pMailbox, GSOCKET* pReceiveSocket);
BOOLEAN GMSG_bMsgAvailable(GSOCKET* pSocket, GMSG_HEADER* pHeader);
BOOLEAN GMSG_bMsgAvailableUdp(GSOCKET* pSocket, GMSG_HEADER* pHeader);
BOOLEAN GMSG_bMsgAvailableAll(GSOCKET* pSocket, GMSG_HEADER* pHeader, BOOLEAN bUdp);

// ---------------------------------------------------------------------------
// Requests
// ---------------------------------------------------------------------------

BOOLEAN GMSG_bHandleRequests(GMSG_REQUEST_INFO* pMsgRequestInfo, GMSG_INFO* pMsgInfo);
BOOLEAN GMSG_bAddRequest(GMSG_REQUEST_INFO* pMsgRequestInfo, GMSG_INFO* pMsgInfo);
BOOLEAN GMSG_bDeleteRequest(GMSG_REQUEST_INFO* pMsgRequestInfo, GMSG_REQUEST_NODE* pNodeToDelete);
BOOLEAN GMSG_bDeleteRequestByToken(GMSG_REQUEST_INFO* pMsgRequestInfo, U64 __u64ReplyToken);
GMSG_REQUEST_NODE* GMSG_pFindRequest(GMSG_REQUEST_INFO* pMsgRequestInfo, U64 __u64ReplyToken);
// The first request whose count reached 0, marked expired (-1); NULL for none.
GMSG_REQUEST_NODE* GMSG_pFindExpiredRequest(GMSG_REQUEST_INFO* pMsgRequestInfo);
// TRUE while some request still counts down to its time-out.
BOOLEAN GMSG_bRequestCounting(GMSG_REQUEST_INFO* pMsgRequestInfo);
BOOLEAN GMSG_bMessageTimeout(GMSG_MAILBOX* pMailbox);
BOOLEAN GMSG_bHandleReplies(GMSG_REQUEST_INFO* pMsgRequestInfo, GMSG_INFO* pMsgInfo);
// Drops every pending request.
void GMSG_vDeleteAllRequests(GMSG_REQUEST_INFO* pMsgRequestInfo);

// ---------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------

BOOLEAN GMSG_bHandleMsg(GMSG_MAILBOX* pMsgMailbox, GMSG_INFO* pMsgInfo);
BOOLEAN GMSG_bDefaultMsgHandler(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);

// ---------------------------------------------------------------------------
// Network mailboxes
// ---------------------------------------------------------------------------

// Opens the mailbox's own socket: TCP listening on its address and port
// (port 0: one the system chooses, recorded in MsgAddress), or UDP bound
// with broadcast allowed; both non-blocking.
BOOLEAN GMSG_bInitSocketMailbox(GMSG_MAILBOX* pMailbox, U16 u16Port, int nBacklog);
// Drops the pending requests and closes the own socket.
BOOLEAN GMSG_bCloseMailbox(GMSG_MAILBOX* pMailbox);
