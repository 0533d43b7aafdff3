// Random bytes as a set's tuning file "VDParm.txt": the set opens with it,
// and reads of a file through the read cache it sizes give the file's own
// bytes.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "fuzz_lake_base.h"
#include "lakechart/cl_dbio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  FUZZ_LAKE_vValidSet();
  FUZZ_LAKE_vPut("VDParm.txt", data, size);
  static uint8_t file[3000];
  for (size_t i = 0; i < sizeof file; i++) file[i] = (uint8_t)(i * 31 + 7);
  FUZZ_LAKE_vPut("data.bin", file, sizeof file);
  FuzzLakeHeap heap;
  if (!heap.Ok()) return 0;
  ClDefaultTuning();
  if (TARQToVDInit(FUZZ_LAKE_sFolder().c_str()) == 0) abort();
  const std::string path = FUZZ_LAKE_sFolder() + "data.bin";
  static const long offsets[] = {0, 100, 0, 2990, 5, 100};
  static const size_t lengths[] = {64, 2000, 64, 20, 2990, 2000};
  for (int k = 0; k < 6; k++) {
    FILE* f = db_fopen2(path.c_str(), "rb");
    if (f == nullptr) abort();
    db_fseek(f, offsets[k], SEEK_SET);
    uint8_t buf[3000];
    const size_t got = db_fread(buf, 0, lengths[k], f);
    const size_t want = lengths[k] < sizeof file - (size_t)offsets[k] ? lengths[k] : sizeof file - (size_t)offsets[k];
    if (got != want || memcmp(buf, file + offsets[k], got) != 0) abort();
    db_fclose(f);
  }
  return 0;
}
