// libFuzzer target: accessory replies and program images. The first bytes
// choose an image length (below, at and above the first record's 60 bytes,
// odd and even) and the accessory's byte order; the rest are the replies
// the communications task returns: each one's error code, function byte
// and length, and the reply bytes the register extraction reads. A
// download takes every reply until it ends; nothing is read or written past
// a buffer, and every request is sent at most three times.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "common/datadict.h"
#include "fuzz_base.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "serial/u_accessory.h"
#include "system/h_database.h"

namespace {

bool s_bReady = false;

void vSetUp(void) {
  if (s_bReady) return;
  s_bReady = true;
  FUZZ_sBaseFolder("accessory");
  H_DATABASE_vInit();
  H_DATABASE_bUpdateEverythingU32(FCID("TACC"), M_ACC_COMM, 2, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  U_ACCESSORY_vTestWaits(0, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vSetUp();
  if (size < 3) return 0;
  const U32 length = (static_cast<U32>(data[0]) << 8 | data[1]) % 700;
  const DESTINATION_ENDIAN_MODE endian = data[2] & 1 ? DESTINATION_LITTLE_ENDIAN : DESTINATION_BIG_ENDIAN;
  std::vector<U8> image(length);
  for (U32 i = 0; i < length; i++) image[i] = static_cast<U8>(i * 13);
  size_t at = 3;
  void* c = U_ACCESSORY_pvStartCodeDownload(3, image.data(), length, M_ACC_REPLY, 0x01020304, 9, endian);
  if (c == nullptr && length >= ACC_RECORD0_BYTES) abort();
  int sends = 0, sameRecord = 0;
  U16 lastSeq = 0xFFFF;
  while (c != nullptr) {
    auto* m = reinterpret_cast<MSG_SEND_2_ACCESSORY*>(L_MBOX_Receive(M_ACC_COMM));
    if (m == nullptr) abort();  // a running download always has a request out
    if (++sends > 2000) abort();
    const U8* b = m->pu8Transmit;
    const U16 seq = static_cast<U16>(b[7] << 8 | b[8]);
    sameRecord = seq == lastSeq ? sameRecord + 1 : 0;
    if (sameRecord > 3) abort();  // three sends of a record at most
    lastSeq = seq;
    const U8 e = at < size ? data[at++] : 0;
    m->error = e & 0x80 ? static_cast<ACC_COMM_ERROR>(e % 11) : ERROR_NO_ERROR;
    if (e & 0x40) m->pu8Receive[1] |= 0x80;
    if (U_ACCESSORY_eProcessProgramming(c, m) != DOWNLOAD_RUNNING) c = nullptr;
  }
  while (RTXCMSG* p = L_MBOX_Receive(M_ACC_COMM)) U_ACCESSORY_vFreeMessage(reinterpret_cast<MSG_SEND_2_ACCESSORY*>(p));
  // The rest as a read reply: every register the reply's byte count and
  // length allow is read, no other.
  if (at < size) {
    std::vector<U8> reply(data + at, data + size);
    for (int i = -1; i < 140; i++) {
      U16 v = 0;
      if (U_ACCESSORY_bExtractRegisterChecked(reply.data(), static_cast<U32>(reply.size()), i, &v) &&
          (i < 0 || 5u + 2u * static_cast<U32>(i) > reply.size()))
        abort();
    }
  }
  return 0;
}
