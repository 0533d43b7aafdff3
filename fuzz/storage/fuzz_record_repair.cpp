// Random bytes as the ping file of a recording that a power cut left
// unfinished: walked from memory as the repair walks a beam's file (every
// index entry must point inside the file at a whole record, the time
// stamps never go back), then as the files of a recording on a card, which
// the repair finishes or removes: the header it writes must count what the
// index files it writes hold.
//
// Input: [0] the beam (modulo 5), [1] bit 0 the header's start written,
// then the ping file.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_base.h"
#include "storage/t_mmc.h"
#include "system/h_database.h"

namespace {

std::string s_record;

struct MEMORY_FILE {
  const uint8_t* p;
  size_t n;
};

BOOLEAN bReadMemory(void* pvContext, U64 u64Offset, U8* pu8Out, U32 nBytes) {
  const auto* m = static_cast<const MEMORY_FILE*>(pvContext);
  if (u64Offset > m->n || nBytes > m->n - u64Offset) return FALSE;
  memcpy(pu8Out, m->p + u64Offset, nBytes);
  return TRUE;
}

struct ENTRIES {
  size_t n = 0;
  U32 u32LastStamp = 0;
  U64 u64Size = 0;
};

void vEntry(void* pvContext, U32 u32StampMs, U32 u32Offset) {
  auto* e = static_cast<ENTRIES*>(pvContext);
  if ((U64)u32Offset + SONAR_RECORD_PING_HEADER_BYTES > e->u64Size) __builtin_trap();
  if (e->n > 0 && u32StampMs < e->u32LastStamp) __builtin_trap();
  e->u32LastStamp = u32StampMs;
  e->n++;
}

void vSetUp(void) {
  if (!s_record.empty()) return;
  s_record = FUZZ_sBaseFolder("record_repair", true) + "/mnt/mmc0/RECORD";
  FUZZ_vFreshFolder(s_record);
  H_DATABASE_vInit();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vSetUp();
  if (size < 2) return 0;
  const U32 u32Beam = data[0] % 5;
  MEMORY_FILE file = {data + 2, size - 2};
  T_MMC_PING_FILE source = {bReadMemory, &file, file.n};
  ENTRIES entries;
  entries.u64Size = file.n;
  T_MMC_PING_WALK walk;
  T_MMC_vWalkPingFile(&source, u32Beam, vEntry, &entries, &walk);
  if (walk.u32Records != entries.n || walk.u64WholeBytes > file.n) __builtin_trap();

  // The same bytes as a recording on the card.
  FUZZ_vFreshFolder(s_record + "/R00001");
  char name[16];
  snprintf(name, sizeof name, "/B%03u.SON", (unsigned)u32Beam);
  FUZZ_vWriteFile(s_record + "/R00001" + name, file.p, file.n);
  if (data[1] & 1) {
    SONAR_RECORD_THUMB_HEADER h{};
    h.u8Version = SONAR_RECORD_VERSION;
    snprintf(h.RecordingStartWaypoint.sName, sizeof h.RecordingStartWaypoint.sName, "R00001.SON");
    U8 bytes[SONAR_RECORD_THUMB_HEADER_SIZE];
    T_MMC_vEncodeRecordHeader(&h, bytes);
    FUZZ_vWriteFile(s_record + "/R00001.DAT", bytes, T_MMC_RECORD_HEADER_START_BYTES);
  } else {
    std::error_code ec;
    std::filesystem::remove(s_record + "/R00001.DAT", ec);
  }
  if (T_MMC_bFinishUnclosedRecording("/mnt/mmc0/RECORD/R00001.DAT")) {
    FILE* f = fopen((s_record + "/R00001.DAT").c_str(), "rb");
    U8 header[SONAR_RECORD_THUMB_HEADER_SIZE] = {};
    const size_t n = f != nullptr ? fread(header, 1, sizeof header, f) : 0;
    if (f != nullptr) fclose(f);
    if (n != sizeof header) __builtin_trap();
    SONAR_RECORD_THUMB_HEADER back;
    T_MMC_vDecodeRecordHeader(header, &back);
    snprintf(name, sizeof name, "/B%03u.IDX", (unsigned)u32Beam);
    std::error_code ec;
    const auto idx = std::filesystem::file_size(s_record + "/R00001" + name, ec);
    if (ec || back.u32NumberOfPings != walk.u32Records || idx != (U64)walk.u32Records * SONAR_RECORD_INDEX_ENTRY_BYTES)
      __builtin_trap();
  } else if (walk.u32Records > 0) {
    __builtin_trap();  // whole pings, yet not finished
  }
  return 0;
}
