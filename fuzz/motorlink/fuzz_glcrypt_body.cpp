// Random bytes as an enciphered body of the trolling-motor link, under a
// fixed data key: the first byte chooses the command record or the path
// payload, the rest is the body. A body that deciphers must give a value
// that enciphers again and deciphers back to the same stream; nothing may
// read past the bytes given, and every value is released.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "kernel/h_memory.h"
#include "kernel/l_options.h"
#include "motorlink/gmsg_glidra.h"
#include "motorlink/u_glcrypt.h"

namespace {

const U8 KEY[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const U8 VECTOR[16] = {0x10, 0x32, 0x54, 0x76, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// The plain stream of a value.
std::vector<U8> Plain(const G_DATA_TYPE* t, void* value) {
  const G_DATA_TYPE* plain = t->DataTypes[0];
  void* out = nullptr;
  int remaining = 0, size = 0;
  const int n = plain->pfSerialize(value, &out, &remaining, &size, plain);
  std::vector<U8> v;
  if (n > 0) v.assign(static_cast<U8*>(out), static_cast<U8*>(out) + n);
  H_MEMORY_vFree(out);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  U_GLCRYPT_vSetDataKey(KEY);
  U_GLCRYPT_vSetIVector(VECTOR);
  if (size < 1 || size > 0x10000) return 0;
  const G_DATA_TYPE* t = (data[0] & 1) ? &DT_GLDA_U_TREKLA : &DT_GLIDRA_COMMAND;
  std::vector<U8> body(data + 1, data + size);
  void* value = nullptr;
  int remaining = static_cast<int>(body.size()), consumed = 0;
  const int rc = t->pfDeserialize(&value, body.data(), &remaining, &consumed, t);
  if (rc >= 0) {
    if (value == nullptr) abort();
    const std::vector<U8> stream = Plain(t, value);
    void* out = nullptr;
    int outRemaining = 0, written = 0;
    const int n = t->pfSerialize(value, &out, &outRemaining, &written, t);
    if (n != t->pfLength(value, t) || n < 32 || n % 16 != 0) abort();
    void* again = nullptr;
    int againRemaining = n, againSize = 0;
    if (t->pfDeserialize(&again, out, &againRemaining, &againSize, t) < 0) abort();
    if (Plain(t, again) != stream) abort();
    t->pfDeallocate(again, TRUE, t);
    H_MEMORY_vFree(out);
  }
  if (value != nullptr) t->pfDeallocate(value, TRUE, t);
  return 0;
}
