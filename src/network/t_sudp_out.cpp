// SUDPOUT: the segmented multicast sender.
#include "network/t_sudp_out.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/gsocket.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "network/t_ethernet.h"
#include "platform/dd_netif.h"
#include "kernel/h_memory.h"

// Takes send requests from the SUDPOUT mailbox and puts each on a UDP socket, either as one plain
// datagram or cut into numbered, full-size parts. The task loop owns the socket and the running
// message number; the number is handed down with each request and the one for the next message
// comes back. The socket is opened by the first request that finds the unit's address ready, and
// then kept.
BOOLEAN T_SUDP_OUT_bMakeDatagram(const U8* pau8Message, U32 u32Length, U32 u32Sequence, U32 u32Part,
                                 U8* pau8Datagram) {
  const U32 count = T_SUDP_OUT_u32PartsOf(u32Length);
  // The part check also keeps the subtraction below from wrapping: for a part below the count the
  // offset is less than the length.
  if (u32Length == 0 || u32Part >= count) return FALSE;
  // The sender reuses one buffer for all parts, so without this the tail of a short last part
  // would carry bytes of the part before it.
  memset(pau8Datagram, 0, SUDP_DATAGRAM_BYTES);
  const U32 header[4] = {u32Sequence, u32Part, count, u32Length};
  // Shifting gives little-endian words on any host, as the receiver's u32Get reads them: a length
  // of 1,040 goes out as 10 04 00 00 hex.
  for (int w = 0; w < 4; w++)
    for (int b = 0; b < 4; b++) pau8Datagram[4 * w + b] = static_cast<U8>(header[w] >> (8 * b));
  const U32 offset = u32Part * SUDP_PAYLOAD_BYTES;
  // Only the last part can be short: 2,500 bytes make 3 parts, and part 2 starts at 2,048 and
  // copies 452.
  const U32 bytes = u32Length - offset < SUDP_PAYLOAD_BYTES ? u32Length - offset : SUDP_PAYLOAD_BYTES;
  memcpy(pau8Datagram + SUDP_HEADER_BYTES, pau8Message + offset, bytes);
  return TRUE;
}

S32 T_SUDP_OUT_s32SudpSend(const U8* pau8Message, U32 u32Length, U32 u32Sequence, int nSocket,
                           const struct sockaddr_in* pDestination) {
  U8 datagram[SUDP_DATAGRAM_BYTES];
  const U32 parts = T_SUDP_OUT_u32PartsOf(u32Length);
  for (U32 i = 0; i < parts; i++) {
    T_SUDP_OUT_bMakeDatagram(pau8Message, u32Length, u32Sequence, i, datagram);
    sendto(nSocket, datagram, SUDP_DATAGRAM_BYTES, 0, reinterpret_cast<const sockaddr*>(pDestination),
           sizeof *pDestination);
  }
  return 0;
}

U32 T_SUDP_OUT_u32HandleSend(int nSocket, const MSG_SUDP_OUT_SEND* pMsg, U32 u32Sequence) {
  if (!pMsg || (pMsg->u32MessageLength && !pMsg->ucpMessage)) return u32Sequence;
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  // The address is taken as it stands, in network order; only the port is converted.
  to.sin_addr.s_addr = pMsg->u32Address;
  to.sin_port = htons(static_cast<U16>(pMsg->u32Port));
  if (!pMsg->u32MultiPacket) {
    sendto(nSocket, pMsg->ucpMessage, pMsg->u32MessageLength, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    return u32Sequence;
  }
  if (pMsg->u32MessageLength == 0) return u32Sequence;
  T_SUDP_OUT_s32SudpSend(pMsg->ucpMessage, pMsg->u32MessageLength, u32Sequence, nSocket, &to);
  // The next message needs another number, as the receiver tells messages apart by it and gives up
  // an unfinished one when it changes.
  return u32Sequence + 1;
}

int T_SUDP_OUT_nOpenSocket(void) {
  U32 local = 0;
  if (!T_ETHERNET_bGetLocalAddress(&local)) return -1;
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) return -1;
  in_addr interface = {};
  interface.s_addr = local;
  // A unit does not hear its own groups: multicast loop is off, but for the
  // loopback interface two units on one host share (nothing else carries
  // their groups). The time-to-live stays the system's default (1: the
  // boat's own network).
  short flags = 0;
  // If the flags cannot be read, the loop stays off.
  const bool bLoopback = GSOCKET_bGetInterfaceFlags(&flags, DD_NETIF_pcName()) && (flags & IFF_LOOPBACK);
  const unsigned char loop = bLoopback ? 1 : 0;
  if (setsockopt(s, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0)
    log_me("T_SUDP_OUT_vMain: Error IP_MULTICAST_LOOP");
  if (setsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, &interface, sizeof interface) != 0)
    log_me("T_SUDP_OUT_vMain: Error IP_MULTICAST_IF");
  // The port stays 0, so the system picks a free one.
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = local;  // datagrams leave from the unit's own address
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(s);
    return -1;
  }
  return s;
}

void T_SUDP_OUT_vMain(void) {
  int s = -1;
  U32 u32Sequence = 0;
  for (;;) {
    RTXCMSG* p = L_MBOX_ReceiveWait(M_SUDPOUT);
    if (!p) {
      L_CLOCK_Sleep(1000);
      continue;
    }
    GENERIC_MESSAGE* msg = reinterpret_cast<GENERIC_MESSAGE*>(p);
    if (msg->Cmd == CMD_ID_SUDP_OUT_SEND) {
      auto* m = reinterpret_cast<MSG_SUDP_OUT_SEND*>(msg);
      // A failed open leaves s at -1, so the next send request tries again.
      if (s < 0 && T_ETHERNET_bIsAddressReady()) s = T_SUDP_OUT_nOpenSocket();
      if (s >= 0) u32Sequence = T_SUDP_OUT_u32HandleSend(s, m, u32Sequence);
      // The payload is a block of its own beside the mail, and is freed whether or not a socket
      // was there to send it.
      H_MEMORY_vFree(m->ucpMessage);
    }
    H_MEMORY_vDumpMail(p);
  }
}
