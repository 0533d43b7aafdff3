// The two update exchanges of the accessory updater, this unit listening.
//
// Network accessories (TCP 50001): 8-byte requests (four letters and a
// 4-byte argument, LE32 or the ASCII digits of "WSWU"), 4-byte answers
// ("ACK ", the packet size as LE32, "DONE"). The motor's parts (TCP 50945):
// 12-byte "Glsw" messages, the file in 512-byte pieces with three
// outstanding.
//
// The peer is another unit's software: only the expected address may talk,
// every accept and read waits a bounded time, the number of restarts and
// of refused packets is bounded, and the packet size it asks for is
// checked before any byte is read into the one static packet buffer (the
// heap has no block of a megabyte to give).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/l_log.h"
#include "network/t_eth_updater.h"

namespace {

// A refused packet is sent again at most this many times before the
// exchange starts over.
constexpr U32 kPacketRetries = 3;
// "Wait" messages of the motor skipped for one read at most.
constexpr U32 kGlidraWaits = 10;

U8 s_au8Packet[ETH_UPDATE_MAX_PACKET];

void vPutLe32(U8* p, U32 v) {
  p[0] = (U8)v;
  p[1] = (U8)(v >> 8);
  p[2] = (U8)(v >> 16);
  p[3] = (U8)(v >> 24);
}

U32 u32GetLe32(const U8* p) { return (U32)p[0] | ((U32)p[1] << 8) | ((U32)p[2] << 16) | ((U32)p[3] << 24); }

std::string sAddress(U32 u32Address) {
  char buf[INET_ADDRSTRLEN] = "";
  in_addr a{};
  a.s_addr = u32Address;
  inet_ntop(AF_INET, &a, buf, sizeof buf);
  return buf;
}

// Waits for the socket to become readable; 1 ready, 0 time-out, -1 fault.
int nWaitReadable(int fd, U32 u32TimeoutMs) {
  pollfd p = {fd, POLLIN, 0};
  for (;;) {
    const int n = poll(&p, 1, (int)u32TimeoutMs);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n;
    return 1;
  }
}

// Exactly n bytes within the time-out for each wait; false on time-out,
// close or fault.
bool bReadAll(int fd, U8* p, size_t n, U32 u32TimeoutMs) {
  while (n > 0) {
    if (nWaitReadable(fd, u32TimeoutMs) <= 0) return false;
    const ssize_t got = recv(fd, p, n, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= (size_t)got;
  }
  return true;
}

bool bSendAll(int fd, const U8* p, size_t n) {
  while (n > 0) {
    const ssize_t put = send(fd, p, n, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    n -= (size_t)put;
  }
  return true;
}

void vSetTimeouts(int fd, U32 u32TimeoutMs) {
  timeval tv{};
  tv.tv_sec = u32TimeoutMs / 1000;
  tv.tv_usec = (suseconds_t)(u32TimeoutMs % 1000) * 1000;
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// The next connection from the peer within the time-out; connections from
// any other address are closed at once. -1 when none came.
int nAcceptFrom(int nListenFd, U32 u32Peer, U32 u32TimeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(u32TimeoutMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0 || nWaitReadable(nListenFd, (U32)left) <= 0) return -1;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const int fd = accept4(nListenFd, reinterpret_cast<sockaddr*>(&from), &len, SOCK_CLOEXEC);
    if (fd < 0) continue;
    if (from.sin_family != AF_INET || from.sin_addr.s_addr != u32Peer || u32Peer == 0) {
      log_me("T_ETH_UPDATER_vHandleConnection: %s refused, the update is for %s", sAddress(from.sin_addr.s_addr).c_str(),
             sAddress(u32Peer).c_str());
      close(fd);
      continue;
    }
    vSetTimeouts(fd, u32TimeoutMs);
    return fd;
  }
}

bool bRequest(int fd, const char* pcCmd, const U8* pu8Arg) {
  U8 rq[8];
  memcpy(rq, pcCmd, 4);
  memcpy(rq + 4, pu8Arg, 4);
  return bSendAll(fd, rq, sizeof rq);
}

bool bRequest(int fd, const char* pcCmd, U32 u32Arg) {
  U8 arg[4];
  vPutLe32(arg, u32Arg);
  return bRequest(fd, pcCmd, arg);
}

bool bAnswerIs(int fd, const char* pcExpected, U32 u32TimeoutMs) {
  U8 a[4];
  return bReadAll(fd, a, sizeof a, u32TimeoutMs) && memcmp(a, pcExpected, 4) == 0;
}

// One run of the exchange on an accepted connection; true at "DONE".
bool bServeOnce(int fd, FILE* pFile, U32 u32FileSize, U32 u32Version, U32 u32TimeoutMs) {
  char digits[16];
  snprintf(digits, sizeof digits, "%04u", (unsigned)(u32Version % 10000));
  if (!bRequest(fd, "WSWU", reinterpret_cast<const U8*>(digits)) || !bAnswerIs(fd, "ACK ", u32TimeoutMs)) return false;
  U8 a[4];
  if (!bRequest(fd, "RPKS", 0u) || !bReadAll(fd, a, sizeof a, u32TimeoutMs)) return false;
  const U32 packet = u32GetLe32(a);
  if (packet < ETH_UPDATE_MIN_PACKET || packet > ETH_UPDATE_MAX_PACKET) {
    log_me("T_ETH_UPDATER_vHandleConnection: packet size %u refused", (unsigned)packet);
    return false;
  }
  for (int i = 0; i < 2; ++i)
    if (!bRequest(fd, "WSWS", u32FileSize) || !bAnswerIs(fd, "ACK ", u32TimeoutMs)) return false;
  if (!bRequest(fd, "WTIM", ETH_UPDATE_TIME_VALUE) || !bAnswerIs(fd, "ACK ", u32TimeoutMs)) return false;
  if (!bRequest(fd, "WSWD", 0u) || !bAnswerIs(fd, "ACK ", u32TimeoutMs)) return false;
  for (U32 at = 0; at < u32FileSize;) {
    const U32 n = u32FileSize - at < packet ? u32FileSize - at : packet;
    if (fseek(pFile, (long)at, SEEK_SET) != 0 || fread(s_au8Packet, 1, n, pFile) != n) {
      log_me("T_ETH_UPDATER_vHandleConnection: the file cannot be read at %u", (unsigned)at);
      return false;
    }
    U32 refused = 0;
    for (;;) {
      if (!bSendAll(fd, s_au8Packet, n) || !bReadAll(fd, a, sizeof a, u32TimeoutMs)) return false;
      if (memcmp(a, "ACK ", 4) == 0) break;
      if (++refused > kPacketRetries) {
        log_me("T_ETH_UPDATER_vHandleConnection: the packet at %u was refused %u times", (unsigned)at,
               (unsigned)refused);
        return false;
      }
    }
    at += n;
  }
  return bRequest(fd, "RSTA", 0u) && bAnswerIs(fd, "DONE", u32TimeoutMs);
}

}  // namespace

int T_ETH_UPDATER_nListen(U32 u32Address, U16 u16Port, int nBacklog, BOOLEAN bNonBlocking) {
  (void)bNonBlocking;
  // Never blocking: a connection reset between poll() and accept() would
  // otherwise leave accept() waiting for the next one, for ever.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(u16Port);
  sa.sin_addr.s_addr = u32Address;
  if (u32Address == 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, nBacklog) != 0) {
    log_me("T_ETH_UPDATER_nListen: no listener on %s:%u: %s", sAddress(u32Address).c_str(), (unsigned)u16Port,
           strerror(errno));
    close(fd);
    return -1;
  }
  return fd;
}

BOOLEAN T_ETH_UPDATER_bHandleConnection(int nListenFd, U32 u32Peer, FILE* pFile, U32 u32FileSize, U32 u32Version,
                                        U32 u32TimeoutMs, U32 u32Restarts) {
  if (nListenFd < 0 || pFile == nullptr) return FALSE;
  for (U32 attempt = 0; attempt <= u32Restarts; ++attempt) {
    const int fd = nAcceptFrom(nListenFd, u32Peer, u32TimeoutMs);
    if (fd < 0) {
      log_me("T_ETH_UPDATER_vHandleConnection: no connection from %s", sAddress(u32Peer).c_str());
      continue;
    }
    log_me("T_ETH_UPDATER_vHandleConnection--accepted");
    const bool done = bServeOnce(fd, pFile, u32FileSize, u32Version, u32TimeoutMs);
    close(fd);
    if (done) return TRUE;
    log_me("T_ETH_UPDATER_vHandleConnection: exchange %u failed", (unsigned)attempt + 1);
  }
  return FALSE;
}

void T_ETH_UPDATER_vEncodeGlidraMsg(const GLIDRA_UPDMSG* pMsg, U8* pu8Out) {
  memcpy(pu8Out, "Glsw", 4);
  pu8Out[4] = pMsg->u8MsgId;
  pu8Out[5] = pMsg->u8File;
  pu8Out[6] = (U8)pMsg->u16Version;
  pu8Out[7] = (U8)(pMsg->u16Version >> 8);
  vPutLe32(pu8Out + 8, pMsg->u32Length);
}

void T_ETH_UPDATER_vDecodeGlidraMsg(const U8* pu8In, GLIDRA_UPDMSG* pMsg) {
  memcpy(&pMsg->u32Flag, pu8In, 4);
  pMsg->u8MsgId = pu8In[4];
  pMsg->u8File = pu8In[5];
  pMsg->u16Version = (U16)(pu8In[6] | (pu8In[7] << 8));
  pMsg->u32Length = u32GetLe32(pu8In + 8);
}

GLIDRA_UPDMSG_ID T_ETH_UPDATER_eGlidraGetMsg(int nFd, GLIDRA_UPDMSG* pMsg, U32 u32TimeoutMs) {
  GLIDRA_UPDMSG local{};
  GLIDRA_UPDMSG* m = pMsg ? pMsg : &local;
  for (U32 waits = 0; waits <= kGlidraWaits; ++waits) {
    U8 buf[GLIDRA_UPDMSG_SIZE];
    size_t have = 0;
    while (have < sizeof buf) {
      pollfd p = {nFd, POLLIN, 0};
      const int r = poll(&p, 1, (int)u32TimeoutMs);
      if (r < 0 && errno == EINTR) continue;
      if (r == 0) return UPDMSG_TIMEOUT;
      if (r < 0 || (p.revents & (POLLERR | POLLNVAL)) != 0) return UPDMSG_DONE;
      const ssize_t got = recv(nFd, buf + have, sizeof buf - have, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return UPDMSG_INVALID;
      have += (size_t)got;
    }
    T_ETH_UPDATER_vDecodeGlidraMsg(buf, m);
    if (m->u8MsgId != UPDMSG_WAIT) return (GLIDRA_UPDMSG_ID)m->u8MsgId;
  }
  log_me("T_ETH_UPDATER_eGlidraGetMsg: more than %u waits", (unsigned)kGlidraWaits);
  return UPDMSG_TIMEOUT;
}

BOOLEAN T_ETH_UPDATER_bGlidraSendMsg(int nFd, GLIDRA_UPDMSG_ID eId, U8 u8File, U32 u32Length) {
  GLIDRA_UPDMSG m{};
  m.u8MsgId = eId;
  m.u8File = u8File;
  m.u32Length = u32Length;
  U8 buf[GLIDRA_UPDMSG_SIZE];
  T_ETH_UPDATER_vEncodeGlidraMsg(&m, buf);
  return bSendAll(nFd, buf, sizeof buf) ? TRUE : FALSE;
}

BOOLEAN T_ETH_UDPATER_bGlidraSendFile(int nFd, FILE* pFile, U32 u32FileSize, U8 u8File, U32 u32TimeoutMs) {
  if (pFile == nullptr || fseek(pFile, 0, SEEK_SET) != 0) return FALSE;
  if (!T_ETH_UPDATER_bGlidraSendMsg(nFd, UPDMSG_SEND_SW, u8File, u32FileSize) ||
      T_ETH_UPDATER_eGlidraGetMsg(nFd, nullptr, u32TimeoutMs) != UPDMSG_ACK) {
    log_me("T_ETH_UDPATER_bGlidraSendFile: the send request was not taken");
    return FALSE;
  }
  U8 piece[GLIDRA_PIECE];
  U32 outstanding = 0;
  for (U32 at = 0; at < u32FileSize;) {
    const U32 n = u32FileSize - at < GLIDRA_PIECE ? u32FileSize - at : GLIDRA_PIECE;
    if (fread(piece, 1, n, pFile) != n) {
      log_me("T_ETH_UDPATER_bGlidraSendFile: short read at %u", (unsigned)at);
      return FALSE;
    }
    if (!bSendAll(nFd, piece, n)) return FALSE;
    at += n;
    if (++outstanding > 3) {
      if (T_ETH_UPDATER_eGlidraGetMsg(nFd, nullptr, u32TimeoutMs) != UPDMSG_ACK) {
        log_me("T_ETH_UDPATER_bGlidraSendFile: no acknowledgement before %u", (unsigned)at);
        return FALSE;
      }
      --outstanding;
    }
  }
  for (; outstanding > 0; --outstanding)
    if (T_ETH_UPDATER_eGlidraGetMsg(nFd, nullptr, u32TimeoutMs) != UPDMSG_ACK) {
      log_me("T_ETH_UDPATER_bGlidraSendFile: a last piece was not acknowledged");
      return FALSE;
    }
  if (!T_ETH_UPDATER_bGlidraSendMsg(nFd, UPDMSG_END_OF_FILE, u8File, u32FileSize)) return FALSE;
  const GLIDRA_UPDMSG_ID end = T_ETH_UPDATER_eGlidraGetMsg(nFd, nullptr, u32TimeoutMs);
  if (end != UPDMSG_ACK) {
    log_me("T_ETH_UDPATER_bGlidraSendFile: the end of the file was answered '%c'", (char)end);
    return FALSE;
  }
  return TRUE;
}
