// libFuzzer target: accessory replies and program images. The first bytes
// choose an image length (below, at and above the first record's 60 bytes,
// odd and even) and the accessory's byte order; the next are the replies
// the communications task returns, one byte each: a transport error, an
// exception, another address, start register or count, or too few bytes
// received. A download takes every reply until it ends: a good reply moves
// it to the next request (or ends it well), a bad one sends the same
// request again (or ends it failed), every request is sent three times at
// most, and nothing is read or written past a buffer. The rest is a read
// reply, with the register count asked for in its first byte: a value is
// taken only from a reply whose byte count is that count's and whose bytes
// hold it, and only of registers asked for.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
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
  int sends = 0, sameRequest = 0;
  std::string lastRequest;
  bool bLastGood = false;
  while (c != nullptr) {
    auto* m = reinterpret_cast<MSG_SEND_2_ACCESSORY*>(L_MBOX_Receive(M_ACC_COMM));
    if (m == nullptr) abort();  // a running download always has a request out
    if (++sends > 2000) abort();
    U8* b = m->pu8Transmit;
    // The request: its start register, count and first register.
    const std::string request(reinterpret_cast<const char*>(b + 2), 4);
    const std::string withFirst = request + std::string(reinterpret_cast<const char*>(b + 7), 2);
    if (sends > 1 && (withFirst == lastRequest) == bLastGood) abort();  // a bad reply resends, a good one moves on
    sameRequest = withFirst == lastRequest ? sameRequest + 1 : 0;
    if (sameRequest > 2) abort();  // three sends of a request at most
    lastRequest = withFirst;
    // The reply is the request's echo, spoilt as the byte says.
    const U8 e = at < size ? data[at++] : 0;
    m->error = e & 0x80 ? static_cast<ACC_COMM_ERROR>(e % 11) : ERROR_NO_ERROR;
    if (e & 0x40) b[1] |= 0x80;
    if (e & 0x20) b[0] ^= static_cast<U8>(1 + (e & 3));
    if (e & 0x10) b[3] ^= 0x01;
    if (e & 0x08) b[5] ^= 0x02;
    if (e & 0x04) m->u32RxCount = e & 3;
    bLastGood = m->error == ERROR_NO_ERROR && (e & 0x7C) == 0;
    const E_STATUS st = U_ACCESSORY_eProcessProgramming(c, m);
    if (st == DOWNLOAD_SUCCESS && !bLastGood) abort();
    if (st == DOWNLOAD_FAIL && bLastGood) abort();
    if (st != DOWNLOAD_RUNNING) c = nullptr;
  }
  while (RTXCMSG* p = L_MBOX_Receive(M_ACC_COMM)) U_ACCESSORY_vFreeMessage(reinterpret_cast<MSG_SEND_2_ACCESSORY*>(p));
  // The rest as a read reply of the count its first byte asks for.
  if (at < size) {
    const int asked = data[at++] % 126;  // a read asks for 125 registers at most
    std::vector<U8> reply(data + at, data + size);
    const U32 length = static_cast<U32>(reply.size());
    const U8* r = reply.empty() ? nullptr : reply.data();
    const bool bShape = length >= 3 && r[1] == ACC_FUNCTION_READ && r[2] == 2 * asked && 3u + r[2] <= length;
    if ((U_ACCESSORY_bReadReplyShape(r, length, asked) != FALSE) != bShape) abort();
    MSG_SEND_2_ACCESSORY m{};
    m.pu8Receive = reply.data();
    m.u32RxCount = length;
    m.error = ERROR_NO_ERROR;
    const U8 address = length > 0 ? r[0] : 0;
    if (U_ACCESSORY_bReadReplyGood(&m, address, asked) && (!bShape || length > 2u * asked + 7)) abort();
    for (int i = -1; i < 130; i++) {
      U16 v16 = 0;
      U32 v32 = 0;
      float f = 0;
      const bool b16 = U_ACCESSORY_bExtractRegisterChecked(r, length, asked, i, &v16);
      const bool b32 = U_ACCESSORY_bExtractRegister32Checked(r, length, asked, i, &v32);
      const bool bf = U_ACCESSORY_bExtractRegisterFloatChecked(r, length, asked, i, &f);
      if (b16 != (bShape && i >= 0 && i < asked)) abort();
      if (b32 != (bShape && i >= 0 && i + 1 < asked) || bf != b32) abort();
    }
  }
  return 0;
}
