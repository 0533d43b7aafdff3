// libFuzzer target: the datagrams another unit sends a multi-packet receive
// slot. The input is a run of records, each a kind byte and 16 header
// bytes: an odd kind makes a whole 1,040-byte datagram with that header and
// a payload of the kind byte, an even one a datagram of the length the
// first two header bytes give (below 1,100), so that both whole datagrams
// with any header and the odd sizes reach the reassembly. Every delivered
// message is read to its last byte (the sanitizers watch) and must be no
// longer than the largest message a slot takes.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "kernel/l_options.h"
#include "network/t_sudp_in.h"
#include "network/t_sudp_out.h"
#include "kernel/h_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  static U8 datagram[1100];
  SUDP_IN_REASSEMBLY slot{};
  volatile U32 sum = 0;
  for (size_t at = 0; at + 17 <= size; at += 17) {
    const U8 kind = data[at];
    const U8* header = data + at + 1;
    U32 length = SUDP_DATAGRAM_BYTES;
    if (!(kind & 1)) length = (static_cast<U32>(header[0]) | static_cast<U32>(header[1]) << 8) % sizeof datagram;
    memset(datagram, kind, sizeof datagram);
    memcpy(datagram, header, 16);
    U8* message = nullptr;
    U32 bytes = 0;
    if (!T_SUDP_IN_bReassemble(&slot, datagram, length, &message, &bytes)) continue;
    if (!message || bytes > SUDP_IN_MAX_PARTS * SUDP_PAYLOAD_BYTES) abort();
    for (U32 i = 0; i < bytes; i++) sum = sum + message[i];
    H_MEMORY_vFree(message);
  }
  T_SUDP_IN_vResetReassembly(&slot);
  return 0;
}
