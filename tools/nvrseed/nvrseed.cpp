// nvrseed: settings for a unit's first start, written into the settings
// store of a base directory that has none yet, by the store's own code, as
// the unit saves them.
//
//   nvrseed BASE ID=VALUE ...
//
// ID is a four-character setting id ("SAIS"); VALUE a whole number, or a
// number with a decimal point for a setting kept as a float (distances in
// nautical miles, as "SCPA"). A base whose store exists already is left as
// it is: those settings are the user's (the tool says so and succeeds).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/datadict.h"
#include "system/h_database.h"
#include "system/h_nvram.h"

namespace {

int Usage() {
  fprintf(stderr, "usage: nvrseed BASE ID=VALUE ...   (VALUE: 123, or 0.5 for a float setting)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string base = argv[1];
  std::vector<NVR_ENTRY> entries;
  for (int k = 2; k < argc; k++) {
    const char* a = argv[k];
    const char* eq = strchr(a, '=');
    if (eq == nullptr || eq - a != 4 || eq[1] == '\0') return Usage();
    NVR_ENTRY e{};
    const char id[5] = {a[0], a[1], a[2], a[3], 0};
    e.id = FCID(id);
    char* end = nullptr;
    if (strchr(eq + 1, '.') != nullptr) {
      const float f = strtof(eq + 1, &end);
      if (*end != '\0') return Usage();
      e.data = DB_VALUE_FLOAT(f);
    } else {
      const unsigned long v = strtoul(eq + 1, &end, 10);
      if (*end != '\0' || v > 0xFFFFFFFFul) return Usage();
      e.data = DB_VALUE_U32(static_cast<U32>(v));
    }
    if (H_NVRAM_u32Slot(e.id) == NVR_NO_SLOT) {
      fprintf(stderr, "nvrseed: %.4s has no place in the settings store\n", a);
      return 2;
    }
    entries.push_back(e);
  }
  std::error_code ec;
  if (std::filesystem::exists(base + "/nvr_entries.dat", ec)) {
    printf("nvrseed: %s has settings already; left as they are\n", base.c_str());
    return 0;
  }
  std::filesystem::create_directories(base, ec);
  setenv("PELVAR_CWD", base.c_str(), 1);
  H_NVRAM_eInit();
  NVR_ENTRY version{};
  version.id = FCID("NVER");
  version.data = DB_VALUE_U32(static_cast<U32>(NVR_LAYOUT_VERSION));
  bool ok = H_NVRAM_bWriteFCID(&version) != FALSE;
  for (NVR_ENTRY& e : entries) ok = ok && H_NVRAM_bWriteFCID(&e) != FALSE;
  H_NVRAM_vFlashWriteBack();
  H_NVRAM_vClose();
  if (!ok || !std::filesystem::exists(base + "/nvr_entries.dat", ec)) {
    fprintf(stderr, "nvrseed: the settings could not be written into %s\n", base.c_str());
    return 1;
  }
  printf("nvrseed: %zu settings written into %s\n", entries.size(), base.c_str());
  return 0;
}
