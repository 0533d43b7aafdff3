// The base folder of one fuzz process: made under /tmp at the first call,
// named by PELVAR_CWD (and, for targets that read cards, PELVAR_BOARD), and
// removed when the process ends.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

inline const std::string& FUZZ_sBaseFolder(const char* pcTag, bool bBoard = false) {
  static std::string s_base;
  if (!s_base.empty()) return s_base;
  std::string pattern = std::string("/tmp/pelvar_fuzz_") + pcTag + "_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) abort();
  s_base = pattern;
  setenv("PELVAR_CWD", s_base.c_str(), 1);
  if (bBoard) setenv("PELVAR_BOARD", s_base.c_str(), 1);
  atexit([] {
    const std::string cmd = "rm -rf '" + s_base + "'";
    if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", s_base.c_str());
  });
  return s_base;
}

// Writes the input as a file (nothing when it cannot be made).
inline void FUZZ_vWriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  fwrite(data, 1, size, f);
  fclose(f);
}
