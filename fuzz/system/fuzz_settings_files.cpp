// Random bytes as the five files of the settings store ("nvr_entries.dat",
// "nvr_statbit.dat", "nvr_menu.dat", "sonar.dat", "personal.dat"), read as
// a start reads them: the store loaded (files cut short, too long, of no
// use, a save a crash left half done), every stored setting walked and
// handed to the database as the NVRAM task does, the unit header's rows
// read, the two data blocks read and the owner lines split from theirs as
// the card's profile does; then a setting stored and the store saved over
// what was read. Nothing may read or write outside a file or the image,
// whatever the files hold.
//
// Input: five little-endian 4-byte lengths (each taken modulo what is left),
// then the files' bytes in that order; a length of 0xFFFFFFFF leaves the
// file out. A sixth length gives a "nvr_entries.dat.new" left by a crash.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <filesystem>
#include <string>

#include "common/nvr_msg.h"
#include "fuzz_base.h"
#include "storage/t_mmc_profile.h"
#include "system/h_database.h"
#include "system/h_nvram.h"

namespace {

std::string s_base;

void vSetUp(void) {
  if (!s_base.empty()) return;
  s_base = FUZZ_sBaseFolder("settings", true);
  H_DATABASE_vInit();
}

constexpr const char* kFiles[] = {"nvr_entries.dat", "nvr_statbit.dat", "nvr_menu.dat",
                                  "sonar.dat",       "personal.dat",    "nvr_entries.dat.new"};
constexpr size_t kNumFiles = sizeof kFiles / sizeof kFiles[0];

U32 u32Le(const uint8_t* p) { return (U32)p[0] | ((U32)p[1] << 8) | ((U32)p[2] << 16) | ((U32)p[3] << 24); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vSetUp();
  // What the last input left (files, files set aside) goes first.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(s_base, ec))
    if (e.path().filename().string().find(".dat") != std::string::npos) std::filesystem::remove(e.path(), ec);
  const size_t nHead = 4 * kNumFiles;
  if (size < nHead) return 0;
  size_t at = nHead;
  for (size_t i = 0; i < kNumFiles; i++) {
    const U32 u32Want = u32Le(data + 4 * i);
    if (u32Want == 0xFFFFFFFFu) continue;
    const size_t left = size - at;
    const size_t n = left == 0 ? 0 : u32Want % (left + 1);
    FUZZ_vWriteFile(s_base + "/" + kFiles[i], data + at, n);
    at += n;
  }

  H_NVRAM_vClose();
  const NVR_STATE eState = H_NVRAM_eInit();
  NVR_ENTRY e;
  for (U32 i = 0; H_NVRAM_bReadFEntry(i, &e) && e.id != (FOURCHARID)-1; i++)
    H_DATABASE_bUpdateValue(e.id, e.data, P_NORMAL);
  for (U32 i = 0; H_NVRAM_bReadSEntry(i, &e) && e.id != (FOURCHARID)-1; i++)
    H_DATABASE_bUpdateValue(e.id, e.data, P_NORMAL);
  for (U32 row = 0; row < NVR_HEADER_ROWS + 2; row++) H_NVRAM_bReadUnitHeaderEntry(row, &e);
  for (U32 n : {0u, 1u, 4000u, NVR_NUM_SLOTS - 1, NVR_NUM_SLOTS, 0xFFFFFFFFu}) H_NVRAM_bGetItemByNumber(n, &e);
  e.id = FCID("FKTM");
  H_NVRAM_bGetItemByID(&e);

  static SONAR_DATA_BLOCK sonar;
  H_NVRAM_bReadSonarData(&sonar);
  static PERSONALIZATION_DATA_BLOCK person;
  if (H_NVRAM_bReadPersonalizationData(&person)) {
    char lines[4][PROFILE_LINE_CHARS + 1];
    T_MMC_vSplitPersonalization(reinterpret_cast<const U8*>(&person), sizeof person, lines);
    for (auto& line : lines)
      if (strlen(line) > PROFILE_LINE_CHARS) __builtin_trap();
  }
  static U8 block[NVR_ENTRIES_BYTES];
  H_NVRAM_bReadBlock(2, block, NVR_STATBIT_BYTES);
  H_NVRAM_bReadBlock(3, block, NVR_ENTRIES_BYTES);

  // A setting stored and the store saved over what was read.
  if (eState == STATE_ACTIVE || eState == STATE_VIRGIN) {
    e.id = FCID("S00A");
    e.data = DB_VALUE_U32(size);
    H_NVRAM_bWriteFCID(&e);
    e.id = FCID("FKRO");
    H_NVRAM_bWriteFCID(&e);
    H_NVRAM_vFlashWriteBack();
  }
  return 0;
}
