// libFuzzer target: what another unit sends the network sonar. The first
// byte chooses the reader: 0 the multicast ping image, read into a
// pool-sized descriptor; 1 a run of segmented datagrams (1,040 bytes each)
// through the reassembly, each whole message then read as a ping image; 2 a
// sonar request in the typed form, read and checked as the server does.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "kernel/l_options.h"
#include "network/t_sudp_in.h"
#include "network/t_sudp_out.h"
#include "sonar/t_n_sonar_server.h"
#include "sonar/t_net_ping_receive.h"
#include "sonar/u_ping.h"
#include "kernel/h_memory.h"

namespace {

struct Pool {
  U8 buffers[PING_BUFFER_STRIDE];
  PING_DESCRIPTOR d;
};

void ReadImage(Pool* pool, const U8* data, U32 size) {
  pool->d.pu8RawSonarData = pool->buffers;
  pool->d.pu8TvgdData = pool->buffers + PING_MAX_SAMPLES;
  if (T_NET_PING_RECEIVE_bReadPingImage(data, size, &pool->d)) {
    if (size < PING_IMAGE_HEADER_BYTES || pool->d.u32NumberOfSamples > PING_MAX_SAMPLES ||
        pool->d.u32NumberOfSamples > size - PING_IMAGE_HEADER_BYTES || pool->d.Beam >= PING_NUM_BEAMS ||
        (pool->d.u32PPIPositionInfo >> 16) >= 1600)
      abort();
  }
  if (pool->d.pu8RawSonarData != pool->buffers || pool->d.pu8TvgdData != pool->buffers + PING_MAX_SAMPLES) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  static Pool* pool = new Pool();
  if (size < 1 || size > 0x40000) return 0;
  const U8 kind = data[0] % 3;
  const U8* body = data + 1;
  const U32 length = static_cast<U32>(size - 1);
  if (kind == 0) {
    ReadImage(pool, body, length);
  } else if (kind == 1) {
    SUDP_IN_REASSEMBLY reassembly{};
    // Each datagram: a length byte pair choosing its size, then its bytes
    // (padded with zeros), so that wrong sizes are tried too.
    static U8 datagram[SUDP_DATAGRAM_BYTES + 8];
    U32 at = 0;
    while (at + 2 <= length) {
      const U32 want = (body[at] | (body[at + 1] << 8)) % (SUDP_DATAGRAM_BYTES + 8);
      at += 2;
      const U32 take = want < length - at ? want : length - at;
      memset(datagram, 0, sizeof datagram);
      memcpy(datagram, body + at, take);
      at += take;
      U8* message = nullptr;
      U32 whole = 0;
      if (T_SUDP_IN_bReassemble(&reassembly, datagram, want, &message, &whole)) {
        if (!message || whole > SUDP_IN_MAX_PARTS * SUDP_PAYLOAD_BYTES) abort();
        ReadImage(pool, message, whole);
        H_MEMORY_vFree(message);
      }
    }
    T_SUDP_IN_vResetReassembly(&reassembly);
  } else {
    void* value = nullptr;
    int remaining = static_cast<int>(length), consumed = 0;
    const int rc = DT_SONAR_REQUEST_DATA.pfDeserialize(&value, const_cast<U8*>(body), &remaining, &consumed,
                                                       &DT_SONAR_REQUEST_DATA);
    if (rc >= 0 && value) {
      const auto* request = static_cast<const sonarRequestDataType*>(value);
      const BOOLEAN bTaken = T_N_PING_bRequestAcceptable(request, 0x0200090Au, 0x0100090Au, 0x00FFFFFFu);
      if (bTaken && (request->registerFlag > 1 || request->u32SonarSource >= NUM_SONAR_SOURCES)) abort();
    }
    if (value) DT_SONAR_REQUEST_DATA.pfDeallocate(value, TRUE, &DT_SONAR_REQUEST_DATA);
  }
  return 0;
}
