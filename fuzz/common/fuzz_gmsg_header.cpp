// Random bytes as a peer's TCP stream to the gmsg reader: messages are read
// from it (header checks, body sizes, the body read) until one fails; each
// body is read with the descriptor its id would have, and released. The same
// bytes are also handed over whole, as the segmented transport does.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "common/gmsg.h"
#include "kernel/l_options.h"
#include "kernel/h_memory.h"

namespace {

const G_DATA_TYPE* TypeOf(U32 id) {
  switch (id & 3) {
    case 0:
      return &DT_GMSG_STATUS;
    case 1:
      return &DT_STRING;
    case 2:
      return &DT_BUFFER;
    default:
      return nullptr;
  }
}

void Parse(GMSG_INFO* info) {
  GMSG_bParse(info, TypeOf(info->pMsgHeader->u32MsgId));
  GMSG_bFree(info);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  if (size > 0x60000) return 0;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 0;
  const int bufferSize = 1 << 20;
  setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
  setsockopt(sv[1], SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);
  size_t sent = 0;
  while (sent < size) {
    const ssize_t n = send(sv[0], data + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  shutdown(sv[0], SHUT_WR);
  GSOCKET socket = {};
  socket.nSocket = sv[1];
  GMSG_INFO info;
  for (int i = 0; i < 16 && GMSG_bMsgAvailable(&socket, nullptr); ++i) {
    if (!GMSG_bReceiveSocket(&socket, &info)) break;
    Parse(&info);
  }
  close(sv[0]);
  close(sv[1]);

  // The same stream read the way the gmsg task reads a connection: in
  // pieces of every size, the message begun kept between reads.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 0;
  setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
  setsockopt(sv[1], SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);
  GMSG_SOCKET_NODE node = {};
  node.MsgSocket.Socket.nSocket = sv[1];
  size_t at = 0;
  for (int i = 0; i < 64; ++i) {
    const size_t piece = at < size ? 1 + (data[at] % 97) * (i % 3 == 0 ? 300 : 1) : 0;
    if (piece) {
      const ssize_t n = send(sv[0], data + at, std::min(piece, size - at), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) at += static_cast<size_t>(n);
    } else {
      shutdown(sv[0], SHUT_WR);
    }
    const GMSG_PART part = GMSG_eReceivePart(nullptr, &node, &info);
    if (part == GMSG_PART_WHOLE) Parse(&info);
    if (part == GMSG_PART_CLOSE) break;
  }
  GMSG_vDropPart(&node);
  close(sv[0]);
  close(sv[1]);

  void* block = H_MEMORY_pvMallocExternal(static_cast<U32>(size));
  if (block) {
    if (size) memcpy(block, data, size);
    if (GMSG_bReceiveSocketAdapter(block, static_cast<U32>(size), &info)) Parse(&info);
  }
  return 0;
}
