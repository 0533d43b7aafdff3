// Random bytes through the two decoding stages of a depth tile: the
// run-length code alone (into outputs of every small size, and a large
// one) and the LZO stage; nothing is written past an output's limit.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "fuzz_lake_base.h"
#include "lakechart/cl_tiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  for (U32 cap : {0u, 1u, 5u, 64u, 4096u, 70000u}) {
    // Exactly the limit: the sanitizers see a write past it.
    std::vector<U8> out(cap + 1, 0xA5);
    const U32 n = DeCompressByteArray(data, (U32)size, out.data(), cap);
    if (n > cap || out[cap] != 0xA5) abort();
  }
  FuzzLakeHeap heap;
  if (!heap.Ok()) return 0;
  std::vector<U8> out(70000);
  DecompressBinaryRecord(out.data(), (U32)out.size(), data, (U32)size);
  DecompressTile(out.data(), (U32)out.size(), data, (U32)size);
  if (ClHeapUnitsAllocated() != 0) abort();
  return 0;
}
