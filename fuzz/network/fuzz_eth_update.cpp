// libFuzzer target: what the accessory updater reads from outside. The
// input is, at once, the head of a card's update file (markers searched
// for every kind, version, CRC), an accessory's announcement URL, the
// motor's message stream on a socket pair, and the answers a network
// accessory gives in the update exchange: a peer on the loopback address
// sends the input and closes, and the exchange must end (short waits, no
// restart) without reading past anything.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "kernel/l_options.h"
#include "network/t_eth_updater.h"

namespace {

void vPeer(U16 u16Port, const uint8_t* data, size_t size) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(u16Port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    if (size > 0) send(fd, data, size, MSG_NOSIGNAL);
    shutdown(fd, SHUT_WR);
    char sink[4096];
    while (recv(fd, sink, sizeof sink, 0) > 0) {
    }
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  volatile U32 sum = 0;
  for (U32 code : {110u, 337u, 346u, 347u}) sum = sum + T_ETH_UPDATER_bVerifyUpdateModel(data, size, code);
  sum = sum + T_ETH_UPDATER_u32FindUpdateVersion(data, size) + T_ETH_UPDATER_u16CalcCrc(data, size);
  const std::string url(reinterpret_cast<const char*>(data), size);
  U32 version = 0;
  if (T_ETH_UPDATER_nParseClientUrl(url.c_str(), "service:ethacc.dravelkin", &version) == 1 && version > 9999) abort();

  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) == 0) {
    if (size > 0) send(sv[1], data, size < 4096 ? size : 4096, MSG_NOSIGNAL);
    close(sv[1]);
    GLIDRA_UPDMSG m{};
    for (int i = 0; i < 400; ++i) {
      const GLIDRA_UPDMSG_ID id = T_ETH_UPDATER_eGlidraGetMsg(sv[0], &m, 20);
      if (id == UPDMSG_TIMEOUT || id == UPDMSG_INVALID || id == UPDMSG_DONE) break;
    }
    close(sv[0]);
  }

  static FILE* s_pFile = [] {
    FILE* f = tmpfile();
    for (int i = 0; f && i < 3000; ++i) fputc(i & 0xFF, f);
    return f;
  }();
  const int listener = T_ETH_UPDATER_nListen(htonl(INADDR_LOOPBACK), 0, 4, FALSE);
  if (listener >= 0 && s_pFile != nullptr) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);
    std::thread peer(vPeer, ntohs(sa.sin_port), data, size);
    sum = sum + T_ETH_UPDATER_bHandleConnection(listener, htonl(INADDR_LOOPBACK), s_pFile, 3000, 1300, 50, 0);
    // Closed before the peer is waited for: a peer that came too late for
    // the accept is reset by it.
    close(listener);
    peer.join();
  } else if (listener >= 0) {
    close(listener);
  }
  return 0;
}
