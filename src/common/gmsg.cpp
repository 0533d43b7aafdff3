// gmsg messages: the wire header, composing, sending and receiving,
// request/reply pairing with tokens and time-outs, and dispatch.
#include "common/gmsg.h"

#include <arpa/inet.h>
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>

#include <atomic>

#include "common/gsocket.h"
#include "common/u_gmsg.h"
#include "kernel/h_memory.h"
#include "kernel/l_clock.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"

// ---------------------------------------------------------------------------
// Descriptors
// ---------------------------------------------------------------------------

const G_DATA_TYPE* const DT_GSOCKET_ADDRESS_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32,
                                                             &DT_UNSIGNED32, nullptr};
// As a body value this address takes 20 bytes in the stream: the 4-byte struct version and four
// 4-byte numbers. The message header does not go through this descriptor; PutAddress writes header
// addresses without a version.
const G_DATA_TYPE DT_GSOCKET_ADDRESS = DATATYPE_STRUCT("DT_GSOCKET_ADDRESS", GSOCKET_ADDRESS, DT_GSOCKET_ADDRESS_MEMBER_LIST);

const G_DATA_TYPE* const DT_GMSG_ADDRESS_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_GSOCKET_ADDRESS, nullptr};
// The union is described in its socket form whatever MsgAddressType says, so a queue name would
// travel as four numbers. The stream is 28 bytes: version 4, type 4 and the nested address with
// its own version 20. The same address inside a message header takes only 20.
const G_DATA_TYPE DT_GMSG_ADDRESS = DATATYPE_STRUCT("DT_GMSG_ADDRESS", GMSG_ADDRESS, DT_GMSG_ADDRESS_MEMBER_LIST);

const G_DATA_TYPE* const DT_GMSG_STATUS_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED64, nullptr};
// The stream length is fixed at 20 bytes: version 4, two 4-byte numbers and one 8-byte number.
const G_DATA_TYPE DT_GMSG_STATUS = DATATYPE_STRUCT("DT_GMSG_STATUS", GMSG_STATUS, DT_GMSG_STATUS_MEMBER_LIST);

namespace {

// Indexed by the upper 16 bits of a message id, so the order of the names must follow the class
// numbers. Id 0x00080001 has class 8 and reads "Gps". A class added without a name here would
// leave a null entry at the end of the table.
const char* const s_cServiceClass[SERVICE_CLASS_COUNT] = {
    "Default", "System", "Service", "Database", "Serial",  "Sonar",        "Xsonar", "Nmea",    "Gps",     "Ais",
    "Compass", "Autopilot", "Chart", "Nav",     "Twr",     "Radar",        "Weather", "Log",    "Socketserver",
    "Video",   "Pane",    "Test",    "VDNmea",  "VDTemp",  "VDSonar",      "VDAlarm", "VDNav",  "VDMCast", "Glidra"};

// Shared by the tasks that compose requests; being atomic, it needs no mutex.
std::atomic<U64> s_u64TokenCounter{0};

// ---- wire encoding ---------------------------------------------------------

void PutU32(U8* p, U32 v) {
  // Shifting makes the byte order independent of the host: 0x87654321 is stored as 21 43 65 87.
  p[0] = static_cast<U8>(v);
  p[1] = static_cast<U8>(v >> 8);
  p[2] = static_cast<U8>(v >> 16);
  p[3] = static_cast<U8>(v >> 24);
}
void PutU64(U8* p, U64 v) {
  // The low half goes first, which makes the whole eight bytes little-endian; GetU64 joins them in
  // the same order.
  PutU32(p, static_cast<U32>(v));
  PutU32(p + 4, static_cast<U32>(v >> 32));
}
U32 GetU32(const U8* p) {
  // Each byte is widened to U32 before its shift. Without the cast, a top byte of 0x80 or more
  // would be shifted into the sign bit of an int.
  return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
         static_cast<U32>(p[3]) << 24;
}
U64 GetU64(const U8* p) { return static_cast<U64>(GetU32(p)) | static_cast<U64>(GetU32(p + 4)) << 32; }

// An address: its type, then the 16 bytes of the socket address (the IPv4
// address is kept as it lies, in network order).
void PutAddress(U8* p, const GMSG_ADDRESS& a) {
  PutU32(p, a.MsgAddressType);
  // Both branches fill exactly 16 bytes behind the type, so an address always takes 20 bytes on
  // the wire and the fields after it keep their offsets.
  if (a.MsgAddressType == GMSG_ADDRESS_SOCKET) {
    memcpy(p + 4, &a.u.Socket.u32Address, 4);
    PutU32(p + 8, a.u.Socket.u32Port);
    PutU32(p + 12, a.u.Socket.u32Unused1);
    PutU32(p + 16, a.u.Socket.u32Unused2);
  } else {
    // The name is copied as 16 raw bytes; no terminator is looked for or added.
    memcpy(p + 4, a.u.Queue.acName, 16);
  }
}
void GetAddress(const U8* p, GMSG_ADDRESS* a) {
  // Clears what the chosen branch does not write, so no old bytes stay in the structure.
  memset(a, 0, sizeof *a);
  a->MsgAddressType = GetU32(p);
  // Each type other than GMSG_ADDRESS_SOCKET is taken as a queue name; an unknown type is not
  // refused here.
  if (a->MsgAddressType == GMSG_ADDRESS_SOCKET) {
    memcpy(&a->u.Socket.u32Address, p + 4, 4);
    a->u.Socket.u32Port = GetU32(p + 8);
    a->u.Socket.u32Unused1 = GetU32(p + 12);
    a->u.Socket.u32Unused2 = GetU32(p + 16);
  } else {
    memcpy(a->u.Queue.acName, p + 4, 16);
  }
}

// ---- handles ---------------------------------------------------------------

void ResetReceived(GMSG_INFO* pMsgInfo) {
  // Earlier pointers are overwritten, not released, so the structure must not own a message when a
  // receive function is called with it.
  memset(pMsgInfo, 0, sizeof *pMsgInfo);
  // This flag decides ownership in GMSG_bFree: a received message owns its parsed value and the
  // request copy, a composed one only borrows the caller's data.
  pMsgInfo->bReceived = TRUE;
}

// The smallest block of the composing sizes that holds the header and a body
// of n bytes; 0 when none does.
U32 BlockFor(U64 u64Body) {
  // Each step is four times the one before. The sum is made in 64 bits, so a very large body
  // cannot wrap round and appear to fit a small block.
  for (U32 size = GMSG_FIRST_BLOCK; size <= GMSG_LARGEST_BLOCK; size *= 4)
    if (u64Body + GMSG_HEADER_SIZE <= size) return size;
  return 0;
}

// Waits until the descriptor is ready for the events, at most ms; an error
// or the time-out is logged in the caller's words.
bool WaitFor(int fd, short events, int ms, short* pRevents, const char* pcError, const char* pcTimeout) {
  // poll also reports POLLERR, POLLHUP and POLLNVAL when they were not asked for. A true result
  // therefore means that something happened, not that the wanted event did; the caller finds out
  // from *pRevents or from the next read.
  pollfd p = {fd, events, 0};
  const int rc = poll(&p, 1, ms);
  *pRevents = p.revents;
  if (rc <= 0) log_me("%s", rc < 0 ? pcError : pcTimeout);
  return rc > 0;
}

// Reads the body of a received header into the block behind the header.
bool ReceiveBody(GSOCKET* pSocket, U8* body, U32 u32Size) {
  U32 got = 0;
  // One deadline covers the whole body. A peer that sends a few bytes at a time cannot extend it,
  // because it is not moved when data arrives.
  const U64 deadline = L_CLOCK_qwGetTimeInMillis() + GMSG_BODY_DEADLINE_MS;
  while (got < u32Size) {
    const U64 now = L_CLOCK_qwGetTimeInMillis();
    if (now >= deadline) {
      log_me("GMSG_nReceiveSocket: select timeout");
      break;
    }
    const U64 left = deadline - now;
    short revents = 0;
    // Waits for the shorter of the time left and the default wait, so a single wait neither runs
    // past the deadline nor lets a silent peer use all of it.
    if (!WaitFor(pSocket->nSocket, POLLIN, static_cast<int>(left < GMSG_DEFAULT_WAIT_MS ? left : GMSG_DEFAULT_WAIT_MS),
                 &revents, "GMSG_nReceiveSocket: select error.", "GMSG_nReceiveSocket: select timeout"))
      break;
    const U32 want = u32Size - got < static_cast<U32>(GMSG_CHUNK) ? u32Size - got : static_cast<U32>(GMSG_CHUNK);
    const int n = GSOCKET_nReceive(pSocket, reinterpret_cast<char*>(body + got), static_cast<int>(want));
    if (n < 0) {
      log_me("GMSG_nReceiveSocket: receive error");
      return false;
    }
    // A stream socket that is ready to read but yields no bytes means that the peer has closed its
    // side; waiting on would only repeat this.
    if (n == 0) {
      log_me("GMSG_nReceiveSocket: received 0 bytes on read-ready socket");
      break;
    }
    got += static_cast<U32>(n);
  }
  // Time-out, wait error and early close all leave the loop and are judged here by the byte count
  // alone. The caller still owns the block and frees it when this returns false.
  if (got < u32Size) {
    log_me("GMSG_nReceiveSocket: msg body receive size error");
    log_me("GMSG_nReceiveSocket: receive = %d, msg size = %d", static_cast<int>(got), static_cast<int>(u32Size));
    return false;
  }
  return true;
}

// Releases a request node and the copy of the request's body it owns.
void FreeRequestNode(GMSG_REQUEST_NODE* node) {
  GMSG_REQUEST& r = node->MsgRequest;
  // pData is null when the request had no body, when its copy could not be made, or when
  // GMSG_bHandleReplies has handed the copy to the reply. TRUE also releases the value's own
  // block, which the deserialiser allocated.
  if (r.pData && r.pDataType) r.pDataType->pfDeallocate(r.pData, TRUE, r.pDataType);
  H_MEMORY_vFree(node);
}

// Unlinks a node of the list (the caller holds the list's resource).
bool Unlink(GMSG_REQUEST_INFO* info, GMSG_REQUEST_NODE* node) {
  // Walking the links rather than the nodes lets the head be removed in the same way as any other
  // node. False means the node is no longer in the list, and the caller must then not free it.
  for (GMSG_REQUEST_NODE** pp = &info->pHead; *pp; pp = &(*pp)->pNext) {
    if (*pp == node) {
      *pp = node->pNext;
      return true;
    }
  }
  return false;
}

// The caller holds the list's mutex. The first match is the only one, because GMSG_bAddRequest
// refuses a token that is already listed.
GMSG_REQUEST_NODE* FindByToken(GMSG_REQUEST_INFO* info, U64 token) {
  for (GMSG_REQUEST_NODE* n = info->pHead; n; n = n->pNext)
    if (n->MsgRequest.__u64ReplyToken == token) return n;
  return nullptr;
}


}  // namespace

// ---------------------------------------------------------------------------
// Header and addresses
// ---------------------------------------------------------------------------

void GMSG_vEncodeHeader(const GMSG_HEADER* pHeader, U8 au8Wire[GMSG_HEADER_SIZE]) {
  // Four numbers fill bytes 0 to 15, the two 20-byte addresses start at 16 and 36, and the two
  // tokens at 56 and 64, so the last field ends at byte 72. GMSG_bDecodeHeader uses the same
  // offsets, and the two must be changed together.
  U8 w[GMSG_HEADER_SIZE];
  PutU32(w + 0, pHeader->u32MsgSignature);
  PutU32(w + 4, pHeader->u32MsgId);
  PutU32(w + 8, pHeader->u32MsgFlags);
  PutU32(w + 12, pHeader->u32MsgSize);
  PutAddress(w + 16, pHeader->SrcAddress);
  PutAddress(w + 36, pHeader->DstAddress);
  PutU64(w + 56, pHeader->u64Token);
  PutU64(w + 64, pHeader->__u64ReplyToken);
  memcpy(au8Wire, w, sizeof w);  // the header may be encoded in place
}

// The result tells only whether the signature is right. *pHeader is filled in either case, so its
// fields mean nothing until the result has been checked. Size limits are left to the callers.
BOOLEAN GMSG_bDecodeHeader(const U8 au8Wire[GMSG_HEADER_SIZE], GMSG_HEADER* pHeader) {
  // Decoding into a local lets pHeader lie over the wire bytes, since nothing is written until all
  // of them have been read.
  GMSG_HEADER h;
  h.u32MsgSignature = GetU32(au8Wire + 0);
  h.u32MsgId = GetU32(au8Wire + 4);
  h.u32MsgFlags = GetU32(au8Wire + 8);
  h.u32MsgSize = GetU32(au8Wire + 12);
  GetAddress(au8Wire + 16, &h.SrcAddress);
  GetAddress(au8Wire + 36, &h.DstAddress);
  h.u64Token = GetU64(au8Wire + 56);
  h.__u64ReplyToken = GetU64(au8Wire + 64);
  *pHeader = h;
  return h.u32MsgSignature == GMSG_SIGNATURE;
}

// The address is expected in network order and the port in host order, which is how PutAddress,
// GMSG_pcAddressText and GMSG_bSendSocketUDP use them.
void GMSG_vMakeSocketAddress(GMSG_ADDRESS* pAddress, U32 u32Address, U32 u32Port) {
  memset(pAddress, 0, sizeof *pAddress);
  pAddress->MsgAddressType = GMSG_ADDRESS_SOCKET;
  pAddress->u.Socket.u32Address = u32Address;
  pAddress->u.Socket.u32Port = u32Port;
}

// Only socket addresses can be equal. Two queue addresses compare as different even with the same
// name, and the unused fields are ignored.
BOOLEAN GMSG_bAddressEqual(const GMSG_ADDRESS* pMsgAddress1, const GMSG_ADDRESS* pMsgAddress2) {
  return pMsgAddress1->MsgAddressType == GMSG_ADDRESS_SOCKET && pMsgAddress2->MsgAddressType == GMSG_ADDRESS_SOCKET &&
         pMsgAddress1->u.Socket.u32Address == pMsgAddress2->u.Socket.u32Address &&
         pMsgAddress1->u.Socket.u32Port == pMsgAddress2->u.Socket.u32Port;
}

const char* GMSG_pcAddressText(const GMSG_ADDRESS* pAddress, char* buf) {
  // The address lies in network order, so its bytes in memory are already the four parts in
  // reading order on any host.
  const U8* ip = reinterpret_cast<const U8*>(&pAddress->u.Socket.u32Address);
  snprintf(buf, 32, "%u.%u.%u.%u:%u", ip[0], ip[1], ip[2], ip[3], pAddress->u.Socket.u32Port);
  return buf;
}

const char* GMSG_pcClassName(U32 u32Class) {
  return u32Class < static_cast<U32>(SERVICE_CLASS_COUNT) ? s_cServiceClass[u32Class] : "Unknown";
}

// The increment returns the new value, so the first token is 1 and two tasks calling at once get
// different ones.
U64 GMSG_u64NewToken(void) { return ++s_u64TokenCounter; }

// ---------------------------------------------------------------------------
// Composing and releasing
// ---------------------------------------------------------------------------

BOOLEAN GMSG_bCreate(GMSG_INFO* pMsgInfo, const GMSG_ADDRESS* pMyAddress, U32 eMsgId, const G_DATA_TYPE* pDataType,
                     void* pData, U32 u32Flags) {
  memset(pMsgInfo, 0, sizeof *pMsgInfo);
  // With a descriptor the smallest composing block is taken at once, so that GMSG_bSerialize need
  // not allocate again for a small body. Without one there will be no body, and the header alone
  // is enough.
  const U32 size = pDataType ? GMSG_FIRST_BLOCK : GMSG_HEADER_SIZE;
  GMSG_HEADER* h = static_cast<GMSG_HEADER*>(H_MEMORY_pvMallocNoWait(size));
  if (!h) {
    log_me("GMSG_bCreate: no memory for a message");
    return FALSE;
  }
  // Only the header is cleared; the body space behind it holds nothing meaningful until
  // GMSG_bSerialize writes it.
  memset(h, 0, sizeof *h);
  h->u32MsgSignature = GMSG_SIGNATURE;
  h->u32MsgId = eMsgId;
  h->u32MsgFlags = u32Flags;
  if (pMyAddress) h->SrcAddress = *pMyAddress;
  h->u64Token = GMSG_NO_TOKEN;
  h->__u64ReplyToken = GMSG_NO_TOKEN;
  pMsgInfo->pMsgHeader = h;
  pMsgInfo->pDataType = pDataType;
  // The value is borrowed, not copied: it must stay alive until GMSG_bSerialize has run, and
  // GMSG_bFree leaves it to the caller.
  pMsgInfo->pStructMsg = pData;
  return TRUE;
}

BOOLEAN GMSG_bSerialize(GMSG_INFO* pMsgInfo) {
  const G_DATA_TYPE* t = pMsgInfo->pDataType;
  GMSG_HEADER* h = pMsgInfo->pMsgHeader;
  if (!h) return FALSE;
  // A message without a descriptor is a bare header; pRawMsg stays null.
  if (!t) {
    h->u32MsgSize = 0;
    return TRUE;
  }
  // The length is known before anything is written, so the block is chosen
  // once among the composing sizes (GMSG_bCreate took the first).
  const int n = pMsgInfo->pStructMsg ? t->pfLength(pMsgInfo->pStructMsg, t) : DATATYPE_ERR_FORMAT;
  U32 block = n >= 0 ? BlockFor(static_cast<U64>(n)) : 0;
  // The code that stands if no block is chosen: the length function's own error, or
  // DATATYPE_ERR_SHORT when the body is larger than the largest composing block can hold.
  int rc = n < 0 ? n : DATATYPE_ERR_SHORT;
  if (block > GMSG_FIRST_BLOCK) {
    // The new block is obtained before the old one is freed. If that fails, pMsgHeader still
    // points to the old block, and the error path below releases it.
    GMSG_HEADER* bigger = static_cast<GMSG_HEADER*>(H_MEMORY_pvMallocNoWait(block));
    if (bigger) {
      *bigger = *h;
      H_MEMORY_vFree(h);
      h = pMsgInfo->pMsgHeader = bigger;
    } else {
      block = 0;
      rc = DATATYPE_ERR_MEMORY;
    }
  }
  if (block) {
    // A cursor that is not null makes the serialiser write in place behind the header instead of
    // allocating a block of its own.
    void* cursor = reinterpret_cast<U8*>(h) + GMSG_HEADER_SIZE;
    int remaining = static_cast<int>(block - GMSG_HEADER_SIZE);
    int size = 0;
    rc = t->pfSerialize(pMsgInfo->pStructMsg, &cursor, &remaining, &size, t);
  }
  if (rc < 0) {
    log_me("GMSG_bSerialize: serialization error");
    // On failure the whole message block is gone and pMsgHeader is null, which the address and
    // send functions test for. The caller has no block left to release.
    H_MEMORY_vFree(pMsgInfo->pMsgHeader);
    pMsgInfo->pMsgHeader = nullptr;
    return FALSE;
  }
  // The bytes actually written become the announced size; the unused rest of the block is not
  // sent.
  pMsgInfo->pMsgHeader->u32MsgSize = static_cast<U32>(rc);
  // GMSG_bAddRequest reads the body back from here to keep a copy of the request.
  pMsgInfo->pRawMsg = reinterpret_cast<U8*>(pMsgInfo->pMsgHeader) + GMSG_HEADER_SIZE;
  return TRUE;
}

// Changes only the header, so a message already serialised can be given another destination
// without writing its body again. A null destination clears the address.
BOOLEAN GMSG_bAddress(GMSG_INFO* pMsgInfo, const GMSG_ADDRESS* pDstAddress, U64 u64Token) {
  if (!pMsgInfo->pMsgHeader) return FALSE;
  if (pDstAddress)
    pMsgInfo->pMsgHeader->DstAddress = *pDstAddress;
  else
    memset(&pMsgInfo->pMsgHeader->DstAddress, 0, sizeof(GMSG_ADDRESS));
  pMsgInfo->pMsgHeader->u64Token = u64Token;
  return TRUE;
}

BOOLEAN GMSG_bCompose(GMSG_INFO* pMsgInfo, const GMSG_ADDRESS* pSrcAddress, const GMSG_ADDRESS* pDstAddress,
                      U32 eMsgId, const G_DATA_TYPE* pDataType, void* pData, U64 u64Token, U64 __u64ReplyToken,
                      U32 u32Flags, BOOLEAN bUdp, U32 u32UdpLength) {
  if (!GMSG_bCreate(pMsgInfo, pSrcAddress, eMsgId, pDataType, pData, u32Flags)) return FALSE;
  // For UDP the body is not serialised: only the caller's length is noted, and both pRawMsg and
  // the header's body size stay empty.
  if (bUdp) {
    pMsgInfo->u32UdpLength = u32UdpLength;
  } else if (pDataType && !GMSG_bSerialize(pMsgInfo)) {
    // Nothing to clean up here, as GMSG_bSerialize has already freed the block.
    return FALSE;
  }
  GMSG_bAddress(pMsgInfo, pDstAddress, u64Token);
  // A request gets a fresh token and the one passed in is ignored. Other messages carry the token
  // passed in; a reply must bring back its request's token, or GMSG_bHandleReplies cannot pair the
  // two.
  pMsgInfo->pMsgHeader->__u64ReplyToken = (u32Flags & GMSG_FLAG_REQUEST) ? GMSG_u64NewToken() : __u64ReplyToken;
  return TRUE;
}

BOOLEAN GMSG_bParse(GMSG_INFO* pMsgInfo, const G_DATA_TYPE* pDataType) {
  // The old pointer is dropped without being released, so a received message should be parsed
  // once.
  pMsgInfo->pStructMsg = nullptr;
  pMsgInfo->pDataType = pDataType;
  // Without a descriptor there is nothing to check: the call succeeds, pStructMsg stays null and
  // the body can be read only through pRawMsg.
  if (!pDataType) return TRUE;
  const GMSG_HEADER* h = pMsgInfo->pMsgHeader;
  int remaining = h ? static_cast<int>(h->u32MsgSize) : 0;
  int size = 0;
  void* value = nullptr;
  // The null value makes the deserialiser allocate the block. Bytes left over behind the value are
  // not treated as an error; only a negative code is.
  const int rc = pDataType->pfDeserialize(&value, pMsgInfo->pRawMsg, &remaining, &size, pDataType);
  if (rc < 0) {
    // A failed read may leave a partly filled value behind. New blocks are cleared first, so the
    // members not reached are null and can be released like the rest.
    if (value) pDataType->pfDeallocate(value, TRUE, pDataType);
    return FALSE;
  }
  pMsgInfo->pStructMsg = value;
  return TRUE;
}

BOOLEAN GMSG_bFree(GMSG_INFO* pMsgInfo) {
  // The values of a composed message belong to its caller and are left alone. For a received one,
  // both the parsed body and the request copy taken over from the request list are released.
  if (pMsgInfo->bReceived) {
    if (pMsgInfo->pStructMsg && pMsgInfo->pDataType)
      pMsgInfo->pDataType->pfDeallocate(pMsgInfo->pStructMsg, TRUE, pMsgInfo->pDataType);
    if (pMsgInfo->pRequestMsg && pMsgInfo->pRequestDataType)
      pMsgInfo->pRequestDataType->pfDeallocate(pMsgInfo->pRequestMsg, TRUE, pMsgInfo->pRequestDataType);
    pMsgInfo->pStructMsg = nullptr;
    pMsgInfo->pRequestMsg = nullptr;
  }
  // Header and body share one block, so this frees the raw body too and pRawMsg only has to be
  // cleared. The GMSG_INFO itself is not freed.
  H_MEMORY_vFree(pMsgInfo->pMsgHeader);
  pMsgInfo->pMsgHeader = nullptr;
  pMsgInfo->pRawMsg = nullptr;
  return TRUE;
}

// ---------------------------------------------------------------------------
// Sockets
// ---------------------------------------------------------------------------

BOOLEAN GMSG_bReceiveSocket(GSOCKET* pReceiveSocket, GMSG_INFO* pMsgInfo) {
  // Done before anything can fail, so after a FALSE the structure holds no block and no stale
  // pointer.
  ResetReceived(pMsgInfo);
  U8 wire[GMSG_HEADER_SIZE];
  const int n = GSOCKET_nReceive(pReceiveSocket, reinterpret_cast<char*>(wire), GMSG_HEADER_SIZE);
  if (n < 0) {
    log_me("GMSG_nReceiveSocket: msg header receive error");
    return FALSE;
  }
  if (n < GMSG_HEADER_SIZE) {
    GMSG_vRefused(GSOCKET_u32PeerAddress(pReceiveSocket), "a header cut off at %d of %d bytes", n, GMSG_HEADER_SIZE);
    return FALSE;
  }
  GMSG_HEADER header;
  if (!GMSG_bDecodeHeader(wire, &header)) {
    GMSG_vRefused(GSOCKET_u32PeerAddress(pReceiveSocket), "a header without its signature");
    return FALSE;
  }
  // The limit is applied before the announced size enters the allocation below, so a peer cannot
  // ask for an arbitrary amount of memory.
  if (header.u32MsgSize > GMSG_MAX_BODY_SIZE) {
    GMSG_vRefused(GSOCKET_u32PeerAddress(pReceiveSocket), "a body of %u bytes announced, above the largest",
                  header.u32MsgSize);
    return FALSE;
  }
  // The size comes from the peer: the block is taken without waiting.
  GMSG_HEADER* block = static_cast<GMSG_HEADER*>(H_MEMORY_pvMallocExternal(GMSG_HEADER_SIZE + header.u32MsgSize));
  if (!block) {
    log_me("GMSG_nReceiveSocket: no memory for a message of %u bytes", header.u32MsgSize);
    return FALSE;
  }
  *block = header;
  U8* body = reinterpret_cast<U8*>(block) + GMSG_HEADER_SIZE;
  // An empty body is not read at all; waiting for it would run into the time-out.
  if (header.u32MsgSize > 0 && !ReceiveBody(pReceiveSocket, body, header.u32MsgSize)) {
    H_MEMORY_vFree(block);
    return FALSE;
  }
  pMsgInfo->pMsgHeader = block;
  pMsgInfo->pRawMsg = header.u32MsgSize ? body : nullptr;
  pMsgInfo->u32PeerAddress = GSOCKET_u32PeerAddress(pReceiveSocket);
  return TRUE;
}

BOOLEAN GMSG_bReceiveUDPSocket(GSOCKET* pListenSocket, GMSG_INFO* pMsgInfo) {
  ResetReceived(pMsgInfo);
  // The datagram is read in behind space kept for a header, giving the same block layout as a TCP
  // message. GMSG_UDP_MAX must therefore not exceed GMSG_FIRST_BLOCK less the header size.
  U8* block = static_cast<U8*>(H_MEMORY_pvMallocExternal(GMSG_FIRST_BLOCK));
  if (!block) {
    log_me("GMSG_nReceiveUDPSocket: no memory for a datagram");
    return FALSE;
  }
  memset(block, 0, GMSG_FIRST_BLOCK);
  U32 u32From = 0, u32Port = 0;
  const int n = GSOCKET_nReceiveFromPeer(pListenSocket, reinterpret_cast<char*>(block + GMSG_HEADER_SIZE), GMSG_UDP_MAX,
                                         &u32From, &u32Port);
  // An empty datagram has been taken off the socket by now, but it makes no message.
  if (n <= 0) {
    log_me(n < 0 ? "GMSG_nReceiveUDPSocket: msg receive error" : "GMSG_nReceiveSocket: msg body receive size error");
    H_MEMORY_vFree(block);
    return FALSE;
  }
  // The datagram has no header of its own, so one is made up here with a fixed id, and
  // GMSG_bHandleMsg can then look it up like any other. The signature and the tokens stay 0 from
  // the clearing above.
  GMSG_HEADER* h = reinterpret_cast<GMSG_HEADER*>(block);
  h->u32MsgSize = static_cast<U32>(n);
  h->u32MsgFlags = 0;
  h->u32MsgId = GMSG_ID_RADAR_RECEIVE_DATA;
  // The sender as the system reports it, never a field of the datagram.
  GMSG_vMakeSocketAddress(&h->SrcAddress, u32From, u32Port);
  pMsgInfo->pMsgHeader = h;
  pMsgInfo->pRawMsg = block + GMSG_HEADER_SIZE;
  pMsgInfo->u32PeerAddress = u32From;
  return TRUE;
}

// Takes over messageBody, which must be a heap block: it is freed on each refusal, and on success
// it becomes the message's own block, to be released by GMSG_bFree. The peer address stays 0, as
// the sender is not known here.
BOOLEAN GMSG_bReceiveSocketAdapter(void* messageBody, U32 messageLen, GMSG_INFO* pMsgInfo) {
  ResetReceived(pMsgInfo);
  if (!messageBody) return FALSE;
  GMSG_HEADER header;
  if (messageLen < static_cast<U32>(GMSG_HEADER_SIZE) || !GMSG_bDecodeHeader(static_cast<U8*>(messageBody), &header)) {
    GMSG_vRefused(0, "a datagram message of %u bytes without a header", messageLen);
    H_MEMORY_vFree(messageBody);
    return FALSE;
  }
  // The length was found to be at least a header's before this, so the subtraction cannot wrap.
  // With a 72-byte header, a message of 100 bytes may announce at most 28 body bytes.
  if (header.u32MsgSize > GMSG_MAX_BODY_SIZE || header.u32MsgSize > messageLen - GMSG_HEADER_SIZE) {
    GMSG_vRefused(0, "a datagram message announcing %u body bytes in %u", header.u32MsgSize, messageLen);
    H_MEMORY_vFree(messageBody);
    return FALSE;
  }
  // The decoded header replaces its wire form in the same place, so the body behind it need not be
  // moved.
  GMSG_HEADER* h = static_cast<GMSG_HEADER*>(messageBody);
  *h = header;
  pMsgInfo->pMsgHeader = h;
  pMsgInfo->pRawMsg = header.u32MsgSize ? static_cast<U8*>(messageBody) + GMSG_HEADER_SIZE : nullptr;
  return TRUE;
}

BOOLEAN GMSG_bReceiveMessage(GMSG_MAILBOX* pMailbox, GSOCKET* pReceiveSocket, GMSG_INFO* pMsgInfo) {
  if (!GMSG_bReceiveSocket(pReceiveSocket, pMsgInfo)) return FALSE;
  // The result is not used: a reply that matches no request is still returned to the caller, but
  // with bReply unset and no request data.
  if (pMsgInfo->pMsgHeader->u32MsgFlags & GMSG_FLAG_REPLY) GMSG_bHandleReplies(&pMailbox->MsgRequestInfo, pMsgInfo);
  return TRUE;
}

namespace {

// One read without waiting: the bytes read, 0 when none wait, -1 when the
// peer closed or the stream broke.
int ReadSome(int fd, U8* p, U32 n) {
  // n must be above 0, because recv returns 0 for an empty request as well, and that would be
  // taken for a close.
  const ssize_t got = recv(fd, p, n, MSG_DONTWAIT);
  if (got > 0) return static_cast<int>(got);
  // An interrupted read counts as nothing waiting; the bytes stay in the socket for the next call.
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  if (got < 0) log_me("GMSG_nReceiveSocket: receive error");
  return -1;
}

}  // namespace

// Puts the node back to the start of a header. The bytes in au8Header need no clearing, since with
// u32HeaderGot at 0 they are overwritten before they are read.
void GMSG_vDropPart(GMSG_SOCKET_NODE* pSocketNode) {
  H_MEMORY_vFree(pSocketNode->pBlock);
  pSocketNode->pBlock = nullptr;
  pSocketNode->u32HeaderGot = 0;
  pSocketNode->u32BodyGot = 0;
  pSocketNode->u64Deadline = 0;
}

// Continues one message where the last call stopped, never waiting; the progress is kept in the
// node. A null pBlock means the header is still being read. If 30 of 72 header bytes have come,
// u32HeaderGot stays 30, the result is GMSG_PART_MORE, and the next call asks for the other 42.
// After GMSG_PART_CLOSE the partial message has been dropped, but closing the socket is left to
// the caller.
GMSG_PART GMSG_eReceivePart(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pSocketNode, GMSG_INFO* pMsgInfo) {
  GMSG_SOCKET_NODE* s = pSocketNode;
  const int fd = s->MsgSocket.Socket.nSocket;
  const U64 now = L_CLOCK_qwGetTimeInMillis();
  while (!s->pBlock) {
    const int n = ReadSome(fd, s->au8Header + s->u32HeaderGot, GMSG_HEADER_SIZE - s->u32HeaderGot);
    if (n < 0) {
      // A peer that closes between two messages ends normally; only one that stops inside a header
      // is counted as refused.
      if (s->u32HeaderGot)
        GMSG_vRefused(s->u32PeerAddress, "a header cut off at %u of %d bytes", s->u32HeaderGot, GMSG_HEADER_SIZE);
      GMSG_vDropPart(s);
      return GMSG_PART_CLOSE;
    }
    if (n == 0) return GMSG_PART_MORE;
    s->u64LastActivity = now;
    // The time for a header runs from its first byte and is not extended by later ones. Between
    // messages the deadline is 0. This function only sets the deadline and does not test it.
    if (s->u32HeaderGot == 0) s->u64Deadline = now + GMSG_PARTIAL_HEADER_MS;
    s->u32HeaderGot += static_cast<U32>(n);
    if (s->u32HeaderGot < static_cast<U32>(GMSG_HEADER_SIZE)) continue;
    GMSG_HEADER header;
    if (!GMSG_bDecodeHeader(s->au8Header, &header)) {
      GMSG_vRefused(s->u32PeerAddress, "a header without its signature, connection closed");
      GMSG_vDropPart(s);
      return GMSG_PART_CLOSE;
    }
    if (header.u32MsgSize > GMSG_MAX_BODY_SIZE) {
      GMSG_vRefused(s->u32PeerAddress, "a body of %u bytes announced, above the largest, connection closed",
                    header.u32MsgSize);
      GMSG_vDropPart(s);
      return GMSG_PART_CLOSE;
    }
    // The size comes from the peer: the block is taken without waiting.
    s->pBlock = static_cast<GMSG_HEADER*>(H_MEMORY_pvMallocExternal(GMSG_HEADER_SIZE + header.u32MsgSize));
    if (!s->pBlock) {
      log_me("GMSG_nReceiveSocket: no memory for a message of %u bytes", header.u32MsgSize);
      GMSG_vDropPart(s);
      return GMSG_PART_CLOSE;
    }
    *s->pBlock = header;
    s->u32BodyGot = 0;
    // The header is complete, so its deadline gives way to the longer-lived one for the body,
    // again fixed once.
    s->u64Deadline = now + GMSG_BODY_DEADLINE_MS;
  }
  const U32 size = s->pBlock->u32MsgSize;
  U8* body = reinterpret_cast<U8*>(s->pBlock) + GMSG_HEADER_SIZE;
  // With an announced size of 0 this loop is skipped and the message is whole at once. Otherwise
  // it reads until the body is complete or nothing more is waiting.
  while (s->u32BodyGot < size) {
    const U32 want = size - s->u32BodyGot < static_cast<U32>(GMSG_CHUNK) ? size - s->u32BodyGot : GMSG_CHUNK;
    const int n = ReadSome(fd, body + s->u32BodyGot, want);
    if (n < 0) {
      GMSG_vRefused(s->u32PeerAddress, "a body cut off at %u of %u bytes", s->u32BodyGot, size);
      GMSG_vDropPart(s);
      return GMSG_PART_CLOSE;
    }
    if (n == 0) return GMSG_PART_MORE;
    s->u64LastActivity = now;
    s->u32BodyGot += static_cast<U32>(n);
  }
  // pMsgInfo is first touched here, so after GMSG_PART_MORE or GMSG_PART_CLOSE it still holds
  // whatever the caller had in it.
  ResetReceived(pMsgInfo);
  pMsgInfo->pMsgHeader = s->pBlock;
  pMsgInfo->pRawMsg = size ? body : nullptr;
  pMsgInfo->u32PeerAddress = GSOCKET_u32PeerAddress(&s->MsgSocket.Socket);
  // The block now belongs to pMsgInfo. Without this line GMSG_vDropPart would free it under the
  // message.
  s->pBlock = nullptr;
  GMSG_vDropPart(s);
  // The mailbox may be null, in which case replies are not paired with their requests.
  if (pMailbox && (pMsgInfo->pMsgHeader->u32MsgFlags & GMSG_FLAG_REPLY))
    GMSG_bHandleReplies(&pMailbox->MsgRequestInfo, pMsgInfo);
  return GMSG_PART_WHOLE;
}

BOOLEAN GMSG_bSendSocket(GMSG_INFO* pMsgInfo, GSOCKET* pSendSocket, BOOLEAN bFreeMsgInfo) {
  GMSG_HEADER* h = pMsgInfo->pMsgHeader;
  if (!h) return FALSE;
  U8 wire[GMSG_HEADER_SIZE];
  // The wire form goes into a separate buffer and the header in the block stays in host form, so
  // the same message can be sent again or read afterwards.
  GMSG_vEncodeHeader(h, wire);
  const U8* body = reinterpret_cast<const U8*>(h) + GMSG_HEADER_SIZE;
  const U32 total = GMSG_HEADER_SIZE + h->u32MsgSize;
  // This limits each wait for room in the socket, not the whole message; 0 selects the default.
  const int wait = static_cast<int>(pMsgInfo->u32TimeoutInMs ? pMsgInfo->u32TimeoutInMs : GMSG_DEFAULT_WAIT_MS);
  U32 sent = 0;
  while (sent < total) {
    short revents = 0;
    if (!WaitFor(pSendSocket->nSocket, POLLOUT, wait, &revents, "GMSG_bSendSocket: select() error.",
                 "GMSG_bSendSocket: select() timeout"))
      break;
    // poll reports these without being asked, and they count as ready, so they have to be told
    // apart from real room to write.
    if (revents & (POLLERR | POLLNVAL)) {
      log_me("GMSG_bSendSocket: select() error on socket");
      break;
    }
    // One chunk of at most 32768 bytes of header and body.
    iovec pieces[2];
    int nPieces = 0;
    U32 chunk = total - sent < static_cast<U32>(GMSG_CHUNK) ? total - sent : static_cast<U32>(GMSG_CHUNK);
    U32 at = sent;
    // The header lies in wire and the body behind the message block, so a chunk may need a piece
    // of each. With a 72-byte header, a long message starts with 72 header bytes and 32696 body
    // bytes. If only 50 bytes went out, the next chunk starts with the 22 header bytes left.
    if (at < static_cast<U32>(GMSG_HEADER_SIZE)) {
      const U32 n = GMSG_HEADER_SIZE - at < chunk ? GMSG_HEADER_SIZE - at : chunk;
      pieces[nPieces++] = {wire + at, n};
      at += n;
      chunk -= n;
    }
    // The cast is needed because iovec has no const form; sending only reads the bytes.
    if (chunk > 0) pieces[nPieces++] = {const_cast<U8*>(body) + (at - GMSG_HEADER_SIZE), chunk};
    const int n = GSOCKET_nSendV(pSendSocket, pieces, nPieces);
    if (n < 0) {
      log_me("GMSG_bSendSocket: send() error.");
      break;
    }
    if (n == 0) {
      log_me("GMSG_bSendSocket: sent 0 bytes on write-ready socket");
      break;
    }
    // A send may take less than the chunk, so the next round starts from the bytes really
    // accepted.
    sent += static_cast<U32>(n);
  }
  const bool ok = sent == total;
  if (!ok) {
    log_me("GMSG_bSendSocket: msg send size error");
    log_me("GMSG_bSendSocket: send = %d, msg size = %d", static_cast<int>(sent), static_cast<int>(total));
  }
  // Done whether or not the send succeeded. The GMSG_INFO itself is freed too, so with this flag
  // it must be a heap block and must not be used after the call.
  if (bFreeMsgInfo) {
    GMSG_bFree(pMsgInfo);
    H_MEMORY_vFree(pMsgInfo);
  }
  return ok;
}

BOOLEAN GMSG_bSendSocketUDP(int socket, const void* pBuffer, int nLen, const GMSG_ADDRESS* dstAddr) {
  // The length is tested while still signed; converted to size_t, a negative one would become
  // huge.
  if (nLen <= 0 || !pBuffer) {
    log_me("GMSG_bSendSocketUDP: send error");
    return FALSE;
  }
  sockaddr_in sa;
  memset(&sa, 0, sizeof sa);
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = dstAddr->u.Socket.u32Address;
  // Only the port is converted, because the address is already kept in network order.
  sa.sin_port = htons(static_cast<U16>(dstAddr->u.Socket.u32Port));
  // Sends the buffer as it is, with no message header, and does not wait: a full send buffer
  // counts as a failure.
  const ssize_t n = sendto(socket, pBuffer, static_cast<size_t>(nLen), MSG_NOSIGNAL | MSG_DONTWAIT,
                           reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  if (n != nLen) {
    log_me("GMSG_bSendSocketUDP: send error");
    return FALSE;
  }
  return TRUE;
}

BOOLEAN GMSG_bNewSocket(GSOCKET* pSocket, const GMSG_ADDRESS* pDstAddress) {
  // The port is checked before it is narrowed to 16 bits, where 65536 would turn into 0.
  if (pDstAddress->MsgAddressType != GMSG_ADDRESS_SOCKET || pDstAddress->u.Socket.u32Port > 0xFFFF ||
      !GSOCKET_bCreate(pSocket, pDstAddress->u.Socket.u32Address, static_cast<U16>(pDstAddress->u.Socket.u32Port),
                       FALSE, 0, TRUE)) {
    log_me("GMSG_bNewSocket: create socket error");
    return FALSE;
  }
  if (!GSOCKET_bConnect(pSocket)) {
    // A refused or timed-out connect is logged (once an episode) by
    // GSOCKET_bConnect itself.
    GSOCKET_bClose(pSocket);
    return FALSE;
  }
  GSOCKET_bSetNoDelay(pSocket);
  return TRUE;
}

BOOLEAN GMSG_bAcceptMessage(GMSG_MAILBOX* pMailbox, GSOCKET* pReceiveSocket) {
  if (!GSOCKET_bAccept(&pMailbox->MsgObject.Socket, pReceiveSocket, TRUE)) {
    log_me("GMSG_nReceiveSocket: accept error");
    return FALSE;
  }
  GSOCKET_bSetNoDelay(pReceiveSocket);
  return TRUE;
}

BOOLEAN GMSG_bMsgAvailable(GSOCKET* pSocket, GMSG_HEADER* pHeader) {
  U8 wire[GMSG_HEADER_SIZE];
  // Fewer bytes than a whole header count as no message yet.
  if (GSOCKET_nDataAvailable(pSocket, reinterpret_cast<char*>(wire), GMSG_HEADER_SIZE) != GMSG_HEADER_SIZE) return FALSE;
  // The signature result is not passed on: TRUE means only that enough bytes are waiting.
  if (pHeader) GMSG_bDecodeHeader(wire, pHeader);
  return TRUE;
}

BOOLEAN GMSG_bMsgAvailableUdp(GSOCKET* pSocket, GMSG_HEADER* pHeader) {
  // An empty datagram counts as waiting, so that a read takes it away.
  char c;
  // Peeking leaves the datagram in the queue, and one byte of room is enough to learn that it is
  // there.
  const ssize_t n = recv(pSocket->nSocket, &c, 1, MSG_PEEK | MSG_DONTWAIT);
  // A datagram brings no message header, so the caller gets a cleared one.
  if (pHeader) memset(pHeader, 0, sizeof *pHeader);
  return n >= 0;
}

BOOLEAN GMSG_bMsgAvailableAll(GSOCKET* pSocket, GMSG_HEADER* pHeader, BOOLEAN bUdp) {
  return bUdp ? GMSG_bMsgAvailableUdp(pSocket, pHeader) : GMSG_bMsgAvailable(pSocket, pHeader);
}

// ---------------------------------------------------------------------------
// Requests
// ---------------------------------------------------------------------------

BOOLEAN GMSG_bAddRequest(GMSG_REQUEST_INFO* pMsgRequestInfo, GMSG_INFO* pMsgInfo) {
  const GMSG_HEADER* h = pMsgInfo->pMsgHeader;
  if (!h) return FALSE;
  // Held from the search to the append, so that two tasks cannot both find a token free and add it
  // twice.
  L_MUTEX_Hold hold(pMsgRequestInfo->RequestMutex);
  if (FindByToken(pMsgRequestInfo, h->__u64ReplyToken)) {
    log_me("GMSG_bAddRequest: token not unique.");
    return FALSE;
  }
  GMSG_REQUEST_NODE* node = static_cast<GMSG_REQUEST_NODE*>(H_MEMORY_pvMallocNoWait(sizeof(GMSG_REQUEST_NODE)));
  if (!node) return FALSE;
  memset(node, 0, sizeof *node);
  GMSG_REQUEST& r = node->MsgRequest;
  r.u32MsgId = h->u32MsgId;
  // Counted down by GMSG_bMessageTimeout, one for each call.
  r.s32RequestTimeout = GMSG_REQUEST_TICKS;
  r.u64Token = h->u64Token;
  r.__u64ReplyToken = h->__u64ReplyToken;
  r.pDataType = pMsgInfo->pDataType;
  if (r.pDataType && pMsgInfo->pRawMsg) {
    // A copy of the request for its reply, read back from the composed stream.
    int remaining = static_cast<int>(h->u32MsgSize), size = 0;
    void* copy = nullptr;
    // A body that cannot be read back does not stop the request: it is listed without a copy, and
    // its reply then arrives with a null pRequestMsg.
    if (r.pDataType->pfDeserialize(&copy, pMsgInfo->pRawMsg, &remaining, &size, r.pDataType) < 0) {
      if (copy) r.pDataType->pfDeallocate(copy, TRUE, r.pDataType);
      copy = nullptr;
    }
    r.pData = copy;
  }
  // Appending keeps the oldest request first, which is also the order in which
  // GMSG_pFindExpiredRequest looks.
  GMSG_REQUEST_NODE** tail = &pMsgRequestInfo->pHead;
  while (*tail) tail = &(*tail)->pNext;
  *tail = node;
  return TRUE;
}

// Messages that are not requests pass with TRUE. A request has to be listed before it is sent,
// since a quick reply would otherwise find no matching token and be refused.
BOOLEAN GMSG_bHandleRequests(GMSG_REQUEST_INFO* pMsgRequestInfo, GMSG_INFO* pMsgInfo) {
  if (!pMsgInfo->pMsgHeader || !(pMsgInfo->pMsgHeader->u32MsgFlags & GMSG_FLAG_REQUEST)) return TRUE;
  if (GMSG_bAddRequest(pMsgRequestInfo, pMsgInfo)) return TRUE;
  log_me("GMSG_bCommonSend: add request fail");
  return FALSE;
}

BOOLEAN GMSG_bDeleteRequest(GMSG_REQUEST_INFO* pMsgRequestInfo, GMSG_REQUEST_NODE* pNodeToDelete) {
  L_MUTEX_Hold hold(pMsgRequestInfo->RequestMutex);
  // The search compares addresses only and does not read the node, so FALSE is the answer when a
  // reply has removed it in the meantime.
  if (!Unlink(pMsgRequestInfo, pNodeToDelete)) return FALSE;
  FreeRequestNode(pNodeToDelete);
  return TRUE;
}

BOOLEAN GMSG_bDeleteRequestByToken(GMSG_REQUEST_INFO* pMsgRequestInfo, U64 __u64ReplyToken) {
  L_MUTEX_Hold hold(pMsgRequestInfo->RequestMutex);
  GMSG_REQUEST_NODE* node = FindByToken(pMsgRequestInfo, __u64ReplyToken);
  if (!node) return FALSE;
  Unlink(pMsgRequestInfo, node);
  FreeRequestNode(node);
  return TRUE;
}

GMSG_REQUEST_NODE* GMSG_pFindRequest(GMSG_REQUEST_INFO* pMsgRequestInfo, U64 __u64ReplyToken) {
  L_MUTEX_Hold hold(pMsgRequestInfo->RequestMutex);
  // The mutex is released on return, so the node may be used only as long as nothing else can
  // remove it from the list.
  return FindByToken(pMsgRequestInfo, __u64ReplyToken);
}

GMSG_REQUEST_NODE* GMSG_pFindExpiredRequest(GMSG_REQUEST_INFO* pMsgRequestInfo) {
  L_MUTEX_Hold hold(pMsgRequestInfo->RequestMutex);
  for (GMSG_REQUEST_NODE* n = pMsgRequestInfo->pHead; n; n = n->pNext) {
    if (n->MsgRequest.s32RequestTimeout == 0) {
      // Marks the node as reported, so each expiry is returned once. The node stays in the list,
      // where a late reply can still match it, until the caller deletes it.
      n->MsgRequest.s32RequestTimeout = -1;
      return n;
    }
  }
  return nullptr;
}

BOOLEAN GMSG_bRequestCounting(GMSG_REQUEST_INFO* pMsgRequestInfo) {
  L_MUTEX_Hold hold(pMsgRequestInfo->RequestMutex);
  // A count of 0 is included: it has run out but has not yet been collected by
  // GMSG_pFindExpiredRequest. Only nodes at -1 no longer count.
  for (GMSG_REQUEST_NODE* n = pMsgRequestInfo->pHead; n; n = n->pNext)
    if (n->MsgRequest.s32RequestTimeout >= 0) return TRUE;
  return FALSE;
}

BOOLEAN GMSG_bMessageTimeout(GMSG_MAILBOX* pMailbox) {
  L_MUTEX_Hold hold(pMailbox->MsgRequestInfo.RequestMutex);
  // The count stops at 0. A request at 2 is at 0 after two calls, GMSG_pFindExpiredRequest then
  // sets it to -1, and further calls leave it there.
  for (GMSG_REQUEST_NODE* n = pMailbox->MsgRequestInfo.pHead; n; n = n->pNext)
    if (n->MsgRequest.s32RequestTimeout > 0) --n->MsgRequest.s32RequestTimeout;
  return TRUE;
}

BOOLEAN GMSG_bHandleReplies(GMSG_REQUEST_INFO* pMsgRequestInfo, GMSG_INFO* pMsgInfo) {
  {
    L_MUTEX_Hold hold(pMsgRequestInfo->RequestMutex);
    GMSG_REQUEST_NODE* node = FindByToken(pMsgRequestInfo, pMsgInfo->pMsgHeader->__u64ReplyToken);
    if (node) {
      pMsgInfo->bReply = TRUE;
      pMsgInfo->pRequestDataType = node->MsgRequest.pDataType;
      pMsgInfo->pRequestMsg = node->MsgRequest.pData;  // the message now owns the copy
      // Must come before FreeRequestNode, which would otherwise release the copy that the message
      // has just taken over.
      node->MsgRequest.pData = nullptr;
      Unlink(pMsgRequestInfo, node);
      FreeRequestNode(node);
      return TRUE;
    }
  }
  // Reached after the inner block has ended, so the list's mutex is no longer held while the
  // refusal is recorded.
  GMSG_vRefused(pMsgInfo->u32PeerAddress, "a reply %08X to no request of this unit (token %llu)",
                pMsgInfo->pMsgHeader->u32MsgId, (unsigned long long)pMsgInfo->pMsgHeader->__u64ReplyToken);
  return FALSE;
}

void GMSG_vDeleteAllRequests(GMSG_REQUEST_INFO* pMsgRequestInfo) {
  L_MUTEX_Hold hold(pMsgRequestInfo->RequestMutex);
  // Each node is unlinked before it is freed, so the head never points to released memory.
  while (GMSG_REQUEST_NODE* n = pMsgRequestInfo->pHead) {
    pMsgRequestInfo->pHead = n->pNext;
    FreeRequestNode(n);
  }
}

// ---------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------

BOOLEAN GMSG_bDefaultMsgHandler(MBOX, GMSG_INFO*, void*, void*) { return FALSE; }

BOOLEAN GMSG_bHandleMsg(GMSG_MAILBOX* pMsgMailbox, GMSG_INFO* pMsgInfo) {
  const GMSG_HEADER* h = pMsgInfo->pMsgHeader;
  if (!h) return FALSE;
  static const GMSG_MAP_INFO s_default = {0, GMSG_bDefaultMsgHandler, nullptr, nullptr, nullptr};
  const GMSG_MAP_INFO* row = &s_default;
  // The table ends at a row with id 0, and a null table has no rows. The first matching row wins;
  // without a match the default row stays, and its handler returns FALSE.
  for (const GMSG_MAP_INFO* m = pMsgMailbox->pMsgMapInfoArray; m && m->MsgIdType != 0; ++m) {
    if (m->MsgIdType == h->u32MsgId) {
      row = m;
      break;
    }
  }
  BOOLEAN bHandled = FALSE;
  // A row without a descriptor always parses, so a failure means that row->pDataType is set; the
  // message below relies on that.
  const BOOLEAN bParsed = GMSG_bParse(pMsgInfo, row->pDataType);
  if (bParsed) {
    GMSG_HANDLER_FP handler = row->pfHandler ? row->pfHandler : GMSG_bDefaultMsgHandler;
    // The header is read again below when the handler returns FALSE, so such a handler must not
    // have freed the message.
    bHandled = handler(pMsgMailbox->RtxcMailbox, pMsgInfo, row->pvParam1, row->pvParam2);
  }
  if (!bHandled) {
    // Only a request gets a status back, both for a body that did not parse and for a handler that
    // declined; other messages are just counted.
    if (h->u32MsgFlags & GMSG_FLAG_REQUEST)
      U_GMSG_bReplyWithStatus(pMsgMailbox->RtxcMailbox, pMsgInfo, GMSG_STATUS_NOT_HANDLED);
    // A body that is not a value of the row's descriptor never reaches the
    // handler. Either is the peer's doing: counted, not logged each time.
    if (!bParsed)
      GMSG_vRefused(pMsgInfo->u32PeerAddress, "body of message %08X (%u bytes) does not match its type %s",
                    h->u32MsgId, h->u32MsgSize, row->pDataType->pTypeId ? row->pDataType->pTypeId : "");
    else
      GMSG_vRefused(pMsgInfo->u32PeerAddress, "Unhandled Message - Class: %s, Offset: %d",
                    GMSG_pcClassName(h->u32MsgId >> 16), static_cast<int>(h->u32MsgId & 0xFFFF));
  }
  return bHandled;
}

// ---------------------------------------------------------------------------
// Network mailboxes
// ---------------------------------------------------------------------------

BOOLEAN GMSG_bInitSocketMailbox(GMSG_MAILBOX* pMailbox, U16 u16Port, int nBacklog) {
  GSOCKET* s = &pMailbox->MsgObject.Socket;
  if (pMailbox->bUdp) {
    if (!GSOCKET_bCreateUdp(s, 0, u16Port, FALSE, 0, TRUE)) return FALSE;
    GSOCKET_bSetBroadcastOptions(s);
    // The port is taken from the socket, not from the argument, and the address is left at 0, as
    // the socket was created without a particular one.
    GMSG_vMakeSocketAddress(&pMailbox->MsgAddress, 0, s->Address.u32Port);
    return TRUE;
  }
  U32 address = 0;
  // Unlike the UDP case, a listening mailbox is tied to the unit's own address and so cannot be
  // opened before there is one.
  if (!GSOCKET_bGetUnitAddress(&address)) {
    log_me("GMSG_bInitSocketMailbox: the unit has no network address");
    return FALSE;
  }
  if (!GSOCKET_bCreate(s, address, u16Port, TRUE, nBacklog, TRUE)) return FALSE;
  GMSG_vMakeSocketAddress(&pMailbox->MsgAddress, address, s->Address.u32Port);
  return TRUE;
}

BOOLEAN GMSG_bCloseMailbox(GMSG_MAILBOX* pMailbox) {
  // Outstanding requests are dropped first, together with their copies; no time-out is reported
  // for them.
  GMSG_vDeleteAllRequests(&pMailbox->MsgRequestInfo);
  // A listening socket stops taking connections now, even while the socket
  // task's wait still holds it.
  if (!pMailbox->bUdp && pMailbox->MsgObject.Socket.nSocket >= 0)
    shutdown(pMailbox->MsgObject.Socket.nSocket, SHUT_RDWR);
  return GSOCKET_bClose(&pMailbox->MsgObject.Socket);
}
