// Random bytes as a point-of-sale script from a card: the interpreter runs it
// step by step (at most 64 steps, each of which must end) and the overlay
// draws what it left after every step.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "graphics/g_buffers.h"
#include "kernel/l_options.h"
#include "system/h_database.h"
#include "ui/t_keyboard_script.h"

namespace {

std::string s_root;
BITMAP* s_pBitmap = nullptr;

void vRemoveRoot(void) {
  const std::string cmd = "rm -rf '" + s_root + "'";
  if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", s_root.c_str());
}

void vSetUp(void) {
  if (s_pBitmap != nullptr) return;
  char dir[] = "/tmp/pelvar_fuzz_pos_XXXXXX";
  if (mkdtemp(dir) == nullptr) abort();
  s_root = dir;
  setenv("PELVAR_BOARD", dir, 1);
  setenv("PELVAR_CWD", dir, 1);
  atexit(vRemoveRoot);
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueBoolean(FCID("SDBV"), TRUE, P_NORMAL);
  s_pBitmap = G_BUFFERS_pCreateFullScreenBitmap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  if (size > POS_SCRIPT_MAX_BYTES) return 0;
  vSetUp();
  const std::string script(reinterpret_cast<const char*>(data), size);
  T_KEYBOARD_vSetScript(script.data(), (U32)script.size());
  T_KEYBOARD_vResetScript(0);
  for (int step = 0; step < 64; step++) {
    const S32 next = T_KEYBOARD_s32ScriptStep();
    T_KEYBOARD_vDrawPOSMessage(s_pBitmap, nullptr);
    if (next < 0) break;
  }
  T_KEYBOARD_vSetScript(nullptr, 0);
  T_KEYBOARD_vResetScript(0);
  return 0;
}
