// Random bytes as the chart files of a card, read the way the chart engine
// reads them: a few files opened into the file table (their names, and so
// their pairing, taken from the input), then a run of byte, word, long and
// block reads, closes and aerial-photo names that the input picks, with a
// block pool small enough to evict. Reads past a file's end or of a closed
// file must land at the chart task's recovery point with the lock free;
// the memory readers decode the same bytes.
//
// Input: [0] pool blocks, [1] file count, [2] operation count, then the
// operations (5 bytes each: kind, file, address high, address low, count),
// then the files' common content.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <string>

#include "chart/ch_read.h"
#include "chart/u_chart_cache.h"
#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "kernel/l_task.h"
#include "ui/u_file.h"
#include "fuzz_base.h"
#include "fuzz_chart_task.h"

namespace {

constexpr size_t MAX_FILES = 4;
constexpr size_t OP_SIZE = 5;

std::string s_root;
const uint8_t* s_pOps = nullptr;
size_t s_nOps = 0;
U32 s_au32Ids[MAX_FILES];
size_t s_nFiles = 0;
U32 s_u32FileSize = 0;


// The operations, on the chart task with its recovery point armed. Nothing
// here has a destructor: a failed read may leave from the middle of it.
void vRunOperations(void) {
  static U8 buf[2048];
  for (size_t i = 0; i < s_nOps; i++) {
    const uint8_t* op = s_pOps + i * OP_SIZE;
    const U32 id = op[1] % 8 < s_nFiles ? s_au32Ids[op[1] % 8] : (U32)op[1] * 3;
    // Addresses around the file's end matter most: the high byte scales.
    const U32 address = ((U32)op[2] << 5) * (op[2] & 0x80 ? 64u : 1u) + op[3];
    CHARTCONTEXT2 ctx{(SINT)id, address, 0};
    CHART_CONTEXT old{(SINT)id, address};
    switch (op[0] % 8) {
      case 0: ch2_ReadByte(&ctx); break;
      case 1: ch2_ReadWord(&ctx); break;
      case 2: ch2_ReadLong(&ctx); break;
      case 3: ch2_ReadBlock(buf, (SINT)(op[4] * 8), &ctx); break;
      case 4: ch_ReadBlock(&old, op[4] * 8u, buf); break;
      case 5: ch_GetChSDblWord(&old); break;
      case 6: U_CHART_CACHE_vCloseChartFile(id); break;
      default: {
        // An aerial-photo name made of the operation's bytes.
        char name[4] = {(char)op[2], (char)op[3], (char)op[4], 0};
        char* pc = U_CHART_CACHE_pComposeAerialPhotoName((S32)id, name);
        if (pc != nullptr) H_MEMORY_vFree(pc);
        break;
      }
    }
  }
}

void vSetUp(void) {
  if (!s_root.empty()) return;
  s_root = FUZZ_sBaseFolder("chart", true);
  FUZZ_vFreshFolder(s_root + "/mnt/mmc1/MAROVIA/CHARTS/TOPDOWN");
  FUZZ_vStartChartTask();
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vSetUp();
  if (size < 3) return 0;
  U_CHART_CACHE_vInitWithPool(1 + data[0] % 16);
  s_nFiles = 1 + data[1] % MAX_FILES;
  s_nOps = data[2] % 32;
  if (size < 3 + s_nOps * OP_SIZE) s_nOps = (size - 3) / OP_SIZE;
  s_pOps = data + 3;
  const uint8_t* content = data + 3 + s_nOps * OP_SIZE;
  const size_t nContent = size - 3 - s_nOps * OP_SIZE;
  s_u32FileSize = (U32)nContent;
  // File names from the content's first bytes, so that chart sets pair and
  // names run long.
  static const char* const s_exts[] = {"NV2", "BP2", "PSG", "PP", "AP"};
  for (size_t i = 0; i < s_nFiles; i++) {
    std::string stem;
    for (size_t k = 0; k < nContent && k < 3 + i; k++) stem += (char)('A' + content[k] % 4);
    if (stem.empty()) stem = "X";
    const std::string name = stem + "." + s_exts[i % 5];
    const std::string path = "/mnt/mmc1/MAROVIA/CHARTS/" + name;
    FUZZ_vWriteFile(s_root + path, content, nContent);
    s_au32Ids[i] = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, path.c_str(), (CHART_FILETYPE)(1 + i % 5));
  }
  U_CHART_CACHE_bSetupSummitCharts();
  FUZZ_vRunOnChartTask(vRunOperations);
  if (L_MUTEX_GetOwnerTaskID(RES_CHART_CACHE) != 0) abort();
  // The memory readers over the same bytes, four at a time.
  for (size_t at = 0; at + 4 <= nContent && at < 256; at += 4) {
    UCHAR b[4];
    memcpy(b, content + at, 4);
    UCHAR* p = b;
    (void)ch_ReadFloatCache(&p);
    p = b;
    (void)ch_GetChUDblWordCache(&p);
    p = b;
    (void)ch_ReadByteCache(&p);
  }
  U_CHART_CACHE_vCloseAllChartFiles();
  return 0;
}
