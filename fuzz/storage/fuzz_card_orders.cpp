// Random bytes as the small text files a card brings: a software image's
// description block (judged for two model codes and looked up for any key),
// an internal flash order ("intflash.inf") and a profile file
// ("profile.txt"). A profile that parses is written out again as the unit
// writes its own, and that text must parse back to the same record.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "storage/t_mmc_profile.h"
#include "storage/t_mmc_update.h"
#include "storage/u_intflash.h"
#include "system/h_database.h"

namespace {

bool s_bReady = false;

void vSetUp(void) {
  if (s_bReady) return;
  H_DATABASE_vInit();
  s_bReady = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vSetUp();
  // the description block: the last 512 bytes, as a file's end is read
  const uint8_t* block = size > REFLASH_BLOCK_SIZE ? data + size - REFLASH_BLOCK_SIZE : data;
  const size_t nBlock = size > REFLASH_BLOCK_SIZE ? REFLASH_BLOCK_SIZE : size;
  U32 u32Version = 0;
  for (const char* pcModel : {"PV414", "all"}) T_MMC_eJudgeDescriptionBlock(block, nBlock, pcModel, 7790, &u32Version);
  char value[REFLASH_VALUE_CHARS + 1];
  if (size > 0) {
    const std::string key(reinterpret_cast<const char*>(data),
                          strnlen(reinterpret_cast<const char*>(data), size < 8 ? size : 8));
    if (T_MMC_bFindDescriptionValue(block, nBlock, key.c_str(), value) && strlen(value) > REFLASH_VALUE_CHARS) abort();
  }

  // the order file
  INTFLASH_INF_DATA order;
  if (U_INTFLASH_bParseIntflashInfText(reinterpret_cast<const char*>(data), size, &order)) {
    // an order's FILE never leaves the card
    if (order.pFileName == nullptr || order.pSignature == nullptr || order.pFileName[0] == '/' ||
        ("/" + std::string(order.pFileName) + "/").find("/../") != std::string::npos)
      abort();
    U_INTFLASH_bOrderActs(&order, "INTFLASH_SIGNATURE_CHARTAQ");
  }
  U_INTFLASH_vFreeInf(&order);

  // the profile file, and the unit's own writing of what it read
  MMC_PROFILE_DATA profile;
  if (T_MMC_bParseProfile(reinterpret_cast<const char*>(data), size, &profile)) {
    for (int i = 0; i < PROFILE_LINES; i++)
      if (strlen(profile.PersonalizationData[i]) > PROFILE_LINE_CHARS) abort();
    char text[PROFILE_FILE_MAX + 1];
    const size_t n = T_MMC_nComposeProfile(&profile, text, sizeof text);
    MMC_PROFILE_DATA again;
    if (n > 0 && T_MMC_bParseProfile(text, n, &again) &&
        memcmp(again.u32IdVals, profile.u32IdVals, sizeof profile.u32IdVals) != 0)
      abort();
  }
  return 0;
}
