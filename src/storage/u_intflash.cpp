// The internal flash chart image state.
#include "storage/u_intflash.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/l_log.h"

namespace {

// Tells which chart image a flash unit carries by matching the start of its signature file against
// a table of known texts. U_INTFLASH_eGetIntflashState looks in s_aeState first and reads the file
// through eReadState when the entry is still 0, then stores the answer there.
struct SIGNATURE {
  const char* pcText;
  INTFLASH_STATE eState;
};
const SIGNATURE s_aSignatures[] = {
    {"INTFLASH_SIGNATURE_CHARTAQ", INTFLASH_STATE_CHARTAQ},
    {"INTFLASH_SIGNATURE_NVBMAP", INTFLASH_STATE_NVB},
    {"INTFLASH_SIGNATURE_ISOMAP", INTFLASH_STATE_ISOLUME},
};

// The units whose state is remembered; 0 means not read yet.
constexpr U32 REMEMBERED_UNITS = 10;
// Static storage starts at 0, a value no state uses, so even a blank unit (1) is remembered.
std::atomic<S32> s_aeState[REMEMBERED_UNITS];

std::string sSignaturePath(U32 u32Unit) {
  std::string s = L_UTILS_cpGetPathnamePtr();
  s += '/';
  if (u32Unit != 0) s += "data" + std::to_string(u32Unit) + "/";
  return s + "intflash.sig";
}

INTFLASH_STATE eReadState(U32 u32Unit) {
  FILE* f = fopen(sSignaturePath(u32Unit).c_str(), "rb");
  if (f == nullptr) return INTFLASH_STATE_BLANK;
  char acHead[64];
  const size_t n = fread(acHead, 1, sizeof acHead, f);
  fclose(f);
  for (const SIGNATURE& sig : s_aSignatures) {
    const size_t len = strlen(sig.pcText);
    // Bytes after the known text are ignored; the length test keeps a short file from matching on
    // bytes that were not read.
    if (n >= len && memcmp(acHead, sig.pcText, len) == 0) return sig.eState;
  }
  return INTFLASH_STATE_INCOMPLETE;
}

}  // namespace

INTFLASH_STATE U_INTFLASH_eGetIntflashState(U32 u32Unit) {
  if (u32Unit >= REMEMBERED_UNITS) return eReadState(u32Unit);
  S32 s32State = s_aeState[u32Unit].load();
  if (s32State == 0) {
    // Two threads may both find 0 here; each then reads the file and stores its own answer.
    s32State = eReadState(u32Unit);
    s_aeState[u32Unit].store(s32State);
  }
  return (INTFLASH_STATE)s32State;
}

const char* U_INTFLASH_pcGetIntflashStateText(INTFLASH_STATE eState) {
  switch (eState) {
    case INTFLASH_STATE_INCOMPLETE:
      return "IntFlash Incomplete";
    case INTFLASH_STATE_CHARTAQ:
      return "Chartaq Complete";
    case INTFLASH_STATE_NVB:
      return "NVB Complete";
    case INTFLASH_STATE_ISOLUME:
      return "Isolume Complete";
    default:
      return "IntFlash Blank";
  }
}
