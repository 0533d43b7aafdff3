// The socket layer over the Linux socket interface, IPv4 only.
#include "common/gsocket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <initializer_list>
#include <net/if.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "kernel/l_log.h"
#include "platform/dd_netif.h"
#include "platform/error.h"
#include "platform/u_reset.h"

namespace {

void SetOption(int fd, int level, int name, int value) { setsockopt(fd, level, name, &value, sizeof value); }

// The address is taken as it stands, in network order, while the port comes in host order and is
// swapped here. A port above 65535 would lose its upper bits in the cast.
sockaddr_in SockAddr(U32 u32Address, U32 u32Port) {
  sockaddr_in sa;
  memset(&sa, 0, sizeof sa);
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = u32Address;
  sa.sin_port = htons(static_cast<U16>(u32Port));
  return sa;
}

// Overwrites the whole record without closing a descriptor it may still hold, so a socket in use
// has to go through GSOCKET_bClose before its record is filled again.
void Record(GSOCKET* pSocket, int fd, U32 u32Address, U16 u16Port, BOOLEAN bListen, int nBacklog,
            BOOLEAN bNonBlocking) {
  memset(pSocket, 0, sizeof *pSocket);
  pSocket->nSocket = fd;
  pSocket->Address.u32Address = u32Address;
  pSocket->Address.u32Port = u16Port;
  pSocket->nBacklog = nBacklog;
  pSocket->bListen = bListen;
  pSocket->bNonBlocking = bNonBlocking;
}

// The descriptor's status flags: O_NONBLOCK or nothing. Failure is logged.
bool SetStatusFlags(int fd, BOOLEAN bNonBlocking) {
  if (fcntl(fd, F_SETFL, bNonBlocking ? O_NONBLOCK : 0) < 0) {
    log_me("GSOCKET_bSetNonBlocking: error setting O_NONBLOCK");
    return false;
  }
  return true;
}

// Binds the socket to its recorded address; with port 0 the port the system
// chose is recorded.
bool Bind(GSOCKET* pSocket) {
  sockaddr_in sa = SockAddr(pSocket->Address.u32Address, pSocket->Address.u32Port);
  // On failure errno is left as bind set it, because Open puts it into its log line.
  if (bind(pSocket->nSocket, reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0) return false;
  socklen_t len = sizeof sa;
  if (getsockname(pSocket->nSocket, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
    pSocket->Address.u32Port = ntohs(sa.sin_port);
  return true;
}

// The callers carry on as if this never comes back, with no return after it, so the reset must not
// return either.
[[noreturn]] void Misuse(int line, const char* text) {
  ERROR_error(__FILE__, static_cast<U32>(line), text);
  U_RESET_vReset(FALSE, FALSE);
}

// Waits for the socket to become writable: > 0 ready, 0 time-out, < 0 error.
int WaitWritable(int fd, int ms, bool* pbError) {
  pollfd p = {fd, POLLOUT, 0};
  const int rc = poll(&p, 1, ms);
  *pbError = rc > 0 && (p.revents & (POLLERR | POLLNVAL)) != 0;
  return rc;
}

// Opens a TCP socket (SO_REUSEADDR, SO_KEEPALIVE; bound and listening with
// bListen) or a UDP socket (SO_KEEPALIVE, always bound); pcWho names the
// caller in the log.
BOOLEAN Open(GSOCKET* pSocket, int type, U32 u32Address, U16 u16Port, BOOLEAN bListen, int nBacklog,
             BOOLEAN bNonBlocking, const char* pcWho) {
  // Recorded with -1 first, so that after any failure below the record reads as closed and
  // GSOCKET_bClose on it does nothing.
  Record(pSocket, -1, u32Address, u16Port, bListen, nBacklog, bNonBlocking);
  const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    log_me("%s: Error creating socket", pcWho);
    return FALSE;
  }
  pSocket->nSocket = fd;
  const bool bTcp = type == SOCK_STREAM;
  // Has to be set before the bind. It lets a restarted listener take its port again while old
  // connections on it are still in TIME_WAIT.
  if (bTcp) SetOption(fd, SOL_SOCKET, SO_REUSEADDR, 1);
  SetOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
  // A TCP socket that does not listen stays unbound: its recorded address is the peer that
  // GSOCKET_bConnect will call. For a listener or a UDP socket the same field is the local
  // address.
  if (bListen || !bTcp) {
    // A port another program holds is tried again by its owner every few
    // hundred milliseconds: logged when it starts failing and when it binds.
    char key[64];
    // One key for each caller and port, for example "GSOCKET_bCreate bind 5000". Failure and
    // recovery must use the same key, or the episode in the log would never end.
    snprintf(key, sizeof key, "%s bind %u", pcWho, (unsigned)u16Port);
    if (!Bind(pSocket)) {
      // Logged before the close, which could change errno.
      L_LOG_bFailure(key, "%s: Error binding socket to port %u: %s", pcWho, (unsigned)u16Port, strerror(errno));
      close(fd);
      pSocket->nSocket = -1;
      return FALSE;
    }
    L_LOG_vRecovered(key);
    if (bTcp) listen(fd, nBacklog);
  }
  SetStatusFlags(fd, bNonBlocking);
  return TRUE;
}

// An interface request (SIOCGIF...) on the named interface, through a
// temporary datagram socket; the name is cut at 15 characters.
bool InterfaceRequest(const char* pDevice, unsigned long request, ifreq* pIfr) {
  if (!pDevice || !pDevice[0]) return false;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  memset(pIfr, 0, sizeof *pIfr);
  // At most 15 characters are copied into the 16 zeroed bytes, so the last one stays 0 and ends
  // the name even when it was cut. Without the memset a long name would have no end.
  strncpy(pIfr->ifr_name, pDevice, IFNAMSIZ - 1);
  pIfr->ifr_addr.sa_family = AF_INET;
  const bool ok = ioctl(fd, request, pIfr) == 0;
  close(fd);
  return ok;
}

// Told every readiness test (set once at start).
GSOCKET_READINESS_HOOK s_pfnReadinessHook = nullptr;

}  // namespace

BOOLEAN GSOCKET_bCreate(GSOCKET* pSocket, U32 u32Address, U16 u16Port, BOOLEAN bListen, int nBacklog,
                        BOOLEAN bNonBlocking) {
  return Open(pSocket, SOCK_STREAM, u32Address, u16Port, bListen, nBacklog, bNonBlocking, "GSOCKET_bCreate");
}

// The socket is bound whatever bListen says; bListen and nBacklog are only recorded. With bListen
// set, GSOCKET_bConnect would treat the socket as misused.
BOOLEAN GSOCKET_bCreateUdp(GSOCKET* pSocket, U32 u32Address, U16 u16Port, BOOLEAN bListen, int nBacklog,
                           BOOLEAN bNonBlocking) {
  return Open(pSocket, SOCK_DGRAM, u32Address, u16Port, bListen, nBacklog, bNonBlocking, "GSOCKET_bCreateUdp");
}

BOOLEAN GSOCKET_bSetNonBlocking(GSOCKET* pSocket, BOOLEAN bNonBlocking) {
  if (!SetStatusFlags(pSocket->nSocket, bNonBlocking)) return FALSE;
  // Changed only once the system has accepted the mode, so the record keeps the old value on
  // failure.
  pSocket->bNonBlocking = bNonBlocking;
  return TRUE;
}

// Without SO_BROADCAST, Linux refuses to send to a broadcast address.
BOOLEAN GSOCKET_bSetBroadcastOptions(GSOCKET* pSocket) {
  SetOption(pSocket->nSocket, SOL_SOCKET, SO_BROADCAST, 1);
  return TRUE;
}

// Turns off the Nagle algorithm: small writes go out at once instead of waiting for earlier data
// to be acknowledged.
BOOLEAN GSOCKET_bSetNoDelay(GSOCKET* pSocket) {
  SetOption(pSocket->nSocket, IPPROTO_TCP, TCP_NODELAY, 1);
  return TRUE;
}

BOOLEAN GSOCKET_bAccept(GSOCKET* pListenSocket, GSOCKET* pConnectSocket, BOOLEAN bNonBlocking) {
  if (!pListenSocket->bListen) Misuse(__LINE__, "GSOCKET_bAccept: accept on non-listening socket");
  sockaddr_in sa;
  socklen_t len = sizeof sa;
  const int fd = accept4(pListenSocket->nSocket, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
  if (fd < 0) {
    log_me("GSOCKET_bAccept: socket accept failure\n");
    return FALSE;
  }
  // On Linux an accepted socket does not inherit O_NONBLOCK from the listener, so the mode is set
  // here each time.
  SetStatusFlags(fd, bNonBlocking);
  SetOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
  // The record now holds the peer's address and port, not the local ones. pConnectSocket is
  // written only on success.
  Record(pConnectSocket, fd, sa.sin_addr.s_addr, ntohs(sa.sin_port), FALSE, 0, bNonBlocking);
  return TRUE;
}

// On a blocking socket connect itself waits. On a non-blocking one it returns EINPROGRESS and the
// wait happens here, so the caller is held for up to GSOCKET_CONNECT_WAIT_MS in that mode too.
BOOLEAN GSOCKET_bConnect(GSOCKET* pSocket) {
  if (pSocket->bListen) Misuse(__LINE__, "GSOCKET_bConnect: connect on listening socket");
  sockaddr_in sa = SockAddr(pSocket->Address.u32Address, pSocket->Address.u32Port);
  bool ok = connect(pSocket->nSocket, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
  int err = ok ? 0 : errno;
  if (!ok && errno == EINPROGRESS) {
    bool bError = false;
    const int rc = WaitWritable(pSocket->nSocket, GSOCKET_CONNECT_WAIT_MS, &bError);
    if (rc <= 0) {
      // A time-out of poll sets no errno, so the reason for the log is supplied here.
      err = rc < 0 ? errno : ETIMEDOUT;
    } else {
      // Writable also means refused: the socket's own error tells.
      socklen_t len = sizeof err;
      // Clears the EINPROGRESS kept from connect; otherwise it would be reported as the cause
      // whenever the socket's error is not read.
      err = 0;
      ok = !bError && getsockopt(pSocket->nSocket, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
      // Reached with no error code when poll flagged the error or the query failed; without a code
      // the log would give success as the reason for a failure.
      if (!ok && err == 0) err = ECONNREFUSED;
    }
  }
  // A peer switched off is tried again and again: its failures are one
  // episode in the log, from the first failure to the next connection.
  const U32 a = ntohl(sa.sin_addr.s_addr);
  char key[48];
  snprintf(key, sizeof key, "GSOCKET_bConnect: %u.%u.%u.%u:%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF,
           (unsigned)ntohs(sa.sin_port));
  if (!ok) {
    L_LOG_bFailure(key, "%s: connect failure (%s)", key, strerror(err));
    // A failed connect uses up the socket: nSocket is -1 afterwards, and the caller must create it
    // anew before the next try.
    GSOCKET_bClose(pSocket);
    return FALSE;
  }
  L_LOG_vRecovered(key);
  return TRUE;
}

// Never waits, even on a blocking socket, and a broken connection gives -1 instead of SIGPIPE. The
// result may be less than nDataLength, and 0 means try later; sending the rest is up to the
// caller.
int GSOCKET_nSend(GSOCKET* pSocket, const char* pData, int nDataLength) {
  const ssize_t n = send(pSocket->nSocket, pData, static_cast<size_t>(nDataLength), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n >= 0) return static_cast<int>(n);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  log_me("GSOCKET_bSend: socket send failure");
  return -1;
}

// Sends the pieces in order with the results of GSOCKET_nSend. A short count can end inside a
// piece: with pieces of 100 and 50 bytes, 120 means 20 bytes of the second are gone.
int GSOCKET_nSendV(GSOCKET* pSocket, const struct iovec* pPieces, int nPieces) {
  msghdr m;
  memset(&m, 0, sizeof m);
  m.msg_iov = const_cast<iovec*>(pPieces);
  m.msg_iovlen = static_cast<size_t>(nPieces);
  const ssize_t n = sendmsg(pSocket->nSocket, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n >= 0) return static_cast<int>(n);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  log_me("GSOCKET_bSend: socket send failure");
  return -1;
}

// On a TCP socket 0 stands both for nothing waiting and for a peer that closed in order; the
// result alone does not tell them apart.
int GSOCKET_nReceive(GSOCKET* pSocket, char* pData, int nMaxData) {
  const ssize_t n = recv(pSocket->nSocket, pData, static_cast<size_t>(nMaxData), MSG_DONTWAIT);
  if (n >= 0) return static_cast<int>(n);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  log_me("GSOCKET_nReceive: socket receive failure");
  return -1;
}

// Takes one datagram a call. What does not fit in nMaxData is cut off and lost, not kept for the
// next call.
int GSOCKET_nReceiveFrom(GSOCKET* pSocket, char* pData, int nMaxData) {
  const ssize_t n = recvfrom(pSocket->nSocket, pData, static_cast<size_t>(nMaxData), MSG_DONTWAIT, nullptr, nullptr);
  if (n >= 0) return static_cast<int>(n);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  log_me("GSOCKET_nReceiveFrom: socket receive failure");
  return -1;
}

// The sender's address is given in network order and the port in host order.
int GSOCKET_nReceiveFromPeer(GSOCKET* pSocket, char* pData, int nMaxData, U32* pu32Address, U32* pu32Port) {
  sockaddr_in sa;
  // Zeroed so that after a failed receive the family is not AF_INET, and the caller gets 0 for
  // address and port instead of stack contents.
  memset(&sa, 0, sizeof sa);
  socklen_t len = sizeof sa;
  const ssize_t n = recvfrom(pSocket->nSocket, pData, static_cast<size_t>(nMaxData), MSG_DONTWAIT,
                             reinterpret_cast<sockaddr*>(&sa), &len);
  const bool bInet = len >= sizeof sa && sa.sin_family == AF_INET;
  *pu32Address = bInet ? sa.sin_addr.s_addr : 0;
  *pu32Port = bInet ? ntohs(sa.sin_port) : 0;
  if (n >= 0) return static_cast<int>(n);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  log_me("GSOCKET_nReceiveFrom: socket receive failure");
  return -1;
}

// Copies waiting bytes but leaves them queued, so the next GSOCKET_nReceive returns them again.
// The count stops at nMaxData and is no measure of all that waits. Errors are not logged here.
int GSOCKET_nDataAvailable(GSOCKET* pSocket, char* pData, int nMaxData) {
  const ssize_t n = recv(pSocket->nSocket, pData, static_cast<size_t>(nMaxData), MSG_PEEK | MSG_DONTWAIT);
  if (n >= 0) return static_cast<int>(n);
  return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
}

int GSOCKET_nDataAvailableUdp(GSOCKET* pSocket, char* pData, int nMaxData) {
  const ssize_t n =
      recvfrom(pSocket->nSocket, pData, static_cast<size_t>(nMaxData), MSG_PEEK | MSG_DONTWAIT, nullptr, nullptr);
  if (n >= 0) return static_cast<int>(n);
  return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
}

BOOLEAN GSOCKET_bClose(GSOCKET* pSocket) {
  if (pSocket->nSocket < 0) return TRUE;
  const int rc = close(pSocket->nSocket);
  // Forgotten even if close failed: Linux has released the number by then, and a second close
  // could hit a descriptor opened since by another thread.
  pSocket->nSocket = -1;
  if (rc < 0) {
    log_me("GSOCKET_bClose: error closing socket");
    return FALSE;
  }
  return TRUE;
}

// Only opens the socket and fills pSockAddr; binding or connecting is left to the caller, who also
// owns the descriptor. A hostname takes precedence over u32IPaddress. On failure neither output is
// written.
BOOLEAN GSOCKET_bOpenSocket(int* pSocket, struct sockaddr_in* pSockAddr, const char* hostname, U32 u32IPaddress,
                            U16 u16PortNumber, BOOLEAN bSetLinger, BOOLEAN bUdp) {
  U32 address = u32IPaddress;
  if (hostname) {
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    // Limits the answers to IPv4, which the cast to sockaddr_in below relies on.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(hostname, nullptr, &hints, &found) != 0 || !found) {
      log_me("gethostbyname(): %s not found", hostname);
      return FALSE;
    }
    // The first address found is used, and copied out before the list is freed.
    address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
  }
  const int fd = socket(AF_INET, (bUdp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
  if (fd < 0) return FALSE;
  if (!bUdp) SetOption(fd, SOL_SOCKET, SO_REUSEADDR, 1);
  SetOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
  if (bSetLinger) {
    // Linger on with zero seconds: closing a TCP connection drops unsent data and resets it, so it
    // does not stay in TIME_WAIT.
    linger l = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  }
  if (pSockAddr) *pSockAddr = SockAddr(address, u16PortNumber);
  *pSocket = fd;
  return TRUE;
}

BOOLEAN GSOCKET_bGetLocalAddress(U32* pu32Address, const char* pDevice) {
  ifreq ifr;
  if (!InterfaceRequest(pDevice, SIOCGIFADDR, &ifr)) return FALSE;
  *pu32Address = reinterpret_cast<sockaddr_in*>(&ifr.ifr_addr)->sin_addr.s_addr;
  return TRUE;
}

BOOLEAN GSOCKET_bGetUnitAddress(U32* pu32Address) {
  return GSOCKET_bGetLocalAddress(pu32Address, DD_NETIF_pcName()) ||
         GSOCKET_bGetLocalAddress(pu32Address, DD_NETIF_pcAlias());
}

BOOLEAN GSOCKET_bGetNetmask(U32* pu32Netmask, const char* pDevice) {
  ifreq ifr;
  if (!InterfaceRequest(pDevice, SIOCGIFNETMASK, &ifr)) return FALSE;
  *pu32Netmask = reinterpret_cast<sockaddr_in*>(&ifr.ifr_netmask)->sin_addr.s_addr;
  return TRUE;
}

// Writes six bytes with no terminator; the buffer must have room for them.
BOOLEAN GSOCKET_bGetMacAddress(unsigned char* pcMacAddress, const char* pDevice) {
  ifreq ifr;
  if (!InterfaceRequest(pDevice, SIOCGIFHWADDR, &ifr)) return FALSE;
  memcpy(pcMacAddress, ifr.ifr_hwaddr.sa_data, 6);
  return TRUE;
}

BOOLEAN GSOCKET_bGetInterfaceFlags(short* pFlags, const char* pDevice) {
  ifreq ifr;
  if (!InterfaceRequest(pDevice, SIOCGIFFLAGS, &ifr)) return FALSE;
  *pFlags = ifr.ifr_flags;
  return TRUE;
}

// Address and mask come from the same interface. The first one with an address decides: if its
// mask cannot be read, the result is FALSE and the alias is not tried, though pu32Local is already
// written.
BOOLEAN GSOCKET_bGetUnitSubnet(U32* pu32Local, U32* pu32Netmask) {
  for (const char* name : {DD_NETIF_pcName(), DD_NETIF_pcAlias()}) {
    if (GSOCKET_bGetLocalAddress(pu32Local, name)) return GSOCKET_bGetNetmask(pu32Netmask, name);
  }
  return FALSE;
}

BOOLEAN GSOCKET_bSameSubnet(U32 u32Peer, U32 u32Local, U32 u32Netmask) {
  return u32Peer != 0 && u32Local != 0 && (u32Peer & u32Netmask) == (u32Local & u32Netmask);
}

BOOLEAN GSOCKET_bUnitAddressReady(void) {
  short flags = 0;
  BOOLEAN bReady = FALSE;
  // The alias is asked only when the flags of the main name cannot be read, not when that
  // interface is merely down.
  if (GSOCKET_bGetInterfaceFlags(&flags, DD_NETIF_pcName()) || GSOCKET_bGetInterfaceFlags(&flags, DD_NETIF_pcAlias())) {
    U32 address = 0;
    if ((flags & IFF_RUNNING) && GSOCKET_bGetUnitAddress(&address)) bReady = TRUE;
  }
  // Called on every test with its result, not only on changes, and in the caller's thread.
  if (s_pfnReadinessHook) s_pfnReadinessHook(bReady);
  return bReady;
}

void GSOCKET_vSetReadinessHook(GSOCKET_READINESS_HOOK pfnHook) { s_pfnReadinessHook = pfnHook; }

// Asks the system instead of reading the record, whose address is the local one for listeners and
// UDP sockets. Gives network order, or 0 when the socket has no IPv4 peer.
U32 GSOCKET_u32PeerAddress(const GSOCKET* pSocket) {
  sockaddr_in sa;
  socklen_t len = sizeof sa;
  if (getpeername(pSocket->nSocket, reinterpret_cast<sockaddr*>(&sa), &len) != 0 || sa.sin_family != AF_INET) return 0;
  return sa.sin_addr.s_addr;
}
